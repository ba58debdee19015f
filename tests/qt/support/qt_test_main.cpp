// The Qt backend's tests run headless on Qt's offscreen platform, in one application.
// --device-pixel-ratio=N runs them on a screen of N device pixels per logical pixel.
#include <gtest/gtest.h>

#include <QByteArray>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/qt/qt_application.h"
#include "tests/qt/support/backend_fixture.h"

int main(int argc, char** argv) {
    // The ratio first: which cases exist depends on it.
    for (int i = 1; i < argc; ++i) {
        constexpr char kRatio[] = "--device-pixel-ratio=";
        if (std::strncmp(argv[i], kRatio, sizeof kRatio - 1) == 0) {
            const char* value = argv[i] + sizeof kRatio - 1;
            SetExpectedDevicePixelRatio(std::atof(value));
            qputenv("QT_SCALE_FACTOR", value);
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    std::unique_ptr<QApplication> app = StartQtApplication(argc, argv);
    const int result = RUN_ALL_TESTS();
    FinishQtBackend();
    return result;
}

// The Qt backend's tests run headless on Qt's offscreen platform, in one application, on one
// screen of 1600 x 1000 device pixels (kTestScreen): large enough for every size the tests
// ask for, and small enough for sizes beyond it. --device-pixel-ratio=N runs them on a
// screen of N device pixels per logical pixel.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryFile>

#include <cstdio>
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
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    QTemporaryFile screens;
    if (platform.isEmpty() || platform == "offscreen") {
        if (!screens.open() ||
            screens.write(QStringLiteral(R"({"screens": [{"name": "test", "x": 0, "y": 0, )"
                                         R"("width": %1, "height": %2, "logicalDpi": 96, )"
                                         R"("logicalBaseDpi": 96, "dpr": 1}]})")
                              .arg(kTestScreen.width())
                              .arg(kTestScreen.height())
                              .toUtf8()) < 0 ||
            !screens.flush()) {
            std::fprintf(stderr, "cannot write the test screen's description\n");
            return 1;
        }
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens.fileName()));
    }
    std::unique_ptr<QApplication> app = StartQtApplication(argc, argv);
    const int result = RUN_ALL_TESTS();
    FinishQtBackend();
    return result;
}

// The viewer's process: Qt's application around the program's ViewerMain.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/qt/qt_application.h"
#include "platform/qt/qt_display.h"
#include "port/file_system.h"
#include "port/messages.h"
#include "port/platform_window.h"

namespace {

constexpr char kUsage[] =
    "Usage: aqview\n"
    "Amber Quill View shows QGF images and saves the shown image as a BMP file.\n"
    "\n"
    "Open files with File > Load File, or drop them on the window; the last one\n"
    "opened is shown first. A click, Enter or Space shows the next queued file;\n"
    "S saves through a dialog, E saves beside the last save without asking.\n"
    "The viewer reads no file named on its command line.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this text and exit\n"
    "  --version      show the version and exit\n"
    "Qt's own options (such as -platform) are accepted too.\n";

}  // namespace

int main(int argc, char** argv) {
    // These options are answered before a display is looked for, so they also work where no
    // display server runs. The scan covers every argument, and the first match decides.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("aqview " AQ_VERSION);
            return 0;
        }
    }
    // The display server that answers, as Qt's platform: one line and exit code 1 where
    // none does, rather than Qt's abort.
    const DisplayChoice display = ChooseDisplay(argc, argv);
    if (!display.failure.empty()) {
        std::fprintf(stderr, "%s\n", display.failure.c_str());
        return 1;
    }
    if (!display.platform.empty()) {
        // Must come before the QApplication is built, since Qt reads the variable then. The last
        // argument, 1, replaces a value already in the environment.
        setenv("QT_QPA_PLATFORM", display.platform.c_str(), 1);
    }
    IgnoreFileSizeSignal();  // a file size limit then fails the save with its box
    std::unique_ptr<QApplication> app = StartQtApplication(argc, argv);
    std::string commandLine;
    // QApplication has by now taken the options it knows out of argc and argv, so only the rest is
    // joined, with single spaces. From "-platform xcb a.qgf" just "a.qgf" is left, and the notice
    // below appears; "-platform xcb" alone leaves the text empty and prints nothing.
    for (int i = 1; i < argc; ++i) {
        commandLine += (i > 1 ? " " : "") + std::string(argv[i]);
    }
    if (!commandLine.empty()) {
        std::fputs(
            "aqview: files named on the command line are not opened; use File > Load File or "
            "drop them on the window\n",
            stderr);
    }
    // The text is passed as a writable pointer into commandLine, which lives until main returns.
    const int code = ViewerMain(nullptr, nullptr, commandLine.data(), ShowCommand::Default);
    // Runs while app still exists: app is destroyed only when main returns, after the backend's
    // windows, queued messages and drawing state have been let go.
    FinishQtBackend();
    return code;
}

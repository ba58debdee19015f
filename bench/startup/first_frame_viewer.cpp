// The viewer as `aqview` starts it, reporting its first painted frame.
#include "bench/startup/first_frame.h"
#include "platform/qt/qt_application.h"
#include "port/messages.h"
#include "shell/start_up.h"

int main(int argc, char** argv) {
    std::unique_ptr<QApplication> app = StartQtApplication(argc, argv);
    ReportFirstFrame(*app);
    char commandLine[] = "";
    const int code = ViewerMain(nullptr, nullptr, commandLine, ShowCommand::Default);
    FinishQtBackend();
    return code;
}

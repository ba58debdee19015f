#include "platform/qt/qt_application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "platform/qt/qt_drawing_state.h"
#include "platform/qt/qt_message_queue.h"
#include "platform/qt/qt_window.h"

std::unique_ptr<QApplication> StartQtApplication(int& argc, char** argv) {
    QApplication::setApplicationName(QStringLiteral("aqview"));
    QGuiApplication::setDesktopFileName(QStringLiteral("aqview"));
    auto app = std::make_unique<QApplication>(argc, argv);
    // The loop ends when the procedure posts the quit, not when a window closes.
    app->setQuitOnLastWindowClosed(false);
    auto* translator = new QTranslator(app.get());
    if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        app->installTranslator(translator);
    }
    return app;
}

void FinishQtBackend() {
    ForgetAllWindows();
    ForgetAllQueuedMessages();
    ForgetDrawingState();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

/*
 * Sets up the Qt application with its names and translations, and clears the backend's shared
 * state once the message loop is over.
 */
#include "platform/qt/qt_application.h"

#include <QLibraryInfo>

#include "platform/qt/qt_drawing.h"
#include "platform/qt/qt_message_loop.h"
#include "platform/qt/qt_window.h"

// argc is a reference because QApplication keeps it for its whole life, so the caller's variable
// must outlive the result.
std::unique_ptr<QApplication> StartQtApplication(int& argc, char** argv) {
    QApplication::setApplicationName(QStringLiteral("aqview"));
    QGuiApplication::setDesktopFileName(QStringLiteral("aqview"));
    auto app = std::make_unique<QApplication>(argc, argv);
    // The loop ends when the procedure posts the quit, not when a window closes.
    app->setQuitOnLastWindowClosed(false);
    InstallQtTranslations(app.get(), QLocale());
    return app;
}

QTranslator* InstallQtTranslations(QCoreApplication* app, const QLocale& locale) {
    auto* translator = new QTranslator(app);
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !app->installTranslator(translator)) {
        // The app owns a translator that loaded; a failed one is deleted at once.
        delete translator;
        return nullptr;
    }
    return translator;
}

void FinishQtBackend() {
    ForgetAllWindows();
    ForgetAllQueuedMessages();
    ForgetDrawingState();
    // No event loop is left to carry out pending deleteLater calls, so they are run here, for
    // every receiver.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

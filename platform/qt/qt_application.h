// The one Qt application object of the process, and the backend's end.
#pragma once

#include <QApplication>
#include <QLocale>
#include <QTranslator>

#include <memory>

// Creates the application with the program's names and Qt's own translations for the
// user's locale, so that dialog buttons speak the desktop's language. Qt takes its own
// options out of argc and argv.
std::unique_ptr<QApplication> StartQtApplication(int& argc, char** argv);

// Installs Qt's own translations for the locale (dialog buttons and messages); the
// translator, owned by the application, or none when Qt has none for that language.
QTranslator* InstallQtTranslations(QCoreApplication* app, const QLocale& locale);

// Releases what the backend still holds (windows, queued messages, cached pictures);
// called before the application object goes.
void FinishQtBackend();

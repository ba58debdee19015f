// For the start-up benchmark: once the first frame of a top-level window has been painted
// and handed to the display, prints "first-frame" on standard output and closes the
// window, so that the program ends as a person would end it.
#pragma once

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

class FirstFrameReporter : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(target);
        if (!reported_ && event->type() == QEvent::Paint && widget != nullptr &&
            widget->window()->isVisible()) {
            reported_ = true;
            QWidget* window = widget->window();
            // Runs after the paint event and the flush of the window's backing store.
            QTimer::singleShot(0, window, [window] {
                std::puts("first-frame");
                std::fflush(stdout);
                window->close();
            });
        }
        return false;
    }

  private:
    bool reported_ = false;
};

inline void ReportFirstFrame(QApplication& app) {
    app.installEventFilter(new FirstFrameReporter(&app));
}

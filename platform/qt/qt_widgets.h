// The widgets behind the main window: the top-level window with its menu bar, and the
// client area below it. They turn Qt's events into the window procedure's messages.
#pragma once

#include <QEvent>
#include <QWidget>

#include "platform/qt/qt_window_record.h"

class MainWidget : public QWidget {
  public:
    explicit MainWidget(PlatformWindow* window);
    PlatformWindow* platformWindow() const { return window_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    PlatformWindow* window_;
};

class ClientWidget : public QWidget {
  public:
    ClientWidget(PlatformWindow* window, QWidget* parent);

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // Without this override Qt would hand the second press of a double click to
    // mousePressEvent as well.
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    void PostMouse(QMouseEvent* event, bool doubleClick);
    PlatformWindow* window_;
};

// Sends every key press inside a main window to its procedure, wherever the focus is in
// it (the menu bar keeps the focus after a pop-up closed by Escape), while no pop-up menu
// is open. Installed once on the application.
void ForwardKeysOfMainWindows();

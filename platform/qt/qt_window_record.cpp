// The list of the main windows, which owns their records for the life of the process, so
// that a handle of a destroyed window can still be told from a live one.
#include "platform/qt/qt_window_record.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <memory>

namespace {

std::vector<std::unique_ptr<PlatformWindow>> windows;

double ScreenRatio() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen == nullptr ? 1.0 : screen->devicePixelRatio();
}

}  // namespace

PlatformWindow* AddWindowRecord() {
    windows.push_back(std::make_unique<PlatformWindow>());
    return windows.back().get();
}

bool IsLiveWindow(WindowHandle window) {
    if (window == nullptr) {
        return false;
    }
    for (const auto& owned : windows) {
        if (owned.get() == window) {
            return !window->destroyed;
        }
    }
    return false;
}

QWidget* OwnerWidget(WindowHandle window) {
    return IsLiveWindow(window) ? window->widget : nullptr;
}

PlatformWindow* NewestWindow() {
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (!(*it)->destroyed) {
            return it->get();
        }
    }
    return nullptr;
}

double DevicePixelRatio(const PlatformWindow* window) {
    if (window != nullptr && window->widget != nullptr) {
        return window->widget->devicePixelRatioF();
    }
    return ScreenRatio();
}

void ForgetWindowRecords() {
    for (auto& owned : windows) {
        if (owned->widget != nullptr) {
            owned->destroyed = true;
            delete owned->widget;
            owned->widget = nullptr;
        }
    }
    windows.clear();
}

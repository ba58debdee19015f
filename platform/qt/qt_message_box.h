// Modal message boxes, and the room a window's caption takes.
#pragma once

#include <QString>

class QWidget;

// The icon, the three buttons and the margins of a title bar, in title bar heights.
inline constexpr int kTitleBarButtons = 5;

// How wide a window must be for the window manager to write its whole caption across its
// title bar, beside the icon and the buttons, in logical pixels.
int CaptionWidth(const QWidget* window, const QString& caption);

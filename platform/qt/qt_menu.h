// The menu bar, built from the one menu description, and its check marks.
#pragma once

#include "platform/qt/qt_window.h"
#include "resources/menu_resource.h"

class QWidget;
class QAction;

// Builds the window's menu bar from the resource; choosing a command posts WM_COMMAND
// with its identifier.
QMenuBar* BuildMenuBar(PlatformWindow* window, const MenuResource& menu, QWidget* parent);

// The action of the command in the pop-up at that position of the menu bar, searched
// through nested pop-ups too; none when there is no such command.
QAction* FindMenuCommand(const PlatformWindow* window, int popupPosition, uint32_t command);

// The menu bar, built from the one menu description, and its check marks.
#pragma once

#include <cstdint>

#include "resources/menu_resource.h"

class QAction;
class QMenuBar;
class QWidget;
struct PlatformWindow;

// Builds the window's menu bar from the resource, as a child of `parent`; choosing a
// command posts WM_COMMAND with its identifier.
void BuildMenuBar(PlatformWindow* window, const MenuResource& menu, QWidget* parent);

// The window's menu bar; none when it has none.
QMenuBar* MenuBarOf(const PlatformWindow* window);

// The action of the command in the pop-up at that position of the menu bar, searched
// through nested pop-ups too; none when there is no such command.
QAction* FindMenuCommand(const PlatformWindow* window, int popupPosition, uint32_t command);

// Forgets the menu of a window that is destroyed; its widgets go with the window's.
void ForgetMenu(PlatformWindow* window);

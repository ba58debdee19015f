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

// Whether the menu bar has the keyboard: marked by Alt or F10, with or without a pop-up
// open from it. Keys then go to the menus, as on the native platform, not to the program.
bool MenuBarHasKeyboard(const PlatformWindow* window);

// Marks the first menu of the bar and gives it the keyboard, as F10 does on the native
// platform (as Alt pressed and released alone does, which the bar follows itself); a bar
// that has it already gives it back.
void ToggleMenuBarKeyboard(PlatformWindow* window);

// Forgets the menu of a window that is destroyed; its widgets go with the window's.
void ForgetMenu(PlatformWindow* window);

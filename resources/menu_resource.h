// The menu bar "FirstMenu", described once as data that every backend builds its menu
// from. Texts are UTF-8; "&" marks the mnemonic letter.
#pragma once

#include <cstdint>

enum class MenuEntryKind {
    Popup,     // opens a pop-up; the entries up to its PopupEnd belong to it
    PopupEnd,  // ends the innermost open pop-up
    Command,   // sends WM_COMMAND with its id
    Separator,
};

struct MenuEntry {
    MenuEntryKind kind;
    uint32_t id;  // the command identifier, for Command entries
    const char* text;
};

struct MenuResource {
    const char* name;
    const MenuEntry* entries;
    int count;
};

inline constexpr char kMenuName[] = "FirstMenu";

extern const MenuResource FirstMenu;

// The resource of that name, or none.
const MenuResource* FindMenuResource(const char* name);

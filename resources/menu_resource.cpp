/*
 * Describes the menu bar as one flat table, where nesting is told by order alone, and finds it by
 * name.
 */
#include "resources/menu_resource.h"

#include <cstring>
#include <iterator>

#include "resources/commands.h"

namespace {

// Each Popup needs its PopupEnd: without the one after Quit, Option would open inside File. The
// two save commands follow the last PopupEnd and so belong to the bar itself.
constexpr MenuEntry kFirstMenu[] = {
    {MenuEntryKind::Popup, 0, " File(&F)"},
    {MenuEntryKind::Command, kCommandLoadFile, "Load File(&L)"},
    {MenuEntryKind::Separator, 0, ""},
    {MenuEntryKind::Command, kCommandQuit, "Quit(&Q)"},
    {MenuEntryKind::PopupEnd, 0, ""},
    {MenuEntryKind::Popup, 0, " Option(&O)"},
    {MenuEntryKind::Command, kCommandSizeSync, "画像と窓サイズを同期(&1)"},
    {MenuEntryKind::Separator, 0, ""},
    {MenuEntryKind::Command, kCommandShrinkIfLarger, "大きければ縮小(&2)"},
    {MenuEntryKind::Command, kCommandAlwaysScale, "常に拡縮(&3)"},
    {MenuEntryKind::Command, kCommandNoScale, "無拡縮(&4)"},
    {MenuEntryKind::PopupEnd, 0, ""},
    {MenuEntryKind::Command, kCommandSave, "セーブ(&S)"},
    {MenuEntryKind::Command, kCommandQuickSave, "簡易セーブ(&E)"},
};

}  // namespace

// The count is taken from the table, so entries can be added there alone.
const MenuResource FirstMenu = {kMenuName, kFirstMenu, static_cast<int>(std::size(kFirstMenu))};

const MenuResource* FindMenuResource(const char* name) {
    // Null is tested first because strcmp must not receive it.
    return name != nullptr && std::strcmp(name, FirstMenu.name) == 0 ? &FirstMenu : nullptr;
}

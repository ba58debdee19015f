// The identifiers of the menu's commands: the menu description sends them, the window
// procedure acts on them.
#pragma once

#include <cstdint>

inline constexpr uint32_t kCommandQuit = 101;
inline constexpr uint32_t kCommandLoadFile = 104;
inline constexpr uint32_t kCommandSizeSync = 200;
inline constexpr uint32_t kCommandShrinkIfLarger = 205;
inline constexpr uint32_t kCommandAlwaysScale = 206;
inline constexpr uint32_t kCommandNoScale = 207;
inline constexpr uint32_t kCommandSave = 300;
inline constexpr uint32_t kCommandQuickSave = 400;

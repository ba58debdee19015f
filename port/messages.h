// Message codes, key codes, styles and flags, with the values of the native Windows
// platform, so that every backend speaks to the window procedure alike. Each kind stands
// in a namespace of its own, under names that <windows.h> does not take: it defines the
// native spellings (WM_CREATE, VK_RETURN, ...) as macros, and the Windows backend includes
// both.
#pragma once

#include <cstdint>

namespace Message {
inline constexpr uint32_t Create = 0x0001;
inline constexpr uint32_t Destroy = 0x0002;
inline constexpr uint32_t Paint = 0x000F;
inline constexpr uint32_t Close = 0x0010;
inline constexpr uint32_t Quit = 0x0012;
inline constexpr uint32_t EraseBackground = 0x0014;
inline constexpr uint32_t KeyDown = 0x0100;
inline constexpr uint32_t Char = 0x0102;
// A key pressed with Alt held (or F10), and its character.
inline constexpr uint32_t SystemKeyDown = 0x0104;
inline constexpr uint32_t SystemChar = 0x0106;
inline constexpr uint32_t Command = 0x0111;
inline constexpr uint32_t LeftButtonDown = 0x0201;
inline constexpr uint32_t LeftButtonDoubleClick = 0x0203;
inline constexpr uint32_t RightButtonDown = 0x0204;
inline constexpr uint32_t RightButtonDoubleClick = 0x0206;
inline constexpr uint32_t DropFiles = 0x0233;
}  // namespace Message

// The virtual-key codes the window procedure and the default processing act on.
namespace VirtualKey {
inline constexpr uint32_t Return = 13;
inline constexpr uint32_t Space = 32;
inline constexpr uint32_t F4 = 0x73;
inline constexpr uint32_t F10 = 0x79;
inline constexpr uint32_t E = 69;
inline constexpr uint32_t S = 83;
}  // namespace VirtualKey

// Window class styles.
namespace ClassStyle {
inline constexpr uint32_t VerticalRedraw = 0x0001;
inline constexpr uint32_t HorizontalRedraw = 0x0002;
inline constexpr uint32_t DoubleClicks = 0x0008;
inline constexpr uint32_t ByteAlignWindow = 0x2000;
}  // namespace ClassStyle

// Window styles.
namespace WindowStyle {
inline constexpr uint32_t Overlapped = 0x00000000;
inline constexpr uint32_t Popup = 0x80000000;
inline constexpr uint32_t Caption = 0x00C00000;
inline constexpr uint32_t SystemMenu = 0x00080000;
inline constexpr uint32_t ThickFrame = 0x00040000;
inline constexpr uint32_t MinimizeBox = 0x00020000;
inline constexpr uint32_t MaximizeBox = 0x00010000;
inline constexpr uint32_t OverlappedWindow =
    Overlapped | Caption | SystemMenu | ThickFrame | MinimizeBox | MaximizeBox;
}  // namespace WindowStyle

// How a window is first shown.
namespace ShowCommand {
inline constexpr int Hide = 0;
inline constexpr int Minimized = 2;
inline constexpr int Maximized = 3;
inline constexpr int Default = 10;
}  // namespace ShowCommand

// The wParam of a mouse message: the buttons and keys held.
namespace MouseKey {
inline constexpr uint32_t LeftButton = 0x0001;
inline constexpr uint32_t RightButton = 0x0002;
inline constexpr uint32_t Shift = 0x0004;
inline constexpr uint32_t Control = 0x0008;
inline constexpr uint32_t MiddleButton = 0x0010;
}  // namespace MouseKey

// The flags of a file dialog request.
namespace DialogFlag {
inline constexpr uint32_t OverwritePrompt = 0x0002;
inline constexpr uint32_t HideReadOnly = 0x0004;
inline constexpr uint32_t PathMustExist = 0x0800;
inline constexpr uint32_t FileMustExist = 0x1000;
}  // namespace DialogFlag

// Message codes, command identifiers, key codes and flags, with the values of the native
// Windows platform, so that every backend speaks to the window procedure alike.
#pragma once

#include <cstdint>

inline constexpr uint32_t WM_CREATE = 0x0001;
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_PAINT = 0x000F;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_QUIT = 0x0012;
inline constexpr uint32_t WM_ERASEBKGND = 0x0014;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_CHAR = 0x0102;
// A key pressed with Alt held (or F10), and its character.
inline constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr uint32_t WM_SYSCHAR = 0x0106;
inline constexpr uint32_t WM_COMMAND = 0x0111;
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr uint32_t WM_DROPFILES = 0x0233;

inline constexpr uint32_t VK_RETURN = 13;
inline constexpr uint32_t VK_SPACE = 32;
inline constexpr uint32_t VK_F4 = 0x73;
inline constexpr uint32_t VK_E = 69;
inline constexpr uint32_t VK_S = 83;

// Menu commands.
inline constexpr uint32_t kCommandQuit = 101;
inline constexpr uint32_t kCommandLoadFile = 104;
inline constexpr uint32_t kCommandSizeSync = 200;
inline constexpr uint32_t kCommandShrinkIfLarger = 205;
inline constexpr uint32_t kCommandAlwaysScale = 206;
inline constexpr uint32_t kCommandNoScale = 207;
inline constexpr uint32_t kCommandSave = 300;
inline constexpr uint32_t kCommandQuickSave = 400;

// Window class styles.
inline constexpr uint32_t CS_VREDRAW = 0x0001;
inline constexpr uint32_t CS_HREDRAW = 0x0002;
inline constexpr uint32_t CS_DBLCLKS = 0x0008;
inline constexpr uint32_t CS_BYTEALIGNWINDOW = 0x2000;

// Window styles.
inline constexpr uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000;
inline constexpr uint32_t WS_POPUP = 0x80000000;
inline constexpr uint32_t WS_CAPTION = 0x00C00000;
inline constexpr uint32_t WS_SYSMENU = 0x00080000;
inline constexpr uint32_t WS_THICKFRAME = 0x00040000;
inline constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWDEFAULT = 10;

// The wParam of a mouse message: the buttons and keys held.
inline constexpr uint32_t MK_LBUTTON = 0x0001;
inline constexpr uint32_t MK_RBUTTON = 0x0002;
inline constexpr uint32_t MK_SHIFT = 0x0004;
inline constexpr uint32_t MK_CONTROL = 0x0008;
inline constexpr uint32_t MK_MBUTTON = 0x0010;

// Resizing flags.
inline constexpr uint32_t SWP_NOMOVE = 0x0002;
inline constexpr uint32_t SWP_NOZORDER = 0x0004;

// Dialog flags.
inline constexpr uint32_t OFN_OVERWRITEPROMPT = 0x0002;
inline constexpr uint32_t OFN_HIDEREADONLY = 0x0004;
inline constexpr uint32_t OFN_PATHMUSTEXIST = 0x0800;
inline constexpr uint32_t OFN_FILEMUSTEXIST = 0x1000;

inline constexpr uint32_t SRCCOPY = 0x00CC0020;

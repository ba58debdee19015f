// What the Windows backend includes, beside the system's own headers: the port headers
// and the resources must compile after <windows.h> and <windowsx.h>, which define many
// native names as macros. Only compiled, by the cross compiler, where there is one.
#include <windows.h>
// After <windows.h>, which they need.
#include <commdlg.h>
#include <shellapi.h>
#include <windowsx.h>

#include "port/file_system.h"
#include "port/messages.h"
#include "port/platform.h"
#include "port/platform_window.h"
#include "resources/commands.h"
#include "resources/icon_resource.h"
#include "resources/menu_resource.h"

// The platform's values are the native ones.
static_assert(Message::Create == WM_CREATE);
// A value that differs from its native one stops the build, where it would otherwise send a
// message to the wrong case at run time.
static_assert(Message::Destroy == WM_DESTROY);
static_assert(Message::Paint == WM_PAINT);
static_assert(Message::Close == WM_CLOSE);
static_assert(Message::Quit == WM_QUIT);
static_assert(Message::EraseBackground == WM_ERASEBKGND);
static_assert(Message::KeyDown == WM_KEYDOWN);
static_assert(Message::Char == WM_CHAR);
// With Alt held, a key press arrives as this message in place of WM_KEYDOWN, so Alt+F4 comes here
// as VK_F4.
static_assert(Message::SystemKeyDown == WM_SYSKEYDOWN);
static_assert(Message::SystemChar == WM_SYSCHAR);
static_assert(Message::Command == WM_COMMAND);
static_assert(Message::LeftButtonDown == WM_LBUTTONDOWN);
// Windows sends this in place of the second button-down of a quick pair, and only to windows whose
// class has CS_DBLCLKS.
static_assert(Message::LeftButtonDoubleClick == WM_LBUTTONDBLCLK);
static_assert(Message::RightButtonDown == WM_RBUTTONDOWN);
static_assert(Message::RightButtonDoubleClick == WM_RBUTTONDBLCLK);
static_assert(Message::DropFiles == WM_DROPFILES);
static_assert(VirtualKey::Return == VK_RETURN);
static_assert(VirtualKey::Space == VK_SPACE);
static_assert(VirtualKey::F4 == VK_F4);
// The Windows headers define no VK_ name for a letter: its key code is the capital's character
// code, 0x45 for E, with or without Shift.
static_assert(VirtualKey::E == 'E');
static_assert(VirtualKey::S == 'S');
static_assert(ClassStyle::VerticalRedraw == CS_VREDRAW);
static_assert(ClassStyle::HorizontalRedraw == CS_HREDRAW);
static_assert(ClassStyle::DoubleClicks == CS_DBLCLKS);
static_assert(ClassStyle::ByteAlignWindow == CS_BYTEALIGNWINDOW);
static_assert(WindowStyle::Overlapped == WS_OVERLAPPED);
static_assert(WindowStyle::Popup == WS_POPUP);
// WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so a test for a caption must compare the
// masked style with the whole constant; either bit alone is already nonzero.
static_assert(WindowStyle::Caption == WS_CAPTION);
static_assert(WindowStyle::SystemMenu == WS_SYSMENU);
static_assert(WindowStyle::ThickFrame == WS_THICKFRAME);
static_assert(WindowStyle::MinimizeBox == WS_MINIMIZEBOX);
static_assert(WindowStyle::MaximizeBox == WS_MAXIMIZEBOX);
static_assert(WindowStyle::OverlappedWindow == WS_OVERLAPPEDWINDOW);
static_assert(ShowCommand::Hide == SW_HIDE);
static_assert(ShowCommand::Minimized == SW_SHOWMINIMIZED);
static_assert(ShowCommand::Maximized == SW_SHOWMAXIMIZED);
static_assert(ShowCommand::Default == SW_SHOWDEFAULT);
static_assert(MouseKey::LeftButton == MK_LBUTTON);
static_assert(MouseKey::RightButton == MK_RBUTTON);
static_assert(MouseKey::Shift == MK_SHIFT);
static_assert(MouseKey::Control == MK_CONTROL);
static_assert(MouseKey::MiddleButton == MK_MBUTTON);
static_assert(DialogFlag::OverwritePrompt == OFN_OVERWRITEPROMPT);
static_assert(DialogFlag::HideReadOnly == OFN_HIDEREADONLY);
static_assert(DialogFlag::PathMustExist == OFN_PATHMUSTEXIST);
static_assert(DialogFlag::FileMustExist == OFN_FILEMUSTEXIST);
static_assert(kBoxIconError == MB_ICONERROR);
// Sizes are compared here, 40, 4 and 4 bytes, not the order of fields. RGBQUAD begins with blue
// and PALETTEENTRY with red, so exchanging their layouts would still compile; an edit must keep
// the native order itself.
static_assert(sizeof(BitmapInfoHeader) == sizeof(BITMAPINFOHEADER));
static_assert(sizeof(RgbQuad) == sizeof(RGBQUAD));
static_assert(sizeof(PaletteEntry) == sizeof(PALETTEENTRY));

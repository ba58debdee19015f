// The main window through USER32: the class and the window are the records the program asks
// for, the menu and the icon are the resources written from resources/, check marks, sizes
// and the message loop behave as the core relies on.
#include <windows.h>

#include <string>
#include <vector>

#include "port/messages.h"
#include "port/platform_window.h"
#include "resources/commands.h"
#include "resources/icon_resource.h"
#include "resources/menu_resource.h"
#include "tests/win32/support/win32_fixture.h"

namespace {

using Window = Win32Test;

// A text of the menu's description as UTF-16: the Windows build stores the description's
// texts in the ANSI code page, the resource holds them as UTF-16.
std::wstring Wide(const char* text) {
    // The length of -1 makes the conversion include the terminating zero, which is where the
    // returned string ends. A text has to fit into 256 units with that zero.
    wchar_t wide[256] = {};
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 256);
    return wide;
}

TEST_F(Window, TheClassIsTheProgramsRecord) {
    MakeWindow(false);
    WNDCLASSA record = {};
    // The class can only be looked up once MakeWindow has registered it, and under the same module
    // handle. The assertion stops the test here, because the record would otherwise still be all
    // zeros.
    ASSERT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), kTestClass, &record));
    EXPECT_EQ(record.style, 0x200Bu);  // CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_BYTEALIGNWINDOW
    EXPECT_EQ(record.cbClsExtra, 0);
    EXPECT_EQ(record.cbWndExtra, 0);
    EXPECT_EQ(record.hInstance, GetModuleHandleA(nullptr));
    EXPECT_NE(record.hIcon, nullptr);
    EXPECT_EQ(record.hCursor, LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(record.hbrBackground, GetStockObject(BLACK_BRUSH));
    EXPECT_STREQ(record.lpszMenuName, "FirstMenu");
}

TEST_F(Window, CreateArrivesThroughTheCoresProcedureBeforeCreationReturns) {
    bool created = false;
    // Set before MakeWindow, because the system sends the create message while the creating call
    // is still running. A handler installed afterwards would miss it. Returning nullopt leaves the
    // message without a result from the test.
    Log.handler = [&](WindowHandle, uint32_t m, uintptr_t, intptr_t) -> std::optional<intptr_t> {
        created = created || m == Message::Create;
        return std::nullopt;
    };
    MakeWindow(false);
    EXPECT_TRUE(created);
    EXPECT_GE(CountOf(Message::Create), 1);
}

TEST_F(Window, IsTheOverlappedWindowAtTheCornerWithItsTitleClassAndMenu) {
    MakeWindow(false);
    char text[64] = {};
    GetClassNameA(Native(), text, sizeof text);
    EXPECT_STREQ(text, "Ambre Quill View");
    GetWindowTextA(Native(), text, sizeof text);
    EXPECT_STREQ(text, "Amber Quill View");
    const auto style = static_cast<DWORD>(GetWindowLongA(Native(), GWL_STYLE));
    // Masked, since the system adds style bits of its own to a top-level window, such as
    // WS_CLIPSIBLINGS. Each bit of WS_OVERLAPPEDWINDOW still has to be there.
    EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, static_cast<DWORD>(WS_OVERLAPPEDWINDOW));
    // Checked before AcceptDroppedFiles as well as after it, so that the flag is shown to come
    // from that call and not from the window's creation.
    EXPECT_EQ(GetWindowLongA(Native(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
    Rect outer{};
    ReadWindowRect(window, &outer);
    EXPECT_EQ(outer.left, 0);
    EXPECT_EQ(outer.top, 0);
    EXPECT_EQ(outer.right, 640);
    EXPECT_EQ(outer.bottom, 480);
    EXPECT_NE(GetMenu(Native()), nullptr);  // the class's
    AcceptDroppedFiles(window);
    EXPECT_NE(GetWindowLongA(Native(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
}

TEST_F(Window, TheMenuIsTheDescribedOneWithItsTextsAsUtf16) {
    MakeWindow(false);
    HMENU bar = GetMenu(Native());
    ASSERT_NE(bar, nullptr);
    // Walks the description as the resource writer did, item by item.
    std::vector<HMENU> menus = {bar};
    // The next item's position in each open menu, kept level with menus. For a pop-up with two
    // commands at position 0 of the bar it goes {0}, {0, 0}, {0, 1}, {0, 2}, and at the pop-up's
    // end {1}.
    std::vector<int> positions = {0};
    for (int i = 0; i < FirstMenu.count; ++i) {
        const MenuEntry& entry = FirstMenu.entries[i];
        // The end of a pop-up has no item of its own in the real menu, so it is taken before any
        // item is asked for. Only here does the parent's position step past the pop-up.
        if (entry.kind == MenuEntryKind::PopupEnd) {
            menus.pop_back();
            positions.pop_back();
            ++positions.back();
            continue;
        }
        const int at = positions.back();
        wchar_t text[256] = {};
        // Made anew for each item, because the call writes its results into the record and
        // replaces cch, the room in text, with the length of the item's text.
        MENUITEMINFOW info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = 256;
        // TRUE asks by position, since separators and pop-ups cannot be told apart reliably by an
        // id.
        ASSERT_TRUE(GetMenuItemInfoW(menus.back(), at, TRUE, &info)) << i;
        if (entry.kind != MenuEntryKind::Separator) {  // a separator is never enabled
            EXPECT_EQ(info.fState & (MFS_CHECKED | MFS_DISABLED | MFS_GRAYED), 0u) << i;
        }
        switch (entry.kind) {
            case MenuEntryKind::Popup:
                EXPECT_EQ(std::wstring(text), Wide(entry.text)) << i;
                // An assertion rather than an expectation: a null handle pushed here would make
                // the lookups of the pop-up's items fail in turn.
                ASSERT_NE(info.hSubMenu, nullptr) << i;
                menus.push_back(info.hSubMenu);
                positions.push_back(0);
                // Continues the for loop, not the switch, and so skips the increment below it. The
                // position in this menu moves on at the matching PopupEnd.
                continue;
            case MenuEntryKind::Command:
                EXPECT_EQ(std::wstring(text), Wide(entry.text)) << i;
                EXPECT_EQ(info.wID, entry.id) << i;
                EXPECT_EQ(info.hSubMenu, nullptr) << i;
                break;
            case MenuEntryKind::Separator:
                EXPECT_NE(info.fType & MFT_SEPARATOR, 0u) << i;
                break;
            case MenuEntryKind::PopupEnd:
                break;
        }
        ++positions.back();
    }
    // The walk looks only at the items described; the count shows that the bar has no others
    // behind them.
    EXPECT_EQ(GetMenuItemCount(bar), 4);
    // One Japanese text, spelled out: "簡易セーブ(&E)".
    wchar_t quick[32] = {};
    GetMenuStringW(bar, 3, quick, 32, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(quick), L"\u7C21\u6613\u30BB\u30FC\u30D6(&E)");
}

TEST_F(Window, CheckMarksFollowSetMenuCheckByPopupAndCommand) {
    MakeWindow(false);
    HMENU option = GetSubMenu(GetMenu(Native()), 1);
    const auto checked = [&](uint32_t command) {
        // For a command that is not in the menu GetMenuState gives 0xFFFFFFFF, which has the
        // MF_CHECKED bit set. A result of false therefore also shows that the item exists.
        return (GetMenuState(option, command, MF_BYCOMMAND) & MF_CHECKED) != 0;
    };
    SetMenuCheck(window, 1, kCommandShrinkIfLarger, true);
    SetMenuCheck(window, 1, kCommandSizeSync, true);
    EXPECT_TRUE(checked(kCommandShrinkIfLarger));
    EXPECT_TRUE(checked(kCommandSizeSync));
    SetMenuCheck(window, 1, kCommandShrinkIfLarger, false);
    EXPECT_FALSE(checked(kCommandShrinkIfLarger));
    // Clearing one mark must leave the other, so the two are independent and not a choice of one.
    EXPECT_TRUE(checked(kCommandSizeSync));
    // The command is looked for in the pop-up at that position only.
    SetMenuCheck(window, 0, kCommandNoScale, true);
    EXPECT_FALSE(checked(kCommandNoScale));
}

TEST_F(Window, TheIconIsFirstIcoPixelForPixel) {
    HICON icon = LoadIconA(GetModuleHandleA(nullptr), kIconName);
    ASSERT_NE(icon, nullptr);
    ICONINFO info = {};
    // GetIconInfo makes new bitmaps for the colours and the mask, which the caller has to delete.
    // The icon from LoadIconA is shared and is not destroyed.
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP color = {};
    ASSERT_NE(GetObjectA(info.hbmColor, sizeof color, &color), 0);
    EXPECT_EQ(color.bmWidth, FirstIco.width);
    EXPECT_EQ(color.bmHeight, FirstIco.height);
    // Both bitmaps read back as 32-bit rows, top row first.
    struct {
        // BITMAPINFO itself has room for one colour only. The 256 entries behind the header hold
        // the largest table GetDIBits could write there.
        BITMAPINFOHEADER header;
        RGBQUAD colors[256];
    } request = {};
    request.header.biSize = sizeof request.header;
    request.header.biWidth = FirstIco.width;
    // A negative height asks for the top row first, so that y * width + x finds the same pixel
    // here as IconPixel does for (x, y).
    request.header.biHeight = -FirstIco.height;
    request.header.biPlanes = 1;
    request.header.biBitCount = 32;
    std::vector<RGBQUAD> pixels(FirstIco.width * FirstIco.height);
    std::vector<RGBQUAD> mask(pixels.size());
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDIBits(screen, info.hbmColor, 0, FirstIco.height, pixels.data(),
                        reinterpret_cast<BITMAPINFO*>(&request), DIB_RGB_COLORS),
              FirstIco.height);
    EXPECT_EQ(GetDIBits(screen, info.hbmMask, 0, FirstIco.height, mask.data(),
                        reinterpret_cast<BITMAPINFO*>(&request), DIB_RGB_COLORS),
              FirstIco.height);
    ReleaseDC(nullptr, screen);
    int wrong = 0;
    for (int y = 0; y < FirstIco.height; ++y) {
        for (int x = 0; x < FirstIco.width; ++x) {
            const RGBQUAD& got = pixels[y * FirstIco.width + x];
            // The mask has one bit per pixel; read back at 32 bits a set bit becomes white, so any
            // non-zero red means transparent.
            const bool transparent = mask[y * FirstIco.width + x].rgbRed != 0;
            const int index = IconPixel(FirstIco, x, y);
            // A negative index stands for a transparent pixel. Only the mask counts there, and the
            // colour beneath it is not compared.
            if (index < 0) {
                wrong += transparent ? 0 : 1;
                continue;
            }
            const RgbQuad& want = FirstIco.colors[index];
            wrong += !transparent && got.rgbRed == want.red && got.rgbGreen == want.green &&
                             got.rgbBlue == want.blue
                         ? 0
                         : 1;
        }
    }
    EXPECT_EQ(wrong, 0);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
}

TEST_F(Window, TheEstimateIsTheSystemsAndAResizeKeepsTheCorner) {
    MakeWindow();
    // SWP_NOSIZE makes the two zeros after the position count for nothing. A corner away from the
    // origin lets a resize that moved the window show up below.
    SetWindowPos(Native(), nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    Rect estimate = {0, 0, 639, 479};
    EstimateWindowRect(&estimate, style, true);
    RECT native = {0, 0, 639, 479};
    AdjustWindowRect(&native, style, TRUE);
    EXPECT_EQ(estimate.left, native.left);
    EXPECT_EQ(estimate.top, native.top);
    EXPECT_EQ(estimate.right, native.right);
    EXPECT_EQ(estimate.bottom, native.bottom);
    EXPECT_LT(estimate.top, estimate.left);  // caption and menu bar above the frame

    // The size asked for is that of the whole window with its frame, not of the client area.
    EXPECT_EQ(ResizeWindowKeepingPosition(window, 500, 400), 1);
    Rect outer{};
    ReadWindowRect(window, &outer);
    EXPECT_EQ(outer.left, 30);
    EXPECT_EQ(outer.top, 40);
    EXPECT_EQ(outer.right - outer.left, 500);
    EXPECT_EQ(outer.bottom - outer.top, 400);
    Rect client{};
    ReadClientRect(window, &client);
    RECT nativeClient = {};
    GetClientRect(Native(), &nativeClient);
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.top, 0);
    EXPECT_EQ(client.right, nativeClient.right);
    EXPECT_EQ(client.bottom, nativeClient.bottom);
    EXPECT_LT(client.right, 500);  // the frame is outside the client area
}

// With size sync on, a picture larger than the screen asks for a window larger than it: the
// window stays on the work area of its monitor, caption and buttons within reach.
TEST_F(Window, AResizeBeyondTheWorkAreaKeepsTheWholeWindowOnIt) {
    MakeWindow();
    SetWindowPos(Native(), nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfoA(MonitorFromWindow(Native(), MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT work = monitor.rcWork;
    // Both sides exceed the work area, so the size is cut to it and the corner moves from (30, 40)
    // to the area's own.
    EXPECT_EQ(ResizeWindowKeepingPosition(window, 20000, 15000), 1);
    Rect outer{};
    ReadWindowRect(window, &outer);
    EXPECT_EQ(outer.left, work.left);
    EXPECT_EQ(outer.top, work.top);
    EXPECT_EQ(outer.right, work.right);
    EXPECT_EQ(outer.bottom, work.bottom);

    // Smaller again, it keeps its new corner.
    EXPECT_EQ(ResizeWindowKeepingPosition(window, 500, 400), 1);
    ReadWindowRect(window, &outer);
    EXPECT_EQ(outer.left, work.left);
    EXPECT_EQ(outer.top, work.top);
    EXPECT_EQ(outer.right - outer.left, 500);
    EXPECT_EQ(outer.bottom - outer.top, 400);
}

TEST_F(Window, TheTitleIsTheTextGiven) {
    MakeWindow(false);
    const char title[] = "(1):[1/1]|C:\\\x95\x5C\\photo.qgf";  // a trail byte of 0x5C
    SetWindowTitle(window, title);
    char text[64] = {};
    GetWindowTextA(Native(), text, sizeof text);
    EXPECT_STREQ(text, title);
}

TEST_F(Window, TheLoopTakesPostedMessagesInOrderAndEndsWithTheQuitsCode) {
    MakeWindow(false);
    // Empties the queue of what creation left, and the log is then cleared, so that the indexes 0
    // to 2 below mean the messages posted here.
    PumpMessages();
    Log.messages.clear();
    PostMessageA(Native(), WM_COMMAND, kCommandSave, 0);
    // The last argument holds a repeat count of 1 in its low word and the scan code 0x12 above it.
    PostMessageA(Native(), WM_KEYDOWN, 'E', 0x00120001);
    // The quit waits until no posted message is left. That is why the character queued during the
    // loop still arrives before it.
    PostQuit(7);
    std::vector<uint32_t> taken;
    WindowMessage message{};
    while (GetNextMessage(&message) != 0) {
        taken.push_back(message.message);
        EXPECT_EQ(message.window, window);
        // Has to come before the dispatch: it posts WM_CHAR for the key, which a later pass of the
        // loop takes.
        TranslateKeys(&message);
        DispatchToWindow(&message);
    }
    EXPECT_EQ(message.message, static_cast<uint32_t>(WM_QUIT));
    EXPECT_EQ(message.wParam, 7u);
    // Translation queued the key's character behind it.
    EXPECT_EQ(taken, (std::vector<uint32_t>{WM_COMMAND, WM_KEYDOWN, WM_CHAR}));
    // Asserted before the log is indexed, as a shorter log would be read beyond its end.
    ASSERT_EQ(Log.messages.size(), 3u);
    EXPECT_EQ(Log.messages[0].wParam, kCommandSave);
    EXPECT_EQ(Log.messages[1].lParam, 0x00120001);
    // Lower case, because no shift key is down when the key is translated.
    EXPECT_EQ(Log.messages[2].wParam, static_cast<uintptr_t>('e'));
}

TEST_F(Window, ASentMessageIsHandledAtOnceAndItsResultReturned) {
    MakeWindow(false);
    // A value returned by the handler becomes the result of the message: 21 sent as wParam comes
    // back as 42, without any message loop running.
    Log.handler = [](WindowHandle, uint32_t m, uintptr_t w, intptr_t) -> std::optional<intptr_t> {
        if (m == WM_USER) {
            return static_cast<intptr_t>(w * 2);
        }
        return std::nullopt;
    };
    EXPECT_EQ(SendToWindow(window, WM_USER, 21, 0), 42);
    EXPECT_EQ(Log.messages.back().message, static_cast<uint32_t>(WM_USER));
    // Default processing is the system's: it answers the title's length.
    EXPECT_EQ(DefaultProcessing(window, WM_GETTEXTLENGTH, 0, 0), 16);
}

TEST_F(Window, ClosingDestroysAndPostsTheQuit) {
    MakeWindow();
    PumpMessages();
    SendToWindow(window, WM_CLOSE, 0, 0);
    // The window is already gone when the send returns, so destruction does not wait for the loop.
    // Only the quit is left to be taken from the queue.
    EXPECT_FALSE(IsWindow(Native()));
    EXPECT_EQ(CountOf(Message::Destroy), 1);
    WindowMessage message{};
    int taken = 0;
    // The bound of 100 ends the loop should other messages keep coming. The last one taken is then
    // no WM_QUIT, and the check below fails.
    while (GetNextMessage(&message) != 0 && ++taken < 100) {
        DispatchToWindow(&message);
    }
    EXPECT_EQ(message.message, static_cast<uint32_t>(WM_QUIT));
    EXPECT_EQ(message.wParam, 0u);
}

}  // namespace

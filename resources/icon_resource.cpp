#include "resources/icon_resource.h"

#include <cstring>

namespace {

// An amber quill laid across a sheet of paper, its nib over a drop of ink.
// clang-format off
constexpr const char* kRows[32] = {
    "................................",
    "...........................44...",
    "..........................4334..",
    ".........................43334..",
    "........................433324..",
    ".......................4333244..",
    "......................43332444..",
    ".....................433324444..",
    "....................4333244444..",
    "...................433324444....",
    "..................43332444......",
    ".......77777777743332444777.....",
    ".......7fffffff43332444fff7.....",
    ".......7ffffff43332444ffff7.....",
    ".......7fffff43332444fffff7.....",
    ".......7ffff43332444ffffff7.....",
    ".......7fff43332444fffffff7.....",
    ".......7ff43332444ffffffff7.....",
    ".......7ff4332444fffffffff7.....",
    ".......7f4332444ffffffffff7.....",
    ".......7f432444fffffffffff7.....",
    ".......7f52444ffffffffffff7.....",
    ".......7f5144ffffffffffff87.....",
    ".......7f11fffff88888888ff7.....",
    ".......7f11ffffffffffffff87.....",
    ".......7ff1fff888888888fff7.....",
    ".......7ffffffffffffffff887.....",
    ".......7ffff88888888fffff87.....",
    ".......7ffffffffffffffffff7.....",
    ".......77777777777777777777.....",
    "................................",
    "................................",
};
// clang-format on

}  // namespace

const IconResource FirstIco = {
    kIconName,
    32,
    32,
    {
        {0x00, 0x00, 0x00, 0},  // 0 black
        {0x40, 0x20, 0x10, 0},  // 1 ink
        {0x00, 0x6C, 0xC8, 0},  // 2 dark amber
        {0x30, 0xA8, 0xF8, 0},  // 3 amber
        {0x10, 0x50, 0x90, 0},  // 4 amber edge
        {0x60, 0x60, 0x60, 0},  // 5 nib
        {0x80, 0x80, 0x80, 0},  // 6 grey
        {0x50, 0x50, 0x50, 0},  // 7 paper edge
        {0xB0, 0xB0, 0xB0, 0},  // 8 writing
        {0x00, 0x00, 0x80, 0},  // 9 dark red
        {0x00, 0x80, 0x00, 0},  // a green
        {0x80, 0x00, 0x00, 0},  // b dark blue
        {0x00, 0xFF, 0xFF, 0},  // c yellow
        {0xFF, 0x00, 0x00, 0},  // d blue
        {0xC0, 0xC0, 0xC0, 0},  // e silver
        {0xF0, 0xF8, 0xFF, 0},  // f paper
    },
    kRows,
};

const IconResource* FindIconResource(const char* name) {
    return name != nullptr && std::strcmp(name, FirstIco.name) == 0 ? &FirstIco : nullptr;
}

int IconPixel(const IconResource& icon, int x, int y) {
    const char c = icon.rows[y][x];
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// The program's icon "FirstIco": 32 x 32 pixels in 16 colours, kept as data.
#pragma once

#include <cstdint>

#include "port/platform.h"

struct IconResource {
    const char* name;
    int width;
    int height;
    RgbQuad colors[16];
    // One letter a pixel, top row first: '.' is transparent, '0'-'9' and 'a'-'f' index
    // the colours.
    const char* const* rows;
};

inline constexpr char kIconName[] = "FirstIco";

extern const IconResource FirstIco;

// The resource of that name, or none.
const IconResource* FindIconResource(const char* name);

// The colour index of pixel (x, y), or -1 where the icon is transparent.
int IconPixel(const IconResource& icon, int x, int y);

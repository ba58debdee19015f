// The names the save commands propose: the directory of the previous save, the base name of
// the shown file, and a frame number padded by the file's frame count.
#pragma once

#include <cstdint>

// Rewrites dest (kPathSize bytes) as its own drive and directory, the base name of src, the
// frame number chosen by `frames` and `index`, and `ext` (dot included).
void MakeSaveName(char* dest, const char* src, const char* ext, int32_t frames, int32_t index);

// The names the save commands propose: the directory of the previous save, the base name of
// the shown file, and a frame number padded by the file's frame count.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes into text (of `size` bytes, cut to fit) the drive and directory of the path in
// dest, the base name of src, the frame number chosen by `frames` and `index`, and `ext`
// (dot included). Returns the length of the whole name, or SIZE_MAX when dest or src has a
// part too long to be split whole.
size_t ComposeSaveName(char* text, size_t size, const char* dest, const char* src, const char* ext,
                       int32_t frames, int32_t index);

// Rewrites dest (kPathSize bytes) as the composed name. Returns 0, leaving dest as it was,
// when that name would not fit: a cut name would save somewhere else, under another name.
[[nodiscard]] int MakeSaveName(char* dest, const char* src, const char* ext, int32_t frames,
                               int32_t index);

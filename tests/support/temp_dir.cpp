/*
 * Writes and reads whole files as bytes, in binary mode so that no line end is translated.
 */
#include "tests/support/temp_dir.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

// The folders themselves are the system's: temp_dir_posix.cpp and temp_dir_windows.cpp.

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in this state.
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as empty.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

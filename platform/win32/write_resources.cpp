// Writes the Windows resources of the program from the one description of its menu and
// icon (resources/): a resource script with the menu "FirstMenu" and a 16-colour icon file
// for "FirstIco". Built for and run on the build machine, where the description's texts
// are UTF-8; the script says so (#pragma code_page(65001)), and the resource compiler
// stores the menu's texts as UTF-16.
//
//   write_resources SCRIPT.rc ICON.ico
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "resources/icon_resource.h"
#include "resources/menu_resource.h"

namespace {

// A text of the description as a quoted string of a resource script.
std::string Quoted(const char* text) {
    std::string quoted = "\"";
    for (const char* at = text; *at != '\0'; ++at) {
        quoted += *at == '"' ? "\"\"" : std::string(1, *at);
    }
    return quoted + "\"";
}

std::string MenuScript(const MenuResource& menu) {
    std::string script = std::string(menu.name) + " MENU\nBEGIN\n";
    std::string indent = "    ";
    for (int i = 0; i < menu.count; ++i) {
        const MenuEntry& entry = menu.entries[i];
        switch (entry.kind) {
            case MenuEntryKind::Popup:
                script += indent + "POPUP " + Quoted(entry.text) + "\n" + indent + "BEGIN\n";
                indent += "    ";
                break;
            case MenuEntryKind::PopupEnd:
                indent.resize(indent.size() - 4);
                script += indent + "END\n";
                break;
            case MenuEntryKind::Command:
                script += indent + "MENUITEM " + Quoted(entry.text) + ", " +
                          std::to_string(entry.id) + "\n";
                break;
            case MenuEntryKind::Separator:
                script += indent + "MENUITEM SEPARATOR\n";
                break;
        }
    }
    return script + "END\n";
}

void Put16(std::vector<uint8_t>& bytes, uint32_t value) {
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& bytes, uint32_t value) {
    Put16(bytes, value);
    Put16(bytes, value >> 16);
}

// An icon file of one 4-bit image: the colour bitmap (its header giving twice the height,
// for the mask below it), the palette, the pixel rows bottom first, then the mask rows,
// where 1 marks a transparent pixel.
std::vector<uint8_t> IconFile(const IconResource& icon) {
    const uint32_t colorStride = ((icon.width * 4 + 31) / 32) * 4;
    const uint32_t maskStride = ((icon.width + 31) / 32) * 4;
    const uint32_t imageSize = 40 + 16 * 4 + (colorStride + maskStride) * icon.height;
    std::vector<uint8_t> bytes;
    Put16(bytes, 0);  // reserved
    Put16(bytes, 1);  // an icon
    Put16(bytes, 1);  // one image
    bytes.push_back(static_cast<uint8_t>(icon.width));
    bytes.push_back(static_cast<uint8_t>(icon.height));
    bytes.push_back(16);  // colours
    bytes.push_back(0);
    Put16(bytes, 1);  // planes
    Put16(bytes, 4);  // bits per pixel
    Put32(bytes, imageSize);
    Put32(bytes, 6 + 16);  // where the image begins

    Put32(bytes, 40);
    Put32(bytes, static_cast<uint32_t>(icon.width));
    Put32(bytes, static_cast<uint32_t>(icon.height * 2));
    Put16(bytes, 1);
    Put16(bytes, 4);
    Put32(bytes, 0);  // uncompressed
    Put32(bytes, (colorStride + maskStride) * icon.height);
    Put32(bytes, 0);
    Put32(bytes, 0);
    Put32(bytes, 16);
    Put32(bytes, 0);
    for (const RgbQuad& color : icon.colors) {
        bytes.insert(bytes.end(), {color.blue, color.green, color.red, 0});
    }
    for (int y = icon.height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(colorStride, 0);
        for (int x = 0; x < icon.width; ++x) {
            const int index = IconPixel(icon, x, y);
            // A transparent pixel is black under its mask bit, so that it shows what lies
            // beneath.
            const uint8_t value = static_cast<uint8_t>(index < 0 ? 0 : index);
            row[x / 2] |= static_cast<uint8_t>(x % 2 == 0 ? value << 4 : value);
        }
        bytes.insert(bytes.end(), row.begin(), row.end());
    }
    for (int y = icon.height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(maskStride, 0);
        for (int x = 0; x < icon.width; ++x) {
            if (IconPixel(icon, x, y) < 0) {
                row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            }
        }
        bytes.insert(bytes.end(), row.begin(), row.end());
    }
    return bytes;
}

bool WriteFile(const char* path, const void* data, size_t size) {
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        std::perror(path);
        return false;
    }
    const bool written = std::fwrite(data, 1, size, file) == size;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "%s: cannot write\n", path);
    }
    return written && closed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SCRIPT.rc ICON.ico\n", argv[0]);
        return 2;
    }
    const std::string iconFile = argv[2];
    const std::string iconName = iconFile.substr(iconFile.find_last_of("/\\") + 1);
    const std::string script =
        "// Written by write_resources from resources/; do not edit.\n"
        "#pragma code_page(65001)\n\n" +
        std::string(FirstIco.name) + " ICON " + Quoted(iconName.c_str()) + "\n\n" +
        MenuScript(FirstMenu);
    const std::vector<uint8_t> icon = IconFile(FirstIco);
    return WriteFile(argv[1], script.data(), script.size()) &&
                   WriteFile(argv[2], icon.data(), icon.size())
               ? 0
               : 1;
}

// Names as qgf shows them, turned back into their bytes. Every name qgf prints (in its
// messages, its logs, info) shows control characters and bytes that are not UTF-8 as
// \xHH and a backslash as \\ (platform/console/visible_text.h), which loses nothing: the
// shown name is read back into the very name the run was given.
#pragma once

#include <string>
#include <string_view>

// The bytes of the name shown as `shown`; false when `shown` holds a backslash that is
// neither "\\" nor "\x" and two hexadecimal digits, which no shown name does.
bool OriginalName(std::string_view shown, std::string& name);

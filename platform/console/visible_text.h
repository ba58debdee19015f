// Text on its way to a terminal, made harmless and unambiguous: names of files can hold any
// byte but '/' and NUL, and a raw escape or line break in one would move the cursor, recolour
// the screen or forge a line of output.
#pragma once

#include <string>
#include <string_view>

// The text with every control character shown as \xHH (two lower-case hex digits): the
// bytes 0x00-0x1F and 0x7F, the C1 controls U+0080-U+009F (in UTF-8 the two bytes C2 80 to
// C2 9F, each shown), and every byte that is not part of a valid UTF-8 character. A
// backslash is shown as \\, so that every escape reads back to one byte. Everything else,
// including every other UTF-8 character, is kept as it is.
std::string VisibleText(std::string_view text);

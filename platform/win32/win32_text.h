// Texts that the system copies cut at a byte: made to end on a whole character of the
// active code page, as the core's own buffers always do.
#pragma once

#include <cstddef>

// `text` holds `length` bytes that a copy cut short; ends it at the last whole character.
void EndOnWholeCharacter(char* text, size_t length);

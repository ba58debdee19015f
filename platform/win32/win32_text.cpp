#include "platform/win32/win32_text.h"

#include <windows.h>

void EndOnWholeCharacter(char* text, size_t length) {
    // A trail byte can look like a lead byte: only a scan from the start tells them apart.
    size_t whole = 0;
    while (whole < length) {
        const size_t bytes = IsDBCSLeadByte(static_cast<BYTE>(text[whole])) ? 2 : 1;
        if (whole + bytes > length) {
            break;
        }
        whole += bytes;
    }
    text[whole] = '\0';
}

// Qt's key codes as the virtual-key codes the window procedure reads.
#pragma once

#include <Qt>

#include <cstdint>

// The virtual-key code of a key; 0 for a key that has none. A letter has one code
// whatever Shift and Caps Lock say, and a shifted digit is its digit, as on a US layout.
uint32_t VirtualKeyFor(int key, Qt::KeyboardModifiers modifiers);

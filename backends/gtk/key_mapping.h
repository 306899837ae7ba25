// Turns the desktop's key symbols (GDK keyvals, the X keysym numbers) into the Windows virtual-key
// codes that the key-down table and the scripts' key tests use. Needs no display.
#pragma once

#include <cstdint>

namespace kq {

// The virtual-key code of the key whose unshifted symbol is `keyval`; 0 for keys without one.
// Letters map to 'A'..'Z' in either case, and the two keys of a pair (left and right Shift, Control,
// Alt; both Enter keys) to the one code the window was told.
int WindowsKeyFromKeyval(uint32_t keyval);

}  // namespace kq

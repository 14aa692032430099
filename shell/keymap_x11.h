// X key symbols in the numbering the key rules use (keys.h), so a key on Linux does what
// the same key does on Windows.
#pragma once

// The virtual-key code of `sym` (letters in upper case, digits, the named keys of keys.h,
// the keypad's navigation keys as their main-block twins); 0 for a key the rules do not
// name, which does nothing.
int virtualKeyOf(unsigned long sym);  // an X KeySym

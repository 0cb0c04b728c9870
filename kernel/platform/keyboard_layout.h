// The character a key shows without modifiers, for the readable names of
// key mappings.
#pragma once

#include <string>

// The text of key code 0 to 127 as the keyboard shows it, or empty for a
// code the layout has no character for.
std::string kiv_keylayout_string(long code);

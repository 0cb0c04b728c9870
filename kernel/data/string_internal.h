// Internals of the string object for the JSON reader, which knows the length
// of every text it stores.
#pragma once

#include "kiv_string.h"

#include <cstddef>
#include <string>

// A new string holding a copy of the `length` bytes of text (which need not
// be terminated); null when the object cannot be made.
t_string *string_new_len(const char *text, size_t length);

// The text of a symbol atom or of an atom holding a string object (empty for
// a string without text), into out; false, out untouched, for other atoms.
bool string_atomtext(const t_atom &a, std::string &out);

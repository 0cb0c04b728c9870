// Internals of the string object for the JSON reader, which knows the length
// of every text it stores.
#pragma once

#include "kiv_string.h"

#include <cstddef>

// A new string holding a copy of the `length` bytes of text (which need not
// be terminated); null when the object cannot be made.
t_string *string_new_len(const char *text, size_t length);

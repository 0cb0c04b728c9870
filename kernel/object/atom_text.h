// Internals of the atom text forms that other kernel files need.
#pragma once

#include "kiv_types.h"

#include <cstddef>

// Writes the text that atom_string gives for `a` into dst, cut to size - 1
// bytes and terminated; returns the number of bytes written. Reentrant, unlike
// atom_string with its static buffer.
std::size_t atom_text_write(const t_atom *a, char *dst, std::size_t size);

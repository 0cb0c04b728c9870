// Internals of the symbol table that other kernel files and the tests need.
#pragma once

#include "kiv_types.h"

#include <cstddef>
#include <cstdint>

// The count of pre-made symbols.
inline constexpr std::size_t k_symbols_static_count = 536;

// The short hash of a text: at most 16 characters, the last 16 of long "obj:"
// names. Texts alike there are the ones such a hash crowds together; the table
// itself places records by a hash of the whole interned text.
std::uint64_t symbols_rawhash(const char *text);

// The pre-made record at `index` (0 ... 535), in array order.
t_symbol *symbols_static(std::size_t index);

// True once mess_init has indexed the pre-made symbols.
bool symbols_ready();

// Asks for the lines of the table where the `length` bytes at text would be
// looked up, for a caller about to look up several texts in a row, so that
// their misses overlap: a hint, which changes nothing.
void symbols_prefetch(const char *text, std::size_t length);

// True when `s` is one of the pre-made records.
bool symbols_isstatic(const t_symbol *s);

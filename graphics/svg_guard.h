// The checks an SVG text passes before the toolkit's XML reader sees it. Plain
// C++ without the toolkit, so that the fuzzer runs it on its own.
#pragma once

#include <cstddef>

// SVG texts longer than this are refused.
constexpr size_t k_svg_maxbytes = 4u * 1024 * 1024;
// Elements nested deeper than this, or more elements than this, are refused:
// the reader and the SVG parser recurse once per level.
constexpr int k_svg_maxdepth = 128;
constexpr long k_svg_maxelements = 200000;

// Null when the text may be parsed; otherwise why not, in the system's words.
// Refused: more than k_svg_maxbytes, invalid UTF-8 (the reader runs past the
// end of such text), entity declarations (expanding them has no bound), and
// nesting or element counts beyond the limits.
const char *svg_text_check(const char *text, size_t size);

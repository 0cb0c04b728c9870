// The byte-order mark a text may begin with. The readers of JSON and YAML
// take UTF-8 text: a UTF-8 mark, which editors on other systems write, is
// skipped; a text marked as UTF-16 or UTF-32 is refused by the name of its
// encoding, rather than read as bytes that make no sense. The XML reader
// also reads UTF-16, as every XML reader must, and refuses only UTF-32.
#pragma once

#include <cstddef>
#include <cstring>

struct byte_order_mark {
    size_t skip;         // bytes of a UTF-8 mark, else 0
    const char *refused; // the encoding of a mark that is not UTF-8's, else null
};

inline byte_order_mark byte_order_mark_of(const char *text, size_t n)
{
    auto starts = [&](const char *mark, size_t k) {
        return text && n >= k && std::memcmp(text, mark, k) == 0;
    };
    if (starts("\xEF\xBB\xBF", 3))
        return {3, nullptr};
    // UTF-32LE's mark begins with UTF-16LE's.
    if (starts("\xFF\xFE\0\0", 4))
        return {0, "UTF-32LE"};
    if (starts("\0\0\xFE\xFF", 4))
        return {0, "UTF-32BE"};
    if (starts("\xFF\xFE", 2))
        return {0, "UTF-16LE"};
    if (starts("\xFE\xFF", 2))
        return {0, "UTF-16BE"};
    return {0, nullptr};
}

// Checks of an SVG text before parsing: size, encoding, entities, nesting.
#include "graphics/svg_guard.h"

#include <cstring>
#include <initializer_list>

namespace
{
bool utf8_valid(const unsigned char *p, size_t n)
{
    size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c == 0)
            return false; // the reader stops at a NUL; what follows would be lost silently
        size_t extra;
        unsigned long cp;
        if (c < 0x80) {
            i++;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, cp = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= n)
            return false;
        for (size_t k = 1; k <= extra; k++) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        static const unsigned long least[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

bool starts(const char *p, const char *end, const char *word)
{
    const size_t n = std::strlen(word);
    return (size_t)(end - p) >= n && std::memcmp(p, word, n) == 0;
}

bool contains(const char *p, const char *end, const char *word)
{
    for (; p < end; p++)
        if (starts(p, end, word))
            return true;
    return false;
}

// Skips to just past `word`, or to the end.
const char *past(const char *p, const char *end, const char *word)
{
    const size_t n = std::strlen(word);
    for (; (size_t)(end - p) >= n; p++)
        if (std::memcmp(p, word, n) == 0)
            return p + n;
    return end;
}
} // namespace

const char *svg_text_check(const char *text, size_t size)
{
    if (!text || size == 0)
        return "empty SVG text";
    if (size > k_svg_maxbytes)
        return "SVG text too large";
    if (!utf8_valid((const unsigned char *)text, size))
        return "SVG text is not valid UTF-8";
    const char *p = text, *end = text + size;
    // Anywhere, even where a comment seems to hide it: readers disagree on
    // where a broken comment ends.
    if (contains(text, end, "<!ENTITY"))
        return "SVG text declares entities";
    int depth = 0;
    long elements = 0;
    while (p < end) {
        if (*p != '<') {
            p++;
            continue;
        }
        if (starts(p, end, "<!--")) {
            p = past(p + 4, end, "-->");
        } else if (starts(p, end, "<![CDATA[")) {
            p = past(p + 9, end, "]]>");
        } else if (starts(p, end, "<?")) {
            p = past(p + 2, end, "?>");
        } else if (starts(p, end, "<!")) {
            // A document type: its internal subset may declare entities.
            const char *q = p + 2;
            for (; q < end && *q != '>'; q++)
                if (*q == '[')
                    return "SVG text declares entities";
            p = q;
        } else if (starts(p, end, "</")) {
            depth--;
            p = past(p + 2, end, ">");
        } else {
            // A start tag: skip quoted attribute values, which may hold '>'.
            const char *q = p + 1;
            char quote = 0;
            for (; q < end; q++) {
                if (quote) {
                    if (*q == quote)
                        quote = 0;
                } else if (*q == '"' || *q == '\'') {
                    quote = *q;
                } else if (*q == '>') {
                    break;
                }
            }
            const bool empty = q < end && q > p + 1 && q[-1] == '/';
            if (++elements > k_svg_maxelements)
                return "SVG text has too many elements";
            if (!empty && ++depth > k_svg_maxdepth)
                return "SVG text nests too deeply";
            p = q < end ? q + 1 : end;
        }
    }
    // Entity references other than the predefined and numeric ones name
    // entities that nothing declares here: the reader would look them up.
    for (const char *q = text; q < end; q++) {
        if (*q != '&')
            continue;
        const char *r = q + 1;
        if (r < end && *r == '#')
            continue;
        bool known = false;
        for (const char *name : {"amp;", "lt;", "gt;", "quot;", "apos;"})
            if (starts(r, end, name))
                known = true;
        if (!known)
            return "SVG text refers to entities";
    }
    return nullptr;
}

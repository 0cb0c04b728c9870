// String utilities: bounded copies, Pascal strings, case, the character rules
// of message text, float text, and the smaller helpers exported with them.
#include "kernel/data/string_utils.h"

#include "kiv_memory.h"
#include "kiv_strutils.h"
#include "kiv_symbols.h"

#include "kernel/platform/debugstr.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// White space as the lexer sees it: the C library's test, and only for bytes
// below 128, so that UTF-8 text is never split.
bool is_space(unsigned char c)
{
    return c < 128 && std::isspace(c);
}

bool is_digit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool is_hex(unsigned char c)
{
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Copies at most STRUTILS_MAXTEXT bytes of `s` and a terminator into dst.
void put_capped(char *dst, const std::string &s)
{
    size_t n = s.size() < STRUTILS_MAXTEXT ? s.size() : STRUTILS_MAXTEXT;
    std::memcpy(dst, s.data(), n);
    dst[n] = '\0';
}

// A decimal number as requote sees it: an optional leading "-", digits with
// at most one ".", and at least one digit.
bool is_decimal_number(const char *t)
{
    if (*t == '-')
        t++;
    bool digit = false, point = false;
    for (; *t; t++) {
        if (is_digit(static_cast<unsigned char>(*t)))
            digit = true;
        else if (*t == '.' && !point)
            point = true;
        else
            return false;
    }
    return digit;
}

// The escaping of slash_flags, with nothing cut.
bool escape_into(std::string &out, const char *name, long flags, bool dollar_zero)
{
    bool escaped = false;
    const char *p = name;
    if (p[0] == '$' && is_digit(static_cast<unsigned char>(p[1])) && (dollar_zero || p[1] != '0')) {
        out += '\\';
        escaped = true;
    }
    for (; *p; p++) {
        char c = *p;
        if (c == '"' || c == '\\' || (c == ';' && !(flags & SLASH_KEEP_SEMICOLON)) ||
            (c == ',' && !(flags & SLASH_KEEP_COMMA))) {
            out += '\\';
            escaped = true;
        }
        out += c;
    }
    return escaped;
}

// Adds one to the magnitude of the decimal digits in `digits` (no sign).
void magnitude_up(std::string &digits)
{
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            digits[i]++;
            return;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
}

// Takes one from the magnitude (which is not zero).
void magnitude_down(std::string &digits)
{
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '0') {
            digits[i]--;
            break;
        }
        digits[i] = '9';
    }
    size_t first = digits.find_first_not_of('0');
    digits = first == std::string::npos ? "0" : digits.substr(first);
}

char *copy_text(const char *s, size_t n)
{
    char *c = static_cast<char *>(sysmem_newptr(long(n + 1)));
    if (c) {
        std::memcpy(c, s, n);
        c[n] = '\0';
    }
    return c;
}

} // namespace

// ---------------------------------------------------------------- bounded copies

char *strncpy_zero(char *dst, const char *src, long size)
{
    if (!dst || !src || size <= 0)
        return nullptr;
    size_t n = ::strnlen(src, size_t(size - 1));
    std::memmove(dst, src, n);
    dst[n] = '\0';
    return dst;
}

char *strncat_zero(char *dst, const char *src, long size)
{
    if (!dst || !src || size <= 0)
        return dst;
    size_t have = ::strnlen(dst, size_t(size));
    if (have >= size_t(size - 1))
        return dst;
    size_t room = size_t(size) - 1 - have;
    size_t n = ::strnlen(src, room);
    std::memmove(dst + have, src, n);
    dst[have + n] = '\0';
    return dst;
}

int vsnprintf_zero(char *buf, size_t size, const char *fmt, va_list args)
{
    if (!buf || size == 0 || !fmt)
        return 0;
    int r = std::vsnprintf(buf, size, fmt, args);
    if (r < 0)
        buf[size - 1] = '\0';
    return r;
}

int snprintf_zero(char *buf, size_t size, const char *fmt, ...)
{
    if (!buf || size == 0 || !fmt)
        return 0;
    va_list ap;
    va_start(ap, fmt);
    int r = std::vsnprintf(buf, size, fmt, ap);
    va_end(ap);
    if (r < 0 || size_t(r) == size)
        buf[size - 1] = '\0';
    return r;
}

char *newstr(const char *text)
{
    if (!text)
        return nullptr;
    return copy_text(text, std::strlen(text));
}

void freestring(char *copy)
{
    sysmem_freeptr(copy);
}

void debug_printf(const char *fmt, ...)
{
    if (!fmt)
        return;
    char text[200];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    unsigned char pascal[256];
    ctopcpy(pascal, text);
    platform_debugstr(pascal);
}

// ---------------------------------------------------------------- Pascal strings

void ptoccpy(char *dst, const unsigned char *pascal)
{
    if (!dst)
        return;
    if (!pascal) {
        dst[0] = '\0';
        return;
    }
    size_t n = pascal[0];
    std::memmove(dst, pascal + 1, n);
    dst[n] = '\0';
}

void ctopcpy(unsigned char *pascal, const char *text)
{
    if (!pascal)
        return;
    size_t n = text ? ::strnlen(text, 255) : 0;
    std::memmove(pascal + 1, text, n);
    pascal[0] = static_cast<unsigned char>(n);
}

void pstrcpy(const unsigned char *src, unsigned char *dst)
{
    if (!src || !dst)
        return;
    std::memmove(dst, src, size_t(src[0]) + 1);
}

// ---------------------------------------------------------------- case

char char_tolower(char ch)
{
    return ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch;
}

char char_toupper(char ch)
{
    return ch >= 'a' && ch <= 'z' ? char(ch - 'a' + 'A') : ch;
}

void upper_string(char *text)
{
    for (char *p = text; p && *p; p++)
        *p = char_toupper(*p);
}

void lower_string(char *text)
{
    for (char *p = text; p && *p; p++)
        *p = char_tolower(*p);
}

// ---------------------------------------------------------------- message text

long slash(char *dst, const char *name)
{
    return slash_flags(dst, name, 0);
}

long slash_flags(char *dst, const char *name, long flags)
{
    if (!dst)
        return 0;
    dst[0] = '\0';
    if (!name)
        return 0;
    // The separators after a leading "$1" are escaped too: otherwise "$1;x"
    // would be written as \$1;x and read back as two atoms.
    std::string out;
    if (!escape_into(out, name, flags, false))
        return 0;
    put_capped(dst, out);
    return 1;
}

void unslash(t_symbol **s)
{
    if (!s || !*s || !(*s)->name || !std::strchr((*s)->name, '\\'))
        return;
    std::string out;
    for (const char *p = (*s)->name; *p && out.size() < STRUTILS_MAXTEXT; p++) {
        if (*p == '\\') {
            if (!p[1])
                break; // a lone backslash at the end escapes nothing
            p++;
        }
        out += *p;
    }
    *s = gensym(out.c_str());
}

void requote(char *text)
{
    if (!text)
        return;
    if (!std::strchr(text, ' ') && !is_decimal_number(text))
        return;
    std::string out = "\"";
    for (const char *p = text; *p; p++) {
        if (*p == '\\' && p[1]) {
            // An escaping backslash and what it escapes go as a pair: only
            // a backslash or a double quote needs it inside quotes.
            if (p[1] == '\\' || p[1] == '"')
                out += '\\';
            p++;
        }
        out += *p;
    }
    if (out.size() > STRUTILS_MAXTEXT - 1)
        out.resize(STRUTILS_MAXTEXT - 1);
    out += '"';
    put_capped(text, out);
}

const char *quotestring(const char *text)
{
    static char s_quoted[2048];
    if (!text)
        return text;
    size_t n = std::strlen(text);
    if (n == 0 || (n >= 2 && text[0] == '"' && text[n - 1] == '"'))
        return text;
    size_t scan = n < 2045 ? n : 2045;
    bool space = false;
    for (size_t i = 0; i < scan && !space; i++)
        space = is_space(static_cast<unsigned char>(text[i]));
    if (!space)
        return text;
    s_quoted[0] = '"';
    std::memcpy(s_quoted + 1, text, scan);
    s_quoted[scan + 1] = '"';
    s_quoted[scan + 2] = '\0';
    return s_quoted;
}

void quotestring_copy(const char *src, char *dst, long escaped)
{
    if (!dst)
        return;
    if (!src)
        src = "";
    bool space = false;
    for (const char *p = src; *p && !space; p++)
        space = is_space(static_cast<unsigned char>(*p));
    const char *open = "", *close = "";
    if (space) {
        open = escaped ? "\"\\\"" : "\"";
        close = escaped ? "\\\"\"" : "\"";
    } else if (escaped) {
        open = close = "\"";
    }
    size_t a = std::strlen(open), n = std::strlen(src), z = std::strlen(close);
    std::memmove(dst + a, src, n);
    std::memcpy(dst, open, a);
    std::memcpy(dst + a + n, close, z);
    dst[a + n + z] = '\0';
}

void debracket(char *text)
{
    if (!text)
        return;
    while (text[0] == '[') {
        size_t n = std::strlen(text);
        if (n < 2) {
            text[0] = '\0';
            return;
        }
        std::memmove(text, text + 1, n - 2);
        text[n - 2] = '\0';
    }
}

void truncate_zeros(char *text)
{
    if (!text || !*text)
        return;
    size_t n = std::strlen(text);
    while (n > 1 && text[n - 1] == '0')
        text[--n] = '\0';
}

// ---------------------------------------------------------------- float text

long correctfloat(char *d)
{
    if (!d || std::strlen(d) < 5)
        return 0;
    char d0 = d[0], d1 = d[1], d2 = d[2], d3 = d[3];
    if (d1 == '9' && d2 == '9') {
        if (d0 == '9') {
            d[0] = '0';
            return 1;
        }
        d[0] = char(d0 + 1);
        d[1] = '\0';
    } else if (d2 == '9' && (d3 == '8' || d3 == '9')) {
        d[1] = char(d1 + 1);
        d[2] = '\0';
    } else if (d2 == '0' && d3 == '0') {
        d[d1 != '0' ? 2 : d0 != '0' ? 1 : 0] = '\0';
    } else if (d2 == '0' && d1 == '0') {
        d[d0 != '0' ? 1 : 0] = '\0';
    }
    return 0;
}

void incrementintegerpart(char *text, long delta)
{
    if (!text)
        return;
    const char *p = text;
    bool negative = *p == '-';
    if (negative)
        p++;
    std::string digits;
    for (; is_digit(static_cast<unsigned char>(*p)) && digits.size() < 255; p++)
        digits += *p;
    size_t first = digits.find_first_not_of('0');
    digits = first == std::string::npos ? "0" : digits.substr(first);
    // Decimal arithmetic on the digits: the integer part of a large float
    // does not fit a machine integer.
    for (long step = delta < 0 ? -delta : delta; step > 0; step--) {
        bool up = delta > 0;
        if (digits == "0") {
            digits = "1";
            negative = !up;
        } else if (up != negative) {
            magnitude_up(digits);
        } else {
            magnitude_down(digits);
            if (digits == "0")
                negative = false;
        }
    }
    std::string out = (negative ? "-" : "") + digits + ".";
    std::memcpy(text, out.c_str(), out.size() + 1);
}

void eatzeros(char *text, t_atom_long integerpart)
{
    if (!text)
        return;
    char *point = std::strchr(text, '.');
    if (!point)
        return;
    size_t n = std::strlen(text);
    while (text + n - 1 > point && text[n - 1] == '0')
        text[--n] = '\0';
    if (integerpart == -1 || integerpart == 0 || integerpart == 1)
        return;
    if (correctfloat(point + 1))
        incrementintegerpart(text, integerpart > 0 ? 1 : -1);
}

// ---------------------------------------------------------------- other

char *stringutils_substitute(const char *text, const char *find, const char *replacement, long ignorecase)
{
    if (!text)
        return nullptr;
    if (!replacement)
        replacement = "";
    std::string out;
    size_t n = std::strlen(text);
    size_t fn = find ? std::strlen(find) : 0;
    if (fn == 0) {
        out.assign(text, n);
    } else if (!ignorecase) {
        for (size_t i = 0; i < n;) {
            if (std::strncmp(text + i, find, fn) == 0) {
                out += replacement;
                i += fn;
            } else {
                out += text[i++];
            }
        }
    } else {
        // Fold each code point; a byte that is not valid UTF-8 stands for
        // itself, outside the range of code points.
        auto fold = [](const char *s, size_t len, std::vector<UChar32> &cps, std::vector<size_t> *starts) {
            for (size_t i = 0; i < len;) {
                size_t at = i;
                UChar32 c;
                int32_t idx = int32_t(i);
                U8_NEXT(reinterpret_cast<const uint8_t *>(s), idx, int32_t(len), c);
                i = size_t(idx);
                cps.push_back(c < 0 ? 0x110000 + static_cast<unsigned char>(s[at])
                                    : u_foldCase(c, U_FOLD_CASE_DEFAULT));
                if (starts)
                    starts->push_back(at);
            }
        };
        std::vector<UChar32> tc, fc;
        std::vector<size_t> starts;
        fold(text, n, tc, &starts);
        fold(find, fn, fc, nullptr);
        starts.push_back(n);
        for (size_t i = 0; i < tc.size();) {
            if (i + fc.size() <= tc.size() && std::equal(fc.begin(), fc.end(), tc.begin() + long(i))) {
                out += replacement;
                i += fc.size();
            } else {
                out.append(text + starts[i], starts[i + 1] - starts[i]);
                i++;
            }
        }
    }
    char *copy = static_cast<char *>(sysmem_newptrclear(long(out.size() + 1)));
    if (copy)
        std::memcpy(copy, out.data(), out.size());
    return copy;
}

const char *OSTypeString(uint32_t code)
{
    static char s_code[5];
    s_code[0] = char((code >> 24) & 0xff);
    s_code[1] = char((code >> 16) & 0xff);
    s_code[2] = char((code >> 8) & 0xff);
    s_code[3] = char(code & 0xff);
    s_code[4] = '\0';
    return s_code;
}

char *sqlstring_escape(const char *text)
{
    if (!text)
        return nullptr;
    std::string out;
    for (const char *p = text; *p; p++) {
        if (*p == '_' || *p == '%') {
            out += '[';
            out += *p;
            out += ']';
        } else {
            out += *p;
        }
    }
    return copy_text(out.data(), out.size());
}

// ---------------------------------------------------------------- message text writing

msgtext_number msgtext_number_kind(const char *t, size_t n)
{
    if (n == 0)
        return msgtext_not_number;
    if (n >= 3 && t[0] == '0' && t[1] == 'x') {
        for (size_t i = 2; i < n; i++)
            if (!is_hex(static_cast<unsigned char>(t[i])))
                return msgtext_not_number;
        return msgtext_hex;
    }
    size_t i = t[0] == '-' ? 1 : 0;
    bool digit = false, point = false;
    for (; i < n; i++) {
        if (is_digit(static_cast<unsigned char>(t[i])))
            digit = true;
        else if (t[i] == '.' && !point)
            point = true;
        else
            return msgtext_not_number;
    }
    if (!digit)
        return msgtext_not_number;
    return point ? msgtext_float : msgtext_decimal;
}

void msgtext_append_symbol(std::string &out, const char *name, long slashflags)
{
    if (!name)
        name = "";
    // One pass decides: white space asks for quotes, the escapable bytes for
    // backslashes; most names need neither and go out whole.
    bool space = false, special = false;
    size_t n = 0;
    for (; name[n]; n++) {
        auto c = static_cast<unsigned char>(name[n]);
        if (is_space(c))
            space = true;
        else if (c == '"' || c == '\\' || (c == ';' && !(slashflags & SLASH_KEEP_SEMICOLON)) ||
                 (c == ',' && !(slashflags & SLASH_KEEP_COMMA)))
            special = true;
    }
    bool quote = space || n == 0;
    if (!quote && (is_digit(static_cast<unsigned char>(name[0])) || name[0] == '-' || name[0] == '.'))
        quote = msgtext_number_kind(name, n) != msgtext_not_number;
    if (!quote) {
        if (!special && !(name[0] == '$' && is_digit(static_cast<unsigned char>(name[1])))) {
            out.append(name, n);
            return;
        }
        // A leading "$0" is escaped as well: unescaped it would read back as
        // a dollar argument.
        escape_into(out, name, slashflags, true);
        return;
    }
    // Inside quotes only a double quote and a backslash need escaping; the
    // empty name is written as two quotes so that it reads back as itself.
    out += '"';
    for (const char *p = name; *p; p++) {
        if (*p == '"' || *p == '\\')
            out += '\\';
        out += *p;
    }
    out += '"';
}

void msgtext_append_dollsym(std::string &out, const char *name, long slashflags)
{
    // A dollar symbol cannot be quoted, so white space in its name is
    // escaped one byte at a time.
    std::string escaped;
    escape_into(escaped, name ? name : "", slashflags, false);
    out += '$';
    for (char c : escaped) {
        if (is_space(static_cast<unsigned char>(c)))
            out += '\\';
        out += c;
    }
}

void msgtext_append_float(std::string &out, double f)
{
    // "%f" of the largest double needs 316 bytes. to_chars gives the same
    // digits as the C library's "%f", correctly rounded, much faster.
    char text[400];
    auto r = std::to_chars(text, text + sizeof text - 1, f, std::chars_format::fixed, 6);
    *r.ptr = '\0';
    // Only the sign and whether the value lies beyond +-1 matter to the
    // correction; truncating a large or undefined value would overflow.
    t_atom_long integerpart = 0;
    if (f >= 2.0)
        integerpart = 2;
    else if (f <= -2.0)
        integerpart = -2;
    else if (f == f)
        integerpart = static_cast<t_atom_long>(f);
    eatzeros(text, integerpart);
    out += text;
}

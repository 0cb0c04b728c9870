// Character sets and UTF-8: conversion between named encodings through
// iconv, encoding detection, validity, counting, UTF-16 and precomposed
// normalisation.

#include "kernel/files/charset_internal.h"
#include "kiv_memory.h"
#include "kiv_post.h"
#include "kiv_symbols.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <unicode/unorm2.h>
#include <vector>

namespace
{

// Encoding symbols and the converter library's names for them. Mac Roman
// is called "MACINTOSH" by the C library's converter.
const struct {
    // Matched byte for byte by charset_libraryname, so upper-case spellings are not found.
    const char *name;
    // The name given to iconv_open. Plain "utf-16" shares the big-endian entry, so both names read
    // and write the same bytes.
    const char *library;
} k_encodings[] = {
    {"utf-8", "UTF-8"},        {"utf-16", "UTF-16BE"},       {"utf-16be", "UTF-16BE"},
    {"utf-16le", "UTF-16LE"},  {"iso-8859-1", "ISO-8859-1"}, {"us-ascii", "US-ASCII"},
    {"macroman", "MACINTOSH"}, {"ms-ansi", "MS-ANSI"},       {"shift_jis", "SHIFT_JIS"},
};

bool is_cont(unsigned char c)
{
    return c >= 0x80 && c <= 0xBF;
}

// Length of the sequence a lead byte starts; 0 for a byte that starts none.
int lead_length(unsigned char c)
{
    // C0 and C1 could only begin overlong forms of ASCII, and F5 upwards would lead past U+10FFFF,
    // so they count as no lead byte, like the continuation bytes.
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        return 2;
    if (c >= 0xE0 && c <= 0xEF)
        return 3;
    if (c >= 0xF0 && c <= 0xF4)
        return 4;
    return 0;
}

// Writes one code point, at most U+10FFFF, in its shortest form; U+20AC becomes E2 82 AC.
void append_utf8(std::string &out, uint32_t cp)
{
    if (cp < 0x80) {
        out += (char)cp;
    } else if (cp < 0x800) {
        out += (char)(0xC0 | (cp >> 6));
        out += (char)(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += (char)(0xE0 | (cp >> 12));
        out += (char)(0x80 | ((cp >> 6) & 0x3F));
        out += (char)(0x80 | (cp & 0x3F));
    } else {
        out += (char)(0xF0 | (cp >> 18));
        out += (char)(0x80 | ((cp >> 12) & 0x3F));
        out += (char)(0x80 | ((cp >> 6) & 0x3F));
        out += (char)(0x80 | (cp & 0x3F));
    }
}

// Decodes UTF-8 that the caller has checked (or repaired) into UTF-16.
std::vector<uint16_t> utf8_to_utf16(const unsigned char *p, size_t n)
{
    std::vector<uint16_t> out;
    out.reserve(n + 1);
    size_t i = 0;
    while (i < n) {
        unsigned char c = p[i];
        int len = lead_length(c);
        uint32_t cp;
        // A byte that starts nothing, or a sequence cut off by the end of the text, gives U+FFFD
        // and moves on by one byte, so the loop advances on bad input too.
        if (len <= 1 || i + (size_t)len > n) {
            cp = len == 1 ? c : 0xFFFD;
            i++;
        } else {
            // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for two, three
            // or four bytes. For E2 82 AC, cp goes 0x02, 0x82, 0x20AC.
            cp = c & (0xFF >> (len + 1));
            for (int k = 1; k < len; k++)
                cp = (cp << 6) | (p[i + (size_t)k] & 0x3F);
            i += (size_t)len;
        }
        // Code points above U+FFFF take two units: U+1F600 less 0x10000 is 0xF600, which splits
        // into D83D and DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back((uint16_t)(0xD800 + (cp >> 10)));
            out.push_back((uint16_t)(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back((uint16_t)cp);
        }
    }
    return out;
}

std::string utf16_to_utf8(const uint16_t *u, size_t n)
{
    std::string out;
    for (size_t i = 0; i < n; i++) {
        uint32_t cp = u[i];
        // Joins a high surrogate with the low one after it: D83D DE00 gives 0x10000 + 0xF400 +
        // 0x200 = U+1F600. The test of i + 1 comes first so that a high surrogate at the end reads
        // nothing beyond it.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (u[i + 1] - 0xDC00);
            i++;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD; // a lone surrogate has no UTF-8 form
        }
        append_utf8(out, cp);
    }
    return out;
}

// Normalisation form C of UTF-16 text; the input unchanged when the
// normaliser cannot be had.
std::vector<uint16_t> nfc(const std::vector<uint16_t> &in)
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2 *norm = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status) || in.empty())
        return in;
    const UChar *src = reinterpret_cast<const UChar *>(in.data());
    // A first pass without a buffer only measures. It is expected to end in
    // U_BUFFER_OVERFLOW_ERROR, which is therefore not taken as a failure.
    int32_t need = unorm2_normalize(norm, src, (int32_t)in.size(), nullptr, 0, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return in;
    std::vector<uint16_t> out((size_t)need);
    // ICU functions return at once when status already holds an error, so the overflow from
    // measuring has to be cleared before the real pass.
    status = U_ZERO_ERROR;
    unorm2_normalize(norm, src, (int32_t)in.size(), reinterpret_cast<UChar *>(out.data()), need, &status);
    if (U_FAILURE(status))
        return in;
    return out;
}

// Copies the string with its terminator into a block that the caller frees with sysmem_freeptr;
// null when there is no memory.
char *block_of(const std::string &s)
{
    char *p = (char *)sysmem_newptr((long)s.size() + 1);
    if (p)
        memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

// The two shared Mac Roman converters.
std::mutex s_macroman_mutex;
// The value iconv_open gives on failure doubles as "not opened yet", so a failed opening is tried
// again on the next call. Once open, a converter is kept for reuse.
iconv_t s_from_macroman = (iconv_t)-1;
iconv_t s_to_macroman = (iconv_t)-1;

// A negative length means terminated text, and the terminator is converted and counted with it.
// With an explicit length the result ends in a zero byte only if the input did. Null means that
// the conversion failed or memory ran out.
char *macroman_convert(iconv_t *cache, const char *from, const char *to, const char *in, long inbytes,
                       long *outbytes)
{
    if (outbytes)
        *outbytes = 0;
    if (!in)
        return nullptr;
    if (inbytes < 0)
        inbytes = (long)strlen(in) + 1;
    // A converter carries state between calls, so two threads must not run the same one at once;
    // the lock covers its opening as well.
    std::lock_guard<std::mutex> g(s_macroman_mutex);
    if (*cache == (iconv_t)-1)
        *cache = charset_open(gensym(from), gensym(to));
    if (*cache == (iconv_t)-1)
        return nullptr;
    char *out = nullptr;
    long n = 0;
    // charset_run refuses an empty input, so it is answered here with a block of one zero byte and
    // a length of 0.
    if (inbytes == 0) {
        out = (char *)sysmem_newptrclear(1);
    } else if (charset_run(*cache, in, inbytes, &out, &n) != 0) {
        return nullptr;
    }
    if (outbytes)
        *outbytes = n;
    return out;
}

} // namespace

const char *charset_libraryname(t_symbol *encoding)
{
    if (!encoding || !encoding->name)
        return nullptr;
    for (const auto &e : k_encodings)
        if (strcmp(encoding->name, e.name) == 0)
            return e.library;
    return nullptr;
}

// The caller closes the converter with iconv_close. On failure the result is (iconv_t)-1 and the
// reason has been posted.
iconv_t charset_open(t_symbol *src, t_symbol *dst)
{
    const char *from = charset_libraryname(src);
    const char *to = charset_libraryname(dst);
    if (!from || !to) {
        error("charset: could not create new converter (bad or no character set supplied)");
        return (iconv_t)-1;
    }
    // iconv_open takes the target first, the reverse of this function's own order.
    iconv_t cd = iconv_open(to, from);
    if (cd == (iconv_t)-1)
        error("charset: could not create new converter (error initializing converter)");
    return cd;
}

// Converts with an open converter into a new block of exactly the converted size, to which no
// terminator is added. Returns -1 for bad arguments or an inexact conversion and -4 when memory
// runs out; *out is then null.
t_kiv_err charset_run(iconv_t cd, const char *in, long inbytes, char **out, long *outbytes)
{
    if (out)
        *out = nullptr;
    if (outbytes)
        *outbytes = 0;
    if (cd == (iconv_t)-1 || !in || inbytes <= 0 || !out)
        return -1;
    // Four output bytes per input byte cover every pair the system names.
    long room = inbytes * 4 + 4;
    char *tmp = (char *)sysmem_newptr(room);
    if (!tmp) {
        error("charset: memory error allocating temporary character buffer");
        return -4;
    }
    // Puts the converter back in its initial state, which matters because a converter may be used
    // for many texts.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char *src = const_cast<char *>(in);
    size_t srcleft = (size_t)inbytes;
    char *dst = tmp;
    size_t dstleft = (size_t)room;
    size_t r = iconv(cd, &src, &srcleft, &dst, &dstleft);
    // Saved at once, as later library calls may overwrite errno.
    int err = errno;
    if (r != (size_t)-1) {
        // A call without input writes out what a stateful encoding still needs to end its text;
        // those bytes belong to the result.
        size_t f = iconv(cd, nullptr, nullptr, &dst, &dstleft);
        if (f == (size_t)-1) {
            r = f;
            err = errno;
        }
    }
    // A conversion that had to approximate a character is not exact.
    if (r == (size_t)-1 || r > 0 || srcleft) {
        // The number shown is errno after a failure, otherwise the count of approximated
        // characters (0 if only input was left over).
        error("charset: error %d converting character encodings", r == (size_t)-1 ? err : (int)r);
        sysmem_freeptr(tmp);
        return -1;
    }
    long n = (long)(dst - tmp);
    // At least one byte is requested, so that an empty result is still a block and not confused
    // with missing memory.
    char *result = (char *)sysmem_newptr(n > 0 ? n : 1);
    if (!result) {
        error("charset: memory error allocating output character buffer");
        sysmem_freeptr(tmp);
        return -4;
    }
    memcpy(result, tmp, (size_t)n);
    sysmem_freeptr(tmp);
    *out = result;
    if (outbytes)
        *outbytes = n;
    return 0;
}

// Opens a converter for this one call and closes it again. Unlike charset_run it makes sure that
// the result ends in a zero byte, and outbytes includes that byte.
t_kiv_err charset_convert(t_symbol *src, const char *in, long inbytes, t_symbol *dst, char **out,
                          long *outbytes)
{
    if (out)
        *out = nullptr;
    if (outbytes)
        *outbytes = 0;
    if (!src || !dst || !in || !out)
        return -1;
    iconv_t cd = charset_open(src, dst);
    if (cd == (iconv_t)-1)
        return -1;
    char *conv = nullptr;
    long n = 0;
    t_kiv_err err = charset_run(cd, in, inbytes, &conv, &n);
    iconv_close(cd);
    if (err)
        return err;
    // Three bytes "abc" grow to four, while a text whose own terminator was converted keeps its
    // length.
    if (n == 0 || conv[n - 1] != 0) {
        char *grown = (char *)sysmem_resizeptr(conv, n + 1);
        if (!grown)
            return -4;
        grown[n] = 0;
        conv = grown;
        n++;
    }
    *out = conv;
    if (outbytes)
        *outbytes = n;
    return 0;
}

char *charset_macromantoutf8(const char *in, long inbytes, long *outbytes)
{
    return macroman_convert(&s_from_macroman, "macroman", "utf-8", in, inbytes, outbytes);
}

char *charset_utf8tomacroman(const char *in, long inbytes, long *outbytes)
{
    return macroman_convert(&s_to_macroman, "utf-8", "macroman", in, inbytes, outbytes);
}

t_symbol *charset_macromantoutf8_sym(t_symbol *s)
{
    if (!s || !s->name)
        return s;
    long ascii = 0;
    // ASCII reads the same in both encodings, so such a symbol is returned unchanged. The flag can
    // be used without the result, because it is cleared at the first high byte even if the text
    // then proves invalid.
    charset_isvalidutf8(s->name, -1, &ascii);
    if (ascii)
        return s;
    long n = 0;
    // Length -1 converts the terminator too, which gensym needs. If the conversion fails the
    // original symbol is returned.
    char *conv = charset_macromantoutf8(s->name, -1, &n);
    if (!conv)
        return s;
    t_symbol *r = gensym(conv);
    sysmem_freeptr(conv);
    return r;
}

// Checks that lead bytes are followed by the right number of continuation bytes. A negative length
// means terminated text. An empty text is valid and ASCII; a null one gives 0 although ascii is
// set to 1.
long charset_isvalidutf8(const char *text, long length, long *ascii)
{
    if (ascii)
        *ascii = 1;
    if (!text)
        return 0;
    const unsigned char *p = (const unsigned char *)text;
    bool terminated = length < 0;
    uint64_t n = terminated ? 2147483647ULL : (uint64_t)length;
    uint64_t i = 0;
    while (i < n) {
        // Whole files are checked as they are read: eight bytes of plain
        // text, none of them zero, pass at once. Only a text of known
        // length is read ahead, never past a terminator.
        if (!terminated) {
            constexpr uint64_t k_low = 0x0101010101010101ULL, k_high = 0x8080808080808080ULL;
            while (i + 8 <= n) {
                uint64_t w;
                // Copied with memcpy because p + i need not be aligned for a 64-bit read.
                memcpy(&w, p + i, 8);
                // The first test finds a byte of 0x80 or above, the second a zero byte:
                // subtracting 1 from 0x00 borrows and sets its high bit, while 0x61 becomes 0x60
                // and stays clear. The byte-wise code below then judges the group.
                if ((w & k_high) || ((w - k_low) & ~w & k_high))
                    break;
                i += 8;
            }
            if (i >= n)
                break;
        }
        unsigned char c = p[i];
        // With a known length one zero is accepted as the very last byte, as a terminator; an
        // earlier one makes the text invalid.
        if (c == 0)
            return (terminated || i + 1 == n) ? 1 : 0;
        if (c >= 0x80 && ascii)
            *ascii = 0;
        int len = lead_length(c);
        if (len == 0)
            return 0;
        for (int k = 1; k < len; k++) {
            // In terminated text the terminator is itself no continuation byte, so a cut-off
            // sequence stops here before anything behind it is read.
            if (i + (uint64_t)k >= n || !is_cont(p[i + (uint64_t)k]))
                return 0;
        }
        i += (uint64_t)len;
    }
    return 1;
}

// Goes by elimination: valid UTF-8, which includes plain ASCII and empty text, then a UTF-16
// byte-order mark, then zero bytes as the sign of binary data. What remains is called macroman
// without further evidence.
t_symbol *charset_whichencoding(const char *text, long length, long *ascii)
{
    if (charset_isvalidutf8(text, length, ascii))
        return gensym("utf-8");
    if (!text)
        return gensym("binary");
    const unsigned char *p = (const unsigned char *)text;
    if (length < 0)
        length = (long)strlen(text);
    if (length >= 2 && p[0] == 0xFE && p[1] == 0xFF)
        return gensym("utf-16be");
    if (length >= 2 && p[0] == 0xFF && p[1] == 0xFE)
        return gensym("utf-16le");
    // The pair scan leaves out the last tenth, or at least 10 bytes in texts over 40: 20 bytes of
    // 200, 10 of 50, 3 of 30.
    long limit = length / 10;
    if (limit < 10 && length > 40)
        limit = 10;
    bool oddzero = false, evenzero = false;
    long i = 0;
    while (length - i > limit && i + 1 < length) {
        unsigned char a = p[i], b = p[i + 1];
        // A zero pair, or zeros seen on both sides of pairs, means binary. Zeros on one side only
        // do not end the scan; they are left to the check after it.
        if (!a && !b)
            return gensym("binary");
        if (a && !b)
            oddzero = true;
        else if (!a && b)
            evenzero = true;
        if (oddzero && evenzero)
            return gensym("binary");
        i += 2;
    }
    // Text has no zero bytes: look at as many bytes from the start as the
    // pair scan left out at the end (a terminator there is no evidence).
    long rest = length - i;
    for (long k = 0; k < rest && k < length; k++)
        if (!p[k])
            return gensym("binary");
    return gensym("macroman");
}

// Counts characters up to the terminator and gives their length in bytes: C3 A9 61 is 2 characters
// in 3 bytes. A byte that starts no sequence counts as one character, and so does a sequence cut
// off by the terminator.
long charset_utf8_count(const char *text, long *bytes)
{
    if (bytes)
        *bytes = 0;
    if (!text)
        return 0;
    const unsigned char *p = (const unsigned char *)text;
    long count = 0, i = 0;
    while (p[i]) {
        int len = lead_length(p[i]);
        if (len == 0)
            len = 1;
        count++;
        int k = 1;
        while (k < len && p[i + k])
            k++;
        i += k;
        if (k < len)
            break;
    }
    if (bytes)
        *bytes = i;
    return count;
}

// Moves by characters and returns the new position; bytes gets the signed distance. Forward it
// stops at the terminator. Backward it has no limit, so the caller must know that enough
// characters lie before text.
char *charset_utf8_offset(char *text, long characters, long *bytes)
{
    if (bytes)
        *bytes = 0;
    if (!text)
        return text;
    unsigned char *p = (unsigned char *)text;
    long i = 0;
    if (characters >= 0) {
        for (long c = 0; c < characters && p[i]; c++) {
            int len = lead_length(p[i]);
            if (len == 0)
                len = 1;
            int k = 1;
            while (k < len && p[i + k])
                k++;
            i += k;
        }
    } else {
        long passed = 0;
        while (passed < -characters) {
            i--;
            // Steps back over continuation bytes to the start of the character: from behind C3 A9
            // it passes A9, stops at C3 and gives -2.
            if (!is_cont(p[i]))
                passed++;
        }
    }
    if (bytes)
        *bytes = i;
    return text + i;
}

// Null counts as empty text and gives a block with only the terminator. The length is in 16-bit
// units without the terminator, and the caller frees the block.
uint16_t *charset_utf8tounicode(const char *text, long *length)
{
    if (length)
        *length = 0;
    std::string src = text ? text : "";
    if (!charset_isvalidutf8(src.c_str(), -1, nullptr)) {
        // In invalid text each high byte becomes an asterisk, which leaves pure ASCII that decodes
        // without error: 63 61 66 E9 turns into "caf*".
        for (char &c : src)
            if ((unsigned char)c >= 0x80)
                c = '*';
        error("Attempting to convert non UTF-8 characters");
    }
    std::vector<uint16_t> units = utf8_to_utf16((const unsigned char *)src.data(), src.size());
    auto *out = (uint16_t *)sysmem_newptr((long)((units.size() + 1) * sizeof(uint16_t)));
    if (!out)
        return nullptr;
    if (!units.empty())
        memcpy(out, units.data(), units.size() * sizeof(uint16_t));
    out[units.size()] = 0;
    if (length)
        *length = (long)units.size();
    return out;
}

uint16_t *UTF8ToUnicode(const char *text, long *length)
{
    return charset_utf8tounicode(text, length);
}

char *charset_unicodetoutf8(const uint16_t *units, long count, long *length)
{
    if (length)
        *length = 0;
    if (!units)
        return nullptr;
    // A count of 0 does not mean empty text: like a negative one it has the units counted up to a
    // zero unit, which must then exist.
    if (count <= 0) {
        count = 0;
        while (units[count])
            count++;
    }
    // Composition leaves ASCII unchanged, so such text skips the normaliser.
    bool ascii = true;
    for (long i = 0; i < count && ascii; i++)
        ascii = units[i] < 128;
    std::string out;
    if (ascii) {
        out.reserve((size_t)count);
        for (long i = 0; i < count; i++)
            out += (char)units[i];
    } else {
        std::vector<uint16_t> in(units, units + count);
        // Composes first, so that e followed by U+0301 becomes U+00E9 and is written as C3 A9.
        std::vector<uint16_t> composed = nfc(in);
        out = utf16_to_utf8(composed.data(), composed.size());
    }
    char *block = block_of(out);
    if (block && length)
        *length = (long)out.size();
    return block;
}

char *UnicodeToUTF8(const uint16_t *units, long count, long *length)
{
    return charset_unicodetoutf8(units, count, length);
}

// Returns 1 only when a composed copy was placed in *out, for the caller to free; this happens for
// valid text with high bytes even if it was composed already. With 0, out and size are untouched
// and the caller goes on with its own text.
long kivstring_conform(const char *text, long length, char **out, long *size)
{
    if (!text)
        return 0;
    if (length < 0)
        length = (long)strlen(text);
    bool high = false;
    for (long i = 0; i < length && !high; i++)
        high = (unsigned char)text[i] >= 0x80;
    if (!high || !out)
        return 0;
    if (!charset_isvalidutf8(text, length, nullptr))
        return 0;
    long n = length;
    // A terminator counted in length is dropped, because block_of adds one again and size includes
    // it.
    if (n > 0 && text[n - 1] == 0)
        n--;
    std::vector<uint16_t> units = utf8_to_utf16((const unsigned char *)text, (size_t)n);
    std::vector<uint16_t> composed = nfc(units);
    std::string s = utf16_to_utf8(composed.data(), composed.size());
    char *block = block_of(s);
    if (!block)
        return 0;
    *out = block;
    if (size)
        *size = (long)s.size() + 1;
    return 1;
}

// The caller provides the room: an escaped byte takes three, so out needs up to three times the
// text's length plus 1, and it must not overlap text.
long charset_urlencode(const char *text, char *out)
{
    if (!text || !out)
        return -1;
    static const char k_hex[] = "0123456789ABCDEF";
    char *o = out;
    for (const unsigned char *p = (const unsigned char *)text; *p; p++) {
        unsigned char c = *p;
        // The limit 'z' also escapes braces, bar, tilde and DEL. Characters such as / ? & = and +
        // pass unchanged. "a b" becomes "a%20b", and the two bytes of U+00E9 become %C3%A9.
        bool escape = c < 0x20 || c >= 0x80 || c > 'z' || strchr(" \"#%'():<>[]\\^", c) != nullptr;
        if (escape) {
            *o++ = '%';
            *o++ = k_hex[c >> 4];
            *o++ = k_hex[c & 15];
        } else {
            *o++ = (char)c;
        }
    }
    *o = 0;
    return 0;
}

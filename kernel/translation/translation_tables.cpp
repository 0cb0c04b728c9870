/*
 * Reads translation tables and stores their pairs of source and translated text in the installed
 * map. translation_appendfile loads a file, makes the map if there is none and picks the parser by
 * file name: one for comma-separated lines, one for quoted strings taken in pairs. Both hand their
 * pairs to one function that checks them and stores them through translation::store, which keeps
 * the lookup's index current. A pair that fails the checks is reported with its line and reading
 * goes on.
 */
#include "kernel/translation/translation_tables.h"

#include "kernel/translation/translation.h"
#include "kernel/translation/translation_lookup.h"

#include <cstring>
#include <string>
#include <string_view>

namespace
{

constexpr long k_maxchars = 4000;
constexpr t_fourcc k_text = KIV_FOURCC('T', 'E', 'X', 'T');

long count_chars(std::string_view s)
{
    long n = 0;
    // Counts characters, not bytes: UTF-8 continuation bytes have the top bits 10 and are skipped,
    // so a two-byte letter counts once.
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

// Why an entry cannot be stored, or null when it can: the translation is
// handed to formatters in place of its source, so it must consume the same
// arguments.
const char *refusal(const std::string &source, const std::string &translated)
{
    for (const std::string *s : {&source, &translated}) {
        if (count_chars(*s) > k_maxchars)
            return "a text longer than 4000 characters";
        if (!charset_isvalidutf8(s->data(), static_cast<long>(s->size()), nullptr))
            return "a text that is not UTF-8";
        // gensym takes a C string and would silently cut the text at the zero.
        if (std::memchr(s->data(), '\0', s->size()))
            return "a zero byte inside a text";
    }
    // "%d items" may become "items: %5d", as a width takes no argument, but "%s" in place of "%d"
    // is refused.
    if (translation::conversions(source.c_str()) != translation::conversions(translated.c_str()))
        return "a translation whose format conversions differ from its source's";
    return nullptr;
}

void put(t_hashtab *table, const char *name, long line, const std::string &source,
         const std::string &translated)
{
    if (const char *why = refusal(source, translated)) {
        error("%s, line %ld: %s: entry refused", name, line, why);
        return;
    }
    translation::store(table, gensym(source.c_str()), gensym(translated.c_str()));
}

// One line of a comma-separated table. False when its quoting is not
// closed: such a line is refused whole rather than stored with a field cut
// short.
bool parse_csvline(std::string_view line, std::string &source, std::string &translated)
{
    std::string acc;
    // `inquotes` makes commas part of the text; `started` tells a doubled quote inside a field
    // from an empty quoted field. The line "a,b",c gives the source a,b and the translation c.
    bool inquotes = false, started = false;
    long separators = 0;
    source.clear();
    translated.clear();
    const size_t n = line.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = line[i];
        const bool hasnext = i + 1 < n;
        if (c == '"') {
            // A doubled quote stands for one quote. At the start of a field it is instead an
            // opening and a closing quote, so "" is an empty field.
            if ((inquotes || started) && hasnext && line[i + 1] == '"') {
                acc += '"';
                ++i;
                started = !started;
            } else {
                // A quote inside a word (not at a field's edge) is text.
                if (i >= 3 && line[i - 1] != ',' && hasnext && line[i + 1] != ',')
                    acc += '"';
                inquotes = !inquotes;
                started = !started;
            }
        } else if (c == ',') {
            if (inquotes) {
                acc += c;
                started = true;
            } else {
                (separators++ == 0 ? source : translated) = acc;
                acc.clear();
                started = false;
            }
        } else if (c == '\\') {
            // Before a quote or another backslash inside a field, the backslash yields that
            // character; otherwise it is dropped.
            if ((inquotes || started) && hasnext && (line[i + 1] == '"' || line[i + 1] == '\\'))
                acc += line[++i];
        } else {
            acc += c;
            started = true;
        }
    }
    if (inquotes)
        return false;
    // Without the test, a trailing comma would empty the translation: a,b, still gives b.
    if (!acc.empty())
        (separators == 0 ? source : translated) = acc;
    return true;
}

// One quoted string, from just after its opening quote. The cursor is left
// on the closing quote; false when the text ends first.
bool get_string(_tfcontext &cx, const char *text, std::string &out)
{
    out.clear();
    bool escaped = false, prevspace = false, afterpercent = false;
    for (; cx.position < cx.length; ++cx.position) {
        const char c = text[cx.position];
        if (c == '\\') {
            escaped = true;
            afterpercent = false;
        } else if (c == '"') {
            if (!escaped)
                return true;
            out += '"';
            escaped = prevspace = afterpercent = false;
        } else if (c == '%') {
            // A percent sign gets a blank before it unless one is there or the string ends with
            // it: a%d is read as a %d, while 50% stays as it is.
            const bool hasnext = cx.position + 1 < cx.length;
            if (!prevspace && hasnext && text[cx.position + 1] != '"')
                out += ' ';
            out += '%';
            afterpercent = true;
            prevspace = false;
        } else if (c == ' ' && afterpercent) {
            // a directive keeps no blank after its percent sign
        } else {
            out += c;
            prevspace = c == ' ';
            afterpercent = escaped = false;
        }
    }
    return false;
}

// Moves the cursor just past the next double quote; false at the end.
bool skip_to_quote(_tfcontext &cx, const char *text, long &line)
{
    // Whatever stands between two strings is ignored, apart from its newlines, which are counted
    // for error messages.
    for (; cx.position < cx.length; ++cx.position) {
        if (text[cx.position] == '\n')
            ++line;
        if (text[cx.position] == '"') {
            ++cx.position;
            return true;
        }
    }
    return false;
}

// get_string does not count newlines, so its caller counts them over the range it read; `to` is
// excluded.
long lines_in(const char *text, int64_t from, int64_t to)
{
    long n = 0;
    for (int64_t i = from; i < to; ++i)
        n += text[i] == '\n';
    return n;
}

bool name_is_csv(const char *name)
{
    return std::strstr(name, ".csv") != nullptr;
}

} // namespace

namespace translation
{
// Builds a signature of the arguments a format consumes, for comparing two formats. "%1$s %ld"
// gives "1$s;ld;" and "%-5.*f" gives "*f;". Null gives an empty one.
std::string conversions(const char *text)
{
    std::string sig;
    for (const char *p = text ? std::strchr(text, '%') : nullptr; p; p = std::strchr(p, '%')) {
        ++p;
        // "%%" prints a percent sign and consumes no argument.
        if (*p == '%') {
            ++p;
            continue;
        }
        // argument position, flags, width, precision, length, conversion
        const char *q = p;
        // Digits are an argument position only when "$" follows. Otherwise `p` has not moved and
        // they are read again below as a width.
        while (*q >= '0' && *q <= '9')
            ++q;
        if (*q == '$') {
            sig.append(p, static_cast<size_t>(q - p) + 1);
            p = q + 1;
        }
        // The test of `*p` is needed because strchr also finds the terminating zero and would run
        // past the end of the text.
        while (*p && std::strchr("-+ #0'", *p))
            ++p;
        for (int part = 0; part < 2; ++part) {
            if (part == 1) {
                if (*p != '.')
                    break;
                ++p;
            }
            // A star takes its width or precision from an argument and so belongs in the
            // signature; digits do not.
            if (*p == '*') {
                sig += '*';
                ++p;
            }
            while (*p >= '0' && *p <= '9')
                ++p;
        }
        while (*p && std::strchr("hlLqjzt", *p))
            sig += *p++;
        if (!*p)
            break;
        sig += *p++;
        sig += ';';
    }
    return sig;
}
} // namespace translation

void translation_processcsvfile(const char *text, t_hashtab *table, const char *name)
{
    if (!text)
        return;
    _tfcontext cx{0, table, static_cast<int64_t>(std::strlen(text))};
    std::string source, translated;
    for (long line = 1; cx.position < cx.length; ++line) {
        const char *start = text + cx.position;
        const char *lf =
            static_cast<const char *>(std::memchr(start, '\n', static_cast<size_t>(cx.length - cx.position)));
        const size_t n = lf ? static_cast<size_t>(lf - start) : static_cast<size_t>(cx.length - cx.position);
        // Moved past the newline before parsing, so a refused line cannot be read again.
        // "a,b\nc,d" moves the cursor from 0 to 4 to 7, its length, with no newline at the end.
        cx.position += static_cast<int64_t>(n) + (lf ? 1 : 0);
        if (!parse_csvline(std::string_view(start, n), source, translated)) {
            error("%s, line %ld: unfinished quoting: entry refused", name, line);
            continue;
        }
        put(table, name, line, source, translated);
    }
}

void translation_processfile(const char *text, t_hashtab *table, const char *name)
{
    if (!text)
        return;
    _tfcontext cx{0, table, static_cast<int64_t>(std::strlen(text))};
    std::string source, translated;
    long line = 1;
    // Strings are paired strictly in order, source then translation. An unclosed string or a
    // source without a partner ends the reading; pairs stored before it stay.
    while (skip_to_quote(cx, text, line)) {
        // Errors name the line on which the source begins, even when the strings run over several
        // lines.
        const long entryline = line;
        int64_t from = cx.position;
        if (!get_string(cx, text, source))
            return;
        line += lines_in(text, from, cx.position);
        // Steps over the closing quote, which would otherwise be taken for the next opening one.
        ++cx.position;
        if (!skip_to_quote(cx, text, line))
            return;
        from = cx.position;
        if (!get_string(cx, text, translated))
            return;
        line += lines_in(text, from, cx.position);
        ++cx.position;
        put(table, name, entryline, source, translated);
    }
}

void translation_appendfile(const char *name, int16_t path)
{
    if (!name)
        return;
    t_filehandle fh = nullptr;
    if (path_opensysfile(name, path, &fh, PATH_READ_PERM) != 0 || !fh)
        return;
    // An existing map is kept, so several files add to it; a source that comes up again takes the
    // later translation.
    if (!translation_core_getmap())
        translation_core_map(hashtab_new(0));
    // The text is read with a terminating zero because both parsers measure it with strlen.
    t_handle h = sysmem_newhandle(0);
    // Binary content or a failed conversion is not a table: nothing is read.
    if (h && sysfile_readtextfile(fh, h, 0, TEXTFILE_TERMINATE) == 0 && *h) {
        if (name_is_csv(name))
            translation_processcsvfile(*h, translation_core_getmap(), name);
        else
            translation_processfile(*h, translation_core_getmap(), name);
    }
    if (h)
        sysmem_freehandle(h);
    sysfile_close(fh);
}

namespace translation
{
bool is_table(const char *name, t_fourcc type)
{
    return type == k_text || name_is_csv(name);
}
} // namespace translation

// The message syntax of dictionaries: keys each followed by ":" and their
// values, nested dictionaries between "{" and "}", as users type them into
// the dict box's "parse" message. The text is turned into JSON text and read
// by the JSON reader, so that both forms give the same dictionaries; the
// reverse direction renders a dictionary as atoms in the same syntax.
#include "kiv_atoms.h"

#include "kernel/seams/seam_table.h"
#include "kiv_atomtext.h"
#include "kiv_dictionary.h"
#include "kiv_dictobj.h"
#include "kiv_json.h"
#include "kiv_memory.h"
#include "kiv_object.h"
#include "kiv_post.h"
#include "kiv_string.h"
#include "kiv_symbols.h"

#include "kernel/data/data_classes.h"
#include "kernel/data/dict_seams.h"
#include "kernel/data/string_internal.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// ---------------------------------------------------------------- seam: compressed text

t_seam_table<t_dictseam_compression> s_compression;

// ---------------------------------------------------------------- tokens

using Tokens = std::vector<std::string>;

// Compares the whole token, so "{" in its own quotes, as tokenize keeps it, is not structural and
// passes through the later steps as a value.
bool is_structural(const std::string &t)
{
    return t == "{" || t == "}" || t == ":";
}

// Splits at spaces and makes ":", "{" and "}" tokens of their own even without spaces around them:
// size:3 gives size, ":" and 3. Only the space separates; a tab stays inside its token. Within
// quotes everything up to the next quote is one token, and a backslash has no special meaning.
Tokens tokenize(const char *text)
{
    Tokens tokens;
    std::string pending;
    auto flush = [&] {
        if (!pending.empty())
            tokens.push_back(pending);
        pending.clear();
    };
    bool quoted = false;
    std::string inquote;
    for (const char *p = text; *p; p++) {
        const char c = *p;
        if (quoted) {
            // The closing quote pushes its token even when it is empty, so that "" counts as a
            // value; flush, in contrast, drops empty text, so that several spaces in a row make no
            // tokens.
            if (c == '"') {
                // A quoted structural character keeps its quotes, so that it
                // stays a value.
                tokens.push_back(is_structural(inquote) ? "\"" + inquote + "\"" : inquote);
                quoted = false;
            } else {
                inquote += c;
            }
            continue;
        }
        if (c == ':' || c == '{' || c == '}') {
            flush();
            tokens.emplace_back(1, c);
        } else if (c == ' ') {
            flush();
        } else if (c == '"') {
            flush();
            quoted = true;
            inquote.clear();
        } else {
            pending += c;
        }
    }
    // The text ended inside quotes: what was collected so far becomes the last token.
    if (quoted) {
        if (!inquote.empty())
            tokens.push_back(inquote);
    } else {
        flush();
    }
    return tokens;
}

// tokenize drops the quotes of ordinary text, so of its tokens only the quoted structural
// characters match here. They already are valid JSON strings and are written out as they stand.
bool already_quoted(const std::string &t)
{
    return t.size() >= 2 && t.front() == '"' && t.back() == '"';
}

// Digits with at most one point, and a leading minus on a longer token.
bool is_numeric(const std::string &t)
{
    // A lone "-" is not skipped as a sign, so the loop meets it and rejects it. "-." gets past the
    // loop but has no digit and fails at the end.
    size_t i = (t.size() > 1 && t[0] == '-') ? 1 : 0;
    int points = 0, digits = 0;
    for (; i < t.size(); i++) {
        if (t[i] == '.') {
            if (++points > 1)
                return false;
        } else if (std::isdigit(static_cast<unsigned char>(t[i]))) {
            digits++;
        } else {
            return false;
        }
    }
    return digits > 0;
}

bool is_integer(const std::string &t)
{
    size_t i = (t.size() > 1 && t[0] == '-') ? 1 : 0;
    // Only an empty token gets here with nothing left to test, and it is no integer.
    if (i == t.size())
        return false;
    for (; i < t.size(); i++)
        if (!std::isdigit(static_cast<unsigned char>(t[i])))
            return false;
    return true;
}

// The whole token is a float with a point.
bool is_float(const std::string &t)
{
    // The point is required, so whole numbers are left to is_integer, and words that strtod
    // accepts, such as "inf" and "nan", stay text.
    if (t.find('.') == std::string::npos || t.find(' ') != std::string::npos ||
        t.find('"') != std::string::npos)
        return false;
    char *end = nullptr;
    std::strtod(t.c_str(), &end);
    // strtod has to use up the whole token: "1.5e3" passes, "1.5ms" stops at the m and fails. It
    // also takes hexadecimal forms such as "0x1.8", which json_number then refuses, so they end up
    // as strings.
    return end && end != t.c_str() && *end == 0;
}

// A number token in the form the JSON reader takes: "007" is 7, ".5" is
// 0.5, "1." is 1.0. False when the token is no plain decimal number.
bool json_number(const std::string &t, std::string &out)
{
    std::string s = t;
    std::string sign;
    // The sign is taken off first so that the zeros behind it can be dealt with: "-007" becomes
    // "-7" and "-.5" becomes "-0.5".
    if (!s.empty() && s[0] == '-') {
        sign = "-";
        s.erase(0, 1);
    }
    // The exponent is cut off and checked on its own, with an optional sign and at least one
    // digit, so that the rest can be split at the point. "1.e5" comes out as "1.0e5".
    std::string exponent;
    size_t e = s.find_first_of("eE");
    if (e != std::string::npos) {
        exponent = s.substr(e + 1);
        s.resize(e);
        size_t k = (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) ? 1 : 0;
        if (k == exponent.size())
            return false;
        for (size_t j = k; j < exponent.size(); j++)
            if (!std::isdigit(static_cast<unsigned char>(exponent[j])))
                return false;
    }
    size_t point = s.find('.');
    std::string whole = point == std::string::npos ? s : s.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : s.substr(point + 1);
    // A point with no digit on either side is refused.
    if (whole.empty() && fraction.empty())
        return false;
    for (const std::string *part : {&whole, &fraction})
        for (char c : *part)
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return false;
    // JSON allows no leading zeros. "007" has its first other digit at index 2 and gives "7";
    // "000" and an empty whole part have none and give "0".
    size_t lead = whole.find_first_not_of('0');
    whole = lead == std::string::npos ? "0" : whole.substr(lead);
    out = sign + whole;
    if (point != std::string::npos)
        out += "." + (fraction.empty() ? std::string("0") : fraction);
    if (!exponent.empty())
        out += "e" + exponent;
    return true;
}

// The token as a JSON string: quoted, with the characters JSON reserves
// escaped, so that a backslash or a tab in a value cannot break the text.
std::string json_string(const std::string &t)
{
    std::string out = "\"";
    for (unsigned char c : t) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// Removes the last n characters, or everything when there are fewer, so that the size cannot wrap
// below zero.
void chop(std::string &s, size_t n)
{
    s.resize(s.size() > n ? s.size() - n : 0);
}

std::string to_json(const char *text);

// Each way out of this method ends the text with a separator of exactly two characters, ",\n" or
// ", ". to_json relies on that when it chops two characters behind the last value, so a new branch
// has to keep to it.
void append_value(std::string &out, const Tokens &value)
{
    // A key with nothing behind its colon gets the text "*" as its value, since JSON needs one
    // there.
    if (value.empty()) {
        out += "\"*\",\n";
        return;
    }
    if (value.size() == 1) {
        const std::string &t = value[0];
        std::string number;
        if (t.empty())
            out += "\"\""; // an empty text written bare would not be JSON
        else if (is_numeric(t) && json_number(t, number))
            out += number;
        else if (already_quoted(t))
            out += t;
        else
            out += json_string(t);
        out += ",\n";
        return;
    }
    // opens counts the groups that start outside any other. "{ a : 1 }" has one and is a nested
    // dictionary; "{ a : 1 } { b : 2 }" has two and is not taken for one. The depth may fall below
    // zero, as the last value of a nested dictionary still carries the closing braces around it.
    int depth = 0, opens = 0;
    for (const std::string &t : value) {
        if (t == "{") {
            if (depth == 0)
                opens++;
            depth++;
        } else if (t == "}") {
            depth--;
        }
    }
    if (opens == 1 && value.front() == "{" && value.back() == "}") {
        // The tokens are joined into text again and go through to_json, which handles the next
        // level the same way. A token with a space gets its quotes back, or the second tokenizing
        // would split it into several.
        std::string joined;
        for (const std::string &t : value) {
            if (!joined.empty())
                joined += ' ';
            joined += t.find(' ') != std::string::npos ? "\"" + t + "\"" : t;
        }
        std::string nested = to_json(joined.c_str());
        if (nested.empty())
            out += " \"(dictionary)\",\n";
        else
            out += nested;
        out += ", ";
        return;
    }
    // Closing braces at the end belong to the dictionaries around this value. In "{ a : 1 }" the
    // value of a arrives as 1 and "}"; without the brace one item is left, and it is written as a
    // plain value instead of a list.
    Tokens items = value;
    while (!items.empty() && items.back() == "}")
        items.pop_back();
    const bool list = items.size() >= 2;
    if (list)
        out += "[ ";
    for (const std::string &t : items) {
        std::string number;
        out += '\t';
        if ((is_float(t) || is_integer(t)) && json_number(t, number))
            out += number;
        else if (already_quoted(t))
            out += t;
        else
            out += json_string(t);
        out += ", ";
    }
    // Takes off the ", " behind the last item, which JSON does not allow before the closing
    // bracket.
    chop(out, 2);
    out += list ? " ],\n" : " ,\n";
}

// Works with append_value in a mutual recursion, one level of braces for each round: colons inside
// braces are skipped here and found when the nested text comes back.
std::string to_json(const char *text)
{
    const Tokens tokens = tokenize(text);
    // Colons at the top level, found from the second token on.
    std::vector<size_t> colons;
    // Starting at the second token leaves an opening brace in first place out of the depth, so "{
    // a : 1 }" and "a : 1" both have their colon at depth 0. It also makes sure that there is a
    // token before each colon to serve as its key.
    int depth = 0;
    for (size_t i = 1; i < tokens.size(); i++) {
        if (tokens[i] == "{")
            depth++;
        else if (tokens[i] == "}")
            depth--;
        else if (tokens[i] == ":" && depth == 0)
            colons.push_back(i);
    }
    std::string out = "{\n";
    for (size_t p = 0; p < colons.size(); p++) {
        const size_t colon = colons[p];
        // The token before the next colon is the next key and so not part of this value. In "a : 1
        // 2 b : 3" the colons are at 1 and 5, so a gets tokens 2 and 3, and token 4 is the key b.
        const size_t end = p + 1 < colons.size() ? colons[p + 1] - 1 : tokens.size();
        Tokens value;
        for (size_t i = colon + 1; i < end; i++)
            value.push_back(tokens[i]);
        out += '\t';
        out += json_string(tokens[colon - 1]);
        out += " : ";
        append_value(out, value);
    }
    chop(out, 2);
    out += "\n}\n";
    return out;
}

// ---------------------------------------------------------------- reading

t_dictionary *parse_json(const char *text, t_kiv_err *err, char *errstring)
{
    t_jsonreader *reader = jsonreader_new();
    if (!reader) {
        *err = KIV_ERR_GENERIC;
        return nullptr;
    }
    t_atom result;
    result.type = A_NOTHING;
    result.value.w_long = 0;
    *err = jsonreader_parse(reader, text, &result);
    t_dictionary *d = nullptr;
    if (*err) {
        if (errstring) {
            // The reason has to be fetched while the reader still exists. errstring must have room
            // for DICTOBJ_ERRORSTRING_SIZE characters; it is written only when the reader rejects
            // the text. Without it the failure goes to cpost.
            char why[JSONREADER_ERRORSTRING_SIZE];
            jsonreader_errorstring(reader, text, why);
            std::snprintf(errstring, DICTOBJ_ERRORSTRING_SIZE, "%s", why);
        } else {
            cpost("dict_dictionaryfromstring(): json parsing failed to produce dictionary \n");
        }
    } else if (result.type == A_OBJ && result.value.w_obj) {
        if (data_isdictionary(result.value.w_obj))
            d = reinterpret_cast<t_dictionary *>(result.value.w_obj);
        else
            object_free(result.value.w_obj);
    }
    object_free(reader);
    return d;
}

// ---------------------------------------------------------------- writing atoms

struct Rewrite {
    t_symbol *open, *close, *colon;
    t_symbol *qopen, *qclose, *qcolon;
};

const Rewrite &rewrite_syms()
{
    // gensym gives the same pointer for the same text, so symbols can be compared as pointers. The
    // static is local so that gensym runs at the first use and not while the program is loading.
    static const Rewrite s_rw{gensym("{"),     gensym("}"),     gensym(":"),
                              gensym("\"{\""), gensym("\"}\""), gensym("\":\"")};
    return s_rw;
}

// The struct does not free its block: whoever made the buffer frees av or passes it on. failed
// stays set once memory has run out, and to_atoms stops on it at every level.
struct AtomBuffer {
    t_atom *av = nullptr;
    long used = 0;
    long capacity = 0;
    bool failed = false;

    bool reserve(long need)
    {
        if (used + need <= capacity)
            return true;
        // Grows past the need by the old capacity less what is unused, plus six: with 4 of 4 used
        // and a need of 3, the new capacity is 13. When the resize fails, av and capacity keep
        // their old values.
        long grown = capacity + need + 6;
        auto *p = static_cast<t_atom *>(av ? sysmem_resizeptr(av, long(grown * sizeof(t_atom)))
                                           : sysmem_newptr(long(grown * sizeof(t_atom))));
        if (!p) {
            failed = true;
            return false;
        }
        av = p;
        capacity = grown;
        return true;
    }
};

void to_atoms(t_dictionary *d, AtomBuffer &buf)
{
    dictionary_transaction_lock(d);
    long count = 0;
    t_symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &count, &keys);
    const Rewrite &rw = rewrite_syms();
    // The loop is left by break and not by return, so that the keys are freed and the lock is
    // released below even when memory runs out.
    for (long i = 0; i < count && !buf.failed; i++) {
        long ac = 0;
        t_atom *av = nullptr;
        if (dictionary_getatoms(d, keys[i], &ac, &av) != 0 || ac < 1)
            continue;
        if (!buf.reserve(ac + 2))
            break;
        atom_setsym(&buf.av[buf.used++], keys[i]);
        atom_setsym(&buf.av[buf.used++], rw.colon);
        if (av[0].type == A_OBJ && data_isdictionary(av[0].value.w_obj)) {
            // The nested atoms are gathered in a buffer of their own, because the braces are
            // written only when there is something to put between them. The copy moves the atoms,
            // and only the inner block is freed.
            AtomBuffer inner;
            to_atoms(reinterpret_cast<t_dictionary *>(av[0].value.w_obj), inner);
            if (inner.failed) {
                buf.failed = true;
            } else if (inner.used > 0 && buf.reserve(inner.used + 4)) {
                atom_setsym(&buf.av[buf.used++], rw.open);
                std::memcpy(buf.av + buf.used, inner.av, size_t(inner.used) * sizeof(t_atom));
                buf.used += inner.used;
                atom_setsym(&buf.av[buf.used++], rw.close);
            }
            if (inner.av)
                sysmem_freeptr(inner.av);
            continue;
        }
        // The values are copied before the rewrite, so the dictionary's own atoms stay unchanged.
        // A symbol "{" among them gets quotes here, which lets tokenize tell it from the start of
        // a nested dictionary. Objects are copied as pointers only.
        std::memcpy(buf.av + buf.used, av, size_t(ac) * sizeof(t_atom));
        dictobj_dictionarytoatoms_rewrite(ac, buf.av + buf.used);
        buf.used += ac;
    }
    if (keys)
        dictionary_freekeys(d, count, keys);
    dictionary_transaction_unlock(d);
}

} // namespace

// ---------------------------------------------------------------- seam

void dictseam_set_compression(const t_dictseam_compression *s)
{
    s_compression.set(s);
}

long dictseam_decompress(const char *text, long length, t_handle handle)
{
    // The table is fetched once, so the test and the call see the same one even if it is replaced
    // in between. Without a table or this entry the answer is -1, which the caller in this file
    // treats as text that is not compressed.
    const t_dictseam_compression *t = s_compression.get();
    if (t && t->decompress)
        return t->decompress(text, length, handle);
    return -1;
}

long dictseam_compressjson(const char *data, long size, t_handle handle)
{
    const t_dictseam_compression *t = s_compression.get();
    if (t && t->compressjson)
        return t->compressjson(data, size, handle);
    return -1;
}

long dictseam_decompressjson(const char *text, long length, t_handle handle)
{
    const t_dictseam_compression *t = s_compression.get();
    if (t && t->decompressjson)
        return t->decompressjson(text, length, handle);
    return -1;
}

// ---------------------------------------------------------------- conversions

t_kiv_err dictobj_jsonfromstring(long *length, char **json, const char *text)
{
    // On success the caller frees *json with sysmem_freeptr, and *length leaves out the
    // terminating zero. The text is not checked as JSON here; that is left to the reader.
    if (!length || !json || !text)
        return KIV_ERR_GENERIC;
    const std::string out = to_json(text);
    char *block = static_cast<char *>(sysmem_newptr(long(out.size() + 1)));
    if (!block)
        return KIV_ERR_OUT_OF_MEM;
    std::memcpy(block, out.c_str(), out.size() + 1);
    *json = block;
    *length = long(out.size());
    return KIV_ERR_NONE;
}

// *d has to be null or a dictionary to be replaced when this is called, as an old one is freed
// first, even if the call then fails. With json set, the text goes to the reader as it is;
// otherwise it is converted from the message syntax.
t_kiv_err dictobj_dictionaryfromstring(t_dictionary **d, const char *text, int json, char *errstring)
{
    if (!d)
        return KIV_ERR_INVALID_PTR;
    if (*d) {
        object_free(*d);
        *d = nullptr;
    }
    if (!text)
        return KIV_ERR_GENERIC;
    char *converted = nullptr;
    if (!json) {
        long length = 0;
        if (dictobj_jsonfromstring(&length, &converted, text) != 0)
            return KIV_ERR_GENERIC;
        text = converted;
    }
    t_kiv_err err = 0;
    *d = parse_json(text, &err, errstring);
    // text points into this block while the reader works, so it can be freed only now.
    if (converted)
        sysmem_freeptr(converted);
    // Judged by the dictionary and not by err, because valid JSON that is no dictionary parses
    // with err at 0.
    return *d ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

t_kiv_err dictobj_dictionaryfromatoms(t_dictionary **d, long ac, t_atom *av)
{
    if (!d)
        return KIV_ERR_INVALID_PTR;
    long size = 0;
    char *text = nullptr;
    if (atom_gettext(ac, av, &size, &text, gettext_noescape) != 0 || !text) {
        // Drops the old dictionary as dictobj_dictionaryfromstring would have done, so that *d is
        // null after each failure past the first check.
        if (*d) {
            object_free(*d);
            *d = nullptr;
        }
        return KIV_ERR_GENERIC;
    }
    t_kiv_err err = dictobj_dictionaryfromstring(d, text, 0, nullptr);
    sysmem_freeptr(text);
    return err;
}

// Tries the forms in turn by the first character of the first atom: a digit for compressed text,
// "{" for JSON, and otherwise the message syntax. Past the first checks the return is KIV_ERR_NONE
// whether or not parsing worked, so the caller has to look at *d.
t_kiv_err dictobj_dictionaryfromatoms_extended(t_dictionary **d, t_symbol *, long ac, t_atom *av)
{
    if (!d)
        return KIV_ERR_INVALID_PTR;
    std::string text;
    if (ac <= 0 || !av || !string_atomtext(av[0], text))
        return KIV_ERR_GENERIC;
    if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0]))) {
        t_handle h = sysmem_newhandle(0);
        if (h) {
            // When decompression is refused, text stays as it was, so a key that merely starts
            // with a digit goes on to the message syntax. Unpacked text is cut at its first zero
            // byte.
            if (dictseam_decompress(text.c_str(), long(text.size()), h) == 0) {
                const long n = sysmem_handlesize(h);
                text = n > 0 ? std::string(*h, strnlen(*h, size_t(n))) : std::string();
            }
            sysmem_freehandle(h);
        }
    }
    if (!text.empty() && text[0] == '{') {
        t_kiv_err err = 0;
        if (t_dictionary *parsed = parse_json(text.c_str(), &err, nullptr))
            *d = parsed;
        return KIV_ERR_NONE;
    }
    if (ac == 1) {
        // The reason is not shown: this is one of several forms tried.
        char why[DICTOBJ_ERRORSTRING_SIZE];
        dictobj_dictionaryfromstring(d, text.c_str(), 0, why);
        return KIV_ERR_NONE;
    }
    // The atoms are copied because the first one is replaced by its text as a symbol, and the
    // caller's array must not change.
    std::vector<t_atom> atoms(av, av + ac);
    atom_setsym(&atoms[0], gensym(text.c_str()));
    dictobj_dictionaryfromatoms(d, ac, atoms.data());
    return KIV_ERR_NONE;
}

t_kiv_err dictobj_dictionarytoatoms_rewrite(long ac, t_atom *av)
{
    if (!av)
        return KIV_ERR_NONE;
    const Rewrite &rw = rewrite_syms();
    for (long i = 0; i < ac; i++) {
        if (av[i].type != A_SYM)
            continue;
        // Only a symbol that is exactly one structural character changes, so a second run over the
        // same atoms does nothing more.
        if (av[i].value.w_sym == rw.open)
            av[i].value.w_sym = rw.qopen;
        else if (av[i].value.w_sym == rw.close)
            av[i].value.w_sym = rw.qclose;
        else if (av[i].value.w_sym == rw.colon)
            av[i].value.w_sym = rw.qcolon;
    }
    return KIV_ERR_NONE;
}

t_kiv_err dictobj_dictionarytoatoms(t_dictionary *d, long *ac, t_atom **av)
{
    if (!d || !ac || !av)
        return KIV_ERR_GENERIC;
    AtomBuffer buf;
    // *ac is read as well as written. With *ac not 0 and *av set, the caller's block is filled and
    // may be resized, so it has to be a sysmem block, and the caller must use the *av it gets
    // back. Otherwise a new block is made, which the caller frees.
    const bool reuse = *ac != 0 && *av;
    if (reuse) {
        buf.av = *av;
        buf.capacity = sysmem_ptrsize(*av) / long(sizeof(t_atom));
    } else {
        // A first guess of four atoms for each key: the key, its colon and two for the value.
        // to_atoms grows the block when that is too little.
        const long keys = long(dictionary_getentrycount(d));
        buf.reserve(keys > 0 ? 4 * keys : 4);
    }
    to_atoms(d, buf);
    // Only a block made here is freed when there was nothing to write; one from the caller stays
    // the caller's.
    if (!reuse && buf.used == 0 && buf.av) {
        sysmem_freeptr(buf.av);
        buf.av = nullptr;
    }
    *av = buf.av;
    *ac = buf.used;
    return (buf.av && buf.used) ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

/*
 * Builds, extends and frees the rows that carry posted text to the console. postrow_new picks a
 * display name for the object and passes on to postrow_new_named, which trims the caller's buffer
 * in place, copies the text and fills the other fields. A row and its text are two separate heap
 * blocks, so a finished row must be released through postrow_free.
 */
#include "kernel/console/postrow.h"

#include "kernel/console/postseams.h"

#include "kiv_memory.h"
#include "kiv_symbols.h"

#include <atomic>
#include <cstring>

namespace
{

t_symbol *empty_symbol()
{
    static t_symbol *s_empty = gensym("");
    return s_empty;
}

bool is_object(const t_object *x)
{
    return x && x->magic == KIV_OBJECT_MAGIC;
}

// Length of the well-formed UTF-8 sequence at p (at most `left` bytes), or 0.
size_t utf8_sequence(const unsigned char *p, size_t left)
{
    unsigned c = p[0];
    size_t n = c < 0x80                   ? 1
               : (c >= 0xc2 && c <= 0xdf) ? 2
               : (c >= 0xe0 && c <= 0xef) ? 3
               : (c >= 0xf0 && c <= 0xf4) ? 4
                                          : 0;
    // A sequence that would run past the end counts as malformed, so the reads of p[1] and beyond
    // stay within `left`.
    if (n == 0 || n > left)
        return 0;
    for (size_t i = 1; i < n; ++i)
        if ((p[i] & 0xc0) != 0x80)
            return 0;
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((c == 0xe0 && p[1] < 0xa0) || (c == 0xed && p[1] > 0x9f) || (c == 0xf0 && p[1] < 0x90) ||
        (c == 0xf4 && p[1] > 0x8f))
        return 0;
    return n;
}

// A row's own copy of the text: cut at POSTROW_MAX_TEXT bytes on a character
// boundary, with each byte that is not part of well-formed UTF-8 shown as '?',
// so that every view can show any row.
char *copy_text(const char *text)
{
    const auto *in = reinterpret_cast<const unsigned char *>(text);
    size_t len = std::strlen(text);
    const bool cut = len > POSTROW_MAX_TEXT;
    static const char s_cutmark[] = " [...]";
    auto *copy = static_cast<char *>(
        sysmem_newptr(static_cast<long>((cut ? POSTROW_MAX_TEXT + sizeof(s_cutmark) : len + 1))));
    if (!copy)
        return nullptr;
    size_t i = 0, o = 0;
    while (i < len) {
        size_t n = utf8_sequence(in + i, len - i);
        // Each bad byte gives exactly one '?', so output never outgrows input and len + 1 bytes
        // are enough: 61 ff 62 becomes "a?b".
        size_t take = n ? n : 1;
        // Stops before a character that would straddle the limit: with one byte of room left, a
        // three-byte character is left out whole and the cut mark follows directly.
        if (o + take > POSTROW_MAX_TEXT)
            break;
        if (n)
            std::memcpy(copy + o, in + i, n);
        else
            copy[o] = '?';
        i += take;
        o += take;
    }
    if (cut) {
        std::memcpy(copy + o, s_cutmark, sizeof(s_cutmark));
        return copy;
    }
    copy[o] = '\0';
    return copy;
}

} // namespace

// Strips the whole run of trailing line ends, so "a\r\n\n" becomes "a"; breaks inside the text
// stay.
void postrow_trimlineends(char *text)
{
    if (!text)
        return;
    size_t len = std::strlen(text);
    while (len > 0 && (text[len - 1] == '\n' || text[len - 1] == '\r'))
        text[--len] = '\0';
}

// An empty post name counts as none and falls back to the class name, then to the empty symbol.
t_symbol *postrow_refname(t_object *x)
{
    if (!is_object(x))
        return empty_symbol();
    t_symbol *name = postseam_postname(x);
    if (name && name->name && name->name[0])
        return name;
    name = postseam_classname(x);
    return name ? name : empty_symbol();
}

const char *postrow_refnametext(const Postrow *row)
{
    return row && row->refname && row->refname->name ? row->refname->name : "";
}

Postrow *postrow_new(t_object *x, long kind, long flags, char *text, t_atom_long tag, t_object *context)
{
    return postrow_new_named(x, postrow_refname(x), kind, flags, text, tag, context);
}

Postrow *postrow_new_named(t_object *x, t_symbol *refname, long kind, long flags, char *text, t_atom_long tag,
                           t_object *context)
{
    postrow_trimlineends(text);
    // Cleared memory matters below: devicename must start as null for the test after
    // postseam_device to mean that no name was set.
    auto *row = static_cast<Postrow *>(sysmem_newptrclear(sizeof(Postrow)));
    if (!row)
        return nullptr;
    row->text = copy_text(text ? text : "");
    if (!row->text) {
        sysmem_freeptr(row);
        return nullptr;
    }
    row->object = x ? postseam_livereference(x) : nullptr;
    if (!refname)
        refname = empty_symbol();
    if (refname->name && std::strcmp(refname->name, "jpatcher") == 0)
        refname = gensym("patcher");
    row->refname = refname;
    row->device = postseam_device(x, &row->devicename);
    if (!row->devicename)
        row->devicename = empty_symbol();
    row->context = context;
    row->kind = static_cast<int8_t>(kind);
    row->flags = static_cast<uint8_t>(flags);
    row->stored = 0;
    row->tag = tag;
    row->time = postseam_time();
    row->classname = is_object(x) ? postseam_classname(x) : nullptr;
    // Atomic because rows are made on the posting threads; the first row gets 1, and concurrent
    // rows get different numbers.
    static std::atomic<uint64_t> s_serial{0};
    row->serial = ++s_serial;
    return row;
}

void postrow_free(Postrow *row)
{
    if (!row)
        return;
    sysmem_freeptr(row->text);
    sysmem_freeptr(row);
}

// Joins with one space, or none when the row has no text yet: "ab" and "cd" take 2 + 1 + 2 + 1 = 6
// bytes.
bool postrow_appendtext(Postrow *row, const char *text)
{
    if (!row || !text)
        return false;
    size_t have = row->text ? std::strlen(row->text) : 0;
    size_t add = std::strlen(text);
    size_t gap = have ? 1 : 0;
    auto *joined = static_cast<char *>(sysmem_newptr(static_cast<long>(have + gap + add + 1)));
    if (!joined)
        return false;
    if (have)
        std::memcpy(joined, row->text, have);
    if (gap)
        joined[have] = ' ';
    std::memcpy(joined + have + gap, text, add + 1);
    // The old text is freed only after both copies, so a failed allocation leaves the row
    // unchanged and `text` may point into the row's own text.
    sysmem_freeptr(row->text);
    row->text = joined;
    return true;
}

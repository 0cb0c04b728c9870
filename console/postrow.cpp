/*
 * Builds, extends and frees the rows that each carry one posted console line. A row owns two heap
 * blocks, itself and its private copy of the text, and postrow_free releases just those two.
 * Creation asks the postseam functions for names, device and time, and returns null rather than a
 * row without text.
 */
#include "console/postrow.h"

#include "console/postseams.h"

#include "kiv_memory.h"
#include "kiv_symbols.h"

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

char *copy_text(const char *text)
{
    size_t len = std::strlen(text);
    auto *copy = static_cast<char *>(sysmem_newptr(static_cast<long>(len + 1)));
    if (copy)
        std::memcpy(copy, text, len + 1);
    return copy;
}

} // namespace

// Cuts in place, so the buffer must be writable: "done\r\n" shrinks from 6 characters to 4, and a
// text of nothing but line ends becomes empty.
void postrow_trimlineends(char *text)
{
    if (!text)
        return;
    size_t len = std::strlen(text);
    while (len > 0 && (text[len - 1] == '\n' || text[len - 1] == '\r'))
        text[--len] = '\0';
}

// Prefers the name the object reports, then its class name; null or a non-object gets the empty
// symbol, so callers need no null check.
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
    // The row was zeroed, so a lookup that leaves the name slot untouched shows as null and gets
    // the empty symbol below.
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
    return row;
}

void postrow_free(Postrow *row)
{
    if (!row)
        return;
    sysmem_freeptr(row->text);
    sysmem_freeptr(row);
}

// Joins with one space, but adds none when the row has no text yet: "ab" and "cd" need 2 + 1 + 2 +
// 1 = 6 bytes. The old text is freed after the copy, so a failed allocation leaves the row
// unchanged.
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
    sysmem_freeptr(row->text);
    row->text = joined;
    return true;
}

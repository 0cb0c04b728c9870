// Box text atoms: the atom list of one box's text in a single memory block,
// replaced as a whole whenever its number of atoms changes.
#include "kernel/data/binbuf_internal.h"

#include "kiv_atoms.h"
#include "kiv_atomtext.h"
#include "kiv_binbuf.h"
#include "kiv_memory.h"
#include "kiv_object.h"
#include "kiv_post.h"
#include "kiv_strutils.h"
#include "kiv_symbols.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace
{

// The header and its atoms share one allocation, measured from the offset of the atoms member, so
// a single sysmem_freeptr releases both. Only count is filled in here; writing the atoms is left
// to the caller.
t_atombuf *alloc_block(long count)
{
    if (count < 0 || count > ATOMBUF_MAXATOMS)
        return nullptr;
    // An empty list still gets room for one atom, so a block with count 0 is an ordinary block and
    // differs from null.
    long slots = count > 0 ? count : 1;
    auto *x = static_cast<t_atombuf *>(
        sysmem_newptr(long(offsetof(t_atombuf, atoms) + std::size_t(slots) * sizeof(t_atom))));
    if (x)
        x->count = count;
    return x;
}

// Replaces *x by a new block of the old atoms with `n` atoms inserted before
// them (front) or after them.
void combine(t_atombuf **x, long n, t_atom *atoms, bool front)
{
    if (!x || n <= 0 || !atoms)
        return;
    long old = *x ? long((*x)->count) : 0;
    t_atombuf *y = alloc_block(old + n);
    if (!y)
        return; // too many atoms or no memory: the old text stays whole
    // With 2 old atoms and n = 3, front puts the new ones at 0 to 2 and the old ones at 3 and 4;
    // otherwise the old ones stay at 0 and 1 and the new ones start at 2.
    t_atom *added = y->atoms + (front ? 0 : old);
    std::memcpy(added, atoms, std::size_t(n) * sizeof(t_atom));
    if (old > 0)
        std::memcpy(y->atoms + (front ? n : 0), (*x)->atoms, std::size_t(old) * sizeof(t_atom));
    // Only the added atoms are rewritten, so an old symbol is not unslashed a second time. n is
    // positive here, which keeps the call from being taken for the (0, 0) that means the whole
    // list.
    atombuf_set(y, front ? 0 : old, n);
    atombuf_free(*x);
    *x = y;
}

} // namespace

// The atoms are copied as they are, without the symbol rewriting of atombuf_set. With null atoms
// the block has its count but unwritten slots, which the caller must fill before anything reads
// them.
t_atombuf *atombuf_new(long count, t_atom *atoms)
{
    t_atombuf *x = alloc_block(count);
    if (x && atoms && count > 0)
        std::memcpy(x->atoms, atoms, std::size_t(count) * sizeof(t_atom));
    return x;
}

void atombuf_free(t_atombuf *x)
{
    sysmem_freeptr(x);
}

short atombuf_count(t_atombuf *x)
{
    return x ? static_cast<short>(x->count) : 0;
}

// The two indexes are copies, so the caller's own place in b does not move. consumed is the number
// of atoms before that place: 10 atoms with 4 consumed make a block of 6.
t_atombuf *atombuf_frombinbuf(t_binbuf *b, long typeindex, long valueindex, long consumed)
{
    long count = long(binbuf_countatoms(b)) - consumed;
    if (!b || count < 0)
        return nullptr;
    t_atombuf *x = alloc_block(count);
    if (!x)
        return nullptr;
    long n = 0;
    while (n < count && binbuf_getatom(b, &typeindex, &valueindex, &x->atoms[n]) == 0)
        n++;
    // If reading stops early, count drops to the atoms really read, so no unwritten slot is
    // reachable.
    x->count = n;
    return x;
}

void atombuf_text(t_atombuf **x, char ***texthandle, long length)
{
    atombuf_text_flags(x, texthandle, length, 0);
}

void atombuf_text_flags(t_atombuf **x, char ***texthandle, long length, unsigned long flags)
{
    if (!x)
        return;
    t_atom atoms[ATOMBUF_MAXTEXT];
    long n = 0;
    char *text = texthandle && *texthandle ? **texthandle : nullptr;
    if (text && length > 0) {
        long position = 0;
        t_atom a;
        bool reported = false;
        while (readatom_flags(nullptr, &text, &position, length, &a, flags)) {
            // Atoms past ATOMBUF_MAXTEXT are dropped while the text is still read to its end; the
            // loss is reported once, however many there are.
            if (n < ATOMBUF_MAXTEXT) {
                atoms[n++] = a;
                continue;
            }
            if (!reported) {
                bug("atombuf_text");
                reported = true;
            }
            // Beyond the block's reach: a string object made for it has no owner.
            if (a.type == A_OBJ)
                object_free(a.value.w_obj);
        }
    }
    t_atombuf *y = atombuf_new(n, atoms);
    if (!y)
        return; // no memory: the old text stays whole
    atombuf_free(*x);
    *x = y;
}

long atombuf_totext(t_atombuf *x, char ***texthandle, long *length)
{
    return atombuf_totext_flags(x, texthandle, length, 0);
}

long atombuf_totext_flags(t_atombuf *x, char ***texthandle, long *length, long flags)
{
    std::string out;
    // The text is finished in a string before the handle is touched, and running out of memory is
    // turned into a return value here so that no exception reaches the caller.
    try {
        if (x && x->count > 0) {
            out.reserve(std::size_t(x->count) * 4);
            msgtext_append_atoms(out, long(x->count), x->atoms, flags);
        }
    } catch (const std::bad_alloc &) {
        out.clear();
        return msgtext_failhandle(texthandle, length);
    }
    return msgtext_tohandle(out, texthandle, length);
}

void *atombuf_eval(t_atombuf *x, short argc, t_atom *argv, void *receiver)
{
    if (!x || x->count <= 0)
        return nullptr;
    if (argc <= 0 || !argv)
        return aeval(long(x->count), x->atoms, 0, nullptr, receiver);
    // The frame's slot 0 stands for $0, so $1 is argv[0].
    t_atom local[257];
    t_atom *frame = local;
    // The local frame holds $0 and 256 arguments; from argc = 257 on the frame comes from the heap
    // and is freed after the evaluation.
    if (argc + 1 > 257) {
        frame = static_cast<t_atom *>(sysmem_newptr(long((argc + 1) * long(sizeof(t_atom)))));
        if (!frame)
            return nullptr;
    }
    atom_setlong(&frame[0], 0);
    std::memcpy(frame + 1, argv, std::size_t(argc) * sizeof(t_atom));
    void *r = aeval(long(x->count), x->atoms, argc, frame, receiver);
    if (frame != local)
        sysmem_freeptr(frame);
    return r;
}

void atombuf_set(t_atombuf *x, long first, long n)
{
    if (!x)
        return;
    long count = long(x->count);
    // (0, 0) stands for the whole list, while a zero n with any other first rewrites nothing.
    if (first == 0 && n == 0)
        n = count;
    if (first < 0)
        first = 0;
    // n is compared with what is left after first, so a huge n cannot overflow the sum. With count
    // 5, first 3 and n 10, 10 exceeds 2 and end is 5; a first beyond the count leaves the loop
    // empty.
    long end = n > count - first ? count : first + n;
    for (long i = first; i < end; i++)
        msgtext_rewrite_symbol(&x->atoms[i]);
}

void atombuf_replace(t_atombuf **x, t_symbol *, long n, t_atom *atoms)
{
    if (!x)
        return;
    if (n < 0 || !atoms)
        n = 0;
    // The copy is made before the old block is freed, so atoms may point into *x itself. Null
    // atoms or a negative n give an empty block, not a null one.
    t_atombuf *y = atombuf_new(n, atoms);
    if (!y)
        return;
    atombuf_set(y, 0, 0);
    atombuf_free(*x);
    *x = y;
}

void atombuf_prepend(t_atombuf **x, t_symbol *, long n, t_atom *atoms)
{
    combine(x, n, atoms, true);
}

void atombuf_append(t_atombuf **x, t_symbol *, long n, t_atom *atoms)
{
    combine(x, n, atoms, false);
}

// Returns 0 with an atom and 1 at the end; the index moves only on success, so it can drive a loop
// from 0.
long atombuf_next(t_atombuf *x, long *index, t_atom *a)
{
    if (!x || !index || !a || *index < 0 || *index >= x->count)
        return 1;
    *a = x->atoms[(*index)++];
    return 0;
}

long atombuf_firstatom(t_atombuf *x, t_atom *a)
{
    if (!x || !a || x->count <= 0)
        return 1;
    *a = x->atoms[0];
    return 0;
}

void atombuf_subst(t_atombuf *x, t_atom *a, long index)
{
    if (x && a && index >= 0 && index < x->count)
        x->atoms[index] = *a;
}

long atombuf_misc(t_atombuf *x)
{
    if (!x || x->count <= 0)
        return 0;
    long bits = 0;
    const t_atom &first = x->atoms[0];
    if (first.type == A_SYM && first.value.w_sym &&
        (first.value.w_sym == gensym("patcher") || first.value.w_sym == gensym("p")))
        bits |= 1;
    // Bit 2 means a separator somewhere before the last atom: "a ; b" sets it, "a b ;" does not,
    // since the loop stops short of the last place.
    if (x->count > 1) {
        auto separator = [](const t_atom &a) { return a.type == A_SEMI || a.type == A_COMMA; };
        bool inside = separator(first);
        for (long i = 1; i + 1 < x->count && !inside; i++)
            inside = separator(x->atoms[i]);
        if (inside)
            bits |= 2;
    }
    return bits;
}

// The result tells only whether something changed, not how many atoms did; the loop goes on after
// the first change so that the rest are replaced too.
long atombuf_replaceargs(t_atombuf *x, long argc, t_atom *argv, char prefix, char flag)
{
    if (!x)
        return 0;
    long changed = 0;
    for (long i = 0; i < x->count; i++)
        if (atom_replacearg(&x->atoms[i], argc, argv, prefix, flag, 0))
            changed = 1;
    return changed;
}

long atombuf_replacepoundargs(t_atombuf *x, long argc, t_atom *argv)
{
    return atombuf_replaceargs(x, argc, argv, '#', 0);
}

void atombuf_save(t_atombuf *x, t_atom *out, long n)
{
    if (!x || !out || n <= 0)
        return;
    long count = n < x->count ? n : long(x->count);
    char text[STRUTILS_MAXTEXT + 2];
    for (long i = 0; i < count; i++) {
        const t_atom &a = x->atoms[i];
        switch (a.type) {
        case A_SYM:
            // A zero from slash means the text buffer is not to be used, so the atom keeps its own
            // symbol.
            if (a.value.w_sym && slash(text, a.value.w_sym->name))
                atom_setsym(&out[i], gensym(text));
            else
                out[i] = a;
            break;
        case A_LONG:
        case A_FLOAT:
            out[i] = a;
            break;
        case A_SEMI:
            atom_setsym(&out[i], gensym(";"));
            break;
        case A_COMMA:
            atom_setsym(&out[i], gensym(","));
            break;
        case A_DOLLAR:
            // A value of 3 becomes the symbol "$3", which msgtext_rewrite_symbol turns back into
            // the same atom.
            std::snprintf(text, sizeof text, "$%" PRId64, a.value.w_long);
            atom_setsym(&out[i], gensym(text));
            break;
        case A_DOLLSYM: {
            const char *name = a.value.w_sym && a.value.w_sym->name ? a.value.w_sym->name : "";
            // The dollar sign takes the first place, so the name is written from text + 1 and the
            // buffer is one character longer to allow for it.
            text[0] = '$';
            if (!slash(text + 1, name))
                strncpy_zero(text + 1, name, STRUTILS_MAXTEXT + 1);
            atom_setsym(&out[i], gensym(text));
            break;
        }
        default:
            break;
        }
    }
}

// Returns 1 when the list does not begin with the symbol s, -1 without memory and 0 on success,
// also for a head with no numbers after it. The handle then holds each number as 8 raw bytes and
// belongs to the caller.
long atombuf_gethandle(long n, t_atom *atoms, t_handle *handle, long *count, t_symbol *s)
{
    if (!atoms || n <= 0 || atoms[0].type != A_SYM || atoms[0].value.w_sym != s)
        return 1;
    long k = 0;
    while (1 + k < n && atoms[1 + k].type == A_LONG)
        k++;
    // The numbers end at the first atom that is not A_LONG; what follows is warned about and left
    // out, but the call still succeeds.
    if (1 + k < n)
        warn("extra baggage after %s", s && s->name ? s->name : "");
    t_handle h = sysmem_newhandle(k * 8);
    if (!h)
        return -1;
    for (long i = 0; i < k; i++)
        std::memcpy(*h + i * 8, &atoms[1 + i].value.w_long, 8);
    if (handle)
        *handle = h;
    else
        sysmem_freehandle(h);
    if (count)
        *count = k;
    return 0;
}

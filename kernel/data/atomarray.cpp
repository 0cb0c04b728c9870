// The atom array: an exact-size block of atoms in an object, with a flag
// that says whether the objects in its atoms belong to it. Dictionaries keep
// every multi-atom value in one, the JSON reader makes one per JSON array.
#include "kiv_atomarray.h"
#include "kiv_atoms.h"
#include "kiv_class.h"
#include "kiv_json.h"
#include "kiv_memory.h"
#include "kiv_object.h"
#include "kiv_post.h"
#include "kiv_symbols.h"

#include "kernel/data/atomarray_internal.h"
#include "kernel/data/data_classes.h"
#include "kernel/data/dictionary_internal.h"
#include "kernel/object/memory_group.h"
#include "kernel/object/object_internal.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace
{

// Set once under the set-up lock; read by every constructor without it.
std::atomic<t_kivclass *> s_atomarray_class{nullptr};
bool s_atomarray_registered = false;
std::mutex s_atomarray_init_lock;

t_atom *new_block(t_atom_long n)
{
    return static_cast<t_atom *>(sysmem_newptr(long(n * t_atom_long(sizeof(t_atom)))));
}

void copy_atoms(t_atom *dst, const t_atom *src, t_atom_long n)
{
    if (n > 0)
        std::memmove(dst, src, size_t(n) * sizeof(t_atom));
}

// The array and its atoms as one block, each still freed on its own (the
// atoms are replaced by another block whenever the count changes), the
// block going with the last. Null when the class needs the array made apart,
// the array is large (replaced atoms stay in the block until the array
// goes, which is only worth it for small ones) or there is no memory.
t_atomarray *new_grouped(long ac, const t_atom *av)
{
    if (ac > 256)
        return nullptr;
    void *data = nullptr;
    auto *x = static_cast<t_atomarray *>(
        data_new_with_block(s_atomarray_class.load(std::memory_order_acquire), sizeof(t_atomarray),
                            ac * long(sizeof(t_atom)), &data));
    if (!x)
        return nullptr;
    auto *block = static_cast<t_atom *>(data);
    copy_atoms(block, av, ac);
    x->av = block;
    x->ac = ac;
    return x;
}

// Puts `n` atoms at `at` into a block one size larger or smaller than now.
// The new block is filled before the old one goes, so that atoms passed in
// from the array itself stay readable and a failed allocation loses nothing.
bool regrow(t_atomarray *x, t_atom_long newcount, t_atom_long at, const t_atom *insert, t_atom_long n)
{
    t_atom *fresh = new_block(newcount);
    if (!fresh)
        return false;
    copy_atoms(fresh, x->av, at);
    copy_atoms(fresh + at, insert, n);
    copy_atoms(fresh + at + n, x->av + at, x->ac - at);
    sysmem_freeptr(x->av);
    x->av = fresh;
    x->ac = newcount;
    return true;
}

t_kiv_err setatoms(t_atomarray *x, t_atom_long ac, const t_atom *av)
{
    if (!x)
        return KIV_ERR_GENERIC;
    if (ac < 0 || (ac > 0 && !av))
        return KIV_ERR_GENERIC;
    if (ac == x->ac && ac > 0) {
        copy_atoms(x->av, av, ac);
        return KIV_ERR_NONE;
    }
    t_atom *fresh = nullptr;
    if (ac > 0) {
        fresh = new_block(ac);
        if (fresh)
            copy_atoms(fresh, av, ac);
    }
    sysmem_freeptr(x->av);
    x->av = fresh;
    x->ac = fresh ? ac : 0;
    return ac > 0 && !fresh ? KIV_ERR_GENERIC : KIV_ERR_NONE;
}

// The layout atomarray_new_nested gives an answer: each array is a part of
// the group with its atoms as the next part, the outer array first and its
// children after it in the order of its atoms. The group's note says so and
// how many arrays there are.
constexpr long k_part = k_sysmem_part_header;
constexpr long k_array = k_part + long((sizeof(t_atomarray) + 7) & ~size_t(7));
constexpr uint32_t k_nested_mark = 0x4E000000u, k_nested_mask = 0xFF000000u;

// The array whose header is at `at` in the group, and its atoms.
t_atomarray *array_at(char *g, long at)
{
    return reinterpret_cast<t_atomarray *>(g + at + k_part);
}
t_atom *atoms_at(char *g, long at)
{
    return reinterpret_cast<t_atom *>(g + at + k_array + k_part);
}

// Frees the children of an answer of atomarray_new_nested together when
// every part of its group is still in use and as made, which is what a
// caller that only read the answer leaves: the children and x's atoms let go
// at once, x's own block then taking the group. False, with nothing done,
// when anything was changed, taken out or freed apart. With every part in
// use no array got another block of atoms, so each one's count is the one
// it was made with and the layout can be walked by the counts.
bool free_nested_whole(t_atomarray *x)
{
    uint32_t note = 0, parts = 0;
    char *g = static_cast<char *>(sysmem_group_of_part(x, &note, &parts));
    if (!g || (note & k_nested_mask) != k_nested_mark || parts != 2 * (note & ~k_nested_mask))
        return false;
    const long arrays = long(note & ~k_nested_mask);
    if (array_at(g, k_sysmem_group_head) != x || x->av != atoms_at(g, k_sysmem_group_head))
        return false;
    const long first = k_sysmem_group_head + k_array + k_part + long(x->ac) * long(sizeof(t_atom));
    long at = first, children = 0;
    const t_atom *end = x->av + x->ac;
    for (const t_atom *a = x->av; a < end; a++) {
        if (a->type != A_OBJ || !a->value.w_obj)
            continue;
        t_atomarray *child = array_at(g, at);
        // A live plain array of the class where it was placed, its atoms
        // the block made with it and no object among them.
        if (++children >= arrays || reinterpret_cast<t_atomarray *>(a->value.w_obj) != child ||
            child->ob.magic != KIV_OBJECT_MAGIC || child->ob.messlist != x->ob.messlist || child->ob.inlets ||
            child->ob.outlets || child->av != atoms_at(g, at))
            return false;
        for (t_atom_long i = 0; i < child->ac; i++)
            if (child->av[i].type == A_OBJ && child->av[i].value.w_obj)
                return false;
        at += k_array + k_part + long(child->ac) * long(sizeof(t_atom));
    }
    if (children != arrays - 1)
        return false;
    for (at = first; children > 0; children--) {
        t_atomarray *child = array_at(g, at);
        at += k_array + k_part + long(child->ac) * long(sizeof(t_atom));
        object_plain_forget(&child->ob);
    }
    sysmem_group_release_parts(g, parts - 1);
    x->av = nullptr;
    x->ac = 0;
    return true;
}

} // namespace

t_atomarray *atomarray_lay_out_nested(long ac, long nchildren, const long *child_at, const long *counts)
{
    if (!s_atomarray_class) [[unlikely]]
        atomarray_init();
    t_kivclass *c = s_atomarray_class.load(std::memory_order_acquire);
    if (ac <= 0 || nchildren < 0 || nchildren > ac || (nchildren > 0 && (!counts || !child_at)))
        return nullptr;
    long total = ac;
    for (long k = 0; k < nchildren; k++) {
        if (counts[k] < 1 || child_at[k] < 0 || child_at[k] >= ac ||
            (k > 0 && child_at[k] <= child_at[k - 1]))
            return nullptr;
        total += counts[k];
    }
    // As for a single grouped array: replaced atoms stay in the block until
    // every part has gone, which is only worth it for small answers.
    if (total > 256 || !data_placeable(c))
        return nullptr;
    const long bytes =
        k_sysmem_group_head + (1 + nchildren) * (k_array + k_part) + total * long(sizeof(t_atom));
    void *g = sysmem_group_new(bytes, uint32_t(2 * (1 + nchildren)));
    if (!g)
        return nullptr;
    sysmem_group_note(g, k_nested_mark | uint32_t(1 + nchildren));
    long at = k_sysmem_group_head;
    // One array of n atoms at `at`, its atoms right behind it; its header
    // as data_place_object writes it, every field of the array set here.
    static_assert(sizeof(t_atomarray) == sizeof(t_object) + 3 * 8, "every field of the array is written");
    t_messlist *messlist = c->messlist + 1;
    auto place = [&](long n) {
        auto *x = static_cast<t_atomarray *>(sysmem_group_part(g, at, long(sizeof(t_atomarray))));
        x->ob.messlist = messlist;
        x->ob.magic = KIV_OBJECT_MAGIC;
        x->ob.inlets = nullptr;
        x->ob.outlets = nullptr;
        at += k_array;
        x->av = static_cast<t_atom *>(sysmem_group_part(g, at, n * long(sizeof(t_atom))));
        at += k_part + n * long(sizeof(t_atom));
        x->ac = n;
        x->flags = ATOMARRAY_FLAG_FREECHILDREN;
        return x;
    };
    t_atomarray *outer = place(ac);
    for (long k = 0; k < nchildren; k++) {
        t_atom &a = outer->av[child_at[k]];
        a.type = A_OBJ;
        a.value.w_obj = reinterpret_cast<t_object *>(place(counts[k]));
    }
    return outer;
}

t_atomarray *atomarray_new_nested(long ac, const t_atom *av, long nchildren, const long *counts,
                                  const t_atom *child_av)
{
    if (ac <= 0 || !av || nchildren < 0 || nchildren > 256 || (nchildren > 0 && (!counts || !child_av)))
        return nullptr;
    long child_at[256];
    long holes = 0;
    for (long i = 0; i < ac; i++)
        if (av[i].type == A_OBJ && !av[i].value.w_obj) {
            if (holes == nchildren)
                return nullptr;
            child_at[holes++] = i;
        }
    if (holes != nchildren)
        return nullptr;
    t_atomarray *outer = atomarray_lay_out_nested(ac, nchildren, child_at, counts);
    if (!outer)
        return nullptr;
    const t_atom *next = child_av;
    for (long i = 0, k = 0; i < ac; i++) {
        if (k < nchildren && child_at[k] == i) {
            auto *child = reinterpret_cast<t_atomarray *>(outer->av[i].value.w_obj);
            copy_atoms(child->av, next, counts[k]);
            next += counts[k++];
        } else {
            outer->av[i] = av[i];
        }
    }
    return outer;
}

extern "C" {

void atomarray_init(void)
{
    std::lock_guard<std::mutex> guard(s_atomarray_init_lock);
    if (!s_atomarray_class) {
        t_kivclass *c = class_new("atomarray", data_method(atomarray_new), data_method(atomarray_free),
                                  long(sizeof(t_atomarray)), nullptr, A_CANT, 0);
        if (!c)
            return;
        auto add = [c](auto fn, const char *name) { class_addmethod(c, data_method(fn), name, A_CANT, 0); };
        add(atomarray_setatoms, "setatoms");
        add(atomarray_getatoms, "getatoms");
        add(atomarray_setatoms64, "setatoms64");
        add(atomarray_getatoms64, "getatoms64");
        add(atomarray_copyatoms, "copyatoms");
        add(atomarray_copyatoms, "getvalueof");
        add(atomarray_setatoms, "setvalueof");
        add(atomarray_getindex, "getindex");
        add(atomarray_setindex, "setindex");
        add(atomarray_duplicate, "duplicate");
        add(atomarray_getsize, "getsize");
        add(atomarray_clone, "object_clone");
        add(atomarray_appendatom, "append");
        add(atomarray_appendatoms, "appendatoms");
        add(atomarray_chuckindex, "chuckindex");
        add(atomarray_clear, "clear");
        add(atomarray_funall, "funall");
        add(atomarray_serializeblob, "serializeblob");
        add(atomarray_deserializeblob, "deserializeblob");
        // Freeing one lets go of its children it owns and nothing else.
        c->flags |= k_class_flag_plaindata;
        s_atomarray_class = c;
    }
    // Registration waits for the namespaces, should an array be made before
    // the object system is up.
    if (!s_atomarray_registered)
        s_atomarray_registered = class_register(gensym("nobox"), s_atomarray_class) == 0;
}

t_atomarray *atomarray_new(long ac, t_atom *av)
{
    if (!s_atomarray_class)
        atomarray_init();
    if (ac > 0 && av)
        if (t_atomarray *grouped = new_grouped(ac, av))
            return grouped;
    auto *x = static_cast<t_atomarray *>(object_alloc(s_atomarray_class));
    if (!x)
        return nullptr;
    x->ac = 0;
    x->av = nullptr;
    x->flags = 0;
    if (ac > 0 && av) {
        x->av = new_block(ac);
        if (x->av) {
            copy_atoms(x->av, av, ac);
            x->ac = ac;
        }
    }
    return x;
}

void atomarray_free(t_atomarray *x)
{
    if (!x)
        return;
    if (x->flags & ATOMARRAY_FLAG_FREECHILDREN) {
        if (free_nested_whole(x))
            return;
        for (t_atom_long i = 0; i < x->ac; i++) {
            t_atom &a = x->av[i];
            if (a.type == A_OBJ && a.value.w_obj)
                object_free(a.value.w_obj);
        }
    }
    sysmem_freeptr(x->av);
    x->av = nullptr;
    x->ac = 0;
}

t_kiv_err atomarray_setatoms(t_atomarray *x, long ac, t_atom *av)
{
    return setatoms(x, ac, av);
}

t_kiv_err atomarray_setatoms64(t_atomarray *x, t_atom_long ac, t_atom *av)
{
    return setatoms(x, ac, av);
}

t_kiv_err atomarray_getatoms(t_atomarray *x, long *ac, t_atom **av)
{
    if (!x || !ac || !av)
        return KIV_ERR_GENERIC;
    *ac = long(x->ac);
    *av = x->av;
    return KIV_ERR_NONE;
}

t_kiv_err atomarray_getatoms64(t_atomarray *x, t_atom_long *ac, t_atom **av)
{
    if (!x || !ac || !av)
        return KIV_ERR_GENERIC;
    *ac = x->ac;
    *av = x->av;
    return KIV_ERR_NONE;
}

t_kiv_err atomarray_copyatoms(t_atomarray *x, long *ac, t_atom **av)
{
    if (!x)
        return KIV_ERR_GENERIC;
    return copyatoms(long(x->ac), x->av, ac, av);
}

t_kiv_err atomarray_getindex(t_atomarray *x, long index, t_atom *av)
{
    if (!x || !av || index < 0 || index >= x->ac)
        return KIV_ERR_GENERIC;
    *av = x->av[index];
    return KIV_ERR_NONE;
}

t_kiv_err atomarray_setindex(t_atomarray *x, long index, t_atom *av)
{
    if (!x || !av || index < 0 || index >= x->ac)
        return KIV_ERR_GENERIC;
    x->av[index] = *av;
    return KIV_ERR_NONE;
}

t_atom_long atomarray_getsize(t_atomarray *x)
{
    return x ? x->ac : 0;
}

t_atomarray *atomarray_duplicate(t_atomarray *x)
{
    if (!x)
        return nullptr;
    return atomarray_new(long(x->ac), x->av);
}

t_atomarray *atomarray_clone(t_atomarray *x)
{
    if (!x)
        return nullptr;
    t_atomarray *copy = atomarray_new(long(x->ac), x->av);
    if (!copy)
        return nullptr;
    // The objects are cloned for the copy alone: it owns them.
    copy->flags = x->flags | ATOMARRAY_FLAG_FREECHILDREN;
    for (t_atom_long i = 0; i < copy->ac; i++) {
        t_atom &a = copy->av[i];
        if (a.type != A_OBJ)
            continue;
        t_object *o = a.value.w_obj;
        t_object *clone = o ? object_clone(o) : nullptr;
        if (!clone) {
            cpost("atomarray_clone: non-clonable entity; class is %s\n",
                  o ? object_classname(o)->name : "<NULL>");
        }
        a.value.w_obj = clone;
    }
    return copy;
}

void atomarray_appendatom(t_atomarray *x, t_atom *a)
{
    if (!x || !a)
        return;
    if (!x->ac) {
        setatoms(x, 1, a);
        return;
    }
    t_atom copy = *a;
    regrow(x, x->ac + 1, x->ac, &copy, 1);
}

void atomarray_appendatoms(t_atomarray *x, long ac, t_atom *av)
{
    if (!x || ac <= 0 || !av)
        return;
    if (!x->ac) {
        setatoms(x, ac, av);
        return;
    }
    regrow(x, x->ac + ac, x->ac, av, ac);
}

void atomarray_insertatom(t_atomarray *x, t_atom *a)
{
    if (!x || !a)
        return;
    if (!x->ac) {
        setatoms(x, 1, a);
        return;
    }
    t_atom copy = *a;
    regrow(x, x->ac + 1, 0, &copy, 1);
}

void atomarray_chuckindex(t_atomarray *x, long index)
{
    if (!x || index < 0 || index >= x->ac)
        return;
    if (x->ac == 1) {
        sysmem_freeptr(x->av);
        x->av = nullptr;
        x->ac = 0;
        return;
    }
    t_atom *fresh = new_block(x->ac - 1);
    if (!fresh) {
        // Without a smaller block the atoms still close up in the old one.
        copy_atoms(x->av + index, x->av + index + 1, x->ac - index - 1);
        x->ac--;
        return;
    }
    copy_atoms(fresh, x->av, index);
    copy_atoms(fresh + index, x->av + index + 1, x->ac - index - 1);
    sysmem_freeptr(x->av);
    x->av = fresh;
    x->ac--;
}

t_kiv_err atomarray_shift(t_atomarray *x, long index, long direction)
{
    if (!x || index < 0 || index >= x->ac || direction == 0)
        return KIV_ERR_NONE;
    t_atom_long n = x->ac - index - 1;
    if (direction < 0)
        copy_atoms(x->av + index, x->av + index + 1, n);
    else
        copy_atoms(x->av + index + 1, x->av + index, n);
    return KIV_ERR_NONE;
}

void atomarray_clear(t_atomarray *x)
{
    if (!x)
        return;
    sysmem_freeptr(x->av);
    x->av = nullptr;
    x->ac = 0;
}

void atomarray_funall(t_atomarray *x, method fn, void *arg)
{
    if (!x || !fn)
        return;
    for (t_atom_long i = 0; i < x->ac; i++)
        fn(&x->av[i], arg);
}

void atomarray_flags(t_atomarray *x, t_atom_long flags)
{
    if (x)
        x->flags = flags;
}

t_atom_long atomarray_getflags(t_atomarray *x)
{
    return x ? x->flags : 0;
}

t_kiv_err atomarray_serializeblob(t_atomarray *x, t_handle *handle)
{
    if (!x || !handle)
        return KIV_ERR_GENERIC;
    t_jsonwriter *writer = jsonwriter_new();
    if (!writer)
        return KIV_ERR_OUT_OF_MEM;
    t_kiv_err err = jsonwriter_writeatomarray(writer, x);
    t_handle h = nullptr;
    jsonwriter_getoutput(writer, &h);
    jsonwriter_detachoutput(writer, 1);
    object_free(writer);
    *handle = h;
    return err;
}

t_kiv_err atomarray_deserializeblob(t_atomarray *x, long size, const char *text)
{
    (void)size;
    if (!x || !text)
        return KIV_ERR_GENERIC;
    t_jsonreader *reader = jsonreader_new();
    if (!reader)
        return KIV_ERR_OUT_OF_MEM;
    t_atom result;
    result.type = A_NOTHING;
    result.value.w_obj = nullptr;
    t_kiv_err err = jsonreader_parse(reader, text, &result);
    object_free(reader);
    if (err || result.type != A_OBJ || !result.value.w_obj)
        return err;
    t_object *parsed = result.value.w_obj;
    if (data_isatomarray(parsed)) {
        auto *a = reinterpret_cast<t_atomarray *>(parsed);
        t_atom_long ac = x->ac;
        t_atom *av = x->av;
        x->ac = a->ac;
        x->av = a->av;
        a->ac = ac;
        a->av = av;
        // The parsed array now holds x's previous atoms: it frees their
        // objects only when x owned them.
        a->flags = x->flags;
        object_free(a);
        for (t_atom_long i = 0; i < x->ac; i++)
            string_toatom(&x->av[i]);
    } else {
        object_free(parsed);
    }
    return err;
}

} // extern "C"

// The device's blob: the values of the parameters that are stored rather
// than automated, as a dictionary by long name, handed to the host as its
// JSON bytes and read back from them.

#include "params/param_hub_internal.h"

#include "kiv_json.h"

#include <cmath>
#include <cstring>

using namespace params;

namespace
{

void free_copy(t_param_hub *x)
{
    if (x->st->blobcopy)
        sysmem_freeptr(x->st->blobcopy);
    x->st->blobcopy = nullptr;
}

// Hands out a copy of the bytes the hub keeps until the next getblob.
long hand_out(t_param_hub *x, const char *bytes, long size, char **block, long *outsize)
{
    // The old pointer is overwritten without being freed, so free_copy has to run first, as it
    // does in getblob. The hub goes on owning the block.
    x->st->blobcopy = static_cast<char *>(sysmem_newptr(size));
    if (!x->st->blobcopy)
        return -1;
    std::memcpy(x->st->blobcopy, bytes, size_t(size));
    *block = x->st->blobcopy;
    *outsize = size;
    return 0;
}

void *getblob(t_param_hub *x, char **block, long *size)
{
    // Runs before the arguments are checked, so even a call that fails ends the life of the block
    // handed out before.
    free_copy(x);
    if (!block || !size)
        return answer(-1);
    *block = nullptr;
    *size = 0;
    // In an open restore the values are collected but not yet applied, so the bytes setblob kept
    // are given back instead of what the parameters still hold.
    if (x->st->open && x->st->have_restoreblob)
        return answer(hand_out(x, x->st->restoreblob.data(), long(x->st->restoreblob.size()), block, size));
    t_dictionary *d = hub_getblob_dictionary(x);
    // There is no dictionary when no parameter has a stored value; the answer is then -1, with a
    // null block and size 0.
    if (!d)
        return answer(-1);
    t_handle h = nullptr;
    long r = -1;
    // The terminator is counted: the text {} goes out as 3 bytes, the form well_formed asks for.
    if (dictionary_serializeblob(d, &h) == 0 && h && *h)
        r = hand_out(x, *h, long(std::strlen(*h) + 1), block, size);
    if (h)
        sysmem_freehandle(h);
    object_free(d);
    return answer(r);
}

// The bytes must be exactly one text of size bytes, its terminator last:
// a size that disagrees with the data is refused rather than read past.
bool well_formed(const char *block, long size)
{
    if (!block || size <= 0)
        return false;
    const void *nul = std::memchr(block, 0, size_t(size));
    // The first zero byte must be the last byte. For {} and its terminator size 3 passes; size 2
    // finds no zero, and size 4 finds it too early.
    return nul == block + size - 1;
}

void *setblob(t_param_hub *x, char *block, long size)
{
    if (!block || size == 0)
        return answer(0);
    if (!well_formed(block, size)) {
        object_error(&x->ob, "blob refused: its size does not match its data");
        return answer(-1);
    }
    if (x->st->open) {
        x->st->restoreblob.assign(block, size_t(size));
        x->st->have_restoreblob = true;
    }
    t_jsonreader *rd = jsonreader_new();
    t_atom result;
    // A null object to begin with, so the tests below hold even when there is no reader or the
    // parse fails.
    atom_setobj(&result, nullptr);
    x->st->in_setblob = true;
    long r = -1;
    // The parser gets the text without its terminator. A text that parses to something other than
    // a dictionary leaves r at -1.
    if (rd && jsonreader_parse_len(rd, block, size - 1, &result) == 0 && atom_gettype(&result) == A_OBJ &&
        atom_getobj(&result) &&
        object_classname(static_cast<t_object *>(atom_getobj(&result))) == gensym("dictionary"))
        r = hub_setblob_dictionary(x, static_cast<t_dictionary *>(atom_getobj(&result)));
    x->st->in_setblob = false;
    if (atom_gettype(&result) == A_OBJ && atom_getobj(&result))
        object_free(atom_getobj(&result));
    if (rd)
        object_free(rd);
    return answer(r < 0 ? -1 : 0);
}

void *blobtest(t_param_hub *x)
{
    object_method(x, gensym("beginrestore"));
    char *block = nullptr;
    long size = 0;
    getblob(x, &block, &size);
    if (block)
        setblob(x, block, size);
    object_method(x, gensym("endrestore"));
    return nullptr;
}

} // namespace

namespace params
{
bool stored_in_blob(const t_param_object *p)
{
    // The first test relies on the order of the type constants. For a file parameter with an owner
    // the result is the exact opposite of referenced in param_hub_fileref.cpp, so its value
    // travels one way or the other, not both.
    return (p->type <= k_enum && p->invisible == 1) || (p->type == k_blob && p->invisible != 2) ||
           (p->type == k_file && p->invisible != 2 && !object_parameter_is_in_Tarn(p->owner));
}

t_dictionary *hub_getblob_dictionary(t_param_hub *x)
{
    if (!x->st->current)
        return nullptr;
    t_dictionary *d = nullptr;
    for (t_param_object *p : x->st->current->list) {
        if (!p->owner || p->bogus || !stored_in_blob(p))
            continue;
        systhread_mutex_lock(p->bloblock);
        const bool read = !p->blobval || p->noblobcache;
        systhread_mutex_unlock(p->bloblock);
        // The owner is asked when no value is cached or caching is off. The lock has been let go
        // by then, so the owner's code does not run under it.
        if (read) {
            long ac = 0;
            t_atom *av = nullptr;
            if (object_getvalueof_ext(p->owner, &ac, &av, nullptr) == 0 && ac > 0)
                param_object_parameter_setblobval(pub(p), ac, av);
            if (av)
                sysmem_freeptr(av);
        }
        systhread_mutex_lock(p->bloblock);
        // Cloned under the lock, so the rest works on the copy while the cached value may be
        // replaced.
        t_atomarray *copy =
            p->blobval ? reinterpret_cast<t_atomarray *>(object_clone(&p->blobval->ob)) : nullptr;
        systhread_mutex_unlock(p->bloblock);
        if (!copy)
            continue;
        long ac = 0;
        t_atom *av = nullptr;
        atomarray_getatoms(copy, &ac, &av);
        if (ac > 0) {
            long n = 0;
            t_atom *fixed = nullptr;
            parameter_atom_fix_objects(ac, av, &n, &fixed);
            if (!d)
                d = dictionary_new();
            if (d && n > 0)
                dictionary_appendatoms(d, p->longname, n, fixed);
            if (fixed)
                sysmem_freeptr(fixed);
        }
        object_free(copy);
    }
    return d;
}

long hub_setblob_dictionary(t_param_hub *x, t_dictionary *d)
{
    if (!x->st->current || !d)
        return -1;
    // Read once, so the values of one blob are either all collected or all set.
    const bool collect = x->st->open;
    // A copy, because setting a value runs the owner's code, and a change to the view's list there
    // would upset a loop over it.
    const std::vector<t_param_object *> list(x->st->current->list.begin(), x->st->current->list.end());
    for (t_param_object *p : list) {
        if (!p->owner || !stored_in_blob(p))
            continue;
        long ac = 0;
        t_atom *av = nullptr;
        // A name the dictionary lacks leaves its parameter as it is.
        if (dictionary_getatoms(d, p->longname, &ac, &av) || ac <= 0)
            continue;
        std::vector<t_atom> values(av, av + ac);
        if (p->type == k_int || p->type == k_enum)
            for (t_atom &a : values)
                if (atom_gettype(&a) == A_FLOAT) {
                    const float f = float(atom_getfloat(&a));
                    // The cast cuts towards zero, so half is added away from zero first: 2.6
                    // becomes 3.1 and then 3, -2.6 becomes -3.1 and then -3.
                    atom_setlong(&a, t_atom_long(f < 0 ? f - 0.5f : f + 0.5f));
                }
        if (collect)
            hub_restore_store(x, p->longname, long(values.size()), values.data());
        else
            object_attr_setvalueof(p->owner, syms().valueof, long(values.size()), values.data());
    }
    return 0;
}

void hub_blob_init(t_kivclass *c)
{
    const t_method_entry k[] = {
        {fn(getblob), "getblob"}, {fn(setblob), "setblob"}, {fn(blobtest), "blobtest"}};
    add_cant_methods(c, k, sizeof k / sizeof k[0]);
}

void hub_blob_free(t_param_hub *x)
{
    free_copy(x);
}
} // namespace params

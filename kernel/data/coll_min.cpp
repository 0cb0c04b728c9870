// The least "coll" of our own: the dict box copies rows from and to a named
// coll, so this keeps named tables of rows of atoms with integer or symbol
// keys and nothing more (no files, no editing window, no lookups through
// outlets). A coll made with a nonzero second argument keeps its table after
// it is freed, which is how a dictionary pushed into a named coll outlives
// the coll object made for the push.
#include "kernel/data/coll_min.h"

#include "kiv_atoms.h"
#include "kiv_class.h"
#include "kiv_linklist.h"
#include "kiv_memory.h"
#include "kiv_object.h"
#include "kiv_post.h"
#include "kiv_symbols.h"

#include "kernel/data/data_classes.h"

#include <cstring>

namespace
{

// Rows live in a data object reached through the name symbol's thing, so that colls of one name
// work on one table. Creating a coll finds that object or makes it, and counts a reference; the
// messages then search and change the shared row list. Freeing the last coll frees the data too,
// unless it is marked as kept, and that clears the binding and frees the list. The classes must be
// set up before any of this, since the objects are allocated from them.
struct t_coll {
    t_object ob;
    // Holds one count of the data's refcount from coll_new to coll_free; it is not null in
    // between, so the message methods use it unchecked.
    t_coll_data *data;
};

t_kivclass *s_coll_class;
t_kivclass *s_data_class;
t_kivclass *s_row_class;

// ---------------------------------------------------------------- rows

t_coll_row *row_new()
{
    auto *r = static_cast<t_coll_row *>(object_alloc(s_row_class));
    if (!r)
        return nullptr;
    // With keyflags 0 the row matches no key, and with atoms null it can be freed before it was
    // ever filled, as coll_store does when memory runs out.
    r->count = 0;
    r->keyflags = 0;
    r->intkey = 0;
    r->symkey = nullptr;
    r->atoms = nullptr;
    return r;
}

void row_free(t_coll_row *r)
{
    if (r->atoms)
        sysmem_freeptr(r->atoms);
    r->atoms = nullptr;
}

// Fills the new block before giving up the old one: on failure it returns false and the row still
// has its former atoms and count. An empty list is valid and leaves atoms null and count 0.
bool row_setatoms(t_coll_row *r, long ac, const t_atom *av)
{
    t_atom *block = nullptr;
    if (ac > 0) {
        block = static_cast<t_atom *>(sysmem_newptr(long(ac * sizeof(t_atom))));
        if (!block)
            return false;
        std::memcpy(block, av, size_t(ac) * sizeof(t_atom));
    }
    if (r->atoms)
        sysmem_freeptr(r->atoms);
    r->atoms = block;
    r->count = ac > 0 ? ac : 0;
    return true;
}

struct KeyMatch {
    const t_atom *key;
};

// Whatever is not A_LONG is read as a symbol, so callers check the key's type before searching.
// The flag test matters because row_new leaves intkey at 0: without it the integer key 0 would
// match rows stored under a symbol.
t_atom_long row_matches(void *element, void *arg)
{
    auto *r = static_cast<t_coll_row *>(element);
    const t_atom *key = static_cast<KeyMatch *>(arg)->key;
    if (key->type == A_LONG)
        return (r->keyflags & COLL_KEY_INT) && r->intkey == key->value.w_long;
    return (r->keyflags & COLL_KEY_SYM) && r->symkey == key->value.w_sym;
}

t_coll_row *row_find(t_coll_data *d, const t_atom *key)
{
    void *found = nullptr;
    KeyMatch m{key};
    linklist_findfirst(d->rows, &found, row_matches, &m);
    return static_cast<t_coll_row *>(found);
}

// ---------------------------------------------------------------- shared data

t_coll_data *data_new(t_symbol *name)
{
    auto *d = static_cast<t_coll_data *>(object_alloc(s_data_class));
    if (!d)
        return nullptr;
    d->name = name;
    d->rows = linklist_new();
    d->refcount = 0;
    d->kept = 0;
    if (!d->rows) {
        object_free(d);
        return nullptr;
    }
    // Bound only once the list exists, so a failure above leaves the name's thing as it was.
    if (name)
        name->thing = reinterpret_cast<t_object *>(d);
    return d;
}

void data_free(t_coll_data *d)
{
    if (d->name && d->name->thing == reinterpret_cast<t_object *>(d))
        d->name->thing = nullptr;
    if (d->rows)
        object_free(d->rows);
    d->rows = nullptr;
}

// ---------------------------------------------------------------- the coll object

void *coll_new(t_symbol *, long ac, t_atom *av)
{
    t_symbol *name =
        (ac > 0 && av[0].type == A_SYM && av[0].value.w_sym != ps_) ? av[0].value.w_sym : nullptr;
    t_coll_data *d = name ? coll_data_find(name) : nullptr;
    if (name && !d && name->thing) {
        // The name is bound to something else: this coll keeps its rows to
        // itself rather than take the binding over.
        error("coll: %s is already in use", name->name);
        name = nullptr;
    }
    if (!d)
        d = data_new(name);
    if (!d)
        return nullptr;
    auto *x = static_cast<t_coll *>(object_alloc(s_coll_class));
    if (!x) {
        // Data just made for this coll has no other user and is freed; data found by name stays
        // when other colls count on it or it is kept.
        if (d->refcount == 0 && !d->kept)
            object_free(d);
        return nullptr;
    }
    x->data = d;
    d->refcount++;
    // The mark is only ever set: a later coll of the same name without the argument leaves the
    // table kept.
    if (ac > 1 && atom_getlong(&av[1]) != 0)
        d->kept = 1;
    return x;
}

void coll_free(t_coll *x)
{
    t_coll_data *d = x->data;
    x->data = nullptr;
    if (d && --d->refcount <= 0 && !d->kept)
        object_free(d);
}

// An existing key keeps its row and its place in the list; a new key goes to the end. So "store 5
// a b" gives a row with intkey 5 and count 2, and a later "store 5 c" leaves that same row with
// count 1.
void coll_store(t_coll *x, t_symbol *, long ac, t_atom *av)
{
    if (ac < 1 || (av[0].type != A_LONG && av[0].type != A_SYM)) {
        object_error(&x->ob, "store: the first argument must be an integer or a symbol");
        return;
    }
    t_coll_row *r = row_find(x->data, &av[0]);
    const bool fresh = r == nullptr;
    if (fresh && !(r = row_new()))
        return;
    if (!row_setatoms(r, ac - 1, av + 1)) {
        if (fresh)
            object_free(r);
        return;
    }
    if (av[0].type == A_LONG) {
        r->keyflags = COLL_KEY_INT;
        r->intkey = av[0].value.w_long;
    } else {
        r->keyflags = COLL_KEY_SYM;
        r->symkey = av[0].value.w_sym;
    }
    if (fresh)
        linklist_append(x->data->rows, r);
}

void coll_remove(t_coll *x, t_symbol *, long ac, t_atom *av)
{
    if (ac < 1 || (av[0].type != A_LONG && av[0].type != A_SYM))
        return;
    if (t_coll_row *r = row_find(x->data, &av[0]))
        linklist_deleteobject(x->data->rows, r);
}

void coll_clear(t_coll *x)
{
    linklist_clear(x->data->rows);
}

} // namespace

t_coll_data *coll_data_find(t_symbol *name)
{
    if (!name || !name->thing || !s_data_class)
        return nullptr;
    t_object *o = name->thing;
    if (object_isnogood(o) || object_class(o) != s_data_class)
        return nullptr;
    return reinterpret_cast<t_coll_data *>(o);
}

void coll_initclass(void)
{
    if (s_coll_class)
        return;
    s_row_class = class_new("coll_row", nullptr, data_method(row_free), long(sizeof(t_coll_row)), nullptr, 0);
    s_data_class =
        class_new("coll_data", nullptr, data_method(data_free), long(sizeof(t_coll_data)), nullptr, 0);
    t_kivclass *c = class_new("coll", data_method(coll_new), data_method(coll_free), long(sizeof(t_coll)),
                              nullptr, A_GIMME, 0);
    if (!c || !s_row_class || !s_data_class)
        return;
    class_addmethod(c, data_method(coll_store), "store", A_GIMME, 0);
    class_addmethod(c, data_method(coll_remove), "remove", A_GIMME, 0);
    class_addmethod(c, data_method(coll_clear), "clear", 0);
    class_register(gensym("nobox"), s_row_class);
    class_register(gensym("nobox"), s_data_class);
    class_register(gensym("box"), c);
    // Set last, because the test at the top takes it as the sign that all three classes are ready.
    s_coll_class = c;
}

/*
 * Holds three things that build on each other: lists of object pointers that let a group be
 * compared, queried and changed as one, small bounded fifos of recent items, and the inspector's
 * recently used attribute names kept in such fifos. An object list owns its pointer array but not
 * the objects in it, and a fifo likewise only refers to its items. The attribute predicates decide
 * which names the common-attribute queries and the recent lists accept. The recent names live in
 * static state made on first use: one fifo for box attributes and a table with a fifo per class
 * name. Saving writes that state to a preference dictionary newest first, and loading reads each
 * array backwards to rebuild the same order.
 */
#include "ui/dataview/objectlist.h"

#include "kiv_attrdecl.h"
#include "kiv_dictfiles.h"
#include "kiv_dictionary.h"
#include "kiv_hashtab.h"
#include "kiv_jbox.h"
#include "kiv_jpatchline.h"
#include "kiv_linklist.h"
#include "kiv_style.h"
#include "kernel/console/reveal.h"
#include "model/document/jpatcher_paste.h"
#include "model/undo/attr_edits.h"
#include "kiv_jpatcher_api.h"
#include "kiv_undo.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

t_kivclass *s_objectlist_class = nullptr;

// What freeing the object lets go of; objectlist_free frees the object.
void objectlist_release(t_objectlist *x)
{
    // Frees the pointer array alone; the objects it points to belong to others and outlive the
    // list.
    sysmem_freeptr(x->objects);
    x->objects = nullptr;
    x->count = 0;
}

// Makes the class on first use and reuses it afterwards. Its free method is objectlist_release, so
// object_free on a list also lets go of the array.
t_kivclass *objectlist_class()
{
    if (!s_objectlist_class)
        s_objectlist_class = class_new("objectlist", nullptr,
                                       reinterpret_cast<method>(reinterpret_cast<void (*)()>(objectlist_release)),
                                       sizeof(t_objectlist), nullptr, 0, 0);
    return s_objectlist_class;
}

bool has_attr(t_object *o, t_symbol *name)
{
    return o && object_attr_get(o, name) != nullptr;
}

} // namespace

// A bounded list with the newest item at index 0 and the older ones after it. The items pointer
// becomes null once fifo_free has run, which is why the fifo functions test it before use.
struct _fifo {
    t_object ob;
    t_linklist *items;
    long capacity;
    long keepitems;
};

namespace
{

t_kivclass *s_fifo_class = nullptr;

// Makes and registers the class once. fifo_free is its free method, so a fifo is disposed of with
// object_free, which in turn releases the item list.
t_kivclass *fifo_class()
{
    if (!s_fifo_class) {
        s_fifo_class = class_new("fifo", nullptr, reinterpret_cast<method>(reinterpret_cast<void (*)()>(fifo_free)),
                                 sizeof(t_fifo), nullptr, 0, 0);
        class_register(sym("nobox"), s_fifo_class);
    }
    return s_fifo_class;
}

t_linklist *item_list()
{
    t_linklist *l = linklist_new();
    // Symbols are not objects: the list never frees them.
    linklist_flags(l, CONTAINER_FLAG_REF);
    return l;
}

} // namespace

// ---------------------------------------------------------------- object lists

t_objectlist *objectlist_new(long n, t_object **src)
{
    auto *x = static_cast<t_objectlist *>(object_alloc(objectlist_class()));
    if (!x)
        return nullptr;
    // A negative n counts as 0, and an empty list has a null array. Without src the slots start as
    // null pointers, which callers such as objectlist_new_fromatoms then fill.
    x->count = std::max(0L, n);
    x->objects = x->count ? static_cast<t_object **>(sysmem_newptrclear(long(sizeof(t_object *)) * x->count)) : nullptr;
    if (src && x->objects)
        std::memcpy(x->objects, src, sizeof(t_object *) * size_t(x->count));
    return x;
}

// With numbers nonzero each atom is an integer holding an object's address; otherwise it is an
// object atom. Null atoms leave a list of n null slots.
t_objectlist *objectlist_new_fromatoms(long n, t_atom *atoms, long numbers)
{
    t_objectlist *x = objectlist_new(n, nullptr);
    for (long i = 0; x && atoms && i < x->count; i++)
        x->objects[i] = numbers ? reinterpret_cast<t_object *>(intptr_t(atom_getlong(atoms + i)))
                                : static_cast<t_object *>(atom_getobj(atoms + i));
    return x;
}

void objectlist_free(t_objectlist *x)
{
    if (x)
        object_free(&x->ob);
}

void objectlist_toatoms(t_objectlist *x, long *count, t_atom **atoms)
{
    if (!count || !atoms)
        return;
    *count = 0;
    const long n = x ? x->count : 0;
    char alloc = 0;
    *count = n;
    if (atom_alloc_array(n, count, atoms, &alloc) != 0)
        return;
    for (long i = 0; i < n; i++)
        atom_setobj(*atoms + i, x->objects[i]);
}

long objectlist_count(t_objectlist *x)
{
    return x ? x->count : 0;
}

t_object *objectlist_getfirst(t_objectlist *x)
{
    return x && x->count > 0 ? x->objects[0] : nullptr;
}

// Compares by pointer and position, so a, b and b, a differ. Two empty lists are the same, but a
// null list matches nothing, not even another null.
long objectlist_same(t_objectlist *a, t_objectlist *b)
{
    if (!a || !b || a->count != b->count)
        return 0;
    return std::equal(a->objects, a->objects + a->count, b->objects);
}

long objectlist_contains(t_objectlist *x, t_object *obj)
{
    return x && std::find(x->objects, x->objects + x->count, obj) != x->objects + x->count;
}

// Ignores order, unlike objectlist_same: the counts must agree and each value must be found in the
// list, so b, a matches a, b. A null list matches only n of 0.
long objectlist_matchlist(t_objectlist *x, long n, void **values)
{
    if (!x)
        return n == 0;
    if (n != x->count)
        return 0;
    for (long i = 0; i < n; i++)
        if (!objectlist_contains(x, static_cast<t_object *>(values[i])))
            return 0;
    return 1;
}

// Position matters here: atom i must hold exactly the object in slot i. A null list gives 0 even
// for n of 0.
long objectlist_atom_sameobjects(t_objectlist *x, long n, t_atom *atoms)
{
    if (!x || n != x->count)
        return 0;
    for (long i = 0; i < n; i++)
        if (atom_getobj(atoms + i) != x->objects[i])
            return 0;
    return 1;
}

// Class names are symbols, so comparing pointers is enough. An empty or null list gives 0, which
// lets objectlist_classname read the first slot after this test without checking the count.
long objectlist_sameclass(t_objectlist *x)
{
    if (!x || x->count == 0)
        return 0;
    t_symbol *first = object_classname(x->objects[0]);
    for (long i = 1; i < x->count; i++)
        if (object_classname(x->objects[i]) != first)
            return 0;
    return 1;
}

t_symbol *objectlist_classname(t_objectlist *x)
{
    return objectlist_sameclass(x) ? object_classname(x->objects[0]) : nullptr;
}

// Slot i of the result is the object inside box i, so both lists keep the same order. The result
// is a separate list that the caller frees; a null source gives an empty one.
t_objectlist *objectlist_fromboxobjectlist(t_objectlist *x)
{
    t_objectlist *out = objectlist_new(objectlist_count(x), nullptr);
    for (long i = 0; out && i < out->count; i++)
        out->objects[i] = jbox_get_object(x->objects[i]);
    return out;
}

// Takes the first object's attribute names as candidates and keeps those the others share. The
// names come back in the first object's order, in a block the caller frees; when nothing is common
// the count is 0 and the block null.
void objectlist_getcommonboxattributes(t_objectlist *x, long *count, t_symbol ***names)
{
    *count = 0;
    *names = nullptr;
    t_object *first = objectlist_getfirst(x);
    long n = 0;
    t_symbol **all = nullptr;
    if (!first || object_attr_getnames(first, &n, &all) != 0 || n <= 0)
        return;
    std::vector<t_symbol *> keep;
    // A single object is tested itself. With several, the first has already supplied the names, so
    // a list of three tests indexes 1 and 2.
    const long start = x->count == 1 ? 0 : 1;
    for (long k = 0; k < n; k++) {
        bool ok = true;
        for (long i = start; ok && i < x->count; i++) {
            t_object *o = x->objects[i];
            // The name must exist on this object and be inspectable there. With two or more
            // objects, an attribute flagged unique is dropped as well, while a single object keeps
            // it.
            ok = has_attr(o, all[k]) && object_attr_inspectable(o, all[k]) &&
                 !(x->count >= 2 && object_attr_unique(o, all[k]));
        }
        if (ok)
            keep.push_back(all[k]);
    }
    sysmem_freeptr(all);
    if (keep.empty())
        return;
    *names = static_cast<t_symbol **>(sysmem_newptr(long(sizeof(t_symbol *) * keep.size())));
    std::copy(keep.begin(), keep.end(), *names);
    *count = long(keep.size());
}

void objectlist_getcommonobjattributes(t_objectlist *x, long *count, t_symbol ***names)
{
    *count = 0;
    *names = nullptr;
    t_object *first = objectlist_getfirst(x);
    // Because all the objects share a class, the first one's attributes stand for the whole list.
    // Mixed classes, empty lists and patchers give no names.
    if (!first || !objectlist_sameclass(x) || object_classname(first) == sym("jpatcher"))
        return;
    long n = 0;
    t_symbol **all = nullptr;
    if (object_attr_getnames(first, &n, &all) != 0 || n <= 0)
        return;
    std::vector<t_symbol *> keep;
    for (long k = 0; k < n; k++)
        if (object_attr_inspectable(first, all[k]))
            keep.push_back(all[k]);
    sysmem_freeptr(all);
    if (keep.empty())
        return;
    *names = static_cast<t_symbol **>(sysmem_newptr(long(sizeof(t_symbol *) * keep.size())));
    std::copy(keep.begin(), keep.end(), *names);
    *count = long(keep.size());
}

// Attaches the client to each object by pointer under the name "box". objectlist_detach walks the
// list as it is at that time, so an object removed in between stays attached unless it is detached
// separately.
void objectlist_attach(t_objectlist *x, t_object *client)
{
    for (long i = 0; x && i < x->count; i++)
        object_attach_byptr_register(client, x->objects[i], sym("box"));
}

void objectlist_detach(t_objectlist *x, t_object *client)
{
    for (long i = 0; x && i < x->count; i++)
        object_detach_byptr(client, x->objects[i]);
}

void objectlist_attr_setvalueof(t_objectlist *x, t_symbol *name, long argc, t_atom *argv)
{
    for (long i = 0; x && i < x->count; i++) {
        t_object *o = x->objects[i];
        // A patcher's attributes change through its editing controller, so
        // that the change can be undone.
        if (object_classname(o) == sym("jpatcher"))
            if (auto *c = reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(o))) {
                jpatchercontroller_setpatcherattr(c, name, argc, argv);
                continue;
            }
        // Reached by everything that is not a patcher, and by a patcher that has no controller;
        // this path sets the value directly on the object.
        object_attr_setvalueof(o, name, argc, argv);
    }
}

void objectlist_setattr(t_objectlist *x, t_symbol *name, t_object *controller, long argc, t_atom *argv)
{
    if (!x || x->count == 0 || !controller)
        return;
    auto *c = reinterpret_cast<t_jpatchercontroller *>(controller);
    // The controller takes its targets as atoms, so the pointers are wrapped first. The empty list
    // has already returned above.
    std::vector<t_atom> targets(size_t(x->count));
    for (long i = 0; i < x->count; i++)
        atom_setobj(&targets[size_t(i)], x->objects[i]);
    // One undoable change for all the objects at once.
    if (argc == 1 && atom_gettype(argv) == A_OBJ && object_classname(atom_getobj(argv)) == sym("dictionary"))
        jpatchercontroller_dictionary_setattr(c, name, static_cast<t_dictionary *>(atom_getobj(argv)), 0, x->count,
                                              targets.data());
    else
        jpatchercontroller_setattr(c, x->count, targets.data(), name, 0, argc, argv);
}

// Sets each object's present value again, this time with the inherit flag. The objects go to the
// controller one by one because both the attribute name and the current value can differ between
// them.
void objectlist_setinherited(t_objectlist *x, t_symbol *name, t_object *controller, long inherit)
{
    if (!x || !controller)
        return;
    auto *c = reinterpret_cast<t_jpatchercontroller *>(controller);
    for (long i = 0; i < x->count; i++) {
        t_object *o = x->objects[i];
        // The style map can give this object its own name for the attribute; when it has none, the
        // given name is used.
        t_symbol *attr = object_attr_attrname_forstylemap(o, name);
        if (!attr)
            attr = name;
        long n = 0;
        t_atom *value = nullptr;
        object_attr_getvalueof(o, attr, &n, &value);
        t_atom target;
        atom_setobj(&target, o);
        jpatchercontroller_setattr(c, 1, &target, attr, inherit, n, value);
        sysmem_freeptr(value);
    }
}

// Makes a separate attribute for each object, since one attribute cannot be shared, then sets the
// value and marks it with "instanceattr". An object that refuses the attribute is skipped. Returns
// the first attribute added, or null if none was.
t_object *objectlist_addattr(t_objectlist *x, t_symbol *name, t_symbol *type, long flags, long argc, t_atom *argv)
{
    t_object *first = nullptr;
    for (long i = 0; x && i < x->count; i++) {
        t_object *attr = attribute_new(name->name, type, flags, nullptr, nullptr);
        if (!attr || object_addattr(x->objects[i], attr) != 0)
            continue;
        object_attr_setvalueof(x->objects[i], name, argc, argv);
        object_attr_addattr_parse(x->objects[i], name->name, "instanceattr", sym("long"), 0, "1");
        if (!first)
            first = attr;
    }
    return first;
}

void objectlist_deleteattr(t_objectlist *x, t_symbol *name)
{
    for (long i = 0; x && i < x->count; i++)
        object_deleteattr(x->objects[i], name);
}

void objectlist_remove(t_objectlist *x, t_object *obj)
{
    if (!x)
        return;
    // Searches from the end and takes out one entry, so with duplicates the last one goes and the
    // others stay. The object itself is not freed.
    for (long i = x->count - 1; i >= 0; i--)
        if (x->objects[i] == obj) {
            // Closes the gap by moving the later pointers down one slot. Removing b from a, b, c,
            // d finds i at 1 and moves 4 - 1 - 1 = 2 pointers. The block keeps its size; only the
            // count shrinks.
            std::memmove(x->objects + i, x->objects + i + 1, sizeof(t_object *) * size_t(x->count - i - 1));
            x->count--;
            return;
        }
}

void objectlist_notify(t_objectlist *x, t_symbol *message, void *data)
{
    for (long i = 0; x && i < x->count; i++)
        object_notify(x->objects[i], message, data);
}

void objectlist_show(t_objectlist *x)
{
    if (x && x->count)
        object_show(x->count, x->objects, nullptr);
}

// Patchers, patch lines and boxes each have their own way to ask for a redraw. Whatever is neither
// of the first two is treated as a box.
void objectlist_redraw(t_objectlist *x)
{
    for (long i = 0; x && i < x->count; i++) {
        t_object *o = x->objects[i];
        t_symbol *cls = object_classname(o);
        if (cls == sym("jpatcher"))
            jpatcher_redraw(o);
        else if (cls == sym("jpatchline"))
            jpatchline_notifychanged(reinterpret_cast<t_jpatchline *>(o));
        else
            jbox_redraw(o);
    }
}

// An empty or null list gives 1, as no object lacks a style, whereas objectlist_anyhasstyle gives
// 0 for the same list.
long objectlist_allhavestyle(t_objectlist *x)
{
    for (long i = 0; x && i < x->count; i++)
        if (!object_hasstyle(x->objects[i]))
            return 0;
    return 1;
}

long objectlist_anyhasstyle(t_objectlist *x)
{
    for (long i = 0; x && i < x->count; i++)
        if (object_hasstyle(x->objects[i]))
            return 1;
    return 0;
}

// ---------------------------------------------------------------- predicates

long object_attr_inspectable(t_object *obj, t_symbol *name)
{
    if (!obj || !name || !object_attr_usercanget(obj, name))
        return 0;
    if (object_attr_attr_get(obj, name, sym("alias")))
        return 0;
    return object_attr_attr_getlong(obj, name, sym("invisible")) == 0 &&
           object_attr_attr_getlong(obj, name, sym("dynamicattr")) == 0;
}

long object_attr_unique(t_object *obj, t_symbol *name)
{
    return has_attr(obj, name) && object_attr_attr_getlong(obj, name, sym("unique")) != 0;
}

// Any one of the three flags is enough.
long object_attr_saveable(t_object *obj, t_symbol *name)
{
    for (const char *a : {"save", "jboxattr", "selfsave"})
        if (object_attr_attr_getlong(obj, name, sym(a)) != 0)
            return 1;
    return 0;
}

// ---------------------------------------------------------------- fifo

t_fifo *fifo_new(long capacity)
{
    auto *x = static_cast<t_fifo *>(object_alloc(fifo_class()));
    if (!x)
        return nullptr;
    x->items = item_list();
    // The capacity is at least 1, so zero or negative requests still give a fifo that holds
    // something.
    x->capacity = std::max(1L, capacity);
    x->keepitems = 1;
    return x;
}

// Runs as the class's free method and releases the item list only; the fifo's own memory goes with
// object_free. Clearing the pointer makes a repeated call do nothing.
void fifo_free(t_fifo *x)
{
    if (!x || !x->items)
        return;
    object_free(reinterpret_cast<t_object *>(x->items));
    x->items = nullptr;
}

long fifo_getitemcount(t_fifo *x)
{
    return x && x->items ? long(linklist_getsize(x->items)) : 0;
}

// Puts the item at the front and returns the one pushed out, or null while there is still room.
// The item pushed out is only unlinked, so the returned pointer is still the caller's to use.
void *fifo_add(t_fifo *x, void *item)
{
    if (!x || !x->items)
        return nullptr;
    linklist_insertindex(x->items, item, 0);
    if (fifo_getitemcount(x) <= x->capacity)
        return nullptr;
    // The second-oldest position turns over; the oldest stays at the end.
    void *gone = linklist_getindex(x->items, x->capacity - 1);
    fifo_deleteindex(x, x->capacity - 1);
    return gone;
}

void fifo_deleteindex(t_fifo *x, long index)
{
    if (x && x->items)
        linklist_chuckindex(x->items, index);
}

void fifo_clear(t_fifo *x)
{
    if (!x || !x->items)
        return;
    // The old list only refers to its items, so freeing it leaves them alone. A new list takes its
    // place, and the capacity is unchanged.
    object_free(reinterpret_cast<t_object *>(x->items));
    x->items = item_list();
}

void fifo_add_unique(t_fifo *x, void *item)
{
    if (!x || !x->items)
        return;
    // The index decides: 0 is already newest and nothing changes, a positive one is taken out
    // first and added again at the front, and a negative one means the item is new. Adding b to d,
    // c, b, a gives b, d, c, a and pushes nothing out.
    const long at = long(linklist_objptr2index(x->items, item));
    if (at == 0)
        return;
    if (at > 0)
        fifo_deleteindex(x, at);
    fifo_add(x, item);
}

long fifo_contains(t_fifo *x, void *item)
{
    return x && x->items && linklist_objptr2index(x->items, item) >= 0;
}

void fifo_getall_newestfirst(t_fifo *x, long *n, t_symbol ***items)
{
    // The caller frees the block, which is null for an empty or null fifo.
    const long count = fifo_getitemcount(x);
    *n = count;
    *items = count ? static_cast<t_symbol **>(sysmem_newptr(long(sizeof(t_symbol *)) * count)) : nullptr;
    for (long i = 0; *items && i < count; i++)
        (*items)[i] = static_cast<t_symbol *>(linklist_getindex(x->items, i));
}

void fifo_symbols_toatoms_newestfirst(t_fifo *x, long *n, t_atom **atoms)
{
    const long count = fifo_getitemcount(x);
    // An empty fifo leaves both outputs untouched, so callers must set them beforehand, as
    // jinspector_saverecent does with 0 and null.
    if (!count)
        return;
    *atoms = static_cast<t_atom *>(sysmem_newptr(long(sizeof(t_atom)) * count));
    if (!*atoms)
        return;
    *n = count;
    for (long i = 0; i < count; i++)
        atom_setsym(*atoms + i, static_cast<t_symbol *>(linklist_getindex(x->items, i)));
}

void fifo_symbols_fromatoms(t_fifo *x, long n, t_atom *atoms, long flags)
{
    for (long k = 0; k < n; k++) {
        // By default the atoms are read from last to first, because each add goes to the front: c,
        // b, a is added as a, b, c and ends with c newest again. Flag 4 reads them forwards, for
        // input that lists the oldest first.
        t_atom *a = atoms + ((flags & 4) ? k : n - 1 - k);
        if (atom_gettype(a) != A_SYM)
            continue;
        // Flag 2 moves a symbol already present to the front instead of adding it twice.
        if (flags & 2)
            fifo_add_unique(x, atom_getsym(a));
        else
            fifo_add(x, atom_getsym(a));
    }
}

// ---------------------------------------------------------------- recent attributes

namespace
{

t_fifo *s_recentbox = nullptr;
t_hashtab *s_recentclass = nullptr;

// Creates whatever is missing and leaves the rest, so it can be called at the start of every
// function that needs the recent lists. Box attributes keep 4 names for all boxes together.
void recent_make()
{
    if (!s_recentbox)
        s_recentbox = fifo_new(4);
    if (!s_recentclass)
        s_recentclass = hashtab_new(0);
}

// Finds the class's fifo of up to 10 names. Without make a class not yet seen gives null, so that
// merely asking does not fill the table with empty fifos.
t_fifo *class_fifo(t_symbol *cls, bool make)
{
    recent_make();
    t_object *f = nullptr;
    if (hashtab_lookup(s_recentclass, cls, &f) == 0 && f)
        return reinterpret_cast<t_fifo *>(f);
    if (!make)
        return nullptr;
    t_fifo *made = fifo_new(10);
    hashtab_store(s_recentclass, cls, reinterpret_cast<t_object *>(made));
    return made;
}

const char *const k_recentfile = "inspector_recent.kivpref";

} // namespace

void jinspector_addrecent(t_object *, t_object *obj, t_symbol *name, long isBoxAttribute)
{
    if (!obj || !object_attr_inspectable(obj, name))
        return;
    recent_make();
    fifo_add_unique(isBoxAttribute ? s_recentbox : class_fifo(object_classname(obj), true), name);
}

long jinspector_isrecent(t_object *, t_object *obj, t_symbol *name, long isBoxAttribute)
{
    recent_make();
    // Box attributes share one list across all classes, so obj is not consulted and may be null
    // here.
    if (isBoxAttribute)
        return fifo_contains(s_recentbox, name);
    t_fifo *f = obj ? class_fifo(object_classname(obj), false) : nullptr;
    return f && fifo_contains(f, name);
}

void jinspector_saverecent(short path)
{
    recent_make();
    t_dictionary *d = dictionary_new();
    if (!d)
        return;
    // Appends one fifo as symbols, newest first. An empty or null fifo leaves n at 0 and therefore
    // writes no key.
    auto put = [d](t_symbol *key, t_fifo *f) {
        long n = 0;
        t_atom *av = nullptr;
        fifo_symbols_toatoms_newestfirst(f, &n, &av);
        if (n > 0)
            dictionary_appendatoms(d, key, n, av);
        sysmem_freeptr(av);
    };
    put(sym("jboxattr"), s_recentbox);
    long n = 0;
    t_symbol **keys = nullptr;
    if (hashtab_getkeys(s_recentclass, &n, &keys) == 0)
        for (long i = 0; i < n; i++)
            put(keys[i], class_fifo(keys[i], false));
    sysmem_freeptr(keys);
    dictionary_write(d, k_recentfile, path);
    object_free(reinterpret_cast<t_object *>(d));
}

void jinspector_loadrecent(short path)
{
    recent_make();
    t_dictionary *d = nullptr;
    if (dictionary_read(k_recentfile, path, &d) != 0 || !d)
        return;
    long n = 0;
    t_atom *av = nullptr;
    // The stored box names are merged into the current list: flag 2 avoids duplicates, and the
    // loaded names end up newer than those already there.
    if (dictionary_getatoms(d, sym("jboxattr"), &n, &av) == 0)
        fifo_symbols_fromatoms(s_recentbox, n, av, 2);
    long keycount = 0;
    t_symbol **keys = nullptr;
    if (dictionary_getkeys(d, &keycount, &keys) == 0) {
        for (long i = 0; i < keycount; i++) {
            long m = 0;
            t_atom *items = nullptr;
            if (dictionary_getatoms(d, keys[i], &m, &items) != 0)
                continue;
            // A class's names are not merged; a new fifo is filled from the file and replaces the
            // one in the table.
            t_fifo *f = fifo_new(10);
            fifo_symbols_fromatoms(f, m, items, 0);
            t_object *old = nullptr;
            if (hashtab_lookup(s_recentclass, keys[i], &old) == 0 && old) {
                // The old fifo leaves the table before it is freed, so the table never holds a
                // pointer to freed memory when the new one is stored.
                hashtab_chuckkey(s_recentclass, keys[i]);
                object_free(old);
            }
            hashtab_store(s_recentclass, keys[i], reinterpret_cast<t_object *>(f));
        }
        dictionary_freekeys(d, keycount, keys);
    }
    object_free(reinterpret_cast<t_object *>(d));
}

// Empties both stores but keeps them for further use. If nothing was ever recorded there is
// nothing to clear, and nothing is created.
void jinspector_clearrecent(void)
{
    if (s_recentbox)
        fifo_clear(s_recentbox);
    if (s_recentclass)
        hashtab_clear(s_recentclass);
}

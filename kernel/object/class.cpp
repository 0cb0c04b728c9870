/*
 * Builds class records, fills their tables and finds them again by name. class_new makes a record
 * with a short message list, class_addmethod and class_addattr fill it, and class_register marks
 * its tables read-only, then files the class in a namespace table or, for a box class, hands it to
 * the box installer. A method is normally kept twice: as an entry of the message list and as a
 * method object in a table under the extra table, which class_register publishes as c->methods.
 * Sticky values, adornments, typed wrappers and the class's path and namespace share that extra
 * table, one key each. class_namespaces_init has to run before class_register, since the namespace
 * tables are made on demand inside the table it creates.
 */
#include "kiv_class.h"

#include "kernel/object/object_internal.h"
#include "kernel/object/seams.h"
#include "kernel/prefs/style_internal.h"
#include "kiv_attributes.h"
#include "kiv_dispatch.h"
#include "kiv_hashtab.h"
#include "kiv_memory.h"
#include "kiv_obex.h"
#include "kiv_object.h"
#include "kiv_outlets.h"
#include "kiv_post.h"
#include "kiv_registry.h"
#include "kiv_symbols.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <unordered_map>
#include <vector>
#include <algorithm>

namespace
{

// Namespace symbol -> class table of that namespace. Made by obex_init and
// never freed.
std::atomic<t_hashtab *> s_namespaces{nullptr};
// Two threads naming a new namespace at once must end up with one table.
std::mutex s_namespace_make;

// Goes up before an attribute is stored in a class and before a class's attribute table is freed.
// Code that keeps attribute pointers compares the number it saw with class_attributes_generation
// and looks them up again when it differs.
std::atomic<uint64_t> s_attributes_generation{1};

// Entry flags of the hash tables (shared with lists and dictionaries).
constexpr t_atom_long k_owned = 0x0;
// For values that are not objects: symbols, class records and numbers cast to a pointer.
// k_memblock below marks bare sysmem blocks such as the typed wrapper entries.
constexpr t_atom_long k_plain = 0x2;
constexpr t_atom_long k_memblock = 0x4;

// Entry 0 has no argument types of its own, so the magic number fills its eight type bytes. memcpy
// writes them without assuming that a char array is aligned for a 64-bit store.
void set_magic(t_messlist *entry0)
{
    const uint64_t magic = KIV_MESSLIST_MAGIC_OBEX;
    std::memcpy(entry0->type, &magic, sizeof magic);
}

// Reads up to `max` type codes (the first given, the rest from ap) ending
// with 0; `stop_after_special` ends the list after gimme, cant or gimmeback.
// Returns true when a code beyond the maximum was met.
bool read_types(char *types, int first, va_list ap, int max, bool stop_after_special)
{
    // Clearing all eight bytes first leaves the list ended by 0 however few codes follow.
    std::memset(types, 0, 8);
    int code = first;
    for (int i = 0; code != 0; ++i) {
        // With max 6 and seven codes given, six are stored, and the seventh is met here at i == 6
        // and makes the result true.
        if (i >= max)
            return true;
        types[i] = static_cast<char>(code);
        // The special code has been stored by now. Since ap is not read again, a caller using this
        // mode may leave out the closing 0 after it.
        if (stop_after_special && (code == A_GIMME || code == A_CANT || code == A_GIMMEBACK))
            return false;
        code = va_arg(ap, int);
    }
    return false;
}

// Gives the extra table, made the first time something has to be stored in it; null when it can't
// be made.
t_hashtab *extra_make(t_kivclass *c)
{
    if (!c->extra)
        c->extra = hashtab_new(0);
    return c->extra;
}

// Only looks, and gives null both when there is no extra table and when the key is absent. The
// value is cast unchecked, so key must be one that holds a table: file, filevolume and name_space
// hold symbols or numbers instead.
t_hashtab *extra_table(t_kivclass *c, t_symbol *key)
{
    t_object *v = nullptr;
    if (!c->extra || hashtab_lookup(c->extra, key, &v) != 0)
        return nullptr;
    return reinterpret_cast<t_hashtab *>(v);
}

// The kind table of the extra table, made on first use.
t_hashtab *extra_subtable(t_kivclass *c, t_symbol *key, t_atom_long slots, bool readonly)
{
    // slots and readonly count only when the table is made here; one that exists is returned as it
    // is.
    if (t_hashtab *t = extra_table(c, key))
        return t;
    if (!extra_make(c))
        return nullptr;
    t_hashtab *t = hashtab_new(slots);
    if (!t)
        return nullptr;
    if (readonly)
        hashtab_readonly(t, 1);
    // From a successful store on, the table belongs to c->extra and goes with it; only a failed
    // store leaves it to be freed here.
    if (hashtab_storeflags(c->extra, key, reinterpret_cast<t_object *>(t), k_owned) != 0) {
        object_free(t);
        return nullptr;
    }
    return t;
}

// c->methods is set by class_register. Before that the same table is reached through the extra
// table, so methods can be found and replaced while a class is still being set up.
t_method_object *methods_lookup(t_kivclass *c, t_symbol *sel)
{
    t_object *v = nullptr;
    t_hashtab *methods = c->methods ? c->methods : extra_table(c, objsyms().methods);
    if (!methods || hashtab_lookup(methods, sel, &v) != 0)
        return nullptr;
    return reinterpret_cast<t_method_object *>(v);
}

// Walks the list in order up to the entry with a null selector, so that terminator must be in
// place at all times.
t_messlist *messlist_scan(t_kivclass *c, t_symbol *sel)
{
    if (!c->messlist)
        return nullptr;
    // Entry 0 holds the class record in its selector word: it never matches.
    for (t_messlist *m = c->messlist; m->sym; ++m)
        if (m->sym == sel)
            return m;
    return nullptr;
}

// Copies the attributes of one method object onto another, each cloned.
t_atom_long copy_attr_cb(t_hashtab_entry *e, void *arg)
{
    // A clone, because the old method object keeps its own attributes and may be freed with them
    // once it is replaced.
    if (e->value)
        object_addattr(arg, object_clone(e->value));
    return 0;
}

// Objects point into their class's message list (its second entry), so a
// list that grows while objects exist must stay where it is: a full list
// is copied into one of twice the room and the old one is kept until the
// class is freed. The doubling keeps what is kept within the size of the
// final list.
struct t_messlist_blocks {
    // The list that capacity was measured for. When it differs from c->messlist, the record is new
    // and has to be filled in first.
    t_messlist *current = nullptr;
    long capacity = 0; // entries of current, the terminator included
    std::vector<t_messlist *> retired;
};
std::mutex s_messlist_lock;
std::unordered_map<t_kivclass *, t_messlist_blocks> &messlist_blocks()
{
    // Never deleted, so a class freed while the program shuts down still finds the map.
    static auto *m = new std::unordered_map<t_kivclass *, t_messlist_blocks>;
    return *m;
}

// Room for one more entry after the terminator, or null when out of memory.
t_messlist *messlist_room(t_kivclass *c)
{
    std::lock_guard<std::mutex> g(s_messlist_lock);
    t_messlist_blocks &b = messlist_blocks()[c];
    if (b.current != c->messlist) { // made by class_new: sized to its entries
        b.current = c->messlist;
        b.capacity = c->count;
    }
    if (c->count + 1 <= b.capacity)
        return c->messlist;
    // A fresh class has count 3 and capacity 3, so its first added method moves it to 8 entries.
    // Those last until count is 8; the next method needs a ninth, and the list grows to 2 * 9 =
    // 18.
    const long capacity = std::max<long>(2 * (c->count + 1), 8);
    auto *grown = static_cast<t_messlist *>(sysmem_newptrclear(static_cast<long>(capacity * sizeof(t_messlist))));
    // Nothing has been changed yet, so the class goes on with its old list.
    if (!grown)
        return nullptr;
    // The count includes the terminator, which is copied too; the rest of the new block is already
    // zero.
    std::memcpy(grown, c->messlist, static_cast<size_t>(c->count) * sizeof(t_messlist));
    b.retired.push_back(c->messlist);
    b.current = grown;
    b.capacity = capacity;
    c->messlist = grown;
    return grown;
}

// Frees the lists a class kept for objects that pointed into them.
void messlist_release(t_kivclass *c)
{
    // The list in use is not among the retired ones; class_free frees that one itself.
    std::lock_guard<std::mutex> g(s_messlist_lock);
    auto &all = messlist_blocks();
    auto it = all.find(c);
    if (it == all.end())
        return;
    for (t_messlist *old : it->second.retired)
        sysmem_freeptr(old);
    // Drops the record as well, or a later class allocated at the same address would start from
    // this one's capacity and list.
    all.erase(it);
}

// Puts one method in the message list and in the methods table, replacing an entry with the same
// selector in either. Running out of room in the list is the one failure reported; a missing
// method object leaves the result KIV_ERR_NONE.
t_kiv_err addmethod_entry(t_kivclass *c, const t_messlist &entry)
{
    const t_objsyms &ss = objsyms();
    t_method_object *old = methods_lookup(c, entry.sym);

    // While the list is closed a new method goes to the table alone; class_replacemethod lifts the
    // flag for the length of its call.
    if (!(c->flags & CLASS_FLAG_MESSLIST_CLOSED)) {
        // Three outcomes: a selector found in the list is overwritten in place, one known to
        // neither list nor table is appended, and one that only the table knows, added while the
        // list was closed, leaves the list as it is.
        t_messlist *in_list = old ? messlist_scan(c, entry.sym) : nullptr;
        if (!in_list && !old)
            in_list = messlist_scan(c, entry.sym);
        if (in_list) {
            *in_list = entry;
        } else if (!old) {
            // The terminator becomes the new entry and a new terminator
            // follows it.
            t_messlist *grown = messlist_room(c);
            if (!grown) {
                error("class_addmethod: out of memory adding %s to %s", entry.sym->name, c->name->name);
                return KIV_ERR_OUT_OF_MEM;
            }
            // For a fresh class count is 3: the entry goes to index 2, index 3 becomes the
            // terminator and count ends at 4.
            grown[c->count - 1] = entry;
            std::memset(&grown[c->count], 0, sizeof(t_messlist));
            ++c->count;
        }
    }

    t_kivclass *moc = method_object_class();
    if (!moc)
        return KIV_ERR_NONE; // start-up has not made method objects yet
    t_method_object *mo = method_object_new_messlist(const_cast<t_messlist *>(&entry));
    if (!mo)
        return KIV_ERR_NONE;
    // Values stored earlier by class_sticky under sticky_method are applied to each method object
    // made here, until they are cleared.
    if (t_hashtab *sticky = extra_table(c, ss.sticky_method))
        object_attrhash_apply(&mo->ob, sticky);
    // A method replaced in a class with a superclass hands its attributes on to the new method
    // object, which is also marked overridden. This has to come before the store below, which may
    // free old.
    if (old && c->superclass) {
        if (t_obex_side *side = object_obex_side(old); side && side->attributes)
            hashtab_funall(side->attributes, copy_attr_cb, mo);
        object_addattr(mo, attribute_new("overridden", ss.lng, 0, nullptr, nullptr));
        object_attr_setlong(&mo->ob, ss.overridden, 1);
    }
    t_hashtab *methods = extra_subtable(c, ss.methods, CLASS_TABLE_SLOTS, false);
    // The table takes over mo when the store succeeds; otherwise it is freed here and the class is
    // left with its list entry.
    if (!methods || hashtab_storeflags(methods, entry.sym, &mo->ob, k_owned) != 0)
        object_free(mo);
    return KIV_ERR_NONE;
}

// Collects the type codes and passes the entry on. Unlike read_types with its stop flag, the loop
// does not end at A_GIMME or A_CANT, so a caller giving fewer than seven codes must close them
// with 0.
t_kiv_err addmethod_va(t_kivclass *c, method m, const char *name, va_list ap)
{
    if (!c)
        return KIV_ERR_INVALID_PTR;
    if (!name)
        return KIV_ERR_INVALID_PTR;
    t_messlist entry;
    entry.sym = gensym(name);
    entry.fun = m;
    std::memset(entry.type, 0, sizeof entry.type);
    // A seventh code still fits the entry, but nothing past it is read.
    for (int i = 0; i < 7; ++i) {
        const int code = va_arg(ap, int);
        if (!code)
            break;
        entry.type[i] = static_cast<char>(code);
        if (i == 6)
            bug("class_addmethod: too many args!");
    }
    return addmethod_entry(c, entry);
}

// ---------------------------------------------------------------- registration helpers

// Marks an extension table (and every table stored in it) read-only.
t_atom_long readonly_walk_cb(t_hashtab_entry *e, void *);

// Marks the table, then goes through its entries with readonly_walk_cb, which calls back here for
// each table it finds, so nested tables are reached at any depth.
void readonly_walk(t_hashtab *t)
{
    if (!t)
        return;
    hashtab_readonly(t, 1);
    hashtab_funall(t, readonly_walk_cb, nullptr);
}

t_atom_long readonly_walk_cb(t_hashtab_entry *e, void *)
{
    // The flags are tested before the value is touched: an entry stored with other flags may hold
    // a symbol or a number cast to a pointer, which must not be treated as an object.
    if (e->flags != 0 || !e->value || object_isnogood(e->value))
        return 0;
    // A hash table is walked directly, any other object through its obex table if it has one.
    if (object_classname_compare(e->value, gensym("hashtab")))
        readonly_walk(reinterpret_cast<t_hashtab *>(e->value));
    else if (t_hashtab *ext = object_obex_get(e->value))
        readonly_walk(ext);
    return 0;
}

// Marks just the method object's own extension table, without going down into the tables inside it
// as readonly_walk does.
t_atom_long method_readonly_cb(t_hashtab_entry *e, void *)
{
    if (e->value)
        if (t_hashtab *ext = object_obex_get(e->value))
            hashtab_readonly(ext, 1);
    return 0;
}

// State of one walk over a class's attributes. Once done is set, the calls for the remaining
// attributes return at once.
struct StyleWalk {
    t_kivclass *c;
    bool done;
};

// Does two jobs for an attribute that has a style: lists its name under stylenames if it is a
// style attribute, and records its name under file if its style ends in "file".
t_atom_long style_walk_cb(t_hashtab_entry *e, void *arg)
{
    auto *w = static_cast<StyleWalk *>(arg);
    const t_objsyms &ss = objsyms();
    if (w->done || !e->value)
        return 0;
    if (!object_attr_get(e->value, ss.style))
        return 0;
    // The table serves as a set of names. The 1 is only a non-null marker, and k_plain keeps it
    // from being taken for an object.
    if (e->key != ss.style && e->key != ss.parentstyle && attribute_isstyleattr(e->value))
        if (t_hashtab *names = extra_subtable(w->c, ss.stylenames, 0, true))
            hashtab_storeflags(names, e->key, reinterpret_cast<t_object *>(1), k_plain);
    t_symbol *style = object_attr_getsym(e->value, ss.style);
    const size_t n = (style && style->name) ? std::strlen(style->name) : 0;
    // Compares the last four characters: "textfile" has n = 8 and is compared from index 4, so it
    // matches, while "filename" does not. The length test keeps the pointer inside shorter names.
    if (n >= 4 && std::strcmp(style->name + n - 4, "file") == 0) {
        class_extra_storeflags(w->c, ss.file, reinterpret_cast<t_object *>(e->key), k_plain);
        w->done = true;
    }
    return 0;
}

// Looks a name up in one namespace's class table, also without the file
// suffix of an external and, when asked, ignoring letter case.
t_kivclass *table_find(t_hashtab *table, t_symbol *name, bool casefree)
{
    t_object *v = nullptr;
    if (hashtab_lookup(table, name, &v) == 0)
        return reinterpret_cast<t_kivclass *>(v);

    // The suffix is cut from a copy, since the symbol's own text is shared by everyone holding it.
    // A name of more than 511 characters is shortened by the copy.
    char stripped[512];
    std::snprintf(stripped, sizeof stripped, "%s", name->name);
    objseam_loader_stripsuffix(stripped);
    const bool differs = std::strcmp(stripped, name->name) != 0;
    if (differs && hashtab_lookup(table, gensym(stripped), &v) == 0)
        return reinterpret_cast<t_kivclass *>(v);
    if (!casefree)
        return nullptr;

    // Reached only after both exact look-ups failed, because it has to compare against every key
    // of the table.
    t_atom_long count = 0;
    t_symbol **keys = nullptr;
    hashtab_getkeys(table, &count, &keys);
    t_kivclass *found = nullptr;
    // The full name is tried against all keys before the stripped one, so a match of the whole
    // name wins. The second pass is left out when stripping changed nothing.
    for (int pass = 0; pass < (differs ? 2 : 1) && !found; ++pass) {
        const char *want = pass == 0 ? name->name : stripped;
        for (t_atom_long i = 0; i < count; ++i)
            if (keys[i] && strcasecmp(keys[i]->name, want) == 0 && hashtab_lookup(table, keys[i], &v) == 0) {
                found = reinterpret_cast<t_kivclass *>(v);
                break;
            }
    }
    // The key array was allocated by hashtab_getkeys and is the caller's to free.
    if (keys && count)
        sysmem_freeptr(keys);
    return found;
}

// Never loads anything; a null namespace means nobox. Asking about a namespace not seen before
// creates its empty table.
t_kivclass *getifloaded(t_symbol *ns, t_symbol *name, bool casefree)
{
    if (!name || !s_namespaces.load(std::memory_order_acquire))
        return nullptr;
    t_hashtab *table = class_namespace_fromsym(ns ? ns : objsyms().nobox);
    return table ? table_find(table, name, casefree) : nullptr;
}

// The creator entry of the object-creation receiver for name, or null.
t_messlist *creator_entry(t_symbol *name)
{
    t_object *receiver = objseam_app_creation_receiver();
    return receiver ? getml(receiver, name) : nullptr;
}

// Looks among the registered classes first and loads a file only if that fails. In the test for
// built-in names a null namespace is treated like box, although the look-up itself takes it as
// nobox.
t_kivclass *findbyname(t_symbol *ns, t_symbol *name, bool casefree)
{
    if (!name)
        return nullptr;
    if (t_kivclass *c = getifloaded(ns, name, casefree))
        return c;
    const t_objsyms &ss = objsyms();
    // Patchers and the built-in boxes are made by the patcher layer, never
    // loaded from a file.
    if ((!ns || ns == ss.box) && (name == ss.patcher || name == ss.p || creator_entry(name)))
        return nullptr;
    // A successful load is not enough by itself: the class has to be registered under this name
    // and namespace, so the table is searched a second time and may still give null.
    if (objseam_loader_load(name) == 0)
        return getifloaded(ns, name, casefree);
    return nullptr;
}

// The "get<attr>" method of class_dumpout_wrap: reads the attribute and
// sends it out as a message named after it.
void dumpout_getter(t_object *x, t_symbol *sel, long, t_atom *)
{
    if (!sel || std::strncmp(sel->name, "get", 3) != 0)
        return;
    // Skips the prefix: "getcolor" reads the attribute color and sends its value out as the
    // message color.
    t_symbol *name = gensym(sel->name + 3);
    long ac = 0;
    t_atom *av = nullptr;
    object_attr_getvalueof(x, name, &ac, &av);
    // An object with its own dumpout method gets the value through that; otherwise it goes out
    // through object_obex_dumpout.
    if (method dump = zgetfn(x, objsyms().dumpout))
        dump(x, name, ac, av);
    else
        object_obex_dumpout(x, name, ac, av);
    // Only now, because the receivers read the atoms during the calls above.
    if (av && ac)
        sysmem_freeptr(av);
}

// Adds one getter to the class for each attribute that answers usercanget with a non-zero value;
// the others stay without a get message.
t_atom_long dumpout_wrap_cb(t_hashtab_entry *e, void *arg)
{
    auto *c = static_cast<t_kivclass *>(arg);
    if (!e->value || !object_method(e->value, objsyms().usercanget))
        return 0;
    // A local buffer will do, since class_addmethod turns the text into a symbol before it
    // returns.
    char sel[512];
    std::snprintf(sel, sizeof sel, "get%s", e->key->name);
    class_addmethod(c, kiv_fn<method>(dumpout_getter), sel, A_GIMME, 0);
    return 0;
}

// The method every box class answers to "sendbox": forwards a message to the
// object's box.
t_kiv_err sendbox(t_object *x, t_symbol *, long argc, t_atom *argv)
{
    t_object *box = nullptr;
    object_obex_lookup(x, objsyms().B, &box);
    if (!box || argc < 1 || !argv || argv[0].type != A_SYM || !argv[0].value.w_sym ||
        argv[0].value.w_sym == ps_)
        return KIV_ERR_GENERIC;
    // The first atom is the message and the rest are its arguments: "sendbox hidden 1" sends
    // hidden to the box with the single atom 1.
    return object_method_typed(box, argv[0].value.w_sym, argc - 1, argv + 1, nullptr);
}

} // namespace

// ---------------------------------------------------------------- internals

t_messlist *class_fastlookup(t_kivclass *c, t_symbol *sel)
{
    // A long list is searched through the table, and a miss there is final: the list is not
    // scanned as well. Until class_register has set c->methods every look-up scans. The entry
    // returned may therefore lie in a method object or in the message list.
    if (c->methods && c->count > CLASS_MESSLIST_SCANMAX) {
        t_object *v = nullptr;
        if (hashtab_lookup(c->methods, sel, &v) == 0 && v)
            return &reinterpret_cast<t_method_object *>(v)->messlist;
        return nullptr;
    }
    return messlist_scan(c, sel);
}

// A repeated call changes nothing and gives 0. The check and the store are separate steps, so the
// first call belongs to start-up, before other threads register classes.
long class_namespaces_init(void)
{
    if (s_namespaces.load(std::memory_order_acquire))
        return 0;
    t_hashtab *t = hashtab_new(0);
    if (!t)
        return -1;
    // Release pairs with the acquire loads elsewhere, so a thread that sees the pointer also sees
    // the finished table.
    s_namespaces.store(t, std::memory_order_release);
    return 0;
}

bool class_namespaces_ready(void)
{
    return s_namespaces.load(std::memory_order_acquire) != nullptr;
}

// The names used across the object code, looked up once on the first call; C++ lets one thread do
// the filling while others wait. Selectors can then be compared by pointer. Words reserved in C++
// have altered member names: lng for "long", new_ for "new" and name_space for "namespace".
const t_objsyms &objsyms(void)
{
    static const t_objsyms s = [] {
        t_objsyms y{};
        y.box = gensym("box");
        y.nobox = gensym("nobox");
        y.classname = gensym("classname");
        y.free = gensym("free");
        y.methods = gensym("methods");
        y.sticky_method = gensym("sticky_method");
        y.sticky_attr = gensym("sticky_attr");
        y.typedwrapper = gensym("typedwrapper");
        y.adornments = gensym("adornments");
        y.name_space = gensym("namespace");
        y.filevolume = gensym("filevolume");
        y.stylenames = gensym("stylenames");
        y.file = gensym("file");
        y.style = gensym("style");
        y.parentstyle = gensym("parentstyle");
        y.getvalueof = gensym("getvalueof");
        y.setvalueof = gensym("setvalueof");
        y.getvalueof_ext = gensym("getvalueof_ext");
        y.setvalueof_ext = gensym("setvalueof_ext");
        y.parameter_enable = gensym("parameter_enable");
        y.sendbox = gensym("sendbox");
        y.dumpout = gensym("dumpout");
        y.anything = gensym("anything");
        y.object_clone = gensym("object_clone");
        y.getname = gensym("getname");
        y.usercanget = gensym("usercanget");
        y.usercanset = gensym("usercanset");
        y.getmethod = gensym("getmethod");
        y.get = gensym("get");
        y.set = gensym("set");
        y.decorator = gensym("decorator");
        y.stdargs = gensym("stdargs");
        y.willfree = gensym("willfree");
        y.attr_modified = gensym("attr_modified");
        y.attributes = gensym("attributes");
        y.time = gensym("time");
        y.P = gensym("#P");
        y.B = gensym("#B");
        y.S = gensym("#S");
        y.X = gensym("#X");
        y.D = gensym("#D");
        y.fresh_B = gensym("##fresh_#B##");
        y.overridden = gensym("overridden");
        y.lng = gensym("long");
        y.patcher = gensym("patcher");
        y.p = gensym("p");
        y.new_ = gensym("new");
        y.notify = gensym("notify");
        y.glimra = gensym("glimra");
        y.list = gensym("list");
        y.getoverriddenprototype = gensym("getoverriddenprototype");
        y.appendatom = gensym("appendatom");
        y.attr_added = gensym("attr_added");
        y.obex_container = gensym("obex_container");
        y.method_object = gensym("method_object");
        y.object_reference = gensym("object_reference");
        y.all = gensym("all");
        y.getmesslist = gensym("getmesslist");
        y.setmesslist = gensym("setmesslist");
        y.setname = gensym("setname");
        return y;
    }();
    return s;
}

// ---------------------------------------------------------------- creation and methods

t_kivclass *class_new(const char *name, method mnew, method mfree, long size, method mmenu, short type, ...)
{
    if (!name)
        return nullptr;
    t_symbol *sym = gensym(name);
    auto *c = static_cast<t_kivclass *>(sysmem_newptrclear(sizeof(t_kivclass)));
    if (!c)
        return nullptr;
    c->name = sym;
    c->filename = sym;
    c->free = mfree;
    c->size = size;
    c->menu = mmenu;

    // Both blocks are requested before either is used, so a single failure path can give back
    // whatever was obtained.
    auto *newmess = static_cast<t_messlist *>(sysmem_newptrclear(sizeof(t_messlist)));
    auto *list = static_cast<t_messlist *>(sysmem_newptrclear(3 * sizeof(t_messlist)));
    if (!newmess || !list) {
        if (newmess)
            sysmem_freeptr(newmess);
        if (list)
            sysmem_freeptr(list);
        post("class_new: could not allocate messlist handle");
        sysmem_freeptr(c);
        return nullptr;
    }
    newmess->sym = sym;
    newmess->fun = mnew;
    va_list ap;
    va_start(ap, type);
    // At most six codes are taken, so the last two type bytes stay 0.
    read_types(newmess->type, type, ap, 6, true);
    va_end(ap);
    newmess->type[7] = 0;
    c->newmess = newmess;

    // The starting list has three entries: the class record with the magic number, the classname
    // method, and a terminator that is already zero from the allocation. Objects point at the
    // second entry, so these positions must not change.
    list[0].sym = reinterpret_cast<t_symbol *>(c);
    list[0].fun = nullptr;
    set_magic(&list[0]);
    list[1].sym = objsyms().classname;
    list[1].fun = kiv_fn<method>(object_classname);
    list[1].type[0] = A_CANT;
    c->messlist = list;
    c->count = 3;
    return c;
}

t_kiv_err class_free(t_kivclass *c)
{
    if (!c)
        return KIV_ERR_INVALID_PTR;
    // Comes first because the record is kept under the address of c, which may be reused as soon
    // as c is freed.
    messlist_release(c);
    if (c->messlist)
        sysmem_freeptr(c->messlist);
    if (c->attributes) {
        // Raised before the table goes, so that holders of attribute pointers can notice the
        // change.
        s_attributes_generation.fetch_add(1, std::memory_order_acq_rel);
        object_free(c->attributes);
    }
    // Takes the methods table along, which is stored in here as an owned entry; c->methods is only
    // a second pointer to it and is not freed separately.
    if (c->extra)
        object_free(c->extra);
    if (c->newmess)
        sysmem_freeptr(c->newmess);
    sysmem_freeptr(c);
    return KIV_ERR_NONE;
}

t_kiv_err class_addmethod(t_kivclass *c, method m, const char *name, ...)
{
    va_list ap;
    va_start(ap, name);
    const t_kiv_err r = addmethod_va(c, m, name, ap);
    va_end(ap);
    return r;
}

t_kiv_err class_replacemethod(t_kivclass *c, method m, const char *name, ...)
{
    if (!c)
        return KIV_ERR_INVALID_PTR;
    // Opens the list so that its entry is replaced along with the table's. closed is either 0 or
    // the flag bit, so the OR at the end restores the flag only where it was set.
    const t_atom_long closed = c->flags & CLASS_FLAG_MESSLIST_CLOSED;
    c->flags &= ~CLASS_FLAG_MESSLIST_CLOSED;
    va_list ap;
    va_start(ap, name);
    const t_kiv_err r = addmethod_va(c, m, name, ap);
    va_end(ap);
    c->flags |= closed;
    return r;
}

t_kiv_err class_addtypedwrapper(t_kivclass *c, method m, const char *name, ...)
{
    if (!c || !name)
        return KIV_ERR_INVALID_PTR;
    auto *entry = static_cast<t_messlist *>(sysmem_newptrclear(sizeof(t_messlist)));
    if (!entry)
        return KIV_ERR_OUT_OF_MEM;
    entry->sym = gensym(name);
    entry->fun = m;
    va_list ap;
    va_start(ap, name);
    // read_types takes the first code separately from the rest. If it is 0 the type list is empty
    // and nothing more is read.
    const int first = va_arg(ap, int);
    read_types(entry->type, first, ap, 7, false);
    va_end(ap);
    entry->type[7] = 0;
    t_hashtab *t = extra_subtable(c, objsyms().typedwrapper, 0, false);
    // k_memblock because the entry is a bare memory block and not an object. Once stored it
    // belongs to the table.
    if (!t || hashtab_storeflags(t, entry->sym, reinterpret_cast<t_object *>(entry), k_memblock) != 0) {
        sysmem_freeptr(entry);
        return KIV_ERR_GENERIC;
    }
    return KIV_ERR_NONE;
}

t_messlist *class_typedwrapper_get(t_kivclass *c, t_symbol *s)
{
    if (!c || !s)
        return nullptr;
    t_hashtab *t = extra_table(c, objsyms().typedwrapper);
    t_object *v = nullptr;
    if (!t || hashtab_lookup(t, s, &v) != 0)
        return nullptr;
    return reinterpret_cast<t_messlist *>(v);
}

t_kiv_err class_addattr(t_kivclass *c, t_object *attr)
{
    if (!c || !attr)
        return KIV_ERR_INVALID_PTR;
    // The attribute tells its own name, which becomes its key, so something that does not answer
    // getname can't be added.
    auto *name = static_cast<t_symbol *>(object_method(attr, objsyms().getname));
    if (!name)
        return KIV_ERR_INVALID_PTR;
    if (!c->attributes) {
        c->attributes = hashtab_new(CLASS_TABLE_SLOTS);
        if (!c->attributes)
            return KIV_ERR_GENERIC;
        hashtab_readonly(c->attributes, 1);
    }
    // Applies the values class_sticky has stored under sticky_attr, so those must be set before
    // the attributes they are meant for are added.
    if (t_hashtab *sticky = extra_table(c, objsyms().sticky_attr))
        object_attrhash_apply(attr, sticky);
    // Storing may free an attribute of the same name: records holding it
    // must see the change before it is gone.
    s_attributes_generation.fetch_add(1, std::memory_order_acq_rel);
    return hashtab_storeflags(c->attributes, name, attr, k_owned) == 0 ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

uint64_t class_attributes_generation(void)
{
    return s_attributes_generation.load(std::memory_order_acquire);
}

t_object *class_attr_get(t_kivclass *c, t_symbol *attrname)
{
    t_object *v = nullptr;
    if (!c || !attrname || !c->attributes || hashtab_lookup(c->attributes, attrname, &v) != 0)
        return nullptr;
    return v;
}

t_kiv_err class_addadornment(t_kivclass *c, t_object *adornment)
{
    if (!c || !adornment)
        return KIV_ERR_INVALID_PTR;
    t_hashtab *t = extra_subtable(c, objsyms().adornments, 0, false);
    if (!t)
        return KIV_ERR_GENERIC;
    // Keyed by the class name of the adornment, so a class holds at most one adornment of each
    // kind.
    return hashtab_store(t, object_classname(adornment), adornment);
}

t_object *class_adornment_get(t_kivclass *c, t_symbol *classname)
{
    if (!c || !classname)
        return nullptr;
    t_hashtab *t = extra_table(c, objsyms().adornments);
    t_object *v = nullptr;
    if (!t || hashtab_lookup(t, classname, &v) != 0)
        return nullptr;
    return v;
}

// Stores a value that later additions pick up: under sticky_method it is applied to each new
// method object, under sticky_attr to each new attribute. Those added earlier are not changed.
t_kiv_err class_sticky(t_kivclass *c, t_symbol *kind, t_symbol *name, t_object *value)
{
    if (!c || !kind || !name || !value)
        return KIV_ERR_INVALID_PTR;
    t_hashtab *t = extra_subtable(c, kind, 0, true);
    if (!t)
        return KIV_ERR_GENERIC;
    return hashtab_store(t, name, value);
}

t_kiv_err class_sticky_clear(t_kivclass *c, t_symbol *kind, t_symbol *name)
{
    if (!c || !kind)
        return KIV_ERR_INVALID_PTR;
    // A null name or "all" removes the whole table of that kind; the next class_sticky makes a
    // fresh one. Any other name removes one value. Clearing a kind that was never set gives an
    // error code.
    if (!name || name == objsyms().all)
        return c->extra ? hashtab_delete(c->extra, kind) : t_kiv_err{KIV_ERR_GENERIC};
    t_hashtab *t = extra_table(c, kind);
    return t ? hashtab_delete(t, name) : t_kiv_err{KIV_ERR_GENERIC};
}

// Stores the value as owned, so it must be an object the table may free. Symbols, numbers and
// other pointers go through class_extra_storeflags with flags that say so.
t_kiv_err class_extra_store(t_kivclass *c, t_symbol *key, t_object *value)
{
    return class_extra_storeflags(c, key, value, k_owned);
}

t_kiv_err class_extra_storeflags(t_kivclass *c, t_symbol *key, t_object *value, t_atom_long flags)
{
    if (!c || !key)
        return KIV_ERR_INVALID_PTR;
    if (!extra_make(c))
        return KIV_ERR_GENERIC;
    return hashtab_storeflags(c->extra, key, value, flags);
}

// Gives null for a missing key, so a stored 0 can't be told from no entry at all.
void *class_extra_lookup(t_kivclass *c, t_symbol *key)
{
    t_object *v = nullptr;
    if (!c || !key || !c->extra)
        return nullptr;
    hashtab_lookup(c->extra, key, &v);
    return v;
}

void class_obexoffset_set(t_kivclass *c, t_atom_long offset)
{
    if (c)
        c->obexoffset = offset;
}

t_atom_long class_obexoffset_get(t_kivclass *c)
{
    return c ? c->obexoffset : 0;
}

t_kiv_err class_set_ui(t_kivclass *c)
{
    if (!c)
        return KIV_ERR_INVALID_PTR;
    c->flags |= CLASS_FLAG_UI;
    return KIV_ERR_NONE;
}

long class_is_ui(t_kivclass *c)
{
    return (c && (c->flags & CLASS_FLAG_UI)) ? 1 : 0;
}

t_kiv_err class_set_multitouch(t_kivclass *c)
{
    if (!c)
        return KIV_ERR_INVALID_PTR;
    c->flags |= CLASS_FLAG_MULTITOUCH;
    return KIV_ERR_NONE;
}

long class_is_multitouch(t_kivclass *c)
{
    return (c && (c->flags & CLASS_FLAG_MULTITOUCH)) ? 1 : 0;
}

// For a box class this is false until class_register has set the flag, near its end.
long class_is_box(t_kivclass *c)
{
    return (c && (c->flags & CLASS_FLAG_BOX)) ? 1 : 0;
}

t_kiv_err class_setpath(t_kivclass *c, short path)
{
    if (!c)
        return KIV_ERR_GENERIC;
    // The number itself is stored in the pointer. Widening through intptr_t keeps the sign, so -1
    // comes back as -1 when class_getpath narrows it to short.
    return class_extra_storeflags(c, objsyms().filevolume,
                                  reinterpret_cast<t_object *>(static_cast<intptr_t>(path)), k_plain);
}

short class_getpath(t_kivclass *c)
{
    return static_cast<short>(reinterpret_cast<intptr_t>(class_extra_lookup(c, objsyms().filevolume)));
}

t_symbol *class_nameget(t_kivclass *c)
{
    return c ? c->name : nullptr;
}

// Never null: a selector without a method gives method_false, which is what callers have to
// compare with, as class_register does. free is answered before the look-up, so a method added
// under that name is not returned here.
method class_method(t_kivclass *c, t_symbol *sel)
{
    if (!c || !c->messlist)
        return kiv_fn<method>(method_false);
    if (sel == objsyms().free)
        return kiv_fn<method>(object_free);
    t_messlist *m = class_fastlookup(c, sel);
    return (m && m->fun) ? m->fun : kiv_fn<method>(method_false);
}

// Unlike class_method, this gives null for a selector the class lacks; the non-method entry is
// only for a null class or one without a message list.
t_messlist *class_mess(t_kivclass *c, t_symbol *sel)
{
    if (!c || !c->messlist)
        return &g_mess_nonmethod;
    if (sel == objsyms().free)
        return &g_mess_free;
    return class_fastlookup(c, sel);
}

// Works only once c->methods is set, so it gives null for every selector of a class that is not
// yet registered.
t_object *class_getmethod_object(t_kivclass *c, t_symbol *sel)
{
    t_object *v = nullptr;
    if (!c || !c->methods || hashtab_lookup(c->methods, sel, &v) != 0)
        return nullptr;
    return v;
}

// Splits an attribute message into attribute and direction: "getcolor" finds color and its getter,
// "color" finds the same attribute and its setter. Both out parameters may be null; they are
// cleared first, so they stay null and 0 when nothing is found.
method class_attr_method(t_kivclass *c, t_symbol *sel, t_object **attr, long *isget)
{
    if (attr)
        *attr = nullptr;
    if (isget)
        *isget = 0;
    if (!c || !sel || !c->attributes)
        return nullptr;
    const t_objsyms &ss = objsyms();
    t_object *a = nullptr;
    long get = 0;
    if (std::strncmp(sel->name, "get", 3) == 0) {
        get = 1;
        a = class_attr_get(c, gensym(sel->name + 3));
    } else {
        a = class_attr_get(c, sel);
    }
    if (!a)
        return nullptr;
    if (attr)
        *attr = a;
    if (isget)
        *isget = get;
    return kiv_fn<method>(object_method(a, ss.getmethod, get ? ss.get : ss.set));
}

t_kiv_err class_dumpout_wrap(t_kivclass *c)
{
    if (!c || !c->attributes)
        return KIV_ERR_GENERIC;
    // Covers the attributes present now, so this has to be called after they have been added.
    hashtab_funall(c->attributes, dumpout_wrap_cb, c);
    return KIV_ERR_NONE;
}

// ---------------------------------------------------------------- registration and lookup

t_kiv_err class_register(t_symbol *name_space, t_kivclass *c)
{
    if (!c)
        return KIV_ERR_INVALID_PTR;
    if (!class_namespaces_ready())
        return KIV_ERR_GENERIC;
    const t_objsyms &ss = objsyms();
    if (!name_space)
        name_space = ss.nobox;
    const bool box = name_space == ss.box;

    if (box) {
        const method f = kiv_fn<method>(method_false);
        // A box class that can both give and take its value becomes a parameter class, unless it
        // already has a parameter_enable attribute. Missing methods show up as method_false, hence
        // the comparison with f.
        if (class_method(c, ss.getvalueof) != f && class_method(c, ss.setvalueof) != f &&
            !class_attr_get(c, ss.parameter_enable)) {
            c->flags |= CLASS_FLAG_PARAMETER;
            objseam_parameters_class_init(c);
        }
        // When the creation receiver has an entry of the same name, its argument types replace
        // those given to class_new, copied up to and including the closing 0.
        if (t_messlist *creator = creator_entry(c->name); creator && c->newmess) {
            for (int i = 0; i < 7; ++i) {
                c->newmess->type[i] = creator->type[i];
                if (!creator->type[i])
                    break;
            }
            c->newmess->type[7] = 0;
        }
    }

    if (c->attributes) {
        hashtab_readonly(c->attributes, 1);
        if (obex_bootstrap_state() >= 2) {
            hashtab_funall(c->attributes, readonly_walk_cb, nullptr);
            objseam_patcher_buildprototype(c);
            if (box) {
                StyleWalk w{c, false};
                hashtab_funall(c->attributes, style_walk_cb, &w);
            }
        }
    }

    // Lookups switch to the methods table once the list is long, so the table
    // must hold every method: those added before method objects existed get
    // theirs now. Without method objects the list is always scanned.
    if (method_object_class() && c->messlist) {
        if (t_hashtab *methods = extra_subtable(c, ss.methods, CLASS_TABLE_SLOTS, false)) {
            // Starts after the class record in entry 0. Selectors that have a method object are
            // skipped, so the attributes on those objects are kept.
            for (t_messlist *m = c->messlist + 1; m->sym; ++m) {
                if (methods_lookup(c, m->sym))
                    continue;
                t_method_object *mo = method_object_new_messlist(m);
                if (mo && hashtab_storeflags(methods, m->sym, &mo->ob, k_owned) != 0)
                    object_free(mo);
            }
        }
    }
    if (c->extra) {
        hashtab_readonly(c->extra, 1);
        // Setting c->methods is what lets class_fastlookup use the table, so it must come after
        // the loop above has filled it.
        if (t_hashtab *methods = extra_table(c, ss.methods)) {
            hashtab_readonly(methods, 1);
            c->methods = methods;
            hashtab_funall(methods, method_readonly_cb, nullptr);
        }
    }

    if (!box)
        return class_doregister(name_space, c);

    // Only box classes get here. They are not filed by a direct call to class_doregister; the
    // installer below takes over, and by then the flag and the sendbox method are in place.
    c->flags |= CLASS_FLAG_BOX;
    class_addmethod(c, kiv_fn<method>(sendbox), "sendbox", A_GIMME, 0);
    // The methods table may have been made by sendbox itself.
    if (!c->methods)
        c->methods = extra_table(c, ss.methods);
    objseam_install_box_class_register(c);
    return KIV_ERR_NONE;
}

t_kiv_err class_doregister(t_symbol *name_space, t_kivclass *c)
{
    if (!c)
        return KIV_ERR_INVALID_PTR;
    const t_objsyms &ss = objsyms();
    if (!name_space)
        name_space = ss.nobox;
    if (g_kiv_debug) {
        post("registering class %s in %s", c->name->name, name_space->name);
        if (c->attributes)
            hashtab_print(c->attributes);
    }
    t_hashtab *table = class_namespace_fromsym(name_space);
    if (!table)
        return KIV_ERR_GENERIC;
    // The first registration of a name in a namespace stands; a second one is refused and changes
    // nothing in the table.
    t_object *v = nullptr;
    if (hashtab_lookup(table, c->name, &v) == 0)
        return KIV_ERR_DUPLICATE;
    // Stored as plain because a class record is not an object; the table only refers to it.
    if (hashtab_storeflags(table, c->name, reinterpret_cast<t_object *>(c), k_plain) != 0)
        return KIV_ERR_GENERIC;

    // An alias shares the extra table of the class it was copied from, so writing the namespace or
    // path here would overwrite those of the original.
    if (!(c->flags & CLASS_FLAG_ALIAS)) {
        if (auto *old = static_cast<t_symbol *>(class_extra_lookup(c, ss.name_space))) {
            post("warning duplicate class registration for %s (was %s, registering %s)", c->name->name,
                 old->name, name_space->name);
            hashtab_chuckkey(c->extra, ss.name_space);
        }
        class_extra_storeflags(c, ss.name_space, reinterpret_cast<t_object *>(name_space), k_plain);
        // A path of 0 is not recorded, and classname_isexternal later takes its absence to mean
        // that the class is not external.
        if (const short path = objseam_install_loadingpath())
            class_setpath(c, path);
    }
    if (name_space == ss.box)
        objseam_docs_request_classinfo(c->name);
    return KIV_ERR_NONE;
}

t_kiv_err class_alias(t_kivclass *c, t_symbol *aliasname)
{
    if (!c || !aliasname)
        return KIV_ERR_GENERIC;
    auto *copy = static_cast<t_kivclass *>(sysmem_newptr(sizeof(t_kivclass)));
    if (!copy)
        return KIV_ERR_GENERIC;
    // A shallow copy: the message list, attributes and extra table are shared with the original.
    // That is why a failed registration frees only the record itself.
    std::memcpy(copy, c, sizeof *copy);
    copy->name = aliasname;
    copy->flags |= CLASS_FLAG_ALIAS;
    const t_objsyms &ss = objsyms();
    const t_kiv_err r = class_doregister(class_is_box(c) ? ss.box : ss.nobox, copy);
    if (r != KIV_ERR_NONE)
        sysmem_freeptr(copy); // nothing refers to a copy that was not registered
    return r;
}

t_kiv_err class_copy(t_symbol *src_ns, t_symbol *src_name, t_symbol *dst_ns, t_symbol *dst_name)
{
    // This may load the source class from a file if it is not registered yet.
    t_kivclass *src = class_findbyname(src_ns, src_name);
    if (!src)
        return KIV_ERR_GENERIC;
    auto *copy = static_cast<t_kivclass *>(sysmem_newptr(sizeof(t_kivclass)));
    if (!copy)
        return KIV_ERR_GENERIC;
    std::memcpy(copy, src, sizeof *copy);
    // The copy is registered without the box flag and gets it back afterwards if the source had
    // it.
    copy->flags = (copy->flags & ~static_cast<t_atom_long>(CLASS_FLAG_BOX)) | CLASS_FLAG_ALIAS;
    copy->name = dst_name ? dst_name : src_name;
    // The namespace is the one given, else that of the source, and nobox when both are null.
    // class_alias instead chooses between box and nobox by the class's flag.
    const t_kiv_err r = class_doregister(dst_ns ? dst_ns : src_ns, copy);
    if (r != KIV_ERR_NONE) {
        sysmem_freeptr(copy);
        return r;
    }
    if (src->flags & CLASS_FLAG_BOX)
        copy->flags |= CLASS_FLAG_BOX;
    return r;
}

t_kivclass *class_findbyname(t_symbol *name_space, t_symbol *name)
{
    return findbyname(name_space, name, false);
}

t_kivclass *class_findbyname_casefree(t_symbol *name_space, t_symbol *name)
{
    return findbyname(name_space, name, true);
}

t_kivclass *class_getifloaded(t_symbol *name_space, t_symbol *name)
{
    return getifloaded(name_space, name, false);
}

t_kivclass *class_getifloaded_casefree(t_symbol *name_space, t_symbol *name)
{
    return getifloaded(name_space, name, true);
}

long classname_isexternal(t_symbol *name)
{
    t_kivclass *c = class_getifloaded(objsyms().box, name);
    // Looks only among registered box classes and loads nothing, so an external that has not been
    // loaded yet gives 0.
    return (c && class_getpath(c) != 0) ? 1 : 0;
}

t_hashtab *class_namespace_fromsym(t_symbol *name_space)
{
    t_hashtab *all = s_namespaces.load(std::memory_order_acquire);
    if (!all || !name_space)
        return nullptr;
    // The usual case, an existing table, is answered without taking the mutex.
    t_object *v = nullptr;
    if (hashtab_lookup(all, name_space, &v) == 0)
        return reinterpret_cast<t_hashtab *>(v);
    std::lock_guard<std::mutex> hold(s_namespace_make);
    // Looked up again under the mutex: if two threads both missed above, the one that enters
    // second finds the table the first has just stored and does not make another.
    if (hashtab_lookup(all, name_space, &v) == 0)
        return reinterpret_cast<t_hashtab *>(v);
    t_hashtab *t = hashtab_new(0);
    if (!t)
        return nullptr;
    if (hashtab_storeflags(all, name_space, reinterpret_cast<t_object *>(t), k_owned) != 0) {
        object_free(t);
        return nullptr;
    }
    return t;
}

t_kiv_err class_namespace_getclassnames(t_symbol *name_space, long *count, t_symbol ***names)
{
    if (!count || !names)
        return KIV_ERR_INVALID_PTR;
    *count = 0;
    *names = nullptr;
    t_hashtab *t = class_namespace_fromsym(name_space ? name_space : objsyms().nobox);
    if (!t)
        return KIV_ERR_GENERIC;
    t_atom_long n = 0;
    // The array made by hashtab_getkeys passes to the caller, who frees it. Both results were set
    // to 0 and null beforehand, so they are defined even when this fails.
    const t_kiv_err r = hashtab_getkeys(t, &n, names);
    *count = static_cast<long>(n);
    return r;
}

t_symbol *class_namespace(t_kivclass *c)
{
    // Reads what class_doregister recorded, so an alias reports the namespace of its original. A
    // null or unregistered class gives the empty symbol, never null.
    auto *s = static_cast<t_symbol *>(class_extra_lookup(c, objsyms().name_space));
    return s ? s : ps_;
}

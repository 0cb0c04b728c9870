/*
 * Finds the documentation dictionary of a class and the page name an object's reference is filed
 * under. Every dictionary lookup ends in one replaceable source function, which by default reads
 * the shipped pages. object_refpage_init makes a single provider object and then hands function
 * tables to the patcher model, the object kernel and completion, so those reach this code without
 * calling it by name. While the provider exists, newly registered classes are queued and looked up
 * in small deferred batches. The provider also watches the database listener and empties its own
 * cache on an update.
 */
#include "docs/reference/refpage.h"

#include "docs/reference/classref.h"
#include "docs/reference/refpage_files.h"
#include "kernel/object/seams.h"
#include "kiv.h"
#include "model/patcher/docs_seams.h"
#include "model/periphery/autocompletion.h"
#include "kernel/seams/seam_table.h"

#include <cstdio>
#include <deque>
#include <cstring>

namespace
{

// Casts through a plain function pointer, so functions of differing signatures can all be stored
// as a method; whoever calls the result must pass the arguments the real function takes.
template <class F> method meth(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The object header has to stay the first member, because the kernel handles the provider through
// a t_object pointer.
struct t_classinfo_provider {
    t_object ob;
    t_hashtab *cache;
    t_object *listener;
    // What a documentation source would keep: object, list, list, object,
    // list, list, object, object. Nothing fills them here; invalidation
    // empties whatever a later source put in.
    t_object *slot1;
    t_linklist *slot2, *slot3;
    t_object *slot4;
    t_linklist *slot5, *slot6;
    t_object *slot7, *slot8;
};

// Outlives the provider: after object_refpage_free, a second init finds the class registered and
// only makes a new instance.
t_kivclass *s_class = nullptr;
t_classinfo_provider *s_provider = nullptr;
t_symbol *s_refpage_sourcepath = nullptr;
t_symbol *s_refpage_destinationpath = nullptr;
t_symbol *s_refpage_testpath = nullptr;
// The pages that ship with the program, until a suite gives its own.
t_refpage_classinfo_source s_source = refpage_files_classinfo;

// Symbols are unique per string, so keeping them here lets names be compared by pointer. A null
// movie means the set has not been filled yet.
struct t_premade {
    t_symbol *movie, *grab, *record, *mcwrappermethod, *snapshot;
} s_ps{};

// Takes the pointer by reference to null the caller's field, so invalidating twice finds nothing
// left to drop.
void chuck(t_linklist *&l)
{
    if (l)
        linklist_chuck(l);
    l = nullptr;
}

void release(t_object *&o)
{
    if (o)
        object_free(o);
    o = nullptr;
}

void provider_invalidate(t_classinfo_provider *x)
{
    // The slots are dropped only while the cache exists, which is why provider_free calls this
    // before it frees the cache.
    if (!x->cache)
        return;
    hashtab_clear(x->cache);
    chuck(x->slot2);
    chuck(x->slot3);
    release(x->slot1);
    chuck(x->slot5);
    chuck(x->slot6);
    release(x->slot4);
    release(x->slot7);
    release(x->slot8);
}

void provider_deferred_invalidate(t_classinfo_provider *x, t_symbol *, long, t_atom *)
{
    provider_invalidate(x);
}

// Attaches at most once. When the database has no listener yet, the field stays null and the
// provider works without notifications.
void provider_setup_db_listener(t_classinfo_provider *x)
{
    if (x->listener)
        return;
    if (auto *l = static_cast<t_object *>(kivdb_getlistener())) {
        x->listener = l;
        object_attach_byptr_register(&x->ob, l, sym("nobox"));
    }
}

t_kiv_err provider_notify(t_classinfo_provider *x, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    if (msg == sym("free")) {
        object_detach_byptr(&x->ob, static_cast<t_object *>(sender));
        // Forgetting the listener here keeps provider_free from detaching from an object that is
        // already gone.
        if (sender == x->listener)
            x->listener = nullptr;
    } else if (msg == sym("update") && !data) {
        // Only an update without data empties the cache, and it does so deferred, not inside the
        // sender's notification.
        defer(x, meth(provider_deferred_invalidate), nullptr, 0, nullptr);
    }
    return 0;
}

void *provider_new(void)
{
    auto *x = static_cast<t_classinfo_provider *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->cache = hashtab_new(0);
    provider_setup_db_listener(x);
    return x;
}

void provider_free(t_classinfo_provider *x)
{
    // Detach comes first, so no notification can reach the provider while its cache is being taken
    // down.
    if (x->listener)
        object_detach_byptr(&x->ob, x->listener);
    x->listener = nullptr;
    provider_invalidate(x);
    if (x->cache)
        object_free(x->cache);
    x->cache = nullptr;
}

// The object's own page name, written by its "refpagename"; false when it
// has none or writes nothing.
bool ask_refpagename(t_object *obj, char *buffer)
{
    if (!obj)
        return false;
    method m = zgetfn(obj, sym("refpagename"));
    if (!m)
        return false;
    // Emptied before the call, so a method that writes nothing leaves a string whose first
    // character is zero; callers test for that.
    buffer[0] = 0;
    m(obj, buffer);
    // The method is given no size, so every buffer passed in must hold REFPAGE_NAME_MAX
    // characters; the last one is forced to end the string.
    buffer[REFPAGE_NAME_MAX - 1] = 0;
    return true;
}

bool begins(const char *s, const char *prefix)
{
    return strncmp(s, prefix, strlen(prefix)) == 0;
}

// The seam the patcher model reads page and help names through.
t_kiv_err seam_getrefpagefilename(t_object *obj, char *name, long size)
{
    // A full-size buffer takes the name first, since the caller's may be smaller; snprintf then
    // cuts it to size.
    char buffer[REFPAGE_NAME_MAX] = "";
    object_getrefpagefilename(obj, buffer);
    if (!buffer[0])
        return -1;
    snprintf(name, size_t(size), "%s", buffer);
    return 0;
}

// No help names are kept: the name and the tab stay empty.
void seam_gethelpfilename(t_object *obj, char *name, long)
{
    object_gethelpfilename(obj, name);
}

void seam_gethelpfiletab(t_object *obj, char *tab, long size)
{
    snprintf(tab, size_t(size), "%s", object_gethelpfiletab(obj)->name);
}

// The browser window made on a search; 0 when one showed.
t_kiv_err seam_unibrowser_search(t_symbol *search)
{
    if (!class_findbyname(sym("nobox"), sym("unibrowser")))
        return -1;
    t_atom a;
    atom_setsym(&a, search);
    object_new_typed(sym("nobox"), sym("unibrowser"), 1, &a);
    return 0;
}

// The entries are matched by position, so their order must follow the fields of
// t_patcher_docs_services.
const t_patcher_docs_services s_docs_services = {
    seam_gethelpfilename,
    seam_gethelpfiletab,
    seam_getrefpagefilename,
    object_refpage_objname2objname,
    seam_unibrowser_search,
    classref_show,
    object_refpage_get_class_info_fromclassname_ex,
    object_refpage_get_fallback_dictionary_item,
    refpage_files_openhelp,
};

// A class registered in "box" has its reference information looked up
// once the program is idle, so that the first box menu or clue of it finds
// it cached. The classes wait in one list that a single low-priority entry
// works through a few at a time: an entry for each of the hundreds of
// classes the start-up registers kept everything else deferred behind them.
std::deque<t_symbol *> s_pending_classinfo;
// Set while a deferred classinfo_lookup is waiting, so a burst of registrations adds names to the
// list but not further entries.
bool s_classinfo_queued = false;
// With 40 classes waiting, three passes handle 16, 16 and 8, and other deferred work can run
// between them.
constexpr size_t k_classinfo_batch = 16;

void classinfo_lookup(t_classinfo_provider *x, t_symbol *, long, t_atom *)
{
    s_classinfo_queued = false;
    for (size_t n = 0; n < k_classinfo_batch && !s_pending_classinfo.empty(); n++) {
        t_symbol *classname = s_pending_classinfo.front();
        s_pending_classinfo.pop_front();
        // The answer is dropped on purpose: the shipped source keeps each result, including a null
        // for a class without a page, so later requests skip the file search.
        object_refpage_get_class_info_fromclassname(classname);
    }
    if (!s_pending_classinfo.empty() && x) {
        s_classinfo_queued = true;
        defer_low(&x->ob, meth(classinfo_lookup), nullptr, 0, nullptr);
    }
}

// Called for a class name on registration. Names arriving while there is no provider are ignored
// and get looked up when first asked for.
const t_objseam_docs s_objseam_docs = {
    [](t_symbol *classname) {
        if (!s_provider || !classname)
            return;
        s_pending_classinfo.push_back(classname);
        if (!s_classinfo_queued) {
            s_classinfo_queued = true;
            defer_low(&s_provider->ob, meth(classinfo_lookup), nullptr, 0, nullptr);
        }
    },
};

} // namespace

void object_refpage_init(void)
{
    if (s_provider)
        return;
    if (!s_class) {
        s_class = class_new("classinfo_provider", meth(provider_new), meth(provider_free),
                            long(sizeof(t_classinfo_provider)), nullptr, 0);
        class_addmethod(s_class, meth(provider_notify), "notify", A_CANT, 0);
        class_register(sym("nobox"), s_class);
    }
    s_ps.movie = sym("vzt.qt.movie");
    s_ps.grab = sym("vzt.qt.grab");
    s_ps.record = sym("vzt.qt.record");
    s_ps.mcwrappermethod = sym("mcwrappermethod");
    s_ps.snapshot = sym("snapshot");
    // Made before the tables are handed out, because the registration hook needs it as the owner
    // of its deferred call.
    s_provider = static_cast<t_classinfo_provider *>(object_new(sym("nobox"), sym("classinfo_provider")));
    patcher_docs_services_set(&s_docs_services);
    objseam_set_docs(&s_objseam_docs);
    // What an object box's completion says of a class.
    seam_table_join<t_autocomplete_services>(
        [](t_autocomplete_services &s) { s.classdoc = object_refpage_get_class_info_fromclassname; });
}

void object_refpage_free(void)
{
    // Resetting the flag along with the list matters: if it stayed set, no registration after a
    // new init would queue a lookup.
    s_pending_classinfo.clear();
    s_classinfo_queued = false;
    if (s_provider)
        object_free(&s_provider->ob);
    s_provider = nullptr;
    patcher_docs_services_set(nullptr);
    objseam_set_docs(nullptr);
    // Frees the dictionaries of the shipped pages, so pointers handed out by earlier lookups are
    // invalid from here on.
    refpage_files_forget();
    if (t_object *kiv = sym("kiv")->thing; kiv && zgetfn(kiv, sym("killjargon")))
        object_method(kiv, sym("killjargon"));
}

// Reaches only the provider's cache; pages already read by the shipped source stay until
// refpage_files_forget.
void object_refpage_invalidate_cache(void)
{
    if (s_provider)
        provider_invalidate(s_provider);
}

void object_refpage_setsourcepath(t_symbol *path)
{
    s_refpage_sourcepath = path;
}
void object_refpage_setdestinationpath(t_symbol *path)
{
    s_refpage_destinationpath = path;
}
void object_refpage_settestpath(t_symbol *path)
{
    s_refpage_testpath = path;
}
t_symbol *object_refpage_getsourcepath(void)
{
    return s_refpage_sourcepath;
}
t_symbol *object_refpage_getdestinationpath(void)
{
    return s_refpage_destinationpath;
}
t_symbol *object_refpage_gettestpath(void)
{
    return s_refpage_testpath;
}

// A class without a shipped page is undocumented, and each consumer shows
// its own empty state for it.
t_dictionary *object_refpage_get_class_info_fromclassname(t_symbol *classname)
{
    return object_refpage_get_class_info_fromclassname_ex(sym("box"), classname);
}
// A null namespace means "box"; no source or no class name gives null. The source owns the
// dictionary, so callers must not free it.
t_dictionary *object_refpage_get_class_info_fromclassname_ex(t_symbol *name_space, t_symbol *classname)
{
    return s_source && classname ? s_source(name_space ? name_space : sym("box"), classname) : nullptr;
}
t_dictionary *object_refpage_get_class_info(t_kivclass *c)
{
    return c ? object_refpage_get_class_info_fromclassname_ex(class_namespace(c), class_nameget(c)) : nullptr;
}

t_dictionary *object_refpage_get_fallback_dictionary_item(t_object *obj, t_symbol *)
{
    if (!obj)
        return nullptr;
    obex_vzt_init();
    return nullptr;
}

t_symbol *object_refpage_objname2objname(t_symbol *name)
{
    return object_refpage_objname2objname_impl(name, nullptr);
}

// Turns a class name into the name its page is filed under. The object is optional: with one, its
// own "refpagename" can decide; without one, only the name tables do.
t_symbol *object_refpage_objname2objname_impl(t_symbol *name, t_object *obj)
{
    if (!name)
        return name;
    // Covers a call made before object_refpage_init has filled the symbols.
    if (!s_ps.movie)
        s_ps = {sym("vzt.qt.movie"), sym("vzt.qt.grab"), sym("vzt.qt.record"), sym("mcwrappermethod"),
                sym("snapshot")};
    if (name == s_ps.movie || name == s_ps.grab || name == s_ps.record)
        return name;
    char help[REFPAGE_NAME_MAX] = "";
    // Without a help name the class name itself is the page name, except that "jpatcher" is filed
    // as "patcher".
    if (!nametab_helpname(help, name) || !help[0])
        return name == sym("jpatcher") ? sym("patcher") : name;
    help[255] = 0;
    // Does not catch "mcs." names, whose third character is not a dot; they have their own branch
    // below.
    if (begins(name->name, "mc.")) {
        // A class served by the wrapper is filed under its help name with the prefix put back:
        // help name "cycle~" gives "mc.cycle~".
        if (t_symbol *file = nametab_filename_for_helpname(sym(help)); file && file == sym("mc.wrapper~")) {
            char page[REFPAGE_NAME_MAX];
            snprintf(page, sizeof page, "mc.%s", help);
            return sym(page);
        }
        if (!obj)
            return name;
        // If the object has no "refpagename" method, help is left as it was and the help name is
        // returned.
        ask_refpagename(obj, help);
        return sym(help);
    }
    if (begins(name->name, "mcs.")) {
        if (obj)
            ask_refpagename(obj, help);
        return sym(help);
    }
    // The object's own page name wins over the help name; an empty answer falls through to the
    // latter.
    if (obj) {
        char page[REFPAGE_NAME_MAX] = "";
        object_getrefpagefilename(obj, page);
        if (page[0])
            return sym(page);
    }
    return sym(help);
}

// Leaves name untouched when the object has no "refpagename" method, so callers empty their buffer
// beforehand.
void object_getrefpagefilename(t_object *obj, char *name)
{
    if (!obj || !name)
        return;
    t_symbol *ns = sym("box");
    t_object *patcher = nullptr;
    if (object_obex_lookup(obj, sym("#P"), &patcher) == 0 && patcher)
        if (t_symbol *s = object_attr_getsym(patcher, sym("classnamespace")); s && *s->name)
            ns = s;
    object_getrefpagefilename_ext(obj, ns, name);
}

void object_getrefpagefilename_ext(t_object *obj, t_symbol *, char *name)
{
    if (obj && name)
        ask_refpagename(obj, name);
}

void object_gethelpfilename(t_object *, char *) {}

// Must answer a symbol and not null, since seam_gethelpfiletab reads its name without a check.
t_symbol *object_gethelpfiletab(t_object *)
{
    return sym("");
}

t_kiv_err class_attr_getnames(t_kivclass *c, long *count, t_symbol ***names)
{
    if (!c || !count || !names)
        return KIV_ERR_INVALID_PTR;
    // Succeeds without writing count or names, so a caller has to initialise both.
    if (c->flags & CLASS_FLAG_NOATTRIBUTES)
        return 0;
    t_atom_long n = 0;
    t_symbol **keys = nullptr;
    if (c->attributes)
        hashtab_getkeys(c->attributes, &n, &keys);
    *count = long(n);
    *names = keys;
    return 0;
}

long object_refpage_method_is_groupreference(t_object *, t_object *m)
{
    return m && object_attr_getlong(m, sym("groupreference")) != 0;
}

// Nonzero hides the message. The wrapper and snapshot flags let a caller keep messages that are
// otherwise hidden, but nothing overrides "undocumented" or "obsolete".
long object_refpage_method_is_undocumented(t_object *obj, t_object *m, long flags)
{
    if (!m)
        return 0;
    if (object_attr_getlong(m, sym("undocumented")) || object_attr_getlong(m, sym("obsolete")))
        return 1;
    if (!(flags & REFPAGE_FLAG_MCWRAPPER) && object_attr_getlong(m, sym("mcwrappermethod")))
        return 1;
    if (!(flags & REFPAGE_FLAG_SNAPSHOT) && object_attr_getlong(m, sym("snapshot")))
        return 1;
    // A message can also be hidden for certain objects only: if the list holds "foo" and "bar", it
    // is hidden for an object whose help name is "bar" and shown for one named "baz".
    t_symbol *names[32] = {};
    const long n = object_attr_getsym_array(m, sym("undocumentedfor"), 32, names);
    // Without an object there is no help name to compare, so the list cannot hide anything.
    if (n <= 0 || !obj)
        return 0;
    method helpname = zgetfn(obj, sym("helpname"));
    if (!helpname)
        return 0;
    char help[256] = "";
    helpname(obj, help);
    help[255] = 0;
    if (!help[0])
        return 0;
    t_symbol *h = sym(help);
    // Bounded by the array as well as by n, in case the attribute reports more names than were
    // stored.
    for (long i = 0; i < n && i < 32; i++)
        if (names[i] == h)
            return 1;
    return 0;
}

// A null source makes every class undocumented. The new source is in place before the cache is
// emptied, so whatever is asked next comes from it.
void refpage_set_classinfo_source(t_refpage_classinfo_source source)
{
    s_source = source;
    object_refpage_invalidate_cache();
}

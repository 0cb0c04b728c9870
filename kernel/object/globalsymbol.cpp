// Global symbol bindings, the global event notifier, single-copy documents,
// symobjects and the small atom and method helpers.
#include "kiv_globalsym.h"

#include "kernel/seams/seam_table.h"

#include "kernel/object/globalsymbol_internal.h"
#include "kernel/object/object_internal.h"
#include "kiv_atoms.h"
#include "kiv_class.h"
#include "kiv_dispatch.h"
#include "kiv_hashtab.h"
#include "kiv_linklist.h"
#include "kiv_memory.h"
#include "kiv_object.h"
#include "kiv_post.h"
#include "kiv_registry.h"
#include "kiv_symbols.h"
#include "kiv_threads.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace
{

template <class F> method as_method(F f)
{
    return kiv_fn<method>(f);
}

// ---------------------------------------------------------------- global symbols

std::once_flag s_gsym_once;
t_kivclass *s_gsym_class = nullptr;
t_hashtab *s_bindings = nullptr;
// Guards the table as well as the refcount and object of each binding. Like the other statics here
// it is set by gsym_init, so each entry point that uses it calls that first.
t_critical s_gsym_critical = nullptr;
t_symbol *ps_binding = nullptr;
t_symbol *ps_unbinding = nullptr;

// The table key of a name and class name, or null when the pair is too long
// to form one (such names are refused rather than cut, so that two long
// names never share a binding).
t_symbol *binding_key(t_symbol *name, t_symbol *classname)
{
    // The name "foo" and the class "bar" give "foo_bar". snprintf returns the length the full text
    // needs, so a key of exactly GLOBALSYMBOL_KEY_MAX characters still fits and one more is
    // refused.
    char text[GLOBALSYMBOL_KEY_MAX + 1];
    const int n = std::snprintf(text, sizeof text, "%s_%s", name->name, classname->name);
    if (n < 0 || n > GLOBALSYMBOL_KEY_MAX)
        return nullptr;
    return gensym(text);
}

// Call with the critical region held. A null key, as binding_key gives for an overlong pair,
// simply finds nothing, so callers may pass its result straight on.
t_globalsymbol *lookup(t_symbol *key)
{
    t_object *value = nullptr;
    if (!key || hashtab_lookup(s_bindings, key, &value) != 0)
        return nullptr;
    return reinterpret_cast<t_globalsymbol *>(value);
}

// Takes the binding's key out of the table while it still points at this
// binding; a later binding of the same key is left alone.
void unmap(t_globalsymbol *x)
{
    if (!x->name || !x->classname)
        return;
    t_symbol *key = binding_key(x->name, x->classname);
    if (key && lookup(key) == x)
        hashtab_chuckkey(s_bindings, key);
}

// When binding_end frees a binding, its caller is already inside the region, so this relies on a
// region that one thread can enter twice. The second unmap is harmless, as the key is then gone or
// leads to another binding.
void gsym_free(t_globalsymbol *x)
{
    critical_enter(s_gsym_critical);
    unmap(x);
    critical_exit(s_gsym_critical);
}

t_symbol *gsym_getname(t_globalsymbol *x)
{
    return x ? x->name : nullptr;
}

// Keeps a binding from being made through the class's constructor; binding_new allocates the
// object directly instead.
void *gsym_new_method(void)
{
    return nullptr; // bindings are made by reference and bind only
}

void gsym_init()
{
    std::call_once(s_gsym_once, [] {
        t_kivclass *c = class_new("globalsymbol", as_method(gsym_new_method), as_method(gsym_free),
                                  sizeof(t_globalsymbol), nullptr, A_CANT, 0);
        class_addmethod(c, as_method(gsym_getname), "getname", A_CANT, 0);
        s_gsym_class = c;
        s_bindings = hashtab_new(0);
        // The table only points at the bindings; each frees itself.
        hashtab_flags(s_bindings, CONTAINER_FLAG_REF | CONTAINER_FLAG_SILENT);
        critical_new(&s_gsym_critical);
        ps_binding = gensym("globalsymbol_binding");
        ps_unbinding = gensym("globalsymbol_unbinding");
    });
}

// A new binding, registered under a unique name and stored under key. The
// caller holds the critical region.
t_globalsymbol *binding_new(t_symbol *key, t_symbol *name, t_symbol *classname, t_object *obj)
{
    auto *x = static_cast<t_globalsymbol *>(object_alloc(s_gsym_class));
    if (!x)
        return nullptr;
    x->name = name;
    x->classname = classname;
    x->refcount = 0;
    x->object = obj;
    // Registration may hand back another pointer than the one passed in, and that object is then
    // the one to store and return. The unique name keeps bindings from meeting in the registry;
    // they are found through the table's key instead.
    if (t_object *registered = object_register(gensym("nobox"), symbol_unique(), &x->ob))
        x = reinterpret_cast<t_globalsymbol *>(registered);
    hashtab_storeflags(s_bindings, key, &x->ob, CONTAINER_FLAG_REF);
    return x;
}

// Ends a binding: out of the table first, so that nobody finds it while it
// goes; a notification in flight keeps it alive until it is done.
void binding_end(t_globalsymbol *x)
{
    unmap(x);
    object_free(x);
}

// ---------------------------------------------------------------- event notifier

std::mutex s_notifier_lock;
t_kivclass *s_notifier_class = nullptr;
t_object *s_notifier = nullptr;
t_symbol *ps_eventnotifier = nullptr;

// Gives nothing to a caller of the class's constructor, so the one notifier is the object that
// global_eventnotifier_init allocates.
void *notifier_new(void)
{
    return nullptr;
}
void notifier_free(t_object *) {}

// ---------------------------------------------------------------- onecopy and symobject

std::once_flag s_onecopy_once, s_symobject_once;
t_kivclass *s_onecopy_class = nullptr;
t_kivclass *s_symobject_class = nullptr;

void *onecopy_new_method(void)
{
    return onecopy_new();
}

void *symobject_new_method(t_symbol *s)
{
    return symobject_new(s);
}

t_seam_table<t_gsymseam_loader> s_loader;

} // namespace

void gsymseam_set_loader(const t_gsymseam_loader *s)
{
    s_loader.set(s);
}

t_object *gsymseam_fileload_unique(const char *filename, short path, long type, long unique)
{
    const t_gsymseam_loader *t = s_loader.get();
    return (t && t->fileload_unique) ? t->fileload_unique(filename, path, type, unique) : nullptr;
}

extern "C" {

void globalsymbol_initclass(void)
{
    gsym_init();
}

// Returns the object bound to the name, or null when nothing is bound yet. Null is therefore not a
// sign of failure: the reference still counts, and a client attached to the binding hears
// globalsymbol_binding when an object is bound later.
void *globalsymbol_reference(t_object *client, const char *name, const char *classname)
{
    if (!name || !classname)
        return nullptr;
    gsym_init();
    t_symbol *n = gensym(name);
    t_symbol *c = gensym(classname);
    if (!n->name[0])
        return nullptr;
    t_symbol *key = binding_key(n, c);
    if (!key)
        return nullptr;
    critical_enter(s_gsym_critical);
    t_globalsymbol *x = lookup(key);
    // A name may be referenced before anything is bound to it, so a binding with a null object is
    // made to hold the count and the attached clients.
    if (!x)
        x = binding_new(key, n, c, nullptr);
    t_object *result = nullptr;
    if (x) {
        x->refcount++;
        result = x->object;
    }
    critical_exit(s_gsym_critical);
    if (x && client)
        object_attach_byptr(client, &x->ob);
    return result;
}

void globalsymbol_dereference(t_object *client, const char *name, const char *classname)
{
    if (!name || !classname)
        return;
    gsym_init();
    t_symbol *c = gensym(classname);
    t_symbol *key = binding_key(gensym(name), c);
    critical_enter(s_gsym_critical);
    t_globalsymbol *x = lookup(key);
    if (x && x->classname == c) {
        // Holds the count before the decrement. From 2 it falls to 1 and the binding stays; from 1
        // with no object the binding ends; from 1 with an object it stays at 0 until
        // globalsymbol_unbind ends it.
        const t_atom_long before = x->refcount--;
        if (before != 1 || x->object) {
            critical_exit(s_gsym_critical);
            if (client)
                object_detach_byptr(client, &x->ob);
            return;
        }
        // The last reference with nothing bound: the binding goes, and its
        // clients hear "free" as its registration ends.
        binding_end(x);
    }
    critical_exit(s_gsym_critical);
}

// The class half of the key comes from obj itself, so objects of different classes can normally be
// bound under the same name side by side.
t_kiv_err globalsymbol_bind(t_object *obj, const char *name)
{
    if (!obj || !name)
        return KIV_ERR_GENERIC;
    gsym_init();
    t_symbol *n = gensym(name);
    t_symbol *c = object_classname(obj);
    if (!n->name[0])
        return KIV_ERR_GENERIC;
    t_symbol *key = binding_key(n, c);
    if (!key) {
        object_error(obj, "%s: name too long to bind", name);
        return KIV_ERR_GENERIC;
    }
    critical_enter(s_gsym_critical);
    if (t_globalsymbol *x = lookup(key)) {
        // Two pairs can form one key: the name "a" with the class "b_c" and the name "a_b" with
        // the class "c" both give "a_b_c". Symbols are interned, so comparing pointers tells the
        // classes apart.
        if (x->classname != c) {
            object_error(obj, "%s: already bound to a %s", n->name, x->classname->name);
            critical_exit(s_gsym_critical);
            return KIV_ERR_GENERIC;
        }
        // The latest bind wins: an object bound earlier is replaced, and clients hear only the
        // binding message with the new object.
        x->object = obj;
        object_notify(&x->ob, ps_binding, obj);
    } else {
        // A binding made here has no references and no attached clients yet, so there is nobody to
        // notify.
        binding_new(key, n, c, obj);
    }
    critical_exit(s_gsym_critical);
    return KIV_ERR_NONE;
}

void globalsymbol_unbind(t_object *obj, const char *name)
{
    if (!obj || !name)
        return;
    gsym_init();
    t_symbol *n = gensym(name);
    t_symbol *c = object_classname(obj);
    if (!n->name[0])
        return;
    t_symbol *key = binding_key(n, c);
    critical_enter(s_gsym_critical);
    t_globalsymbol *x = lookup(key);
    if (x && x->classname == c) {
        // Sent while x->object is still set, with the departing object as data, so clients can let
        // go of it before the binding forgets it.
        object_notify(&x->ob, ps_unbinding, obj);
        x->object = nullptr;
        // With references left, the binding stays in the table without an object, and a later bind
        // under the same name reaches the same clients.
        if (x->refcount == 0)
            binding_end(x);
    }
    critical_exit(s_gsym_critical);
}

void globalsymbol_notify(t_object *obj, const char *name, t_symbol *message, void *data)
{
    if (!obj || !name)
        return;
    gsym_init();
    t_symbol *n = gensym(name);
    if (!n->name[0])
        return;
    t_symbol *key = binding_key(n, object_classname(obj));
    // The lookup and a retain under the region: a binding that another
    // thread ends meanwhile stays alive until this notification is done.
    critical_enter(s_gsym_critical);
    t_globalsymbol *x = lookup(key);
    if (x)
        object_retain(&x->ob);
    critical_exit(s_gsym_critical);
    if (!x)
        return;
    // Sent after the region is left, so a slow client does not hold up other threads that bind or
    // look up names.
    object_notify(&x->ob, message, data);
    object_release(&x->ob);
}

// ---------------------------------------------------------------- global event notifier

long global_eventnotifier_init(void)
{
    std::lock_guard<std::mutex> guard(s_notifier_lock);
    // Returns 1 when the notifier is in place, whether made now or earlier, and 0 otherwise. The
    // symbol is checked as well, because others find the notifier through its thing.
    if (s_notifier_class && s_notifier && ps_eventnotifier && ps_eventnotifier->thing == s_notifier)
        return 1;
    if (!s_notifier_class) {
        t_kivclass *c = class_new("##global_eventnotifier##", as_method(notifier_new),
                                  as_method(notifier_free), sizeof(t_object), nullptr, A_CANT, 0);
        // The class pointer is kept only after registration succeeds. A class that fails to
        // register is freed and the pointer stays null, so a later call tries again.
        if (c && class_register(gensym("nobox"), c) == KIV_ERR_NONE)
            s_notifier_class = c;
        else if (c)
            class_free(c);
    }
    // If a notifier exists but its symbol now points elsewhere, the call gives 0; it neither makes
    // a second notifier nor overwrites the symbol's thing.
    if (!s_notifier_class || s_notifier)
        return 0;
    s_notifier = static_cast<t_object *>(object_alloc(s_notifier_class));
    if (!s_notifier)
        return 0;
    ps_eventnotifier = gensym("##eventnotifier##");
    ps_eventnotifier->thing = s_notifier;
    return 1;
}

// ---------------------------------------------------------------- onecopy

void onecopy_init(void)
{
    // Runs once whatever the outcome. If the class cannot be made or registered, its pointer stays
    // null and onecopy_new returns null from then on.
    std::call_once(s_onecopy_once, [] {
        t_kivclass *c =
            class_new("onecopy", as_method(onecopy_new_method), nullptr, sizeof(t_object), nullptr, 0);
        if (c && class_register(gensym("box"), c) == KIV_ERR_NONE)
            s_onecopy_class = c;
    });
}

t_object *onecopy_new(void)
{
    onecopy_init();
    return s_onecopy_class ? static_cast<t_object *>(object_alloc(s_onecopy_class)) : nullptr;
}

void *onecopy_fileload(const char *filename, short path)
{
    if (!filename)
        return nullptr;
    t_object *doc = gsymseam_fileload_unique(filename, path, 0, 1);
    // The message goes to a document that was already open as well as to one loaded just now.
    if (doc)
        object_method(doc, gensym("vis"));
    return doc;
}

// ---------------------------------------------------------------- symobject

void symobject_initclass(void)
{
    std::call_once(s_symobject_once, [] {
        t_kivclass *c = class_new("symobject", as_method(symobject_new_method), nullptr, sizeof(t_symobject),
                                  nullptr, A_DEFSYM, 0);
        if (c && class_register(gensym("nobox"), c) == KIV_ERR_NONE)
            s_symobject_class = c;
    });
}

// Sets up its class on first use, so callers need no earlier init call. A null s is replaced by a
// symbol, so sym is never null in a new object.
t_symobject *symobject_new(t_symbol *s)
{
    symobject_initclass();
    if (!s_symobject_class)
        return nullptr;
    auto *x = static_cast<t_symobject *>(object_alloc(s_symobject_class));
    if (!x)
        return nullptr;
    x->sym = s ? s : gensym("");
    x->flags = 0;
    x->thing = nullptr;
    return x;
}

// Shaped as a match callback: x is the list item and s the wanted symbol. Symbols are compared by
// pointer, and a null item never matches.
t_atom_long symobject_linklist_match(void *x, void *s)
{
    return x && static_cast<t_symobject *>(x)->sym == s ? 1 : 0;
}

// ---------------------------------------------------------------- helpers

void atom_copy(long n, t_atom *src, t_atom *dst)
{
    if (n <= 0 || !src || !dst)
        return;
    // n counts atoms while the copy takes bytes, hence the multiplication; 3 atoms copy three
    // times sizeof(t_atom).
    sysmem_copyptr(src, dst, n * static_cast<long>(sizeof(t_atom)));
}

t_object *atom_getobjclass(t_atom *a, t_symbol *classname)
{
    if (!a)
        return nullptr;
    auto *o = static_cast<t_object *>(atom_getobj(a));
    // The order matters: the object is tested for null and for being usable before its class name
    // is read.
    if (!o || object_isnogood(o) || object_classname(o) != classname)
        return nullptr;
    return o;
}

method my_object_getmethod(void *obj, t_symbol *selector)
{
    // object_getmethod answers a failed search with a default function and not with null. Asking
    // with null arguments yields that function, and comparing against it turns "not found" into a
    // plain null.
    const method none = object_getmethod(nullptr, nullptr);
    const method found = object_getmethod(obj, selector);
    return found == none ? nullptr : found;
}

} // extern "C"

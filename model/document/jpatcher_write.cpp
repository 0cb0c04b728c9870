// The patcher's document writer. It writes the patcher's settings in the
// document's fixed key order, then the lists: boxes front-most first (the
// reader links each new box at the back, so reading them in order rebuilds
// the stacking order), cords oldest first (each new cord is linked at the
// head of the cord list, so the list's own order would come back reversed
// from every save), dependencies, styles and toolbar changes. Every key a document must hold is written even
// when it holds the default, so that a file reads the same under other defaults.
//
// The dictionaries made here belong to the one thread writing and take no
// lock.

#include "model/document/jpatcher_write.h"
#include "model/editing/boxgroups.h"

#include "kiv_jbox.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"
#include "kiv_style.h"
#include "model/boxes/jbox_save.h"
#include "model/boxes/jnewobj_internal.h"
#include "model/document/jpatcher_files.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_lifecycle.h"
#include "model/patcher/patcher_seams.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

t_jpatcher *jp(t_object *x)
{
    return reinterpret_cast<t_jpatcher *>(x);
}

bool is_patcher(t_object *x)
{
    return x && !object_isnogood(x) && s_jpatcher_class && object_class(x) == s_jpatcher_class;
}

t_symbol *nonnull(t_symbol *s)
{
    return s ? s : gensym("");
}

// The patcher with which the save under way began; null between saves.
t_object *s_saveroot = nullptr;

// A dictionary for one thread.
t_dictionary *new_dictionary()
{
    t_dictionary *d = dictionary_new();
    if (d)
        dictionary_readonly(d, 1);
    return d;
}

void append_rect(t_dictionary *d, const char *key, const t_rect &r)
{
    t_atom av[4];
    atom_setfloat(av, r.x);
    atom_setfloat(av + 1, r.y);
    atom_setfloat(av + 2, r.width);
    atom_setfloat(av + 3, r.height);
    dictionary_appendatoms(d, sym(key), 4, av);
}

// The rectangle the window was last saved with: the first view that has a
// window, else the patcher's own.
t_rect window_rect(t_jpatcher *x)
{
    t_rect r = x->defrect;
    if (!x->views)
        return r;
    const t_atom_long n = linklist_getsize(x->views);
    for (t_atom_long i = 0; i < n; i++) {
        auto *view = static_cast<t_object *>(linklist_getindex(x->views, static_cast<long>(i)));
        if (!view || object_isnogood(view) || !object_attr_get(view, sym("patcherwindow")))
            continue;
        if (!object_attr_getobj(view, sym("patcherwindow")))
            continue;
        t_rect vr;
        if (object_attr_get(view, sym("rect")) && object_attr_get_rect(view, sym("rect"), &vr) == 0)
            return vr;
    }
    return r;
}

// Whether the patcher's window is open: the view the file writer named,
// else the first view that is its own top view.
bool window_open(t_jpatcher *x)
{
    t_object *named = x->savetarget;
    x->savetarget = nullptr;
    if (named && !object_isnogood(named))
        return object_attr_getlong(named, sym("visible")) != 0;
    if (!x->views)
        return false;
    const t_atom_long n = linklist_getsize(x->views);
    for (t_atom_long i = 0; i < n; i++) {
        auto *view = static_cast<t_object *>(linklist_getindex(x->views, static_cast<long>(i)));
        if (!view || object_isnogood(view))
            continue;
        t_object *top =
            object_attr_get(view, sym("topview")) ? object_attr_getobj(view, sym("topview")) : view;
        if (top == view || !top)
            return object_attr_getlong(view, sym("visible")) != 0;
    }
    return false;
}

void append_symlist(t_dictionary *d, const char *key, t_linklist *list)
{
    if (!list)
        return;
    const t_atom_long n = linklist_getsize(list);
    if (n <= 0)
        return;
    std::vector<t_atom> av;
    av.reserve(static_cast<size_t>(n));
    for (t_atom_long i = 0; i < n; i++)
        if (auto *s = static_cast<t_symbol *>(linklist_getindex(list, static_cast<long>(i)))) {
            t_atom a;
            atom_setsym(&a, s);
            av.push_back(a);
        }
    if (!av.empty())
        dictionary_appendatoms(d, sym(key), static_cast<long>(av.size()), av.data());
}

long box_count(t_jpatcher *x)
{
    return x->boxes ? static_cast<long>(linklist_getsize(x->boxes)) : 0;
}

// The boxes back to front, as a snapshot of the list.
std::vector<t_object *> box_list(t_jpatcher *x)
{
    std::vector<t_object *> out;
    const long n = box_count(x);
    if (n <= 0)
        return out;
    out.resize(static_cast<size_t>(n));
    const t_atom_long got = linklist_makearray(x->boxes, reinterpret_cast<void **>(out.data()), n);
    out.resize(static_cast<size_t>(got > 0 ? got : 0));
    return out;
}

std::vector<t_object *> line_list(t_jpatcher *x)
{
    std::vector<t_object *> out;
    const t_atom_long n = x->lines ? linklist_getsize(x->lines) : 0;
    if (n <= 0)
        return out;
    out.resize(static_cast<size_t>(n));
    const t_atom_long got = linklist_makearray(x->lines, reinterpret_cast<void **>(out.data()), n);
    out.resize(static_cast<size_t>(got > 0 ? got : 0));
    return out;
}

bool cord_marked(t_object *cord)
{
    long n = 0;
    jpatchline_counttemp(cord, &n);
    return n > 0;
}

// Writes the gathered atoms under key, handing their dictionaries over.
t_kiv_err finish(t_dictionary *d, t_symbol *key, t_jpatcher_collectstate &st)
{
    const t_kiv_err err = dictionary_appendatoms(d, key, st.count, st.atoms);
    if (err != 0)
        for (long i = 0; i < st.count; i++)
            if (atom_gettype(st.atoms + i) == A_OBJ)
                object_free(static_cast<t_object *>(atom_getobj(st.atoms + i)));
    sysmem_freeptr(st.atoms);
    st.atoms = nullptr;
    return err;
}

bool begin(t_jpatcher_collectstate &st, t_object *patcher, t_symbol *key, long capacity)
{
    st.patcher = patcher;
    st.key = key;
    st.count = 0;
    st.capacity = capacity;
    st.atoms = nullptr;
    if (capacity <= 0)
        return true;
    st.atoms = static_cast<t_atom *>(sysmem_newptrclear(capacity * static_cast<long>(sizeof(t_atom))));
    if (!st.atoms) {
        st.capacity = 0;
        return false;
    }
    return true;
}

// One entry of the dependency cache from an entry of the full list.
t_dictionary *cache_entry(t_jpatcher *x, t_object *dep, bool externals)
{
    t_symbol *name = object_attr_getsym(dep, sym("name"));
    const t_atom_long flags = object_attr_getlong(dep, sym("flags"));
    const t_fourcc type = static_cast<t_fourcc>(object_attr_getlong(dep, sym("type")));
    const t_fourcc external = KIV_FOURCC('i', 'L', 'a', 'X');
    if (externals && !(flags & 1) && !(type != 0 && type != external))
        return nullptr;
    const t_atom_long path = object_attr_getlong(dep, sym("path"));
    if (path == 0 || !name || !*name->name)
        return nullptr;
    t_dictionary *e = new_dictionary();
    if (!e)
        return nullptr;
    dictionary_appendsym(e, sym("name"), name);
    if (path < 0) {
        char folder[MAX_PATH_CHARS] = {0}, conformed[MAX_PATH_CHARS] = {0};
        if (path_topathname(static_cast<short>(path), "", folder) == 0 &&
            path_nameconform(folder, conformed, 0, 10) == 0 && *conformed) {
            dictionary_appendsym(e, sym("bootpath"), sym(conformed));
            if (x->savepath && std::strncmp(conformed, "VLU:/", 5) != 0 &&
                std::strncmp(conformed, "vlu:/", 5) != 0) {
                char base[MAX_PATH_CHARS] = {0};
                if (path_topathname(x->savepath, "", base) == 0 && *base) {
                    const std::string rel = std::filesystem::path(conformed)
                                                .lexically_relative(std::filesystem::path(base))
                                                .string();
                    if (!rel.empty())
                        dictionary_appendsym(e, sym("patcherrelativepath"), sym(rel.c_str()));
                }
            }
        }
    }
    t_symbol *typesym = nullptr;
    fileformat_filetypetosym(type, &typesym);
    dictionary_appendsym(e, sym("type"), nonnull(typesym));
    if (!(flags & 2) && !(flags & 1))
        dictionary_appendlong(e, sym("implicit"), 1);
    return e;
}

// The external objects of the patcher's boxes and of the boxes of its
// subpatchers of the same namespace.
void collect_externals(t_jpatcher *x, t_linklist *list, int depth)
{
    if (depth > 256)
        return;
    for (t_object *box : box_list(x)) {
        t_object *obj = jbox_get_object(box);
        if (!obj || object_isnogood(obj))
            continue;
        if (is_patcher(obj)) {
            if (jp(obj)->classnamespace == sym("box"))
                collect_externals(jp(obj), list, depth + 1);
            continue;
        }
        jpatcher_unique3rdpartyexternslist(reinterpret_cast<t_object *>(list), obj);
    }
}

void append_stylecolours(t_jpatcher *x, t_dictionary *d)
{
    jpatcher_stylecolors_appendtodictionary(&x->ob, d);
}

// Keys of an earlier document that this system does not know, written back
// as they came.
void append_unknown(t_jpatcher *x, t_dictionary *d)
{
    t_dictionary *kept = jpatcher_getunknownkeys(x);
    if (!kept)
        return;
    long n = 0;
    t_symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(kept, &n, &keys) != 0 || !keys)
        return;
    for (long i = 0; i < n; i++)
        if (keys[i] && !dictionary_hasentry(d, keys[i])) {
            t_symbol *only[2] = {keys[i], nullptr};
            dictionary_copyentries(kept, d, only);
        }
    dictionary_freekeys(kept, n, keys);
}

} // namespace

extern "C" {

void jpatcher_appendobjtoatomarray(t_object *object, t_jpatcher_collectstate *st)
{
    if (!object || !st)
        return;
    if (st->count >= st->capacity) {
        object_post(st->patcher, "jpatcher_appendobjtoatomarray: overflow");
        return;
    }
    t_dictionary *entry = new_dictionary();
    t_dictionary *own = new_dictionary();
    if (!entry || !own) {
        if (entry)
            object_free(entry);
        if (own)
            object_free(own);
        return;
    }
    dictionary_appenddictionary(entry, st->key, reinterpret_cast<t_object *>(own));
    object_method(object, sym("appendtodictionary"), own);
    atom_setobj(st->atoms + st->count++, entry);
}

void jpatcher_maybeappendboxtoatomarray(t_object *box, t_jpatcher_collectstate *st)
{
    if (box && st && jpatcher_box_checktemp(st->patcher, box))
        jpatcher_appendobjtoatomarray(box, st);
}

void jpatcher_maybeappendlinetoatomarray(t_object *cord, t_jpatcher_collectstate *st)
{
    if (cord && st && cord_marked(cord))
        jpatcher_appendobjtoatomarray(cord, st);
}

} // extern "C"

namespace
{

// Boxes and cords are written by one walk from the end of their list: the
// box list runs back to front, so this writes the front-most box first, and
// each new cord goes to the head of its list, so this writes the cords in
// the order they were made, which reading rebuilds.
t_kiv_err append_entries(t_object *patcher, t_dictionary *d, const std::vector<t_object *> &list,
                         long onlymarked, bool (*marked)(t_object *patcher, t_object *obj), t_symbol *kind,
                         t_symbol *key)
{
    long capacity = 0;
    if (onlymarked) {
        for (t_object *o : list)
            if (marked(patcher, o))
                capacity++;
    } else {
        capacity = static_cast<long>(list.size());
    }
    t_jpatcher_collectstate st;
    if (!begin(st, patcher, kind, capacity))
        return -4;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (!onlymarked || marked(patcher, *it))
            jpatcher_appendobjtoatomarray(*it, &st);
    return finish(d, key, st);
}

bool box_marked(t_object *patcher, t_object *box)
{
    return jpatcher_box_checktemp(patcher, box) != 0;
}

bool line_marked(t_object *, t_object *cord)
{
    return cord_marked(cord);
}

} // namespace

extern "C" {

t_kiv_err jpatcher_doappendboxestodictionary(t_object *patcher, t_dictionary *d, long onlymarked)
{
    if (!is_patcher(patcher) || !d)
        return -1;
    jbox_writebatch_begin();
    const t_kiv_err err =
        append_entries(patcher, d, box_list(jp(patcher)), onlymarked, box_marked, sym("box"), sym("boxes"));
    jbox_writebatch_end();
    return err;
}

t_kiv_err jpatcher_doappendlinestodictionary(t_object *patcher, t_dictionary *d, long onlymarked)
{
    if (!is_patcher(patcher) || !d)
        return -1;
    return append_entries(patcher, d, line_list(jp(patcher)), onlymarked, line_marked, sym("patchline"),
                          sym("lines"));
}

t_kiv_err jpatcher_appendboxestodictionary(t_object *patcher, t_dictionary *d, long count, t_atom *atoms)
{
    if (!is_patcher(patcher) || !d)
        return -1;
    jpatcher_box_pushtemp(patcher);
    jpatcher_box_cleartemp(patcher);
    if (count > 0 && atoms)
        jpatcher_box_marktemp(patcher, count, atoms);
    const t_kiv_err err = jpatcher_doappendboxestodictionary(patcher, d, 1);
    jpatcher_box_poptemp(patcher);
    return err;
}

t_kiv_err jpatcher_appendlinestodictionary(t_object *patcher, t_dictionary *d, long count, t_atom *atoms)
{
    if (!is_patcher(patcher) || !d)
        return -1;
    for (t_object *c : line_list(jp(patcher)))
        jpatchline_cleartemp(c);
    if (count > 0 && atoms)
        jpatcher_patchline_marktemp(patcher, count, atoms);
    return jpatcher_doappendlinestodictionary(patcher, d, 1);
}

t_kiv_err jpatcher_linestodictionaries(t_object *patcher, long count, t_atom *atoms, t_atom **out)
{
    if (!atoms || !out || count < 0)
        return -1;
    *out = static_cast<t_atom *>(
        sysmem_newptrclear((count > 0 ? count : 1) * static_cast<long>(sizeof(t_atom))));
    if (!*out)
        return -1;
    for (long i = 0; i < count; i++) {
        if (atom_gettype(atoms + i) != A_OBJ)
            continue;
        t_object *o = jpatcher_objectformoniker(patcher, static_cast<t_object *>(atom_getobj(atoms + i)));
        if (!o || object_isnogood(o) || object_classname(o) != sym("jpatchline"))
            continue;
        t_dictionary *entry = new_dictionary();
        t_dictionary *own = new_dictionary();
        if (!entry || !own) {
            if (entry)
                object_free(entry);
            if (own)
                object_free(own);
            continue;
        }
        dictionary_appenddictionary(entry, sym("patchline"), reinterpret_cast<t_object *>(own));
        jpatchline_appendtodictionary(reinterpret_cast<t_jpatchline *>(o), own);
        atom_setobj(*out + i, entry);
    }
    return 0;
}

t_kiv_err jpatcher_appendappversiontodictionary(t_dictionary *d)
{
    if (!d)
        return -1;
    t_dictionary *v = new_dictionary();
    if (!v)
        return -1;
    const long version = kivversion();
    dictionary_appendlong(v, sym("major"), (version >> 8) & 15);
    dictionary_appendlong(v, sym("minor"), (version >> 4) & 15);
    dictionary_appendlong(v, sym("revision"), version & 15);
    dictionary_appendsym(v, sym("architecture"), sym("x64"));
    dictionary_appendlong(v, sym("modernui"), 1);
    dictionary_appenddictionary(d, sym("appversion"), reinterpret_cast<t_object *>(v));
    return 0;
}

void jpatcher_appendclassnamespacetodictionary(t_object *patcher, t_dictionary *d)
{
    if (!is_patcher(patcher) || !d)
        return;
    t_symbol *ns = jp(patcher)->classnamespace;
    dictionary_appendsym(d, sym("classnamespace"), (ns && *ns->name) ? ns : sym("box"));
}

t_kiv_err jpatcher_savedependencies(t_object *patcher, t_dictionary *d)
{
    if (!is_patcher(patcher) || !d || jp(patcher)->project)
        return 0;
    const long n = jpatcher_getdependencycount(patcher);
    if (n <= 0)
        return 0;
    std::vector<t_atom> av;
    for (long i = 0; i < n; i++) {
        t_symbol *name = nullptr;
        t_fourcc type = 0;
        if (jpatcher_getdependency(patcher, i, &name, &type) != 0 || !name)
            continue;
        t_dictionary *e = new_dictionary();
        if (!e)
            continue;
        t_symbol *typesym = nullptr;
        fileformat_filetypetosym(type, &typesym);
        dictionary_appendsym(e, sym("name"), name);
        dictionary_appendsym(e, sym("type"), nonnull(typesym));
        t_atom a;
        atom_setobj(&a, e);
        av.push_back(a);
    }
    if (!av.empty())
        dictionary_appendatoms(d, sym("dependencies"), static_cast<long>(av.size()), av.data());
    return 0;
}

long jpatcher_unique3rdpartyexternslist(t_object *list, t_object *object)
{
    if (!list || !object || object_isnogood(object))
        return 0;
    t_kivclass *c = object_class(object);
    if (!c || !class_getpath(c))
        return 0;
    t_symbol *yes = sym("yes");
    if (class_getproperty(c, sym("vlufactoryexternal")) == yes ||
        class_getproperty(c, sym("vluexcludefromcollectives")) == yes)
        return 0;
    auto *l = reinterpret_cast<t_linklist *>(list);
    const t_atom_long n = linklist_getsize(l);
    for (t_atom_long i = 0; i < n; i++) {
        auto *o = static_cast<t_object *>(linklist_getindex(l, static_cast<long>(i)));
        if (o && object_classname(o) == object_classname(object))
            return 0;
    }
    linklist_append(l, object);
    return 0;
}

t_kiv_err jpatcher_doappenddependencycachetodictionary(t_object *patcher, t_dictionary *d, long externals)
{
    if (!is_patcher(patcher) || !d)
        return 0;
    t_jpatcher *x = jp(patcher);
    if (x->box || jpatcher_getparentpatcher(patcher))
        return 0;
    std::vector<t_atom> av;
    auto push = [&av](t_dictionary *e) {
        if (!e)
            return;
        t_atom a;
        atom_setobj(&a, e);
        av.push_back(a);
    };
    if (t_object *list = jpatcher_getdependencylist(patcher)) {
        const long n = patcherseam_dependencylist_getsize(list);
        for (long i = 0; i < n; i++)
            if (t_object *dep = patcherseam_dependencylist_getindex(list, i))
                push(cache_entry(x, dep, externals != 0));
    }
    if (externals && x->classnamespace == sym("box")) {
        if (t_linklist *found = linklist_new()) {
            linklist_flags(found, CONTAINER_FLAG_REF);
            collect_externals(x, found, 0);
            const t_atom_long n = linklist_getsize(found);
            for (t_atom_long i = 0; i < n; i++) {
                auto *o = static_cast<t_object *>(linklist_getindex(found, static_cast<long>(i)));
                t_kivclass *c = o ? object_class(o) : nullptr;
                if (!c)
                    continue;
                char name[2048];
                std::snprintf(name, sizeof name, "%s.%s", c->filename ? c->filename->name : c->name->name,
                              "kvo");
                if (t_dictionary *e = new_dictionary()) {
                    dictionary_appendsym(e, sym("name"), sym(name));
                    dictionary_appendsym(e, sym("type"), sym("iLaX"));
                    push(e);
                }
            }
            object_free(found);
        }
    }
    dictionary_appendatoms(d, sym("dependency_cache"), static_cast<long>(av.size()), av.data());
    return 0;
}

void jpatcher_snapshot_appendtodictionary(t_object *patcher, t_dictionary *d)
{
    // The snapshot list writes its own entries; a patcher without the
    // parameter subsystem has none.
    if (is_patcher(patcher) && d)
        patcherseam_snapshot_appendtodictionary(patcher, d);
}

void jpatcher_boxstyles_appendtodictionary(t_object *patcher, t_dictionary *d)
{
    if (!is_patcher(patcher) || !d)
        return;
    // Only the patcher's own styles: library styles travel in their files.
    t_hashtab *own = style_gethashtab(patcher, 0);
    if (!own || own == style_gethashtab(nullptr, 0))
        return;
    t_atom_long n = 0;
    t_symbol **keys = nullptr;
    if (hashtab_getkeys(own, &n, &keys) != 0 || !keys || n <= 0) {
        if (keys)
            sysmem_freeptr(keys);
        return;
    }
    std::vector<t_symbol *> names;
    for (t_atom_long i = 0; i < n; i++) {
        void *context = nullptr;
        t_symbol *plain = style_unhash(keys[i], &context);
        if (plain && *plain->name && (!context || context == patcher))
            names.push_back(plain);
    }
    sysmem_freeptr(keys);
    if (names.empty())
        return;
    symbolarray_sort(static_cast<long>(names.size()), names.data());
    std::vector<t_atom> av;
    for (t_symbol *name : names) {
        t_style *s = style_lookup(patcher, name);
        t_dictionary *sd = s ? new_dictionary() : nullptr;
        if (!sd)
            continue;
        style_appendtodictionary(s, sd);
        if (!dictionary_hasentry(sd, sym("name")))
            dictionary_appendsym(sd, sym("name"), name);
        t_atom a;
        atom_setobj(&a, sd);
        av.push_back(a);
    }
    if (!av.empty())
        dictionary_appendatoms(d, sym("styles"), static_cast<long>(av.size()), av.data());
}

void jpatcher_toolbarmods_appendtodictionary(t_object *patcher, t_dictionary *d)
{
    if (!is_patcher(patcher) || !d)
        return;
    append_symlist(d, "toolbaradditions", jp(patcher)->toolbarinclusions);
    append_symlist(d, "toolbarexclusions", jp(patcher)->toolbarexclusions);
}

namespace
{

// A snippet's info describes the boxes as they are saved: its objects,
// tags, description and picture are made again from them; the patcher's own
// tags and description, when it has none, are the info's.
void append_snippetinfo(t_jpatcher *x, t_dictionary *p)
{
    t_object *patcher = reinterpret_cast<t_object *>(x);
    patcherseam_getsnippetinfo(patcher, nullptr, x->snippetinfo, 0, nullptr);
    for (const char *key : {"tags", "description"}) {
        t_symbol *had = nullptr;
        if (dictionary_getsym(p, sym(key), &had) == 0 && had && *had->name)
            continue;
        const char *text = nullptr;
        t_symbol *value = nullptr;
        if (dictionary_getstring(x->snippetinfo, sym(key), &text) == 0 && text)
            value = sym(text);
        else if (dictionary_getsym(x->snippetinfo, sym(key), &value) != 0)
            value = nullptr;
        if (value)
            dictionary_appendsym(p, sym(key), value);
    }
    if (t_dictionary *copy = dictionary_clone(x->snippetinfo))
        dictionary_appenddictionary(p, sym("snippetinfo"), reinterpret_cast<t_object *>(copy));
    // The file browser's receiver of snippet edits keeps the copy it is sent.
    if (t_object *receiver = sym("##quorvane_file##")->thing)
        if (t_dictionary *copy = dictionary_clone(x->snippetinfo))
            object_method(receiver, sym("snippet_callback"), sym("snippet_edited"), copy);
}

} // namespace

t_kiv_err jpatcher_appendtodictionary(t_object *patcher, t_dictionary *d)
{
    if (!is_patcher(patcher) || !d)
        return -1;
    struct t_savespan {
        t_savespan() { jnewobj_savecache_enter(); }
        ~t_savespan() { jnewobj_savecache_leave(); }
    } span;
    t_jpatcher *x = jp(patcher);
    const bool root = !s_saveroot;
    if (root)
        s_saveroot = patcher;
    const bool open = window_open(x);

    t_dictionary *p = new_dictionary();
    if (!p) {
        if (root)
            s_saveroot = nullptr;
        return -1;
    }
    dictionary_appenddictionary(d, sym("patcher"), reinterpret_cast<t_object *>(p));

    dictionary_appendlong(p, sym("fileversion"), 1);
    jpatcher_appendappversiontodictionary(p);
    jpatcher_appendclassnamespacetodictionary(patcher, p);
    const t_rect &o = x->openrect;
    const bool origin_zero = o.x == 0 && o.y == 0, size_zero = o.width == 0 && o.height == 0;
    if (origin_zero || size_zero)
        append_rect(p, "rect", window_rect(x));
    if (!origin_zero || !size_zero)
        append_rect(p, "openrect", o);
    dictionary_appendlong(p, sym("bglocked"), x->bglocked ? 1 : 0);
    dictionary_appendlong(p, sym("openinpresentation"), x->openinpresentation ? 1 : 0);
    dictionary_appendfloat(p, sym("default_fontsize"), x->fontsize);
    dictionary_appendlong(p, sym("default_fontface"), x->fontface);
    dictionary_appendsym(p, sym("default_fontname"), nonnull(x->fontname));
    dictionary_appendlong(p, sym("gridonopen"), x->gridonopen ? 2 : 1);
    {
        t_atom g[2];
        atom_setfloat(g, x->gridsize[0]);
        atom_setfloat(g + 1, x->gridsize[1]);
        dictionary_appendatoms(p, sym("gridsize"), 2, g);
    }
    dictionary_appendlong(p, sym("gridsnaponopen"), x->gridsnaponopen ? 2 : 1);
    dictionary_appendlong(p, sym("objectsnaponopen"), x->objectsnaponopen ? 1 : 0);
    dictionary_appendlong(p, sym("statusbarvisible"), x->statusbarvisible);
    dictionary_appendlong(p, sym("toolbarvisible"), x->toolbarvisible ? 1 : 0);
    dictionary_appendlong(p, sym("lefttoolbarpinned"), x->lefttoolbarpinned);
    dictionary_appendlong(p, sym("toptoolbarpinned"), x->toptoolbarpinned);
    dictionary_appendlong(p, sym("righttoolbarpinned"), x->righttoolbarpinned);
    dictionary_appendlong(p, sym("bottomtoolbarpinned"), x->bottomtoolbarpinned);
    dictionary_appendlong(p, sym("toolbars_unpinned_last_save"), x->toolbars_unpinned_last_save);
    dictionary_appendlong(p, sym("tallnewobj"), x->tallnewobj ? 1 : 0);
    dictionary_appendlong(p, sym("boxanimatetime"), x->boxanimatetime);
    if (object_attr_get(patcher, sym("imprint")))
        dictionary_appendlong(p, sym("imprint"), object_attr_getlong(patcher, sym("imprint")));
    dictionary_appendlong(p, sym("enablehscroll"), x->enablehscroll ? 1 : 0);
    dictionary_appendlong(p, sym("enablevscroll"), x->enablevscroll ? 1 : 0);
    dictionary_appendfloat(p, sym("devicewidth"), x->devicewidth);
    dictionary_appendsym(p, sym("description"), nonnull(x->description));
    dictionary_appendsym(p, sym("digest"), nonnull(x->digest));
    dictionary_appendsym(p, sym("tags"), nonnull(x->tags));
    dictionary_appendsym(p, sym("style"), nonnull(object_attr_getsym(patcher, sym("style"))));
    dictionary_appendsym(p, sym("subpatcher_template"), nonnull(x->subpatcher_template));
    if (!x->showrootpatcherontab)
        dictionary_appendlong(p, sym("showrootpatcherontab"), 0);
    if (const long tab = object_attr_getlong(patcher, sym("showontab")))
        dictionary_appendlong(p, sym("showontab"), tab);
    if (x->helpsidebarclosed)
        dictionary_appendlong(p, sym("helpsidebarclosed"), 1);
    if (x->workspacedisabled)
        dictionary_appendlong(p, sym("workspacedisabled"), 1);
    if (x->isolateaudio)
        dictionary_appendlong(p, sym("isolateaudio"), 1);
    dictionary_appendlong(p, sym("assistshowspatchername"), x->assistshowspatchername ? 1 : 0);
    if (x->enabletransparentbgwithtitlebar)
        dictionary_appendlong(p, sym("enabletransparentbgwithtitlebar"), 1);
    jpatcher_savedependencies(patcher, p);
    if (x->globalpatchername && *x->globalpatchername->name)
        dictionary_appendsym(p, sym("globalpatchername"), x->globalpatchername);
    if (x->defaultfocusbox && *x->defaultfocusbox->name)
        dictionary_appendsym(p, sym("defaultfocusbox"), x->defaultfocusbox);
    if (x->title && *x->title->name)
        dictionary_appendsym(p, sym("title"), x->title);
    if (open && x->box && patcher != s_saveroot) {
        long contained = 0;
        if (zgetfn(x->box, sym("displaycontainingview")))
            contained =
                reinterpret_cast<t_atom_long>(object_method(x->box, sym("displaycontainingview"))) != 0;
        if (!contained)
            dictionary_appendlong(p, sym("visible"), 1);
    }

    jpatcher_doappendboxestodictionary(patcher, p, 0);
    jpatcher_doappendlinestodictionary(patcher, p, 0);
    if (t_object *hub = patcherseam_hub_for_patcher(patcher, 0)) {
        if (zgetfn(hub, sym("appendtodictionary")))
            object_method(hub, sym("appendtodictionary"), p);
    }
    jpatcher_doappenddependencycachetodictionary(patcher, p, 1);
    {
        t_object *definer = nullptr;
        if (object_obex_lookup(x, sym("##attributedefiner##"), &definer) == 0 && definer &&
            zgetfn(definer, sym("saveattributes")))
            object_method(definer, sym("saveattributes"), p);
    }
    if (x->project && x->projectembedded && zgetfn(x->project, sym("serialize"))) {
        t_dictionary *pd = nullptr;
        object_method(x->project, sym("serialize"), &pd);
        if (pd)
            dictionary_appenddictionary(p, sym("project"), reinterpret_cast<t_object *>(pd));
    }
    if (x->snippetinfo)
        append_snippetinfo(x, p);
    jpatcher_snapshot_appendtodictionary(patcher, p);
    jboxgroup_appendtodictionary(patcher, p);
    jpatcher_boxstyles_appendtodictionary(patcher, p);
    jpatcher_toolbarmods_appendtodictionary(patcher, p);
    append_stylecolours(x, p);
    append_unknown(x, p);

    if (root)
        s_saveroot = nullptr;
    return 0;
}

void jpatcher_write_init(void)
{
    static bool s_done = false;
    if (s_done || !s_jpatcher_class)
        return;
    s_done = true;
    class_addmethod(s_jpatcher_class,
                    reinterpret_cast<method>(reinterpret_cast<void (*)()>(jpatcher_appendtodictionary)),
                    "appendtodictionary", A_CANT, 0);
}

} // extern "C"

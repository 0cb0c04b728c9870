// Making a patcher from its document dictionary, an old-format argument list
// or nothing, and taking it apart again.

#include "model/patcher/jpatcher_lifecycle.h"

#include "kernel/seams/builtin_services.h"
#include "kernel/seams/seam_table.h"
#include "kiv_jpatcher_api.h"
#include "kiv_undo.h"
#include "model/patcher/jpatcher_syms.h"
#include "model/patcher/jpatcher_traverse.h"
#include "model/patcher/patcher_seams.h"
#include "model/periphery/prototypes_templates.h"

#include <cmath>
#include <cstring>

// ---------------------------------------------------------------- seams

namespace
{
// Builds patcher records and takes them apart, reaching several other subsystems through a table
// of services that may be unset. While jpatcher_new runs, the symbol #P holds the patcher being
// built, so a patcher made inside it finds its enclosing one; the saved #P and #B go back at the
// end, or later for an old-format argument list. The scheduler, loading context and pending obex
// prototype are switched and put back in the same nested way. jpatcher_free first tells others
// while the contents still stand, then removes cords, boxes, controller and fields in that order.
t_seam_table<t_patcher_lifecycle_services> s_life;

// Null until a table has been set, so callers test the table before they test an entry.
const t_patcher_lifecycle_services *life()
{
    return s_life.get();
}
} // namespace

void patcher_lifecycle_services_set(const t_patcher_lifecycle_services *s)
{
    s_life.set(s);
}

// Returns from the function it stands in, so nothing after it would run. A missing table and a
// null entry are treated alike, which allows a table to be filled in part. The fallback is an
// expression evaluated only when there is no entry, so it can itself be a call.
#define LIFESEAM_CALL(entry, fallback, ...)                                                                  \
    do {                                                                                                     \
        const t_patcher_lifecycle_services *t = life();                                                      \
        if (t && t->entry)                                                                                   \
            return t->entry(__VA_ARGS__);                                                                    \
        return fallback;                                                                                     \
    } while (0)

// The controller calls here go straight to the undo controller and not through the table, except
// for the imprint.
t_object *lifeseam_controller_new(t_object *patcher)
{
    return reinterpret_cast<t_object *>(jpatchercontroller_new(patcher));
}
void lifeseam_controller_free(t_object *controller)
{
    if (controller)
        object_free(controller);
}
void lifeseam_controller_notifyloadfinished(t_object *controller)
{
    jpatchercontroller_notifyloadfinished(reinterpret_cast<t_jpatchercontroller *>(controller));
}
void lifeseam_controller_restoreundo(t_object *controller, t_dictionary *undo)
{
    jpatchercontroller_restoreundofromdictionary(reinterpret_cast<t_jpatchercontroller *>(controller), undo);
}
void lifeseam_controller_imprint(t_object *controller, t_object *patcher)
{
    LIFESEAM_CALL(controller_imprint, (void)0, controller, patcher);
}
void lifeseam_loadbang_queueobject(t_object *patcher)
{
    // Else the built-in objects' loadbang queue, when they are there.
    LIFESEAM_CALL(loadbang_queueobject, builtin_loadbang_queueobject(patcher), patcher);
}
// Takes the same route as the queueing call, table entry first and built-in queue second, so a
// patcher is removed from the queue it was put in as long as the table is unchanged.
void lifeseam_loadbang_deleteobject(t_object *patcher)
{
    LIFESEAM_CALL(loadbang_deleteobject, builtin_loadbang_deleteobject(patcher), patcher);
}
void lifeseam_init_snapshotlist(t_object *patcher, t_dictionary *d)
{
    LIFESEAM_CALL(init_snapshotlist, (void)0, patcher, d);
}
void lifeseam_free_snapshotlist(t_object *patcher)
{
    LIFESEAM_CALL(free_snapshotlist, (void)0, patcher);
}
// Null without an entry, in which case jpatcher_new skips the whole workspace restore.
t_object *lifeseam_workspace_getdata(t_symbol *key)
{
    LIFESEAM_CALL(workspace_getdata, nullptr, key);
}
void lifeseam_workspace_setrestoring(long on)
{
    LIFESEAM_CALL(workspace_setrestoring, (void)0, on);
}
void lifeseam_workspace_restore_initpatcher(t_object *patcher, t_object *data)
{
    LIFESEAM_CALL(workspace_restore_initpatcher, (void)0, patcher, data);
}
void lifeseam_workspace_removedata(t_symbol *key)
{
    LIFESEAM_CALL(workspace_removedata, (void)0, key);
}
void lifeseam_vis(t_object *patcher, long on)
{
    LIFESEAM_CALL(vis, (void)0, patcher, on);
}
t_object *lifeseam_event_getproject(void)
{
    LIFESEAM_CALL(event_getproject, nullptr);
}
t_object *lifeseam_project_newfrompatcherdictionary(t_object *patcher, t_dictionary *d)
{
    LIFESEAM_CALL(project_newfrompatcherdictionary, nullptr, patcher, d);
}
void lifeseam_clearall_obtrusiveerrors(t_object *patcher)
{
    LIFESEAM_CALL(clearall_obtrusiveerrors, (void)0, patcher);
}

#undef LIFESEAM_CALL

// ---------------------------------------------------------------- creation state

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

t_object *self(t_jpatcher *x)
{
    return &x->ob;
}

// Where a patcher remembers what was being built when it was made. The
// parent is kept by its patcher id: ids are never reused, so a parent that
// has been freed is recognised without reading its memory.
t_symbol *key_parentid()
{
    return sym("##creationparentid##");
}
t_symbol *key_creationbox()
{
    return sym("##creationbox##");
}

// A failed lookup and an entry that holds null both come back as null; a caller that must tell
// them apart looks for the entry itself, as the attribute definer step does.
t_object *obex_object(t_jpatcher *x, const char *key)
{
    t_object *o = nullptr;
    if (object_obex_lookup(x, sym(key), &o) != 0)
        return nullptr;
    return o;
}

bool contains(t_linklist *l, t_object *o)
{
    return l && o && linklist_objptr2index(l, o) >= 0;
}

} // namespace

// Null when no parent was recorded, when the id no longer leads to a patcher, or when it leads
// back to x itself.
t_jpatcher *jpatcher_creationparent(t_jpatcher *x)
{
    if (!x)
        return nullptr;
    t_symbol *id = nullptr;
    if (object_obex_lookupsym(x, key_parentid(), &id) != 0 || !id)
        return nullptr;
    t_jpatcher *p = jpatcher_frompatcherid(id);
    return p == x ? nullptr : p;
}

// The box was stored as a borrowed pointer and may have gone since, so it is returned only after
// it has been found again in the living parent or in #B.
t_object *jpatcher_creationbox(t_jpatcher *x)
{
    t_jpatcher *parent = jpatcher_creationparent(x);
    if (!parent)
        return nullptr;
    t_object *box = obex_object(x, "##creationbox##");
    if (!box)
        return nullptr;
    // Still in the patcher it was made in, or still the box being built.
    if (contains(parent->boxes, box) || sym("#B")->thing == box)
        return box;
    return nullptr;
}

t_hashtab *jpatcher_getnextobexprototype(void)
{
    return reinterpret_cast<t_hashtab *>(gensym("##nextobexprototype##")->thing);
}

// The symbol's thing slot serves as a global variable. The previous table is returned so that a
// caller can put it back after building its patcher.
t_hashtab *jpatcher_setnextobexprototype(t_hashtab *table)
{
    t_symbol *s = gensym("##nextobexprototype##");
    auto *previous = reinterpret_cast<t_hashtab *>(s->thing);
    s->thing = reinterpret_cast<t_object *>(table);
    return previous;
}

// ---------------------------------------------------------------- creation

namespace
{

// The form decides the defaults, where the settings come from and when #P is released. A first
// argument that is an object but not a dictionary counts as arguments.
enum class t_form { dictionary, arguments, empty };

bool is_number(const t_atom *a)
{
    return a && (atom_gettype(a) == A_LONG || atom_gettype(a) == A_FLOAT);
}

// A flag from a dictionary entry: numbers count, anything else is the
// default.
long dict_flag(t_dictionary *d, const char *key, long def)
{
    t_atom a;
    if (dictionary_getatom(d, sym(key), &a) != 0 || !is_number(&a))
        return def;
    // Any finite value but zero is on, so 0.5 gives 1, where a conversion to an integer would give
    // 0. NaN and infinity give the default.
    const double v = atom_getfloat(&a);
    return std::isfinite(v) ? (v != 0) : def;
}

// Searches outward through the enclosing contexts too, so a patcher made deep inside a load still
// counts as loading.
bool find_loading_context()
{
    for (t_eventcontext *c = eventcontext_get(); c; c = c->previous)
        if (c->kind == EVENTCONTEXT_CLASS_LOADING)
            return true;
    return false;
}

// Carries the two destinations through hashtab_funall's single argument. The inherited table is
// null when the source was not taken from the pending slot.
struct t_table_copy {
    t_jpatcher *x;
    t_hashtab *inherited; // entries flagged 0x200, for the patchers inside
};

long copy_entry(t_hashtab_entry *e, void *arg)
{
    auto *c = static_cast<t_table_copy *>(arg);
    if (!e || !e->key)
        return 0;
    // The patcher only borrows what the table holds.
    const t_atom_long flags = e->flags | CONTAINER_FLAG_REF;
    object_obex_storeflags(c->x, e->key, e->value, flags);
    if (c->inherited && (e->flags & 0x200))
        hashtab_storeflags(c->inherited, e->key, e->value, flags);
    return 0;
}

// The obex prototype of step ten: the table's entries go to this patcher;
// those flagged 0x200 travel on to every patcher built inside it.
void apply_prototype(t_jpatcher *x, t_hashtab *table, bool taken, t_jpatcher *enclosing)
{
    t_object *v = nullptr;
    for (const char *key : {"###pluginvol###", "###pluginfilename###"})
        if (hashtab_lookup(table, sym(key), &v) == 0)
            object_obex_storeflags(x, sym(key), v, 2);
    t_object *coll = nullptr;
    // The collective is handed over by message and its key then taken out of the table, so the
    // copy below does not also store it as a plain entry.
    if (hashtab_lookup(table, sym("collective"), &coll) == 0 && coll) {
        t_atom a;
        atom_setobj(&a, coll);
        object_method_typed(x, sym("setcoll"), 1, &a, nullptr);
        hashtab_chuckkey(table, sym("collective"));
    }
    // A taken table belongs to whoever set it, so the entries meant for inner patchers are
    // gathered in a new table that this patcher keeps. A table that came from the enclosing
    // patcher is passed on as it is, by reference.
    t_table_copy copy = {x, taken ? hashtab_new(0) : nullptr};
    hashtab_funall(table, copy_entry, &copy);
    if (taken) {
        object_obex_storeflags(x, sym("##obexprototype##"), reinterpret_cast<t_object *>(copy.inherited), 0);
    } else if (enclosing) {
        object_obex_storeflags(x, sym("##obexprototype##"), reinterpret_cast<t_object *>(table),
                               CONTAINER_FLAG_REF);
    }
}

} // namespace

// Returns null when the class is missing or the record cannot be allocated or registered; these
// exits come before any global state is changed, so they have nothing to put back. After that the
// steps run through to the end, and whatever was switched on the way must be restored there.
void *jpatcher_new(t_symbol *, long argc, t_atom *argv)
{
    if (!s_jpatcher_class)
        return nullptr;
    // A patcher made before the model's start-up still finds its symbols.
    if (!ps_patcher)
        jpatcher_syms_init();
    t_symbol *nobox = sym("nobox");
    t_symbol *P = sym("#P");
    t_symbol *B = sym("#B");
    t_symbol *nextproto = sym("##nextobexprototype##");

    // 1-2. The record, registered under a name of its own.
    t_object *mixer = sym("##mixerengineinstance##")->thing;
    auto *x = static_cast<t_jpatcher *>(object_alloc(s_jpatcher_class));
    if (!x)
        return nullptr;
    // The record has no patcherid yet, so jpatcher_free leaves at once when it is freed here.
    if (!object_register(nobox, symbol_unique(), self(x))) {
        object_free(x);
        return nullptr;
    }

    // 3. What was being built, then this patcher is.
    auto *enclosing = reinterpret_cast<t_jpatcher *>(P->thing);
    // Something other than a patcher in #P makes this a top-level patcher, but the old value is
    // still saved and put back later.
    if (enclosing && !object_classname_compare(enclosing, sym("jpatcher")))
        enclosing = nullptr;
    jpatcher_initfields(x, enclosing);
    x->saved_P = P->thing;
    x->saved_B = B->thing;
    if (enclosing) {
        object_obex_storesym(x, key_parentid(), enclosing->patcherid);
        // Stored by reference, since the box belongs to the patcher around it;
        // jpatcher_creationbox checks it before use.
        if (x->saved_B)
            object_obex_storeflags(x, key_creationbox(), x->saved_B, CONTAINER_FLAG_REF);
    }
    // Set after the old value was saved and before any contents are read, so that patchers made
    // from here on find this one as their enclosing patcher.
    P->thing = self(x);

    // 4. The form.
    t_form form = t_form::empty;
    t_dictionary *dict = nullptr;
    if (argc > 0 && argv && atom_gettype(argv) == A_OBJ && atom_getobj(argv) &&
        object_classname_compare(atom_getobj(argv), sym("dictionary"))) {
        form = t_form::dictionary;
        dict = static_cast<t_dictionary *>(atom_getobj(argv));
    } else if (argc > 0 && argv) {
        form = t_form::arguments;
    }

    // 5-7. Loading context and scheduler.
    x->constructing = 1;
    const bool found_loading = find_loading_context();
    bool opened_context = false;
    bool head = false;
    t_scheduler *previous_sched = nullptr;
    bool switched_sched = false;
    t_hashtab *created_table = nullptr;
    t_hashtab *proto = nullptr;
    bool proto_taken = false;
    t_object *plugif = nullptr;

    if (enclosing) {
        // An outer loading context is reused. opened_context records whether one was begun here,
        // so that the matching end is called just for that one.
        if (!found_loading) {
            eventcontext_begin(EVENTCONTEXT_CLASS_LOADING, EVENTCONTEXT_VARIANT_CONSTRUCTION, nullptr,
                               self(x));
            opened_context = true;
        }
        // An inner patcher runs on its enclosing patcher's scheduler and only borrows it.
        t_scheduler *s = scheduler_fromobject(self(enclosing));
        object_obex_storeflags(x, sym("#S"), reinterpret_cast<t_object *>(s), CONTAINER_FLAG_REF);
        previous_sched = scheduler_set(s);
        switched_sched = true;
    } else {
        // A top-level patcher made during another load gets no context of its own and is not a
        // head, unless the low-load test accepts it. Being a head later decides about the snapshot
        // list and whether the window may use the workspace.
        const bool device = found_loading && fileutils_is_lowload_okvd(self(x));
        if (!found_loading || device) {
            eventcontext_begin(EVENTCONTEXT_CLASS_LOADING, EVENTCONTEXT_VARIANT_CONSTRUCTION, nullptr,
                               self(x));
            opened_context = true;
            head = true;
        }
        long plugcontext = 1;
        if (mixer) {
            proto = reinterpret_cast<t_hashtab *>(nextproto->thing);
            bool has_if = proto && hashtab_lookupentry(proto, sym("##pluginterface##"), nullptr) == 0;
            // Without a plug-in interface in the pending table one is made here and fills the
            // table itself, so that step ten can hand its entries to this patcher. When no table
            // was pending, a temporary one is used and freed at the end.
            if (!has_if) {
                if (!proto)
                    proto = created_table = hashtab_new(0);
                plugif = static_cast<t_object *>(object_new(nobox, sym("pluginterface")));
                if (plugif) {
                    object_attr_setlong(plugif, sym("plugcontext"), 2);
                    t_atom a;
                    atom_setobj(&a, proto);
                    object_method_typed(plugif, sym("setupnextobexprototype"), 1, &a, nullptr);
                    // Taken out before the copy in step ten, so this patcher does not get these
                    // two entries from the table and attach to them below.
                    hashtab_chuckkey(proto, sym("defaults"));
                    hashtab_chuckkey(proto, sym("styleoverride"));
                    object_obex_storeflags(x, sym("pluginterface_to_delete"), plugif, 0);
                    plugcontext = 2;
                }
            }
        }
        // A top-level patcher gets its own scheduler, stored without the reference flag, while the
        // interface just borrows it.
        if (t_scheduler *s = scheduler_new()) {
            object_attr_setobj(reinterpret_cast<t_object *>(s), sym("owner"), self(x));
            object_obex_storeflags(x, sym("#S"), reinterpret_cast<t_object *>(s), 0);
            t_object *iface = nullptr;
            if (proto && hashtab_lookup(proto, sym("##pluginterface##"), &iface) == 0 && iface) {
                object_obex_storeflags(iface, sym("#S"), reinterpret_cast<t_object *>(s), CONTAINER_FLAG_REF);
                plugcontext = object_attr_getlong(iface, sym("plugcontext"));
            }
            // The second argument is false only for a plugcontext of 1, the value kept when there
            // is no interface. An interface made above was given 2, so unless it reports otherwise
            // the argument is true.
            scheduler_chaintoglobal(s, plugcontext != 1);
            previous_sched = scheduler_set(s);
            switched_sched = true;
        }
    }

    // 8-9. Controller and initial values (the lists and tables, the patcher
    // id and its registration came with the record's fields).
    x->controller = lifeseam_controller_new(self(x));
    x->classnamespace = sym("box");
    x->mixerownerqelem = nullptr;
    x->project = nullptr;
    x->projectembedded = 0;
    x->newviewdisabled = 0;
    jpatcher_initdefaults(x);
    jpatcher_initstyle(self(x));

    // 10. Obex prototype.
    t_hashtab *nextproto_table = nullptr;
    // Without a mixer the pending table has not been looked at yet, so it is picked up here.
    // Failing that, an inner patcher uses the table its enclosing patcher inherited.
    if (!proto && nextproto->thing)
        proto = reinterpret_cast<t_hashtab *>(nextproto->thing);
    if (proto) {
        proto_taken = true;
    } else if (enclosing) {
        t_object *inherited = obex_object(enclosing, "##obexprototype##");
        proto = reinterpret_cast<t_hashtab *>(inherited);
    }
    if (proto) {
        if (proto_taken) {
            // The slot is emptied while this patcher is built, so that patchers inside it do not
            // take the same table as their own but inherit the filtered one from the obex. The old
            // table goes back near the end.
            nextproto_table = reinterpret_cast<t_hashtab *>(nextproto->thing);
            nextproto->thing = nullptr;
        }
        apply_prototype(x, proto, proto_taken, enclosing);
    }

    // 11-12. Snapshots and project.
    if (head)
        lifeseam_init_snapshotlist(self(x), dict);
    t_object *project = lifeseam_event_getproject();
    // The class is asked first, because the message may be sent only when the method exists.
    const bool intarn = class_method(object_class(x), sym("isintarn")) && object_method(x, sym("isintarn"));
    if (intarn || fileutils_is_lowload_okvd(self(x))) {
        // The entry's presence is the mark; its value is null. The project of the current event is
        // dropped as well, and the one described in the dictionary, if any, is used.
        object_obex_storeflags(x, sym("##okvd##"), nullptr, CONTAINER_FLAG_REF);
        project = nullptr;
        if (form == t_form::dictionary) {
            t_object *sub = nullptr, *projdict = nullptr;
            t_dictionary *pd = dict;
            // The dictionary may be a whole document with the patcher under its own key, or the
            // patcher's dictionary itself.
            if (dictionary_getdictionary(dict, sym("patcher"), &sub) == 0 && sub)
                pd = reinterpret_cast<t_dictionary *>(sub);
            if (dictionary_getdictionary(pd, sym("project"), &projdict) == 0 && projdict)
                project = lifeseam_project_newfrompatcherdictionary(
                    self(x), reinterpret_cast<t_dictionary *>(projdict));
        }
    }
    if (project)
        jpatcher_setproject(x, project);

    // 13-14. Settings of the form.
    long locked = 1, visible = 0, presentation = 0;
    if (form == t_form::dictionary) {
        jpatcher_fromdictionary(x, dict);
        t_symbol *tmpl = nullptr;
        if (dictionary_getsym(dict, sym("newobj_subpatcher_template"), &tmpl) == 0 && tmpl && *tmpl->name) {
            // Applied after the dictionary's own settings. The template is remembered for patchers
            // inside only when the dictionary has not already named one.
            templates_applyattributes(self(x), tmpl);
            if (!x->subpatcher_template || !*x->subpatcher_template->name)
                x->subpatcher_template = tmpl;
        }
        visible = dict_flag(dict, "visible", 0);
        locked = dict_flag(dict, "locked", 1);
        presentation = x->openinpresentation;
        x->foreignformat = 0;
    } else if (form == t_form::arguments) {
        // The first four arguments are x, y, width and height, then locked and visible. With 50 60
        // 400 -1 the height keeps its default, since a size below zero is refused, while a
        // negative x or y is accepted. An argument that is not a number is skipped without
        // shifting the later ones.
        double *fields[4] = {&x->defrect.x, &x->defrect.y, &x->defrect.width, &x->defrect.height};
        for (long i = 0; i < 4 && i < argc; i++) {
            if (!is_number(argv + i))
                continue;
            const double v = atom_getfloat(argv + i);
            // A size must be a usable one; anything else keeps the default.
            if (std::isfinite(v) && (i < 2 || v >= 0))
                *fields[i] = v;
        }
        if (argc > 4 && is_number(argv + 4))
            locked = atom_getlong(argv + 4);
        if (argc > 5 && is_number(argv + 5))
            visible = atom_getlong(argv + 5);
        // Stays set after this function returns, because the contents of an old-format patcher
        // arrive in later messages; the other two forms clear it below.
        x->importing = 1;
        x->foreignformat = 1;
        if (!enclosing)
            x->path = path_getdefault();
    }

    // 15. Attribute definer.
    t_hashtab *obex = object_obex_get(x);
    // Tests for the key alone. When it is there without an object, the patcher itself gets the
    // message, with a null dictionary unless the form was a dictionary.
    if (obex && hashtab_lookupentry(obex, sym("##attributedefiner##"), nullptr) == 0) {
        t_object *definer = obex_object(x, "##attributedefiner##");
        if (!definer)
            definer = self(x);
        object_method(definer, sym("defineattributes"), x, dict);
    }

    // 17-18. Lock, presentation, window.
    jpatcher_set_locked(self(x), locked != 0);
    jpatcher_set_presentation(self(x), presentation != 0);
    if (visible && !g_dont_show_subpatchers && !sym("inhibit_subpatcher_vis")->thing) {
        // Switched on just for the call that shows the window of a patcher that is not a head,
        // then set back to what it was.
        const char saved = x->workspacedisabled;
        if (!head)
            x->workspacedisabled = 1;
        lifeseam_vis(self(x), 1);
        if (!head)
            x->workspacedisabled = saved;
    }

    // 19. The old formats' "pop" does this later for an argument list.
    if (form != t_form::arguments) {
        // Puts back what was being built before, so nested patchers unwind like a stack. The saved
        // pointers are cleared because they have no further use in the record.
        P->thing = x->saved_P;
        B->thing = x->saved_B;
        x->saved_P = x->saved_B = nullptr;
        x->importing = 0;
        if (x->legacyfont)
            x->legacyfont->number = -1;
        // Queued here because the contents are complete; a patcher from an argument list is still
        // empty at this point.
        lifeseam_loadbang_queueobject(self(x));
        g_kiv_newest = x;
    }

    // 20-22. Clients.
    if (t_object *defaults = defaults_getinstance())
        object_attach_byptr(self(x), defaults);
    if (t_object *defaults = obex_object(x, "defaults"))
        object_attach_byptr(self(x), defaults);
    // An override of the patcher's own, which can arrive with the prototype's entries, goes before
    // the enclosing patcher's. Either way the patcher attaches to it, so that it hears of changes.
    if (t_object * override = obex_object(x, "styleoverride")) {
        object_attach_byptr_register(self(x), override, nobox);
        x->styleoverride = override;
    } else if (enclosing && enclosing->styleoverride) {
        x->styleoverride = enclosing->styleoverride;
        object_attach_byptr(self(x), x->styleoverride);
    }
    // The patcher is a client of itself and so receives its own notifications.
    object_attach_byptr_register(self(x), self(x), nobox);

    // 23-24.
    if (switched_sched)
        scheduler_set(previous_sched);
    if (opened_context)
        eventcontext_end();
    x->constructing = 0;
    // Counted only once the record is complete; jpatcher_free subtracts the same size.
    jpatcher_countinstance(1, static_cast<t_atom_long>(sizeof(t_jpatcher)));

    // 25-26.
    if (proto_taken) {
        t_symbol *key = nullptr;
        // The restore data is removed after use, so a key restores one patcher. The restoring flag
        // is on from before the restore until the controller has been told that loading is
        // finished.
        if (hashtab_lookupsym(proto, sym("kivworkspace_restore_key"), &key) == 0 && key) {
            if (t_object *data = lifeseam_workspace_getdata(key)) {
                lifeseam_workspace_setrestoring(1);
                lifeseam_workspace_restore_initpatcher(self(x), data);
                lifeseam_controller_notifyloadfinished(x->controller);
                lifeseam_workspace_setrestoring(0);
                lifeseam_workspace_removedata(key);
            }
        }
        if (nextproto_table)
            nextproto->thing = reinterpret_cast<t_object *>(nextproto_table);
    }
    // Freed last, since proto points to this same table when it was made here and is still read
    // just above.
    if (created_table)
        object_free(created_table);
    return x;
}

// ---------------------------------------------------------------- destruction

void jpatcher_free(t_jpatcher *x)
{
    // A record that never got its fields (its registration failed) holds
    // nothing to take apart and was never counted.
    if (!x || !x->patcherid)
        return;
    t_object *me = self(x);
    patcherseam_workspace_removeclient(me);
    // Nothing when an enclosing patcher being freed has sent it already.
    jpatcher_freebang(me);
    // Takes the patcher out of the queue, so that no loadbang is sent to it once it is gone.
    lifeseam_loadbang_deleteobject(me);

    x->freed = 1;
    if (x->assoc)
        object_method(x->assoc, sym("pclose"), x);
    if (x->tabimpl) {
        object_free(x->tabimpl);
        x->tabimpl = nullptr;
    }
    // Sent while the boxes and cords still exist, so a listener can still look at them. The symbol
    // is looked up by name if the model's symbols were not set up.
    patcherseam_patchernotify(me, ps_free ? ps_free : sym("free"));
    if (x->filewatcher) {
        object_free(x->filewatcher);
        x->filewatcher = nullptr;
    }
    if (t_object *defaults = defaults_getinstance())
        object_detach_byptr(me, defaults);
    if (t_object *defaults = obex_object(x, "defaults"))
        object_detach_byptr(me, defaults);

    // Views belong to their windows.
    if (x->views) {
        // Chucking gives up the list without freeing the views in it.
        linklist_chuck(x->views);
        x->views = nullptr;
    }

    // Cords first, then boxes from the back-most to the front-most.
    x->freeing = 1;
    if (x->lines) {
        // The field is cleared before the list is freed, so code that runs while the cords go
        // finds no list instead of a half-freed one.
        t_linklist *lines = x->lines;
        x->lines = nullptr;
        object_free(lines);
    }
    if (x->boxes) {
        // The size is read again on each pass, because freeing a box may change the list. Each box
        // is taken out before it is freed, so the list never holds a freed one.
        while (linklist_getsize(x->boxes) > 0) {
            auto *box = static_cast<t_object *>(linklist_getindex(x->boxes, 0));
            linklist_chuckindex(x->boxes, 0);
            if (box)
                object_free(box);
        }
        object_free(x->boxes);
        x->boxes = nullptr;
    }
    // These tables only point at boxes, which are gone by now, so the tables are dropped without
    // freeing their values.
    for (t_hashtab **h : {&x->varnames, &x->boxids}) {
        if (*h)
            hashtab_chuck(*h);
        *h = nullptr;
    }
    if (x->pvars) {
        linklist_chuck(x->pvars);
        x->pvars = nullptr;
    }
    x->freeing = 0;

    // Goes after the boxes and cords, so the controller is still there for anything their removal
    // asks of it.
    if (x->controller) {
        lifeseam_controller_free(x->controller);
        x->controller = nullptr;
    }
    if (x->boxlisteners) {
        linklist_chuck(x->boxlisteners);
        x->boxlisteners = nullptr;
    }
    x->dspchain = nullptr;
    if (x->mixerownerqelem) {
        object_free(x->mixerownerqelem);
        x->mixerownerqelem = nullptr;
    }

    // Cleared only when it is this patcher, since another one may be under construction.
    if (sym("#P")->thing == me)
        sym("#P")->thing = nullptr;
    // Nothing may find a freed patcher as the newest object.
    if (g_kiv_newest == me)
        g_kiv_newest = nullptr;
    if (x->obtrusiveerrors)
        jpatcher_clearall_obtrusiveerrors(me);

    // Both are read before jpatcher_setproject detaches the project. An embedded project belongs
    // to the patcher and is freed with it; another is merely let go.
    t_object *project = x->project;
    const bool embedded = x->projectembedded;
    jpatcher_setproject(x, nullptr);
    if (project && embedded)
        object_free(project);
    for (t_object **o : {&x->depcache, &x->deplist}) {
        if (*o)
            object_free(*o);
        *o = nullptr;
    }

    // The redraw element, the legacy font, the name and id tables' entries
    // and what is left of the lists.
    jpatcher_freefields(x);
    jpatcher_countinstance(-1, static_cast<t_atom_long>(sizeof(t_jpatcher)));
    lifeseam_free_snapshotlist(me);
}

// The bpatcher box: a whole patcher shown inside a rectangle of its parent,
// its inlet and outlet boxes giving the box its inlets and outlets. The
// patcher comes from the file the box names (reloaded when the name, the
// arguments or the file change) or is embedded in the parent document.
// The view inside the rectangle belongs to the view layer; the model holds
// the patcher, reloads it and keeps its cords across reloads.
#include "kernel/seams/app_services.h"
#include "kiv_loader.h"
#include "kiv_translation.h"
#include "kiv_undo.h"
#include "model/boxes/jbox_internal.h"
#include "model/boxes/jboxview.h"
#include "model/boxes/jnewobj_internal.h"
#include "model/document/jpatcher_paste.h"
#include "model/document/jpatcher_workspace.h"
#include "model/document/patcher_load.h"
#include "model/patcher/jpatcher_messages.h"
#include "model/patcher/jpatcher_window.h"
#include "model/patcher/patcher_seams.h"
#include "model/periphery/jdrag_seams.h"
#include "model/undo/attr_edits.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{

struct t_jbpatcher {
    t_jbox b;
    t_symbol *name;
    t_object *patcher;
    t_atom_long argc;
    t_atom argv[256];
    t_object *saved_BP;
    t_atom_long ready;
    t_jrgba bgcolor;
    int16_t filebacked;
    int16_t path;
    char embed;
    char haspatcher;
    t_fourcc filetype;
    t_object *container;
    char extract;
};

t_kivclass *s_bpatcher_class = nullptr;

// Cords of boxes that let go of their patcher, as saved descriptions, until
// the next patcher they show gives them inlets and outlets again.
std::unordered_map<t_object *, std::vector<t_object *>> &pending_cords()
{
    static std::unordered_map<t_object *, std::vector<t_object *>> s_pending;
    return s_pending;
}

void forget_cords(t_object *box)
{
    auto it = pending_cords().find(box);
    if (it == pending_cords().end())
        return;
    for (t_object *d : it->second)
        object_free(d);
    pending_cords().erase(it);
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

t_jbpatcher *bp(t_object *x)
{
    return reinterpret_cast<t_jbpatcher *>(x);
}

bool is_patcher(t_object *x)
{
    return x && !object_isnogood(x) && object_classname(x) == sym("jpatcher");
}

t_symbol *none()
{
    return sym("<none>");
}

bool has_name(t_jbpatcher *x)
{
    return x->name && x->name != none() && x->name->name[0];
}

// Frees the held patcher (or the container it was extracted from) and
// makes the box show nothing.
void drop_patcher(t_jbpatcher *x)
{
    t_object *self = &x->b.ob;
    t_object *old = x->patcher;
    t_object *container = x->container;
    // The views that show the patcher go before it does.
    if (old)
        jboxview_freecontainedviews(self);
    x->patcher = nullptr;
    x->container = nullptr;
    x->haspatcher = 0;
    x->b.heldobject = self;
    x->b.ob.inlets = nullptr;
    x->b.ob.outlets = nullptr;
    x->b.bogus = 1;
    if (old && !object_isnogood(old)) {
        // The patcher forgets the box first: its inlet and outlet boxes then
        // leave the box's cords alone.
        reinterpret_cast<t_jpatcher *>(old)->box = nullptr;
        if (!container)
            object_free(old);
    }
    if (container && !object_isnogood(container))
        object_free(container);
}

// The first embedded bpatcher box of a loaded patcher, or null.
t_object *first_embedded_bpatcher(t_object *patcher)
{
    t_linklist *boxes = reinterpret_cast<t_jpatcher *>(patcher)->boxes;
    const t_atom_long n = boxes ? linklist_getsize(boxes) : 0;
    for (t_atom_long i = 0; i < n; i++) {
        auto *box = static_cast<t_object *>(linklist_getindex(boxes, i));
        if (box && object_classname(box) == sym("bpatcher") && bp(box)->embed && bp(box)->patcher)
            return box;
    }
    return nullptr;
}

// Shows the patcher: the box holds it, takes its inlets and outlets, and
// keeps the cords it had.
void show_patcher(t_jbpatcher *x, t_object *p)
{
    t_object *self = &x->b.ob;
    if (p && p == x->patcher)
        return;
    t_object *owner = x->b.patcher;
    if (x->patcher) {
        // The cords at the box go with the old inlets and outlets; they are
        // made again from their descriptions once the box has new ones.
        long cordcount = 0;
        t_atom *cords = nullptr;
        if (owner && jpatcher_baglines(owner, self, &cordcount, &cords) == 0 && cords) {
            auto &kept = pending_cords()[self];
            for (long i = 0; i < cordcount; i++)
                if (auto *d = static_cast<t_object *>(atom_getobj(cords + i)))
                    kept.push_back(d);
            sysmem_freeptr(cords);
            jpatcher_freelinesof(owner, self, nullptr);
        }
        drop_patcher(x);
    }
    if (!is_patcher(p)) {
        if (p) {
            object_error(self, "what was loaded is not a patcher!");
            object_free(p);
        }
        return;
    }
    t_object *shown = p;
    if (x->extract) {
        if (t_object *inner = first_embedded_bpatcher(p)) {
            t_jbpatcher *ib = bp(inner);
            shown = ib->patcher;
            t_rect r = x->b.patching_rect;
            r.width = ib->b.patching_rect.width;
            r.height = ib->b.patching_rect.height;
            jbox_set_patching_rect(self, &r);
            // The inner box lets go of its patcher; the loaded one is kept
            // as the container and freed with it.
            ib->patcher = nullptr;
            ib->haspatcher = 0;
            ib->b.heldobject = inner;
            ib->b.ob.inlets = ib->b.ob.outlets = nullptr;
            reinterpret_cast<t_jpatcher *>(shown)->box = nullptr;
            x->container = p;
        }
    }
    x->patcher = shown;
    x->haspatcher = 1;
    x->b.bogus = 0;
    jbox_setinlet(self, shown);
    if (x->embed)
        object_attr_setsym(shown, sym("name"), sym("bpatcher"));
    if (x->embed) {
        x->filebacked = 0;
    } else {
        x->filebacked = 1;
        object_method(shown, sym("setclass"));
    }
    if (has_name(x))
        object_method(shown, sym("filename"), const_cast<char *>(x->name->name),
                      reinterpret_cast<void *>(long(x->embed ? 0 : x->path)));
    auto it = pending_cords().find(self);
    if (owner && it != pending_cords().end()) {
        std::vector<t_atom> atoms(it->second.size());
        for (size_t i = 0; i < atoms.size(); i++)
            atom_setobj(&atoms[i], it->second[i]);
        jpatcher_restorelines(owner, long(atoms.size()), atoms.data());
    }
    forget_cords(self);
    // A box already in its patcher shows the new patcher in every view; a
    // box being made gets its views when the views hear of it.
    if (owner && x->ready > 1)
        jpatcher_boxnotify(owner, self, sym("rebuildcontainedview"));
}

// Makes the patcher from a dictionary (the box dictionary holding
// "patcher", the patcher dictionary itself, or none for an empty patcher).
void from_dictionary(t_jbpatcher *x, t_dictionary *d)
{
    t_symbol *P = sym("#P");
    t_symbol *B = sym("#B");
    t_object *savedP = P->thing;
    t_object *savedB = B->thing;
    P->thing = x->b.patcher;
    B->thing = &x->b.ob;
    t_dictionary *pd = nullptr;
    bool scratch = false;
    if (d) {
        t_object *sub = nullptr;
        if (dictionary_hasentry(d, sym("patcher"))) {
            if (dictionary_getdictionary(d, sym("patcher"), &sub) == 0 && sub &&
                object_classname(sub) == sym("dictionary"))
                pd = reinterpret_cast<t_dictionary *>(sub);
        } else {
            pd = d;
        }
    }
    if (!pd) {
        pd = dictionary_new();
        scratch = true;
    }
    if (pd && x->argc > 0)
        dictionary_appendatoms(pd, sym("arguments"), long(x->argc), x->argv);
    t_atom a;
    atom_setobj(&a, pd);
    auto *p = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("jpatcher"), pd ? 1 : 0, &a));
    if (pd && x->argc > 0)
        dictionary_deleteentry(pd, sym("arguments"));
    if (scratch && pd)
        object_free(pd);
    P->thing = savedP;
    B->thing = savedB;
    show_patcher(x, p);
}

// Loads the named file (the patcher file types) with the box's arguments.
void replace(t_jbpatcher *x)
{
    t_object *self = &x->b.ob;
    if (!x->name || !x->name->name[0])
        x->name = none();
    if (!has_name(x)) {
        show_patcher(x, nullptr);
        return;
    }
    char file[MAX_FILENAME_CHARS];
    std::snprintf(file, sizeof file, "%s", x->name->name);
    int16_t path = 0;
    t_fourcc type = 0;
    const t_fourcc types[] = {KIV_FOURCC('J', 'S', 'O', 'N'), KIV_FOURCC('T', 'E', 'X', 'T')};
    if (locatefile_extended(file, &path, &type, types, 2) != 0) {
        std::string bare = x->name->name;
        const size_t dot = bare.rfind('.');
        bool found = false;
        if (dot != std::string::npos) {
            bare.resize(dot);
            std::snprintf(file, sizeof file, "%s.kivpat", bare.c_str());
            found = locatefile_extended(file, &path, &type, types, 2) == 0;
        }
        if (!found) {
            object_error(self, "bpatcher: error loading patcher %s", x->name->name);
            show_patcher(x, nullptr);
            return;
        }
    }
    const long argc = (x->argc == 1 && atom_gettype(x->argv) == A_NOTHING) ? 0 : long(x->argc);
    t_symbol *P = sym("#P");
    t_symbol *B = sym("#B");
    t_object *savedP = P->thing;
    t_object *savedB = B->thing;
    const long saveddont = g_dont_show_subpatchers;
    g_dont_show_subpatchers = 1;
    P->thing = x->b.patcher;
    B->thing = self;
    // The loader's typed load pads the arguments as for an abstraction and
    // stops a file that would load itself.
    auto *p = static_cast<t_object *>(intload_type(file, path, type, nullptr, argc, x->argv, 0));
    P->thing = savedP;
    B->thing = savedB;
    g_dont_show_subpatchers = saveddont;
    if (!p) {
        object_error(self, "bpatcher: error loading patcher %s", x->name->name);
        show_patcher(x, nullptr);
        return;
    }
    x->path = path;
    x->filetype = type;
    show_patcher(x, p);
}

// ---------------------------------------------------------------- attributes

t_kiv_err embed_set(t_object *self, t_object *, long argc, t_atom *argv)
{
    t_jbpatcher *x = bp(self);
    const char v = (argc > 0 && argv && atom_getlong(argv)) ? 1 : 0;
    if (v == x->embed)
        return 0;
    x->embed = v;
    if (!x->ready)
        return 0;
    if (v) {
        if (!x->patcher) {
            from_dictionary(x, nullptr);
            jpatcher_workspace_initbox(self);
        }
        x->filebacked = 0;
        if (x->patcher) {
            object_method(x->patcher, sym("clearclass"));
            reinterpret_cast<t_jpatcher *>(x->patcher)->path = 0;
        }
    } else {
        replace(x);
    }
    return 0;
}

t_kiv_err patcherdictionary_get(t_object *self, t_object *, long *argc, t_atom **argv)
{
    t_jbpatcher *x = bp(self);
    if (!argc || !argv)
        return -1;
    t_dictionary *d = dictionary_new();
    if (!d)
        return -4;
    if (x->patcher)
        object_method(x->patcher, sym("appendtodictionary"), d);
    if (!*argv || *argc < 1) {
        *argv = static_cast<t_atom *>(sysmem_newptr(sizeof(t_atom)));
        if (!*argv) {
            object_free(d);
            return -4;
        }
    }
    *argc = 1;
    atom_setobj(*argv, d);
    return 0;
}

t_kiv_err patcherdictionary_set(t_object *self, t_object *, long argc, t_atom *argv)
{
    t_jbpatcher *x = bp(self);
    if (argc < 1 || !argv || atom_gettype(argv) != A_OBJ || !atom_getobj(argv) ||
        object_classname(atom_getobj(argv)) != sym("dictionary"))
        return -1;
    from_dictionary(x, static_cast<t_dictionary *>(atom_getobj(argv)));
    return 0;
}

// ---------------------------------------------------------------- messages

void m_notify(t_object *self, t_symbol *s, t_symbol *msg, void *sender, void *data)
{
    t_jbpatcher *x = bp(self);
    if (x->ready && sender == self && msg == sym("attr_modified") && data) {
        t_symbol *attr = static_cast<t_symbol *>(object_method(data, sym("getname")));
        const bool edited = x->patcher && reinterpret_cast<t_jpatcher *>(x->patcher)->editedabstraction;
        if (attr == sym("name")) {
            replace(x);
        } else if (attr == sym("args")) {
            if (x->embed || edited)
                object_error(self, "args will be updated when patcher is reloaded");
            else
                replace(x);
        }
    }
    jbox_notify(self, s, msg, static_cast<t_object *>(sender), data);
}

void m_jsave(t_object *self, t_dictionary *d)
{
    t_jbpatcher *x = bp(self);
    if (d && x->embed && x->patcher)
        object_method(x->patcher, sym("appendtodictionary"), d);
}

void m_replace(t_object *self, t_symbol *name)
{
    t_jbpatcher *x = bp(self);
    x->name = name ? name : none();
    replace(x);
}

void m_pupdate(t_object *self, t_object *, t_object *)
{
    t_jbpatcher *x = bp(self);
    if (!x->embed)
        replace(x);
}

void m_setpatcher(t_object *self, t_object *p)
{
    show_patcher(bp(self), p);
}

t_symbol *m_pname(t_object *self)
{
    t_jbpatcher *x = bp(self);
    return has_name(x) ? x->name : sym("bpatcher");
}

long m_answer1(t_object *)
{
    return 1;
}

// The view of the held patcher shown inside the box in an outer view.
t_object *m_getboxview(t_object *self, t_object *)
{
    t_jbpatcher *x = bp(self);
    return x->patcher ? jpatcher_window_makeview(x->patcher, nullptr, 1) : nullptr;
}

void m_getmenuclassname(t_object *self, t_symbol **out)
{
    if (out)
        *out = object_classname(self);
}

// With no patcher and clickthrough on, clicks reach the boxes behind.
long m_hittest(t_object *self, t_object *, t_pt)
{
    t_jbpatcher *x = bp(self);
    return (x->patcher || !object_attr_getlong(self, sym("clickthrough"))) ? 1 : 0;
}

t_object *m_dragtarget(t_object *self, long flag)
{
    t_jbpatcher *x = bp(self);
    return (flag && x->patcher) ? x->patcher : self;
}

// A new window view of the held patcher, shown.
void open_new_view(t_jbpatcher *x)
{
    if (!x->patcher)
        return;
    if (t_object *view = jpatcher_window_makeview(x->patcher, nullptr, 0))
        object_method(view, sym("vis"));
}

// The held patcher's file in its own window, offered to the recent files.
void open_original(t_jbpatcher *x)
{
    auto *p = reinterpret_cast<t_jpatcher *>(x->patcher);
    if (!p || object_method(x->patcher, sym("openoriginal")) != nullptr)
        return;
    if (p->filename && p->filename->name[0])
        app_recent_add(p->filename->name, short(p->path));
}

// The box's own menu items: asked with item 0 (the labels given back, the
// count answered), then told the item chosen (from 1).
long m_contextmenu(t_object *self, long item, t_atomarray **labels)
{
    t_jbpatcher *x = bp(self);
    if (labels)
        *labels = nullptr;
    if (!x->patcher)
        return 0;
    const bool filebacked = !x->embed && x->filebacked && has_name(x);
    const char *what = x->embed ? str_tr("Embedded Patcher") : x->name->name;
    if (item == 0) {
        char first[1024], second[1024];
        if (filebacked)
            sprintf_tr(first, "Open Original %s", what);
        else
            sprintf_tr(first, "New Patcher With Contents of %s", what);
        sprintf_tr(second, "New View of %s", what);
        if (labels) {
            *labels = atomarray_new(0, nullptr);
            t_atom a;
            atom_setsym(&a, sym(first));
            atomarray_appendatom(*labels, &a);
            atom_setsym(&a, sym(second));
            atomarray_appendatom(*labels, &a);
        }
        return 2;
    }
    if (item == 1 && filebacked)
        open_original(x);
    else if (item == 1)
        // The held patcher pastes itself into a new one.
        object_method(x->patcher, sym("contextmenu"), reinterpret_cast<void *>(intptr_t(1)), nullptr);
    else if (item == 2)
        open_new_view(x);
    return 0;
}

// A patcher file (or help file) dropped on the box in an unlocked view sets
// it. An embedded box keeps its content: its name is not its to change.
long m_acceptsdrag_unlocked(t_object *self, t_object *drag, t_object *)
{
    t_jbpatcher *x = bp(self);
    if (!drag || x->embed)
        return 0;
    if (!dragseam_matchdragrole(drag, sym("patcher"), -1) &&
        !dragseam_matchdragrole(drag, sym("helpfile"), -1))
        return 0;
    dragseam_add_iterated(drag, self, sym("drag_replace"), sym(str_tr("Set Patcher")), nullptr);
    return 1;
}

// The dropped file becomes the box's name as one undoable step.
void m_drag_replace(t_object *self, t_object *drag, long index)
{
    t_jbpatcher *x = bp(self);
    t_symbol *item = drag ? dragseam_getitemstring(drag, index, 0) : nullptr;
    if (!item || !item->name[0] || x->embed)
        return;
    t_atom target, value;
    atom_setobj(&target, self);
    atom_setsym(&value, item);
    auto *c = x->b.patcher ? reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(x->b.patcher))
                           : nullptr;
    if (!c) {
        object_attr_setvalueof(self, sym("name"), 1, &value);
        return;
    }
    jpatchercontroller_begintransaction(c, "dragpatcher");
    jpatchercontroller_setattr(c, 1, &target, sym("name"), -1, 1, &value);
    jpatchercontroller_endtransaction(c);
}

// The file was moved or renamed on disk: the box follows it.
void m_updatepath(t_object *self)
{
    t_jbpatcher *x = bp(self);
    if (x->embed || !x->filebacked || !has_name(x))
        return;
    if (const int16_t moved = updatepath_pathhaschanged(x->name->name, x->path))
        x->path = moved;
}

// What the file browser lists for the box, and what a choice there does.
void m_getfilesquery(t_object *, t_linklist *out)
{
    if (!out)
        return;
    t_dictionary *q = dictionary_new();
    if (!q)
        return;
    dictionary_appendsym(q, sym("query"), sym("bpatchers"));
    dictionary_appendsym(q, sym("action"), sym("replace"));
    linklist_append(out, q);
}

void m_editobject(t_object *self)
{
    open_new_view(bp(self));
}

// A double click on an empty part of the shown patcher opens it in a window
// of its own; on an inner box it is that box's.
void m_mousedoubleclick(t_object *self, t_object *view, t_pt pt, long)
{
    t_jbpatcher *x = bp(self);
    if (!x->patcher)
        return;
    long part = 0;
    t_object *hit = nullptr;
    if (view && jboxview_find_containedview(self, view))
        jboxview_hittest(self, view, &part, &hit, nullptr, pt.x, pt.y);
    if (!hit)
        open_new_view(x);
}

// Old text format: x y width height, the offset, an optional file name, an
// optional flag word (1 border, 2 embed, 4 no scrolling), the arguments.
t_kiv_err m_stdargs(t_object *, t_dictionary *d, t_symbol *, long argc, t_atom *argv)
{
    if (!d || argc < 6 || !argv)
        return -1;
    t_atom r[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(r + i, double(atom_getlong(argv + i)));
    dictionary_appendatoms(d, sym("patching_rect"), 4, r);
    t_atom off[2];
    atom_setfloat(off, atom_getfloat(argv + 4));
    atom_setfloat(off + 1, atom_getfloat(argv + 5));
    dictionary_appendatoms(d, sym("offset"), 2, off);
    long i = 6;
    if (i < argc && atom_gettype(argv + i) == A_SYM)
        dictionary_appendsym(d, sym("name"), atom_getsym(argv + i++));
    if (i < argc && atom_gettype(argv + i) == A_LONG) {
        const t_atom_long flags = atom_getlong(argv + i++);
        dictionary_appendlong(d, sym("border"), flags & 1 ? 1 : 0);
        dictionary_appendlong(d, sym("embed"), flags & 2 ? 1 : 0);
        if (flags & 4) {
            dictionary_appendlong(d, sym("enablehscroll"), 0);
            dictionary_appendlong(d, sym("enablevscroll"), 0);
        }
    }
    if (i < argc)
        dictionary_appendatoms(d, sym("args"), argc - i, argv + i);
    return 0;
}

// Old format: the patcher that the messages after the box made.
void m_pop(t_object *self, long)
{
    t_jbpatcher *x = bp(self);
    auto *newest = static_cast<t_object *>(g_kiv_newest);
    if (x->embed && is_patcher(newest))
        show_patcher(x, newest);
    sym("#BP")->thing = x->saved_BP;
    x->saved_BP = nullptr;
}

// ---------------------------------------------------------------- life cycle

void *jbpatcher_new(t_symbol *, long argc, t_atom *argv)
{
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !s_bpatcher_class)
        return nullptr;
    jnewobj_patcher_byreference(d);
    t_object *owner = nullptr;
    if (dictionary_getobject(d, sym("#P"), &owner) != 0 || !owner)
        return nullptr;
    auto *x = static_cast<t_jbpatcher *>(object_alloc(s_bpatcher_class));
    if (!x)
        return nullptr;
    t_object *self = &x->b.ob;
    x->name = none();
    x->patcher = x->container = x->saved_BP = nullptr;
    x->argc = 0;
    x->ready = 0;
    x->bgcolor = {1, 1, 1, 1};
    x->filebacked = 0;
    x->path = is_patcher(owner) ? int16_t(reinterpret_cast<t_jpatcher *>(owner)->path) : 0;
    x->embed = x->haspatcher = x->extract = 0;
    x->filetype = 0;

    // Text typed into an object box: the second word is the file name.
    t_symbol *typed = nullptr;
    const char *boxtext = nullptr;
    if (dictionary_getstring(d, sym("boxtext"), &boxtext) == 0 && boxtext) {
        std::string t = boxtext;
        size_t at = t.find_first_not_of(' ');
        at = t.find(' ', at == std::string::npos ? t.size() : at);
        if (at != std::string::npos) {
            size_t start = t.find_first_not_of(' ', at);
            if (start != std::string::npos && t[start] != '@') {
                std::string word;
                if (t[start] == '"') {
                    const size_t end = t.find('"', start + 1);
                    word =
                        t.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
                } else {
                    word = t.substr(start, t.find(' ', start) - start);
                }
                if (!word.empty())
                    typed = gensym(word.c_str());
            }
        }
    }

    jbox_new(&x->b, JBOX_FLAG_NODRAWBORDER | JBOX_FLAG_GROWBOTH, argc, argv);
    x->b.heldobject = self;
    x->b.bogus = 1;
    t_atom_long extract = 0;
    if (dictionary_getlong(d, sym("extract"), &extract) == 0)
        x->extract = extract ? 1 : 0;
    // "patcher" in the dictionary is the embedded content, not the box's
    // read-only patcher attribute: it is kept out of the attributes.
    t_object *content = nullptr;
    long content_flags = 0;
    if (t_object *found = nullptr;
        d->entries && hashtab_lookup(d->entries, sym("patcher"), &found) == 0 && found) {
        auto *entry = reinterpret_cast<t_dictionary_entry *>(found);
        if (entry->value.type == A_OBJ) {
            content = entry->value.value.w_obj;
            content_flags = long(entry->flags);
            dictionary_chuckentry(d, sym("patcher"));
        }
    }
    // The view settings are the view record's, which is made once the box
    // is ready: they wait aside until then.
    jboxview_cachejboxviewattributes(self, d);
    attr_dictionary_process(self, d);
    if (content)
        dictionary_appendobject_flags(d, sym("patcher"), content, content_flags);
    if (typed && !has_name(x))
        x->name = typed;
    x->ready = 1;

    t_symbol *B = sym("#B");
    t_object *savedB = B->thing;
    B->thing = self;
    if (dictionary_hasentry(d, sym("patcher")))
        from_dictionary(x, d);
    else if (has_name(x))
        replace(x);
    B->thing = savedB;
    jbox_ready(&x->b);
    if (jboxview_can_display_containingview(self))
        jboxview_restorejboxviewattributes(self);
    x->ready = 2;
    if (x->embed) {
        t_symbol *BP = sym("#BP");
        x->saved_BP = BP->thing;
        BP->thing = self;
        x->filebacked = 0;
    }
    return x;
}

void jbpatcher_free(t_object *self)
{
    t_jbpatcher *x = bp(self);
    if (sym("#BP")->thing == self)
        sym("#BP")->thing = x->saved_BP;
    forget_cords(self);
    drop_patcher(x);
    x->b.heldobject = nullptr;
    jbox_free(&x->b);
}

template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

void attr(t_kivclass *c, const char *name, const char *key, const char *type, const char *value)
{
    // A label is one text however many words it has; parsed, only its first
    // word would show.
    if (!std::strcmp(key, "label"))
        class_attr_addattr_format(c, name, key, sym(type), 0, "s", sym(value));
    else
        class_attr_addattr_parse(c, name, key, sym(type), 0, value);
}

} // namespace

extern "C" {

void jbpatcher_initclass(void)
{
    if (s_bpatcher_class)
        return;
    t_kivclass *c = class_new("bpatcher", fm(jbpatcher_new), fm(jbpatcher_free), long(sizeof(t_jbpatcher)),
                              nullptr, A_GIMME, 0);
    if (!c)
        return;
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_FEATURE_CONTAINEDVIEW);
    c->noinlet = 1;
    class_addmethod(c, fm(m_stdargs), "stdargs", A_CANT, 0);
    class_addmethod(c, fm(m_notify), "notify", A_CANT, 0);
    class_addmethod(c, fm(m_pop), "pop", A_LONG, 0);
    class_addmethod(c, fm(m_jsave), "jsave", A_CANT, 0);
    class_addmethod(c, fm(m_replace), "replace", A_SYM, 0);
    class_addmethod(c, fm(m_pupdate), "pupdate", A_CANT, 0);
    class_addmethod(c, fm(m_setpatcher), "setpatcher", A_CANT, 0);
    class_addmethod(c, fm(m_pname), "pname", A_CANT, 0);
    class_addmethod(c, fm(m_dragtarget), "dragtarget", A_CANT, 0);
    class_addmethod(c, fm(m_answer1), "candisplayview", A_CANT, 0);
    class_addmethod(c, fm(m_answer1), "defaultvisibility", A_CANT, 0);
    class_addmethod(c, fm(m_answer1), "hideobjecttransforms", A_CANT, 0);
    class_addmethod(c, fm(m_getboxview), "getboxview", A_CANT, 0);
    class_addmethod(c, fm(m_getmenuclassname), "getmenuclassname", A_CANT, 0);
    class_addmethod(c, fm(m_hittest), "hittest", A_CANT, 0);
    class_addmethod(c, fm(m_contextmenu), "contextmenu", A_CANT, 0);
    class_addmethod(c, fm(m_acceptsdrag_unlocked), "acceptsdrag_unlocked", A_CANT, 0);
    class_addmethod(c, fm(m_drag_replace), "drag_replace", A_CANT, 0);
    class_addmethod(c, fm(m_updatepath), "updatepath", A_CANT, 0);
    class_addmethod(c, fm(m_getfilesquery), "getfilesquery", A_CANT, 0);
    class_addmethod(c, fm(m_editobject), "editobject", A_CANT, 0);
    class_addmethod(c, fm(m_mousedoubleclick), "mousedoubleclick", A_CANT, 0);

    class_addattr(
        c, attr_offset_new("name", sym("symbol"), 0, nullptr, nullptr, long(offsetof(t_jbpatcher, name))));
    attr(c, "name", "default", "symbol", "<none>");
    attr(c, "name", "save", "long", "1");
    attr(c, "name", "order", "long", "1");
    attr(c, "name", "style", "symbol", "patcher");
    attr(c, "name", "label", "symbol", "Patcher File");
    attr(c, "name", "basic", "long", "1");
    attr(c, "name", "category", "symbol", "Patcher");
    class_addattr(c, attr_offset_array_new("args", sym("atom"), 256, 0, nullptr, nullptr,
                                           long(offsetof(t_jbpatcher, argc)),
                                           long(offsetof(t_jbpatcher, argv))));
    attr(c, "args", "order", "long", "2");
    attr(c, "args", "save", "long", "1");
    attr(c, "args", "style", "symbol", "text_large");
    attr(c, "args", "label", "symbol", "Argument(s)");
    attr(c, "args", "category", "symbol", "Patcher");
    class_addattr(c, attr_offset_new("embed", sym("char"), 0, nullptr, fm(embed_set),
                                     long(offsetof(t_jbpatcher, embed))));
    attr(c, "embed", "order", "long", "3");
    attr(c, "embed", "basic", "long", "1");
    attr(c, "embed", "default", "long", "0");
    attr(c, "embed", "save", "long", "1");
    attr(c, "embed", "style", "symbol", "onoff");
    attr(c, "embed", "label", "symbol", "Embed Patcher in Parent");
    attr(c, "embed", "category", "symbol", "Patcher");
    class_addattr(c, attr_offset_array_new("bgcolor", sym("float64"), 4, 0, nullptr, nullptr, 0,
                                           long(offsetof(t_jbpatcher, bgcolor))));
    attr(c, "bgcolor", "paint", "long", "1");
    attr(c, "bgcolor", "default", "float64", "1. 1. 1. 1.");
    attr(c, "bgcolor", "save", "long", "1");
    attr(c, "bgcolor", "style", "symbol", "rgba");
    attr(c, "bgcolor", "label", "symbol", "Background Color");
    attr(c, "bgcolor", "category", "symbol", "Color");
    attr(c, "patching_rect", "default", "float64", "0. 0. 128. 128.");
    class_addattr(c, attribute_new("patcherdictionary", sym("object"), 0, fm(patcherdictionary_get),
                                   fm(patcherdictionary_set)));
    attr(c, "patcherdictionary", "invisible", "long", "1");
    class_addattr(c, attr_offset_new("extract", sym("char"), 0, nullptr, nullptr,
                                     long(offsetof(t_jbpatcher, extract))));
    attr(c, "extract", "invisible", "long", "1");
    attr(c, "extract", "default", "long", "0");
    attr(c, "extract", "save", "long", "1");
    class_register(sym("box"), c);
    s_bpatcher_class = c;
}

} // extern "C"

// The names by which a box is known outside its own class: its scripting
// name (unique within its patcher), its description, its help-file names
// and its path through nested patchers; what kind of object it holds; and
// a box asking its patcher to replace it.
#include "model/patcher/jpatcher.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_script.h"

#include "kiv_jpatcher_api.h"
#include "kiv_nametab.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Plain cast with no check: callers must pass a real box, and most of them test for null and
// object_isnogood first.
t_jbox *jb(t_object *x)
{
    return reinterpret_cast<t_jbox *>(x);
}

// A null symbol and a symbol with empty text both count as having no name, so callers can pass
// varname, id or filename without a null test of their own.
bool nonempty(t_symbol *s)
{
    return s && *s->name;
}

// Questions about kind and help go to the object the box holds. A box that holds none answers for
// itself, so the result is non-null for a valid box.
t_object *held_or_box(t_object *box)
{
    t_object *o = jb(box)->heldobject;
    return o ? o : box;
}

// Null unless the patcher is live and its class is exactly "jpatcher", because callers cast the
// result to t_jpatcher or send it patcher messages.
t_object *owner_of(t_object *box)
{
    t_object *p = jb(box)->patcher;
    return p && !object_isnogood(p) && object_classname(p) == sym("jpatcher") ? p : nullptr;
}

t_object *box_with_name(t_object *patcher, t_symbol *name)
{
    auto *p = reinterpret_cast<t_jpatcher *>(patcher);
    t_object *o = nullptr;
    // A nonzero lookup result means the name is not taken; a patcher with no name table has no
    // names taken.
    if (!p->varnames || hashtab_lookup(p->varnames, name, &o) != 0)
        return nullptr;
    return o;
}

// The box of an object that hosts a patcher ("#B" of its extension table).
t_object *box_of_object(t_object *o)
{
    t_object *b = nullptr;
    if (o && object_obex_lookup(o, sym("#B"), &b) == 0)
        return b;
    return nullptr;
}

// The box that contains the patcher, with the instance index when the
// patcher is one of several the association hosts (0 otherwise).
t_object *containing_box(t_object *patcher, long *index)
{
    *index = 0;
    auto *p = reinterpret_cast<t_jpatcher *>(patcher);
    // The association the patcher's "getassoc" answers, read in place.
    t_object *assoc = p->assoc;
    if (assoc && !object_isnogood(assoc)) {
        // Instance numbers start at 1. An answer below 1 means the association does not count this
        // patcher among its instances, and the patcher's own box is used instead.
        if (zgetfn(assoc, sym("getindex"))) {
            const long n = long(reinterpret_cast<intptr_t>(object_method(assoc, sym("getindex"), patcher)));
            if (n >= 1) {
                *index = n;
                return box_of_object(assoc);
            }
        } else if (object_attr_get(assoc, sym("owner"))) {
            t_object *owner = object_attr_getobj(assoc, sym("owner"));
            if (owner)
                return box_of_object(owner);
        }
    }
    return p->box;
}

} // namespace

extern "C" {

// Gives the box the asked name, or a numbered variant when another box of the patcher holds it. A
// null name clears the name. Symbols are unique per text, so comparing pointers compares names.
void jbox_setname(t_object *box, t_symbol *name)
{
    if (!box || object_isnogood(box))
        return;
    if (!name)
        name = sym("");
    t_jbox *b = jb(box);
    if (b->varname == name)
        return;
    t_object *patcher = owner_of(box);
    t_symbol *chosen = name;
    if (patcher && nonempty(name)) {
        t_object *other = box_with_name(patcher, name);
        if (other && other != box) {
            // "osc[2]" taken again numbers from "osc": the bracketed part goes.
            std::string base = name->name;
            if (!base.empty() && base.back() == ']') {
                const size_t open = base.rfind('[');
                if (open != std::string::npos)
                    base.resize(open);
            }
            // The cut leaves 32 bytes of buf for the bracketed number. Were the number truncated
            // away, each pass of the loop below would test the same taken name and never end.
            if (base.size() > 480)
                base.resize(480);
            char buf[512];
            for (long n = 1;; n++) {
                std::snprintf(buf, sizeof buf, "%s[%ld]", base.c_str(), n);
                t_object *holder = box_with_name(patcher, sym(buf));
                // With "osc" and "osc[1]" held by others, asking for "osc" gives "osc[2]". A name
                // this box already holds counts as free, so asking again changes nothing and
                // returns before the patcher is told.
                if (!holder || holder == box)
                    break;
            }
            chosen = sym(buf);
            if (b->varname == chosen)
                return;
            jpatcher_appendnamechange(patcher, name, chosen);
        }
    }
    // "varname_unset" goes out while varname still holds the old name, and "varname_set" after the
    // new one is stored, so whoever handles either can read the name concerned from the box.
    if (patcher && nonempty(b->varname))
        jpatcher_boxnotify(patcher, box, sym("varname_unset"));
    b->varname = chosen;
    if (patcher && nonempty(chosen))
        jpatcher_boxnotify(patcher, box, sym("varname_set"));
}

// Starts from the class name and replaces it with something more telling where there is one; a bad
// box gives the empty symbol.
t_symbol *jbox_getdescription(t_object *box)
{
    if (!box || object_isnogood(box))
        return sym("");
    t_object *o = held_or_box(box);
    t_symbol *cls = object_classname(o);
    char buf[512];
    std::snprintf(buf, sizeof buf, "%s", cls ? cls->name : "");
    // A class name shared by several objects says too little, so the object's own help name is
    // preferred. Without a "helpname" method the first word of the box text serves, provided it is
    // a symbol; a text starting with a number keeps the class name.
    if (cls && nametab_objectcount(cls->name) > 1) {
        char help[512] = "";
        if (zgetfn(o, sym("helpname"))) {
            object_method(o, sym("helpname"), help);
            if (*help)
                std::snprintf(buf, sizeof buf, "%s", help);
        } else if (jb(box)->boxtext) {
            t_atombuf *t = jb(box)->boxtext;
            if (t->count > 0 && atom_gettype(t->atoms) == A_SYM)
                std::snprintf(buf, sizeof buf, "%s", atom_getsym(t->atoms)->name);
        }
    }
    if (cls == sym("jpatcher")) {
        auto *p = reinterpret_cast<t_jpatcher *>(o);
        // The file name wins over the patcher's name. With neither, the text ends after the dash.
        t_symbol *n = nonempty(p->filename) ? p->filename : (nonempty(p->name) ? p->name : sym(""));
        std::snprintf(buf, sizeof buf, "%s - %s",
                      object_classname(box) == sym("bpatcher") ? "bpatcher" : "patcher", n->name);
    } else if (cls == sym("jbogus") && zgetfn(o, sym("helpname"))) {
        char help[512] = "";
        object_method(o, sym("helpname"), help);
        if (*help)
            std::snprintf(buf, sizeof buf, "%s", help);
    }
    return sym(buf);
}

// For the "box" namespace the held object is asked for its help names; for another namespace the
// first word typed in the box is used, then the class name.
void jbox_get_helpname_for_namespace(t_object *box, t_symbol *ns, char *helpname, char *displayname,
                                     long size)
{
    // Both outputs are emptied before the checks, so a caller that is refused still reads valid
    // empty strings.
    if (helpname && size > 0)
        *helpname = 0;
    if (displayname && size > 0)
        *displayname = 0;
    if (!box || object_isnogood(box) || !helpname || size <= 0)
        return;
    t_object *o = held_or_box(box);
    if (ns == sym("box")) {
        // A patcher without a "helpname" method leaves helpname empty; it does not fall back to
        // the description as other objects do.
        if (object_classname(o) == sym("jpatcher")) {
            if (zgetfn(o, sym("helpname")))
                object_method(o, sym("helpname"), helpname);
            return;
        }
        if (displayname && zgetfn(o, sym("helpdisplayname")))
            object_method(o, sym("helpdisplayname"), displayname);
        if (zgetfn(o, sym("helpname")))
            object_method(o, sym("helpname"), helpname);
        else
            std::snprintf(helpname, size_t(size), "%s", jbox_getdescription(box)->name);
        return;
    }
    if (jb(box)->boxtext) {
        char *text = nullptr;
        long len = 0;
        t_atombuf *tb = jb(box)->boxtext;
        // The text is allocated for the caller, so it is copied and freed before the cut. "metro
        // 500" gives "metro".
        if (tb->count > 0 && atom_gettext(long(tb->count), tb->atoms, &len, &text, 0) == 0 && text) {
            std::string t(text);
            sysmem_freeptr(text);
            const size_t blank = t.find(' ');
            if (blank != std::string::npos)
                t.resize(blank);
            std::snprintf(helpname, size_t(size), "%s", t.c_str());
            return;
        }
    }
    t_symbol *cls = object_classname(o);
    std::snprintf(helpname, size_t(size), "%s", cls ? cls->name : "");
}

// Works from the box outwards, putting each container's id in front. Box "obj-3" in the second
// instance hosted by box "obj-7" gives "obj-7.2::obj-3"; without an index it gives "obj-7::obj-3".
t_symbol *jbox_get_boxpath(t_object *box)
{
    if (!box || object_isnogood(box) || !nonempty(jb(box)->id))
        return sym("");
    std::string path = jb(box)->id->name;
    t_object *patcher = owner_of(box);
    // A cycle of boxes and patchers cannot hang the walk.
    for (int guard = 0; patcher && guard < 100000; guard++) {
        long index = 0;
        t_object *outer = containing_box(patcher, &index);
        // A container with no id ends the walk, and the path gathered so far is returned.
        if (!outer || object_isnogood(outer) || !nonempty(jb(outer)->id))
            break;
        char part[600];
        if (index >= 1)
            std::snprintf(part, sizeof part, "%s.%ld::", jb(outer)->id->name, index);
        else
            std::snprintf(part, sizeof part, "%s::", jb(outer)->id->name);
        path.insert(0, part);
        // An overlong path gives the empty symbol rather than a shortened one, which could name a
        // different box.
        if (path.size() >= 2048)
            return sym("");
        patcher = owner_of(outer);
    }
    return sym(path.c_str());
}

long jbox_containsbpatcher(t_object *box)
{
    if (!box || object_isnogood(box))
        return 0;
    t_object *o = held_or_box(box);
    t_symbol *cls = object_classname(o);
    if (cls == sym("bpatcher"))
        return 1;
    if (cls == sym("jpatcher")) {
        // The held object may be the patcher itself, so the box that the patcher names as its own
        // decides.
        t_object *own = reinterpret_cast<t_jpatcher *>(o)->box;
        return own && object_classname(own) == sym("bpatcher");
    }
    return 0;
}

long jbox_containsvsttilde(t_object *box)
{
    return box && !object_isnogood(box) && object_classname(held_or_box(box)) == sym("vst~");
}

long jbox_containskivtilde(t_object *box)
{
    if (!box || object_isnogood(box))
        return 0;
    t_symbol *cls = object_classname(held_or_box(box));
    return cls == sym("kiv~") || cls == sym("okvd~");
}

// The patcher does the replacing: it gets the new object first and the old box second. A box
// outside a patcher is left alone.
void jbox_swapme(t_object *box, t_object *newobject)
{
    if (!box || !newobject || object_isnogood(box))
        return;
    t_object *patcher = owner_of(box);
    if (!patcher)
        return;
    t_atom av[2];
    atom_setobj(av, newobject);
    atom_setobj(av + 1, box);
    object_method_typed(patcher, sym("replace"), 2, av, nullptr);
}

} // extern "C"

// How a patcher is named to the user: the title of its window, a short name
// for menus, unique global names, and the open window of a document.

#include "patcher/model/jpatcher_names.h"

#include "kernel/seams/docs_services.h"
#include "kernel/seams/windows_services.h"
#include "kiv_fileformat.h"
#include "kiv_hashtab.h"
#include "kiv_jbox.h"
#include "patcher/model/jpatcher.h"
#include "patcher/model/jpatcher_editops.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

t_jpatcher *jp(t_object *p)
{
    return reinterpret_cast<t_jpatcher *>(p);
}

bool nonempty(t_symbol *s)
{
    return s && *s->name;
}

bool free_for(t_symbol *name, t_object *p)
{
    t_object *o = nullptr;
    return !g_globalpatchernames || hashtab_lookup(g_globalpatchernames, name, &o) != 0 || o == p;
}

struct t_alreadyopen {
    t_symbol *filename;
    short path;
    t_object *found;
};

long find_open(t_object *window, void *data)
{
    auto *q = static_cast<t_alreadyopen *>(data);
    t_object *view = object_attr_getobj(window, gensym("assoc"));
    if (!view || object_isnogood(view))
        return 0;
    t_object *p = object_attr_getobj(view, gensym("patcher"));
    if (!p || object_isnogood(p) || object_classname(p) != gensym("jpatcher") || jp(p)->box)
        return 0;
    if (jp(p)->filename != q->filename || (q->path != 0 && short(jp(p)->path) != q->path))
        return 0;
    q->found = p;
    return 1;
}

// The box's typed text: its text field's when it has one, else its atoms.
std::string box_text(t_object *box)
{
    t_jbox *b = reinterpret_cast<t_jbox *>(box);
    if (b->textfield && zgetfn(b->textfield, gensym("getptr")))
        if (auto *text = static_cast<const char *>(object_method(b->textfield, gensym("getptr"))))
            return text;
    std::string out;
    if (b->boxtext) {
        char *text = nullptr;
        long size = 0;
        if (atom_gettext(long(b->boxtext->count), b->boxtext->atoms, &size, &text, 0) == 0 && text) {
            out = text;
            sysmem_freeptr(text);
        }
    }
    return out;
}

} // namespace

extern "C" {

t_symbol *jpatcher_get_windowtitle(t_object *p, long *hadtitle)
{
    if (hadtitle)
        *hadtitle = 0;
    if (!p)
        return gensym("");
    if (nonempty(jp(p)->title)) {
        if (hadtitle)
            *hadtitle = 1;
        return jp(p)->title;
    }
    return jp(p)->name ? jp(p)->name : gensym("");
}

void jpatcher_namestring(t_object *p, char *dst)
{
    if (!dst)
        return;
    dst[0] = 0;
    if (!p)
        return;
    if (nonempty(jp(p)->name)) {
        std::snprintf(dst, 512, "%s", jp(p)->name->name);
        t_fourcc types[64];
        short count = 0;
        typelist_make(types, 0x1, &count);
        fileformat_stripsuffix(dst, types, count);
    } else if (nonempty(jp(p)->title)) {
        std::snprintf(dst, 512, "%s", jp(p)->title->name);
    } else {
        std::snprintf(dst, 512, "patcher");
    }
}

t_symbol *jpatcher_uniqueglobalpatchername(t_object *p, t_symbol *name)
{
    if (!name || free_for(name, p))
        return name;
    for (long i = 1;; i++) {
        char text[1024];
        std::snprintf(text, sizeof text, "%s[%ld]", name->name, i);
        t_symbol *candidate = gensym(text);
        if (free_for(candidate, p))
            return candidate;
    }
}

t_object *jpatcher_windowalreadyopen(t_symbol *filename, short path)
{
    t_alreadyopen q{filename, path, nullptr};
    if (filename)
        windows_iterate(find_open, &q);
    return q.found;
}

void jpatcher_getdescription(t_object *p, char *dst, long len)
{
    if (!dst || len <= 0)
        return;
    dst[0] = 0;
    t_object *box = p ? jp(p)->box : nullptr;
    if (!box)
        return;
    t_symbol *file = jp(p)->filename;
    const size_t size = static_cast<size_t>(len);
    if (object_classname(box) != gensym("newobj")) {
        std::snprintf(dst, size, "%s %s", object_classname(box)->name, nonempty(file) ? file->name : "");
        return;
    }
    if (nonempty(file)) {
        std::snprintf(dst, size, "abstraction %s", file->name);
        return;
    }
    const std::string text = box_text(box);
    const size_t space = text.find(' ');
    std::snprintf(dst, size, "subpatcher %s", space == std::string::npos ? "" : text.c_str() + space + 1);
}

t_atom_long jpatcher_forbidclose(t_object *p)
{
    if (!p)
        return 0;
    for (t_object *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b)) {
        t_object *held = jbox_get_object(b);
        if (jpatcher_debugger_holds(held)) {
            object_error_obtrusive(
                held, "%s", docs_str_tr("patcher cannot be closed because objects are in use by debugger"));
            return 1;
        }
    }
    return 0;
}

} // extern "C"

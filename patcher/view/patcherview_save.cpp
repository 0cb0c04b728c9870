// Saving from a patcher view: "save" writes the patcher to its own file
// (a subpatcher saves the file it lives in), or asks for a name when it has
// none; "saveas" always asks. The window's own "save" and "saveas" reach
// the view as "saveto" with the name it chose. A failed write keeps the old
// file, the dirty state and the title's mark, and says why in an alert and
// in the console; a name that another open document shows is replaced only
// when the user agrees.
#include "patcher/view/patcherview_internal.h"

#include "model/patcher/jpatcher.h"
#include "model/document/jpatcher_files.h"
#include "model/patcher/jpatcher_names.h"
#include "kernel/platform/fsref.h"
#include "kiv_dialog.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jwind.h"
#include "kiv_path.h"

#include <cstdio>
#include <cstring>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

template <class F> method meth(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

short default_advise(t_object *window, const char *message, const char *informative, const char *button1,
                     const char *button2)
{
    return cocoa_utils_advise(window, message, informative, button1, button2, nullptr, 1, 1, 0);
}

t_patcherview_advise s_advise = default_advise;

// The patcher whose file holds this one: itself, or the nearest enclosing
// patcher with a file of its own.
t_jpatcher *file_owner(t_object *patcher)
{
    t_jpatcher *p = reinterpret_cast<t_jpatcher *>(patcher);
    while (p && !p->path && p->box) {
        t_object *up = jbox_get_patcher(p->box);
        if (!up || up == reinterpret_cast<t_object *>(p))
            break;
        p = reinterpret_cast<t_jpatcher *>(up);
    }
    return p;
}

bool has_file(const t_jpatcher *p)
{
    return p && p->path && p->filename && *p->filename->name;
}

const char *reason(t_kiv_err err)
{
    switch (err) {
    case FSREF_ERR_ACCESS:
        return "You do not have permission to write in that folder.";
    case FSREF_ERR_WRITEPROTECT:
        return "The folder is on a disk that cannot be written.";
    case FSREF_ERR_DISKFULL:
        return "The disk is full.";
    case FSREF_ERR_NOTFOUND:
    case FSREF_ERR_DIRNOTFOUND:
        return "The folder does not exist.";
    case FSREF_ERR_BADNAME:
    case -1:
        return "The name is not a file name.";
    default:
        return "The file could not be written.";
    }
}

void report_failure(t_patcherview *x, const char *name, t_kiv_err err)
{
    char message[MAX_FILENAME_CHARS + 64];
    std::snprintf(message, sizeof message, "Could not save \"%s\"", name ? name : "");
    const char *why = reason(err);
    object_error(x->patcher, "%s: %s The document keeps its unsaved changes.", message, why);
    s_advise(x->window, message, why, "OK", nullptr);
}

// Another open document showing the file of that name and folder.
t_object *other_document(t_patcherview *x, const char *name, short path)
{
    t_object *open = jpatcher_windowalreadyopen(sym(name), path);
    return open && open != x->patcher && open != reinterpret_cast<t_object *>(file_owner(x->patcher)) ? open
                                                                                                   : nullptr;
}

// Asks before writing over the file another open document shows.
bool may_replace(t_patcherview *x, const char *name, short path)
{
    if (!other_document(x, name, path))
        return true;
    char message[MAX_FILENAME_CHARS + 96];
    std::snprintf(message, sizeof message, "\"%s\" is open in another window. Replace it?", name);
    return s_advise(x->window, message, "That window keeps showing the document as it was.", "Replace", "Cancel") ==
           1;
}

long write_to(t_patcherview *x, const char *name, short path)
{
    t_jpatcher *owner = file_owner(x->patcher);
    const bool enclosing = owner && reinterpret_cast<t_object *>(owner) != x->patcher;
    const t_kiv_err err = jpatcher_saveto(x->patcher, &x->ob, name, path, enclosing ? 1 : 0);
    if (err) {
        report_failure(x, name, err);
        return -1;
    }
    patcherview_showtitle(x);
    return 0;
}

// The save panel: the name the user chose, or false when cancelled.
bool ask_name(t_patcherview *x, char *name, short *path)
{
    t_jpatcher *owner = file_owner(x->patcher);
    if (has_file(owner)) {
        std::snprintf(name, MAX_FILENAME_CHARS, "%s", owner->filename->name);
        saveasdialog_pathset(short(owner->path), 1);
    } else {
        char ext[64] = "";
        object_method(&x->ob, sym("getdefext"), ext);
        t_symbol *title = object_attr_getsym(&x->ob, sym("title"));
        std::snprintf(name, MAX_FILENAME_CHARS, "%s%s", (title && *title->name) ? title->name : "Untitled", ext);
    }
    long count = 0;
    t_fourcc *types = nullptr;
    object_method(&x->ob, sym("gettypelist"), &count, &types);
    t_fourcc type = 0;
    const short cancelled = saveasdialog_extended(name, path, &type, types, short(count));
    if (types)
        sysmem_freeptr(types);
    return cancelled == 0;
}

long save_as(t_patcherview *x)
{
    char name[MAX_FILENAME_CHARS] = "";
    short path = 0;
    if (!ask_name(x, name, &path))
        return -1;
    if (!may_replace(x, name, path))
        return -1;
    return write_to(x, name, path);
}

// The window's own save with the name it chose, or the patcher's file. An
// owner that writes a file of its own (the console writes its rows as text)
// takes the name instead of the patcher.
long m_saveto(t_patcherview *x, const char *name, long path)
{
    if (x->owner && !object_isnogood(x->owner) && zgetfn(x->owner, sym("saveto")) && name && *name) {
        object_method(x->owner, sym("saveto"), const_cast<char *>(name), short(path));
        return 0;
    }
    if (!name || !*name)
        return patcherview_save(x, false);
    if (!may_replace(x, name, short(path)))
        return -1;
    return write_to(x, name, short(path));
}

} // namespace

long patcherview_save(t_patcherview *x, bool saveas)
{
    if (!x || !x->patcher)
        return -1;
    t_jpatcher *owner = file_owner(x->patcher);
    if (saveas || !has_file(owner))
        return save_as(x);
    return write_to(x, owner->filename->name, short(owner->path));
}

t_patcherview_advise patcherview_setadvise(t_patcherview_advise advise)
{
    const t_patcherview_advise was = s_advise;
    s_advise = advise ? advise : default_advise;
    return was;
}

void patcherview_save_addmethods(t_kivclass *c)
{
    class_addmethod(c, meth(m_saveto), "saveto", A_CANT, 0);
}

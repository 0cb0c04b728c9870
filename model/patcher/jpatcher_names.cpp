// How a patcher is named to the user: the title of its window, a short name
// for menus, unique global names, and the open window of a document.

#include "model/patcher/jpatcher_names.h"

#include "kiv_translation.h"
#include "kernel/seams/windows_services.h"
#include "kiv_fileformat.h"
#include "kiv_hashtab.h"
#include "kiv_jbox.h"
#include "model/patcher/jpatcher.h"
#include "model/undo/jpatcher_editops.h"

#include "model/patcher/jpatcher_traverse.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Works out the names under which a patcher is shown and reports the files it depends on. The
// title, short name and description functions read a patcher's own fields, its box or the box's
// text, and the global name and open window searches look through tables kept elsewhere. The file
// list runs in stages: a walk over the nested boxes fills a t_filelist through uniquelist_step,
// the entries are sorted and padded into columns, and jpatcher_listfiles shows the resulting text
// and frees it.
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
    // The lookup returns nonzero when the name is absent. A name that p itself holds counts as
    // free, so asking again for a patcher's own name does not number it. Without a table every
    // name is free.
    t_object *o = nullptr;
    return !g_globalpatchernames || hashtab_lookup(g_globalpatchernames, name, &o) != 0 || o == p;
}

// The query and the answer of one window search: find_open reads filename and path and writes
// found, which stays null when no window matches.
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
    // A patcher inside a box is passed over, so a subpatcher opened in its own window is not taken
    // for the document.
    if (!p || object_isnogood(p) || object_classname(p) != gensym("jpatcher") || jp(p)->box)
        return 0;
    // File names are symbols, so comparing pointers is enough. The folder is compared only when
    // the query gives one.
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
        // With size 0 and a null pointer, atom_gettext allocates the text itself, so it is copied
        // into out and freed here.
        if (atom_gettext(long(b->boxtext->count), b->boxtext->atoms, &size, &text, 0) == 0 && text) {
            out = text;
            sysmem_freeptr(text);
        }
    }
    return out;
}

bool is_patcher_object(t_object *o)
{
    return o && object_classname(o) == gensym("jpatcher");
}

// The file path of a patcher kept in a file of its own, else "".
std::string patcher_file(t_object *p)
{
    if (!nonempty(jp(p)->filename) || !jp(p)->path)
        return {};
    char full[MAX_PATH_CHARS] = "";
    if (path_toabsolutesystempath(short(jp(p)->path), jp(p)->filename->name, full) != 0)
        return {};
    return full;
}

short class_folder(t_object *o)
{
    // 0 stands for no object, no class or no folder, and uniquelist_step leaves such objects out
    // of the list.
    t_kivclass *c = o ? object_class(o) : nullptr;
    return c ? class_getpath(c) : 0;
}

struct t_filelist {
    std::vector<t_object *> entries;
};

void checkunique(t_filelist &list, t_object *patcher)
{
    if (patcher_file(patcher).empty())
        return;
    // Two patchers with the same name symbol share one entry, the first one found, even when their
    // files lie in different folders.
    for (t_object *e : list.entries)
        if (is_patcher_object(e) && jp(e)->name == jp(patcher)->name)
            return;
    list.entries.push_back(patcher);
}

// Called for each box of the walk. A box without a separate object stands for itself, so classes
// that are their own box are examined too.
long uniquelist_step(void *data, t_object *box, void *, void *, void *, void *)
{
    auto &list = *static_cast<t_filelist *>(data);
    t_object *o = jbox_get_object(box);
    if (!o)
        o = box;
    if (is_patcher_object(o)) {
        checkunique(list, o);
        return 0;
    }
    if (class_folder(o)) {
        // One object stands for its whole class: ten boxes of the same external give one entry,
        // held by the first of them.
        const bool seen = std::any_of(list.entries.begin(), list.entries.end(), [o](t_object *e) {
            return !is_patcher_object(e) && object_classname(e) == object_classname(o);
        });
        if (!seen)
            list.entries.push_back(o);
    }
    long index = 0;
    // Some objects hold patchers without being one. The call moves index on and returns null after
    // the last, which ends the loop.
    while (t_object *sub = jpatcher_object_subpatcher(o, &index, nullptr))
        if (is_patcher_object(sub))
            checkunique(list, sub);
    return 0;
}

std::string entry_name(t_object *o)
{
    if (is_patcher_object(o)) {
        if (nonempty(jp(o)->filename))
            return jp(o)->filename->name;
        if (nonempty(jp(o)->title))
            return jp(o)->title->name;
        return {};
    }
    return std::string(object_classname(o)->name) + ".kvo";
}

bool has_real_method(t_object *o, const char *name)
{
    t_kivclass *c = object_class(o);
    return c && class_mess(c, gensym(name));
}

} // namespace

extern "C" {

char *jpatcher_filelist_text(t_object *p)
{
    if (!p || !is_patcher_object(p))
        return nullptr;
    t_filelist list;
    // The list keeps plain pointers into the patcher, so it is valid only while nothing in the
    // tree is freed, which holds until the text is built.
    jpatcher_iterate(p, uniquelist_step, &list, JPATCHER_ITERATE_DESCEND | JPATCHER_ITERATE_BOXES, nullptr);
    // Patchers first; each kind by its name in byte order, equal names kept
    // in the order they were found.
    std::stable_sort(list.entries.begin(), list.entries.end(), [](t_object *a, t_object *b) {
        const bool pa = is_patcher_object(a), pb = is_patcher_object(b);
        if (pa != pb)
            return pa;
        const char *na = pa ? (jp(a)->name ? jp(a)->name->name : "") : object_classname(a)->name;
        const char *nb = pb ? (jp(b)->name ? jp(b)->name->name : "") : object_classname(b)->name;
        return std::strcmp(na, nb) < 0;
    });
    size_t longest = 0;
    for (t_object *e : list.entries)
        longest = std::max(longest, entry_name(e).size());
    char name[512];
    jpatcher_namestring(p, name);
    std::string text = std::string("Externals and subpatcher files for ") + name + ":\n";
    for (t_object *e : list.entries) {
        std::string line, where;
        if (is_patcher_object(e)) {
            if (!nonempty(jp(e)->name))
                continue;
            line = "Abstraction    " + entry_name(e);
            where = patcher_file(e);
        } else {
            // dsp64 is tested first, so a class with both methods is labelled by the 64-bit one.
            const char *label = has_real_method(e, "dsp64") ? "ULQ64 Object   "
                                : has_real_method(e, "dsp") ? "ULQ32 Object   "
                                                            : "Kiv Object     ";
            line = std::string(str_tr(label)) + entry_name(e);
            char folder[MAX_PATH_CHARS] = "";
            path_toabsolutesystempath(class_folder(e), "", folder);
            where = folder;
        }
        // The untranslated labels are 15 characters wide, so 19 leaves at least four spaces before
        // the path. With a longest name of 10, lines are padded to 29, and the longest one ends at
        // 25.
        if (line.size() < longest + 19)
            line.append(longest + 19 - line.size(), ' ');
        text += line + where + "\n";
    }
    char *out = static_cast<char *>(sysmem_newptr(long(text.size() + 1)));
    if (out)
        std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

void jpatcher_listfiles(t_object *p)
{
    char *text = jpatcher_filelist_text(p);
    if (!text)
        return;
    char name[512];
    jpatcher_namestring(p, name);
    t_object *ed = windows_jed_open();
    if (ed) {
        object_attr_setsym(ed, gensym("title"), gensym((std::string("File List (") + name + ")").c_str()));
        object_method(ed, gensym("inserttext"), text, gensym("utf-8"));
        // Cleared after the insertion, so that the generated text does not count as an unsaved
        // edit.
        object_attr_setchar(ed, gensym("dirty"), 0);
    } else {
        // No text window: the lines go to the console.
        for (char *line = std::strtok(text, "\n"); line; line = std::strtok(nullptr, "\n"))
            object_post(p, "%s", line);
    }
    // strtok only overwrites the newlines inside the block, so text still points to its start and
    // can be freed on both routes.
    sysmem_freeptr(text);
}

void jpatcher_names_addmethods(t_kivclass *c)
{
    class_addmethod(c, reinterpret_cast<method>(reinterpret_cast<void (*)()>(jpatcher_listfiles)), "listfiles", 0);
}

t_symbol *jpatcher_get_windowtitle(t_object *p, long *hadtitle)
{
    // Set before the null check, so the caller gets a defined value even without a patcher.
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
    // The name wins over the title here, the reverse of jpatcher_get_windowtitle. Only a name has
    // its suffix stripped; a title is copied as it is.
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
    // The number is always added to the original name. If "synth" and "synth[1]" are taken, the
    // next candidate is "synth[2]", not "synth[1][1]".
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
    // Without this check a null filename would match any open top-level patcher whose own filename
    // is null.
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
    // The first word is the object's name and is dropped: "p filter bank" gives "subpatcher filter
    // bank". Text without a space leaves nothing after "subpatcher ".
    const size_t space = text.find(' ');
    std::snprintf(dst, size, "subpatcher %s", space == std::string::npos ? "" : text.c_str() + space + 1);
}

t_atom_long jpatcher_forbidclose(t_object *p)
{
    if (!p)
        return 0;
    // Looks at this patcher's own boxes only, not inside nested patchers, and stops at the first
    // held object, so one error is posted per attempt.
    for (t_object *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b)) {
        t_object *held = jbox_get_object(b);
        if (jpatcher_debugger_holds(held)) {
            object_error_obtrusive(
                held, "%s", str_tr("patcher cannot be closed because objects are in use by debugger"));
            return 1;
        }
    }
    return 0;
}

} // extern "C"

/*
 * Inserts the patcher documents dropped on a patcher into it. A drop reads and checks all its
 * paths first and then pastes the documents that passed, in the order given. With an editing
 * controller the pastes run inside one transaction, with the view set on the controller for that
 * time. Without one they go straight to the patcher, through its paste offset. The drop owns each
 * document it has read and frees it after its paste.
 */
#include "model/editing/filedrop.h"

#include "kiv_dictfiles.h"
#include "kiv_undo.h"
#include "model/document/jpatcher_paste.h"
#include "model/editing/clipboard_edits.h"
#include "model/periphery/jpatcher_drop.h"

#include <string>
#include <vector>

t_dictionary *jpatcher_read_dropped_document(t_object *patcher, const char *pathname)
{
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    if (path_frompathname(pathname, &path, name) != 0) {
        object_error(patcher, "can't open %s: no such file", pathname);
        return nullptr;
    }
    t_dictionary *d = nullptr;
    if (dictionary_read(name, path, &d) != 0 || !d) {
        object_error(patcher, "can't open %s: not a patcher", pathname);
        return nullptr;
    }
    t_dictionary *inner = nullptr;
    // A file can parse as a dictionary and still be no patcher. inner serves as the test alone:
    // the outer dictionary d is returned, and the caller must free it.
    if (dictionary_getdictionary(d, gensym("patcher"), reinterpret_cast<t_object **>(&inner)) != 0 ||
        !inner) {
        object_error(patcher, "can't open %s: not a patcher", pathname);
        object_free(d);
        return nullptr;
    }
    return d;
}

namespace
{

// A patcher shown inside a box leaves files dropped on it to the patcher
// around the box.
t_atom_long jpatcher_isinterestedinfiledrag(t_object *patcher, t_object *, t_pt *, t_atom_long, t_atom *)
{
    return jpatcher_is_displayedinbox(patcher) ? 0 : 1;
}

} // namespace

t_atom_long jpatcher_dropfiles(t_object *patcher, t_object *view, t_pt *point, t_atom_long count,
                               t_atom *paths)
{
    if (!patcher || !paths || count <= 0)
        return 0;
    // Every file is read first, so that a bad one among good ones still
    // leaves no half-made step behind it.
    std::vector<t_dictionary *> documents;
    for (t_atom_long i = 0; i < count; i++) {
        t_symbol *s = atom_getsym(paths + i);
        if (!s || !*s->name)
            continue;
        if (t_dictionary *d = jpatcher_read_dropped_document(patcher, s->name))
            documents.push_back(d);
    }
    // Leaving here means that a drop with nothing usable opens no transaction.
    if (documents.empty())
        return 0;
    auto *c = reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(patcher));
    const double x = point ? point->x : 0, y = point ? point->y : 0;
    if (c) {
        // The inserted boxes are selected in the view they were dropped on.
        jpatchercontroller_setpatcherview(c, view);
        jpatchercontroller_begintransaction(c, "insertobject");
    }
    for (size_t i = 0; i < documents.size(); i++) {
        // The index counts documents that were read, not paths: the third good one lands at x +
        // 30, y + 30 even if a bad path lay between.
        const double px = x + 15.0 * double(i), py = y + 15.0 * double(i);
        if (c) {
            jpatchercontroller_pastedictobjat(c, documents[i], px, py);
        } else {
            // The patcher pastes at its own offset, so the drop borrows it and puts the old value
            // back after each document.
            t_pt saved = {0, 0};
            jpatcher_getoffset(patcher, &saved);
            jpatcher_setoffset(patcher, px, py);
            jpatcher_pastefromdictionary(patcher, documents[i]);
            jpatcher_setoffset(patcher, saved.x, saved.y);
        }
        object_free(documents[i]);
    }
    if (c) {
        jpatchercontroller_endtransaction(c);
        jpatchercontroller_setpatcherview(c, nullptr);
    }
    return 1;
}

void jpatcher_filedrop_addmethods(t_kivclass *c)
{
    // A_CANT marks methods called from C with untyped arguments, so the signatures here must match
    // what the callers pass.
    class_addmethod(c, reinterpret_cast<method>(reinterpret_cast<void (*)()>(jpatcher_dropfiles)),
                    "dropfiles", A_CANT, 0);
    class_addmethod(c,
                    reinterpret_cast<method>(reinterpret_cast<void (*)()>(jpatcher_isinterestedinfiledrag)),
                    "isinterestedinfiledrag", A_CANT, 0);
}

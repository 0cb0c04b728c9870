// The mappings of a top-level patcher in its document and in mapping files
// (".kivmap", a dictionary whose only key is "parameter_map"), and the
// `mappings` box that opens the Mappings window, switches learning and
// reads or writes mapping files.
#include "params/param_map.h"

#include "kernel/seams/seam_table.h"
#include "model/editing/snapshot_edits.h"
#include "model/patcher/patcher_seams.h"

#include "kiv_dialog.h"
#include "kiv_dictfiles.h"
#include "kiv_dictionary.h"
#include "kiv_fileformat.h"
#include "kiv_locate.h"
#include "kiv_path.h"
#include "kiv_undo.h"

#include <cstring>
#include <string>

namespace
{

// Stores a patcher's mapping table in its document or in a separate file, and defines the box that
// starts the file work. Box messages find the top patcher through top_of and defer to functions
// that call parameter_map_loadmappings or parameter_map_savemappings. Loading a file goes through
// the patcher's editing controller when there is one, so it can be undone, while restoring a
// document writes straight into the table. parameter_map_files_init registers the class and the
// file type and adds the document hooks to the installed service tables.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

template <class F> method fn(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

constexpr t_fourcc k_type = KIV_FOURCC('m', 'M', 'a', 'p');

bool is_toplevel(t_object *patcher)
{
    return patcher && jpatcher_get_toppatcher(patcher) == patcher;
}

// The file the name stands for; a dialog when it does not resolve.
bool save_target(t_symbol *name, char *file, short *path)
{
    if (name && *name->name) {
        int16_t id = 0;
        char filename[MAX_FILENAME_CHARS] = "";
        if (path_frompathname(name->name, &id, filename) == 0 && *filename) {
            std::snprintf(file, MAX_FILENAME_CHARS, "%s", filename);
            *path = id;
            return true;
        }
        // A new file in a folder that exists.
        const char *slash = std::strrchr(name->name, '/');
        // Split at the last slash: "/maps/a.kivmap" gives the folder "/maps" and the file
        // "a.kivmap". A name without a slash, or one ending in a slash, has nothing to split and
        // falls through to the dialog.
        if (slash && slash[1]) {
            const std::string folder(name->name, size_t(slash - name->name));
            // An empty folder text means the slash was the first character, as in "/a.kivmap", so
            // the root is looked up instead. The empty filename afterwards shows that the path
            // resolved to a folder and not to a file.
            if (path_frompathname(folder.empty() ? "/" : folder.c_str(), &id, filename) == 0 && !*filename) {
                std::snprintf(file, MAX_FILENAME_CHARS, "%s", slash + 1);
                *path = id;
                return true;
            }
        }
    }
    // The text put in the buffer is the name the dialog starts with. A nonzero result, as on
    // cancel, becomes false and makes the caller stop without writing.
    std::snprintf(file, MAX_FILENAME_CHARS, "%s", "Untitled.kivmap");
    t_fourcc type = k_type, types[1] = {k_type};
    saveas_setselectedtype(k_type);
    return saveasdialog_extended(file, path, &type, types, 1) == 0;
}

// A given name is searched for first, limited to the mapping file type. A null, empty or unfound
// name leads to the dialog, and false means that no file was chosen.
bool open_target(t_symbol *name, char *file, short *path)
{
    t_fourcc type = 0, types[1] = {k_type};
    if (name && *name->name) {
        std::snprintf(file, MAX_PATH_CHARS, "%.2047s", name->name);
        int16_t id = 0;
        if (locatefile_extended(file, &id, &type, types, 1) == 0) {
            *path = id;
            return true;
        }
    }
    *file = 0;
    return open_dialog(file, path, &type, types, 1) == 0;
}

long fromdictionary_undoable(t_parameter_map *table, t_dictionary *file)
{
    t_dictionary *all = nullptr;
    if (dictionary_getdictionary(file, sym("parameter_map"), reinterpret_cast<t_object **>(&all)) != 0 ||
        !all)
        return -1;
    t_object *patcher = parameter_map_getpatcher(table);
    auto *c = reinterpret_cast<t_jpatchercontroller *>(patcher ? jpatcher_get_controller(patcher) : nullptr);
    t_dictionary *state = dictionary_new();
    // The dictionary found in the file still belongs to it, and the caller frees the file. The
    // clone gives state its own copy, so freeing state here doesn't free the same mappings twice.
    dictionary_appenddictionary(state, sym("parameter_map"),
                                reinterpret_cast<t_object *>(dictionary_clone(all)));
    // Without an editing controller the mappings are replaced all the same,
    // with no step to undo.
    const long result = c ? long(jpatchercontroller_mapping_state(c, state))
                          : parameter_map_dofromdictionary_direct(table, state, 1);
    object_free(state);
    return result;
}

// ---------------------------------------------------------------- the mappings box

struct MapObj {
    t_object ob;
    t_object *patcher;
    t_symbol *file;
};

t_kivclass *s_box_class = nullptr;

// Looks the top patcher up on first use and keeps it. A failed lookup stores null again, so the
// next call tries once more.
t_object *top_of(MapObj *x)
{
    if (!x->patcher) {
        t_object *p = nullptr;
        object_obex_lookup(&x->ob, sym("#P"), &p);
        x->patcher = p ? jpatcher_get_toppatcher(p) : nullptr;
    }
    return x->patcher;
}

void *box_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = static_cast<MapObj *>(object_alloc(s_box_class));
    if (!x)
        return nullptr;
    // Both fields must be set before the attributes are processed: a file argument runs file_set,
    // which starts a read that goes through top_of and tests patcher.
    x->patcher = nullptr;
    x->file = sym("");
    attr_args_process(&x->ob, short(argc), argv);
    return x;
}

// Shared by the midi and key messages. A message without an argument or with a symbol is ignored;
// a number switches learning on unless it converts to 0.
void box_mode(MapObj *x, t_symbol *type, long argc, t_atom *argv)
{
    if (argc < 1 || atom_gettype(argv) == A_SYM)
        return;
    parameter_map_mappingenabled(top_of(x), type, atom_getlong(argv) != 0);
}

void box_midi(MapObj *x, t_symbol *, long argc, t_atom *argv)
{
    box_mode(x, sym("midi"), argc, argv);
}

void box_key(MapObj *x, t_symbol *, long argc, t_atom *argv)
{
    box_mode(x, sym("key"), argc, argv);
}

void box_dblclick(MapObj *x)
{
    t_object *patcher = top_of(x);
    t_parameter_map *table = parameter_map_frompatcher(patcher, 1);
    if (!table)
        return;
    t_object *window = nullptr;
    // The window is kept on the table under this key, not on the box, so several boxes in one
    // patcher bring up the same window.
    if (object_obex_lookup(&reinterpret_cast<t_object &>(*table), sym("##mappingswindow##"), &window) != 0 ||
        !window) {
        window = parameter_map_showmappings(patcher);
        if (!window)
            return;
        object_obex_store(reinterpret_cast<t_object *>(table), sym("##mappingswindow##"), window);
    }
    t_object *view = zgetfn(window, sym("getpatcherview"))
                         ? static_cast<t_object *>(object_method(window, sym("getpatcherview")))
                         : nullptr;
    // A window can exist without a view. It is then told to make one, and the view is asked for
    // again because the first answer was null.
    if (!view && zgetfn(window, sym("makepatcherview"))) {
        object_method(window, sym("makepatcherview"));
        object_method(reinterpret_cast<t_object *>(table), sym("updatewindow"), window);
        view = static_cast<t_object *>(object_method(window, sym("getpatcherview")));
    }
    if (view)
        object_method(view, sym("vis"));
}

void box_open(MapObj *x)
{
    defer_low(x, fn(box_dblclick), nullptr, 0, nullptr);
}

void box_doread(MapObj *x, t_symbol *name, short, t_atom *)
{
    parameter_map_loadmappings(top_of(x), name);
}

void box_dowrite(MapObj *x, t_symbol *name, short, t_atom *)
{
    parameter_map_savemappings(top_of(x), name);
}

void box_read(MapObj *x, t_symbol *name)
{
    defer(x, fn(box_doread), name, 0, nullptr);
}

void box_write(MapObj *x, t_symbol *name)
{
    defer(x, fn(box_dowrite), name, 0, nullptr);
}

// Naming a file reads it; the attribute itself stays empty.
t_kiv_err file_set(MapObj *x, void *, long argc, t_atom *argv)
{
    t_symbol *name = argc > 0 && argv ? atom_getsym(argv) : nullptr;
    // An empty name is skipped because open_target answers one with a dialog; setting the
    // attribute to its stored empty value would otherwise raise it.
    if (name && *name->name)
        box_read(x, name);
    x->file = sym("");
    return 0;
}

void box_class()
{
    if (s_box_class)
        return;
    s_box_class = class_new("mappings", fn(box_new), nullptr, long(sizeof(MapObj)), nullptr, A_GIMME, 0);
    class_addmethod(s_box_class, fn(box_midi), "midi", A_GIMME, 0);
    class_addmethod(s_box_class, fn(box_key), "key", A_GIMME, 0);
    class_addmethod(s_box_class, fn(box_open), "open", 0);
    class_addmethod(s_box_class, fn(box_dblclick), "dblclick", A_CANT, 0);
    // With A_DEFSYM a missing argument arrives as an empty symbol, so a bare read or write leads
    // to the dialog.
    class_addmethod(s_box_class, fn(box_read), "read", A_DEFSYM, 0);
    class_addmethod(s_box_class, fn(box_write), "write", A_DEFSYM, 0);
    class_addattr(s_box_class, attr_offset_new("file", sym("symbol"), 0, nullptr, fn(file_set),
                                               long(offsetof(MapObj, file))));
    class_attr_addattr_parse(s_box_class, "file", "style", sym("symbol"), 0, "file");
    class_attr_addattr_parse(s_box_class, "file", "label", sym("symbol"), 0, "\"Mappings File\"");
    class_attr_addattr_parse(s_box_class, "file", "save", sym("long"), 0, "1");
    class_register(sym("box"), s_box_class);
}

} // namespace

void parameter_map_appendtodictionary(t_object *patcher, t_dictionary *d)
{
    if (!is_toplevel(patcher))
        return;
    if (t_parameter_map *table = parameter_map_frompatcher(patcher, 0))
        parameter_map_doappendtodictionary(table, d);
}

// A dictionary without a parameter_map entry returns before the table is looked up, so existing
// mappings stay as they are. No undo step is made here.
void parameter_map_fromdictionary_direct(t_object *patcher, t_dictionary *d, long existingonly)
{
    if (!is_toplevel(patcher) || !d || !dictionary_entryisdictionary(d, sym("parameter_map")))
        return;
    if (t_parameter_map *table = parameter_map_frompatcher(patcher, 1))
        parameter_map_dofromdictionary_direct(table, d, existingonly);
}

long parameter_map_savemappings(t_object *patcher, t_symbol *name)
{
    t_parameter_map *table = parameter_map_frompatcher(patcher, 0);
    if (!table)
        return -1;
    char file[MAX_PATH_CHARS] = "";
    short path = 0;
    // The target is settled before the dictionary is made, so a cancelled dialog leaves nothing to
    // free.
    if (!save_target(name, file, &path))
        return -1;
    t_dictionary *d = dictionary_new();
    parameter_map_doappendtodictionary(table, d);
    const long result = dictionary_write(d, file, path) == 0 ? 0 : -1;
    if (result != 0)
        object_error(nullptr, "mappings: couldn't write %s", file);
    object_free(d);
    return result;
}

long parameter_map_loadmappings(t_object *patcher, t_symbol *name)
{
    t_parameter_map *table = parameter_map_frompatcher(patcher, 1);
    if (!table)
        return -1;
    char file[MAX_PATH_CHARS] = "";
    short path = 0;
    if (!open_target(name, file, &path))
        return -1;
    t_dictionary *d = nullptr;
    if (dictionary_read(file, path, &d) != 0 || !d) {
        object_error(nullptr, "mappings: couldn't read %s", file);
        return -1;
    }
    const long result = fromdictionary_undoable(table, d);
    object_free(d);
    return result;
}

void parameter_map_files_init(void)
{
    box_class();
    fileformat_add(sym(".kivmap"), sym("mMap"), 0, sym("Kiv Mappings"), nullptr);
    // The patcher model restores a document's mappings, and the editing
    // controller writes the state an undoable replacement goes back to.
    static t_patcher_params_services model{};
    // Copy what is installed first and then change one field, since the setter takes a whole table
    // and the other hooks would otherwise be lost. The copy is static because it is passed by
    // address and has to outlive this call.
    if (const t_patcher_params_services *t = t_seam_table<t_patcher_params_services>::installed())
        model = *t;
    model.map_fromdictionary_direct = parameter_map_fromdictionary_direct;
    patcher_params_services_set(&model);
    static t_paramedit_services edits{};
    if (const t_paramedit_services *t = t_seam_table<t_paramedit_services>::installed())
        edits = *t;
    edits.map_appendtodictionary = parameter_map_appendtodictionary;
    paramedit_services_set(&edits);
}

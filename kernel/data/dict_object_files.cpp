// The dict box's outside connections: reading and writing its dictionary as
// a JSON or YAML file (the suffix, or the file's type, picks the format),
// remembering and watching that file so that an outside change is read in
// again, and copying rows from and to a named coll. All of it runs on the
// main thread; the messages defer themselves there.
//
// A failed read or write leaves the dictionary and the file as they were:
// the whole file is read and parsed before any content is replaced, and
// files are written through the file layer's temporary file.
#include "kiv_atoms.h"

#include "kernel/seams/seam_table.h"
#include "kiv_filewatcher.h"
#include "kiv_dictfiles.h"
#include "kiv_dictionary.h"
#include "kiv_dictobj.h"
#include "kiv_dispatch.h"
#include "kiv_memory.h"
#include "kiv_object.h"
#include "kiv_path.h"
#include "kiv_post.h"
#include "kiv_registry.h"
#include "kiv_sched.h"
#include "kiv_string.h"
#include "kiv_strutils.h"
#include "kiv_symbols.h"

#include "kernel/data/coll_min.h"
#include "kernel/data/data_classes.h"
#include "kernel/data/dict_object_internal.h"
#include "kernel/data/dict_seams.h"
#include "kernel/data/string_internal.h"
#include "kernel/files/path_services.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace
{

constexpr t_fourcc k_json = KIV_FOURCC('J', 'S', 'O', 'N');
constexpr t_fourcc k_yaml = KIV_FOURCC('Y', 'A', 'M', 'L');
constexpr t_fourcc k_dict = KIV_FOURCC('D', 'I', 'C', 'T');

t_seam_table<t_dictseam_dialogs> s_dialogs;

struct FileSyms {
    t_symbol *read = gensym("read");
    t_symbol *readany = gensym("readany");
    t_symbol *readagain = gensym("readagain");
    t_symbol *write = gensym("write");
    t_symbol *store = gensym("store");
    t_symbol *coll = gensym("coll");
};

const FileSyms &fsyms()
{
    static const FileSyms s_syms;
    return s_syms;
}

t_object *ob(t_dictobj *x)
{
    return &x->ob;
}

// The text after the last point of the name, or empty.
const char *suffix_of(const char *name)
{
    const char *dot = std::strrchr(name, '.');
    return dot ? dot + 1 : "";
}

bool is_json_name(const char *name)
{
    return strcasecmp(suffix_of(name), "json") == 0;
}

bool is_yaml_name(const char *name)
{
    const char *s = suffix_of(name);
    return strcasecmp(s, "yaml") == 0 || strcasecmp(s, "yml") == 0;
}

// The type the file layer gives the file; by its suffix when it gives none.
t_fourcc file_type(short path, const char *name)
{
    t_pathobject po;
    t_fileinformation info;
    if (pathobject_frompath(&po, path) == 0 && pathobject_getfileinfo(&po, name, &info, nullptr, 0, 1) == 0 &&
        info.type)
        return info.type;
    return is_yaml_name(name) ? k_yaml : k_json;
}

// Finds the file along the search path. Without the locator, an absolute
// name or a file in the default path is found. name (MAX_PATH_CHARS bytes)
// becomes the name found.
bool locate(char *name, short *path, t_fourcc *type)
{
    *type = 0;
    path_services *svc = path_services_get();
    if (svc->locatefile) {
        int16_t id = 0;
        if (svc->locatefile(name, &id, type, nullptr, 0) != 0)
            return false;
        *path = id;
        if (!*type)
            *type = file_type(id, name);
        return true;
    }
    short flag = 0;
    if (path_namehasseparators(name, &flag) && flag) {
        int16_t id = 0;
        char leaf[MAX_PATH_CHARS];
        if (path_frompathname(name, &id, leaf) != 0 || !leaf[0])
            return false;
        strncpy_zero(name, leaf, MAX_PATH_CHARS);
        *path = id;
    } else {
        t_pathobject po;
        t_fileref ref;
        if (pathobject_frompath(&po, 0) != 0 || pathobject_getfileref_name(&po, &ref, name) != 0 ||
            fileref_isfolder(&ref))
            return false;
        *path = pathobject_genpath(&po);
        if (!*path)
            return false;
    }
    *type = file_type(*path, name);
    return true;
}

void forget_file(t_dictobj *x)
{
    x->filepath = nullptr;
    x->filepathid = 0;
    x->filename = nullptr;
}

void end_watch(t_dictobj *x)
{
    if (x->watcher) {
        object_free(x->watcher);
        x->watcher = nullptr;
    }
}

// Reads the file and, only when a dictionary came of it, puts its content in.
void read_file(t_dictobj *x, const char *name, short path, t_fourcc type, bool watch)
{
    if (!x->dictionary)
        return;
    t_dictionary *read = nullptr;
    t_kiv_err err =
        type == k_yaml ? dictionary_read_yaml(name, path, &read) : dictionary_read(name, path, &read);
    if (err || !read) {
        // A file whose top level is no dictionary read "successfully" but
        // gave nothing: that is a failed read all the same.
        object_error(ob(x), "cannot read dictionary: %ld", long(err ? err : t_kiv_err(KIV_ERR_GENERIC)));
        if (read)
            object_free(read);
        return;
    }
    dictionary_clone_to_existing(read, x->dictionary);
    object_free(read);
    dictobj_modify(ob(x), nullptr);
    if (dictobj_cache_filepath(ob(x), path, name) == 0 && watch)
        dictobj_watch_begin(ob(x), path, name);
}

// Reads the remembered file again. false when nothing is remembered.
bool reread(t_dictobj *x, bool watch)
{
    if (!x->filepath)
        return false;
    int16_t id = 0;
    char leaf[MAX_PATH_CHARS];
    if (path_frompathname(x->filepath->name, &id, leaf) != 0) {
        if (!x->filename)
            return false;
        id = x->filepathid;
        strncpy_zero(leaf, x->filename->name, sizeof leaf);
    }
    read_file(x, leaf, id, file_type(id, leaf), watch);
    return true;
}

// ---------------------------------------------------------------- deferred calls

void write_deferred(t_dictobj *x, t_symbol *, long ac, t_atom *av)
{
    t_symbol *name = ac > 0 ? atom_getsym(av) : ps_;
    dictobj_doexport(ob(x), name ? name : ps_);
}

void writeagain_deferred(t_dictobj *x, t_symbol *, long, t_atom *)
{
    dictobj_doexport(ob(x), x->filepath ? x->filepath : ps_);
}

void pull_deferred(t_dictobj *x, t_symbol *s, long, t_atom *)
{
    dictobj_dopullcoll(ob(x), s);
}

void push_deferred(t_dictobj *x, t_symbol *s, long, t_atom *)
{
    dictobj_dopushcoll(ob(x), s);
}

// ---------------------------------------------------------------- coll rows

struct PullWalk {
    t_dictobj *x;
};

t_atom_long pull_row(void *element, void *arg)
{
    auto *row = static_cast<t_coll_row *>(element);
    t_dictobj *x = static_cast<PullWalk *>(arg)->x;
    t_symbol *key = dictobj_getkeyfromcollrow(reinterpret_cast<t_object *>(row));
    if (!key)
        return 0;
    // Deleted first, so that a pulled key moves to the end of the order.
    dictionary_deleteentry(x->dictionary, key);
    // The row keeps its atoms: the dictionary only refers to any object.
    if (row->count == 1)
        dictionary_appendatom_flags(x->dictionary, key, row->atoms, DICTIONARY_ENTRY_FLAG_REF);
    else
        dictionary_appendatoms_flags(x->dictionary, key, row->count, row->atoms, DICTIONARY_ENTRY_FLAG_REF);
    return 0;
}

} // namespace

// ---------------------------------------------------------------- seams

void dictseam_set_dialogs(const t_dictseam_dialogs *s)
{
    s_dialogs.set(s);
}

short dictseam_open_dialog(char *name, short *path, t_fourcc *type, t_fourcc *types, short count)
{
    const t_dictseam_dialogs *t = s_dialogs.get();
    return t && t->open ? t->open(name, path, type, types, count) : short(1);
}

short dictseam_saveas_dialog(const char *prompt, char *name, short *path, t_fourcc *type, t_fourcc *types,
                             short count)
{
    const t_dictseam_dialogs *t = s_dialogs.get();
    return t && t->saveas ? t->saveas(prompt, name, path, type, types, count)
                                          : short(1);
}

// ---------------------------------------------------------------- messages

void dictobj_read_msg(t_dictobj *x, t_symbol *s, long ac, t_atom *av)
{
    defer_medium(x, data_method(dictobj_doimport), s, short(ac > 32767 ? 32767 : ac), av);
}

void dictobj_write_msg(t_dictobj *x, t_symbol *name)
{
    t_atom a;
    atom_setsym(&a, name ? name : ps_);
    defer_medium(x, data_method(write_deferred), fsyms().write, 1, &a);
}

void dictobj_writeagain_msg(t_dictobj *x)
{
    defer_medium(x, data_method(writeagain_deferred), fsyms().write, 0, nullptr);
}

void dictobj_readagain_msg(t_dictobj *x)
{
    defer_medium(x, data_method(dictobj_doimport), fsyms().readagain, 0, nullptr);
}

void dictobj_filechanged(t_dictobj *x, char *name, short path)
{
    if (!x->filepath && name)
        dictobj_cache_filepath(ob(x), path, name);
    // Read as with two arguments: the watch that called is kept.
    reread(x, false);
}

void dictobj_pull_from_coll(t_dictobj *x, t_symbol *name)
{
    defer(x, data_method(pull_deferred), name, 0, nullptr);
}

void dictobj_push_to_coll(t_dictobj *x, t_symbol *name)
{
    defer(x, data_method(push_deferred), name, 0, nullptr);
}

void dictobj_files_free(t_dictobj *x)
{
    end_watch(x);
}

// ---------------------------------------------------------------- exported

t_kiv_err dictobj_enforce_filesuffix(char *name, long size, t_fourcc *type)
{
    if (!name || !type || size <= 0)
        return KIV_ERR_INVALID_PTR;
    if (*type == k_json) {
        if (!is_json_name(name))
            strncat_zero(name, ".json", size);
    } else if (*type == k_yaml) {
        if (!is_yaml_name(name))
            strncat_zero(name, ".yaml", size);
    } else if (*type == 0) {
        if (is_yaml_name(name)) {
            *type = k_yaml;
        } else {
            if (!is_json_name(name))
                strncat_zero(name, ".json", size);
            *type = k_json;
        }
    }
    return KIV_ERR_NONE;
}

t_kiv_err dictobj_cache_filepath(t_object *xo, short path, const char *name)
{
    auto *x = reinterpret_cast<t_dictobj *>(xo);
    if (!x || !name)
        return KIV_ERR_INVALID_PTR;
    char abs[MAX_PATH_CHARS];
    short err = path_toabsolutesystempath(path, name, abs);
    if (err) {
        forget_file(x);
        return err;
    }
    x->filepath = gensym(abs);
    x->filepathid = path;
    x->filename = gensym(name);
    return KIV_ERR_NONE;
}

void dictobj_watch_begin(t_object *xo, short path, const char *name)
{
    auto *x = reinterpret_cast<t_dictobj *>(xo);
    if (!x || !name)
        return;
    end_watch(x);
    t_object *w = filewatcher_new(xo, path, name);
    if (!w)
        return;
    if (filewatcher_start(w) != 0) {
        object_free(w);
        return;
    }
    x->watcher = w;
}

void dictobj_doimport(t_object *xo, t_symbol *s, long ac, t_atom *av)
{
    auto *x = reinterpret_cast<t_dictobj *>(xo);
    if (!x)
        return;
    const FileSyms &fs = fsyms();
    if (s == fs.readagain && reread(x, ac <= 1))
        return;
    std::string given;
    if (s != fs.readagain && ac > 0 && av && string_atomtext(av[0], given) && !given.empty()) {
        char name[MAX_PATH_CHARS];
        strncpy_zero(name, given.c_str(), 2048);
        if (s != fs.readany) {
            t_fourcc wanted = 0;
            dictobj_enforce_filesuffix(name, sizeof name, &wanted);
        }
        short path = 0;
        t_fourcc type = 0;
        if (!locate(name, &path, &type)) {
            object_error(xo, "file not found: %s", given.c_str());
            return;
        }
        read_file(x, name, path, type, ac <= 1);
        return;
    }
    char name[MAX_PATH_CHARS];
    name[0] = 0;
    short path = 0;
    t_fourcc type = 0;
    if (dictseam_open_dialog(name, &path, &type, nullptr, 0) != 0)
        return;
    if (!type)
        type = file_type(path, name);
    read_file(x, name, path, type, true);
}

t_kiv_err dictobj_doexport(t_object *xo, t_symbol *given)
{
    auto *x = reinterpret_cast<t_dictobj *>(xo);
    if (!x || !x->dictionary)
        return KIV_ERR_INVALID_PTR;
    char name[MAX_PATH_CHARS];
    name[0] = 0;
    short path = 0;
    t_fourcc type = 0;
    if (given && given != ps_) {
        strncpy_zero(name, given->name, sizeof name);
    } else {
        if (x->filename)
            strncpy_zero(name, x->filename->name, sizeof name);
        t_fourcc types[3] = {k_dict, k_json, k_yaml};
        short cancelled = dictseam_saveas_dialog("Export as file...", name, &path, &type, types, 3);
        if (cancelled)
            return cancelled;
    }
    dictobj_enforce_filesuffix(name, sizeof name, &type);
    forget_file(x);
    end_watch(x);
    t_kiv_err err = type == k_yaml ? dictionary_write_yaml(x->dictionary, name, path)
                                   : dictionary_write(x->dictionary, name, path);
    if (err)
        return err;
    // An absolute name was written in its own folder: remember it there.
    int16_t id = path;
    char leaf[MAX_PATH_CHARS];
    short flag = 0;
    if (path == 0 && path_namehasseparators(name, &flag) && flag && path_frompathname(name, &id, leaf) == 0)
        strncpy_zero(name, leaf, sizeof name);
    if (dictobj_cache_filepath(xo, id, name) == 0)
        dictobj_watch_begin(xo, id, name);
    return KIV_ERR_NONE;
}

t_object *dictobj_getcollref(t_object *xo, t_symbol *name)
{
    if (!name)
        return nullptr;
    if (!name->thing) {
        object_error(xo, "%s is not an object reference", name->name);
        return nullptr;
    }
    // Only data this system's coll made is read as rows: anything else bound
    // to the name has a layout of its own.
    t_coll_data *data = coll_data_find(name);
    if (!data || data->name != name || !data->rows) {
        object_error(xo, "%s is not a valid coll reference", name->name);
        return nullptr;
    }
    return reinterpret_cast<t_object *>(data);
}

t_symbol *dictobj_getkeyfromcollrow(t_object *r)
{
    auto *row = reinterpret_cast<t_coll_row *>(r);
    if (!row)
        return nullptr;
    if (row->keyflags & COLL_KEY_SYM)
        return row->symkey;
    if (row->keyflags & COLL_KEY_INT) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%i", int(row->intkey));
        return gensym(buf);
    }
    return nullptr;
}

void dictobj_dopullcoll(t_object *xo, t_symbol *name)
{
    auto *x = reinterpret_cast<t_dictobj *>(xo);
    if (!x || !x->dictionary)
        return;
    auto *data = reinterpret_cast<t_coll_data *>(dictobj_getcollref(xo, name));
    if (!data)
        return;
    PullWalk walk{x};
    linklist_funall(data->rows, pull_row, &walk);
    dictobj_modify(xo, nullptr);
}

void dictobj_dopushcoll(t_object *xo, t_symbol *name)
{
    auto *x = reinterpret_cast<t_dictobj *>(xo);
    if (!x || !x->dictionary || !name)
        return;
    const FileSyms &fs = fsyms();
    t_atom args[2];
    atom_setsym(&args[0], name);
    atom_setlong(&args[1], 1);
    auto *coll = static_cast<t_object *>(object_new_typed(gensym("box"), fs.coll, 2, args));
    if (!coll)
        return;
    t_dictionary *d = x->dictionary;
    dictionary_transaction_lock(d);
    long count = 0;
    t_symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &count, &keys);
    const t_symbol *dictsym = dictobj_syms().dictionary;
    for (long i = 0; i < count; i++) {
        long ac = 0;
        t_atom *av = nullptr;
        if (dictionary_getatoms(d, keys[i], &ac, &av) != 0 || ac < 1)
            continue;
        std::vector<t_atom> row;
        t_atom k;
        atom_setsym(&k, keys[i]);
        row.push_back(k);
        for (long j = 0; j < ac; j++) {
            t_atom a = av[j];
            if (a.type == A_OBJ && dictobj_isdictionary(a.value.w_obj)) {
                // A coll keeps atoms, not objects: a dictionary goes by its
                // name, registered under a unique one when it has none.
                auto *sub = reinterpret_cast<t_dictionary *>(a.value.w_obj);
                t_symbol *subname = dictobj_namefromptr(sub);
                if ((subname && subname != ps_) || dictobj_register(sub, &subname)) {
                    t_atom tag;
                    atom_setsym(&tag, const_cast<t_symbol *>(dictsym));
                    row.push_back(tag);
                    atom_setsym(&a, subname);
                } else {
                    atom_setsym(&a, ps_dictionary_object);
                }
            } else if (a.type == A_OBJ) {
                dictobj_atom_safety(&a);
            }
            row.push_back(a);
        }
        object_method_typed(coll, fs.store, long(row.size()), row.data(), nullptr);
    }
    if (keys)
        dictionary_freekeys(d, count, keys);
    dictionary_transaction_unlock(d);
    object_free(coll);
}

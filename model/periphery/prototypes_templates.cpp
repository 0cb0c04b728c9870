// Object prototypes and patcher templates, gathered from the packages'
// "object-prototypes" and "templates" folders.
#include "model/periphery/prototypes_templates.h"

#include "kernel/files/files_seams.h"
#include "kernel/files/path_internal.h"
#include "kernel/seams/seam_table.h"
#include "kiv_binbuf.h"
#include "kiv_dictfiles.h"
#include "kiv_fileformat.h"
#include "kiv_folder.h"
#include "kiv_jmenu.h"
#include "kiv_sysfile.h"
#include "kiv_translation.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Symbols are interned: equal text gives the same pointer, which is why names are compared with ==
// throughout.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

constexpr long k_maxfolders = 256;

// The reported count is clamped to 0..256 before the copy. A negative count gives an empty vector,
// and a count of 300 would still copy 256 ids, so nothing past the local array is read.
std::vector<int16_t> package_folders(const char *name)
{
    int16_t ids[k_maxfolders];
    const long n = filesseam_packages_createsubpathlist(name, 0, ids, k_maxfolders);
    return std::vector<int16_t>(ids, ids + std::max(0L, std::min(n, k_maxfolders)));
}

// The list is built at the first call and kept for the life of the process, so the returned
// reference stays valid and later changes in what typelist_make reports are not seen here.
const std::vector<t_fourcc> &patcher_types()
{
    static const std::vector<t_fourcc> s_types = [] {
        t_fourcc types[64];
        short n = 0;
        typelist_make(types, 0x1, &n);
        return std::vector<t_fourcc>(types, types + n);
    }();
    return s_types;
}

// The file type decides first. The suffix test then admits prototype and template files whose type
// is not in the list.
bool is_patcher_file(const char *name, t_fourcc type)
{
    const std::vector<t_fourcc> &t = patcher_types();
    if (typelist_included(type, t.data(), static_cast<short>(t.size())))
        return true;
    return std::strstr(name, ".kivproto") || std::strstr(name, ".kivpat");
}

// The four characters packed into one integer, first character highest: 0x666F6C64. Entries of
// this type are treated as folders by every scan below.
constexpr t_fourcc k_folder = ('f' << 24) | ('o' << 16) | ('l' << 8) | 'd';

struct t_entry {
    t_fourcc type;
    std::string name;
};

// The whole folder is read and closed before the caller sees an entry, so a recursive search holds
// no folder open while it descends. A folder that can't be opened looks the same as an empty one.
std::vector<t_entry> list_folder(int16_t id)
{
    std::vector<t_entry> out;
    t_folderstate *st = path_openfolder(id);
    if (!st)
        return out;
    t_fourcc type = 0;
    char name[MAX_FILENAME_CHARS];
    while (path_foldernextfile(st, &type, name, 0))
        out.push_back({type, name});
    path_closefolder(st);
    return out;
}

// Zero stands for "no such folder", so callers test the id itself instead of an error code.
int16_t subfolder(int16_t parent, const std::string &name)
{
    int16_t id = 0;
    return path_getpath(parent, name.c_str(), &id) == 0 ? id : 0;
}

// Cuts at the last dot: "a.b.kivpat" becomes "a.b". A name whose only dot comes first, such as
// ".hidden", is kept whole, since cutting there would leave nothing. The result is held to 2047
// characters.
std::string strip_suffix(const std::string &file)
{
    const size_t dot = file.find_last_of('.');
    std::string base = dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
    if (base.size() > 2047)
        base.resize(2047);
    return base;
}

// ---------------------------------------------------------------- prototypes

struct t_classrecord {
    t_symbol *classname;
    // Held by pointer so that a t_prototype handed out by prototype_getnamed keeps its address
    // while the vector grows.
    std::vector<std::unique_ptr<t_prototype>> prototypes;
    // The class's top folders, one for each place it was met. Subfolders are not listed here;
    // search_folder finds them again on each pass.
    std::vector<int16_t> folders;
};

// The one table behind all prototype calls. The classes vector owns the records.
struct t_protostate {
    bool done = false;
    // Table order: the order classes were first met.
    std::vector<std::unique_ptr<t_classrecord>> classes;
    // Plain pointers into the records owned by classes, so the two have to be cleared together.
    std::map<t_symbol *, t_classrecord *> byname;
    // Made once and kept over prototype_reset, unlike the rest of the table.
    t_object *sink = nullptr;
};

t_protostate &protos()
{
    static t_protostate s;
    return s;
}

// Two files count as the same prototype when their names match without the suffix, so "x.kivproto"
// and "x.kivpat" in one class collide. This check also makes repeated searches of the same folder
// harmless to the list.
void add_file(t_classrecord *c, const t_entry &e, int16_t folder)
{
    t_symbol *name = sym(strip_suffix(e.name).c_str());
    for (const auto &p : c->prototypes)
        if (p->name == name)
            return; // the first found wins
    c->prototypes.push_back(std::make_unique<t_prototype>(t_prototype{sym(e.name.c_str()), name, folder}));
}

// Files are recorded with the folder that directly holds them, not the class's top folder, because
// the later read opens the file by that id. Subfolders do not form classes of their own; their
// files join the same class.
void search_folder(t_classrecord *c, int16_t folder, int depth)
{
    // The top folder is depth 0, so 33 levels are searched. The bound ends the recursion if
    // folders lead back to themselves.
    if (depth > 32)
        return;
    for (const t_entry &e : list_folder(folder)) {
        if (e.type == k_folder) {
            if (int16_t sub = subfolder(folder, e.name))
                search_folder(c, sub, depth + 1);
        } else if (is_patcher_file(e.name.c_str(), e.type)) {
            add_file(c, e, folder);
        }
    }
}

// The same class may turn up in several packages; each call adds its folder to the one record for
// that class.
void class_folder(t_symbol *classname, int16_t folder)
{
    t_protostate &s = protos();
    // Indexing inserts a null entry for a new class, which is filled in just below before anything
    // else can look it up.
    t_classrecord *c = s.byname[classname];
    if (!c) {
        s.classes.push_back(std::make_unique<t_classrecord>());
        c = s.classes.back().get();
        c->classname = classname;
        s.byname[classname] = c;
    }
    if (std::find(c->folders.begin(), c->folders.end(), folder) == c->folders.end())
        c->folders.push_back(folder);
    // Earlier folders are searched again as well. Their files are dropped by add_file as already
    // known, so the order in which prototypes were first found does not change.
    for (int16_t f : c->folders)
        search_folder(c, f, 0);
}

// Each folder directly under the root is named after a class. Loose files at this level are passed
// over.
void gather(int16_t root)
{
    for (const t_entry &e : list_folder(root)) {
        if (e.type != k_folder)
            continue;
        const int16_t sub = subfolder(root, e.name);
        if (!sub)
            continue;
        // These two folders are a grouping level, not classes: their subfolders are the classes.
        // Both "kiv/dial" and a plain "dial" therefore end up in the record of class "dial".
        if (e.name == "kiv" || e.name == "k4t") {
            for (const t_entry &inner : list_folder(sub))
                if (inner.type == k_folder)
                    if (int16_t f = subfolder(sub, inner.name))
                        class_folder(sym(inner.name.c_str()), f);
        } else {
            class_folder(sym(e.name.c_str()), sub);
        }
    }
}

// Takes any message and does nothing with it; this is the whole behaviour of the sink object.
void protoxxx_anything(t_object *, t_symbol *, long, t_atom *)
{
}

// Gathers on demand, then scans in table order. With a null class the first prototype of that name
// in any class is returned. The result belongs to the table and is gone after prototype_reset.
t_prototype *find_prototype(t_symbol *classname, t_symbol *name)
{
    prototype_init5();
    t_protostate &s = protos();
    for (const auto &c : s.classes) {
        if (classname && c->classname != classname)
            continue;
        for (const auto &p : c->prototypes)
            if (p->name == name)
                return p.get();
    }
    return nullptr;
}

// ---------------------------------------------------------------- templates

std::map<t_symbol *, t_symbol *> &default_names()
{
    // Keyed by class namespace and held in memory. A missing key and a stored empty symbol both
    // read as "no default".
    static std::map<t_symbol *, t_symbol *> s;
    return s;
}

// The same text serves as the first line of the name list and as the value
// templates_setdefaultname recognises, so both have to take it from here. The untranslated text
// stands in when there is no translation.
const char *none_text()
{
    const char *t = str_tr("<none>");
    return t ? t : "<none>";
}

// Keys as they are spelled in the file, before any renaming to attribute names. They are applied
// even when the patcher's attribute is not marked for saving or styling.
const char *const k_copied[] = {
    "defrect", "locked_bgcolor", "editing_bgcolor", "bglocked", "openinpresentation", "default_fontsize",
    "default_fontface", "default_fontname", "gridonopen", "gridsize", "gridsnaponopen", "statusbarvisible",
    "toolbarvisible", "lefttoolbarpinned", "toptoolbarpinned", "righttoolbarpinned", "bottomtoolbarpinned",
    "toolbars_unpinned_last_save", "tallnewobj", "boxanimatetime", "enablehscroll", "enablevscroll",
    "devicewidth", "style", "showrootpatcherontab", "objectsnaponopen", "subpatcher_template",
    "default_bgcolor", "rect",
};

bool copied(t_symbol *key)
{
    for (const char *k : k_copied)
        if (key == sym(k))
            return true;
    return false;
}

// The templates menu: the menu layer, the command whose menu lists the
// templates (from the last enumeration) and the files of its lines.
t_seam_table<t_templates_menu_services> s_menu;

struct t_menustate {
    // Null until the first templates_enumerate; templates_savepatcher needs it to have a new
    // folder watched.
    t_jcommand *command = nullptr;
    // Owned here and replaced at the next enumeration.
    t_jmenu_enumtable *table = nullptr;
};

t_menustate &menustate()
{
    static t_menustate s;
    return s;
}

// Adds the suffix if it is missing: "a" and "a.kivpat" both give "a.kivpat". A null or blank name
// would give the bare suffix, so both callers turn those away first.
std::string template_filename(t_symbol *name)
{
    std::string file = name ? name->name : "";
    if (file.find(".kivpat") == std::string::npos)
        file += ".kivpat";
    return file;
}

} // namespace

// ---------------------------------------------------------------- prototypes

void prototype_init5(void)
{
    t_protostate &s = protos();
    // find_prototype comes through here on every lookup, so the finished case leaves at once.
    if (s.done)
        return;
    const std::vector<int16_t> folders = package_folders("object-prototypes");
    if (folders.empty())
        return;
    // After a prototype_reset the sink still exists, and the class and symbol binding are left as
    // they are.
    if (!s.sink) {
        t_kivclass *c = class_findbyname(sym("nobox"), sym("protoxxx"));
        if (!c) {
            c = class_new("protoxxx", nullptr, nullptr, sizeof(t_object), nullptr, 0);
            class_addmethod(c, reinterpret_cast<method>(reinterpret_cast<void (*)()>(protoxxx_anything)), "anything",
                            A_GIMME, 0);
            class_register(sym("nobox"), c);
        }
        s.sink = static_cast<t_object *>(object_alloc(c));
        // Binds the object to the symbol, so that messages sent to that name land in
        // protoxxx_anything and are dropped.
        sym("#XXX")->thing = s.sink;
    }
    s.done = true;
    // Folders are taken in the order they were listed. Since add_file keeps the first of equal
    // names, an earlier package takes precedence over a later one within a class.
    for (int16_t f : folders)
        gather(f);
}

// Frees the records, so pointers from prototype_getnamed must not be used afterwards. The sink is
// left alone.
void prototype_reset(void)
{
    t_protostate &s = protos();
    s.classes.clear();
    s.byname.clear();
    s.done = false;
}

// Stricter than find_prototype: a null class finds nothing here instead of searching them all. The
// caller must not free the result.
t_prototype *prototype_getnamed(t_symbol *classname, t_symbol *name)
{
    return classname && name ? find_prototype(classname, name) : nullptr;
}

t_kiv_err prototype_getdictionary(t_symbol *classname, t_symbol *name, t_dictionary **d)
{
    if (!d)
        return -1;
    *d = nullptr;
    t_prototype *p = name ? find_prototype(classname, name) : nullptr;
    // The suffix decides which reader applies. Prototypes in other patcher files are still found
    // by name, but are read through prototype_getbinbuf.
    if (!p || !std::strstr(p->filename->name, ".kivproto"))
        return -1;
    t_dictionary *read = nullptr;
    if (dictionary_read(p->filename->name, p->path, &read) != 0 || !read) {
        object_error(nullptr, "prototype %s: %s is not a patcher file", name->name, p->filename->name);
        return -1;
    }
    *d = read;
    return 0;
}

// Without a matching prototype the caller's pointer is left untouched. Once one is found, the new
// buffer is handed over even if both reads fail, so the caller has a buffer to free whatever the
// result.
short prototype_getbinbuf(t_symbol *classname, t_symbol *name, t_binbuf **b)
{
    t_prototype *p = name ? find_prototype(classname, name) : nullptr;
    if (!p || !b)
        return -1;
    *b = binbuf_new();
    short rc = binbuf_read(*b, p->filename->name, p->path, 1);
    // A file refused with flag 1 gets a second try with flag 0, and the result of that try is what
    // the caller sees.
    if (rc != 0)
        rc = binbuf_read(*b, p->filename->name, p->path, 0);
    return rc;
}

void prototype_getnames(t_symbol *classname, long *count, t_symbol ***names)
{
    *count = 0;
    *names = nullptr;
    prototype_init5();
    t_protostate &s = protos();
    // Looked up with find, not by indexing, so asking about an unknown class leaves no empty entry
    // behind. A null class is not a wildcard here.
    auto it = s.byname.find(classname);
    if (it == s.byname.end() || !it->second || it->second->prototypes.empty())
        return;
    const auto &list = it->second->prototypes;
    *names = static_cast<t_symbol **>(sysmem_newptr(static_cast<long>(sizeof(t_symbol *) * list.size())));
    // When memory runs out the caller sees the same as for a class without prototypes: count 0 and
    // a null array.
    if (!*names)
        return;
    for (const auto &p : list)
        (*names)[(*count)++] = p->name;
}

// ---------------------------------------------------------------- templates

t_symbol *templates_getdefaultname(t_symbol *classnamespace)
{
    // A null namespace means "box", here and in templates_setdefaultname, so both reach the same
    // entry.
    auto it = default_names().find(classnamespace ? classnamespace : sym("box"));
    return it == default_names().end() ? sym("") : it->second;
}

void templates_setdefaultname(t_symbol *name, t_symbol *classnamespace)
{
    t_symbol *ns = classnamespace ? classnamespace : sym("box");
    default_names()[ns] = !name || name == sym(none_text()) ? sym("") : name;
}

void templates_getfilenames(long *count, t_symbol ***names)
{
    *count = 0;
    *names = nullptr;
    // Only the top level of each templates folder is listed. Equal names from different packages
    // each keep their own line.
    std::vector<std::string> found;
    for (int16_t f : package_folders("templates"))
        for (const t_entry &e : list_folder(f))
            if (e.type != k_folder && is_patcher_file(e.name.c_str(), e.type))
                found.push_back(strip_suffix(e.name));
    if (found.empty())
        return;
    std::sort(found.begin(), found.end());
    *names = static_cast<t_symbol **>(sysmem_newptr(static_cast<long>(sizeof(t_symbol *) * (found.size() + 1))));
    if (!*names)
        return;
    (*names)[(*count)++] = sym(none_text());
    for (const std::string &n : found)
        (*names)[(*count)++] = sym(n.c_str());
}

// The file name must match exactly, and the first folder in package order that has it wins. Either
// output may be null, and both are untouched on failure. The filename buffer must hold
// MAX_FILENAME_CHARS.
t_kiv_err templates_find(t_symbol *name, char *filename, int16_t *path)
{
    // The empty symbol is how "no default" is stored, so it fails here without a search.
    if (!name || !*name->name)
        return -1;
    const std::string file = template_filename(name);
    for (int16_t f : package_folders("templates")) {
        for (const t_entry &e : list_folder(f)) {
            if (e.name != file)
                continue;
            if (filename)
                std::snprintf(filename, MAX_FILENAME_CHARS, "%s", file.c_str());
            if (path)
                *path = f;
            return 0;
        }
    }
    return -1;
}

void templates_applyattributes(t_object *patcher, t_symbol *name)
{
    char file[MAX_FILENAME_CHARS];
    int16_t path = 0;
    if (!patcher || templates_find(name, file, &path) != 0)
        return;
    t_dictionary *d = nullptr;
    if (dictionary_read(file, path, &d) != 0 || !d) {
        object_error(nullptr, "template %s is not a patcher file", name->name);
        return;
    }
    templates_applyattributesfrompatcherdictionary(patcher, d);
    // The dictionary was read for this call alone and is freed once its values have been applied.
    object_free(d);
}

void templates_applyattributesfrompatcherdictionary(t_object *patcher, t_dictionary *d)
{
    t_object *inner = nullptr;
    // The attributes sit one level down, under "patcher". That inner dictionary is part of the
    // outer one, so it is not freed here.
    if (!patcher || !d || dictionary_getdictionary(d, sym("patcher"), &inner) != 0 || !inner)
        return;
    auto *P = reinterpret_cast<t_dictionary *>(inner);
    long n = 0;
    t_symbol **keys = nullptr;
    if (dictionary_getkeys(P, &n, &keys) != 0)
        return;
    for (long i = 0; i < n; i++) {
        t_symbol *key = keys[i];
        // A key is applied if it is in the fixed list, if the patcher's attribute of that name is
        // marked "save" or "style", or if its name contains "bgfillcolor". Everything else in the
        // file, such as its contents, is left out.
        const bool pass = copied(key) || object_attr_attr_getlong(patcher, key, sym("save")) ||
                          object_attr_attr_getlong(patcher, key, sym("style")) ||
                          std::strstr(key->name, "bgfillcolor");
        if (!pass)
            continue;
        // Some file keys differ from the attribute they set. The tests look at the key, not at the
        // name already chosen, so "default_bgcolor" ends at "bgcolor" and is not carried on to
        // "locked_bgcolor".
        t_symbol *attr = key;
        if (key == sym("default_bgcolor"))
            attr = sym("bgcolor");
        else if (key == sym("bgcolor"))
            attr = sym("locked_bgcolor");
        else if (key == sym("default_fontname"))
            attr = sym("fontname");
        else if (key == sym("default_fontface"))
            attr = sym("fontface");
        else if (key == sym("default_fontsize"))
            attr = sym("fontsize");
        long ac = 0;
        t_atom *av = nullptr;
        if (dictionary_getatoms(P, key, &ac, &av) != 0 || !ac)
            continue;
        object_attr_setvalueof(patcher, attr, ac, av);
        // The grid flags hold on only for the value 2.
        auto *x = reinterpret_cast<t_jpatcher *>(patcher);
        // Runs after the attribute was set, because it overwrites the field with the final flag: a
        // stored 2 gives 1, while 1 and 0 both give 0.
        if (key == sym("gridonopen"))
            x->gridonopen = atom_getlong(av) == 2 ? 1 : 0;
        else if (key == sym("gridsnaponopen"))
            x->gridsnaponopen = atom_getlong(av) == 2 ? 1 : 0;
    }
    dictionary_freekeys(P, n, keys);
    long conflicts = 0;
    // Styles come from the same inner dictionary, after the plain attributes are in place.
    jpatcher_definestylesfromdictionary(patcher, P, &conflicts);
}

void templates_savepatcher(t_object *patcher, t_symbol *name, long makedefault)
{
    const int16_t user = path_userkivfolder_made();
    // Zero means either no user folder or no "Templates" inside it; the next test creates the
    // folder in the second case only.
    int16_t folder = user ? subfolder(user, "Templates") : 0;
    if (user && !folder) {
        path_createfolder(user, "Templates", &folder);
        // The templates menu follows a folder made now.
        const t_templates_menu_services *m = s_menu.get();
        // Needs an earlier templates_enumerate, which recorded the command. Before that there is
        // no menu to keep up to date.
        if (folder && menustate().command && m && m->watchpath)
            m->watchpath(menustate().command, folder);
    }
    if (!folder) {
        object_error(nullptr, "%s: can't create templates folder", name ? name->name : "");
        return;
    }
    if (!name || !*name->name) {
        object_error(nullptr, "can't create template with a blank name");
        return;
    }
    // The patcher writes itself into this handle, which then belongs to this function and has to
    // be freed on every way out.
    t_handle text = nullptr;
    if (patcher)
        object_method(patcher, sym("savetohandle"), &text);
    const std::string file = template_filename(name);
    t_filehandle fh = nullptr;
    const t_fourcc json = ('J' << 24) | ('S' << 16) | ('O' << 8) | 'N';
    if (path_createsysfile(file.c_str(), folder, json, &fh) != 0 || !fh) {
        object_error(nullptr, "%s: can't create templates folder", name->name);
        if (text)
            sysmem_freehandle(text);
        return;
    }
    // Without text an empty handle is made, so the file is still written, only empty. Otherwise
    // this is the same handle as text, and the single free below covers both cases.
    t_handle empty = text ? text : sysmem_newhandle(0);
    sysfile_writetextfile(fh, empty, TEXTFILE_BREAKS_NATIVE);
    sysfile_close(fh);
    sysmem_freehandle(empty);
    // The default is set for the namespace of the saved patcher, and only after the file has been
    // written.
    if (makedefault && patcher)
        templates_setdefaultname(name, reinterpret_cast<t_jpatcher *>(patcher)->classnamespace);
}

t_object *templates_loaddefault(t_symbol *classnamespace)
{
    char file[MAX_FILENAME_CHARS];
    int16_t path = 0;
    templates_find(templates_getdefaultname(classnamespace), file, &path);
    return nullptr;
}

t_object *templates_load(void)
{
    return nullptr;
}

void templates_menu_services_set(const t_templates_menu_services *s)
{
    s_menu.set(s);
}

void templates_enumerate(t_jmenu *menu, t_jcommand *command)
{
    t_menustate &st = menustate();
    const t_templates_menu_services *m = s_menu.get();
    const std::vector<int16_t> folders = package_folders("templates");
    // Without a menu layer or a templates folder the menu and the old table stay as they are.
    if (m && !folders.empty() && m->enumerate && m->table_new) {
        // A fresh table for the lines about to be made.
        if (st.table && m->table_free)
            m->table_free(st.table);
        st.table = m->table_new();
        const std::vector<t_fourcc> &types = patcher_types();
        // Decides which folder clears the old entries. If each folder did so, the lines of the
        // last one alone would remain.
        bool first = true;
        for (int16_t f : folders) {
            // Recurse into subfolders, strip suffixes; the first folder
            // replaces the menu's earlier entries, the others are added.
            m->enumerate(menu, command, f, first ? 3 : 11, types.data(), static_cast<short>(types.size()),
                         st.table);
            first = false;
            if (m->watchpath)
                m->watchpath(command, f);
        }
    }
    // Remembered even when nothing was listed, so that a templates folder created later by
    // templates_savepatcher can still be watched for this command.
    st.command = command;
}

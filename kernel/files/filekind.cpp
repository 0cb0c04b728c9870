// File kinds: named categories of files, the suffix-and-type pairs that
// map to them, child kinds chosen by folder name, and their icons.

#include "kernel/files/files_seams.h"
#include "kernel/files/loader_filetypes.h"
#include "kernel/seams/graphics_services.h"
#include "kiv_atoms.h"
#include "kiv_attributes.h"
#include "kiv_class.h"
#include "kiv_filekind.h"
#include "kiv_memory.h"
#include "kiv_object.h"
#include "kiv_path.h"
#include "kiv_post.h"
#include "kiv_symbols.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{

// Decides which named kind a file belongs to and hands out that kind's icon. Adding a
// suffix-and-type pair creates the kind on first mention and files it under a key built from both
// parts; a lookup rebuilds the same key, finds the kind and may then swap it for a child whose
// folder name matches where the file lies. Kinds, keys and loaded icon surfaces share one set of
// process-wide tables. A definition can name a parent only after that parent exists, and
// filekind_install passes the add and icon-file calls to the files seam.
struct t_filekind {
    // Has to stay first, because the object system treats a pointer to a kind as a pointer to this
    // header. The vectors below are held by pointer since object_alloc runs no C++ constructors.
    t_object ob;
    t_symbol *name;
    t_filekind *parent;
    char showextension;
    t_symbol *definedfoldername;
    t_symbol *iconfile;
    std::vector<t_filekind *> *children;
    // Holds pairs in the order they were added, even when another kind already owns the key, so a
    // pair listed here does not prove that a lookup ends at this kind.
    std::vector<std::pair<t_symbol *, t_fourcc>> *pairs;
};

struct t_tables {
    // The maps hash the symbol's address, not its text, so they rely on gensym returning the same
    // symbol for equal strings.
    std::unordered_map<t_symbol *, t_filekind *> bykind;
    std::unordered_map<t_symbol *, t_filekind *> bykey;
    std::vector<t_symbol *> keys; // in order of mapping
    std::unordered_map<t_symbol *, void *> icons;
};

// Kinds live until the process ends, so the tables are never torn down.
t_tables &tables()
{
    static t_tables *s_tables = new t_tables;
    return *s_tables;
}

t_kivclass *s_class = nullptr;

// Follows the attribute getter protocol: a buffer passed in by the caller is reused, otherwise one
// atom is allocated and -4 reports that this failed. A kind without a parent yields the empty
// symbol.
long get_parent(t_filekind *x, void *, long *count, t_atom **atoms)
{
    if (!*count || !*atoms) {
        *atoms = static_cast<t_atom *>(sysmem_newptr(sizeof(t_atom)));
        if (!*atoms)
            return -4;
    }
    *count = 1;
    atom_setsym(*atoms, x->parent ? x->parent->name : gensym(""));
    return 0;
}

// Looks the folder name up again on each read, so the answer follows changes to the search path.
// The id starts at 0, which is what a kind without a folder name reports.
long get_definedpath(t_filekind *x, void *, long *count, t_atom **atoms)
{
    if (!*count || !*atoms) {
        *atoms = static_cast<t_atom *>(sysmem_newptr(sizeof(t_atom)));
        if (!*atoms)
            return -4;
    }
    *count = 1;
    int16_t id = 0;
    if (x->definedfoldername && x->definedfoldername->name[0])
        ldr_nameinpath(x->definedfoldername->name, &id);
    atom_setlong(*atoms, id);
    return 0;
}

void filekind_free(t_filekind *x)
{
    delete x->children;
    delete x->pairs;
}

// Goes through void (*)() because GCC's cast-function-type warning exempts that type. The callee
// must still be called with its real signature.
template <class F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// "parent" and "definedpath" are worked out, not stored: setting them is
// refused, since the default setter would write over the object's header.
long refuse_set(t_filekind *, void *, long, t_atom *)
{
    return -1;
}

// Registers the class on first use and caches it only after that worked, so a failed class_new is
// tried again at the next call.
t_kivclass *kind_class()
{
    if (s_class)
        return s_class;
    t_kivclass *c = class_new("filekind", nullptr, as_method(filekind_free), sizeof(t_filekind), nullptr, 0);
    if (!c)
        return nullptr;
    class_addattr(c,
                  attr_offset_new("name", gensym("symbol"), 0, nullptr, nullptr, offsetof(t_filekind, name)));
    class_addattr(c, attr_offset_new("parent", gensym("symbol"), attrflag_nouserset, as_method(get_parent),
                                     as_method(refuse_set), 0));
    class_addattr(c, attr_offset_new("showextension", gensym("char"), 0, nullptr, nullptr,
                                     offsetof(t_filekind, showextension)));
    class_addattr(c, attr_offset_new("definedfoldername", gensym("symbol"), 0, nullptr, nullptr,
                                     offsetof(t_filekind, definedfoldername)));
    class_addattr(c, attr_offset_new("definedpath", gensym("long"), attrflag_nouserset,
                                     as_method(get_definedpath), as_method(refuse_set), 0));
    class_addattr(c, attr_offset_new("iconfile", gensym("symbol"), 0, nullptr, nullptr,
                                     offsetof(t_filekind, iconfile)));
    class_register(gensym("nobox"), c);
    s_class = c;
    return c;
}

t_filekind *find(t_symbol *name)
{
    auto it = tables().bykind.find(name);
    return it == tables().bykind.end() ? nullptr : it->second;
}

// Returns the existing kind if there is one, so repeated definitions add to it instead of
// replacing it. Null means that the class or the object could not be created.
t_filekind *make(t_symbol *name)
{
    if (t_filekind *k = find(name))
        return k;
    t_kivclass *c = kind_class();
    auto *k = c ? static_cast<t_filekind *>(object_alloc(c)) : nullptr;
    if (!k)
        return nullptr;
    k->name = name;
    k->definedfoldername = gensym("");
    char icon[MAX_FILENAME_CHARS];
    // The default icon file comes from the kind's name: "audio" gives "audio_icon.png".
    std::snprintf(icon, sizeof icon, "%s_icon.png", name->name);
    k->iconfile = gensym(icon);
    k->children = new std::vector<t_filekind *>;
    k->pairs = new std::vector<std::pair<t_symbol *, t_fourcc>>;
    tables().bykind[name] = k;
    return k;
}

std::string lower(const char *text)
{
    std::string s = text ? text : "";
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 become where char is signed.
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Builds the text under which a pair is stored and looked up. The suffix is lowercased but the
// type is not: ".TXT" with type 'TEXT' gives "suff_.txt/type_TEXT", and type 0 leaves the part
// after "type_" empty.
t_symbol *mapping_key(const char *suffix, t_fourcc type)
{
    char typetext[5] = {0, 0, 0, 0, 0};
    if (type)
        for (int i = 0; i < 4; i++)
            typetext[i] = static_cast<char>((type >> (24 - 8 * i)) & 0xff);
    char key[MAX_FILENAME_CHARS + 16];
    std::snprintf(key, sizeof key, "suff_%s/type_%s", lower(suffix).c_str(), typetext);
    return gensym(key);
}

t_filekind *mapped(const char *suffix, t_fourcc type)
{
    auto it = tables().bykey.find(mapping_key(suffix, type));
    return it == tables().bykey.end() ? nullptr : it->second;
}

// Returns the part from the last dot on, dot included: "a.tar.gz" gives ".gz". The result points
// into the name, or is an empty string when there is no dot.
const char *plain_suffix(const char *name)
{
    const char *dot = name ? std::strrchr(name, '.') : nullptr;
    return dot ? dot : "";
}

// The child kind of the folder the file is in, or of a folder up to four
// levels above it.
t_filekind *child_for_folder(t_filekind *k, short path)
{
    char folder[MAX_PATH_CHARS];
    if (path_topathname(path, "", folder) != 0)
        return nullptr;
    std::string name = folder;
    // Tests at most four folder names, innermost first. With "Disk:/a/b/" the trailing slash goes,
    // "b" is compared with each child's folder name, then the text is cut to "Disk:/a" and "a" is
    // compared.
    for (int level = 0; level < 4 && !name.empty(); level++) {
        while (!name.empty() && name.back() == '/')
            name.pop_back();
        const size_t cut = name.find_last_of("/:");
        const std::string last = cut == std::string::npos ? name : name.substr(cut + 1);
        for (t_filekind *child : *k->children)
            if (child->definedfoldername && last == child->definedfoldername->name)
                return child;
        if (cut == std::string::npos)
            break;
        name.erase(cut);
    }
    return nullptr;
}

bool is_folder(const char *name, short path)
{
    char sys[MAX_PATH_CHARS];
    struct stat st;
    // The order matters: sys is filled before stat reads it, and st is read only after stat
    // succeeded. Since stat follows links, a link to a folder counts as a folder.
    return path_toabsolutesystempath(path, name, sys) == 0 && stat(sys, &st) == 0 && S_ISDIR(st.st_mode);
}

// The interface resources lie in the support folder when no "interfaces"
// folder is on the search path, as the other users of that folder find it;
// a folder not found yet (the search path not built) is looked for again.
short icon_folder()
{
    static short s_folder = 0;
    if (s_folder)
        return s_folder;
    int16_t interfaces = 0, icons = 0;
    if (ldr_nameinpath("interfaces", &interfaces) != 0 || !interfaces) {
        const int16_t support = path_getsupportpath();
        if (!support || path_getpath(support, "interfaces", &interfaces) != 0)
            return 0;
    }
    // The static is set only on success, so a missing "fileicons" folder is also looked for again.
    if (path_getpath(interfaces, "fileicons", &icons) == 0)
        s_folder = icons;
    return s_folder;
}

void seticon(t_symbol *kind, const char *file)
{
    if (kind && file)
        filekind_seticonfileforname(kind, gensym(file));
}

const t_filesseam_filekinds s_seam = {filekind_add, seticon};

} // namespace

extern "C" {

// Ignores an empty kind name or a null suffix; type 0 is accepted and gives a key with an empty
// type part.
void filekind_add(t_symbol *kind, t_symbol *suffix, t_fourcc type, t_symbol *)
{
    if (!kind || !kind->name[0] || !suffix)
        return;
    t_filekind *k = make(kind);
    if (!k)
        return;
    t_symbol *key = mapping_key(suffix->name, type);
    // The first kind to claim a key keeps it. Adding the key to both containers together keeps
    // keys free of duplicates and lets filekind_dump find each one in bykey.
    if (!tables().bykey.count(key)) {
        tables().bykey[key] = k;
        tables().keys.push_back(key);
    }
    k->pairs->emplace_back(suffix, type);
}

// Returns -1 when no kind is mapped, yet still sets *kind to "folder" or "file", so callers can
// use the name without checking the result.
long filekind_getname(const char *name, short path, t_symbol **kind)
{
    const t_fourcc type = ldr_filetype(name, path);
    char suffix[64] = "";
    ldr_typesuffix(name, suffix, type);
    // The suffix tied to the file's type comes first; the one in the file name is used only when
    // the loader supplies none.
    if (!suffix[0])
        std::snprintf(suffix, sizeof suffix, "%s", plain_suffix(name));
    t_filekind *k = mapped(suffix, type);
    if (!k) {
        if (kind)
            *kind = gensym(is_folder(name, path) ? "folder" : "file");
        return -1;
    }
    // A path of -1 skips the search for a child, as there is no folder to compare.
    if (!k->children->empty() && path != -1)
        if (t_filekind *child = child_for_folder(k, path))
            k = child;
    if (kind)
        *kind = k->name;
    return 0;
}

// Works from the name and a type hint without looking at the disk or at child kinds. On failure
// *kind is "file" if no suffix-and-type pair could be formed, and the empty symbol if the pair is
// not mapped.
long filekind_getname_fromfilename(const char *name, t_fourcc type, t_symbol **kind)
{
    if (kind)
        *kind = gensym("file");
    std::string suffix = plain_suffix(name);
    // A registered suffix overrides the type passed in. Otherwise the type picks the suffix, so an
    // unregistered ending in the name is dropped.
    if (t_fourcc registered = suffix.empty() ? 0 : ldr_suffixtype(suffix.c_str())) {
        type = registered;
    } else {
        if (!type)
            return -1;
        char first[64] = "";
        ldr_typefirstsuffix(type, first);
        if (!first[0])
            return -1;
        suffix = first;
    }
    t_filekind *k = mapped(suffix.c_str(), type);
    if (kind)
        *kind = k ? k->name : gensym("");
    return k ? 0 : -1;
}

// Lists the types in the order they were added, repeats included. The array is newly allocated and
// not kept here, so it belongs to the caller; *types is left untouched for an unknown kind or one
// without pairs.
long filekind_getfiletypes(t_symbol *kind, long *count, t_fourcc **types, long *found)
{
    t_filekind *k = kind ? find(kind) : nullptr;
    if (count)
        *count = 0;
    if (found)
        *found = 0;
    if (!k)
        return -1;
    const long n = static_cast<long>(k->pairs->size());
    if (count)
        *count = n;
    if (found)
        *found = n ? 1 : 0;
    if (types && n) {
        *types = static_cast<t_fourcc *>(sysmem_newptr(n * static_cast<long>(sizeof(t_fourcc))));
        for (long i = 0; *types && i < n; i++)
            (*types)[i] = (*k->pairs)[static_cast<size_t>(i)].second;
    }
    return 0;
}

void filekind_getnames(long *count, t_symbol ***names)
{
    std::vector<t_symbol *> all;
    for (const auto &[name, kind] : tables().bykind)
        all.push_back(name);
    // Hash map order is unspecified, so sorting by text gives callers a stable list.
    std::sort(all.begin(), all.end(),
              [](t_symbol *a, t_symbol *b) { return std::strcmp(a->name, b->name) < 0; });
    if (count)
        *count = static_cast<long>(all.size());
    if (names) {
        *names =
            all.empty()
                ? nullptr
                : static_cast<t_symbol **>(sysmem_newptr(static_cast<long>(all.size() * sizeof(t_symbol *))));
        if (*names)
            std::memcpy(*names, all.data(), all.size() * sizeof(t_symbol *));
    }
}

void filekind_seticonfileforname(t_symbol *kind, t_symbol *file)
{
    if (t_filekind *k = kind ? find(kind) : nullptr)
        k->iconfile = file;
}

t_symbol *filekind_geticonfileforname(t_symbol *kind)
{
    t_filekind *k = kind ? find(kind) : nullptr;
    return k ? k->iconfile : nullptr;
}

// Tries the cached surface, then the kind's own icon file, then a file named after the kind. Only
// surfaces loaded from the kind's own icon file enter the cache.
void *filekind_nametoicon(t_symbol *kind)
{
    t_tables &t = tables();
    auto it = kind ? t.icons.find(kind) : t.icons.end();
    if (it == t.icons.end() && kind)
        if (t_filekind *k = find(kind); k && icon_folder())
            if (void *surface = graphics_image_surface_create_referenced(k->iconfile->name, icon_folder()))
                it = t.icons.emplace(kind, surface).first;
    if (it != t.icons.end()) {
        // Adds a reference for the caller, so that releasing it leaves the cached surface alive.
        graphics_surface_reference(it->second);
        return it->second;
    }
    if (!icon_folder())
        return nullptr;
    char file[MAX_FILENAME_CHARS];
    std::snprintf(file, sizeof file, "%s_icon.png", kind ? kind->name : "bogus");
    return graphics_image_surface_create_referenced(file, icon_folder());
}

// Reads a kind name followed by "@attribute value" pairs. Unknown attributes are skipped with
// their value, and a last attribute without a value is ignored.
void filekind_define(t_object *, t_symbol *, long argc, t_atom *argv)
{
    if (argc < 1 || !argv)
        return;
    t_symbol *name = atom_getsym(argv);
    if (!name->name[0])
        return;
    t_filekind *k = make(name);
    if (!k)
        return;
    for (long i = 1; i + 1 < argc; i++) {
        t_symbol *attr = atom_getsym(argv + i);
        if (attr->name[0] != '@')
            continue;
        const t_atom *value = argv + i + 1;
        const std::string which = attr->name + 1;
        if (which == "parent") {
            t_filekind *parent = find(atom_getsym(value));
            if (!parent || parent == k)
                continue;
            // Leaves the old parent's list before joining the new one, so that a kind is never a
            // child of two parents.
            if (k->parent && k->parent != parent) {
                auto &old = *k->parent->children;
                old.erase(std::remove(old.begin(), old.end(), k), old.end());
            }
            if (std::find(parent->children->begin(), parent->children->end(), k) == parent->children->end())
                parent->children->push_back(k);
            k->parent = parent;
        } else if (which == "showextension") {
            k->showextension = static_cast<char>(atom_getlong(value));
        } else if (which == "folder") {
            k->definedfoldername = atom_getsym(value);
        }
        // Steps over the value just used: with "@folder docs @showextension 1" starting at index
        // 1, i becomes 2 here and the loop moves it to 3.
        i++;
    }
}

void filekind_dump(void)
{
    post("current kind mappings:");
    for (t_symbol *key : tables().keys)
        post(" %s -> %s", key->name, tables().bykey[key]->name->name);
}

void filekind_install(void)
{
    // The seam receives a pointer, which stays valid because s_seam has static storage.
    filesseam_set_filekinds(&s_seam);
}

} // extern "C"

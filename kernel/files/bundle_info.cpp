// What an external bundle declares about itself: its properties and its
// version, read from the information file beside the module (see
// kernel/platform/README.md, "External object bundles").

#include "kernel/files/loader_filetypes.h"
#include "kernel/files/loader_internal.h"
#include "kiv_atoms.h"
#include "kiv_class.h"
#include "kiv_dictfiles.h"
#include "kiv_dictionary.h"
#include "kiv_external.h"
#include "kiv_memory.h"
#include "kiv_object.h"
#include "kiv_post.h"
#include "kiv_symbols.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace
{

using t_properties = std::unordered_map<t_symbol *, t_symbol *>;

// One table per file name, made on the first question and kept for the run.
std::unordered_map<t_symbol *, t_properties> &property_tables()
{
    // Made on first use. Symbols are the keys, so look-ups compare pointers and not text.
    static std::unordered_map<t_symbol *, t_properties> s_tables;
    return s_tables;
}

// The information dictionary of the bundle `name` in `path`, or null.
t_dictionary *read_info(const char *name, short path)
{
    char info[MAX_FILENAME_CHARS];
    // snprintf returns the length it wanted to write. A name that does not fit is refused, since
    // the shortened one could belong to another file. The caller releases the returned dictionary
    // with object_free.
    if (std::snprintf(info, sizeof info, "%s.json", name) >= (int)sizeof info)
        return nullptr;
    t_dictionary *d = nullptr;
    if (dictionary_read(info, path, &d) != 0)
        return nullptr;
    return d;
}

// A text entry's value; false when the entry is missing or not text.
bool entry_text(t_dictionary *d, t_symbol *key, char *text, size_t size)
{
    t_symbol *value = nullptr;
    if (dictionary_getsym(d, key, &value) != 0 || !value)
        return false;
    // A value longer than size - 1 bytes is cut, and the text is terminated in either case.
    std::snprintf(text, size, "%s", value->name);
    return true;
}

// Adds the text entries of the bundle's property dictionary to the table. Without an information
// file or that dictionary the table stays as it was, and entries that are not text are skipped.
void read_properties(t_properties &table, const char *name, short path)
{
    t_dictionary *d = read_info(name, path);
    if (!d)
        return;
    t_object *props = nullptr;
    if (dictionary_getdictionary(d, gensym("VLUObjectProperties"), &props) == 0 && props) {
        auto *pd = reinterpret_cast<t_dictionary *>(props);
        long count = 0;
        t_symbol **keys = nullptr;
        dictionary_getkeys(pd, &count, &keys);
        for (long i = 0; i < count; i++) {
            char key[256], value[512];
            std::snprintf(key, sizeof key, "%s", keys[i]->name);
            if (entry_text(pd, keys[i], value, sizeof value))
                table[gensym(key)] = gensym(value);
        }
        // The key list goes back with the same count, and before the dictionary it came from is
        // released.
        if (keys)
            dictionary_freekeys(pd, count, keys);
    }
    object_free(d);
}

} // namespace

extern "C" {

// The table is cached under the file name alone, so the path matters only for the first question
// about a name; later calls get that first answer whatever path they pass. The result is null for
// an unknown property.
t_symbol *classfilename_getproperty_forfile(t_symbol *filename, short path, t_symbol *key)
{
    if (!filename || !key)
        return nullptr;
    auto &tables = property_tables();
    auto it = tables.find(filename);
    if (it == tables.end()) {
        // The empty table is stored before anything is read, so a bundle that is missing or
        // declares nothing is remembered too and not searched for again.
        it = tables.emplace(filename, t_properties{}).first;
        char name[MAX_FILENAME_CHARS];
        std::snprintf(name, sizeof name, "%s", filename->name);
        t_fourcc type = 0;
        // Path 0 means that the caller does not know the folder; the loader's search then supplies
        // it.
        bool found = path != 0;
        if (!found) {
            int16_t where = 0;
            found = ldr_locate(name, &where, &type, LDR_TYPES_EXTERNALS) == 0;
            path = where;
        }
        if (found)
            read_properties(it->second, name, path);
    }
    auto p = it->second.find(key);
    return p == it->second.end() ? nullptr : p->second;
}

t_symbol *classfilename_getproperty(t_symbol *filename, t_symbol *key)
{
    return classfilename_getproperty_forfile(filename, 0, key);
}

t_symbol *class_getproperty(t_kivclass *c, t_symbol *key)
{
    return c ? classfilename_getproperty(c->filename, key) : nullptr;
}

// Returns -1 when there is no information file and 0 when there is one, even if it has no version
// entry. In that case text is the empty string set at the start.
long external_bundleversion(const char *name, short path, char *text, long size)
{
    if (text && size > 0)
        text[0] = 0;
    t_dictionary *d = name ? read_info(name, path) : nullptr;
    if (!d)
        return -1;
    if (text && size > 0)
        entry_text(d, gensym("version"), text, static_cast<size_t>(size));
    object_free(d);
    return 0;
}

// Compares a bundle's version with the application's: 0 for equal or not checked, 1 for newer, -1
// for older. Only bundles whose property vlufactoryexternal is "yes" are checked, and report
// decides only whether a difference is also printed.
long classfilename_verify_version(t_symbol *filename, short path, t_symbol *classname, long report)
{
    if (path == 0 || !filename)
        return 0;
    if (classfilename_getproperty_forfile(filename, path, gensym("vlufactoryexternal")) != gensym("yes"))
        return 0;
    char version[256];
    if (external_bundleversion(filename->name, path, version, sizeof version) != 0)
        return 0;
    int major = 0, minor = 0, bugfix = 0;
    // Parts that cannot be read keep their 0, so "8.1" counts as 8.1.0 and an empty version as
    // 0.0.0.
    std::sscanf(version, "%d.%d.%d", &major, &minor, &bugfix);
    // One number to compare: 8.1.2 becomes 8 * 256 + 1 * 16 + 2 = 2066. The order holds while
    // minor and bugfix stay below 16.
    const long mine = major * 256 + minor * 16 + bugfix;
    const long app =
        KIV_FACTORY_VERSION_MAJOR * 256 + KIV_FACTORY_VERSION_MINOR * 16 + KIV_FACTORY_VERSION_BUGFIX;
    if (mine == app)
        return 0;
    if (report) {
        bug("You are using %s version of '%s' (%d.%d.%d) than was shipped with Kiv %d.%d.%d.",
            mine > app ? "a newer" : "an older", classname ? classname->name : filename->name, major, minor,
            bugfix, KIV_FACTORY_VERSION_MAJOR, KIV_FACTORY_VERSION_MINOR, KIV_FACTORY_VERSION_BUGFIX);
        bug("Please verify your installation and your search paths.");
    }
    return mine > app ? 1 : -1;
}

} // extern "C"

// Expects a class name and a property key. Only loaded classes are looked at, first "box" without
// regard to case, then "nobox" by exact name. An unknown class or property prints nothing.
void classprops_printproperty(t_object *, t_symbol *, long argc, t_atom *argv)
{
    if (argc < 2 || !argv)
        return;
    t_symbol *name = atom_getsym(argv), *key = atom_getsym(argv + 1);
    t_kivclass *c = class_getifloaded_casefree(gensym("box"), name);
    if (!c)
        c = class_getifloaded(gensym("nobox"), name);
    t_symbol *value = c ? class_getproperty(c, key) : nullptr;
    if (value)
        post("property %s of %s is %s", key->name, name->name, value->name);
}

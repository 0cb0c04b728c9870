// The project's attributes, its category queries and finding a file down a
// folder tree.

#include "projects/project.h"
#include "projects/project_internal.h"

#include "kiv.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// Registers the project class's attributes and category messages, and finds a file by name down a
// folder tree. project_attrs_init binds each attribute to a getter and a setter through pm. The
// on/off flags share one pair that picks its field from k_flags, while the others have their own.
// Getters answer through answer, and setters write t_project fields, calling on into the
// organizing and development path code where a change has consequences. Category queries turn a
// name symbol into an index of x->items. project_path_resolvefile_recursive stands apart and works
// on folder ids and find_down alone.
t_symbol *S(const char *s)
{
    return gensym(s);
}

// Strips a handler's signature so that handlers of different shapes fit one pointer type. The
// compiler no longer checks them after this, so a handler's parameters must match exactly what its
// caller passes.
template <class F> method pm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// The result-array convention of getters: one atom, in the caller's array
// or a new one.
long answer(long *count, t_atom **atoms, const t_atom &value)
{
    // atom_alloc reports here whether it made a new array. The flag goes no further, so a caller
    // that has to free the array must tell from its own pointer.
    char alloc = 0;
    if (atom_alloc(count, atoms, &alloc) != 0)
        return -4;
    **atoms = value;
    *count = 1;
    return 0;
}

long answer_long(long *count, t_atom **atoms, t_atom_long v)
{
    t_atom a;
    atom_setlong(&a, v);
    return answer(count, atoms, a);
}

long answer_sym(long *count, t_atom **atoms, t_symbol *s)
{
    t_atom a;
    // A null symbol is answered as the empty symbol, so readers of the atom need no null check.
    atom_setsym(&a, s ? s : S(""));
    return answer(count, atoms, a);
}

// Setter of the attributes that are registered as read only. A set that still arrives here changes
// nothing and gets an error.
long refuse(t_project *, void *, long, t_atom *)
{
    return -1;
}

// The device-type codes behind the indices of `okvdtype`.
const t_fourcc k_devicetypes[] = {0, KIV_FOURCC('a', 'a', 'a', 'a'), KIV_FOURCC('m', 'm', 'm', 'm'),
                                  KIV_FOURCC('i', 'i', 'i', 'i')};

// The flags of the settings that store 0 or 1.
struct t_flagattr {
    const char *name;
    // A pointer to member lets one getter and one setter reach the field of whichever row matched,
    // as x->*(f->field).
    long _project::*field;
    const char *label;
};
// project_attrs_init loops over this table, so a new row is enough to register another flag. The
// field must be a long of t_project.
const t_flagattr k_flags[] = {
    {"autoorganize", &_project::autoorganize, "Keep Project Folder Organized"},
    {"hideprojectwindow", &_project::hideprojectwindow, "Hide Project Window After Opening"},
    {"showdependencies", &_project::showdependencies, "Show Patcher Dependencies"},
    {"autolocalize", &_project::autolocalize, "Always Localize Project Items"},
    {"readonly", &_project::readonly, "Kiv for Tarn Device is read only"},
};

// Finds the table row for the attribute being read or set. Symbols are unique per text, so
// comparing pointers compares names. A null attribute or an unlisted name gives null, which both
// callers turn into -1.
const t_flagattr *flag_of(void *attr)
{
    t_symbol *name = attr ? static_cast<t_attr *>(attr)->name : nullptr;
    for (const t_flagattr &f : k_flags)
        if (name == S(f.name))
            return &f;
    return nullptr;
}

long flag_get(t_project *x, void *attr, long *count, t_atom **atoms)
{
    const t_flagattr *f = flag_of(attr);
    return f ? answer_long(count, atoms, x->*(f->field)) : -1;
}

// Switching the dependencies on (from off) or off drops the implicit items;
// the dependency pass itself adds none.
void drop_implicit_items(t_project *x)
{
    // Items are gathered first and deleted afterwards, because deleting one inside the loops could
    // change the very list being walked.
    std::vector<t_dataspec *> implicit;
    for (auto &category : x->items)
        for (t_dataspec *item : category)
            if (!item->explicit_)
                implicit.push_back(item);
    for (t_dataspec *item : implicit)
        project_delete_dataspec(x, item, 1);
}

long flag_set(t_project *x, void *attr, long count, t_atom *atoms)
{
    const t_flagattr *f = flag_of(attr);
    if (!f || !count || !atoms)
        return -1;
    // Read before the store below, as the dependency case needs to know what the flag was.
    const long was = x->*(f->field);
    // Any nonzero number is stored as 1, so 5 and 1 mean the same.
    const long now = atom_getlong(atoms) != 0;
    x->*(f->field) = now;
    // Side effects run after the field is stored, so the functions called here see the new value.
    if (f->field == &_project::autoorganize)
        project_organize_setup(x, 0);
    else if (f->field == &_project::showdependencies && (!now || !was))
        drop_implicit_items(x);
    return 0;
}

long name_get(t_project *x, void *, long *count, t_atom **atoms)
{
    return answer_sym(count, atoms, x->name);
}

long browsertext_get(t_project *x, void *, long *count, t_atom **atoms)
{
    return answer_sym(count, atoms, x->browsertext);
}

long browsertext_set(t_project *x, void *, long count, t_atom *atoms)
{
    // Anything but a symbol clears the text and still counts as success.
    x->browsertext = count && atoms && atom_gettype(atoms) == A_SYM ? atom_getsym(atoms) : S("");
    return 0;
}

// Folder ids count as real here only when negative, and PROJECT_NOFOLDER is excluded. Zero is
// therefore no folder.
bool real_folder(int16_t folder)
{
    return folder < 0 && folder != PROJECT_NOFOLDER;
}

long filepath_get(t_project *x, void *, long *count, t_atom **atoms)
{
    const std::string folder = real_folder(x->folder) ? project_folderpath(x->folder) : std::string();
    if (folder.empty()) {
        // The atom is filled with the empty symbol even though the call then reports -1, so a
        // caller that ignores the result still reads a valid value.
        answer_sym(count, atoms, S(""));
        return -1;
    }
    // A project named demo in /work/demo answers /work/demo/demo.kivproj.
    const std::string file = (fs::path(folder) / (std::string(x->name->name) + ".kivproj")).string();
    return answer_sym(count, atoms, S(file.c_str()));
}

long okvdtype_get(t_project *x, void *, long *count, t_atom **atoms)
{
    // Starting from 0 makes a stored code that is not in the table read as the first choice, None.
    // The loop can then skip entry 0.
    t_atom_long index = 0;
    for (t_atom_long i = 1; i < 4; i++)
        if (t_fourcc(x->okvdtype) == k_devicetypes[i])
            index = i;
    return answer_long(count, atoms, index);
}

long okvdtype_set(t_project *x, void *, long count, t_atom *atoms)
{
    if (!count || !atoms)
        return -1;
    const t_atom_long index = atom_getlong(atoms);
    // The index is turned into its code for storage: 2 stores the second code and reads back as 2,
    // while 7 or -1 stores 0.
    x->okvdtype = index >= 1 && index <= 3 ? long(k_devicetypes[index]) : 0;
    return 0;
}

long pluginvol_get(t_project *x, void *, long *count, t_atom **atoms)
{
    // No folder here answers the empty symbol with success, unlike filepath_get.
    const std::string folder = x->pluginvol ? project_folderpath(x->pluginvol) : std::string();
    return answer_sym(count, atoms, S(folder.c_str()));
}

long devpathtype_get(t_project *x, void *, long *count, t_atom **atoms)
{
    return answer_long(count, atoms, x->devpathtype);
}

// The current development path is applied again, so that it takes the form
// of the new type, and whoever shows it is told.
long devpathtype_set(t_project *x, void *, long count, t_atom *atoms)
{
    if (!count || !atoms)
        return -1;
    // This may settle on type 0 instead of the one asked for, when the number is out of range or
    // the project is no device.
    project_set_devpathtype(x, long(atom_getlong(atoms)));
    // The call above converts the path only for a changed, nonzero type and leaves the search path
    // alone. This one covers the other cases and, with its last argument 1, rebuilds the search
    // path and the path cache.
    project_set_devpath(x, x->devpath, 1);
    object_attr_touch(&x->ob, S("devpath"));
    return 0;
}

long devpath_get(t_project *x, void *, long *count, t_atom **atoms)
{
    return answer_sym(count, atoms, x->devpath ? x->devpath : S("."));
}

long devpath_set(t_project *x, void *, long count, t_atom *atoms)
{
    // A missing or non-symbol value resets the path to "." instead of failing.
    project_set_devpath(x, count && atoms && atom_gettype(atoms) == A_SYM ? atom_getsym(atoms) : S("."), 1);
    return 0;
}

long sortmode_get(t_project *x, void *, long *count, t_atom **atoms)
{
    return answer_long(count, atoms, x->sortmode);
}

long sortmode_set(t_project *x, void *, long count, t_atom *atoms)
{
    if (!count || !atoms)
        return -1;
    x->sortmode = long(atom_getlong(atoms));
    return 0;
}

long viewmode_get(t_project *x, void *, long *count, t_atom **atoms)
{
    return answer_long(count, atoms, x->viewmode);
}

long viewmode_set(t_project *x, void *, long count, t_atom *atoms)
{
    if (!count || !atoms)
        return -1;
    // Stored as 0 or 1, whatever number comes in.
    x->viewmode = atom_getlong(atoms) != 0;
    return 0;
}

// ---------------------------------------------------------------- category queries

long category_of(t_symbol *category)
{
    for (long c = 0; category && c < PROJECT_CATEGORY_COUNT; c++)
        if (project_category_name(c) == category)
            return c;
    return -1;
}

long m_getnumcategories(t_project *)
{
    return PROJECT_CATEGORY_COUNT;
}

// A category is known by its name.
t_symbol *m_getcategoryreference(t_project *, long index)
{
    return index >= 0 && index < PROJECT_CATEGORY_COUNT ? project_category_name(index) : nullptr;
}

// An unknown category answers 0, just like an empty one, so the count alone can't show that a name
// is wrong.
long m_getnumitemsforcategory(t_project *x, t_symbol *category)
{
    const long c = category_of(category);
    return c < 0 ? 0 : long(x->items[c].size());
}

// Builds a new array of item names, which the caller owns and must free. Unlike answer, it never
// uses an array the caller brings, since that pointer is overwritten. An unknown category and one
// without matching items both give -1, and a failed allocation gives -4.
long item_names(t_project *x, t_symbol *category, long *count, t_atom **atoms, bool explicit_only)
{
    // Both outputs are cleared before any check, so after a failure the caller finds a count of 0
    // and a null array.
    if (count)
        *count = 0;
    if (atoms)
        *atoms = nullptr;
    const long c = category_of(category);
    if (c < 0 || !count || !atoms)
        return -1;
    // Filtering into a list first gives the exact size to allocate: with five items of which two
    // are explicit, the explicit query allocates two atoms.
    std::vector<t_symbol *> names;
    for (t_dataspec *item : x->items[c])
        if (!explicit_only || item->explicit_)
            names.push_back(item->name);
    if (names.empty())
        return -1;
    *atoms = static_cast<t_atom *>(sysmem_newptr(long(names.size() * sizeof(t_atom))));
    if (!*atoms)
        return -4;
    for (size_t i = 0; i < names.size(); i++)
        atom_setsym(*atoms + i, names[i]);
    *count = long(names.size());
    return 0;
}

long m_getitemsforcategory(t_project *x, t_symbol *category, long *count, t_atom **atoms)
{
    return item_names(x, category, count, atoms, false);
}

long m_getexplicititemsforcategory(t_project *x, t_symbol *category, long *count, t_atom **atoms)
{
    return item_names(x, category, count, atoms, true);
}

t_project *m_clone(t_project *x, t_symbol *newname, long folder)
{
    return project_clone(x, newname, int16_t(folder));
}

// Must run before label, style or with for the same name, as those attach their values to an
// attribute that already exists.
void add_attr(t_kivclass *c, const char *name, const char *type, long flags, method get, method set)
{
    class_addattr(c, attribute_new(name, S(type), flags, get, set));
    class_attr_addattr_parse(c, name, "category", S("symbol"), 0, "Project");
}

// Uses the format call with one symbol because labels contain spaces. Parsing the text, as style
// does, would split it into several atoms.
void label(t_kivclass *c, const char *name, const char *text)
{
    class_attr_addattr_format(c, name, "label", S("symbol"), 0, "s", S(text));
}

void style(t_kivclass *c, const char *name, const char *text)
{
    class_attr_addattr_parse(c, name, "style", S("symbol"), 0, text);
}

void with(t_kivclass *c, const char *name, const char *attrattr, const char *value)
{
    class_attr_addattr_parse(c, name, attrattr, S("long"), 0, value);
}

// Looks in dir itself, then goes depth first through its subfolders. The first hit wins, so
// a/x/file is found before b/file. On success found holds the folder, not the file's path.
bool find_down(const fs::path &dir, const std::string &name, int depth, fs::path &found)
{
    // With an error code the filesystem calls don't throw, and a folder that can't be read counts
    // as one without the file.
    std::error_code ec;
    if (fs::is_regular_file(dir / name, ec)) {
        found = dir;
        return true;
    }
    // The root is depth 0, so a folder at depth 33 is still checked for the file but not entered
    // further. Linked folders are followed, and without a limit a link to a parent could recurse
    // endlessly.
    if (depth > 32)
        return false;
    std::vector<fs::path> subs;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string leaf = it->path().filename().string();
        if (it->is_directory(ec) && !project_folder_filtered(nullptr, dir.string().c_str(), leaf.c_str(), 1))
            subs.push_back(it->path());
    }
    // Directory order is unspecified, so sorting makes the same tree give the same answer each
    // time.
    std::sort(subs.begin(), subs.end());
    for (const fs::path &s : subs)
        if (find_down(s, name, depth + 1, found))
            return true;
    return false;
}

} // namespace

void project_attrs_init(t_kivclass *c)
{
    // Both flags are paired with refuse as the setter below.
    const long readonly = attrflag_noset | attrflag_nouserset;
    for (const t_flagattr &f : k_flags) {
        add_attr(c, f.name, "char", 0, pm(flag_get), pm(flag_set));
        label(c, f.name, f.label);
        style(c, f.name, "onoff");
    }
    with(c, "readonly", "save", "1");
    add_attr(c, "browsertext", "symbol", 0, pm(browsertext_get), pm(browsertext_set));
    label(c, "browsertext", "Annotation");
    style(c, "browsertext", "text_onesymbol");
    with(c, "browsertext", "save", "1");
    add_attr(c, "name", "symbol", readonly, pm(name_get), pm(refuse));
    with(c, "name", "invisible", "1");
    add_attr(c, "filepath", "symbol", readonly, pm(filepath_get), pm(refuse));
    with(c, "filepath", "invisible", "1");
    add_attr(c, "okvdtype", "long", 0, pm(okvdtype_get), pm(okvdtype_set));
    label(c, "okvdtype", "Kiv for Tarn Device Type");
    style(c, "okvdtype", "enumindex");
    // The position of each word is the number stored by okvdtype_set, so the order must stay that
    // of k_devicetypes.
    class_attr_addattr_parse(c, "okvdtype", "enumvals", S("atom"), 0, "None Audio MIDI Instrument");
    with(c, "okvdtype", "save", "1");
    add_attr(c, "pluginvol", "filepath", readonly, pm(pluginvol_get), pm(refuse));
    with(c, "pluginvol", "invisible", "1");
    add_attr(c, "devpathtype", "long", 0, pm(devpathtype_get), pm(devpathtype_set));
    label(c, "devpathtype", "Development Path Type");
    style(c, "devpathtype", "enumindex");
    // The inner quotes keep the middle choice one value. That makes it index 1 and absolute index
    // 2, the numbers project_set_devpath tests.
    class_attr_addattr_parse(c, "devpathtype", "enumvals", S("atom"), 0,
                             "disabled \"relative to device\" absolute");
    with(c, "devpathtype", "save", "1");
    with(c, "devpathtype", "order", "-1");
    add_attr(c, "devpath", "symbol", 0, pm(devpath_get), pm(devpath_set));
    label(c, "devpath", "Development Path");
    style(c, "devpath", "filefolder");
    with(c, "devpath", "save", "1");
    with(c, "devpath", "order", "-2");
    add_attr(c, "sortmode", "long", 0, pm(sortmode_get), pm(sortmode_set));
    label(c, "sortmode", "Project Items Sort Order");
    style(c, "sortmode", "enumindex");
    class_attr_addattr_parse(c, "sortmode", "enumvals", S("atom"), 0, "Manual Ascending Descending");
    with(c, "sortmode", "save", "1");
    with(c, "sortmode", "basic", "1");
    add_attr(c, "viewmode", "char", 0, pm(viewmode_get), pm(viewmode_set));
    with(c, "viewmode", "save", "1");
    with(c, "viewmode", "invisible", "1");

    // A_CANT handlers take plain C arguments, not atoms, and can't be sent as messages from a
    // patcher. Code that calls them must pass the exact types declared above.
    class_addmethod(c, pm(m_getnumcategories), "getnumcategories", A_CANT, 0);
    class_addmethod(c, pm(m_getcategoryreference), "getcategoryreference", A_CANT, 0);
    class_addmethod(c, pm(m_getnumitemsforcategory), "getnumitemsforcategory", A_CANT, 0);
    class_addmethod(c, pm(m_getitemsforcategory), "getitemsforcategory", A_CANT, 0);
    class_addmethod(c, pm(m_getexplicititemsforcategory), "getexplicititemsforcategory", A_CANT, 0);
    class_addmethod(c, pm(m_clone), "clone", A_CANT, 0);
}

// Returns 0 and the id of the first folder, from the given one down, that holds a regular file
// called name. Every failure returns -1.
extern "C" short project_path_resolvefile_recursive(const char *name, int16_t folder, int16_t *outpath)
{
    // Cleared ahead of the checks, so no failure leaves an old id behind.
    if (outpath)
        *outpath = 0;
    // Only a bare file name is allowed. With a slash in it the match could lie below the folder
    // that find_down reports, and the id would be the wrong one.
    if (!name || !name[0] || std::strchr(name, '/') || !outpath)
        return -1;
    const std::string root = project_folderpath(folder);
    if (root.empty())
        return -1;
    fs::path found;
    if (!find_down(root, name, 0, found))
        return -1;
    const int16_t id = project_folderid(found.string());
    if (!id)
        return -1;
    *outpath = id;
    return 0;
}

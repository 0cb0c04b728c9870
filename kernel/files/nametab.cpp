// Object-name and help-name tables, and the help categories.

#include "kernel/files/loader_filetypes.h"
#include "kernel/files/loader_internal.h"
#include "kernel/object/seams.h"
#include "kernel/seams/patcher_services.h"
#include "kiv_atoms.h"
#include "kiv_attributes.h"
#include "kiv_class.h"
#include "kiv_dispatch.h"
#include "kiv_linklist.h"
#include "kiv_memory.h"

#include <initializer_list>
#include "kiv_nametab.h"
#include "kiv_object.h"
#include "kiv_oldclass.h"
#include "kiv_symbols.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{

using t_symlist = std::vector<t_symbol *>;
using t_symmap = std::unordered_map<t_symbol *, t_symlist>;

struct t_tables {
    std::unordered_map<t_symbol *, t_nametab_entry *> byobject; // not owning
    std::unordered_map<t_symbol *, t_linklist *> byfile;        // lists own their entries
    std::unordered_map<t_symbol *, t_symbol *> helptofile;
};
t_tables *s_tables = nullptr;

// The help categories: class name, first box word, patcher tag and general
// help name to categories; category to help files and, in step, to items.
struct t_categories {
    t_symmap byclass, bytext, bytag, bygeneral, files, items;
};
t_categories &categories()
{
    static t_categories s_categories;
    return s_categories;
}

// The types whose suffix a file name asked about loses.
const t_fourcc k_strip_types[] = {KIV_FOURCC('?', '?', '?', '?'), KIV_FOURCC('i', 'L', 'a', 'F'),
                                  KIV_FOURCC('k', 'i', 'v', 'b'), KIV_FOURCC('T', 'E', 'X', 'T'),
                                  KIV_FOURCC('i', 'L', 'a', 'X'), KIV_FOURCC('k', 'v', '6', '4')};

t_symbol *stripped(const char *filename)
{
    char name[512];
    std::snprintf(name, sizeof name, "%s", filename ? filename : "");
    ldr_stripsuffix(name, k_strip_types, sizeof k_strip_types / sizeof k_strip_types[0]);
    return gensym(name);
}

t_linklist *file_list(t_symbol *file)
{
    if (!s_tables)
        return nullptr;
    auto it = s_tables->byfile.find(file);
    return it == s_tables->byfile.end() ? nullptr : it->second;
}

t_nametab_entry *entry_of(t_symbol *objectname)
{
    if (!s_tables || !objectname)
        return nullptr;
    auto it = s_tables->byobject.find(objectname);
    return it == s_tables->byobject.end() ? nullptr : it->second;
}

void copy_text(char *text, size_t size, const char *from)
{
    std::snprintf(text, size, "%s", from ? from : "");
}

void each_entry(t_linklist *list, void (*fn)(t_nametab_entry *e, void *arg), void *arg)
{
    for (t_atom_long i = 0, n = list ? linklist_getsize(list) : 0; i < n; i++)
        if (auto *e = static_cast<t_nametab_entry *>(linklist_getindex(list, i)))
            fn(e, arg);
}

} // namespace

void nametab_classaliases(t_kivclass *c, t_symbol *filename)
{
    if (!c || !filename)
        return;
    each_entry(
        file_list(stripped(filename->name)),
        [](t_nametab_entry *e, void *arg) {
            if (!class_getifloaded_casefree(gensym("box"), e->objectname))
                class_alias(static_cast<t_kivclass *>(arg), e->objectname);
        },
        c);
}

namespace
{

void append(t_symmap &map, t_symbol *key, t_symbol *value)
{
    if (key && value)
        map[key].push_back(value);
}

// Every category of the key contributes its help files and items.
void collect(const t_symmap &map, t_symbol *key, t_symlist &files, t_symlist &items)
{
    auto it = map.find(key);
    if (!key || it == map.end())
        return;
    t_categories &cats = categories();
    for (t_symbol *category : it->second) {
        auto f = cats.files.find(category);
        auto i = cats.items.find(category);
        if (f == cats.files.end())
            continue;
        for (size_t n = 0; n < f->second.size(); n++) {
            files.push_back(f->second[n]);
            items.push_back(i != cats.items.end() && n < i->second.size() ? i->second[n] : gensym(""));
        }
    }
}

t_symbol **new_array(const t_symlist &list)
{
    auto *out = static_cast<t_symbol **>(sysmem_newptr(static_cast<long>(list.size() * sizeof(t_symbol *))));
    if (out)
        std::memcpy(out, list.data(), list.size() * sizeof(t_symbol *));
    return out;
}

// The first word of an object box's text, up to white space.
t_symbol *first_word(t_object *box)
{
    t_object *field = patcherseam_box_get_textfield(box);
    char *text = nullptr;
    long size = 0;
    if (!field || !zgetfn(field, gensym("gettextptr")))
        return nullptr;
    object_method(field, gensym("gettextptr"), &text, &size);
    if (!text)
        return nullptr;
    char word[1024];
    copy_text(word, sizeof word, text);
    word[std::strcspn(word, " \t\r\n")] = 0;
    return word[0] ? gensym(word) : nullptr;
}

} // namespace

extern "C" {

void nametab_init(void)
{
    if (!s_tables)
        s_tables = new t_tables;
}

void nametab_add(t_symbol *objectname, t_symbol *filename, t_symbol *helpname, t_atom_long flags)
{
    if (!objectname || !filename)
        return;
    nametab_init();
    auto *e = static_cast<t_nametab_entry *>(sysmem_newptrclear(sizeof(t_nametab_entry)));
    if (!e)
        return;
    const bool has_help = helpname && helpname->name[0];
    e->objectname = objectname;
    e->filename = filename;
    e->helpname = has_help ? helpname : filename;
    e->flags = flags;
    s_tables->byobject[objectname] = e;
    t_linklist *&list = s_tables->byfile[filename];
    if (!list) {
        list = linklist_new();
        linklist_flags(list, CONTAINER_FLAG_MEMORY);
    }
    linklist_append(list, e);
    if (has_help)
        s_tables->helptofile[helpname] = filename;
}

long nametab_filename(char *text, t_symbol *objectname)
{
    t_nametab_entry *e = entry_of(objectname);
    if (text)
        copy_text(text, 512, e ? e->filename->name : objectname ? objectname->name : "");
    return e ? 1 : 0;
}

long nametab_helpname(char *text, t_symbol *objectname)
{
    t_nametab_entry *e = entry_of(objectname);
    if (text)
        copy_text(text, 256, e ? e->helpname->name : "");
    return e ? 1 : 0;
}

t_atom_long nametab_helptab(t_symbol *objectname)
{
    t_nametab_entry *e = entry_of(objectname);
    return e ? e->flags : 0;
}

t_linklist *nametab_oblist(const char *filename, t_symbol **filesym)
{
    t_symbol *file = stripped(filename);
    if (filesym)
        *filesym = file;
    if (t_linklist *list = file_list(file))
        return list;
    // A file declared with its suffix is found by that name as well.
    return filename ? file_list(gensym(filename)) : nullptr;
}

long nametab_objectcount(const char *filename)
{
    t_linklist *list = nametab_oblist(filename, nullptr);
    return (list ? static_cast<long>(linklist_getsize(list)) : 0) + 1;
}

long nametab_objectname(const char *filename, t_symbol **objectname)
{
    t_symbol *file = nullptr;
    t_linklist *list = nametab_oblist(filename, &file);
    auto *first = list ? static_cast<t_nametab_entry *>(linklist_getindex(list, 0)) : nullptr;
    if (objectname)
        *objectname = first ? first->objectname : file;
    return first ? 1 : 0;
}

void nametab_makealiases(t_symbol *filesym)
{
    if (!filesym)
        return;
    each_entry(
        file_list(stripped(filesym->name)),
        [](t_nametab_entry *e, void *) {
            if (!class_getifloaded_casefree(gensym("box"), e->objectname))
                alias(e->objectname->name);
        },
        nullptr);
}

void nametab_getmatches(const char *text, long *count, t_symbol ***names, long prefix)
{
    if (!text || std::strlen(text) < 2 || !s_tables || s_tables->byobject.empty())
        return;
    const size_t n = std::strlen(text);
    t_symlist found;
    for (const auto &[name, entry] : s_tables->byobject) {
        const char *s = name->name;
        if (prefix ? std::strncmp(s, text, n) == 0 : std::strstr(s, text) != nullptr)
            found.push_back(name);
    }
    if (count)
        *count = static_cast<long>(found.size());
    if (names)
        *names = found.empty() ? nullptr : new_array(found);
}

t_symbol *nametab_filename_for_helpname(t_symbol *helpname)
{
    if (!s_tables || !helpname)
        return nullptr;
    auto it = s_tables->helptofile.find(helpname);
    return it == s_tables->helptofile.end() ? nullptr : it->second;
}

void nametab_entriesforcategory(t_symbol *category, t_linklist *files, t_linklist *items)
{
    t_categories &cats = categories();
    auto f = cats.files.find(category);
    auto i = cats.items.find(category);
    if (files && f != cats.files.end())
        for (t_symbol *s : f->second)
            linklist_append(files, s);
    if (items && i != cats.items.end())
        for (t_symbol *s : i->second)
            linklist_append(items, s);
}

void nametab_generalhelpforbox(t_object *box, long *count, t_symbol ***files, t_symbol ***items)
{
    t_symlist fs, is;
    t_categories &cats = categories();
    t_object *held = box ? objseam_patcher_box_getobject(box) : nullptr;
    t_object *obj = held ? held : box;
    if (obj) {
        collect(cats.byclass, object_classname(obj), fs, is);
        if (held && zgetfn(held, gensym("generalhelpname")))
            collect(cats.bygeneral, static_cast<t_symbol *>(object_method(held, gensym("generalhelpname"))),
                    fs, is);
        if (patcherseam_isnewex(box))
            collect(cats.bytext, first_word(box), fs, is);
        if (held && patcherseam_ispatcher(held)) {
            t_symbol *tag = object_attr_getsym(held, gensym("tags"));
            if (tag && tag->name[0])
                collect(cats.bytag, tag, fs, is);
        }
    }
    if (count)
        *count = static_cast<long>(fs.size());
    if (fs.empty())
        return;
    if (files)
        *files = new_array(fs);
    if (items)
        *items = new_array(is);
}

void nametab_objectfile(t_object *, t_symbol *, long argc, t_atom *argv)
{
    if (argc < 2 || !argv)
        return;
    t_symbol *help = argc > 2 ? atom_getsym(argv + 2) : gensym("");
    nametab_add(atom_getsym(argv), atom_getsym(argv + 1), help, argc > 3 ? atom_getlong(argv + 3) : 0);
}

void nametab_helpcategory(t_object *, t_symbol *s, long argc, t_atom *argv)
{
    if (!s || argc < 2 || !argv)
        return;
    t_categories &cats = categories();
    t_symbol *key = atom_getsym(argv), *value = atom_getsym(argv + 1);
    if (key == gensym("") || value == gensym(""))
        return;
    const std::string sel = s->name;
    if (sel == "classnamehelpcategory")
        append(cats.byclass, key, value);
    else if (sel == "texthelpcategory")
        append(cats.bytext, key, value);
    else if (sel == "taghelpcategory")
        append(cats.bytag, key, value);
    else if (sel == "generalhelpcategory")
        append(cats.bygeneral, key, value);
    else if (sel == "categoryhelp" && argc >= 3) {
        append(cats.files, key, value);
        append(cats.items, key, atom_getsym(argv + 2));
    }
}

namespace
{
void define_category(const char *message, std::initializer_list<t_symbol *> args)
{
    t_atom av[3];
    long n = 0;
    for (t_symbol *a : args)
        atom_setsym(av + n++, a ? a : gensym(""));
    nametab_helpcategory(nullptr, gensym(message), n, av);
}
} // namespace

void nametab_defineclassnamehelpcategory(t_symbol *classname, t_symbol *category)
{
    define_category("classnamehelpcategory", {classname, category});
}

void nametab_definetexthelpcategory(t_symbol *text, t_symbol *category)
{
    define_category("texthelpcategory", {text, category});
}

void nametab_definetaghelpcategory(t_symbol *tag, t_symbol *category)
{
    define_category("taghelpcategory", {tag, category});
}

void nametab_definegeneralhelpcategory(t_symbol *name, t_symbol *category)
{
    define_category("generalhelpcategory", {name, category});
}

void nametab_definehelpnameforcategory(t_symbol *category, t_symbol *file, t_symbol *item)
{
    define_category("categoryhelp", {category, file, item});
}

} // extern "C"

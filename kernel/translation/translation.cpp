/*
 * Keeps the list of available translations, loads the one saved in the preferences, and records a
 * new choice. At start-up translation_init makes a record for each usable subfolder of the
 * translations folder, then reads the tables of the first record that matches the saved name. The
 * preference's setter changes only the name and the saved dictionary; no tables are read then, so
 * a new language shows after a restart. Records, current name and preferences live in unlocked
 * statics shared by these functions, and translation::reset clears them.
 */
#include "kernel/translation/translation.h"

#include "kernel/translation/translation_services.h"
#include "kernel/translation/translation_tables.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

constexpr t_fourcc k_fold = KIV_FOURCC('f', 'o', 'l', 'd');
constexpr const char *k_preffile = "translation2.kivpref";
constexpr const char *k_oldpreffile = "translation.kivpref";
constexpr const char *k_restart = "Restart Kiv to change Kiv Translation";

bool s_initialised = false;
// Until the saved preferences are restored (and in a program that never
// started the layer) the setter only hears values being restored.
bool s_waiting = true;
// Owns the records: translation_add creates them and translation::reset deletes them. s_trans only
// points to one.
std::vector<_translation *> s_translations;
t_symbol *s_name = nullptr;
_translation *s_trans = nullptr;
// Kept after start-up so that translation_set changes one key and writes the others back with it.
t_dictionary *s_prefdict = nullptr;
// The preference's enumeration: every entry, each quoted one an item.
char s_enumtext[4096];
int16_t s_folder_override = 0;

t_symbol *current_name()
{
    return s_name ? s_name : gensym("English (en)");
}

// The translations folder: "translations" in the support folder, else
// "Translations" in the program's folder of the shared folder.
int16_t translations_folder()
{
    if (s_folder_override)
        return s_folder_override;
    int16_t id = 0;
    if (int16_t support = path_getsupportpath(); support && path_getpath(support, "translations", &id) == 0)
        return id;
    if (int16_t shared = path_systemkivfolder(); shared && path_getpath(shared, "Translations", &id) == 0)
        return id;
    return 0;
}

bool has_file(const char *name, int16_t path)
{
    t_fileinformation info;
    // Folder 0 stands for "no folder" throughout, so a failed folder search simply finds no file.
    return path && path_fileinfo(name, path, &info) == 0;
}

t_dictionary *read_dict(const char *name, int16_t path)
{
    t_dictionary *d = nullptr;
    if (!has_file(name, path) || dictionary_read(name, path, &d) != 0)
        return nullptr;
    return d;
}

int16_t prefs_folder(short create)
{
    int16_t path = 0;
    return preferences_path("", create, &path) == 0 ? path : 0;
}

// Gives the text after the first "(", or the whole name without one: "English (en)" gives "en)",
// and "en" stays "en".
const char *code_of(const char *name)
{
    const char *paren = std::strchr(name, '(');
    return paren ? paren + 1 : name;
}

// Names may carry the quotes of the enumeration entry they came from. One quote is dropped at each
// end, so "French (fr)" compares equal with or without them.
std::string unquoted(const char *s)
{
    std::string t = s ? s : "";
    if (!t.empty() && t.front() == '"')
        t.erase(0, 1);
    if (!t.empty() && t.back() == '"')
        t.pop_back();
    return t;
}

void relaunch_deferred(t_object *, t_symbol *, short, t_atom *)
{
    translation::relaunch();
}

template <class F> method as_method(F f)
{
    // Only the pointer's type changes, so whoever calls it must use the function's real signature.
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

} // namespace

// ---------------------------------------------------------------- records

bool translation_matchsym(t_symbol *a, t_symbol *b)
{
    if (!a || !b)
        return false;
    // Only the first two characters of the codes count, and case matters: "French (fr)", "fr" and
    // "fr-CA" all match one another.
    return a == b || std::strncmp(code_of(a->name), code_of(b->name), 2) == 0;
}

bool translation_matchname(const _translation *record, t_symbol *name)
{
    return record && translation_matchsym(record->name, name);
}

_translation *translation_add(const char *name, int64_t version)
{
    // The name becomes part of a path: it must stay one folder below.
    if (!name || !*name || std::strchr(name, '/') || !std::strcmp(name, ".") || !std::strcmp(name, ".."))
        return nullptr;
    int16_t folder = 0;
    const int16_t root = translations_folder();
    if (!root || path_getpath(root, name, &folder) != 0)
        return nullptr;
    auto *t = new _translation{gensym(name), folder, nullptr, 0, 0, 0};
    // With -1 the version is read from the folder, and a missing file is no error. Any other
    // number is taken as the version and written there, replacing the file's contents.
    if (version == -1) {
        if (t_dictionary *d = read_dict("versioninfo.json", folder)) {
            t_atom_long v = 0;
            if (dictionary_getlong(d, gensym("version"), &v) == 0)
                t->version = v;
            object_free(d);
        }
    } else {
        t->version = version;
        if (t_dictionary *d = dictionary_new()) {
            dictionary_appendlong(d, gensym("version"), version);
            dictionary_write(d, "versioninfo.json", folder);
            object_free(d);
        }
    }
    s_translations.push_back(t);
    return t;
}

void translation_read(_translation *record)
{
    if (!record)
        return;
    t_folderstate *fs = path_openfolder(record->folder);
    if (!fs)
        return;
    // The names are gathered and the folder closed before any table is read, so no folder walk is
    // open during the reading.
    std::vector<std::string> tables;
    t_fourcc type = 0;
    char name[MAX_FILENAME_CHARS];
    while (path_foldernextfile(fs, &type, name, 0))
        if (type != k_fold && translation::is_table(name, type))
            tables.emplace_back(name);
    path_closefolder(fs);
    for (const std::string &t : tables)
        translation_appendfile(t.c_str(), record->folder);
}

void translation_entryforlanguage(const char *code, char *buffer, size_t size, bool separate)
{
    if (!buffer || !size)
        return;
    char *display = cocoa_utils_getnameforlanguagecode(code);
    const char *lead = separate ? " " : "";
    // For code "fr" with display name "French" this writes "French (fr)" in quotes, after a space
    // when separate is set. Without a display name the bare code is written, unquoted.
    if (display)
        std::snprintf(buffer, size, "%s\"%s (%s)\"", lead, display, code);
    else
        std::snprintf(buffer, size, "%s%s", lead, code ? code : "");
    sysmem_freeptr(display);
}

void translation_appendname(const _translation *record, char *text, size_t size)
{
    if (!record || !text)
        return;
    const size_t used = std::strlen(text);
    if (used + 1 >= size)
        return;
    char entry[1024];
    // The record's name, which is its folder's name, serves as the language code here.
    translation_entryforlanguage(record->name->name, entry, sizeof entry, true);
    // An entry that no longer fits is left out whole: a cut one would be a
    // quoted item without its closing quote.
    if (used + std::strlen(entry) < size)
        std::strcat(text, entry);
}

// ---------------------------------------------------------------- start-up

void translation_init(void)
{
    if (s_initialised)
        return;
    s_initialised = true;
    s_waiting = true;
    preferences_addclient(translation_prefsloaded);
    translation_core_map(hashtab_new(0));
    s_name = gensym("English (en)");

    if (const int16_t root = translations_folder()) {
        std::vector<std::string> folders;
        if (t_folderstate *fs = path_openfolder(root)) {
            t_fourcc type = 0;
            char name[MAX_FILENAME_CHARS];
            while (path_foldernextfile(fs, &type, name, 0))
                if (type == k_fold)
                    folders.emplace_back(name);
            path_closefolder(fs);
        }
        for (const std::string &f : folders)
            translation_add(f.c_str(), -1);
    }

    // The current file is looked for first, then the older one in the support folder and in the
    // preferences folder. Whichever is found, translation_set later saves under the current name.
    t_dictionary *d = read_dict(k_preffile, prefs_folder(1));
    if (!d)
        d = read_dict(k_oldpreffile, path_getsupportpath());
    if (!d)
        d = read_dict(k_oldpreffile, prefs_folder(0));
    if (!d)
        return;
    s_prefdict = d;
    t_symbol *chosen = nullptr;
    // English needs no tables, so the start ends here with s_trans null and the default name.
    if (dictionary_getsym(d, gensym("current_translation"), &chosen) != 0 || !chosen ||
        translation_matchsym(chosen, gensym("en")))
        return;
    for (_translation *t : s_translations) {
        if (!translation_matchname(t, chosen))
            continue;
        translation_read(t);
        s_name = chosen;
        // The packages get the folder's name, while s_name keeps the saved spelling, which may be
        // longer or quoted.
        translation::packages_settranslation(t->name->name, t->folder);
        s_trans = t;
        return;
    }
}

void translation_prefsloaded(long kind, short)
{
    // From here on the setter takes a value as a user's choice. Other kinds leave the flag as it
    // is.
    if (kind == 1)
        s_waiting = false;
}

void translation_getpreferredlanguage(char **code, char **name)
{
    cocoa_utils_getpreferredlanguage(code, name);
}

// ---------------------------------------------------------------- the choice

t_kiv_err translation_set(t_symbol *name)
{
    // Null, empty and English names all become the same entry text, built as in the enumeration,
    // and need no record in the list.
    if (!name || name == gensym("") || translation_matchsym(name, gensym("en"))) {
        char entry[1024];
        translation_entryforlanguage("en", entry, sizeof entry, false);
        name = gensym(entry);
    } else {
        bool found = false;
        for (const _translation *t : s_translations)
            if ((found = translation_matchname(t, name)))
                break;
        // An unknown name leaves both the current name and the saved preferences untouched.
        if (!found) {
            error("%s: no such translation", name->name);
            return -1;
        }
    }
    s_name = name;
    if (!s_prefdict)
        s_prefdict = dictionary_new();
    if (!s_prefdict)
        return -4;
    dictionary_appendsym(s_prefdict, gensym("current_translation"), name);
    // Without a preferences folder the choice holds for this run only.
    if (const int16_t prefs = prefs_folder(1))
        dictionary_write(s_prefdict, k_preffile, prefs);
    return 0;
}

long preferences_attr_gettranslation(void *, void *, long *count, t_atom **atoms)
{
    char alloc = 0;
    if (!count || !atoms || atom_alloc(count, atoms, &alloc) != 0)
        return -4;
    atom_setsym(*atoms, current_name());
    return 0;
}

long preferences_attr_settranslation(void *, void *, long count, t_atom *atoms)
{
    if (s_waiting || count <= 0 || !atoms)
        return 0;
    t_symbol *chosen = atom_getsym(atoms);
    // This must come before translation_set, which replaces the current name that the comparison
    // reads.
    translation::setdroponquit(unquoted(chosen->name) != unquoted(current_name()->name));
    translation_set(chosen);
    const short answer = translation::advise_explain("Restart Kiv?", k_restart, "OK", "Cancel", nullptr);
    object_warn(nullptr, "%s.", k_restart);
    if (answer == 1) {
        // Off the main thread the relaunch is queued to run on it later.
        if (systhread_ismainthread())
            translation::relaunch();
        else
            defer_low(nullptr, as_method(relaunch_deferred), nullptr, 0, nullptr);
    }
    return 0;
}

// Call after translation_init: the enumeration lists only the records that exist at this point.
void translation_initpreferences(void)
{
    preferences_define("translation", "symbol", "Language", nullptr, "Language", 0,
                       as_method(preferences_attr_gettranslation), as_method(preferences_attr_settranslation),
                       0);
    t_kivclass *c = preferences_class();
    t_object *kiv = kiv_globalreceiver();
    if (!c || !kiv)
        return;
    class_attr_addattr_parse(c, "translation", "basic", gensym("long"), 0, "1");
    // English goes first and without a leading space. Each later entry brings its own, giving for
    // example "English (en)" "French (fr)".
    translation_entryforlanguage("en", s_enumtext, sizeof s_enumtext, false);
    for (const _translation *t : s_translations)
        translation_appendname(t, s_enumtext, sizeof s_enumtext);
    object_attr_addattr_parse(kiv, "translation", "style", gensym("symbol"), 0, "enum");
    object_attr_addattr_parse(kiv, "translation", "enumvals", gensym("atom"), 0, s_enumtext);
}

namespace translation
{
_translation *loaded(void)
{
    return s_trans;
}

void set_loaded(_translation *t)
{
    s_trans = t;
}

// The reference is to the live list: translation_add may move its items, and reset empties it.
const std::vector<_translation *> &all(void)
{
    return s_translations;
}

void reset(int16_t folder)
{
    reset_paths();
    s_folder_override = folder;
    s_initialised = false;
    s_waiting = true;
    // Pointers from loaded() or all() are dangling after this loop.
    for (_translation *t : s_translations) {
        delete t->substitutions;
        delete t;
    }
    s_translations.clear();
    s_name = nullptr;
    s_trans = nullptr;
    if (s_prefdict)
        object_free(s_prefdict);
    s_prefdict = nullptr;
    s_enumtext[0] = '\0';
    t_hashtab *map = translation_core_getmap();
    // The map is detached before it is freed, so the core never points to a freed table.
    translation_core_map(nullptr);
    if (map)
        object_free(map);
}
} // namespace translation

// Object defaults and their files: defaults made from class registration
// and from package definitions, update transactions, "defaults.kivdefaults"
// restored at start-up and saved at quit, skins, and dumped definitions.
//
// A file that cannot be read, or holds values of the wrong type, leaves the
// built-in defaults in force, is reported once, and is copied aside before
// anything is saved over it.

#include "kernel/files/path_internal.h"
#include "kernel/prefs/objdefaults_internal.h"
#include "kernel/prefs/prefs_seams.h"
#include "kiv.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// The one file that defaults_startup restores from the preferences folder and defaults_shutdown
// saves back to it. Skins use the same format and extension under other names.
constexpr const char *k_file = "defaults.kivdefaults";
constexpr t_fourcc k_json = KIV_FOURCC('J', 'S', 'O', 'N');
constexpr t_fourcc k_fold = KIV_FOURCC('f', 'o', 'l', 'd');

// Both come from the last restore at start-up and are held until the next start-up or quit. Only
// s_restored is ever freed; s_restored_sub is just cleared with it, so it must not be used
// afterwards.
t_dictionary *s_restored, *s_restored_sub;
// Set when the saved file was damaged and could not be copied aside. It keeps defaults_shutdown
// from overwriting the only copy of the user's values.
bool s_save_blocked;
// Zero means not found yet. settings_folder fills it on the first success and never looks again.
int16_t s_settings_folder;

t_symbol *ps_defaults()
{
    return gensym("defaults");
}

t_defaults *instance()
{
    // Can be null, so the entry points test it. read_definition does not, because it is reached
    // only through defaults_startup, which returns early when there is no instance.
    return reinterpret_cast<t_defaults *>(defaults_getinstance());
}

// ---------------------------------------------------------------- transactions

t_hashtab *class_records(t_defaults *x, t_symbol *classname, bool create)
{
    // Records are held in two levels: class name to a table, then attribute name to one record.
    // With create false a class without changes gives null, and no empty table is left behind.
    t_object *table = nullptr;
    if (x->transactions && hashtab_lookup(x->transactions, classname, &table) == 0 && table)
        return reinterpret_cast<t_hashtab *>(table);
    if (!create)
        return nullptr;
    if (!x->transactions)
        x->transactions = hashtab_new(0);
    t_hashtab *made = hashtab_new(13);
    hashtab_store(x->transactions, classname, reinterpret_cast<t_object *>(made));
    return made;
}

// One block: the record, then its old atoms, then its new ones.
t_defaults_change *record_block(const t_defaults_change &c, long oldcount, const t_atom *oldvalue)
{
    // With 2 old and 3 new atoms the block is the record followed by 5 atoms: oldvalue points at
    // atom 0 and newvalue at atom 2. A single block lets the table release a record as one piece
    // of memory.
    const long bytes = (long)(sizeof(t_defaults_change) + (size_t)(oldcount + c.newcount) * sizeof(t_atom));
    auto *r = static_cast<t_defaults_change *>(sysmem_newptr(bytes));
    if (!r)
        return nullptr;
    *r = c;
    // The struct copy above still carries the caller's pointers. Both are redirected to the atoms
    // behind the record, so the record stays valid after the caller's arrays are gone.
    auto *atoms = reinterpret_cast<t_atom *>(r + 1);
    r->oldcount = oldcount;
    r->oldvalue = atoms;
    for (long i = 0; i < oldcount; i++)
        atoms[i] = oldvalue[i];
    r->newvalue = atoms + oldcount;
    for (long i = 0; i < c.newcount; i++)
        r->newvalue[i] = c.newvalue[i];
    return r;
}

t_atom_long apply_record(t_hashtab_entry *e, void *obj)
{
    // Called by hashtab_funall once for each changed attribute of the object's class, with the
    // object itself as the argument.
    defaults_setdefaultvalue(static_cast<t_object *>(obj), reinterpret_cast<t_defaults_change *>(e->value));
    return 0;
}

// ---------------------------------------------------------------- reading files

bool plain_file_name(const char *name)
{
    // Refusing slashes, "." and ".." keeps a skin inside its folder. The length test is strict to
    // leave room for the terminator: "dark" needs 4 + 12 characters plus one, so the snprintf
    // calls that build skin file names cannot cut the extension off.
    return name && *name && !strchr(name, '/') && strcmp(name, ".") && strcmp(name, "..") &&
           strlen(name) + strlen(".kivdefaults") < MAX_FILENAME_CHARS;
}

// A missing file is normal and not reported at start-up. Unreadable means preferences_restore
// returned an error; refused means the file was read but some of its values were not used.
enum class Read { restored, missing, unreadable, refused };

struct Outcome {
    Read state = Read::missing;
    std::string refused; // names whose values were not used
};

Outcome restore(t_defaults *x, const char *file, int16_t path, t_dictionary **d, t_dictionary **sub)
{
    Outcome o;
    *d = *sub = nullptr;
    // Tested first so that a file that does not exist is told apart from one that fails to read.
    // Both dictionaries are null in that case.
    if (!path_exists(path, file))
        return o;
    std::vector<std::string> refused;
    // Refusals are gathered in a local vector while the file is applied. The previous collector
    // must be put back before any return, or later refusals would be written to a vector that no
    // longer exists.
    std::vector<std::string> *before = objdefaults_collect_refusals(&refused);
    const t_kiv_err err = preferences_restore(&x->ob, file, ps_defaults(), path, d, sub);
    objdefaults_collect_refusals(before);
    // On an error the gathered names are dropped, since the whole file is reported as unreadable.
    if (err) {
        o.state = Read::unreadable;
        return o;
    }
    // Joins the names for the message: two refusals "a" and "b" become "a, b".
    for (const std::string &r : refused)
        o.refused += (o.refused.empty() ? "" : ", ") + r;
    o.state = refused.empty() ? Read::restored : Read::refused;
    return o;
}

// A copy beside the file under a name not yet taken; empty when none could
// be made.
std::string copy_aside(int16_t path, const char *file)
{
    // The names tried are "defaults.kivdefaults.unreadable", then the same with "-1" up to "-99",
    // so earlier copies are never overwritten. Only the first free name is attempted: a failed
    // copy gives an empty string at once, as does finding all 100 names taken.
    for (int i = 0; i < 100; i++) {
        std::string target = std::string(file) + ".unreadable" + (i ? "-" + std::to_string(i) : "");
        if (path_exists(path, target.c_str()))
            continue;
        return path_copyfile(path, file, path, target.c_str()) == 0 ? target : std::string();
    }
    return {};
}

void read_definition(t_dictionary *def)
{
    t_symbol *classname = nullptr, *attrname = nullptr, *label = nullptr, *style = nullptr;
    // Class and attribute together name the default, so a definition lacking either, or with an
    // empty one, is skipped without a message.
    if (dictionary_getsym(def, gensym("class"), &classname) != 0 || !classname || !*classname->name ||
        dictionary_getsym(def, gensym("attr"), &attrname) != 0 || !attrname || !*attrname->name)
        return;
    t_defaults *x = instance();
    // The first definition of a class and attribute wins. The order of definition_folders
    // therefore decides which one counts.
    if (defaults_class_attr_get(&x->ob, classname, attrname))
        return;
    dictionary_getsym(def, gensym("label"), &label);
    dictionary_getsym(def, gensym("style"), &style);
    long en = 0, vn = 0;
    t_atom *ev = nullptr, *vv = nullptr;
    dictionary_getatoms(def, gensym("enumvals"), &en, &ev);
    // The form in the file decides, not the count: a "default" written as an array with one
    // element is still a list, while a bare value is a single one.
    const bool list = dictionary_entryisatomarray(def, gensym("default"));
    dictionary_getatoms(def, gensym("default"), &vn, &vv);
    t_object *attr = objdefaults_make(x, classname, attrname, list ? 0 : 1, label, en, ev);
    if (!attr)
        return;
    if (style && *style->name) {
        t_atom a;
        atom_setsym(&a, style);
        object_attr_addattr_atoms(&x->ob, defaults_sym(classname, attrname)->name, "style", gensym("symbol"),
                                  0, 1, &a);
    }
    objdefaults_setvalue(attr, vn, vv, list);
}

void read_definitions_file(const char *file, int16_t path)
{
    t_dictionary *d = nullptr;
    const t_kiv_err err = dictionary_read(file, path, &d);
    long n = 0;
    t_atom *av = nullptr;
    // The result of the read selects the message: -1 is bad JSON, any other error means the file
    // could not be opened, and 0 means there is no dictionary or no "definitions" entry in it.
    if (err || !d || dictionary_getatoms(d, gensym("definitions"), &n, &av) != 0) {
        error("defaults: definitions file %s cannot be read (%s); it is skipped", file,
              err == -1 ? "it is not valid JSON"
              : err     ? "it cannot be opened"
                        : "it has no \"definitions\" list");
        if (d)
            object_free(d);
        return;
    }
    for (long i = 0; i < n; i++) {
        auto *o = static_cast<t_object *>(atom_getobj(av + i));
        // Entries that are not dictionaries are passed over, so one bad entry does not stop the
        // rest of the file.
        if (atom_gettype(av + i) == A_OBJ && o && object_classname(o) == gensym("dictionary"))
            read_definition(reinterpret_cast<t_dictionary *>(o));
    }
    // Freed only after the loop, because the definitions being read are reached through this
    // dictionary.
    object_free(d);
}

void read_definitions_folder(int16_t path)
{
    t_folderstate *f = path_openfolder(path);
    if (!f)
        return;
    // Names are collected first and the files read after the folder is closed, so the folder is
    // not held open while definitions are parsed.
    std::vector<std::string> files;
    char name[MAX_FILENAME_CHARS];
    t_fourcc type = 0;
    while (path_foldernextfile(f, &type, name, 0)) {
        const size_t len = strlen(name);
        // A file counts when it is typed as JSON or its name ends in ".json" with at least one
        // character before it. A folder named "x.json" is left out by its type.
        if (type == k_json || (type != k_fold && len > 5 && !strcmp(name + len - 5, ".json")))
            files.emplace_back(name);
    }
    path_closefolder(f);
    for (const std::string &file : files)
        read_definitions_file(file.c_str(), path);
}

std::vector<int16_t> definition_folders()
{
    std::vector<int16_t> out;
    // The search path's own folder goes first, which gives its definitions precedence over those
    // of packages and makes it the folder that objdefaults_dumpclass writes to.
    int16_t own = 0;
    if (path_sysnameinpath("default-definitions", &own) == 0 && own)
        out.push_back(own);
    int16_t *ids = nullptr;
    long n = prefseam_packages_subpathlist("default-definitions", &ids);
    // Zero ids and folders already listed are dropped, so no folder is read twice.
    for (long i = 0; i < n; i++)
        if (ids[i] && std::find(out.begin(), out.end(), ids[i]) == out.end())
            out.push_back(ids[i]);
    if (ids)
        sysmem_freeptr(ids);
    return out;
}

// The skins' folder: one on the search path, else the one in the user's
// program folder, which a first save makes (an installation ships none, and
// the user's skins must have somewhere to go).
int16_t settings_folder(bool make)
{
    // Only success is remembered. A skin load that finds no folder returns 0, and a later save can
    // still create the folder and have it used from then on.
    if (!s_settings_folder) {
        int16_t id = 0;
        if (path_sysnameinpath("default-settings", &id) == 0)
            s_settings_folder = id;
    }
    if (!s_settings_folder) {
        const int16_t user = make ? path_userkivfolder_made() : path_userkivfolder();
        int16_t id = 0;
        // An existing folder is preferred; creation is tried only with make set. Loading a skin
        // therefore never creates anything on disk.
        if (user && (path_getpath(user, "default-settings", &id) == 0 ||
                     (make && path_createfolder(user, "default-settings", &id) == 0)))
            s_settings_folder = id;
    }
    return s_settings_folder;
}

// A class attribute's attribute-attribute, as atoms (freed by the caller).
std::vector<t_atom> class_attrattr(t_kivclass *c, t_symbol *attrname, const char *name)
{
    long n = 0;
    t_atom *av = nullptr;
    std::vector<t_atom> out;
    // The atoms are copied into the vector so that the returned array can be freed here on every
    // path. A missing attribute-attribute gives an empty vector, not an error.
    if (class_attr_attr_getvalueof(c, attrname, gensym(name), &n, &av) == 0 && av)
        out.assign(av, av + n);
    if (av)
        sysmem_freeptr(av);
    return out;
}

t_symbol *class_attrattr_sym(t_kivclass *c, t_symbol *attrname, const char *name)
{
    std::vector<t_atom> v = class_attrattr(c, attrname, name);
    // Null when the entry is absent or its first atom is not a symbol; callers treat both as not
    // set.
    return !v.empty() && atom_gettype(&v[0]) == A_SYM ? atom_getsym(&v[0]) : nullptr;
}

std::vector<t_atom> prototype_value(t_kivclass *c, t_symbol *attrname)
{
    long n = 0;
    t_atom *av = nullptr;
    t_dictionary *proto = dictionary_prototypefromclass(c);
    // The class prototype takes precedence over the attribute's own "default" entry. These atoms
    // are copied but not freed, unlike those in class_attrattr, since they belong to the prototype
    // dictionary.
    if (proto && dictionary_getatoms(proto, attrname, &n, &av) == 0 && av && n > 0)
        return std::vector<t_atom>(av, av + n);
    return class_attrattr(c, attrname, "default");
}

// Completes a default a package defined before its class registered.
void update(t_defaults *x, t_object *attr, t_kivclass *c, t_symbol *attrname)
{
    t_symbol *name = defaults_sym(c->name, attrname);
    t_symbol *label = object_attr_attr_getsym(&x->ob, name, gensym("label"));
    // A label given by the package is kept. Otherwise one is built from the class: label "Color"
    // in class "slider" becomes "Color (slider)", with the attribute's name standing in when it
    // has no label.
    if (!label || !*label->name) {
        t_symbol *own = class_attrattr_sym(c, attrname, "label");
        char buf[512];
        snprintf(buf, sizeof buf, "%s (%s)", own ? own->name : attrname->name, c->name->name);
        t_atom a;
        atom_setsym(&a, gensym(buf));
        object_attr_addattr_atoms(&x->ob, name->name, "label", gensym("symbol"), 0, 1, &a);
    }
    // Unlike the label, a style declared by the class is applied even when the package gave one.
    if (t_symbol *style = class_attrattr_sym(c, attrname, "style")) {
        t_atom a;
        atom_setsym(&a, style);
        object_attr_addattr_atoms(&x->ob, name->name, "style", gensym("symbol"), 0, 1, &a);
    }
    objdefaults_setcategory(x, name, c->name);
    std::vector<t_atom> proto = prototype_value(c, attrname);
    const long protosize = (long)(proto.size() > 1 ? proto.size() : 1);
    // The package's value stays when its size agrees with the class. If the package gave 1 atom
    // and the prototype has 4, the sizes differ and the prototype's 4 atoms replace it; an empty
    // prototype changes nothing.
    if (!proto.empty() && protosize != objdefaults_valuesize(attr))
        objdefaults_setvalue(attr, (long)proto.size(), proto.data(), proto.size() > 1);
}

} // namespace

// ---------------------------------------------------------------- transactions

void objdefaults_transaction_record(t_defaults *x, const t_defaults_change *change)
{
    t_hashtab *records = class_records(x, change->classname, true);
    t_object *held = nullptr;
    long oldcount = change->oldcount;
    const t_atom *oldvalue = change->oldvalue;
    // A later change keeps the first old value.
    if (hashtab_lookup(records, change->attrname, &held) == 0 && held) {
        // Changing 1 to 2 and then 2 to 3 in one transaction leaves a single record with old value
        // 1 and new value 3.
        auto *first = reinterpret_cast<t_defaults_change *>(held);
        oldcount = first->oldcount;
        oldvalue = first->oldvalue;
    }
    // The new block must be built before the store below, because oldvalue may point into the
    // record it replaces. If allocation fails, the earlier record stays in place.
    t_defaults_change *r = record_block(*change, oldcount, oldvalue);
    if (r)
        hashtab_storeflags(records, change->attrname, reinterpret_cast<t_object *>(r), CONTAINER_FLAG_MEMORY);
}

void objdefaults_transaction_clear(t_defaults *x)
{
    if (x->transactions)
        object_free(x->transactions);
    // Must become null, since class_records and the begin call use it to decide whether to make a
    // new table.
    x->transactions = nullptr;
}

void defaults_update_transaction_begin(t_object *defaults)
{
    // Objects that are not the defaults object are ignored; without this test the cast below would
    // read a foreign struct.
    if (!defaults || object_class(defaults) != objdefaults_class())
        return;
    auto *x = reinterpret_cast<t_defaults *>(defaults);
    // Nested transactions reach clients once, when the outermost ends.
    x->transaction++;
    if (!x->transactions)
        x->transactions = hashtab_new(0);
}

void defaults_update_transaction_end(t_object *defaults)
{
    if (!defaults || object_class(defaults) != objdefaults_class())
        return;
    auto *x = reinterpret_cast<t_defaults *>(defaults);
    // An end without a begin is ignored and the count never drops below zero. With two open
    // transactions the inner end takes 2 to 1 and returns; the outer one takes 1 to 0 and goes on.
    if (x->transaction <= 0 || --x->transaction > 0)
        return;
    // Sent before the records are cleared, so a client that calls
    // defaults_update_transaction_object_apply while handling it still finds them.
    object_notify(defaults, gensym("defaultupdatetransaction"), nullptr);
    objdefaults_transaction_clear(x);
}

void defaults_update_transaction_object_apply(t_object *defaults, t_object *obj)
{
    if (!defaults || !obj || object_class(defaults) != objdefaults_class())
        return;
    // Only the records under the object's own class name are applied. Nothing happens when that
    // class had no changes or no transaction has records.
    if (t_hashtab *records =
            class_records(reinterpret_cast<t_defaults *>(defaults), object_classname(obj), false))
        hashtab_funall(records, apply_record, obj);
}

// ---------------------------------------------------------------- registration

t_kiv_err defaults_register(t_kivclass *c, t_object *classattr)
{
    // Returns -2 for null arguments, and -1 when no default is made: the attribute opts out, there
    // is no defaults object, no value is known, or creation fails. Otherwise it returns 0, also
    // when the default already existed.
    if (!c || !classattr)
        return -2;
    t_symbol *attrname = reinterpret_cast<t_attr *>(classattr)->name;
    std::vector<t_atom> nodefault = class_attrattr(c, attrname, "nodefaultname");
    if (!nodefault.empty() && atom_getlong(&nodefault[0]))
        return -1;
    t_defaults *x = instance();
    if (!x)
        return -1;
    // A default already made, for instance from a package definition, is completed rather than
    // replaced.
    if (t_object *existing = defaults_class_attr_get(&x->ob, c->name, attrname)) {
        update(x, existing, c, attrname);
        return 0;
    }
    std::vector<t_atom> value = prototype_value(c, attrname);
    if (value.empty())
        return -1;
    // A saved value of a class that had not loaded was kept as a hidden
    // attribute; it becomes the new default's value.
    t_symbol *name = defaults_sym(c->name, attrname);
    std::vector<t_atom> saved;
    if (t_object *hidden = object_attr_get(&x->ob, name)) {
        long n = 0;
        t_atom *av = nullptr;
        if (object_attr_getvalueof(&x->ob, name, &n, &av) == 0 && av)
            saved.assign(av, av + n);
        if (av)
            sysmem_freeptr(av);
        (void)hidden;
        // The hidden attribute has the same name as the default about to be made, so its value is
        // copied out and it is removed first.
        object_deleteattr(&x->ob, name);
    }
    std::vector<t_atom> enumvals = class_attrattr(c, attrname, "enumvals");
    t_object *attr = objdefaults_make(x, c->name, attrname, value.size() > 1 ? 0 : 1,
                                      class_attrattr_sym(c, attrname, "label"), (long)enumvals.size(),
                                      enumvals.empty() ? nullptr : enumvals.data());
    if (!attr)
        return -1;
    if (t_symbol *style = class_attrattr_sym(c, attrname, "style")) {
        t_atom a;
        atom_setsym(&a, style);
        object_attr_addattr_atoms(&x->ob, name->name, "style", gensym("symbol"), 0, 1, &a);
    }
    // The built-in value goes in before the saved one, so the default has its own value to begin
    // with and the user's is then set on top.
    objdefaults_setvalue(attr, (long)value.size(), value.data(), value.size() > 1);
    if (!saved.empty()) {
        // Setting the saved value is not a new edit, so the changed flag is put back to what it
        // was. Otherwise loading a class could by itself cause a save at quit.
        const bool changed = objdefaults_changed();
        object_attr_setvalueof(&x->ob, name, (long)saved.size(), saved.data());
        objdefaults_setchanged(changed);
    }
    return 0;
}

// ---------------------------------------------------------------- start-up and quit

void defaults_startup(void)
{
    t_defaults *x = instance();
    if (!x)
        return;
    // Definitions come before the saved file, so that the restored values are applied over the
    // packages' defaults and not the other way round.
    for (int16_t folder : definition_folders())
        read_definitions_folder(folder);
    int16_t prefs = 0;
    if (preferences_path(nullptr, 1, &prefs) != 0)
        return;
    // Start-up can run more than once, as objdefaults_dumpclass may call it, so an earlier result
    // is released and the save block lifted before reading again.
    if (s_restored)
        object_free(s_restored);
    s_restored = s_restored_sub = nullptr;
    s_save_blocked = false;
    Outcome o = restore(x, k_file, prefs, &s_restored, &s_restored_sub);
    if (o.state == Read::unreadable || o.state == Read::refused) {
        // The copy is made now because the save at quit would overwrite the file. Saving is
        // blocked only if the copy fails; a missing file skips this branch and leaves saving
        // allowed.
        std::string kept = copy_aside(prefs, k_file);
        s_save_blocked = kept.empty();
        const std::string what = o.state == Read::unreadable
                                     ? std::string("cannot be read; the built-in defaults stay in force")
                                     : "holds values of the wrong type, not used: " + o.refused;
        if (kept.empty())
            error("defaults: %s %s, and it will not be saved over", k_file, what.c_str());
        else
            error("defaults: %s %s; it is kept as %s", k_file, what.c_str(), kept.c_str());
    }
    // Reading the file is not a change of the user's.
    objdefaults_setchanged(false);
}

void defaults_shutdown(void)
{
    t_defaults *x = instance();
    int16_t prefs = 0;
    // Writes only when something changed and the file may be replaced. The changed flag is cleared
    // only after a successful save.
    if (x && objdefaults_changed() && !s_save_blocked && preferences_path(nullptr, 1, &prefs) == 0)
        if (preferences_savefile(&x->ob, ps_defaults(), k_file, prefs, 3) == 0)
            objdefaults_setchanged(false);
    if (s_restored)
        object_free(s_restored);
    s_restored = s_restored_sub = nullptr;
}

// ---------------------------------------------------------------- skins

void objdefaults_loadskin(t_defaults *x, t_symbol *name)
{
    if (!name || !plain_file_name(name->name)) {
        error("defaults: no skin named \"%s\"", name ? name->name : "");
        return;
    }
    // Passing false means that loading only looks for the folder; if there is none, the skin is
    // reported as not found.
    int16_t folder = settings_folder(false);
    char file[MAX_FILENAME_CHARS];
    snprintf(file, sizeof file, "%s.kivdefaults", name->name);
    // Checked here because restore reports a missing file only through its state, which the
    // messages below do not cover.
    if (!folder || !path_exists(folder, file)) {
        error("defaults: no skin named \"%s\"", name->name);
        return;
    }
    t_dictionary *d = nullptr, *sub = nullptr;
    // The values are applied during this call. Unlike start-up, nothing here resets the changed
    // flag, so whatever the restore marks as changed is left for the save at quit.
    Outcome o = restore(x, file, folder, &d, &sub);
    if (o.state == Read::unreadable)
        error("defaults: skin %s cannot be read; the defaults are unchanged", file);
    else if (o.state == Read::refused)
        error("defaults: skin %s holds values of the wrong type, not used: %s", file, o.refused.c_str());
    if (d)
        object_free(d);
}

void objdefaults_saveskin(t_defaults *x)
{
    char *text = nullptr;
    prefseam_dialog_showtext("Settings Filename", "untitled", 0, &text);
    // No text means there is nothing to save, so it returns without a message. The text is
    // otherwise copied and freed at once, which keeps the later returns simple.
    if (!text)
        return;
    std::string name = text;
    sysmem_freeptr(text);
    // The name was typed by the user and becomes a file name, so it passes the same test as in
    // objdefaults_loadskin: a skin that can be saved can also be named for loading.
    if (!plain_file_name(name.c_str())) {
        error("defaults: \"%s\" cannot be the name of a skin", name.c_str());
        return;
    }
    const int16_t folder = settings_folder(true);
    if (!folder) {
        error("defaults: can't create the default-settings folder; skin %s not saved", name.c_str());
        return;
    }
    char file[MAX_FILENAME_CHARS];
    snprintf(file, sizeof file, "%s.kivdefaults", name.c_str());
    // The loadskin command is invalidated only when a file was really written.
    if (preferences_savefile(&x->ob, ps_defaults(), file, folder, 1) == 0)
        prefseam_command_invalidate(gensym("loadskin"));
}

// ---------------------------------------------------------------- dumped definitions

void objdefaults_dumpclass(t_defaults *, t_symbol *classname, t_symbol *name_space)
{
    // A null or empty namespace means "box".
    t_symbol *ns = name_space && *name_space->name ? name_space : gensym("box");
    t_kivclass *c = classname ? class_findbyname(ns, classname) : nullptr;
    if (!c) {
        error("defaults dump: unknown class %s", classname ? classname->name : "");
        return;
    }
    std::vector<int16_t> folders = definition_folders();
    if (folders.empty()) {
        // With no folder known, start-up is run and the folders are looked up once more. This also
        // rereads the definitions and the saved defaults file, not just the folder list.
        defaults_startup();
        folders = definition_folders();
    }
    if (folders.empty()) {
        error("defaults dump: no default-definitions folder");
        return;
    }
    t_atom_long n = 0;
    t_symbol **names = nullptr;
    std::vector<t_symbol *> attrs;
    if (c->attributes && hashtab_getkeys(c->attributes, &n, &names) == 0 && names) {
        // Only the array of keys is freed; the symbols copied from it remain usable.
        attrs.assign(names, names + n);
        sysmem_freeptr(names);
    }
    // Sorted by name so that the order in the written file does not depend on the hash table.
    std::sort(attrs.begin(), attrs.end(),
              [](t_symbol *a, t_symbol *b) { return strcmp(a->name, b->name) < 0; });
    t_atomarray *list = atomarray_new(0, nullptr);
    // The list refers to the definitions; they are freed here after writing.
    std::vector<t_dictionary *> defs;
    for (t_symbol *attr : attrs) {
        // Only attributes that carry a "defaultname" entry are dumped.
        if (class_attrattr(c, attr, "defaultname").empty())
            continue;
        t_dictionary *def = dictionary_new();
        std::vector<t_atom> value = prototype_value(c, attr);
        // The keys written here are the ones read_definition looks up: "default", "class", "attr"
        // and, when present, "label", "style" and "enumvals".
        dictionary_appendatoms(def, gensym("default"), (long)value.size(), value.data());
        dictionary_appendsym(def, gensym("class"), c->name);
        dictionary_appendsym(def, gensym("attr"), attr);
        for (const char *key : {"label", "style"})
            if (t_symbol *s = class_attrattr_sym(c, attr, key))
                dictionary_appendsym(def, gensym(key), s);
        std::vector<t_atom> e = class_attrattr(c, attr, "enumvals");
        if (!e.empty())
            dictionary_appendatoms(def, gensym("enumvals"), (long)e.size(), e.data());
        t_atom a;
        atom_setobj(&a, def);
        atomarray_appendatom(list, &a);
        defs.push_back(def);
    }
    // Nothing to dump writes no file. The list has not been handed to a document yet, so it is
    // freed here.
    if (defs.empty()) {
        object_free(list);
        return;
    }
    t_dictionary *doc = dictionary_new();
    // From here on the list belongs to the document and goes with it, so it is not freed
    // separately.
    dictionary_appendatomarray(doc, gensym("definitions"), reinterpret_cast<t_object *>(list));
    char file[MAX_FILENAME_CHARS];
    // The name does not end in ".json", so read_definitions_folder picks this file up only if it
    // is typed as JSON.
    snprintf(file, sizeof file, "%s.kivdefines", c->name->name);
    const t_kiv_err err = dictionary_write(doc, file, folders[0]);
    if (err)
        error("error %d writing %s", (int)err, file);
    // The document and its list go first, while the definitions they refer to still exist; the
    // definitions follow.
    object_free(doc);
    for (t_dictionary *def : defs)
        object_free(def);
}

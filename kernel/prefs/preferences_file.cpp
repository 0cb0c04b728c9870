// The preferences file "kivpreferences.kivpref": restored at start-up,
// saved from the main thread after every change of a saved preference and
// at quit, with the clients told of both; and preferences that components
// add while the program runs.
//
// What the file holds is never lost by reading it: keys no component
// defines become hidden saved values, values of the wrong type are kept
// aside and written back until the preference is set, and a file that
// cannot be read at all is copied aside before anything is saved over it.

#include "kernel/object/attributes_internal.h"
#include "kernel/prefs/preferences_internal.h"
#include "kiv.h"
#include "kiv_preferences.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

const char *const k_filename = "kivpreferences.kivpref";
const t_fourcc k_json = KIV_FOURCC('J', 'S', 'O', 'N');

// Keys listed here are skipped by restore, so no hidden attribute is made for them. The next save
// builds the preferences dictionary from attributes and therefore drops these keys from the file.
const char *const k_obsolete[] = {"fallback_fontname", "objectpalette_bgcolor", "setmixerasyncmode",
                                  "politeautocompletion"};

t_dictionary *s_restored;     // the whole file as read at start-up
// Points into s_restored and is not owned separately: freeing s_restored ends its life too, so the
// two are set to null together.
t_dictionary *s_restored_sub; // its "preferences"
// Created on the first refusal by keep_aside. build_document reads it, watcher_notify removes an
// entry once that preference is set, and preferences_shutdown frees it.
t_dictionary *s_heldback;     // entries whose values the preferences refused
std::vector<t_preferences_client> s_clients;
t_object *s_watcher;
t_kivclass *s_watcher_class;
bool s_save_blocked;       // an unreadable file could not be copied aside
bool s_write_error_posted; // said once until a save succeeds

t_symbol *ps_preferences()
{
    return gensym("preferences");
}

bool is_obsolete(t_symbol *key)
{
    for (const char *k : k_obsolete)
        if (!strcmp(key->name, k))
            return true;
    return false;
}

long attrattr_long(t_object *x, t_symbol *attr, const char *name)
{
    return (long)object_attr_attr_getlong(x, attr, gensym(name));
}

// Whether the atoms can be a value of the attribute's type: numbers for
// the numeric types, symbols for symbols; anything for the rest.
bool fits(t_object *attr, long ac, t_atom *av)
{
    // An attribute without a type gives the empty string, which matches neither group below and so
    // accepts whatever the file holds.
    t_symbol *type = static_cast<t_attr *>(static_cast<void *>(attr))->type;
    const char *t = type ? type->name : "";
    static const char *const numeric[] = {"char",    "long",    "int32",   "atom_long",
                                          "float32", "float64", "filepath"};
    bool is_numeric = false;
    for (const char *n : numeric)
        is_numeric = is_numeric || !strcmp(t, n);
    const bool is_symbol = !strcmp(t, "symbol");
    if (!is_numeric && !is_symbol)
        return true;
    // An empty list is refused for numeric and symbol types, since there is no atom to set the
    // attribute from.
    if (ac <= 0)
        return false;
    // Every atom must fit, not just the first. For a "long" attribute, 1 2.5 passes because
    // integers and floats are interchangeable here, while 1 abc is refused at the second atom.
    for (long i = 0; i < ac; i++) {
        long k = atom_gettype(av + i);
        if (is_numeric && k != A_LONG && k != A_FLOAT)
            return false;
        if (is_symbol && k != A_SYM)
            return false;
    }
    return true;
}

// A key the file holds that nothing defines: kept hidden, and saved again.
t_object *add_stored_value(t_object *x, t_symbol *key)
{
    t_atom one;
    atom_setlong(&one, 1);
    // For the global receiver the attribute goes on its class, so that preferences_define can find
    // it there later and take it over. For another object it goes on that instance alone. The type
    // "atom" is in neither of the groups that fits checks, so a value of any kind is accepted.
    if (x == kiv_globalreceiver()) {
        t_kivclass *c = object_class(x);
        t_object *attr = attribute_new(key->name, gensym("atom"), 0, nullptr, nullptr);
        if (!attr || class_addattr(c, attr) != 0)
            return nullptr;
        // "save" makes build_document write the key back with flags 0; without it, the next save
        // would lose a value that no component has claimed yet.
        class_attr_addattr_atoms(c, key->name, "save", gensym("long"), 0, 1, &one);
        class_attr_addattr_atoms(c, key->name, "invisible", gensym("long"), 0, 1, &one);
        return attr;
    }
    t_object *attr = attribute_new(key->name, gensym("atom"), 0, nullptr, nullptr);
    if (!attr || object_addattr(x, attr) != 0)
        return nullptr;
    object_attr_addattr_atoms(x, key->name, "save", gensym("long"), 0, 1, &one);
    object_attr_addattr_atoms(x, key->name, "invisible", gensym("long"), 0, 1, &one);
    return attr;
}

void keep_aside(t_dictionary *from, t_symbol *key)
{
    if (!s_heldback)
        s_heldback = dictionary_new();
    // The key list ends with a null pointer, which is how the copy knows where to stop.
    t_symbol *keys[] = {key, nullptr};
    dictionary_copyentries(from, s_heldback, keys);
}

// "missing" covers the harmless cases, where the defaults apply without a message. "unreadable"
// makes preferences_startup copy the file aside before a save may replace it.
enum class ReadState { restored, missing, unreadable };

struct ReadResult {
    ReadState state = ReadState::missing;
    std::string why;                  // for an unreadable file
    std::vector<std::string> refused; // keys whose values were not applied
};

// Reads and applies; the dictionaries are handed over only when restored.
ReadResult restore(t_object *x, const char *filename, t_symbol *key, short path, t_dictionary **d,
                   t_dictionary **sub)
{
    ReadResult r;
    *d = nullptr;
    *sub = nullptr;
    char abs[MAX_PATH_CHARS];
    std::error_code ec;
    // Existence is tested before reading so that a first run without a file counts as missing and
    // not as an unreadable file, which would post an error.
    if (path_toabsolutesystempath(path, filename, abs) != 0 || !std::filesystem::exists(abs, ec))
        return r;
    t_dictionary *read = nullptr;
    t_kiv_err err = dictionary_read(filename, path, &read);
    if (err || !read) {
        r.state = ReadState::unreadable;
        // Three failures are told apart: -1 from the reader means bad JSON, another nonzero code
        // means the file could not be opened, and zero without a dictionary means the content is
        // incomplete.
        r.why = err == -1 ? "it is not valid JSON" : err ? "it cannot be opened" : "it is incomplete";
        if (read)
            object_free(read);
        return r;
    }
    t_object *o = nullptr;
    // The entry must exist and be a dictionary. A file holding {} has no entries and ends as
    // missing, whereas {"other": 1} has one entry and ends as unreadable, so that its content is
    // copied aside.
    if (!dictionary_hasentry(read, key) || !dictionary_entryisdictionary(read, key) ||
        dictionary_getdictionary(read, key, &o) != 0 || !o) {
        // An empty document lost nothing; anything else would be lost.
        r.state = dictionary_getentrycount(read) ? ReadState::unreadable : ReadState::missing;
        r.why = std::string("it has no \"") + key->name + "\" dictionary";
        object_free(read);
        return r;
    }
    t_dictionary *values = reinterpret_cast<t_dictionary *>(o);
    long n = 0;
    t_symbol **keys = nullptr;
    dictionary_getkeys_ordered(values, &n, &keys);
    for (long i = 0; i < n; i++) {
        t_symbol *k = keys[i];
        if (is_obsolete(k))
            continue;
        // Unknown keys get their hidden attribute before the type check, so from here on known and
        // unknown keys take the same path.
        t_object *attr = object_attr_get(x, k);
        if (!attr)
            attr = add_stored_value(x, k);
        if (!attr)
            continue;
        long ac = 0;
        t_atom *av = nullptr;
        // A value that cannot be fetched as atoms is treated like one of the wrong type. The
        // attribute keeps its present value, and the loop goes on, so one bad entry does not cost
        // the others.
        if (dictionary_getatoms(values, k, &ac, &av) != 0 || !fits(attr, ac, av)) {
            r.refused.push_back(k->name);
            // s_heldback serves the global receiver alone. Refusals for another object must not
            // enter it, or they would be written into the main preferences file under the same
            // key.
            if (x == kiv_globalreceiver())
                keep_aside(values, k);
            continue;
        }
        dictionary_getattribute(values, k, k, x);
    }
    if (keys)
        dictionary_freekeys(values, n, keys);
    // From here the caller owns the whole dictionary through d, while sub is a pointer into it.
    // The earlier returns leave both null.
    r.state = ReadState::restored;
    *d = read;
    *sub = values;
    return r;
}

void call_clients(long code, short path)
{
    // The loop runs over a copy of the list, so a client may call preferences_addclient from
    // inside its callback without invalidating the iteration. A client added that way is first
    // called at the next event.
    for (t_preferences_client fn : std::vector<t_preferences_client>(s_clients))
        fn(code, path);
}

// ---------------------------------------------------------------- building the document

bool same_atoms(long an, t_atom *a, long bn, t_atom *b)
{
    // Order and count both matter: 1 2 differs from 2 1 and from 1 2 3, and two empty lists are
    // equal.
    if (an != bn)
        return false;
    for (long i = 0; i < an; i++)
        if (!atom_equal(a + i, b + i))
            return false;
    return true;
}

bool equals_prototype(t_object *x, t_symbol *name)
{
    t_dictionary *proto = dictionary_prototypefromclass(object_class(x));
    long pn = 0;
    t_atom *pv = nullptr;
    // Without a prototype value to compare with, the answer is false, so build_document keeps the
    // attribute and does not leave out a value it could not check.
    if (!proto || !dictionary_hasentry(proto, name) || dictionary_getatoms(proto, name, &pn, &pv) != 0)
        return false;
    long cn = 0;
    t_atom *cv = nullptr;
    if (object_attr_getvalueof(x, name, &cn, &cv) != 0)
        return false;
    bool same = same_atoms(pn, pv, cn, cv);
    // The current value was returned in memory that must be released here. The prototype's atoms
    // still belong to its dictionary and must not be freed.
    if (cv)
        sysmem_freeptr(cv);
    return same;
}

t_dictionary *build_document(t_object *x, t_symbol *key, long flags)
{
    t_dictionary *sub = dictionary_new();
    long n = 0;
    t_symbol **names = nullptr;
    object_attr_getnames(x, &n, &names);
    const bool is_receiver = x == kiv_globalreceiver();
    for (long i = 0; i < n; i++) {
        t_symbol *name = names[i];
        // Flag 1 takes in attributes not marked "save", and flag 2 leaves out those equal to the
        // prototype. With flags 0, as preferences_savenow passes, exactly the attributes marked
        // "save" get through these two tests; with 3, all are considered except those still at
        // their prototype value.
        if (!(flags & 1) && !attrattr_long(x, name, "save"))
            continue;
        if ((flags & 2) && equals_prototype(x, name))
            continue;
        // The refused file value is written in place of the live one. If the file held the text
        // abc for a numeric preference, the program runs with another value, but abc goes back
        // into the file until that preference is set.
        if (is_receiver && s_heldback && dictionary_hasentry(s_heldback, name)) {
            t_symbol *keys[] = {name, nullptr};
            dictionary_copyentries(s_heldback, sub, keys);
            continue;
        }
        dictionary_appendattribute(sub, name, name, x);
    }
    if (names)
        sysmem_freeptr(names);
    t_dictionary *doc = dictionary_new();
    // doc takes over sub, so callers free doc alone. The key has to be in place before the merge
    // below, so that the fresh preferences stay and the old ones from s_restored are not copied
    // in.
    dictionary_appenddictionary(doc, key, reinterpret_cast<t_object *>(sub));
    // Whatever else the file held at its top level goes back into it.
    if (is_receiver && s_restored)
        dictionary_copyunique(doc, s_restored);
    return doc;
}

t_kiv_err document_text(t_object *x, t_symbol *key, long flags, t_handle *text)
{
    t_dictionary *doc = build_document(x, key, flags);
    t_jsonwriter *w = jsonwriter_new();
    t_kiv_err err = w ? jsonwriter_writedictionary(w, doc) : -4;
    if (!err)
        err = jsonwriter_getoutput(w, text);
    // Detaching hands the text to the caller, who must release it with sysmem_freehandle. It has
    // to happen before the writer is freed, or the returned handle would go with it.
    if (!err)
        jsonwriter_detachoutput(w, 1);
    if (w)
        object_free(w);
    // The document is freed on success and failure alike; the finished text does not depend on it.
    object_free(doc);
    return err;
}

// ---------------------------------------------------------------- the watcher

struct t_prefwatcher {
    t_object ob;
    t_qelem *qelem;
};

void watcher_save(t_prefwatcher *)
{
    // Runs from the qelem, after the notification that set it has returned, so the file is not
    // written in the middle of an attribute change.
    preferences_savenow();
}

void *watcher_new()
{
    t_prefwatcher *w = static_cast<t_prefwatcher *>(object_alloc(s_watcher_class));
    // The class must exist first, so preferences_startup calls watcher_initclass before this.
    if (w)
        w->qelem = qelem_new(w, as_method(watcher_save));
    return w;
}

void watcher_free(t_prefwatcher *w)
{
    if (w->qelem)
        qelem_free(w->qelem);
}

void watcher_notify(t_prefwatcher *w, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    // Other messages are ignored, as is a change without data, because data is the attribute from
    // which the name is read.
    if (msg != gensym("attr_modified") || !data)
        return;
    t_symbol *name = static_cast<t_attr *>(data)->name;
    // A preference set since the file was read has a value of its own now.
    if (s_heldback && name && dictionary_hasentry(s_heldback, name))
        dictionary_deleteentry(s_heldback, name);
    // The held-back entry is removed before this test, so by the time the queued save runs,
    // build_document writes the newly set value and not the refused one. Attributes not marked
    // "save" cause no write.
    if (name && attrattr_long(static_cast<t_object *>(sender), name, "save"))
        qelem_set(w->qelem);
}

void watcher_initclass()
{
    // Registers the class once, so a repeated call leaves the existing class in use.
    if (s_watcher_class)
        return;
    s_watcher_class = class_new("preferences_watcher", as_method(watcher_new), as_method(watcher_free),
                                (long)sizeof(t_prefwatcher), nullptr, 0, 0);
    class_addmethod(s_watcher_class, as_method(watcher_notify), "notify", A_CANT, 0);
    class_register(gensym("nobox"), s_watcher_class);
}

short prefs_folder(short create, int16_t *path)
{
    return preferences_path(nullptr, create, path);
}

} // namespace

// The original stays in place, since it is copied and not moved. Failure matters to the caller:
// preferences_startup then blocks saving for this run.
bool preferences_copy_aside(short path, const char *filename, std::string &kept)
{
    char abs[MAX_PATH_CHARS];
    if (path_toabsolutesystempath(path, filename, abs) != 0)
        return false;
    std::error_code ec;
    // At most 100 names are tried: the plain ".unreadable" for 0, then "-1" to "-99". When all are
    // taken the result is false, and no earlier copy is replaced.
    for (int i = 0; i < 100; i++) {
        std::string target = std::string(abs) + ".unreadable" + (i ? "-" + std::to_string(i) : "");
        if (std::filesystem::exists(target, ec))
            continue;
        // Without an overwrite option, copy_file fails if the target has appeared since the check
        // above, so it cannot replace another file's content.
        if (!std::filesystem::copy_file(abs, target, ec) || ec)
            return false;
        kept = std::filesystem::path(target).filename().string();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- restoring and saving

t_kiv_err preferences_restore(t_object *x, const char *filename, t_symbol *key, short path, t_dictionary **d,
                              t_dictionary **sub)
{
    if (!x || !filename || !key || !d || !sub)
        return -2;
    ReadResult r = restore(x, filename, key, path, d, sub);
    // Missing and unreadable both come back as -1. On 0 the caller owns *d and must free it, but
    // not *sub, which lies inside it.
    return r.state == ReadState::restored ? 0 : -1;
}

t_kiv_err preferences_savetohandle(t_object *x, t_symbol *key, t_handle h, long flags)
{
    if (!x || !key || !h)
        return -2;
    t_handle text = nullptr;
    t_kiv_err err = document_text(x, key, flags, &text);
    if (err)
        return err;
    // One byte more than the text length is copied, to include the terminating zero: the text {}
    // makes h three bytes long. If the document cannot be built, h is left untouched.
    long size = (long)strlen(*text);
    if (sysmem_resizehandle(h, size + 1) == 0)
        memcpy(*h, *text, (size_t)size + 1);
    else
        err = -4;
    sysmem_freehandle(text);
    return err;
}

t_kiv_err preferences_savefile(t_object *x, t_symbol *key, const char *filename, short path, long flags)
{
    if (!x || !key || !filename)
        return -2;
    t_handle text = nullptr;
    t_kiv_err err = document_text(x, key, flags, &text);
    if (err)
        return err;
    // Cuts the handle to the bare text, without the terminating zero. The length has to be
    // measured before this, because afterwards the text is no longer a terminated string.
    sysmem_resizehandle(text, (long)strlen(*text));
    t_filehandle fh = nullptr;
    err = path_createsysfile(filename, path, k_json, &fh);
    if (err) {
        // The flag keeps a lasting failure from posting an error at each change. It is shared by
        // all saves through this function, whatever the filename, and a successful one clears it.
        if (!s_write_error_posted)
            error("error %d writing %s", (int)err, filename);
        s_write_error_posted = true;
    } else {
        // The file layer writes to a temporary file and renames it over the
        // old one on closing, or leaves the old one when a write failed.
        err = sysfile_writetextfile(fh, text, 0x1);
        t_kiv_err closed = sysfile_close(fh);
        // Closing can fail even when writing worked, and the new file takes effect on closing, so
        // its error counts too. The write error is kept when both fail.
        if (!err)
            err = closed;
        if (err && !s_write_error_posted) {
            error("error %d writing %s", (int)err, filename);
            s_write_error_posted = true;
        }
        if (!err)
            s_write_error_posted = false;
    }
    sysmem_freehandle(text);
    return err;
}

t_kiv_err preferences_writedictionary(t_dictionary *d, const char *filename)
{
    int16_t path = 0;
    short err = prefs_folder(1, &path);
    // The folder is created if needed, and a folder error is returned before the file is touched.
    return err ? err : dictionary_write(d, filename, path);
}

t_kiv_err preferences_readdictionary(const char *filename, t_dictionary **d)
{
    int16_t path = 0;
    short err = prefs_folder(1, &path);
    return err ? err : dictionary_read(filename, path, d);
}

void preferences_addclient(t_preferences_client fn)
{
    // Null is ignored but duplicates are not filtered, so a function added twice is called twice
    // per event. A client added after start-up is not told about the restore that has already
    // happened.
    if (fn)
        s_clients.push_back(fn);
}

// ---------------------------------------------------------------- life cycle

void preferences_preload(void)
{
    // The web engine takes its port from the file.
    translation_initpreferences();
    int16_t path = 0;
    // Create is 0 here, unlike in preferences_startup, so this early look does not create the
    // folder.
    if (prefs_folder(0, &path) != 0)
        return;
    char abs[MAX_PATH_CHARS];
    std::error_code ec;
    if (path_toabsolutesystempath(path, k_filename, abs) != 0 || !std::filesystem::exists(abs, ec))
        return;
    t_dictionary *d = nullptr;
    if (dictionary_read(k_filename, path, &d) != 0 || !d)
        return;
    t_object *o = nullptr;
    t_atom_long port = 0;
    if (dictionary_getdictionary(d, ps_preferences(), &o) == 0 && o) {
        t_dictionary *values = reinterpret_cast<t_dictionary *>(o);
        t_atom a;
        if (dictionary_getatom(values, gensym("jwebremotedebuggingport"), &a) == 0 &&
            atom_gettype(&a) == A_LONG)
            port = atom_getlong(&a);
    }
    (void)port; // the web engine of this system has no remote debugging
    object_free(d);
}

void preferences_startup(void)
{
    t_object *x = kiv_globalreceiver();
    int16_t path = 0;
    if (!x || prefs_folder(1, &path) != 0)
        return;
    // A repeated start-up releases the earlier file first, because restore overwrites both
    // pointers without freeing what they held.
    if (s_restored) {
        object_free(s_restored);
        s_restored = s_restored_sub = nullptr;
    }
    ReadResult r = restore(x, k_filename, ps_preferences(), path, &s_restored, &s_restored_sub);
    // Missing and unreadable files both lead to the defaults. After a successful restore they are
    // not applied, so they cannot overwrite restored values.
    if (r.state != ReadState::restored)
        preferences_defaults();
    if (r.state == ReadState::unreadable) {
        std::string kept;
        // If no copy could be made, the unreadable file is the last one holding the user's data,
        // so preferences_savenow will skip writing it.
        s_save_blocked = !preferences_copy_aside(path, k_filename, kept);
        if (s_save_blocked)
            error("preferences: %s cannot be read (%s); using the defaults, and it will not be saved over",
                  k_filename, r.why.c_str());
        else
            error("preferences: %s cannot be read (%s); using the defaults, and keeping it as %s", k_filename,
                  r.why.c_str(), kept.c_str());
    } else if (!r.refused.empty()) {
        std::string list;
        for (const std::string &k : r.refused)
            list += (list.empty() ? "" : ", ") + k;
        error("preferences: %s: values of the wrong type kept but not used: %s", k_filename, list.c_str());
    }
    // Code 1 tells clients that the restore is done, and code 2, from preferences_savenow, that a
    // save was due. Clients are called with 1 after the defaults too, so they can rely on the
    // values being settled.
    call_clients(1, path);
    // On the first start-up the watcher is attached last, so values set by the restore, the
    // defaults or the clients do not count as changes: they neither queue a save nor remove
    // held-back entries.
    if (!s_watcher) {
        watcher_initclass();
        s_watcher = static_cast<t_object *>(watcher_new());
        if (s_watcher)
            object_attach_byptr_register(s_watcher, x, gensym("nobox"));
    }
}

void preferences_savenow(void)
{
    t_object *x = kiv_globalreceiver();
    int16_t path = 0;
    if (!x || prefs_folder(1, &path) != 0)
        return;
    if (!s_save_blocked)
        preferences_savefile(x, ps_preferences(), k_filename, path, 0);
    // Clients are called outside the test above, so code 2 also reaches them while writing is
    // blocked and is no proof that the file changed.
    call_clients(2, path);
}

void preferences_shutdown(void)
{
    // The watcher goes first, so that nothing changed during the final save can queue another one
    // on a qelem about to disappear.
    if (s_watcher) {
        object_detach_byptr(s_watcher, kiv_globalreceiver());
        object_free(s_watcher);
        s_watcher = nullptr;
    }
    // This must come before the dictionaries are freed: build_document still takes held-back
    // values and the file's other top-level entries from them.
    preferences_savenow();
    if (s_restored)
        object_free(s_restored);
    s_restored = s_restored_sub = nullptr;
    if (s_heldback)
        object_free(s_heldback);
    s_heldback = nullptr;
}

t_kiv_err preferences_getatomforkey(const char *name, t_atom *value)
{
    // Answers from the file as it was read at start-up, not from the live preferences, so later
    // changes do not show. Obsolete and refused keys can still be looked up. It returns -1 before
    // the restore, after shutdown, and when no file was restored.
    if (!s_restored_sub || !name || !value)
        return -1;
    return dictionary_getatom(s_restored_sub, gensym(name), value);
}

// ---------------------------------------------------------------- defined at run time

t_object *preferences_define(const char *name, const char *type, const char *label, const char *style,
                             const char *category, long attrflags, method getter, method setter, long flags)
{
    t_kivclass *c = preferences_class();
    t_object *x = kiv_globalreceiver();
    if (!c || !x || !name || !*name)
        return nullptr;
    t_symbol *key = gensym(name);
    t_object *attr = class_attr_get(c, key);
    // An attribute may already exist because restore made a hidden one for a saved key. It is then
    // completed in place rather than added a second time.
    if (!attr) {
        attr = attribute_new(name, gensym(type ? type : ""), attrflags, getter, setter);
        if (!attr || class_addattr(c, attr) != 0)
            return nullptr;
        preferences_addattrs(c, name, label, style, category, flags);
        return attr;
    }
    // Restored before the component loaded: hand it the saved value.
    preferences_addattrs(c, name, label, style, category, flags);
    t_attr *at = static_cast<t_attr *>(static_cast<void *>(attr));
    if (setter) {
        long n = 0;
        t_atom *v = nullptr;
        // The saved value must be read before the new getter is installed below; afterwards a read
        // would go through the component's getter and miss the restored value. An empty value is
        // not passed to the setter, so the component keeps its own.
        if (object_attr_getvalueof(x, key, &n, &v) == 0 && n > 0)
            method_as<t_attr_setter>(setter)(x, attr, n, v);
        if (v)
            sysmem_freeptr(v);
        at->set = setter;
    }
    if (getter)
        at->get = getter;
    return attr;
}

t_object *preferences_defineoption(const char *name, const char *label, const char *category,
                                   char *switch_address, method notifier, long flags)
{
    t_kivclass *c = preferences_class();
    if (!c || !name || !*name)
        return nullptr;
    t_object *attr = class_attr_get(c, gensym(name));
    if (!attr)
        return preferences_class_defineoption(c, name, label, category, switch_address, notifier, flags);
    preferences_addattrs(c, name, label, "onoff", category, flags);
    return attr;
}

/*
 * Keeps a record of the unsaved edits of open top-level patchers in a JSON file, and at a later
 * start offers them back. Changes to the client list or the data set a queue element whose turn
 * rewrites the whole file, while a document that has just become clean is written at once.
 * Recovery reads the file, restores, discards or keeps its entries, then writes it anew. All state
 * lives in the file's statics, made by kivworkspace_getglobal and freed by a quit task, so the
 * workspace argument of the public functions selects nothing. Before an abnormal end, the logs are
 * brought up to date, the file is written a last time and then frozen.
 */
#include "app/kivworkspace.h"

#include "app/app_seams.h"
#include "app/quittask.h"
#include "ui/windows/jwind_juce.h"
#include "kiv_quit.h"

#include "kiv_jwind.h"
#include "kiv_prefs.h"
#include "kiv_preferences.h"
#include "kiv_undo.h"
#include "kiv_obex.h"
#include "model/document/jpatcher_paste.h"
#include "model/document/jpatcher_workspace.h"
#include "model/patcher/patcher_seams.h"
#include "model/undo/jpatchercontroller_seams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

constexpr const char *k_file = "kivworkspace.json";
// Raised when the file's layout changes in a way an older reader would
// apply half.
constexpr t_atom_long k_version = 1;

// Holds just the object header, as the state is in the statics below; it gives the global receiver
// something to store under "workspace".
struct t_kivworkspace {
    t_object ob;
};

t_kivclass *s_class = nullptr;
t_object *s_global = nullptr;
t_dictionary *s_data = nullptr;  // "kivworkspacedata-<name>" -> dictionary
t_linklist *s_clients = nullptr; // top-level patchers, not owned
t_dictionary *s_kept = nullptr;  // entries the user kept for a later start
t_qelem *s_save = nullptr;
// A depth rather than a flag, so that restores may nest.
long s_restoring = 0;
// Reported beside the count; nothing sets it.
long s_restoringflag = 0;
bool s_mightquit = false;
bool s_frozen = false; // kept for recovery: the file is not written again
int16_t s_folder = 0;

// The workspace file and the edit logs are the user's own: two users, or
// two homes, never offer each other's edits back.
int16_t workspace_folder()
{
    // Zero means not found yet. A failure is not remembered, so the next call tries again.
    if (s_folder)
        return s_folder;
    int16_t prefs = 0, folder = 0, logs = 0;
    if (preferences_path(nullptr, 1, &prefs) != 0 || preferences_subpath("Workspace", prefs, 1, &folder) != 0)
        return 0;
    // Done once, on the first success. A missing log folder does not fail the call: the workspace
    // file can still be written.
    if (preferences_subpath("EditorLogs", folder, 1, &logs) == 0)
        jpatchercontroller_seteditorlogspath(logs);
    s_folder = folder;
    return s_folder;
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The prefix takes 17 of the 127 usable characters, leaving 110 for the name; a longer name is cut
// there. A null name gives the bare prefix.
t_symbol *data_key(t_symbol *name)
{
    char key[128];
    std::snprintf(key, sizeof key, "kivworkspacedata-%s", name ? name->name : "");
    return sym(key);
}

void save_later()
{
    // Setting an element that is already set adds no second turn, so a burst of changes costs one
    // write. Once free_global has run, this does nothing.
    if (s_save)
        qelem_set(s_save);
}

void do_save(t_object *)
{
    kivworkspace_write(s_global);
}

void free_global(void *)
{
    // The queue element goes first, so that no pending save can run on the objects freed below.
    // Each static is then set to null, which is what the other functions test before they use it.
    if (s_save)
        qelem_free(s_save);
    s_save = nullptr;
    for (t_object **o : {reinterpret_cast<t_object **>(&s_data), reinterpret_cast<t_object **>(&s_kept)})
        if (*o) {
            object_free(*o);
            *o = nullptr;
        }
    if (s_clients) {
        object_free(s_clients);
        s_clients = nullptr;
    }
    // Chucking takes the object out of the receiver without freeing it. It comes before the free
    // so that the receiver is not left holding a dead pointer.
    if (t_object *kiv = kiv_globalreceiver(); kiv && s_global)
        object_obex_chuck(kiv, sym("workspace"));
    if (s_global)
        object_free(s_global);
    s_global = nullptr;
}

// The entries of an atom list of dictionaries, as the file holds them.
std::vector<t_dictionary *> entries_of(t_dictionary *d, const char *key)
{
    // The pointers are borrowed from d and hold only while d lives; a caller that needs an entry
    // longer must clone it. Atoms that are not dictionaries are passed over, and a missing key
    // gives an empty list.
    std::vector<t_dictionary *> out;
    long n = 0;
    t_atom *av = nullptr;
    if (!d || dictionary_getatoms(d, sym(key), &n, &av) != 0)
        return out;
    for (long i = 0; i < n; i++)
        if (atom_gettype(av + i) == A_OBJ && atom_getobj(av + i) &&
            object_classname(atom_getobj(av + i)) == sym("dictionary"))
            out.push_back(static_cast<t_dictionary *>(atom_getobj(av + i)));
    return out;
}

// Moves the file aside so that it is neither applied nor lost.
void set_aside(int16_t folder, const char *why)
{
    char from[MAX_PATH_CHARS] = {0};
    if (path_toabsolutesystempath(folder, k_file, from) != 0)
        return;
    // One set-aside file is kept: an earlier one is removed to make room. Left in place, the
    // unreadable file would be overwritten by the next kivworkspace_write.
    const std::string to = std::string(from) + ".setaside";
    std::remove(to.c_str());
    if (std::rename(from, to.c_str()) == 0)
        object_error(nullptr, "crash recovery: %s; it was set aside as %s", why, to.c_str());
    else
        object_error(nullptr, "crash recovery: %s", why);
}

long ask(long count)
{
    char text[200];
    std::snprintf(
        text, sizeof text,
        "Restore the unsaved changes of %ld %s? Restored documents open with their changes, not yet "
        "saved.",
        count, count == 1 ? "document" : "documents");
    // With no windows nobody can answer, so the edits are kept rather than dropped.
    if (!appseam_haswindows())
        return KIVWORKSPACE_LATER;
    // Any result other than the first or third button counts as later, so dismissing the dialog
    // never discards edits.
    const short a = advise_explain("Kiv did not quit normally", text, "Restore", "Not Now", "Discard");
    // 1: first button (Return); 3: the second, or Escape; 2: the third.
    return a == 1 ? KIVWORKSPACE_RESTORE : a == 2 ? KIVWORKSPACE_DISCARD : KIVWORKSPACE_LATER;
}

t_object *find_window_by_title(t_symbol *title)
{
    t_jpatcher_find_title f{title, nullptr};
    // The callback sets f.patcher on a match, which ends the loop: the first window in order wins.
    for (long i = 0; i < jwind_getcount() && !f.patcher; i++)
        jpatcher_find_title_cb(jwind_getat(i), &f);
    return f.patcher;
}

// These wrappers supply the workspace object, so the patcher code they are handed to need not know
// of it. The first call through one of them also creates the workspace.
void seam_addclient(t_object *p)
{
    kivworkspace_addclient(kivworkspace_getglobal(), p);
}
void seam_removeclient(t_object *p)
{
    kivworkspace_removeclient(kivworkspace_getglobal(), p);
}
long seam_hasclient(t_object *p)
{
    return kivworkspace_hasclient(kivworkspace_getglobal(), p);
}
void seam_notifychange(t_object *p)
{
    kivworkspace_notifychange(kivworkspace_getglobal(), p);
}
void seam_adddata(t_symbol *name, t_object *d)
{
    kivworkspace_adddata(kivworkspace_getglobal(), name, d);
}

} // namespace

t_object *kivworkspace_getglobal(void)
{
    if (s_global)
        return s_global;
    // free_global leaves s_class alone, so a call after it makes a new object without registering
    // the class again.
    if (!s_class) {
        s_class = class_new("kivworkspace", nullptr, nullptr, sizeof(t_kivworkspace), nullptr, 0);
        class_register(sym("nobox"), s_class);
    }
    s_global = static_cast<t_object *>(object_alloc(s_class));
    s_data = dictionary_new();
    s_kept = dictionary_new();
    s_clients = linklist_new();
    // By reference, so freeing the list leaves the patchers alive.
    if (s_clients)
        linklist_flags(s_clients, CONTAINER_FLAG_REF);
    s_save = qelem_new(nullptr, reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(do_save)));
    quittask_install(reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(free_global)), nullptr);
    workspace_folder();
    // Found by anyone who holds the global receiver; the quit task frees it.
    if (t_object *kiv = kiv_globalreceiver())
        object_obex_storeflags(kiv, sym("workspace"), s_global, CONTAINER_FLAG_REF);
    return s_global;
}

t_kiv_err kivworkspace_adddata(t_object *, t_symbol *name, t_object *dictionary)
{
    kivworkspace_getglobal();
    if (!s_data || !name || !dictionary)
        return -2;
    // The old entry is deleted first, so a name holds one dictionary at a time.
    dictionary_deleteentry(s_data, data_key(name));
    const t_kiv_err err = dictionary_appenddictionary(s_data, data_key(name), dictionary);
    save_later();
    return err;
}

t_kiv_err kivworkspace_getdata(t_object *, t_symbol *name, t_object **dictionary)
{
    // An unknown name is no error: the result is 0 with a null dictionary, so callers must test
    // the pointer and not just the return value.
    if (!dictionary)
        return -1;
    *dictionary = nullptr;
    if (!s_data || !name)
        return 0;
    dictionary_getdictionary(s_data, data_key(name), dictionary);
    return 0;
}

void kivworkspace_removedata(t_object *, t_symbol *name)
{
    if (s_data && name) {
        dictionary_deleteentry(s_data, data_key(name));
        save_later();
    }
}

void kivworkspace_set_inside_restore(t_object *, long flag)
{
    // Calls come in pairs: after 1, 1, 0 the depth is 1 and a restore is still under way. The
    // floor at zero keeps a stray closing call from cancelling out the next opening one.
    s_restoring += flag ? 1 : -1;
    if (s_restoring < 0)
        s_restoring = 0;
}

long kivworkspace_inside_restore(t_object *, long *flag)
{
    if (flag)
        *flag = s_restoringflag;
    return s_restoring > 0 ? 1 : 0;
}

t_kiv_err kivworkspace_addclient(t_object *, t_object *client)
{
    kivworkspace_getglobal();
    if (!client || !s_clients)
        return -2;
    // A negative index means not in the list. Adding a patcher twice leaves one entry, so it is
    // recorded once in the file.
    if (linklist_objptr2index(s_clients, client) < 0)
        linklist_append(s_clients, client);
    save_later();
    return 0;
}

void kivworkspace_removeclient(t_object *, t_object *client)
{
    if (!s_clients || !client)
        return;
    const long i = linklist_objptr2index(s_clients, client);
    if (i >= 0) {
        // Chucked, not deleted: the patcher belongs to others. The next write then leaves out its
        // record.
        linklist_chuckindex(s_clients, i);
        save_later();
    }
}

void kivworkspace_removeclient_sync(t_object *w, t_object *client)
{
    kivworkspace_removeclient(w, client);
}

long kivworkspace_hasclient(t_object *, t_object *client)
{
    return s_clients && client && linklist_objptr2index(s_clients, client) >= 0 ? 1 : 0;
}

void kivworkspace_notifychange(t_object *w, t_object *p)
{
    // A document that is clean now was just saved (or undone back to its
    // file): its record is written at once, because a crash before the
    // queue's next turn would offer its saved edits back, to be replayed
    // onto the file that already holds them. Not while a restore opens its
    // documents: they are clean for a moment before their edits come back,
    // and the record they came from must stand until then.
    if (p && s_save && s_restoring == 0 && !jpatcher_getdirty(p)) {
        // The write below covers whatever was pending, so the queued turn is cancelled.
        qelem_unset(s_save);
        kivworkspace_write(w);
        return;
    }
    save_later();
}

void kivworkspace_notifymightquit(t_object *)
{
    s_mightquit = true;
}

void kivworkspace_notifywillquit(t_object *w)
{
    s_mightquit = false;
    // The windows are closed by now: what is written holds no edits of
    // theirs, only what the user kept for a later start.
    kivworkspace_write(w);
}

void kivworkspace_notifyquitcancelled(t_object *)
{
    s_mightquit = false;
}

t_kiv_err kivworkspace_write(t_object *)
{
    // Frozen counts as success: the file already holds the state that kivworkspace_keepforrecovery
    // wrote, and later changes must not replace it.
    if (s_frozen)
        return 0;
    const int16_t folder = workspace_folder();
    // The client list is null before the workspace is made and after the quit task has freed it.
    // Writing then would replace the record with an empty one.
    if (!folder || !s_clients)
        return -1;
    t_dictionary *d = dictionary_new();
    if (!d)
        return -4;
    dictionary_appendlong(d, sym("version"), k_version);
    std::vector<t_atom> entries;
    for (long i = 0; i < linklist_getsize(s_clients); i++) {
        auto *p = static_cast<t_object *>(linklist_getindex(s_clients, i));
        if (!p || object_isnogood(p))
            continue;
        t_dictionary *e = dictionary_new();
        if (!e)
            continue;
        // The patcher fills in its own entry. One left without keys has nothing to recover and is
        // dropped below; the keys are fetched just for their count.
        object_method(p, sym("getkivworkspacedata"), e);
        long n = 0;
        t_symbol **keys = nullptr;
        dictionary_getkeys(e, &n, &keys);
        if (keys)
            dictionary_freekeys(e, n, keys);
        if (n == 0) {
            object_free(e);
            continue;
        }
        t_atom a;
        atom_setobj(&a, e);
        entries.push_back(a);
    }
    dictionary_appendatoms(d, sym("patchers"), long(entries.size()), entries.data());
    std::vector<t_atom> kept;
    // Cloned because d is freed at the end of this function, while s_kept must last for the writes
    // that follow.
    for (t_dictionary *k : entries_of(s_kept, "patchers")) {
        t_dictionary *c = dictionary_new();
        if (c && dictionary_clone_to_existing(k, c) == 0) {
            t_atom a;
            atom_setobj(&a, c);
            kept.push_back(a);
        } else if (c) {
            object_free(c);
        }
    }
    dictionary_appendatoms(d, sym("kept"), long(kept.size()), kept.data());
    t_kiv_err err = dictionary_write(d, k_file, folder);
    if (err)
        object_error(nullptr,
                     "crash recovery: cannot write %s (error %d); unsaved edits may not be recoverable",
                     k_file, int(err));
    object_free(d);
    return err;
}

// Returns how many documents were reopened. An answer of 0 asks the user, and any other value is
// taken as the choice, without a dialog. For example, with three entries of which two have edits,
// "Not Now" cleans up the third, puts two into s_kept and returns 0; the write at the end stores
// those two under "kept", where the next start finds them.
long kivworkspace_recover(long answer)
{
    kivworkspace_getglobal();
    const int16_t folder = workspace_folder();
    if (!folder || !path_exists(folder, k_file))
        return 0;
    t_dictionary *d = nullptr;
    if (dictionary_read(k_file, folder, &d) != 0 || !d) {
        set_aside(folder, "the workspace file cannot be read");
        return 0;
    }
    t_atom_long version = 0;
    // A file without a version leaves this at 0, and is set aside like one with a different
    // number.
    dictionary_getlong(d, sym("version"), &version);
    if (version != k_version) {
        object_free(d);
        set_aside(folder, "the workspace file was written by another version of Kiv");
        return 0;
    }
    // Entries kept at earlier starts join those of the last session, so one answer covers both.
    std::vector<t_dictionary *> all = entries_of(d, "patchers");
    for (t_dictionary *k : entries_of(d, "kept"))
        all.push_back(k);
    // A log of a document with nothing unsaved holds only its undo history:
    // it goes, whatever the answer.
    long withedits = 0;
    for (t_dictionary *e : all) {
        if (jpatcher_workspace_hasedits(e))
            withedits++;
        else
            jpatcher_cleanupoldworkspace(e);
    }
    long reopened = 0;
    if (withedits > 0) {
        if (!answer)
            answer = ask(withedits);
        if (answer == KIVWORKSPACE_RESTORE) {
            // While this is set, kivworkspace_notifychange does not write at once for a clean
            // document. The file being restored from thus survives until the edits are back.
            kivworkspace_set_inside_restore(s_global, 1);
            for (t_dictionary *e : all)
                if (jpatcher_workspace_hasedits(e) && jpatcher_dorestorefromkivworkspace(e))
                    reopened++;
            kivworkspace_set_inside_restore(s_global, 0);
        } else if (answer == KIVWORKSPACE_DISCARD) {
            for (t_dictionary *e : all)
                if (jpatcher_workspace_hasedits(e))
                    jpatcher_cleanupoldworkspace(e);
        } else {
            // Kept: the entries ride along in every file written until a
            // start restores or discards them.
            std::vector<t_atom> keep;
            for (t_dictionary *e : all) {
                // Entries without edits were cleaned up above and get no clone. The others are
                // copied because d is freed below.
                t_dictionary *c = jpatcher_workspace_hasedits(e) ? dictionary_new() : nullptr;
                if (c && dictionary_clone_to_existing(e, c) == 0) {
                    t_atom a;
                    atom_setobj(&a, c);
                    keep.push_back(a);
                } else if (c) {
                    object_free(c);
                }
            }
            // The new list replaces the old one. Nothing is lost by that, as entries kept in the
            // file are already part of all.
            dictionary_deleteentry(s_kept, sym("patchers"));
            dictionary_appendatoms(s_kept, sym("patchers"), long(keep.size()), keep.data());
            object_post(nullptr, "crash recovery: the unsaved changes of %ld %s are kept for a later start",
                        withedits, withedits == 1 ? "document" : "documents");
        }
    }
    object_free(d);
    // Replaces the file just read, so that entries restored or discarded are not offered again at
    // the next start.
    kivworkspace_write(s_global);
    return reopened;
}

namespace
{

// A text window's unsaved text has no edit log: at a signal it is written
// whole into the workspace's "Unsaved Texts" folder, said in the console,
// and the window may close.
long keep_text(t_object *window, void *)
{
    // Patcher windows are left out, as their edits are in the logs that
    // kivworkspace_keepforrecovery brings up to date.
    if (wind_patcherof(window))
        return 0;
    // The text belongs to the window's owner. One that cannot hand out its text, or has no unsaved
    // changes, is skipped.
    t_object *owner = object_attr_getobj(window, sym("assoc"));
    if (!owner || !zgetfn(owner, sym("gettext")) || !object_attr_getlong(owner, sym("dirty")))
        return 0;
    int16_t folder = 0, texts = 0;
    char where[MAX_PATH_CHARS] = "";
    if (!(folder = workspace_folder()) || preferences_subpath("Unsaved Texts", folder, 1, &texts) != 0 ||
        path_toabsolutesystempath(texts, "", where) != 0)
        return 0;
    std::string name = jwind_gettitle(window).toStdString();
    if (name.empty())
        name = "Untitled";
    // The title becomes a file name, so path separators and the like are replaced: "a/b:c" becomes
    // "a_b_c". The time stamp added below uses dots for the same reason.
    for (char &c : name)
        if (c == '/' || c == ':' || c == '\\' || c == '*')
            c = '_';
    char stamp[64];
    const std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, " (unsaved %Y-%m-%d %H.%M.%S)", std::localtime(&now));
    const std::string file = std::string(where) + "/" + name + stamp + ".txt";
    char *text = nullptr;
    object_method(owner, sym("gettext"), &text);
    // The user's words, closed to others as the rest of the workspace.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    // A write may take part of the text: of 1000 bytes, 600 may go first, and the next turn sends
    // the other 400 from text + 600. An interrupted call is repeated, while another error or a
    // zero result ends the loop as a failure. A null text has size 0 and leaves an empty file.
    for (size_t done = 0, size = text ? std::strlen(text) : 0; ok && done < size;) {
        const ssize_t n = ::write(fd, text + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += ok ? size_t(n) : 0;
    }
    // Some write errors show up only at closing, so a failed close counts as a text not kept.
    if (fd >= 0 && ::close(fd) != 0)
        ok = false;
    if (text)
        sysmem_freeptr(text);
    if (!ok) {
        post("Kiv: the unsaved text of \"%s\" could not be kept in %s", name.c_str(), file.c_str());
        return 0;
    }
    post("Kiv: the unsaved text of \"%s\" was kept in %s", name.c_str(), file.c_str());
    // Cleared only once the text is on disk; on failure the owner stays dirty.
    object_attr_setlong(owner, sym("dirty"), 0);
    return 0;
}

} // namespace

void kivworkspace_keepforrecovery(void)
{
    // Runs before the test for frozen, so a second call still keeps texts that have become dirty
    // since the first.
    wind_iterate(keep_text, nullptr);
    if (s_frozen || !s_clients)
        return;
    for (long i = 0; i < linklist_getsize(s_clients); i++) {
        auto *p = static_cast<t_object *>(linklist_getindex(s_clients, i));
        auto *c = p ? reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(p)) : nullptr;
        // The logs are updated before the file is written, so that the record does not run ahead
        // of the edits it stands for. The class is checked because the controller pointer was cast
        // without knowing its type.
        if (c && object_classname(c) == sym("jpatchercontroller") && c->undomanager)
            undomanager_doupdatelogfile(c->undomanager);
    }
    kivworkspace_write(s_global);
    // Set after the write, which would otherwise return without writing. From here on, patchers
    // that close and leave the client list can no longer remove their records from the file.
    s_frozen = true;
    jpatchercontroller_setkeeplogs(1);
}

void kivworkspace_fill_seams(void)
{
    // Static because the setter is given its address: the table must outlive this call.
    static const t_patcher_app_services s_app = [] {
        t_patcher_app_services s{};
        s.quittask_install = [](void (*fn)(void *), void *arg) {
            quittask_install(reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn)), arg);
        };
        s.workspace_addclient = seam_addclient;
        s.workspace_removeclient = seam_removeclient;
        return s;
    }();
    patcher_app_services_set(&s_app);
    // Filled by position, so the order here must follow the order of the struct's members.
    static const t_jpatcher_workspace_services s_ws = {
        seam_hasclient,          seam_notifychange,          seam_adddata,
        jwind_getuntitledprefix, jwind_setuntitlednum_inuse, find_window_by_title,
    };
    jpatcher_workspace_services_set(&s_ws);
}

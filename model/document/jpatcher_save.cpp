// Saving a patcher to a file, and what it reports of its file: the file
// type, the full path and the folder. Around the write the patcher's
// identity (file name, folder, dirty state) and the watch on its file are
// kept in step; the write goes to a temporary file beside the target that
// replaces the old file only once the text is complete, so a failed save
// leaves the old file whole and the patcher as it was.
//
// Device files of the host application ("okvd") and the kivtilde plug-in
// are dormant branches on this platform (kernel/platform/README.md): no project
// here freezes a device.

#include "model/document/jpatcher_files_internal.h"
#include "model/patcher/jpatcher_lifecycle.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_traverse.h"
#include "model/patcher/patcher_seams.h"

#include "kiv_filewatcher.h"
#include "model/patcher/jpatcher_script.h"
#include "kiv_jpatcher_api.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace jpfiles;

namespace
{

// Also the type given to a new file when jpatcher_filetype yields 0, so a patcher whose namespace
// has no type of its own can still be written.
constexpr t_fourcc k_json = KIV_FOURCC('J', 'S', 'O', 'N');
constexpr t_fourcc k_okvd = KIV_FOURCC('o', 'k', 'v', 'd');
constexpr t_fourcc k_snippet = KIV_FOURCC('k', 'S', 'n', 'p');

// A file name of the folder, never a path: no separator, not "." or "..",
// so a save never lands outside the folder it was asked for.
bool plain_file_name(const char *name)
{
    // The length test leaves room for the terminator in a buffer of MAX_FILENAME_CHARS.
    if (!name || !*name || std::strlen(name) >= MAX_FILENAME_CHARS)
        return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    // The colon is refused along with both slashes, so "sub/a", "sub\a" and "vol:a" all fail,
    // while "a..b" passes because only the exact names "." and ".." are special.
    return std::strpbrk(name, "/\\:") == nullptr;
}

// Gives the empty symbol on failure, never null, so callers can test the result with nonempty
// alone. An empty or null name asks for the folder itself.
t_symbol *fullpath_of(int16_t path, const char *name)
{
    char text[MAX_PATH_CHARS];
    text[0] = 0;
    if (path_topotentialname(path, name ? name : "", text, 0) != 0)
        text[0] = 0;
    return sym(text);
}

// Callback for jpatcher_files_eachpatcher. The undo serial is an integer kept in a pointer-typed
// field: cleanserial must never be dereferenced or freed as an object.
void mark_clean(t_object *patcher, void *)
{
    t_jpatcher *x = jp(patcher);
    x->cleanserial = reinterpret_cast<t_object *>(intptr_t(patcherseam_controller_topserial(x->controller)));
}

// The patcher and every subpatcher saved inside its file are clean now.
void clear_dirty(t_object *patcher)
{
    // Read before the marks move: afterwards the old state is gone, and jpatcher_updatedirty would
    // not be called for a patcher that had just turned clean.
    const long was = jpatcher_getdirty(patcher);
    jpatcher_files_eachpatcher(patcher, mark_clean, nullptr, true);
    // The dirty attribute's setter leaves the state to the undo position.
    jpatcher_set_dirty(patcher, 0);
    if (was)
        jpatcher_updatedirty(patcher);
    // The crash-recovery record learns of the save before anything else
    // can happen: until then it offers the saved edits back.
    if (zgetfn(patcher, gensym("notifykivworkspacechange")))
        object_method(patcher, gensym("notifykivworkspacechange"));
}

// Folder number and file name as one symbol: path -3 and "demo" give "-3-demo". Symbols are unique
// per text, so jpatcher_watch_set compares two keys by pointer.
t_symbol *watch_key(int16_t path, const char *name)
{
    char key[768];
    std::snprintf(key, sizeof key, "%ld-%s", long(path), name ? name : "");
    return sym(key);
}

// The message form of jpatcher_saveto: the error goes out through the last argument, which may be
// null, and path is narrowed to the 16 bits a folder number has.
void m_saveto(t_object *p, t_object *view, const char *name, t_atom_long path, t_atom_long flags,
              t_atom_long *out)
{
    const t_kiv_err err = jpatcher_saveto(p, view, name, int16_t(path), long(flags));
    if (out)
        *out = err;
}

t_atom_long m_savetohandle(t_object *p, char ***out)
{
    if (!out)
        return 0;
    *out = nullptr;
    return jpatcher_savetohandle(p, out);
}

t_symbol *m_getfiletype(t_object *p)
{
    return jpatcher_getfiletype(p);
}

// The patcher's saving view and save path are set only during a save.
struct t_save_scope {
    t_jpatcher *x;
    // Runs on each return of jpatcher_saveto, so an error in the middle of a save leaves no view
    // or folder behind for the next one.
    ~t_save_scope()
    {
        x->savetarget = nullptr;
        x->savepath = 0;
    }
};

} // namespace

// ---------------------------------------------------------------- the file watch

void jpatcher_watch_free(t_jpatcher *x)
{
    if (!x)
        return;
    if (x->filewatcher)
        object_free(x->filewatcher);
    x->filewatcher = nullptr;
    // Both entries must go with the client. A leftover "##watching##" of 1 would make
    // jpatcher_watch_start take the next client for one already running and never start it.
    object_obex_chuck(x, sym("##watchkey##"));
    object_obex_chuck(x, sym("##watching##"));
}

// Leaves the patcher with a client for exactly this file, or with none. It does not start the
// client: that takes a later jpatcher_watch_start.
void jpatcher_watch_set(t_jpatcher *x, int16_t path, const char *name)
{
    if (!x)
        return;
    t_symbol *key = watch_key(path, name);
    t_symbol *old = nullptr;
    // A client whose key is missing or names another file is dropped; one with the same key is
    // kept, running or not.
    if (x->filewatcher && (object_obex_lookupsym(x, sym("##watchkey##"), &old) != 0 || old != key))
        jpatcher_watch_free(x);
    // A client still here matches the key, so nothing is left to do. Only negative folder numbers
    // are watched, the same ones jpatcher_getfilepath resolves directly to a path.
    if (x->filewatcher || path >= 0 || !name || !*name)
        return;
    // One watch per file, shared with every other patcher showing it.
    x->filewatcher = filewatcherclient_new(self(x), path, name);
    if (x->filewatcher)
        object_obex_storesym(x, sym("##watchkey##"), key);
}

void jpatcher_watch_start(t_jpatcher *x)
{
    t_atom_long on = 0;
    if (!x || !x->filewatcher || (object_obex_lookuplong(x, sym("##watching##"), &on) == 0 && on))
        return;
    // The flag is stored only after a successful start, so a failed start can be tried again by
    // calling this once more.
    if (filewatcherclient_start(x->filewatcher) == 0)
        object_obex_storelong(x, sym("##watching##"), 1);
}

// Gives 1 only when it stopped a running watch, which tells jpatcher_saveto to start it again. The
// client and its key stay in place for that.
long jpatcher_watch_stop(t_jpatcher *x)
{
    t_atom_long on = 0;
    if (!x || !x->filewatcher || object_obex_lookuplong(x, sym("##watching##"), &on) != 0 || !on)
        return 0;
    filewatcherclient_stop(x->filewatcher);
    object_obex_storelong(x, sym("##watching##"), 0);
    return 1;
}

// ---------------------------------------------------------------- file type and paths

t_symbol *jpatcher_getfiletype(t_object *patcher)
{
    if (!patcher)
        return sym("");
    t_jpatcher *x = jp(patcher);
    // The order of the cases matters: device content wins over snippet information, and both win
    // over the class namespace.
    if (jpatcher_holdsokvd(patcher))
        return sym("okvd");
    if (x->snippetinfo)
        return sym("kSnp");
    t_symbol *ns = nonempty(x->classnamespace) ? x->classnamespace : sym("box");
    if (ns == sym("box"))
        return sym("JSON");
    // An associated object that answers has the last word: a code of 0 means no type, and the name
    // is not then used to derive one.
    if (x->assoc && zgetfn(x->assoc, sym("getpatcherfiletype"))) {
        t_fourcc code = 0;
        object_method(x->assoc, sym("getpatcherfiletype"), &code);
        if (!code)
            return sym("");
        t_symbol *s = nullptr;
        fileformat_filetypetosym(code, &s);
        return s ? s : sym("");
    }
    // abc.x gives xABC.
    const char *n = ns->name;
    // The type's first letter is the fifth character of the namespace, so "abc.x" is just long
    // enough and "abc." gives no type.
    if (std::strlen(n) < 5)
        return sym("");
    // The casts keep toupper defined for characters outside ASCII, which may be negative as plain
    // char.
    char t[5] = {n[4], char(std::toupper((unsigned char)n[0])), char(std::toupper((unsigned char)n[1])),
                 char(std::toupper((unsigned char)n[2])), 0};
    return sym(t);
}

// The type as a four-character code; it stays 0 when jpatcher_getfiletype gives the empty symbol.
t_fourcc jpatcher_filetype(t_object *patcher)
{
    t_fourcc type = 0;
    t_symbol *s = jpatcher_getfiletype(patcher);
    if (nonempty(s))
        fileformat_symtofiletype(s, &type);
    return type;
}

t_symbol *jpatcher_getfilepath(t_object *patcher)
{
    if (!patcher)
        return sym("");
    t_jpatcher *x = jp(patcher);
    const int16_t path = int16_t(x->path);
    t_symbol *result = sym("");
    // The sign of the folder number decides: negative is a folder on disk, 0 is no file yet, and
    // positive means the patcher came out of a container, whose location must be found another
    // way.
    if (path < 0) {
        result = fullpath_of(path, nonempty(x->filename) ? x->filename->name : "");
    } else if (path > 0 && (jpatcher_filetype(patcher) == k_okvd || jpatcher_is_in_kivtilde(patcher))) {
        t_atom_long vol = 0;
        t_symbol *file = nullptr;
        // Both the folder and the name must be stored; with either missing, the fallback below
        // applies.
        if (object_obex_lookuplong(patcher, sym("###pluginvol###"), &vol) == 0 &&
            object_obex_lookupsym(patcher, sym("###pluginfilename###"), &file) == 0 && file)
            result = fullpath_of(int16_t(vol), file->name);
    }
    // The fallback is the bare file name, so a nonempty result is not necessarily a full path.
    if (!nonempty(result) && nonempty(x->filename))
        result = x->filename;
    return result;
}

t_symbol *jpatcher_getpathname(t_object *patcher)
{
    if (!patcher)
        return sym("");
    t_jpatcher *x = jp(patcher);
    const int16_t path = int16_t(x->path);
    if (path < 0)
        return fullpath_of(path, "");
    if (path == 0)
        return sym("");
    // For a device the stored folder is the only source: when it is missing the answer is empty,
    // without asking the collective.
    if (jpatcher_filetype(patcher) == k_okvd || jpatcher_is_in_kivtilde(patcher)) {
        t_atom_long vol = 0;
        if (object_obex_lookuplong(patcher, sym("###pluginvol###"), &vol) != 0)
            return sym("");
        return fullpath_of(int16_t(vol), "");
    }
    if (!x->collective)
        return sym("");
    t_atom_long collpath = 0;
    // The folder number comes back in the pointer-sized return value of object_method, hence the
    // cast through intptr_t.
    if (zgetfn(x->collective, sym("getpath")))
        collpath = t_atom_long(reinterpret_cast<intptr_t>(object_method(x->collective, sym("getpath"))));
    return collpath ? fullpath_of(int16_t(collpath), "") : sym("");
}

// ---------------------------------------------------------------- devices and projects

void jpatcher_parentpatcher_changed(t_object *patcher, t_object *obj)
{
    if (!patcher)
        return;
    t_jpatcher *x = jp(patcher);
    // The patcher's own folder stands unless its collective can name the one it came from. The
    // number is stored before obj is told, so its handler can already read the new "vol".
    t_atom_long vol = x->path;
    if (x->collective && zgetfn(x->collective, sym("getvol")))
        vol = t_atom_long(reinterpret_cast<intptr_t>(object_method(x->collective, sym("getvol"))));
    object_obex_storelong(patcher, sym("vol"), vol);
    if (obj)
        object_method(obj, sym("parentpatcher_changed"), patcher);
}

void jpatcher_unfreeze(t_object *patcher)
{
    if (!patcher)
        return;
    t_jpatcher *x = jp(patcher);
    t_object *project = jpatcher_getproject(patcher);
    if (!x->collective || !project)
        return;
    // Begin and end must stay paired: a return added between them would leave the project's event
    // context open.
    eventcontext_begin(0, 0, nullptr, project);
    if (zgetfn(x->collective, sym("unfreezedevice")))
        object_method(x->collective, sym("unfreezedevice"), patcher, project);
    // Called after the unfreeze because it reads the patcher's collective afresh, and called even
    // when the collective has no "unfreezedevice" method.
    jpatcher_parentpatcher_changed(patcher, project);
    eventcontext_end();
}

void jpatcher_dopupdate(t_symbol *classname)
{
    if (!classname || !s_patcherid_to_patcher)
        return;
    loader_startrecursecheck();
    t_atom_long count = 0;
    t_symbol **keys = nullptr;
    if (hashtab_getkeys(s_patcherid_to_patcher, &count, &keys) != 0)
        return;
    // The walk uses a copy of the ids, since updating patchers can change the table. Patchers
    // registered during the walk are not visited.
    std::vector<t_symbol *> ids(keys, keys + count);
    sysmem_freeptr(keys);
    // A rebuilt abstraction frees patchers: each is looked up again first.
    for (t_symbol *id : ids)
        if (t_jpatcher *p = jpatcher_frompatcherid(id))
            jpatcher_classupdate(self(p), classname);
}

// ---------------------------------------------------------------- saving

void jpatcher_markclean(t_object *patcher)
{
    if (patcher && is_patcher(patcher))
        clear_dirty(patcher);
}

// On 0 the caller owns the text and releases it with sysmem_freehandle; on any failure *handle
// stays null.
t_kiv_err jpatcher_savetohandle(t_object *patcher, char ***handle)
{
    if (!patcher || !handle)
        return -1;
    *handle = nullptr;
    if (!zgetfn(patcher, sym("appendtodictionary")))
        return -1;
    t_dictionary *d = dictionary_new();
    if (!d)
        return -1;
    object_method(patcher, sym("appendtodictionary"), d);
    // The message returns no error that is checked here, so success is judged by whether the
    // "patcher" entry was added.
    t_kiv_err err = dictionary_hasentry(d, sym("patcher")) ? 0 : -1;
    t_jsonwriter *w = err ? nullptr : jsonwriter_new();
    if (!err && !w)
        err = -1;
    if (!err)
        err = jsonwriter_writedictionary(w, d);
    t_handle text = nullptr;
    if (!err)
        err = jsonwriter_getoutput(w, &text);
    if (!err && text) {
        // Detached before the writer is freed below, which would otherwise take the text with it.
        jsonwriter_detachoutput(w, 1);
        *handle = text;
    } else {
        // Success without text counts as failure too, so the caller never sees 0 with a null
        // handle.
        err = -1;
    }
    if (w)
        object_free(w);
    object_free(d);
    return err;
}

// Works in three stages: build the complete contents in memory, write them, and only after a
// successful write change the patcher's name, clean state and stored entries. Returns 0 or the
// first error.
t_kiv_err jpatcher_saveto(t_object *patcher, t_object *view, const char *name, int16_t path, long flags)
{
    if (!patcher || !is_patcher(patcher))
        return -1;
    t_object *P = patcher;
    jp(P)->savetarget = nullptr;
    if (flags & 1) {
        // With flag 1 the save climbs to the patcher that owns a file. With folder numbers 0, 0
        // and -5 from the inside out, the third is saved; if none has one, the climb ends at the
        // outermost patcher.
        while (!jp(P)->path && jp(P)->box) {
            t_object *up = jbox_get_patcher(jp(P)->box);
            if (!is_patcher(up) || up == P)
                break;
            P = up;
        }
    } else {
        jp(P)->savetarget = view;
    }
    t_jpatcher *x = jp(P);
    // Declared after the climb, so that it resets the patcher actually being saved and not the one
    // passed in.
    t_save_scope scope{x};

    // A saver object gets the first chance. If it reports the save done, nothing below runs, so
    // the name, clean state and watch are not touched here; otherwise the ordinary save goes on.
    if (x->saver) {
        char **text = nullptr;
        t_atom_long saved = 0;
        object_method(x->saver, sym("goandsave"), P, &text, &saved);
        if (text)
            sysmem_freehandle(text);
        if (saved)
            return 0;
    }
    if (!plain_file_name(name)) {
        object_error(P, "jpatcher_saveto: %s is not a file name", name ? name : "(null)");
        return -1;
    }
    // True when the target is the file the patcher already belongs to. A patcher with folder 0 is
    // never the same, whatever its name.
    const bool same = nonempty(x->filename) && x->path && int16_t(x->path) == path &&
                      std::strcmp(x->filename->name, name) == 0;
    const t_fourcc type = jpatcher_filetype(P);

    // Set only while the device is frozen; the error return inside relies on the scope object to
    // clear it.
    x->savepath = path;
    char **devicebytes = nullptr;
    if (type == k_okvd && obex_get(P, "frozen")) {
        t_object *project = jpatcher_getproject(P);
        post("freezing device...");
        const intptr_t r = project ? reinterpret_cast<intptr_t>(object_method(
                                         project, sym("buildtohandle"), &devicebytes, (void *)1, nullptr))
                                   : -1;
        // The buffer may be filled even when the build fails, so it is freed here. A missing
        // project counts as a failed build.
        if (r) {
            if (devicebytes)
                sysmem_freehandle(devicebytes);
            return t_kiv_err(r);
        }
        post("freeze complete");
    }
    x->savepath = 0;

    // Snapshots name the document they belong to: a new name is written
    // into them before the document's text is made.
    if (!same && type != k_snippet)
        patcherseam_snapshot_rewriteorigin(P, sym(name));

    // The document first: without text the old file stays untouched.
    char **text = nullptr;
    if (type != k_okvd && jpatcher_savetohandle(P, &text) != 0) {
        object_error(P, "jpatcher_saveto: error %d writing %s", -1, name);
        return -1;
    }
    // A device that was not frozen has no bytes to write, and stops here before its file is
    // touched.
    if (type == k_okvd && !devicebytes) {
        object_error(P, "jpatcher_saveto: error %d writing %s", -1, name);
        return -1;
    }

    // Stopped before the write, so that the patcher's own save is not reported back to it as an
    // outside change.
    const long stopped = same ? jpatcher_watch_stop(x) : 0;
    t_filehandle fh = nullptr;
    t_kiv_err err = path_createsysfile(name, path, type ? type : k_json, &fh);
    if (!err) {
        if (type == k_okvd) {
            t_atom_long count = sysmem_handlesize(devicebytes);
            err = sysfile_write(fh, &count, *devicebytes);
        } else {
            err = sysfile_writetextfile(fh, text, TEXTFILE_BREAKS_NATIVE);
        }
        // A failed write discards the temporary file when the handle closes.
        if (err)
            fh->writefailed = 1;
        // Closed after a failed write as well. The old file is replaced on closing, so an error
        // there fails the save even if the write went well; the write's own error takes
        // precedence.
        const t_kiv_err closed = sysfile_close(fh);
        if (!err)
            err = closed;
    }
    if (err) {
        object_error(P, "jpatcher_saveto: error %d writing %s", int(err), name);
    } else if (type != k_snippet && !lifeseam_event_getproject()) {
        t_object *kiv = sym("kiv")->thing;
        // The attribute is looked up before it is read, so a kiv object without it counts as
        // having the option off.
        if (kiv && object_attr_get(kiv, sym("savesingletons")) &&
            object_attr_getlong(kiv, sym("savesingletons"))) {
            t_symbol *full = fullpath_of(path, name);
            if (nonempty(full))
                path_addfile(full->name);
        }
    }
    if (type == k_okvd) {
        t_object *project = jpatcher_getproject(P);
        t_object *kiv = sym("kiv")->thing;
        if (project && kiv) {
            t_fourcc kind = 0;
            object_method(project, sym("getokvdtype"), &kind);
            // Any other kind, including the 0 left when the project sets nothing, is "audio".
            const char *k = kind == KIV_FOURCC('i', 'i', 'i', 'i')   ? "instrument"
                            : kind == KIV_FOURCC('m', 'm', 'm', 'm') ? "midi"
                                                                     : "audio";
            t_atom args[4];
            atom_setsym(args, sym(k));
            atom_setsym(args + 1, sym(name));
            atom_setlong(args + 2, path);
            // Three arguments are fixed; browser text, when there is some, becomes the fourth and
            // fills the array.
            long n = 3;
            t_symbol *browser = object_attr_getsym(project, sym("browsertext"));
            if (nonempty(browser))
                atom_setsym(args + n++, browser);
            object_method_typed(kiv, sym("makeokvd"), n, args, nullptr);
        }
    }
    // Restarted after a failed write too, since the patcher still shows the old file. It also
    // starts an existing client that was not running before the save.
    if (stopped || (same && x->filewatcher))
        jpatcher_watch_start(x);
    if (text)
        sysmem_freehandle(text);
    if (devicebytes)
        sysmem_freehandle(devicebytes);
    // Failure leaves only here, after the watch is running again and both buffers are freed.
    if (err)
        return err;

    object_obex_chuck(P, sym("##openedascopy##"));
    // A patcher inside another, saved under a different name, only writes a copy: it keeps its own
    // name and dirty state, unless it is an abstraction being edited.
    if (x->editedabstraction || same || !jpatcher_get_parentpatcher(P)) {
        jpatcher_filename(P, name, path);
        clear_dirty(P);
    }
    object_obex_chuck(P, sym("##sourcefilename##"));
    if (x->projectembedded && x->project) {
        object_attr_setlong(x->project, sym("pluginvol"), path);
        jpatcher_parentpatcher_changed(P, x->project);
    }
    // The other patchers showing this file hear of the change now; the
    // saver's own client is muted meanwhile.
    if (same && x->filewatcher)
        filewatcherclient_notifyothers(x->filewatcher);
    return 0;
}

// ---------------------------------------------------------------- start-up

void jpatcher_save_addmethods(t_kivclass *c)
{
    // A_CANT methods receive raw C arguments with no type check, so each function's parameters
    // must match what callers pass to object_method.
    class_addmethod(c, jp_method(m_saveto), "saveto", A_CANT, 0);
    class_addmethod(c, jp_method(m_savetohandle), "savetohandle", A_CANT, 0);
    class_addmethod(c, jp_method(m_getfiletype), "getfiletype", A_CANT, 0);
    class_addmethod(c, jp_method(jpatcher_unfreeze), "unfreeze", A_CANT, 0);
    class_addmethod(c, jp_method(jpatcher_parentpatcher_changed), "parentpatcher_changed", A_CANT, 0);
}

void jpatcher_files_init(void)
{
    static bool s_done = false;
    // A call before the patcher class exists does not set the flag, so a later call can still add
    // the methods; once they are added, further calls do nothing.
    if (s_done || !s_jpatcher_class)
        return;
    s_done = true;
    jpatcher_deps_addmethods(s_jpatcher_class);
    jpatcher_names_addmethods(s_jpatcher_class);
    jpatcher_project_addmethods(s_jpatcher_class);
    jpatcher_save_addmethods(s_jpatcher_class);
}

// A patcher's identity: the file it came from, the name and title it shows,
// its help file, reloading when files change on disk, and locking a whole
// tree against editing.

#include "kernel/seams/builtin_services.h"
#include "model/document/jpatcher_files_internal.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_traverse.h"
#include "model/document/patcher_load.h"

#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

using namespace jpfiles;

namespace
{

// The suffix includes its dot and is 7 characters long. m_extension hands it out and derives the
// length it reports from it.
constexpr const char *k_suffix = ".kivpat";

// The boxes of a patcher in order, taken in one pass: stepping through the
// list by index would walk it from its head for every box.
std::vector<t_object *> boxes_of(t_linklist *boxes)
{
    std::vector<t_object *> out(boxes ? size_t(linklist_getsize(boxes)) : 0);
    if (out.empty())
        return out;
    const t_atom_long n =
        linklist_makearray(boxes, reinterpret_cast<void **>(out.data()), t_atom_long(out.size()));
    // The array is cut to the number of boxes really copied, and a negative count leaves it empty,
    // so callers never see unfilled slots at the end.
    out.resize(n > 0 ? size_t(n) : 0);
    return out;
}

// The kinds whose registered suffixes strip_patcher_suffix tries after its own fixed list finds
// nothing.
const t_fourcc k_patcher_kinds[] = {KIV_FOURCC('J', 'S', 'O', 'N'), KIV_FOURCC('k', 'i', 'v', 'b'),
                                    KIV_FOURCC('T', 'E', 'X', 'T'), KIV_FOURCC('k', 'v', '@', 'h')};
constexpr long k_kind_count = sizeof k_patcher_kinds / sizeof k_patcher_kinds[0];

// Copies with truncation and ends the text with a zero: a size of 512 keeps at most 511
// characters. A null source gives an empty string.
void copy_name(char *dst, const char *src, size_t size)
{
    std::snprintf(dst, size, "%s", src ? src : "");
}

// Cuts the first of the suffixes that the name ends in (ignoring case);
// false when it ends in none of them.
bool cut_suffix(char *name, std::initializer_list<const char *> suffixes)
{
    const size_t n = std::strlen(name);
    for (const char *s : suffixes) {
        const size_t k = std::strlen(s);
        // The name must be longer than the suffix, so a file called just ".json" keeps its name
        // instead of becoming empty. Only one suffix is cut: "a.pat.json" becomes "a.pat".
        if (n > k && strcasecmp(name + n - k, s) == 0) {
            name[n - k] = 0;
            return true;
        }
    }
    return false;
}

// Cuts a patcher-kind suffix (".kivpat", ".kivhelp", ".json", ".kvb" ...).
void strip_patcher_suffix(char *name)
{
    if (!cut_suffix(name, {".kivpat", ".kivhelp", ".json", ".kvb", ".pat", ".help", ".txt"}))
        fileformat_stripsuffix(name, k_patcher_kinds, k_kind_count);
}

// Cuts the suffix of the patcher's own file type: for a document of the box
// namespace ".kivpat", ".kivhelp" or ".json", else what the registry has
// for its type.
void strip_own_suffix(t_object *patcher, char *name)
{
    const t_fourcc type = jpatcher_filetype(patcher);
    // A JSON document that ends in none of these suffixes still goes on to the registry below.
    if (type == KIV_FOURCC('J', 'S', 'O', 'N') && cut_suffix(name, {".kivpat", ".kivhelp", ".json"}))
        return;
    if (type)
        fileformat_stripsuffix(name, &type, 1);
}

void notify(t_jpatcher *x, const char *msg)
{
    jpatcher_patchernotify(self(x), sym(msg));
}

t_object *holding_box(t_jpatcher *x)
{
    return x->box;
}

void set_abstraction(t_object *patcher, void *data)
{
    // The data pointer carries the value itself and is never followed: m_setclass passes 1 and
    // m_clearclass passes null, which reads as 0.
    jp(patcher)->abstraction = char(reinterpret_cast<intptr_t>(data));
}

void set_noedit(t_object *patcher, void *)
{
    jp(patcher)->noedit = 1;
}

// Asks the target to update itself from this patcher. The default folder is switched to the
// patcher's own for the length of the call, so that files are looked for beside it, and an event
// context is opened for the top patcher. Both must be undone afterwards, or later file lookups and
// events would run with this patcher's settings.
void send_pupdate(t_jpatcher *x, t_object *target)
{
    const int16_t saved = path_getdefault();
    path_setdefault(int16_t(x->path), 0);
    eventcontext_begin(0, 0, nullptr, jpatcher_get_toppatcher(self(x)));
    object_method(target, sym("pupdate"), target, self(x));
    eventcontext_end();
    path_restoredefault(saved);
}

// ---------------------------------------------------------------- messages

void m_filename(t_object *p, const char *name, t_atom_long path)
{
    jpatcher_filename(p, name, int16_t(path));
}

// Joins the message's arguments with single spaces and makes the result the name: the symbol
// "take", the integer 3 and the float 2.5 give "take 3 2.5". With no arguments the name becomes
// empty.
void m_patcher(t_object *p, t_symbol *, long argc, t_atom *argv)
{
    t_jpatcher *x = jp(p);
    std::string text;
    for (long i = 0; i < argc; i++) {
        if (i)
            text += ' ';
        char buf[64];
        if (atom_gettype(argv + i) == A_SYM)
            text += atom_getsym(argv + i)->name;
        else if (atom_gettype(argv + i) == A_LONG)
            text += (std::snprintf(buf, sizeof buf, "%lld", (long long)atom_getlong(argv + i)), buf);
        else if (atom_gettype(argv + i) == A_FLOAT)
            text += (std::snprintf(buf, sizeof buf, "%g", atom_getfloat(argv + i)), buf);
    }
    // The name attribute is read-only to messages: its field is set here.
    x->name = sym(text.c_str());
    notify(x, "title");
}

void m_setname(t_object *p, t_symbol *name)
{
    // Null is stored as the empty symbol, so the name field can be read later without a null test.
    jp(p)->name = name ? name : sym("");
    notify(jp(p), "title");
}

void m_settitle(t_object *p, t_symbol *title)
{
    jp(p)->title = title ? title : sym("");
    notify(jp(p), "title");
}

void m_getname(t_object *p, t_symbol **out)
{
    if (out)
        *out = jp(p)->name;
}

void m_dirty(t_object *p)
{
    object_attr_setlong(p, sym("dirty"), 1);
}

// The dirty state follows the undo position, so the read-only attribute
// cannot clear it: the patcher is marked clean where it stands.
void m_clean(t_object *p)
{
    jpatcher_markclean(p);
}

// Bound to "write" and "writeas", so that a patcher accepts these messages but does nothing on
// them.
void m_nothing(t_object *) {}

t_atom_long m_answer0(t_object *)
{
    return 0;
}

void m_helpname(t_object *p, char *out)
{
    jpatcher_helpname(p, out);
}

void m_getmenuclassname(t_object *p, t_symbol **out)
{
    // The menu name is the display name, without a file suffix, and is never null.
    if (out)
        *out = jpatcher_getnamestring(p);
}

// Has two kinds of result. With no buffer it returns the length, 7. With a buffer of 8 or more it
// copies the suffix and returns the buffer's address. A smaller buffer is set to an empty string,
// if it has any room, and the length is returned.
intptr_t m_extension(t_object *, char *text, t_atom_long size)
{
    const long n = long(std::strlen(k_suffix));
    if (!text)
        return n;
    if (n < size) {
        // The extra byte copies the closing zero, which is why the test above requires n to be
        // less than size.
        std::memcpy(text, k_suffix, size_t(n) + 1);
        return reinterpret_cast<intptr_t>(text);
    }
    if (size > 0)
        text[0] = 0;
    return n;
}

t_atom_long m_openoriginal(t_object *p)
{
    t_jpatcher *x = jp(p);
    // A patcher that came from an old-format document may have only oldformatfilename set, since
    // jpatcher_filename stores the name in one field or the other.
    t_symbol *file = nonempty(x->filename) ? x->filename : x->oldformatfilename;
    if (!nonempty(file))
        return -1;
    t_object *loaded = jpatcher_load(file->name, short(x->path), 0, nullptr);
    if (!loaded)
        return -1;
    object_method(loaded, sym("vis"));
    return 0;
}

void m_openparent(t_object *p)
{
    if (t_object *parent = jpatcher_get_parentpatcher(p))
        object_method(parent, sym("vis"));
}

void m_opentoppatcher(t_object *p)
{
    if (t_object *top = jpatcher_get_toppatcher(p))
        object_method(top, sym("vis"));
}

void m_setclass(t_object *p)
{
    // The final false makes the walk enter subpatchers that have files of their own as well.
    jpatcher_files_eachpatcher(p, set_abstraction, reinterpret_cast<void *>(intptr_t(1)), false);
}

void m_clearclass(t_object *p)
{
    jpatcher_files_eachpatcher(p, set_abstraction, nullptr, false);
}

void m_getdontshowsubpatcher(t_object *, t_atom_long *out)
{
    // The setting is one global shared by all patchers; the patcher that receives the message is
    // ignored.
    if (out)
        *out = g_dont_show_subpatchers;
}

void m_setdontshowsubpatcher(t_object *, t_atom_long v)
{
    g_dont_show_subpatchers = long(v);
}

void m_filechanged(t_object *p)
{
    jpatcher_filechanged(p);
}

// Does the same as m_filechanged, in the four-argument form that defer_low calls.
void deferred_filechanged(t_object *p, t_symbol *, long, t_atom *)
{
    jpatcher_filechanged(p);
}

void m_pastefrompatcher(t_object *p, t_object *other)
{
    // Pasting a patcher into itself is refused, as is a source that is not a patcher.
    if (!is_patcher(other) || other == p)
        return;
    t_dictionary *d = dictionary_new();
    if (!d)
        return;
    if (zgetfn(other, sym("appendtodictionary")))
        object_method(other, sym("appendtodictionary"), d);
    // The source writes its contents under the key "patcher", and only that inner dictionary is
    // pasted. It belongs to d, so d can be freed only once the paste is done.
    t_dictionary *pd = nullptr;
    if (dictionary_getdictionary(d, sym("patcher"), reinterpret_cast<t_object **>(&pd)) == 0 && pd)
        jpatcher_pastefromdictionary(p, pd);
    object_free(d);
}

// Brings a patcher's own file and its boxes' file references up to date.
long updatepath_fn(t_object *patcher, void *)
{
    t_jpatcher *x = jp(patcher);
    if (x->path && nonempty(x->filename)) {
        char name[MAX_PATH_CHARS];
        copy_name(name, x->filename->name, sizeof name);
        int16_t found = 0;
        t_fourcc type = 0;
        if (locatefile_extended(name, &found, &type, nullptr, 0) == 0) {
            // The old folder has to be read before the next call, which overwrites x->path.
            const int16_t old = int16_t(x->path);
            // Runs even when the folder is unchanged, and so renews the names and the file watch
            // as well.
            jpatcher_filename(patcher, x->filename->name, found);
            if (found != old && found != 0x7fff) {
                // The update goes through defer_low so that it runs after this traversal rather
                // than in the middle of it. The boxes of this patcher are then left alone for now.
                defer_low(patcher, reinterpret_cast<method>(reinterpret_cast<void (*)()>(deferred_filechanged)),
                          nullptr, 0, nullptr);
                return 0;
            }
        }
    }
    t_atom_long n = linklist_getsize(x->boxes);
    for (t_atom_long i = 0; i < n; i++) {
        t_object *box = static_cast<t_object *>(linklist_getindex(x->boxes, i));
        t_object *obj = box ? jbox_get_object(box) : nullptr;
        // Records whether the box or its object answered one of the update messages. Only when
        // neither did is the "file" attribute tried.
        bool any = false;
        // The box is asked first and its object only if the box lacks the method, so at most one
        // of them gets "updatepath". "box_updatepath" is a separate message and may be sent in
        // addition.
        if (box && zgetfn(box, sym("updatepath"))) {
            object_method(box, sym("updatepath"));
            any = true;
        } else if (obj && zgetfn(obj, sym("updatepath"))) {
            object_method(obj, sym("updatepath"));
            any = true;
        }
        if (box && zgetfn(box, sym("box_updatepath"))) {
            object_method(box, sym("box_updatepath"));
            any = true;
        }
        if (!any && obj && class_attr_get(object_class(obj), sym("file"))) {
            long ac = 0;
            t_atom *av = nullptr;
            if (object_attr_getvalueof(obj, sym("file"), &ac, &av) == 0) {
                // The same value is written back on purpose: setting the attribute gives the
                // object a chance to find its file again.
                object_attr_setvalueof(obj, sym("file"), ac, av);
                sysmem_freeptr(av);
            }
        }
    }
    return 0;
}

void m_updatepathids(t_object *p)
{
    jpatcher_traverse_flags(p, updatepath_fn, nullptr, nullptr, JPATCHER_TRAVERSE_SKIP);
}

// The "path" message, passed on by a thispatcher object: the folder leaves
// through the right outlet of the thispatcher being served, as a selector.
void m_path(t_object *p)
{
    t_jpatcher *x = jp(p);
    void *outlet = builtin_thispatcher_outlet2();

    // The message has an effect only while a thispatcher object is being served, as there is no
    // outlet to send to otherwise.
    if (!nonempty(x->filename) || !outlet)
        return;
    t_symbol *folder = jpatcher_getpathname(jpatcher_get_toppatcher(p));
    if (!nonempty(folder))
        return;
    std::string text = folder->name;
    // The text cannot be empty here, so back() is valid. "/music/live" becomes "/music/live/", and
    // a folder that already ends in a slash is left as it is.
    if (text.back() != '/')
        text += '/';
    outlet_anything(outlet, sym(text.c_str()), 0, nullptr);
}

} // namespace

// ---------------------------------------------------------------- the exported operations

void jpatcher_files_eachpatcher(t_object *patcher, void (*fn)(t_object *patcher, void *data), void *data,
                                bool skipfiles)
{
    if (!is_patcher(patcher) || !fn)
        return;
    // The patcher itself comes first, then its subpatchers, each followed by its own contents
    // before the next one.
    fn(patcher, data);
    for (t_object *box : boxes_of(jp(patcher)->boxes)) {
        t_object *obj = box ? jbox_get_object(box) : nullptr;
        // Boxes that stand for themselves hold nothing to enter, and an object that is the patcher
        // itself would make the walk recurse without end.
        if (!obj || obj == box || obj == patcher)
            continue;
        auto visit = [&](t_object *sub) {
            // With skipfiles, a subpatcher that has a path is passed over together with everything
            // inside it.
            if (is_patcher(sub) && sub != patcher && !(skipfiles && jp(sub)->path))
                jpatcher_files_eachpatcher(sub, fn, data, skipfiles);
        };
        if (is_patcher(obj)) {
            visit(obj);
            continue;
        }
        // An object can hold several subpatchers. The index starts at 0 and is carried from call
        // to call by jpatcher_object_subpatcher, until that returns null.
        long index = 0;
        while (t_object *sub = jpatcher_object_subpatcher(obj, &index, nullptr))
            visit(sub);
    }
}

// Records where the patcher came from and derives its name. For a JSON document "synth.kivpat" the
// name becomes "synth" and filename keeps "synth.kivpat". A null name changes nothing.
void jpatcher_filename(t_object *patcher, const char *name, int16_t path)
{
    if (!patcher || !name)
        return;
    t_jpatcher *x = jp(patcher);
    char stripped[512];
    copy_name(stripped, name, sizeof stripped);
    // A patcher named "p.txt" keeps its name: only its own type's suffix
    // goes, and every patcher kind's for one from an old-format document.
    strip_own_suffix(patcher, stripped);
    x->path = path;
    // An old-format document stores its file name in oldformatfilename and leaves filename
    // untouched, so other code can tell that the patcher has no file in the current format.
    if (x->foreignformat) {
        strip_patcher_suffix(stripped);
        x->name = sym(stripped);
        x->oldformatfilename = sym(name);
    } else {
        x->name = sym(stripped);
        x->filename = sym(name);
    }
    // The watch is pointed at the new file before it is started.
    jpatcher_watch_set(x, path, name);
    jpatcher_watch_start(x);
    // Listeners are told last, when the path, the names and the watch already agree with each
    // other.
    notify(x, "filepath");
    notify(x, "title");
}

// Tries the name without its suffix, then the title, then the word "patcher". The result is never
// null, and callers such as jpatcher_helpname use it without a test.
t_symbol *jpatcher_getnamestring(t_object *patcher)
{
    if (!patcher)
        return sym("patcher");
    t_jpatcher *x = jp(patcher);
    if (nonempty(x->name)) {
        char text[512];
        copy_name(text, x->name->name, sizeof text);
        strip_patcher_suffix(text);
        if (text[0])
            return sym(text);
    }
    if (nonempty(x->title))
        return x->title;
    return sym("patcher");
}

// The buffer must hold at least 512 bytes, since that size is assumed and not passed. Without a
// holding box the display name is the answer. With one, the name is kept only if a help file for
// it can be found; otherwise the box's class name takes its place.
void jpatcher_helpname(t_object *patcher, char *text)
{
    if (!text)
        return;
    t_symbol *name = jpatcher_getnamestring(patcher);
    copy_name(text, name->name, 512);
    t_jpatcher *x = patcher ? jp(patcher) : nullptr;
    t_object *box = x ? holding_box(x) : nullptr;
    if (!box)
        return;
    char base[512];
    copy_name(base, name->name, sizeof base);
    strip_patcher_suffix(base);
    // The current help suffix is tried before the older one. Finding either returns at once, with
    // the display name already in text.
    for (const char *fmt : {"%s.kivhelp", "%s.help"}) {
        char file[MAX_PATH_CHARS];
        std::snprintf(file, sizeof file, fmt, base);
        int16_t id = 0;
        t_fourcc type = 0;
        if (locatefile_extended(file, &id, &type, nullptr, 0) == 0)
            return;
    }
    t_symbol *cls = object_classname(box);
    // A box of class "newobj" says nothing about what it holds, so it gives "patcher", as does an
    // empty class name.
    copy_name(text, cls == sym("newobj") || !nonempty(cls) ? "patcher" : cls->name, 512);
}

void jpatcher_lockdown(t_object *patcher)
{
    // File-based subpatchers are locked too. The walk only sets noedit, and nothing here sets it
    // back.
    if (patcher)
        jpatcher_files_eachpatcher(patcher, set_noedit, nullptr, false);
}

void jpatcher_pupdate(t_object *patcher, t_object *obj)
{
    if (patcher && obj)
        send_pupdate(jp(patcher), obj);
}

void jpatcher_filechanged(t_object *patcher)
{
    if (!patcher)
        return;
    t_jpatcher *x = jp(patcher);
    // The holding box is preferred over the associated object. A patcher with neither has nobody
    // to rebuild it, and the file change is ignored.
    t_object *target = x->box ? x->box : x->assoc;
    if (!target || jpatcher_is_in_kivtilde(patcher))
        return;
    send_pupdate(x, target);
    if (t_object *top = jpatcher_get_toppatcher(patcher)) {
        t_jpatcher *t = jp(top);
        // The dependency list cached on the top patcher may describe the old file, so it is
        // dropped. Resetting the field to null makes the next request build a new one.
        if (t->depcache)
            object_free(t->depcache);
        t->depcache = nullptr;
        object_notify(top, sym("pupdate"), nullptr);
    }
}

// Rebuilds the objects in this patcher's own boxes whose subpatcher came from the named file. It
// looks one level down only, and a collective is left as it is.
void jpatcher_classupdate(t_object *patcher, t_symbol *name)
{
    if (!patcher || !name)
        return;
    t_jpatcher *x = jp(patcher);
    if (x->collective)
        return;
    t_atom_long n = linklist_getsize(x->boxes);
    for (t_atom_long i = 0; i < n; i++) {
        t_object *box = static_cast<t_object *>(linklist_getindex(x->boxes, i));
        t_object *obj = box ? jbox_get_object(box) : nullptr;
        if (!obj)
            continue;
        long index = 0;
        while (t_object *sub = jpatcher_object_subpatcher(obj, &index, nullptr)) {
            if (!is_patcher(sub))
                continue;
            t_jpatcher *s = jp(sub);
            // Symbols are compared by pointer, against both the current and the old-format file
            // name. A subpatcher flagged as edited is passed over, so that the update does not
            // replace those edits.
            if ((s->filename == name || s->oldformatfilename == name) && !s->editedabstraction) {
                object_method(obj, sym("pupdate"), box, sub);
                break; // the held object was rebuilt: its old subpatchers are gone
            }
        }
    }
}

void jpatcher_releaseresources(t_object *patcher)
{
    // Releases only the file watch; the patcher itself and its names remain.
    if (patcher)
        jpatcher_watch_free(jp(patcher));
}

void jpatcher_names_addmethods(t_kivclass *c)
{
    class_addmethod(c, jp_method(m_filename), "filename", A_CANT, 0);
    // "patcher" and "p" share one handler, so a change to it affects both messages.
    class_addmethod(c, jp_method(m_patcher), "patcher", A_GIMME, 0);
    class_addmethod(c, jp_method(m_patcher), "p", A_GIMME, 0);
    class_addmethod(c, jp_method(m_setname), "setname", A_CANT, 0);
    class_addmethod(c, jp_method(m_settitle), "settitle", A_CANT, 0);
    class_addmethod(c, jp_method(m_getname), "getname", A_CANT, 0);
    class_addmethod(c, jp_method(m_dirty), "dirty", 0);
    class_addmethod(c, jp_method(m_clean), "clean", 0);
    class_addmethod(c, jp_method(m_nothing), "write", 0);
    class_addmethod(c, jp_method(m_nothing), "writeas", 0);
    class_addmethod(c, jp_method(m_answer0), "savetarndevicetohandle", A_CANT, 0);
    class_addmethod(c, jp_method(m_answer0), "buildtohandle", A_CANT, 0);
    class_addmethod(c, jp_method(m_pastefrompatcher), "pastefrompatcher", A_CANT, 0);
    class_addmethod(c, jp_method(m_helpname), "helpname", A_CANT, 0);
    class_addmethod(c, jp_method(m_getmenuclassname), "getmenuclassname", A_CANT, 0);
    class_addmethod(c, jp_method(m_extension), "extension", A_CANT, 0);
    class_addmethod(c, jp_method(m_path), "path", 0);
    class_addmethod(c, jp_method(m_openoriginal), "openoriginal", A_CANT, 0);
    class_addmethod(c, jp_method(m_openparent), "openparent", A_CANT, 0);
    class_addmethod(c, jp_method(m_opentoppatcher), "opentoppatcher", A_CANT, 0);
    class_addmethod(c, jp_method(jpatcher_pupdate), "pupdate", A_CANT, 0);
    class_addmethod(c, jp_method(m_filechanged), "filechanged", A_CANT, 0);
    class_addmethod(c, jp_method(jpatcher_classupdate), "classupdate", A_CANT, 0);
    class_addmethod(c, jp_method(m_setclass), "setclass", A_CANT, 0);
    class_addmethod(c, jp_method(m_clearclass), "clearclass", A_CANT, 0);
    class_addmethod(c, jp_method(jpatcher_lockdown), "lockdown", 0);
    class_addmethod(c, jp_method(m_updatepathids), "updatepathids", A_CANT, 0);
    class_addmethod(c, jp_method(jpatcher_releaseresources), "releaseresources", A_CANT, 0);
    class_addmethod(c, jp_method(m_getdontshowsubpatcher), "getdontshowsubpatcher", A_CANT, 0);
    class_addmethod(c, jp_method(m_setdontshowsubpatcher), "setdontshowsubpatcher", A_CANT, 0);
}

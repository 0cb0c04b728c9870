// Copy, cut, paste and duplicate. Pasting goes through the patcher's paste
// and the processing of new boxes, which places, selects and records them:
// a paste of any size is one undo step.
#include "model/editing/clipboard_edits.h"

#include "model/editing/boxgroup_edits.h"
#include "model/editing/boxgroups.h"
#include "model/editing/clipboard.h"
#include "model/cords/jpatcher_connect.h"
#include "model/undo/jpatcher_editops.h"
#include "model/patcher/jpatcher_internal.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_script.h"
#include "model/document/jpatcher_write.h"

#include "kernel/seams/windows_services.h"
#include "kiv_dictobj.h"
#include "kiv_jbox.h"
#include "kiv_jnewobj.h"

#include "kiv_dictfiles.h"
#include "kiv_fileformat.h"
#include "kiv_locate.h"
#include "kiv_preferences.h"
#include "model/undo/controller_local.h"

#include <cstdio>
#include <vector>

using jplocal::patcher_of;

namespace
{

// Turns copy, cut, paste and duplicate requests on a patcher's controller into dictionaries or
// binbufs, and these back into boxes. Copying gathers boxes, cords and groups in a dictionary and
// hands it to a "clipboard" object; pasting asks such an object which form it holds. JSON pastes,
// JSON files and duplicates meet in jpatchercontroller_pastefromdictionary, while old text goes
// through jpatchercontroller_pastefrombinbuf. The controller's pasteoffsetx and pasteoffsety carry
// the place of repeated pastes from call to call, and offsetdisabled lets a caller set the
// patcher's offset itself.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The boxes the atoms name, as box id atoms the writers take.
std::vector<t_atom> box_ids(t_jpatchercontroller *x, long argc, t_atom *argv)
{
    std::vector<t_atom> ids;
    ids.reserve(size_t(argc > 0 ? argc : 0));
    for (long i = 0; i < argc && argv; i++) {
        t_object *b = jpatcher_boxfromatom(patcher_of(x), argv + i);
        // Atoms that lead to no usable box, or to one without an id, are left out. The result can
        // be shorter than argc or empty, and jpatchercontroller_copytodictionary refuses an empty
        // one.
        if (!b || object_isnogood(b) || !jbox_get_id(b))
            continue;
        t_atom a;
        atom_setsym(&a, jbox_get_id(b));
        ids.push_back(a);
    }
    return ids;
}

t_object *new_clipboard()
{
    return static_cast<t_object *>(object_new(sym("nobox"), sym("clipboard")));
}

// object_method returns a pointer; for methods that answer with a number, such as "hasdatatype",
// the number travels in that pointer's bits.
t_atom_long as_long(void *r)
{
    return reinterpret_cast<t_atom_long>(r);
}

t_atom_long copy_as(t_jpatchercontroller *x, long argc, t_atom *argv, bool compressed)
{
    if (!x)
        return -1;
    // The first paste after a copy lands 15, 15 away from the original, and
    // jpatchercontroller_paste_imp adds 15 after each paste, which gives 15, 30, 45.
    x->pasteoffsetx = x->pasteoffsety = 15;
    t_dictionary *d = nullptr;
    const t_atom_long err = jpatchercontroller_copytodictionary(x, argc, argv, &d);
    if (err != 0)
        return err;
    if (!d)
        return 0;
    t_object *patcher = patcher_of(x);
    jpatcher_appendappversiontodictionary(d);
    jpatcher_boxstyles_appendtodictionary(patcher, d);
    jpatcher_appendclassnamespacetodictionary(patcher, d);
    if (t_object *cb = new_clipboard()) {
        // The arguments of object_method are untyped, so the 1 goes as a pointer-sized value and
        // arrives as the method's long compress.
        if (compressed)
            object_method(cb, sym("fromdictionary_compress"), d, reinterpret_cast<void *>(1));
        else
            object_method(cb, sym("fromdictionary"), d);
        object_free(cb);
    }
    object_free(d);
    return 0;
}

// Runs fn with the patcher's paste offset at (px, py) and the controller's
// own offset switched off, then puts both back.
template <class F> t_atom_long at_point(t_jpatchercontroller *x, double px, double py, F fn)
{
    const t_atom_long was = x->offsetdisabled;
    jpatcher_setoffset(patcher_of(x), px, py);
    // While this is set, jpatchercontroller_pastefromdictionary and
    // jpatchercontroller_pastefrombinbuf neither replace nor reset the patcher's offset, so (px,
    // py) holds until fn returns.
    x->offsetdisabled = 1;
    const t_atom_long r = fn();
    x->offsetdisabled = was;
    jpatcher_setoffset(patcher_of(x), 0, 0);
    return r;
}

// The boxes the last paste made become one group, as one undoable edit.
void group_new_boxes(t_jpatchercontroller *x)
{
    long n = 0;
    t_atom *made = nullptr;
    // A single new box makes no group. The list is freed below in that case as well.
    if (jpatcher_getnewobjects(patcher_of(x), &n, &made) == 0 && n > 1 && made)
        jpatchercontroller_jboxgroup_create(x, n, made);
    if (made)
        sysmem_freeptr(made);
}

// Shift held, when the windows layer is there to tell.
bool shift_held()
{
    const long k_shift = 2;
    return (windows_getcurrentmodifiers() & k_shift) != 0;
}

const t_fourcc k_json = KIV_FOURCC('J', 'S', 'O', 'N');
const t_fourcc k_snippet = KIV_FOURCC('k', 'S', 'n', 'p');
const t_fourcc k_oldpatcher = KIV_FOURCC('k', 'i', 'v', 'b');

// A patcher or snippet file at the patcher's paste offset: its "patcher"
// dictionary, or for other patcher kinds its messages.
void paste_file(t_jpatchercontroller *x, const char *filename, bool as_group)
{
    const long flags = JPC_NEW_BRINGTOFRONT | JPC_NEW_SCROLL | JPC_NEW_PASTEOFFSET | JPC_NEW_SELECT;
    char name[2048];
    // The lookup gets a writable copy of the name; one longer than 2047 characters is cut short.
    std::snprintf(name, sizeof name, "%s", filename);
    t_fourcc types[TYPELIST_MAX];
    short ntypes = 0;
    typelist_make(types, 0x1 | 0x40, &ntypes);
    int16_t path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(name, &path, &type, types, ntypes) != 0)
        return;
    if (type == k_json || type == k_snippet) {
        t_dictionary *read = nullptr;
        if (dictionary_read(name, path, &read) != 0 || !read)
            return;
        t_object *p = nullptr;
        // p is borrowed from read and goes when read is freed. A file without a "patcher"
        // dictionary pastes nothing.
        if (dictionary_getdictionary(read, sym("patcher"), &p) == 0 && p) {
            t_dictionary *pd = reinterpret_cast<t_dictionary *>(p);
            // Wraps the patcher as a "group" dictionary holding "name" and "patcher", the shape by
            // which jpatchercontroller_pastefromdictionary knows to make one group of the new
            // boxes.
            if (as_group) {
                char base[2048];
                std::snprintf(base, sizeof base, "%s", name);
                fileformat_stripsuffix(base, types, ntypes);
                t_dictionary *outer = dictionary_new();
                t_dictionary *g = dictionary_new();
                if (outer && g) {
                    dictionary_appendsym(g, sym("name"), gensym(base));
                    // A clone, because read still owns pd: both dictionaries would otherwise free
                    // the same one.
                    dictionary_appenddictionary(g, sym("patcher"), reinterpret_cast<t_object *>(dictionary_clone(pd)));
                    dictionary_appenddictionary(outer, sym("group"), reinterpret_cast<t_object *>(g));
                    // outer owns g from here on, and clearing the pointer keeps the cleanup from
                    // freeing it twice. g is still set there if outer could not be made.
                    g = nullptr;
                    jpatchercontroller_pastefromdictionary(x, outer, flags);
                }
                if (g)
                    object_free(g);
                if (outer)
                    object_free(outer);
            } else {
                jpatchercontroller_pastefromdictionary(x, pd, flags);
            }
        }
        object_free(read);
        return;
    }
    t_binbuf *bb = binbuf_new();
    if (!bb)
        return;
    if (binbuf_read(bb, name, path, type == k_oldpatcher ? 1 : 0) == 0)
        jpatchercontroller_pastefrombinbuf(x, reinterpret_cast<t_object *>(bb), 1, flags);
    object_free(bb);
}

} // namespace

extern "C" {

// Works through the groups logged since jboxgroup_beginlognewgroups, so it has to run before
// jboxgroup_endlognewgroups. With none logged it opens no transaction.
t_atom_long jpatchercontroller_processnewgroups(t_jpatchercontroller *x)
{
    const long n = jboxgroup_loggedgroupscount();
    if (!x || n <= 0)
        return 0;
    jpatchercontroller_begintransaction_localized(x, sym("boxgroup_create_wrapper"));
    for (long i = 0; i < n; i++) {
        long count = 0;
        t_atom *boxes = nullptr;
        if (jboxgroup_boxes_forloggedgroup(i, &count, &boxes) == 0 && count > 0)
            jpatchercontroller_jboxgroup_newcreateinvocations(x, count, boxes);
        if (boxes)
            sysmem_freeptr(boxes);
    }
    jpatchercontroller_endtransaction(x);
    return 0;
}

// The point reaches the paste through the patcher's offset, which at_point sets for the time of
// the call. The result is 0 whether or not the file was found or pasted.
t_atom_long jpatchercontroller_dopastefileat(t_jpatchercontroller *x, const char *filename, t_symbol *,
                                             long as_group, double px, double py)
{
    if (!x || !filename || !*filename)
        return 0;
    at_point(x, px, py, [&]() -> t_atom_long {
        paste_file(x, filename, as_group != 0);
        return 0;
    });
    return 0;
}

t_atom_long jpatchercontroller_pastefileat(t_jpatchercontroller *x, const char *filename, t_symbol *reason,
                                           double px, double py)
{
    return jpatchercontroller_dopastefileat(x, filename, reason, 0, px, py);
}

void *jpatchercontroller_pastefileintoobject(t_jpatchercontroller *, t_object *object, const char *filename,
                                            long)
{
    if (!object || !filename)
        return nullptr;
    long index = 0;
    // object_subpatcher moves index along and ends the loop with null. An object with three
    // subpatchers thus gets the file three times, once in each that has a controller, at offset 0,
    // 0.
    while (t_object *sub = static_cast<t_object *>(object_subpatcher(object, &index, nullptr))) {
        if (auto *c = reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(sub)))
            jpatchercontroller_dopastefileat(c, filename, nullptr, 0, 0, 0);
    }
    return nullptr;
}

t_atom_long jpatchercontroller_copytodictionary(t_jpatchercontroller *x, long count, t_atom *boxes,
                                                t_dictionary **out)
{
    // Cleared before the checks, so that after a failure the caller finds null and has nothing to
    // free. On success the dictionary is the caller's to free.
    if (out)
        *out = nullptr;
    t_object *patcher = patcher_of(x);
    if (!patcher || !out || count <= 0 || !boxes)
        return -1;
    std::vector<t_atom> ids = box_ids(x, count, boxes);
    if (ids.empty())
        return -1;
    t_dictionary *d = dictionary_new();
    if (!d)
        return -1;
    jpatcher_appendboxestodictionary(patcher, d, long(ids.size()), ids.data());
    long n = 0;
    t_atom *cords = nullptr;
    const t_kiv_err err = jpatcher_getfullyconnectedlines(patcher, long(ids.size()), ids.data(), &n, &cords);
    if (err != 0) {
        object_free(d);
        return err;
    }
    // The cords themselves, not monikers: each then names itself at once.
    jpatcher_appendlinestodictionary(patcher, d, n, cords);
    sysmem_freeptr(cords);
    patcherview_appendgroupstodictionary(patcher, d, long(ids.size()), ids.data());
    *out = d;
    return 0;
}

t_atom_long jpatchercontroller_copyboxes_imp(t_jpatchercontroller *x, t_symbol *s, long argc, t_atom *argv)
{
    // One function serves two messages and tells them apart by the name it was called under; a
    // name other than "copycompressed" copies plain JSON.
    return copy_as(x, argc, argv, s == sym("copycompressed"));
}

t_atom_long jpatchercontroller_copyboxes(t_jpatchercontroller *x, long count, t_atom *boxes, long compressed)
{
    return jpatchercontroller_copyboxes_imp(x, sym(compressed ? "copycompressed" : "copy"), count, boxes);
}

t_atom_long jpatchercontroller_cutboxes_imp(t_jpatchercontroller *x, t_symbol *, long argc, t_atom *argv)
{
    if (!x)
        return -1;
    jpatchercontroller_begintransaction_command(x, sym("cut"));
    t_atom_long r = copy_as(x, argc, argv, false);
    // Has to follow copy_as, which sets 15. The first paste after a cut then falls on the old
    // place, and the second at 15, 15.
    x->pasteoffsetx = x->pasteoffsety = 0;
    if (r == 0)
        r = jpatchercontroller_removeobjects(x, argc, argv);
    jpatchercontroller_endtransaction(x);
    return r;
}

t_atom_long jpatchercontroller_cutboxes(t_jpatchercontroller *x, long count, t_atom *boxes)
{
    return jpatchercontroller_cutboxes_imp(x, sym("cut"), count, boxes);
}

t_atom_long jpatchercontroller_paste_imp(t_jpatchercontroller *x, t_symbol *, long argc, t_atom *argv)
{
    if (!x)
        return -1;
    const long flags = argc > 0 && argv ? long(atom_getlong(argv)) : 0;
    jpatchercontroller_begintransaction_command(x, sym("paste"));
    // Stays -1 when the clipboard holds neither JSON boxes nor old patcher text, as with plain
    // text.
    t_atom_long result = -1;
    if (t_object *cb = new_clipboard()) {
        if (as_long(object_method(cb, sym("hasdatatype"), reinterpret_cast<void *>(CLIPBOARD_JSONBOXES)))) {
            t_dictionary *d = nullptr;
            result = as_long(object_method(cb, sym("todictionary"), &d));
            if (result == 0 && d)
                result = jpatchercontroller_pastefromdictionary(x, d, flags);
            if (d)
                object_free(d);
        } else if (as_long(object_method(cb, sym("hasdatatype"), reinterpret_cast<void *>(CLIPBOARD_OLDPATCHER)))) {
            t_binbuf *bb = binbuf_new();
            // Goes in as 1 to ask "tobinbuf" to wrap text that has no header. It comes back as 1
            // if the text had one and 0 if not, and the paste below gets that value.
            int16_t count = 1;
            if (bb && as_long(object_method(cb, sym("tobinbuf"), bb, &count)) == 0)
                result = jpatchercontroller_pastefrombinbuf(x, reinterpret_cast<t_object *>(bb), count, flags);
            if (bb)
                object_free(bb);
        }
        // Moves on whatever the result was, and for a paste through jpatchercontroller_pasteat
        // too, so the next plain paste does not land on the same offset.
        x->pasteoffsetx += 15;
        x->pasteoffsety += 15;
        object_free(cb);
    }
    jpatchercontroller_endtransaction(x);
    return result;
}

t_atom_long jpatchercontroller_paste(t_jpatchercontroller *x)
{
    t_atom a;
    atom_setlong(&a, JPC_NEW_BRINGTOFRONT | JPC_NEW_SCROLL | JPC_NEW_SELECT | JPC_NEW_KEEPINVIEW);
    return jpatchercontroller_paste_imp(x, sym("paste"), 1, &a);
}

t_atom_long jpatchercontroller_pasteat(t_jpatchercontroller *x, double px, double py)
{
    if (!x)
        return -1;
    return at_point(x, px, py, [&] {
        t_atom a;
        atom_setlong(&a, JPC_NEW_BRINGTOFRONT | JPC_NEW_SCROLL | JPC_NEW_PASTEOFFSET | JPC_NEW_SELECT);
        return jpatchercontroller_paste_imp(x, sym("paste"), 1, &a);
    });
}

t_atom_long jpatchercontroller_pastedictobjat(t_jpatchercontroller *x, t_dictionary *d, double px, double py)
{
    if (!x || !d)
        return -1;
    // The result of the paste is dropped: the 0 below says that x and d were given, not that boxes
    // were made.
    at_point(x, px, py, [&] {
        return jpatchercontroller_pastefromdictionary(
            x, d, JPC_NEW_BRINGTOFRONT | JPC_NEW_SCROLL | JPC_NEW_PASTEOFFSET | JPC_NEW_SELECT);
    });
    return 0;
}

t_atom_long jpatchercontroller_pastedictionaryat(t_jpatchercontroller *x, t_symbol *name, t_symbol *, double px,
                                                 double py)
{
    // The retain keeps the dictionary alive during the paste and is matched by the release below.
    // A null name takes the same way out as an unknown one.
    t_dictionary *d = name ? dictobj_findregistered_retain(name) : nullptr;
    if (!d) {
        bug("no dict for %s", name ? name->name : "");
        return -1;
    }
    jpatchercontroller_pastedictobjat(x, d, px, py);
    dictobj_release(d);
    return 0;
}

t_atom_long jpatchercontroller_pastefromdictionary(t_jpatchercontroller *x, t_dictionary *d, long flags)
{
    t_object *patcher = patcher_of(x);
    if (!patcher || !d)
        return -1;
    jpatchercontroller_begintransaction(x, "pastefromdictionary");
    // Uses the running offset of repeated pastes, unless at_point or a duplicate has already
    // placed the patcher's offset and set offsetdisabled.
    if (!x->offsetdisabled)
        jpatcher_setoffset(patcher, x->pasteoffsetx, x->pasteoffsety);
    if (flags & JPC_NEW_AUTOCONNECT)
        jpatchercontroller_saveselections(x);
    t_object *group = nullptr;
    t_object *inner = nullptr;
    // Both levels must be present: a dictionary with a "group" but no "patcher" inside it is
    // pasted as it stands.
    const bool as_group =
        dictionary_getdictionary(d, sym("group"), &group) == 0 && group &&
        dictionary_getdictionary(reinterpret_cast<t_dictionary *>(group), sym("patcher"), &inner) == 0 && inner;
    // From here d is the inner patcher, borrowed from the caller's dictionary, so it is not freed
    // here.
    if (as_group)
        d = reinterpret_cast<t_dictionary *>(inner);
    // Both logs open before the paste, because the steps after it work on what was logged in
    // between.
    jpatcher_beginlognewobjects(patcher);
    jboxgroup_beginlognewgroups();
    void *result = jpatcher_pastefromdictionary(patcher, d);
    jpatchercontroller_processnewobjects(x, x->view, flags);
    jpatchercontroller_processnewgroups(x);
    jboxgroup_endlognewgroups();
    // Runs while the box log is still open, since group_new_boxes asks the patcher for its new
    // objects, and inside the transaction, so the grouping is undone together with the paste.
    if (as_group)
        group_new_boxes(x);
    jpatcher_endlognewobjects(patcher);
    jpatchercontroller_endtransaction(x);
    jpatchercontroller_freesavedselections(x);
    // The same test as before the paste, so an offset that a caller set is left for that caller to
    // clear.
    if (!x->offsetdisabled)
        jpatcher_setoffset(patcher, 0, 0);
    return as_long(result);
}

// Follows the same frame as the dictionary paste, without groups or saved selections. It returns 0
// once both arguments are there, whatever the paste itself did.
t_atom_long jpatchercontroller_pastefrombinbuf(t_jpatchercontroller *x, t_object *binbuf, long count, long flags)
{
    t_object *patcher = patcher_of(x);
    if (!patcher || !binbuf)
        return -1;
    jpatchercontroller_begintransaction(x, "pastefrombinbuf");
    if (!x->offsetdisabled)
        jpatcher_setoffset(patcher, x->pasteoffsetx, x->pasteoffsety);
    jpatcher_beginlognewobjects(patcher);
    jpatcher_pastefrombinbuf(patcher, binbuf, count);
    jpatchercontroller_processnewobjects(x, x->view, flags);
    jpatcher_endlognewobjects(patcher);
    jpatchercontroller_endtransaction(x);
    if (!x->offsetdisabled)
        jpatcher_setoffset(patcher, 0, 0);
    return 0;
}

// Goes through a dictionary alone, so the clipboard's content and the controller's running paste
// offset stay as they were.
t_atom_long jpatchercontroller_duplicateboxes_imp(t_jpatchercontroller *x, t_symbol *, long argc, t_atom *argv)
{
    if (!x)
        return -1;
    jpatchercontroller_begintransaction_command(x, sym("dup"));
    t_dictionary *d = nullptr;
    t_atom_long result = jpatchercontroller_copytodictionary(x, argc, argv, &d);
    if (result == 0 && d) {
        const t_atom_long was = x->offsetdisabled;
        x->offsetdisabled = 1;
        // Copies land 15, 15 away from their originals, the same for each duplicate. If a caller
        // had already switched the controller's offset off, the patcher's current offset is used
        // instead.
        if (!was)
            jpatcher_setoffset(patcher_of(x), 15, 15);
        long flags = JPC_NEW_BRINGTOFRONT | JPC_NEW_SCROLL | JPC_NEW_SELECT;
        // Counts the boxes that were found, not argc, so one good box among unusable atoms still
        // qualifies. Connecting it also needs the preference and a held Shift key.
        if (box_ids(x, argc, argv).size() == 1 && preferences_getlong("patchingmechanics") && shift_held())
            flags |= JPC_NEW_AUTOCONNECT;
        jpatcher_appendappversiontodictionary(d);
        result = jpatchercontroller_pastefromdictionary(x, d, flags);
        jpatcher_setoffset(patcher_of(x), 0, 0);
        x->offsetdisabled = was;
        object_free(d);
    }
    jpatchercontroller_endtransaction(x);
    return result;
}

t_atom_long jpatchercontroller_duplicateboxes(t_jpatchercontroller *x, long count, t_atom *boxes)
{
    return jpatchercontroller_duplicateboxes_imp(x, sym("duplicate"), count, boxes);
}

void jpatchercontroller_clipboard_init(t_kivclass *c)
{
    // With A_GIMME a function receives the message name, a count and an atom array, which is the
    // signature the _imp functions share.
    class_replacemethod(c, jp_method(jpatchercontroller_copyboxes_imp), "copy", A_GIMME, 0);
    class_replacemethod(c, jp_method(jpatchercontroller_copyboxes_imp), "copycompressed", A_GIMME, 0);
    class_replacemethod(c, jp_method(jpatchercontroller_cutboxes_imp), "cut", A_GIMME, 0);
    class_replacemethod(c, jp_method(jpatchercontroller_paste_imp), "paste", A_GIMME, 0);
    class_replacemethod(c, jp_method(jpatchercontroller_duplicateboxes_imp), "duplicate", A_GIMME, 0);
}

} // extern "C"

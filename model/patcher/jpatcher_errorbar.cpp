// The error bar's entries of a patcher: errors that must not be missed,
// listed once per text in the patcher whose window shows them.
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_internal.h"
#include "model/document/jpatcher_paste.h"

#include "kernel/object/delivery_seams.h"
#include "kernel/seams/seam_table.h"
#include "model/patcher/patcher_seams.h"
#include "kiv_atomtext.h"
#include "kiv_dictionary.h"
#include "kiv_jpatcher_api.h"
#include "kiv_linklist.h"

#include <cstring>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

t_jpatcher *jp(t_object *x)
{
    return reinterpret_cast<t_jpatcher *>(x);
}

// jp() casts without checking, so the exported functions below run this test on the patcher they
// are given before they read its fields. Null and stale pointers answer false before the class
// name is asked for.
bool is_patcher(t_object *p)
{
    return p && !object_isnogood(p) && object_classname(p) == sym("jpatcher");
}

// The field is typed as a plain object but holds a linklist with one dictionary per entry. It
// stays null until the first error is listed and is null again after
// jpatcher_clearall_obtrusiveerrors.
t_linklist *entries(t_object *p)
{
    return reinterpret_cast<t_linklist *>(jp(p)->obtrusiveerrors);
}

// A view of p that is visible and has a window frame.
t_object *shown_view(t_object *p)
{
    t_linklist *views = jp(p)->views;
    if (!views)
        return nullptr;
    for (long i = 0, n = static_cast<long>(linklist_getsize(views)); i < n; ++i) {
        auto *view = static_cast<t_object *>(linklist_getindex(views, i));
        if (!view || object_isnogood(view) || !object_attr_getlong(view, sym("visible")))
            continue;
        // A visible view may still have no window; wind is preset to null, so a view that leaves
        // it untouched is passed over.
        t_object *wind = nullptr;
        object_method(view, sym("getwind"), &wind);
        if (wind)
            return view;
    }
    return nullptr;
}

// Entries keep object pointers as plain integers, which do not keep the object alive. Each pointer
// read back goes through this check, so an object that has gone since the error was listed comes
// out as null.
t_object *live(t_atom_long pointer)
{
    auto *x = reinterpret_cast<t_object *>(pointer);
    return x && !object_isnogood(x) ? x : nullptr;
}

void put_text(t_dictionary *d, const char *key, const char *text)
{
    if (text)
        dictionary_appendstring(d, sym(key), text);
}

const char *get_text(t_dictionary *d, const char *key)
{
    const char *text = nullptr;
    return dictionary_getstring(d, sym(key), &text) == 0 ? text : nullptr;
}

// Adapter to the signature of the delivery table. The long parameter travels inside the void
// pointer and is unpacked here; errors arriving this way have no link text, hyperlink or "don't
// show" id.
void error_owner_seam(void *patcher, t_object *obj, const char *text, t_object *listener, void *param)
{
    jpatcher_error_obtrusive_owner(static_cast<t_object *>(patcher), obj, text, listener,
                                   static_cast<long>(reinterpret_cast<intptr_t>(param)), nullptr, nullptr, nullptr);
}

} // namespace

extern "C" {

// Compares the whole text, case included. An entry without a message, or a null message, matches
// nothing.
long jpatcher_match_obstrusive_cb(t_dictionary *entry, const char *message)
{
    const char *text = get_text(entry, "message");
    return text && message && std::strcmp(text, message) == 0;
}

// Lists the error in the nearest patcher, from p outwards, that has a visible view with a window.
// The message text is the identity of an entry, so the same text from a second object adds nothing
// and the first object stays recorded.
void jpatcher_error_obtrusive_owner(t_object *p, t_object *obj, const char *message, t_object *owner, long param,
                                    const char *linktext, const char *hyperlink, t_symbol *dontshowid)
{
    if (!message)
        return;
    t_object *view = nullptr;
    // When p is embedded and has no window of its own, the walk climbs to the parents and p
    // becomes the first one that is shown. A p that is not a patcher skips the loop and ends in
    // the fallback below.
    for (t_object *q = is_patcher(p) ? p : nullptr; q && !view; q = jpatcher_get_parentpatcher(q))
        if ((view = shown_view(q)))
            p = q;
    // With no window to show it, the error is still reported through object_error. The text goes
    // in as an argument of "%s", so a percent sign in it is not read as a format.
    if (!view) {
        object_error(obj, "%s", message);
        return;
    }
    // The view found may show an enclosing patcher: the entry goes there.
    t_object *shows = object_attr_getobj(view, sym("patcher"));
    if (is_patcher(shows) && shows != p && shown_view(shows))
        p = shows;
    // The list is made on first use, so a patcher without errors carries none.
    if (!entries(p))
        jp(p)->obtrusiveerrors = reinterpret_cast<t_object *>(linklist_new());
    t_linklist *list = entries(p);
    if (!list)
        return;
    for (long i = 0, n = static_cast<long>(linklist_getsize(list)); i < n; ++i)
        if (jpatcher_match_obstrusive_cb(static_cast<t_dictionary *>(linklist_getindex(list, i)), message))
            return;
    t_dictionary *d = dictionary_new();
    if (!d)
        return;
    // Stored as a number and not as an object, so the dictionary holds no claim on obj; readers
    // must pass it through live().
    dictionary_appendlong(d, sym("object"), reinterpret_cast<t_atom_long>(obj));
    if (owner)
        dictionary_appendlong(d, sym("owner"), reinterpret_cast<t_atom_long>(owner));
    dictionary_appendlong(d, sym("param"), param);
    put_text(d, "message", message);
    put_text(d, "linktext", linktext);
    put_text(d, "hyperlink", hyperlink);
    if (dontshowid)
        dictionary_appendsym(d, sym("dontshowid"), dontshowid);
    linklist_append(list, d);
    // Only a newly added entry gets this far, so a repeated text causes no notification, no frame
    // update and no "vis".
    jpatcher_patchernotify(p, sym("obtrusiveerror"));
    // The frames of the patcher's windows show the first entry.
    patcherseam_frame_update_obtrusiveerrors(p);
    object_method(view, sym("vis"));
}

void jpatcher_error_obtrusive(t_object *p, t_object *obj, const char *message, const char *linktext,
                              const char *hyperlink, t_symbol *dontshowid)
{
    jpatcher_error_obtrusive_owner(p, obj, message, nullptr, 0, linktext, hyperlink, dontshowid);
}

// Answers 0 when the entry exists and -1 for a bad patcher, a patcher without a list or an index
// out of range. Valid indexes run from 0 to size - 1, and each out pointer may be null.
long jpatcher_get_obtrusiveerror(t_object *p, long index, t_object **obj, char **message, t_object **owner,
                                 long *param, char **linktext, char **hyperlink, t_symbol **dontshowid)
{
    // Cleared before the range check, so these two are defined even when the answer is -1; the
    // other outputs are left as they were in that case.
    if (obj)
        *obj = nullptr;
    if (message)
        *message = nullptr;
    if (!is_patcher(p) || !entries(p) || index < 0 || index >= static_cast<long>(linklist_getsize(entries(p))))
        return -1;
    auto *d = static_cast<t_dictionary *>(linklist_getindex(entries(p), index));
    t_atom_long v = 0;
    if (obj) {
        if (dictionary_getlong(d, sym("object"), &v) == 0)
            *obj = live(v);
        if (owner) {
            v = 0;
            *owner = dictionary_getlong(d, sym("owner"), &v) == 0 ? live(v) : nullptr;
        }
        if (param) {
            v = 0;
            dictionary_getlong(d, sym("param"), &v);
            *param = static_cast<long>(v);
        }
    }
    // The casts only fit the signature. No copy is made here, so callers must not write to the
    // text or free it, nor count on it once the entry is cleared.
    if (message)
        *message = const_cast<char *>(get_text(d, "message"));
    if (linktext)
        *linktext = const_cast<char *>(get_text(d, "linktext"));
    if (hyperlink)
        *hyperlink = const_cast<char *>(get_text(d, "hyperlink"));
    if (dontshowid) {
        t_symbol *s = nullptr;
        *dontshowid = dictionary_getsym(d, sym("dontshowid"), &s) == 0 ? s : nullptr;
    }
    return 0;
}

// Dismisses one entry. An index out of range removes nothing, yet the notification and the frame
// update still go out.
void jpatcher_clear_obtrusiveerror(t_object *p, long index)
{
    if (!is_patcher(p) || !entries(p))
        return;
    t_linklist *list = entries(p);
    if (index >= 0 && index < static_cast<long>(linklist_getsize(list))) {
        auto *d = static_cast<t_dictionary *>(linklist_getindex(list, index));
        t_atom_long owner = 0, param = 0;
        dictionary_getlong(d, sym("param"), &param);
        // The owner hears of the dismissal, with the param it registered, while the entry is still
        // listed. Entries without an owner, or whose owner has gone, are removed silently.
        if (dictionary_getlong(d, sym("owner"), &owner) == 0 && live(owner))
            object_method(live(owner), sym("errordismissed"), static_cast<t_atom_long>(param));
        // Taking the entry out and freeing it are separate steps: the list must let go of the
        // dictionary before it is freed.
        linklist_chuckindex(list, index);
        object_free(d);
    }
    jpatcher_patchernotify(p, sym("obtrusiveerror"));
    // The frames of the patcher's windows show the first entry.
    patcherseam_frame_update_obtrusiveerrors(p);
}

void jpatcher_clearall_obtrusiveerrors(t_object *p)
{
    if (!is_patcher(p) || !entries(p))
        return;
    // Removing index 0 until nothing is left sends each entry through the single clear, so each
    // living owner gets its "errordismissed".
    while (linklist_getsize(entries(p)) > 0)
        jpatcher_clear_obtrusiveerror(p, 0);
    object_free(entries(p));
    jp(p)->obtrusiveerrors = nullptr;
}

// Acts only on links starting with "kiv:". The rest is parsed as a message: "kiv:open foo 3" sends
// "open" with the arguments foo and 3 to the object bound to the symbol kiv.
void jpatcher_obtrusiveerror_linkclicked(t_object *, const char *, const char *link)
{
    if (!link || std::strncmp(link, "kiv:", 4) != 0)
        return;
    long ac = 0;
    t_atom *av = nullptr;
    if (atom_setparse(&ac, &av, link + 4) != 0 || ac < 1 || !av) {
        sysmem_freeptr(av);
        return;
    }
    t_object *kiv = sym("kiv")->thing;
    // The first atom must be a symbol, since it serves as the message name; "kiv:3 foo" is parsed
    // but sends nothing.
    if (kiv && atom_gettype(av) == A_SYM)
        object_method_typed(kiv, atom_getsym(av), ac - 1, av + 1, nullptr);
    sysmem_freeptr(av);
}

// Obtrusive errors of the kernel (outlet overflow, the post path) reach the
// error bar through the delivery layer's patcher services.
void jpatcher_errorbar_install(void)
{
    // The table is shared with the model's other delivery services: copy
    // what is installed and fill this entry only.
    static t_delivery_patcher_services s_services{};
    // Without this copy, installing the table would blank the entries that other parts of the
    // model had already filled in.
    if (const t_delivery_patcher_services *now = t_seam_table<t_delivery_patcher_services>::installed())
        s_services = *now;
    s_services.error_obtrusive_owner = error_owner_seam;
    // The table is static because its address is handed over here and has to stay valid after this
    // function returns.
    delivery_seams_setpatcher(&s_services);
}

} // extern "C"

/*
 * Runs a guided tour: reads a tour document into an array of stops, opens a window patcher, and
 * lays one stop patcher at a time over it. kiv_showtour makes the guide and bangs it, which builds
 * the window and goes to the first stop; after that, buttons in the stop notify the guide, whose
 * selectors change stop, alter the window's view or end the tour. A move unloads the old stop
 * before the next is loaded, and loading has a fixed order: guide published, file read, guide
 * stored on the patcher, view made, masks measured. The guide frees itself when its window's
 * patcher is freed.
 */
#include "docs/tours/tourguide.h"

#include "model/document/patcher_load.h"
#include "patcher/frame/PatcherFrameComponent.h"

#include "kiv_attrdecl.h"
#include "kiv_dictfiles.h"
#include "kiv_jbox.h"
#include "kiv_jmenu.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"
#include "kiv_loader.h"
#include "kiv_locate.h"
#include "kiv_preferences.h"
#include "kiv_registry.h"
#include "kiv_translation.h"

#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_messages.h"

#include <cmath>
#include <cstring>

namespace
{

t_kivclass *s_class = nullptr;

t_symbol *sym(const char *s)
{
    return gensym(s);
}

method M(auto f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *empty()
{
    return sym("");
}

// Document and stop patcher names are file names.
constexpr size_t k_maxname = 255;

// The limit counts bytes, as strlen does, not characters.
bool usable_name(t_symbol *s)
{
    return s && *s->name && std::strlen(s->name) <= k_maxname;
}

// Gives null unless the atom holds an object whose class is `dictionary`, so a stop entry of
// another type is rejected before the cast.
t_dictionary *dictionary_in(const t_atom &a)
{
    if (atom_gettype(&a) != A_OBJ || !atom_getobj(&a))
        return nullptr;
    auto *o = static_cast<t_object *>(atom_getobj(&a));
    return object_classname(o) == sym("dictionary") ? reinterpret_cast<t_dictionary *>(o) : nullptr;
}

// The default stands in for a missing key, a value that cannot be read as a symbol, and a null
// symbol.
t_symbol *entry_sym(t_dictionary *d, const char *key, t_symbol *def)
{
    t_symbol *s = nullptr;
    return dictionary_getsym(d, sym(key), &s) == 0 && s ? s : def;
}

long entry_long(t_dictionary *d, const char *key, long def)
{
    t_atom_long v = 0;
    return dictionary_getlong(d, sym(key), &v) == 0 ? long(v) : def;
}

void set_noedit(t_object *patcher, long on)
{
    if (!patcher)
        return;
    if (on)
        jpatcher_noedit(patcher);
    else
        jpatcher_allowedit(patcher, sym("gently"));
}

// ---------------------------------------------------------------- reading

void read_stops(t_tourguide *x, t_dictionary *d)
{
    long ac = 0;
    t_atom *av = nullptr;
    if (dictionary_getatoms(d, sym("stops"), &ac, &av) != 0 || ac <= 0 || !av)
        return;
    // Sized for all entries in the document and zeroed; stopcount says how many were accepted, and
    // the tail stays unused.
    x->stops = static_cast<t_tourstop *>(sysmem_newptrclear(long(sizeof(t_tourstop)) * ac));
    if (!x->stops)
        return;
    for (long i = 0; i < ac; i++) {
        t_dictionary *e = dictionary_in(av[i]);
        t_symbol *id = e ? entry_sym(e, "id", nullptr) : nullptr;
        t_symbol *patcher = e ? entry_sym(e, "patcher", nullptr) : nullptr;
        // A stop that cannot be shown is left out, so that "next" never
        // lands on nothing.
        if (!id || !*id->name || !usable_name(patcher)) {
            object_error(&x->ob,
                         "tour %s: stop %ld needs a dictionary with an \"id\" and a \"patcher\" file name",
                         x->name->name, i + 1);
            continue;
        }
        // The count moves only for accepted entries, which keeps the indices dense. Of three
        // entries with a bad second one, the third becomes index 1 and stopcount ends at 2, while
        // the error message numbers the document's entry, 2.
        t_tourstop &s = x->stops[x->stopcount++];
        s.id = id;
        s.patcher = patcher;
        s.subpatcher = entry_sym(e, "subpatcher", empty());
        s.locked = entry_long(e, "locked", 1);
        s.lockedit = entry_long(e, "lockedit", 0);
        // The document says `opaque` and the struct keeps the opposite, so a stop without the key
        // is transparent.
        s.transparent = !entry_long(e, "opaque", 0);
    }
    // The table points into the array, which no longer moves.
    for (long i = 0; i < x->stopcount; i++)
        hashtab_storelong(x->stoptable, x->stops[i].id, i);
}

// A failure at any step leaves the defaults from tourguide_new and no stops, and tourguide_bang
// then opens nothing.
void tourguide_read(t_tourguide *x)
{
    if (!usable_name(x->name))
        return;
    char name[MAX_PATH_CHARS];
    std::snprintf(name, sizeof name, "%s", x->name->name);
    int16_t path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0) != 0) {
        return;
    }
    t_dictionary *d = nullptr;
    if (dictionary_read(name, path, &d) != 0 || !d)
        return;
    long ac = 0;
    t_atom *av = nullptr;
    // Without a title key the default stays, but a title that is not a symbol becomes empty.
    if (dictionary_getatoms(d, sym("title"), &ac, &av) == 0)
        x->title = ac >= 1 && av && atom_gettype(av) == A_SYM ? atom_getsym(av) : empty();
    x->locked = entry_long(d, "locked", 1);
    t_jrgba overlay = {0, 0, 0, 0.4}, bg = {0.33, 0.33, 0.31, 1};
    dictionary_getdefjrgba(d, sym("overlaycolor"), &x->overlaycolor, &overlay);
    dictionary_getdefjrgba(d, sym("bgcolor"), &x->bgcolor, &bg);
    // Exactly two numbers are required; otherwise the default 800 by 600 stays.
    if (dictionary_getatoms(d, sym("size"), &ac, &av) == 0 && ac == 2 && av) {
        x->width = long(atom_getlong(av));
        x->height = long(atom_getlong(av + 1));
    }
    read_stops(x, d);
    object_free(d);
}

// ---------------------------------------------------------------- the stop's masks and buttons

t_object *stop_boxes(t_tourguide *x)
{
    // Walks the patcher that is shown, which may be a subpatcher of the loaded file. Without a
    // stop it gives null, and the loops over it do nothing.
    return x->stoppatcher ? jpatcher_get_firstobject(x->stoppatcher) : nullptr;
}

bool is_class(t_object *box, const char *name)
{
    t_object *o = box ? jbox_get_object(box) : nullptr;
    return o && object_classname(o) == sym(name);
}

// The table serves as a set: the stored 1 is never used, and only the presence of the key counts.
void allow(t_hashtab *table, t_symbol *command)
{
    if (table && command && *command->name)
        hashtab_storelong(table, command, 1);
}

// A missing table allows nothing.
bool allowed(t_hashtab *table, t_symbol *command)
{
    t_atom_long v = 0;
    return table && command && hashtab_lookuplong(table, command, &v) == 0;
}

juce::Component *tour_frame(t_tourguide *x)
{
    void *f = nullptr;
    if (x->tourview)
        object_method(x->tourview, sym("getframecomponent"), &f);
    // Cast to the exact class first and converted to juce::Component by the return, since a direct
    // cast from void* to a base would skip any pointer adjustment.
    return f ? static_cast<PatcherFrameComponent *>(f) : nullptr;
}

// The hole around the toolbar item of a command, in the frame's (and so the
// holder's) coordinates: false when the tour window shows no such item.
bool command_rect(t_tourguide *x, t_symbol *command, t_rect &hole)
{
    juce::Component *frame = tour_frame(x);
    if (!frame || !x->tourview)
        return false;
    t_rect screen{};
    // The view's answer comes back as a pointer-sized error code: anything but 0 means it has no
    // such item.
    if (long(reinterpret_cast<intptr_t>(
            object_method(x->tourview, sym("gettoolbaritemscreenbounds"), command, &screen))) != 0)
        return false;
    if (screen.width <= 0)
        return false;
    // Turns screen coordinates into frame coordinates: an item at screen x 812.6 in a frame at 700
    // gives 812 - 700 = 112.
    const juce::Point<int> origin = frame->getScreenPosition();
    hole = t_rect{std::floor(screen.x) - origin.x, std::floor(screen.y) - origin.y, std::floor(screen.width),
                  std::floor(screen.height)};
    return true;
}

// The rectangles belong to their list and go with it. The boxes belong to the stop patcher, which
// tourguide_unloadstop has already freed by the time it calls this, so their list is dropped
// without touching them.
void free_masks(t_tourguide *x)
{
    if (x->maskrects)
        object_free(x->maskrects);
    if (x->maskboxes)
        linklist_chuck(x->maskboxes);
    if (x->maskcommands)
        object_free(x->maskcommands);
    x->maskrects = x->maskboxes = nullptr;
    x->maskcommands = nullptr;
}

// A mask with a command makes a hole around that command's toolbar item; one without makes a hole
// where the box itself lies. The two kinds are measured in different coordinates, and both end up
// in the holder's.
void tourguide_addmask(t_tourguide *x, t_object *box)
{
    t_symbol *command = object_attr_getsym(box, sym("command"));
    t_rect hole{};
    if (command && *command->name) {
        // When the item is not on display the mask is skipped entirely: no hole, no allowed
        // command and no attachment.
        if (!command_rect(x, command, hole))
            return;
        allow(x->maskcommands, command);
        // A control's enabler, or else a menu's default command, is allowed as well as the command
        // itself.
        if (t_jcontrol *c = jcontrol_lookup(command)) {
            allow(x->maskcommands, c->enabler);
        } else if (t_jmenu *m = jmenu_lookup(command)) {
            allow(x->maskcommands, m->defaultcommand);
        }
    } else {
        if (!x->stopview || jbox_get_rect_for_view(box, x->stopview, &hole) != 0)
            return;
        // From the stop view to the holder: a box at 20, 30 in a canvas placed at 100, 100 makes a
        // hole at 120, 130.
        hole.x += x->originx;
        hole.y += x->originy;
    }
    auto *r = static_cast<t_rect *>(sysmem_newptr(long(sizeof(t_rect))));
    if (!r)
        return;
    *r = hole;
    // Both lists are appended together, so that one index finds a hole and its box; the holder's
    // mouseDown relies on it.
    linklist_append(x->maskrects, r);
    linklist_append(x->maskboxes, box);
    object_attach_byptr_register(&x->ob, box, sym("box"));
}

// Needs the stop view and the canvas origin to be set already, because holes without a command are
// measured from them.
void tourguide_setupmasks(t_tourguide *x)
{
    free_masks(x);
    x->maskrects = linklist_new();
    // Makes the list free its rectangles, which come from sysmem_newptr.
    linklist_flags(x->maskrects, CONTAINER_FLAG_MEMORY);
    x->maskboxes = linklist_new();
    linklist_flags(x->maskboxes, CONTAINER_FLAG_REF);
    x->maskcommands = hashtab_new(0);
    for (t_object *b = stop_boxes(x); b; b = jbox_get_nextobject(b))
        if (is_class(b, "tourmask"))
            tourguide_addmask(x, b);
}

// Measures the command holes again by writing into the existing rectangles, so the pairing with
// the boxes holds. An item that is not found keeps its last hole.
void tourguide_updatemasks(t_tourguide *x)
{
    if (!x->maskrects || !x->maskboxes)
        return;
    for (t_atom_long i = 0, n = linklist_getsize(x->maskboxes); i < n; i++) {
        auto *box = static_cast<t_object *>(linklist_getindex(x->maskboxes, i));
        auto *r = static_cast<t_rect *>(linklist_getindex(x->maskrects, i));
        t_symbol *command = box ? object_attr_getsym(box, sym("command")) : nullptr;
        t_rect hole{};
        if (r && command && *command->name && command_rect(x, command, hole))
            *r = hole;
    }
}

void tourguide_attachbuttons(t_tourguide *x)
{
    if (x->buttoncommands)
        object_free(x->buttoncommands);
    x->buttoncommands = hashtab_new(0);
    for (t_object *b = stop_boxes(x); b; b = jbox_get_nextobject(b)) {
        if (!is_class(b, "tourbutton"))
            continue;
        object_attach_byptr_register(&x->ob, b, sym("box"));
        t_symbol *id = object_attr_getsym(b, sym("identifier"));
        // An identifier such as "pv_editmode" allows the command "editmode"; tourguide_doselector
        // strips the same prefix before it sends the command.
        if (id && std::strncmp(id->name, "pv_", 3) == 0)
            allow(x->buttoncommands, sym(id->name + 3));
    }
}

// ---------------------------------------------------------------- stops

// The last box at the top level whose object's first subpatcher is named or
// titled so.
t_object *tourguide_matchname(t_object *loaded, t_symbol *name)
{
    t_object *found = nullptr;
    for (t_object *b = jpatcher_get_firstobject(loaded); b; b = jbox_get_nextobject(b)) {
        t_object *o = jbox_get_object(b);
        if (!o || !zgetfn(o, sym("subpatcher")))
            continue;
        auto *p = static_cast<t_object *>(object_method(o, sym("subpatcher"), nullptr, nullptr));
        // The box may answer with nothing or with an object of another class, so this is checked
        // before name and title are read as a patcher's.
        if (!p || object_isnogood(p) || object_classname(p) != sym("jpatcher"))
            continue;
        if (jpatcher_get_name(p) == name || jpatcher_get_title(p) == name)
            found = p;
    }
    return found;
}

void tourguide_unloadstop(t_tourguide *x)
{
    if (x->loadedpatcher) {
        t_object *p = x->loadedpatcher;
        // Cleared before the free, so that a call coming back here while the patcher goes finds
        // nothing to free again.
        x->loadedpatcher = nullptr;
        // The guide stops listening to the view and the boxes before they go, and so gets no
        // notifications from their end.
        if (x->stopview)
            object_detach_byptr(&x->ob, x->stopview);
        for (t_object *b = stop_boxes(x); b; b = jbox_get_nextobject(b))
            if (is_class(b, "tourmask") || is_class(b, "tourbutton"))
                object_detach_byptr(&x->ob, b);
        // Frees the file's top patcher, not the one shown: a shown subpatcher lies inside it and
        // goes with it.
        object_free(p);
    }
    x->stoppatcher = nullptr;
    x->stopview = nullptr;
    x->holder = nullptr;
    free_masks(x);
    if (x->buttoncommands)
        object_free(x->buttoncommands);
    x->buttoncommands = nullptr;
    // Dropped only after the patcher is freed, because each tourlistener takes itself out of this
    // list in its own free.
    if (x->listeners)
        linklist_chuck(x->listeners);
    x->listeners = nullptr;
}

void set_color(t_object *p, const char *attr, const t_jrgba &c)
{
    object_attr_setjrgba(p, sym(attr), &c);
}

void tourguide_loadpatcher(t_tourguide *x, t_symbol *file, t_symbol *subpatcher, long transparent,
                           long lockedit)
{
    // Must exist before the file is read: listeners in the stop append themselves as they are
    // created. The list refers to them without owning them.
    x->listeners = linklist_new();
    linklist_flags(x->listeners, CONTAINER_FLAG_REF);
    if (!usable_name(file) || !x->tourpatcher)
        return;
    char name[MAX_PATH_CHARS];
    std::snprintf(name, sizeof name, "%s", file->name);
    int16_t path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0) != 0)
        return;
    // While the file loads, the guide is published in this symbol, which is where
    // tourguide_loading looks for it. It is cleared right after the load so that objects made
    // later do not pick it up.
    t_symbol *key = sym("__tourguide__");
    key->thing = &x->ob;
    auto *loaded = static_cast<t_object *>(fileload(name, path));
    t_object *shown = loaded;
    if (loaded && subpatcher && *subpatcher->name)
        if (t_object *p = tourguide_matchname(loaded, subpatcher))
            shown = p;
    key->thing = nullptr;
    if (!loaded)
        return;
    // A file that loads as something else is no stop.
    if (object_classname(loaded) != sym("jpatcher")) {
        object_free(loaded);
        return;
    }

    // A transparent stop lends its background to the tour window and is then made clear itself, so
    // the canvas blends into the window around it. For an opaque stop the window takes the
    // document's colour and the stop keeps its own.
    if (transparent) {
        t_jrgba bg{};
        object_attr_getjrgba(shown, sym("locked_bgcolor"), &bg);
        set_color(x->tourpatcher, "locked_bgcolor", bg);
        set_color(x->tourpatcher, "editing_bgcolor", bg);
        set_color(shown, "locked_bgcolor", t_jrgba{0, 0, 0, 0});
    } else {
        set_color(x->tourpatcher, "locked_bgcolor", x->bgcolor);
        set_color(x->tourpatcher, "editing_bgcolor", x->bgcolor);
    }
    // Must come before the view is made, because the holder's constructor finds its guide through
    // this entry. As a reference, it does not make the patcher free the guide.
    object_obex_storeflags(shown, key, &x->ob, CONTAINER_FLAG_REF);

    t_dictionary *d = dictionary_new();
    // Held as a reference, so freeing the dictionary below leaves the tour view alive.
    dictionary_appendobject_flags(d, sym("ownerview"), x->tourview, DICTIONARY_ENTRY_FLAG_REF);
    t_atom a[3];
    atom_setobj(a, shown);
    atom_setsym(a + 1, sym("tourholder"));
    atom_setobj(a + 2, d);
    // Both are set before the view exists, so tourguide_unloadstop can free the patcher even if no
    // view could be made.
    x->stoppatcher = shown;
    x->loadedpatcher = loaded;
    auto *view = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("patcherview"), 3, a));
    object_free(d);
    x->stopview = view;
    if (view)
        object_attr_setobj(view, sym("owner"), &x->ob);
    set_noedit(shown, lockedit);
    if (x->tourview)
        object_attr_setlong(x->tourview, sym("overridelockedcommandenable"), 1);
    x->originx = x->originy = 0;
    if (view) {
        t_object *holder = nullptr;
        object_method(view, sym("getholder"), &holder);
        x->holder = holder;
        t_rect r{};
        // The canvas's place inside the cover, which becomes the origin for the masks. Without a
        // holder it stays 0, 0.
        if (holder)
            object_method(holder, sym("getpatcherrect"), &r);
        x->originx = long(r.x);
        x->originy = long(r.y);
    }
    // Comes after the origin is known, since holes drawn from boxes add it.
    tourguide_setupmasks(x);
    tourguide_attachbuttons(x);
    // Brings the view's lineconnected and linedisconnected notifications to the guide.
    if (view)
        object_attach_byptr_register(&x->ob, view, sym("nobox"));
}

void tourguide_makepatcher(t_tourguide *x)
{
    // The title is quoted where needed, because the dictionary is parsed from text and a title
    // with spaces would otherwise split into several values.
    t_dictionary *d = dictionary_sprintf("@defrect 0. 0. %ld %ld @title %s @presentation 0", x->width,
                                         x->height, mayquote(x->title->name));
    if (!d)
        return;
    t_object *p = jpatcher_newfromdictionary(d);
    if (!p)
        return;
    x->tourpatcher = p;
    object_attr_setlong(p, sym("locked"), x->locked);
    t_atom w[2];
    atom_setsym(w, sym("flags"));
    atom_setsym(w + 1, sym("nogrow"));
    object_method_typed(p, sym("window"), 2, w, nullptr);
    // `exec` applies the window flag set just before.
    atom_setsym(w, sym("exec"));
    object_method_typed(p, sym("window"), 1, w, nullptr);
    // Through this attachment the guide hears the patcher's "free" and ends itself.
    object_attach_byptr_register(&x->ob, p, sym("nobox"));
    object_method(p, sym("vis"));
    // Asked for after `vis`, which opens the window and so gives the patcher its first view.
    x->tourview = jpatcher_get_firstview(p);
    if (x->tourview) {
        object_attr_setobj(x->tourview, sym("owner"), &x->ob);
        object_attr_setlong(x->tourview, sym("drawer_cantresize"), 1);
        object_attach_byptr_register(&x->ob, x->tourview, sym("nobox"));
    }
}

// An index outside the stops is ignored.
void tourguide_gotoindex(t_tourguide *x, long index)
{
    if (index < 0 || index >= x->stopcount)
        return;
    tourguide_gotostop(x, x->stops[index].id);
}

// The stop patcher and the view the stop is shown in, which follows its
// patcher only when made.
void set_stoplocked(t_tourguide *x, long locked)
{
    if (x->stoppatcher)
        object_attr_setlong(x->stoppatcher, sym("locked"), locked);
    if (x->stopview)
        object_attr_setlong(x->stopview, sym("locked"), locked);
}

// After this a "free" from the patcher no longer matches tourpatcher in tourguide_notify. Pointers
// are cleared, so a second call does nothing.
void detach_window(t_tourguide *x)
{
    if (x->tourview)
        object_detach_byptr(&x->ob, x->tourview);
    if (x->tourpatcher)
        object_detach_byptr(&x->ob, x->tourpatcher);
    x->tourview = nullptr;
    x->tourpatcher = nullptr;
}

// A command of the interface definition reaches the view as the message it
// names (the lock button's "edit" is the view's "editmode"); any other name
// goes as it is.
void send_command(t_tourguide *x, t_symbol *command)
{
    if (!x->tourview || !command || !*command->name)
        return;
    t_jcommand *c = jcommand_lookup(command);
    t_symbol *message = c && c->message && *c->message->name ? c->message : command;
    // A command of the view's own table is run through its "command"
    // message: the table's entries take no typed messages.
    method fn = nullptr;
    if (object_getcommand(x->tourview, message, &fn) == 0 && fn) {
        t_atom a;
        atom_setsym(&a, message);
        object_method_typed(x->tourview, sym("command"), 1, &a, nullptr);
    } else {
        object_method_typed(x->tourview, message, 0, nullptr, nullptr);
    }
}

// Frees the window, not the guide: the patcher's "free" notification makes tourguide_notify free
// the guide. The caller must therefore not use x after this returns.
void tourguide_end(t_tourguide *x)
{
    if (x->tourview)
        object_attr_setobj(x->tourview, sym("owner"), nullptr);
    if (t_object *p = x->tourpatcher)
        object_free(p);
}

// Runs from the deferred queue because the button that asked lies in the stop patcher, which the
// selector may free.
void tourguide_deferred_selector(t_tourguide *x, t_symbol *s, long, t_atom *)
{
    tourguide_doselector(x, s);
}

void tourguide_postanimationupdate(t_tourguide *x, t_symbol *, long, t_atom *)
{
    if (x->holder)
        tourholder_updateownerrect(x->holder);
    tourguide_updatemasks(x);
}

// ---------------------------------------------------------------- messages

void *tourguide_new(t_symbol *, long argc, t_atom *argv)
{
    // The defaults and the stop table must be in place before the document is read: reading
    // replaces only what the document gives, and read_stops fills the table.
    auto *x = static_cast<t_tourguide *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->name = argc >= 1 && argv && atom_gettype(argv) == A_SYM ? atom_getsym(argv) : empty();
    x->width = 800;
    x->height = 600;
    x->title = gensym_tr("Welcome");
    x->locked = 1;
    x->overlaycolor = {0, 0, 0, 0.4};
    x->bgcolor = {0.33, 0.33, 0.31, 1};
    x->stoptable = hashtab_new(0);
    tourguide_read(x);
    return x;
}

void tourguide_free(t_tourguide *x)
{
    // Set before the unload, so that the holder hides at once instead of starting a slide.
    x->freeing = 1;
    tourguide_unloadstop(x);
    // The window is let go of, not freed. When the guide ends through its window this has already
    // been done and nothing happens here.
    detach_window(x);
    if (x->stoptable)
        object_free(x->stoptable);
    x->stoptable = nullptr;
    if (x->stops)
        sysmem_freeptr(x->stops);
    x->stops = nullptr;
}

void tourguide_bang(t_tourguide *x)
{
    // Without stops no window opens, and a guide that has its window ignores a second bang.
    if (x->stopcount <= 0 || x->tourpatcher)
        return;
    tourguide_makepatcher(x);
    if (!x->tourpatcher)
        return;
    tourguide_gotoindex(x, 0);
    // Turns off the setting that tourguide_showstartup checks, so an unforced startup request
    // shows nothing afterwards.
    if (t_object *kiv = sym("kiv")->thing)
        object_attr_setlong(kiv, sym("startuptour"), 0);
}

void tourguide_dblclick(t_tourguide *x)
{
    // Before the tour has a window there is nothing to lay a stop over.
    if (!x->tourview)
        return;
    tourguide_unloadstop(x);
    // Direction 0 makes the holder appear without a slide.
    x->direction = 0;
    tourguide_loadpatcher(x, sym("tourtester.kivpat"), empty(), 0, 0);
}

void tourguide_notify(t_tourguide *x, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    if (msg == sym("tour_mouseup")) {
        // `data` is the button's identifier. Deferred, so that the button's own mouse handler has
        // returned before its patcher can be freed.
        defer_low(&x->ob, M(tourguide_deferred_selector), static_cast<t_symbol *>(data), 0, nullptr);
    } else if (msg == sym("tourmask_mousedown")) {
        send_command(x, static_cast<t_symbol *>(data));
    } else if (msg == sym("free") && sender == x->tourpatcher && sender) {
        // The patcher goes on announcing its end (it unregisters after):
        // the guide stops listening before it goes.
        detach_window(x);
        // The window pointers are already null, so tourguide_free does not detach again. Nothing
        // may touch x after this line.
        object_free(&x->ob);
    } else if (msg == sym("attr_modified") && sender && sender == x->tourview) {
        t_symbol *name = data ? static_cast<t_symbol *>(object_method(data, sym("getname"))) : nullptr;
        if (name == sym("rect")) {
            // The cover and the toolbar holes are measured later, outside the window's own rect
            // change.
            defer_low(&x->ob, M(tourguide_postanimationupdate), nullptr, 0, nullptr);
        } else if (name == sym("locked")) {
            // Keeps the stop in step when the user locks or unlocks the tour window.
            set_stoplocked(x, object_attr_getlong(x->tourview, sym("locked")));
        }
    } else if ((msg == sym("lineconnected") || msg == sym("linedisconnected")) && sender &&
               sender == x->stopview) {
        auto *line = static_cast<t_object *>(data);
        t_object *from = line ? jpatchline_get_box1(line) : nullptr;
        t_object *to = line ? jpatchline_get_box2(line) : nullptr;
        if (!from || !to || !x->listeners)
            return;
        for (t_atom_long i = 0; i < linklist_getsize(x->listeners); i++)
            tourlistener_report(static_cast<t_object *>(linklist_getindex(x->listeners, i)), msg, from, to);
    }
}

// Writes 0 for a command that a button or mask of the current stop allows and 1 for any other,
// including when no stop is loaded. The return value is the separate answer of
// object_commandenabled.
long tourguide_updatecommand(t_tourguide *x, t_symbol *command, long *flag)
{
    long decide = 1;
    if (allowed(x->buttoncommands, command))
        decide = 0;
    else if (x->maskcommands)
        decide = allowed(x->maskcommands, command) ? 0 : 1;
    if (flag)
        *flag = decide;
    return object_commandenabled(&x->ob, command);
}

void tourguide_showstartup(t_object *, bool force)
{
    // The forced variant skips the preference check.
    if (!force && !preferences_getlong("startuptour"))
        return;
    kiv_showtour(nullptr, sym("kiv_startuptour.kivtour"));
}

void kiv_startuptour(t_object *x, t_symbol *, long, t_atom *)
{
    tourguide_showstartup(x, false);
}

void kiv_forcestartuptour(t_object *x, t_symbol *, long, t_atom *)
{
    tourguide_showstartup(x, true);
}

void kiv_showtour_message(t_object *x, t_symbol *, long argc, t_atom *argv)
{
    if (argc >= 1 && argv && atom_gettype(argv) == A_SYM)
        kiv_showtour(x, atom_getsym(argv));
}

} // namespace

// Finds the entry that tourguide_loadpatcher stores on a stop's patcher. Patchers without one, and
// entries that are dead or not a tourguide, give null.
t_tourguide *tourguide_of_patcher(t_object *patcher)
{
    t_object *g = nullptr;
    if (!patcher || object_obex_lookup(patcher, sym("__tourguide__"), &g) != 0 || !g || object_isnogood(g) ||
        object_classname(g) != sym("tourguide"))
        return nullptr;
    return reinterpret_cast<t_tourguide *>(g);
}

// Not null only while tourguide_loadpatcher is reading a stop file.
t_tourguide *tourguide_loading(void)
{
    auto *g = static_cast<t_object *>(sym("__tourguide__")->thing);
    return g && !object_isnogood(g) && object_classname(g) == sym("tourguide")
               ? reinterpret_cast<t_tourguide *>(g)
               : nullptr;
}

void tourguide_gotostop(t_tourguide *x, t_symbol *id)
{
    t_atom_long index = 0;
    // An unknown id is reported and the current stop stays up.
    if (!x || !id || hashtab_lookuplong(x->stoptable, id, &index) != 0) {
        object_error(x ? &x->ob : nullptr, "no tour stop %s", id ? id->name : "");
        return;
    }
    const t_tourstop &s = x->stops[index];
    x->current = long(index);
    // Worked out before `previous` moves on: from 0 to 2 gives -2, a forward slide, and from 2
    // back to 1 gives 1. Going to the same stop gives 0 and no slide. It is set before the unload,
    // so the old stop can leave in the new direction.
    x->direction = x->previous - long(index);
    x->previous = long(index);
    if (x->tourpatcher) {
        object_attr_setlong(x->tourpatcher, sym("locked"), s.locked);
        set_noedit(x->tourpatcher, s.locked);
    }
    tourguide_unloadstop(x);
    tourguide_loadpatcher(x, s.patcher, s.subpatcher, s.transparent, s.lockedit);
    // The new patcher and view exist only after the load, so their lock is set here.
    set_stoplocked(x, s.locked);
    if (x->tourview)
        object_attr_setlong(x->tourview, sym("locked"), s.locked);
}

// The fixed words are tested before stop ids, so a stop with the id "next" or "end" cannot be
// reached by its name here.
void tourguide_doselector(t_tourguide *x, t_symbol *s)
{
    if (!x || !s)
        return;
    const char *n = s->name;
    auto set_view = [x](const char *attr, long v) {
        if (x->tourview)
            object_attr_setlong(x->tourview, sym(attr), v);
    };
    if (!std::strcmp(n, "next")) {
        // On the last stop "next" does nothing, just as "prev" does nothing on the first.
        if (x->current + 1 < x->stopcount)
            tourguide_gotoindex(x, x->current + 1);
    } else if (!std::strcmp(n, "prev")) {
        if (x->current > 0)
            tourguide_gotoindex(x, x->current - 1);
    } else if (!std::strcmp(n, "end")) {
        // The guide may be freed by this call, so nothing follows it in this branch or after the
        // chain.
        tourguide_end(x);
    } else if (!std::strcmp(n, "unlock")) {
        set_view("locked", 0);
    } else if (!std::strcmp(n, "lock")) {
        set_view("locked", 1);
    } else if (!std::strcmp(n, "presentation")) {
        set_view("presentation", 1);
    } else if (!std::strcmp(n, "patching")) {
        set_view("presentation", 0);
    } else if (!std::strcmp(n, "meta_lessons")) {
        // The lessons are the global receiver's window here; a new patcher's
        // view, which the tour would ask, does not show them.
        if (t_object *kiv = sym("kiv")->thing)
            object_method_typed(kiv, sym("lessonbrowser"), 0, nullptr, nullptr);
    } else if (!std::strcmp(n, "meta_docs")) {
        if (t_object *kiv = sym("kiv")->thing)
            object_method_typed(kiv, sym("showunibrowser"), 0, nullptr, nullptr);
    } else if (!std::strncmp(n, "pv_", 3)) {
        send_command(x, sym(n + 3));
    } else {
        // Anything else is taken as a stop id, and tourguide_gotostop reports it if there is none.
        tourguide_gotostop(x, s);
    }
}

// A null name becomes an empty one, which reads no document, so that guide opens no window and is
// freed again at the end. A guide with a window is left to end with it.
void kiv_showtour(t_object *, t_symbol *name)
{
    tourguide_initclass();
    t_atom a;
    atom_setsym(&a, name ? name : empty());
    auto *g = static_cast<t_object *>(object_new_typed(sym("box"), sym("tourguide"), 1, &a));
    if (!g)
        return;
    object_method(g, sym("bang"));
    // A guide that opened no window has nothing that would free it.
    if (!reinterpret_cast<t_tourguide *>(g)->tourpatcher)
        object_free(g);
}

void tourguide_initclass(void)
{
    // Runs once. kiv_showtour calls it too, so a tour can be asked for before anything else has
    // registered the classes.
    if (s_class)
        return;
    t_kivclass *c = class_new("tourguide", M(tourguide_new), M(tourguide_free), long(sizeof(t_tourguide)),
                              nullptr, A_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, M(tourguide_bang), "bang", 0);
    class_addmethod(c, M(tourguide_dblclick), "dblclick", A_CANT, 0);
    class_addmethod(c, M(tourguide_notify), "notify", A_CANT, 0);
    class_addmethod(c, M(tourguide_updatecommand), "updatecommand", A_CANT, 0);
    class_register(sym("box"), c);
    s_class = c;
    tourholder_initclass();
    tourboxes_initclass();
    // The three messages are put on the preferences class, replacing handlers of the same names;
    // without that class the tour is still reachable through kiv_showtour.
    if (t_kivclass *kiv = preferences_class()) {
        class_replacemethod(kiv, M(kiv_showtour_message), "showtour", A_GIMME, 0);
        class_replacemethod(kiv, M(kiv_startuptour), "startuptour", A_GIMME, 0);
        class_replacemethod(kiv, M(kiv_forcestartuptour), "forcestartuptour", A_GIMME, 0);
    }
}

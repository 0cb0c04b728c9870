/*
 * Runs a documentation sidebar or window: a private patcher holds a title line, a refbar list and
 * a details text, and each is filled from the reference dictionary of the object being shown.
 * Requests arrive as a selection change in the followed view, a clicked link, a history step or a
 * toolbar command, and mostly end in showpage or showoperators, which record the page being left,
 * swap classinfo and rebuild the list. refbarwindow_notify drives the selection following and also
 * fills the details when a list row is picked. The window stays attached to its patcher, its view,
 * the followed view, the list and the application object, so a pointer to one of these has to be
 * detached before it is cleared or freed. Sizes come from the cached rect, which
 * refbarwindow_resized refreshes from the view.
 */
#include "docs/reference/refbarwindow.h"

#include "model/document/jpatcher_paste.h"
#include "model/document/patcher_load.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// Turns a function of any signature into the generic method pointer that class registration takes.
// The signature is lost in the cast, so the message has to be sent with exactly the arguments the
// function declares.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Null until refbarwindow_initclass has finished; it doubles as that function's run-once guard.
t_kivclass *s_class = nullptr;

// Interned symbols that setdetails compares by pointer. They are filled in refbarwindow_initclass,
// before an instance can exist. The two empty descriptions differ only by a trailing space.
struct t_premade {
    t_symbol *description_xml, *emptydescription, *emptydescription2;
} s_ps{};

bool empty(t_symbol *s)
{
    return !s || !*s->name;
}

t_object *kiv_receiver()
{
    return sym("kiv")->thing;
}

// Attaches this window to an object so that its changes reach refbarwindow_notify. Null is
// ignored, which lets callers pass a lookup result straight in; pair it with unlisten before the
// pointer is dropped.
void listen(t_refbarwindow *x, t_object *to)
{
    if (to)
        object_attach_byptr_register(&x->ob, to, sym("nobox"));
}

void unlisten(t_refbarwindow *x, t_object *from)
{
    if (from)
        object_detach_byptr(&x->ob, from);
}

// Never returns null: a missing view, a view without a patcher and an empty namespace all give
// "box", the value the rest of the code tests for to mean an ordinary patcher.
t_symbol *namespace_of(t_object *view)
{
    t_object *p = view ? object_attr_getobj(view, sym("patcher")) : nullptr;
    t_symbol *ns = p ? object_attr_getsym(p, sym("classnamespace")) : nullptr;
    return empty(ns) ? sym("box") : ns;
}

// Gives back the reference that showpage took with object_retain. Clearing the pointer makes a
// second call harmless and tells record, showempty's callers and the notify code that no page is
// documented.
void release_classinfo(t_refbarwindow *x)
{
    if (x->classinfo)
        object_release(reinterpret_cast<t_object *>(x->classinfo));
    x->classinfo = nullptr;
}

// ---------------------------------------------------------------- boxes of the patcher

// The title line and the details' frame are boxes of other classes; where
// those are not built the sidebar goes without them rather than showing
// stand-in boxes.
bool has_class(const char *name)
{
    return class_getifloaded(sym("box"), sym(name)) != nullptr;
}

void set_xywh(t_object *box, double px, double py, double w, double h)
{
    if (box)
        object_attr_set_xywh(box, sym("patching_rect"), px, py, w, h);
}

// Lays the boxes out from the view's size, or from the last known rect when there is no view or it
// does not return four numbers. With a height of 600 and details shown, the list runs from 33 to
// 480 (600 - 153 = 447 high), the panel starts at 480 and the details at 481. With details hidden
// the list takes 567.
void refbarwindow_resized(t_refbarwindow *x)
{
    if (x->view) {
        double r[4] = {};
        if (object_attr_getdouble_array(x->view, sym("rect"), 4, r) == 4)
            std::memcpy(x->rect, r, sizeof r);
    }
    const double w = x->rect[2], h = x->rect[3];
    set_xywh(x->title, 5, 0, w, 33);
    set_xywh(x->listbox, 0, 33, w, x->showdetails ? h - 153 : h - 33);
    // The two boxes are hidden rather than deleted, so switching showdetails back on needs only
    // their positions, not their contents.
    for (t_object *b : {x->panel, x->details})
        if (b)
            object_attr_setchar(b, sym("hidden"), x->showdetails ? 0 : 1);
    if (x->showdetails) {
        set_xywh(x->panel, 0, h - 120, w + 2, 120);
        set_xywh(x->details, 0, h - 119, w + 1, 119);
    }
}

// Creates the title on first use and afterwards only changes its text. Null text clears the line,
// as happens for a class whose dictionary has no digest.
void makecomment(t_refbarwindow *x, t_symbol *text)
{
    if (!x->title && x->patcher && has_class("comment")) {
        x->title = newobject_sprintf(
            x->patcher, "@kivclass comment @fontsize 11 @fontname %s @patching_rect %.2f %.2f %.2f %.2f",
            systemfontname(), 10.0, 0.0, x->rect[2], 33.0);
        if (x->title)
            jcolor_linkcolor(x->title, sym("kivwindow_posttext"), sym("textcolor"));
    }
    if (x->title) {
        t_atom a;
        atom_setsym(&a, text ? text : sym(""));
        object_method_typed(x->title, sym("set"), 1, &a, nullptr);
    }
}

// Replaces the list box instead of refilling it. With a dictionary the list is filled by category
// from that dictionary and its objectname is left empty; showempty relies on that empty name to
// recognise an operator list.
void makerefbar(t_refbarwindow *x, t_symbol *name, t_dictionary *d)
{
    if (x->listbox) {
        // Detach while the box still exists; after the deletion the pointer could no longer be
        // used for it.
        unlisten(x, x->listbox);
        jpatcher_deleteobj(x->patcher, x->listbox);
        x->listbox = nullptr;
    }
    if (!x->patcher)
        return;
    t_symbol *ns = empty(x->classnamespace) ? sym("box") : x->classnamespace;
    if (d)
        name = sym("");
    // The new box is sized from the cached rect with the same arithmetic as refbarwindow_resized,
    // so change both together.
    const double w = x->rect[2], h = x->rect[3];
    x->listbox = newobject_sprintf(
        x->patcher, "@kivclass refbar @objectname %s @classnamespace %s @patching_rect %.2f %.2f %.2f %.2f",
        mayquote(name ? name->name : ""), mayquote(ns->name), 0.0, 33.0, w,
        x->showdetails ? h - 153 : h - 33);
    if (!x->listbox)
        return;
    object_attach_byptr_register(&x->ob, x->listbox, sym("box"));
    if (d)
        object_method(x->listbox, sym("dictionary_categories"), d);
}

// Makes this window the receiver of clicks in the details text. The elements defined here turn
// into "object", "message" or "attribute" followed by the name; refbarwindow_linkaction acts on
// "object" and ignores the other two.
void linksource_init(t_refbarwindow *x)
{
    if (!x->details)
        return;
    object_attr_setobj(x->details, sym("listener"), &x->ob);
    object_attr_setsym(x->details, sym("listenermessage"), sym("linkaction"));
    for (const char *e :
         {"o \"object %s\" 1 0 0 1", "m \"message %s\" 0 0 1 0", "at \"attribute %s\" 0 0 1 0"})
        object_method_parse(x->details, sym("define_element"), e, nullptr);
}

void setdetails_text(t_refbarwindow *x, const char *text)
{
    if (!x->details)
        return;
    object_method_typed(x->details, sym("set"), 0, nullptr, nullptr);
    object_method(x->details, sym("prepend2"), const_cast<char *>(text));
}

// Copies the escaped text into a string so that the buffer handed back by the details box can be
// freed here. It calls into x->details, so callers check that box first.
std::string escaped(t_refbarwindow *x, t_symbol *s)
{
    char *out = nullptr;
    object_method(x->details, sym("escapedtext"), const_cast<char *>(s ? s->name : ""), &out);
    std::string r = out ? out : "";
    if (out)
        sysmem_freeptr(out);
    return r;
}

// Reads an entry that may be stored either as a symbol or as a string, interning the latter. Null
// means the dictionary or the key is missing, or the value is of neither kind.
t_symbol *dict_sym(t_dictionary *d, t_symbol *key)
{
    if (!d || !dictionary_hasentry(d, key))
        return nullptr;
    t_symbol *s = nullptr;
    if (dictionary_getsym(d, key, &s) == 0 && s)
        return s;
    const char *str = nullptr;
    if (dictionary_getstring(d, key, &str) == 0 && str)
        return sym(str);
    return nullptr;
}

// Shows one description, with an optional heading above it. The text is the first found of
// description_xml, description and digest; a description_xml that is only an empty element counts
// as absent. A null name leaves the heading out, which is how the class's own description is
// shown.
void setdetails(t_refbarwindow *x, t_dictionary *d, t_symbol *name, bool init, t_symbol *page)
{
    if (init)
        linksource_init(x);
    if (x->details) {
        t_symbol *text = dict_sym(d, s_ps.description_xml);
        if (!text || text == s_ps.emptydescription || text == s_ps.emptydescription2)
            text = dict_sym(d, sym("description"));
        if (!text)
            text = dict_sym(d, sym("digest"));
        t_atom a;
        atom_setsym(&a, text ? text : sym(""));
        object_attr_setvalueof(x->details, sym("text"), 1, &a);
    }
    if (!name)
        return;
    if (!x->details) {
        object_post(&x->ob, "missing details in setdetails");
        return;
    }
    // The heading has three forms. Without a page the name is plain bold; with page equal to name
    // it is an object element; otherwise it is a refpage link whose name is the page and whose
    // display is the object, the order refbarwindow_showdoc expects when it is clicked.
    const std::string n = escaped(x, name);
    char header[512];
    if (!page)
        snprintf(header, sizeof header, "<b>%s</b><br />", n.c_str());
    else if (page == name)
        snprintf(header, sizeof header, "<o>%s</o><br />", n.c_str());
    else
        snprintf(header, sizeof header, "<link type=\"refpage\" name=\"%s\" display=\"%s\">%s</link><br />",
                 escaped(x, page).c_str(), n.c_str(), n.c_str());
    object_method(x->details, sym("prepend2"), header);
}

// Builds the details box and its frame once and keeps them across pages. The description is
// refreshed only while classinfo is set, so setoperators, which runs without one, blanks the text
// itself afterwards.
void makedetails(t_refbarwindow *x)
{
    const double w = x->rect[2], h = x->rect[3];
    const bool first = !x->details;
    if (first && x->patcher) {
        x->details = newobject_sprintf(
            x->patcher,
            "@kivclass markup @fontsize 12 @border 11 @fontname %s @patching_rect %.2f %.2f %.2f %.2f",
            systemfontname(), 0.0, h - 120, w, 120.0);
        if (x->details) {
            jcolor_linkcolor(x->details, sym("refbar_details_background"), sym("bgcolor"));
            jcolor_linkcolor(x->details, sym("kivwindow_posttext"), sym("textcolor"));
            jcolor_linkcolor(x->details, sym("refbar_details_linkcolor"), sym("linkcolor"));
            linksource_init(x);
        }
    }
    if (x->details && x->classinfo)
        setdetails(x, x->classinfo, nullptr, true, nullptr);
    if (!x->panel && x->patcher && has_class("panel")) {
        x->panel = newobject_sprintf(
            x->patcher,
            "@kivclass panel @border 1 @rounded 0 @ignoreclick 1 @patching_rect %.2f %.2f %.2f %.2f", 0.0,
            h - 118, w + 1, 120.0);
        if (x->panel)
            jcolor_linkcolor(x->panel, sym("toolbar_disabled_active"), sym("bordercolor"));
    }
}

void settitle(t_refbarwindow *x)
{
    if (!x->patcher)
        return;
    char title[288];
    sprintf_tr(title, "%s reference", x->objectname ? x->objectname->name : "");
    title[sizeof title - 1] = 0;
    object_attr_setsym(x->patcher, sym("title"), sym(title));
}

// ---------------------------------------------------------------- pages and history

void record(t_refbarwindow *x)
{
    t_refbarwindow_historyentry e{x->objectname, x->pagename};
    // No documented object is showing. In a code-generation namespace that means the operator
    // list, stored under the marker name "operators" that step looks for; in "box" there is
    // nothing worth returning to.
    if (!x->objectname || !x->classinfo) {
        if (empty(x->classnamespace) || x->classnamespace == sym("box"))
            return;
        e = {sym("operators"), x->pagename};
    }
    // Going back from B to A puts B on the forward list. Going forward again puts A on the back
    // list and keeps the remaining forward entries; an ordinary jump clears them, since they no
    // longer follow from the page shown.
    if (x->goingback) {
        x->forward->insert(x->forward->begin(), e);
        return;
    }
    x->back->insert(x->back->begin(), e);
    if (!x->goingforward)
        x->forward->clear();
}

// Shows the operator list of the owner's namespace, whose dictionary hangs on the namespace
// symbol's thing. Without an owner, in "box", or when thing is not a dictionary, the boxes stay as
// they are, though classnamespace may already have been updated.
void setoperators(t_refbarwindow *x, bool filtered)
{
    if (!x->ownerpatcherview)
        return;
    x->classnamespace = namespace_of(x->ownerpatcherview);
    if (x->classnamespace == sym("box"))
        return;
    t_object *d = x->classnamespace->thing;
    if (!d || object_classname(d) != sym("dictionary"))
        return;
    makecomment(x, sym(str_tr("operator list")));
    makerefbar(x, sym(""), reinterpret_cast<t_dictionary *>(d));
    makedetails(x);
    setdetails_text(x, "");
    if (filtered && x->listbox)
        object_method(x->listbox, sym("perform_filter_contains"), sym(""));
}

// Records first, because record reads the objectname and classinfo that are cleared next.
void showoperators(t_refbarwindow *x)
{
    record(x);
    x->objectname = nullptr;
    release_classinfo(x);
    unlisten(x, x->kiv);
    x->kiv = nullptr;
    setoperators(x, true);
}

// A class without documentation never leaves the page shown before it: an
// ordinary patcher's sidebar empties, a code-generation patcher's keeps (or
// goes back to) its operators.
void showempty(t_refbarwindow *x)
{
    // An existing list with an empty objectname is already the operator list, so it is kept along
    // with its state instead of being rebuilt.
    const bool operators =
        x->listbox && empty(object_attr_getsym(x->listbox, sym("objectname")));
    if (x->classnamespace != sym("box")) {
        if (!operators)
            setoperators(x, true);
        return;
    }
    if (x->listbox) {
        unlisten(x, x->listbox);
        jpatcher_deleteobj(x->patcher, x->listbox);
        x->listbox = nullptr;
    }
    // The test keeps makecomment from creating a title box merely to leave it empty.
    if (x->title)
        makecomment(x, sym(""));
    if (x->details)
        setdetails_text(x, "");
}

// Loads the documentation for an object and rebuilds the boxes. Layout is left to the caller,
// which runs refbarwindow_resized afterwards; the constructor does so once at its end.
void showpage(t_refbarwindow *x, t_symbol *name, t_symbol *page)
{
    // A page shown without a page name has the empty one.
    t_symbol *asked = page ? page : gensym("");
    // Asking again for the page already shown returns before record, so repeated requests do not
    // pile up in the history. The name matches either as given or after mapping to its object
    // name.
    if (x->pagename && (name == x->objectname || object_refpage_objname2objname(name) == x->objectname) &&
        asked == x->pagename)
        return;
    record(x);
    x->objectname = object_refpage_objname2objname(name);
    x->classnamespace = namespace_of(x->ownerpatcherview);
    release_classinfo(x);
    t_dictionary *d = nullptr;
    // Tries the explicit page first, then the mapped object name, then the name as given, and
    // keeps in pagename whichever one had documentation. If all fail, pagename becomes empty and
    // classinfo stays null, which leads to showempty.
    if (!empty(page) && (d = object_refpage_get_class_info_fromclassname_ex(x->classnamespace, page)))
        x->pagename = page;
    else if (x->objectname &&
             (d = object_refpage_get_class_info_fromclassname_ex(x->classnamespace, x->objectname)))
        x->pagename = x->objectname;
    else if (name && (d = object_refpage_get_class_info_fromclassname_ex(x->classnamespace, name)))
        x->pagename = name;
    else
        x->pagename = sym("");
    if (d) {
        // Holds a reference for as long as the page is shown; release_classinfo drops it before
        // the next lookup.
        object_retain(reinterpret_cast<t_object *>(d));
        x->classinfo = d;
    }
    if (!x->classinfo) {
        showempty(x);
        return;
    }
    makecomment(x, dict_sym(x->classinfo, sym("digest")));
    makerefbar(x, x->pagename, nullptr);
    makedetails(x);
    settitle(x);
}

// Moves one entry through the history. An empty list does nothing.
void step(t_refbarwindow *x, bool back)
{
    std::vector<t_refbarwindow_historyentry> &list = back ? *x->back : *x->forward;
    if (list.empty() || !list.front().objectname)
        return;
    // The entry is copied and removed before navigating, because the erase would invalidate a
    // reference to it and the navigation itself calls record, which changes the lists.
    const t_refbarwindow_historyentry e = list.front();
    list.erase(list.begin());
    char &going = back ? x->goingback : x->goingforward;
    // Tells record which list should receive the page being left. It has to be cleared afterwards,
    // or the next ordinary jump would be filed as a history step.
    going = 1;
    if (e.objectname == sym("operators"))
        showoperators(x);
    else {
        showpage(x, e.objectname, e.pagename);
        refbarwindow_resized(x);
    }
    going = 0;
}

// ---------------------------------------------------------------- following the selection

void checkselection(t_refbarwindow *x)
{
    // Returning before handled is updated means a selection made while the sidebar is hidden still
    // counts as new at the first check once it is visible.
    if (!x->view || !patcherview_get_visible(x->view))
        return;
    long n = 0;
    t_atom *boxes = nullptr;
    if (x->followed)
        object_attr_getvalueof(x->followed, sym("selectedboxes"), &n, &boxes);
    // A view tells one selection change more than once: each is read once.
    std::vector<t_object *> now;
    for (long i = 0; i < n; i++)
        now.push_back(atom_gettype(boxes + i) == A_OBJ ? static_cast<t_object *>(atom_getobj(boxes + i))
                                                       : nullptr);
    // The followed view is part of the comparison, because two views can both have an empty
    // selection and still need a different page. Both remembered values are updated before the
    // early return.
    const bool same = x->followed == x->lastfollowed && now == *x->handled;
    *x->handled = now;
    x->lastfollowed = x->followed;
    if (same) {
        if (boxes)
            sysmem_freeptr(boxes);
        return;
    }
    // With nothing selected, a code-generation patcher goes back to its operators, while an
    // ordinary one keeps the last page. A selection of several boxes matches neither branch and
    // also leaves the page alone.
    if (!x->followed || n == 0) {
        if (x->classnamespace && x->classnamespace != sym("box"))
            showoperators(x);
    } else if (n == 1 && atom_gettype(boxes) == A_OBJ) {
        auto *box = static_cast<t_object *>(atom_getobj(boxes));
        t_object *o = jbox_get_object(box);
        if (!o)
            o = box;
        // The class name is only the fallback. A subpatcher may supply a help name and other boxes
        // a description; a non-empty one replaces the class name, so the page shown can be more
        // specific than the class.
        t_symbol *c = object_classname(o);
        t_symbol *name = nullptr;
        if (c == sym("jpatcher")) {
            char help[256] = "";
            if (method m = zgetfn(o, sym("helpname")))
                m(o, help);
            name = help[0] ? sym(help) : nullptr;
        } else {
            name = object_attr_getsym(box, sym("description"));
        }
        if (!empty(name) && name != c)
            c = name;
        char page[REFPAGE_NAME_MAX] = "";
        object_getrefpagefilename_ext(o, namespace_of(x->followed), page);
        showpage(x, c, page[0] ? sym(page) : nullptr);
        refbarwindow_resized(x);
    }
    if (boxes)
        sysmem_freeptr(boxes);
}

// Moves the selection listening from one view to another. Null is accepted and leaves the window
// following nothing.
void follow(t_refbarwindow *x, t_object *view)
{
    if (x->followed == view)
        return;
    unlisten(x, x->followed);
    x->followed = view;
    listen(x, view);
}

// Reacts to a window becoming active, but only when it is the owner's holder and its view is
// neither the sidebar's own nor the one already followed. It then follows the owner's current tab,
// or the owner itself when no tab is reported, and reads the selection at once.
void activation(t_refbarwindow *x, t_object *window)
{
    t_object *v = window && zgetfn(window, sym("getassoc"))
                      ? static_cast<t_object *>(object_method(window, sym("getassoc")))
                      : nullptr;
    if (v == x->view || !x->ownerpatcherview || v == x->followed || window != x->holder)
        return;
    t_object *tab = nullptr;
    object_method(x->ownerpatcherview, sym("currenttabpatcherview"), &tab);
    follow(x, tab ? tab : x->ownerpatcherview);
    checkselection(x);
}

// ---------------------------------------------------------------- messages

void refbarwindow_linkaction(t_refbarwindow *x, long argc, t_atom *argv);

// Reads its arguments as key and value pairs in any order; a trailing key without a value is
// skipped. "type refpage name p display o" shows object o on page p, and without a display the
// name serves as the object. Other types are looked up as files and passed on to the application
// object.
void refbarwindow_showdoc(t_refbarwindow *x, long argc, t_atom *argv)
{
    t_symbol *type = nullptr, *name = nullptr, *display = nullptr;
    for (long i = 0; i + 1 < argc; i += 2) {
        t_symbol *k = atom_getsym(argv + i), *v = atom_getsym(argv + i + 1);
        if (k == sym("type"))
            type = v;
        else if (k == sym("name"))
            name = v;
        else if (k == sym("display"))
            display = v;
    }
    if (empty(name))
        return;
    if (type == sym("refpage")) {
        if (!empty(display))
            showpage(x, display, name);
        else
            showpage(x, name, nullptr);
        refbarwindow_resized(x);
        return;
    }
    char file[600];
    // The name is cut at 511 characters so that the suffix still fits: 511 + 11 + 1 is 523 of the
    // 600 bytes. A tutorial called "intro" becomes "intro.kivtut.xml"; other types keep the name
    // unchanged.
    snprintf(file, sizeof file, "%.511s%s", name->name,
             type == sym("tutorial")   ? ".kivtut.xml"
             : type == sym("vignette") ? ".kivvig.xml"
                                       : "");
    short vol = 0;
    t_fourcc kind = 0;
    // A document that is not found is not sent at all.
    if (locatefile_extended(file, &vol, &kind, nullptr, 0) != 0)
        return;
    char full[MAX_PATH_CHARS];
    if (path_topathname(vol, file, full) != 0)
        return;
    if (t_object *kiv = kiv_receiver()) {
        t_atom a;
        atom_setsym(&a, sym(full));
        object_method_typed(kiv, sym("showdoc"), 1, &a, nullptr);
    }
}

// Receives clicks from the details text. "object" opens that object's page, and "link" passes the
// remaining pairs on to refbarwindow_showdoc.
void refbarwindow_linkaction(t_refbarwindow *x, long argc, t_atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != A_SYM)
        return;
    t_symbol *first = atom_getsym(argv);
    if (first == sym("object") && argc > 1) {
        showpage(x, atom_getsym(argv + 1), nullptr);
        refbarwindow_resized(x);
    } else if (first == sym("link")) {
        refbarwindow_showdoc(x, argc - 1, argv + 1);
    }
}

// Puts the class's own description back after a list item's text has replaced it; without a
// documented class it does nothing.
void refbarwindow_linkshowdescription(t_refbarwindow *x, long argc, t_atom *argv)
{
    if (argc > 0 && atom_getsym(argv) == sym("object") && x->details && x->classinfo)
        setdetails(x, x->classinfo, nullptr, true, nullptr);
}

void refbarwindow_linkshowoperators(t_refbarwindow *x, long argc, t_atom *argv)
{
    if (argc > 0 && atom_getsym(argv) == sym("operators"))
        showoperators(x);
}

void refbarwindow_performsearch(t_refbarwindow *x, const char *text)
{
    if (x->listbox)
        object_method(x->listbox, sym("perform_filter_contains"), sym(text ? text : ""));
}

// The command a toolbar or menu asks about is enabled as the class's table
// says.
long enabled(t_refbarwindow *x, t_symbol *command)
{
    if (command == sym("refbar_help"))
        return x->listbox && x->classnamespace == sym("box");
    if (command == sym("refbar_ref"))
        return x->listbox != nullptr;
    if (command == sym("refbar_back"))
        return !x->back->empty();
    if (command == sym("refbar_fwd"))
        return !x->forward->empty();
    return command == sym("closesidebar") || command == sym("sidebarsearchbarenabler") ||
           command == sym("titleenabler");
}

// The enabled state is the return value; *out is set to 1 whatever the command.
long refbarwindow_updatecommand(t_refbarwindow *x, t_symbol *command, long *out)
{
    if (out)
        *out = 1;
    // The title shows checked while the sidebar's own view has the focus.
    if (command == sym("titleenabler"))
        jmenu_command_setstate(command, x->view && object_method(x->view, sym("hasfocus")) ? 1 : 0);
    return command ? enabled(x, command) : 0;
}

void cmd_help(t_refbarwindow *x)
{
    if (x->objectname)
        classname_openhelp(x->objectname->name);
}
void cmd_ref(t_refbarwindow *x)
{
    if (!empty(x->pagename))
        classname_openrefpage_ext(x->classnamespace, x->pagename->name);
}
void cmd_back(t_refbarwindow *x)
{
    step(x, true);
}
void cmd_fwd(t_refbarwindow *x)
{
    step(x, false);
}
void cmd_closesidebar(t_refbarwindow *x)
{
    if (x->followed)
        object_method(x->followed, sym("closesidebar"));
}
void cmd_nothing(t_refbarwindow *) {}

void refbarwindow_getdrawercomponent(t_refbarwindow *x, void **out)
{
    if (!out)
        return;
    *out = nullptr;
    if (!x->view)
        return;
    object_method(x->view, sym("patchercomponent"), out);
    // Shown in the drawer, the view follows what it is asked to show.
    if (!patcherview_get_visible(x->view))
        object_attr_setlong(x->view, sym("visible"), 1);
}

void refbarwindow_close(t_refbarwindow *x)
{
    object_free(&x->ob);
}

// Handles messages from the objects this window is attached to, telling them apart by sender. For
// "attr_modified" the attribute's name is read from data; for other messages attr stays null and
// the attribute tests below fail.
t_kiv_err refbarwindow_notify(t_refbarwindow *x, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    t_symbol *attr = msg == sym("attr_modified") && data
                         ? static_cast<t_symbol *>(object_method(data, sym("getname")))
                         : nullptr;
    // The patcher is going away and its boxes with it, so the box pointers are dropped without
    // deleting anything. With patcher null, refbarwindow_free skips its own release of it. x must
    // not be touched after object_free, hence the immediate return.
    if (sender == x->patcher && msg == sym("free")) {
        unlisten(x, x->patcher);
        unlisten(x, x->view);
        x->patcher = nullptr;
        x->view = nullptr;
        x->listbox = x->title = x->panel = x->details = nullptr;
        object_free(&x->ob);
        return 0;
    }
    if (sender == x->followed) {
        if (msg == sym("free")) {
            unlisten(x, x->followed);
            x->followed = nullptr;
        } else if (msg == sym("startdrag")) {
            // Selection changes during a drag are held off, and one check at the end picks up the
            // final state.
            x->dragging = 1;
        } else if (msg == sym("enddrag")) {
            x->dragging = 0;
            checkselection(x);
        } else if (attr == sym("selectedboxes") && !x->dragging) {
            checkselection(x);
        }
    }
    if (sender == x->view && attr == sym("rect"))
        refbarwindow_resized(x);
    if (sender == x->view && msg == sym("free")) {
        unlisten(x, x->view);
        x->view = nullptr;
    }
    if (sender == x->kiv && attr == sym("activewindow"))
        activation(x, object_attr_getobj(x->kiv, sym("activewindow")));
    // A picked row arrives as a category key and an item name. With a documented class both lead
    // into classinfo; in an operator list, which has no classinfo, the item alone is looked up in
    // the namespace.
    if (sender == x->listbox && attr == sym("selecteditem")) {
        long n = 0;
        t_atom *av = nullptr;
        object_attr_getvalueof(x->listbox, sym("selecteditem"), &n, &av);
        t_symbol *key = n > 0 ? atom_getsym(av) : nullptr, *item = n > 1 ? atom_getsym(av + 1) : nullptr;
        if (av)
            sysmem_freeptr(av);
        if (x->classinfo && key && item) {
            t_object *c = nullptr;
            if (dictionary_getdictionary(x->classinfo, key, &c) == 0 && c) {
                auto *category = reinterpret_cast<t_dictionary *>(c);
                // See-also entries hold a symbol rather than a dictionary, so the description
                // comes from the other class's own documentation. When there is none, a short hint
                // is shown instead.
                if (key == sym("seealsos")) {
                    t_symbol *v = dict_sym(category, item);
                    if (v) {
                        t_symbol *ns = object_attr_getsym(x->listbox, sym("classnamespace"));
                        if (t_dictionary *doc = object_refpage_get_class_info_fromclassname_ex(ns, item)) {
                            setdetails(x, doc, v, false, item);
                        } else {
                            char text[600];
                            sprintf_tr(text, "<b>%s</b><br />Double-click to view the document", v->name);
                            setdetails_text(x, text);
                        }
                    }
                } else {
                    t_object *entry = nullptr;
                    if (dictionary_getdictionary(category, item, &entry) == 0 && entry)
                        setdetails(x, reinterpret_cast<t_dictionary *>(entry), item, false, nullptr);
                }
            }
        } else if (!x->classinfo && item && x->classnamespace != sym("box")) {
            // Passing the item as both name and page gives the heading its object element, so
            // clicking it opens the operator's page through refbarwindow_linkaction.
            if (t_dictionary *doc = object_refpage_get_class_info_fromclassname_ex(x->classnamespace, item))
                setdetails(x, doc, item, false, item);
        }
    }
    return 0;
}

// Detaches from whatever is still alive before deleting the lists and dropping classinfo.
void refbarwindow_free(t_refbarwindow *x)
{
    unlisten(x, x->followed);
    x->followed = nullptr;
    if (x->patcher) {
        unlisten(x, x->patcher);
        unlisten(x, x->view);
        t_object *p = x->patcher;
        // The patcher is detached and its pointer cleared before it is freed; otherwise its "free"
        // message would make refbarwindow_notify free this window a second time.
        x->patcher = nullptr;
        x->view = nullptr;
        object_free(p);
    }
    unlisten(x, x->kiv);
    x->kiv = nullptr;
    delete x->back;
    delete x->forward;
    delete x->handled;
    x->handled = nullptr;
    x->back = x->forward = nullptr;
    release_classinfo(x);
}

// Builds the window in dependency order: state and history, then the patcher, the page, the view,
// and last the listening to the application. With an owner the sidebar gets its own patcher view
// and follows the owner; without one the patcher is opened as a separate window.
void *refbarwindow_new_raw(t_symbol *name, t_symbol *page, void *, t_object *owner)
{
    auto *x = static_cast<t_refbarwindow *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    t_object *kiv = kiv_receiver();
    t_object *active = kiv ? object_attr_getobj(kiv, sym("activewindow")) : nullptr;
    // These are set before anything is shown. The rect supplies the box sizes while no view exists
    // yet, and checkselection and the history code use the three vectors without testing them for
    // null.
    x->showdetails = 1;
    x->back = new std::vector<t_refbarwindow_historyentry>;
    x->forward = new std::vector<t_refbarwindow_historyentry>;
    x->handled = new std::vector<t_object *>;
    x->rect[0] = 600;
    x->rect[1] = 100;
    x->rect[2] = 250;
    x->rect[3] = 600;
    t_dictionary *d = dictionary_sprintf(
        "@defrect %.6f %.6f %.6f %.6f @title Documentation @presentation 0 @noedit 1 @toolbarid refbar",
        x->rect[0], x->rect[1], x->rect[2], x->rect[3]);
    x->patcher = jpatcher_newwindowpatcher(d, 1, nullptr);
    if (x->patcher) {
        jcolor_linkcolor(x->patcher, sym("inspector_background"), sym("locked_bgcolor"));
        listen(x, x->patcher);
    }
    x->ownerpatcherview = owner;
    if (!empty(name))
        showpage(x, name, page);
    // A page that has no documentation leaves a code-generation patcher's
    // sidebar on its operators rather than on nothing.
    if (owner && !x->classinfo)
        setoperators(x, false);
    if (owner) {
        x->classnamespace = namespace_of(owner);
        refbarwindow_makepatcherview(x, 1);
        if (zgetfn(owner, sym("getholder")))
            object_method(owner, sym("getholder"), &x->holder);
        follow(x, owner);
    } else if (x->patcher) {
        object_method(x->patcher, sym("vis"));
        if ((x->view = jpatcher_get_firstview(x->patcher))) {
            listen(x, x->view);
            object_attr_setobj(x->view, sym("owner"), &x->ob);
        }
    }
    if (kiv) {
        x->kiv = kiv;
        listen(x, kiv);
    }
    // Comes after holder and followed are set, since activation compares the window and its view
    // against both.
    activation(x, active);
    refbarwindow_resized(x);
    return x;
}

// A nonzero value shows the details and zero hides them. The layout is redone in either case,
// which hands the freed or reclaimed height to the list.
long showdetails_set(t_refbarwindow *x, void *, long argc, t_atom *argv)
{
    if (argc > 0 && argv)
        x->showdetails = atom_getlong(argv) ? 1 : 0;
    refbarwindow_resized(x);
    return 0;
}

} // namespace

// Replaces the window's own view. The old one is detached and its pointer cleared before it is
// freed, so its end is not handled as a notification. Returns null when there is no patcher or the
// view could not be made.
t_object *refbarwindow_makepatcherview(t_refbarwindow *x, long flag)
{
    if (x->view) {
        t_object *old = x->view;
        unlisten(x, old);
        x->view = nullptr;
        object_free(old);
    }
    if (!x->patcher)
        return nullptr;
    t_atom a[2];
    atom_setobj(a, x->patcher);
    atom_setsym(a + 1, sym(""));
    x->view = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("patcherview"), flag ? 2 : 1, a));
    if (x->view) {
        listen(x, x->view);
        object_attr_setobj(x->view, sym("owner"), &x->ob);
    }
    return x->view;
}

// Registers the class on first use, so callers need no separate setup. The null argument fills the
// constructor's unused third parameter.
t_refbarwindow *refbarwindow_new(t_symbol *name, t_symbol *page, t_object *owner)
{
    refbarwindow_initclass();
    return static_cast<t_refbarwindow *>(
        object_new(sym("nobox"), sym("refbarwindow"), name, page, nullptr, owner));
}

// What the drawer hands: the patcher's file name without its suffix while
// nothing is selected, else the selected object's page name.
t_object *refbarwindow_drawerview(t_object *view)
{
    if (!view)
        return nullptr;
    t_symbol *name = nullptr, *page = nullptr;
    long n = 0;
    t_atom *boxes = nullptr;
    object_attr_getvalueof(view, sym("selectedboxes"), &n, &boxes);
    // Only the first selected box counts. The name is passed empty so that showpage depends on the
    // page; a null page then leaves it with nothing to find.
    if (n >= 1 && atom_gettype(boxes) == A_OBJ) {
        auto *box = static_cast<t_object *>(atom_getobj(boxes));
        t_object *o = jbox_get_object(box) ? jbox_get_object(box) : box;
        char buffer[REFPAGE_NAME_MAX] = "";
        object_getrefpagefilename(o, buffer);
        name = sym("");
        page = buffer[0] ? sym(buffer) : nullptr;
    } else if (t_object *p = object_attr_getobj(view, sym("patcher"))) {
        std::string file = jpatcher_get_name(p) ? jpatcher_get_name(p)->name : "";
        // Cuts at the last dot only: "a.b.ext" gives "a.b", and a name without a dot stays whole.
        if (const size_t dot = file.rfind('.'); dot != std::string::npos)
            file.resize(dot);
        name = sym(file.c_str());
    }
    if (boxes)
        sysmem_freeptr(boxes);
    t_refbarwindow *x = refbarwindow_new(name, page, view);
    if (!x)
        return nullptr;
    // The constructor normally makes the view already when there is an owner; this tries again if
    // that gave none.
    if (!x->view)
        refbarwindow_makepatcherview(x, 1);
    return &x->ob;
}

// Registers the class once. s_class is assigned last, so the guard takes effect only after the
// methods and attributes are in place.
void refbarwindow_initclass(void)
{
    if (s_class)
        return;
    s_ps = {sym("description_xml"), sym("<description></description>"), sym("<description></description> ")};
    t_kivclass *c = class_new("refbarwindow", fm(refbarwindow_new_raw), fm(refbarwindow_free),
                              long(sizeof(t_refbarwindow)), nullptr, A_CANT, 0);
    class_addmethod(c, fm(refbarwindow_notify), "notify", A_CANT, 0);
    class_addmethod(c, fm(refbarwindow_updatecommand), "updatecommand", A_CANT, 0);
    class_addmethod(c, fm(refbarwindow_linkaction), "linkaction", A_CANT, 0);
    class_addmethod(c, fm(refbarwindow_linkshowdescription), "linkshowdescription", A_CANT, 0);
    class_addmethod(c, fm(refbarwindow_linkshowoperators), "linkshowoperators", A_CANT, 0);
    class_addmethod(c, fm(refbarwindow_showdoc), "showdoc", A_CANT, 0);
    class_addmethod(c, fm(refbarwindow_makepatcherview), "makepatcherview", A_CANT, 0);
    class_addmethod(c, fm(refbarwindow_performsearch), "performsearch", A_CANT, 0);
    class_addmethod(c, fm(refbarwindow_getdrawercomponent), "getdrawercomponent", A_CANT, 0);
    class_addmethod(c, fm(refbarwindow_close), "close", A_CANT, 0);
    class_addmethod(c, fm(cmd_help), "refbar_help", 0);
    class_addmethod(c, fm(cmd_ref), "refbar_ref", 0);
    class_addmethod(c, fm(cmd_back), "refbar_back", 0);
    class_addmethod(c, fm(cmd_fwd), "refbar_fwd", 0);
    class_addmethod(c, fm(cmd_closesidebar), "closesidebar", 0);
    class_addmethod(c, fm(cmd_nothing), "sidebarsearchbarenabler", 0);
    class_addmethod(c, fm(cmd_nothing), "titleenabler", 0);
    class_addattr(
        c, attr_offset_new("view", sym("object"), 0, nullptr, nullptr, long(offsetof(t_refbarwindow, view))));
    // The only attribute here with its own setter, because changing the value also has to redo the
    // layout.
    class_addattr(c, attr_offset_new("showdetails", sym("char"), 0, nullptr, fm(showdetails_set),
                                     long(offsetof(t_refbarwindow, showdetails))));
    class_addattr(c, attr_offset_new("ownerpatcherview", sym("object"), 0, nullptr, nullptr,
                                     long(offsetof(t_refbarwindow, ownerpatcherview))));
    class_register(sym("nobox"), c);
    s_class = c;
}

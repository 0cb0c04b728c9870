/*
 * Shows a palette of object icons by category, as a pop-up for a toolbar button or as a plain
 * window, and has the owner view insert the class whose icon is clicked. palettepopup_open reads
 * the palette and makes the object; build() then makes the patcher, its boxes and the view, at
 * once when there is a command, otherwise on the first double-click. layout() places the boxes for
 * the current category, and switch_category changes it. Later events arrive through
 * palettepopup_notify. The toolbarcmd field tells the two forms apart: while it is set, hiding the
 * view also frees the object.
 */
#include "patcher/frame/palettepopup.h"

#include "browser/tools/objdata_digest.h"
#include "kiv_jbox.h"
#include "kiv_jfont.h"
#include "kiv_jnewobj.h"
#include "kiv_objdata.h"
#include "kiv_translation.h"
#include "model/document/patcher_load.h"
#include "patcher/frame/frame_seams.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

// Weak, so the program links without this function; its address is then null and has to be tested
// before a call.
extern "C" t_symbol *interface_lookupinsertobj(t_symbol *classname) __attribute__((weak));

namespace
{

template <class F> method meth(F f)
{
    // The step through void (*)() keeps compilers that warn about casts between unlike function
    // types quiet. The caller must still use the function's real signature.
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Room for six categories: the pages of a larger palette are left out.
constexpr int k_maxcategories = 6;
// An icon of 24 in a cell of 32 leaves 8 between neighbours.
constexpr double k_icon = 24, k_pitch = 32;
// Has to equal the 11.6 written into the box texts in build(): titles are measured with this one
// and drawn with that one.
constexpr float k_fontsize = 11.6f;

struct Category {
    t_object *title = nullptr, *screen = nullptr;
    std::vector<t_object *> icons;
    // Set when layout() measures the titles, and read again on later page switches to place the
    // underline.
    double titlex = 0, titlewidth = 0;
};

// The palette, the categories vector and the queue element are the object's own and go in
// palettepopup_free. The owner view is only watched, and is set to null when it goes.
struct t_palettepopup {
    t_object ob;
    t_object *patcher, *view;
    t_object *name, *digest, *rule, *underline;
    std::vector<Category> *categories;
    long rows, columns;
    double width, height;
    // The index of the page shown, and the icon count of the fullest category, which sets the
    // width when there are several.
    long current, maxicons;
    t_object *ownerview;
    t_dictionary *palette;
    // Null until a pop-up view has been made; the plain window never sets it.
    t_symbol *toolbarcmd;
    t_qelem *freeq;
};

t_kivclass *s_class = nullptr;
// Shared by the pop-ups of one run. It is an index, not a name, so another palette opens on
// whatever category has that number.
long s_lastcategory = 0;

t_symbol *attr_name(void *data)
{
    // For "attr_modified" the data is the attribute, which is asked for its name. Null data gives
    // null, which matches no attribute name.
    return data ? static_cast<t_symbol *>(object_method(static_cast<t_object *>(data), sym("getname")))
                : nullptr;
}

// The texts are comments; a program without the comment box uses the tool
// windows' text box, which takes the same attributes.
std::string text_class()
{
    return class_findbyname(sym("box"), sym("comment")) ? "comment" : "tarn.text";
}

std::string font_name()
{
    return kivframe::systemFont(k_fontsize).getTypefaceName().toStdString();
}

// A comment holds its text in its text field; the tool windows' text box in
// its "text" attribute.
void set_text(t_object *box, t_symbol *text)
{
    if (!box)
        return;
    if (jbox_get_textfield(box))
        jbox_settext(box, text ? text->name : "");
    else
        object_attr_setsym(box, sym("text"), text ? text : sym(""));
}

std::string get_text(t_object *box)
{
    if (!box)
        return {};
    if (t_object *tf = jbox_get_textfield(box)) {
        char *text = nullptr;
        long size = 0;
        object_method(tf, sym("gettextptr"), &text, &size);
        // Copied by the reported length, with a negative length taken as empty.
        return text ? std::string(text, size_t(std::max(0L, size))) : std::string();
    }
    t_symbol *t = object_attr_getsym(box, sym("text"));
    return t ? t->name : "";
}

std::string colour_text(const char *name)
{
    // The light grey is what stands if the lookup leaves the colour unwritten. The text begins
    // with a space because it is appended to a box's attribute text.
    t_jrgba on{0.8, 0.8, 0.8, 1}, off = on;
    jcolor_getcolor(sym(name), &on, &off);
    char text[96];
    std::snprintf(text, sizeof text, " @textcolor %.2f %.2f %.2f %.2f", on.red, on.green, on.blue, on.alpha);
    return text;
}

void remap(t_object *icon, const char *attr, const double *from, const char *colour)
{
    t_jrgba on{0, 0, 0, 1}, off = on;
    jcolor_getcolor(sym(colour), &on, &off);
    // Eight numbers in one attribute: the colour to replace, then its replacement, both as red,
    // green, blue, alpha. The named colour is read once, when the icon is made.
    t_atom av[8];
    for (int i = 0; i < 4; i++)
        atom_setfloat(av + i, from[i]);
    atom_setfloat(av + 4, on.red);
    atom_setfloat(av + 5, on.green);
    atom_setfloat(av + 6, on.blue);
    atom_setfloat(av + 7, on.alpha);
    object_attr_setvalueof(icon, sym(attr), 8, av);
}

// The reference colours the icon files are drawn in.
const double k_white[4] = {1, 1, 1, 1}, k_black[4] = {0, 0, 0, 1};

long ncategories(t_palettepopup *x)
{
    return x->categories ? long(x->categories->size()) : 0;
}

std::vector<t_object *> *current_icons(t_palettepopup *x)
{
    if (!ncategories(x))
        return nullptr;
    // The pointer goes into the categories vector, so it holds only until build() assigns that
    // vector anew.
    return &(*x->categories)[size_t(std::clamp(x->current, 0L, ncategories(x) - 1))].icons;
}

void show_titles(t_palettepopup *x, bool shown)
{
    for (Category &c : *x->categories) {
        if (c.title)
            jbox_set_hidden(c.title, shown ? 0 : 1);
        if (c.screen)
            jbox_set_hidden(c.screen, shown ? 0 : 1);
    }
}

// The digest comment sits after the name's text.
void place_digest(t_palettepopup *x)
{
    t_rect r{};
    // Only the height on the page is read back; the left edge is always 108, where the name's box
    // (8 plus 100) ends.
    if (x->digest && jbox_get_patching_rect(x->digest, &r) == 0)
        kivframe::placeBox(x->digest, 108, r.y, x->width - 108, 20);
}

void layout(t_palettepopup *x, bool titles)
{
    const long n = ncategories(x);
    std::vector<t_object *> *icons = current_icons(x);
    const long count = icons ? long(icons->size()) : 0;
    const bool several = n >= 2;
    double area = k_pitch;
    // A single category wraps into a grid. Several share one row as long as the fullest category,
    // so the pop-up keeps its size when the page changes.
    if (!several) {
        palettepopup::grid(count, x->columns, x->rows);
        area = k_pitch * double(x->rows);
    } else {
        x->columns = std::max(1L, x->maxicons);
        x->rows = 1;
    }
    x->width = palettepopup::width(x->columns);
    // Both constants leave 12 below the text. With one row the single form is 32 + 49 = 81 high
    // and its text ends at 49 + 20 = 69; the other form is 114 high and its text ends at 102.
    x->height = area + (several ? 82 : 49);
    // The view keeps its position and takes only the new size. During the first layouts in build()
    // there is no view yet.
    if (x->view) {
        t_rect r{};
        patcherview_get_rect(x->view, &r);
        r.width = x->width;
        r.height = x->height;
        patcherview_set_rect(x->view, &r);
    }
    const double top = several ? 33 : 0;
    // The icon's number gives its column by remainder and its row by division. With 17 columns the
    // last icon starts at 32 * 16 + 12 = 524 and ends at 548, which leaves 12 of the 560 width, as
    // on the left.
    for (long k = 0; k < count; k++)
        kivframe::placeBox((*icons)[size_t(k)], k_pitch * double(k % x->columns) + 12,
              k_pitch * double(k / x->columns) + 12 + top, k_icon, k_icon);
    const double texty = k_pitch * double(x->rows) + 17 + top;
    kivframe::placeBox(x->rule, 0, texty, x->width, 1);
    kivframe::placeBox(x->name, 8, texty, 100, 20);
    kivframe::placeBox(x->digest, 108, texty, x->width - 108, 20);
    if (titles && n) {
        // Measured as the text boxes draw them.
        t_jfont *bold = jfont_create(font_name().c_str(), JGRAPHICS_FONT_SLANT_NORMAL,
                                     JGRAPHICS_FONT_WEIGHT_BOLD, k_fontsize);
        double total = 0;
        std::vector<double> widths;
        for (Category &c : *x->categories) {
            const std::string text = get_text(c.title);
            double w = 0, h = 0;
            if (bold)
                jfont_text_measure(bold, text.c_str(), &w, &h);
            widths.push_back(std::ceil(w) + 4);
            total += widths.back() + 6;
        }
        if (bold)
            jfont_destroy(bold);
        // The room left over is shared between the titles. With a width of 240 and title widths of
        // 50 and 40, total is 56 + 46 = 102 and gap is 122 + 3 = 125, so the second title starts
        // at 8 + 50 + 3 + 125 = 186.
        const double gap = several ? (x->width - 16 - total) / double(n - 1) + 3 : 3;
        const double y = several ? 5 : texty;
        double at = 8;
        for (size_t i = 0; i < x->categories->size(); i++) {
            Category &c = (*x->categories)[i];
            kivframe::placeBox(c.title, at, y, widths[i] + 3, 30);
            kivframe::placeBox(c.screen, at, y, widths[i] + 3, 30);
            c.titlex = at;
            c.titlewidth = widths[i];
            at += widths[i] + 3 + gap;
        }
    }
    // Uses the stored title positions, so a layout with titles must have run before one without.
    if (several) {
        const Category &c = (*x->categories)[size_t(x->current)];
        kivframe::placeBox(x->underline, c.titlex + 2, 25, c.titlewidth, 3);
    }
}

void switch_category(t_palettepopup *x, long to)
{
    if (to == x->current || to < 0 || to >= ncategories(x))
        return;
    // layout() places only the current category's icons, so the old ones have to be moved out of
    // sight first, while x->current still names their page.
    for (t_object *icon : *current_icons(x))
        kivframe::placeBox(icon, -100, -100, 10, 10);
    x->current = to;
    s_lastcategory = to;
    layout(x, false);
}

// Each category's title text, translated.
void set_titles(t_palettepopup *x, t_atom *cats, long count)
{
    // Titles and palette entries are matched by index alone.
    for (long i = 0; i < count && i < ncategories(x); i++) {
        t_dictionary *cat = reinterpret_cast<t_dictionary *>(atom_getobj(cats + i));
        t_symbol *name = nullptr;
        dictionary_getsym(cat, sym("name"), &name);
        set_text((*x->categories)[size_t(i)].title, sym(kivframe::tr(name ? name->name : "").toRawUTF8()));
    }
}

void build(t_palettepopup *x, t_symbol *cmd)
{
    // One patcher at a time: a second build would overwrite the pointers to the first one's boxes.
    if (x->patcher)
        return;
    const std::string title = kivframe::quoted(kivframe::tr("Palette").toStdString());
    t_dictionary *pd = dictionary_sprintf(
        "@defrect %.6f %.6f %.6f %.6f @title %s @presentation 0 @toolbarvisible 0 @noedit 1", 200.0, 200.0,
        600.0, 400.0, title.c_str());
    x->patcher = jpatcher_newwindowpatcher(pd, 1, nullptr);
    if (!x->patcher)
        return;
    jcolor_linkcolor(x->patcher, sym("formatpalette_background"), sym("locked_bgcolor"));
    // Attached so that palettepopup_notify hears of the patcher being freed and can drop the
    // pointer.
    object_attach_byptr(&x->ob, x->patcher);

    const std::string font = kivframe::quoted(font_name());
    // Boxes start at -100, -100 with a size of 1 and stay out of sight until layout() places them.
    x->name =
        kivframe::makeBox(x->patcher, "@kivclass " + text_class() +
                                 " @patching_rect -100 -100 1 1 @ignoreclick 1 @fontsize 11.6 @fontname " +
                                 font + " @fontface bold @text \"\"");
    x->digest =
        kivframe::makeBox(x->patcher, "@kivclass " + text_class() +
                                 " @patching_rect -100 -100 1 1 @ignoreclick 1 @fontsize 11.6 @fontname " +
                                 font + " @text \"\"");
    for (t_object *t : {x->name, x->digest})
        if (t)
            jcolor_linkcolor(t, sym("kivwindow_posttext"), sym("textcolor"));
    x->rule = kivframe::makeBox(x->patcher, "@kivclass tarn.line @patching_rect -100 -100 1 1");
    x->underline = kivframe::makeBox(x->patcher, "@kivclass tarn.line @patching_rect -100 -100 1 1 @border 2");
    for (t_object *l : {x->rule, x->underline})
        if (l)
            jcolor_linkcolor(l, sym("toolbar_disabled_active"), sym("linecolor"));

    long count = 0;
    t_atom *cats = nullptr;
    if (x->palette)
        dictionary_getatoms(x->palette, sym("categories"), &count, &cats);
    count = std::min<long>(count, k_maxcategories);
    // The slots are made before the loop, so the reference taken to each stays valid, and an entry
    // that is skipped keeps its number.
    x->categories->assign(size_t(std::max(0L, count)), Category{});
    x->maxicons = 0;
    for (long i = 0; i < count; i++) {
        if (atom_gettype(cats + i) != A_OBJ)
            continue;
        auto *cat = reinterpret_cast<t_dictionary *>(atom_getobj(cats + i));
        Category &c = (*x->categories)[size_t(i)];
        // Primary classes come first in the row, then secondary ones. A missing key leaves n at 0
        // and adds nothing.
        for (const char *key : {"primary_classes", "secondary_classes"}) {
            long n = 0;
            t_atom *names = nullptr;
            dictionary_getatoms(cat, sym(key), &n, &names);
            for (long k = 0; k < n; k++) {
                t_symbol *classname = atom_getsym(names + k);
                if (!classname || !*classname->name)
                    continue;
                char text[512];
                // The class name serves twice: as the icon's file name and as "dataname", which
                // palettepopup_notify reads to know the class under the mouse.
                std::snprintf(text, sizeof text,
                              "@kivclass svgcolor @patching_rect -100 -100 1 1 @filename %s.svg @dataname %s "
                              "@dataindex %ld",
                              classname->name, classname->name, i);
                t_object *icon = kivframe::makeBox(x->patcher, text);
                // An icon that can't be made is left out of the list, so the following ones close
                // up and maxicons counts only those that exist.
                if (!icon)
                    continue;
                remap(icon, "remap_global", k_white, "formatpalette_background");
                remap(icon, "remap_off", k_black, "toolbar_enabled_off");
                remap(icon, "remap_mouseover", k_black, "toolbar_active_unique");
                object_attach_byptr(&x->ob, icon);
                c.icons.push_back(icon);
            }
        }
        x->maxicons = std::max(x->maxicons, long(c.icons.size()));
        c.title = kivframe::makeBox(x->patcher,
                           "@kivclass " + text_class() +
                               " @patching_rect -100 -100 1 1 @ignoreclick 1 @fontsize 11.6 @fontname " +
                               font + " @fontface bold @text \"\"" + colour_text("toolbar_enabled_off"));
        // With one category there is nothing to switch to. Otherwise the screen lies over the
        // title, which ignores clicks, and reports to this object as its listener.
        if (count >= 2) {
            c.screen = kivframe::makeBox(x->patcher, "@kivclass clickscreen @patching_rect -100 -100 1 1");
            if (c.screen)
                object_attr_setobj(c.screen, sym("listener"), &x->ob);
        }
    }
    set_titles(x, cats, count);
    x->current = 0;
    // Has to come before the window's default rectangle is set, since the width and height are
    // worked out here.
    layout(x, true);
    const double defrect[4] = {0, 0, x->width, x->height};
    object_attr_setdouble_array(x->patcher, sym("defrect"), 4, defrect);

    if (cmd && *cmd->name) {
        // Page 0 is already laid out, so only a later page needs a switch. A remembered 4 with
        // just three categories fails the test and the first page stays.
        if (count >= 2 && s_lastcategory > 0 && s_lastcategory < count) {
            // The page shown last, its titles already placed.
            const long last = s_lastcategory;
            s_lastcategory = 0;
            switch_category(x, last);
            s_lastcategory = last;
        } else {
            layout(x, true);
        }
        char options[512];
        std::snprintf(options, sizeof options,
                      "@autodismiss 1 @followownerview 1 @borderthickness 1. @bordercolor 0.85 0.85 0.85 1.0 "
                      "@bordercornersize 8. @candragbackground 0 @toolbaroffset 3 @positioninsidetoolbar 1 "
                      "@drawarrow 1 @animationtime 150 @animationgrowpos 1 @toolbarcmd %s",
                      cmd->name);
        t_dictionary *od = dictionary_sprintf("%s", options);
        // Entered as a reference, because the dictionary is freed below while the owner view lives
        // on.
        if (od && x->ownerview)
            dictionary_appendobject_flags(od, sym("ownerview"), x->ownerview, DICTIONARY_ENTRY_FLAG_REF);
        t_atom va[3];
        atom_setobj(va, x->patcher);
        atom_setsym(va + 1, sym("jpopupholder"));
        atom_setobj(va + 2, od);
        x->view = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("patcherview"), 3, va));
        if (od)
            object_free(od);
        if (!x->view)
            return;
        // Set only once the view exists, since palettepopup_free takes a set command to mean that
        // the view is its own to free.
        x->toolbarcmd = cmd;
        object_attr_setobj(x->view, sym("owner"), &x->ob);
        // Now that there is a view, this pass gives it its size; the titles keep their places.
        layout(x, false);
        object_method(x->view, sym("vis"));
        show_titles(x, true);
    } else {
        layout(x, true);
        object_method(x->patcher, sym("vis"));
        // The plain window's view is made by the patcher, so here it is only looked up.
        x->view = object_attr_getobj(x->patcher, sym("firstview"));
    }
    if (x->view) {
        object_attr_setlong(x->view, sym("locked"), 1);
        object_attach_byptr(&x->ob, x->view);
    }
}

// The toolbar button that opened the pop-up shows it closed.
void release_command(t_palettepopup *x)
{
    // The command's state is reset even when the owner view has gone; only the toolbar update
    // needs that view.
    if (!x->toolbarcmd)
        return;
    jmenu_command_setstate(x->toolbarcmd, 0);
    if (x->ownerview)
        object_method(x->ownerview, sym("commandupdate"));
}

t_kiv_err palettepopup_notify(t_palettepopup *x, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    auto *from = static_cast<t_object *>(sender);
    if (!from)
        return 0;
    if (from == x->ownerview) {
        // The window it inserts into is gone: nothing to insert into.
        if (msg == sym("free")) {
            object_detach_byptr(&x->ob, x->ownerview);
            x->ownerview = nullptr;
            // Freed later through the queue element, because this method is still running on the
            // object. A plain window stays, with nowhere to insert.
            if (x->toolbarcmd)
                qelem_set(x->freeq);
        }
        return 0;
    }
    if (from == x->patcher) {
        if (msg == sym("free")) {
            object_detach_byptr(&x->ob, x->patcher);
            x->patcher = nullptr;
            // The view pointer is dropped along with its patcher. With both null, a later
            // double-click can build a new window.
            x->view = nullptr;
            release_command(x);
            x->toolbarcmd = nullptr;
        }
        return 0;
    }
    if (from == x->view) {
        if (msg == sym("free")) {
            x->view = nullptr;
        } else if (msg == sym("attr_modified") && attr_name(data) == sym("visible") &&
                   !object_attr_getlong(x->view, sym("visible"))) {
            // Hiding the pop-up ends it, while a hidden plain window is kept for the next
            // double-click. The command stays set here because palettepopup_free still has to read
            // it.
            if (x->toolbarcmd) {
                release_command(x);
                qelem_set(x->freeq);
            }
        }
        return 0;
    }
    // One of the icons.
    t_symbol *dataname = object_attr_getsym(from, sym("dataname"));
    // The icons are told from other senders by having a "dataname".
    if (!dataname)
        return 0;
    if (msg == sym("mouseenter")) {
        // A lone title shares the text line with the class name and would be drawn under it.
        // Several titles sit above the icons and can stay.
        if (ncategories(x) == 1)
            show_titles(x, false);
        juce::String text = juce::String::fromUTF8(dataname->name);
        // The shortcut follows the name in brackets with thin spaces inside, as in "name  ( n )";
        // without the function or a key the name stands alone.
        if (interface_lookupinsertobj)
            if (t_symbol *key = interface_lookupinsertobj(dataname); key && *key->name)
                text << "  (" << juce::String::charToString(0x2009) << juce::String::fromUTF8(key->name)
                     << juce::String::charToString(0x2009) << ")";
        set_text(x->name, sym(text.toRawUTF8()));
        set_text(x->digest, objdata_digest_of(dataname));
        place_digest(x);
    } else if (msg == sym("mouseleave")) {
        set_text(x->name, sym(""));
        set_text(x->digest, sym(""));
    } else if (msg == sym("mouseup")) {
        if (x->ownerview)
            object_method(x->ownerview, sym("insertincenter"), reinterpret_cast<void *>(1L), dataname);
    }
    return 0;
}

void palettepopup_clickscreen_mousedown(t_palettepopup *x, t_object *screen, t_object *, t_pt *, long)
{
    // The screen's place in the list is the category's number. A screen that isn't found changes
    // nothing.
    for (size_t i = 0; i < x->categories->size(); i++)
        if ((*x->categories)[i].screen == screen) {
            switch_category(x, long(i));
            return;
        }
}

void palettepopup_dblclick(t_palettepopup *x)
{
    // The first double-click builds the plain window, as null stands for no command; later ones
    // show the existing view again.
    if (!x->view)
        build(x, nullptr);
    else
        object_method(x->view, sym("vis"));
}

void palettepopup_free(t_palettepopup *x)
{
    // The objects are detached before they are freed, so that their "free" notices don't come back
    // into an object being taken down.
    if (x->freeq)
        qelem_free(x->freeq);
    if (x->ownerview)
        object_detach_byptr(&x->ob, x->ownerview);
    if (x->view && x->toolbarcmd) {
        // The pop-up's own view: made here, freed here.
        object_detach_byptr(&x->ob, x->view);
        object_free(x->view);
    } else if (x->view) {
        // The plain window's view belongs to its patcher, which is freed next.
        object_detach_byptr(&x->ob, x->view);
    }
    x->view = nullptr;
    if (x->patcher) {
        object_detach_byptr(&x->ob, x->patcher);
        object_free(x->patcher);
    }
    if (x->palette)
        object_free(x->palette);
    delete x->categories;
}

void palettepopup_dofree(t_palettepopup *x)
{
    object_free(x);
}

// The owner view, the palette dictionary (the pop-up's from then on) and
// the toolbar command, each optional.
void *palettepopup_new(t_symbol *, long argc, t_atom *argv)
{
    if (!s_class)
        return nullptr;
    auto *x = static_cast<t_palettepopup *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    // build() and palettepopup_free both test these pointers, so they are cleared before anything
    // can fail or notify.
    x->patcher = x->view = x->name = x->digest = x->rule = x->underline = nullptr;
    x->categories = new std::vector<Category>;
    x->rows = x->columns = 0;
    x->width = x->height = 0;
    x->current = x->maxicons = 0;
    x->ownerview =
        argc > 0 && atom_gettype(argv) == A_OBJ ? static_cast<t_object *>(atom_getobj(argv)) : nullptr;
    x->palette = argc > 1 && atom_gettype(argv + 1) == A_OBJ
                     ? reinterpret_cast<t_dictionary *>(atom_getobj(argv + 1))
                     : nullptr;
    x->toolbarcmd = nullptr;
    x->freeq = qelem_new(x, meth(palettepopup_dofree));
    if (x->ownerview)
        object_attach_byptr(&x->ob, x->ownerview);
    t_symbol *cmd = argc > 2 && atom_gettype(argv + 2) == A_SYM ? atom_getsym(argv + 2) : nullptr;
    // Comes last because build() reads the owner view and the palette. Without a command, nothing
    // is shown until a double-click.
    if (cmd && *cmd->name)
        build(x, cmd);
    return x;
}

// Takes notifications and does nothing with them.
void webtest_notify(t_object *, t_symbol *, t_symbol *, void *, void *) {}

void *webtest_new(t_symbol *, long, t_atom *);
t_kivclass *s_webtest = nullptr;

void *webtest_new(t_symbol *, long, t_atom *)
{
    return s_webtest ? object_alloc(s_webtest) : nullptr;
}

} // namespace

namespace palettepopup
{

void grid(long n, long &columns, long &rows)
{
    columns = 17;
    // Fills up a last row that is nearly full by narrowing the grid. For 30 icons the remainder is
    // 13, so the columns become 17 - 4 / 2 = 15 and the rows are two of 15. With 20 the remainder
    // is 3 and the rows stay 17 and 3.
    if (n >= 17) {
        const long last = n % 17;
        if (last >= 12 && last <= 16)
            columns = 17 - (17 - last) / (n / 17 + 1);
    }
    // Fewer icons than columns make one row of just that many; no icons still give one column and
    // one row, which keeps layout()'s division valid.
    if (n < columns)
        columns = std::max(1L, n);
    rows = n > 0 ? (n + columns - 1) / columns : 1;
}

double width(long columns)
{
    // Seven columns come to exactly 240 (32 * 7 + 16), so the minimum meets the formula without a
    // jump; eight give 272.
    return columns < 8 ? 240.0 : k_pitch * double(columns) + 16;
}

} // namespace palettepopup

void palettepopup_initclass(void)
{
    // palettepopup_open calls this each time, so only the first call may register the classes.
    if (s_class)
        return;
    t_kivclass *c = class_new("palettepopup", meth(palettepopup_new), meth(palettepopup_free),
                              long(sizeof(t_palettepopup)), nullptr, A_GIMME, 0);
    class_addmethod(c, meth(palettepopup_dblclick), "dblclick", A_CANT, 0);
    class_addmethod(c, meth(palettepopup_notify), "notify", A_CANT, 0);
    class_addmethod(c, meth(palettepopup_clickscreen_mousedown), "clickscreen_mousedown", A_CANT, 0);
    class_register(sym("box"), c);
    s_class = c;

    s_webtest = class_new("webtest", meth(webtest_new), nullptr, long(sizeof(t_object)), nullptr, A_GIMME, 0);
    class_addmethod(s_webtest, meth(webtest_notify), "notify", A_CANT, 0);
    class_register(sym("box"), s_webtest);
}

t_object *palettepopup_open(t_object *ownerview, t_symbol *toolbarcmd)
{
    palettepopup_initclass();
    int16_t folder = 0;
    t_dictionary *palette = nullptr;
    // On failure nothing has been made and the button's state is untouched.
    if (translation_getinterfacepath("objectpalette.json", &folder) != 0 ||
        dictionary_read("objectpalette.json", folder, &palette) != 0 || !palette)
        return nullptr;
    t_atom av[3];
    atom_setobj(av, ownerview);
    atom_setobj(av + 1, palette);
    atom_setsym(av + 2, toolbarcmd ? toolbarcmd : sym(""));
    auto *x = static_cast<t_object *>(object_new_typed(sym("box"), sym("palettepopup"), 3, av));
    if (!x) {
        // The palette passes to the object only when one was made; otherwise it is still this
        // function's to free.
        object_free(palette);
        return nullptr;
    }
    if (toolbarcmd) {
        // The counterpart of release_command, which sets the state back to 0 when the pop-up
        // closes.
        jmenu_command_setstate(toolbarcmd, 1);
        if (ownerview)
            object_method(ownerview, sym("commandupdate"));
    }
    return x;
}

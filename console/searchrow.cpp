/*
 * Builds one filter row of the console window out of ordinary patcher boxes and turns clicks on
 * them into a criterion and a value. A click screen reports to the row, which pops up a menu below
 * the matching label, stores the choice and ends in searchrow_update, where the controller is told
 * and the labels are redrawn. The controller owns the patcher in which the boxes live, so it must
 * outlive the row or call searchrow_forgetboxes before that patcher goes. A new row has neither
 * positions nor label texts until searchrow_resized is called. The public functions that take a
 * row accept any object and do nothing, or return a neutral value, when it is not a row.
 */
#include "console/searchrow.h"

#include "kernel/console/kivwindow.h"
#include "kernel/console/postseams.h"
#include "console/kivwindowcontroller.h"
#include "model/document/jpatcher_paste.h"

#include "kiv_jbox.h"
#include "kiv_jcolor.h"
#include "kiv_jpatchline.h"
#include "kiv_jpopupmenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

long tarn_major_version(int64_t *major)
{
    // The version text is found through the symbol's thing, which is itself a symbol. It is null
    // until something has been bound there, and the answer is then -1.
    t_symbol *text = reinterpret_cast<t_symbol *>(gensym("##TarnVersionString##")->thing);
    if (!text || !text->name)
        return -1;
    const char *s = text->name;
    if (!std::isdigit(static_cast<unsigned char>(s[0])))
        return -1;
    // At most two digits are read and the rest is ignored: "8.6" gives 8, "11.0.1" gives 11, and
    // "123" would give 12.
    int64_t v = s[0] - '0';
    if (std::isdigit(static_cast<unsigned char>(s[1])))
        v = v * 10 + (s[1] - '0');
    // The caller may pass null to learn only whether there is a version. On failure the slot is
    // left untouched.
    if (major)
        *major = v;
    return 0;
}

namespace
{

// From the host's version 11 on the criterion label is a fixed 150 wide.
bool wide_criterion()
{
    int64_t major = 0;
    // A missing version counts as an old one, so the label then keeps its stretchable width.
    return tarn_major_version(&major) == 0 && major >= 11;
}

template <class F> method fm(F f)
{
    // Going through void (*)() lets one helper turn handlers of different signatures into the
    // class system's method type. The compiler no longer checks the arguments, so each handler
    // must match what its message sends.
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

const char *tr(const char *text)
{
    return postseam_translate(text);
}

// The object header comes first because t_object and t_searchrow pointers are cast into each
// other. The row is plain data allocated by object_alloc, which runs no constructors, so
// searchrow_new sets the fields by hand.
struct t_searchrow {
    t_object ob;
    // Indexed by SearchRowBox. A slot is null when its box could not be made or has been let go,
    // so every use has to allow for null.
    t_object *boxes[searchbox_count];
    t_atom_long criterion;
    // The atom's type tells what is held: the number -1 for Any, a symbol for a class, an object
    // for a patcher or a poster.
    t_atom value;
    // Set only while the criterion is Patcher and the tab's own patcher was chosen. It stays set
    // when that patcher becomes null, so the row picks up the next one.
    char thispatcher;
    t_kivwindowcontroller *controller;
};

t_kivclass *s_class = nullptr;

t_searchrow *as_row(t_object *o)
{
    // Symbols are unique for their text, so comparing pointers compares the class names. This
    // check is what makes the cast valid.
    return o && object_classname(o) == sym("searchrow") ? reinterpret_cast<t_searchrow *>(o) : nullptr;
}

std::string name_of_patcher(t_object *patcher)
{
    t_symbol *n = patcher ? postseam_patchername(patcher) : nullptr;
    return n ? n->name : "";
}

// The text a row shows for an object of its Object menu.
std::string object_label(t_object *o)
{
    // A print object that has a post name reads "print foo (in main)"; without one it reads "print
    // (in main)", the extra space going with the name.
    t_symbol *cls = postseam_classname(o);
    std::string post;
    if (cls == sym("print") && zgetfn(o, sym("postname"))) {
        // Starts as null so that a method that leaves the slot alone counts as no name.
        t_symbol *name = nullptr;
        object_method(o, sym("postname"), &name);
        if (name)
            post = name->name;
    }
    char text[512];
    std::snprintf(text, sizeof text, "%s %s%s(in %s)", cls ? cls->name : "", post.c_str(),
                  post.empty() ? "" : " ", name_of_patcher(postseam_patcher(o)).c_str());
    return text;
}

// The patcher the drawer console's current tab shows, or null.
t_object *tab_patcher(t_kivwindowcontroller *c)
{
    return c && c->indrawer ? c->rootpatcher : nullptr;
}

const char *criterion_name(t_atom_long criterion)
{
    switch (criterion) {
    case search_class:
        return tr("Class");
    case search_patcher:
        return tr("Patcher");
    case search_object:
        return tr("Object");
    default:
        return "";
    }
}

// ---------------------------------------------------------------- the boxes

// A patcher puts each new box behind those it holds: the screens, which
// take the clicks, are made first and stand in front of the labels and
// icons they cover; the band's line and then its background are made last
// and stand behind everything.
void make_boxes(t_searchrow *x, t_object *patcher)
{
    t_object **b = x->boxes;
    for (SearchRowBox which :
         {searchbox_criterionscreen, searchbox_valuescreen, searchbox_minusscreen, searchbox_plusscreen}) {
        // The rectangle is only a placeholder; searchrow_resized gives the real one.
        b[which] = newobject_sprintf(patcher, "@kivclass clickscreen @patching_rect 0. 0. 100. 100.");
        // The listener attribute names the row as the receiver of the screen's click messages.
        // Without it the screen would cover the label and nothing would answer.
        if (b[which])
            object_attr_setobj(b[which], sym("listener"), &x->ob);
    }

    for (auto [which, file] :
         {std::pair{searchbox_minusicon, "minus.svg"}, std::pair{searchbox_plusicon, "plus.svg"}}) {
        // The icon starts outside the visible area, so it does not show up at the origin before
        // the first layout.
        t_object *icon = newobject_sprintf(
            patcher, "@kivclass svgcolor @patching_rect -100 -100 1 1 @filename %s @draggable 0", file);
        b[which] = icon;
        if (!icon)
            continue;
        // White drawn as nothing; black drawn in the console's text colour.
        double global[8] = {1, 1, 1, 1, 1, 1, 1, 0};
        double states[8] = {0, 0, 0, 1, 0.9, 0.9, 0.9, 1};
        object_attr_setdouble_array(icon, sym("remap_global"), 8, global);
        object_attr_setdouble_array(icon, sym("remap_off"), 8, states);
        object_attr_setdouble_array(icon, sym("remap_mouseover"), 8, states);
        jcolor_linkcolor(icon, sym("kivwindow_posttext"), sym("off_remap"));
        jcolor_linkcolor(icon, sym("kivwindow_posttext"), sym("mouseover_remap"));
    }

    // A font name may hold spaces: it is quoted.
    const char *label = "@kivclass comment @patching_rect 0. 0. 100. 100. @fontname \"%s\" @fontsize %.2f "
                        "@textcolor 0.9 0.9 0.9 1 @bgcolor 0.8 0. 0. 0. 1 @fontface 1";
    // Only text without a percent sign is appended, so both strings take the same two format
    // arguments. The string must live through the loop, which uses its c_str().
    const std::string is = std::string(label) + " @text is";
    for (auto [which, text] :
         {std::pair{searchbox_criterionlabel, label}, std::pair{searchbox_islabel, is.c_str()},
          std::pair{searchbox_valuelabel, label}}) {
        b[which] = newobject_sprintf(patcher, text, systemfontname(), 12.0);
        if (b[which])
            jcolor_linkcolor(b[which], sym("kivwindow_posttext"), sym("textcolor"));
    }

    b[searchbox_line] = newobject_sprintf(
        patcher, "@kivclass tarn.line @patching_rect 0 0 100. 100. @linecolor %.2f %.2f %.2f %.2f", 0.5, 0.5,
        0.5, 1.0);
    b[searchbox_background] = newobject_sprintf(
        patcher, "@kivclass panel @patching_rect 0. 0. 100. 100. @rounded 0 @bgcolor %.2f %.2f %.2f %.2f",
        0.37, 0.38, 0.39, 1.0);
    if (b[searchbox_background])
        jcolor_linkcolor(b[searchbox_background], sym("inspector_background"), sym("bgcolor"));
}

void place(t_object *box, double x, double y, double w, double h)
{
    // A box that failed to be made is skipped here, so the layout code can place all the slots
    // without checking them.
    if (!box)
        return;
    const t_rect r{x, y, w, h};
    jbox_set_patching_rect(box, &r);
}

// The label's text cut to its width, then the menu's arrow.
void setmenutext(t_object *label, const char *text)
{
    if (!label)
        return;
    // The cut is worked out from the label's present rectangle, so the label must be placed before
    // its text is set. A label 100 wide gives a limit of 96.
    t_rect r{};
    jbox_get_patching_rect(label, &r);
    t_atom a[3];
    atom_setsym(a, sym(text ? text : ""));
    atom_setlong(a + 1, juce::roundToInt(r.width - 4));
    atom_setsym(a + 2, sym("  \xe2\x96\xbe"));
    object_method_typed(label, sym("setwithtruncation"), 3, a, nullptr);
}

// Both labels show what the row holds, cut to their widths.
void show_texts(t_searchrow *x)
{
    setmenutext(x->boxes[searchbox_criterionlabel], searchrow_criteriontext(&x->ob).c_str());
    setmenutext(x->boxes[searchbox_valuelabel], searchrow_valuetext(&x->ob).c_str());
}

void searchrow_free(t_searchrow *x)
{
    // Boxes are deleted through the patcher that holds them. After searchrow_forgetboxes the slots
    // are null and this loop deletes nothing.
    t_object *patcher = x->controller ? x->controller->patcher : nullptr;
    for (t_object *&box : x->boxes) {
        if (box && patcher)
            jpatcher_deleteobj(patcher, box);
        box = nullptr;
    }
}

// ---------------------------------------------------------------- clicks

void deferred_delete(t_searchrow *x, t_symbol *, short, t_atom *)
{
    // The row is not touched after this call, because the controller may have freed it by then.
    if (x->controller)
        object_method(&x->controller->ob, sym("deletesearchrow"), &x->ob);
}

// A menu of the program's standard look below a label; the chosen item (0: none).
long popup_below(t_searchrow *x, t_object *view, SearchRowBox labelbox, const std::vector<std::string> &items)
{
    t_object *label = x->boxes[labelbox];
    // A click supplies its own view; the controller's view is the fallback when there is none.
    if (!view && x->controller)
        view = x->controller->patcherview;
    t_rect r{};
    if (!label || !view || jbox_get_rect_for_view(label, view, &r) != 0)
        return 0;
    long left = 0, top = 0, right = 0, bottom = 0;
    // Both corners are converted, so the width and height are in screen units as well and not in
    // the patcher's.
    patcherview_canvas_to_screen(view, r.x, r.y, &left, &top);
    patcherview_canvas_to_screen(view, r.x + r.width, r.y + r.height, &right, &bottom);
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu)
        return 0;
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    long id = 0;
    // Items are numbered from 1 in the order given, which leaves 0 free to mean that nothing was
    // chosen.
    for (const std::string &s : items)
        jpopupmenu_additem(menu, ++id, s.c_str(), nullptr, 0, 0, nullptr);
    const t_rect below = {double(left), double(top), double(std::max(1L, right - left)),
                          double(std::max(1L, bottom - top))};
    // The popup call returns only when the menu has closed. Until then this flag makes
    // searchrow_mousedown drop further clicks, so a second menu cannot open over the first.
    if (x->controller)
        x->controller->menubusy = 1;
    const long chosen = jpopupmenu_popup_belowrect(menu, below, 0);
    if (x->controller)
        x->controller->menubusy = 0;
    jpopupmenu_destroy(menu);
    return chosen;
}

void searchrow_mousedown(t_searchrow *x, t_object *screen, t_object *view, t_pt *, long)
{
    // A null screen must be refused before the comparisons below, since it would match the empty
    // slot of a screen that could not be made.
    if (!screen || (x->controller && x->controller->menubusy))
        return;
    if (screen == x->boxes[searchbox_criterionscreen]) {
        // The item order must follow SearchCriterion, because the item number is stored as the
        // criterion. A dismissed menu gives 0, which searchrow_choosecriterion ignores.
        const long chosen =
            popup_below(x, view, searchbox_criterionlabel, {tr("Class"), tr("Patcher"), tr("Object")});
        searchrow_choosecriterion(&x->ob, chosen);
    } else if (screen == x->boxes[searchbox_valuescreen]) {
        if (x->criterion == -1)
            return;
        // "Any" takes item 1, so the entry at index 0 becomes item 2; searchrow_choosevalue undoes
        // the same shift.
        std::vector<std::string> items{tr("Any")};
        for (const SearchValueEntry &e : searchrow_valuemenu(&x->ob))
            items.push_back(e.text);
        searchrow_choosevalue(&x->ob, popup_below(x, view, searchbox_valuelabel, items));
    }
}

// The minus deletes the row after the click is over (its screen is one of
// the boxes that go); the plus puts a new row below this one.
void searchrow_mouseup(t_searchrow *x, t_object *screen, t_object *, t_pt *, long)
{
    if (!screen)
        return;
    // Deleting right here would free the screen whose mouse-up is still being handled, so the
    // deletion is queued. The plus removes nothing and can call the controller directly.
    if (screen == x->boxes[searchbox_minusscreen])
        defer_low(x, fm(deferred_delete), nullptr, 0, nullptr);
    else if (screen == x->boxes[searchbox_plusscreen] && x->controller)
        object_method(&x->controller->ob, sym("insertsearchrow"), &x->ob);
}

} // namespace

t_object *searchrow_new(t_kivwindowcontroller *controller)
{
    if (!controller || !controller->patcher)
        return nullptr;
    // The class is registered when the first row is made. It has no constructor, since rows are
    // allocated here and not created by name.
    if (!s_class) {
        s_class = class_new("searchrow", nullptr, fm(searchrow_free), sizeof(t_searchrow), nullptr, 0, 0);
        class_addmethod(s_class, fm(searchrow_mousedown), "clickscreen_mousedown", A_CANT, 0);
        class_addmethod(s_class, fm(searchrow_mouseup), "clickscreen_mouseup", A_CANT, 0);
        class_register(sym("nobox"), s_class);
    }
    auto *x = static_cast<t_searchrow *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    // The slots are cleared before make_boxes, so that none holds a stray pointer whatever happens
    // while the boxes are made.
    for (t_object *&box : x->boxes)
        box = nullptr;
    x->criterion = search_class;
    atom_setlong(&x->value, -1);
    x->thispatcher = 0;
    x->controller = controller;
    make_boxes(x, controller->patcher);
    return &x->ob;
}

t_atom_long searchrow_criterion(t_object *row)
{
    t_searchrow *x = as_row(row);
    // 0 is no SearchCriterion value, so a caller can tell that the object was not a row.
    return x ? x->criterion : 0;
}

t_atom searchrow_value(t_object *row)
{
    // An object that is not a row answers like a row set to Any.
    t_atom a;
    atom_setlong(&a, -1);
    t_searchrow *x = as_row(row);
    return x ? x->value : a;
}

bool searchrow_thispatcher(t_object *row)
{
    t_searchrow *x = as_row(row);
    return x && x->thispatcher;
}

t_object *searchrow_box(t_object *row, SearchRowBox which)
{
    t_searchrow *x = as_row(row);
    return x && which >= 0 && which < searchbox_count ? x->boxes[which] : nullptr;
}

void searchrow_forgetboxes(t_object *row)
{
    // With the slots null, later layout, label and free calls pass over the boxes instead of using
    // ones that went with the patcher.
    if (t_searchrow *x = as_row(row))
        for (t_object *&box : x->boxes)
            box = nullptr;
}

// The items of the band, fitted to its width less 10 (preferred, minimum,
// maximum): criterion, gap, "is", gap, value, stretch, minus, gap, plus;
// from 5 in, left to right.
void searchrow_resized(t_object *row, const t_rect &band)
{
    t_searchrow *x = as_row(row);
    if (!x)
        return;
    // The preferred sizes add up to 283 with the stretchable criterion, so a band 293 wide gives
    // every item its preferred size. The minimums add up to 212, reached at a band of 222.
    juce::StretchableObjectResizer r;
    if (wide_criterion())
        r.addItem(150, 150, 150);
    else
        r.addItem(100, 100, 150);
    r.addItem(5, 5, 5);
    r.addItem(12, 12, 12);
    r.addItem(5, 5, 5);
    r.addItem(100, 50, 150);
    // This empty item has by far the largest maximum. It takes up the spare width and pushes the
    // minus and plus to the right end.
    r.addItem(25, 4, 32768);
    r.addItem(14, 14, 14);
    r.addItem(8, 8, 8);
    r.addItem(14, 14, 14);
    r.resizeToFit(band.width - 10);
    // One more entry than there are items, because the loop also writes the end of the last one.
    // In a band 293 wide at x 0 the "is" label starts at 110, the value at 127, the minus at 252
    // and the plus at 274, ending at 288.
    double at[10];
    at[0] = band.x + 5;
    for (int i = 0; i < 9; i++)
        at[i + 1] = at[i] + r.getItemSize(i);
    t_object **b = x->boxes;
    place(b[searchbox_background], band.x, band.y, band.width, band.height);
    place(b[searchbox_line], band.x, band.y + 29, band.width, 1);
    const double labels = band.y + 4, icons = band.y + 8;
    for (SearchRowBox which : {searchbox_criterionlabel, searchbox_criterionscreen})
        place(b[which], at[0], labels, r.getItemSize(0), 20);
    place(b[searchbox_islabel], at[2], labels, r.getItemSize(2), 20);
    for (SearchRowBox which : {searchbox_valuelabel, searchbox_valuescreen})
        place(b[which], at[4], labels, r.getItemSize(4), 20);
    for (SearchRowBox which : {searchbox_minusicon, searchbox_minusscreen})
        place(b[which], at[6], icons, 14, 14);
    for (SearchRowBox which : {searchbox_plusicon, searchbox_plusscreen})
        place(b[which], at[8], icons, 14, 14);
    // The labels' cut follows their new widths.
    show_texts(x);
}

std::string searchrow_criteriontext(t_object *row)
{
    t_searchrow *x = as_row(row);
    return x ? criterion_name(x->criterion) : "";
}

std::string searchrow_valuetext(t_object *row)
{
    t_searchrow *x = as_row(row);
    if (!x)
        return {};
    if (x->value.type == A_SYM)
        return x->value.value.w_sym->name;
    if (x->value.type == A_OBJ) {
        t_object *o = x->value.value.w_obj;
        if (x->criterion == search_patcher)
            return name_of_patcher(o);
        // A kept object may have been freed since it was chosen. Its class name is asked for only
        // while it still exists; otherwise the label is blank.
        if (!postseam_isalive(o))
            return {};
        t_symbol *cls = postseam_classname(o);
        return cls ? cls->name : "";
    }
    return tr("Any");
}

void searchrow_update(t_object *row)
{
    t_searchrow *x = as_row(row);
    if (!x)
        return;
    // The controller is told before the labels change. A row without a controller still updates
    // its labels.
    if (x->controller)
        object_method(&x->controller->ob, sym("searchchanged"));
    show_texts(x);
}

std::vector<SearchValueEntry> searchrow_valuemenu(t_object *row)
{
    std::vector<SearchValueEntry> out;
    t_searchrow *x = as_row(row);
    t_kivwindow *console = kivwindow_instance();
    if (!x || !console)
        return out;
    // The tables list what the console knows of, so the menu offers only those classes, patchers
    // and objects. Without a console the list is empty and the menu shows just "Any".
    std::vector<t_symbol *> classes;
    std::vector<t_object *> patchers, objects;
    kivwindow_tables(console, &classes, &patchers, &objects);
    t_atom a;
    if (x->criterion == search_class) {
        // strcmp orders by byte value, so capital letters sort before small ones.
        std::sort(classes.begin(), classes.end(),
                  [](t_symbol *l, t_symbol *r) { return std::strcmp(l->name, r->name) < 0; });
        for (t_symbol *c : classes) {
            atom_setsym(&a, c);
            out.push_back({c->name, a, false});
        }
    } else if (x->criterion == search_object) {
        for (t_object *o : objects)
            if (postseam_isalive(o)) {
                atom_setobj(&a, o);
                out.push_back({object_label(o), a, false});
            }
        // Sorting comes after the labels are built, since the order is that of the shown text and
        // not of the objects.
        std::sort(out.begin(), out.end(),
                  [](const SearchValueEntry &l, const SearchValueEntry &r) { return l.text < r.text; });
    } else if (x->criterion == search_patcher) {
        t_object *tab = tab_patcher(x->controller);
        // The tab's patcher goes first, outside the sort, and is left out of the others below so
        // that it is not offered twice. Only this entry carries the thispatcher mark.
        if (tab) {
            char text[512];
            std::snprintf(text, sizeof text, "%s (this patcher)", name_of_patcher(tab).c_str());
            atom_setobj(&a, tab);
            out.push_back({text, a, true});
        }
        std::vector<SearchValueEntry> others;
        for (t_object *p : patchers)
            if (p != tab) {
                atom_setobj(&a, p);
                others.push_back({name_of_patcher(p), a, false});
            }
        std::sort(others.begin(), others.end(),
                  [](const SearchValueEntry &l, const SearchValueEntry &r) { return l.text < r.text; });
        out.insert(out.end(), others.begin(), others.end());
    }
    return out;
}

void searchrow_choosecriterion(t_object *row, long item)
{
    t_searchrow *x = as_row(row);
    // Choosing the current criterion again changes nothing, so the row keeps its value.
    if (!x || item < search_class || item > search_object || item == x->criterion)
        return;
    x->criterion = item;
    // The old value belongs to the old criterion, so it falls back to Any: a row on a class that
    // is switched to Patcher must not keep a class symbol.
    atom_setlong(&x->value, -1);
    x->thispatcher = 0;
    searchrow_update(row);
}

void searchrow_choosevalue(t_object *row, long item)
{
    t_searchrow *x = as_row(row);
    if (!x || item < 1)
        return;
    if (item == 1) {
        atom_setlong(&x->value, -1);
        x->thispatcher = 0;
        return searchrow_update(row);
    }
    const std::vector<SearchValueEntry> entries = searchrow_valuemenu(row);
    // Item 2 is entry 0 and item 5 is entry 3. Items below 2 were handled above, so the
    // subtraction cannot go negative; a number past the end changes nothing.
    if (size_t(item - 2) >= entries.size())
        return;
    const SearchValueEntry &e = entries[size_t(item - 2)];
    x->value = e.value;
    x->thispatcher = x->criterion == search_patcher && e.thispatcher;
    searchrow_update(row);
}

void searchrow_setobject(t_object *row, t_object *object)
{
    t_searchrow *x = as_row(row);
    if (!x || !object)
        return;
    x->criterion = search_object;
    atom_setobj(&x->value, object);
    x->thispatcher = 0;
    searchrow_update(row);
}

void searchrow_setthispatcher(t_object *row, t_object *patcher)
{
    t_searchrow *x = as_row(row);
    // Only a row that follows the tab reacts; one set to a particular patcher keeps it.
    if (!x || !x->thispatcher)
        return;
    // Without a patcher the row filters by nothing, yet thispatcher stays set so that the next
    // call with a patcher takes effect.
    if (patcher)
        atom_setobj(&x->value, patcher);
    else
        atom_setlong(&x->value, -1);
    searchrow_update(row);
}

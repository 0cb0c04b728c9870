/*
 * Keeps one filter row as a criterion, a value and a follow flag, paired with a component that
 * paints them and turns mouse input into searchrow_click. A label click opens a popup menu, whose
 * chosen number goes to searchrow_choosecriterion or searchrow_choosevalue; a change that is
 * accepted ends in searchrow_update, which notifies the controller and repaints. The labels hold
 * no text of their own but read the row at each paint. Adding and deleting rows is left to the
 * controller, reached by message.
 */
#include "console/view/searchrow.h"

#include "console/kivwindow.h"
#include "console/postseams.h"
#include "console/view/kivwindowcontroller.h"
#include "ui/windows/jcolor_juce.h"

#include "kiv_jpopupmenu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{

// The step through void (*)() is the generic function pointer form, which avoids compiler warnings
// about casting between unlike function types.
template <class F> method fm(F f)
{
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

// The colour starts as the fallback, so a lookup that leaves it untouched yields the fallback.
juce::Colour themed(const char *name, juce::Colour fallback)
{
    juce::Colour c = fallback;
    jcolor_getjucecolor(sym(name), &c);
    return c;
}

class SearchRowComponent;

struct t_searchrow {
    t_object ob;
    // Owned by the row: made in searchrow_new and deleted in searchrow_free.
    SearchRowComponent *component; // the row's band: its labels, buttons, background and line
    t_atom_long criterion;
    t_atom value;
    // Set only by choosing the "(this patcher)" entry. While it is set, searchrow_setthispatcher
    // may replace the value; a new criterion or another value clears it.
    char thispatcher;
    t_kivwindowcontroller *controller;
};

t_kivclass *s_class = nullptr;

// Checks the class name before the cast, so the public functions can answer a null or foreign
// object with a default instead of reading it as a row.
t_searchrow *as_row(t_object *o)
{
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
    t_symbol *cls = postseam_classname(o);
    std::string post;
    // Only a "print" that answers "postname" adds its own name: one named foo in patcher bar reads
    // "print foo (in bar)", an unnamed one "print (in bar)".
    if (cls == sym("print") && zgetfn(o, sym("postname"))) {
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
    // Null for the stand-alone console, whose rows therefore get no "(this patcher)" entry.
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

// The items of the band, fitted to its width less 10 (preferred, minimum,
// maximum): criterion, gap, "is", gap, value, stretch, minus, gap, plus.
std::vector<juce::Rectangle<int>> layout_parts(int bandwidth)
{
    // The fixed items take 58 pixels and the preferred widths add up to 283, so a band of 293
    // gives each item its preferred size: criterion at 5, "is" at 110, value at 127, minus at 252
    // and plus at 274, ending 5 short of the right edge.
    juce::StretchableObjectResizer r;
    const double criterion = 100;
    r.addItem(criterion, 100, 150);
    r.addItem(5, 5, 5);
    r.addItem(12, 12, 12);
    r.addItem(5, 5, 5);
    r.addItem(100, 50, 150);
    r.addItem(25, 4, 32768);
    r.addItem(14, 14, 14);
    r.addItem(8, 8, 8);
    r.addItem(14, 14, 14);
    r.resizeToFit(double(bandwidth - 10));
    std::vector<double> x(10, 5);
    // x[i] is the left edge of item i, starting from the 5 pixel margin; each edge adds the width
    // before it. Rounding happens only on reading, so fractions don't add up along the row.
    for (int i = 0; i < 9; i++)
        x[size_t(i) + 1] = x[size_t(i)] + r.getItemSize(i);
    const auto at = [&](int i) { return juce::roundToInt(x[size_t(i)]); };
    const auto width = [&](int i) { return juce::roundToInt(r.getItemSize(i)); };
    // Items 1, 3, 5 and 7 are spacing and get no rectangle. The result holds criterion, "is",
    // value, minus and plus, in the order that part() and paint() index.
    return {{at(0), 4, width(0), 20}, {at(2), 4, width(2), 20}, {at(4), 4, width(4), 20},
            {at(6), 8, 14, 14},       {at(8), 8, 14, 14}};
}

class SearchRowComponent : public juce::Component
{
  public:
    explicit SearchRowComponent(t_searchrow *r) : row(r) { setInterceptsMouseClicks(true, false); }

    // Computes the layout afresh from the current width, so clicks, menus and painting agree after
    // a resize. Index 1, the "is", is skipped because it is not clickable.
    juce::Rectangle<int> part(SearchRowPart p) const
    {
        const auto parts = layout_parts(getWidth());
        switch (p) {
        case searchpart_criterion:
            return parts[0];
        case searchpart_value:
            return parts[2];
        case searchpart_minus:
            return parts[3];
        case searchpart_plus:
            return parts[4];
        }
        return {};
    }

    void paint(juce::Graphics &g) override
    {
        const juce::Colour text = themed("kivwindow_posttext", juce::Colour::fromFloatRGBA(0.9f, 0.9f, 0.9f, 1));
        g.fillAll(themed("inspector_background", juce::Colour::fromFloatRGBA(0.37f, 0.38f, 0.39f, 1)));
        g.setColour(juce::Colour::fromFloatRGBA(0.5f, 0.5f, 0.5f, 1));
        g.fillRect(0, getHeight() - 1, getWidth(), 1);
        g.setFont(juce::Font(12.0f, juce::Font::bold));
        g.setColour(text);
        const auto parts = layout_parts(getWidth());
        label(g, parts[0], searchrow_criteriontext(&row->ob), text);
        g.setColour(text);
        g.drawText(juce::String::fromUTF8(tr("is")), parts[1], juce::Justification::centredLeft, false);
        label(g, parts[2], searchrow_valuetext(&row->ob), text);
        // The contrasting shade is worked out when either button is hovered, but the calls below
        // give it only to the one under the pointer.
        const juce::Colour icon = over == searchpart_minus || over == searchpart_plus
                                      ? text.contrasting(0.3f)
                                      : text;
        button(g, parts[3], false, over == searchpart_minus ? icon : text);
        button(g, parts[4], true, over == searchpart_plus ? icon : text);
    }

    void mouseDown(const juce::MouseEvent &e) override
    {
        // popup_below sets menubusy on the controller while a menu is up, so a press on any row of
        // that controller opens no second menu.
        if (row->controller && row->controller->menubusy)
            return;
        if (part(searchpart_criterion).contains(e.getPosition()))
            searchrow_click(&row->ob, searchpart_criterion);
        else if (part(searchpart_value).contains(e.getPosition()))
            searchrow_click(&row->ob, searchpart_value);
    }
    void mouseUp(const juce::MouseEvent &e) override
    {
        // Buttons act on release, labels on press. Growing each 14 pixel button by 2 on every side
        // eases hitting it, and the 8 pixel gap keeps the two areas apart.
        if (part(searchpart_minus).expanded(2).contains(e.getPosition()))
            searchrow_click(&row->ob, searchpart_minus);
        else if (part(searchpart_plus).expanded(2).contains(e.getPosition()))
            searchrow_click(&row->ob, searchpart_plus);
    }
    void mouseMove(const juce::MouseEvent &e) override
    {
        const int now = part(searchpart_minus).contains(e.getPosition())  ? int(searchpart_minus)
                        : part(searchpart_plus).contains(e.getPosition()) ? int(searchpart_plus)
                                                                          : -1;
        // Repaints only when the pointer enters or leaves a button, not on every move.
        if (now != over) {
            over = now;
            repaint();
        }
    }
    void mouseExit(const juce::MouseEvent &) override
    {
        over = -1;
        repaint();
    }

  private:
    // The label's text cut to its width, then the menu's arrow.
    static void label(juce::Graphics &g, juce::Rectangle<int> r, const std::string &s, juce::Colour c)
    {
        g.setColour(c);
        // The 14 pixels trimmed on the right hold the arrow, which is 7 wide and starts 10 before
        // the edge; longer text ends in an ellipsis.
        g.drawText(juce::String::fromUTF8(s.c_str()), r.withTrimmedRight(14), juce::Justification::centredLeft,
                   true);
        juce::Path arrow;
        const float ax = float(r.getRight()) - 10, ay = float(r.getCentreY()) - 2;
        arrow.addTriangle(ax, ay, ax + 7, ay, ax + 3.5f, ay + 4);
        g.fillPath(arrow);
    }
    static void button(juce::Graphics &g, juce::Rectangle<int> r, bool plus, juce::Colour c)
    {
        const juce::Rectangle<float> f = r.toFloat();
        g.setColour(c);
        g.drawEllipse(f.reduced(0.5f), 1.2f);
        const float m = f.getWidth() * 0.28f;
        g.drawLine(f.getX() + m, f.getCentreY(), f.getRight() - m, f.getCentreY(), 1.4f);
        if (plus)
            g.drawLine(f.getCentreX(), f.getY() + m, f.getCentreX(), f.getBottom() - m, 1.4f);
    }

    t_searchrow *row;
    int over = -1;
};

// Detaches the band from whatever window shows it before deleting it, so the parent keeps no
// pointer to it.
void searchrow_free(t_searchrow *x)
{
    if (x->component) {
        if (juce::Component *parent = x->component->getParentComponent())
            parent->removeChildComponent(x->component);
        delete x->component;
        x->component = nullptr;
    }
}

void deferred_delete(t_searchrow *x, t_symbol *, short, t_atom *)
{
    if (x->controller)
        object_method(&x->controller->ob, sym("deletesearchrow"), &x->ob);
}

// A menu of the program's standard look below a label; the chosen item (0: none).
long popup_below(t_searchrow *x, SearchRowPart p, const std::vector<std::string> &items)
{
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu)
        return 0;
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    long id = 0;
    // Numbers start at 1 in list order, which leaves 0 to mean that nothing was chosen.
    for (const std::string &s : items)
        jpopupmenu_additem(menu, ++id, s.c_str(), nullptr, 0, 0, nullptr);
    // The popup is placed in screen coordinates, so the part's rectangle is converted from the
    // band's own.
    const juce::Rectangle<int> r = x->component->localAreaToGlobal(x->component->part(p));
    const t_rect below = {double(r.getX()), double(r.getY()), double(r.getWidth()), double(r.getHeight())};
    if (x->controller)
        x->controller->menubusy = 1;
    const long chosen = jpopupmenu_popup_belowrect(menu, below, 0);
    if (x->controller)
        x->controller->menubusy = 0;
    jpopupmenu_destroy(menu);
    return chosen;
}

} // namespace

t_object *searchrow_new(t_kivwindowcontroller *controller)
{
    // The class is registered when the first row is made and reused for later ones.
    if (!s_class) {
        s_class = class_new("searchrow", nullptr, fm(searchrow_free), sizeof(t_searchrow), nullptr, 0, 0);
        class_register(sym("nobox"), s_class);
    }
    auto *x = static_cast<t_searchrow *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->criterion = search_class;
    atom_setlong(&x->value, -1);
    x->thispatcher = 0;
    x->controller = controller;
    x->component = new SearchRowComponent(x);
    return &x->ob;
}

// A non-row gives 0, which matches no criterion, as the enum starts at 1.
t_atom_long searchrow_criterion(t_object *row)
{
    t_searchrow *x = as_row(row);
    return x ? x->criterion : 0;
}

t_atom searchrow_value(t_object *row)
{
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

// The row keeps ownership; callers may place or show the component but must not delete it.
juce::Component *searchrow_component(t_object *row)
{
    t_searchrow *x = as_row(row);
    return x ? x->component : nullptr;
}

void searchrow_resized(t_object *row, juce::Rectangle<int> band)
{
    if (t_searchrow *x = as_row(row))
        x->component->setBounds(band);
}

juce::Rectangle<int> searchrow_partbounds(t_object *row, SearchRowPart part)
{
    t_searchrow *x = as_row(row);
    return x ? x->component->part(part) : juce::Rectangle<int>();
}

std::string searchrow_criteriontext(t_object *row)
{
    t_searchrow *x = as_row(row);
    return x ? criterion_name(x->criterion) : "";
}

// The atom's type decides the text: a symbol is a class name, an object is read by the criterion,
// and the number means "Any". An object row shows just the class name, shorter than its menu
// entry, and nothing once the object is gone.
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
        if (!postseam_isalive(o))
            return {};
        t_symbol *cls = postseam_classname(o);
        return cls ? cls->name : "";
    }
    return tr("Any");
}

// Call this after the row's fields are set, since the controller is told at once and may read them
// back.
void searchrow_update(t_object *row)
{
    t_searchrow *x = as_row(row);
    if (!x)
        return;
    if (x->controller)
        object_method(&x->controller->ob, sym("searchchanged"));
    x->component->repaint();
}

// Built anew from the console's tables on each call; empty without a console. The order matters,
// because searchrow_choosevalue finds an entry by its position.
std::vector<SearchValueEntry> searchrow_valuemenu(t_object *row)
{
    std::vector<SearchValueEntry> out;
    t_searchrow *x = as_row(row);
    t_kivwindow *console = kivwindow_instance();
    if (!x || !console)
        return out;
    std::vector<t_symbol *> classes;
    std::vector<t_object *> patchers, objects;
    kivwindow_tables(console, &classes, &patchers, &objects);
    t_atom a;
    if (x->criterion == search_class) {
        // strcmp compares bytes, so upper-case names come before lower-case ones.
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
        std::sort(out.begin(), out.end(), [](const SearchValueEntry &l, const SearchValueEntry &r) {
            return l.text < r.text;
        });
    } else if (x->criterion == search_patcher) {
        // The tab's patcher goes first, outside the sort and flagged as followed; the loop below
        // skips it so that it isn't listed twice.
        t_object *tab = tab_patcher(x->controller);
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
        std::sort(others.begin(), others.end(), [](const SearchValueEntry &l, const SearchValueEntry &r) {
            return l.text < r.text;
        });
        out.insert(out.end(), others.begin(), others.end());
    }
    return out;
}

// A dismissed menu gives 0 and is ignored, and picking the current criterion again keeps the
// value. A real change resets the value to Any, since a class name, say, means nothing as a
// patcher.
void searchrow_choosecriterion(t_object *row, long item)
{
    t_searchrow *x = as_row(row);
    if (!x || item < search_class || item > search_object || item == x->criterion)
        return;
    x->criterion = item;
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
    // Menu item 1 is "Any", so entry i has number i + 2: item 4 picks entries[2]. A number past
    // the end of the rebuilt list changes nothing.
    const std::vector<SearchValueEntry> entries = searchrow_valuemenu(row);
    if (size_t(item - 2) >= entries.size())
        return;
    const SearchValueEntry &e = entries[size_t(item - 2)];
    x->value = e.value;
    x->thispatcher = x->criterion == search_patcher && e.thispatcher;
    searchrow_update(row);
}

// Rows that don't follow the tab are left alone. A null patcher turns the value to Any but keeps
// the flag, so the row picks up the next patcher it is given.
void searchrow_setthispatcher(t_object *row, t_object *patcher)
{
    t_searchrow *x = as_row(row);
    if (!x || !x->thispatcher)
        return;
    if (patcher)
        atom_setobj(&x->value, patcher);
    else
        atom_setlong(&x->value, -1);
    searchrow_update(row);
}

void searchrow_click(t_object *row, SearchRowPart part)
{
    t_searchrow *x = as_row(row);
    if (!x)
        return;
    switch (part) {
    case searchpart_criterion: {
        const long chosen = popup_below(x, part, {tr("Class"), tr("Patcher"), tr("Object")});
        searchrow_choosecriterion(row, chosen);
        break;
    }
    case searchpart_value: {
        if (x->criterion == -1)
            return;
        // "Any" goes in front of the entries, giving the numbering that searchrow_choosevalue
        // expects.
        std::vector<std::string> items{tr("Any")};
        for (const SearchValueEntry &e : searchrow_valuemenu(row))
            items.push_back(e.text);
        searchrow_choosevalue(row, popup_below(x, part, items));
        break;
    }
    case searchpart_minus:
        // Deferred because the click arrives from the component's own mouseUp, and freeing the row
        // deletes that component; the request must wait until the handler has returned.
        defer_low(x, fm(deferred_delete), nullptr, 0, nullptr);
        break;
    case searchpart_plus:
        if (x->controller)
            object_method(&x->controller->ob, sym("insertsearchrow"), &x->ob);
        break;
    }
}

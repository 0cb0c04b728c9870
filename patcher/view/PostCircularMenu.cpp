/*
 * Builds the pop-up menus of a box, shows them and sends the choice to the object that handles it.
 * A Builder lives for one showing: a build method fills its popup, the showing returns an item id,
 * and act turns that id back into a command or an owner's item. Ids carry the meaning: the low 16
 * bits are an entry's index, the bits above hold the menu line, and flag bits tell enumerated
 * entries and the box's own items apart. While the menu is open, track reports the highlighted
 * entry to the view, and endtracking must close that before the choice is acted on.
 */
#include "patcher/view/PostCircularMenu.h"

#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/PostCircularMenuBuilder.h"
#include "patcher/view/patcherview.h"
#include "patcher/view/patcherview_internal.h"
#include "ui/windows/jcolor_juce.h"
#include "ui/windows/jmenu_internal.h"
#include "ui/windows/jpopupmenu.h"

#include "kiv_atomarray.h"
#include "kiv_jcolor.h"
#include "kiv_jmenu.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpopupmenu.h"
#include "kiv_obex.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

juce::Colour theme_colour(const char *name, juce::Colour fallback)
{
    // The fallback is passed in as the value to overwrite, so it is returned as it was if the
    // lookup leaves it alone.
    jcolor_getjucecolor(gensym(name), &fallback);
    return fallback;
}

bool theme_rgba(const char *name, t_jrgba *out)
{
    return jcolor_getcolor(gensym(name), out, nullptr) == 0;
}

} // namespace

namespace PostCircularMenu
{

bool isPointOverButton(BoxComponent *box, const juce::MouseEvent &event)
{
    if (!box)
        return false;
    // The component's rectangle reaches a margin beyond the box on every
    // side; inset by it, the spot is the box's own left edge.
    double x = 0, y = 0, w = 0, h = 0;
    box->getBoundsCanvasRelative(x, y, w, h);
    const double m = BoxComponent::getMargin();
    // A box less than 8 units high has no button.
    if (h - 2 * m < 8)
        return false;
    // With a margin of 5 and a component of 100 by 30 at (0, 0), the button is the strip from x 5
    // to 11 and y 8 to 22. The tenth is taken from the height with its margins.
    const double left = x + m, top = y + m, bottom = y + h - m, tenth = h / 10;
    const juce::Point<double> at = box->eventToCanvas(event);
    return at.x >= left && at.x <= left + 6 && at.y >= top + tenth && at.y <= bottom - tenth;
}

void paintLogoCircle(juce::Graphics &g, float position, float diameter, bool hovered, bool pressed)
{
    g.setColour(theme_colour("patcher_circle_fill", juce::Colour(0xff4a7fc0)));
    g.fillEllipse(position, position, diameter, diameter);
    juce::Colour outline = theme_colour("patcher_circle_outline", juce::Colours::white);
    if (hovered || pressed)
        outline = outline.darker(0.7f);
    juce::Path p;
    auto at = [&](float fx, float fy) {
        // Fractions of the diameter, measured from the circle's corner: at position 2 and diameter
        // 20, (0.35, 0.25) becomes (9, 7).
        return juce::Point<float>(position + fx * diameter, position + fy * diameter);
    };
    p.addTriangle(at(0.35f, 0.25f), at(0.75f, 0.5f), at(0.35f, 0.75f));
    g.setColour(outline);
    g.fillPath(p);
}

// Fills the arguments of a choice and returns their count, 3 or 4, so out must have room for four
// atoms. A null text becomes the empty symbol; the fourth atom is there only when the entries came
// with an array.
long choiceatoms(long index, t_symbol *text, t_object *box, t_object *data, t_atom *out)
{
    atom_setlong(out, index);
    atom_setsym(out + 1, text ? text : gensym(""));
    atom_setobj(out + 2, box);
    if (!data)
        return 3;
    atom_setobj(out + 3, data);
    return 4;
}

// ---------------------------------------------------------------- the menu of one showing

Builder::Builder(t_object *b, t_object *v) : box(b), view(v), popup(jpopupmenu_create())
{
    jpopupmenu_setstandardstyle(popup, 1, 0, 0);
}

// Submenus are destroyed from the builder's own list, so one that stayed empty and was never
// joined to a parent goes too.
Builder::~Builder()
{
    for (auto &entry : data)
        if (entry.second)
            object_free(entry.second);
    for (t_jpopupmenu *m : submenus)
        jpopupmenu_destroy(m);
    jpopupmenu_destroy(popup);
}

// Numbers lines from 1 in the order they are first asked for and gives a known line its old number
// again. The list may only grow: ids already in the popup point into it.
long Builder::lineid(t_jmenuitem *line)
{
    for (size_t i = 0; i < lines.size(); i++)
        if (lines[i] == line)
            return long(i) + 1;
    lines.push_back(line);
    return long(lines.size());
}

// The inverse of lineid and of the inlet menu's numbering. Inlet lines have a range of their own
// and are searched by value; other ids are positions, and one out of range gives null.
t_jmenuitem *Builder::linefor(long id) const
{
    if (id >= k_inletfirstline)
        for (const auto &[line, given] : inletids)
            if (given == id)
                return line;
    return id >= 1 && id <= long(lines.size()) ? lines[size_t(id - 1)] : nullptr;
}

t_jpopupmenu *Builder::newsubmenu()
{
    t_jpopupmenu *m = jpopupmenu_create();
    jpopupmenu_setstandardstyle(m, 1, 0, 0);
    submenus.push_back(m);
    return m;
}

void Builder::header(t_jpopupmenu *menu, const char *text, const char *colourname)
{
    t_jrgba c;
    if (colourname && theme_rgba(colourname, &c))
        jpopupmenu_setheadercolor(menu, c);
    jpopupmenu_addheader(menu, text);
}

t_symbol *Builder::menuclassname() const
{
    t_symbol *name = nullptr;
    // The box is asked first, then the object inside it, and the class name serves when neither
    // gives a name that isn't empty.
    if (zgetfn(box, sym("getmenuclassname")))
        object_method(box, sym("getmenuclassname"), &name);
    t_object *inner = jbox_get_object(box);
    if ((!name || !*name->name) && inner && inner != box && zgetfn(inner, sym("getmenuclassname")))
        object_method(inner, sym("getmenuclassname"), &name);
    if (!name || !*name->name)
        name = object_classname(inner ? inner : box);
    return name ? name : gensym("");
}

// Turns the view's parallel arrays into menu items. Texts may be null as a whole or one by one,
// and array, when given, holds the submenu titles at the same indexes as the texts that open them.
void Builder::additems(t_jpopupmenu *menu, long line, t_jcommand *c, long count, char **texts,
                       t_jsurface **images, char **shortcuts, t_atomarray *array)
{
    // Nested submenus: the stack holds the menus opened by "##pushsubmenu##"
    // with their titles; a submenu joins its parent only when it holds items.
    std::vector<std::pair<t_jpopupmenu *, std::string>> stack;
    t_jpopupmenu *into = menu;
    long ac = 0;
    t_atom *av = nullptr;
    if (array)
        atomarray_getatoms(array, &ac, &av);
    char headername[256];
    // The heading colour is looked up by the command's message: a message "abc" gives
    // "abc_header".
    std::snprintf(headername, sizeof headername, "%s_header", c->message ? c->message->name : "");
    for (long i = 0; i < count; i++) {
        const char *text = texts && texts[i] ? texts[i] : "";
        if (!std::strcmp(text, "-")) {
            jpopupmenu_addseparator(into);
        } else if (!std::strcmp(text, "##pushsubmenu##")) {
            t_jpopupmenu *sub = newsubmenu();
            t_symbol *title = i < ac && atom_gettype(av + i) == A_SYM ? atom_getsym(av + i) : gensym("");
            header(sub, title->name, headername);
            // The title is kept with the parent, since the submenu is attached later, when its end
            // is reached.
            stack.emplace_back(into, title->name);
            into = sub;
        } else if (!std::strcmp(text, "##popsubmenu##")) {
            // A closing mark without an opening one is ignored.
            if (stack.empty())
                continue;
            t_jpopupmenu *sub = into;
            auto [parent, title] = stack.back();
            stack.pop_back();
            into = parent;
            // The header counts as one line: a submenu of only its header is empty.
            if (jpopupmenu_getcount(sub) > 1)
                jpopupmenu_addsubmenu(into, title.c_str(), sub, 0);
        } else {
            bool disabled = false, checked = false;
            // One leading mark is taken off the text; a second would be shown as part of it.
            if (*text == '(') {
                disabled = true;
                text++;
            } else if (*text == '!') {
                checked = true;
                text++;
            }
            const long id = k_enumbit | (line << 16) | (i & 0xffff);
            // act hands this text to the command, without its mark.
            itemtexts[id] = text;
            t_jsurface *image = images ? images[i] : nullptr;
            const char *shortcut = shortcuts ? shortcuts[i] : nullptr;
            if (shortcut && *shortcut)
                jpopupmenu_additemwithshortcut(into, id, text, nullptr, checked, disabled, image, shortcut);
            else
                jpopupmenu_additem(into, id, text, nullptr, checked, disabled, image);
        }
    }
}

// Asks the view for a command's entries, adds them and frees what was handed over. Counts and
// pointers start at zero, so a view that does not answer adds nothing.
void Builder::enumerated(t_jpopupmenu *into, long line, t_jcommand *c, bool honourkeep)
{
    long count = 0, keep = 0;
    char **texts = nullptr, **shortcuts = nullptr;
    t_jsurface **images = nullptr;
    t_atomarray *array = nullptr;
    if (c->enummsg && zgetfn(view, c->enummsg))
        object_method(view, c->enummsg, c->message, box, &count, &texts, &images, &shortcuts, &array, &keep);
    additems(into, line, c, count, texts, images, shortcuts, array);
    // The texts and images stay the view's when it asked to keep them.
    if (!(honourkeep && keep)) {
        for (long i = 0; texts && i < count; i++)
            sysmem_freeptr(texts[i]);
        if (texts)
            sysmem_freeptr(texts);
        // Just the array is freed here, not the surfaces in it.
        if (images)
            sysmem_freeptr(images);
    }
    // The shortcuts are freed even when the view keeps its texts.
    if (shortcuts) {
        for (long i = 0; i < count; i++)
            sysmem_freeptr(shortcuts[i]);
        sysmem_freeptr(shortcuts);
    }
    if (array) {
        // The array outlives this call, because act passes it along with the choice. There is one
        // per message, so a later one replaces and frees the earlier.
        if (t_object *old = data[c->message])
            object_free(old);
        data[c->message] = reinterpret_cast<t_object *>(array);
    }
}

void Builder::enumerate(t_jpopupmenu *menu, t_jmenuitem *item, long line)
{
    t_jcommand *c = item->command;
    // Flag 8 puts the entries in a submenu under the command's label, which is attached below only
    // if something was added to it.
    t_jpopupmenu *into = c->flags & 8 ? newsubmenu() : menu;
    enumerated(into, line, c, true);
    if (c->flags & 8 && jpopupmenu_getcount(into) > 0)
        jpopupmenu_addsubmenu(menu, c->label ? c->label : "", into, 0);
}

// Adds the lines of a menu definition, calling itself for nested menus. The depth limit and the
// test for a menu that contains itself make the recursion end even on a circular definition.
void Builder::addlines(t_jpopupmenu *menu, t_jmenu *m, int depth)
{
    t_symbol *getname = sym("getname");
    for (t_jmenuitem *item : kiv::menu_lines(m)) {
        if (item->kind == JMENUITEM_SEPARATOR) {
            jpopupmenu_addseparator(menu);
            continue;
        }
        if (item->kind == JMENUITEM_SUBMENU) {
            // A nested menu of the definition becomes a submenu under its
            // label, when anything is left in it.
            if (!item->submenu || item->submenu == m || depth > 8)
                continue;
            t_jpopupmenu *sub = newsubmenu();
            addlines(sub, item->submenu, depth + 1);
            if (jpopupmenu_getcount(sub) > 0)
                jpopupmenu_addsubmenu(menu, item->submenu->label ? item->submenu->label : "", sub, 0);
            continue;
        }
        if (item->kind != JMENUITEM_COMMAND)
            continue;
        t_jcommand *c = item->command;
        if (!c) {
            std::fprintf(stderr, "item without a command index %ld\n", long(item->id));
            continue;
        }
        const long line = lineid(item);
        if (c->enummsg && c->enummsg != gensym("")) {
            // With flag 0x20 the view adds its items to the menu itself; it is given the line's id
            // with the low 16 bits free for its own indexes.
            if (c->flags & 0x20) {
                if (zgetfn(view, c->enummsg))
                    object_method(view, c->enummsg, box, (void *)(intptr_t)(k_enumbit | (line << 16)), menu);
            } else {
                enumerate(menu, item, line);
            }
            continue;
        }
        // The view may store a name for the command while it is asked whether the command is
        // enabled. Clearing the slot first keeps the previous command's name from being read as
        // this one's.
        object_obex_store(view, getname, nullptr);
        // Asked of whoever the choice goes to.
        t_object *target = c->target == sym("kiv") ? static_cast<t_object *>(sym("kiv")->thing) : view;
        const long enabled = jcommand_getenable(c, target ? target : view);
        const long checked = item->checked || c->checked;
        t_object *named = nullptr;
        object_obex_lookup(view, getname, &named);
        // The label shown is the view's name if there is one, then the command's label, then the
        // command's own name.
        const char *label = c->label ? c->label : c->name->name;
        if (named)
            label = reinterpret_cast<t_symbol *>(named)->name;
        // Flag 2 makes the line a heading that can't be chosen. Other plain commands get the id
        // line * 65536, with index 0.
        if (c->flags & 2)
            header(menu, label, nullptr);
        else
            jpopupmenu_additem(menu, line << 16, label, nullptr, checked, !enabled, nullptr);
    }
}

// The view names the box its menu is for; it holds the box as a reference
// only (a stored value would be freed with the next menu's or with the
// view), and the box's free takes it back (PatcherComponent::boxnotify_free).
void Builder::remembertarget()
{
    object_obex_storeflags(view, sym("menu"), box, CONTAINER_FLAG_REF);
}

// Returns how many lines came after the heading, so a menu with nothing but its heading gives 0
// and is not shown.
long Builder::buildaction()
{
    t_jmenu *m = jmenu_lookup(sym("modifymenu"));
    if (!m)
        return 0;
    header(popup, menuclassname()->name, "patcher_circle_fill");
    remembertarget();
    const long before = jpopupmenu_getcount(popup);
    addlines(popup, m, 0);
    return jpopupmenu_getcount(popup) - before;
}

long Builder::buildinlet()
{
    t_jmenu *m = jmenu_lookup(sym("boxinletmenu"));
    if (!m)
        return 0;
    // Lines that are not commands are counted as well, so an id tells the line's place in the
    // definition: after a command and a separator, the next command gets k_inletfirstline + 2.
    long k = 0;
    for (t_jmenuitem *item : kiv::menu_lines(m)) {
        t_jcommand *c = item->kind == JMENUITEM_COMMAND ? item->command : nullptr;
        if (!c) {
            k++;
            continue;
        }
        const long line = k_inletfirstline + k++;
        inletids.emplace_back(item, line);
        char headername[256];
        std::snprintf(headername, sizeof headername, "%s_header", c->message ? c->message->name : "");
        header(popup, c->label ? c->label : c->name->name, headername);
        // Passing false means the texts are freed even if the view asked to keep them.
        enumerated(popup, line, c, false);
    }
    // Only headers: nothing to choose.
    bool any = false;
    // The count includes headings, so the items are walked, submenus too, to find one that can be
    // chosen.
    juce::PopupMenu shown = jpopupmenu_getjucemenu(popup);
    for (juce::PopupMenu::MenuItemIterator it(shown, true); it.next();)
        any = any || (!it.getItem().isSectionHeader && !it.getItem().isSeparator);
    return any ? jpopupmenu_getcount(popup) : 0;
}

void Builder::addowned(long bit, long count, t_symbol **texts)
{
    // Numbers start at 1 and separators use one up: in "a", "-", "b" the last entry is number 3.
    // bit records which owner the number belongs to.
    for (long i = 0; i < count && texts; i++) {
        const char *text = texts[i] ? texts[i]->name : "";
        if (!std::strcmp(text, "-") || !std::strcmp(text, "---")) {
            jpopupmenu_addseparator(popup);
            continue;
        }
        // As in enumerated entries: "(" disabled, "!" ticked.
        const bool disabled = *text == '(', checked = *text == '!';
        jpopupmenu_additem(popup, bit | (i + 1), text + (disabled || checked ? 1 : 0), nullptr, checked,
                           disabled, nullptr);
    }
}

long Builder::buildcontext()
{
    header(popup, menuclassname()->name, "patcher_circle_fill");
    const long before = jpopupmenu_getcount(popup);
    if (zgetfn(box, sym("objectspecific_enumerate"))) {
        long count = 0;
        t_symbol **texts = nullptr;
        // The box hands over an array that is freed after use; the symbols in it are not freed.
        object_method(box, sym("objectspecific_enumerate"), &count, &texts);
        addowned(k_classbit, count, texts);
        if (texts)
            sysmem_freeptr(texts);
    }
    if (t_object *owner = contextmenuowner()) {
        t_atomarray *labels = nullptr;
        // Without an item number this message asks for the labels; actowned sends it again with
        // the number chosen.
        object_method(owner, sym("contextmenu"), nullptr, &labels);
        long ac = 0;
        t_atom *av = nullptr;
        if (labels)
            atomarray_getatoms(labels, &ac, &av);
        std::vector<t_symbol *> texts;
        for (long i = 0; i < ac; i++)
            texts.push_back(atom_getsym(av + i));
        addowned(k_holderbit, long(texts.size()), texts.data());
        if (labels)
            object_free(labels);
    }
    // A separator divides the owner's items from the general commands, and is left out when there
    // are none of the former.
    if (jpopupmenu_getcount(popup) > before)
        jpopupmenu_addseparator(popup);
    if (t_jmenu *m = jmenu_lookup(sym("modifymenu"))) {
        remembertarget();
        addlines(popup, m, 0);
    }
    return jpopupmenu_getcount(popup) - before;
}

bool Builder::actowned(long id)
{
    // This is the number from addowned, counted from 1 and passed on as it is.
    const long item = id & 0xffff;
    if (id & k_classbit) {
        if (!zgetfn(box, sym("objectspecific_itemchosen")))
            return false;
        object_method(box, sym("objectspecific_itemchosen"), reinterpret_cast<void *>(intptr_t(item)));
        return true;
    }
    t_object *owner = contextmenuowner();
    if (!owner)
        return false;
    object_method(owner, sym("contextmenu"), reinterpret_cast<void *>(intptr_t(item)), nullptr);
    return true;
}

// For a box holding a patcher: the box's own items when its class offers
// them, else the patcher's.
t_object *Builder::contextmenuowner() const
{
    t_object *inner = jbox_get_object(box);
    if (!inner || inner == box || object_classname(inner) != sym("jpatcher"))
        return nullptr;
    if (zgetfn(box, sym("contextmenu")))
        return box;
    return zgetfn(inner, sym("contextmenu")) ? inner : nullptr;
}

void Builder::track(const char *text, long id, long a, long b, long ended)
{
    // Headings, plain commands, owned items and the closing of the menu do not count as
    // enumerated, and they end a tracking that is under way.
    const bool enumerated = !ended && id != JPOPUPMENU_NOITEM && (id & k_enumbit);
    if (enumerated) {
        // The line number lies above the low 16 bits; the mask takes bit 30 of the id out of it.
        t_jmenuitem *line = linefor((id >> 16) & ~0x4000);
        t_jcommand *c = line ? line->command : nullptr;
        if (!c)
            return;
        // Moving straight from one command's entries to another's ends the first before the second
        // begins, so the view has one tracking at a time.
        if (tracking && tracking != c)
            endtracking();
        tracking = c;
        if (zgetfn(view, sym("enumitemtrack")))
            object_method(view, sym("enumitemtrack"), c->message, box, gensym(text ? text : ""),
                          (void *)(intptr_t)(id & 0xffff), (void *)(intptr_t)a, (void *)(intptr_t)b);
    } else if (tracking) {
        endtracking();
    }
}

void Builder::endtracking()
{
    // The same message with a null text tells the view that the highlight is gone. Clearing
    // tracking makes a second call do nothing.
    if (tracking && zgetfn(view, sym("enumitemtrack")))
        object_method(view, sym("enumitemtrack"), tracking->message, box, nullptr);
    tracking = nullptr;
}

// Sends a chosen id to its handler and returns whether something was called. Zero and negative ids
// mean that nothing was chosen.
bool Builder::act(long id)
{
    if (id <= 0)
        return false;
    // The owner bits are looked at only in an id without the enumeration bit; with it, the upper
    // bits are read as a line.
    if (!(id & k_enumbit) && (id & (k_classbit | k_holderbit)))
        return actowned(id);
    const long lineno = (id >> 16) & ~0x4000;
    t_jmenuitem *line = linefor(lineno);
    if (!line || !line->command) {
        std::fprintf(stderr, "no menu item found %ld %ld\n", id, lineno);
        return false;
    }
    t_jcommand *c = line->command;
    t_symbol *text = gensym("");
    // A plain command has no stored text, so it is sent with the empty symbol and index 0.
    if (auto found = itemtexts.find(id); found != itemtexts.end())
        text = gensym(found->second.c_str());
    auto stored = data.find(c->message);
    t_object *array = stored != data.end() ? stored->second : nullptr;
    t_atom av[4];
    const long ac = choiceatoms(id & 0xffff, text, box, array, av);
    t_object *target = view;
    // A command for "kiv" goes to the object bound to that symbol, which may be missing; others go
    // to the view.
    if (c->target == sym("kiv"))
        target = static_cast<t_object *>(sym("kiv")->thing);
    if (!target)
        return false;
    t_atom rv;
    // A command without a message of its own is sent under its name.
    object_method_typed(target, c->message ? c->message : c->name, ac, av, &rv);
    return true;
}

namespace
{

void track_callback(void *owner, const char *text, long id, long a, long b, long ended)
{
    static_cast<Builder *>(owner)->track(text, id, a, b, ended);
}

// The menu may free the box or its view (a command closing the window):
// the builder keeps only what it needs after the choice.
void run(Builder &menu, BoxComponent *component, bool above)
{
    // The callback holds a plain pointer to the builder, which the callers keep on their stack
    // until the menu has closed.
    jpopupmenu_setitemcallback(menu.popup, track_callback, &menu);
    juce::Component::SafePointer<BoxComponent> safe(component);
    const juce::Rectangle<int> r = component->getScreenBounds();
    const int margin = component->getMarginForScreen();
    long id = 0;
    if (above) {
        // The margin is taken off on both sides, so the menu stands above the box itself: 100 wide
        // with a margin of 5 leaves 90.
        t_rect rect{double(r.getX() + margin), double(r.getY() + margin), double(r.getWidth() - 2 * margin),
                    double(r.getHeight() - 2 * margin)};
        id = jpopupmenu_popup_aboverect(menu.popup, rect, 0);
    } else {
        t_pt pt{double(r.getX() + margin), double(r.getCentreY())};
        id = jpopupmenu_popup_centered(menu.popup, pt, 0);
    }
    // Tracking ends first, so the view has dropped the highlight when the command arrives.
    menu.endtracking();
    // The box or the view may have gone while the menu was open, and act uses both.
    if (id > 0 && safe && patcherview_islive(menu.view))
        menu.act(id);
}

} // namespace

void show(BoxComponent *component, PatcherComponent *canvas)
{
    if (!component || !canvas || !component->getObject() || !canvas->view)
        return;
    // Ending the edit retypes the box, which frees it and its component:
    // the menu is for the box that took its place.
    if (component->isEditing()) {
        // Ending the edit may close the canvas too, so it is watched across the call.
        juce::Component::SafePointer<PatcherComponent> live(canvas);
        component = canvas->endEditBox(component);
        if (!live || !component || !component->getObject() || !canvas->view)
            return;
    }
    t_atom a;
    atom_setobj(&a, component->getObject());
    // The box becomes the selection before the menu is built, since building already asks the view
    // which commands are enabled.
    canvas->setSelectedBoxes(1, &a);
    Builder menu(component->getObject(), canvas->view);
    if (menu.buildaction() <= 0)
        return;
    run(menu, component, false);
}

// Unlike show, this leaves the selection and any edit as they are, adds the owner's own items
// above the commands and places the menu near the box.
void showContextMenu(BoxComponent *component, PatcherComponent *canvas)
{
    if (!component || !canvas || !component->getObject() || !canvas->view)
        return;
    Builder menu(component->getObject(), canvas->view);
    if (menu.buildcontext() <= 0)
        return;
    jpopupmenu_setitemcallback(menu.popup, track_callback, &menu);
    juce::Component::SafePointer<BoxComponent> safe(component);
    const long id = jpopupmenu_popup_nearbox(menu.popup, menu.box, menu.view, 0);
    menu.endtracking();
    if (id > 0 && safe && patcherview_islive(menu.view))
        menu.act(id);
}

void showInletMenu(BoxComponent *component, t_object *box, long inlet)
{
    if (!component || !box || !component->canvas.view)
        return;
    // The inlet has to be known before building, because the view is asked for the entries during
    // buildinlet and gets no inlet number with that request.
    patcherview_boxmenus_setinlet(inlet);
    Builder menu(box, component->canvas.view);
    if (menu.buildinlet() <= 0)
        return;
    run(menu, component, true);
}

} // namespace PostCircularMenu

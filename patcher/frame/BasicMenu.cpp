/*
 * Draws a text with a small arrow, opens a pop-up list on a click and passes the choice on, first
 * for a general menu and then for two toolbar controls, one for zoom and one for export targets. A
 * click builds the pop-up from the items, and the answer comes back later through menu_chosen to
 * chooseMenuId, which moves the selection before it calls itemSelected. Each control is a pair: an
 * object of the class system that attaches to the active view and hears its changes, and a
 * component that shows them. The object can exist before its component, so the follow functions
 * keep state in the struct and touch the component only if it is there. When the global object
 * reports a new active window, both controls move their attachment to that window's view.
 */
#include "patcher/frame/BasicMenu.h"

#include "kiv_jpopupmenu.h"
#include "patcher/frame/PatcherToolbarItemComponent.h"
#include "patcher/frame/frame_seams.h"
#include "patcher/frame/zoom_levels.h"
#include "ui/windows/jpopupmenu.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{

// The step through void (*)() turns any function pointer into the generic method type without a
// compiler warning about mismatched signatures. The type is lost here, so the argument types given
// to class_addmethod and the real signature have to agree by hand.
template <class F> method meth(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The data of an "attr_modified" notification is the attribute object, which is asked for its
// name. Null data gives null, which matches none of the names compared against it.
t_symbol *attr_name(void *data)
{
    return data ? static_cast<t_symbol *>(object_method(static_cast<t_object *>(data), sym("getname")))
                : nullptr;
}

// The object bound to the symbol "kiv", which announces changes of "activewindow". It is null
// while nothing is bound, so callers test it before they attach or detach.
t_object *global_receiver()
{
    return static_cast<t_object *>(sym("kiv")->thing);
}

// The answer comes back through the pointer argument, so w stays null when the view is null or
// doesn't know the message.
t_object *window_of(t_object *view)
{
    t_object *w = nullptr;
    if (view && kivframe::understands(view, sym("getwind")))
        object_method(view, sym("getwind"), &w);
    return w;
}

// The view a window stands for ("getassoc"), else the given one.
t_object *assoc_view(t_object *view)
{
    t_object *w = window_of(view);
    t_object *assoc = nullptr;
    if (w && kivframe::understands(w, sym("getassoc")))
        object_method(w, sym("getassoc"), &assoc);
    return assoc ? assoc : view;
}

// A pending pop-up's answer reaches its menu only while the component that
// embeds it is still there.
struct PendingChoice {
    // Turns null by itself when the component is deleted. In ToolbarMenuComponent the menu and the
    // component are one object, so testing this pointer also covers the raw menu pointer below.
    juce::Component::SafePointer<juce::Component> component;
    BasicMenu *menu;
};

// Takes ownership of the PendingChoice made in mouseDownMenu and frees it whatever the answer.
// Entry ids start at 1, so zero or less counts as no choice and leaves the selection alone.
void menu_chosen(void *owner, long chosen)
{
    auto *pending = static_cast<PendingChoice *>(owner);
    if (pending->component && chosen > 0)
        pending->menu->chooseMenuId(int(chosen));
    delete pending;
}

} // namespace

// ---------------------------------------------------------------- BasicMenu

BasicMenu::BasicMenu(juce::Component *c, t_object *o, t_object *v)
    : component(c), owner(o), view(v), font(kivframe::systemFont(13.0f).boldened())
{
}

BasicMenu::~BasicMenu() = default;

// The text is copied into the item, so callers may pass a local buffer or a temporary string. Null
// text becomes an empty one.
void BasicMenu::addMenuItem(const char *text, double value)
{
    items.push_back({text ? text : "", value, false});
}

// An index outside the items means no selection, stored as -1. The item's action isn't run:
// itemSelected is called from chooseMenuId alone, so a change that arrives by notification isn't
// sent back to its source.
void BasicMenu::setSelectedItem(long index)
{
    selectedIndex = index >= 0 && index < long(items.size()) ? index : -1;
    if (component)
        component->repaint();
}

// Compares the doubles exactly, and the first of several equal values wins. When none matches, the
// old selection stays as it was; setSelectedItemByValueWithText is the one that clears it.
bool BasicMenu::setSelectedItemByValue(double value)
{
    for (size_t i = 0; i < items.size(); i++)
        if (items[i].value == value) {
            setSelectedItem(long(i));
            return true;
        }
    if (component)
        component->repaint();
    return false;
}

void BasicMenu::setSelectedItemByValueWithText(double value, const juce::String &text)
{
    if (setSelectedItemByValue(value))
        return;
    selectedIndex = -1;
    fallbackText = text;
    if (component)
        component->repaint();
}

// Returns 0 when nothing is selected, which can't be told apart from an item whose value is 0.
double BasicMenu::getSelectedValue() const
{
    return selectedIndex >= 0 && selectedIndex < long(items.size()) ? items[size_t(selectedIndex)].value : 0;
}

void BasicMenu::clearMenu()
{
    items.clear();
    selectedIndex = -1;
}

// The fallback text is kept even while an item is selected, and shows again only when there is no
// valid selection.
juce::String BasicMenu::getShownText() const
{
    if (selectedIndex >= 0 && selectedIndex < long(items.size()))
        return juce::String::fromUTF8(items[size_t(selectedIndex)].itemText.c_str());
    return fallbackText;
}

void BasicMenu::paintMenu(juce::Graphics &g, juce::Colour colour)
{
    if (!component)
        return;
    const juce::String text = getShownText();
    const int w = component->getWidth(), h = component->getHeight();
    g.setColour(colour);
    g.setFont(font);
    g.drawText(text, int(leftMargin), 0, w - 12, h, juce::Justification::centredLeft, ellipsis);
    // Kept for mouseDownMenu, which places the pop-up by the height of the text last painted.
    textHeight = font.getHeight();
    // Style 1 puts the arrow's tip 8 pixels after the text, so it moves with the text's length;
    // other styles fix it 8 pixels from the right edge.
    const float x =
        arrowStyle == 1 ? float(leftMargin) + float(font.getStringWidth(text)) + 8.0f : float(w) - 8.0f;
    // The tip lies 0.7 of the text height below the top of the centred text. With a height of 26
    // and a text height of 15 that is 10.5 + 13 - 7.5 = 16, and the arrow's flat side is 5 pixels
    // higher, at 11.
    const float y = textHeight * 0.7f + float(h) * 0.5f - textHeight * 0.5f;
    juce::Path arrow;
    arrow.addTriangle(x, y, x - 3, y - 5, x + 3, y - 5);
    g.fillPath(arrow);
}

void BasicMenu::mouseDownMenu(const juce::MouseEvent &e)
{
    if (!component || e.mods.isCtrlDown() || e.mods.isRightButtonDown())
        return;
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu)
        return;
    jpopupmenu_setstandardstyle(menu, 1, 0, 11);
    // An entry's id is its index plus 1, separators counted. With an item, a separator and an
    // item, the last one gets id 3, and chooseMenuId(3) finds it again at index 2.
    for (size_t i = 0; i < items.size(); i++) {
        if (items[i].separator) {
            jpopupmenu_addseparator(menu);
            continue;
        }
        jpopupmenu_additem(menu, long(i) + 1, items[i].itemText.c_str(), nullptr, long(i) == selectedIndex, 0,
                           nullptr);
    }
    // The rectangle stands for the painted text, not the whole control. For a control at (100, 50)
    // of 80 by 26 and a text height of 15, it starts at x 110 and y 63 - 7.5 = 55.5, 70 wide and
    // 15 high.
    const juce::Rectangle<int> s = component->getScreenBounds();
    const t_rect below{double(s.getX() + 10), double(s.getY() + s.getHeight() / 2) - textHeight / 2,
                       double(s.getWidth() - 10), double(textHeight)};
    // The loop goes on while the list shows, so the window keeps drawing.
    jpopupmenu_popup_belowrect_async(menu, below, 0, menu_chosen, new PendingChoice{component, this});
}

// The id is tested against the items as they are now, since they may have changed while the pop-up
// was open. The selection moves before itemSelected runs because the overrides read the choice
// back through getSelectedValue or getShownText.
void BasicMenu::chooseMenuId(int id)
{
    if (id < 1 || id > int(items.size()))
        return;
    setSelectedItem(id - 1);
    itemSelected();
    if (component)
        component->repaint();
}

// ---------------------------------------------------------------- the toolbar's menu control

ToolbarMenuComponent::ToolbarMenuComponent(PatcherToolbarItemComponent *i, t_object *o, t_jcontrol *c)
    : ToolbarControlComponent(i, o, c), BasicMenu(this, o, i ? i->getActivePatcherview() : nullptr)
{
}

void ToolbarMenuComponent::paint(juce::Graphics &g)
{
    juce::Colour on, off;
    getEnabledColors(on, off);
    paintMenu(g, off);
}

// An edit click that checkEditClick has taken must not open the list as well.
void ToolbarMenuComponent::mouseDown(const juce::MouseEvent &e)
{
    if (checkEditClick(e))
        return;
    // The caption would otherwise sit over the list.
    if (item)
        item->mouseExit(e.getEventRelativeTo(item));
    mouseDownMenu(e);
}

// ---------------------------------------------------------------- zoom menu

namespace
{

struct t_viewzoommenu {
    t_toolbarcontrol h;
    t_object *view;
    // The last factor read from a view, with 1.0 for 100%. It outlives the view, so the component
    // can still show a number when there is no view.
    double zoom;
};

// Set once by viewzoommenu_initclass; while it is null, zoommenu_new makes no objects.
t_kivclass *s_zoommenu = nullptr;

class ToolbarViewZoomMenuComponent : public ToolbarMenuComponent
{
  public:
    explicit ToolbarViewZoomMenuComponent(t_viewzoommenu *x)
        : ToolbarMenuComponent(x->h.item, &x->h.ob, x->h.control), zoommenu(x)
    {
    }

    // A factor that is in the list selects its item; any other shows as rounded text with no
    // selection. For 0.666 the sum is 66.6 + 0.5 = 67.1, which floor turns into "67%".
    void setZoomFactor(double z)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%d%%", int(std::floor(100.0 * z + 0.5)));
        setSelectedItemByValueWithText(z, juce::String(text));
    }

    // Sets the zoom on the view only. The struct's own zoom follows when that view reports a
    // changed "zoomfactor" to zoommenu_notify.
    void itemSelected() override
    {
        t_object *v = item ? item->getActivePatcherview() : zoommenu->view;
        if (t_object *target = assoc_view(v))
            patcherview_set_zoomfactor(target, getSelectedValue());
    }

  private:
    t_viewzoommenu *zoommenu;
};

// Detaches from the old view before attaching to the new one, so the object listens to one view at
// a time. A null view leaves the last zoom in place. During zoommenu_new there is no component
// yet: the cast gives null and only the struct is updated.
void zoommenu_follow(t_viewzoommenu *x, t_object *view)
{
    if (x->view)
        object_detach_byptr(&x->h.ob, x->view);
    x->view = view;
    if (view) {
        object_attach_byptr(&x->h.ob, view);
        x->zoom = object_attr_getfloat(view, sym("zoomfactor"));
    }
    if (auto *c = dynamic_cast<ToolbarViewZoomMenuComponent *>(x->h.component))
        c->setZoomFactor(x->zoom);
}

// Entries come from the view's zoom table, given in whole percents: 150 becomes the text "150%"
// with the value 1.5. Without a view the table stays null and no entries are added. The zoom that
// zoommenu_follow stored earlier is shown at the end, once the items it may match exist.
void zoommenu_createcomponent(t_viewzoommenu *x, juce::Component **out)
{
    auto *c = new ToolbarViewZoomMenuComponent(x);
    x->h.component = c;
    int32_t count = 0;
    const int32_t *table = nullptr;
    if (x->view)
        patcherview_get_zoomtable(x->view, &count, &table);
    for (int32_t i = 0; table && i < count; i++) {
        char text[32];
        std::snprintf(text, sizeof text, "%d%%", int(table[i]));
        c->addMenuItem(text, table[i] / 100.0);
    }
    c->setSelectedItemByValue(1.0);
    c->setZoomFactor(x->zoom);
    if (out)
        *out = c;
}

t_kiv_err zoommenu_notify(t_viewzoommenu *x, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    auto *c = dynamic_cast<ToolbarViewZoomMenuComponent *>(x->h.component);
    if (sender && sender == x->view) {
        // A view being freed is detached and forgotten at once, so neither zoommenu_follow nor
        // zoommenu_free touches it later.
        if (msg == sym("free")) {
            object_detach_byptr(&x->h.ob, x->view);
            x->view = nullptr;
        } else if (msg == sym("attr_modified") && attr_name(data) == sym("zoomfactor")) {
            x->zoom = object_attr_getfloat(x->view, sym("zoomfactor"));
            if (c)
                c->setZoomFactor(x->zoom);
        }
    } else if (sender && sender == global_receiver() && msg == sym("attr_modified") &&
               attr_name(data) == sym("activewindow")) {
        // With no active window the menu stays on the view it has.
        if (!object_attr_getobj(global_receiver(), sym("activewindow")))
            return 0;
        t_object *active = x->h.item ? x->h.item->getActivePatcherview() : nullptr;
        if (active && active != x->view)
            zoommenu_follow(x, active);
    }
    return 0;
}

// Expects two object atoms, the toolbar item and then the control's description, and returns null
// for anything else.
void *zoommenu_new(t_symbol *, long argc, t_atom *argv)
{
    if (!s_zoommenu || argc < 2 || atom_gettype(argv) != A_OBJ || atom_gettype(argv + 1) != A_OBJ)
        return nullptr;
    auto *x = static_cast<t_viewzoommenu *>(object_alloc(s_zoommenu));
    if (!x)
        return nullptr;
    x->h.item = static_cast<PatcherToolbarItemComponent *>(atom_getobj(argv));
    x->h.control = static_cast<t_jcontrol *>(atom_getobj(argv + 1));
    // These fields are set before zoommenu_follow, which reads the view to detach from it and the
    // component to update it.
    x->h.component = nullptr;
    x->view = nullptr;
    x->zoom = 1.0;
    zoommenu_follow(x, x->h.item ? x->h.item->getActivePatcherview() : nullptr);
    if (t_object *kiv = global_receiver())
        object_attach_byptr(&x->h.ob, kiv);
    return x;
}

void zoommenu_free(t_viewzoommenu *x)
{
    if (x->view)
        object_detach_byptr(&x->h.ob, x->view);
    if (t_object *kiv = global_receiver())
        object_detach_byptr(&x->h.ob, kiv);
}

// ---------------------------------------------------------------- export-target menu

struct t_wuvotargetmenu {
    t_toolbarcontrol h;
    t_object *view;
    // The view's owner when it is a "wuvopatcher", else null; it is the source of "remotetarget"
    // changes.
    t_object *exporter;
    // Filled on first need by targetmenu_targetlist, then kept and freed by targetmenu_free.
    t_linklist *targets;
};

t_kivclass *s_targetmenu = nullptr;

void targetmenu_targetlist(t_wuvotargetmenu *x, t_linklist **out);

class ToolbarWuvoTargetMenuComponent : public ToolbarMenuComponent
{
  public:
    explicit ToolbarWuvoTargetMenuComponent(t_wuvotargetmenu *x)
        : ToolbarMenuComponent(x->h.item, &x->h.ob, x->h.control), targetmenu(x)
    {
    }

    // Runs from paint, so the targets are asked for only once the menu is drawn, and asked for
    // again at the next paint while there is no list. After the first entry, target i gets the
    // value i + 2: two targets give the values 1, 2 and 3 at the indexes 0, 1 and 2.
    void fill()
    {
        if (!items.empty())
            return;
        t_linklist *list = nullptr;
        targetmenu_targetlist(targetmenu, &list);
        if (!list)
            return;
        addMenuItem(kivframe::tr("no export target").toRawUTF8(), 1);
        const long n = linklist_getsize(list);
        for (long i = 0; i < n; i++) {
            auto *s = static_cast<t_string *>(linklist_getindex(list, i));
            addMenuItem(s ? string_getptr(s) : "", double(i + 2));
        }
        setSelectedItemByValue(1);
    }

    void paint(juce::Graphics &g) override
    {
        fill();
        ToolbarMenuComponent::paint(g);
    }

    void itemSelected() override
    {
        // The target is passed on by its text, not its value. The local string keeps the
        // characters alive during the call, which ends up in targetmenu_setitem.
        const juce::String text = getShownText();
        object_method(object, sym("setitem"), const_cast<char *>(text.toRawUTF8()));
    }

  private:
    t_wuvotargetmenu *targetmenu;
};

// Asks the view's owner until it has given a list, then returns the kept one. The result stays
// null without a view, or when the owner doesn't know "gettargets".
void targetmenu_targetlist(t_wuvotargetmenu *x, t_linklist **out)
{
    if (!x->targets && x->view)
        if (t_object *owner = object_attr_getobj(x->view, sym("owner"));
            owner && kivframe::understands(owner, sym("gettargets")))
            object_method(owner, sym("gettargets"), &x->targets);
    if (out)
        *out = x->targets;
}

void targetmenu_setitem(t_wuvotargetmenu *x, const char *name)
{
    t_object *owner = x->view ? object_attr_getobj(x->view, sym("owner")) : nullptr;
    if (!owner)
        return;
    t_atom a;
    atom_setsym(&a, sym(name ? name : ""));
    object_method_typed(owner, sym("wuvoremote"), 1, &a, nullptr);
}

// The export patcher's current target, as the menu's selection.
void targetmenu_select(t_wuvotargetmenu *x)
{
    auto *c = dynamic_cast<ToolbarWuvoTargetMenuComponent *>(x->h.component);
    if (!c || !x->exporter)
        return;
    t_symbol *target = object_attr_getsym(x->exporter, sym("remotetarget"));
    // Index 0 is the entry for no target, which also serves when the name isn't found. Targets sit
    // one further down than in the list, so a match at i = 1 selects index 2.
    long index = 0;
    if (target && x->targets) {
        const long n = linklist_getsize(x->targets);
        for (long i = 0; i < n; i++)
            if (auto *s = static_cast<t_string *>(linklist_getindex(x->targets, i));
                s && std::strcmp(string_getptr(s), target->name) == 0) {
                index = i + 1;
                break;
            }
    }
    c->setSelectedItem(index);
}

// Drops the old exporter first, then takes the view's owner if its class fits. It reads x->view,
// so targetmenu_follow sets the view before calling it; with a null view it only detaches.
void targetmenu_followowner(t_wuvotargetmenu *x)
{
    if (x->exporter)
        object_detach_byptr(&x->h.ob, x->exporter);
    x->exporter = nullptr;
    t_object *owner = x->view ? object_attr_getobj(x->view, sym("owner")) : nullptr;
    if (owner && object_classname(owner) == sym("wuvopatcher")) {
        x->exporter = owner;
        object_attach_byptr_register(&x->h.ob, owner, sym("nobox"));
    }
}

void targetmenu_follow(t_wuvotargetmenu *x, t_object *view)
{
    if (x->view)
        object_detach_byptr(&x->h.ob, x->view);
    x->view = view;
    if (view)
        object_attach_byptr(&x->h.ob, view);
    targetmenu_followowner(x);
}

void targetmenu_createcomponent(t_wuvotargetmenu *x, juce::Component **out)
{
    auto *c = new ToolbarWuvoTargetMenuComponent(x);
    x->h.component = c;
    if (out)
        *out = c;
}

t_kiv_err targetmenu_notify(t_wuvotargetmenu *x, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    // The data is read as an attribute only for "attr_modified". For other messages the name stays
    // null and the comparisons below fail.
    t_symbol *name = msg == sym("attr_modified") ? attr_name(data) : nullptr;
    if (sender && sender == x->exporter) {
        if (msg == sym("free"))
            x->exporter = nullptr;
        else if (name == sym("remotetarget"))
            targetmenu_select(x);
    } else if (sender && sender == x->view) {
        if (msg == sym("free")) {
            object_detach_byptr(&x->h.ob, x->view);
            x->view = nullptr;
        } else if (name == sym("owner")) {
            // The view has passed to another owner, so the exporter attached through the old one
            // is no longer the right one.
            targetmenu_followowner(x);
        }
    } else if (sender && sender == global_receiver() && name == sym("activewindow") &&
               object_attr_getobj(global_receiver(), sym("activewindow"))) {
        t_object *active = x->h.item ? x->h.item->getActivePatcherview() : nullptr;
        if (active && active != x->view)
            targetmenu_follow(x, active);
    }
    return 0;
}

// Takes the same two atoms as zoommenu_new, and likewise clears its pointers before the first
// follow, which tests them.
void *targetmenu_new(t_symbol *, long argc, t_atom *argv)
{
    if (!s_targetmenu || argc < 2 || atom_gettype(argv) != A_OBJ || atom_gettype(argv + 1) != A_OBJ)
        return nullptr;
    auto *x = static_cast<t_wuvotargetmenu *>(object_alloc(s_targetmenu));
    if (!x)
        return nullptr;
    x->h.item = static_cast<PatcherToolbarItemComponent *>(atom_getobj(argv));
    x->h.control = static_cast<t_jcontrol *>(atom_getobj(argv + 1));
    x->h.component = nullptr;
    x->view = x->exporter = nullptr;
    x->targets = nullptr;
    targetmenu_follow(x, x->h.item ? x->h.item->getActivePatcherview() : nullptr);
    if (t_object *kiv = global_receiver())
        object_attach_byptr(&x->h.ob, kiv);
    return x;
}

// Undoes each attachment that still stands; a view or exporter that was freed earlier has been set
// to null by targetmenu_notify. The target list belongs to this object and goes last.
void targetmenu_free(t_wuvotargetmenu *x)
{
    if (x->exporter)
        object_detach_byptr(&x->h.ob, x->exporter);
    if (x->view)
        object_detach_byptr(&x->h.ob, x->view);
    if (t_object *kiv = global_receiver())
        object_detach_byptr(&x->h.ob, kiv);
    if (x->targets)
        object_free(x->targets);
}

} // namespace

// A second call returns at once, so the class is registered only once. "createcomponent" and
// "notify" take raw pointers rather than atoms, hence A_CANT.
void viewzoommenu_initclass(void)
{
    if (s_zoommenu)
        return;
    t_kivclass *c = class_new("viewzoommenu", meth(zoommenu_new), meth(zoommenu_free),
                              long(sizeof(t_viewzoommenu)), nullptr, A_GIMME, 0);
    class_addmethod(c, meth(zoommenu_createcomponent), "createcomponent", A_CANT, 0);
    class_addmethod(c, meth(zoommenu_notify), "notify", A_CANT, 0);
    class_register(sym("nobox"), c);
    s_zoommenu = c;
}

void wuvotargetmenu_initclass(void)
{
    if (s_targetmenu)
        return;
    t_kivclass *c = class_new("wuvotargetmenu", meth(targetmenu_new), meth(targetmenu_free),
                              long(sizeof(t_wuvotargetmenu)), nullptr, A_GIMME, 0);
    class_addmethod(c, meth(targetmenu_createcomponent), "createcomponent", A_CANT, 0);
    class_addmethod(c, meth(targetmenu_notify), "notify", A_CANT, 0);
    class_addmethod(c, meth(targetmenu_targetlist), "targetlist", A_CANT, 0);
    // This is the name by which the component's itemSelected reaches targetmenu_setitem.
    class_addmethod(c, meth(targetmenu_setitem), "setitem", A_CANT, 0);
    class_register(sym("nobox"), c);
    s_targetmenu = c;
}

/*
 * Runs one entry of a patcher toolbar: its icon, its floating caption, and what a click, a long
 * press or a drag does. The entry is built around a command, a menu or a control, and that choice
 * decides its icons, caption and sizes. Mouse events drive the rest: a press may start a timer,
 * and the release settles whether it was a click, a finished long press or a drag out. Captions
 * are separate windows with their own timer, held by the item through a pointer that is cleared
 * whenever they are deleted. Calls that open menus or run commands may destroy the item, so they
 * are followed by a check that it still exists.
 */
#include "patcher/frame/PatcherToolbarItemComponent.h"

#include "graphics/jgraphics_juce.h"
#include "graphics/jsvg_juce.h"
#include "kiv_jdrag.h"
#include "kiv_jpopupmenu.h"
#include "patcher/frame/PatcherFrameComponent.h"
#include "patcher/frame/PatcherToolbarComponent.h"
#include "patcher/frame/frame_seams.h"
#include "ui/windows/interface_icons.h"

#include <string>

// The interface's table of keys that insert objects, where the program has
// one: its key for a command shows in the command's caption.
extern "C" t_symbol *interface_lookupinsertobj(t_symbol *classname) __attribute__((weak));

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

juce::Colour colour(const char *name, juce::Colour fallback)
{
    return kivframe::interfaceColour(name, fallback);
}

const juce::Colour k_background{0xff3a3d42};

// A null pointer gives an empty string, so callers can pass optional captions and labels straight
// in.
juce::String utf8(const char *s)
{
    return juce::String::fromUTF8(s ? s : "");
}

// The on or off colour of a command's own "color" entry, an interface
// colour with both.
bool command_colour(t_jcommand *c, bool on, juce::Colour &out)
{
    // With no command, no colour or an empty colour name, `out` keeps the caller's value. Callers
    // rely on this by filling in a default first.
    if (!c || !c->color || !*c->color->name)
        return false;
    // A colour that names nothing leaves the two untouched.
    const juce::Colour none(0x00010203);
    juce::Colour oncolour = none, offcolour = none;
    jcolor_getjucecolors(c->color, &oncolour, &offcolour);
    const juce::Colour got = on ? oncolour : offcolour;
    // The on and off halves are judged separately: a colour that defines just one of them still
    // leaves the default in place for the other state.
    if (got == none)
        return false;
    out = got;
    return true;
}

// What a dragged toolbar item hands drop targets as its source: an object
// (a receiver asks its source's attributes, such as "dragrole"), never the
// interface item itself. One for the run, naming the item dragged last.
struct t_toolbardragitem {
    // Has to stay the first field: the allocated item is used as a t_object through its address.
    t_object ob;
    t_symbol *name;
    t_symbol *dragrole;
};

t_object *toolbar_dragsource(t_symbol *name)
{
    // Both live for the whole run. The class is registered on the first drag, and the single item
    // is reused by later ones, so nobody frees it.
    static t_kivclass *s_class = nullptr;
    static t_toolbardragitem *s_item = nullptr;
    if (!s_class) {
        s_class =
            class_new("toolbardragitem", nullptr, nullptr, sizeof(t_toolbardragitem), nullptr, A_CANT, 0);
        class_addattr(s_class, attr_offset_new("name", sym("symbol"), 0, nullptr, nullptr,
                                               long(offsetof(t_toolbardragitem, name))));
        class_addattr(s_class, attr_offset_new("dragrole", sym("symbol"), 0, nullptr, nullptr,
                                               long(offsetof(t_toolbardragitem, dragrole))));
        class_register(sym("nobox"), s_class);
    }
    if (!s_item)
        s_item = static_cast<t_toolbardragitem *>(object_alloc(s_class));
    if (!s_item)
        return nullptr;
    // Overwrites what the previous drag stored, so a receiver that kept the source from an earlier
    // drag now reads the new name.
    s_item->name = name;
    s_item->dragrole = sym("toolbaritem");
    return &s_item->ob;
}

} // namespace

// ---------------------------------------------------------------- captions

ToolbarCaptionContainer::~ToolbarCaptionContainer()
{
    delete caption;
}

// Safe to repeat, since deleting null does nothing and the pointer is cleared. The caption's own
// timer also comes through here, so a caption calling this is destroyed before the call returns.
void ToolbarCaptionContainer::hideCaption()
{
    delete caption;
    caption = nullptr;
}

ToolbarCaptionComponent::ToolbarCaptionComponent(ToolbarCaptionContainer *c, const juce::String &t,
                                                 juce::Rectangle<int> ownerScreenBounds, int pos,
                                                 juce::Rectangle<int> frameScreenBounds, juce::Colour ink,
                                                 juce::Colour bg, bool over)
    : container(c), text(t), font(kivframe::systemFont(12.0f).boldened()), owner(ownerScreenBounds),
      frame(frameScreenBounds), position(pos), textColour(ink), background(bg), overTabs(over)
{
    // The caption must not take clicks or focus: it is there to be read, and the toolbar item
    // beneath the mouse has to keep receiving the events.
    setInterceptsMouseClicks(false, false);
    setWantsKeyboardFocus(false);
    setAlwaysOnTop(true);
    // The 14 extra pixels are two margins of 7; paint() starts the text at the first of them.
    setBounds(placeFor(owner, position, frame, font.getStringWidth(text) + 14));
}

// Puts the caption on the canvas side of the item, then pushes it back inside the frame. For a
// bottom toolbar, an item at x 200 to 230 with its top at 500 and a width of 100 gives x = 215 -
// 50 = 165 and y = 500 - 26 = 474. If the frame ends at x 250, the right edge 265 is too far and x
// becomes 150.
juce::Rectangle<int> ToolbarCaptionComponent::placeFor(juce::Rectangle<int> o, int pos,
                                                       juce::Rectangle<int> f, int width)
{
    const int h = 26;
    juce::Rectangle<int> r;
    switch (pos) {
    case 0:
        r = {o.getCentreX() - width / 2, o.getY() - h, width, h};
        break;
    case 1:
        r = {o.getCentreX() - width / 2, o.getBottom(), width, h};
        break;
    case 2:
        r = {o.getRight(), o.getCentreY() - h / 2, width, h};
        break;
    default:
        r = {o.getX() - width, o.getCentreY() - h / 2, width, h};
        break;
    }
    // When the caption is wider than the frame, this step moves it past the left edge, and the
    // later left-edge test brings it back, so the start of the text stays readable.
    if (r.getRight() > f.getRight())
        r.setX(f.getRight() - r.getWidth());
    if (r.getBottom() > f.getBottom())
        r.setY(f.getBottom() - r.getHeight());
    // The left and top edges win over the right and bottom ones.
    if (r.getX() < f.getX())
        r.setX(f.getX());
    if (r.getY() < f.getY())
        r.setY(f.getY());
    return r;
}

void ToolbarCaptionComponent::setText(const juce::String &t)
{
    if (t == text)
        return;
    text = t;
    const int w = font.getStringWidth(text) + 14;
    // The side that touches the toolbar stays put while the width changes: the left edge for a
    // left toolbar, the right edge for a right one. Top and bottom captions grow evenly about
    // their centre.
    juce::Rectangle<int> r = getBounds();
    if (position == 2)
        r.setWidth(w);
    else if (position == 3)
        r = r.withLeft(r.getRight() - w);
    else
        r = r.withSizeKeepingCentre(w, 26);
    setBounds(r);
    repaint();
}

void ToolbarCaptionComponent::appear()
{
    // Without a display there is no desktop to put a window on, so the component is just marked
    // visible. That still matters, because visibility is what timerCallback() uses to tell its two
    // phases apart.
    if (!juce::Desktop::getInstance().getDisplays().displays.isEmpty()) {
        addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks |
                     juce::ComponentPeer::windowIgnoresKeyPresses);
        setVisible(true);
    } else {
        setVisible(true);
    }
    startTimer(250);
}

// The delayed case leaves the caption invisible and starts the timer; timerCallback() then calls
// appear() after half a second.
void ToolbarCaptionComponent::show(bool immediately)
{
    if (immediately)
        appear();
    else
        startTimer(500);
}

// One timer serves two phases. While the caption is invisible, a tick ends the delay and shows it;
// afterwards ticks every 250 ms check whether the mouse has left the item.
void ToolbarCaptionComponent::timerCallback()
{
    if (!isVisible()) {
        stopTimer();
        appear();
        return;
    }
    // `owner` is the item's screen rectangle as passed in at construction, so this needs no
    // pointer to the item. It catches a mouse that left without an exit event.
    if (owner.contains(juce::Desktop::getMousePosition()))
        return;
    stopTimer();
    if (container) {
        // This deletes the caption, so nothing may touch its members afterwards.
        container->hideCaption();
        return;
    }
    delete this;
}

void ToolbarCaptionComponent::paint(juce::Graphics &g)
{
    g.fillAll(background);
    g.setColour(textColour);
    g.setFont(font);
    g.drawText(text, 7, 0, getWidth() - 7, getHeight(), juce::Justification::centredLeft, false);
    if (overTabs) {
        g.setColour(juce::Colours::white);
        g.fillRect(0, 0, 1, getHeight());
        g.fillRect(getWidth() - 1, 0, 1, getHeight());
    }
}

// ---------------------------------------------------------------- the item

PatcherToolbarItemComponent::PatcherToolbarItemComponent(PatcherToolbarComponent *t, int id,
                                                         t_jtoolbaritem *i)
    : juce::ToolbarItemComponent(id, {}, true), item(i), toolbar(t)
{
    // The first match wins: an item with both a command and a menu takes its icons from the
    // command, and a control is made when the item has neither.
    if (item && item->command) {
        command = item->command;
        icon = createDrawableForIcon(command->icon);
        downIcon = createDrawableForIcon(command->downicon);
        hidesCaptionOnClick = (command->flags & 0x40) != 0;
        if (command->flags & 0x80)
            glow = std::make_unique<juce::GlowEffect>();
    } else if (item && item->menu) {
        icon = createDrawableForIcon(item->menu->icon);
        downIcon = createDrawableForIcon(item->menu->downicon);
        // A plain menu opens as soon as the button goes down. With flag 4 the click waits for the
        // release, which leaves time to tell a short click from a long press.
        setTriggeredOnMouseDown(!(item->menu->flags & 4));
        hidesCaptionOnClick = true;
    } else if (item && item->control) {
        control = item->control;
        t_atom av[2];
        atom_setobj(av, this);
        atom_setobj(av + 1, control);
        if (control->classname && *control->classname->name)
            controlObject =
                static_cast<t_object *>(object_new_typed(sym("nobox"), control->classname, 2, av));
        // The control's object may supply a component through the out pointer. The item then owns
        // it; an object that answers nothing leaves the item without one.
        if (controlObject && kivframe::understands(controlObject, sym("createcomponent"))) {
            juce::Component *made = nullptr;
            object_method(controlObject, sym("createcomponent"), &made);
            if (made) {
                controlComponent.reset(made);
                addAndMakeVisible(*controlComponent);
            }
        }
    }
    itemKind = 1;
    setMouseClickGrabsKeyboardFocus(true);
    setWantsKeyboardFocus(false);
}

PatcherToolbarItemComponent::~PatcherToolbarItemComponent()
{
    stopTimer();
    hideCaption();
    // The component goes before the object that created it, so it never outlives that object.
    controlComponent.reset();
    if (controlObject)
        object_free(controlObject);
}

std::unique_ptr<juce::Drawable> PatcherToolbarItemComponent::createDrawableForIcon(t_symbol *name)
{
    return interface_icon_drawable(name);
}

void PatcherToolbarItemComponent::setState(long state)
{
    // No notification is sent, so refreshing the toolbar's state cannot itself act as a click.
    setToggleState(state != 0, juce::dontSendNotification);
}

t_object *PatcherToolbarItemComponent::getActivePatcherview() const
{
    return toolbar ? toolbar->getActivePatcherview() : nullptr;
}

bool PatcherToolbarItemComponent::windowActive() const
{
    return toolbar && toolbar->isWindowActive();
}

// A width or height of zero or less stands for the item's own size, which is how mouseUp() asks
// for the icon's place.
juce::Rectangle<float> PatcherToolbarItemComponent::getContentCenterArea(float width, float height) const
{
    const float w = width > 0 ? width : float(getWidth());
    const float h = height > 0 ? height : float(getHeight());
    return {(w - iconSize) * 0.5f, (h - iconSize) * 0.5f, iconSize, iconSize};
}

// The interface colour is set first and the command's own colour replaces it where it has one, so
// `c` is filled in either way.
void PatcherToolbarItemComponent::getTransformColor(juce::Colour &c, bool on) const
{
    c = on ? colour("toolbar_enabled_on", juce::Colour(0xff74c2f0))
           : colour("toolbar_enabled_off", juce::Colour(0xffd0d3d8));
    command_colour(command, on, c);
}

juce::String PatcherToolbarItemComponent::getCaption() const
{
    if (!item)
        return {};
    juce::String text;
    t_symbol *insertName = nullptr;
    const bool on = getToggleState();
    if (command) {
        // The down caption is used when the item is on and that text is not empty; otherwise the
        // normal caption, and if that is empty too, the label. A command captioned "Grid" with the
        // key "g" ends as "Grid  (g)", with thin spaces inside the brackets.
        text = utf8(on && command->downcaption && *command->downcaption ? command->downcaption
                                                                        : command->caption);
        if (text.isEmpty())
            text = utf8(command->label);
        insertName = command->name;
    } else if (item->menu) {
        t_jmenu *m = item->menu;
        text = utf8(on && m->downcaption && *m->downcaption ? m->downcaption : m->caption);
        if (text.isEmpty())
            text = utf8(m->label);
        insertName = m->defaultcommand;
    } else if (control) {
        text = utf8(control->label);
    }
    if (text.isEmpty())
        return {};
    juce::String key;
    // The lookup is a weak symbol whose address is null when the program does not define it, so it
    // has to be tested before the call.
    if (insertName && interface_lookupinsertobj)
        if (t_symbol *s = interface_lookupinsertobj(insertName))
            key = utf8(s->name);
    // Without an insert key, the command's own shortcut.
    if (key.isEmpty() && command && command->shortcut && *command->shortcut->name)
        key = utf8(command->shortcut->name);
    if (key.isNotEmpty())
        text << "  (" << juce::String::charToString(0x2009) << key << juce::String::charToString(0x2009)
             << ")";
    return text;
}

// Lets the view's caption owner word the caption for the current state, and falls back to
// getCaption() when there is no such owner or its answer is empty. Does nothing while no caption
// is up.
void PatcherToolbarItemComponent::updateCaption(t_jtoolbaritem *, t_object *view)
{
    if (!caption)
        return;
    juce::String text;
    if (t_object *owner = view ? object_attr_getobj(view, sym("captionowner")) : nullptr;
        owner && kivframe::understands(owner, sym("caption"))) {
        char *answer = nullptr;
        object_method(owner, sym("caption"), item ? item->name : sym(""),
                      reinterpret_cast<void *>(long(getToggleState())), &answer);
        if (answer) {
            text = utf8(answer);
            // The answer's memory is handed over to the caller, so it is released once copied.
            sysmem_freeptr(answer);
        }
    }
    caption->setText(text.isNotEmpty() ? text : getCaption());
}

void PatcherToolbarItemComponent::showCaption()
{
    PatcherFrameComponent *frame = toolbar ? toolbar->getFrame() : nullptr;
    juce::Colour text = colour("kivwindow_posttext", juce::Colour(0xffe0e0e0));
    // The on colour is used for a checked command without a down icon, matching the tint rule in
    // paintButtonArea().
    if (command)
        getTransformColor(text, command->checked && !downIcon);
    else if (control)
        command_colour(nullptr, false, text);
    // The old caption has to go first: the pointer is overwritten next, and the old window would
    // be left without an owner.
    hideCaption();
    caption = new ToolbarCaptionComponent(
        this, getCaption(), getScreenBounds(), toolbar ? int(toolbar->getPosition()) : 0,
        frame ? frame->getScreenBounds() : getScreenBounds(), text,
        colour("toolbar_background_active", k_background), toolbar && toolbar->captionWouldBeOverTabs());
    const int64_t now = juce::Time::currentTimeMillis();
    // Moving from item to item shows the next caption without delay. If the last one was hidden at
    // 1000 ms, entering at 1200 shows it at once, while entering at 1250 or later waits half a
    // second.
    caption->show(toolbar && now - toolbar->lastCaptionHideTime < 250);
}

bool PatcherToolbarItemComponent::getToolbarItemSizes(int, bool, int &preferred, int &minimum, int &maximum)
{
    t_object *view = getActivePatcherview();
    // A view that does not know this message leaves the item visible. Returning false makes the
    // JUCE toolbar leave the item out of its layout.
    if (view && item && kivframe::understands(view, sym("toolbarcommandvisible")) &&
        !object_method(view, sym("toolbarcommandvisible"), item->name, reinterpret_cast<void *>(1L)))
        return false;
    if (control) {
        preferred = maximum = int(control->length);
        minimum = int(control->minlength);
        return true;
    }
    preferred = getItemId() == 1 ? 34 : 29;
    minimum = 27;
    maximum = 37;
    return true;
}

void PatcherToolbarItemComponent::paintButtonArea(juce::Graphics &g, int width, int height, bool, bool)
{
    if (!icon)
        return;
    const bool on = getToggleState();
    juce::Drawable *drawable = on && downIcon ? downIcon.get() : icon.get();
    // The on state is shown by the down icon if there is one, and by colour otherwise, never by
    // both.
    const bool tinted = on && !downIcon;
    const bool active = windowActive();
    const juce::Colour bg = active ? colour("toolbar_background_active", k_background)
                                   : colour("toolbar_background_inactive", juce::Colour(0xff4a4d52));
    juce::Colour ink;
    if (isEnabled())
        getTransformColor(ink, tinted);
    else
        ink = active ? colour("toolbar_disabled_active", juce::Colour(0xff6c7078))
                     : colour("toolbar_disabled_inactive", juce::Colour(0xff5c6068));
    lastInk = ink;
    // Icons are drawn in black and white and recoloured here: black becomes the ink, white the
    // toolbar's background. The work is done on a copy, so the stored icon keeps its mapping
    // colours for the next paint.
    DrawableRemapper remap(drawable);
    remap.setMapColor(juce::Colours::black, ink);
    remap.setMapColor(juce::Colours::white, bg);
    std::unique_ptr<juce::Drawable> copy = remap.createRemappedCopy();
    if (!copy)
        return;
    const juce::Rectangle<float> area = getContentCenterArea(float(width), float(height));
    if (isEnabled() && tinted && command && (command->flags & 0x80)) {
        if (!glow)
            glow = std::make_unique<juce::GlowEffect>();
        const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        // The glow is rendered at physical resolution to stay sharp: a width of 34 at scale 2
        // gives 68 pixels. The lower limit of 1 avoids an empty image when the area has no size.
        juce::Image img(juce::Image::ARGB, std::max(1, int(width * scale)), std::max(1, int(height * scale)),
                        true);
        {
            juce::Graphics ig(img);
            ig.addTransform(juce::AffineTransform::scale(scale));
            copy->drawWithin(ig, area, juce::RectanglePlacement::centred, 1.0f);
        }
        glow->setGlowProperties(3.9f, ink);
        glow->applyEffect(img, g, scale, 0.2f);
    }
    // Drawn after the glow so that the crisp icon lies on top of it.
    copy->drawWithin(g, area, juce::RectanglePlacement::centred, 1.0f);
    if (command && (command->flags & 0x100)) {
        // Marks the command with a small triangle pointing down at the bottom edge. At 34 by 34, k
        // = (34 - 16) / 4 = 4.5, so the tip is at (17, 34) and the base runs from x 12.5 to 21.5
        // at y 29.5.
        const float w = float(width), h = float(height), k = (h - 16.0f) * 0.25f;
        juce::Path p;
        p.addTriangle(w / 2, h, w / 2 - k, h - k, w / 2 + k, h - k);
        g.setColour(ink);
        g.fillPath(p);
    }
    if (command && (command->flags & 0x4000))
        if (t_object *view = getActivePatcherview();
            view && kivframe::understands(view, sym("paintovericon")))
            object_method(view, sym("paintovericon"), command->name, reinterpret_cast<void *>(long(active)),
                          reinterpret_cast<void *>(long(isEnabled())), &g,
                          reinterpret_cast<void *>(long(width)), reinterpret_cast<void *>(long(height)));
}

void PatcherToolbarItemComponent::clicked()
{
    // A click that arrives while this item's menu is open must not open it a second time.
    if (menuShowing)
        return;
    t_object *view = getActivePatcherview();
    t_object *window = nullptr;
    if (view && kivframe::understands(view, sym("getwind")))
        window = static_cast<t_object *>(object_method(view, sym("getwind")));
    const juce::Point<int> corner = localPointToGlobal(juce::Point<int>(0, getHeight()));
    if (hidesCaptionOnClick)
        hideCaption();
    // The command may rebuild the toolbar and delete this item. The toolbar pointer is copied to a
    // local for the same reason, and is used only if the item survived.
    juce::Component::SafePointer<PatcherToolbarItemComponent> self(this);
    PatcherToolbarComponent *bar = toolbar;
    // Commands, controls and menus with flag 4 are handled as a click, with 0 marking a short one;
    // the long press passes 1. Other menus pop up here.
    if (!item->menu || (item->menu->flags & 4))
        jtoolbaritem_processclick(item, window, view, 0, corner.x, corner.y);
    else
        popupMenu(view);
    if (self)
        bar->updateToolbar();
}

void PatcherToolbarItemComponent::popupMenu(t_object *view)
{
    t_jmenu *m = item ? item->menu : nullptr;
    if (!m)
        return;
    // The menu is brought up to date for this view before the popup is built from it, so item
    // states are current when it opens.
    jmenu_update(m, view);
    jmenu_invalidate(m, view);
    t_jpopupmenu *menu = jpopupmenu_makefromjmenu(m);
    if (!menu)
        return;
    jpopupmenu_setstandardstyle(menu, 1, 0, 11);
    menuShowing = true;
    juce::Component::SafePointer<PatcherToolbarItemComponent> self(this);
    // The command shows as on while the menu is open, and the toolbar update makes that visible
    // before the popup starts.
    if (command)
        jmenu_command_setstate(command->name, 1);
    toolbar->updateToolbar();
    const juce::Rectangle<int> s = getScreenBounds();
    const t_rect r{double(s.getX()), double(s.getY()), double(s.getWidth()), double(s.getHeight())};
    const long result = toolbar->getPosition() == PatcherToolbarComponent::top
                            ? jpopupmenu_popup_belowrect(menu, r, 0)
                            : jpopupmenu_popup_aboverect(menu, r, 0);
    // The popup is released before the check on the item, so it is freed even when the item is
    // gone.
    jpopupmenu_destroy(menu);
    if (!self)
        return;
    if (command)
        jmenu_command_setstate(command->name, 0);
    toolbar->updateToolbar();
    menuShowing = false;
    // Results count from 1; anything lower means nothing was chosen.
    if (result >= 1) {
        t_object *window = view && kivframe::understands(view, sym("getwind"))
                               ? static_cast<t_object *>(object_method(view, sym("getwind")))
                               : nullptr;
        jmenu_processitem(m, result, window);
    }
}

void PatcherToolbarItemComponent::timerCallback()
{
    // Makes the timer fire once per press. The fired flag stays set until the release, where
    // mouseUp() uses it to swallow the click.
    stopTimer();
    longPressFired = true;
    if (!longPressPending)
        return;
    const juce::Point<int> corner = localPointToGlobal(juce::Point<int>(0, getHeight()));
    t_object *view = getActivePatcherview();
    t_object *window = view && kivframe::understands(view, sym("getwind"))
                           ? static_cast<t_object *>(object_method(view, sym("getwind")))
                           : nullptr;
    jtoolbaritem_processclick(item, window, view, 1, corner.x, corner.y);
    popupMenu(view);
}

void PatcherToolbarItemComponent::mouseEnter(const juce::MouseEvent &e)
{
    juce::ToolbarItemComponent::mouseEnter(e);
    // No caption appears while any mouse button is held, for example when a drag passes over the
    // toolbar.
    const bool resizing = juce::ModifierKeys::getCurrentModifiers().isAnyMouseButtonDown();
    if (hasCaption() && isEnabled() && windowActive() && !(toolbar && toolbar->isAnimating()) && !resizing)
        showCaption();
}

void PatcherToolbarItemComponent::mouseExit(const juce::MouseEvent &e)
{
    juce::ToolbarItemComponent::mouseExit(e);
    if (caption) {
        hideCaption();
        // Recorded only if a caption was really up, so that brushing over items does not make the
        // next caption appear at once.
        if (toolbar)
            toolbar->lastCaptionHideTime = juce::Time::currentTimeMillis();
    }
}

void PatcherToolbarItemComponent::mouseDown(const juce::MouseEvent &e)
{
    if (e.mods.isCtrlDown() || e.mods.isPopupMenu())
        return; // the toolbar's edit menu
    mouseDownScreenPosition = e.getScreenPosition();
    mouseDownPosition = e.getPosition();
    longPressFired = false;
    if (isEnabled() && item && item->menu && (item->menu->flags & 4)) {
        longPressPending = true;
        startTimer(600);
    }
    juce::ToolbarItemComponent::mouseDown(e);
}

// The long-press test means a menu item cannot be dragged while its timer is pending; mouseDrag()
// has to cancel that first, by the mouse leaving the item.
bool PatcherToolbarItemComponent::canBeDraggedOut() const
{
    return command && (command->flags & 0x400) && isEnabled() && !menuShowing && !longPressPending;
}

void PatcherToolbarItemComponent::startDragOut(const juce::MouseEvent &e)
{
    t_object *source = toolbar_dragsource(item ? item->name : nullptr);
    t_jdrag *drag = source ? jdrag_new() : nullptr;
    if (!drag)
        return;
    jdrag_addsource(drag, source, 0);
    // A non-empty description also marks the drag as under way: mouseDrag() and mouseUp() test it.
    dragDescription = juce::String::fromUTF8(jdrag_tostring(drag));
    hideCaption();
    juce::Image image(juce::Image::ARGB, 24, 24, true);
    {
        juce::Graphics g(image);
        g.fillAll(juce::Colour(83, 88, 95));
        paintButtonArea(g, 24, 24, false, false);
    }
    image.multiplyAllAlphas(0.9f);
    // Centres the 24-pixel image on the item rather than on the mouse. A 34 by 34 item pressed at
    // (10, 20) gives (17 - 10 - 12, 17 - 20 - 12) = (-5, -15) from the mouse to the image's top
    // left.
    const juce::Point<int> offset(getWidth() / 2 - e.getMouseDownX() - 12,
                                  getHeight() / 2 - e.getMouseDownY() - 12);
    toolbar->startDragging(dragDescription, this, juce::ScaledImage(image), true, &offset);
}

// True when the release is outside the toolbar and no component under it, nor any of its parents,
// accepts the drag. Over the bare desktop no component is found, and the item is removed as well.
bool PatcherToolbarItemComponent::releaseRemovesItem(juce::Point<int> screenPoint) const
{
    if (!toolbar || toolbar->getScreenBounds().contains(screenPoint))
        return false;
    juce::Component *under = juce::Desktop::getInstance().findComponentAt(screenPoint);
    for (juce::Component *c = under; c; c = c->getParentComponent())
        if (auto *target = dynamic_cast<juce::DragAndDropTarget *>(c)) {
            const juce::DragAndDropTarget::SourceDetails details(
                dragDescription, const_cast<PatcherToolbarItemComponent *>(this),
                c->getLocalPoint(nullptr, screenPoint));
            if (target->isInterestedInDragSource(details))
                return false;
        }
    return true;
}

void PatcherToolbarItemComponent::mouseUp(const juce::MouseEvent &e)
{
    hideCaption();
    if (dragDescription.isNotEmpty()) {
        // Has to be asked before the description is cleared, since drop targets judge the drag by
        // it.
        const bool remove = releaseRemovesItem(e.getScreenPosition());
        dragDescription.clear();
        longPressPending = false;
        stopTimer();
        // Released on the icon it is still a click.
        if (getContentCenterArea(0, 0).contains(e.position)) {
            juce::ToolbarItemComponent::mouseUp(e);
            return;
        }
        setState(getToggleState());
        // Takes the button out of its pressed look without the base class's release, which would
        // count as a click.
        juce::ToolbarItemComponent::mouseExit(e);
        // The toolbar is built again, without this item: after the event.
        if (remove && item && toolbar) {
            juce::Component::SafePointer<PatcherToolbarComponent> bar(toolbar);
            // The name is taken now because the item may no longer exist when the message runs;
            // the toolbar is guarded by a safe pointer for the same reason.
            t_symbol *name = item->name;
            juce::MessageManager::callAsync([bar, name] {
                if (bar)
                    bar->removeItemByHand(name);
            });
        }
        return;
    }
    if (longPressFired) {
        longPressPending = false;
        longPressFired = false;
        setState(getToggleState());
        // The release after a long press only ends it: no click.
        juce::ToolbarItemComponent::mouseExit(e);
        return;
    }
    longPressPending = false;
    stopTimer();
    juce::ToolbarItemComponent::mouseUp(e);
}

void PatcherToolbarItemComponent::mouseDrag(const juce::MouseEvent &e)
{
    // Leaving the item calls off the long press, so the menu does not open under a mouse that has
    // moved away.
    if (longPressPending && !getLocalBounds().contains(e.getPosition())) {
        longPressPending = false;
        stopTimer();
    }
    if (dragDescription.isNotEmpty())
        return;
    if (canBeDraggedOut() && e.mouseWasDraggedSinceMouseDown() && toolbar &&
        !toolbar->isDragAndDropActive()) {
        startDragOut(e);
        return;
    }
    juce::ToolbarItemComponent::mouseDrag(e);
}

void PatcherToolbarItemComponent::visibilityChanged()
{
    juce::ToolbarItemComponent::visibilityChanged();
    // The caption is a window of its own and would otherwise stay on screen after its item is
    // hidden.
    hideCaption();
}

void PatcherToolbarItemComponent::enablementChanged()
{
    juce::ToolbarItemComponent::enablementChanged();
    if (controlComponent)
        controlComponent->setEnabled(isEnabled());
    repaint();
}

void PatcherToolbarItemComponent::resized()
{
    juce::ToolbarItemComponent::resized();
    if (controlComponent)
        controlComponent->setBounds(getLocalBounds());
}

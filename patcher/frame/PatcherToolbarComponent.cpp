/*
 * Builds one edge toolbar of a patcher window from the active view's toolbarid, keeps its items in
 * step with that view, and slides it in and out while it is unpinned. toolbarChanged() drops the
 * items and their factory and init() builds both again, so a change of definition goes through
 * that pair. The flag shownInLayout says whether the toolbar counts as in or out;
 * getBoundsForDynamicLayout() turns it into a place, so code that moves the toolbar sets the flag
 * first. Mouse events on the frame start short timers that lead to showDynamicToolbar() and
 * hideDynamicToolbar(). Adding or removing an item by hand is written to the patcher first, and
 * the rebuild follows.
 */
#include "patcher/frame/PatcherToolbarComponent.h"

#include "kiv_jpatcher_api.h"
#include "kiv_jpopupmenu.h"
#include "kiv_undo.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_script.h"
#include "patcher/frame/PatcherFrameComponent.h"
#include "patcher/frame/frame_seams.h"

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

// Asks the view whether a command shows in its toolbars; shown without a
// view or an answer.
bool view_shows(t_object *view, t_symbol *command, long include)
{
    if (!view || !kivframe::understands(view, sym("toolbarcommandvisible")))
        return true;
    // The long travels in a pointer-sized argument, and the answer comes back as a pointer of
    // which only null or not null counts. A view without this method counts as showing the command
    // for either value of include.
    return object_method(view, sym("toolbarcommandvisible"), command, reinterpret_cast<void *>(include)) !=
           nullptr;
}

} // namespace

// ---------------------------------------------------------------- special items

class PatcherToolbarItemFactory::Spacer : public juce::ToolbarItemComponent
{
  public:
    Spacer() : juce::ToolbarItemComponent(spacerId, {}, false) {}
    // The spacer's length follows the depth of the bar: at depth 40 it is 10 long and may shrink
    // to 4, and outside normal mode it is 20, which makes it easier to grab. Taking the smaller of
    // the preferred length and 4 keeps the minimum from exceeding the preferred length: at depth 8
    // both are 2.
    bool getToolbarItemSizes(int t, bool, int &preferred, int &minimum, int &maximum) override
    {
        if (getEditingMode() != normalMode) {
            preferred = maximum = t / 2;
            minimum = std::min(preferred, 4);
            return true;
        }
        preferred = maximum = juce::roundToInt(t * 0.25);
        minimum = std::min(preferred, 4);
        return true;
    }
    void paintButtonArea(juce::Graphics &, int, int, bool, bool) override {}
    void contentAreaChanged(const juce::Rectangle<int> &) override {}
};

// Empty space at both ends of a vertical toolbar. Vertical and horizontal toolbars span the full
// height and width of the same area, so they meet in the corners; a margin one thickness long
// keeps icons out of there. Minimum and maximum are equal, so the layout can't squeeze it.
class PatcherToolbarItemFactory::MarginComponent : public juce::ToolbarItemComponent
{
  public:
    MarginComponent() : juce::ToolbarItemComponent(marginId, "margin", false) {}
    bool getToolbarItemSizes(int, bool, int &preferred, int &minimum, int &maximum) override
    {
        preferred = minimum = maximum = PatcherToolbarComponent::thickness;
        return true;
    }
    void paintButtonArea(juce::Graphics &, int, int, bool, bool) override {}
    void contentAreaChanged(const juce::Rectangle<int> &) override {}
};

// ---------------------------------------------------------------- the factory

PatcherToolbarItemFactory::PatcherToolbarItemFactory(PatcherToolbarComponent *t, t_symbol *toolbarId, int pos)
    : toolbar(t), position(pos)
{
    // A toolbarid normally names a group, which holds one toolbar name per position, in the order
    // of this table. An id that names no group is taken as the name of a toolbar itself, but only
    // for the bottom position; the other three then stay without items.
    if (t_jtoolbargroup *group = toolbarId ? jtoolbargroup_lookup(toolbarId) : nullptr) {
        t_symbol *names[4] = {group->toolbar, group->toptoolbar, group->lefttoolbar, group->righttoolbar};
        toolbarName = names[pos];
    } else if (pos == PatcherToolbarComponent::bottom && toolbarId && *toolbarId->name) {
        toolbarName = toolbarId;
    }
    if (t_jtoolbar *bar = toolbarName ? jtoolbar_lookup(toolbarName) : nullptr)
        jtoolbar_funall(
            bar,
            [](t_jtoolbaritem *item, void *arg) {
                static_cast<PatcherToolbarItemFactory *>(arg)->items.push_back(item);
            },
            this);
}

// Maps the names that stand for separators and spacers to their ids. 0 means an ordinary item, so
// callers can use the result as a test; a null name is treated as empty and gives 0 too.
int PatcherToolbarItemFactory::specialIdFor(t_symbol *name)
{
    const juce::String n = juce::String::fromUTF8(name ? name->name : "");
    // The definition may spell the separator and the flexible spacer out.
    if (n == "-" || n == "separator")
        return separatorId;
    if (n == " ")
        return fixedSpacerId;
    if (n == "--" || n == "spacer")
        return flexibleSpacerId;
    if (n == ":")
        return spacerId;
    return 0;
}

// Ordinary items get their index plus one as id, since 0 is what specialIdFor() returns for no
// special item. A list of three items with "-" in the middle gives 1, separatorId, 3: the
// separator uses up its index, so ids still lead straight back into items. An empty list adds no
// margins either, so that init() sees a toolbar without items.
void PatcherToolbarItemFactory::getDefaultItemSet(juce::Array<int> &ids)
{
    if (items.empty())
        return;
    const bool vertical =
        position == PatcherToolbarComponent::left || position == PatcherToolbarComponent::right;
    if (vertical)
        ids.add(marginId);
    for (size_t i = 0; i < items.size(); i++) {
        const int special = specialIdFor(items[i]->name);
        ids.add(special ? special : int(i) + 1);
    }
    if (vertical)
        ids.add(marginId);
}

// Special items may occur many times in the definition but are offered once, after the ordinary
// ones. The has flags and the special table below must keep the same order.
void PatcherToolbarItemFactory::getAllToolbarItemIds(juce::Array<int> &ids)
{
    bool has[4] = {};
    for (size_t i = 0; i < items.size(); i++) {
        switch (specialIdFor(items[i]->name)) {
        case 0:
            ids.add(int(i) + 1);
            break;
        case separatorId:
            has[0] = true;
            break;
        case fixedSpacerId:
            has[1] = true;
            break;
        case flexibleSpacerId:
            has[2] = true;
            break;
        default:
            has[3] = true;
        }
    }
    const int special[4] = {separatorId, fixedSpacerId, flexibleSpacerId, spacerId};
    for (int k = 0; k < 4; k++)
        if (has[k])
            ids.add(special[k]);
    if (position == PatcherToolbarComponent::left || position == PatcherToolbarComponent::right)
        ids.add(marginId);
}

// Undoes the numbering of getDefaultItemSet(): id 1 is items[0]. Null is returned for an id that
// has no component here.
juce::ToolbarItemComponent *PatcherToolbarItemFactory::createItem(int id)
{
    if (id >= 1 && id <= int(items.size()))
        return items[size_t(id - 1)] ? new PatcherToolbarItemComponent(toolbar, id, items[size_t(id - 1)])
                                     : nullptr;
    if (id == spacerId)
        return new Spacer();
    if (id == marginId)
        return new MarginComponent();
    return nullptr;
}

// Asks for the checked and enabled state of the ordinary items against the active view. Without a
// view the items keep the state they had.
void PatcherToolbarItemFactory::updateToolbar()
{
    t_object *view = toolbar->getActivePatcherview();
    if (!view)
        return;
    const bool active = toolbar->isWindowActive();
    for (int i = 0; i < toolbar->getNumItems(); i++) {
        const int id = toolbar->getItemId(i);
        // Separators, spacers and margins have ids outside 1 to the number of items, so this test
        // skips them before the id is used as an index.
        if (id < 1 || id > int(items.size()) || !items[size_t(id - 1)])
            continue;
        t_jtoolbaritem *item = items[size_t(id - 1)];
        long checked = 0, enabled = 1;
        jtoolbaritem_getstatus(item, view, &checked, &enabled);
        juce::ToolbarItemComponent *c = toolbar->getItemComponent(i);
        // Items of an inactive window are disabled whatever their command answers, so a change of
        // window activity needs another call of updateToolbar().
        c->setEnabled(enabled && active);
        if (auto *p = dynamic_cast<PatcherToolbarItemComponent *>(c)) {
            p->setState(checked);
            p->updateCaption(item, view);
            // Commands with this flag are redrawn on every update, even when the checked state and
            // caption stay the same.
            if (item->command && (item->command->flags & 0x4000))
                p->repaint();
        }
    }
}

// ---------------------------------------------------------------- the pin

PatcherToolbarPinComponent::PatcherToolbarPinComponent(PatcherToolbarComponent &t) : toolbar(t)
{
    setWantsKeyboardFocus(false);
}

// The pin is drawn only in editor mode with the mouse over the toolbar, which is why the mouse
// listener repaints it when mouseInside changes. The triangle's base lies on the canvas side and
// its tip points to the outer edge: down on the bottom toolbar, left on the left one.
void PatcherToolbarPinComponent::paint(juce::Graphics &g)
{
    PatcherFrameComponent *f = toolbar.getFrame();
    if (!f || f->getToolbarMode() != editor || !toolbar.mouseInside)
        return;
    const auto r = getLocalBounds().toFloat();
    juce::Path p;
    switch (toolbar.getPosition()) {
    case PatcherToolbarComponent::bottom:
        p.addTriangle(r.getX(), r.getY(), r.getRight(), r.getY(), r.getCentreX(), r.getBottom());
        break;
    case PatcherToolbarComponent::top:
        p.addTriangle(r.getX(), r.getBottom(), r.getRight(), r.getBottom(), r.getCentreX(), r.getY());
        break;
    case PatcherToolbarComponent::left:
        p.addTriangle(r.getRight(), r.getY(), r.getRight(), r.getBottom(), r.getX(), r.getCentreY());
        break;
    case PatcherToolbarComponent::right:
        p.addTriangle(r.getX(), r.getY(), r.getX(), r.getBottom(), r.getRight(), r.getCentreY());
        break;
    }
    g.setColour(isMouseOver()
                    ? colour("yellowpin", juce::Colour(0xffe8c53a))
                    : colour("toolbar_background_active", juce::Colour(0xff3a3d42)).brighter(0.25f));
    g.fillPath(p);
}

void PatcherToolbarPinComponent::mouseDown(const juce::MouseEvent &e)
{
    PatcherFrameComponent *f = toolbar.getFrame();
    if (!f || f->getToolbarMode() != editor)
        return;
    // With Alt, the other toolbars take the new state of this one rather than flipping their own.
    // If this one is pinned and another is not, both end up unpinned.
    if (e.mods.isAltDown())
        toolbar.setAllToolbarsPinned(!toolbar.isPinned());
    else
        toolbar.setToolbarPinned(!toolbar.isPinned(), true);
    repaint();
}

void PatcherToolbarPinComponent::mouseEnter(const juce::MouseEvent &)
{
    PatcherFrameComponent *f = toolbar.getFrame();
    if (!f || f->getToolbarMode() != editor || !isShowing())
        return;
    // Any earlier caption goes first, so that two never show for one pin. The text names what a
    // click would do, taken from the pinned state at the moment the mouse enters.
    hideCaption();
    caption = new ToolbarCaptionComponent(
        this, kivframe::tr(toolbar.isPinned() ? "Unpin toolbar" : "Pin toolbar"), getScreenBounds(),
        int(toolbar.getPosition()), f->getScreenBounds(), colour("yellowpin", juce::Colour(0xffe8c53a)),
        colour("toolbar_background_active", juce::Colour(0xff3a3d42)), toolbar.captionWouldBeOverTabs());
    caption->show(false);
    repaint();
}

void PatcherToolbarPinComponent::mouseExit(const juce::MouseEvent &)
{
    hideCaption();
    repaint();
}

// ---------------------------------------------------------------- mouse listeners

// Slides an unpinned toolbar in when the mouse comes near its edge of the
// canvas, and out again when it leaves.
class PatcherToolbarComponent::PatcherMouseListener : public juce::MouseListener,
                                                      public juce::ComponentListener,
                                                      private juce::Timer
{
  public:
    // Listens to the frame and its nested children, because an unpinned toolbar that is out gets
    // no mouse events of its own. The destructor reads toolbar.frame to unregister, so this object
    // must go while the toolbar's members are still there.
    explicit PatcherMouseListener(PatcherToolbarComponent &t) : toolbar(t)
    {
        if (t.frame) {
            t.frame->addMouseListener(this, true);
            t.frame->addComponentListener(this);
        }
    }
    ~PatcherMouseListener() override
    {
        if (toolbar.frame) {
            toolbar.frame->removeMouseListener(this);
            toolbar.frame->removeComponentListener(this);
        }
    }
    void mouseMove(const juce::MouseEvent &e) override { consider(e); }
    void mouseEnter(const juce::MouseEvent &e) override
    {
        inside(e);
        consider(e);
    }
    void mouseExit(const juce::MouseEvent &e) override { inside(e); }
    // A resize of the frame takes an unpinned toolbar out without waiting for the hide timer.
    // Resizes made by the frame's own window animation are left alone.
    void componentMovedOrResized(juce::Component &, bool, bool wasResized) override
    {
        if (wasResized && toolbar.frame && toolbar.frame->getToolbarMode() == editor &&
            !toolbar.frame->isAnimatingWindow())
            toolbar.hideDynamicToolbar(true);
    }

  private:
    void inside(const juce::MouseEvent &e)
    {
        // Events come from many components, each with its own local coordinates, so the test is
        // made in screen coordinates.
        const bool now = toolbar.getScreenBounds().contains(e.getScreenPosition());
        if (now != toolbar.mouseInside) {
            toolbar.mouseInside = now;
            toolbar.repaint();
            if (toolbar.pin)
                toolbar.pin->repaint();
        }
    }
    // Runs one timer for two purposes, told apart by pendingShow: 150 ms before showing, 400 ms
    // before hiding. If the mouse leaves and is back after 300 ms, the hide is cancelled; after
    // 500 ms the toolbar is already on its way out. A pressed left button starts no show, so a
    // drag towards the edge doesn't bring the toolbar in. Keyboard focus in the toolbar or the top
    // bars holds back the hide.
    void consider(const juce::MouseEvent &e)
    {
        if (toolbar.pinned || toolbar.isAnimating() || (toolbar.frame && toolbar.frame->isAnimatingWindow()))
            return;
        const juce::Point<int> p = e.getScreenPosition();
        if (toolbar.isScreenPositionInActivationArea(p)) {
            if (toolbar.shownInLayout) {
                if (isTimerRunning() && !pendingShow)
                    stopTimer();
            } else if (!e.mods.isLeftButtonDown() && !isTimerRunning()) {
                pendingShow = true;
                startTimer(150);
            }
        } else if (toolbar.shownInLayout && !isTimerRunning() && !toolbar.hasKeyboardFocus(true) &&
                   !(toolbar.frame && toolbar.frame->anyTopBarsHaveFocus())) {
            pendingShow = false;
            startTimer(400);
        }
    }
    void timerCallback() override
    {
        stopTimer();
        if (pendingShow) {
            // A mouse that leaves during the 150 ms doesn't stop the timer, so the position is
            // tested again here. The hide branch needs no such test, since consider() stops that
            // timer when the mouse returns.
            if (toolbar.isScreenPositionInActivationArea(juce::Desktop::getMousePosition()))
                toolbar.showDynamicToolbar(true);
        } else {
            toolbar.hideDynamicToolbar(true);
        }
    }
    PatcherToolbarComponent &toolbar;
    bool pendingShow = false;
};

// A context click anywhere on the toolbar opens its edit menu.
class PatcherToolbarComponent::EditorMouseListener : public juce::MouseListener
{
  public:
    explicit EditorMouseListener(PatcherToolbarComponent &t) : toolbar(t) {}
    void mouseDown(const juce::MouseEvent &e) override
    {
        if (!e.mods.isCtrlDown() && !e.mods.isPopupMenu())
            return;
        PatcherToolbarItemComponent *item = nullptr;
        // The click may land on a child of an item, so the search climbs the parents up to the
        // toolbar. If it finds no item, item stays null and the menu has no line for removal.
        for (juce::Component *c = e.eventComponent; c && c != &toolbar; c = c->getParentComponent())
            if ((item = dynamic_cast<PatcherToolbarItemComponent *>(c)))
                break;
        toolbar.showEditMenu(e.getScreenPosition(), item);
    }

  private:
    PatcherToolbarComponent &toolbar;
};

// ---------------------------------------------------------------- the toolbar

PatcherToolbarComponent::PatcherToolbarComponent(PatcherFrameComponent *f, Position p) : frame(f), position(p)
{
    setVertical(isVertical());
    setSize(isVertical() ? thickness : 400, isVertical() ? 400 : thickness);
    setStyle(juce::Toolbar::iconsOnly);
    setMouseClickGrabsKeyboardFocus(true);
    setWantsKeyboardFocus(false);
    setInterceptsMouseClicks(true, true);
    // The items must exist before setToolbarPinned() below, which does nothing on a toolbar
    // without items. The frame is not notified of this first state.
    toolbarChanged();
    patcherMouseListener = std::make_unique<PatcherMouseListener>(*this);
    editorMouseListener = std::make_unique<EditorMouseListener>(*this);
    addMouseListener(editorMouseListener.get(), true);
    setToolbarPinned(getPatcherToolbarPinnedAttribute(), false);
}

// Both listeners go before the items, and the frame's listener goes while frame can still be read.
PatcherToolbarComponent::~PatcherToolbarComponent()
{
    removeMouseListener(editorMouseListener.get());
    patcherMouseListener.reset();
    clear();
}

t_object *PatcherToolbarComponent::getActivePatcherview() const
{
    return frame ? frame->getActivePatcherview() : nullptr;
}

void PatcherToolbarComponent::toolbarChanged()
{
    // clear() must come before the factory is dropped. It lays the toolbar out again, which calls
    // resized() and through it init(); with no factory left, init() would build items from the old
    // toolbarId.
    clear();
    itemFactory.reset();
    t_object *view = getActivePatcherview();
    toolbarId = view ? object_attr_getsym(view, sym("toolbarid")) : sym("");
    if (!toolbarId)
        toolbarId = sym("");
    init();
}

void PatcherToolbarComponent::init()
{
    // Does nothing while a factory exists, so resized() can call it freely. itemFactory is also
    // set before addDefaultItems(), whose own layout calls resized() and comes back here; the
    // early return stops that from recursing.
    if (itemFactory)
        return;
    itemFactory = std::make_unique<PatcherToolbarItemFactory>(this, toolbarId, int(position));
    addDefaultItems(*itemFactory);
    if (getNumItems() > 0) {
        if (!pin)
            pin = std::make_unique<PatcherToolbarPinComponent>(*this);
        addAndMakeVisible(*pin);
        pin->toFront(false);
    } else {
        // A toolbar without items has no pin, and placePin() then does nothing.
        pin.reset();
    }
    for (int i = 0; i < getNumItems(); i++) {
        getItemComponent(i)->setMouseClickGrabsKeyboardFocus(true);
        getItemComponent(i)->setWantsKeyboardFocus(false);
    }
    placePin();
}

void PatcherToolbarComponent::updateToolbar()
{
    if (itemFactory)
        itemFactory->updateToolbar();
}

bool PatcherToolbarComponent::isAnimating() const
{
    return juce::Desktop::getInstance().getAnimator().isAnimating(
        const_cast<PatcherToolbarComponent *>(this));
}

// Settles the toolbar after a change of window state. In a visible, active window outside a
// transaction there is nothing to do; otherwise an unpinned toolbar is sent out. During a
// transaction the items are not refreshed, so their commands aren't asked for a state halfway
// through.
void PatcherToolbarComponent::updateTimer()
{
    t_object *view = getActivePatcherview();
    t_object *patcher = view ? object_attr_getobj(view, sym("patcher")) : nullptr;
    const bool transaction =
        patcher && jpatchercontroller_insidetransaction(
                       reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(patcher)));
    if (isVisible() && isWindowActive() && !transaction)
        return;
    if (!transaction)
        updateToolbar();
    hideDynamicToolbar(true);
}

// Sets the flags but not the bounds. A toolbar without items keeps its state, and a call with the
// present state returns before it can cancel a window animation or notify the frame.
void PatcherToolbarComponent::setToolbarPinned(bool p, bool notify)
{
    if (p == pinned || getNumItems() == 0)
        return;
    if (frame)
        frame->cancelCurrentWindowAnimation();
    pinned = p;
    shownInLayout = p;
    if (notify && frame)
        frame->notifyToolbarPinChanged(this);
}

void PatcherToolbarComponent::setAllToolbarsPinned(bool p)
{
    if (!frame)
        return;
    for (int i = 0; i < 4; i++)
        if (PatcherToolbarComponent *t = frame->getPatcherToolbarComponent(i))
            t->setToolbarPinned(p, true);
}

// Tells whether the toolbar has a fixed place. An unpinned toolbar in editor mode gives false even
// while it is slid in, and a toolbar without a frame counts as hidden.
bool PatcherToolbarComponent::shouldToolbarBeShowing() const
{
    const PatcherToolbarMode mode = frame ? frame->getToolbarMode() : hidden;
    return mode == normal || (mode == editor && pinned);
}

// Gives the place in the frame's coordinates, just outside the area when the toolbar is out. With
// an area 800 by 600 and a thickness of 30, the bottom toolbar is at y 570 when in and 600 when
// out. The top one moves further, by the height of the bars that hide with it: with 26 of those it
// goes from y 0 to -56.
juce::Rectangle<int> PatcherToolbarComponent::getBoundsForDynamicLayout() const
{
    const juce::Rectangle<int> r =
        frame ? frame->getBoundsForPatcherAndVisibleBars() : juce::Rectangle<int>();
    const int t = thickness;
    switch (position) {
    case bottom:
        return {r.getX(), shownInLayout ? r.getBottom() - t : r.getBottom(), r.getWidth(), t};
    case top:
        return shownInLayout
                   ? juce::Rectangle<int>(r.getX(), r.getY(), r.getWidth(), t)
                   : juce::Rectangle<int>(
                         r.getX(),
                         r.getY() - frame->getHeightOfTopBarsThatShouldHideWithTheTopPatcherToolbar() - t,
                         r.getWidth(), t);
    case left:
        return {shownInLayout ? r.getX() : r.getX() - t, r.getY(), t, r.getHeight()};
    case right:
        return {shownInLayout ? r.getRight() - t : r.getRight(), r.getY(), t, r.getHeight()};
    }
    return {};
}

// The area is the toolbar's current place widened by activationMargin, so it grows and shrinks
// with shownInLayout.
bool PatcherToolbarComponent::isScreenPositionInActivationArea(juce::Point<int> screen) const
{
    if (!frame || frame->getToolbarMode() != editor || pinned)
        return false;
    juce::Rectangle<int> a = getBoundsForDynamicLayout().expanded(activationMargin);
    a.setSize(std::max(0, a.getWidth()), std::max(0, a.getHeight()));
    // When out, the top toolbar lies above the bars that hide with it, so the area is stretched
    // down to reach the canvas edge. With thickness 30, bars of 26 and a margin of 10, it covers y
    // -66 to -16, becomes -66 to 10, and the intersection below leaves -10 to 10. When in, the
    // stretch covers the top bars, so using them doesn't send the toolbar out.
    if (position == top)
        a.setHeight(a.getHeight() +
                    (shownInLayout ? frame->getHeightOfAllTopBars()
                                   : frame->getHeightOfTopBarsThatShouldHideWithTheTopPatcherToolbar()));
    a = a.getIntersection(frame->getBoundsForPatcherAndVisibleBars().expanded(activationMargin));
    return a.contains(frame->getLocalPoint(nullptr, screen));
}

void PatcherToolbarComponent::showDynamicToolbar(bool animate)
{
    if (shownInLayout || !isVisible() || !isWindowActive())
        return;
    // The flag must change before the bounds are asked for, as they depend on it.
    shownInLayout = true;
    toFront(false);
    const juce::Rectangle<int> b = getBoundsForDynamicLayout();
    // The slide lasts 250 ms, starting fast and slowing to a stop. A toolbar that isn't showing is
    // just placed.
    if (animate && isShowing())
        juce::Desktop::getInstance().getAnimator().animateComponent(this, b, 1.0f, 250, false, 3.0, 0.0);
    else
        setBounds(b);
}

// Refused while the toolbar has a fixed place or is locked. A refused hide isn't remembered: after
// the lock is released, a new call has to come.
void PatcherToolbarComponent::hideDynamicToolbar(bool animate)
{
    const PatcherToolbarMode mode = frame ? frame->getToolbarMode() : hidden;
    const bool held = mode == normal || (mode == editor && pinned);
    if (!shownInLayout || held || lockCount != 0)
        return;
    shownInLayout = false;
    const juce::Rectangle<int> b = getBoundsForDynamicLayout();
    if (animate && isShowing())
        juce::Desktop::getInstance().getAnimator().animateComponent(this, b, 1.0f, 250, false, 3.0, 0.0);
    else
        setBounds(b);
}

// Locks nest: after two locks the toolbar can hide again only after two releases.
void PatcherToolbarComponent::lockDynamicToolbar(bool lock)
{
    // A release without a lock is ignored: the count never goes below 0.
    lockCount = lock ? lockCount + 1 : std::max(0, lockCount - 1);
}

// Symbols from gensym are unique per name, so comparing pointers is enough. The cast passes over
// separators, spacers and margins.
PatcherToolbarItemComponent *PatcherToolbarComponent::getToolbarItemComponent(t_symbol *name) const
{
    for (int i = 0; i < getNumItems(); i++)
        if (auto *p = dynamic_cast<PatcherToolbarItemComponent *>(getItemComponent(i)))
            if (p->getItem() && p->getItem()->name == name)
                return p;
    return nullptr;
}

// Focus on the window's peer settles it. Otherwise the window counts as active when the
// application is in front and the active top-level window is this one or there is none; a toolbar
// not yet on the desktop is inactive.
bool PatcherToolbarComponent::isWindowActive() const
{
    juce::Component *top = getTopLevelComponent();
    if (!top || !top->isOnDesktop())
        return false;
    if (top->getPeer() && top->getPeer()->isFocused())
        return true;
    return juce::Process::isForegroundProcess() &&
           (juce::TopLevelWindow::getActiveTopLevelWindow() == top ||
            juce::TopLevelWindow::getActiveTopLevelWindow() == nullptr);
}

bool PatcherToolbarComponent::captionWouldBeOverTabs() const
{
    return position == top && frame &&
           ((frame->getTabs() != nullptr) || frame->isFindVisible() || frame->isFormatPaletteVisible());
}

t_symbol *PatcherToolbarComponent::getPinnedPatcherAttributeName() const
{
    switch (position) {
    case bottom:
        return sym("bottomtoolbarpinned");
    case top:
        return sym("toptoolbarpinned");
    case left:
        return sym("lefttoolbarpinned");
    case right:
        return sym("righttoolbarpinned");
    }
    return sym("");
}

// The patcher's attribute has three cases: 2 means unpinned, 0 leaves the choice to the last save,
// and any other value means pinned. Without a patcher the toolbar is pinned.
bool PatcherToolbarComponent::getPatcherToolbarPinnedAttribute() const
{
    t_object *view = getActivePatcherview();
    t_object *patcher = view ? object_attr_getobj(view, sym("patcher")) : nullptr;
    if (!patcher)
        return true;
    const long v = object_attr_getlong(patcher, getPinnedPatcherAttributeName());
    if (v != 0)
        return v != 2;
    return getPatcherToolbarPinnedLastSave(patcher);
}

// A set bit means unpinned, so 0 leaves every position pinned. A saved value of 10 holds 8 and 2
// and unpins the first two positions of the table.
bool PatcherToolbarComponent::getPatcherToolbarPinnedLastSave(t_object *patcher) const
{
    static const long bits[4] = {8, 2, 1, 4};
    const long saved = patcher ? object_attr_getlong(patcher, sym("toolbars_unpinned_last_save")) : 0;
    return !(saved & bits[position]);
}

// Returns the view if its toolbar may be edited: it has no owner, or one of class "tarnowner". The
// test for itemFactory also lets showEditMenu() use the factory without checking it again.
t_object *PatcherToolbarComponent::getEditableView() const
{
    t_object *view = getActivePatcherview();
    if (!view || !itemFactory)
        return nullptr;
    t_object *owner = object_attr_getobj(view, sym("owner"));
    return owner && object_classname(owner) != sym("tarnowner") ? nullptr : view;
}

bool PatcherToolbarComponent::isRemovable(const PatcherToolbarItemComponent *item)
{
    return item && item->getItem() && !jcommandgroup_contains(sym("permanent"), item->getItem()->name);
}

void PatcherToolbarComponent::removeItemByHand(t_symbol *name)
{
    t_object *view = getEditableView();
    t_object *patcher = view ? object_attr_getobj(view, sym("patcher")) : nullptr;
    PatcherToolbarItemComponent *item = name ? getToolbarItemComponent(name) : nullptr;
    if (!patcher || !isRemovable(item))
        return;
    // toolbarChanged() deletes the item components, so item must not be used after it.
    jpatcher_excludetoolbaritem(patcher, name);
    toolbarChanged();
    resized();
}

void PatcherToolbarComponent::showEditMenu(juce::Point<int> screenPoint, PatcherToolbarItemComponent *item)
{
    t_object *view = getEditableView();
    if (!view)
        return;
    juce::Component::SafePointer<PatcherToolbarComponent> self(this);
    // Keeps the item's definition rather than its component, which a rebuild during the menu would
    // delete.
    t_jtoolbaritem *removable = isRemovable(item) ? item->getItem() : nullptr;
    std::vector<t_jtoolbaritem *> addable;
    // An item can be added when the view answers yes for include 0 and no for include 1. A view
    // without the method answers yes to both, so nothing is offered for adding.
    for (t_jtoolbaritem *i : itemFactory->getItems())
        if (i && !PatcherToolbarItemFactory::specialIdFor(i->name) && view_shows(view, i->name, 0) &&
            !view_shows(view, i->name, 1))
            addable.push_back(i);
    if (!removable && addable.empty())
        return;
    auto label = [](t_jtoolbaritem *i) -> std::string {
        if (i->command && i->command->label)
            return i->command->label;
        if (i->menu && i->menu->label)
            return i->menu->label;
        if (i->control && i->control->label)
            return i->control->label;
        return i->name->name;
    };
    t_jpopupmenu *menu = jpopupmenu_create();
    jpopupmenu_setstandardstyle(menu, 1, 0, 11);
    if (removable) {
        const juce::String text = kivframe::tr("Remove %s from Toolbar")
                                      .replace("%s", juce::String::fromUTF8(label(removable).c_str()));
        // Items to add are numbered from 1, so removal has an id far above them, and 0 is left for
        // no choice.
        jpopupmenu_additem(menu, 5000, text.toRawUTF8(), nullptr, 0, 0, nullptr);
        if (!addable.empty())
            jpopupmenu_addseparator(menu);
    }
    for (size_t k = 0; k < addable.size(); k++) {
        const juce::String text =
            kivframe::tr("Add %s").replace("%s", juce::String::fromUTF8(label(addable[k]).c_str()));
        jpopupmenu_additem(menu, long(k) + 1, text.toRawUTF8(), nullptr, 0, 0, nullptr);
    }
    const juce::Rectangle<int> s = getScreenBounds();
    long choice = 0;
    // The menu is placed at the toolbar's canvas side, level with the click: above the bottom
    // toolbar, to the left of the right one.
    switch (position) {
    case bottom:
        choice = jpopupmenu_popup_aboverect(menu, t_rect{double(screenPoint.x), double(s.getY()), 1, 1}, 0);
        break;
    case top:
        choice =
            jpopupmenu_popup_belowrect(menu, t_rect{double(screenPoint.x), double(s.getBottom()), 1, 1}, 0);
        break;
    case left:
        choice =
            jpopupmenu_popup_belowrect(menu, t_rect{double(s.getRight()), double(screenPoint.y), 50, 1}, 0);
        break;
    case right:
        choice = jpopupmenu_popup_leftofpt(menu, t_pt{double(s.getX() - 2), double(screenPoint.y)}, 0);
        break;
    }
    // Freed before the checks below, so that an early return doesn't leave the menu behind.
    jpopupmenu_destroy(menu);
    // The menu's loop may have closed the window meanwhile, freeing its view
    // and this toolbar.
    if (!self || !frameseam_views_islive(view))
        return;
    t_object *patcher = object_attr_getobj(view, sym("patcher"));
    if (!patcher)
        return;
    if (choice == 5000 && removable)
        jpatcher_excludetoolbaritem(patcher, removable->name);
    else if (choice >= 1 && choice <= long(addable.size()))
        jpatcher_includetoolbaritem(patcher, addable[size_t(choice - 1)]->name);
    else
        return;
    toolbarChanged();
    resized();
}

void PatcherToolbarComponent::dragOperationEnded(const juce::DragAndDropTarget::SourceDetails &)
{
    // Focus goes back to the frame after the drag, by a posted call, so that the drag can finish
    // first. The frame may be gone or hidden by then, hence the safe pointer and the test.
    juce::Component::SafePointer<PatcherFrameComponent> f(frame);
    juce::MessageManager::callAsync([f] {
        if (f && f->isShowing())
            f->getFocusContainer().grabKeyboardFocus();
    });
}

void PatcherToolbarComponent::paint(juce::Graphics &g)
{
    const bool active = isWindowActive();
    if (active != lastWindowActive) {
        // The flag is stored before the call is posted, so further paints in the same state post
        // nothing. The refresh waits for the message loop because it changes child components and
        // may move the toolbar, which doesn't belong inside a paint.
        lastWindowActive = active;
        juce::Component::SafePointer<PatcherToolbarComponent> self(this);
        juce::MessageManager::callAsync([self] {
            if (self) {
                self->updateTimer();
                self->updateToolbar();
            }
        });
    }
    g.fillAll(active ? colour("toolbar_background_active", juce::Colour(0xff3a3d42))
                     : colour("toolbar_background_inactive", juce::Colour(0xff4a4d52)));
}

void PatcherToolbarComponent::resized()
{
    init();
    updateToolbar();
    // The base class places the items first, because the pin's position is worked out from their
    // bounds.
    juce::Toolbar::resized();
    placePin();
}

void PatcherToolbarComponent::moved()
{
    placePin();
}

// Finds a point near the middle where the pin doesn't cover an icon. With length 400 the centre is
// 200; an icon from 185 to 225 has its near edge 15 away and its far edge 25 away, so the result
// is 185. A centre in a gap or on a flexible spacer is used as it is, and a fixed spacer gives its
// own middle.
int PatcherToolbarComponent::findMidpointSpaceBetweenIcons() const
{
    const int length = isVertical() ? getHeight() : getWidth();
    const int c = length / 2;
    const juce::Point<int> centre =
        isVertical() ? juce::Point<int>(getWidth() / 2, c) : juce::Point<int>(c, getHeight() / 2);
    juce::Component *child = nullptr;
    for (int i = 0; i < getNumItems() && !child; i++)
        if (getItemComponent(i)->getBounds().contains(centre))
            child = getItemComponent(i);
    if (!child)
        return c;
    auto *item = static_cast<juce::ToolbarItemComponent *>(child);
    const int lead = isVertical() ? child->getY() : child->getX();
    const int trail = isVertical() ? child->getBottom() : child->getRight();
    if (item->getItemId() == PatcherToolbarItemFactory::flexibleSpacerId)
        return c;
    if (item->getItemId() == PatcherToolbarItemFactory::fixedSpacerId)
        return (lead + trail) / 2;
    return std::abs(c - lead) < std::abs(trail - c) ? lead : trail;
}

void PatcherToolbarComponent::placePin()
{
    if (!pin)
        return;
    // Half the pin's length of 14 is taken off to centre it: a midpoint of 200 puts it from 193 to
    // 207. The cases below set it against the edge that faces the canvas.
    const int m = findMidpointSpaceBetweenIcons() - 7;
    switch (position) {
    case bottom:
        pin->setBounds(m, 0, 14, 7);
        break;
    case top:
        pin->setBounds(m, getHeight() - 7, 14, 7);
        break;
    case left:
        pin->setBounds(getWidth() - 7, m, 7, 14);
        break;
    case right:
        pin->setBounds(0, m, 7, 14);
        break;
    }
}

void patcherview_unlockunpinnedtoolbar(t_object *, long) {}

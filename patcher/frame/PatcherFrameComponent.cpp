/*
 * Arranges a patcher window's content: the canvas or a tab strip in the middle, four toolbars
 * around it, three sliding bars below the top toolbar and a drawer at the right. layout() places
 * them, using the sizes that toolbarExtent() and the bar heights give. A change of toolbars or
 * drawer is laid out at once or animates the window; then animatingWindow, changedComponent and
 * targetPatcherScreenBounds make layout() hold the canvas still on the screen, until
 * changeListenerCallback() ends that state. Live frames are listed in s_frames, through which
 * patcher notifications reach them. The canvas and the drawer's view are borrowed, not owned.
 */
#include "patcher/frame/PatcherFrameComponent.h"
#include "kernel/console/reveal.h"
#include "patcher/frame/SaveByNameComponent.h"
#include "patcher/frame/receive_menu.h"

#include "patcher/frame/AutoCompletionComponent.h"

#include "kernel/seams/seam_table.h"
#include "kiv_dispatch.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"
#include "kiv_obex.h"
#include "model/patcher/patcher_seams.h"
#include "patcher/frame/frame_seams.h"

#include <algorithm>
#include <vector>

namespace
{
// Every frame alive, for the notifications of their patchers.
std::vector<PatcherFrameComponent *> s_frames;
} // namespace

// ---------------------------------------------------------------- positioner

ComponentPositioner::ComponentPositioner(juce::Component *a, juce::Component *t, int rule, bool keep, int o)
    : anchor(a), target(t), edgeRule(rule), keepSize(keep), offset(o)
{
    if (a)
        a->addComponentListener(this);
}

ComponentPositioner::~ComponentPositioner()
{
    if (anchor)
        anchor->removeComponentListener(this);
}

// Puts one edge of the target on the facing edge of the anchor plus offset: rule 0 the right edge
// on the anchor's left, 1 the left on its right, 2 the bottom on its top, 3 the top on its bottom.
// With keepSize the target moves, otherwise its opposite edge stays and it stretches. Rule 1 with
// an anchor ending at 40 turns a target from 0 to 300 into one that starts at 40 and is 260 wide.
// Other rule values change nothing.
void ComponentPositioner::apply()
{
    if (!anchor || !target)
        return;
    // Both rectangles are relative to the parent, so anchor and target must be siblings for the
    // comparison to hold.
    const juce::Rectangle<int> a = anchor->getBounds();
    juce::Rectangle<int> t = target->getBounds();
    switch (edgeRule) {
    case 0: {
        const int edge = a.getX() + offset;
        if (keepSize) {
            t.setX(edge - t.getWidth());
        } else {
            // An anchor left of the target pulls the target's x along, so that the width comes out
            // as 0 and not negative.
            const int x = std::min(t.getX(), edge);
            t = {x, t.getY(), edge - x, t.getHeight()};
        }
        break;
    }
    case 1: {
        const int edge = a.getRight() + offset;
        // The width is taken before x moves, because getRight() is computed from x.
        if (!keepSize)
            t.setWidth(std::max(0, t.getRight() - edge));
        t.setX(edge);
        break;
    }
    case 2: {
        const int edge = a.getY() + offset;
        if (keepSize) {
            t.setY(edge - t.getHeight());
        } else {
            const int y = std::min(t.getY(), edge);
            t = {t.getX(), y, t.getWidth(), edge - y};
        }
        break;
    }
    case 3: {
        const int edge = a.getBottom() + offset;
        if (!keepSize)
            t.setHeight(std::max(0, t.getBottom() - edge));
        t.setY(edge);
        break;
    }
    default:
        return;
    }
    target->setBounds(t);
}

// ---------------------------------------------------------------- bar slots

PatcherFrameBarContainerComponent::PatcherFrameBarContainerComponent(PatcherFrameComponent &f,
                                                                     juce::Component *leftAnchor,
                                                                     juce::Component *above,
                                                                     juce::Component *rightAnchor)
    : frame(f)
{
    // The slot stretches from the left anchor to the right one and hangs from the bottom of the
    // component above at its own height.
    leftEdge = std::make_unique<ComponentPositioner>(leftAnchor, this, 1, false);
    topEdge = std::make_unique<ComponentPositioner>(above, this, 3, true);
    rightEdge = std::make_unique<ComponentPositioner>(rightAnchor, this, 0, false);
}

PatcherFrameBarContainerComponent::~PatcherFrameBarContainerComponent()
{
    juce::Desktop::getInstance().getAnimator().cancelAnimation(this, false);
    if (barComponent)
        removeChildComponent(barComponent);
}

// A hidden slot is shifted up by its whole height, behind the component above. Its bottom then
// lies on that component's bottom, and the next slot hangs where this one would have begun. Under
// an anchor ending at 32, a slot 30 high lies at 32 when shown and at 2 when hidden.
void PatcherFrameBarContainerComponent::reposition()
{
    topEdge->setOffset(barShown ? 0 : -getHeight());
    leftEdge->apply();
    rightEdge->apply();
    topEdge->apply();
}

void PatcherFrameBarContainerComponent::setBarComponent(juce::Component *bar)
{
    // A picture of the departing bar is kept, so paint() can go on showing it in the empty slot,
    // for instance while that slides away. The next bar set drops it.
    if (barComponent && !bar)
        snapshot = createComponentSnapshot(getLocalBounds());
    if (barComponent)
        removeChildComponent(barComponent);
    barComponent = bar;
    if (bar) {
        snapshot = juce::Image();
        setSize(bar->getWidth(), bar->getHeight());
        addAndMakeVisible(bar);
    }
    resized();
    reposition();
}

void PatcherFrameBarContainerComponent::animateBar(bool show, int milliseconds)
{
    if (barShown == show)
        return;
    barShown = show;
    // The end position is found by applying the edge, then the old bounds are put back and the
    // animator moves the slot between the two. With less than one millisecond the slot just stays
    // at the end. The speeds 3.0 and 0.0 start the slide fast and let it slow to a stop.
    const juce::Rectangle<int> old = getBounds();
    topEdge->setOffset(show ? 0 : -getHeight());
    topEdge->apply();
    if (milliseconds < 1)
        return;
    const juce::Rectangle<int> to = getBounds();
    setBounds(old);
    juce::Desktop::getInstance().getAnimator().animateComponent(this, to, 1.0f, milliseconds, false, 3.0,
                                                                0.0);
}

void PatcherFrameBarContainerComponent::paint(juce::Graphics &g)
{
    if (!barComponent && snapshot.isValid())
        g.drawImageAt(snapshot, 0, 0);
}

void PatcherFrameBarContainerComponent::resized()
{
    if (barComponent)
        barComponent->setBounds(getLocalBounds());
}

// ---------------------------------------------------------------- focus container and click screen

class PatcherFrameComponent::FocusContainer : public juce::Component, public juce::FocusChangeListener
{
  public:
    explicit FocusContainer(PatcherFrameComponent &f) : frame(f)
    {
        setInterceptsMouseClicks(false, true);
        setWantsKeyboardFocus(true);
        juce::Desktop::getInstance().addFocusChangeListener(this);
    }
    ~FocusContainer() override { juce::Desktop::getInstance().removeFocusChangeListener(this); }
    void globalFocusChanged(juce::Component *focused) override
    {
        // The desktop reports focus changes of the whole application, so those outside this frame
        // are dropped here.
        if (!focused || (focused != this && !isParentOf(focused)))
            return;
        if (focused != this)
            lastFocused = focused;
        t_object *view = frame.getActivePatcherview();
        if (view && object_attr_getlong(view, gensym("active")) == 0 &&
            kivframe::understands(view, gensym("activate"))) {
            t_atom one;
            atom_setlong(&one, 1);
            object_method_typed(view, gensym("activate"), 1, &one, nullptr);
        }
    }
    void focusGained(FocusChangeType) override
    {
        // Focus that lands on the container itself is handed back to the child that had it last.
        // If that child exists but is hidden, the container keeps the focus; only when it has been
        // deleted, or none was ever recorded, does the canvas get it.
        if (juce::Component *last = lastFocused.getComponent()) {
            if (last->isShowing())
                last->grabKeyboardFocus();
            return;
        }
        if (juce::Component *pc = frame.getActivePatcherComponent(); pc && pc->isShowing())
            pc->grabKeyboardFocus();
    }
    juce::Component::SafePointer<juce::Component> lastFocused;

  private:
    PatcherFrameComponent &frame;
};

// An invisible sheet over the canvas that takes mouse presses there and tells its owner instead.
// The owner is a plain pointer, so removeClickScreen() has to be called before the owner goes
// away.
class PatcherFrameComponent::ClickScreen : public juce::Component
{
  public:
    explicit ClickScreen(t_object *o) : owner(o) { setInterceptsMouseClicks(true, false); }
    void mouseDown(const juce::MouseEvent &) override
    {
        if (kivframe::understands(owner, gensym("clickinscreen")))
            object_method_typed(owner, gensym("clickinscreen"), 0, nullptr, nullptr);
    }

  private:
    t_object *owner;
};

// The drawer's holder: a divider line on its left and the sidebar view's
// component filling the rest. The component is not the holder's: it is
// taken out, never deleted.
class PatcherFrameComponent::DrawerComponent : public juce::Component
{
  public:
    DrawerComponent(PatcherFrameComponent &f, t_object *v) : frame(f), patcherView(v), divider(*this)
    {
        setInterceptsMouseClicks(false, true);
        addChildComponent(tabs);
        addAndMakeVisible(divider);
    }
    void setTabs(const juce::StringArray &titles, const juce::String &current)
    {
        // The same tabs are kept: a choice arrives from one of their
        // buttons, which must outlive its own click. Adding the first tab
        // selects it, which is no choice of the user's.
        tabs.quiet = true;
        if (tabs.getTabNames() != titles) {
            tabs.clearTabs();
            for (const juce::String &t : titles)
                tabs.addTab(
                    t, kivframe::interfaceColour("toolbar_background_active", juce::Colours::lightgrey), -1);
        }
        // A title not in the list gives index -1, which selects no tab. The toolkit calls
        // currentTabChanged() even when told to send no change message, so quiet must still be set
        // here.
        tabs.setCurrentTabIndex(titles.indexOf(current), false);
        tabs.quiet = false;
        tabs.setVisible(!titles.isEmpty());
        resized();
    }
    juce::TabbedButtonBar &getTabs() { return tabs; }
    ~DrawerComponent() override { setView(nullptr); }
    void setView(juce::Component *c)
    {
        if (view == c)
            return;
        // The component may have been given to another parent or deleted by its owner meanwhile;
        // only a child of this holder is taken out.
        if (view && view->getParentComponent() == this)
            removeChildComponent(view.getComponent());
        view = c;
        if (c) {
            addAndMakeVisible(c);
            resized();
        }
    }
    juce::Component *getView() const { return view.getComponent(); }
    void resized() override
    {
        juce::Rectangle<int> r = getLocalBounds().withTrimmedLeft(k_divider);
        if (tabs.isVisible())
            tabs.setBounds(r.removeFromTop(k_tabHeight));
        if (view)
            view->setBounds(r);
        // The grip is wider than the line drawn, 5 pixels against 2, so it lies over the first 3
        // of the view and has to be in front to receive the mouse.
        divider.setBounds(0, 0, k_grip, getHeight());
        divider.toFront(false);
    }
    Component &getDivider() { return divider; }
    void paint(juce::Graphics &g) override
    {
        g.setColour(kivframe::interfaceColour("toolbar_background_active", juce::Colours::darkgrey));
        g.fillRect(0, 0, k_divider, getHeight());
    }
    // The divider line, and the strip over it that a drag resizes by.
    static constexpr int k_divider = 2, k_tabHeight = 24, k_grip = 5;

  private:
    // Dragged left the drawer grows, right it shrinks; the width the
    // release leaves is the one remembered.
    struct Divider : juce::Component {
        explicit Divider(DrawerComponent &o) : owner(o)
        {
            setMouseCursor(juce::MouseCursor::LeftRightResizeCursor);
            setRepaintsOnMouseActivity(false);
        }
        void mouseDown(const juce::MouseEvent &) override { start = owner.getWidth(); }
        void mouseDrag(const juce::MouseEvent &e) override
        {
            // Distances to the left are negative: a press at a width of 300 dragged 40 to the left
            // asks for 300 + 40 = 340. start stays fixed during the drag, so clamped steps do not
            // add up to an error.
            owner.frame.setDrawerWidthByHand(start - e.getDistanceFromDragStartX(), false);
        }
        void mouseUp(const juce::MouseEvent &e) override
        {
            owner.frame.setDrawerWidthByHand(start - e.getDistanceFromDragStartX(), true);
        }
        DrawerComponent &owner;
        int start = 0;
    };
    struct Tabs : juce::TabbedButtonBar {
        explicit Tabs(DrawerComponent &o) : juce::TabbedButtonBar(TabsAtTop), owner(o) {}
        // After the click: the view may change the drawer and its tabs.
        void currentTabChanged(int, const juce::String &name) override
        {
            if (quiet)
                return;
            // The drawer can be gone when the queued call runs, hence the weak pointer; the name
            // is captured by value for the same reason.
            juce::Component::SafePointer<DrawerComponent> drawer(&owner);
            juce::MessageManager::callAsync([drawer, name] {
                if (drawer && kivframe::understands(drawer->patcherView, gensym("drawertab")))
                    object_method(drawer->patcherView, gensym("drawertab"), gensym(name.toRawUTF8()));
            });
        }
        DrawerComponent &owner;
        bool quiet = false;
    };
    PatcherFrameComponent &frame;
    t_object *patcherView;
    Tabs tabs{*this};
    juce::Component::SafePointer<juce::Component> view;
    Divider divider;
};

// ---------------------------------------------------------------- the frame

PatcherFrameComponent::PatcherFrameComponent(t_object *view, juce::Component *canvas) : patcherView(view)
{
    setWantsKeyboardFocus(false);
    focusContainer = std::make_unique<FocusContainer>(*this);
    addAndMakeVisible(*focusContainer);
    patcherComponent = canvas ? canvas : kivframe::viewComponent(view);
    if (patcherComponent)
        focusContainer->addAndMakeVisible(patcherComponent.getComponent());

    // This runs before the toolbars and bar slots exist. layout() returns at once while findBar is
    // null, so here only toolbarMode is settled.
    setToolbarMode(view && object_attr_getlong(view, gensym("toolbarvisible")) ? editor : hidden, false);

    // The index is the toolbar's place, as layout() reads it: 0 bottom, 1 top, 2 left, 3 right.
    for (int i = 0; i < 4; i++) {
        toolbars[size_t(i)] =
            std::make_unique<PatcherToolbarComponent>(this, PatcherToolbarComponent::Position(i));
        focusContainer->addChildComponent(*toolbars[size_t(i)]);
    }
    for (auto &t : toolbars)
        t->setVisible(t->getNumItems() > 0);

    PatcherToolbarComponent *top = toolbars[1].get(), *left = toolbars[2].get(), *right = toolbars[3].get();
    messageBar = std::make_unique<MessageBarComponent>();
    messageBar->addListener(this);
    // The view makes itself the find master once it searches.
    findComponent = std::make_unique<FindComponent>(true);
    // Each slot hangs from the one before: the palette under the top toolbar, the find bar under
    // the palette, the message bar under the find bar. So each is built after its anchor.
    paletteBar = std::make_unique<PatcherFrameBarContainerComponent>(*this, left, top, right);
    findBar = std::make_unique<PatcherFrameBarContainerComponent>(*this, left, paletteBar.get(), right);
    messageBarHolder = std::make_unique<PatcherFrameBarContainerComponent>(*this, left, findBar.get(), right);
    for (auto *c : {messageBarHolder.get(), findBar.get(), paletteBar.get()})
        focusContainer->addAndMakeVisible(*c);
    findBar->setBarComponent(findComponent.get());
    messageBarHolder->setBarComponent(messageBar.get());
    // The top toolbar first, so that the hidden bar slots stay behind it.
    top->toBehind(toolbars[0].get());
    // Each call puts its component directly behind the top toolbar and so in front of those placed
    // before. The palette ends up in front of the find bar and that in front of the message bar,
    // so a slot sliding up goes behind what it hangs from.
    for (juce::Component *c :
         {static_cast<juce::Component *>(left), static_cast<juce::Component *>(right),
          static_cast<juce::Component *>(messageBarHolder.get()),
          static_cast<juce::Component *>(findBar.get()), static_cast<juce::Component *>(paletteBar.get())})
        c->toBehind(top);
    if (patcherComponent) {
        patcherComponent->toBack();
        patcherComponent->addComponentListener(this);
    }
    s_frames.push_back(this);
    juce::Desktop::getInstance().getAnimator().addChangeListener(this);
}

PatcherFrameComponent::~PatcherFrameComponent()
{
    // Its owner hears "cleanup" while the frame is whole.
    saveByName.reset();
    juce::Desktop::getInstance().getAnimator().removeChangeListener(this);
    // Off the list before the close message goes out, so that a patcher notification during the
    // rest of the destructor does not reach a frame half taken apart.
    s_frames.erase(std::remove(s_frames.begin(), s_frames.end(), this), s_frames.end());
    if (closeOnDestroy && kivframe::understands(closeOnDestroy, gensym("close")))
        object_method_typed(closeOnDestroy, gensym("close"), 0, nullptr, nullptr);
    messageBar->removeListener(this);
    if (patcherComponent)
        patcherComponent->removeComponentListener(this);
    if (tabs) {
        tabs->removeComponentListener(this);
        tabs.reset();
    }
    drawer.reset();
    // The canvas belongs to its view.
    if (patcherComponent && patcherComponent->getParentComponent() == focusContainer.get())
        focusContainer->removeChildComponent(patcherComponent.getComponent());
    // The slots go before the bars they hold, because a slot's destructor takes its bar out, and
    // in the reverse of the order they are anchored in.
    messageBarHolder.reset();
    findBar.reset();
    paletteBar.reset();
}

// The overlay is made on first use and kept for every save after.
void PatcherFrameComponent::showSaveByName(t_object *owner)
{
    if (!saveByName)
        saveByName = std::make_unique<SaveByNameComponent>(*this);
    saveByName->activate(owner);
}

juce::Component *PatcherFrameComponent::getClickScreen() const
{
    return clickScreen.get();
}

juce::Component &PatcherFrameComponent::getFocusContainer() const
{
    return *focusContainer;
}

// Exchanges the canvas without deleting the old one. While there are tabs the new canvas is only
// remembered, not added: updateTabs() puts it into the container when the tabs go.
void PatcherFrameComponent::setCanvas(juce::Component *canvas)
{
    if (canvas == patcherComponent.getComponent())
        return;
    if (patcherComponent) {
        patcherComponent->removeComponentListener(this);
        if (patcherComponent->getParentComponent() == focusContainer.get())
            focusContainer->removeChildComponent(patcherComponent.getComponent());
    }
    patcherComponent = canvas;
    if (canvas) {
        canvas->addComponentListener(this);
        if (!tabs) {
            focusContainer->addAndMakeVisible(canvas);
            canvas->toBack();
        }
    }
    layout(0);
}

t_object *PatcherFrameComponent::getPatcher() const
{
    return kivframe::viewPatcher(patcherView);
}

void PatcherFrameComponent::setToolbarMode(PatcherToolbarMode mode, bool animate)
{
    // Editor mode is kept only for a view whose toolbarid is one of these two; another id, or no
    // view, gives normal.
    if (mode == editor) {
        t_symbol *id = patcherView ? object_attr_getsym(patcherView, gensym("toolbarid")) : nullptr;
        if (id != gensym("patchereditor") && id != gensym("tarneditor9"))
            mode = normal;
    }
    // A running animation is finished under the old mode, before the new one changes what
    // toolbarExtent() and the bar heights return.
    cancelCurrentWindowAnimation();
    toolbarMode = mode;
    auto *window = dynamic_cast<juce::ResizableWindow *>(getTopLevelComponent());
    if (animate && !(window && window->isFullScreen())) {
        animateAllToolbars = true;
        updateWindowBounds();
        return;
    }
    layout(0);
}

void PatcherFrameComponent::invalidateToolbar()
{
    for (auto &t : toolbars)
        if (t)
            t->updateToolbar();
}

void PatcherFrameComponent::notifyToolbarPinChanged(PatcherToolbarComponent *toolbar)
{
    // While the window animates, this makes toolbarExtent() count the toolbar even when it is
    // being unpinned, and makes layout() bring it in from the edge when it is being pinned.
    changedComponent = toolbar;
    updateWindowBounds();
}

bool PatcherFrameComponent::isInKioskMode() const
{
    juce::Component *kiosk = juce::Desktop::getInstance().getKioskModeComponent();
    return kiosk && (kiosk == this || kiosk->isParentOf(this));
}

void PatcherFrameComponent::cancelCurrentWindowAnimation()
{
    if (!animatingWindow)
        return;
    juce::ComponentAnimator &animator = juce::Desktop::getInstance().getAnimator();
    if (juce::Component *top = getTopLevelComponent(); top && animator.isAnimating(top))
        animator.cancelAnimation(top, true);
    // The end of the animation is handled now, not when the animator's
    // message arrives.
    changeListenerCallback(&animator);
}

// Fits the window round the canvas after toolbars or bars changed, leaving the canvas where it is
// on the screen as far as the display allows. The target size is taken before animatingWindow is
// set here, because from then on toolbarExtent() also counts toolbars on their way out.
void PatcherFrameComponent::updateWindowBounds()
{
    auto *window = dynamic_cast<juce::ResizableWindow *>(getTopLevelComponent());
    juce::Component *pc = canvasOrTabs();
    const auto finish = [this] {
        animateAllToolbars = false;
        changedComponent = nullptr;
        layout(0);
    };
    // Where the window's size is not the frame's to change (full screen, kiosk, minimised, or the
    // frame is not the window's content), the new state is laid out at once.
    if (!window || !window->isOnDesktop() || window->getContentComponent() != this || !pc ||
        window->isFullScreen() || isInKioskMode() || window->isMinimised()) {
        finish();
        return;
    }
    // The frame as the toolbars and bars now count, around the canvas
    // where it is on the screen.
    targetPatcherScreenBounds = pc->getScreenBounds();
    juce::Rectangle<int> wanted = getBoundsForPatcherComponentBounds(targetPatcherScreenBounds);
    const juce::BorderSize<int> border = window->getContentComponentBorder();
    if (const juce::Displays::Display *display =
            juce::Desktop::getInstance().getDisplays().getDisplayForRect(window->getScreenBounds())) {
        juce::Rectangle<int> area = display->userArea;
        if (juce::ComponentPeer *peer = window->getPeer())
            area = peer->getFrameSize().subtractedFrom(area);
        area = border.subtractedFrom(area);
        // Shrinks to the usable screen area, then moves in from the right and the bottom; left and
        // top come last and win. The canvas's target moves by the same amount: an area ending at
        // 1440 and a wanted frame at 1000, 500 wide, give x 940 and shift the target by -60.
        wanted.setSize(std::min(wanted.getWidth(), area.getWidth()),
                       std::min(wanted.getHeight(), area.getHeight()));
        const juce::Point<int> before = wanted.getPosition();
        if (wanted.getRight() > area.getRight())
            wanted.setX(area.getRight() - wanted.getWidth());
        if (wanted.getBottom() > area.getBottom())
            wanted.setY(area.getBottom() - wanted.getHeight());
        wanted.setPosition(std::max(wanted.getX(), area.getX()), std::max(wanted.getY(), area.getY()));
        targetPatcherScreenBounds += wanted.getPosition() - before;
    }
    const juce::Rectangle<int> to = border.addedTo(wanted);
    if (to == window->getScreenBounds()) {
        finish();
        return;
    }
    animatingWindow = true;
    layout(0);
    juce::Desktop::getInstance().getAnimator().animateComponent(window, to, 1.0f, 200, false, 1.0, 1.0);
}

// The animator broadcasts for all its animations, the bars' slides among them, so the state ends
// only when the window itself no longer moves.
void PatcherFrameComponent::changeListenerCallback(juce::ChangeBroadcaster *)
{
    if (!animatingWindow)
        return;
    juce::ComponentAnimator &animator = juce::Desktop::getInstance().getAnimator();
    if (juce::Component *top = getTopLevelComponent(); top && animator.isAnimating(top))
        return;
    animatingWindow = false;
    animateAllToolbars = false;
    changedComponent = nullptr;
    layout(0);
}

void PatcherFrameComponent::toolbarChanged()
{
    for (auto &t : toolbars)
        if (t)
            t->toolbarChanged();
}

void PatcherFrameComponent::updateToolbarTimers()
{
    for (auto &t : toolbars)
        if (t)
            t->updateTimer();
}

PatcherToolbarComponent *PatcherFrameComponent::getPatcherToolbarComponent(int position) const
{
    return position >= 0 && position < 4 ? toolbars[size_t(position)].get() : nullptr;
}

// ---------------------------------------------------------------- bars

int PatcherFrameComponent::getHeightOfAllTopBars() const
{
    int h = 0;
    for (auto *c : {findBar.get(), messageBarHolder.get(), paletteBar.get()})
        if (c && c->countsAsShown())
            h += c->getHeight();
    return h;
}

int PatcherFrameComponent::getHeightOfTopBarsThatShouldHideWithTheTopPatcherToolbar() const
{
    return paletteBar && paletteBar->countsAsShown() ? paletteBar->getHeight() : 0;
}

// With an unpinned top toolbar, outside hidden mode, the find bar and the palette lie over the
// canvas and only the message bar pushes it down. A message bar 26 high and a find bar 30 high
// then take 26, but 56 once the toolbar is pinned or the mode is hidden.
int PatcherFrameComponent::getHeightOfTopBarsThatCurrentlyConsumePatcherSpace() const
{
    const PatcherToolbarComponent *top = toolbars[1].get();
    if (top && toolbarMode != hidden && !top->isPinned())
        return messageBarHolder && messageBarHolder->countsAsShown() ? messageBarHolder->getHeight() : 0;
    return getHeightOfAllTopBars();
}

bool PatcherFrameComponent::anyTopBarsHaveFocus() const
{
    for (auto *c : {findBar.get(), paletteBar.get(), messageBarHolder.get()})
        if (c && c->hasKeyboardFocus(true))
            return true;
    return false;
}

bool PatcherFrameComponent::isFindVisible() const
{
    return findBar && findBar->countsAsShown();
}

bool PatcherFrameComponent::isFormatPaletteVisible() const
{
    return paletteBar && paletteBar->countsAsShown();
}

void PatcherFrameComponent::setFindVisible(bool show, bool selectAllVisible)
{
    if (!findComponent)
        return;
    // Read before activateFind() and the slide can move the focus. If the find bar had it when
    // hiding, the canvas gets it, or typing would go on into a field out of sight.
    const bool hadFocus = findComponent->hasKeyboardFocus(true);
    findComponent->setSelectAllVisible(selectAllVisible);
    findComponent->setVisible(true);
    findComponent->activateFind(show);
    findBar->animateBar(show, 150);
    if (hadFocus && !show)
        if (juce::Component *pc = getActivePatcherComponent(); pc && pc->isShowing())
            pc->grabKeyboardFocus();
    layout(0);
}

void PatcherFrameComponent::updateObtrusiveErrors()
{
    t_object *p = getPatcher();
    if (!p || !messageBar)
        return;
    // If the call fills nothing in, these stay null: the message is then empty, setMessage()
    // returns true and the bar slides out.
    t_object *obj = nullptr;
    char *message = nullptr, *linkText = nullptr, *link = nullptr;
    t_symbol *key = nullptr;
    jpatcher_get_obtrusiveerror(p, 0, &obj, &message, nullptr, nullptr, &linkText, &link, &key);
    // A key with an empty name counts as no key, so no check box is offered.
    if (key && !*key->name)
        key = nullptr;
    juce::String label;
    const bool hid = messageBar->setMessage(
        obj ? juce::String::fromUTF8(object_classname(obj)->name) : juce::String(),
        juce::String::fromUTF8(message ? message : ""), juce::String::fromUTF8(linkText ? linkText : ""),
        juce::String::fromUTF8(link ? link : ""), key, label);
    // Sized before it slides in, so that it slides to its whole height.
    fitMessageBar();
    if (messageBar->getHeight() > 0)
        messageBarHolder->animateBar(!hid, 250);
    layout(0);
}

void PatcherFrameComponent::messageBarClicked(MessageBarComponent *)
{
    t_object *p = getPatcher();
    t_object *obj = nullptr;
    if (!p ||
        jpatcher_get_obtrusiveerror(p, 0, &obj, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) != 0 ||
        !obj)
        return;
    t_object *owner = nullptr;
    object_obex_lookup(obj, gensym("#P"), &owner);
    if (!owner)
        return;
    t_atom a;
    atom_setobj(&a, obj);
    if (owner == p) {
        if (kivframe::understands(patcherView, gensym("tinge")))
            object_method(patcherView, gensym("tinge"), 1L, &a, nullptr, 1L, 1L, 0L);
    } else {
        // The object's own patcher window comes forward and marks it.
        object_show(1, &obj, nullptr);
    }
}

void PatcherFrameComponent::messageBarClearButtonClicked(MessageBarComponent *)
{
    if (t_object *p = getPatcher()) {
        jpatcher_clear_obtrusiveerror(p, 0);
        updateObtrusiveErrors();
    }
}

void PatcherFrameComponent::messageBarLinkButtonClicked(MessageBarComponent *, juce::Button *b)
{
    auto *link = dynamic_cast<juce::HyperlinkButton *>(b);
    t_object *p = getPatcher();
    if (link && p)
        jpatcher_obtrusiveerror_linkclicked(p, link->getButtonText().toRawUTF8(),
                                            link->getURL().toString(false).toRawUTF8());
}

// ---------------------------------------------------------------- tabs

juce::Component *PatcherFrameComponent::canvasOrTabs() const
{
    return tabs ? static_cast<juce::Component *>(tabs.get()) : patcherComponent.getComponent();
}

t_object *PatcherFrameComponent::getActivePatcherview() const
{
    if (tabs && tabs->getCurrentTabIndex() >= 0)
        if (t_object *v = tabs->getCurrentTabPatcherview())
            return v;
    return patcherView;
}

juce::Component *PatcherFrameComponent::getActivePatcherComponent() const
{
    t_object *v = getActivePatcherview();
    if (v == patcherView && patcherComponent)
        return patcherComponent.getComponent();
    return kivframe::viewComponent(v);
}

// Canvas and tab strip take each other's place in the container. The strip goes in at the canvas's
// own depth, whose index must be read before the canvas is taken out. A strip that stays only
// renews its tabs.
void PatcherFrameComponent::updateTabs()
{
    const bool hasTabs = !kivframe::tabItems(getPatcher()).empty();
    if (tabs && !hasTabs) {
        tabs->removeComponentListener(this);
        tabs->clearTabs();
        focusContainer->removeChildComponent(tabs.get());
        tabs.reset();
        if (patcherComponent) {
            focusContainer->addAndMakeVisible(patcherComponent.getComponent());
            patcherComponent->toBack();
        }
        resized();
    } else if (!tabs && hasTabs) {
        tabs = std::make_unique<PatcherTabbedComponent>(patcherView);
        tabs->setTabBarDepth(26);
        tabs->addComponentListener(this);
        const int index = patcherComponent ? focusContainer->getIndexOfChildComponent(patcherComponent) : 0;
        if (patcherComponent)
            focusContainer->removeChildComponent(patcherComponent.getComponent());
        focusContainer->addChildComponent(tabs.get(), std::max(0, index));
        tabs->setVisible(true);
        resized();
    }
    if (tabs && hasTabs) {
        tabs->updateTabs();
        layout(0);
    }
}

PatcherToolbarItemComponent *PatcherFrameComponent::getToolbarItemForCommand(t_symbol *command,
                                                                             int *bar) const
{
    if (!command)
        return nullptr;
    // Top, left, right, then bottom: a command present in several toolbars is found in the first
    // of these. bar is written only on a hit.
    for (int position : {1, 2, 3, 0})
        if (PatcherToolbarComponent *t = getPatcherToolbarComponent(position))
            if (PatcherToolbarItemComponent *item = t->getToolbarItemForCommand(command)) {
                if (bar)
                    *bar = position;
                return item;
            }
    return nullptr;
}

// ---------------------------------------------------------------- click screen

void PatcherFrameComponent::addClickScreen(t_object *owner, juce::BorderSize<int> borders)
{
    clickScreenOwner = owner;
    clickScreenBorders = borders;
    clickScreen = std::make_unique<ClickScreen>(owner);
    sizeClickScreen();
    addAndMakeVisible(*clickScreen);
    clickScreen->toFront(false);
}

void PatcherFrameComponent::removeClickScreen()
{
    clickScreen.reset();
}

void PatcherFrameComponent::sizeClickScreen()
{
    if (!clickScreen)
        return;
    // The borders act as yes or no only: one that is not 0 leaves that side's toolbar clickable,
    // whatever its number. With a top border, a top toolbar 32 high and a find bar 30 high the
    // screen starts at 62. The space of the shown top bars is left free whatever the borders say.
    juce::Rectangle<int> r = getLocalBounds();
    // A toolbar that is not shown leaves nothing to keep clickable.
    if (clickScreenBorders.getLeft())
        r.removeFromLeft(toolbarExtent(2));
    if (clickScreenBorders.getTop())
        r.removeFromTop(toolbarExtent(1));
    if (clickScreenBorders.getRight())
        r.removeFromRight(toolbarExtent(3));
    if (clickScreenBorders.getBottom())
        r.removeFromBottom(toolbarExtent(0));
    r.removeFromTop(getHeightOfAllTopBars());
    clickScreen->setBounds(r);
}

// ---------------------------------------------------------------- the drawer

int PatcherFrameComponent::clampDrawerWidth(int wanted, int available)
{
    // The canvas's least width comes first. If the minimums were 200 for it and 150 for the
    // drawer, 300 available would leave at most 100, and the lower bound would fall to 100 too,
    // since std::clamp needs its bounds in order. No space left gives 0.
    const int most = available - k_minCanvasWidth;
    if (most <= 0)
        return 0;
    return std::clamp(wanted, std::min(k_minDrawerWidth, most), most);
}

void PatcherFrameComponent::openDrawer(juce::Component *view, int width, const juce::StringArray &tabTitles,
                                       const juce::String &current)
{
    if (!view)
        return;
    if (!drawer) {
        drawer = std::make_unique<DrawerComponent>(*this, patcherView);
        focusContainer->addAndMakeVisible(*drawer);
    }
    // A width set by hand in this window outlives the drawer's closing; an
    // open drawer keeps its width for what it shows next.
    const bool wasOpen = isDrawerOpen();
    if (!wasOpen)
        drawerWanted = drawerByHand > 0 ? drawerByHand : width;
    // View and visibility are set before the window is resized, because layout() gives the drawer
    // a width only once isDrawerOpen() is true.
    drawer->setTabs(tabTitles, current);
    drawer->setView(view);
    drawer->setVisible(true);
    if (wasOpen)
        layout(0);
    else
        resizeWindowForDrawer(true, drawerWanted);
}

void PatcherFrameComponent::closeDrawer()
{
    if (!drawer)
        return;
    // Both are read first, because without its view the drawer counts as closed and its width as
    // 0.
    const bool wasOpen = isDrawerOpen();
    const int width = getDrawerWidth();
    drawer->setView(nullptr);
    drawer->setVisible(false);
    if (wasOpen)
        resizeWindowForDrawer(false, width);
    else
        layout(0);
}

juce::Viewport *PatcherFrameComponent::canvasViewport() const
{
    if (!patcherComponent)
        return nullptr;
    for (juce::Component *child : patcherComponent->getChildren())
        if (auto *v = dynamic_cast<juce::Viewport *>(child))
            return v;
    return nullptr;
}

// Makes room for the drawer in one of two ways: by widening the window or, if that is not free to
// grow, by letting the drawer take space from the canvas. resizeContentOnly remembers the choice,
// so that closing does not narrow a window that opening left alone.
void PatcherFrameComponent::resizeWindowForDrawer(bool opening, int width)
{
    cancelCurrentWindowAnimation();
    auto *window = dynamic_cast<juce::ResizableWindow *>(getTopLevelComponent());
    juce::Component *pc = canvasOrTabs();
    const bool windowed = window && window->isOnDesktop() && window->getContentComponent() == this && pc &&
                          !window->isFullScreen() && !isInKioskMode() && !window->isMinimised();
    juce::Viewport *viewport = canvasViewport();
    juce::Rectangle<int> wanted = getScreenBounds();
    if (!opening) {
        const bool contentOnly = resizeContentOnly || !windowed;
        resizeContentOnly = false;
        if (contentOnly) {
            layout(0);
            // The user did not scroll meanwhile: back where the canvas was.
            if (viewport && viewport->getViewPosition() == scrolledViewPosition)
                viewport->setViewPosition(savedViewPosition);
            return;
        }
        wanted.setWidth(std::max(0, wanted.getWidth() - width));
    } else {
        resizeContentOnly = !windowed;
        juce::Rectangle<int> area;
        if (windowed)
            if (const juce::Displays::Display *display =
                    juce::Desktop::getInstance().getDisplays().getDisplayForRect(window->getScreenBounds())) {
                area = display->userArea;
                if (juce::ComponentPeer *peer = window->getPeer())
                    area = peer->getFrameSize().subtractedFrom(area);
                area = window->getContentComponentBorder().subtractedFrom(area);
                // An opening drawer only grows the window to the right.
                const int room = area.getRight() - wanted.getRight() - k_drawerMargin;
                // room is what lies between the frame's right edge and that of the screen area,
                // less the margin. A frame ending at 1200 in an area ending at 1440 would, with a
                // margin of 10, have 230: a drawer of 300 is cut to 230, unless that is under
                // k_minRoomForDrawer, when it opens inside the window.
                if (width > room) {
                    if (room < k_minRoomForDrawer)
                        resizeContentOnly = true;
                    else
                        drawerWanted = width = room;
                }
            }
        if (resizeContentOnly) {
            // The scroll position before, and the one after the view has brought its selection
            // into sight, are both kept. On closing, a position still equal to the second lets the
            // first be put back. layout() runs in between, so that the view scrolls within the
            // narrowed canvas.
            if (viewport)
                savedViewPosition = viewport->getViewPosition();
            layout(0);
            t_atom now;
            atom_setlong(&now, 0);
            if (kivframe::understands(patcherView, gensym("scrollselectedobjectsintoview")))
                object_method_typed(patcherView, gensym("scrollselectedobjectsintoview"), 1, &now, nullptr);
            if (viewport)
                scrolledViewPosition = viewport->getViewPosition();
            return;
        }
        wanted.setWidth(wanted.getWidth() + width);
        if (!area.isEmpty())
            wanted.setWidth(std::min(wanted.getWidth(), area.getRight() - wanted.getX()));
    }
    const juce::Rectangle<int> to = window->getContentComponentBorder().addedTo(wanted);
    if (to == window->getScreenBounds()) {
        layout(0);
        return;
    }
    targetPatcherScreenBounds = pc->getScreenBounds();
    changedComponent = drawer.get();
    animatingWindow = true;
    layout(0);
    juce::Desktop::getInstance().getAnimator().animateComponent(window, to, 1.0f, 200, false, 1.0, 1.0);
}

// Runs for each step of a drag with done false, which only lays out. At the release done is true,
// and the width is also kept in drawerByHand for the next opening and sent to the view. It is
// clamped to the space between the side toolbars.
void PatcherFrameComponent::setDrawerWidthByHand(int wanted, bool done)
{
    if (!isDrawerOpen())
        return;
    const int available = std::max(0, getWidth() - toolbarExtent(2) - toolbarExtent(3));
    drawerWanted = clampDrawerWidth(wanted, available);
    if (done)
        drawerByHand = drawerWanted;
    layout(drawerWanted);
    // The view remembers it: its own width, or the one every window shares.
    if (done && kivframe::understands(patcherView, gensym("drawerwidthchanged")))
        object_method(patcherView, gensym("drawerwidthchanged"),
                      reinterpret_cast<void *>(long(drawerWanted)));
}

juce::Component *PatcherFrameComponent::getDrawerDivider() const
{
    return drawer ? &drawer->getDivider() : nullptr;
}

bool PatcherFrameComponent::isDrawerOpen() const
{
    // A drawer hidden by kiosk mode counts as closed, and so does one whose view has gone;
    // layout() then gives it no width.
    return drawer && drawer->isVisible() && drawer->getView();
}

juce::Component *PatcherFrameComponent::getDrawerComponent() const
{
    return isDrawerOpen() ? drawer->getView() : nullptr;
}

int PatcherFrameComponent::getDrawerWidth() const
{
    return isDrawerOpen() ? drawer->getWidth() : 0;
}

// ---------------------------------------------------------------- bounds and layout

int PatcherFrameComponent::toolbarExtent(int position) const
{
    // The space taken on that side: 0 for a toolbar that is not visible or not to be shown now,
    // and 0 in kiosk mode. During an animation that concerns it, a visible toolbar counts whole
    // even if it is going away, so that the window closes over it step by step. position is not
    // checked here and must be 0 to 3.
    const PatcherToolbarComponent *t = toolbars[size_t(position)].get();
    if (!t || !t->isVisible() || inKioskMode)
        return 0;
    const bool changing = animatingWindow && (animateAllToolbars || changedComponent == t);
    if (!changing && !t->shouldToolbarBeShowing())
        return 0;
    return t->isVertical() ? t->getWidth() : t->getHeight();
}

// Goes from the canvas's rectangle to the frame's; the next function goes back. A canvas of 400 by
// 300 at 0, 0 with 30 at the left, a top toolbar of 32, bars of 26 and 28 at the bottom gives -30,
// -58 and 430 by 386. The sums must match those in layout(), or a window fitted with them would
// change the canvas's size.
juce::Rectangle<int> PatcherFrameComponent::getBoundsForPatcherComponentBounds(juce::Rectangle<int> r) const
{
    const int left = r.getX() - toolbarExtent(2);
    const int top = r.getY() - toolbarExtent(1) - getHeightOfTopBarsThatCurrentlyConsumePatcherSpace();
    const int right = r.getRight() + toolbarExtent(3) + getDrawerWidth();
    const int bottom = r.getBottom() + toolbarExtent(0);
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

juce::Rectangle<int>
PatcherFrameComponent::getPatcherComponentBoundsForPatcherFrameComponentBounds(juce::Rectangle<int> r) const
{
    const int left = r.getX() + toolbarExtent(2);
    const int top = r.getY() + toolbarExtent(1) + getHeightOfTopBarsThatCurrentlyConsumePatcherSpace();
    const int right = std::max(left, r.getRight() - toolbarExtent(3) - getDrawerWidth());
    const int bottom = std::max(top, r.getBottom() - toolbarExtent(0));
    return {left, top, right - left, bottom - top};
}

juce::Rectangle<int> PatcherFrameComponent::getBoundsForPatcherAndVisibleBars() const
{
    const juce::Component *pc = canvasOrTabs();
    return getBoundsForPatcherComponentBounds(pc ? pc->getBounds() : juce::Rectangle<int>());
}

void PatcherFrameComponent::adjustPatcherRectForSave(t_rect *r) const
{
    if (!r)
        return;
    // The rectangle grows upwards by the bars' height, the bottom edge staying: y 100 and height
    // 300 with bars of 26 become 74 and 326.
    const int bars = getHeightOfTopBarsThatCurrentlyConsumePatcherSpace();
    r->y -= bars;
    r->height += bars;
}

void PatcherFrameComponent::layout(int)
{
    if (!focusContainer || !findBar)
        return;
    // In the desktop's kiosk mode the toolbars count nothing and the
    // drawer is out of sight (it comes back with the mode's end).
    if (const bool kiosk = isInKioskMode(); kiosk != inKioskMode) {
        inKioskMode = kiosk;
        if (drawer && kiosk && drawer->isVisible()) {
            drawerHiddenByKiosk = true;
            drawer->setVisible(false);
        } else if (drawer && !kiosk && drawerHiddenByKiosk) {
            drawerHiddenByKiosk = false;
            drawer->setVisible(drawer->getView() != nullptr);
        }
    }
    const int topH = toolbarExtent(1), leftW = toolbarExtent(2), rightW = toolbarExtent(3),
              bottomH = toolbarExtent(0);
    // The message bar's height has to be right before the bars' total is read, since it goes into
    // that.
    fitMessageBar();
    const int bars = getHeightOfTopBarsThatCurrentlyConsumePatcherSpace();
    focusContainer->setBounds(getLocalBounds());
    juce::Component *pc = canvasOrTabs();
    // An 800 by 600 frame with 32 at the top, 30 at the left, 28 at the bottom, bars of 26 and no
    // drawer gives the canvas 30, 58 and 770 by 514.
    const int x = leftW, y = topH + bars;
    const int w = std::max(0, getWidth() - leftW - rightW);
    const int h = std::max(0, getHeight() - topH - bars - bottomH);
    const int d = isDrawerOpen() ? clampDrawerWidth(drawerWanted, w) : 0;
    juce::Rectangle<int> pcBounds{x, y, w - d, h};
    // While the window animates the canvas keeps its size, and the frame's
    // content moves against the window so that it keeps its place on the
    // screen.
    const bool still = animatingWindow && pc;
    if (still)
        pcBounds.setSize(pc->getWidth(), pc->getHeight());
    if (pc)
        pc->setBounds(pcBounds);
    if (still) {
        // Measured with the container at its normal place. If the canvas would be at 112 on the
        // screen and belongs at 130, delta is -18 and the container moves 18 to the right, its
        // right edge staying on the frame's.
        const juce::Point<int> delta = pc->getScreenPosition() - targetPatcherScreenBounds.getPosition();
        focusContainer->setBounds(-delta.x, -delta.y, getWidth() + delta.x, getHeight() + delta.y);
    }
    if (drawer)
        drawer->setBounds(pcBounds.getRight(), y - bars, d, pcBounds.getHeight() + bars);
    PatcherToolbarComponent &bottomBar = *toolbars[0], &topBar = *toolbars[1], &leftBar = *toolbars[2],
                            &rightBar = *toolbars[3];
    const juce::Rectangle<int> box = focusContainer->getBounds();
    // A toolbar being pinned comes in from the window's edge as it grows.
    const auto arriving = [&](const PatcherToolbarComponent &t) {
        return still && changedComponent == &t && t.isPinned();
    };
    const int across = leftW + rightW + pcBounds.getWidth() + d;
    // An arriving toolbar is placed against the frame's edge, so the container's own shift is
    // taken out of its position again. Otherwise the toolbars sit on the edges of the canvas and
    // move with it.
    bottomBar.setBounds(0,
                        arriving(bottomBar) ? box.getHeight() - bottomBar.getHeight() : pcBounds.getBottom(),
                        across, bottomBar.getHeight());
    topBar.setBounds(0, arriving(topBar) ? -box.getY() : pcBounds.getY() - bars - topBar.getHeight(), across,
                     topBar.getHeight());
    // The side toolbars run between the top and bottom ones, which span
    // the whole width, so that no toolbar hides another's items.
    const int sideY = pcBounds.getY() - bars;
    const int sideH = bars + pcBounds.getHeight();
    leftBar.setBounds(arriving(leftBar) ? -box.getX() : pcBounds.getX() - leftBar.getWidth(), sideY,
                      leftBar.getWidth(), sideH);
    rightBar.setBounds(arriving(rightBar) ? box.getWidth() - rightBar.getWidth() : pcBounds.getRight() + d,
                       sideY, rightBar.getWidth(), sideH);
    // The order matters: each slot reads the bounds of the one before it.
    for (auto *c : {paletteBar.get(), findBar.get(), messageBarHolder.get()})
        c->reposition();
}

// The message bar takes the lines its message needs at the width it spans,
// between the side toolbars.
void PatcherFrameComponent::fitMessageBar()
{
    if (!messageBarHolder || !messageBar)
        return;
    const int width = std::max(0, getWidth() - toolbarExtent(2) - toolbarExtent(3) - getDrawerWidth());
    const int want = messageBar->heightFor(width);
    if (messageBarHolder->getHeight() != want)
        messageBarHolder->setSize(messageBarHolder->getWidth(), want);
}

void PatcherFrameComponent::resized()
{
    // The user resizing the window with the Command key held resizes the
    // drawer, the canvas keeping its width; a drawer that would be left
    // narrower than 50 pixels keeps its width instead.
    juce::Component *pc = canvasOrTabs();
    if (!animatingWindow && isDrawerOpen() && pc && laidOutWidth > 0 && getWidth() != laidOutWidth &&
        juce::ModifierKeys::getCurrentModifiersRealtime().isCommandDown()) {
        // The canvas still has its old width here, since layout() has not run, so what the window
        // gained falls to the drawer: a frame of 1100 with a canvas of 700 and no side toolbars
        // gives 400.
        const int wanted = getWidth() - toolbarExtent(2) - toolbarExtent(3) - pc->getWidth();
        if (wanted >= 50 || wanted >= drawer->getWidth()) {
            drawerWanted = drawerByHand = std::max(0, wanted);
            if (kivframe::understands(patcherView, gensym("drawerwidthchanged")))
                object_method(patcherView, gensym("drawerwidthchanged"),
                              reinterpret_cast<void *>(long(drawerWanted)));
        }
    }
    laidOutWidth = getWidth();
    layout(0);
    sizeClickScreen();
}

void PatcherFrameComponent::componentMovedOrResized(juce::Component &c, bool, bool wasResized)
{
    // During an animation the canvas is held at a size that need not match the frame, so nothing
    // is corrected then.
    if (!wasResized || animatingWindow || (&c != patcherComponent.getComponent() && &c != tabs.get()))
        return;
    // Only a size that differs from the one the frame gave: the frame's own
    // layout resizes the canvas too.
    const int bars = getHeightOfTopBarsThatCurrentlyConsumePatcherSpace();
    const juce::Rectangle<int> want{toolbarExtent(2), toolbarExtent(1) + bars,
                                    std::max(0, getWidth() - toolbarExtent(2) - toolbarExtent(3)) -
                                        getDrawerWidth(),
                                    std::max(0, getHeight() - toolbarExtent(1) - bars - toolbarExtent(0))};
    if (c.getBounds() != want)
        layout(0);
}

void PatcherFrameComponent::forEachFrameOf(t_object *patcher,
                                           const std::function<void(PatcherFrameComponent &)> &f)
{
    // The callback may open or close frames, so the loop goes over a copy. A frame deleted
    // meanwhile is known by its absence from s_frames, checked before its pointer is used.
    const std::vector<PatcherFrameComponent *> now = s_frames;
    for (PatcherFrameComponent *frame : now)
        if (std::find(s_frames.begin(), s_frames.end(), frame) != s_frames.end() &&
            frame->getPatcher() == patcher)
            f(*frame);
}

// ---------------------------------------------------------------- entry points

PatcherFrameComponent *patcherframe_attach(t_object *patcherView, juce::Component *canvas,
                                           juce::ResizableWindow *window)
{
    if (!window)
        return nullptr;
    auto *frame = new PatcherFrameComponent(patcherView, canvas);
    const juce::Rectangle<int> pc = canvas ? canvas->getBounds() : juce::Rectangle<int>(0, 0, 400, 300);
    frame->setSize(pc.getWidth(), pc.getHeight());
    // The canvas's bounds are widened by the toolbars and bars, so the window opens with the
    // canvas at the size it had. Without a canvas 400 by 300 is taken.
    frame->setBounds(frame->getBoundsForPatcherComponentBounds(pc.withPosition(0, 0)).withPosition(0, 0));
    // The window owns the frame from here on and takes its size from it; the pointer returned is
    // for use, not for deleting.
    window->setContentOwned(frame, true);
    frame->updateTabs();
    return frame;
}

// Makes a frame with no window to own it: the caller holds it and ends it with
// patcherframe_release(), which also clears the attribute set here.
PatcherFrameComponent *patcherframe_fordrawer(t_object *patcherView)
{
    juce::Component *canvas = patcherView ? kivframe::viewComponent(patcherView) : nullptr;
    if (!canvas)
        return nullptr;
    auto *frame = new PatcherFrameComponent(patcherView, canvas);
    const juce::Rectangle<int> pc = canvas->getBounds();
    frame->setBounds(frame->getBoundsForPatcherComponentBounds(pc.withPosition(0, 0)).withPosition(0, 0));
    object_attr_setobj(patcherView, gensym("patcherframe"), reinterpret_cast<t_object *>(frame));
    frame->updateTabs();
    return frame;
}

void patcherframe_release(PatcherFrameComponent *frame)
{
    if (!frame)
        return;
    t_object *view = frame->getPatcherView();
    // The attribute is cleared only if it still names this frame, since the view may have been
    // given another meanwhile, and before the deletion, so that the view is not left with a dead
    // pointer.
    if (view && object_attr_getobj(view, gensym("patcherframe")) == reinterpret_cast<t_object *>(frame))
        object_attr_setobj(view, gensym("patcherframe"), nullptr);
    delete frame;
}

void patcherframe_patchernotify(PatcherFrameComponent *frame, t_symbol *message)
{
    if (!frame || !message)
        return;
    if (message == gensym("obtrusiveerror"))
        frame->updateObtrusiveErrors();
    else if (message == gensym("tabschanged"))
        frame->updateTabs();
}

void patcherframe_fill_seams()
{
    // The browser views' play circle joins the same table at its own start-up.
    seam_table_join<t_patcher_frame_services>([](t_patcher_frame_services &t) {
        // A patcher can have several frames, so the entries take the patcher and reach each live
        // frame that shows it.
        t.update_obtrusiveerrors = [](t_object *patcher) {
            PatcherFrameComponent::forEachFrameOf(
                patcher, [](PatcherFrameComponent &f) { f.updateObtrusiveErrors(); });
        };
        t.tabschanged = [](t_object *patcher) {
            PatcherFrameComponent::forEachFrameOf(patcher, [](PatcherFrameComponent &f) { f.updateTabs(); });
        };
        t.receive_ui_initclass = receive_ui_initclass;
    });
    // Box editors show the completion pop-up of the editing aids.
    autocompletion_install();
}

/*
 * Shows a view's canvas in a floating rounded window that can sit beside a toolbar button, point
 * an arrow at it and follow the owner's window around. The "jpopupholder" object wraps the window:
 * its message functions and attribute setters check for a window and then act on that component.
 * Sizes start from the canvas: the window is the canvas plus getBorderSize(), and resized() takes
 * the same border off again. Creation builds the window, applies the attributes from a dictionary
 * and only then looks for a place beside the button. On showing, the place is found again, a
 * follower is attached to the owner's window, and the pop-up goes on the desktop, modal if it
 * dismisses itself.
 */
#include "patcher/view/JPopupHolderComponent.h"

#include "patcher/view/PatcherComponent.h"
#include "ui/windows/has_display.h"
#include "ui/windows/window_parenting.h"

#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"

#include <algorithm>
#include <cmath>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The signature is lost in the cast, so the compiler can't check that a handler's parameters match
// what its message passes. Compare them by hand when changing either.
template <class F> method meth(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

constexpr int k_margin = 15;

} // namespace

// ---------------------------------------------------------------- following a window

WindowFollower::WindowFollower(juce::Component *f, juce::Component *w, int e)
    : follower(f), followed(w), edges(e)
{
    if (!f || !w)
        return;
    w->addComponentListener(this);
    // The bits name the edge of the followed window that the follower keeps its distance from: 1
    // left, 2 right, 4 top, 8 bottom. Left wins over right and top over bottom when both are set.
    // With bit 2, a follower at x 500 beside a window whose right edge is at 400 gets the offset
    // 100; when that edge moves to 450, the follower goes to 550.
    if (edges & 1)
        offsetX = f->getX() - w->getX();
    else if (edges & 2)
        offsetX = f->getX() - w->getRight();
    if (edges & 4)
        offsetY = f->getY() - w->getY();
    else if (edges & 8)
        offsetY = f->getY() - w->getBottom();
}

WindowFollower::~WindowFollower()
{
    if (juce::Component *w = followed.getComponent())
        w->removeComponentListener(this);
}

// Only the position follows, never the size. The edges chosen here must be tested in the same
// order as in the constructor, or an offset from one edge would be added to another.
void WindowFollower::componentMovedOrResized(juce::Component &w, bool, bool)
{
    juce::Component *f = follower.getComponent();
    if (!f)
        return;
    const int x = (edges & 1) ? w.getX() : (edges & 2) ? w.getRight() : 0;
    const int y = (edges & 4) ? w.getY() : (edges & 8) ? w.getBottom() : 0;
    f->setTopLeftPosition(x + offsetX, y + offsetY);
}

void WindowFollower::componentBroughtToFront(juce::Component &)
{
    // The false keeps the keyboard focus with the window that was just raised.
    if (juce::Component *f = follower.getComponent())
        f->toFront(false);
}

void WindowFollower::componentVisibilityChanged(juce::Component &w)
{
    // isShowing() also takes the parents into account, so a window that is visible but inside a
    // hidden parent hides the follower too.
    if (juce::Component *f = follower.getComponent())
        f->setVisible(w.isShowing());
}

void WindowFollower::componentBeingDeleted(juce::Component &w)
{
    // After this the destructor finds no followed window and does not touch the dying component.
    w.removeComponentListener(this);
    followed = nullptr;
}

// ---------------------------------------------------------------- the pop-up

JPopupHolderComponent::JPopupHolderComponent(t_object *v) : view(v)
{
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    setOpaque(false);
    juce::Component *c = nullptr;
    // Both components come back through an out pointer that starts as null, so a view that leaves
    // it alone gives a pop-up without a canvas.
    object_method(view, sym("patchercomponent"), &c);
    setPatcherComponent(c);
    juce::Component *content = nullptr;
    object_method(view, sym("patchercontentcomponent"), &content);
    contentComponent = content;
    // Presses and drags on the content also reach mouseDown and mouseDrag here. The false leaves
    // out the content's nested children.
    if (content)
        content->addMouseListener(this, false);
}

// The content component can outlive this window, so the mouse listener has to come off here. The
// follower goes first, so that no move of the owner's window arrives during the teardown.
JPopupHolderComponent::~JPopupHolderComponent()
{
    if (isCurrentlyModal())
        exitModalState(0);
    follower.reset();
    if (juce::Component *content = contentComponent.getComponent())
        content->removeMouseListener(this);
    setPatcherComponent(nullptr);
    clickScreen.reset();
}

// Swaps the canvas and sizes the window around it. The canvas is only borrowed: it is added and
// removed as a child but not deleted here. Null just detaches the old one and leaves the size
// alone.
void JPopupHolderComponent::setPatcherComponent(juce::Component *c)
{
    if (juce::Component *old = canvas.getComponent())
        removeChildComponent(old);
    canvas = c;
    if (!c)
        return;
    addAndMakeVisible(c);
    // The canvas has just been added above the existing children, so the click screen must be
    // raised again to keep covering it.
    if (clickScreen)
        clickScreen->toFront(false);
    const juce::BorderSize<int> b = getBorderSize();
    setSize(c->getWidth() + b.getLeftAndRight(), c->getHeight() + b.getTopAndBottom());
}

// The space between the window's edge and the canvas: the rounded thickness on all sides, plus the
// arrow's length on the side it sticks out of (0 top, 1 left, 2 bottom, 3 right). A thickness of 2
// with an arrow of 10 on side 0 gives 12 at the top and 2 elsewhere.
juce::BorderSize<int> JPopupHolderComponent::getBorderSize() const
{
    const int t = juce::roundToInt(borderThickness);
    juce::BorderSize<int> b(t);
    if (drawArrow) {
        switch (arrowSide) {
        case 0:
            b.setTop(t + arrowSize);
            break;
        case 1:
            b.setLeft(t + arrowSize);
            break;
        case 2:
            b.setBottom(t + arrowSize);
            break;
        case 3:
            b.setRight(t + arrowSize);
            break;
        default:
            break;
        }
    }
    return b;
}

// Takes the rectangle the canvas should fill on the screen and grows it by the border. With a
// plain border of 2, a canvas of 300 by 200 at (100, 100) makes a window of 304 by 204 at (98,
// 98), and resized() then finds the canvas size again.
void JPopupHolderComponent::setPatcherComponentBounds(const juce::Rectangle<int> &r)
{
    const juce::BorderSize<int> b = getBorderSize();
    setBounds(r.getX() - b.getLeft(), r.getY() - b.getTop(), r.getWidth() + b.getLeftAndRight(),
              r.getHeight() + b.getTopAndBottom());
}

void JPopupHolderComponent::resized()
{
    const juce::Rectangle<int> inner = getBorderSize().subtractedFrom(getLocalBounds());
    if (auto *pc = dynamic_cast<PatcherComponent *>(canvas.getComponent())) {
        // The content stays where it was scrolled to.
        const juce::Point<int> at = pc->getViewport()->juce::Viewport::getViewPosition();
        pc->setBounds(inner);
        pc->getViewport()->juce::Viewport::setViewPosition(at);
    } else if (juce::Component *c = canvas.getComponent()) {
        c->setBounds(inner);
    }
    if (clickScreen)
        clickScreen->setBounds(inner);
    shapeWindow();
}

// The arrow points at a place on the screen: it moves within the window.
void JPopupHolderComponent::moved()
{
    if (drawArrow)
        shapeWindow();
}

void JPopupHolderComponent::setBorderThickness(float t)
{
    if (t == borderThickness)
        return;
    // Every edge moves out by the difference, so the content stays put.
    const int d = int(t - borderThickness);
    borderThickness = t;
    setBounds(getBounds().expanded(d));
    // setBounds() lays out again only when the size changes. A step smaller than one pixel makes d
    // 0, yet it can change the rounded border, so the layout is redone in any case.
    resized();
    repaint();
}

// The button's screen rectangle as told by the owner view, which is asked only if it is still
// valid and has the method. Otherwise the result is an empty rectangle with bar code 0, which
// adjustBoundsToKeepOnScreen takes as no button.
juce::Rectangle<int> JPopupHolderComponent::toolbarButtonBounds(long *bar) const
{
    t_rect r{};
    long code = 0;
    if (ownerView && !object_isnogood(ownerView) && toolbarCmd &&
        zgetfn(ownerView, sym("gettoolbaritemscreenboundsandbar")))
        object_method(ownerView, sym("gettoolbaritemscreenboundsandbar"), toolbarCmd, &r, &code);
    if (bar)
        *bar = code;
    return juce::Rectangle<double>(r.x, r.y, r.width, r.height).toNearestInt();
}

// Chooses the side of the button, the place along the bar, the arrow's side and its tip, all in
// screen coordinates. Without a toolbar command the pop-up stays where it is.
void JPopupHolderComponent::positionNearToolbarButton()
{
    if (!toolbarCmd || !*toolbarCmd->name)
        return;
    t_rect o{};
    if (ownerView && !object_isnogood(ownerView))
        patcherview_get_rect(ownerView, &o);
    long code = 0;
    const juce::Rectangle<int> btn = toolbarButtonBounds(&code);
    int w = getWidth(), h = getHeight();
    if (drawArrow) {
        w = std::max(0, w + 2 * arrowSize);
        h = std::max(0, h + 2 * arrowSize);
    }
    // Along the bar: centred on a narrow button, else from the owner's
    // centre and kept within the margin of the button.
    auto along = [&](int size, int bstart, int bsize, double ostart, double osize) {
        // A button longer than half the pop-up gets it centred: size 100 and a button of 60 at 200
        // give 200 + 30 - 50 = 180.
        if (2 * bsize > size)
            return bstart + bsize / 2 - size / 2;
        // A shorter button starts from the owner's centre, and the pop-up is then shifted just
        // enough to span the button and the margin. With size 300, an owner from 0 to 1000 and a
        // button of 20, the start is 350. A button at 500 leaves it there; one at 100 pulls it
        // back to 85; one at 900 pushes it on to 935 - 300 = 635.
        int v = int(ostart + (osize - size) * 0.5);
        v = std::min(v, bstart - k_margin);
        if (v + size < bstart + bsize + k_margin)
            v = bstart + bsize + k_margin - size;
        return v;
    };
    int x = 0, y = 0;
    // Codes 0 and 1 put the pop-up below or above the button, 2 and the rest to its left or right.
    // positionInsideToolbar swaps the two sides of a pair: code 0 is normally below and code 1
    // above, and with the flag it is the other way round.
    if (code == 0 || code == 1) {
        const bool below = (code == 0 && !positionInsideToolbar) || (code == 1 && positionInsideToolbar);
        if (below) {
            y = btn.getBottom() + toolbarOffset;
            arrowSide = 0;
            arrowTip.y = btn.getBottom();
        } else {
            y = btn.getY() - h - toolbarOffset;
            arrowSide = 2;
            arrowTip.y = btn.getY();
        }
        x = along(w, btn.getX(), btn.getWidth(), o.x, o.width);
        // The tip stays at the middle of the button even where the pop-up was shifted along the
        // bar, so the arrow need not be at the window's centre.
        arrowTip.x = btn.getX() + btn.getWidth() / 2;
    } else {
        const bool left = (code == 2 && !positionInsideToolbar) || (code == 3 && positionInsideToolbar);
        if (left) {
            x = btn.getX() - w - toolbarOffset;
            arrowSide = 3;
            arrowTip.x = btn.getX();
        } else {
            x = btn.getRight() + toolbarOffset;
            arrowSide = 1;
            arrowTip.x = btn.getRight();
        }
        y = along(h, btn.getY(), btn.getHeight(), o.y, o.height);
        arrowTip.y = btn.getY() + btn.getHeight() / 2;
    }
    // Along the bar the arrow's allowance is taken off again, half of it as a shift. A width of
    // 300 with an arrow of 10 was placed as 320; it goes back to 300 and x moves by 10, so the
    // centre stays the same.
    if (drawArrow) {
        if (arrowSide == 1 || arrowSide == 3) {
            h = std::max(0, h - 2 * arrowSize);
            y += arrowSize;
        } else {
            w = std::max(0, w - 2 * arrowSize);
            x += arrowSize;
        }
    }
    setBounds(x, y, w, h);
}

void JPopupHolderComponent::adjustBoundsToKeepOnScreen()
{
    // Asking for the displays needs a running message manager and a real display.
    if (!juce::MessageManager::getInstanceWithoutCreating() || !kiv::canShowWindows())
        return;
    const juce::Displays::Display *d =
        juce::Desktop::getInstance().getDisplays().getDisplayForPoint(getBounds().getCentre());
    if (!d)
        return;
    const juce::Rectangle<int> area = d->userArea;
    // A window is moved only when it is almost entirely off the screen, so one that the user has
    // left partly outside stays there. On an area 1000 wide, a 200 wide window at x 950 shrinks to
    // 970..1130 and still touches it; at x 990 it starts at 1010, misses, and is moved to 800.
    juce::Rectangle<int> inner = getBounds().reduced(20);
    inner.setSize(std::max(0, inner.getWidth()), std::max(0, inner.getHeight()));
    if (area.intersects(inner))
        return;
    juce::Rectangle<int> b = getBounds();
    if (b.getBottom() > area.getBottom())
        b.setY(area.getBottom() - b.getHeight());
    // The top and left limits come after the bottom and right ones, so a window larger than the
    // area keeps its top left corner in view.
    b.setY(std::max(b.getY(), area.getY()));
    if (b.getRight() > area.getRight())
        b.setX(area.getRight() - b.getWidth());
    b.setX(std::max(b.getX(), area.getX()));
    const juce::Rectangle<int> btn = toolbarButtonBounds(nullptr);
    // Moving back onto the screen can cover the button, so the window then steps aside: to the
    // right if it fits there, else to the left.
    if (!btn.isEmpty() && b.intersects(btn)) {
        if (btn.getRight() + 5 + b.getWidth() <= area.getRight())
            b.setX(btn.getRight() + 5);
        else
            b.setX(btn.getX() - b.getWidth() - 5);
    }
    setBounds(b);
}

// The one pixel strip that the show animation starts from and the hide animation ends at: 0 left
// edge, 1 top, 2 right, 3 bottom. Other values give the full bounds, so the size does not change
// during the animation.
juce::Rectangle<int> JPopupHolderComponent::collapsed() const
{
    const juce::Rectangle<int> b = getBounds();
    switch (animationGrowPos) {
    case 0:
        return b.withWidth(1);
    case 1:
        return b.withHeight(1);
    case 2:
        return b.withLeft(b.getRight() - 1);
    case 3:
        return b.withTop(b.getBottom() - 1);
    default:
        return b;
    }
}

void JPopupHolderComponent::vis(bool asModal)
{
    addWindowFollower();
    adjustBoundsToKeepOnScreen();
    if (animationTime > 0) {
        // The final bounds must be read before the window is collapsed, as they are the
        // animation's target.
        const juce::Rectangle<int> full = getBounds();
        setBounds(collapsed());
        setVisible(true);
        juce::Desktop::getInstance().getAnimator().animateComponent(this, full, 1.0f, animationTime, false,
                                                                    3.0, 0.0);
    } else {
        setVisible(true);
    }
    // Shaping and tying the window to its parent come after addToDesktop because shapeWindow()
    // returns at once for a window that is not on the desktop.
    if (kiv::canShowWindows()) {
        addToDesktop(ignoreKeyPresses ? juce::ComponentPeer::windowIgnoresKeyPresses : 0);
        shapeWindow();
    }
    if (follower)
        if (juce::Component *w = follower->getFollowed())
            AssociateWithParent(this, w);
    modal = asModal;
    // Takes the focus, has no callback, and the false keeps JUCE from deleting the component when
    // the modal state ends: the window object owns it.
    if (modal)
        enterModalState(true, nullptr, false);
}

void JPopupHolderComponent::invis()
{
    if (view)
        patcherview_set_visible(view, 0);
    // A hidden pop-up must not follow, since the follower would show it again when its window's
    // visibility changes. The next vis() makes a new one.
    if (follower && follower->getFollowed())
        follower.reset();
    DisassociateFromParent(this);
    if (animationTime > 0 && isVisible())
        juce::Desktop::getInstance().getAnimator().animateComponent(this, collapsed(), 1.0f, animationTime,
                                                                    true, 3.0, 0.0);
    setVisible(false);
    DisassociateFromParent(this);
    if (isOnDesktop())
        removeFromDesktop();
}

// JUCE calls this when the user clicks outside a modal component, which is what makes an
// autodismiss pop-up close. It goes straight to invis() here, so popup_invis does not run and the
// patcher's stored rectangle is not updated.
void JPopupHolderComponent::inputAttemptWhenModal()
{
    if (!modal)
        return;
    closing = true;
    exitModalState(0);
    invis();
    closing = false;
}

void JPopupHolderComponent::addWindowFollower()
{
    if (!ownerView || object_isnogood(ownerView) || !followOwnerView)
        return;
    // The owner may be embedded deep in a window, but what moves on the screen is the top-level
    // component, so that one is followed.
    auto *c = static_cast<juce::Component *>(object_method(ownerView, sym("getcomponent")));
    if (juce::Component *top = c ? c->getTopLevelComponent() : nullptr)
        followComponent(top);
}

void JPopupHolderComponent::followComponent(juce::Component *window)
{
    // Keeps the existing follower, and with it the distances measured when it was made. A new one
    // measures from where both windows are now, and replacing the old one unregisters it.
    if (follower && follower->getFollowed() == window)
        return;
    follower = std::make_unique<WindowFollower>(this, window, followEdges);
}

// The screen is made the first time blocking is wanted and is then kept. Turning blocking off only
// lets the mouse through it to the canvas.
void JPopupHolderComponent::setupClickScreenComponent()
{
    if (!clickScreen && clickScreenShouldBlockMouse) {
        clickScreen = std::make_unique<juce::Component>();
        addAndMakeVisible(*clickScreen);
        clickScreen->addMouseListener(this, false);
    }
    if (clickScreen)
        clickScreen->setInterceptsMouseClicks(clickScreenShouldBlockMouse, false);
    // A new screen has no size yet; the layout gives it the canvas's rectangle.
    resized();
}

// Reached from the window's own border, the content and the click screen. Raising the followed
// window also raises the pop-up again through componentBroughtToFront, so the pop-up does not end
// up behind it.
void JPopupHolderComponent::mouseDown(const juce::MouseEvent &)
{
    if (follower)
        if (juce::Component *w = follower->getFollowed())
            w->toFront(true);
    dragStart = getPosition();
}

void JPopupHolderComponent::mouseDrag(const juce::MouseEvent &e)
{
    if (canDragBackground)
        setTopLeftPosition(dragStart + e.getOffsetFromDragStart());
}

juce::Colour JPopupHolderComponent::backgroundColour() const
{
    t_object *p = view ? patcherview_get_patcher(view) : nullptr;
    t_jrgba c{};
    if (p && jpatcher_get_bgcolor(p, &c) == 0)
        return juce::Colour::fromFloatRGBA(float(c.red), float(c.green), float(c.blue), float(c.alpha));
    return juce::Colours::black.withAlpha(0.5f);
}

// The outline runs clockwise around the canvas, not the window, which leaves the border space free
// for the arrow. Each side adds its arrow in the direction of travel: the top goes left to right
// and starts at tip.x - a, the bottom goes back and starts at tip.x + a. The opposite order would
// make the outline cross itself. A canvas of one pixel or less gives an empty path.
juce::Path JPopupHolderComponent::setupBorderPath() const
{
    juce::Path p;
    juce::Component *c = canvas.getComponent();
    const juce::Rectangle<float> b = c ? c->getBounds().toFloat() : getLocalBounds().toFloat();
    const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    if (w <= 1 || h <= 1)
        return p;
    const float r = borderCornerSize, a = float(arrowSize) / 2;
    // The tip is kept in screen coordinates and must be converted on each call, as the window may
    // have moved since.
    const juce::Point<float> tip = getLocalPoint(nullptr, arrowTip).toFloat();
    const float pi = juce::MathConstants<float>::pi;
    p.startNewSubPath(x + r, y);
    if (arrowSide == 0) {
        p.lineTo(tip.x - a, y);
        p.lineTo(tip);
        p.lineTo(tip.x + a, y);
    }
    p.lineTo(x + w - r, y);
    if (r > 0)
        p.addArc(x + w - 2 * r, y, 2 * r, 2 * r, 0, pi / 2);
    if (arrowSide == 3) {
        p.lineTo(x + w, tip.y - a);
        p.lineTo(tip);
        p.lineTo(x + w, tip.y + a);
    }
    p.lineTo(x + w, y + h - r);
    if (r > 0)
        p.addArc(x + w - 2 * r, y + h - 2 * r, 2 * r, 2 * r, pi / 2, pi);
    if (arrowSide == 2) {
        p.lineTo(tip.x + a, y + h);
        p.lineTo(tip);
        p.lineTo(tip.x - a, y + h);
    }
    p.lineTo(x + r, y + h);
    if (r > 0)
        p.addArc(x, y + h - 2 * r, 2 * r, 2 * r, pi, 3 * pi / 2);
    if (arrowSide == 1) {
        p.lineTo(x, tip.y + a);
        p.lineTo(tip);
        p.lineTo(x, tip.y - a);
    }
    p.lineTo(x, y + r);
    if (r > 0)
        p.addArc(x, y, 2 * r, 2 * r, 3 * pi / 2, 6.2331853f);
    p.closeSubPath();
    return p;
}

// Around the rounded panel and its arrow the window is transparent, which
// only a compositing display shows as such: elsewhere it is cut to them.
void JPopupHolderComponent::shapeWindow()
{
    if (!isOnDesktop())
        return;
    if (drawArrow) {
        // The same test as in paint(), so the width passed on is 0 whenever no outline is drawn.
        const bool outlined = borderThickness > 0 && borderColour.getAlpha() != 0;
        ShapeWindowWithoutCompositor(this, setupBorderPath(), outlined ? borderThickness : 0.0f);
        return;
    }
    if (borderCornerSize <= 0)
        return;
    juce::Path panel;
    panel.addRoundedRectangle(getLocalBounds().toFloat(), borderCornerSize);
    ShapeWindowWithoutCompositor(this, panel, 0.0f);
}

void JPopupHolderComponent::paint(juce::Graphics &g)
{
    const juce::Colour bg = backgroundColour();
    const float t = borderThickness;
    if (drawArrow) {
        const juce::Path p = setupBorderPath();
        if (bg.getAlpha() != 0) {
            g.setColour(bg);
            g.fillPath(p);
        }
        if (t > 0 && borderColour.getAlpha() != 0) {
            g.setColour(borderColour);
            g.strokePath(p, juce::PathStrokeType(t));
        }
        return;
    }
    if (bg.getAlpha() != 0) {
        g.setColour(bg);
        g.fillRoundedRectangle(getLocalBounds().toFloat(), borderCornerSize);
    }
    if (t > 0 && borderColour.getAlpha() != 0) {
        g.setColour(borderColour);
        // The stroke is centred on its rectangle, so the inset by half the thickness keeps all of
        // it inside the window: with 4 the rectangle starts at (2, 2) and is 4 smaller each way.
        g.drawRoundedRectangle(t / 2, t / 2, float(getWidth()) - t, float(getHeight()) - t, borderCornerSize,
                               t);
    }
}

// ---------------------------------------------------------------- the window object

namespace
{

// The object header must stay the first field, because win() and the class functions reinterpret a
// t_object pointer as this struct. The window is owned and deleted in popup_free; the view is
// borrowed.
struct t_jpopupholder {
    t_object ob;
    t_object *view;
    JPopupHolderComponent *window;
    char autodismiss;
};

t_kivclass *s_class = nullptr;

JPopupHolderComponent *win(t_object *x)
{
    return reinterpret_cast<t_jpopupholder *>(x)->window;
}

// The first argument must be the view, and the ones after it can hold a dictionary of attributes.
// Anything else in first place gives no object.
void *popup_new(t_symbol *, long argc, t_atom *argv)
{
    if (argc < 1 || !argv || atom_gettype(argv) != A_OBJ || !atom_getobj(argv))
        return nullptr;
    auto *x = static_cast<t_jpopupholder *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->view = static_cast<t_object *>(atom_getobj(argv));
    x->autodismiss = 0;
    x->window = new JPopupHolderComponent(x->view);
    t_rect r{};
    if (patcherview_get_rect(x->view, &r) == 0 && r.width > 0 && r.height > 0)
        x->window->setPatcherComponentBounds(
            juce::Rectangle<double>(r.x, r.y, r.width, r.height).toNearestInt());
    // The window has to exist by now, because the attribute setters act on it and fail without it.
    // Placing comes afterwards, since it needs the owner, the command and the arrow settings from
    // here.
    if (t_dictionary *d = object_dictionaryarg(argc - 1, argv + 1))
        attr_dictionary_process(&x->ob, d);
    x->window->positionNearToolbarButton();
    return x;
}

void popup_free(t_jpopupholder *x)
{
    if (x->window)
        x->window->setPatcherComponent(nullptr);
    delete x->window;
    x->window = nullptr;
}

void popup_vis(t_jpopupholder *x)
{
    if (!x->window)
        return;
    // The view places its window at the patcher's rectangle on its first
    // showing; a pop-up of a button goes back beside the button.
    x->window->positionNearToolbarButton();
    x->window->vis(x->autodismiss != 0);
}

void popup_invis(t_jpopupholder *x)
{
    if (!x->window)
        return;
    if (t_object *p = patcherview_get_patcher(x->view)) {
        // What is stored is the whole window with its border, read before it is hidden.
        const juce::Rectangle<int> b = x->window->getBounds();
        const t_rect r{double(b.getX()), double(b.getY()), double(b.getWidth()), double(b.getHeight())};
        jpatcher_set_defrect(p, &r);
    }
    x->window->invis();
}

// The answer is in the window's coordinates: with a border of 2 and no arrow, x and y are 2.
// popup_setrect, in contrast, takes a place on the screen. Without a canvas r is left as it was.
void popup_getrect(t_jpopupholder *x, t_rect *r)
{
    juce::Component *c = x->window ? x->window->getCanvas() : nullptr;
    if (!r || !c)
        return;
    *r = t_rect{double(c->getX()), double(c->getY()), double(c->getWidth()), double(c->getHeight())};
}

void popup_setrect(t_jpopupholder *x, t_rect *r)
{
    if (!x->window || !r)
        return;
    // Rounds outwards so that the canvas is never smaller than asked: x 10.4 with width 20.2
    // becomes 10 to 31, a width of 21.
    const int x0 = int(std::floor(r->x)), y0 = int(std::floor(r->y));
    const int x1 = int(std::ceil(r->x + r->width)), y1 = int(std::ceil(r->y + r->height));
    x->window->setPatcherComponentBounds({x0, y0, x1 - x0, y1 - y0});
}

// Dropping the follower before the view moves the window makes popup_didsetwindowrect measure the
// distances afresh. If it were kept, followComponent would find the same window and hold on to the
// old distances.
void popup_willsetwindowrect(t_jpopupholder *x)
{
    if (x->window && x->window->follower && x->window->follower->getFollowed())
        x->window->follower.reset();
}

void popup_didsetwindowrect(t_jpopupholder *x)
{
    if (x->window)
        x->window->addWindowFollower();
}

void popup_null(t_jpopupholder *, void **out)
{
    if (out)
        *out = nullptr;
}

void popup_getcomponentpeer(t_jpopupholder *x, juce::ComponentPeer **out)
{
    if (out)
        *out = x->window ? x->window->getPeer() : nullptr;
}

long popup_one(t_jpopupholder *)
{
    return 1;
}

void popup_helpok(t_jpopupholder *, long *out)
{
    if (out)
        *out = 0;
}

void popup_nothing(t_jpopupholder *) {}

void *popup_getcomponent(t_jpopupholder *x)
{
    return x->window;
}

// ---------------------------------------------------------------- attributes

t_kiv_err answer(long *argc, t_atom **argv, long n)
{
    char alloc = 0;
    // Gives 0 once there is room for n atoms and an error otherwise; the getters test it as a
    // failure flag.
    return (argc && argv && atom_alloc_array(n, argc, argv, &alloc) == 0) ? 0 : -4;
}

// The field is a template argument, so each attribute gets a plain function of its own that can be
// registered as a method.
template <bool JPopupHolderComponent::*F>
t_kiv_err bool_get(t_object *x, t_object *, long *argc, t_atom **argv)
{
    if (!win(x) || answer(argc, argv, 1))
        return -1;
    atom_setlong(*argv, win(x)->*F ? 1 : 0);
    *argc = 1;
    return 0;
}

template <bool JPopupHolderComponent::*F> t_kiv_err bool_set(t_object *x, t_object *, long argc, t_atom *argv)
{
    if (!win(x) || argc < 1 || !argv)
        return -1;
    win(x)->*F = atom_getlong(argv) != 0;
    // Only the picture is refreshed. A flag that changes the border, such as drawArrow, acts on
    // the layout at the next resize.
    win(x)->repaint();
    return 0;
}

template <int JPopupHolderComponent::*F> t_kiv_err int_get(t_object *x, t_object *, long *argc, t_atom **argv)
{
    if (!win(x) || answer(argc, argv, 1))
        return -1;
    atom_setfloat(*argv, win(x)->*F);
    *argc = 1;
    return 0;
}

template <int JPopupHolderComponent::*F> t_kiv_err int_set(t_object *x, t_object *, long argc, t_atom *argv)
{
    if (!win(x) || argc < 1 || !argv)
        return -1;
    // Whole numbers travel as floats, and the fraction is cut off: 7.9 is stored as 7.
    win(x)->*F = int(atom_getfloat(argv));
    win(x)->repaint();
    return 0;
}

t_kiv_err ownerview_get(t_object *x, t_object *, long *argc, t_atom **argv)
{
    if (!win(x) || answer(argc, argv, 1))
        return -1;
    atom_setobj(*argv, win(x)->ownerView);
    *argc = 1;
    return 0;
}

t_kiv_err ownerview_set(t_object *x, t_object *, long argc, t_atom *argv)
{
    if (!win(x) || argc < 1 || !argv || atom_gettype(argv) != A_OBJ)
        return -1;
    // Only the pointer is kept, so the owner may be gone later. The methods that send it messages
    // test it with object_isnogood first.
    win(x)->ownerView = static_cast<t_object *>(atom_getobj(argv));
    return 0;
}

t_kiv_err toolbarcmd_get(t_object *x, t_object *, long *argc, t_atom **argv)
{
    if (!win(x) || answer(argc, argv, 1))
        return -1;
    atom_setsym(*argv, win(x)->toolbarCmd ? win(x)->toolbarCmd : sym(""));
    *argc = 1;
    return 0;
}

t_kiv_err toolbarcmd_set(t_object *x, t_object *, long argc, t_atom *argv)
{
    if (!win(x) || argc < 1 || !argv)
        return -1;
    win(x)->toolbarCmd = atom_getsym(argv);
    return 0;
}

t_kiv_err clickscreen_set(t_object *x, t_object *, long argc, t_atom *argv)
{
    if (!win(x) || argc < 1 || !argv)
        return -1;
    win(x)->clickScreenShouldBlockMouse = atom_getlong(argv) != 0;
    // Turning blocking off when there is no screen yet does nothing, so no screen is made just to
    // be ignored.
    if (win(x)->clickScreenShouldBlockMouse || win(x)->getClickScreen())
        win(x)->setupClickScreenComponent();
    return 0;
}

t_kiv_err float_get(t_object *x, float v, long *argc, t_atom **argv)
{
    if (!win(x) || answer(argc, argv, 1))
        return -1;
    atom_setfloat(*argv, v);
    *argc = 1;
    return 0;
}

t_kiv_err thickness_get(t_object *x, t_object *, long *argc, t_atom **argv)
{
    // float_get takes the value itself, so the window must be tested before it is read. The 0 is
    // never answered, as float_get then fails.
    return float_get(x, win(x) ? win(x)->borderThickness : 0, argc, argv);
}

t_kiv_err thickness_set(t_object *x, t_object *, long argc, t_atom *argv)
{
    if (!win(x) || argc < 1 || !argv)
        return -1;
    // Not a plain store: the window's edges have to move with the thickness.
    win(x)->setBorderThickness(float(atom_getfloat(argv)));
    return 0;
}

t_kiv_err corner_get(t_object *x, t_object *, long *argc, t_atom **argv)
{
    return float_get(x, win(x) ? win(x)->borderCornerSize : 0, argc, argv);
}

t_kiv_err corner_set(t_object *x, t_object *, long argc, t_atom *argv)
{
    if (!win(x) || argc < 1 || !argv)
        return -1;
    win(x)->borderCornerSize = float(atom_getfloat(argv));
    win(x)->repaint();
    return 0;
}

t_kiv_err colour_get(t_object *x, t_object *, long *argc, t_atom **argv)
{
    if (!win(x) || answer(argc, argv, 4))
        return -1;
    const juce::Colour c = win(x)->borderColour;
    atom_setfloat(*argv, c.getFloatRed());
    atom_setfloat(*argv + 1, c.getFloatGreen());
    atom_setfloat(*argv + 2, c.getFloatBlue());
    atom_setfloat(*argv + 3, c.getFloatAlpha());
    *argc = 4;
    return 0;
}

t_kiv_err colour_set(t_object *x, t_object *, long argc, t_atom *argv)
{
    // Needs red, green, blue and alpha together; a shorter list is refused and leaves the colour
    // as it was.
    if (!win(x) || argc < 4 || !argv)
        return -1;
    win(x)->borderColour =
        juce::Colour::fromFloatRGBA(float(atom_getfloat(argv)), float(atom_getfloat(argv + 1)),
                                    float(atom_getfloat(argv + 2)), float(atom_getfloat(argv + 3)));
    win(x)->repaint();
    return 0;
}

t_kiv_err followedges_set(t_object *x, t_object *, long argc, t_atom *argv)
{
    if (!win(x) || argc < 1 || !argv)
        return -1;
    win(x)->followEdges = int(atom_getlong(argv));
    // Passed on at once to a live follower, while the stored value serves the ones made later.
    if (win(x)->follower)
        win(x)->follower->setEdges(win(x)->followEdges);
    return 0;
}

void add(t_kivclass *c, const char *name, const char *type, method get, method set)
{
    class_addattr(c, attribute_new(name, sym(type), 0, get, set));
}

} // namespace

void jpopupholder_initclass()
{
    if (s_class)
        return;
    t_kivclass *c = class_new("jpopupholder", meth(popup_new), meth(popup_free), long(sizeof(t_jpopupholder)),
                              nullptr, A_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, meth(popup_vis), "vis", 0);
    class_addmethod(c, meth(popup_invis), "invis", 0);
    class_addmethod(c, meth(popup_getrect), "getrect", A_CANT, 0);
    class_addmethod(c, meth(popup_setrect), "setrect", A_CANT, 0);
    class_addmethod(c, meth(popup_willsetwindowrect), "willsetwindowrect", A_CANT, 0);
    class_addmethod(c, meth(popup_didsetwindowrect), "didsetwindowrect", A_CANT, 0);
    class_addmethod(c, meth(popup_null), "getdefaultfocuscomponent", A_CANT, 0);
    class_addmethod(c, meth(popup_getcomponentpeer), "getcomponentpeer", A_CANT, 0);
    class_addmethod(c, meth(popup_one), "paintsbackground", A_CANT, 0);
    class_addmethod(c, meth(popup_helpok), "helpok", A_CANT, 0);
    class_addmethod(c, meth(popup_nothing), "notify", A_CANT, 0);
    class_addmethod(c, meth(popup_nothing), "settitle", A_GIMME, 0);
    class_addmethod(c, meth(popup_nothing), "retain", 0);
    class_addmethod(c, meth(popup_nothing), "release", 0);
    class_addmethod(c, meth(popup_getcomponent), "getcomponent", A_CANT, 0);

    add(c, "ownerview", "object", meth(ownerview_get), meth(ownerview_set));
    add(c, "toolbarcmd", "symbol", meth(toolbarcmd_get), meth(toolbarcmd_set));
    // This flag lies in the object and not in the window, so it is registered by its offset and
    // needs no getter or setter. popup_vis reads it at each showing, so a change counts from the
    // next one.
    class_addattr(c, attr_offset_new("autodismiss", sym("char"), 0, nullptr, nullptr,
                                     long(offsetof(t_jpopupholder, autodismiss))));
    using P = JPopupHolderComponent;
    add(c, "followownerview", "char", meth(bool_get<&P::followOwnerView>),
        meth(bool_set<&P::followOwnerView>));
    add(c, "ignorekeypresses", "char", meth(bool_get<&P::ignoreKeyPresses>),
        meth(bool_set<&P::ignoreKeyPresses>));
    add(c, "positioninsidetoolbar", "char", meth(bool_get<&P::positionInsideToolbar>),
        meth(bool_set<&P::positionInsideToolbar>));
    add(c, "drawarrow", "char", meth(bool_get<&P::drawArrow>), meth(bool_set<&P::drawArrow>));
    add(c, "candragbackground", "char", meth(bool_get<&P::canDragBackground>),
        meth(bool_set<&P::canDragBackground>));
    add(c, "clickscreenshouldblockmouse", "char", meth(bool_get<&P::clickScreenShouldBlockMouse>),
        meth(clickscreen_set));
    add(c, "borderthickness", "float32", meth(thickness_get), meth(thickness_set));
    add(c, "bordercornersize", "float32", meth(corner_get), meth(corner_set));
    add(c, "bordercolor", "float32", meth(colour_get), meth(colour_set));
    add(c, "toolbaroffset", "float32", meth(int_get<&P::toolbarOffset>), meth(int_set<&P::toolbarOffset>));
    add(c, "animationtime", "float32", meth(int_get<&P::animationTime>), meth(int_set<&P::animationTime>));
    add(c, "animationgrowpos", "char", meth(int_get<&P::animationGrowPos>),
        meth(int_set<&P::animationGrowPos>));
    add(c, "followedges", "char", meth(int_get<&P::followEdges>), meth(followedges_set));
    class_register(sym("nobox"), c);
    // Set last, so a failed class_new leaves it null and a later call can try again.
    s_class = c;
}

/*
 * Shows a patcher view in a floating modal window where a handler object decides what the mouse
 * and keys do. The window holds the view's canvas as content it does not own, and a transparent
 * click screen laid over that canvas catches the events. The screen finds the box under the
 * pointer, asks the handler about it, and then highlights the box, passes the event on to it or
 * closes the view. A small button with a count may sit on the highlighted box. The
 * "jpatcherholder" class at the end wraps the window as an object driven by messages.
 */
#include "patcher/view/JPatcherHolderComponent.h"

#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/patcherview.h"
#include "ui/dataview/canvas_clue.h"
#include "ui/windows/has_display.h"
#include "ui/windows/keyboard.h"

#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

template <class F> method meth(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// The order matters: null and dead objects are ruled out before the method lookup touches the
// object.
bool understands(t_object *o, const char *msg)
{
    return o && !object_isnogood(o) && zgetfn(o, sym(msg));
}

void showtarget(t_object *o)
{
    if (understands(o, "showtarget"))
        object_method(o, sym("showtarget"));
}

juce::Font caption_font()
{
    return juce::Font("Arial", 14.0f, juce::Font::bold);
}

juce::Colour colour_of(const t_jrgba &c)
{
    return juce::Colour::fromFloatRGBA(float(c.red), float(c.green), float(c.blue), float(c.alpha));
}

// The box's area (without the component's margin) in another component.
juce::Rectangle<int> box_area_in(juce::Component &in, BoxComponent *bc)
{
    // The margin is taken off in the box component's own coordinates, before the area is carried
    // over to the other component.
    const int m = bc->getMarginForScreen();
    return in.getLocalArea(bc, bc->getLocalBounds().reduced(m));
}

} // namespace

// ---------------------------------------------------------------- the rounded window

RoundedResizableWindow::RoundedResizableWindow()
    : juce::ResizableWindow("PatcherHolder", juce::Colours::white.withAlpha(0.4f), false)
{
}

juce::Colour RoundedResizableWindow::getBackgroundColor() const
{
    return juce::Colours::black.withAlpha(0.5f);
}

void RoundedResizableWindow::paint(juce::Graphics &g)
{
    g.setColour(getBackgroundColor());
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 15.0f);
    if (!isFullScreen())
        getLookAndFeel().drawResizableWindowBorder(g, getWidth(), getHeight(), getBorderThickness(), *this);
}

void RoundedResizableWindow::resized()
{
    // The base class goes first because it places the resize corner itself; the loop then moves
    // it. In a window 300 wide the 18 pixel corner runs from 276 to 294, 6 pixels short of the
    // edge.
    juce::ResizableWindow::resized();
    for (juce::Component *c : getChildren())
        if (auto *corner = dynamic_cast<juce::ResizableCornerComponent *>(c))
            corner->setBounds(getWidth() - 24, getHeight() - 24, 18, 18);
}

// ---------------------------------------------------------------- the holder window

JPatcherHolderComponent::JPatcherHolderComponent(t_object *v, t_object *o, t_object *h)
    : view(v), owner(o), handler(h)
{
    // The view supplies the canvas. If c stays null there is neither click screen nor content,
    // which is why the other methods test clickScreen before using it.
    juce::Component *c = nullptr;
    object_method(view, sym("patchercomponent"), &c);
    canvas = c;
    if (c) {
        clickScreen = std::make_unique<PatcherClickScreen>(owner, *this, handler, view, c);
        setContentNonOwned(c, false);
    }
    setAlwaysOnTop(true);
    setWantsKeyboardFocus(true);
    // Options are bits: 1 makes the window resizable with a corner grip, 4 gives it a constrainer
    // of its own for a fixed aspect ratio, and 5 does both. A handler that does not answer leaves
    // 0, so neither.
    long options = 0;
    if (understands(handler, "holderoptions"))
        object_method(handler, sym("holderoptions"), &options);
    if (options & 1)
        setResizable(true, true);
    if (options & 4) {
        aspectConstrainer = std::make_unique<juce::ComponentBoundsConstrainer>();
        setConstrainer(aspectConstrainer.get());
    }
    // A first value of -1 means no limits, and it stays so when the handler does not answer.
    // Otherwise the four are least width, least height, greatest width and greatest height,
    // rounded to whole pixels.
    double limits[4] = {-1, 0, 0, 0};
    if (understands(handler, "resizelimits"))
        object_method(handler, sym("resizelimits"), limits);
    if (limits[0] != -1) {
        const int l[4] = {juce::roundToInt(limits[0]), juce::roundToInt(limits[1]),
                          juce::roundToInt(limits[2]), juce::roundToInt(limits[3])};
        // setResizeLimits acts on the window's built-in constrainer, which is not the one in use
        // once aspectConstrainer is set.
        if (aspectConstrainer)
            aspectConstrainer->setSizeLimits(l[0], l[1], l[2], l[3]);
        else
            setResizeLimits(l[0], l[1], l[2], l[3]);
    }
}

// The modal state ends first. The click screen then goes while the canvas is still in place, and
// last the canvas is let go without being deleted, as it belongs to the view.
JPatcherHolderComponent::~JPatcherHolderComponent()
{
    if (isCurrentlyModal())
        exitModalState(0);
    clickScreen.reset();
    clearContentComponent();
}

// Keeps the window out of the taskbar and without the system's drop shadow.
int JPatcherHolderComponent::getDesktopWindowStyleFlags() const
{
    return juce::ResizableWindow::getDesktopWindowStyleFlags() &
           ~(juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasDropShadow);
}

juce::ComponentBoundsConstrainer *JPatcherHolderComponent::getActiveConstrainer() const
{
    return const_cast<JPatcherHolderComponent *>(this)->getConstrainer();
}

PatcherClickScreen *JPatcherHolderComponent::getClickScreen() const
{
    return clickScreen.get();
}

// Uses the patcher's own background colour; without a view or patcher, or when reading the colour
// fails (a result other than 0), the translucent black of the base class is used.
juce::Colour JPatcherHolderComponent::getBackgroundColor() const
{
    t_object *p = view ? patcherview_get_patcher(view) : nullptr;
    t_jrgba c{};
    if (p && jpatcher_get_bgcolor(p, &c) == 0)
        return colour_of(c);
    return RoundedResizableWindow::getBackgroundColor();
}

// The click screen refuses keyboard focus, so keys arrive at this window and are handed down to
// it.
bool JPatcherHolderComponent::keyPressed(const juce::KeyPress &key)
{
    return clickScreen && clickScreen->keyPressed(key);
}

// Any highlight and count button left from the last showing are cleared before the window appears.
// Without a usable display the window never goes on the desktop, yet it still becomes visible and
// modal.
void JPatcherHolderComponent::show()
{
    if (clickScreen) {
        clickScreen->clearTracking();
        clickScreen->deletePrototypeButton();
    }
    setVisible(true);
    if (!isOnDesktop() && kiv::canShowWindows())
        addToDesktop(getDesktopWindowStyleFlags());
    if (isOnDesktop())
        grabKeyboardFocus();
    // The last argument keeps the window alive when the modal state ends: holder_free deletes it,
    // and until then it can be shown again.
    enterModalState(true, nullptr, false);
}

// Hides the view along with the window. It neither ends the modal state nor tells the handler;
// closeFromOutside does both before it calls this.
void JPatcherHolderComponent::hide()
{
    if (view)
        patcherview_set_visible(view, 0);
    setVisible(false);
    if (isOnDesktop())
        removeFromDesktop();
}

// The handler, if it is to be told, hears of the closing while the window is still up; the owner
// is asked to show itself only once the window is hidden.
void JPatcherHolderComponent::closeFromOutside(bool tellHandler)
{
    if (isCurrentlyModal())
        exitModalState(0);
    if (tellHandler && clickScreen)
        clickScreen->tellInvisible();
    hide();
    showtarget(owner);
}

void JPatcherHolderComponent::focusOfChildComponentChanged(FocusChangeType)
{
    // Focus that moves between the window and its children does not close it, since
    // hasKeyboardFocus(true) counts the children. The closing flag keeps out focus changes caused
    // by a close already under way.
    if (!closing && isVisible() && !hasKeyboardFocus(true))
        closeFromOutside(true);
}

// A click outside the modal window closes it without telling the handler. Hiding the window can
// shift the focus, and without the flag focusOfChildComponentChanged could close it a second time
// and tell the handler after all.
void JPatcherHolderComponent::inputAttemptWhenModal()
{
    closing = true;
    closeFromOutside(false);
    closing = false;
}

// The rectangle is that of the content, without the window's border, and setRect takes the same
// kind, so what this returns can be handed back unchanged.
t_rect JPatcherHolderComponent::getRect() const
{
    const juce::Rectangle<int> b = getBounds();
    const juce::BorderSize<int> e = const_cast<JPatcherHolderComponent *>(this)->getContentComponentBorder();
    return t_rect{double(b.getX() + e.getLeft()), double(b.getY() + e.getTop()),
                  double(b.getWidth() - e.getLeftAndRight()), double(b.getHeight() - e.getTopAndBottom())};
}

void JPatcherHolderComponent::setRect(const t_rect &r)
{
    // The border is added around the content: with 4 pixels on each side, a content of 200 by 150
    // at 100, 100 gives a window of 208 by 158 at 96, 96.
    const juce::BorderSize<int> e = getContentComponentBorder();
    setBounds(juce::roundToInt(r.x - e.getLeft()), juce::roundToInt(r.y - e.getTop()),
              juce::roundToInt(r.width + e.getLeftAndRight()),
              juce::roundToInt(r.height + e.getTopAndBottom()));
    // The ratio follows the last rectangle set, 200 by 150 giving 1.33. A height of 0 leaves the
    // old ratio and avoids a division by zero.
    if (aspectConstrainer && r.height > 0)
        aspectConstrainer->setFixedAspectRatio(r.width / r.height);
}

// ---------------------------------------------------------------- the pill button

PrototypeButtonComponent::PrototypeButtonComponent(PatcherClickScreen &s, BoxComponent *b, long n)
    : screen(s), box(b), count(n)
{
    const juce::Font f = caption_font();
    textWidth = f.getStringWidth(juce::String(count));
    textHeight = juce::roundToInt(f.getHeight());
    if (b)
        b->addComponentListener(this);
    shadow.setShadowProperties(juce::DropShadow(juce::Colours::black.withAlpha(0.6f), 2, {0, 0}));
    setComponentEffect(&shadow);
}

PrototypeButtonComponent::~PrototypeButtonComponent()
{
    if (juce::Component *b = box.getComponent())
        b->removeComponentListener(this);
}

// Centres the button on the middle of the box's top edge. For a box area at 50, 40 that is 100
// wide and a text of 16 by 14, the button is 30 by 20 at 85, 30, so half of it lies above the
// edge. Once the box is gone it stays where it was.
void PrototypeButtonComponent::place()
{
    auto *bc = dynamic_cast<BoxComponent *>(box.getComponent());
    if (!bc)
        return;
    const juce::Rectangle<int> r = box_area_in(screen, bc);
    setBounds(r.getX() + r.getWidth() / 2 - (textWidth + 14) / 2, r.getY() - (textHeight + 6) / 2,
              textWidth + 14, textHeight + 6);
}

void PrototypeButtonComponent::paint(juce::Graphics &g)
{
    // Moving the origin by one pixel makes the button look pushed in.
    if (pressed)
        g.setOrigin(1, 1);
    const juce::Colour base(102, 124, 46);
    g.setColour(hovered ? base.darker(0.4f) : base);
    g.fillEllipse(getLocalBounds().toFloat());
    g.setColour(juce::Colours::white);
    g.setFont(caption_font());
    g.drawText(juce::String(count), getLocalBounds(), juce::Justification::centred, false);
}

void PrototypeButtonComponent::mouseEnter(const juce::MouseEvent &)
{
    hovered = true;
    repaint();
    canvasclue_writemessage("objectpalette", "protobutton");
}

void PrototypeButtonComponent::mouseExit(const juce::MouseEvent &)
{
    hovered = false;
    repaint();
    canvasclue_clear();
}

void PrototypeButtonComponent::mouseDown(const juce::MouseEvent &)
{
    pressed = true;
    repaint();
}

void PrototypeButtonComponent::mouseUp(const juce::MouseEvent &e)
{
    pressed = false;
    repaint();
    // Last: the screen lets go of this button.
    if (e.mouseWasClicked())
        screen.prototypeButtonClicked();
}

// ---------------------------------------------------------------- the click screen

PatcherClickScreen::PatcherClickScreen(t_object *o, JPatcherHolderComponent &h, t_object *hd, t_object *v,
                                       juce::Component *c)
    : owner(o), holder(h), handler(hd), view(v), canvas(c)
{
    // The screen takes the mouse itself but lets its children have it too, or the count button
    // could not be clicked.
    setInterceptsMouseClicks(true, true);
    setWantsKeyboardFocus(false);
    if (c) {
        // The screen becomes a child of the canvas, in front of its other children and as large as
        // the canvas, so the mouse meets it before any box.
        c->addAndMakeVisible(this);
        toFront(false);
        setBounds(c->getLocalBounds());
        c->addComponentListener(this);
    }
}

PatcherClickScreen::~PatcherClickScreen()
{
    // The button goes first because it holds a reference to this screen. The canvas may already be
    // gone, in which case there is nothing to leave.
    prototypeButton.reset();
    if (juce::Component *c = canvas.getComponent()) {
        c->removeComponentListener(this);
        c->removeChildComponent(this);
    }
}

// Follows the canvas's size so that the screen goes on covering it, then gives the handler the new
// width and height as two floats. A mere move needs neither.
void PatcherClickScreen::componentMovedOrResized(juce::Component &c, bool, bool resized)
{
    if (!resized)
        return;
    setBounds(c.getLocalBounds());
    if (understands(handler, "resizeaction")) {
        t_atom a[2];
        atom_setfloat(a, c.getWidth());
        atom_setfloat(a + 1, c.getHeight());
        object_method_typed(handler, sym("resizeaction"), 2, a, nullptr);
    }
}

// The canvas is going away before the screen, so the screen stops listening and forgets it; the
// destructor then has nothing left to detach.
void PatcherClickScreen::componentBeingDeleted(juce::Component &c)
{
    c.removeComponentListener(this);
    canvas = nullptr;
}

// Puts one question to the handler and returns its answer. The arguments are the owner, the view
// and the box, which may be null, and then the optional extra value, such as the key code for
// "keyaction"; four is the most the array holds.
t_atom PatcherClickScreen::ask(const char *selector, t_object *box, const t_atom *extra)
{
    t_atom result;
    atom_setlong(&result, 0);
    // Each question is optional: a handler that does not answer one is
    // left alone (the answer 0), not told that it does not understand.
    if (!understands(handler, selector))
        return result;
    t_atom a[4];
    atom_setobj(a, owner);
    atom_setobj(a + 1, view);
    atom_setobj(a + 2, box);
    long n = 3;
    if (extra)
        a[n++] = *extra;
    object_method_typed(handler, sym(selector), n, a, &result);
    return result;
}

// Tells the handler that the view is about to be hidden; callers do this before they hide it.
void PatcherClickScreen::tellInvisible()
{
    if (handler && !object_isnogood(handler) && zgetfn(handler, sym("invisaction")))
        object_method(handler, sym("invisaction"));
}

void PatcherClickScreen::clearTracking()
{
    trackingBox = nullptr;
    caption = nullptr;
    trackedBoxComponent = nullptr;
}

BoxComponent *PatcherClickScreen::boxUnderMouse(const juce::MouseEvent &e)
{
    // Each search also ends a window drag; mouseDown sets the flag again when it finds no box.
    draggingWindow = false;
    // The screen is transparent to the search, so that it finds what lies
    // under it.
    setInterceptsMouseClicks(false, false);
    const juce::Point<int> at = holder.getLocalPoint(this, e.getPosition());
    juce::Component *c = holder.getComponentAt(at);
    setInterceptsMouseClicks(true, true);
    // The search gives the innermost component, which may be a part of a box, so the parents are
    // climbed until a box turns up or the canvas is reached.
    for (; c && c != canvas.getComponent(); c = c->getParentComponent())
        if (auto *b = dynamic_cast<BoxComponent *>(c))
            return b;
    return nullptr;
}

// Asks the handler about the box under the pointer with "trackaction". A symbol becomes the
// caption of a highlighted box, and any other kind of answer highlights it with an empty caption.
// The symbol "__track__" means no highlight: the box gets the mouse moves itself.
void PatcherClickScreen::mouseMove(const juce::MouseEvent &e)
{
    // Events that repeat the last position are dropped, so the handler is not asked again for a
    // pointer at rest.
    if (e.getPosition() == lastMousePosition)
        return;
    lastMousePosition = e.getPosition();
    // A resting pointer does not undo a highlight moved by the keys.
    if (juce::Time::getMillisecondCounter() - lastKeyTime < 100)
        return;
    BoxComponent *bc = boxUnderMouse(e);
    caption = nullptr;
    if (bc) {
        const t_atom a = ask("trackaction", bc->box);
        caption = atom_gettype(&a) == A_SYM ? atom_getsym(&a) : sym("");
        if (caption == sym("__track__")) {
            bc->mouseMove(e.getEventRelativeTo(bc));
            caption = nullptr;
            trackedBoxComponent = bc;
        }
    }
    setMouseCursor(bc ? bc->getMouseCursor() : juce::MouseCursor::NormalCursor);
    // A box that was getting the moves is told when the pointer leaves it, or it would go on
    // behaving as if hovered.
    if (BoxComponent *tracked = trackedBoxComponent.getComponent(); tracked && tracked != bc) {
        tracked->mouseExit(e.getEventRelativeTo(tracked));
        trackedBoxComponent = nullptr;
        canvasclue_clear();
    }
    // A null caption here stands for "__track__" or no box, and either one takes the highlight
    // away.
    t_object *now = (bc && caption) ? bc->box : nullptr;
    if (now != trackingBox) {
        assignTrackingBox(now);
        repaint();
    }
}

// A press on empty canvas starts dragging the whole window. On a box the handler's "clickaction"
// decides: -1 passes the press to the box, 1 closes the view, and any other answer does nothing.
void PatcherClickScreen::mouseDown(const juce::MouseEvent &e)
{
    BoxComponent *bc = boxUnderMouse(e);
    if (!bc) {
        if (!holder.hasKeyboardFocus(true))
            holder.grabKeyboardFocus();
        dragger.startDraggingComponent(&holder, e.getEventRelativeTo(&holder));
        draggingWindow = true;
        return;
    }
    const t_atom a = ask("clickaction", bc->box);
    const long answer = atom_gettype(&a) == A_LONG ? long(atom_getlong(&a)) : 0;
    if (answer == -1) {
        // Remembered so that the drag and the release go to the same box even when the pointer has
        // left it. The pointer clears itself if the box is deleted meanwhile.
        mouseDownBox = bc;
        bc->mouseDown(e.getEventRelativeTo(bc));
        if (!holder.hasKeyboardFocus(true))
            holder.grabKeyboardFocus();
    } else if (answer == 1) {
        tellInvisible();
        patcherview_set_visible(view, 0);
        showtarget(view);
    }
}

// A pressed box has first claim on the drag; the window moves only when the press began on empty
// canvas.
void PatcherClickScreen::mouseDrag(const juce::MouseEvent &e)
{
    if (BoxComponent *b = mouseDownBox.getComponent()) {
        b->mouseDrag(e.getEventRelativeTo(b));
        setMouseCursor(b->getMouseCursor());
    } else if (draggingWindow) {
        dragger.dragComponent(&holder, e.getEventRelativeTo(&holder), nullptr);
    }
}

void PatcherClickScreen::mouseUp(const juce::MouseEvent &e)
{
    if (BoxComponent *b = mouseDownBox.getComponent())
        b->mouseUp(e.getEventRelativeTo(b));
    mouseDownBox = nullptr;
}

// Uses the same answers as mouseDown, under "doubleclickaction": -1 hands the double click to the
// box and 1 closes the view. With any other answer, or no box, the window just takes the keyboard
// focus.
void PatcherClickScreen::mouseDoubleClick(const juce::MouseEvent &e)
{
    if (BoxComponent *bc = boxUnderMouse(e)) {
        const t_atom a = ask("doubleclickaction", bc->box);
        const long answer = atom_gettype(&a) == A_LONG ? long(atom_getlong(&a)) : 0;
        if (answer == -1) {
            bc->mouseDoubleClick(e.getEventRelativeTo(bc));
            mouseDownBox = bc;
            return;
        }
        if (answer == 1) {
            tellInvisible();
            patcherview_set_visible(view, 0);
            showtarget(owner);
            return;
        }
    }
    if (!holder.hasKeyboardFocus(true))
        holder.grabKeyboardFocus();
}

// The handler gets the key together with the highlighted box, which may be null. An object in
// answer moves the highlight there, and the number 1 closes the view; both count the key as used
// and return true. Any other answer returns false, and Tab then also clears the highlight.
bool PatcherClickScreen::keyPressed(const juce::KeyPress &key)
{
    // Noted first, so that mouseMove holds off while the highlight moves.
    lastKeyTime = juce::Time::getMillisecondCounter();
    const bool tab = key.getKeyCode() == juce::KeyPress::tabKey;
    if (tab)
        deletePrototypeButton();
    t_atom code;
    atom_setlong(&code, kiv_keycode_from_juce_keycode(key.getKeyCode()));
    const t_atom a = ask("keyaction", trackingBox, &code);
    // A null object also differs from a highlighted box: it removes the highlight, and no caption
    // is asked for.
    if (atom_gettype(&a) == A_OBJ && atom_getobj(&a) != trackingBox) {
        assignTrackingBox(static_cast<t_object *>(atom_getobj(&a)));
        trackedBoxComponent = nullptr;
        caption = nullptr;
        if (trackingBox) {
            // The caption has to be asked for here, as the answer to "keyaction" carries only the
            // box.
            const t_atom c = ask("caption", trackingBox);
            caption = atom_gettype(&c) == A_SYM ? atom_getsym(&c) : sym("");
        }
        repaint();
        return true;
    }
    if (atom_gettype(&a) == A_LONG && atom_getlong(&a) == 1) {
        tellInvisible();
        patcherview_set_visible(view, 0);
        showtarget(owner);
        return true;
    }
    if (tab) {
        clearTracking();
        repaint();
    }
    return false;
}

// Moves the highlight to a box, or to none for null, and replaces the count button. A new button
// appears only if the canvas has a component for the box and the handler's "specialcount" is not
// 0; an answer of 3 gives a button reading 3. Callers set the caption and repaint themselves.
void PatcherClickScreen::assignTrackingBox(t_object *box)
{
    deletePrototypeButton();
    trackingBox = box;
    auto *pc = dynamic_cast<PatcherComponent *>(canvas.getComponent());
    BoxComponent *bc = (pc && box) ? pc->getBoxComponent(box) : nullptr;
    if (!bc)
        return;
    const t_atom a = ask("specialcount", box);
    const long n = atom_gettype(&a) == A_LONG ? long(atom_getlong(&a)) : 0;
    if (!n)
        return;
    prototypeButton = std::make_unique<PrototypeButtonComponent>(*this, bc, n);
    addAndMakeVisible(*prototypeButton);
    // Placed only after it has been added, as its position is worked out in this screen's
    // coordinates.
    prototypeButton->place();
}

void PatcherClickScreen::prototypeButtonClicked()
{
    caption = nullptr;
    // Kept in a local because the highlight is cleared before the handler is asked about the box.
    t_object *box = trackingBox;
    trackingBox = nullptr;
    // The button is in its own mouse handler: it goes once that returns.
    if (PrototypeButtonComponent *dying = prototypeButton.release()) {
        // Hidden at once, so it is off the screen although it is deleted only later from the
        // message loop.
        dying->setVisible(false);
        juce::MessageManager::callAsync([dying] { delete dying; });
    }
    const t_atom a = ask("specialclick", box);
    if (atom_gettype(&a) == A_LONG && atom_getlong(&a))
        repaint();
}

// Draws the ring around the highlighted box and the caption below it. The box's component is
// looked up again on each paint, so nothing is drawn when the canvas no longer has one for it.
void PatcherClickScreen::paint(juce::Graphics &g)
{
    auto *pc = dynamic_cast<PatcherComponent *>(canvas.getComponent());
    BoxComponent *bc = (pc && trackingBox) ? pc->getBoxComponent(trackingBox) : nullptr;
    if (!bc)
        return;
    const juce::Rectangle<int> r = box_area_in(*this, bc);
    const float x = float(r.getX()), y = float(r.getY()), w = float(r.getWidth()), h = float(r.getHeight());
    g.setColour(juce::Colours::white);
    // The ring stands 4 pixels off the box on each side, so an area 100 wide gets a ring 108 wide.
    g.drawRoundedRectangle(x - 4, y - 4, w + 8, h + 8, 4.0f, 2.0f);
    if (!caption)
        return;
    const juce::Font f = caption_font();
    const juce::String text = juce::String::fromUTF8(caption->name);
    const float tw = float(f.getStringWidth(text)), fh = f.getHeight();
    // The caption is centred under the box: for an area at x 50, 100 wide, and a text 40 wide,
    // left is 80. The dark plate then runs from 77 to 127 and the text starts at 82.
    const float left = x + w / 2 - tw / 2;
    g.setColour(juce::Colours::black.withAlpha(0.75f));
    g.fillRoundedRectangle(std::round(left - 3), std::round(y + h + 2), std::round(tw + 10),
                           std::round(fh + 3), 4.0f);
    g.setColour(juce::Colours::white);
    g.setFont(f);
    g.drawText(text, juce::Rectangle<float>(left + 2, y + h + 4, tw + 4, fh).toNearestInt(),
               juce::Justification::centredLeft, false);
}

// ---------------------------------------------------------------- the window object

namespace
{

struct t_jpatcherholder {
    t_object ob;
    t_object *view;
    t_object *owner;
    JPatcherHolderComponent *window;
};

t_kivclass *s_class = nullptr;

// Expects three object arguments: view, owner and handler. Wrong input is turned down before
// anything is allocated, so nothing needs undoing; only the view must not be null.
void *holder_new(t_symbol *, long argc, t_atom *argv)
{
    if (argc < 3 || !argv)
        return nullptr;
    for (long i = 0; i < 3; i++)
        if (atom_gettype(argv + i) != A_OBJ)
            return nullptr;
    auto *view = static_cast<t_object *>(atom_getobj(argv));
    if (!view)
        return nullptr;
    auto *x = static_cast<t_jpatcherholder *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->view = view;
    x->owner = static_cast<t_object *>(atom_getobj(argv + 1));
    x->window = new JPatcherHolderComponent(view, x->owner, static_cast<t_object *>(atom_getobj(argv + 2)));
    t_rect r{};
    // The window takes over the view's rectangle as its content area; if it cannot be read, the
    // window keeps the bounds it has.
    if (patcherview_get_rect(view, &r) == 0)
        x->window->setRect(r);
    return x;
}

// The object owns the window, and deleting it also ends a modal state still running.
void holder_free(t_jpatcherholder *x)
{
    delete x->window;
    x->window = nullptr;
}

void holder_vis(t_jpatcherholder *x)
{
    if (x->window)
        x->window->show();
}

void holder_invis(t_jpatcherholder *x)
{
    if (x->window)
        x->window->hide();
}

// Serves "settitle", "retain" and "release", so these messages are accepted without effect; no
// references are counted here.
void holder_nothing(t_jpatcherholder *) {}

void holder_getrect(t_jpatcherholder *x, t_rect *r)
{
    if (x->window && r)
        *r = x->window->getRect();
}

void holder_setrect(t_jpatcherholder *x, t_rect *r)
{
    if (x->window && r)
        x->window->setRect(*r);
}

void holder_getdefaultfocuscomponent(t_jpatcherholder *x, juce::Component **out)
{
    if (out)
        *out = x->window;
}

long holder_paintsbackground(t_jpatcherholder *)
{
    return 1;
}

// The result is null while the window is not on the desktop, so callers must allow for that.
void holder_getcomponentpeer(t_jpatcherholder *x, juce::ComponentPeer **out)
{
    if (out)
        *out = x->window ? x->window->getPeer() : nullptr;
}

void *holder_getcomponent(t_jpatcherholder *x)
{
    return x->window;
}

} // namespace

void jpatcherholder_initclass()
{
    if (s_class)
        return;
    // A_GIMME matches holder_new's signature, which takes a symbol, a count and an array of atoms.
    t_kivclass *c = class_new("jpatcherholder", meth(holder_new), meth(holder_free),
                              long(sizeof(t_jpatcherholder)), nullptr, A_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, meth(holder_vis), "vis", 0);
    class_addmethod(c, meth(holder_invis), "invis", 0);
    class_addmethod(c, meth(holder_nothing), "settitle", A_GIMME, 0);
    class_addmethod(c, meth(holder_nothing), "retain", 0);
    class_addmethod(c, meth(holder_nothing), "release", 0);
    class_addmethod(c, meth(holder_getrect), "getrect", A_CANT, 0);
    class_addmethod(c, meth(holder_setrect), "setrect", A_CANT, 0);
    class_addmethod(c, meth(holder_getdefaultfocuscomponent), "getdefaultfocuscomponent", A_CANT, 0);
    class_addmethod(c, meth(holder_paintsbackground), "paintsbackground", A_CANT, 0);
    class_addmethod(c, meth(holder_getcomponentpeer), "getcomponentpeer", A_CANT, 0);
    class_addmethod(c, meth(holder_getcomponent), "getcomponent", A_CANT, 0);
    class_register(sym("nobox"), c);
    // Set last, so s_class is non-null only once the class is complete and registered; the test at
    // the top then makes later calls do nothing.
    s_class = c;
}

/*
 * Follows the mouse across the desktop and shows the canvas below it in a second view, clipped to
 * a circle. A desktop listener passes screen points to updateWithScreenPosition, which searches
 * the windows for a canvas, has createPatcherview build a view on the same patcher when the canvas
 * is new, and scrolls that view to the point. A small kernel object attaches itself to both views,
 * so their notifications reach magnifier_notify, which copies changed attributes across or drops
 * the target. The flag s_copying is shared by both copying paths and stops echoes. forgetTarget
 * undoes what createPatcherview set up, and must run before either view is gone.
 */
#include "patcher/frame/PatcherMagnifierComponent.h"

#include "patcher/frame/frame_seams.h"
#include "ui/windows/window_parenting.h"

#include "kiv_attrdecl.h"
#include "model/patcher/patcher_seams.h"

#include <cmath>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The step through void (*)() converts between unrelated function pointer types; the result must
// be called with the function's real signature.
template <class F> method meth(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// Where the window was when it was last hidden; (0, 0) until then.
juce::Point<int> s_lastPosition;
// Set while one view's attribute is copied into the other, so that the
// copy's own notification does not copy it back.
bool s_copying = false;

// The object header has to come first, because a pointer to the struct is also used as a t_object.
// The two view fields are borrowed pointers, changed through reattach so that they match what the
// object is attached to. The component is owned, and is null once freeing has begun.
struct t_magnifier {
    t_object ob;
    t_object *patcherview;
    t_object *floatingpatcherview;
    PatcherMagnifierComponent *component;
};

t_kivclass *s_class = nullptr;
t_magnifier *s_magnifier = nullptr;

// Attaches the magnifier to the new object of an attribute and detaches it
// from the one before.
void reattach(t_magnifier *x, t_object *&field, t_object *now)
{
    // Setting the same object again must not detach and attach it anew.
    if (field == now)
        return;
    if (field)
        object_detach_byptr(&x->ob, field);
    field = now;
    if (field)
        object_attach_byptr(&x->ob, field);
}

// One setter serves both attributes and asks the attribute for its name to find the field. No
// argument, or one that is not an object, ends as null, which detaches from the view held so far.
long set_view(t_magnifier *x, void *attr, long argc, t_atom *argv)
{
    auto *name = static_cast<t_symbol *>(object_method(static_cast<t_object *>(attr), sym("getname")));
    t_object *now = argc > 0 && atom_gettype(argv) == A_OBJ ? static_cast<t_object *>(atom_getobj(argv)) : nullptr;
    reattach(x, name == sym("patcherview") ? x->patcherview : x->floatingpatcherview, now);
    return 0;
}

void copy_attribute(t_object *from, t_object *to, t_symbol *name)
{
    long argc = 0;
    t_atom *argv = nullptr;
    // The getter is given a null argv and allocates the value itself, so the memory is released
    // below whether or not the read succeeded.
    if (object_attr_getvalueof(from, name, &argc, &argv) == 0) {
        s_copying = true;
        object_attr_setvalueof(to, name, argc, argv);
        s_copying = false;
    }
    if (argv)
        sysmem_freeptr(argv);
}

t_kiv_err magnifier_notify(t_magnifier *x, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    auto *from = static_cast<t_object *>(sender);
    // The null test matters because both fields may be null, and a missing sender would then match
    // them.
    const bool ours = from && (from == x->patcherview || from == x->floatingpatcherview);
    if (!ours || !x->component)
        return 0;
    // Either view may be the one going away. forgetTarget clears both, so no pointer to the freed
    // view stays behind.
    if (msg == sym("free")) {
        x->component->forgetTarget();
    } else if (msg == sym("attr_modified") && data) {
        auto *name = static_cast<t_symbol *>(object_method(static_cast<t_object *>(data), sym("getname")));
        // A change of the target's visibility in either direction drops it. The lens stays dim
        // until the next update finds a canvas again.
        if (name == sym("visible") && from == x->patcherview) {
            x->component->forgetTarget();
            return 0;
        }
        // Both views are needed for a copy. While createPatcherview sets the attributes one after
        // the other, a change can arrive with just the first in place, and is ignored here.
        if (s_copying || !x->patcherview || !x->floatingpatcherview)
            return 0;
        for (const char *synced : PatcherMagnifierComponent::k_syncedAttributes)
            if (name == sym(synced))
                copy_attribute(from, from == x->patcherview ? x->floatingpatcherview : x->patcherview, name);
    }
    return 0;
}

void *magnifier_new(t_symbol *, long, t_atom *)
{
    auto *x = static_cast<t_magnifier *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->patcherview = x->floatingpatcherview = nullptr;
    x->component = new PatcherMagnifierComponent(&x->ob);
    return x;
}

void magnifier_free(t_magnifier *x)
{
    PatcherMagnifierComponent *c = x->component;
    // Cleared before the delete, because the destructor changes the view attributes and may free a
    // view; notifications sent meanwhile then return early. The object itself must still be whole,
    // since the destructor writes to it through its owner pointer. The calls after the delete
    // detach whatever is still set and do nothing for a null field.
    x->component = nullptr;
    delete c;
    reattach(x, x->patcherview, nullptr);
    reattach(x, x->floatingpatcherview, nullptr);
}

void magnifier_quit(void *)
{
    if (s_magnifier) {
        t_magnifier *x = s_magnifier;
        // Cleared first, so that magnifier_component() answers null while the object is being torn
        // down.
        s_magnifier = nullptr;
        object_free(&x->ob);
    }
}

void magnifier_initclass()
{
    // Registers the class once. If class_new fails, s_class stays null and the next toggle tries
    // again.
    if (s_class)
        return;
    t_kivclass *c = class_new("magnifier", meth(magnifier_new),
                              meth(magnifier_free), long(sizeof(t_magnifier)), nullptr, A_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, meth(magnifier_notify), "notify", A_CANT, 0);
    class_addattr(c, attr_offset_new("patcherview", sym("object"), 0, nullptr, meth(set_view),
                                     long(offsetof(t_magnifier, patcherview))));
    class_addattr(c, attr_offset_new("floatingpatcherview", sym("object"), 0, nullptr,
                                     meth(set_view),
                                     long(offsetof(t_magnifier, floatingpatcherview))));
    class_register(sym("nobox"), c);
    s_class = c;
}

juce::Colour colour(const char *name, juce::Colour fallback)
{
    return kivframe::interfaceColour(name, fallback);
}

} // namespace

// The array's size is also written in the header, so a new name needs a change in both places. The
// loops over it adapt by themselves.
const char *const PatcherMagnifierComponent::k_syncedAttributes[4] = {"presentation", "locked", "selectedboxes",
                                                                       "selectedlines"};

// Mouse events of the whole desktop: the magnifier follows the mouse over
// other windows.
class PatcherMagnifierComponent::DesktopListener : public juce::MouseListener
{
  public:
    explicit DesktopListener(PatcherMagnifierComponent &o) : owner(o) {}
    void mouseMove(const juce::MouseEvent &e) override
    {
        // With underMagnifier the mouse position plays no part; with underCursor each move counts,
        // and in the third mode just those made with the modifier down.
        if (!mine(e) && owner.mode != underMagnifier && (owner.mode == underCursor || owner.optionHeld(e)))
            owner.updateWithScreenPosition(e.getScreenPosition());
    }
    void mouseDrag(const juce::MouseEvent &e) override
    {
        // A drag is followed like a move, except while the mode menu is open, so the lens keeps
        // its picture during the choice.
        if (!mine(e) && !owner.menuOpen && owner.mode != underMagnifier &&
            (owner.mode == underCursor || owner.optionHeld(e)))
            owner.updateWithScreenPosition(e.getScreenPosition());
    }

  private:
    // Events of the magnifier and of the view it shows are its own.
    bool mine(const juce::MouseEvent &e) const
    {
        // The holder is tested apart from the owner's children, so its events are recognised even
        // where it is not a child of the magnifier. Without this the lens would chase the mouse
        // while the user works inside it.
        juce::Component *c = e.eventComponent;
        return c && (c == &owner || owner.isParentOf(c) || c == owner.clipped.getHolderComponent() ||
                     owner.clipped.getHolderComponent()->isParentOf(c));
    }
    PatcherMagnifierComponent &owner;
};

void SettingsButtonComponent::paint(juce::Graphics &g)
{
    const float w = float(getWidth()), h = float(getHeight());
    juce::Path p;
    // The corners are fractions of the button's size: at 20 by 20 they are (4, 6), (16, 6) and
    // (10, 14), a triangle pointing down.
    p.addTriangle(w * 0.2f, h * 0.3f, w * 0.8f, h * 0.3f, w * 0.5f, h * 0.7f);
    g.setColour(colour("toolbar_enabled_off", juce::Colour(0xff383a40)));
    g.fillPath(p);
}

PatcherMagnifierComponent::PatcherMagnifierComponent(t_object *o)
    : owner(o), desktopListener(std::make_unique<DesktopListener>(*this))
{
    setOpaque(false);
    setAlwaysOnTop(true);
    addAndMakeVisible(clipped);
    addAndMakeVisible(settingsButton);
    // Runs resized(), which builds the lens and corner paths. The window is not on the desktop
    // yet, so shapeWindow returns at once.
    setBounds(100, 100, 200, 200);
}

PatcherMagnifierComponent::~PatcherMagnifierComponent()
{
    // hide() takes both listeners off the desktop, which has to happen before desktopListener is
    // destroyed with the other members. The second forgetTarget then finds nothing left to free.
    if (isOnDesktop())
        hide();
    forgetTarget();
}

void PatcherMagnifierComponent::toggle()
{
    if (isOnDesktop())
        hide();
    else
        show();
}

void PatcherMagnifierComponent::show()
{
    setVisible(true);
    if (s_lastPosition.x != 0 && s_lastPosition.y != 0) {
        setTopLeftPosition(s_lastPosition);
    } else if (const juce::Displays::Display *d = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()) {
        setCentrePosition(d->userArea.getCentre());
    }
    // The window must be on the desktop before the calls below, as shapeWindow and
    // updateWithScreenPosition both return early otherwise.
    addToDesktop(juce::ComponentPeer::windowIgnoresKeyPresses | 0x4000);
    shapeWindow();
    juce::Desktop::getInstance().addGlobalMouseListener(desktopListener.get());
    // Noted before the focus listener is added, so that the first click in the lens already has a
    // component to give the keys back to.
    focusedOutside = juce::Component::getCurrentlyFocusedComponent();
    juce::Desktop::getInstance().addFocusChangeListener(this);
    updateWithScreenPosition(mode == underMagnifier ? windowCentre()
                                                    : juce::Desktop::getMousePosition());
}

void PatcherMagnifierComponent::hide()
{
    // Read while the window is still on the desktop, where its screen position is the one to
    // restore.
    s_lastPosition = getScreenPosition();
    juce::Desktop::getInstance().removeGlobalMouseListener(desktopListener.get());
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    removeFromDesktop();
    setVisible(false);
    forgetTarget();
}

void PatcherMagnifierComponent::forgetTarget()
{
    // The order matters. The canvas belongs to the view, so it leaves the holder first. The member
    // is cleared before the free, so a nested call finds nothing to free twice. Setting the
    // attributes to null detaches the kernel object, so freeing the view below sends it no
    // notification.
    clipped.setContentComponent(nullptr);
    magnifiedCanvas = nullptr;
    targetView = nullptr;
    t_object *own = ownView;
    ownView = nullptr;
    if (owner) {
        object_attr_setobj(owner, sym("patcherview"), nullptr);
        object_attr_setobj(owner, sym("floatingpatcherview"), nullptr);
    }
    if (own)
        object_free(own);
    repaint();
}

void PatcherMagnifierComponent::globalFocusChanged(juce::Component *focused)
{
    juce::Component *holder = clipped.getHolderComponent();
    const bool inLens = focused && (focused == this || isParentOf(focused) || focused == holder ||
                                    (holder && holder->isParentOf(focused)));
    if (!inLens) {
        // A null focus is not recorded: the last component outside the lens stays the place to
        // return to.
        if (focused)
            focusedOutside = focused;
        return;
    }
    // Giving the focus back calls this method again with a component outside the lens, which takes
    // the branch above and ends the exchange. If that component is gone or hidden, the lens just
    // drops the focus.
    if (focusedOutside && focusedOutside->isShowing())
        focusedOutside->grabKeyboardFocus();
    else
        focused->giveAwayKeyboardFocus();
}

void PatcherMagnifierComponent::setMode(Mode m)
{
    mode = m;
    // Updates at once, so the lens shows the new mode's spot without waiting for a mouse move.
    updateWithScreenPosition(mode == underMagnifier ? windowCentre() : juce::Desktop::getMousePosition());
}

juce::Point<int> PatcherMagnifierComponent::windowCentre() const
{
    return getScreenBounds().getCentre();
}

bool PatcherMagnifierComponent::optionHeld(const juce::MouseEvent &e) const
{
    return e.mods.isAltDown();
}

void PatcherMagnifierComponent::updateWithScreenPosition(juce::Point<int> screen)
{
    if (!isOnDesktop())
        return;
    // The magnifier's own window lets the search look through it.
    setInterceptsMouseClicks(false, false);
    juce::Component *under = nullptr;
    juce::Desktop &desktop = juce::Desktop::getInstance();
    // Goes from the last desktop component down and stops at the first that has something at the
    // point. A window whose bounds contain the point but which reports no component there is
    // passed over.
    for (int i = desktop.getNumComponents(); --i >= 0 && !under;) {
        juce::Component *c = desktop.getComponent(i);
        if (!c || c == this || clipped.isComponentContentComponentOrHolderComponent(c) || !c->isVisible())
            continue;
        if (c->getScreenBounds().contains(screen))
            under = c->getComponentAt(c->getLocalPoint(nullptr, screen));
    }
    setInterceptsMouseClicks(true, true);
    // Over an empty spot, or below over a component without a canvas, the lens keeps showing what
    // it had.
    if (!under)
        return;
    juce::Component *canvas = nullptr;
    t_object *view = nullptr;
    // The walk goes on to the top instead of stopping at the first hit, so for a canvas nested in
    // another the outermost one is magnified.
    for (juce::Component *c = under; c; c = c->getParentComponent())
        if (t_object *v = frameseam_views_canvas_view(c)) {
            canvas = c;
            view = v;
        }
    if (!canvas)
        return;
    // The usual case while the mouse moves within one canvas: the view is kept and just scrolled.
    if (canvas == magnifiedCanvas) {
        centerMagnifierOnPosition(screen);
        return;
    }
    // createPatcherview begins by freeing ownView, so taking that view as the target would leave
    // it working on a freed object.
    if (!view || view == ownView)
        return;
    // An owner has to know the message and answer with something other than zero. A view without
    // an owner is not asked.
    if (t_object *windowOwner = object_attr_getobj(view, sym("owner"))) {
        if (!kivframe::understands(windowOwner, sym("allowmagnifier")) ||
            !object_method(windowOwner, sym("allowmagnifier")))
            return;
    }
    if (object_attr_getsym(view, sym("toolbarid")) == sym(""))
        return;
    createPatcherview(view);
    if (!ownView)
        return;
    // Stored after createPatcherview, because forgetTarget inside it resets this pointer.
    magnifiedCanvas = canvas;
    centerMagnifierOnPosition(screen);
    // Both views are attached by now, so the flag covers the whole loop: the values go from the
    // target to the lens, and the notifications they cause are not copied back.
    s_copying = true;
    for (const char *name : k_syncedAttributes) {
        long argc = 0;
        t_atom *argv = nullptr;
        if (object_attr_getvalueof(view, sym(name), &argc, &argv) == 0)
            object_attr_setvalueof(ownView, sym(name), argc, argv);
        if (argv)
            sysmem_freeptr(argv);
    }
    s_copying = false;
}

void PatcherMagnifierComponent::createPatcherview(t_object *target)
{
    forgetTarget();
    t_object *patcher = kivframe::viewPatcher(target);
    if (!patcher)
        return;
    t_atom a[2];
    atom_setobj(a, patcher);
    atom_setsym(a + 1, sym(""));
    auto *view = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("patcherview"), 2, a));
    if (!view)
        return;
    juce::Component *canvas = kivframe::viewComponent(view);
    // The canvas must lead back to this view, since the search in updateWithScreenPosition
    // recognises views that way. On failure the view is freed here, as ownView does not hold it
    // yet.
    if (!canvas || frameseam_views_canvas_view(canvas) != view) {
        object_free(view);
        return;
    }
    frameseam_views_canvas_unconstrain(view);
    object_attr_setlong(view, sym("enablehscroll"), 0);
    object_attr_setlong(view, sym("enablevscroll"), 0);
    // Works with globalFocusChanged to keep the keys outside the lens.
    canvas->setWantsKeyboardFocus(false);
    clipped.setContentComponent(canvas);
    object_method(view, sym("vis"));
    // From here forgetTarget is responsible for freeing the view. The target is borrowed and is
    // not freed by the magnifier.
    ownView = view;
    targetView = target;
    // Through set_view these attach the kernel object to both views, which starts the copying of
    // attributes and the watch for a view being freed.
    object_attr_setobj(owner, sym("patcherview"), target);
    object_attr_setobj(owner, sym("floatingpatcherview"), view);
}

void PatcherMagnifierComponent::centerMagnifierOnPosition(juce::Point<int> screen)
{
    if (!ownView || !targetView)
        return;
    const int W = getWidth(), H = getHeight();
    double r[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(targetView, sym("visiblecanvasrect"), 4, r);
    t_atom span[4];
    // The span is the target's visible rectangle grown by half the window on every side, so that a
    // point at its edge can still be in the middle of the lens. With a rectangle of 0, 0, 600, 400
    // and a window of 200 by 200 it becomes -100, -100, 800, 600.
    atom_setfloat(span, r[0] - W / 2.0);
    atom_setfloat(span + 1, r[1] - H / 2.0);
    atom_setfloat(span + 2, r[2] + W);
    atom_setfloat(span + 3, r[3] + H);
    object_attr_setvalueof(ownView, sym("minimumviewspan"), 4, span);
    double cx = 0, cy = 0;
    typedef void (*fn_t)(t_object *, long, long, double *, double *);
    // The method is called with its exact signature, taking longs and answering through double
    // pointers. A target without it leaves the centre at (0, 0).
    if (method m = zgetfn(targetView, sym("screentocanvas")))
        reinterpret_cast<fn_t>(reinterpret_cast<void (*)()>(m))(targetView, screen.x, screen.y, &cx, &cy);
    // Half the window's size in canvas units fills the whole window, which gives the double size.
    // For a window of 200 by 200 and a centre of (300, 150) the visible rectangle is 250, 100,
    // 100, 100.
    const int w = W / 2, h = H / 2;
    t_atom visible[4];
    atom_setfloat(visible, cx - w / 2.0);
    atom_setfloat(visible + 1, cy - h / 2.0);
    atom_setfloat(visible + 2, w);
    atom_setfloat(visible + 3, h);
    object_attr_setvalueof(ownView, sym("visiblecanvasrect"), 4, visible);
    repaint();
}

void PatcherMagnifierComponent::settingsButtonClicked()
{
    if (menuOpen)
        return;
    menuOpen = true;
    juce::PopupMenu menu;
    const char *names[] = {"Magnify Under Cursor", "Magnify Under Cursor (Option Down)", "Magnify Under Magnifier"};
    // The item ids equal the values of Mode, so the names must stay in the order of that enum: the
    // id both sets the tick and is cast back to a Mode. Id 0 is left for a dismissed menu.
    for (int i = 0; i < 3; i++)
        menu.addItem(i + 1, kivframe::tr(names[i]), true, mode == i + 1);
    // The callback runs later, when the magnifier may already be deleted.
    juce::Component::SafePointer<PatcherMagnifierComponent> self(this);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&settingsButton), [self](int chosen) {
        if (!self)
            return;
        // Reset for a dismissed menu as well; otherwise the button and the dragging would stay
        // blocked.
        self->menuOpen = false;
        if (chosen >= 1 && chosen <= 3 && chosen != self->mode)
            self->setMode(Mode(chosen));
    });
}

void PatcherMagnifierComponent::mouseMove(const juce::MouseEvent &) {}

void PatcherMagnifierComponent::mouseDown(const juce::MouseEvent &e)
{
    // A press that began on another component must not move the window.
    dragDoesNotMove = e.eventComponent != this;
    dragStartTopLeft = getScreenPosition();
}

void PatcherMagnifierComponent::mouseDrag(const juce::MouseEvent &e)
{
    if (menuOpen || dragDoesNotMove)
        return;
    // The offset is the whole way since the press, so it is added to the position noted then:
    // (100, 100) with an offset of (30, -10) gives (130, 90).
    setTopLeftPosition(dragStartTopLeft + e.getOffsetFromDragStart());
    // In this mode moving the window is what changes the magnified spot.
    if (mode == underMagnifier)
        updateWithScreenPosition(windowCentre());
}

void PatcherMagnifierComponent::mouseUp(const juce::MouseEvent &) {}

void PatcherMagnifierComponent::paint(juce::Graphics &g)
{
    g.setColour(colour("formatpalette_background", juce::Colour(0xff808080)));
    g.strokePath(lens, juce::PathStrokeType(k_outline));
    g.fillPath(corner);
    g.strokePath(corner, juce::PathStrokeType(k_outline));
    if (!ownView) {
        g.setColour(juce::Colours::black.withAlpha(0.4f));
        g.fillPath(lens);
    }
}

// Outside the lens, its rim and the settings corner the window is
// transparent, which only a compositing display shows as such.
void PatcherMagnifierComponent::shapeWindow()
{
    if (!isOnDesktop())
        return;
    juce::Path disc, rim;
    // The disc reaches to the outer edge of the rim. At 200 by 200 the lens is 190 across and half
    // the 5 wide outline adds 2.5 on both sides, so the disc is 195 across, a reduction of 2.5 per
    // side.
    disc.addEllipse(getLocalBounds().toFloat().reduced(5.0f - k_outline / 2.0f));
    juce::PathStrokeType(k_outline).createStrokedPath(rim, corner);
    const juce::Path filled = corner;
    ShapeWindowWithoutCompositor(this, [&](float x, float y) {
        return disc.contains(x, y) || filled.contains(x, y) || rim.contains(x, y);
    });
}

void PatcherMagnifierComponent::resized()
{
    clipped.setBounds(getLocalBounds());
    // The inset leaves room for the outer half of the outline, which would otherwise be cut off at
    // the window's edge.
    const juce::Rectangle<float> box(5.0f, 5.0f, float(getWidth() - 10), float(getHeight() - 10));
    lens.clear();
    lens.addEllipse(box);
    corner.clear();
    // JUCE measures angles clockwise from the top, so this runs from three o'clock to six o'clock.
    // The line to the box's corner and the closing edge turn it into the piece between circle and
    // corner where the settings button sits.
    corner.addCentredArc(box.getCentreX(), box.getCentreY(), box.getWidth() / 2, box.getHeight() / 2, 0.0f,
                         juce::MathConstants<float>::halfPi, juce::MathConstants<float>::pi, true);
    corner.lineTo(box.getBottomRight());
    corner.closeSubPath();
    clipped.setClippingPath(lens);
    // Called after the paths are rebuilt, because it reads the corner.
    shapeWindow();
    const double hw = box.getWidth() / 2.0, hh = box.getHeight() / 2.0;
    // For a square box, d is the gap along the diagonal between the circle and the box's corner,
    // and e is its horizontal part. At 200 by 200 the half width is 95, d is about 39.35 and e is
    // 28, so the button is 14 by 14 at (172, 172).
    const double d = std::sqrt(hw * hw + hh * hh) - hw;
    const int e = int(std::lround(d / std::sqrt(2.0)));
    settingsButton.setBounds(getWidth() - e, getHeight() - e, e / 2, e / 2);
}

void magnifier_toggle()
{
    if (!s_magnifier) {
        magnifier_initclass();
        s_magnifier = static_cast<t_magnifier *>(object_new(sym("nobox"), sym("magnifier")));
        // A failed creation leaves the pointer null, so the next toggle starts over. The quit task
        // is installed just after a success.
        if (!s_magnifier)
            return;
        patcherseam_quittask_install(magnifier_quit, nullptr);
    }
    if (s_magnifier->component)
        s_magnifier->component->toggle();
}

PatcherMagnifierComponent *magnifier_component()
{
    return s_magnifier ? s_magnifier->component : nullptr;
}

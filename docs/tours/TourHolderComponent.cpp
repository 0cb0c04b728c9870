/*
 * Lays a cover over the tour window's frame, with the stop patcher's canvas centred in it, and
 * wraps that component in a kiv object so that view code can drive it by messages. Setting
 * `ownerview` puts the component into the frame, sizes it and starts the slide; later frame
 * changes arrive through tourholder_updateownerrect, which does not slide. Painting and presses
 * read the same mask rectangles from the guide, in this component's own coordinates. The guide and
 * the view are borrowed pointers, while the component is owned by its t_tourholder and deleted in
 * tourholder_free.
 */
#include "docs/tours/TourHolderComponent.h"

#include "patcher/frame/PatcherFrameComponent.h"
#include "patcher/frame/PatcherToolbarItemComponent.h"
#include "patcher/frame/ToolbarControlComponent.h"
#include "patcher/view/patcherview.h"
#include "ui/windows/component_at.h"

#include "kiv_attrdecl.h"
#include "kiv_jmenu.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"

#include <cmath>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Casts through a plain function pointer so that handlers of differing signatures fit the class
// API. Whoever calls the result must cast it back to the true signature first.
method M(auto f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// The view answers by writing its frame into f, which stays null when there is no view or no
// answer. A cast from void* adjusts nothing, so what is stored must be a PatcherFrameComponent
// pointer and not one to a base class.
PatcherFrameComponent *frame_of(t_object *view)
{
    void *f = nullptr;
    if (view)
        object_method(view, sym("getframecomponent"), &f);
    return static_cast<PatcherFrameComponent *>(f);
}

constexpr int k_slide_ms = 600;

} // namespace

// The guide is found through an entry on the view's patcher, so that entry must be stored before
// the view is made; tourguide_loadpatcher keeps this order.
TourHolderComponent::TourHolderComponent(t_object *v) : view(v)
{
    juce::Component *c = nullptr;
    if (view)
        object_method(view, sym("patchercomponent"), &c);
    if (t_object *p = view ? patcherview_get_patcher(view) : nullptr)
        guide = tourguide_of_patcher(p);
    setPatcherComponent(c);
}

TourHolderComponent::~TourHolderComponent()
{
    if (juce::Component *c = canvas.getComponent())
        removeChildComponent(c);
    // With false the component is left where it is, instead of being moved to the slide's final
    // bounds while it is being destroyed.
    juce::Desktop::getInstance().getAnimator().cancelAnimation(this, false);
}

// Swaps the canvas without deleting the old one. Null only detaches, which is how tourholder_free
// lets go of it.
void TourHolderComponent::setPatcherComponent(juce::Component *c)
{
    if (juce::Component *old = canvas.getComponent())
        removeChildComponent(old);
    canvas = c;
    if (c)
        addAndMakeVisible(c);
}

juce::Rectangle<int> TourHolderComponent::frameArea() const
{
    PatcherFrameComponent *f = frame_of(ownerView);
    if (!f)
        return getBounds();
    const juce::Rectangle<int> b = f->getLocalBounds();
    // The area left of the drawer: a frame 1000 wide with a 250 drawer gives x 0, width 750. A
    // drawer wider than the frame gives width 0, not a negative one.
    return b.withWidth(std::max(0, b.getWidth() - f->getDrawerWidth()));
}

// A null owner is ignored. An owner without a frame is still remembered, but the component then
// gets no parent and no slide.
void TourHolderComponent::setOwnerView(t_object *owner)
{
    if (!owner)
        return;
    ownerView = owner;
    PatcherFrameComponent *f = frame_of(owner);
    if (!f)
        return;
    f->addChildComponent(this);
    toFront(false);
    setBounds(frameArea());
    // setBounds calls resized only when the size changes, so the canvas is centred here for the
    // case where the size was already right.
    resized();
    if (view)
        patcherview_set_visible(view, 1);
    // Recorded before the slide, which starts with a cover one pixel wide and recentres the canvas
    // on it. For a 600-wide canvas in an 800-wide cover, x is 400 - 300 = 100 here, but 0 - 300 =
    // -300 at the slide's start.
    if (juce::Component *c = canvas.getComponent())
        canvasRect = c->getBounds();
    animateVisible();
}

// A running slide is cancelled first, since it would go on setting its own bounds over the new
// ones.
void TourHolderComponent::updateOwnerRect()
{
    if (!ownerView)
        return;
    juce::Desktop::getInstance().getAnimator().cancelAnimation(this, false);
    setBounds(frameArea());
    resized();
    if (juce::Component *c = canvas.getComponent())
        canvasRect = c->getBounds();
    repaint();
}

void TourHolderComponent::vis()
{
    juce::Component *c = canvas.getComponent();
    if (c)
        c->setVisible(true);
    setVisible(true);
    if (c)
        canvasRect = c->getBounds();
    animateVisible();
}

void TourHolderComponent::resized()
{
    juce::Component *c = canvas.getComponent();
    if (!c)
        return;
    // Centred on this component's bounds in its parent: the canvas keeps its
    // place while the component slides.
    const juce::Rectangle<int> b = getBounds();
    const int cx = b.getX() + b.getWidth() / 2, cy = b.getY() + b.getHeight() / 2;
    c->setTopLeftPosition(cx - c->getWidth() / 2 - b.getX(), cy - c->getHeight() / 2 - b.getY());
}

void TourHolderComponent::paint(juce::Graphics &g)
{
    if (!guide)
        return;
    if (t_linklist *rects = guide->maskrects)
        for (t_atom_long i = 0, n = linklist_getsize(rects); i < n; i++) {
            const auto *r = static_cast<const t_rect *>(linklist_getindex(rects, i));
            if (!r)
                continue;
            // The smallest whole-pixel rectangle that holds the hole.
            const int x0 = int(std::floor(r->x)), y0 = int(std::floor(r->y));
            // The right and bottom edges are rounded, not the width: x 10.4 and width 20.3 give
            // edges 10 and ceil(30.7) = 31, so the hole is 21 wide and no sliver of it stays
            // dimmed.
            const int x1 = int(std::ceil(r->x + r->width)), y1 = int(std::ceil(r->y + r->height));
            g.excludeClipRegion(juce::Rectangle<int>(x0, y0, x1 - x0, y1 - y0));
        }
    const t_jrgba &c = guide->overlaycolor;
    // The holes are already out of the clip region, so this fill leaves them untouched. Without
    // masks it covers the whole component.
    g.fillAll(juce::Colour::fromFloatRGBA(float(c.red), float(c.green), float(c.blue), float(c.alpha)));
}

bool TourHolderComponent::isToolbarControl(juce::Component *c)
{
    if (dynamic_cast<ToolbarControlComponent *>(c))
        return true;
    if (auto *item = dynamic_cast<PatcherToolbarItemComponent *>(c)) {
        const t_jtoolbaritem *ti = item->getItem();
        // An item without a menu is refused here, which leaves the press to the mask's own
        // toolbarmousedown.
        return ti && ti->menu && !(ti->menu->flags & 8);
    }
    return false;
}

// Entry i of maskrects belongs to entry i of maskboxes, so the two lists must stay parallel. The
// loop goes on after a hit: overlapping holes each pass the press on, and dragTarget keeps the
// last target found.
void TourHolderComponent::mouseDown(const juce::MouseEvent &e)
{
    if (!guide || !guide->maskrects || !guide->maskboxes)
        return;
    const juce::Point<float> at = e.position;
    for (t_atom_long i = 0, n = linklist_getsize(guide->maskrects); i < n; i++) {
        const auto *r = static_cast<const t_rect *>(linklist_getindex(guide->maskrects, i));
        auto *box = static_cast<t_object *>(linklist_getindex(guide->maskboxes, i));
        // Right and bottom edges are outside: a hole at x 10 with width 20 takes 10 up to, but not
        // including, 30.
        if (!r || !(at.x >= r->x && at.y >= r->y && at.x < r->x + r->width && at.y < r->y + r->height))
            continue;
        // This cover lies over the control: it is left out of the search.
        setInterceptsMouseClicks(false, false);
        juce::Component *target = kiv::findAcceptableComponentAt(e.getScreenPosition(), isToolbarControl);
        setInterceptsMouseClicks(true, true);
        // A hosted control handles the press in its own parts: the press
        // goes to the part under the pointer.
        if (target && dynamic_cast<ToolbarControlComponent *>(target))
            if (juce::Component *part =
                    target->getComponentAt(target->getLocalPoint(nullptr, e.getScreenPosition())))
                target = part;
        if (target) {
            // Stored before the call, so that a target deleted by its own mouseDown reads as null
            // in the later drag and release.
            dragTarget = target;
            target->mouseDown(e.getEventRelativeTo(target));
        } else if (box && !object_isnogood(box)) {
            if (method m = zgetfn(box, sym("toolbarmousedown"))) {
                using Fn = void (*)(t_object *, t_object *, t_pt, long);
                // The cast must match the handler's real signature, that of
                // tourmask_toolbarmousedown in the boxes' file.
                reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(m))(box, view,
                                                                      t_pt{double(at.x), double(at.y)}, 0);
            }
        }
    }
}

void TourHolderComponent::mouseDrag(const juce::MouseEvent &e)
{
    if (juce::Component *t = dragTarget.getComponent())
        t->mouseDrag(e.getEventRelativeTo(t));
}

void TourHolderComponent::mouseUp(const juce::MouseEvent &e)
{
    if (juce::Component *t = dragTarget.getComponent())
        t->mouseUp(e.getEventRelativeTo(t));
    dragTarget = nullptr;
}

// The sign of direction picks the edge. Going from stop 0 to stop 1 gives -1, so a cover spanning
// 0 to 800 starts at x 799, one pixel wide, and grows leftwards to its full bounds. With 0, or
// without a guide, it appears at once.
void TourHolderComponent::animateVisible()
{
    const juce::Rectangle<int> b = getBounds();
    if (guide && guide->direction != 0) {
        const int x = guide->direction < 0 ? b.getRight() - 1 : b.getX();
        setBounds(x, b.getY(), 1, b.getHeight());
        setVisible(true);
        juce::Desktop::getInstance().getAnimator().animateComponent(this, b, 1.0f, k_slide_ms, false, 3.0,
                                                                    0.0);
    } else {
        setVisible(true);
    }
}

// The counterpart of the slide in: a forward move shrinks the cover to its left edge, a backward
// one to its right. The animator moves a snapshot (the true argument), so the component itself may
// be deleted while the slide runs.
void TourHolderComponent::animateInvisible()
{
    const juce::Rectangle<int> b = getBounds();
    const int x = guide && guide->direction > 0 ? b.getRight() - 1 : b.getX();
    juce::Desktop::getInstance().getAnimator().animateComponent(this, {x, b.getY(), 1, b.getHeight()}, 1.0f,
                                                                k_slide_ms, true, 3.0, 0.0);
}

void TourHolderComponent::invis()
{
    if (juce::Component *c = canvas.getComponent())
        c->setVisible(false);
    // No slide when the guide is going away, or when there is no parent or visible window to show
    // it in.
    if ((guide && guide->freeing) || !getParentComponent() || !isShowing())
        setVisible(false);
    else
        animateInvisible();
}

// ---------------------------------------------------------------- the holder object

namespace
{

// The t_object must stay first, because the holder is cast to and from t_object pointers.
struct t_tourholder {
    t_object ob;
    t_object *view;
    TourHolderComponent *component;
};

t_kivclass *s_class = nullptr;

// Needs the view as first argument and refuses to build without it. The optional dictionary is
// applied last, since an `ownerview` in it runs setOwnerView on the component, which must exist by
// then.
void *tourholder_new(t_symbol *, long argc, t_atom *argv)
{
    if (argc < 1 || !argv || atom_gettype(argv) != A_OBJ || !atom_getobj(argv))
        return nullptr;
    auto *x = static_cast<t_tourholder *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->view = static_cast<t_object *>(atom_getobj(argv));
    x->component = new TourHolderComponent(x->view);
    if (argc > 1 && atom_gettype(argv + 1) == A_OBJ)
        if (auto *d = reinterpret_cast<t_dictionary *>(atom_getobj(argv + 1)))
            attr_dictionary_process(&x->ob, d);
    return x;
}

void tourholder_free(t_tourholder *x)
{
    if (x->component) {
        x->component->setPatcherComponent(nullptr);
        delete x->component;
    }
    x->component = nullptr;
}

void tourholder_vis(t_tourholder *x)
{
    if (x->component)
        x->component->vis();
}

void tourholder_invis(t_tourholder *x, long)
{
    if (x->component)
        x->component->invis();
}

void tourholder_getrect(t_tourholder *x, t_rect *r)
{
    if (!x->component || !r)
        return;
    const juce::Rectangle<int> b = x->component->getBounds();
    *r = t_rect{double(b.getX()), double(b.getY()), double(b.getWidth()), double(b.getHeight())};
}

// The canvas's place inside the cover as last recorded, not as it stands in mid-slide. The guide
// takes it as the origin of the stop's boxes.
void tourholder_getpatcherrect(t_tourholder *x, t_rect *r)
{
    if (!x->component || !r)
        return;
    const juce::Rectangle<int> b = x->component->getPatcherRect();
    *r = t_rect{double(b.getX()), double(b.getY()), double(b.getWidth()), double(b.getHeight())};
}

void tourholder_nothing(t_tourholder *) {}

void tourholder_getdefaultfocuscomponent(t_tourholder *x, juce::Component **out)
{
    if (!out)
        return;
    *out = x && x->component && x->component->getWantsKeyboardFocus() ? x->component : nullptr;
}

void tourholder_getcomponentpeer(t_tourholder *x, juce::ComponentPeer **out)
{
    if (out)
        *out = x->component ? x->component->getPeer() : nullptr;
}

long tourholder_paintsbackground(t_tourholder *)
{
    return 1;
}

void tourholder_helpok(t_tourholder *, long *out)
{
    if (out)
        *out = 0;
}

// There is no class check before the cast, so the caller must pass a tourguide or null.
void tourholder_setguide(t_tourholder *x, t_object *guide)
{
    if (x->component)
        x->component->setGuide(reinterpret_cast<t_tourguide *>(guide));
}

void *tourholder_getcomponent(t_tourholder *x)
{
    return x->component;
}

long ownerview_get(t_tourholder *x, void *, long *argc, t_atom **argv)
{
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc) != 0)
        return -4;
    atom_setobj(*argv, x->component ? x->component->getOwnerView() : nullptr);
    return 0;
}

long ownerview_set(t_tourholder *x, void *, long argc, t_atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    if (x->component)
        x->component->setOwnerView(static_cast<t_object *>(atom_getobj(argv)));
    return 0;
}

} // namespace

// The holder arrives as a plain object, so its class is checked before the cast; null, freed and
// foreign objects are ignored.
void tourholder_updateownerrect(t_object *holder)
{
    if (holder && !object_isnogood(holder) && object_classname(holder) == sym("tourholder"))
        if (TourHolderComponent *c = reinterpret_cast<t_tourholder *>(holder)->component)
            c->updateOwnerRect();
}

void tourholder_initclass(void)
{
    if (s_class)
        return;
    t_kivclass *c = class_new("tourholder", M(tourholder_new), M(tourholder_free), long(sizeof(t_tourholder)),
                              nullptr, A_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, M(tourholder_vis), "vis", A_CANT, 0);
    class_addmethod(c, M(tourholder_invis), "invis", A_CANT, 0);
    class_addmethod(c, M(tourholder_getrect), "getrect", A_CANT, 0);
    class_addmethod(c, M(tourholder_getpatcherrect), "getpatcherrect", A_CANT, 0);
    class_addmethod(c, M(tourholder_nothing), "setrect", A_CANT, 0);
    class_addmethod(c, M(tourholder_nothing), "settitle", A_GIMME, 0);
    class_addmethod(c, M(tourholder_nothing), "retain", 0);
    class_addmethod(c, M(tourholder_nothing), "release", 0);
    class_addmethod(c, M(tourholder_nothing), "bringtofront", 0);
    class_addmethod(c, M(tourholder_getdefaultfocuscomponent), "getdefaultfocuscomponent", A_CANT, 0);
    class_addmethod(c, M(tourholder_getcomponentpeer), "getcomponentpeer", A_CANT, 0);
    class_addmethod(c, M(tourholder_paintsbackground), "paintsbackground", A_CANT, 0);
    class_addmethod(c, M(tourholder_helpok), "helpok", A_CANT, 0);
    class_addmethod(c, M(tourholder_setguide), "setguide", A_CANT, 0);
    class_addmethod(c, M(tourholder_getcomponent), "getcomponent", A_CANT, 0);
    class_addmethod(c, M(tourholder_nothing), "notify", A_CANT, 0);
    // The offset is 0 because both accessors are given: the value lives in the component, not in
    // the struct.
    class_addattr(c, attr_offset_new("ownerview", sym("object"), 0, M(ownerview_get), M(ownerview_set), 0));
    class_register(sym("nobox"), c);
    s_class = c;
}

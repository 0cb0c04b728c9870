// Where a patcher view is and what it is made of: its rectangles on screen
// and on the canvas, zoom to fit, scrolling, the frame's toolbars, the
// window object behind it and the toolkit components inside it. Most of it
// forwards to the canvas, the frame or the window; the owner may answer
// the rectangle questions first.
#include "patcher/view/patcherview_internal.h"

#include "patcher/frame/PatcherFrameComponent.h"
#include "patcher/frame/filebrowser/patcherbrowser.h"
#include "model/patcher/jpatcher.h"
#include "model/editing/autoconnect.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "ui/windows/jwind_juce.h"
#include "kiv_jmouse.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"

#include <cmath>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The cast passes through void (*)() because a generic function pointer is the accepted middle
// step between unrelated function types. It also erases the signature, so the compiler can't check
// a handler against the way it is registered below.
template <class F> method meth(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// The result is origin plus size, not two corners, as in the other t_rect values of this code.
t_rect to_rect(const juce::Rectangle<int> &r)
{
    return t_rect{double(r.getX()), double(r.getY()), double(r.getWidth()), double(r.getHeight())};
}


// Reads x, y, width and height in that order. Fewer than four atoms or a null list gives false and
// leaves r as it was; atoms after the fourth are ignored.
bool read_rect(long argc, t_atom *argv, t_rect &r)
{
    if (argc < 4 || !argv)
        return false;
    r = t_rect{atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2), atom_getfloat(argv + 3)};
    return true;
}

// The owner's answer to a rectangle question, when it gives one.
bool owner_rect(t_patcherview *x, const char *message, t_rect *r)
{
    t_object *owner = x->owner;
    // The method is looked up before the call, so an owner that doesn't know the message counts as
    // giving no answer, and so does one that object_isnogood rejects.
    if (!owner || object_isnogood(owner) || !zgetfn(owner, sym(message)))
        return false;
    // The owner signals that it has dealt with the question by returning non-null. A null return
    // sends the caller on to its own way of finding or setting the rectangle.
    return object_method(owner, sym(message), &x->ob, r) != nullptr;
}

// Prefers the view's own frame, which surrounds the canvas, and falls back on the canvas itself.
// The result is null when the view has neither.
juce::Component *frame_or_canvas(t_patcherview *x)
{
    if (auto *f = patcherview_ownframe(x))
        return f;
    return x->patchercomponent;
}

// ---------------------------------------------------------------- rectangles

long rect_get(t_patcherview *x, void *, long *argc, t_atom **argv)
{
    return patcherview_answer_rect(argc, argv, patcherview_getrect(x));
}

// Takes the rectangle wanted for the canvas and turns it into one for the window. Fewer than four
// numbers is an error, but a view with neither an answering owner nor a window returns 0 and
// nothing moves.
long rect_set(t_patcherview *x, void *, long argc, t_atom *argv)
{
    t_rect r{};
    if (!read_rect(argc, argv, r))
        return -1;
    if (owner_rect(x, "setrect", &r) || !x->window)
        return 0;
    // JUCE component bounds are whole pixels, so each value is rounded by itself: an x of 10.6
    // becomes 11 and a width of 99.4 becomes 99.
    juce::Rectangle<int> b(juce::roundToInt(r.x), juce::roundToInt(r.y), juce::roundToInt(r.width),
                           juce::roundToInt(r.height));
    // The frame takes up room around the canvas, so it works out the outer bounds that leave the
    // canvas at b. Without a frame the canvas bounds go to the window as they are.
    if (auto *f = patcherview_ownframe(x))
        b = f->getBoundsForPatcherComponentBounds(b);
    t_rect out = to_rect(b);
    object_method(x->window, sym("setrect"), &out);
    return 0;
}

// Asks the owner first, then the native window through its peer, and last the component's own
// place on screen. With no frame and no canvas the result is a rectangle of zeros.
t_rect windowrect_of(t_patcherview *x)
{
    t_rect r{};
    if (owner_rect(x, "getwindowrect", &r))
        return r;
    juce::Component *c = frame_or_canvas(x);
    if (!c)
        return r;
    if (juce::ComponentPeer *peer = c->getPeer())
        return to_rect(peer->getBounds());
    return to_rect(c->getScreenBounds());
}

long windowrect_get(t_patcherview *x, void *, long *argc, t_atom **argv)
{
    return patcherview_answer_rect(argc, argv, windowrect_of(x));
}

// Sets the outer window bounds, with no allowance for the frame as in rect_set. The native peer is
// moved directly when there is one; otherwise the window object gets the rectangle.
long windowrect_set(t_patcherview *x, void *, long argc, t_atom *argv)
{
    t_rect r{};
    if (!read_rect(argc, argv, r))
        return -1;
    if (owner_rect(x, "setwindowrect", &r))
        return 0;
    // This message and didsetwindowrect form a pair around the move, so the window object hears of
    // it before and after, even when the peer is moved without its help. Keep both if the code
    // between them changes.
    if (x->window)
        object_method(x->window, sym("willsetwindowrect"));
    juce::Component *c = frame_or_canvas(x);
    juce::ComponentPeer *peer = c ? c->getPeer() : nullptr;
    // Rounds outward, so the whole requested area stays covered: x 10.5 with width 100 spans 10.5
    // to 110.5 and becomes x 10 with width 101. The false says that the window is not going full
    // screen.
    if (peer)
        peer->setBounds(juce::Rectangle<double>(r.x, r.y, r.width, r.height).getSmallestIntegerContainer(), false);
    else if (x->window)
        object_method(x->window, sym("setrect"), &r);
    if (x->window)
        object_method(x->window, sym("didsetwindowrect"));
    return 0;
}

// Gives the full extent of the viewport's content in canvas units, including what is scrolled out
// of sight. Both corners are converted and then subtracted, so the zoom and the canvas origin are
// both accounted for.
t_rect viewspan_of(t_patcherview *x)
{
    PatcherComponent *c = x->patchercomponent;
    juce::Component *shown = c ? c->getViewport()->getViewedComponent() : nullptr;
    if (!shown)
        return t_rect{0, 0, 0, 0};
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    c->contentToCanvas({0, 0}, x0, y0);
    c->contentToCanvas({shown->getWidth(), shown->getHeight()}, x1, y1);
    return t_rect{x0, y0, x1 - x0, y1 - y0};
}

long viewspan_get(t_patcherview *x, void *, long *argc, t_atom **argv)
{
    return patcherview_answer_rect(argc, argv, viewspan_of(x));
}

// What of the content no ancestor clips, in canvas units.
t_rect visiblecanvasrect_of(t_patcherview *x)
{
    PatcherComponent *c = x->patchercomponent;
    juce::Component *content = c ? c->getContentComponent() : nullptr;
    if (!content)
        return t_rect{0, 0, 0, 0};
    juce::Rectangle<int> r = content->getLocalBounds();
    // Each ancestor's bounds are brought into the content's coordinates before they are
    // intersected, since a parent above the viewport, such as the holder of a nested view, can
    // clip too. Once nothing is left, the area stays empty through the rest of the walk.
    for (juce::Component *a = content->getParentComponent(); a; a = a->getParentComponent())
        r = r.getIntersection(content->getLocalArea(a, a->getLocalBounds()));
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    c->contentToCanvas(r.getTopLeft(), x0, y0);
    c->contentToCanvas(r.getBottomRight(), x1, y1);
    return t_rect{x0, y0, x1 - x0, y1 - y0};
}

long visiblecanvasrect_get(t_patcherview *x, void *, long *argc, t_atom **argv)
{
    return patcherview_answer_rect(argc, argv, visiblecanvasrect_of(x));
}

// Shows the canvas rectangle, zoomed to fit the viewport; the room scroll
// bars would take counts only where the rectangle leaves part of the view
// span out, and a rectangle that fits above 1.0 is never shown below it.
long visiblecanvasrect_set(t_patcherview *x, void *, long argc, t_atom *argv)
{
    t_rect R{};
    PatcherComponent *c = x->patchercomponent;
    // The sizes are tested as !(x > 0) so that NaN is refused along with zero and negative values;
    // all of them would spoil the divisions below.
    if (!read_rect(argc, argv, R) || !c || !(R.width > 0) || !(R.height > 0))
        return -1;
    PatcherViewport *vp = c->getViewport();
    double W = vp->getWidth(), H = vp->getHeight();
    const double t = vp->getScrollBarThickness();
    const t_rect S = viewspan_of(x);
    // This is the zoom with no room taken off for scroll bars. A view of 800 by 600 and a
    // rectangle of 400 by 400 give min(1.5, 2), so 1.5.
    const double fit = std::min(H / R.height, W / R.width);
    // A horizontal bar costs height, so it lowers H and not W. With a thickness of 10, the 600
    // above becomes 590 and the zoom drops from 1.5 to 1.475.
    if (x->enablehscroll && (R.x > S.x || S.x + S.width > R.x + R.width))
        H -= t;
    double widthterm = W / R.width;
    if (x->enablevscroll && (R.y > S.y || S.y + S.height > R.y + R.height))
        widthterm = (W - t) / R.width;
    double z = std::min(H / R.height, widthterm);
    // Keeps the bars from pushing a rectangle that fits just below full size. For a height of 598
    // in a view of 600 the fit is about 1.003; a bar of 10 would make it 590 / 598, about 0.987,
    // and this raises it to 1.
    if (fit > 1)
        z = std::max(1.0, z);
    // Set through the attribute rather than on the canvas, so the zoom takes the same path as any
    // other change of zoomfactor. It has to come before the scroll, because canvasToContent
    // depends on the zoom.
    object_attr_setfloat(&x->ob, sym("zoomfactor"), z);
    // The extent follows the zoom at once, so that the scroll can reach R.
    c->doUpdateBounds();
    vp->setViewPosition(c->canvasToContent(R.x, R.y));
    return 0;
}

// Answers the stored width when the window reports hasgrow. Otherwise it works out the room on the
// display to the right of the view.
long drawerwidth_get(t_patcherview *x, void *, long *argc, t_atom **argv)
{
    char alloc = 0;
    if (atom_alloc_array(1, argc, argv, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    t_atom_long w = x->drawerwidth;
    // Starts as the view itself, so if getwind leaves the pointer alone, the hasgrow question
    // below goes to the view.
    t_object *wind = &x->ob;
    object_method(&x->ob, sym("getwind"), &wind);
    if (!wind || !object_attr_get(wind, sym("hasgrow")) || !object_attr_getlong(wind, sym("hasgrow"))) {
        const t_rect r = patcherview_getrect(x);
        // The display is chosen by the view's top right corner, as the room is measured from that
        // edge. With several monitors this can be another display than the one holding the left
        // edge.
        const t_pt corner{r.x + r.width, r.y};
        t_rect display{};
        jmonitor_getdisplayrect_forpoint(&corner, &display);
        // Keeps 40 units clear beyond the view's right edge. On a display from 0 to 1920, a view
        // ending at 1200 gets 1920 - 1240 = 680. The result is negative when the view ends closer
        // than 40 to the display's edge.
        w = t_atom_long(std::trunc(display.x + display.width - (r.x + r.width + 40)));
    }
    atom_setlong(*argv, w);
    return 0;
}

// Changes the frame's toolbar mode along with the flag. While the canvas is in kiosk mode, itself
// or within the kiosk component, the request is dropped: it returns 0 and leaves the flag
// unchanged.
long toolbarvisible_set(t_patcherview *x, void *, long argc, t_atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    if (x->patchercomponent)
        if (juce::Component *kiosk = juce::Desktop::getInstance().getKioskModeComponent();
            kiosk && (kiosk == x->patchercomponent || kiosk->isParentOf(x->patchercomponent)))
            return 0;
    const char v = atom_getlong(argv) != 0;
    // The input was reduced to 0 or 1 first, so a 5 sent to a view whose toolbar is already
    // visible stops here and doesn't set the frame's mode again.
    if (v == x->toolbarvisible)
        return 0;
    if (auto *f = patcherview_ownframe(x)) {
        f->setToolbarMode(v ? PatcherToolbarMode::editor : PatcherToolbarMode::hidden, true);
        if (v)
            f->toolbarChanged();
    }
    // Stored last, so code that runs inside the frame calls above still reads the old value. A
    // view without a frame just records the flag.
    x->toolbarvisible = v;
    return 0;
}

// Setter for attributes that can only be read. It is needed because a null setter would leave
// writing to the attribute's offset, which is 0 for the computed rectangles and is no field meant
// for them.
long refuse_set(t_patcherview *, void *, long, t_atom *)
{
    return -1;
}

// ---------------------------------------------------------------- window messages

void forward_to_window(t_patcherview *x, const char *message, long argc, t_atom *argv)
{
    if (x->window)
        object_method_typed(x->window, sym(message), argc, argv, nullptr);
}

void m_seteventcontextparam(t_patcherview *x, t_object *o);

void m_fullscreen(t_patcherview *x, t_symbol *s, long argc, t_atom *argv)
{
    if (!x->window)
        return;
    forward_to_window(x, s->name, argc, argv);
    // The mark sits on the component behind the window's peer, and that may be a different one
    // after the switch, so it is set again once the window has handled the message.
    m_seteventcontextparam(x, x->window);
}

// One handler serves several messages: it sends on the name it was called with, so a further
// message of this kind needs only a registration.
void m_forward(t_patcherview *x, t_symbol *s, long argc, t_atom *argv)
{
    forward_to_window(x, s->name, argc, argv);
}

void m_extension(t_patcherview *x, t_symbol *s, long argc, t_atom *argv)
{
    object_method_typed(x->patcher, s, argc, argv, nullptr);
}

void *m_getsyswind(t_patcherview *x)
{
    return x->window ? object_method(x->window, sym("getsyswind")) : nullptr;
}

// Asks the window object first and falls back on the native handle of the canvas's peer. The
// output is cleared beforehand, so the caller reads null when neither can answer.
void m_nativewindow(t_patcherview *x, void **out)
{
    if (!out)
        return;
    *out = nullptr;
    if (x->window && zgetfn(x->window, sym("getsyswind")))
        *out = object_method(x->window, sym("getsyswind"));
    if (!*out && x->patchercomponent)
        if (juce::ComponentPeer *peer = x->patchercomponent->getPeer())
            *out = peer->getNativeHandle();
}

t_object *m_getassoc(t_patcherview *x)
{
    return &x->ob;
}

void m_seteventcontextparam(t_patcherview *x, t_object *o)
{
    if (!o || !zgetfn(o, sym("getcomponentpeer")))
        return;
    juce::ComponentPeer *peer = nullptr;
    object_method(o, sym("getcomponentpeer"), &peer);
    // Leaves the object's address, as a 64-bit integer, in a property of the peer's component. It
    // is a plain number and doesn't keep the object alive. Nothing is marked while the window has
    // no peer.
    if (peer)
        peer->getComponent().getProperties().set("kiveventcontextparam",
                                                 juce::var(juce::int64(reinterpret_cast<intptr_t>(o))));
    (void)x;
}

long m_ownerdrawsresizer(t_patcherview *x)
{
    if (!x->owner || !zgetfn(x->owner, sym("drawsresizer")))
        return 0;
    return long(reinterpret_cast<intptr_t>(object_method(x->owner, sym("drawsresizer"))));
}

void m_updatelookandfeel(t_patcherview *x)
{
    if (x->owner && zgetfn(x->owner, sym("updatelookandfeel")))
        object_method(x->owner, sym("updatelookandfeel"));
}

// Takes the scale of the canvas's native window, or without one the scale of the display under the
// canvas's screen position. The answer is 1.0 when neither can be found.
void m_getdevicescalefactor(t_patcherview *x, double *out)
{
    if (!out)
        return;
    *out = 1.0;
    PatcherComponent *c = x->patchercomponent;
    if (!c)
        return;
    if (juce::ComponentPeer *peer = c->getPeer()) {
        *out = peer->getPlatformScaleFactor();
        return;
    }
    // Checks for a message manager without creating one, and for at least one display, so the
    // question can be asked when no user interface is running.
    if (juce::MessageManager::getInstanceWithoutCreating() && juce::Desktop::getInstance().getDisplays().displays.size())
        if (const auto *d = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(c->getScreenPosition()))
            *out = d->scale;
}

void m_addclickscreen(t_patcherview *x, t_object *o, long top, long left, long bottom, long right)
{
    // The four numbers are distances in from the edges, in the order BorderSize takes them, not
    // the corners of a rectangle.
    if (auto *f = patcherview_ownframe(x))
        f->addClickScreen(o, juce::BorderSize<int>(int(top), int(left), int(bottom), int(right)));
}

void m_removeclickscreen(t_patcherview *x)
{
    if (auto *f = patcherview_ownframe(x))
        f->removeClickScreen();
}

// ---------------------------------------------------------------- geometry messages

void m_screentocanvas(t_patcherview *x, long sx, long sy, double *cx, double *cy)
{
    PatcherComponent *c = x->patchercomponent;
    if (!c || !cx || !cy)
        return;
    // A null source component tells JUCE that the point is in screen coordinates. It goes first to
    // content pixels and then, through zoom and origin, to canvas units.
    c->contentToCanvas(c->getContentComponent()->getLocalPoint(nullptr, juce::Point<int>(int(sx), int(sy))), *cx, *cy);
}

// The reverse of m_screentocanvas, but it ends in whole pixels, so a canvas point sent there and
// back may come out slightly moved. The outputs stay untouched when there is no canvas.
void m_canvastoscreen(t_patcherview *x, double cx, double cy, long *sx, long *sy)
{
    PatcherComponent *c = x->patchercomponent;
    if (!c || !sx || !sy)
        return;
    const juce::Point<int> p = c->getContentComponent()->localPointToGlobal(c->canvasToContent(cx, cy));
    *sx = p.x;
    *sy = p.y;
}

// Placement of a new box by the mouse asks where the pointer is over the
// view's canvas, wherever the pointer is on the screen.
t_kiv_err mouse_canvasposition(t_object *view, t_pt *out)
{
    auto *x = reinterpret_cast<t_patcherview *>(view);
    if (!x || !out || !x->patchercomponent)
        return -1;
    int sx = 0, sy = 0;
    jmouse_getposition_global(&sx, &sy);
    m_screentocanvas(x, sx, sy, &out->x, &out->y);
    return 0;
}

void m_getvisiblecanvasrect(t_patcherview *x, t_rect *out)
{
    if (out)
        *out = visiblecanvasrect_of(x);
}

void m_getsaverect(t_patcherview *x, t_rect *out)
{
    if (!out)
        return;
    // In full screen the current bounds describe the screen rather than the patcher's usual
    // window, so the patcher's default rectangle is used instead. The frame may still adjust
    // either one below.
    if (x->window && object_attr_get(x->window, sym("fullscreen")) && object_attr_getlong(x->window, sym("fullscreen")))
        jpatcher_get_defrect(x->patcher, out);
    else
        *out = patcherview_getrect(x);
    if (auto *f = patcherview_ownframe(x))
        f->adjustPatcherRectForSave(out);
}

void m_scrollto(t_patcherview *x, t_pt *point, long animate)
{
    if (x->patchercomponent && point) {
        const juce::Point<double> p(point->x, point->y);
        x->patchercomponent->scrollViewportTo(&p, animate != 0);
    }
}

void m_scrollviewtoshow(t_patcherview *x, t_rect *r, long animate)
{
    if (x->patchercomponent && r)
        x->patchercomponent->scrollViewportToShow(*r, animate != 0);
}

void m_scrollselectedobjectsintoview(t_patcherview *x, t_symbol *, long argc, t_atom *argv)
{
    if (x->patchercomponent)
        x->patchercomponent->scrollSelectedObjectsIntoView(argc > 0 && atom_getlong(argv) != 0);
}

void m_refreshscrollbarmode(t_patcherview *x)
{
    // In JUCE this call makes the viewport and its children run their look and feel handlers
    // again, which is where they can pick up changed settings.
    if (x->patchercomponent)
        x->patchercomponent->getViewport()->sendLookAndFeelChange();
}

void m_dragactive(t_patcherview *x, long flag)
{
    if (x->patchercomponent)
        x->patchercomponent->setDragAndDropActive(flag != 0);
    // The browser is told even when the view has no canvas.
    patcherbrowser_dragactive(&x->ob, flag);
}

// ---------------------------------------------------------------- components

void m_patchercomponent(t_patcherview *x, void **out)
{
    if (out)
        *out = x->patchercomponent;
}

void m_patchercontentcomponent(t_patcherview *x, void **out)
{
    if (out)
        *out = x->patchercomponent ? x->patchercomponent->getContentComponent() : nullptr;
}

void m_mappingoverlaycomponent(t_patcherview *x, void **out)
{
    if (out)
        *out = x->patchercomponent ? x->patchercomponent->getMappingOverlayComponent() : nullptr;

}

void m_getholder(t_patcherview *x, t_object **out)
{
    if (out)
        *out = x->window;
}

void m_getframecomponent(t_patcherview *x, void **out)
{
    if (out)
        *out = patcherview_rootframe(x);
}

// The root is the view that the window names in its assoc attribute. A view with no window, or
// whose window names no patcher view, is its own root, so the result is not null for a valid x.
t_patcherview *root_view(t_patcherview *x)
{
    t_patcherview *assoc = x->window ? patcherview_cast(object_attr_getobj(x->window, sym("assoc"))) : nullptr;
    return assoc ? assoc : x;
}

void m_rootpatcherview(t_patcherview *x, t_object **out)
{
    if (out)
        *out = &root_view(x)->ob;
}

void m_currenttabpatcherview(t_patcherview *x, t_object **out)
{
    if (!out)
        return;
    // The root is written first and replaced only when its frame has tabs with a current view, so
    // the caller gets a view in either case.
    t_patcherview *root = root_view(x);
    *out = &root->ob;
    if (auto *f = patcherview_ownframe(root))
        if (PatcherTabbedComponent *tabs = f->getTabs())
            if (t_object *v = tabs->getCurrentTabPatcherview())
                *out = v;
}

BoxComponent *box_component(t_patcherview *x, t_object *box)
{
    return x->patchercomponent && box ? x->patchercomponent->getBoxComponent(box) : nullptr;
}

void m_boxcomponent(t_patcherview *x, t_object *box, void **out)
{
    if (out)
        *out = box_component(x, box);
}

// A box's own component, placed over its area under the zoom; the view
// owns it from here on, so one handed over for a box this view does not
// show goes at once.
void m_setcontainedcomponent(t_patcherview *x, t_object *box, juce::Component *component)
{
    if (BoxComponent *b = box_component(x, box))
        b->setContainedComponent(component, true);
    else
        delete component;
}

// The canvas of a view a box holds, placed inside the box's component; it
// stays its view's.
void m_setcontainedcomponentnotransform(t_patcherview *x, t_object *box, juce::Component *component)
{
    // Unlike in m_setcontainedcomponent, nothing is deleted when the box isn't shown here, because
    // the component still belongs to its own view.
    if (BoxComponent *b = box_component(x, box))
        b->setContainedComponent(component, false);
}

void m_getcontainedcomponent(t_patcherview *x, t_object *box, juce::Component **out)
{
    if (!out)
        return;
    BoxComponent *b = box_component(x, box);
    *out = b ? b->getContainedComponent() : nullptr;
}

// A held view shows its patcher moved by the box's offset: the canvas point
// at the box's top left is minus the offset.
void m_updateoffset(t_patcherview *x, t_pt *offset)
{
    if (x->patchercomponent && offset) {
        // An offset of (-30, -20) scrolls the canvas so that the point (30, 20) comes to the top
        // left, without animation.
        const juce::Point<double> p(-offset->x, -offset->y);
        x->patchercomponent->scrollViewportTo(&p, false);
    }
}

void m_forgetcontainedcomponent(t_patcherview *x, t_object *box)
{
    if (BoxComponent *b = box_component(x, box))
        b->forgetContainedComponent();
}

void m_startprogress(t_patcherview *x, t_object *box, double *value)
{
    if (BoxComponent *b = box_component(x, box))
        b->startProgress(value);
}

void m_stopprogress(t_patcherview *x, t_object *box)
{
    if (BoxComponent *b = box_component(x, box))
        b->stopProgress();
}

void m_setchildcomponent(t_patcherview *x, juce::Component *component)
{
    if (x->patchercomponent && component) {
        // JUCE's addAndMakeVisible doesn't take ownership, so the component's lifetime stays with
        // whoever made it. The false below raises it without giving it keyboard focus.
        x->patchercomponent->addAndMakeVisible(component);
        component->toFront(false);
    }
}

} // namespace

// ---------------------------------------------------------------- shared with the other files

PatcherFrameComponent *patcherview_ownframe(t_patcherview *x)
{
    return x ? static_cast<PatcherFrameComponent *>(x->patcherframe) : nullptr;
}

// Finds the frame of the window's root view, which a view inside a tab or box may lack itself. If
// the root has none, the view's own frame is the fallback.
PatcherFrameComponent *patcherview_rootframe(t_patcherview *x)
{
    if (!x)
        return nullptr;
    if (auto *f = patcherview_ownframe(root_view(x)))
        return f;
    return patcherview_ownframe(x);
}

t_rect patcherview_getrect(t_patcherview *x)
{
    t_rect r{};
    if (owner_rect(x, "getrect", &r))
        return r;
    PatcherComponent *c = x->patchercomponent;
    if (!c) {
        // Before the canvas exists there is nothing on screen to measure, so the patcher's default
        // rectangle stands in.
        jpatcher_get_defrect(x->patcher, &r);
        return r;
    }
    // While tabs are showing, the rectangle is that of the whole tabbed area and not of this
    // view's canvas alone.
    if (auto *f = patcherview_ownframe(x))
        if (PatcherTabbedComponent *tabs = f->getTabs(); tabs && tabs->isVisible())
            return to_rect(tabs->getScreenBounds());
    return to_rect(c->getScreenBounds());
}

// ---------------------------------------------------------------- exported

t_object *patcherview_findpatcherview(int sx, int sy)
{
    if (!juce::MessageManager::getInstanceWithoutCreating())
        return nullptr;
    // JUCE returns the deepest component under the point, often a box or something inside one.
    // Walking up from it reaches the nearest canvas, so for nested views the innermost one wins.
    juce::Component *c = juce::Desktop::getInstance().findComponentAt(juce::Point<int>(sx, sy));
    for (; c; c = c->getParentComponent())
        if (auto *canvas = dynamic_cast<PatcherComponent *>(c))
            return canvas->view;
    return nullptr;
}

long patcherview_isboxselected(t_object *view, t_object *box)
{
    t_patcherview *x = patcherview_cast(view);
    PatcherComponent *c = x ? x->patchercomponent : nullptr;
    BoxComponent *b = c && box ? c->getBoxComponent(box) : nullptr;
    // A box with no component in this view counts as not selected, the same answer as for a null
    // box or a view without a canvas.
    return b && c->selectedBoxes.isSelected(b) ? 1 : 0;
}

namespace
{
// Adds by reading the present selection, appending the new atoms and handing back the whole list:
// two selected and three added make a call with five. Items already selected are not filtered out
// here.
void add_to_selection(t_object *view, long count, t_atom *atoms, bool boxes)
{
    t_patcherview *x = patcherview_cast(view);
    PatcherComponent *c = x ? x->patchercomponent : nullptr;
    if (!c || count <= 0 || !atoms)
        return;
    long n = 0;
    t_atom *now = nullptr;
    (boxes ? c->getSelectedBoxes(&n, &now) : c->getSelectedLines(&n, &now));
    // The atoms are copied before their memory is freed, because this function has to release the
    // array it was given. A null array counts as an empty selection whatever n says.
    std::vector<t_atom> all(now, now + (now ? n : 0));
    if (now)
        sysmem_freeptr(now);
    all.insert(all.end(), atoms, atoms + count);
    if (boxes)
        c->setSelectedBoxes(long(all.size()), all.data());
    else
        c->setSelectedLines(long(all.size()), all.data());
}
} // namespace

void patcherview_addboxestoselection(t_object *view, long count, t_atom *atoms)
{
    add_to_selection(view, count, atoms, true);
}

void patcherview_addlinestoselection(t_object *view, long count, t_atom *atoms)
{
    add_to_selection(view, count, atoms, false);
}

void patcherview_deselectall(t_object *view)
{
    t_patcherview *x = patcherview_cast(view);
    if (x && x->patchercomponent) {
        x->patchercomponent->deselectAll(1);
        x->patchercomponent->deselectAll(2);
    }
}

void patcherview_setenablescrollbars(t_object *view, long horizontal, long vertical)
{
    t_patcherview *x = patcherview_cast(view);
    if (!x)
        return;
    // The flags are kept even without a canvas. visiblecanvasrect_set reads them to decide whether
    // a scroll bar could take room.
    x->enablehscroll = horizontal != 0;
    x->enablevscroll = vertical != 0;
    if (x->patchercomponent)
        x->patchercomponent->setScrollBarsEnabled(x->enablehscroll, x->enablevscroll);
}

namespace
{
// The frame's toolbar slots by bit: left 1, top 2, right 4, bottom 8.
int toolbar_position(long index)
{
    switch (index) {
    case 1:
        return PatcherToolbarComponent::left;
    case 2:
        return PatcherToolbarComponent::top;
    case 4:
        return PatcherToolbarComponent::right;
    case 8:
        return PatcherToolbarComponent::bottom;
    default:
        return -1;
    }
}
} // namespace

juce::Component *patcherview_getpatchertoolbarcomponent(t_object *view, long index)
{
    PatcherFrameComponent *f = patcherview_ownframe(patcherview_cast(view));
    const int position = toolbar_position(index);
    return f && position >= 0 ? f->getPatcherToolbarComponent(position) : nullptr;
}

void patcherview_update_jpatcher_toolbars_unpinned_last_save_attr(t_object *view)
{
    t_patcherview *x = patcherview_cast(view);
    PatcherFrameComponent *f = patcherview_ownframe(x);
    if (!f)
        return;
    // Collects one bit for each toolbar that exists and is not pinned: left and bottom unpinned
    // give 1 | 8 = 9. Without a frame the function has already returned, so the stored value stays
    // as it was.
    long bits = 0;
    for (long bit : {1L, 2L, 4L, 8L})
        if (PatcherToolbarComponent *t = f->getPatcherToolbarComponent(toolbar_position(bit)); t && !t->isPinned())
            bits |= bit;
    object_attr_setlong(x->patcher, sym("toolbars_unpinned_last_save"), bits);
}

void patcherview_geometry_addmethods(t_kivclass *c)
{
    // Static, so that the address handed over remains valid after this function returns.
    static const t_autoconnect_services s_autoconnect = {mouse_canvasposition};
    autoconnect_services_set(&s_autoconnect);
    struct Attr {
        const char *name, *type;
        method get, set;
        long offset;
    };
    // Computed attributes have offset 0 and accessors for both directions. Where an accessor is
    // null, that direction uses the field at the offset, so such a row needs a real one. The two
    // canvas rectangles share a getter, but only visiblecanvasrect can be set.
    const Attr attrs[] = {
        {"rect", "float64", meth(rect_get), meth(rect_set), 0},
        {"windowrect", "float64", meth(windowrect_get), meth(windowrect_set), 0},
        {"viewspan", "float64", meth(viewspan_get), meth(refuse_set), 0},
        {"visiblecanvasrect", "float64", meth(visiblecanvasrect_get), meth(visiblecanvasrect_set), 0},
        {"unclippedcanvasrect", "float64", meth(visiblecanvasrect_get), meth(refuse_set), 0},
        {"drawerwidth", "long", meth(drawerwidth_get), nullptr, long(offsetof(t_patcherview, drawerwidth))},
        {"toolbarvisible", "char", nullptr, meth(toolbarvisible_set), long(offsetof(t_patcherview, toolbarvisible))},
        {"findmaster", "object", nullptr, nullptr, long(offsetof(t_patcherview, findmaster))},
        {"mapping_ctx_box", "object", nullptr, meth(refuse_set), long(offsetof(t_patcherview, mapping_ctx_box))},
        {"overridelockedcommandenable", "char", nullptr, nullptr,
         long(offsetof(t_patcherview, overridelockedcommandenable))},
    };
    for (const Attr &a : attrs)
        class_addattr(c, attr_offset_new(a.name, sym(a.type), 0, a.get, a.set, a.offset));

    // A_GIMME handlers receive the message name and an atom list. A_CANT handlers are called from
    // C with raw arguments that nobody checks, so a change to such a handler's parameters must be
    // matched at every call.
    class_addmethod(c, meth(m_fullscreen), "fullscreen", A_GIMME, 0);
    for (const char *name : {"topmost", "savewindow"})
        class_addmethod(c, meth(m_forward), name, A_GIMME, 0);
    class_addmethod(c, meth(m_extension), "extension", A_GIMME, 0);
    class_addmethod(c, meth(m_getsyswind), "getsyswind", A_CANT, 0);
    class_addmethod(c, meth(m_nativewindow), "nativewindow", A_CANT, 0);
    class_addmethod(c, meth(m_getassoc), "getassoc", A_CANT, 0);
    class_addmethod(c, meth(m_seteventcontextparam), "seteventcontextparam", A_CANT, 0);
    class_addmethod(c, meth(m_ownerdrawsresizer), "ownerdrawsresizer", A_CANT, 0);
    class_addmethod(c, meth(m_updatelookandfeel), "updatelookandfeel", 0);
    class_addmethod(c, meth(m_getdevicescalefactor), "getdevicescalefactor", A_CANT, 0);
    class_addmethod(c, meth(m_addclickscreen), "addclickscreen", A_CANT, 0);
    class_addmethod(c, meth(m_removeclickscreen), "removeclickscreen", 0);
    class_addmethod(c, meth(m_screentocanvas), "screentocanvas", A_CANT, 0);
    class_addmethod(c, meth(m_canvastoscreen), "canvastoscreen", A_CANT, 0);
    class_addmethod(c, meth(m_getvisiblecanvasrect), "getvisiblecanvasrect", A_CANT, 0);
    class_addmethod(c, meth(m_getsaverect), "getsaverect", A_CANT, 0);
    class_addmethod(c, meth(m_scrollto), "scrollto", A_CANT, 0);
    class_addmethod(c, meth(m_scrollviewtoshow), "scrollviewtoshow", A_CANT, 0);
    class_addmethod(c, meth(m_scrollselectedobjectsintoview), "scrollselectedobjectsintoview", A_GIMME, 0);
    class_addmethod(c, meth(m_refreshscrollbarmode), "refreshscrollbarmode", 0);
    class_addmethod(c, meth(m_dragactive), "dragactive", A_CANT, 0);
    class_addmethod(c, meth(m_patchercomponent), "patchercomponent", A_CANT, 0);
    class_addmethod(c, meth(m_patchercontentcomponent), "patchercontentcomponent", A_CANT, 0);
    class_addmethod(c, meth(m_mappingoverlaycomponent), "mappingoverlaycomponent", A_CANT, 0);
    class_addmethod(c, meth(m_getholder), "getholder", A_CANT, 0);
    class_addmethod(c, meth(m_getframecomponent), "getframecomponent", A_CANT, 0);
    class_addmethod(c, meth(m_boxcomponent), "boxcomponent", A_CANT, 0);
    class_addmethod(c, meth(m_rootpatcherview), "rootpatcherview", A_CANT, 0);
    class_addmethod(c, meth(m_currenttabpatcherview), "currenttabpatcherview", A_CANT, 0);
    class_addmethod(c, meth(m_setchildcomponent), "setchildcomponent", A_CANT, 0);
    class_addmethod(c, meth(m_forgetcontainedcomponent), "forgetcontainedcomponent", A_CANT, 0);
    class_addmethod(c, meth(m_setcontainedcomponent), "setcontainedcomponent", A_CANT, 0);
    class_addmethod(c, meth(m_setcontainedcomponentnotransform), "setcontainedcomponentnotransform", A_CANT, 0);
    class_addmethod(c, meth(m_getcontainedcomponent), "getcontainedcomponent", A_CANT, 0);
    class_addmethod(c, meth(m_updateoffset), "updateoffset", A_CANT, 0);
    class_addmethod(c, meth(m_startprogress), "startprogress", A_CANT, 0);
    class_addmethod(c, meth(m_stopprogress), "stopprogress", A_CANT, 0);
}

// Writes the rectangle in the order read_rect expects, so a value that was read can be passed back
// to a setter. If the array can't be had, nothing is written and the error is returned.
long patcherview_answer_rect(long *argc, t_atom **argv, const t_rect &r)
{
    char alloc = 0;
    if (atom_alloc_array(4, argc, argv, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    atom_setfloat(*argv, r.x);
    atom_setfloat(*argv + 1, r.y);
    atom_setfloat(*argv + 2, r.width);
    atom_setfloat(*argv + 3, r.height);
    return 0;
}

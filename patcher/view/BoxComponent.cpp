/*
 * Shows one box of a patcher on a canvas: places, paints and hit-tests it, and turns the toolkit's
 * mouse, key and focus events into messages looked up on the box. The canvas is usually asked
 * first, and its answer decides whether the box hears an event. Painting has two passes, fill and
 * the box's own paint method, then outline, frame and ports; cached layers must be invalidated
 * when what they show changes. Text is handed to a text field component made on demand. A box's
 * method can end in this component's deletion, so handlers hold a safe pointer and test it after
 * calling out.
 */
#include "patcher/view/BoxComponent.h"

#include "graphics/graphics_seams.h"
#include "graphics/jgraphics_juce.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/patcher_seams.h"
#include "patcher/view/DirectImageDrawing.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/patcherview.h"
#include "ui/windows/keyboard.h"
#include "ui/windows/mouse_cursors.h"

#include "kiv_jcolor.h"
#include "kiv_jfont.h"
#include "kiv_jgraphics.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Keys that passed the filter and have not come up yet. One list serves all box components, since
// only one component has the keyboard focus at a time. keyPressed() adds to it; keyStateChanged()
// and focusLost() take keys out and send the box their key-up.
std::vector<juce::KeyPress> BoxComponent::s_current_box_keys_down;

namespace
{
// The symbols the box code sends or compares, looked up once. A symbol is unique for its text, so
// sendMouseMessage() can tell messages apart by comparing pointers.
struct Syms {
    t_symbol *framelayer, *bglayer, *gethintdelay, *paint, *paintoverchildren, *wantsunlockedinteraction,
        *cornersize, *mouseenter, *mousemove, *mousedown, *mousedrag, *mouseup, *mouseleave,
        *mousedoubleclick, *mousewheel, *mousedragdelta, *boxcontextmenu, *key, *keyup, *keyfilter,
        *focusgained, *focuslost, *notify_locked, *notify_presentation, *freepatcherview,
        *boxscreenrectchanged, *boxvisibilitychanged, *selected, *newobj, *dblclick, *bgcolor,
        *formatpalette_istarget, *selection_aware, *autolockunselected, *unlockedinteraction,
        *patchercomponent;
};

// Made by the first box component.
const Syms &syms()
{
    // The list is positional and must follow the members of Syms one for one: a member added or
    // moved there without the same change here would make the later ones hold the wrong message.
    // Some names are shorter than their text, such as notify_locked for patcherview_notify_locked.
    static const Syms s{gensym("#framelayer"),
                        gensym("#bglayer"),
                        gensym("gethintdelay"),
                        gensym("paint"),
                        gensym("paintoverchildren"),
                        gensym("wantsunlockedinteraction"),
                        gensym("cornersize"),
                        gensym("mouseenter"),
                        gensym("mousemove"),
                        gensym("mousedown"),
                        gensym("mousedrag"),
                        gensym("mouseup"),
                        gensym("mouseleave"),
                        gensym("mousedoubleclick"),
                        gensym("mousewheel"),
                        gensym("mousedragdelta"),
                        gensym("boxcontextmenu"),
                        gensym("key"),
                        gensym("keyup"),
                        gensym("keyfilter"),
                        gensym("focusgained"),
                        gensym("focuslost"),
                        gensym("patcherview_notify_locked"),
                        gensym("patcherview_notify_presentation"),
                        gensym("freepatcherview"),
                        gensym("boxscreenrectchanged"),
                        gensym("boxvisibilitychanged"),
                        gensym("selected"),
                        gensym("newobj"),
                        gensym("dblclick"),
                        gensym("bgcolor"),
                        gensym("formatpalette_istarget"),
                        gensym("selection_aware"),
                        gensym("autolockunselected"),
                        gensym("unlockedinteraction"),
                        gensym("patchercomponent")};
    return s;
}

// Where no colour theme has the interface colour, these stand in.
struct FallbackColour {
    const char *name;
    // The primary and the secondary value; interface_colour() picks between them with its
    // secondary flag.
    t_jrgba on, off;
    // Filled by the first lookup, and mutable because the table is const. Later paints then find
    // the symbol without asking for it by text again.
    mutable t_symbol *id;
};
// The hot, cool and outlet rows have two different values, and paintFrame() takes the second for a
// highlighted port. The other rows hold the same colour twice, so the flag makes no difference to
// them.
const FallbackColour k_fallbacks[] = {
    {"patcher_io_unconnected", {0.45, 0.45, 0.45, 1}, {0.45, 0.45, 0.45, 1}, nullptr},
    {"toolbar_background_active", {0.9, 0.9, 0.9, 1}, {0.9, 0.9, 0.9, 1}, nullptr},
    {"patcher_hot_inlet", {0.69, 0.2, 0.2, 1}, {0.93, 0.3, 0.3, 1}, nullptr},
    {"patcher_cool_inlet", {0.2, 0.45, 0.69, 1}, {0.3, 0.62, 0.93, 1}, nullptr},
    {"patcher_outlet", {0.35, 0.35, 0.35, 1}, {0.3, 0.62, 0.93, 1}, nullptr},
    {"patcher_box_selection", {0.36, 0.55, 0.87, 1}, {0.36, 0.55, 0.87, 1}, nullptr},
    {"presentation_frame", {0.95, 0.6, 0.8, 1}, {0.95, 0.6, 0.8, 1}, nullptr},
};

// Asks the theme first and uses the table only when the theme has no such colour. A name found in
// neither place gives opaque black.
t_jrgba interface_colour(const char *name, bool secondary = false)
{
    // The alpha of -1 marks a secondary colour the lookup did not set. It cannot be a real alpha,
    // so the primary colour is then used for both.
    t_jrgba on{0, 0, 0, 1}, off{0, 0, 0, -1};
    for (const FallbackColour &f : k_fallbacks) {
        if (std::strcmp(f.name, name))
            continue;
        if (!f.id)
            f.id = gensym(name);
        if (jcolor_getcolor(f.id, &on, &off) == 0)
            return (secondary && off.alpha >= 0) ? off : on;
        return secondary ? f.off : f.on;
    }
    if (jcolor_getcolor(gensym(name), &on, &off) == 0)
        return (secondary && off.alpha >= 0) ? off : on;
    return on;
}

t_jrgba with_alpha(t_jrgba c, double a)
{
    c.alpha = a;
    return c;
}

// Exact comparison suits its use as a cache check: an unchanged colour is copied as it is, and a
// difference too small to see costs only one more redraw.
bool jrgba_same(const t_jrgba &a, const t_jrgba &b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

// The box's own method for the message (its method object first, then its
// class), or null.
method box_method(t_object *box, t_symbol *s)
{
    t_messlist *m = box ? object_mess(box, s) : nullptr;
    return m ? m->fun : nullptr;
}

// The caller must name the signature the box's method really has. Nothing checks it, and calling a
// function through another type is undefined.
template <class Fn> Fn as(method m)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(m));
}

using view_fn = long (*)(t_object *, t_object *);
using mouse_fn = long (*)(t_object *, t_object *, t_pt, long);

// Gives 0 when the box has no such method, so the caller cannot tell that from a method that
// answered 0.
long call_view(t_object *box, t_symbol *s, t_object *view)
{
    method m = box_method(box, s);
    return m ? as<view_fn>(m)(box, view) : 0;
}

// A rectangle the toolkit can place: finite, of no negative size, and within
// reach of int pixels at every zoom.
double tame(double v, double lo, double hi)
{
    // The test for finite values comes first because std::clamp hands a NaN back unchanged. NaN
    // and the infinities become 0, which lies inside both ranges getBoxRect() uses.
    return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.0;
}
// With x and width both at this limit the far edge lies at 8.0e6, which stays below the int limit
// of 2147483647 up to a zoom factor of about 268.
constexpr double k_farthest = 4.0e6;
// Ports drawn at most per side: more than this many overlap past any width
// a box can have on screen.
constexpr long k_mostports = 1024;

void stroke_rounded(t_jgraphics *g, double x, double y, double w, double h, double corner, double line,
                    const t_jrgba &c)
{
    // Written as "not greater than" so that NaN is turned away together with zero and negative
    // sizes. The drag highlight asks for w - 6, which is -1 for a box 5 wide, and then nothing is
    // drawn.
    if (!(w > 0) || !(h > 0) || !(line > 0))
        return;
    jgraphics_set_source_jrgba(g, &c);
    jgraphics_set_line_width(g, line);
    jgraphics_new_path(g);
    if (corner > 0)
        jgraphics_rectangle_rounded(g, x, y, w, h, corner, corner);
    else
        jgraphics_rectangle(g, x, y, w, h);
    jgraphics_stroke(g);
}

// x and y are the top left corner of the square around the disc, not its centre, and d is the
// diameter. A smaller disc with the same centre needs its corner moved by half the difference, as
// paintPorts() does.
void fill_disc(t_jgraphics *g, double x, double y, double d, const t_jrgba &c)
{
    jgraphics_set_source_jrgba(g, &c);
    jgraphics_new_path(g);
    jgraphics_ellipse(g, x, y, d, d);
    jgraphics_fill(g);
}

// The half of the disc below (lower) or above its centre, closed by its
// chord: two quarter circles as cubic curves, which the rasteriser takes
// in far fewer pieces than an arc.
void fill_half_disc(t_jgraphics *g, double x, double y, double d, bool lower, const t_jrgba &c)
{
    // 0.5522847498 is the usual handle length for drawing a quarter of a unit circle as one cubic
    // curve; for d = 7 the radius is 3.5 and k about 1.93. s turns the curve downwards (1) or
    // upwards (-1), as y grows down the screen.
    const double r = d / 2, cx = x + r, cy = y + r, k = 0.5522847498 * r, s = lower ? 1 : -1;
    jgraphics_set_source_jrgba(g, &c);
    jgraphics_new_path(g);
    jgraphics_move_to(g, cx + r, cy);
    jgraphics_curve_to(g, cx + r, cy + s * k, cx + k, cy + s * r, cx, cy + s * r);
    jgraphics_curve_to(g, cx - k, cy + s * r, cx - r, cy + s * k, cx - r, cy);
    jgraphics_close_path(g);
    jgraphics_fill(g);
}

// A cached layer is drawn (when it needs it) and painted at (-7, -7);
// without one, what it holds is drawn straight into the context.
template <class Fn>
void through_layer(t_object *box, t_object *view, t_symbol *name, t_jgraphics *g, double w, double h,
                   Fn &&draw)
{
    // The layer is the box plus the margin on each side: with a margin of 7, a 40 by 20 box gets a
    // 54 by 34 layer. Moving the origin by m lets draw() use box coordinates, and a port highlight
    // that sticks out of the box still lands in the layer.
    const double m = BoxComponent::getMargin();
    if (t_jgraphics *lg = jbox_start_layer(box, view, name, w + 2 * m, h + 2 * m)) {
        jgraphics_translate(lg, m, m);
        draw(lg);
        jbox_end_layer(box, view, name);
    }
    // A layer that could not be painted leaves drawing to this call. draw() may thus run into the
    // layer, into g, into both or not at all, so it must do nothing but draw.
    if (jbox_paint_layer(box, view, name, -m, -m) != 0)
        draw(g);
}
} // namespace

// ---------------------------------------------------------------- movement watcher

struct BoxComponent::MovementWatcher : juce::ComponentMovementWatcher {
    explicit MovementWatcher(BoxComponent &c) : juce::ComponentMovementWatcher(&c), owner(c) {}
    // The toolkit's watcher also reports a move of any parent, such as a scrolled canvas, which
    // changes where the box is on screen although its own bounds stay the same. moved() would not
    // be called for that.
    void componentMovedOrResized(bool, bool) override
    {
        call_view(owner.box, syms().boxscreenrectchanged, owner.canvas.view);
    }
    // Going into another window can change the box's place on screen, so it is reported as a move.
    void componentPeerChanged() override { componentMovedOrResized(true, false); }
    void componentVisibilityChanged() override
    {
        // isShowing() also takes the parents into account, so a visible box in a hidden window is
        // reported as 0. The third argument is why this does not go through call_view().
        if (method m = box_method(owner.box, syms().boxvisibilitychanged))
            as<long (*)(t_object *, t_object *, long)>(m)(owner.box, owner.canvas.view,
                                                          owner.isShowing() ? 1 : 0);
    }
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;
    BoxComponent &owner;
};

// ---------------------------------------------------------------- life cycle

BoxComponent::BoxComponent(PatcherComponent &c, t_object *b)
    : SelectableComponent(c.getZoomController()), canvas(c), box(b)
{
    (void)syms();
    // Done before this box can be asked to paint, since a box's paint method may draw through
    // these services. Later calls do nothing.
    boxcomponent_install_paint_services();
    // The toolkit does not paint what lies behind an opaque component, and BoxImage keeps the
    // picture of such a box whole instead of trimming it.
    setOpaque(reinterpret_cast<t_jbox *>(box)->opaque != 0);
    updateImageBuffer();
    static const juce::Identifier k_selected(syms().selected->name);
    // jbox_is_selected_in_view() reads this property under the same name; it starts out as false
    // rather than missing.
    getProperties().set(k_selected, false);
    getProperties().set(PROP_BOXCOMPONENT, true);
    // Made only for a box that has one of the two methods, so that the others cost nothing when
    // the canvas scrolls.
    if (box_method(box, syms().boxscreenrectchanged) || box_method(box, syms().boxvisibilitychanged))
        movementWatcher = std::make_unique<MovementWatcher>(*this);
    // Comes last because it calls the box's own method with this view and may create the text
    // field, both of which count on the setup above.
    notify_locked(canvas.getLocked());
}

BoxComponent::~BoxComponent()
{
    // A box edited when its component goes keeps what was typed, unless the
    // whole patcher is going.
    destroying = true;
    // A safe pointer to this component still works inside its destructor, so endEdit() could not
    // tell from it that the component is going. The destroying flag, set first, is what makes it
    // stop before it reads the box again.
    if (isEditing()) {
        const t_jpatcher *p = reinterpret_cast<const t_jpatcher *>(canvas.patcher);
        // Here the typed text is dropped: deleting the text field does not go through endEdit(),
        // so nothing is written to a box or patcher that is itself going.
        if (!p || p->freed || p->freeing || boxGoing)
            textfield.reset();
        else
            endEdit();
    }
    // The canvas holds a plain pointer to the box being edited and must not keep it past this
    // point.
    if (canvas.editBox == this)
        canvas.setCurrentEditBox(nullptr);
    textfield.reset();
    invalidateFrame();
    if (layers)
        object_free(layers);
    layers = nullptr;
    if (selectionPath)
        jgraphics_path_destroy(selectionPath);
    // Stopped before the box is told that its view is going, so that the watcher cannot send it a
    // screen rectangle for that view afterwards.
    movementWatcher.reset();
    if (canvas.view)
        call_view(box, syms().freepatcherview, canvas.view);
    // What the view was handed is deleted with the box's component; a
    // component its maker keeps (a held view's canvas) only leaves it.
    if (juce::Component *c = contained.getComponent()) {
        removeChildComponent(c);
        if (containedTransformed)
            delete c;
    }
    contained = nullptr;
    canvas.notifyBoxComponentIsAboutToDie(this, box);
    progressBar.reset();
}

// transformed settles two things: how the component is scaled, and who owns it. A transformed one
// belongs to this box and is deleted when it is replaced or the box component goes; the other kind
// is only taken off and stays with its maker.
void BoxComponent::setContainedComponent(juce::Component *c, bool transformed)
{
    if (c == contained.getComponent() && transformed == containedTransformed)
        return;
    if (juce::Component *old = contained.getComponent()) {
        removeChildComponent(old);
        // The same component may be set again with the other flag. It is then taken off and added
        // anew, and must not be deleted in between.
        if (containedTransformed && old != c)
            delete old;
    }
    contained = c;
    containedTransformed = transformed;
    if (!c)
        return;
    bool self = true, children = true;
    // The component's own wishes are kept because an unlocked view overrides them with false, and
    // locking has to put them back.
    c->getInterceptsMouseClicks(self, children);
    containedClicksSelf = self;
    containedClicksChildren = children;
    addAndMakeVisible(c);
    // Keeps the box's text field and progress bar, which are children too, in front of it.
    c->toBack();
    updateContainedClicks(canvas.getLocked());
    placeContained();
    repaint();
}

// Only lets go of the pointer: the component is neither taken off this parent nor deleted, so
// whoever calls this must see to both.
void BoxComponent::forgetContainedComponent()
{
    contained = nullptr;
    repaint();
}

void BoxComponent::placeContained()
{
    juce::Component *c = contained.getComponent();
    if (!c)
        return;
    if (containedTransformed) {
        // Laid out in canvas units and scaled with the view, so that a list
        // keeps its rows' layout at every zoom.
        const double z = canvas.getZoomFactor();
        const t_rect r = getBoxRect();
        const int m = int(getMargin());
        c->setTransform(juce::AffineTransform::scale(float(z)));
        // The bounds are given before scaling, margin included. A 100 by 40 box with a margin of 7
        // gets (7, 7, 100, 40), and at zoom 2 the transform makes that 200 by 80 pixels at (14,
        // 14).
        c->setBounds(m, m, std::max(0, juce::roundToInt(r.width)), std::max(0, juce::roundToInt(r.height)));
    } else {
        const int m = getMarginForScreen();
        c->setTransform({});
        // Here the component gets real pixels and no transform: a box component of 228 by 108
        // pixels with a margin of 14 leaves it 200 by 80. The lower limit of 0 covers a box
        // smaller than its margins.
        c->setBounds(m, m, std::max(0, getWidth() - 2 * m), std::max(0, getHeight() - 2 * m));
    }
}

void BoxComponent::updateContainedClicks(bool locked)
{
    // In an unlocked view a click has to reach the box component, which selects and moves the box,
    // so the contained component and its children let it through. In a locked view they get the
    // clicks they asked for.
    if (juce::Component *c = contained.getComponent()) {
        if (locked)
            c->setInterceptsMouseClicks(containedClicksSelf, containedClicksChildren);
        else
            c->setInterceptsMouseClicks(false, false);
    }
}

t_symbol *BoxComponent::getType()
{
    return gensym("box");
}

t_object *BoxComponent::getDragReference()
{
    return canvas.view;
}

// ---------------------------------------------------------------- geometry

t_rect BoxComponent::getBoxRect() const
{
    t_rect r{};
    if (jbox_get_presentation(box))
        jbox_get_rect_for_view(box, canvas.view, &r);
    else
        jbox_get_patching_rect(box, &r);
    // Box rectangles are cleaned at this one place, so the painting, bounds and mouse code that
    // calls this method needs no checks of its own. A width of -5 or NaN arrives there as 0.
    r.x = tame(r.x, -k_farthest, k_farthest);
    r.y = tame(r.y, -k_farthest, k_farthest);
    r.width = tame(r.width, 0, k_farthest);
    r.height = tame(r.height, 0, k_farthest);
    return r;
}

// The component is larger than the box by the margin on each side, which gives the selection
// outline and port highlights room outside the box. A 100 by 40 box at (20, 30) with a margin of 7
// gives (13, 23) and 114 by 54.
void BoxComponent::getBoundsCanvasRelative(double &x, double &y, double &width, double &height)
{
    const t_rect r = getBoxRect();
    x = r.x - getMargin();
    y = r.y - getMargin();
    width = r.width + 2 * getMargin();
    height = r.height + 2 * getMargin();
}

int BoxComponent::getMarginForScreen() const
{
    // The margin in whole pixels: 7 at zoom 1.25 is 8.75 and becomes 9. Painting, clipping and the
    // placement of children all use this rounded value, so that they agree on where the box
    // begins.
    return juce::roundToInt(getMargin() * canvas.getZoomFactor());
}

juce::Point<double> BoxComponent::eventToCanvas(const juce::MouseEvent &e) const
{
    const ZoomController *zc = canvas.getZoomController();
    // The position as floats, so that fractions of a pixel survive the conversion. It goes to the
    // world component's coordinates if there is one, then loses the origin, then the zoom: world
    // point (250, 130) with origin (50, 30) at zoom 2 is canvas point (100, 50).
    juce::Point<float> p = e.position;
    if (zc->world)
        p = zc->world->getLocalPoint(this, p);
    float x = p.x - float(zc->originX), y = p.y - float(zc->originY);
    zc->inverse.transformPoint(x, y);
    return {x, y};
}

// ---------------------------------------------------------------- painting

template <class Fn>
void BoxComponent::withContext(juce::Graphics &g, const juce::AffineTransform &transform, Fn &&fn)
{
    const t_rect r = getBoxRect();
    const float m = float(getMarginForScreen());
    // Shifted by the margin, so that (0, 0) in the context is the corner of the box and the margin
    // has negative coordinates. The context is destroyed on the way out and must not be kept by
    // fn.
    t_jgraphics *jg = jgraphics_create_internal(g, transform.translated(m, m), r.width + 2 * getMargin(),
                                                r.height + 2 * getMargin());
    if (!jg)
        return;
    // A box's paint method gets its context by asking the view, so the new one is lent to the view
    // for the length of the call. The earlier one is put back afterwards, which keeps a paint that
    // runs inside another of the same view right.
    t_jgraphics *lent = patcherview_get_jgraphics(canvas.view);
    patcherview_set_jgraphics(canvas.view, jg);
    fn(jg, r.width, r.height);
    patcherview_set_jgraphics(canvas.view, lent);
    jgraphics_destroy(jg);
}

void BoxComponent::callPaintMethod(juce::Graphics &g, t_jgraphics *jg, t_symbol *message)
{
    method m = box_method(box, message);
    if (!m)
        return;
    const int px = getMarginForScreen();
    // Two states are saved because two are at stake: the clip region belongs to the toolkit's
    // context, while colour, line width and transform belong to jg. What a box's method leaves
    // behind in either does not reach the drawing that follows.
    juce::Graphics::ScopedSaveState state(g);
    jgraphics_save(jg);
    // Keeps the box's method out of the margin but leaves one pixel past the right and bottom
    // edges: a component 114 wide with a margin of 7 is clipped to 101 pixels, not 100.
    g.reduceClipRegion(px, px, getWidth() - 2 * px + 1, getHeight() - 2 * px + 1);
    jgraphics_new_path(jg);
    as<void (*)(t_object *, t_object *)>(m)(box, canvas.view);
    // The path is cleared after the method as well as before it, so that a path the box began and
    // did not draw is not added to the next shape.
    jgraphics_new_path(jg);
    jgraphics_restore(jg);
}

void BoxComponent::paintBackground(t_jgraphics *jg, const t_jboxdrawparams &p, double w, double h)
{
    // The fill is inset by half the border so that its edge runs under the middle of the border
    // line. With a border of 2, a box 100 wide is filled from 1 to 99 and the border covers 0 to 2
    // and 98 to 100.
    const double t = p.borderthickness;
    if (!(w - t > 0) || !(h - t > 0))
        return;
    jgraphics_set_source_jrgba(jg, &p.fillcolor);
    jgraphics_new_path(jg);
    jgraphics_rectangle_rounded(jg, t / 2, t / 2, w - t, h - t, p.cornersize, p.cornersize);
    jgraphics_fill(jg);
}

void BoxComponent::paint(juce::Graphics &g, const juce::AffineTransform &transform)
{
    t_jbox *jb = reinterpret_cast<t_jbox *>(box);
    withContext(g, transform, [&](t_jgraphics *jg, double w, double h) {
        t_jboxdrawparams p{};
        jbox_getdrawparams(box, canvas.view, &p);
        if (jb->drawfill && p.fillcolor.alpha > 0) {
            // The layer keeps its picture until it is invalidated, so the colour and corner it was
            // drawn with are remembered and compared. A change of size needs no test here, as
            // resized() invalidates the layers.
            if (!jrgba_same(p.fillcolor, bgColour) || p.cornersize != bgCorner) {
                invalidateLayer(syms().bglayer);
                bgColour = p.fillcolor;
                bgCorner = p.cornersize;
            }
            through_layer(box, canvas.view, syms().bglayer, jg, w, h,
                          [&](t_jgraphics *lg) { paintBackground(lg, p, w, h); });
        }
        callPaintMethod(g, jg, syms().paint);
    });
    // Draws the text only while there is no text field component. Once ensureTextfield() has made
    // one, it draws the text as a child, and drawing it here too would show it twice.
    if (!textfield && !doesDisplayPatcherView())
        TextfieldComponent::paintInBox(*this, g, transform);
}

// True for a view in which each unselected box acts much as if locked: its ports stay hidden until
// hovered and its text can be edited, while a selected box is handled as in an unlocked view.
bool BoxComponent::autoLocks() const
{
    return canvas.view && object_attr_getlong(canvas.view, syms().autolockunselected) != 0;
}

void BoxComponent::paintOverChildren(juce::Graphics &g, const juce::AffineTransform &transform)
{
    t_jbox *jb = reinterpret_cast<t_jbox *>(box);
    withContext(g, transform, [&](t_jgraphics *jg, double w, double h) {
        t_jboxdrawparams p{};
        jbox_getdrawparams(box, canvas.view, &p);
        if (jb->paintoverchildren)
            callPaintMethod(g, jg, syms().paintoverchildren);

        // Selection outline, wholly outside the box.
        const bool selected = isSelected();
        bool outline = selected || (autoLocks() && (mouseOver || inspectorButtonShown));
        // A box whose selection_aware method answers nonzero gets no outline from here, except
        // when the view reports it as the target of the format palette.
        if (outline && box_method(box, syms().selection_aware) &&
            object_method(box, syms().selection_aware) &&
            !(canvas.view && object_method(canvas.view, syms().formatpalette_istarget, box)))
            outline = false;
        if (outline && !isEditing()) {
            const bool hover = autoLocks() && mouseOver;
            const double lw = hover ? 4 : 2;
            const t_jrgba c = with_alpha(interface_colour("patcher_box_selection"), hover ? 0.4 : 0.8);
            const double corner = object_attr_getfloat(box, syms().cornersize);
            // The outline's path is kept between paints and built again only when one of the
            // values that shape it changes: line width, box size or corner. Colour is not among
            // them, as it is set at each stroke.
            if (!selectionPath || lw != selectionLineWidth || w != selectionWidth || h != selectionHeight ||
                corner != selectionCorner) {
                if (selectionPath)
                    jgraphics_path_destroy(selectionPath);
                // Cleared so that the copy taken below holds the outline and nothing drawn
                // earlier.
                jgraphics_new_path(jg);
                if (corner != 0)
                    jgraphics_rectangle_rounded(jg, -lw / 2, -lw / 2, w + lw, h + lw, corner + 3, corner + 3);
                else
                    jgraphics_rectangle(jg, -lw / 2, -lw / 2, w + lw, h + lw);
                // The line is centred on the path, and the path lies half a line outside the box.
                // With a width of 2 it runs along -1 and covers -2 to 0; with 4 it runs along -2
                // and covers -4 to 0.
                selectionPath = jgraphics_copy_path(jg);
                selectionLineWidth = float(lw);
                selectionWidth = float(w);
                selectionHeight = float(h);
                selectionCorner = float(corner);
            }
            jgraphics_new_path(jg);
            jgraphics_append_path(jg, selectionPath);
            jgraphics_set_source_jrgba(jg, &c);
            jgraphics_set_line_width(jg, lw);
            jgraphics_stroke(jg);
        }

        // Frame, inlets and outlets.
        if (!jrgba_same(p.bordercolor, frameColour) || p.borderthickness != frameBorder ||
            p.cornersize != frameCorner) {
            // The layer still holds the frame in its old colour, thickness or corner, and
            // through_layer() would go on painting that.
            invalidateFrame();
            frameColour = p.bordercolor;
            frameBorder = p.borderthickness;
            frameCorner = p.cornersize;
        }
        // Without a visible border paintFrame() has little more than the ports to draw, so it goes
        // straight into the context and no layer is made for it.
        if (p.borderthickness > 0 && p.bordercolor.alpha > 0)
            through_layer(box, canvas.view, syms().framelayer, jg, w, h,
                          [&](t_jgraphics *lg) { paintFrame(lg, &p); });
        else
            paintFrame(jg, &p);

        const double corner = object_attr_getfloat(box, syms().cornersize);
        // A line of 6 centred 3 inside the edge covers the outermost 6 units of the box and none
        // of the margin.
        if (jb->draghilite)
            stroke_rounded(jg, 3, 3, w - 6, h - 6, corner, 6,
                           jrgba_from_juce_color(juce::Colours::mediumblue.withAlpha(0.25f)));
        if (!canvas.getLocked()) {
            // The box taking unlocked interaction is the canvas's to mark,
            // when the canvas offers it.
            const char *annotation = jbox_get_annotation(box);
            // Marks a box that has an annotation with a 6 by 6 square near its top right corner, 3
            // in from each edge: x from 51 to 57 in a box 60 wide. A side of 9 or less has no room
            // for it.
            if (annotation && *annotation && w > 9 && h > 9) {
                const t_jrgba c = jrgba_from_juce_color(juce::Colours::palegoldenrod.withAlpha(0.7f));
                jgraphics_set_source_jrgba(jg, &c);
                jgraphics_new_path(jg);
                jgraphics_rectangle(jg, w - 9, 3, 6, 6);
                jgraphics_fill(jg);
            }
        }
    });
}

void BoxComponent::paintBorder(t_jgraphics *jg, const t_jboxdrawparams &p, double w, double h)
{
    const double t = p.borderthickness;
    if (t > 0 && p.bordercolor.alpha > 0)
        stroke_rounded(jg, t / 2, t / 2, w - t, h - t, p.cornersize, std::abs(t), p.bordercolor);
}

// The interface colours of the ports, read once per frame.
struct BoxComponent::PortColours {
    // contrast depends on the box's own background and is worked out for each frame; the others
    // come from the theme and are the same for every box. hole fills the middle of a ring.
    t_jrgba hole, unconnected, contrast, hot, hotlit, cool, coollit, outlet, outletlit;
};

void BoxComponent::paintPorts(t_jgraphics *jg, const PortColours &k, const char *connected, long count,
                              bool drawIO, bool showAll, bool outlets)
{
    const int hilited = outlets ? hilitedOutlet : hilitedInlet;
    // One highlighted port on either side, or a cord being drawn, makes both sides show whole
    // discs instead of halves.
    const bool highlight = showAll || hilitedInlet >= 0 || hilitedOutlet >= 0;
    // When ports are hidden, a side is still gone through if one of its own ports is highlighted.
    // The loop then draws that port and the connected ones, and leaves the unconnected ones out.
    if (!drawIO && hilited < 0)
        return;
    const bool drawiolocked = reinterpret_cast<t_jbox *>(box)->drawiolocked != 0;
    const double zoom = canvas.getZoomFactor();
    for (long i = 0; i < count; i++) {
        t_rect r{};
        // A port the box gives no place is passed over, and the numbering of the others stays as
        // it is.
        if (jbox_ioplacement(box, canvas.view, i, &r, nullptr, outlets ? 1 : 0) != 0)
            continue;
        bool cold = false;
        // Whether an inlet is hot or cold only matters for its colour when it is highlighted or
        // connected. The object is asked for its assistance just for those, which spares a call
        // per port on boxes with many inlets.
        if (!outlets && (i == hilited || connected[i])) {
            char text[ASSIST_STRING_MAX];
            char hotcold = 0;
            assist_getstring(box, 1, i, text, &hotcold);
            cold = hotcold != 0;
        }
        const double x = r.x, y = r.y;
        if (i == hilited) {
            const t_jrgba &c = outlets ? k.outletlit : cold ? k.coollit : k.hotlit;
            // Sizes are in canvas units and grow with the zoom. Up to 1.5 the highlight is an 11
            // unit disc around a 7 unit hole, a ring 2 wide; above that the 7 and 5 unit discs
            // give a ring 1 wide. All of them are centred on (x + 3.5, y + 4).
            if (zoom <= 1.5) {
                fill_disc(jg, x - 2, y - 1.5, 11, c);
                fill_disc(jg, x, y + 0.5, 7, k.hole);
            } else {
                fill_disc(jg, x, y + 0.5, 7, c);
                fill_disc(jg, x + 1, y + 1.5, 5, k.hole);
            }
        } else if (connected[i]) {
            const t_jrgba &c = outlets ? k.outlet : cold ? k.cool : k.hot;
            if (highlight) {
                fill_disc(jg, x, y + 0.5, 7, c);
                fill_disc(jg, x + 1, y + 1.5, 5, k.hole);
            } else {
                // At rest an inlet shows the lower half of its disc and an outlet the upper half.
                fill_half_disc(jg, x, y + 0.5, 7, !outlets, c);
                fill_half_disc(jg, x + 1, y + 1.5, 5, !outlets, k.hole);
            }
        } else if (drawIO) {
            // An unconnected port at rest takes a shade set off from the box's own background.
            // With a highlight, or on a box that keeps its ports in a locked view, it takes the
            // theme's colour instead.
            const t_jrgba &c = (highlight || drawiolocked) ? k.unconnected : k.contrast;
            if (highlight)
                fill_disc(jg, x, y + 0.5, 7, c);
            else
                fill_half_disc(jg, x, y + 0.5, 7, !outlets, c);
        }
    }
}

void BoxComponent::paintPresentationFrame(t_jgraphics *jg, const t_jboxdrawparams &p, double w, double h)
{
    if (jbox_get_presentation(box))
        stroke_rounded(jg, 0, 0, w, h, p.cornersize, 5, interface_colour("presentation_frame"));
}

void BoxComponent::paintFrame(t_jgraphics *jg, t_jboxdrawparams *params)
{
    t_jbox *jb = reinterpret_cast<t_jbox *>(box);
    const t_rect r = getBoxRect();
    const bool locked = canvas.getLocked(), presenting = canvas.getPresentation();
    const bool selected = isSelected();
    // A locked view hides the ports unless the box asks to keep them.
    bool drawIO = !(locked && !jb->drawiolocked);
    // In a view that locks unselected boxes, such a box shows its ports only while the pointer or
    // the inspector button is on it, or while one of its ports is highlighted.
    if (drawIO && autoLocks() && !selected)
        drawIO = mouseOver || inspectorButtonShown || hilitedInlet >= 0 || hilitedOutlet >= 0;
    // Pending cords and moving boxes are the canvas's editing state, which
    // hides the whole ports while they last.
    const bool showAll = showIO && !autoLocks();
    paintBorder(jg, *params, r.width, r.height);
    if (!presenting && (drawIO || hilitedInlet >= 0 || hilitedOutlet >= 0)) {
        // The interface colours change only with the theme: read again only
        // when a colour was made or changed since.
        static PortColours s_ports;
        // One copy serves the ports of all boxes. It starts at -1, which a count of changes does
        // not reach, so that the first frame reads the colours.
        static long s_portsread = -1;
        if (const long now = jcolor_changecount(); now != s_portsread) {
            s_ports.hole = interface_colour("toolbar_background_active");
            s_ports.unconnected = interface_colour("patcher_io_unconnected");
            s_ports.hot = interface_colour("patcher_hot_inlet");
            s_ports.hotlit = interface_colour("patcher_hot_inlet", true);
            s_ports.cool = interface_colour("patcher_cool_inlet");
            s_ports.coollit = interface_colour("patcher_cool_inlet", true);
            s_ports.outlet = interface_colour("patcher_outlet");
            s_ports.outletlit = interface_colour("patcher_outlet", true);
            s_portsread = now;
        }
        // A copy, because contrast is set for this box alone and must not get into the shared
        // colours.
        PortColours k = s_ports;
        t_jrgba bg{1, 1, 1, 1};
        object_attr_getjrgba(box, syms().bgcolor, &bg);
        k.contrast = jgraphics_jrgba_contrasting(&bg, 0.21);
        // The two arrays below have a fixed size and live on the stack, so this limit is also what
        // keeps the writes inside them. A box with 2000 inlets has its first 1024 drawn.
        const long nin = std::min<long>(jbox_numinlets(box), k_mostports);
        const long nout = std::min<long>(jbox_numoutlets(box), k_mostports);
        char ins[k_mostports], outs[k_mostports];
        // Fills one char per port, nonzero where a cord is attached, in a single call rather than
        // one question for each port.
        jbox_io_connections(box, ins, nin, outs, nout);
        paintPorts(jg, k, ins, nin, drawIO, showAll, false);
        paintPorts(jg, k, outs, nout, drawIO, showAll, true);
    }
    // Marks a box that belongs to the presentation while the patcher is edited outside it. A
    // selected box has its outline and goes without the mark.
    if (!presenting && !locked && !selected)
        paintPresentationFrame(jg, *params, r.width, r.height);
}

void BoxComponent::repaintCanvasInset(double inset)
{
    // inset is in canvas units, counted from the edge of the box inwards. An inset of 10 at zoom 2
    // with a screen margin of 14 repaints what lies more than 34 pixels inside the component,
    // leaving the border and ports alone.
    const int i = int(canvas.getZoomFactor() * inset) + getMarginForScreen();
    repaint(getLocalBounds().reduced(i));
}

// ---------------------------------------------------------------- layers

t_object *BoxComponent::getLayer(t_symbol *name, bool create)
{
    t_object *layer = nullptr;
    if (layers && hashtab_lookup(layers, name, &layer) == 0 && layer)
        return layer;
    // Callers that only invalidate stop here; making a layer just to mark it stale would be wasted
    // work.
    if (!create)
        return nullptr;
    // The table comes with the first layer, so a box that caches nothing carries none.
    // invalidateFrame() relies on that: no table means there is no layer to invalidate.
    if (!layers)
        layers = hashtab_new(0);
    layer = layers ? reinterpret_cast<t_object *>(boxlayer_new(box)) : nullptr;
    if (layer)
        hashtab_store(layers, name, layer);
    return layer;
}

t_kiv_err BoxComponent::removeLayer(t_symbol *name)
{
    // The result is -1 when no layer was ever made, the same as invalidateLayer() gives for an
    // unknown name.
    return layers ? hashtab_delete(layers, name) : -1;
}

t_kiv_err BoxComponent::invalidateLayer(t_symbol *name)
{
    t_object *layer = getLayer(name, false);
    if (!layer)
        return -1;
    object_method(layer, gensym("invalidate"));
    return 0;
}

void BoxComponent::invalidateAllLayers()
{
    if (layers)
        hashtab_methodall(layers, gensym("invalidate"));
}

void BoxComponent::invalidateFrame()
{
    // The view hands the layers' invalidation to its component of the box:
    // when that is this one and it holds no layers, there is none to tell.
    if (layers || !canvas.view || canvas.getBoxComponent(box) != this) {
        jbox_invalidate_layer(box, canvas.view, syms().framelayer);
        jbox_invalidate_layer(box, canvas.view, syms().bglayer);
    }
    // Without cached layers the frame is drawn with the box; repainting is
    // what brings the change.
    if (!layers)
        repaint();
}

void BoxComponent::setHilitedInletOutlet(int index, bool isOutlet)
{
    (isOutlet ? hilitedOutlet : hilitedInlet) = index < 0 ? -1 : index;
    // On a box with a visible border the ports are part of the frame layer, so a repaint alone
    // would show the old highlight again. Inlet and outlet have an index each: setting one leaves
    // the other, and a negative index clears it.
    invalidateFrame();
    repaint();
}

// ---------------------------------------------------------------- notifications

void BoxComponent::notify_rect()
{
    updateComponentBounds();
}

void BoxComponent::notify_presentation_rect()
{
    invalidateFrame();
    updateComponentBounds();
}

void BoxComponent::notify_presentation()
{
    call_view(box, syms().notify_presentation, canvas.view);
    // A box can be hidden in one mode and shown in the other, so this is asked again for each
    // change of mode.
    setVisible(!jbox_hiddenforview(box, canvas.view));
    setAlpha(1.0f);
    // The ports are drawn only outside the presentation, and the frame layer may still hold them
    // from the mode just left.
    invalidateFrame();
    updateComponentBounds();
    repaint();
}

void BoxComponent::notify_canhilite(bool locked)
{
    // In an unlocked view a box takes the keyboard focus without further conditions; in a locked
    // one only a box that can be highlighted does. endEdit() calls this to give back the focus
    // that beginEdit() took away.
    const bool wants = !locked || jbox_get_canhilite(box);
    setWantsKeyboardFocus(wants);
    setMouseClickGrabsKeyboardFocus(wants);
}

void BoxComponent::notify_locked(bool locked)
{
    // The box's own method, called below, may delete this component. Each later step that could
    // follow such a call therefore tests self first.
    juce::Component::SafePointer<BoxComponent> self(this);
    notify_canhilite(locked);
    invalidateFrame();
    call_view(box, syms().notify_locked, canvas.view);
    if (!self)
        return;
    updateContainedClicks(locked);
    // A box that shows a patcher view has no text of its own to edit, so the rest does not concern
    // it.
    if (doesDisplayPatcherView())
        return;
    // Locking finishes an edit and keeps its text. That can replace the box and with it this
    // component, which is why self is tested again below.
    if (locked && isEditing())
        endEdit();
    // Made ahead of the first click, since the click has to land on the text field component.
    // Boxes whose text takes no clicks go on drawing it themselves.
    if (self && textTakesClicks())
        ensureTextfield();
    if (self && textfield)
        textfield->updateMouseInterception();
}

void BoxComponent::selectionStatusChanged(bool selected)
{
    // Selecting a box takes it out of use, so a box that was told it had the focus is told that it
    // lost it.
    if (selected && focusGainedSent)
        call_view(box, syms().focuslost, canvas.view);
    else if (!selected && autoLocks() && hasKeyboardFocus(false)) {
        // Deselected in such a view, the box can be used at once. It already holds the keyboard
        // focus, so no focus event is coming and the message is sent from here.
        focusGainedSent = true;
        call_view(box, syms().focusgained, canvas.view);
    }
}

bool BoxComponent::boxWantsDoubleClick()
{
    // A box of this class is only the shell around an object, so the object inside is asked
    // instead. With none inside, or with the box standing for itself, there is nobody to take the
    // double click.
    if (jbox_get_kivclass(box) == syms().newobj) {
        t_object *o = jbox_get_object(box);
        if (!o || o == box)
            return false;
        return zgetfn(o, syms().dblclick) || zgetfn(o, syms().mousedoubleclick);
    }
    return box_method(box, syms().mousedoubleclick) != nullptr;
}

// ---------------------------------------------------------------- tooltips and progress

juce::String BoxComponent::getTooltip()
{
    if (autoLocks()) {
        const juce::Point<float> at = getMouseXYRelative().toFloat();
        long kind = 0, index = 0;
        double x = 0, y = 0;
        canvas.getZoomController()->componentPositionToCanvas(this, int(at.x), int(at.y), x, y);
        jbox_hittest(box, canvas.view, 0, &kind, &index, x, y);
        // In a view that locks unselected boxes the hint appears only over the body of the box,
        // not over its ports or edges. In other views the position is not looked at, but the view
        // must be locked.
        if (kind != JBOX_HIT_BOX)
            return {};
    } else if (!canvas.getLocked())
        return {};
    if (object_attr_getlong(box, gensym("hint_disabled")) || jbox_get_hidden(box))
        return {};
    return juce::String::fromUTF8(jbox_get_hintstring(box));
}

int BoxComponent::getDelayBeforeTipAppears()
{
    // Stays 0 for a box that has no method for the delay. The box writes its answer through the
    // pointer, and the method's return value is not used.
    long ms = 0;
    if (method m = box_method(box, syms().gethintdelay))
        as<long (*)(t_object *, long *)>(m)(box, &ms);
    return int(ms);
}

void BoxComponent::startProgress(double *value)
{
    // A second start while a bar is up changes nothing: the first bar goes on showing its own
    // value until stopProgress().
    if (progressBar || !value)
        return;
    // The bar keeps a reference to the number and reads it as it runs. The double must therefore
    // live until stopProgress() or the end of this component.
    progressBar = std::make_unique<juce::ProgressBar>(*value);
    progressBar->setPercentageDisplay(false);
    t_jrgba bg{1, 1, 1, 1};
    object_attr_getjrgba(box, syms().bgcolor, &bg);
    const t_jrgba fg = jgraphics_jrgba_contrasting(&bg, 1.0);
    progressBar->setColour(juce::ProgressBar::backgroundColourId, juce::Colours::transparentWhite);
    progressBar->setColour(juce::ProgressBar::foregroundColourId, juce_color_from_jrgba(&fg).withAlpha(0.5f));
    addAndMakeVisible(*progressBar);
    // Gives the new bar its place, which resized() does by way of moved().
    resized();
}

void BoxComponent::stopProgress()
{
    progressBar.reset();
}

// ---------------------------------------------------------------- placement

// The toolkit's own image of a component covers all of it, and most of a
// box component is the transparent margin kept for its selection outline
// and port highlights: copying that margin onto the canvas cost as much as
// the box itself. This image keeps only the part of the component that was
// drawn on, found once each time it is drawn again.
class BoxComponent::BoxImage : public juce::CachedComponentImage
{
  public:
    explicit BoxImage(BoxComponent &o) : owner(o) {}

    void paint(juce::Graphics &g) override
    {
        const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        const auto bounds = owner.getLocalBounds();
        // The picture is kept in physical pixels, so a change of screen scale makes it stale just
        // as a new size does.
        if (!valid || scale != imageScale || bounds != imageBounds)
            redraw(scale, bounds);
        if (!image.isValid())
            return;
        // The picture is drawn without the component's alpha, which is applied here, once. A
        // change of alpha therefore needs no new picture.
        g.setColour(juce::Colours::black.withAlpha(owner.getAlpha()));
        // Only at scale 1 does a pixel of the image match one unit of the component, so only then
        // is the direct copy tried. When it declines, the general call below does the work.
        if (scale == 1.0f && drawImageDirect(g, image, drawn.getPosition()))
            return;
        // The offset is in image pixels and is scaled down together with the image: at scale 2 an
        // offset of 14 places it 7 units in.
        g.drawImageTransformed(
            image,
            juce::AffineTransform::translation(float(drawn.getX()), float(drawn.getY())).scaled(1.0f / scale),
            false);
    }

    bool invalidateAll() override
    {
        valid = false;
        // True tells the toolkit that the screen still has to be repainted; here only the picture
        // was marked stale.
        return true;
    }
    bool invalidate(const juce::Rectangle<int> &) override
    {
        // A box is small: drawing all of it again costs less than keeping
        // track of which parts went stale.
        valid = false;
        return true;
    }
    void releaseResources() override
    {
        image = juce::Image();
        valid = false;
    }

  private:
    void redraw(float scale, juce::Rectangle<int> bounds)
    {
        // Set before anything is drawn, so that a box that draws nothing is not drawn again at
        // every paint: the empty image counts as its picture until something changes.
        valid = true;
        imageScale = scale;
        imageBounds = bounds;
        image = juce::Image();
        // Rounded outwards, so that no part of an edge pixel is lost: 101 units at scale 1.5 are
        // 151.5 pixels and get 152.
        const auto pixels = (bounds.toFloat() * scale).getSmallestIntegerContainer();
        if (pixels.isEmpty())
            return;
        const bool opaque = owner.isOpaque();
        // An image with alpha is cleared first, because pixels the box does not touch must be
        // transparent. An opaque box covers every pixel itself, so clearing would be wasted.
        juce::Image full(opaque ? juce::Image::RGB : juce::Image::ARGB, pixels.getWidth(), pixels.getHeight(),
                         !opaque);
        {
            juce::Graphics ig(full);
            ig.addTransform(juce::AffineTransform::scale(scale));
            // Paints the children as well, the text field among them. The true leaves out the
            // component's own alpha, which paint() applies.
            owner.paintEntireComponent(ig, true);
        }
        if (opaque) {
            drawn = full.getBounds();
            image = full;
            return;
        }
        drawn = drawnArea(full);
        // Nothing was drawn, so image stays invalid and paint() returns without drawing.
        if (drawn.isEmpty())
            return;
        const juce::Image::BitmapData from(full, juce::Image::BitmapData::readOnly);
        bool solid = true;
        // Both loops stop at the first pixel that is not fully opaque, so a box with round corners
        // is found out in its first row.
        for (int y = 0; solid && y < drawn.getHeight(); y++) {
            const juce::uint8 *line = from.getPixelPointer(drawn.getX(), drawn.getY() + y);
            for (int x = 0; solid && x < drawn.getWidth(); x++)
                solid = line[x * from.pixelStride + juce::PixelARGB::indexA] == 255;
        }
        // Most boxes are square and filled: without an alpha channel their
        // pixels are copied rather than blended onto the canvas, at a
        // fraction of the cost, and the picture is the same. Opaque pixels
        // keep their colour as they are, so they go straight into an image
        // of that kind instead of through a second one drawn over.
        image = juce::Image(solid ? juce::Image::RGB : juce::Image::ARGB, drawn.getWidth(), drawn.getHeight(),
                            false);
        juce::Image::BitmapData to(image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < drawn.getHeight(); y++) {
            const juce::uint8 *line = from.getPixelPointer(drawn.getX(), drawn.getY() + y);
            if (!solid) {
                // Copied row by row because only the trimmed part of each row is wanted and the
                // rows of the two images need not be equally long in memory. The pixels themselves
                // have the same format on both sides.
                std::memcpy(to.getLinePointer(y), line, size_t(drawn.getWidth()) * size_t(from.pixelStride));
                continue;
            }
            auto *out = reinterpret_cast<juce::PixelRGB *>(to.getLinePointer(y));
            const auto *in = reinterpret_cast<const juce::PixelARGB *>(line);
            // The alpha is dropped here. It is 255 for each of these pixels, and at that value a
            // premultiplied colour is the same as the plain one.
            for (int x = 0; x < drawn.getWidth(); x++)
                out[x].set(in[x]);
        }
    }

    // The smallest rectangle holding every pixel that is not wholly clear.
    static juce::Rectangle<int> drawnArea(const juce::Image &full)
    {
        const juce::Image::BitmapData d(full, juce::Image::BitmapData::readOnly);
        // The edges start out the wrong way round, so that the first pixel found sets them all. If
        // none is found, right is still -1, which is the test for an empty picture below.
        int left = d.width, right = -1, top = d.height, bottom = -1;
        for (int y = 0; y < d.height; y++) {
            const juce::uint8 *line = d.getLinePointer(y) + juce::PixelARGB::indexA;
            int first = -1, last = -1;
            for (int x = 0; x < d.width; x++) {
                if (line[x * d.pixelStride] != 0) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
            }
            if (first < 0)
                continue;
            left = std::min(left, first);
            right = std::max(right, last);
            top = std::min(top, y);
            // Rows are visited from top to bottom, so the latest one with a drawn pixel is the
            // lowest.
            bottom = y;
        }
        if (right < 0)
            return {};
        // right and bottom are the last drawn pixels themselves, hence the + 1: drawn columns 7 to
        // 106 give a left of 7 and a width of 100.
        return {left, top, right - left + 1, bottom - top + 1};
    }

    BoxComponent &owner;
    juce::Image image;
    // Where the image lies, in the component's pixels at the scale drawn.
    juce::Rectangle<int> drawn, imageBounds;
    float imageScale = 0.0f;
    bool valid = false;
};

void BoxComponent::updateImageBuffer(bool refresh)
{
    // An image as large as the component: a box of enormous size paints
    // directly rather than asking for such an image.
    const bool fits = getWidth() <= JGRAPHICS_SURFACE_MAX_SIDE && getHeight() <= JGRAPHICS_SURFACE_MAX_SIDE &&
                      double(getWidth()) * getHeight() <= 8192.0 * 8192.0;
    // Three conditions: the box asks for an image, the zoom is at most 4, and the size fits. The
    // area above is worked out in double because the product of two int sides can pass the int
    // limit; 50000 by 50000 is already 2.5e9.
    const bool wanted =
        reinterpret_cast<t_jbox *>(box)->useimagebuffer != 0 && canvas.getZoomFactor() <= 4 && fits;
    // refresh drops the present image even if one is still wanted, and the next test then makes a
    // new one. The component owns the image it is given and deletes it when another or none is
    // set.
    if (refresh || !wanted)
        setCachedComponentImage(nullptr);
    if (wanted && !getCachedComponentImage())
        setCachedComponentImage(new BoxImage(*this));
}

bool BoxComponent::isBufferedToBoxImage() const
{
    return getCachedComponentImage() != nullptr;
}

void BoxComponent::moved()
{
    placeContained();
    if (progressBar) {
        const int m = getMarginForScreen();
        progressBar->setBounds(m, m, getWidth() - 2 * m, getHeight() - 2 * m);
    }
}

void BoxComponent::resized()
{
    // Runs first because the new size may rule out an image or make one possible again. The layers
    // are then marked stale, since they were drawn at the old size, and moved() places what the
    // box contains.
    updateImageBuffer();
    invalidateFrame();
    if (textfield)
        textfield->updateComponentBounds();
    moved();
}

// ---------------------------------------------------------------- hit testing

long BoxComponent::hitTestKind(int x, int y, long *index)
{
    double cx = 0, cy = 0;
    // Asked in canvas coordinates, the same ones the box's rectangle uses, so the answer does not
    // depend on the zoom. index may be null when the caller wants only the kind of hit.
    canvas.getZoomController()->componentPositionToCanvas(this, x, y, cx, cy);
    long kind = 0, which = 0;
    const long flags = juce::ModifierKeys::getCurrentModifiers().isAltDown() ? 8 : 0;
    jbox_hittest(box, canvas.view, flags, &kind, &which, cx, cy);
    if (index)
        *index = which;
    return kind;
}

bool BoxComponent::hitTest(int x, int y)
{
    if (!juce::Component::hitTest(x, y))
        return false;
    // The component reaches past the box by its margin. Where the box reports no hit there, the
    // click goes to whatever lies behind, so neighbouring boxes stay reachable under each other's
    // margins.
    return hitTestKind(x, y, nullptr) != JBOX_HIT_NONE;
}

// ---------------------------------------------------------------- mouse

bool BoxComponent::acceptsKeysAndFocus() const
{
    return canvas.focusGained(focusChangedDirectly, const_cast<BoxComponent *>(this));
}

bool BoxComponent::sourceIsDown(const juce::MouseEvent &e) const
{
    // Type and index together name one pointer: the mouse, or one of several fingers.
    const std::pair<int, int> id{int(e.source.getType()), e.source.getIndex()};
    return std::find(mouseDownSources.begin(), mouseDownSources.end(), id) != mouseDownSources.end();
}

void BoxComponent::beginMouseDown(const juce::MouseEvent &e)
{
    // A source already in the list is not added again, so a single release is enough to take it
    // out.
    if (sourceIsDown(e))
        return;
    // One gesture covers the press from the first pointer down to the last one up: finger A opens
    // it, B joins, A leaves, and B closes it. gestureOpen records that it was opened here, so a
    // gesture opened elsewhere is not ended by this box.
    if (mouseDownSources.empty() && !usergesture_isopen(1)) {
        usergesture_begin(1);
        gestureOpen = true;
    }
    mouseDownSources.emplace_back(int(e.source.getType()), e.source.getIndex());
}

void BoxComponent::endMouseDown(const juce::MouseEvent &e)
{
    const std::pair<int, int> id{int(e.source.getType()), e.source.getIndex()};
    mouseDownSources.erase(std::remove(mouseDownSources.begin(), mouseDownSources.end(), id),
                           mouseDownSources.end());
    if (mouseDownSources.empty() && gestureOpen) {
        usergesture_end();
        gestureOpen = false;
    }
}

long BoxComponent::sendMouseMessage(const juce::MouseEvent &e, t_symbol *message)
{
    const Syms &s = syms();
    const bool multitouch = class_is_multitouch(object_class(box)) != 0;
    if (!multitouch) {
        // A box that does not handle several pointers hears only the one that pressed it, for as
        // long as the press lasts. A second finger is ignored.
        if (!mouseDownSources.empty() && !sourceIsDown(e))
            return 0;
        // A drag or release without a press that this box received is dropped, for instance when
        // the canvas kept the press for itself.
        if ((message == s.mousedrag || message == s.mouseup) && !sourceIsDown(e))
            return 0;
    }
    // Noted before the box's method runs, so that what the method does already falls inside the
    // user gesture.
    if (message == s.mousedown)
        beginMouseDown(e);
    const juce::Point<double> at = eventToCanvas(e);
    const t_rect r = getBoxRect();
    const long modifiers = kiv_modifiers_from_juce_modifier_keys(e.mods, 0);
    if (multitouch) {
        static const std::pair<t_symbol *, const char *> k_touch[] = {
            {s.mouseenter, "mt_mouseenter"}, {s.mousemove, "mt_mousemove"}, {s.mousedown, "mt_mousedown"},
            {s.mousedrag, "mt_mousedrag"},   {s.mouseup, "mt_mouseup"},     {s.mouseleave, "mt_mouseleave"}};
        // Only the messages in the table have a form for several pointers. Others, such as the
        // double click or the context menu, leave the loop and take the ordinary path below.
        for (const auto &[plain, touch] : k_touch) {
            if (plain != message)
                continue;
            t_kiv_multitouch record{};
            // 1 stands for the mouse, 2 for touch and 3 for any other source.
            record.type = e.source.isMouse() ? 1 : e.source.isTouch() ? 2 : 3;
            record.index = e.source.getIndex();
            record.x = at.x - r.x;
            record.y = at.y - r.y;
            record.modifiers = int(modifiers);
            record.pressure = e.pressure;
            record.orientation = e.orientation;
            record.rotation = e.rotation;
            record.tiltx = e.tiltX;
            record.tilty = e.tiltY;
            if (method m = box_method(box, gensym(touch)))
                as<long (*)(t_object *, t_object *, t_kiv_multitouch *)>(m)(box, canvas.view, &record);
            if (message == s.mouseup)
                endMouseDown(e);
            return 0;
        }
    }
    // Comes before the method is looked up, so that the press is closed even for a box that has no
    // mouseup method.
    if (message == s.mouseup)
        endMouseDown(e);
    method m = box_method(box, message);
    if (!m)
        return 0;
    // The point is relative to the corner of the box, in canvas units: canvas point (120, 50) on a
    // box at (100, 40) is sent as (20, 10).
    return as<mouse_fn>(m)(box, canvas.view, t_pt{at.x - r.x, at.y - r.y}, modifiers);
}

void BoxComponent::mouseDown(const juce::MouseEvent &e)
{
    juce::Component::SafePointer<BoxComponent> self(this);
    // The patcher's box listeners hear presses in any view, locked or not.
    canvas.tellBoxListeners(gensym("boxmousedown"), this, e);
    if (!self)
        return;
    long index = 0;
    const long kind = hitTestKind(e.x, e.y, &index);
    // A box that asks for the mouse in an unlocked view is operated there.
    bool interaction = false;
    // The box is asked only when the view is unlocked, no cord is being drawn and the pointer is
    // not on a port, so that connecting goes on working on such a box. The message itself is the
    // question, and a nonzero answer takes the press.
    if (!canvas.getLocked() && canvas.pendingLines.empty() && kind != JBOX_HIT_INLET &&
        kind != JBOX_HIT_OUTLET && box_method(box, syms().wantsunlockedinteraction) &&
        sendMouseMessage(e, syms().wantsunlockedinteraction)) {
        canvas.deselectAll(1);
        canvas.deselectAll(2);
        canvas.setCurrentUseBox(this);
        interaction = true;
    }
    // self is tested on both sides of the call: the messages before it may have deleted this
    // component, and so may the canvas's own handling. A false answer means that the canvas keeps
    // the press and the box does not hear of it.
    if (!self || !canvas.mouseDown(e, this, kind, index, true, interaction) || !self)
        return;
    // If the box already held the focus, this click brings no focus change, so the box is told
    // from here.
    if (interaction && hasKeyboardFocus(true))
        handleFocusGained();
    if (!self)
        return;
    if (canvas.getLocked() && e.mods.isPopupMenu()) {
        const bool help = e.mods.isAltDown() && preferences_getlong("helpinlockedpatchers");
        // A nonzero answer means that the box dealt with the menu click, and it gets no mousedown.
        // With Alt held and the preference on, the box is not asked.
        if (!help && sendMouseMessage(e, syms().boxcontextmenu))
            return;
        if (!self)
            return;
    }
    savedCursor = getMouseCursor();
    // Kept so that mouseUp() can put the pointer back where the press began after a drag without
    // bounds.
    mouseDownScreenPosition = e.getScreenPosition().toFloat();
    sendMouseMessage(e, syms().mousedown);
    if (!self)
        return;
    // Tested after the box's mousedown, since the box can switch delta dragging on in that method.
    // The source must be down as well: a second finger that was refused must not start it.
    if (jbox_get_mousedragdelta(box) && sourceIsDown(e)) {
        e.source.enableUnboundedMouseMovement(true);
        dragDeltaActive = true;
        dragDeltaPosition = e.getPosition();
    }
}

void BoxComponent::mouseDrag(const juce::MouseEvent &e)
{
    juce::Component::SafePointer<BoxComponent> self(this);
    canvas.tellBoxListeners(gensym("boxmousedrag"), this, e);
    // Small movements that the toolkit still counts as a click are not passed on, neither to the
    // canvas nor to the box.
    if (!self || !e.mouseWasDraggedSinceMouseDown() || !canvas.mouseDrag(e, this))
        return;
    if (jbox_get_mousedragdelta(box)) {
        if (!sourceIsDown(e))
            return;
        // The box gets the distance since the last drag event rather than a position: from (40,
        // 10) to (43, 8) it is sent (3, -2). Events without movement are left out.
        const juce::Point<int> now = e.getPosition(), delta = now - dragDeltaPosition;
        dragDeltaPosition = now;
        if (delta.isOrigin())
            return;
        if (method m = box_method(box, syms().mousedragdelta))
            as<mouse_fn>(m)(box, canvas.view, t_pt{double(delta.x), double(delta.y)},
                            kiv_modifiers_from_juce_modifier_keys(e.mods, 0));
        // Delta dragging replaces the ordinary message, also for a box that has no method for the
        // deltas.
        return;
    }
    sendMouseMessage(e, syms().mousedrag);
}

void BoxComponent::mouseUp(const juce::MouseEvent &e)
{
    juce::Component::SafePointer<BoxComponent> self(this);
    canvas.tellBoxListeners(gensym("boxmouseup"), this, e);
    if (!self)
        return;
    // The canvas hears of the release in any case and has no say in whether the box gets it.
    canvas.mouseUp(e, this);
    // A press the box received gets its release, whatever changed since.
    if (!self || !sourceIsDown(e))
        return;
    if (jbox_get_mousedragdelta(box) && dragDeltaActive) {
        e.source.enableUnboundedMouseMovement(false);
        dragDeltaActive = false;
        // The pointer may have been moved far off by the unbounded drag, so it goes back to where
        // it was pressed, but only while the box is on screen. The source is copied because the
        // event's own is const.
        if (isShowing()) {
            juce::MouseInputSource source = e.source;
            source.setScreenPosition(mouseDownScreenPosition);
        }
        // The release is reported at the place of the press, which is where the pointer now
        // appears to be.
        sendMouseMessage(e.withNewPosition(e.mouseDownPosition), syms().mouseup);
        return;
    }
    sendMouseMessage(e, syms().mouseup);
}

void BoxComponent::mouseMove(const juce::MouseEvent &e)
{
    juce::Component::SafePointer<BoxComponent> self(this);
    canvas.tellBoxListeners(gensym("boxmousemove"), this, e);
    if (!self)
        return;
    if (canvas.mouseMove(e, this))
        sendMouseMessage(e, syms().mousemove);
    if (self && !canvas.getLocked()) {
        // Near the box for editing: its grab margin.
        const bool over = e.mods.isShiftDown() || canvas.nearKind == JBOX_HIT_EDIT;
        // Repaints only on a change, as moves arrive in great numbers. mouseOver means near the
        // edge for editing, or Shift held, and not merely inside the component.
        if (over != mouseOver) {
            mouseOver = over;
            repaint();
        }
    }
}

void BoxComponent::mouseEnter(const juce::MouseEvent &e)
{
    juce::Component::SafePointer<BoxComponent> self(this);
    canvas.tellBoxListeners(gensym("boxmouseenter"), this, e);
    if (self)
        canvas.tellHoldingBox(e, true);
    if (!self)
        return;
    if (canvas.mouseEnter(e, this))
        sendMouseMessage(e, syms().mouseenter);
}

void BoxComponent::mouseExit(const juce::MouseEvent &e)
{
    juce::Component::SafePointer<BoxComponent> self(this);
    canvas.tellBoxListeners(gensym("boxmouseleave"), this, e);
    if (self)
        canvas.tellHoldingBox(e, false);
    if (!self)
        return;
    if (canvas.mouseExit(e, this))
        sendMouseMessage(e, syms().mouseleave);
    // Cleared whatever the canvas answered, so that the hover outline does not stay behind when
    // the pointer has gone.
    if (mouseOver) {
        mouseOver = false;
        repaint();
    }
}

void BoxComponent::mouseDoubleClick(const juce::MouseEvent &e)
{
    if (canvas.mouseDoubleClick(e, this))
        sendMouseMessage(e, syms().mousedoubleclick);
}

void BoxComponent::mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel)
{
    // The canvas decides whether the wheel is the box's. A box that has no method for it falls
    // through to the last line, where the toolkit passes the event to the parent, so the canvas
    // can scroll.
    if (canvas.mouseWheelMoveOverBox(e, wheel, this)) {
        if (method m = box_method(box, syms().mousewheel)) {
            const juce::Point<double> at = eventToCanvas(e);
            const t_rect r = getBoxRect();
            as<long (*)(t_object *, t_object *, t_pt, long, double, double)>(m)(
                box, canvas.view, t_pt{at.x - r.x, at.y - r.y},
                kiv_modifiers_from_juce_modifier_keys(e.mods, 0), wheel.deltaX, wheel.deltaY);
            return;
        }
    } else if (canvas.pendingLines.empty() && box_method(box, syms().wantsunlockedinteraction) &&
               sendMouseMessage(e, syms().wantsunlockedinteraction)) {
        // A box that wants the mouse in an unlocked view gets the toolkit's own event and wheel
        // objects here. They are valid only during the call and must not be kept.
        if (method m = box_method(box, gensym("mousewheeldirect"))) {
            as<void (*)(t_object *, t_object *, const juce::MouseEvent *, const juce::MouseWheelDetails *)>(
                m)(box, canvas.view, &e, &wheel);
            return;
        }
    }
    juce::Component::mouseWheelMove(e, wheel);
}

// ---------------------------------------------------------------- keys and focus

bool BoxComponent::keyPressedFilter(juce::KeyPress &key)
{
    method m = box_method(box, syms().keyfilter);
    if (!m)
        return true;
    // Sent by address so that the box can change them. The key is rebuilt from the three values
    // whatever the answer, and the caller goes on with that key; an answer of 0 swallows it.
    long code = kiv_keycode_from_juce_keycode(key.getKeyCode());
    long modifiers = kiv_modifiers_from_juce_modifier_keys(key.getModifiers(), 0);
    long character = kiv_character_from_juce_keypress(key);
    const long pass = as<long (*)(t_object *, t_object *, long *, long *, long *)>(m)(box, canvas.view, &code,
                                                                                      &modifiers, &character);
    key = juce::KeyPress(juce_keycode_from_kiv_keycode(code), juce_modifiers_from_kiv_modifiers(modifiers),
                         juce_textcharacter_from_kiv_character(character));
    return pass != 0;
}

bool BoxComponent::keyPressed(const juce::KeyPress &pressed)
{
    // False hands the key on to the parent component, while the true after the filter below means
    // that the box has used it up.
    if (!canvas.keyPressed(pressed, this))
        return false;
    juce::KeyPress key = pressed;
    if (!keyPressedFilter(key))
        return true;
    // A held key repeats and comes through here each time. Keeping one entry for it gives one
    // key-up in the end, however often it repeated.
    if (std::find(s_current_box_keys_down.begin(), s_current_box_keys_down.end(), key) ==
        s_current_box_keys_down.end())
        s_current_box_keys_down.push_back(key);
    long handled = 0;
    if (method m = box_method(box, syms().key))
        handled = as<long (*)(t_object *, t_object *, long, long, long)>(m)(
            box, canvas.view, kiv_keycode_from_juce_keycode(key.getKeyCode()),
            kiv_modifiers_from_juce_modifier_keys(key.getModifiers(), 0),
            kiv_character_from_juce_keypress(key));
    // Escape that the box has no use for leaves the box and gives the keyboard back to the canvas.
    if (!handled && key.isKeyCode(juce::KeyPress::escapeKey) && canvas.isShowing())
        canvas.grabKeyboardFocus();
    return handled != 0;
}

void BoxComponent::sendKeyUp(const juce::KeyPress &key)
{
    if (method m = box_method(box, syms().keyup))
        as<long (*)(t_object *, t_object *, long, long, long)>(m)(
            box, canvas.view, kiv_keycode_from_juce_keycode(key.getKeyCode()),
            kiv_modifiers_from_juce_modifier_keys(key.getModifiers(), 0),
            kiv_character_from_juce_keypress(key));
}

bool BoxComponent::keyStateChanged(bool)
{
    // The toolkit says that some key changed but not which, so each key in the list is checked.
    // Going backwards lets an entry be erased without moving those still to be visited.
    for (size_t i = s_current_box_keys_down.size(); i-- > 0;) {
        if (s_current_box_keys_down[i].isCurrentlyDown())
            continue;
        const juce::KeyPress key = s_current_box_keys_down[i];
        s_current_box_keys_down.erase(s_current_box_keys_down.begin() + long(i));
        sendKeyUp(key);
    }
    // False lets other components see the change as well.
    return false;
}

void BoxComponent::focusLost(FocusChangeType)
{
    // Once the focus is gone no key-up will arrive, so every key still held is released now. Each
    // is taken out before it is sent, so the loop ends even if the box's method brings on another
    // loss of focus.
    while (!s_current_box_keys_down.empty()) {
        const juce::KeyPress key = s_current_box_keys_down.back();
        s_current_box_keys_down.pop_back();
        sendKeyUp(key);
    }
}

void BoxComponent::focusOfChildComponentChanged(FocusChangeType)
{
    // The true counts children too: moving the focus from the box to its own text editor is not a
    // loss for the box.
    if (hasKeyboardFocus(true))
        handleFocusGained();
    else
        handleFocusLost();
}

void BoxComponent::handleFocusGained()
{
    if (acceptsKeysAndFocus()) {
        call_view(box, syms().focusgained, canvas.view);
        // Remembers that the box was told, so that its focuslost depends on this and not on what
        // the canvas would answer later.
        focusGainedSent = true;
    } else
        repaint();
}

void BoxComponent::handleFocusLost()
{
    repaint();
    // Only a box that was sent focusgained hears of the loss, and clearing the flag keeps a second
    // loss from being sent.
    if (focusGainedSent) {
        call_view(box, syms().focuslost, canvas.view);
        focusGainedSent = false;
    }
}

// ---------------------------------------------------------------- the box's text

TextfieldComponent *BoxComponent::ensureTextfield()
{
    // Calling this again is cheap and gives the same component, so callers need not know whether
    // one exists. It is null for a box without text or one that shows a patcher view.
    if (textfield)
        return textfield.get();
    t_object *tf = jbox_get_textfield(box);
    if (!tf || doesDisplayPatcherView())
        return nullptr;
    textfield = std::make_unique<TextfieldComponent>(*this);
    textfield->throughController = object_attr_getlong(tf, gensym("editwhenunlocked")) != 0;
    addAndMakeVisible(*textfield);
    textfield->updateComponentBounds();
    // The box drew the text itself until now; the component draws it from here.
    repaint();
    return textfield.get();
}

bool BoxComponent::textTakesClicks() const
{
    // The view's lock first: it is the cheaper question.
    if (!canvas.getLocked())
        return false;
    t_object *tf = jbox_get_textfield(box);
    return tf && textfield_get_editonclick(tf);
}

bool BoxComponent::isEditing() const
{
    // A text field component alone does not mean editing, as it may exist just to take clicks or
    // draw; the open editor is what counts.
    return textfield && !const_cast<BoxComponent *>(this)->doesDisplayPatcherView() && textfield->getEditor();
}

bool BoxComponent::canEdit() const
{
    if (const_cast<BoxComponent *>(this)->doesDisplayPatcherView())
        return false;
    t_object *tf = jbox_get_textfield(box);
    if (!tf)
        return false;
    // Any one of three is enough: the text may be edited in an unlocked view, the view is locked,
    // or the view locks unselected boxes and this one is unselected.
    return (object_attr_getlong(tf, gensym("editwhenunlocked"))) || canvas.getLocked() ||
           (autoLocks() && !isSelected());
}

bool BoxComponent::beginEdit(const juce::KeyPress *key)
{
    if (!canEdit())
        return false;
    juce::Component::SafePointer<BoxComponent> self(this);
    // The editor must get the clicks and the focus while it is open, so the box component gives up
    // its claim to both. endEdit() restores it through notify_canhilite().
    setMouseClickGrabsKeyboardFocus(false);
    setWantsKeyboardFocus(false);
    // Brings the box in front of its neighbours while it is edited, without taking the focus.
    // endEdit() asks the canvas to put it back in order.
    toFront(false);
    TextfieldComponent *field = ensureTextfield();
    if (!field)
        return false;
    field->beginEdit(key);
    // Opening the editor can delete this component. The edit was begun all the same, so the answer
    // is true.
    if (!self)
        return true;
    repaint();
    MouseHider::getInstance().hideUntilMouseMoves();
    return true;
}

void BoxComponent::endEdit()
{
    if (!textfield || doesDisplayPatcherView() || !textfield->getEditor())
        return;
    juce::Component::SafePointer<BoxComponent> self(this);
    // Canvas and box are copied to locals before the edit ends, since ending it stores the text
    // and may replace the box.
    PatcherComponent &c = canvas;
    t_object *b = box;
    // Done while the editor is still open, so that the box component is able to take the focus
    // again when the editor closes.
    notify_canhilite(canvas.getLocked());
    textfield->endEdit();
    // Going, the component stays reachable while the edit's text replaced
    // (and freed) its box: the box is not read again.
    if (!self || destroying)
        return;
    c.boxnotify_zorder(b);
    repaint();
}

void BoxComponent::setTextHighlightedRegion(long start, long length)
{
    if (TextfieldTextEditor *e = textfield ? textfield->getEditor() : nullptr) {
        const long n = e->getTotalNumChars();
        const long from = std::clamp<long>(start, 0, n);
        // A negative length reaches to the end of the text. Start 3 and length 100 in a text of 10
        // characters select 3 to 10, and a start past the end selects nothing.
        const long to = length < 0 ? n : std::clamp<long>(from + length, from, n);
        e->setHighlightedRegion({int(from), int(to)});
    }
}

void BoxComponent::setTextCaretPosition(long position)
{
    if (TextfieldTextEditor *e = textfield ? textfield->getEditor() : nullptr)
        e->setCaretPosition(int(std::clamp<long>(position, 0, e->getTotalNumChars())));
}

void BoxComponent::insertText(const char *text)
{
    TextfieldTextEditor *e = textfield ? textfield->getEditor() : nullptr;
    if (!e || !text)
        return;
    // Brought into valid UTF-8 first, because the text may come from outside and the string is
    // built on the assumption that it is valid.
    const juce::String t = juce::String::fromUTF8(patcherview_validutf8(text).c_str());
    juce::Component::SafePointer<TextfieldTextEditor> safe(e);
    e->direct([&] {
        e->clear();
        e->setCaretPosition(0);
        e->insertTextAtCaret(t);
        // Inserting text can close the editor, so it is tested before the caret is moved.
        if (safe)
            e->moveCaretToEnd();
    });
}

void BoxComponent::showAutocompletion()
{
    if (textfield && !canvas.getLocked())
        textfield->showAutocompletion();
}

bool BoxComponent::canCutOrCopyTextEditing() const
{
    return textfield && textfield->canCutOrCopy();
}

void BoxComponent::menu_cut()
{
    if (TextfieldTextEditor *e = textfield ? textfield->getEditor() : nullptr)
        e->direct([&] {
            e->copy();
            e->cut();
        });
}

void BoxComponent::menu_copy()
{
    if (TextfieldTextEditor *e = textfield ? textfield->getEditor() : nullptr)
        e->copy();
}

void BoxComponent::menu_paste()
{
    if (TextfieldTextEditor *e = textfield ? textfield->getEditor() : nullptr)
        e->direct([&] { e->paste(); });
}

void BoxComponent::menu_clear()
{
    // Sent as a press of the delete key, so that the editor removes the selection the same way as
    // when the user types it.
    if (TextfieldTextEditor *e = textfield ? textfield->getEditor() : nullptr)
        e->keyPressed(juce::KeyPress(juce::KeyPress::deleteKey));
}

void BoxComponent::textfieldComponentNotifyTextChanged(const std::string &text)
{
    static t_symbol *const s_settext = gensym("settext");
    // Wide enough first, so that the text does not wrap on the way.
    canvas.fitEditBoxToText(*this);
    // A box with its own settext method takes the text itself; for the others the box's text is
    // set directly. The bounds follow after that, as the new text may need another size.
    if (method m = box_method(box, s_settext))
        as<void (*)(t_object *, const char *)>(m)(box, text.c_str());
    else
        jbox_settext(box, text.c_str());
    updateComponentBounds();
}

void BoxComponent::textfieldComponentMouseDownOnCharacter(int index, juce::juce_wchar character,
                                                          const juce::String &word)
{
    static t_symbol *const s_mousedownonchar = gensym("mousedownonchar");
    if (method m = box_method(box, s_mousedownonchar))
        as<void (*)(t_object *, long, long, const char *)>(m)(box, index, long(character), word.toRawUTF8());
    if (textfield)
        textfield->editorMouseDown();
}

void BoxComponent::editorKeyPressed(const juce::KeyPress &key)
{
    if (textfield)
        textfield->editorKeyPressed(key);
}

void BoxComponent::notify_textchanged()
{
    if (textfield && !doesDisplayPatcherView())
        textfield->somethingChanged();
}

void BoxComponent::notify_textmargins()
{
    // The margins place the text field component if there is one. Without it the box draws its own
    // text, and a repaint is all that is needed.
    if (textfield)
        textfield->updateComponentBounds();
    else
        repaint();
}

void BoxComponent::notify_editonclick()
{
    if (textTakesClicks())
        ensureTextfield();
    // Also run when clicks on the text were just switched off: the text field component stays and
    // has to let them through from now on.
    if (textfield)
        textfield->updateMouseInterception();
}

// ---------------------------------------------------------------- free functions

bool jbox_is_selected_in_view(t_object *box, t_object *view)
{
    // Nothing counts as selected in a locked view, so the components are not searched.
    if (!box || !view || patcherview_get_locked(view))
        return false;
    // The target of the format palette is reported as not selected, so that a box does not draw
    // itself as selected while it is being formatted.
    if (zgetfn(view, syms().formatpalette_istarget) &&
        object_method(view, syms().formatpalette_istarget, box))
        return false;
    PatcherComponent *canvas = patcherview_get_canvas(view);
    if (!canvas)
        return false;
    // Boxes lie in two layers, foreground and background, as direct children. A box without a
    // component in this view gives false.
    for (juce::Component *layer : {canvas->getBoxLayer(), canvas->getBackgroundBoxLayer()}) {
        if (!layer)
            continue;
        for (juce::Component *child : layer->getChildren())
            if (auto *b = dynamic_cast<BoxComponent *>(child); b && b->box == box)
                return bool(b->getProperties()[syms().selected->name]);
    }
    return false;
}

namespace
{
void paint_fill_rect(t_jgraphics *g, const t_rect *r, const t_jrgba *c)
{
    if (!g || !r || !c)
        return;
    // Boxes fill many of these on every paint: whole device pixels through
    // the toolkit's rectangle fill rather than a path.
    jgraphics_set_source_jrgba(g, c);
    jgraphics_rectangle_fill_fast(g, r->x, r->y, r->width, r->height);
}

void paint_fill_polygon(t_jgraphics *g, const t_pt *points, long count, const t_jrgba *c)
{
    jgraphics_set_source_jrgba(g, c);
    jgraphics_new_path(g);
    // count must be at least 1, as the first point is read before the loop. The outline is closed
    // below, so the first point need not be repeated at the end.
    jgraphics_move_to(g, points[0].x, points[0].y);
    for (long i = 1; i < count; i++)
        jgraphics_line_to(g, points[i].x, points[i].y);
    jgraphics_close_path(g);
    jgraphics_fill(g);
}

void paint_stroke_rect(t_jgraphics *g, const t_rect *r, const t_jrgba *c, double linewidth)
{
    if (!g || !r || !c)
        return;
    jgraphics_set_source_jrgba(g, c);
    jgraphics_set_line_width(g, linewidth);
    jgraphics_new_path(g);
    // The line is centred on the rectangle: with a width of 2 it reaches 1 outside and 1 inside.
    jgraphics_rectangle(g, r->x, r->y, r->width, r->height);
    jgraphics_stroke(g);
}

void paint_diagonal_line_fill(t_jgraphics *g, double spacing, const t_rect *r, const t_jrgba *c)
{
    if (!g || !r || !c)
        return;
    // A copy, because the fill takes a pointer it could write through and the caller's rectangle
    // is const.
    t_rect area = *r;
    jgraphics_set_source_jrgba(g, c);
    jgraphics_diagonal_line_fill(g, spacing, &area);
}

t_kiv_err paint_text_measure(t_symbol *font, double size, long slant, long weight, const char *text,
                             double *width, double *height)
{
    t_jfont *f = jfont_create(font ? font->name : nullptr, slant, weight, size);
    // On failure width and height are left as the caller set them, so the result has to be checked
    // before they are used.
    if (!f)
        return -1;
    jfont_text_measure(f, text ? text : "", width, height);
    jfont_destroy(f);
    return 0;
}

void paint_text_draw(t_jgraphics *g, t_symbol *font, double size, long slant, long weight, const char *text,
                     const t_rect *r, const t_jrgba *c, long justification, long layoutflags)
{
    if (!g || !r || !c)
        return;
    t_jfont *f = jfont_create(font ? font->name : nullptr, slant, weight, size);
    // The layout is made only when there is a font. Each is freed on its own, so a failure of the
    // second does not leak the first.
    t_jtextlayout *layout = f ? jtextlayout_create() : nullptr;
    if (layout) {
        jtextlayout_set(layout, text ? text : "", f, r->x, r->y, r->width, r->height, justification,
                        layoutflags);
        jtextlayout_settextcolor(layout, c);
        jtextlayout_draw(layout, g);
        jtextlayout_destroy(layout);
    }
    if (f)
        jfont_destroy(f);
}
} // namespace

void boxcomponent_install_paint_services()
{
    // A static initialiser runs once, however many boxes are made. The tables are static as well
    // because only their addresses are handed over, and their functions must stand in the order of
    // the struct's members.
    static const bool done = [] {
        static const t_patcher_paint_services paint{
            patcherview_get_jgraphics, paint_fill_rect, paint_stroke_rect, paint_diagonal_line_fill,
            paint_text_measure,        paint_text_draw, paint_fill_polygon};
        patcher_paint_services_set(&paint);
        static const t_gfxseam_views views{patcherview_get_jgraphics};
        gfxseam_set_views(&views);
        return true;
    }();
    (void)done;
}

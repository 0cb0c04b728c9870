/*
 * Shows a patcher's boxes and cords as components and turns the model's notifications into changes
 * to them. The components sit in layers of a large world component, which the content component
 * frames and a viewport scrolls; StackedLayer splits a layer into runs that cover only their own
 * part of it. Components are owned under an order number and found through a table keyed by the
 * model object, and the two must be kept in step. Notifications ask for a new extent with
 * setBoundsUpdate, and doUpdateBounds later works it out from the boxes' span and the visible
 * area. Between batch begin and batch end, restacking is collected and then done in one walk.
 */
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/InOrderPainting.h"
#include "patcher/view/ParameterMappingOverlay.h"

#include "graphics/jgraphics_juce.h"
#include "model/boxes/jboxview.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_script.h"
#include "model/undo/jpatchercontroller_seams.h"
#include "patcher/view/AssistancePatcherComponentListener.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/BoxIOComponentListener.h"
#include "patcher/view/BoxScalingComponent.h"
#include "patcher/view/BoxSizingComponent.h"
#include "patcher/view/InspectorButtonComponent.h"
#include "patcher/view/PatcherLookAndFeel.h"
#include "patcher/view/PatchlineComponent.h"
#include "patcher/view/PatchlinePatcherComponentListener.h"
#include "patcher/view/ProbePatcherComponentListeners.h"
#include "patcher/view/SizingPatcherComponentListener.h"
#include "patcher/view/ViewHolderBoxComponent.h"
#include "patcher/view/patcherview.h"
#include "ui/windows/has_display.h"

#include "kiv_obex.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

// In milliseconds. An animated change of view takes its time from the patcher's boxanimatetime
// instead.
int PatcherComponent::s_boxfadetime = 200;

// The parameter layer and the colour panel, when the program links them.
extern "C" {
// A weak symbol that nothing defines has a null address, so the code below tests each of these
// functions before calling it.
long parameter_api_objectisparameter(t_object *x, t_object *box) __attribute__((weak));
t_symbol *parameter_api_getparamname(t_object *x, t_object *box) __attribute__((weak));
void colorpanel_notify_selection_changed(void) __attribute__((weak));
long parameter_map_ismapped(t_object *patcher, t_symbol *type, t_symbol *parameter) __attribute__((weak));
void tarn_default_color_rgba(t_jrgba *c, long index) __attribute__((weak));
}

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

bool desktop_exists()
{
    return kiv::desktopExists();
}

// The toolkit's animator, only where something can be animating.
juce::ComponentAnimator *animator_for(juce::Component *c)
{
    // Null tells the caller to skip the animation and set the end state at once. That is the
    // answer for a component without a parent or inside one that is not showing.
    const juce::Component *parent = c ? c->getParentComponent() : nullptr;
    if (!parent || !parent->isShowing())
        return nullptr;
    return &juce::Desktop::getInstance().getAnimator();
}

void cancel_animation(juce::Component *c)
{
    // Asking for the desktop instance would create it, so its existence is tested first. The true
    // sends the component to where the animation was heading instead of leaving it halfway.
    if (desktop_exists())
        juce::Desktop::getInstance().getAnimator().cancelAnimation(c, true);
}

bool was_painted(juce::Component *c)
{
    // A component that is not zoomable, or has never been painted, has nothing on screen to fade,
    // so the callers change it at once.
    auto *z = dynamic_cast<ZoomableComponent *>(c);
    return z && z->painted;
}

// Windows the workspace restores show at once: a fade would only hold them up.
bool workspace_inside_restore()
{
    return controller_workspace_inside_restore() != 0;
}

// The parameter layer answers; a program without it has no parameters.
bool box_is_parameter(t_object *patcher, t_object *box)
{
    return parameter_api_objectisparameter && parameter_api_objectisparameter(patcher, box) != 0;
}

} // namespace

// ---------------------------------------------------------------- stacked layers

namespace
{
// A run covers its components and no more, so that the toolkit passes over
// a run outside what it paints or hit-tests without looking inside. It
// grows when a component moves out of it, keeping every component where it
// was in the layer.
class LayerRun : public juce::Component
{
  public:
    // held is a reference to the layer's own flag, so one assignment in holdFitting reaches every
    // run. The run itself takes no clicks; its children do.
    explicit LayerRun(const bool &held) : held(held) { setInterceptsMouseClicks(false, true); }

    // A run always covers its children, so a child that moves within it
    // leaves it as it is: a drag of many boxes does not walk every run's
    // children for each box. While its layer holds the fitting back, it
    // fits once when the layer lets go.
    void childBoundsChanged(juce::Component *child) override
    {
        // An empty child takes no room and cannot stick out, so it never makes the run grow.
        const auto b = child ? child->getBounds() : juce::Rectangle<int>();
        if (child && (b.isEmpty() || (!getLocalBounds().isEmpty() && getLocalBounds().contains(b))))
            return;
        if (!held)
            fit();
    }
    void childrenChanged() override
    {
        if (!held)
            fit();
    }

    // Also covers `extra`, where a component is going to be animated to:
    // the run then keeps its place while the animation runs, so the
    // animation's destination stays where it was meant.
    void fit(juce::Rectangle<int> extra = {})
    {
        // Moving the children further down reports their bounds back to this run, which would
        // start another fit in the middle of this one.
        if (fitting)
            return;
        juce::Rectangle<int> u = extra;
        for (int i = 0; i < getNumChildComponents(); i++) {
            const auto b = getChildComponent(i)->getBounds();
            if (!b.isEmpty())
                u = u.isEmpty() ? b : u.getUnion(b);
        }
        // The run only ever grows: its present area is joined to the new one. That saves shifting
        // all children again when a box moves back and forth.
        const auto here = getLocalBounds();
        if (u.isEmpty() || (!here.isEmpty() && here.contains(u)))
            return;
        if (!here.isEmpty())
            u = u.getUnion(here);
        fitting = true;
        // Children are placed relative to the run, so when its corner moves they move the other
        // way. Say a run at (100, 100) of 50 by 50 has a 20 by 20 child at (-10, 5). The union is
        // (-10, 0) of 60 by 50, the run goes to (90, 100) and the child to (0, 5), which is (90,
        // 105) in the layer both before and after.
        const auto delta = u.getPosition();
        setBounds(getBounds().withPosition(getPosition() + delta).withSize(u.getWidth(), u.getHeight()));
        if (!delta.isOrigin())
            for (int i = 0; i < getNumChildComponents(); i++) {
                juce::Component *c = getChildComponent(i);
                c->setTopLeftPosition(c->getPosition() - delta);
            }
        fitting = false;
    }

  private:
    const bool &held;
    bool fitting = false;
};
} // namespace

// While held, the runs ignore changes to their children and may not cover them. Letting go fits
// each run once, so every hold must be followed by a release before the layer is shown or
// hit-tested.
void StackedLayer::holdFitting(bool hold)
{
    if (held == hold)
        return;
    held = hold;
    if (!hold)
        for (auto &r : runs)
            static_cast<LayerRun *>(r.get())->fit();
}

// The layer holds plain pointers to the runs, so they are taken out before they are freed. This
// uses the layer, which therefore has to outlive its StackedLayer.
StackedLayer::~StackedLayer()
{
    for (auto &r : runs)
        layer.removeChildComponent(r.get());
}

// Null unless the component sits in a run of this very layer. A component with no parent, or in a
// run of the other box layer, is not one of ours, and the other methods use this as their
// membership test.
juce::Component *StackedLayer::runOf(const juce::Component *c) const
{
    juce::Component *p = c ? c->getParentComponent() : nullptr;
    return p && p->getParentComponent() == &layer && dynamic_cast<LayerRun *>(p) ? p : nullptr;
}

bool StackedLayer::contains(const juce::Component *c) const
{
    return runOf(c) != nullptr;
}

// The next component towards the back. At the back of its run that is the front child of the
// nearest earlier run that has any; null means that nothing is behind it or that it is not in this
// layer.
juce::Component *StackedLayer::behind(const juce::Component *c) const
{
    juce::Component *run = runOf(c);
    if (!run)
        return nullptr;
    const int i = run->getIndexOfChildComponent(c);
    if (i > 0)
        return run->getChildComponent(i - 1);
    for (size_t r = runs.size(); r-- > 1;)
        if (runs[r].get() == run) {
            for (size_t q = r; q-- > 0;)
                if (const int n = runs[q]->getNumChildComponents())
                    return runs[q]->getChildComponent(n - 1);
            break;
        }
    return nullptr;
}

// A run has the same index in the vector and among the layer's children, which keeps the order of
// the runs equal to the painting order. That holds as long as nothing but runs is put into the
// layer.
juce::Component *StackedLayer::newRun(int index)
{
    auto run = std::make_unique<LayerRun>(held);
    juce::Component *r = run.get();
    InOrderPainting::install(*r);
    runs.insert(runs.begin() + index, std::move(run));
    layer.addAndMakeVisible(r, index);
    return r;
}

// Into the run at the index (-1: in front), where it stood in the layer.
void StackedLayer::adopt(juce::Component *run, juce::Component *c, int index)
{
    // Bounds are taken in the layer's coordinates before the parent changes and converted back
    // afterwards, as the two runs have different corners. A component without a parent keeps its
    // bounds as they are, so its caller has to place it once it is in the run.
    juce::Component *from = c->getParentComponent();
    const auto at = from ? layer.getLocalArea(from, c->getBounds()) : c->getBounds();
    // Leaving a parent gives the keyboard focus away: a box being edited
    // keeps it.
    juce::Component *focused =
        c->hasKeyboardFocus(true) ? juce::Component::getCurrentlyFocusedComponent() : nullptr;
    run->addChildComponent(c, index);
    if (from)
        c->setBounds(run->getLocalArea(&layer, at));
    if (focused && !focused->hasKeyboardFocus(false))
        focused->grabKeyboardFocus();
}

// Returns at once when the component is already at the very front. Otherwise it goes into the
// front run, or into a new one if that run is missing or holds k_run components.
void StackedLayer::toFront(juce::Component *c)
{
    juce::Component *last = runs.empty() ? nullptr : runs.back().get();
    if (last && last->getNumChildComponents() &&
        last->getChildComponent(last->getNumChildComponents() - 1) == c)
        return;
    if (!last || last->getNumChildComponents() >= k_run)
        last = newRun(int(runs.size()));
    juce::Component *from = runOf(c);
    if (from == last) {
        c->toFront(false);
        return;
    }
    adopt(last, c, -1);
    // Given null, remove takes out no component and only clears away empty runs.
    if (from && from->getNumChildComponents() == 0)
        remove(nullptr);
}

// Falls back to the front when other is not in this layer or is the component itself, so callers
// should check first if that place would be wrong.
void StackedLayer::toBehind(juce::Component *c, juce::Component *other)
{
    juce::Component *run = runOf(other);
    if (!run || c == other) {
        toFront(c);
        return;
    }
    juce::Component *from = runOf(c);
    if (from != run && run->getNumChildComponents() >= k_run) {
        // Into a full run: a paste stacks its boxes front to back, each
        // behind the last, and growing the run until it splits would move
        // half its components, bounds and all, each time. What stands in
        // front of other leaves instead, and c goes in a run of its own
        // before it once that run is full too.
        const int at = run->getIndexOfChildComponent(other);
        int index = 0;
        while (runs[size_t(index)].get() != run)
            index++;
        if (at > 0) {
            const int n = run->getNumChildComponents();
            // The children are listed before any of them moves, since each adoption shortens the
            // run and shifts the indices.
            std::vector<juce::Component *> moved;
            for (int i = at; i < n; i++)
                moved.push_back(run->getChildComponent(i));
            juce::Component *next = newRun(index + 1);
            for (juce::Component *m : moved)
                adopt(next, m, -1);
            // other is now child 0 of the new run. With other at index 3 of a full run, children 0
            // to 2 stay, the rest move on, and c becomes child 0 of the new run, just behind other
            // and in front of old child 2.
            run = next;
            index++;
        }
        if (run->getNumChildComponents() >= k_run)
            run = newRun(index);
        // Index 0 is right in both cases: in the run that starts with other, c comes just behind
        // it, and in a run made just for c it is the only child.
        adopt(run, c, 0);
        if (from && from->getNumChildComponents() == 0)
            remove(nullptr);
        return;
    }
    if (from == run)
        c->toBehind(other);
    else
        adopt(run, c, run->getIndexOfChildComponent(other));
    if (run->getNumChildComponents() > 2 * k_run)
        split(run);
    if (from && from != run && from->getNumChildComponents() == 0)
        remove(nullptr);
}

void StackedLayer::split(juce::Component *run)
{
    int index = 0;
    while (runs[size_t(index)].get() != run)
        index++;
    juce::Component *next = newRun(index + 1);
    const int n = run->getNumChildComponents();
    std::vector<juce::Component *> moved;
    for (int i = n / 2; i < n; i++)
        moved.push_back(run->getChildComponent(i));
    for (juce::Component *m : moved)
        adopt(next, m, -1);
}

void StackedLayer::remove(juce::Component *c)
{
    if (juce::Component *run = runOf(c))
        run->removeChildComponent(c);
    // Runs left empty go.
    for (size_t i = runs.size(); i-- > 0;)
        if (runs[i]->getNumChildComponents() == 0) {
            layer.removeChildComponent(runs[i].get());
            runs.erase(runs.begin() + long(i));
        }
}

// Back to front, run after run, which is the order the layer paints in.
std::vector<juce::Component *> StackedLayer::order() const
{
    std::vector<juce::Component *> out;
    for (auto &r : runs)
        for (int i = 0; i < r->getNumChildComponents(); i++)
            out.push_back(r->getChildComponent(i));
    return out;
}

// The rectangle is in the layer's coordinates and is moved into each run's own before the children
// are compared. Whole runs outside it are passed over. Results are appended back to front, and out
// is not cleared first.
void StackedLayer::touching(const juce::Rectangle<int> &rect, std::vector<juce::Component *> &out) const
{
    for (auto &r : runs) {
        if (!r->getBounds().intersects(rect))
            continue;
        const juce::Rectangle<int> local = rect - r->getPosition();
        for (int i = 0; i < r->getNumChildComponents(); i++)
            if (r->getChildComponent(i)->getBounds().intersects(local))
                out.push_back(r->getChildComponent(i));
    }
}

// ---------------------------------------------------------------- making and freeing

PatcherComponent::PatcherComponent(t_object *p, t_object *v)
    : patcher(p), view(v), controller(p ? jpatcher_get_controller(p) : nullptr)
{
    // The layers are only filled and attached below; the stacks are made after the layers because
    // they keep references to them.
    contentComponent = std::make_unique<PatcherContentComponent>(*this);
    worldComponent = std::make_unique<juce::Component>();
    worldComponent->setInterceptsMouseClicks(false, true);
    for (auto *layer : {&backgroundBoxLayer, &boxLayer, &patchCordLayer, &hideWhenDraggingLayer, &toolsLayer,
                        &patchingToolsLayer})
        *layer = std::make_unique<PatcherLayerComponent>();
    // Cords are hit-tested by the canvas, never by the toolkit; their
    // painting is kept in an image, as they are many and change seldom.
    patchCordLayer->setInterceptsMouseClicks(false, false);
    patchCordLayer->setBufferLayerToImage(true);
    zoomController = std::make_unique<ZoomController>(this, worldComponent.get());
    // setBoundsUpdate sets this queue element instead of working out the extent on the spot, so
    // that a row of notifications does not measure all the boxes each time.
    boundsQelem = qelem_new(this, reinterpret_cast<method>(reinterpret_cast<void (*)()>(
                                      &PatcherComponent::updateBoundsForPatcherComponent)));
    contentComponent->addAndMakeVisible(*worldComponent);
    // The order of this list is the painting order from back to front. updateVisibilityOfContent
    // later moves the cords below the boxes when the view is locked.
    for (auto *layer : {backgroundBoxLayer.get(), boxLayer.get(), patchCordLayer.get(), toolsLayer.get(),
                        hideWhenDraggingLayer.get(), patchingToolsLayer.get()}) {
        worldComponent->addAndMakeVisible(layer);
        layer->setBounds(0, 0, 65536, 65536);
    }
    // The world and its layers have this fixed size. doUpdateBounds only shifts the world inside
    // the content component, so scrolling and growing the extent never resize a layer.
    worldComponent->setBounds(-32768, -32768, 65536, 65536);
    for (juce::Component *c : std::initializer_list<juce::Component *>{
             contentComponent.get(), worldComponent.get(), backgroundBoxLayer.get(), boxLayer.get(),
             hideWhenDraggingLayer.get(), toolsLayer.get(), patchingToolsLayer.get()})
        InOrderPainting::install(*c);
    backgroundBoxStack = std::make_unique<StackedLayer>(*backgroundBoxLayer);
    boxStack = std::make_unique<StackedLayer>(*boxLayer);
    patchCordStack = std::make_unique<StackedLayer>(*patchCordLayer);
    addChildComponent(disabledOverlay);
    addChildComponent(frozenOverlay);
    viewport = std::make_unique<PatcherViewport>(*this);
    viewport->setLookAndFeel(&PatcherLookAndFeel::getInstance());
    // The false leaves ownership here: the viewport must not delete the content component, and the
    // destructor detaches it first.
    viewport->setViewedComponent(contentComponent.get(), false);
    viewport->setScrollBarsShown(false, false, true, true);
    addAndMakeVisible(*viewport);
    (void)activeBoxSelectionColour();
    defineBoxSnapMarginPreference();
    addListener(std::make_unique<AssistancePatcherComponentListener>());
    addListener(std::make_unique<SizingPatcherComponentListener>(this));
    addListener(std::make_unique<SignalProbePatcherComponentListener>(this));
    addListener(std::make_unique<PatchlinePatcherComponentListener>(this));
    addListener(std::make_unique<BoxIOComponentListener>());
    addListener(std::make_unique<EventProbePatcherComponentListener>(this));
}

juce::Colour PatcherComponent::activeBoxSelectionColour()
{
    // Looked up at the first call and then kept, so a later change of the named colour does not
    // reach it. The light blue is the value the lookup starts from.
    static const juce::Colour colour = [] {
        juce::Colour c(juce::Colours::lightblue.withAlpha(0.3f));
        jcolor_getjucecolors(gensym("box_selection_background"), &c, nullptr);
        return c;
    }();
    return colour;
}

juce::Colour PatcherComponent::frozenSourceColour()
{
    // The row of the device's freeze colour among the host's defaults.
    constexpr long k_freezecolour = 42;
    // Mid grey when the function that knows the default colours is not linked.
    if (!tarn_default_color_rgba)
        return juce::Colour(128, 128, 128);
    t_jrgba c{};
    tarn_default_color_rgba(&c, k_freezecolour);
    return juce::Colour::fromFloatRGBA(float(c.red), float(c.green), float(c.blue), float(c.alpha));
}

void PatcherComponent::setDragAndDropActive(bool active)
{
    if (dropActive == active)
        return;
    dropActive = active;
    repaintContent();
}

PatcherComponent::~PatcherComponent()
{
    // The queue element goes first, so that no waiting update can run on a canvas that is half
    // taken down.
    if (boundsQelem) {
        qelem_free(boundsQelem);
        boundsQelem = nullptr;
    }
    scalingComponent.reset();
    deleteAllDragoverFeedbackBadges();
    sizingComponents.clear();
    // The selections hold plain pointers to the components, so they forget them before the
    // components are freed; the boxes below follow the same order.
    selectedLines.forgetAll();
    lineComponents.clear();
    selectedBoxes.forgetAll();
    groupIndividualSelection = nullptr;
    currentBoxes.clear();
    boxComponents.clear();
    // The stacks go after the components their runs hold and before the layers, since their
    // destructors still use the layers.
    patchCordStack.reset();
    boxStack.reset();
    backgroundBoxStack.reset();
    viewport->setViewedComponent(nullptr, false);
    viewport->setLookAndFeel(nullptr);
    viewport.reset();
    worldComponent->removeAllChildren();
}

void PatcherComponent::initBoundsAndVisibility()
{
    resized();
    updateVisibilityOfContent(false);
}

void PatcherComponent::makeFirstComponents(const std::vector<t_object *> &boxes,
                                           const std::vector<t_object *> &lines)
{
    // The span of all boxes is then measured once and reused by each doUpdateBounds until
    // everything is made. A call of setBoundsUpdate in between drops it, and the next update
    // measures again.
    keepSpanUntilMade();
    makingFirst = true;
    // The runs fit their components once, when all are made and placed,
    // rather than for every component placed.
    for (auto *stack : {backgroundBoxStack.get(), boxStack.get(), patchCordStack.get()})
        stack->holdFitting(true);
    for (t_object *box : boxes)
        addBoxComponent(box, true);
    for (t_object *line : lines)
        addLineComponent(line, true);
    patcherviewnotify_viewspan();
    patchernotify_bglocked();
    // The components get their places and visibility here, while the fitting is still held; the
    // release just below then fits each run to its final content.
    initBoundsAndVisibility();
    for (auto *stack : {backgroundBoxStack.get(), boxStack.get(), patchCordStack.get()})
        stack->holdFitting(false);
    makingFirst = false;
    spanKeptUntilMade = false;
    heldSpan.reset();
}

juce::Component *PatcherComponent::getContentComponent()
{
    return contentComponent.get();
}

// Asked for every box a view makes or relocks: the names are looked up once.
bool PatcherComponent::getLocked() const
{
    static t_symbol *const s_locked = gensym("locked");
    // Without a view the answer is false, so such a canvas counts as unlocked.
    return view && object_attr_getlong(view, s_locked) != 0;
}

bool PatcherComponent::getPresentation() const
{
    static t_symbol *const s_presentation = gensym("presentation");
    return view && object_attr_getlong(view, s_presentation) != 0;
}

juce::Colour PatcherComponent::backgroundColour() const
{
    // Locked and unlocked views have separate background colours. Opaque white is the value the
    // getters start from.
    t_jrgba c{1, 1, 1, 1};
    if (getLocked())
        jpatcher_get_bgcolor(patcher, &c);
    else
        jpatcher_get_editing_bgcolor(patcher, &c);
    return juce::Colour::fromFloatRGBA(float(c.red), float(c.green), float(c.blue), float(c.alpha));
}

void PatcherComponent::repaintContent()
{
    contentComponent->repaint();
}

void PatcherComponent::resized()
{
    // The viewport takes its new size first, because doUpdateBounds at the end reads the visible
    // area from it.
    viewport->setBounds(getLocalBounds());
    if (mappingOverlay)
        mappingOverlay->setBounds(getLocalBounds());
    if (view)
        object_method(view, sym("resizenotify"));
    doUpdateBounds();
}

void PatcherComponent::visibilityChanged()
{
    // Only going off screen matters here: the hover state is cleared and the cached images are
    // given up until the view shows again.
    if (isShowing())
        return;
    updateMouseNearParameters(0, nullptr, 0);
    freeCachedImages();
}

void PatcherComponent::lookAndFeelChanged()
{
    // The view is sent the message only if it has a method for it.
    if (view && zgetfn(view, sym("updatelookandfeel")))
        object_method(view, sym("updatelookandfeel"));
}

void PatcherComponent::focusGained(FocusChangeType)
{
    // The canvas does not keep the keyboard focus; its content component does.
    contentComponent->grabKeyboardFocus();
}

void PatcherComponent::freeCachedImages()
{
    for (auto &[order, c] : boxComponents)
        if (object_attr_getlong(c->box, sym("useimagebuffer")))
            c->updateImageBuffer(true);
    if (viewport)
        viewport->setBufferedToImage(false);
}

void PatcherComponent::setScrollBarsEnabled(bool horizontal, bool vertical)
{
    viewport->setScrollBarsShown(vertical, horizontal, true, true);
    setBoundsUpdate();
}

// ---------------------------------------------------------------- coordinates and the extent

void PatcherComponent::contentToCanvas(juce::Point<int> p, double &x, double &y) const
{
    zoomController->componentPositionToCanvas(contentComponent.get(), p.x, p.y, x, y);
}

juce::Point<int> PatcherComponent::canvasToContent(double x, double y) const
{
    int px = 0, py = 0;
    zoomController->canvasToComponentPosition(contentComponent.get(), x, y, px, py);
    return {px, py};
}

bool PatcherComponent::ZoomTo(double zoom, bool aroundPoint, juce::Point<double> point)
{
    // A zoom that is not a finite number becomes 1, others are limited to the allowed range, and
    // anything within half a percent of 1 snaps to exactly 1, so that 0.997 does not leave the
    // patch slightly blurred.
    double z = std::isfinite(zoom) ? juce::jlimit(k_minzoom, k_maxzoom, zoom) : 1.0;
    if (z > 0.995 && z < 1.005)
        z = 1.0;
    // Too small a change counts as none, and the false tells the caller that nothing moved.
    if (std::abs(getZoomFactor() - z) < 0.001)
        return false;
    const auto here = viewport->juce::Viewport::getViewPosition();
    const int halfw = juce::roundToInt(viewport->getMaximumVisibleWidth() / 2.0);
    const int halfh = juce::roundToInt(viewport->getMaximumVisibleHeight() / 2.0);
    juce::Point<double> anchor = point;
    juce::Point<int> anchorAt;
    // The place of a given point has to be read before the zoom changes, as its distance from the
    // window's corner is what is kept.
    if (aroundPoint)
        anchorAt = canvasToContent(point.x, point.y);
    else
        anchor = zoomAnchor(here, 2 * halfw, 2 * halfh);
    zoomController->ZoomTo(z);
    // doUpdateBounds widens the extent to whatever is in view. A scroll position from the old zoom
    // would point elsewhere at the new one and could stretch the extent for nothing.
    viewport->setViewPosition(0, 0);
    doUpdateBounds();
    const auto now = canvasToContent(anchor.x, anchor.y);
    // With the view at x = 100, a point at 300 stands 200 pixels into the window. If the zoom
    // takes it to 600, the view goes to 100 + 600 - 300 = 400, and the point is again 200 pixels
    // in.
    if (aroundPoint)
        viewport->setViewPosition(here.x + now.x - anchorAt.x, here.y + now.y - anchorAt.y);
    else
        viewport->setViewPosition(now.x - halfw, now.y - halfh);
    viewport->constrainVisibleArea();
    repaintContent();
    return true;
}

// The canvas point a zoom without a point of its own keeps in the middle:
// the selected boxes' span; else the middle of the part of the patch that is
// in view, so that a patch that fills only a corner of the window stays in
// view as it grows (the visible area's centre when the patch fills it, or
// when none of it shows).
juce::Point<double> PatcherComponent::zoomAnchor(juce::Point<int> at, int width, int height)
{
    double vx0 = 0, vy0 = 0, vx1 = 0, vy1 = 0;
    contentToCanvas(at, vx0, vy0);
    contentToCanvas(at + juce::Point<int>(width, height), vx1, vy1);
    const juce::Point<double> centre((vx0 + vx1) / 2, (vy0 + vy1) / 2);
    if (!patcher)
        return centre;
    t_rect span{0, 0, 0, 0};
    long count = 0;
    t_atom *atoms = nullptr;
    getSelectedBoxes(&count, &atoms);
    std::vector<t_object *> boxes;
    for (long i = 0; atoms && i < count; i++)
        if (atom_gettype(atoms + i) == A_OBJ)
            boxes.push_back(static_cast<t_object *>(atom_getobj(atoms + i)));
    // The list of atoms is the caller's to free, and the boxes have been copied out of it by now.
    if (atoms)
        sysmem_freeptr(atoms);
    if (!boxes.empty()) {
        if (jpatcher_boxspan(patcher, view, long(boxes.size()), boxes.data(), &span) == 0 && span.width > 0 &&
            span.height > 0)
            return {span.x + span.width / 2, span.y + span.height / 2};
        return centre;
    }
    if (jpatcher_boxspan(patcher, view, 0, nullptr, &span) != 0)
        return centre;
    // The part of the patch in view is where the two rectangles overlap. With 0 to 1000 visible
    // and boxes from 600 to 1400, it runs from 600 to 1000, and the zoom keeps x = 800 in the
    // middle.
    const double x0 = std::max(vx0, span.x), y0 = std::max(vy0, span.y);
    const double x1 = std::min(vx1, span.x + span.width), y1 = std::min(vy1, span.y + span.height);
    if (x1 <= x0 || y1 <= y0)
        return centre;
    return {(x0 + x1) / 2, (y0 + y1) / 2};
}

// The callback of the queue element; it is handed the canvas the element was made with.
void PatcherComponent::updateBoundsForPatcherComponent(PatcherComponent *canvas)
{
    if (canvas)
        canvas->doUpdateBounds();
}

void PatcherComponent::setBoundsUpdate()
{
    // Whoever asks for new bounds has changed something the span may depend on, so a span kept
    // from before is dropped.
    heldSpan.reset();
    if (boundsQelem)
        qelem_set(boundsQelem);
}

void PatcherComponent::doUpdateBounds()
{
    // The scaling frame follows even while updates of the extent are suspended.
    if (scalingComponent)
        scalingComponent->updateComponentBounds();
    if (boundsUpdateSuspended)
        return;
    ++m_boundsupdates;
    const double W = getWidth(), H = getHeight();
    const auto at = viewport->juce::Viewport::getViewPosition();
    const int maxw = viewport->getMaximumVisibleWidth(), maxh = viewport->getMaximumVisibleHeight();
    double vx0 = 0, vy0 = 0, vx1 = 0, vy1 = 0;
    // The visible corners are remembered in canvas coordinates, because content coordinates shift
    // when the world moves below. The top left one is used at the end to put the view back.
    contentToCanvas(at, vx0, vy0);
    contentToCanvas(at + juce::Point<int>(maxw, maxh), vx1, vy1);
    t_rect span{0, 0, 0, 0};
    // Measuring the span goes over the boxes in the model, so during the first making one result
    // serves all the calls.
    if (heldSpan) {
        span = *heldSpan;
    } else {
        jpatcher_boxspan(patcher, view, 0, nullptr, &span);
        if (spanKeptUntilMade)
            heldSpan = span;
    }
    // The extent takes in the origin, the size of the canvas component and all boxes, so an empty
    // patch still fills its window. A box at x = -50 moves the left edge to -50, while one at x =
    // 50 leaves it at 0.
    double left = std::min(0.0, span.x), top = std::min(0.0, span.y);
    double right = std::max(W, span.x + span.width), bottom = std::max(H, span.y + span.height);
    t_rect least{0, 0, 0, 0};
    if (view && patcherview_get_minimumviewspan(view, &least)) {
        left = std::min(left, least.x);
        top = std::min(top, least.y);
        right = std::max(right, least.x + least.width);
        bottom = std::max(bottom, least.y + least.height);
    }
    // What is visible now to the right and below stays reachable.
    right = std::max(right, vx1);
    bottom = std::max(bottom, vy1);
    // One scroll bar takes room from the other direction and could bring up the second bar for no
    // reason. With only the height too large, the width gives up a bar's thickness: a window 500
    // wide with a bar of 10 gets 490. If the boxes do reach under the bar and the other bar is
    // shown, the thickness is added instead, so that they can be scrolled clear of it.
    if (getZoomFactor() <= 1.0) {
        const double vw = viewport->getWidth(), vh = viewport->getHeight(),
                     t = viewport->getScrollBarThickness();
        auto rnd = [](double v) { return std::floor(v + 0.5); };
        const double bw = rnd(span.x + span.width) - rnd(left), bh = rnd(span.y + span.height) - rnd(top);
        const bool hon = viewport->isHorizontalScrollBarShown(), von = viewport->isVerticalScrollBarShown();
        if (right - left <= vw && bottom - top > vh && von) {
            if (bw > vw - t && hon)
                right += t;
            else if (!viewport->getHorizontalScrollBar().autoHides())
                right -= t;
        } else if (right - left > vw && hon) {
            if (bh > vh - t && von)
                bottom += t;
            else if (!viewport->getVerticalScrollBar().autoHides())
                bottom -= t;
        }
    }
    // The correction for the scroll bars may have cut into the boxes' own span, which must stay
    // reachable in full.
    right = std::max(right, span.x + span.width);
    bottom = std::max(bottom, span.y + span.height);
    int wx0 = 0, wy0 = 0, wx1 = 0, wy1 = 0;
    zoomController->canvasToWorld(left, top, wx0, wy0);
    zoomController->canvasToWorld(right, bottom, wx1, wy1);
    if (contentComponent->getWidth() != wx1 - wx0 || contentComponent->getHeight() != wy1 - wy0)
        contentComponent->setBounds(0, 0, wx1 - wx0, wy1 - wy0);
    // Moves the world so that the extent's top left corner falls on the content's corner. The
    // layers and all components in them come along without having their own bounds changed.
    worldComponent->setTopLeftPosition(-wx0, -wy0);
    // The world has moved under the view, so the canvas point that was at the top left is looked
    // up again and scrolled back to.
    const auto back = canvasToContent(vx0, vy0);
    viewport->setViewPosition(back.x, back.y);
    viewport->constrainVisibleArea();
    if (boundsQelem)
        qelem_unset(boundsQelem);
}

void PatcherComponent::scrollViewportTo(const juce::Point<double> *point, bool animate)
{
    if (!point || !viewport)
        return;
    const auto p = canvasToContent(point->x, point->y);
    viewport->setViewPosition(p.x, p.y, animate ? k_scrollanimationtime : 0);
    viewport->constrainVisibleArea();
}

void PatcherComponent::scrollViewportToShow(const t_rect &rect, bool animate)
{
    if (!viewport)
        return;
    // A waiting change of extent is applied first, or the viewport could refuse to scroll to a box
    // that lies outside the old one.
    doUpdateBounds();
    const auto at = viewport->juce::Viewport::getViewPosition();
    double vx0 = 0, vy0 = 0, vx1 = 0, vy1 = 0;
    contentToCanvas(at, vx0, vy0);
    contentToCanvas(
        at + juce::Point<int>(viewport->getMaximumVisibleWidth(), viewport->getMaximumVisibleHeight()), vx1,
        vy1);
    // Moves as little as it can. With 100 to 500 in view, a rectangle from 450 to 550 gives 550 -
    // 400 = 150, which brings its end just into view; one starting at 80 gives 80, and one already
    // inside leaves the view at 100.
    auto edge = [](double r0, double rsize, double v0, double v1) {
        if (r0 < v0)
            return r0;
        if (v1 < r0 + rsize)
            return r0 + rsize - (v1 - v0);
        return v0;
    };
    const auto to = canvasToContent(edge(rect.x, rect.width, vx0, vx1), edge(rect.y, rect.height, vy0, vy1));
    if (to != at)
        viewport->setViewPosition(to.x, to.y, animate ? k_scrollanimationtime : 0);
    viewport->constrainVisibleArea();
}

// ---------------------------------------------------------------- what is shown

void PatcherComponent::fadeOutOrHide(juce::Component *c, int fadetime)
{
    // While a batch holds the world off screen there is nothing to fade
    // from; a fade would take a picture of every component going.
    juce::ComponentAnimator *a =
        fadetime > 0 && !worldHeldForBatch && was_painted(c) ? animator_for(c) : nullptr;
    if (a && c->isVisible())
        a->fadeOut(c, fadetime);
    else
        c->setVisible(false);
}

void PatcherComponent::fadeIn(juce::Component *c, int fadetime)
{
    juce::ComponentAnimator *a = fadetime > 0 && was_painted(c) ? animator_for(c) : nullptr;
    if (a && !c->isVisible()) {
        a->fadeIn(c, fadetime);
        return;
    }
    // Without an animation nothing else would bring the alpha back from an earlier fade, and the
    // component would be visible but transparent.
    if (!a)
        c->setAlpha(1.0f);
    c->setVisible(true);
}

void PatcherComponent::updateVisibilityOfContent(bool animate)
{
    int fadetime = 0;
    // Off screen the time stays 0 and every component goes straight to its end state.
    if (isShowing()) {
        fadetime = s_boxfadetime;
        if (animate) {
            fadetime = int(object_attr_getlong(patcher, sym("boxanimatetime")));
            // Holding Shift slows the change down: 200 ms become 1400.
            if (juce::ModifierKeys::getCurrentModifiers().isShiftDown())
                fadetime *= 7;
        }
    }
    viewport->notifyLocked();
    const bool locked = getLocked();
    if (isShowing())
        grabKeyboardFocus();
    const bool presentation = getPresentation();
    if (locked || presentation)
        inspectorButton.reset();
    if (animate)
        zoomController->animationTime = fadetime;
    // Each run is stretched to where its boxes are going before any animation starts. Were it to
    // grow halfway, its corner could move and the targets, which are relative to the run, would be
    // off.
    if (fadetime > 0)
        for (auto &[order, c] : boxComponents)
            if (auto *run = dynamic_cast<LayerRun *>(c->getParentComponent()))
                run->fit(c->getComponentBounds());
    // Locking ends the editing of a box, and an empty new box goes with its
    // edit: the walk holds the components safely, never the table itself.
    std::vector<juce::Component::SafePointer<BoxComponent>> walked;
    walked.reserve(boxComponents.size());
    for (auto &[order, c] : boxComponents)
        walked.emplace_back(c.get());
    for (auto &safe : walked) {
        BoxComponent *c = safe.getComponent();
        // Handling an earlier box may have freed this one.
        if (!c)
            continue;
        t_object *box = c->box;
        const bool visible = !jbox_hiddenforviewstate(box, locked, presentation);
        // At the end of the first making, a box component is where it was
        // placed when made unless something asked for the extent since.
        const auto target = (makingFirst && heldSpan) ? c->getBounds() : c->getComponentBounds();
        // A box that has never been painted takes the direct way even if the others are animated.
        juce::ComponentAnimator *a = (fadetime > 0 && c->painted) ? animator_for(c) : nullptr;
        // An animation still running would overwrite these values, so it is ended first.
        if (!a) {
            cancel_animation(c);
            c->setAlpha(visible ? 1.0f : 0.0f);
            c->setBounds(target);
            c->setVisible(visible);
        } else if (visible && !c->isVisible()) {
            c->setVisible(true);
            a->animateComponent(c, target, 1.0f, fadetime, false, 1.0, 1.0);
        } else if (!visible && c->isVisible()) {
            a->fadeOut(c, fadetime);
            c->setBounds(target);
        } else {
            a->animateComponent(c, target, visible ? 1.0f : 0.0f, fadetime, false, 1.0, 1.0);
        }
        c->repaint();
        // Can end the editing of this box and free its component, so c must not be touched again
        // until safe has been tested.
        c->notify_locked(locked);
        if (!safe)
            continue;
        // Boxes that ignore clicks do so only in a locked view; unlocked, they must be clickable
        // to be edited.
        const bool clicks = !(locked && jbox_get_ignoreclick(box));
        c->setInterceptsMouseClicks(clicks, clicks);
    }
    // The two notices enclose the changes to both selections, so they have to stay a pair around
    // them.
    if (view)
        object_notify(view, sym("startdrag"), nullptr);
    selectedBoxes.updateSelectionForView();
    selectedLines.updateSelectionForView();
    if (view)
        object_notify(view, sym("enddrag"), nullptr);
    if (animate)
        zoomController->animationTime = 0;
    // Locked, cords run under the foreground boxes; unlocked, over them.
    patchCordLayer->toBehind(locked ? boxLayer.get() : toolsLayer.get());
    patchCordLayer->setVisible(true);
    patchingToolsLayer->setVisible(!presentation);
    for (auto &[order, c] : lineComponents) {
        // Cords never show in presentation, and hidden ones only while the view is unlocked.
        // Bounds are refreshed just for the visible ones, after the boxes they connect have been
        // given their targets.
        if (!presentation && !(locked && jpatchline_get_hidden(c->line))) {
            c->updateComponentBounds();
            fadeIn(c.get(), fadetime);
        } else {
            fadeOutOrHide(c.get(), fadetime);
        }
    }
    patchernotify_bglocked();
    // Seam: the inspector button goes here, once it exists.
    if (locked || presentation) {
        // A gesture under way is closed properly, as the view has just gone into a state in which
        // boxes cannot be moved or sized.
        if (sizingBoxes)
            endSizeBoxes();
        if (movingBoxes)
            endMoveBoxes();
        contentComponent->setMouseCursor(juce::MouseCursor::NormalCursor);
    }
    // The canvas point at the top left stays there.
    double px = 0, py = 0;
    contentToCanvas(viewport->juce::Viewport::getViewPosition(), px, py);
    const auto origin = canvasToContent(0, 0);
    // Scrolls to the canvas origin before the extent is measured, since doUpdateBounds keeps
    // whatever is in view reachable. An old position far out would otherwise hold the extent open.
    // The remembered point is restored afterwards, as far as the new extent allows.
    viewport->setViewPosition(origin.x, origin.y);
    doUpdateBounds();
    const auto back = canvasToContent(px, py);
    viewport->setViewPosition(back.x, back.y);
    viewport->constrainVisibleArea();
    repaintContent();
}

// ---------------------------------------------------------------- patcher and view notifications

// Every bounds change of a component on screen asks the display whether
// its window is minimised, one round trip each, and sends a fake mouse move:
// for thousands of new boxes that is most of the paste. Off screen, the
// components are only laid out. Not while a box holds the keyboard focus
// (hiding would take it away) or a button is down (a drag goes on).
void PatcherComponent::patchernotify_batchbegin()
{
    // Batches can be nested; only the outermost begin gets past the depth test and only the
    // matching end undoes it.
    inBatch = true;
    if (batchDepth++ > 0)
        return;
    if (worldHeldForBatch || !worldComponent || !worldComponent->isVisible() || !isShowing())
        return;
    if (worldComponent->hasKeyboardFocus(true) || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        return;
    // Records that this batch hid the world, so that the end shows it again only in that case and
    // leaves a world hidden for another reason alone.
    worldHeldForBatch = true;
    worldComponent->setVisible(false);
    for (auto *stack : {backgroundBoxStack.get(), boxStack.get(), patchCordStack.get()})
        if (stack)
            stack->holdFitting(true);
}

void PatcherComponent::patchernotify_batchend()
{
    if (batchDepth > 0 && --batchDepth > 0)
        return;
    inBatch = false;
    // The stacking comes before the release of the runs and the return of the world, so that each
    // run is fitted once and the boxes appear in their final order.
    stackBatchMade();
    if (!worldHeldForBatch)
        return;
    worldHeldForBatch = false;
    for (auto *stack : {backgroundBoxStack.get(), boxStack.get(), patchCordStack.get()})
        if (stack)
            stack->holdFitting(false);
    if (worldComponent)
        worldComponent->setVisible(true);
}

// Each box made or restacked in the batch goes just behind the nearest box
// in front of it in its layer, as restack places one box; the model's order
// is read once, where asking each box for its neighbours walks the whole
// list (a paste brings every new box to the front, one at a time).
void PatcherComponent::stackBatchMade()
{
    if (batchMade.empty() && batchRestacked.empty())
        return;
    // A new box is usually reported as restacked too, and the sets merge the duplicates. Both
    // lists are emptied before the model is asked, so nothing is left over for the next batch if
    // that fails.
    std::unordered_set<t_object *> made(batchMade.begin(), batchMade.end());
    std::unordered_set<t_object *> placed(made);
    placed.insert(batchRestacked.begin(), batchRestacked.end());
    batchMade.clear();
    batchRestacked.clear();
    long count = 0;
    t_atom *all = nullptr;
    if (jpatcher_getboxes(patcher, &count, &all) != 0)
        return;
    // The last box met in each of the two layers, which is the nearest one in front of the next
    // box of that layer.
    juce::Component *inFront[2] = {nullptr, nullptr}; // foreground, background
    // The model lists its boxes from back to front, so the walk from the end meets each box after
    // the one it has to go behind.
    for (long i = count; i-- > 0;) {
        auto *box = static_cast<t_object *>(atom_getobj(all + i));
        BoxComponent *c = boxComponentFromBox(box);
        if (!c)
            continue;
        // The background flag is read from the model at this point, so a box that changed its
        // layer during the batch ends up in the right one.
        const bool background = jbox_get_background(box) != 0;
        StackedLayer &stack = background ? *backgroundBoxStack : *boxStack;
        if (placed.count(box)) {
            juce::Component *layer = background ? backgroundBoxLayer.get() : boxLayer.get();
            // A box that moves into a layer that is not visible must not stay selected where it
            // cannot be seen.
            if (!stack.contains(c) && !layer->isVisible())
                selectedBoxes.deselect(c);
            juce::Component *front = inFront[background ? 1 : 0];
            if (front && stack.contains(front))
                stack.toBehind(c, front);
            else
                stack.toFront(c);
            c->setVisible(!jbox_hiddenforview(box, view));
            // Its bounds were set with no run around it.
            if (made.count(box))
                c->updateComponentBounds();
        }
        // Boxes that were not restacked serve as neighbours as well, provided they are in the
        // expected layer.
        if (stack.contains(c))
            inFront[background ? 1 : 0] = c;
    }
    sysmem_freeptr(all);
    otherBoxesSerial++;
}

void PatcherComponent::patchernotify_bglocked()
{
    // The layer itself takes no clicks; this decides whether its boxes do. They stop only in an
    // unlocked view of a patcher whose background is locked.
    backgroundBoxLayer->setInterceptsMouseClicks(false, getLocked() || !jpatcher_get_bglocked(patcher));
}

juce::Component *PatcherComponent::getMappingOverlayComponent()
{
    return mappingOverlay.get();
}

void PatcherComponent::patcherviewnotify_mappingenabled(bool enabled, long kind, juce::Colour colour)
{
    // The overlay is made when mapping is first switched on and then kept, so switching it off
    // before that creates nothing.
    if (!mappingOverlay && enabled) {
        mappingOverlay = std::make_unique<ParameterMappingOverlay>(*this);
        addChildComponent(*mappingOverlay);
        mappingOverlay->setBounds(getLocalBounds());
    }
    t_symbol *type = sym(kind == 1 ? "midi" : kind == 2 ? "key" : "");
    if (mappingOverlay)
        mappingOverlay->enableMapping(enabled, type, &colour);
    if (!enabled) {
        learningFocusBox = nullptr;
        return;
    }
    selectedLines.deselectAll();
    // The first selected box that is a parameter becomes the learning focus. It has to be found
    // before the selection is cleared just below, as that empties the array.
    for (SelectableComponent *s : selectedBoxes.getItemArray()) {
        auto *c = dynamic_cast<BoxComponent *>(s);
        if (c && box_is_parameter(patcher, c->box)) {
            learningFocusBox = c;
            break;
        }
    }
    selectedBoxes.deselectAll();
    groupIndividualSelection = nullptr;
}

void PatcherComponent::patcherviewnotify_activate(bool active)
{
    // A cord still being drawn is given up when the window stops being active, as its gesture
    // could not be finished.
    if (!active && !pendingLines.empty())
        abandonPendingLine(true);
    repaint();
}

// ---------------------------------------------------------------- box notifications

std::vector<juce::Component *> PatcherComponent::getStackingOrder(juce::Component *layer) const
{
    if (layer == boxLayer.get())
        return boxStack->order();
    if (layer == backgroundBoxLayer.get())
        return backgroundBoxStack->order();
    if (layer == patchCordLayer.get())
        return patchCordStack->order();
    return {};
}

// Null when the box has no component in this view, which the notification handlers below take as
// nothing to do.
BoxComponent *PatcherComponent::boxComponentFromBox(t_object *box) const
{
    auto it = boxComponentTable.find(box);
    return it == boxComponentTable.end() ? nullptr : it->second.component;
}

PatchlineComponent *PatcherComponent::lineComponentFromLine(t_object *line) const
{
    auto it = lineComponentTable.find(line);
    return it == lineComponentTable.end() ? nullptr : it->second.component;
}

std::vector<BoxComponent *> PatcherComponent::getBoxComponents() const
{
    std::vector<BoxComponent *> out;
    out.reserve(boxComponents.size());
    for (auto &[order, c] : boxComponents)
        out.push_back(c.get());
    return out;
}

std::vector<PatchlineComponent *> PatcherComponent::getLineComponents() const
{
    std::vector<PatchlineComponent *> out;
    out.reserve(lineComponents.size());
    for (auto &[order, c] : lineComponents)
        out.push_back(c.get());
    return out;
}

void PatcherComponent::boxnotify_newobject(t_object *box)
{
    addBoxComponent(box, false);
}

void PatcherComponent::addBoxComponent(t_object *box, bool first)
{
    // Raised whenever a box outside the current gesture is added, freed, moved or restacked, so
    // that a value remembered with an older serial can be told to be stale.
    otherBoxesSerial++;
    // A second notice for the same box changes nothing; a new component would leave the old one
    // owned but no longer found.
    if (!box || boxComponentTable.count(box))
        return;
    // A box that shows a patcher inside itself holds that patcher's canvas.
    std::unique_ptr<BoxComponent> made;
    if (jboxview_display_containingview(box))
        made = std::make_unique<ViewHolderBoxComponent>(*this, box);
    else
        made = std::make_unique<BoxComponent>(*this, box);
    BoxComponent *c = made.get();
    const uint64_t order = m_nextorder++;
    // Entered in both places before any notification below runs, since each of them finds the
    // component through the table.
    boxComponentTable[box] = {c, order};
    boxComponents.emplace(order, std::move(made));
    if (first) {
        // Made back to front, no box in front of it has a component yet:
        // it goes in front of its layer. Its clicks, lock state and
        // visibility are set with every other's once all are made.
        (jbox_get_background(box) ? *backgroundBoxStack : *boxStack).toFront(c);
        c->notify_presentation();
    } else {
        boxnotify_canhilite(box);
        // In a batch the box has no run yet; stackBatchMade places it and sets its bounds again
        // once it has one.
        if (inBatch)
            batchMade.push_back(box);
        else
            boxnotify_zorder(box);
        setBoundsUpdate();
        boxnotify_ignoreclick(box);
        boxnotify_hidden(box);
        // It places the component too.
        boxnotify_presentation(box);
    }
    if (view) {
        static t_symbol *const s_newpatcherview = gensym("newpatcherview"),
                               *const s_internalnewpatcherview = gensym("internalnewpatcherview"),
                               *const s_patcherview_vis = gensym("patcherview_vis");
        // The box hears of the new view under one of two names, the first taking precedence, and
        // only if it has a method for it.
        if (zgetfn(box, s_newpatcherview))
            object_method(box, s_newpatcherview, view);
        else if (zgetfn(box, s_internalnewpatcherview))
            object_method(box, s_internalnewpatcherview, view);
        if (zgetfn(box, s_patcherview_vis))
            object_method(box, s_patcherview_vis, view);
        attachContainedView(box);
    }
    if (!first)
        setBoundsUpdate();
}

void PatcherComponent::attachContainedView(t_object *box)
{
    auto *holder = dynamic_cast<ViewHolderBoxComponent *>(boxComponentFromBox(box));
    // Only a box whose component was made as a holder is asked for the view inside it.
    t_object *held = holder ? jboxview_find_containedview(box, view) : nullptr;
    if (!held)
        return;
    // The held view writes its canvas into this pointer; it stays null if nothing is written, and
    // then the holder is left without one.
    juce::Component *inner = nullptr;
    object_method(held, sym("patchercomponent"), &inner);
    if (inner)
        holder->setHeldCanvas(inner);
}

void PatcherComponent::boxnotify_free(t_object *box)
{
    otherBoxesSerial++;
    // The view's box menu named this box: a later menu must not reach it.
    t_object *menutarget = nullptr;
    if (view && object_obex_lookup(view, gensym("menu"), &menutarget) == 0 && menutarget == box)
        object_obex_chuck(view, gensym("menu"));
    auto it = boxComponentTable.find(box);
    // A box without a component may still have counted in the span, so the extent is updated all
    // the same.
    if (it == boxComponentTable.end()) {
        setBoundsUpdate();
        return;
    }
    // The component and its number are copied out, because the calls that follow may change the
    // table and make the iterator invalid.
    BoxComponent *c = it->second.component;
    const uint64_t order = it->second.order;
    // Comes first, so that the component knows its box is going while the steps below still call
    // into it.
    c->markBoxGoing();
    currentBoxes.erase(std::remove(currentBoxes.begin(), currentBoxes.end(), c), currentBoxes.end());
    if (auto *button = dynamic_cast<InspectorButtonComponent *>(inspectorButton.get()))
        if (button->getBox() == c)
            inspectorButton.reset();
    // A press on it ends as a release where it began, so that moving,
    // sizing, connecting and the transaction end before the component goes.
    if (pressedComponent.getComponent() == c)
        endPressOn(c);
    if (nearComponent == c)
        updateMouseNearParameters(0, nullptr, 0);
    c->repaint();
    // A fade works on a picture of the component, so the component itself can be freed further
    // down without waiting for it.
    if (!workspace_inside_restore())
        fadeOutOrHide(c, s_boxfadetime);
    else
        c->setVisible(false);
    // From here on, each holder of a pointer to the component or the box lets go of it: the
    // selection, the sizing handles, the drag feedback, the scaling frame and the group. The erase
    // must stay after them.
    selectedBoxes.deselect(c);
    freeBoxSizingComponentsForBoxComponent(c);
    forgetDragoverBox(box);
    if (scalingComponent)
        scalingComponent->forgetBox(box);
    if (groupIndividualSelection == c)
        groupIndividualSelection = nullptr;
    // Its destructor takes it out of the table.
    boxComponents.erase(order);
    setBoundsUpdate();
}

namespace
{
// A box moved or sized by the gesture under way carries its start.
bool in_gesture(BoxComponent *c)
{
    return c && c->carriesStart;
}
} // namespace

// The component follows the new rectangle at once, while the extent waits for the queue. The
// serial is raised only for a box that the gesture itself is not moving.
void PatcherComponent::boxnotify_rect(t_object *box)
{
    BoxComponent *c = boxComponentFromBox(box);
    if (c)
        c->notify_rect();
    if (!in_gesture(c))
        otherBoxesSerial++;
    setBoundsUpdate();
}

void PatcherComponent::boxnotify_presentation_rect(t_object *box)
{
    BoxComponent *c = boxComponentFromBox(box);
    if (c)
        c->notify_presentation_rect();
    if (!in_gesture(c))
        otherBoxesSerial++;
    setBoundsUpdate();
}

void PatcherComponent::boxnotify_hidden(t_object *box)
{
    if (BoxComponent *c = boxComponentFromBox(box)) {
        // A fade in or out jumps to its end.
        cancel_animation(c);
        // The alpha is restored because the end of a cancelled fade-out is transparent, and a box
        // made visible again would not be seen.
        c->setAlpha(1.0f);
        c->setVisible(!jbox_hiddenforview(box, view));
    }
    setBoundsUpdate();
}

void PatcherComponent::boxnotify_presentation(t_object *box)
{
    if (BoxComponent *c = boxComponentFromBox(box)) {
        c->notify_presentation();
        // A box that has just left the presentation view can no longer be seen, so it must not
        // stay selected.
        if (!c->isVisible())
            selectedBoxes.deselect(c);
    }
}

void PatcherComponent::restack(t_object *box, BoxComponent *c)
{
    otherBoxesSerial++;
    const bool background = jbox_get_background(box) != 0;
    juce::Component *layer = background ? backgroundBoxLayer.get() : boxLayer.get();
    StackedLayer &stack = background ? *backgroundBoxStack : *boxStack;
    BoxComponent *behind = nullptr;
    // A box goes behind the next box of its own layer: the model's list may
    // interleave the layers, so the box next to it can be of the other one.
    for (t_object *n = jbox_get_nextobject(box); n; n = jbox_get_nextobject(n))
        if ((jbox_get_background(n) != 0) == background) {
            behind = boxComponentFromBox(n);
            break;
        }
    if (!stack.contains(c) && !layer->isVisible())
        selectedBoxes.deselect(c);
    // The model hands out a group of reorderings in one pass: boxes placed
    // behind this one by the notifications before, which the model still
    // has just behind it, move with it.
    std::vector<BoxComponent *> carried;
    // Collects the run of boxes that stand directly behind this one in the model and in the layer
    // alike. The first one on which the two disagree ends it, as that box has not been placed yet
    // or belongs elsewhere.
    for (t_object *p = stack.contains(c) ? jbox_get_prevobject(box) : nullptr;
         p && (jbox_get_background(p) != 0) == background; p = jbox_get_prevobject(p)) {
        BoxComponent *pc = boxComponentFromBox(p);
        juce::Component *front = carried.empty() ? static_cast<juce::Component *>(c) : carried.back();
        if (!pc || pc == c || stack.behind(front) != pc)
            break;
        carried.push_back(pc);
    }
    // Without a placed neighbour in front, the box is the frontmost of its layer as far as this
    // view knows.
    if (behind && behind != c && stack.contains(behind))
        stack.toBehind(c, behind);
    else
        stack.toFront(c);
    juce::Component *front = c;
    // Each carried box goes behind the one placed before it. If a is behind b and b behind c,
    // moving c behind d gives, from back to front, a, b, c, d.
    for (BoxComponent *pc : carried) {
        stack.toBehind(pc, front);
        front = pc;
    }
    c->setVisible(!jbox_hiddenforview(box, view));
}

void PatcherComponent::boxnotify_zorder(t_object *box)
{
    BoxComponent *c = boxComponentFromBox(box);
    // In a batch the box is only noted down, and stackBatchMade gives all of them their places in
    // one walk.
    if (c && inBatch) {
        otherBoxesSerial++;
        batchRestacked.push_back(box);
    } else if (c) {
        restack(box, c);
    }
}

void PatcherComponent::boxnotify_background(t_object *box)
{
    // Restacking reads the background flag and picks the layer by it, so it also carries the box
    // over to the other layer.
    boxnotify_zorder(box);
    setBoundsUpdate();
}

void PatcherComponent::boxnotify_canhilite(t_object *box)
{
    if (BoxComponent *c = boxComponentFromBox(box))
        c->notify_canhilite(getLocked());
}

void PatcherComponent::boxnotify_ignoreclick(t_object *box)
{
    BoxComponent *c = boxComponentFromBox(box);
    // In an unlocked view the setting has no effect, and updateVisibilityOfContent applies it when
    // the view is locked.
    if (!c || !getLocked())
        return;
    const bool clicks = !jbox_get_ignoreclick(box);
    c->setInterceptsMouseClicks(clicks, clicks);
}

void PatcherComponent::boxnotify_redrawcontents(t_object *box)
{
    BoxComponent *c = boxComponentFromBox(box);
    if (!c)
        return;
    ++m_redraws;
    // Asks for the border's thickness in this view, so that the repaint can be limited by it.
    t_jboxdrawparams params{};
    jbox_getdrawparams(box, view, &params);
    c->repaintCanvasInset(params.borderthickness);
}

void PatcherComponent::boxnotify_color(t_object *box)
{
    if (BoxComponent *c = boxComponentFromBox(box))
        c->repaint();
}

void PatcherComponent::boxnotify_outline(t_object *box)
{
    if (boxComponentFromBox(box))
        jbox_redraw(box);
}

void PatcherComponent::boxnotify_inletoutlet(t_object *box)
{
    if (BoxComponent *c = boxComponentFromBox(box))
        c->invalidateFrame();
}

void PatcherComponent::boxnotify_annotation(t_object *box)
{
    if (BoxComponent *c = boxComponentFromBox(box)) {
        c->invalidateFrame();
        c->repaint();
    }
}

void PatcherComponent::boxnotify_grabfocus(t_object *box)
{
    // A box that holds a canvas gives that canvas the focus.
    BoxComponent *c = boxComponentFromBox(box);
    if (c)
        if (juce::Component *inner = c->getContainedComponent()) {
            // If something inside already has the focus, a text editor for example, asking again
            // would take it away from there. The test below does the same for an ordinary box.
            if (!inner->hasKeyboardFocus(true))
                inner->grabKeyboardFocus();
            return;
        }
    if (c && !c->hasKeyboardFocus(true))
        c->grabKeyboardFocus();
}

void PatcherComponent::boxnotify_opaque(t_object *box)
{
    if (BoxComponent *c = boxComponentFromBox(box))
        c->setOpaque(object_attr_getlong(box, sym("opaque")) != 0);
}

void PatcherComponent::boxnotify_useimagebuffer(t_object *box)
{
    if (BoxComponent *c = boxComponentFromBox(box))
        c->updateImageBuffer();
}

// Each use defines one handler that passes the notification on to the box's component under the
// same name, and does nothing if there is none.
#define KIV_BOX_TEXT_NOTIFICATION(name)                                                                      \
    void PatcherComponent::boxnotify_##name(t_object *box)                                                   \
    {                                                                                                        \
        if (BoxComponent *c = boxComponentFromBox(box))                                                      \
            c->notify_##name();                                                                              \
    }
KIV_BOX_TEXT_NOTIFICATION(textchanged)
KIV_BOX_TEXT_NOTIFICATION(textcolor)
KIV_BOX_TEXT_NOTIFICATION(readonly)
KIV_BOX_TEXT_NOTIFICATION(wordwrap)
KIV_BOX_TEXT_NOTIFICATION(useellipsis)
KIV_BOX_TEXT_NOTIFICATION(autoscroll)
KIV_BOX_TEXT_NOTIFICATION(wantsreturn)
KIV_BOX_TEXT_NOTIFICATION(wantstab)
KIV_BOX_TEXT_NOTIFICATION(textmargins)
KIV_BOX_TEXT_NOTIFICATION(editonclick)
#undef KIV_BOX_TEXT_NOTIFICATION

void PatcherComponent::notifyBoxComponentIsAboutToDie(BoxComponent *component, t_object *box)
{
    auto it = boxComponentTable.find(box);
    // The entry is removed only if it still points to this component, so a late destructor cannot
    // take away the entry of a newer component for the same box.
    if (it != boxComponentTable.end() && it->second.component == component)
        boxComponentTable.erase(it);
    if (nearComponent == component)
        nearComponent = nullptr;
}

// ---------------------------------------------------------------- line notifications

void PatcherComponent::linenotify_newobject(t_object *line)
{
    addLineComponent(line, false);
}

void PatcherComponent::addLineComponent(t_object *line, bool first)
{
    // As with boxes, a null line or one that already has a component is ignored.
    if (!line || lineComponentTable.count(line))
        return;
    auto made = std::make_unique<PatchlineComponent>(*this, line);
    PatchlineComponent *c = made.get();
    const uint64_t order = m_nextorder++;
    lineComponentTable[line] = {c, order};
    lineComponents.emplace(order, std::move(made));
    patchCordStack->toFront(c);
    // The first making places and shows every cord at its end.
    if (first)
        return;
    linenotify_hidden(line);
    setBoundsUpdate();
}

void PatcherComponent::linenotify_hidden(t_object *line)
{
    if (PatchlineComponent *c = lineComponentFromLine(line)) {
        // The same rule as in updateVisibilityOfContent: no cords in presentation, and hidden ones
        // only when unlocked. The two must agree, or a cord would change its state at the next
        // lock.
        const bool visible = !getPresentation() && (!getLocked() || !jpatchline_get_hidden(line));
        if (visible)
            c->updateComponentBounds();
        c->setVisible(visible);
    }
    setBoundsUpdate();
}

void PatcherComponent::linenotify_free(t_object *line)
{
    // Done even when the line has no component, so that a pending cord never points to a freed
    // line. Going backwards keeps the remaining indices valid.
    for (size_t i = pendingLines.size(); i-- > 0;)
        if (pendingLines[i] == line)
            pendingLines.erase(pendingLines.begin() + long(i));
    auto it = lineComponentTable.find(line);
    if (it != lineComponentTable.end()) {
        PatchlineComponent *c = it->second.component;
        const uint64_t order = it->second.order;
        if (nearComponent == c)
            updateMouseNearParameters(0, nullptr, 0);
        // The listeners are told while the component is still whole and in the tables, so that
        // they can drop what they hold of it.
        for (size_t i = listeners.size(); i-- > 0;)
            listeners[i]->freeingLine(this, c);
        selectedLines.deselect(c);
        fadeOutOrHide(c, s_boxfadetime);
        patchCordStack->remove(c);
        // Taken out of the map but kept alive to the end of the block, so that the line can no
        // longer be found while the boxes at its ends are asked to repaint.
        auto owned = std::move(lineComponents[order]);
        lineComponents.erase(order);
        lineComponentTable.erase(line);
        // The ends' inlets and outlets may look different without it.
        for (t_object *b : {jpatchline_get_box1(line), jpatchline_get_box2(line)})
            if (BoxComponent *bc = boxComponentFromBox(b))
                bc->repaint();
        owned.reset();
    }
    setBoundsUpdate();
}

void PatcherComponent::linenotify_linechanged(t_object *line)
{
    if (PatchlineComponent *c = lineComponentFromLine(line)) {
        c->notify_linechanged();
        // Only a selected cord has its handles brought up to date.
        if (selectedLines.isSelected(c))
            c->updateHandles();
    }
    setBoundsUpdate();
}

void PatcherComponent::linenotify_color(t_object *line)
{
    if (PatchlineComponent *c = lineComponentFromLine(line))
        c->repaint();
}

void PatcherComponent::linenotify_addwiretap(t_object *line)
{
    if (PatchlineComponent *c = lineComponentFromLine(line))
        c->updateBadge();
}

void PatcherComponent::linenotify_removewiretap(t_object *line)
{
    // Adding and removing share one path, as both end in an update of the cord's badge.
    linenotify_addwiretap(line);
}

void PatcherComponent::linenotify_pulsate(t_object *line)
{
    if (PatchlineComponent *c = lineComponentFromLine(line))
        c->updatePulsation();
}

void PatcherComponent::linenotify_watchpoint_gotmessage(t_object *line)
{
    PatchlineComponent *c = lineComponentFromLine(line);
    if (c)
        c->watchpointGotMessage();
    // The listeners hear of the message even if the line has no component here, so they must
    // accept a null one.
    for (size_t i = listeners.size(); i-- > 0;)
        listeners[i]->lineWatchpointGotMessage(this, c);
}

void PatcherComponent::notifyPatchlineComponentIsAboutToDie(PatchlineComponent *component, t_object *line)
{
    auto it = lineComponentTable.find(line);
    if (it != lineComponentTable.end() && it->second.component == component)
        lineComponentTable.erase(it);
    if (nearComponent == component)
        nearComponent = nullptr;
}

// ---------------------------------------------------------------- small services

void PatcherComponent::notifySelectionChanged(t_symbol *kind)
{
    // The span remembered for duplicating belongs to the old selection and is cleared with it.
    duplicateSpan = t_rect{0, 0, 0, 0};
    // A selection that changes during a drag counts as an effect of the press, so that the press
    // is not taken for one that did nothing.
    if (dragInProgress)
        pressHadEffect = true;
    freeScalingComponent();
    if (kind == sym("patchline"))
        for (SelectableComponent *s : selectedLines.getItemArray())
            if (auto *c = dynamic_cast<PatchlineComponent *>(s))
                c->updateBadge();
    if (colorpanel_notify_selection_changed)
        colorpanel_notify_selection_changed();
}

bool PatcherComponent::isBoxMapped(BoxComponent *component, long kind) const
{
    // Only kinds 1 and 2 can be answered, and both functions have to be linked, since the map is
    // asked by the parameter's name.
    if (!component || !parameter_map_ismapped || !parameter_api_getparamname || (kind != 1 && kind != 2))
        return false;
    t_symbol *name = parameter_api_getparamname(patcher, component->box);
    return name && parameter_map_ismapped(patcher, sym(kind == 1 ? "midi" : "key"), name) != 0;
}

// The canvas owns its listeners from here on; null is ignored.
void PatcherComponent::addListener(std::unique_ptr<PatcherComponentListener> listener)
{
    if (listener)
        listeners.push_back(std::move(listener));
}

bool PatcherComponent::removeListener(PatcherComponentListener *listener)
{
    for (size_t i = 0; i < listeners.size(); i++)
        if (listeners[i].get() == listener) {
            // Erasing the entry frees the listener, so after true the caller's pointer must not be
            // used again.
            listeners.erase(listeners.begin() + long(i));
            return true;
        }
    return false;
}

BoxComponent *PatcherComponent::getBoxComponent(t_object *box) const
{
    auto it = boxComponentTable.find(box);
    return it != boxComponentTable.end() ? it->second.component : nullptr;
}

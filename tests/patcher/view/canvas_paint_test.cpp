// What the canvas paints behind its boxes and cords, into an image without
// a display: the locked and the editing background, the shading outside
// the area the window opens on and its frame, the grid tile and its dots
// or lines; the layers, the cord layer's image kept only for what shows;
// the viewport's scroll bars by preference; Tab following the boxes' focus
// names; the rubber band and the drop frame over everything; and the
// covers a disabled view or a frozen device lays over the canvas.
#include "support/view_fixtures.h"

#include "graphics/jpatchline_draw.h"
#include "kernel/seams/seam_table.h"
#include "kiv_obex.h"
#include "kiv_preferences.h"
#include "objects/objects.h"
#include "model/patcher/jpatcher.h"
#include "model/undo/jpatcher_editops.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/PatcherLookAndFeel.h"
#include "patcher/view/PatchlineComponent.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

std::string box(const char *name, double x, double y, const std::string &extra = "")
{
    std::ostringstream s;
    s << "{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"t b\", \"varname\" : \"" << name
      << "\", \"id\" : \"obj-" << name << "\", \"patching_rect\" : [ " << x << ", " << y
      << ", 40, 22 ], \"numinlets\" : 1, \"numoutlets\" : 1" << extra << " } }";
    return s.str();
}

void set_colour(t_object *o, const char *attr, double r, double g, double b)
{
    double v[4] = {r, g, b, 1.0};
    object_attr_setdouble_array(o, sym(attr), 4, v);
}

class CanvasPaint : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        if (patcher)
            object_free(patcher);
        sched_dequeue();
        EXPECT_EQ(patcherview_instances(), 0);
    }

    // A view of 300 x 200 onto a document of those boxes, with a cord from
    // each box to the next.
    PatcherComponent *open(const std::vector<std::string> &boxes = {})
    {
        std::string text =
            "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 100, 100, 300, 200 ], \"boxes\" : [ ";
        for (size_t i = 0; i < boxes.size(); i++)
            text += (i ? ", " : "") + boxes[i];
        text += " ], \"lines\" : [ ";
        for (size_t i = 1; i < boxes.size(); i++)
            text += std::string(i > 1 ? ", " : "") + "{ \"patchline\" : { \"source\" : [ \"obj-" +
                    char('a' + i - 1) + "\", 0 ], \"destination\" : [ \"obj-" + char('a' + i) + "\", 0 ] } }";
        text += " ] } }";
        patcher = jpatcher_load_frombuffer("paint.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
        EXPECT_TRUE(patcher);
        jpatcher_flushnotifications(patcher);
        view = jpatcher_vis_imp(patcher, 1);
        EXPECT_TRUE(view);
        canvas = patcherview_get_canvas(view);
        canvas->setSize(300, 200);
        canvas->setVisible(true);
        lock(false);
        return canvas;
    }

    juce::Image paint()
    {
        juce::Image img(juce::Image::ARGB, canvas->getWidth(), canvas->getHeight(), true);
        juce::Graphics g(img);
        canvas->paintEntireComponent(g, false);
        return img;
    }

    void lock(bool on)
    {
        object_attr_setlong(view, sym("locked"), on);
        jpatcher_flushnotifications(patcher);
        canvas->doUpdateBounds();
    }

    detail::PatcherContentBase *content()
    {
        return dynamic_cast<detail::PatcherContentBase *>(canvas->getContentComponent());
    }

    t_object *named(const char *name) { return jpatcher_getnamedbox_ex(patcher, sym(name), nullptr); }

    t_object *patcher = nullptr;
    t_object *view = nullptr;
    PatcherComponent *canvas = nullptr;
};

// Blends may round a step apart.
bool near(juce::Colour a, juce::Colour b)
{
    return std::abs(a.getRed() - b.getRed()) <= 2 && std::abs(a.getGreen() - b.getGreen()) <= 2 &&
           std::abs(a.getBlue() - b.getBlue()) <= 2;
}

const juce::Colour k_editing = juce::Colour::fromFloatRGBA(0.9f, 0.9f, 0.8f, 1.0f);
const juce::Colour k_locked = juce::Colour::fromFloatRGBA(0.2f, 0.3f, 0.4f, 1.0f);

TEST_F(CanvasPaint, LockedAndEditingBackgroundsAndTheDotsOrLinesOfTheGrid)
{
    open();
    set_colour(patcher, "editing_bgcolor", 0.9, 0.9, 0.8);
    set_colour(patcher, "locked_bgcolor", 0.2, 0.3, 0.4);
    object_attr_setlong(view, sym("grid"), 0);
    const juce::Colour dot = k_editing.contrasting(0.2f), line = k_editing.contrasting(0.1f);

    // Unlocked: the editing colour, with a dot at every 15 canvas units.
    juce::Image img = paint();
    EXPECT_EQ(img.getPixelAt(7, 7), k_editing);
    for (auto p : {juce::Point<int>(0, 0), juce::Point<int>(15, 15), juce::Point<int>(150, 90),
                   juce::Point<int>(285, 195)})
        EXPECT_EQ(img.getPixelAt(p.x, p.y), dot) << p.toString();
    EXPECT_EQ(img.getPixelAt(16, 15), k_editing);
    EXPECT_EQ(img.getPixelAt(15, 7), k_editing);
    // At 100% with a grid of 15 the tile holds 34 steps and loses nothing.
    EXPECT_EQ(content()->gridImage.getWidth(), 510);
    EXPECT_DOUBLE_EQ(content()->gridRemainderX, 0.0);

    // Lines: whole rows and columns through the same points.
    object_attr_setlong(view, sym("grid"), 1);
    img = paint();
    EXPECT_EQ(img.getPixelAt(15, 7), line);
    EXPECT_EQ(img.getPixelAt(7, 30), line);
    EXPECT_EQ(img.getPixelAt(7, 7), k_editing);

    // Locked: the locked colour over everything, no grid.
    lock(true);
    img = paint();
    for (auto p : {juce::Point<int>(7, 7), juce::Point<int>(15, 15), juce::Point<int>(15, 7)})
        EXPECT_EQ(img.getPixelAt(p.x, p.y), k_locked) << p.toString();
    lock(false);

    // A grid size with a zero component shows no grid (the attribute
    // refuses one; a document may still hold it).
    reinterpret_cast<t_jpatcher *>(patcher)->gridsize[1] = 0;
    img = paint();
    EXPECT_EQ(img.getPixelAt(15, 7), k_editing);
    EXPECT_EQ(img.getPixelAt(15, 15), k_editing);
}

TEST_F(CanvasPaint, GridTilesHoldWholeStepsAtEveryZoom)
{
    open();
    struct Case {
        double grid, zoom;
        int tile;
        double remainder;
    } cases[] = {
        {15, 1.0, 510, 0.0},    // 34 steps
        {7, 1.5, 515, 0.5},     // 49 steps of 10.5
        {1000, 1.0, 1000, 0.0}, // one step of 512 or more: the tile is that step
        {150, 4.0, 600, 0.0},
    };
    for (const Case &k : cases) {
        double g[2] = {k.grid, k.grid};
        object_attr_setdouble_array(patcher, sym("gridsize"), 2, g);
        canvas->ZoomTo(k.zoom);
        content()->makeGridBrushImageCurrent();
        EXPECT_EQ(content()->gridImage.getWidth(), k.tile) << k.grid << " at " << k.zoom;
        EXPECT_EQ(content()->gridImage.getHeight(), k.tile) << k.grid << " at " << k.zoom;
        EXPECT_DOUBLE_EQ(content()->gridRemainderX, k.remainder) << k.grid << " at " << k.zoom;
    }
    // Unchanged settings keep the tile.
    const juce::Image before = content()->gridImage;
    content()->makeGridBrushImageCurrent();
    EXPECT_EQ(content()->gridImage.getPixelData(), before.getPixelData());

    // At 400% with a grid of 150 units a dot lies every 600 pixels from
    // canvas point (0, 0), wherever the view is scrolled to.
    canvas->setSize(1300, 700);
    canvas->doUpdateBounds();
    const juce::Colour dot = canvas->backgroundColour().contrasting(0.2f);
    juce::Image img = paint();
    const auto origin = canvas->canvasToContent(0, 0) - canvas->getViewport()->getViewPosition();
    for (int k = 0; k < 3; k++) {
        const int x = origin.x + 600 * k;
        if (x >= 0 && x < img.getWidth() && origin.y >= 0 && origin.y < img.getHeight()) {
            EXPECT_EQ(img.getPixelAt(x, origin.y), dot) << k;
        }
        if (x + 1 >= 0 && x + 1 < img.getWidth() && origin.y >= 0 && origin.y < img.getHeight()) {
            EXPECT_NE(img.getPixelAt(x + 1, origin.y), dot) << k;
        }
    }
}

TEST_F(CanvasPaint, TheAreaTheWindowOpensOnIsFramedAndWhatLiesOutsideIsShaded)
{
    open();
    set_colour(patcher, "editing_bgcolor", 0.9, 0.9, 0.8);
    double g[2] = {0, 0};
    object_attr_setdouble_array(patcher, sym("gridsize"), 2, g);
    object_attr_setfloat(patcher, sym("devicewidth"), 100);
    object_attr_setfloat(patcher, sym("deviceheight"), 80);
    const juce::Colour shade = k_editing.contrasting(0.05f), frame = k_editing.contrasting(0.7f);

    juce::Image img = paint();
    EXPECT_EQ(img.getPixelAt(50, 40), k_editing);
    EXPECT_EQ(img.getPixelAt(150, 40), shade);
    EXPECT_EQ(img.getPixelAt(50, 150), shade);
    EXPECT_EQ(img.getPixelAt(100, 40), frame);
    EXPECT_EQ(img.getPixelAt(50, 80), frame);

    // Neither device size nor open rectangle: nothing is shaded on a canvas
    // that starts at (0, 0), and the frame runs past the bottom right.
    object_attr_setfloat(patcher, sym("devicewidth"), 0);
    object_attr_setfloat(patcher, sym("deviceheight"), 0);
    img = paint();
    EXPECT_EQ(img.getPixelAt(150, 40), k_editing);
    EXPECT_EQ(img.getPixelAt(299, 199), k_editing);

    // Shown in the mode the window does not open in: no shading, no frame.
    object_attr_setfloat(patcher, sym("devicewidth"), 100);
    object_attr_setfloat(patcher, sym("deviceheight"), 80);
    object_attr_setlong(patcher, sym("openinpresentation"), 1);
    img = paint();
    EXPECT_EQ(img.getPixelAt(150, 40), k_editing);
    EXPECT_EQ(img.getPixelAt(100, 40), k_editing);

    // Locked: neither.
    object_attr_setlong(patcher, sym("openinpresentation"), 0);
    lock(true);
    img = paint();
    EXPECT_EQ(img.getPixelAt(150, 40), img.getPixelAt(50, 40));
    EXPECT_EQ(img.getPixelAt(100, 40), img.getPixelAt(50, 40));
}

TEST_F(CanvasPaint, TheRubberBandAndTheDropFramePaintOverEverything)
{
    open({box("a", 200, 150)});
    const juce::Colour background = canvas->backgroundColour();
    int wx = 0, wy = 0;
    canvas->getZoomController()->canvasToWorld(50, 50, wx, wy);
    canvas->rubberBandActive = true;
    canvas->rubberBand = juce::Rectangle<int>(wx, wy, 40, 30);
    juce::Image img = paint();
    const juce::Colour band = PatcherComponent::activeBoxSelectionColour();
    EXPECT_NE(img.getPixelAt(61, 62), background);
    EXPECT_TRUE(near(img.getPixelAt(61, 62), background.overlaidWith(band)));
    EXPECT_TRUE(near(img.getPixelAt(50, 62), juce::Colours::white.overlaidWith(band)));
    EXPECT_EQ(img.getPixelAt(92, 62), background);
    canvas->rubberBandActive = false;

    // The drop frame: 6 pixels round the visible area.
    canvas->setDragAndDropActive(true);
    img = paint();
    const juce::Colour frame = background.overlaidWith(juce::Colours::mediumblue.withAlpha(0.25f));
    EXPECT_TRUE(near(img.getPixelAt(2, 101), frame));
    EXPECT_TRUE(near(img.getPixelAt(297, 101), frame));
    EXPECT_EQ(img.getPixelAt(10, 101), background);
    canvas->setDragAndDropActive(false);
    img = paint();
    EXPECT_EQ(img.getPixelAt(2, 101), background);
}

TEST_F(CanvasPaint, LayersStackAndTheCordLayerKeepsAnImageOfWhatShows)
{
    open({box("a", 20, 20), box("b", 20, 100), box("c", 120, 100)});
    juce::Component *world = canvas->getWorldComponent();
    auto index = [world](juce::Component *layer) { return world->getIndexOfChildComponent(layer); };
    // Unlocked, cords run over the boxes; locked, under them.
    EXPECT_LT(index(canvas->getBackgroundBoxLayer()), index(canvas->getBoxLayer()));
    EXPECT_LT(index(canvas->getBoxLayer()), index(canvas->getPatchCordLayer()));
    EXPECT_LT(index(canvas->getPatchCordLayer()), index(canvas->getToolsLayer()));
    lock(true);
    EXPECT_LT(index(canvas->getBackgroundBoxLayer()), index(canvas->getPatchCordLayer()));
    EXPECT_LT(index(canvas->getPatchCordLayer()), index(canvas->getBoxLayer()));
    lock(false);
    // Layers pass clicks to their children, but cords take none at all.
    bool self = true, children = false;
    canvas->getBoxLayer()->getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_TRUE(children);
    canvas->getPatchCordLayer()->getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self || children);
    EXPECT_EQ(canvas->getBoxLayer()->getLayerImage(), nullptr);

    auto *image = canvas->getPatchCordLayer()->getLayerImage();
    ASSERT_TRUE(image);
    paint();
    // The image covers the cords, not the 65536-pixel layer.
    const auto covered = image->getBounds();
    EXPECT_FALSE(covered.isEmpty());
    EXPECT_LE(covered.getWidth(), 300);
    EXPECT_LE(covered.getHeight(), 200);
    EXPECT_EQ(image->image.getWidth(), covered.getWidth());
    const int drawn = image->redraws;
    paint();
    EXPECT_EQ(image->redraws, drawn);

    // A cord repainting makes its part stale: the next paint draws again,
    // and the image shows the same as painting without it.
    const juce::Image cached = paint();
    canvas->getLineComponents().front()->repaint();
    EXPECT_FALSE(image->validArea.containsRectangle(covered));
    paint();
    EXPECT_EQ(image->redraws, drawn + 1);
    canvas->getPatchCordLayer()->setBufferLayerToImage(false);
    const juce::Image direct = paint();
    int differing = 0, painted = 0;
    const juce::Colour background = canvas->backgroundColour();
    for (int y = 0; y < direct.getHeight(); y++)
        for (int x = 0; x < direct.getWidth(); x++) {
            const juce::Colour d = direct.getPixelAt(x, y), c = cached.getPixelAt(x, y);
            differing += !near(d, c);
            painted += c != background;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(painted, 0);
}

TEST_F(CanvasPaint, ScrollBarsFollowThePreference)
{
    open();
    auto &lf = PatcherLookAndFeel::getInstance();
    EXPECT_EQ(&canvas->getViewport()->getLookAndFeel(), &lf);
    const t_atom_long saved = preferences_getlong("setscrollbarmode");
    // This system shows classic scroll bars: its default is "Always".
    struct Case {
        long mode;
        int fade, width;
    } cases[] = {{0, 700, 11}, {1, 0, 15}, {2, 0, 15}};
    for (const Case &k : cases) {
        preferences_setlong("setscrollbarmode", k.mode);
        EXPECT_EQ(lf.getScrollbarFadeOutTime(), k.fade) << k.mode;
        EXPECT_EQ(lf.getDefaultScrollbarWidth(), k.width) << k.mode;
    }
    preferences_setlong("setscrollbarmode", saved);
}

TEST_F(CanvasPaint, TabFollowsTheBoxesFocusNamesOnlyInALockedView)
{
    // a names b by its scripting name and c by its id; d does not take
    // the keyboard focus.
    open({box("a", 20, 20), box("b", 20, 60), box("c", 20, 100), box("d", 20, 140)});
    const char *links[][3] = {{"a", "b", "obj-c"}, {"b", "nosuchbox", "obj-a"}, {"c", "d", ""}};
    // No class of keyboard boxes is loaded here: the boxes get the two
    // attributes those classes have.
    for (auto &l : links) {
        for (const char *attr : {"nextfocus", "prevfocus"})
            object_addattr(named(l[0]), attribute_new(attr, sym("symbol"), 0, nullptr, nullptr));
        object_attr_setsym(named(l[0]), sym("nextfocus"), sym(l[1]));
        object_attr_setsym(named(l[0]), sym("prevfocus"), sym(l[2]));
    }
    for (const char *n : {"a", "b", "c"})
        canvas->boxComponentFromBox(named(n))->setWantsKeyboardFocus(true);
    canvas->boxComponentFromBox(named("d"))->setWantsKeyboardFocus(false);
    auto traverser = canvas->getContentComponent()->createKeyboardFocusTraverser();
    ASSERT_TRUE(dynamic_cast<PatcherKeyboardFocusTraverser *>(traverser.get()));
    juce::Component *content = canvas->getContentComponent();
    auto bc = [this](const char *n) -> juce::Component * { return canvas->boxComponentFromBox(named(n)); };

    // Unlocked: forward to the content component, backward to the canvas.
    EXPECT_EQ(traverser->getNextComponent(bc("a")), content);
    EXPECT_EQ(traverser->getPreviousComponent(bc("a")), canvas);

    lock(true);
    // Locking lets each box component decide again whether it takes the
    // keyboard focus; these boxes take it as keyboard boxes do.
    for (const char *n : {"a", "b", "c"})
        canvas->boxComponentFromBox(named(n))->setWantsKeyboardFocus(true);
    canvas->boxComponentFromBox(named("d"))->setWantsKeyboardFocus(false);
    struct Case {
        const char *from;
        bool next;
        juce::Component *to;
    } cases[] = {
        {"a", true, bc("b")},                        // by scripting name
        {"a", false, bc("c")},                       // by box id
        {"b", false, bc("a")}, {"b", true, content}, // no such box
        {"c", true, content},                        // a box that takes no focus
        {"d", true, content},                        // names nothing
        {"d", false, canvas},
    };
    for (const Case &k : cases)
        EXPECT_EQ(k.next ? traverser->getNextComponent(bc(k.from))
                         : traverser->getPreviousComponent(bc(k.from)),
                  k.to)
            << k.from << (k.next ? " forward" : " backward");
    EXPECT_EQ(traverser->getNextComponent(nullptr), content);
    EXPECT_EQ(traverser->getNextComponent(canvas->getViewport()), content);
    EXPECT_EQ(traverser->getDefaultComponent(content), nullptr);
}

TEST_F(CanvasPaint, ADisabledViewSwallowsClicksAndAFrozenDeviceIsCovered)
{
    open({box("a", 20, 20)});
    juce::Component *a = canvas->boxComponentFromBox(named("a"));
    const auto at = canvas->getLocalPoint(a, a->getLocalBounds().getCentre());
    auto under = [this, at] { return canvas->getComponentAt(at); };
    auto *disabled = canvas->getDisabledOverlay(), *frozen = canvas->getFrozenOverlay();
    EXPECT_EQ(disabled->getParentComponent(), canvas);
    EXPECT_EQ(disabled->getBounds(), canvas->getLocalBounds());
    EXPECT_FALSE(disabled->isVisible());
    EXPECT_TRUE(a == under() || a->isParentOf(under()));

    EXPECT_EQ(object_method(view, sym("disableui"), reinterpret_cast<void *>(1L)), nullptr);
    EXPECT_EQ(under(), disabled);
    object_method(view, sym("disableui"), reinterpret_cast<void *>(0L));
    EXPECT_TRUE(a == under() || a->isParentOf(under()));

    // Only the kind that freezes a device covers the canvas.
    struct Case {
        long kind, state;
        bool shown;
    } cases[] = {{1, 1, false}, {2, 1, true}, {1, 0, true}, {2, 0, false}};
    for (const Case &k : cases) {
        object_method(view, sym("devicestate"), reinterpret_cast<void *>(k.kind),
                      reinterpret_cast<void *>(k.state));
        EXPECT_EQ(frozen->isVisible(), k.shown) << k.kind << " " << k.state;
    }
    frozen->setColour(juce::Colours::red);
    object_method(view, sym("colors_changed"), nullptr);
    EXPECT_EQ(frozen->getColour(),
              PatcherComponentDisableScreen::frozenColour(PatcherComponent::frozenSourceColour()));
}

// Stands in the message debugger: it holds every object.
long held_by_debugger(t_object *)
{
    return 1;
}

TEST_F(CanvasPaint, OnlyTheLastViewAsksWhetherThePatcherMayClose)
{
    open({box("a", 20, 20)});
    const t_editops_services *was = t_seam_table<t_editops_services>::installed();
    t_editops_services debugger{};
    debugger.msg_stack_contains_object = held_by_debugger;
    editops_services_set(&debugger);
    EXPECT_NE(object_method(view, sym("forbidclose")), nullptr);
    // With a second view this one may go: the patcher stays open.
    t_object *second = jpatcher_window_makeview(patcher, nullptr, 0);
    EXPECT_EQ(object_method(view, sym("forbidclose")), nullptr);
    object_free(second);
    editops_services_set(was);
    EXPECT_EQ(object_method(view, sym("forbidclose")), nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::view_headless_main(argc, argv);
}

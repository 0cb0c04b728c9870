// The handles of a selected patch cord under the mouse: they draw at the
// cord's ends, hand every mouse event to the canvas in the canvas's
// coordinates, hide while pressed, and a handle that vanishes while pressed
// ends the canvas's gesture with one mouse-up.
#include "support/gui_fixtures.h"
#include "support/view_fixtures.h"

#include "graphics/jpatchline_draw.h"
#include "kiv_jpatchline.h"
#include "model/patcher/jpatcher_window.h"
#include "model/periphery/jpatchline_probes.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/PatchlineBadgeComponent.h"
#include "patcher/view/PatchlineComponent.h"
#include "patcher/view/PatchlineHandleComponent.h"
#include "patcher/view/WatchpointDisplayComponent.h"

#include <string>
#include <vector>

namespace
{

// A canvas that records what reaches its own mouse handlers.
struct RecordingCanvas : PatcherComponent {
    using PatcherComponent::PatcherComponent;
    void mouseEnter(const juce::MouseEvent &e) override { note("enter", e); }
    void mouseExit(const juce::MouseEvent &e) override { note("exit", e); }
    void mouseDown(const juce::MouseEvent &e) override { note("down", e); }
    void mouseDrag(const juce::MouseEvent &e) override { note("drag", e); }
    void mouseUp(const juce::MouseEvent &e) override { note("up", e); }
    // Each handler funnels through here. An event still addressed to the handle fails the check,
    // because forwarding has to rebuild the event relative to the canvas and not merely pass it
    // along.
    void note(const char *what, const juce::MouseEvent &e)
    {
        EXPECT_EQ(e.eventComponent, this) << what;
        events.push_back(what);
        // Meaningful only once eventComponent is the canvas, since a JUCE event's position is
        // relative to that component. Each event overwrites it, so it holds the latest one.
        last = e.position;
    }
    // The tests compare the whole list, so an extra, missing or reordered event fails as well as a
    // wrong one.
    std::vector<std::string> events;
    juce::Point<float> last;
};

// Builds a single-click event as JUCE would deliver it to c: p is relative to c, and c is both the
// event's component and its originator. The press position is also p and the last argument says
// the mouse was not dragged, even when the event is passed to mouseDrag.
juce::MouseEvent event_at(juce::Component &c, juce::Point<float> p, bool down)
{
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(
        juce::Desktop::getInstance().getMainMouseSource(), p,
        down ? juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys(),
        juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
        juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
        juce::MouseInputSource::defaultTiltY, &c, &c, now, p, now, 1, false);
}

// Loads a patcher with box A over x 40 to 100 and y 40 to 62, box B over x 140 to 200 and y 200 to
// 222, and one cord from A's outlet to B's inlet. The caller frees the result.
t_object *two_boxes_and_a_cord()
{
    eventcontext_begin(EVENTCONTEXT_CLASS_STARTUP, EVENTCONTEXT_VARIANT_NONE, nullptr, nullptr);
    // Set before the patcher is loaded, inside an event context that has to be closed again before
    // the load.
    jpatchline_setcurved(0);
    eventcontext_end();
    const std::string text =
        R"({"patcher":{"fileversion":1,"rect":[100,100,400,300],"boxes":[)"
        R"({"box":{"kivclass":"newobj","text":"a","id":"A","numinlets":1,"numoutlets":1,"patching_rect":[40,40,60,22]}},)"
        R"({"box":{"kivclass":"newobj","text":"b","id":"B","numinlets":1,"numoutlets":1,"patching_rect":[140,200,60,22]}}],)"
        R"("lines":[{"patchline":{"source":["A",0],"destination":["B",0]}}]}})";
    return jpatcher_load_frombuffer("cords.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
}

TEST(CordHandles, AHandleHandsItsEventsToTheCanvasAndEndsThemWhenItGoes)
{
    t_object *patcher = two_boxes_and_a_cord();
    ASSERT_TRUE(patcher);
    t_object *view = jpatcher_window_makeview(patcher, nullptr, 0);
    ASSERT_TRUE(view);
    {
        // The canvas and cord live in this inner block so that they are destroyed before the
        // patcher and view they refer to.
        RecordingCanvas canvas(patcher, view);
        canvas.setSize(400, 300);
        // A local made by the test itself. Adding it to the layer does not transfer ownership, and
        // being declared after the canvas it is destroyed first.
        PatchlineComponent cord(canvas, jpatcher_get_firstline(patcher));
        canvas.getPatchCordLayer()->addAndMakeVisible(cord);
        cord.updateComponentBounds();
        cord.selectionStatusChanged(true);
        ASSERT_EQ(cord.getHandles().size(), 2u);
        // The references go to the handle objects, not to the slots of the list, so they survive a
        // change of the list but not the removal of their handle: in is gone after the first
        // deselection below, out after the second.
        PatchlineHandleComponent &out = *cord.getHandles()[0], &in = *cord.getHandles()[1];

        // What the user sees: the cord with a green handle at its outlet
        // end and a red one at its inlet end.
        ZoomController &zc = *canvas.getZoomController();
        // Unscaled, 260 pixels a side leave room for both boxes, which end at x 200 and y 222.
        const juce::Rectangle<int> region(zc.originX, zc.originY, 260, 260);
        juce::Image image(juce::Image::ARGB, region.getWidth(), region.getHeight(), true);
        {
            juce::Graphics g(image);
            g.fillAll(juce::Colours::white);
            // Shifts drawing by the negative corner, so that the region's top left lands on pixel
            // 0, 0 of the image.
            g.setOrigin(-region.getPosition());
            canvas.getWorldComponent()->paintEntireComponent(g, false);
        }
        juce::File f = kivtest::screenshot_file();
        // A JUCE FileOutputStream appends to a file that exists, so an older picture would stay in
        // front of the new one.
        f.deleteFile();
        juce::FileOutputStream stream(f);
        juce::PNGImageFormat().writeImageToStream(image, stream);
        const juce::Colour green =
            image.getPixelAt(juce::roundToInt(out.getCentre().x), juce::roundToInt(out.getCentre().y));
        const juce::Colour red =
            image.getPixelAt(juce::roundToInt(in.getCentre().x), juce::roundToInt(in.getCentre().y));
        // White has equal channels, so both strict comparisons also fail when a handle's centre
        // was left blank. Comparing channels instead of exact colours leaves the shades free to
        // change.
        EXPECT_GT(green.getGreen(), green.getRed());
        EXPECT_GT(red.getRed(), red.getGreen());

        const juce::Point<float> mid = out.getLocalBounds().getCentre().toFloat();
        // Entering comes first because it makes this handle the canvas's active one, which the
        // later deselection depends on.
        out.mouseEnter(event_at(out, mid, false));
        EXPECT_EQ(patchlinehandle_getactive(canvas), &out);
        out.mouseDown(event_at(out, mid, true));
        out.mouseDrag(event_at(out, mid + juce::Point<float>(5, 5), true));
        EXPECT_EQ(canvas.events, (std::vector<std::string>{"enter", "down", "drag"}));
        // The expected point is the drag position, 5 right and 5 down of the handle's middle,
        // converted to the canvas's coordinates.
        EXPECT_EQ(canvas.last, canvas.getLocalPoint(&out, mid + juce::Point<float>(5, 5)));
        // Pressed, the handle draws nothing: the canvas draws the cord being dragged.
        juce::Image pressed(juce::Image::ARGB, 12, 12, true);
        {
            juce::Graphics g(pressed);
            out.paintEntireComponent(g, false);
        }
        // The image starts fully transparent, so a non-zero alpha can only come from the handle.
        // ASSERT stops at the first such pixel instead of reporting up to 144.
        for (int y = 0; y < 12; y++)
            for (int x = 0; x < 12; x++)
                ASSERT_EQ(pressed.getPixelAt(x, y).getAlpha(), 0);

        // The drag deselects the cord: the dragged handle stays, the other goes.
        cord.selectionStatusChanged(false);
        ASSERT_EQ(cord.getHandles().size(), 1u);
        EXPECT_EQ(cord.getHandles()[0].get(), &out);
        // When it goes too, the canvas gets one mouse-up and the exit.
        canvas.events.clear();
        // The same deselection kept the handle a moment ago; clearing the active handle is what
        // now lets it go. No mouseUp was sent to it, so it still counts as pressed.
        patchlinehandle_setactive(canvas, nullptr);
        cord.selectionStatusChanged(false);
        EXPECT_TRUE(cord.getHandles().empty());
        // The up comes from the handle's removal and must precede the exit, so that the canvas
        // finishes its gesture before the mouse leaves.
        EXPECT_EQ(canvas.events, (std::vector<std::string>{"up", "exit"}));
    }
    object_free(patcher);
}

// A probe of the message debugger with the message it last saw.
struct Probe {
    // Must stay the first member: the code casts between t_object and Probe pointers, which needs
    // both at the same address.
    t_object ob;
    t_atom_long id;
    t_atom_long flags;
    t_symbol *lastmessage;
};

// Stands in for the debugger's services. The lambdas capture nothing, so they convert to plain
// function pointers, and the table has static storage, so its address stays valid while it is
// installed.
const t_probe_services k_debugger = {
    .wiretap_new = [](t_outlet *, t_object *, t_object *, void *, t_object *, t_object *, t_atom_long id,
                      t_atom_long flags) -> t_object * {
        // A static local, so the class is created and registered on the first wiretap only and
        // later ones reuse it.
        static t_kivclass *c = [] {
            t_kivclass *k = class_new("cordguiprobe", nullptr, nullptr, sizeof(Probe), nullptr, 0);
            // The attributes are described by field offsets with no accessor functions, so a test
            // can change what they report by writing the struct.
            class_addattr(k, attr_offset_new("id", gensym("long"), 0, nullptr, nullptr, offsetof(Probe, id)));
            class_addattr(
                k, attr_offset_new("flags", gensym("long"), 0, nullptr, nullptr, offsetof(Probe, flags)));
            class_addattr(k, attr_offset_new("lastmessage", gensym("symbol"), 0, nullptr, nullptr,
                                             offsetof(Probe, lastmessage)));
            class_register(gensym("nobox"), k);
            return k;
        }();
        auto *w = static_cast<Probe *>(object_alloc(c));
        w->id = id;
        w->flags = flags;
        w->lastmessage = gensym("");
        return &w->ob;
    },
    .wiretap_remove = [](t_object *) {},
};

TEST(CordBubble, AWatchedCordOnScreenShowsItsLastMessageBesideItsBadge)
{
    // Has to be installed before the cord asks for a wiretap, so that the wiretap is a Probe; the
    // cast further down relies on that. It is uninstalled at the end, after the patcher is freed.
    probe_services_set(&k_debugger);
    t_object *patcher = two_boxes_and_a_cord();
    ASSERT_TRUE(patcher);
    t_object *view = jpatcher_window_makeview(patcher, nullptr, 0);
    ASSERT_TRUE(view);
    {
        PatcherComponent canvas(patcher, view);
        canvas.setBounds(100, 100, 400, 300);
        canvas.addToDesktop(0);
        canvas.setVisible(true);
        // Bubbles show only while the program is in front.
        canvas.toFront(true);
        kivtest::pump(200);
        auto *l = reinterpret_cast<t_jpatchline *>(jpatcher_get_firstline(patcher));
        PatchlineComponent cord(canvas, &l->ob);
        canvas.getPatchCordLayer()->addAndMakeVisible(cord);
        cord.updateComponentBounds();
        jpatchline_addwiretap(l, 3, 1);
        ASSERT_NE(l->wiretap, nullptr);
        // The badge is brought up to date by this call once the wiretap exists, and the bubble's
        // position is later measured against it.
        cord.updateBadge();
        ASSERT_NE(cord.getBadge(), nullptr);
        // Nothing passed yet: no bubble shows.
        cord.watchpointGotMessage();
        // The display object exists even with nothing to show; it is just not put on the desktop.
        ASSERT_NE(cord.getWatchpointDisplay(), nullptr);
        EXPECT_FALSE(cord.getWatchpointDisplay()->isOnDesktop());
        // Plays the part of a message passing through the cord. The bubble changes only with the
        // notification that follows.
        reinterpret_cast<Probe *>(l->wiretap)->lastmessage = gensym("hello");
        cord.watchpointGotMessage();
        WatchpointDisplayComponent *bubble = cord.getWatchpointDisplay();
        EXPECT_TRUE(bubble->isOnDesktop());
        EXPECT_TRUE(bubble->isVisible());
        EXPECT_EQ(bubble->getText(), "hello");
        kivtest::pump(100);
        // Near the badge on screen.
        const juce::Rectangle<int> badge = cord.getBadge()->getScreenBounds();
        // Measured between centres and strictly less than 80: a bubble 48 across and 64 down from
        // the badge is exactly 80 away and fails.
        EXPECT_LT(bubble->getScreenBounds().getCentre().getDistanceFrom(badge.getCentre()), 80);
        kivtest::save_screen();
        canvas.removeFromDesktop();
    }
    object_free(patcher);
    probe_services_set(nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::view_gui_main(argc, argv);
}

// Toolkit events on box components become the box's messages: presses,
// drags and releases with box-relative points in a locked view and none in
// an unlocked one, one user gesture per press, drag deltas only when the
// pointer moved, keys with their releases when the focus goes.
#include "support/view_fixtures.h"
#include "support/windows_fixtures.h"

#include "kiv_eventcontext.h"
#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"
#include "model/patcher/jpatcher_window.h"
#include "model/document/patcher_load.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// One message as the box received it. Mouse messages fill x and y and leave extra at 0, key
// messages do the reverse, so a whole expected entry can be written as one row.
struct Heard {
    std::string message;
    double x, y;
    long extra; // the character of keys
};
// Global because the handlers below are plain functions registered with the class and cannot reach
// the fixture. SetUp empties it, and its order is the order of arrival.
std::vector<Heard> g_heard;
// Sampled inside the mousedown handler. A check made after mouseDown returns could not tell
// whether the gesture was opened before or after the box heard of the press.
bool g_gesture_open_at_down = false;

// The t_jbox comes first so that one address serves as the object, the box and this struct.
struct MouseBox {
    t_jbox b;
};
t_kivclass *s_mousebox = nullptr;

// The order matters: the box part is set up before the outlet is added, and jbox_ready comes last,
// once the box is complete.
void *mousebox_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = static_cast<MouseBox *>(object_alloc(s_mousebox));
    if (!x)
        return nullptr;
    jbox_new(&x->b, JBOX_FLAG_DRAWFIRSTIN, argc, argv);
    x->b.heldobject = &x->b.ob;
    outlet_new(x, nullptr);
    jbox_ready(&x->b);
    return x;
}

void mousebox_free(MouseBox *x)
{
    jbox_free(&x->b);
}

// Handlers are not told which message called them, so the name is a template argument and each
// message gets its own instantiation.
template <const char *Name> long heard_mouse(MouseBox *, t_object *, t_pt pt, long)
{
    // Compared as a std::string, by content: the literal here and the array behind Name are
    // different pointers.
    if (std::string(Name) == "mousedown")
        g_gesture_open_at_down = usergesture_isopen(1) != 0;
    g_heard.push_back({Name, pt.x, pt.y, 0});
    return 1;
}
template <const char *Name> long heard_key(MouseBox *, t_object *, long, long, long character)
{
    g_heard.push_back({Name, 0, 0, character});
    return 1;
}

// A string literal cannot be a template argument, but an array with static storage can, hence
// these named arrays.
constexpr char k_down[] = "mousedown", k_drag[] = "mousedrag", k_up[] = "mouseup",
               k_delta[] = "mousedragdelta", k_key[] = "key", k_keyup[] = "keyup";

// The cast discards the signature, so the compiler no longer checks that a handler's parameters
// match the way the message is sent.
template <class F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

void make_class()
{
    // SetUp runs before each test but the class is registered once per process, so the pointer
    // doubles as the "already done" mark.
    if (s_mousebox)
        return;
    t_kivclass *c = class_new("bctest_mouse", as_method(mousebox_new), as_method(mousebox_free),
                              sizeof(MouseBox), nullptr, A_GIMME, 0);
    jbox_initclass(c, 0);
    class_addmethod(c, as_method(heard_mouse<k_down>), "mousedown", A_CANT, 0);
    class_addmethod(c, as_method(heard_mouse<k_drag>), "mousedrag", A_CANT, 0);
    class_addmethod(c, as_method(heard_mouse<k_up>), "mouseup", A_CANT, 0);
    class_addmethod(c, as_method(heard_mouse<k_delta>), "mousedragdelta", A_CANT, 0);
    class_addmethod(c, as_method(heard_key<k_key>), "key", A_CANT, 0);
    class_addmethod(c, as_method(heard_key<k_keyup>), "keyup", A_CANT, 0);
    class_register(sym("box"), c);
    s_mousebox = c;
}

// One box of 60 by 30 at (50, 40) in a view of its own document. The tests call the component's
// event methods directly and compare what g_heard collected.
class BoxEvents : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        make_class();
        g_heard.clear();
        patcher = kivtest::load_document("events.kivpat", 100, 100, 400, 300);
        ASSERT_TRUE(patcher);
        view = jpatcher_window_makeview(patcher, nullptr, 0);
        ASSERT_TRUE(view);
        canvas = patcherview_get_canvas(view);
        ASSERT_TRUE(canvas);
        canvas->setSize(400, 300);
        t_dictionary *d = dictionary_fromjson(
            R"({"box":{"kivclass":"bctest_mouse","id":"obj-1","patching_rect":[50,40,60,30]}})");
        t_atom a = {}, rv = {};
        atom_setobj(&a, d);
        object_method_typed(patcher, sym("newobject"), 1, &a, &rv);
        // The dictionary stays the caller's and is freed once the message has returned; the new
        // box comes back in rv.
        object_free(d);
        box = static_cast<t_object *>(atom_getobj(&rv));
        ASSERT_TRUE(box);
        // The canvas may already have made a component for the new box; that one is preferred, so
        // that two components do not stand for the same box.
        for (juce::Component *child : canvas->getBoxLayer()->getChildren())
            if (auto *b = dynamic_cast<BoxComponent *>(child); b && b->box == box)
                component = b;
        if (!component) {
            own = std::make_unique<BoxComponent>(*canvas, box);
            canvas->getBoxLayer()->addAndMakeVisible(*own);
            own->updateComponentBounds();
            component = own.get();
        }
    }
    void TearDown() override
    {
        // The component was built on the canvas and the box, so it goes before the patcher. The
        // null check is needed because TearDown also runs after a failed assertion in SetUp.
        own.reset();
        if (patcher)
            object_free(patcher);
    }

    // An event of the main mouse at a point of the box (canvas units from
    // its top-left corner).
    juce::MouseEvent event(double u, double v, bool dragged = false, juce::Point<float> down = {})
    {
        // The component is larger than the box by the margin on each side. With a margin of 7, box
        // point (10, 5) is component point (17, 12).
        const float m = float(component->getMarginForScreen());
        const juce::Point<float> at(m + float(u), m + float(v));
        // Unlike u and v, down is already in component coordinates, margin included. For a plain
        // press or release the press point is the event's own point.
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, 0, 0, 0, 0, component, component,
                                juce::Time::getCurrentTime(), dragged ? down : at,
                                juce::Time::getCurrentTime(), 1, dragged);
    }

    t_object *patcher = nullptr, *view = nullptr, *box = nullptr;
    PatcherComponent *canvas = nullptr;
    BoxComponent *component = nullptr;
    std::unique_ptr<BoxComponent> own;
};

TEST_F(BoxEvents, LockedPressDragAndReleaseReachTheBoxWithBoxRelativePoints)
{
    patcherview_set_locked(view, 1);
    component->notify_locked(true);
    const float m = float(component->getMarginForScreen());
    component->mouseDown(event(10, 5));
    // The gesture spans the whole press: open after mouseDown, still open during the drag, closed
    // by mouseUp.
    EXPECT_TRUE(usergesture_isopen(1));
    component->mouseDrag(event(30, 12, true, {m + 10, m + 5}));
    component->mouseUp(event(30, 12, true, {m + 10, m + 5}));
    EXPECT_FALSE(usergesture_isopen(1));
    // Asserted rather than expected, since the loop below indexes three entries.
    ASSERT_EQ(g_heard.size(), 3u);
    EXPECT_TRUE(g_gesture_open_at_down);
    const Heard want[] = {{"mousedown", 10, 5, 0}, {"mousedrag", 30, 12, 0}, {"mouseup", 30, 12, 0}};
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(g_heard[i].message, want[i].message);
        EXPECT_NEAR(g_heard[i].x, want[i].x, 1) << want[i].message;
        EXPECT_NEAR(g_heard[i].y, want[i].y, 1) << want[i].message;
    }
    // A release without a press reaches nothing.
    g_heard.clear();
    component->mouseUp(event(30, 12));
    EXPECT_TRUE(g_heard.empty());
}

TEST_F(BoxEvents, UnlockedTheEventsAreTheEditorsNotTheBoxs)
{
    patcherview_set_locked(view, 0);
    component->notify_locked(false);
    const float m = float(component->getMarginForScreen());
    component->mouseDown(event(10, 5));
    component->mouseDrag(event(30, 12, true, {m + 10, m + 5}));
    component->mouseUp(event(30, 12, true, {m + 10, m + 5}));
    EXPECT_TRUE(g_heard.empty());
    EXPECT_FALSE(usergesture_isopen(1));
}

TEST_F(BoxEvents, DragDeltasOnlyWhenThePointerMoved)
{
    patcherview_set_locked(view, 1);
    component->notify_locked(true);
    // With this set, drags arrive as mousedragdelta in place of mousedrag, and x and y carry a
    // movement instead of a position.
    jbox_set_mousedragdelta(box, 1);
    const float m = float(component->getMarginForScreen());
    const juce::Point<float> down{m + 10, m + 5};
    component->mouseDown(event(10, 5));
    // From the press at (10, 5) to (14, 5) gives the delta (4, 0).
    component->mouseDrag(event(14, 5, true, down));
    component->mouseDrag(event(14, 5, true, down)); // not moved: nothing
    // Measured from the last drag and not from the press: (14, 5) to (14, 2) gives (0, -3), where
    // the press would have given (4, -3).
    component->mouseDrag(event(14, 2, true, down));
    component->mouseUp(event(14, 2, true, down));
    std::vector<std::string> order;
    for (const Heard &h : g_heard)
        order.push_back(h.message);
    EXPECT_EQ(order, (std::vector<std::string>{"mousedown", "mousedragdelta", "mousedragdelta", "mouseup"}));
    ASSERT_EQ(g_heard.size(), 4u);
    EXPECT_EQ(std::make_pair(g_heard[1].x, g_heard[1].y), std::make_pair(4.0, 0.0));
    EXPECT_EQ(std::make_pair(g_heard[2].x, g_heard[2].y), std::make_pair(0.0, -3.0));
    // The release is reported where the press was.
    EXPECT_NEAR(g_heard[3].x, 10, 1);
    EXPECT_NEAR(g_heard[3].y, 5, 1);
}

TEST_F(BoxEvents, KeysReachTheBoxInALockedViewAndAreReleasedWhenTheFocusGoes)
{
    patcherview_set_locked(view, 0);
    // False tells the toolkit the key was not used, so it can be offered elsewhere.
    EXPECT_FALSE(component->keyPressed(juce::KeyPress('a', {}, 'a')));
    EXPECT_TRUE(g_heard.empty());
    patcherview_set_locked(view, 1);
    EXPECT_TRUE(component->keyPressed(juce::KeyPress('a', {}, 'a')));
    EXPECT_TRUE(component->keyPressed(juce::KeyPress('a', {}, 'a'))); // repeat: held once
    // Both presses are sent to the box, but the shared set of held keys has one entry, which is
    // why a single keyup follows.
    EXPECT_EQ(BoxComponent::s_current_box_keys_down.size(), 1u);
    component->focusLost(juce::Component::focusChangedDirectly);
    EXPECT_TRUE(BoxComponent::s_current_box_keys_down.empty());
    std::vector<std::string> order;
    for (const Heard &h : g_heard) {
        order.push_back(h.message);
        EXPECT_EQ(h.extra, 'a');
    }
    EXPECT_EQ(order, (std::vector<std::string>{"key", "key", "keyup"}));
}

// The example document's boxes painted by their components (the picture is
// saved): each box's frame at its left edge, its text or body inside.
TEST(BoxPictures, TheExampleDocumentsBoxesShowFrameAndContents)
{
    const char *data = std::getenv("KIV_TEST_DATA");
    const std::string path = std::string(data ? data : "tests/data") + "/../../examples/arithmetic.kivpat";
    juce::String text = juce::File(path).loadFileAsString();
    ASSERT_TRUE(text.isNotEmpty()) << path;
    t_object *patcher = jpatcher_load_frombuffer("arithmetic.kivpat", 0, text.toRawUTF8(),
                                                 long(text.getNumBytesAsUTF8()), 0, nullptr);
    ASSERT_TRUE(patcher);
    t_object *view = jpatcher_window_makeview(patcher, nullptr, 0);
    // A missing view leaves the canvas null too, so the one assertion below covers both.
    PatcherComponent *canvas = view ? patcherview_get_canvas(view) : nullptr;
    ASSERT_TRUE(canvas);
    patcherview_set_locked(view, 0);
    canvas->setSize(640, 480);
    std::vector<std::unique_ptr<BoxComponent>> own;
    std::vector<t_object *> boxes;
    for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b)) {
        boxes.push_back(b);
        bool shown = false;
        for (juce::Component *child : canvas->getBoxLayer()->getChildren())
            if (auto *c = dynamic_cast<BoxComponent *>(child); c && c->box == b)
                shown = true;
        if (shown)
            continue;
        own.push_back(std::make_unique<BoxComponent>(*canvas, b));
        canvas->getBoxLayer()->addAndMakeVisible(*own.back());
        own.back()->updateComponentBounds();
    }
    // Without this an empty document would pass, as the loop over the boxes would check nothing.
    ASSERT_FALSE(boxes.empty());
    const juce::Image img = kivtest::save_screenshot(*canvas);
    // Each box shows its body and, along its middle, the strokes of its
    // text, which stand out from the body; its ports lie on its edges where
    // the model places them.
    for (t_object *b : boxes) {
        t_rect r{};
        jbox_get_patching_rect(b, &r);
        // Boxes reaching outside the 640 by 480 canvas have no complete picture to look at.
        if (r.x < 0 || r.y < 0 || r.x + r.width > 640 || r.y + r.height > 480)
            continue;
        // Two pixels inside the left edge at mid height is taken as the body's brightness, the
        // reference for the strokes below.
        const float body = img.getPixelAt(int(r.x) + 2, int(r.y + r.height / 2)).getBrightness();
        EXPECT_NE(img.getPixelAt(int(r.x) + 2, int(r.y + r.height / 2)),
                  img.getPixelAt(int(r.x) - 3, int(r.y + r.height / 2)))
            << jbox_get_id(b)->name;
        int strokes = 0;
        // Four rows at the top and bottom and two columns at each side are left out, to keep the
        // frame and ports from counting as text.
        for (int y = int(r.y) + 4; y < int(r.y + r.height) - 4; y++)
            for (int x = int(r.x) + 2; x < int(r.x + r.width) - 2; x++)
                strokes += std::abs(img.getPixelAt(x, y).getBrightness() - body) > 0.4f;
        EXPECT_GT(strokes, 3) << jbox_get_id(b)->name;
        if (jbox_numinlets(b) > 0) {
            t_rect io{};
            jbox_ioplacement(b, view, 0, &io, nullptr, 0);
            // Two pixels below the top edge against three above it, near the middle of the first
            // inlet: they differ if a port or body is drawn there.
            EXPECT_NE(img.getPixelAt(int(r.x + io.x + 3.5), int(r.y + 2)),
                      img.getPixelAt(int(r.x + io.x + 3.5), int(r.y - 3)))
                << jbox_get_id(b)->name;
        }
    }
    // Components go before the patcher whose canvas and boxes they were built on.
    own.clear();
    object_free(patcher);
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::view_gui_main(argc, argv);
}

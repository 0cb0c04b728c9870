// The toolkit's event-context layer: listeners, the kernel bridge, the
// component brackets (whose contexts hold the kernel object the component
// shows, never the component) and the repaint gate.
#include "ui/windows/toolkit_eventcontext.h"

#include "kiv.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Exercises the event-context layer and the repaint gate in one process, with JUCE started once
// around the whole run. The tests open a ScopedEventContext, or make a bracketed component handle
// an event, and then compare what a listener, a probe or the gate's callback recorded. The
// listener list, the bridge and the gate's rectangle limit are shared by the whole process, so the
// closing lines of a test that changes one put it back.
class JuceEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override { juce_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juce_.reset(); }

  private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce_;
};
// Runs before main, so JUCE itself waits for SetUp. GoogleTest takes ownership of the environment
// and deletes it.
const auto *s_env = ::testing::AddGlobalTestEnvironment(new JuceEnvironment);

// Several recorders share one log, which they don't own, so the order across listeners can be read
// from it.
struct Recorder : kiv::EventContextListener {
    std::vector<int> *log;
    int id;
    bool remove_self = false;
    Recorder(std::vector<int> *l, int i) : log(l), id(i) {}
    void eventContextBegin(int, void *, int) override
    {
        // Logged before the removal, so the event in which a listener leaves still counts.
        log->push_back(id);
        if (remove_self)
            kiv::EventContexts::removeEventContextListener(this);
    }
    void eventContextEnd(int) override {}
};

} // namespace

TEST(ToolkitEventContext, ListenersRunLastAddedFirstAndMayRemoveThemselves)
{
    std::vector<int> log;
    Recorder a(&log, 1), b(&log, 2), c(&log, 3);
    kiv::EventContexts::addEventContextListener(&a);
    kiv::EventContexts::addEventContextListener(&b);
    // A second entry for b would put another 2 in the log.
    kiv::EventContexts::addEventContextListener(&b); // already present
    kiv::EventContexts::addEventContextListener(nullptr);
    kiv::EventContexts::addEventContextListener(&c);
    // As the last added, c runs first and leaves the list while b and a are still waiting for
    // their call.
    c.remove_self = true;
    {
        kiv::ScopedEventContext ctx(kiv::ecOther);
        EXPECT_EQ(kiv::EventContexts::depth(), 1);
    }
    EXPECT_EQ(kiv::EventContexts::depth(), 0);
    EXPECT_EQ(log, (std::vector<int>{3, 2, 1}));
    log.clear();
    {
        kiv::ScopedEventContext ctx(kiv::ecOther);
    }
    EXPECT_EQ(log, (std::vector<int>{2, 1}));
    // The listeners are locals registered by address, so they must be off the list before they go
    // out of scope; c has already removed itself.
    kiv::EventContexts::removeEventContextListener(&a);
    kiv::EventContexts::removeEventContextListener(&b);
}

TEST(ToolkitEventContext, BridgeOpensKernelUiContextsWithTheToolkitVariant)
{
    kiv::eventcontext_bridge_install();
    // Only the address is compared, so a plain int can stand where a kernel object is expected.
    int data = 0;
    // The last row passes a bare 9 and expects the same variant as ecOther.
    const struct {
        int type;
        t_atom_long variant;
    } cases[] = {{kiv::ecMouse, EVENTCONTEXT_VARIANT_MOUSE},
                 {kiv::ecKeyboard, EVENTCONTEXT_VARIANT_KEYBOARD},
                 {kiv::ecCommand, EVENTCONTEXT_VARIANT_COMMAND},
                 {kiv::ecPaint, EVENTCONTEXT_VARIANT_PAINT},
                 {kiv::ecWindow, EVENTCONTEXT_VARIANT_WINDOW},
                 {kiv::ecOther, EVENTCONTEXT_VARIANT_NONE},
                 {9, EVENTCONTEXT_VARIANT_NONE}};
    for (const auto &c : cases) {
        {
            kiv::ScopedEventContext ctx(c.type, &data);
            t_eventcontext *k = eventcontext_get();
            ASSERT_NE(k, nullptr);
            EXPECT_EQ(k->kind, EVENTCONTEXT_CLASS_UI);
            EXPECT_EQ(k->variant, c.variant) << c.type;
            EXPECT_EQ(k->object, reinterpret_cast<t_object *>(&data));
            EXPECT_EQ(k->source, nullptr);
        }
        EXPECT_EQ(eventcontext_get(), nullptr);
    }
    kiv::eventcontext_bridge_remove();
}

namespace
{
struct Probe : juce::Component {
    std::vector<t_atom_long> seen;
    void paint(juce::Graphics &) override { note(); }
    void resized() override { note(); }
    void note()
    {
        t_eventcontext *k = eventcontext_get();
        // -1 marks a handler that ran with no context open.
        seen.push_back(k ? k->variant : -1);
    }
};
} // namespace

TEST(ToolkitEventContext, BracketedComponentsHandleEventsInsideContexts)
{
    kiv::eventcontext_bridge_install();
    kiv::EventContextBracket<Probe> p;
    // Growing from 0 by 0 makes JUCE call resized() at once, which gives the first entry; the
    // direct paint() call below gives the second.
    p.setSize(20, 20);
    juce::Image image(juce::Image::ARGB, 20, 20, true);
    juce::Graphics g(image);
    p.paint(g);
    EXPECT_EQ(p.seen, (std::vector<t_atom_long>{EVENTCONTEXT_VARIANT_WINDOW, EVENTCONTEXT_VARIANT_PAINT}));
    EXPECT_EQ(eventcontext_get(), nullptr);
    kiv::eventcontext_bridge_remove();
}

namespace
{
struct ObjectProbe : juce::Component {
    std::vector<t_object *> seen;
    void resized() override
    {
        t_eventcontext *k = eventcontext_get();
        // Null is a valid answer here, a context without an object, so a missing context needs a
        // different marker.
        seen.push_back(k ? k->object : reinterpret_cast<t_object *>(-1));
    }
};
struct Shows : juce::Component, kiv::ShowsKernelObject {
    t_object *shown = nullptr;
    t_object *shownKernelObject() const override { return shown; }
};
} // namespace

// Kernel code walks the contexts and reads each one's object as a kernel
// object (the project of the event, the debugger): a component's own pointer
// there was read as an object's header and crashed the program.
TEST(ToolkitEventContext, ABracketedComponentsContextHoldsTheKernelObjectItShowsOrNone)
{
    kiv::eventcontext_bridge_install();
    t_object shown{};
    Shows outer;
    kiv::EventContextBracket<ObjectProbe> alone, inside;
    outer.addAndMakeVisible(inside);
    alone.setSize(10, 10);
    inside.setSize(10, 10);
    EXPECT_EQ(alone.seen, (std::vector<t_object *>{nullptr}));
    EXPECT_EQ(inside.seen, (std::vector<t_object *>{nullptr})) << "the parent shows nothing yet";
    outer.shown = &shown;
    // The size has to differ from 10 by 10, since JUCE skips resized() when nothing changes.
    inside.setSize(12, 12);
    EXPECT_EQ(inside.seen.back(), &shown);
    // The lookup also works with no event open, and finds the object through the parent, as the
    // probe itself shows none.
    EXPECT_EQ(kiv::eventcontext_object_of(&inside), &shown);
    EXPECT_EQ(kiv::eventcontext_object_of(&alone), nullptr);
    kiv::eventcontext_bridge_remove();
}

TEST(RepaintGate, RepaintsWaitForTheEventAndCoalesceWithinTheRefreshPeriod)
{
    // The gate reads this hand-moved clock, so elapsed time is exact.
    double now = 1000.0;
    std::vector<juce::RectangleList<int>> issued;
    kiv::RepaintGate gate([&](const juce::RectangleList<int> &r) { issued.push_back(r); },
                          [&] { return now; });

    {
        kiv::ScopedEventContext mouse(kiv::ecMouse);
        gate.repaint({0, 0, 10, 10});
        EXPECT_TRUE(issued.empty()) << "nothing reaches the window during the event";
    }
    ASSERT_EQ(issued.size(), 1u) << "the end of the outermost event flushes";
    EXPECT_EQ(issued[0].getBounds(), juce::Rectangle<int>(0, 0, 10, 10));

    // Within 33 ms of that flush: collected and issued together by the timer.
    now += 5;
    // The clock reads 1005, 5 ms after the flush at 1000, so both rectangles are held.
    gate.repaint({20, 0, 10, 10});
    gate.repaint({40, 0, 10, 10});
    EXPECT_EQ(issued.size(), 1u);
    // The timer fires only while messages are dispatched; this runs the loop for 150 real
    // milliseconds while the test's clock stands still.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(150);
    ASSERT_EQ(issued.size(), 2u);
    // The two areas span x 20 to 30 and 40 to 50; they don't touch, so the list keeps them apart.
    EXPECT_EQ(issued[1].getNumRectangles(), 2);

    // Long after the last flush: at once.
    now += 100;
    gate.repaint({0, 40, 5, 5});
    EXPECT_EQ(issued.size(), 3u);
}

TEST(RepaintGate, TooManyRectanglesMergeIntoTheirBounds)
{
    double now = 0.0;
    std::vector<juce::RectangleList<int>> issued;
    kiv::RepaintGate gate([&](const juce::RectangleList<int> &r) { issued.push_back(r); },
                          [&] { return now; });
    const int old = kiv::RepaintGate::maxDeferredPaintRects();
    kiv::RepaintGate::setMaxDeferredPaintRects(3);
    {
        kiv::ScopedEventContext paint(kiv::ecPaint);
        // The rectangles lie 10 pixels apart and would not join by themselves; the fourth exceeds
        // the limit of 3.
        for (int i = 0; i < 5; ++i)
            gate.repaint({i * 20, 0, 10, 10});
    }
    ASSERT_EQ(issued.size(), 1u);
    EXPECT_LE(issued[0].getNumRectangles(), 3);
    // The last one starts at 4 * 20 = 80 and is 10 wide, so the bounds end at 90 and no area is
    // lost in merging.
    EXPECT_EQ(issued[0].getBounds(), juce::Rectangle<int>(0, 0, 90, 10));
    kiv::RepaintGate::setMaxDeferredPaintRects(old);
}

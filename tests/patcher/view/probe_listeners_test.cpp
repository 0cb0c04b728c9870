// Probes on patch cords without a display: the event probe's text of the
// last message a cord carried, when its bubble comes and how it follows new
// messages; the signal bubble's pages of channels and its visualizer line.
#include "support/view_fixtures.h"

#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/PatchlineComponent.h"
#include "patcher/view/ProbePatcherComponentListeners.h"
#include "patcher/view/SignalBubbleComponent.h"

#include "kiv_jpatchline.h"
#include "kiv_linklist.h"
#include "kiv_preferences.h"

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// "t l" passes whatever list it gets on to "print".
const char *k_doc =
    "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 100, 100, 400, 300 ], \"boxes\" : [ "
    "{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"t l\", \"id\" : \"obj-a\", "
    "\"varname\" : \"a\", \"patching_rect\" : [ 40, 40, 40, 22 ] } }, "
    "{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"t l\", \"id\" : \"obj-b\", "
    "\"varname\" : \"b\", \"patching_rect\" : [ 40, 140, 40, 22 ] } } ], \"lines\" : [ "
    "{ \"patchline\" : { \"source\" : [ \"obj-a\", 0 ], \"destination\" : [ \"obj-b\", 0 ] } } "
    "] } }";

// Opens a patcher with one cord between two "t l" boxes and attaches the listener under test to
// its canvas. No pointer is involved: the tests call the listener's mouse and timer methods
// themselves.
class EventProbe : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Turned on before anything is opened and off again in TearDown, so the setting does not
        // leak into other tests.
        preferences_setlong("eventprobing", 1);
        patcher = jpatcher_load_frombuffer("probe.kivpat", 0, k_doc, long(std::strlen(k_doc)), 0, nullptr);
        ASSERT_TRUE(patcher);
        jpatcher_flushnotifications(patcher);
        view = jpatcher_vis_imp(patcher, 1);
        canvas = patcherview_get_canvas(view);
        canvas->setSize(400, 300);
        cord = jpatcher_get_firstline(patcher);
        ASSERT_TRUE(cord);
        line = canvas->lineComponentFromLine(cord);
        ASSERT_TRUE(line);
        // Heard by the canvas as its own listeners are, newest first.
        auto made = std::make_unique<EventProbePatcherComponentListener>(canvas);
        // Keeps a plain pointer because the next line gives ownership to the canvas. It is valid
        // only until removeListener.
        listener = made.get();
        canvas->addListener(std::move(made));
    }
    void TearDown() override
    {
        // Removed while the canvas still exists, so before the patcher is freed. The checks for
        // null cover a SetUp that stopped early at an ASSERT.
        if (listener)
            canvas->removeListener(listener);
        if (patcher)
            object_free(patcher);
        sched_dequeue();
        preferences_setlong("eventprobing", 0);
    }
    // Sends the list into the first box, so that the cord carries it.
    void send(const std::vector<long> &values, const char *selector = "list")
    {
        std::vector<t_atom> av(values.size());
        for (size_t i = 0; i < values.size(); ++i)
            atom_setlong(&av[i], values[i]);
        // The message goes to the object in box a, which passes it out through the cord to b; the
        // cord is never addressed itself. The flush afterwards delivers the notifications the
        // listener waits for.
        t_object *a = jbox_get_object(jpatcher_getnamedbox_ex(patcher, sym("a"), nullptr));
        object_method_typed(a, sym(selector), long(av.size()), av.data(), nullptr);
        jpatcher_flushnotifications(patcher);
    }
    void hover()
    {
        // mouseEnterLine is given only the canvas, so the cord under the mouse has to be set there
        // first.
        canvas->nearComponent = line;
        listener->mouseEnterLine(canvas);
    }

    t_object *patcher = nullptr, *view = nullptr, *cord = nullptr;
    PatcherComponent *canvas = nullptr;
    PatchlineComponent *line = nullptr;
    EventProbePatcherComponentListener *listener = nullptr;
};

TEST_F(EventProbe, TheTextNamesTheLastMessageWithAtMostTenAtoms)
{
    // A cord that has carried nothing gives a fixed text, not an empty one.
    EXPECT_EQ(EventProbePatcherComponentListener::getProbeValues(cord), "no data");
    struct Case {
        std::vector<long> values;
        const char *selector;
        const char *text;
    } cases[] = {
        {{7}, "int", "7"},
        {{1, 2, 3}, "list", "1 2 3"},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, "list", "1 2 3 4 5 6 7 8 9 10 ..."},
        {{4}, "foo", "foo 4"},
    };
    // All cases use the same cord, so each also shows that a new message replaces the last. The
    // selector is left out for int and list but kept for foo, and twelve values give ten and then
    // dots.
    for (const Case &c : cases) {
        send(c.values, c.selector);
        EXPECT_EQ(EventProbePatcherComponentListener::getProbeValues(cord), c.text) << c.text;
    }
}

TEST_F(EventProbe, TheBubbleComesAfterTheDelayAndFollowsEachNewMessage)
{
    send({3});
    hover();
    EXPECT_TRUE(listener->isTimerRunning());
    EXPECT_EQ(listener->getBubble(), nullptr) << "nothing before the delay";
    // Called by hand in place of waiting for the timer; this is the step that creates the bubble.
    listener->timerCallback();
    ASSERT_NE(listener->getBubble(), nullptr);
    EXPECT_EQ(listener->getBubble()->getText(), "3");
    // The cord's outlet now reports each message to the canvas.
    send({5, 6});
    // No second timer callback was needed: the notification flushed by send updated the bubble
    // already showing.
    EXPECT_EQ(listener->getBubble()->getText(), "5 6");
    listener->mouseExitLine(canvas);
    EXPECT_EQ(listener->getProbedLine(), nullptr);
    // After the exit a further message must neither revive the old bubble nor make a new one.
    send({8});
    EXPECT_EQ(listener->getBubble(), nullptr);
}

TEST_F(EventProbe, NothingShowsWhileEventProbingIsOff)
{
    // SetUp had it on when the listener was made, so this shows that the setting is read on
    // hovering and not just at construction.
    preferences_setlong("eventprobing", 0);
    hover();
    EXPECT_FALSE(listener->isTimerRunning());
    EXPECT_EQ(listener->getProbedLine(), nullptr);
}

// ---------------------------------------------------------------- the signal bubble

std::vector<std::string> s_names = {"Scope", "Meter"};

// Replaces the engine's name lookup. An index outside the list leaves the buffer untouched, and
// snprintf cuts a long name to size and terminates it.
void fake_getname(void *, long index, char *buffer, long size)
{
    if (index >= 0 && index < long(s_names.size()))
        std::snprintf(buffer, size_t(size), "%s", s_names[size_t(index)].c_str());
}

class SignalBubble : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The symbol's thing slot holds an object pointer, so the function's address is cast
        // through void to fit. Whoever reads it must cast it back to the same signature.
        sym("visualizers_getname")->thing =
            reinterpret_cast<t_object *>(reinterpret_cast<void *>(&fake_getname));
        // The chosen visualizer is static, shared by all bubbles, so without this reset one test's
        // choice would carry over into the next.
        SignalBubbleComponent::setVisualizer(0);
    }
    void TearDown() override
    {
        // Unbound before the list is freed, so that the symbol never points to a freed list.
        sym("__visualizers_list__")->thing = nullptr;
        sym("visualizers_getname")->thing = nullptr;
        linklist_chuck(list);
    }
    // The engine's list holds n visualizers (only its length is read).
    void visualizers(int n)
    {
        // linklist_chuck frees the list but not its items, which matters here because the items
        // are not real objects.
        linklist_chuck(list);
        list = linklist_new();
        sym("__visualizers_list__")->thing = reinterpret_cast<t_object *>(list);
        // The items are the numbers 1 to n dressed up as pointers; following or freeing one would
        // crash.
        for (int i = 0; i < n; ++i)
            linklist_append(list, reinterpret_cast<void *>(intptr_t(i + 1)));
    }
    t_linklist *list = nullptr;
};

TEST_F(SignalBubble, PagesThroughTwentyChannelsSixteenAtATime)
{
    visualizers(2);
    SignalBubbleComponent b;
    b.setChannels(20);
    EXPECT_EQ(b.footerLines()[0], "1 - 16 of 20");
    EXPECT_EQ(b.footerLines()[1], "Press Space for More");
    EXPECT_EQ(b.footerLines()[2], juce::String::fromUTF8("Scope (\u2193 Meter)"));
    const struct {
        int key;
        const char *page;
    } steps[] = {
        {juce::KeyPress::spaceKey, "17 - 20 of 20"},
        {juce::KeyPress::spaceKey, "1 - 16 of 20"},
        {juce::KeyPress::leftKey, "5 - 20 of 20"},
        {juce::KeyPress::rightKey, "1 - 16 of 20"},
    };
    // One bubble takes all four keys, so each page starts from the one before. Space steps to the
    // short page 17 - 20 and then wraps. Left from the first page goes to the last full sixteen,
    // starting at 20 - 16 + 1 = 5, and right returns from there to the start.
    for (const auto &s : steps) {
        EXPECT_TRUE(b.keyPressed(juce::KeyPress(s.key)));
        EXPECT_EQ(b.footerLines()[0], s.page);
    }
    // False tells JUCE the key was not used, so it can be offered to other components.
    EXPECT_FALSE(b.keyPressed(juce::KeyPress('a')));
}

TEST_F(SignalBubble, ACordOfAPageOrLessShowsNoPagingAndOneVisualizerNamesNoNext)
{
    visualizers(1);
    // 16 is the boundary: exactly one full page still needs no paging.
    for (int channels : {1, 16}) {
        SignalBubbleComponent b;
        b.setChannels(channels);
        // The whole footer is one line: no range, no hint about Space and no next name, as the
        // only visualizer would be its own successor.
        EXPECT_EQ(b.footerLines(), juce::StringArray("Scope")) << channels;
        int w = 0, h = 0;
        b.getContentSize(w, h);
        EXPECT_EQ(w, 100);
    }
}

TEST_F(SignalBubble, TheArrowsChooseTheVisualizerAndWrap)
{
    visualizers(2);
    SignalBubbleComponent b;
    b.setChannels(2);
    // With two visualizers, up from 0 wraps to 1, and down from 1 would reach 2 and wraps to 0.
    b.keyPressed(juce::KeyPress(juce::KeyPress::upKey));
    EXPECT_EQ(SignalBubbleComponent::getVisualizer(), 1) << "from the first up to the last";
    b.keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    EXPECT_EQ(SignalBubbleComponent::getVisualizer(), 0) << "past the last back to the first";
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::view_headless_main(argc, argv);
}

// The toolbar's controls without a display: the gain law of the meter
// slider and its mouse mapping, the meter's levels, the transport's delay to
// the next beat, the calendar's first column, the title's bold and light
// halves, the pick-one menu's selection, shown text and choice, and every
// control class made without a view, a time source or a mixer.
#include "support/frame_fixtures.h"

#include "patcher/frame/BasicMenu.h"
#include "patcher/frame/ToolbarControlComponent.h"

#include <cmath>
#include <memory>
#include <string>

namespace
{

using namespace toolbarcontrols;

TEST(ToolbarControls, TheGainLawPutsZeroDecibelsAtOneHundredAndTenAboveAtTheTop)
{
    EXPECT_DOUBLE_EQ(gainForValue(100), 1.0);
    // Ten decibels is a gain of about 3.162.
    EXPECT_NEAR(20 * std::log10(gainForValue(127)), 10.0, 0.01) << "the top is +10 dB";
    // The bottom is exact silence, not merely a very small gain, hence the exact comparison.
    EXPECT_EQ(gainForValue(0), 0.0);
    // The values include both ends and the neighbours of 100, where a rounding slip in either
    // direction would shift the slider by one.
    for (int v : {0, 1, 50, 99, 100, 101, 127})
        EXPECT_EQ(valueForGain(gainForValue(v)), v) << "the slider follows the gain back: " << v;
    EXPECT_EQ(valueForGain(100.0), 127) << "a gain past the top is clamped";
}

TEST(ToolbarControls, TheMouseMapsTheTrackBetweenItsMarginsToTheValue)
{
    // With a height of 48 the track runs from y 8 to y 40, and positions in the margins clamp to
    // its ends. The middle, y 24, is 16 of 32 pixels up: 127 / 2 is 63.5, cut to 63. A height of
    // 10 is less than the two margins of 8, so the value is 0.
    struct Case {
        int y, h, value;
    } cases[] = {
        {8, 48, 127}, {0, 48, 127}, {40, 48, 0}, {47, 48, 0}, {24, 48, 63}, {10, 10, 0} /* no track */,
    };
    for (const Case &c : cases)
        EXPECT_EQ(valueForMouseY(c.y, c.h), c.value) << "y " << c.y << " of " << c.h;
}

TEST(ToolbarControls, PositivePeaksClimbOverTheZeroDecibelLine)
{
    // The meter shares the slider's scale: 0 dB sits at 100 and the top is 127, where higher
    // levels are clamped.
    EXPECT_EQ(meterLevel(0.0), 100);
    EXPECT_GE(meterLevel(0.5), 104) << "the boost of positive levels lights the rows above 0 dB";
    EXPECT_EQ(meterLevel(-200.0), 0) << "a missing channel";
    EXPECT_EQ(meterLevel(30.0), 127);
    EXPECT_LT(meterLevel(-6.0), meterLevel(-3.0));
}

TEST(ToolbarControls, TheTransportWaitsForTheNextBeatBoundary)
{
    EXPECT_DOUBLE_EQ(ticksToNextBeat(0, 480), 480);
    // 500 is 20 ticks into its beat of 480, which leaves 460.
    EXPECT_DOUBLE_EQ(ticksToNextBeat(500, 480), 460);
    EXPECT_DOUBLE_EQ(ticksToNextBeat(960, 480), 480) << "on a boundary, the next one";
    EXPECT_DOUBLE_EQ(ticksToNextBeat(100, 0), 0) << "no beat length, no wait";
}

TEST(ToolbarControls, TheCalendarsFirstColumnFollowsTheUsersFirstWeekday)
{
    struct Case {
        int first, firstweekday, column;
    } cases[] = {
        {1, 1, 0}, {7, 1, 6}, {2, 2, 0}, {1, 2, 6} /* a Sunday 1st ends the first row */, {4, 2, 2},
    };
    // The column is the distance from the user's first weekday, wrapped into 0 to 6. For a 1st on
    // day 1 in a week that starts on day 2, that is 1 - 2 + 7 = 6.
    for (const Case &c : cases)
        EXPECT_EQ(firstColumn(c.first, c.firstweekday), c.column) << c.first << " " << c.firstweekday;
}

TEST(ToolbarControls, ATitleSplitsAfterItsLastSpace)
{
    const juce::String two("Synth Voice"), three("my long patch"), one("arithmetic");
    // The split is an index just past the last space: 6 for this title, and 8 for the three-word
    // one.
    EXPECT_EQ(two.substring(0, titleSplit(two)), "Synth ") << "the first word and the space are bold";
    EXPECT_EQ(three.substring(titleSplit(three)), "patch");
    EXPECT_EQ(titleSplit(one), one.length()) << "without a space, all bold";
}

class CountingMenu : public BasicMenu
{
  public:
    using BasicMenu::BasicMenu;
    // Records each choice the menu reports, so the test can tell a choice by the user from a
    // selection set by code.
    void itemSelected() override { chosen.push_back(getSelectedValue()); }
    std::vector<double> chosen;
};

TEST(ToolbarControls, AMenuShowsItsSelectionOrTheTextOfAValueItLacks)
{
    juce::Component host;
    host.setSize(80, 24);
    CountingMenu menu(&host, nullptr, nullptr);
    for (int z : {50, 100, 200})
        menu.addMenuItem((juce::String(z) + "%").toRawUTF8(), z / 100.0);
    EXPECT_EQ(menu.getShownText(), "") << "nothing selected, no fallback";
    EXPECT_TRUE(menu.setSelectedItemByValue(1.0));
    EXPECT_EQ(menu.getShownText(), "100%");
    // No entry has the value 1.1, so the selection is dropped, the given text is shown and the
    // selected value reads 0.
    menu.setSelectedItemByValueWithText(1.1, "110%");
    EXPECT_EQ(menu.selectedIndex, -1);
    EXPECT_EQ(menu.getShownText(), "110%");
    EXPECT_EQ(menu.getSelectedValue(), 0.0);
    menu.setSelectedItemByValueWithText(2.0, "ignored");
    EXPECT_EQ(menu.getShownText(), "200%") << "a value it has is selected";

    // Menu ids count from 1, so id 1 is the 50% entry at index 0. The unknown id 9 leaves that
    // selection alone.
    menu.chooseMenuId(1);
    menu.chooseMenuId(9); // no such entry
    // One entry only: neither the selections set by code above nor the unknown id called
    // itemSelected.
    EXPECT_EQ(menu.chosen, std::vector<double>{0.5}) << "a choice selects and tells";
    EXPECT_EQ(menu.getShownText(), "50%");

    juce::Image img(juce::Image::ARGB, 80, 24, true);
    juce::Graphics g(img);
    menu.paintMenu(g, juce::Colours::black);
    EXPECT_GT(menu.textHeight, 0.0f) << "painting measures the font";
    menu.clearMenu();
    EXPECT_TRUE(menu.items.empty());
    EXPECT_EQ(menu.selectedIndex, -1);
}

// Without a patcher, a time source or a mixer each control still makes its
// component, paints, and takes a click that changes nothing.
TEST(ToolbarControls, EachControlWithoutItsNeighboursPaintsAndIgnoresClicks)
{
    // The classes must be registered before object_new_typed can find them by name in the loop
    // below.
    for (void (*init)(void) :
         {toolbartransport_initclass, toolbarcalendar_initclass, toolbarmeterslider_initclass,
          toolbaraudiopower_initclass, toolbartitle_initclass, toolbarsearchbar_initclass,
          toolbarautosavesnapshot_initclass, viewzoommenu_initclass, wuvotargetmenu_initclass})
        init();
    for (const char *cls :
         {"toolbartransport", "toolbarcalendar", "toolbarmeterslider", "toolbaraudiopower", "toolbartitle",
          "toolbarsearchbar", "toolbarautosavesnapshot", "viewzoommenu", "wuvotargetmenu"}) {
        t_atom av[2];
        // Both arguments are null objects, so every control has to cope with its neighbours being
        // absent.
        atom_setobj(av, nullptr);
        atom_setobj(av + 1, nullptr);
        auto *x = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym(cls), 2, av));
        ASSERT_TRUE(x) << cls;
        juce::Component *made = nullptr;
        object_method(x, gensym("createcomponent"), &made);
        ASSERT_TRUE(made) << cls;
        // The control hands over a raw pointer, and the test takes ownership of the component from
        // here.
        std::unique_ptr<juce::Component> component(made);
        component->setSize(40, 30);
        juce::Image img(juce::Image::ARGB, 40, 30, true);
        {
            // The inner scope ends the Graphics before the mouse events, so drawing is finished by
            // then.
            juce::Graphics g(img);
            component->paintEntireComponent(g, false);
        }
        component->mouseDown(kivtest::mouse_at(*component, {20, 15}));
        component->mouseUp(kivtest::mouse_at(*component, {20, 15}));
        if (std::string(cls) == "toolbartransport") {
            // Starting at -1 exposes a message that goes unanswered, since the expected 0 would
            // then not appear.
            long state = -1, num = -1;
            object_method(x, gensym("getstate"), &state);
            object_method(x, gensym("getnum"), &num);
            EXPECT_EQ(state, 0) << "no time source: stopped, and the click started nothing";
            EXPECT_EQ(num, 0);
        }
        // The component goes before the object that made it, so it never outlives its control.
        component.reset();
        object_free(x);
    }
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::frame_test_main(argc, argv);
}

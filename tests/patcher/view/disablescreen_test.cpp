// The cover laid over a canvas while its interface is disabled or its
// device frozen: it follows the canvas's size, paints its colour over
// everything, takes the clicks meant for what lies under it while shown,
// and the view's messages show and hide it.
#include "patcher/view/PatcherDisableScreen.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

struct Canvas : juce::Component {
    void paint(juce::Graphics &g) override { g.fillAll(juce::Colours::white); }
};

struct Box : juce::Component {
    void paint(juce::Graphics &g) override { g.fillAll(juce::Colours::black); }
};

class DisableScreen : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        juce::MessageManager::getInstance();
        canvas.setBounds(10, 20, 300, 200);
        canvas.setVisible(true);
        canvas.addAndMakeVisible(box);
        box.setBounds(10, 10, 50, 50);
        canvas.addChildComponent(screen);
    }
    juce::Colour pixel(int x, int y)
    {
        juce::Image img(juce::Image::ARGB, canvas.getWidth(), canvas.getHeight(), true);
        juce::Graphics g(img);
        canvas.paintEntireComponent(g, false);
        return img.getPixelAt(x, y);
    }

    Canvas canvas;
    Box box;
    PatcherComponentDisableScreen screen{canvas, juce::Colours::red};
};

TEST_F(DisableScreen, FollowsItsCanvasSizeButNotItsPosition)
{
    EXPECT_EQ(screen.getBounds(), juce::Rectangle<int>(0, 0, 300, 200));
    canvas.setTopLeftPosition(50, 60);
    EXPECT_EQ(screen.getBounds(), juce::Rectangle<int>(0, 0, 300, 200));
    canvas.setSize(400, 250);
    EXPECT_EQ(screen.getBounds(), juce::Rectangle<int>(0, 0, 400, 250));

    // Either may go first.
    {
        Canvas c;
        auto s = std::make_unique<PatcherComponentDisableScreen>(c, juce::Colours::red);
        s.reset();
        c.setSize(10, 10);
    }
    {
        auto c = std::make_unique<Canvas>();
        PatcherComponentDisableScreen s(*c, juce::Colours::red);
        c.reset();
    }
}

TEST_F(DisableScreen, WhileShownItCoversAndTakesTheClicks)
{
    EXPECT_EQ(canvas.getComponentAt(20, 20), &box);
    EXPECT_EQ(pixel(20, 20), juce::Colours::black);

    screen.showForDisableUI(1);
    EXPECT_EQ(canvas.getComponentAt(20, 20), &screen);
    EXPECT_EQ(canvas.getComponentAt(200, 150), &screen);
    EXPECT_EQ(pixel(20, 20), juce::Colours::red);
    EXPECT_EQ(pixel(200, 150), juce::Colours::red);

    // What the canvas adds later still lies under it.
    Box later;
    canvas.addAndMakeVisible(later);
    later.setBounds(100, 100, 20, 20);
    EXPECT_EQ(canvas.getComponentAt(105, 105), &screen);

    // The canvas's own colour: light, and the boxes show through it.
    screen.setColour(PatcherComponentDisableScreen::disabledColour());
    EXPECT_EQ(screen.getColour().getAlpha(), juce::roundToInt(0.7f * 255));
    EXPECT_GT(pixel(20, 20).getBrightness(), 0.6f);
    EXPECT_LT(pixel(20, 20).getBrightness(), 0.8f);
    EXPECT_EQ(PatcherComponentDisableScreen::frozenColour(juce::Colours::blue).getAlpha(), 100);

    screen.showForDisableUI(0);
    EXPECT_EQ(canvas.getComponentAt(20, 20), &box);
    EXPECT_EQ(pixel(20, 20), juce::Colours::black);
}

TEST_F(DisableScreen, TheViewsMessagesShowAndHideIt)
{
    struct Case {
        bool disableui; // else devicestate
        long kind, value;
        bool from_hidden, from_shown; // visible afterwards, when it was hidden or shown before
    } cases[] = {
        {true, 0, 1, true, true},   {true, 0, 7, true, true},    {true, 0, 0, false, false},
        {false, 2, 1, true, true},  {false, 2, 0, false, false}, {false, 1, 1, false, true},
        {false, 1, 0, false, true},
    };
    for (const Case &c : cases) {
        for (bool shown : {false, true}) {
            screen.setVisible(shown);
            if (c.disableui)
                screen.showForDisableUI(c.value);
            else
                screen.showForDeviceState(c.kind, c.value);
            EXPECT_EQ(screen.isVisible(), shown ? c.from_shown : c.from_hidden)
                << (c.disableui ? "disableui " : "devicestate ") << c.kind << " " << c.value << " from "
                << shown;
        }
    }
}

} // namespace

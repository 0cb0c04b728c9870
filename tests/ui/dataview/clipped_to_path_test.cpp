// A component shown cut to a path, without a display: presses inside the
// path reach the content at the same place and those outside fall through
// to what is under the lens;
// the painting is the content inside the path and an outline along it;
// the wheel goes to the lens's parent; without content only the outline
// shows, and a holder of no size paints nothing.
#include "ui/dataview/ClippedToPathComponent.h"

#include <gtest/gtest.h>

namespace
{

struct Content : juce::Component {
    void paint(juce::Graphics &g) override { g.fillAll(juce::Colours::red); }
};

struct Parent : juce::Component {
    int wheels = 0;
    void mouseWheelMove(const juce::MouseEvent &, const juce::MouseWheelDetails &) override { wheels++; }
};

juce::MouseEvent event_at(juce::Component &c, float x, float y)
{
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::Point<float> p(x, y);
    const juce::ModifierKeys mods;
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, mods,
                            juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &c, &c, now, p, now, 1, false);
}

struct Lens : ::testing::Test {
    juce::ScopedJuceInitialiser_GUI juce;
    Parent parent;
    Content content;
    std::unique_ptr<ClippedToPathComponent> lens = std::make_unique<ClippedToPathComponent>();
    void SetUp() override
    {
        parent.setSize(200, 200);
        parent.setVisible(true);
        parent.addAndMakeVisible(*lens);
        lens->setBounds(20, 20, 100, 100);
        juce::Path circle;
        circle.addEllipse(10, 10, 80, 80);
        lens->setClippingPath(circle);
        lens->setContentComponent(&content);
    }
    juce::Image paint()
    {
        juce::Image img(juce::Image::ARGB, 100, 100, true);
        juce::Graphics g(img);
        lens->paintEntireComponent(g, false);
        return img;
    }
};

TEST_F(Lens, PressesInsideThePathReachTheContentAtTheSamePlace)
{
    EXPECT_TRUE(lens->hitTest(50, 50));
    EXPECT_FALSE(lens->hitTest(3, 3)) << "outside the circle the press falls through";
    EXPECT_EQ(content.getParentComponent(), lens->getHolderComponent());
    EXPECT_TRUE(lens->isComponentContentComponentOrHolderComponent(&content));
    EXPECT_TRUE(lens->isComponentContentComponentOrHolderComponent(lens->getHolderComponent()));
    EXPECT_FALSE(lens->isComponentContentComponentOrHolderComponent(&parent));
    // What the toolkit hands a press to, from the window down.
    EXPECT_EQ(parent.getComponentAt(juce::Point<int>(60, 80)), &content);
    EXPECT_EQ(content.getLocalPoint(&parent, juce::Point<int>(60, 80)), juce::Point<int>(40, 60));
    EXPECT_EQ(parent.getComponentAt(juce::Point<int>(23, 23)), &parent)
        << "a press in a corner outside the circle reaches what is under the lens";
    EXPECT_EQ(lens->getHolderComponent()->getPeer(), parent.getPeer()) << "no window of its own";
}

TEST_F(Lens, TheContentShowsInsideThePathWithAnOutline)
{
    const juce::Image img = paint();
    EXPECT_EQ(img.getPixelAt(50, 50), juce::Colours::red);
    EXPECT_EQ(img.getPixelAt(3, 3).getAlpha(), 0) << "outside the path nothing";
    const juce::Colour edge = img.getPixelAt(50, 10);
    EXPECT_NE(edge, juce::Colours::red) << "the outline lies along the path";
    EXPECT_GT(edge.getAlpha(), 0);

    lens->setContentComponent(nullptr);
    EXPECT_EQ(content.getParentComponent(), nullptr);
    const juce::Image empty = paint();
    EXPECT_EQ(empty.getPixelAt(50, 50).getAlpha(), 0) << "an empty lens";
    EXPECT_GT(empty.getPixelAt(50, 10).getAlpha(), 0) << "keeps its outline";

    lens->setSize(0, 0);
    lens->setSize(100, 100);
    lens->getHolderComponent()->setSize(0, 0);
    EXPECT_EQ(paint().getPixelAt(50, 10).getAlpha(), 0) << "a holder of no size paints nothing";
}

TEST_F(Lens, TheWheelScrollsTheParentNotTheContent)
{
    juce::MouseWheelDetails wheel{0.0f, 1.0f, false, false, false};
    lens->getHolderComponent()->mouseWheelMove(event_at(*lens->getHolderComponent(), 50, 50), wheel);
    EXPECT_EQ(parent.wheels, 1);
}

} // namespace

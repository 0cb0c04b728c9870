// Speech bubbles without a display: placement beside a target and next to
// a point inside a fixed user area, the outline and bounds, long texts on
// balanced lines, the activity dot, and following a target.
#include "support/graphics_fixtures.h"
#include "ui/windows/MyBubbleComponent.h"

#include <string>

namespace
{
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::JuceGraphicsEnvironment);

const juce::Rectangle<int> k_screen(0, 0, 1000, 800);

// A content 100 x 20 (120 x 36 with the margins) on a 1000 x 800 screen.
class Box : public MyBubbleComponent
{
  public:
    void getContentSize(int &w, int &h) override
    {
        w = 100;
        h = 20;
    }
    void paintContent(juce::Graphics &, int, int) override {}
    juce::Rectangle<int> getUserAreaAt(juce::Point<int>) const override { return k_screen; }
};

// A message bubble on the same screen, always in front and never covered.
class Message : public MyBubbleMessageComponent
{
  public:
    juce::Rectangle<int> getUserAreaAt(juce::Point<int>) const override { return k_screen; }
    bool covered = false;
    int deleted = 0;

  protected:
    bool isForeground() const override { return true; }
    bool isTargetUncovered(juce::Component *, bool) override { return !covered; }
};

TEST(Bubble, BesideATargetOnTheSideWithTheMostRoom)
{
    struct Case {
        const char *where;
        juce::Rectangle<int> target;
        // Which side of the target the bubble's body lies on.
        bool left, right, above, below;
    };
    for (const Case &k : {Case{"near the right edge", {900, 400, 40, 20}, true, false, false, false},
                          Case{"near the left edge", {20, 400, 40, 20}, false, true, false, false},
                          Case{"wide and tall target", {20, 40, 960, 700}, false, false, false, true}}) {
        SCOPED_TRACE(k.where);
        Box b;
        b.setShowArrow(true);
        b.setPosition(k.target);
        const auto body = b.getContentRectangle() + b.getPosition();
        EXPECT_EQ(body.getWidth(), 116);
        EXPECT_EQ(body.getHeight(), 36);
        if (k.left) {
            // The arrow's tip is the gap away from the target, pointing right.
            EXPECT_EQ(body.getRight(), k.target.getX() - 10 - 6);
            EXPECT_LT(b.getRight(), k.target.getX());
        }
        if (k.right) {
            EXPECT_EQ(body.getX(), k.target.getRight() + 10 + 6);
        }
        if (k.below) {
            EXPECT_EQ(body.getY(), k.target.getBottom() + 10 + 6);
        }
        // The bounds hold the outline and the outer margin.
        const auto outline = b.getOutline().getBounds().getSmallestIntegerContainer();
        EXPECT_TRUE(b.getLocalBounds().contains(outline));
        EXPECT_EQ(outline.getX(), 3);
    }
}

TEST(Bubble, NextToAPointFollowsTheRoomAndTheBias)
{
    struct Case {
        const char *what;
        juce::Point<int> point;
        int bias;
        bool leftOfPoint, abovePoint;
    };
    const auto area = [](juce::Point<int> p) { return juce::Rectangle<int>(p.x - 10, p.y - 10, 20, 20); };
    for (const Case &k : {Case{"room right and below", {100, 100}, 0, false, false},
                          Case{"at the right edge", {980, 100}, 0, true, false},
                          Case{"at the bottom edge", {500, 790}, 0, false, true},
                          Case{"bias left without room", {5, 100}, -1, true, false}}) {
        SCOPED_TRACE(k.what);
        Box b;
        b.setBias(k.bias);
        b.setPosition(k.point.x, k.point.y, area(k.point));
        const auto body = b.getContentRectangle() + b.getPosition();
        EXPECT_EQ(body.getRight() <= k.point.x, k.leftOfPoint);
        EXPECT_EQ(body.getBottom() <= k.point.y, k.abovePoint);
    }
    // Centre mode: centred on the area, below it.
    Box b;
    b.centerMode = true;
    b.setPosition(0, 0, {400, 300, 100, 20});
    const auto body = b.getContentRectangle() + b.getPosition();
    EXPECT_EQ(body.getCentreX(), 450);
    EXPECT_EQ(body.getY(), 328);
}

TEST(Bubble, LongTextsGoOnBalancedLinesAndTheDotWidensTheContent)
{
    Message m;
    m.updateTextLayout("short\ntext");
    EXPECT_EQ(m.getText(), "short text");
    EXPECT_FALSE(m.usesTextLayout());
    int w = 0, h = 0;
    m.getContentSize(w, h);
    EXPECT_EQ(w, m.getTextWidth() + 8);
    m.setUseActivityIndicator(true, juce::Colours::yellow, juce::Colours::grey, false);
    m.getContentSize(w, h);
    EXPECT_EQ(w, m.getTextWidth() + 19);

    // Find the longest text of repeated words still on one line.
    juce::String text = "word";
    while (m.getFont().getStringWidth(text + " word") <= MyBubbleMessageComponent::k_maxlinewidth)
        text += " word";
    m.updateTextLayout(text);
    EXPECT_FALSE(m.usesTextLayout());
    m.updateTextLayout(text + " word");
    ASSERT_TRUE(m.usesTextLayout());
    EXPECT_GT(m.getTextLayout().getNumLines(), 1);
    EXPECT_LE(m.getTextLayout().getWidth(), float(MyBubbleMessageComponent::k_maxlinewidth));

    // A flash lights the dot until its timer ends it.
    m.setText("again");
    ASSERT_TRUE(m.getActivityIndicator());
    EXPECT_TRUE(m.getActivityIndicator()->isActive());
    m.getActivityIndicator()->timerCallback();
    EXPECT_FALSE(m.getActivityIndicator()->isActive());
    m.setUseActivityIndicator(false, {}, {}, false);
    EXPECT_EQ(m.getActivityIndicator(), nullptr);
}

TEST(Bubble, FollowsItsTargetAndGoesWithIt)
{
    juce::Component parent;
    parent.setBounds(0, 0, 800, 600);
    auto *target = new juce::Component();
    parent.addAndMakeVisible(target);
    target->setBounds(100, 100, 40, 20);
    juce::Component::SafePointer<Message> m(new Message());
    m->setDuration(1500);
    EXPECT_TRUE(m->showContentAt(target));
    EXPECT_FALSE(m->showContentAt(target));
    EXPECT_TRUE(m->isVisible());
    EXPECT_TRUE(m->isTimerRunning());
    // Moving the target moves the bubble.
    const auto before = m->getBounds();
    target->setTopLeftPosition(300, 300);
    EXPECT_EQ(m->getX(), before.getX() + 200);
    // Hovered, it stays; deleting the target deletes the bubble.
    m->mouseEnter(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, {}, {}, {}, {}, {},
                                   m.getComponent(), m.getComponent(), {}, {}, {}, 0, false));
    EXPECT_FALSE(m->isTimerRunning());
    delete target;
    EXPECT_EQ(m.getComponent(), nullptr);

    // A covered target: the bubble follows but stays hidden.
    auto *other = new juce::Component();
    parent.addAndMakeVisible(other);
    juce::Component::SafePointer<Message> hidden(new Message());
    hidden->covered = true;
    hidden->setVisible(false);
    EXPECT_FALSE(hidden->showContentAt(other));
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_EQ(hidden->getTarget(), other);
    // Hiding the target ends the bubble too.
    other->setVisible(false);
    EXPECT_EQ(hidden.getComponent(), nullptr);
    delete other;
}

} // namespace

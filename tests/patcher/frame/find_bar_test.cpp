// The find bar without a display: each user action reaches the find
// master as its message (a stand-in that records what it is sent), nothing
// is sent without a master, setting the text is not typing, and the layout
// of the search field, buttons and labels.
#include "support/frame_fixtures.h"

#include "patcher/frame/FindComponent.h"

#include <functional>

namespace
{

void pump()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
}

struct Bar : ::testing::Test {
    void SetUp() override
    {
        master = kivtest::recorder_new(log);
        parent.setBounds(0, 0, 1200, 100);
        parent.addAndMakeVisible(find);
        find.setBounds(10, 40, 1000, find.getHeight());
    }
    void TearDown() override { object_free(master); }
    // Every action a user can take on the bar, by name.
    std::vector<std::pair<const char *, std::function<void()>>> actions()
    {
        juce::TextEditor &e = find.getSearchField().getEditor();
        return {
            {"finddoneclicked", [this] { find.getDoneButton().triggerClick(); }},
            {"finddoneclicked", [&e] { e.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)); }},
            {"findreturnkeypressed", [&e] { e.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)); }},
            {"findtextchanged", [&e] { e.insertTextAtCaret("osc"); }},
            {"findselectallclicked", [this] { find.getSelectAllButton().triggerClick(); }},
            {"findnextclicked", [this] { find.getNextButton().triggerClick(); }},
            {"findprevclicked", [this] { find.getPrevButton().triggerClick(); }},
        };
    }
    std::vector<std::string> log;
    t_object *master = nullptr;
    juce::Component parent;
    FindComponent find{true};
};

TEST_F(Bar, EachActionReachesTheMasterAsItsMessage)
{
    find.setFindMaster(master);
    for (auto &[message, act] : actions()) {
        log.clear();
        act();
        pump();
        EXPECT_EQ(log, std::vector<std::string>{message}) << message;
    }
    // The labels call the master directly with their left and bottom
    // edges on the screen.
    find.setFindResult1Text("3 of 12");
    find.setFindResult2Text("4 in subpatchers");
    for (FindComponentLabel *l : {&find.getResult1Label(), &find.getResult2Label()}) {
        log.clear();
        l->mouseDown(kivtest::mouse_at(*l, {2, 2}));
        const juce::Rectangle<int> r = l->getScreenBounds();
        const char *name = l == &find.getResult1Label() ? "findresults1clicked" : "findresults2clicked";
        EXPECT_EQ(log, std::vector<std::string>{std::string(name) + " " + std::to_string(r.getX()) + " " +
                                                std::to_string(r.getBottom())});
    }
}

TEST_F(Bar, NothingIsSentWithoutAMaster)
{
    find.setFindMaster(master);
    find.setFindMaster(nullptr);
    for (auto &[message, act] : actions())
        act();
    find.getResult1Label().mouseDown(kivtest::mouse_at(find.getResult1Label(), {1, 1}));
    find.getResult2Label().mouseDown(kivtest::mouse_at(find.getResult2Label(), {1, 1}));
    pump();
    EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(Bar, SettingTheTextIsNotTyping)
{
    find.setFindMaster(master);
    find.setFindText("metro");
    pump();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(find.getFindText(), "metro");
    find.setFindFlags(5);
    EXPECT_EQ(find.getFindFlags(), 5u);
    find.setFindEnablement(false);
    EXPECT_FALSE(find.getNextButton().isEnabled());
    EXPECT_FALSE(find.getPrevButton().isEnabled());
    EXPECT_FALSE(find.getSelectAllButton().isEnabled());
    find.setFindEnablement(true);
    EXPECT_TRUE(find.getSelectAllButton().isEnabled());
}

TEST_F(Bar, LayoutOfFieldButtonsAndLabels)
{
    struct Case {
        int freeSpace, width;
    } cases[] = {{0, 100}, {299, 100}, {300, 100}, {600, 200}, {752, 250}, {753, 250}, {5000, 250}};
    for (const Case &c : cases)
        EXPECT_EQ(FindComponent::searchFieldWidth(c.freeSpace), c.width) << c.freeSpace;

    EXPECT_EQ(find.getHeight(), 26);
    const int w = find.getWidth();
    auto &sel = find.getSelectAllButton();
    auto &prev = find.getPrevButton();
    auto &next = find.getNextButton();
    const int freeSpace = w - sel.getWidth() - next.getWidth() - prev.getWidth() - 13 - 40;
    const int fieldW = FindComponent::searchFieldWidth(freeSpace);
    EXPECT_EQ(find.getSearchField().getBounds(), juce::Rectangle<int>(5, 3, fieldW, 20));
    EXPECT_EQ(sel.getPosition(), juce::Point<int>(fieldW + 10, 3));
    EXPECT_EQ(prev.getX(), fieldW + sel.getWidth() + 15);
    EXPECT_EQ(next.getX(), fieldW + sel.getWidth() + prev.getWidth() + 20);
    EXPECT_EQ(find.getDoneButton().getBounds(), juce::Rectangle<int>(w - 5 - 13, 6, 13, 13));
    // Empty labels are their height plus 6 wide, the second at the right.
    auto &l1 = find.getResult1Label();
    auto &l2 = find.getResult2Label();
    EXPECT_EQ(l2.getBounds(), juce::Rectangle<int>(w - 5 - 26, 2, 26, 20));
    EXPECT_EQ(l1.getRight(), l2.getX());
    find.setFindResult1Text("12 found");
    EXPECT_EQ(l1.getWidth(), l1.getFont().getStringWidth("12 found") + 20 + 6);
    EXPECT_EQ(l1.getRight(), l2.getX());
    // The second label lies over the close button: a click there reaches the
    // button all the same.
    EXPECT_EQ(find.getComponentAt(find.getDoneButton().getBounds().getCentre()), &find.getDoneButton());
    // A hidden "Select All" still takes its place.
    find.setSelectAllVisible(false);
    find.resized();
    EXPECT_FALSE(sel.isVisible());
    EXPECT_EQ(prev.getX(), fieldW + sel.getWidth() + 15);
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::frame_test_main(argc, argv);
}

// The GUI suites' display: a real top-level window maps on the virtual
// screen and what it paints can be read back, and the menu-bar model that
// every window shows is replaced with a notice to its listeners.
#include "support/gui_fixtures.h"
#include "ui/windows/menubar_hook.h"

namespace
{

class Filled : public juce::Component
{
  public:
    void paint(juce::Graphics &g) override { g.fillAll(juce::Colours::red); }
};

class Menus : public juce::MenuBarModel
{
  public:
    juce::StringArray getMenuBarNames() override { return {"File", "Edit"}; }
    juce::PopupMenu getMenuForIndex(int, const juce::String &) override { return {}; }
    void menuItemSelected(int, int) override {}
};

struct Counter : juce::ChangeListener {
    int count = 0;
    void changeListenerCallback(juce::ChangeBroadcaster *) override { ++count; }
};

TEST(Display, WindowMapsAndPaints)
{
    juce::DocumentWindow window("display", juce::Colours::white, juce::DocumentWindow::allButtons, true);
    window.setUsingNativeTitleBar(true);
    window.setContentOwned(new Filled, false);
    window.setBounds(40, 40, 200, 120);
    window.setVisible(true);
    kivtest::pump(300);
    ASSERT_TRUE(window.isOnDesktop());
    EXPECT_TRUE(window.getPeer() != nullptr);
    juce::Image shot = kivtest::save_screenshot(*window.getContentComponent());
    EXPECT_EQ(shot.getPixelAt(10, 10), juce::Colours::red);
    EXPECT_TRUE(kivtest::save_screen());
}

TEST(Display, MenuBarModelChangesAreHeard)
{
    Menus menus;
    Counter heard;
    kiv::menuBarModelChanges().addChangeListener(&heard);
    kiv::setMenuBarModel(&menus);
    kiv::setMenuBarModel(&menus); // the same model again: no notice
    EXPECT_EQ(kiv::menuBarModel(), &menus);
    kiv::setMenuBarModel(nullptr);
    EXPECT_EQ(heard.count, 2);
    kiv::menuBarModelChanges().removeChangeListener(&heard);
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new kivtest::JuceDisplayEnvironment);
    return RUN_ALL_TESTS();
}

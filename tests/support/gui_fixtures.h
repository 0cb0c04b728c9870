// Shared pieces of the suites that open real windows: the toolkit held for
// the whole run with a display that must exist, and pictures of what a test
// checks, saved under build/screenshots/<suite>.<test>.png.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kivtest
{

// A GUI suite needs an X display; without one it fails at once with a clear
// message instead of passing without having shown anything.
class JuceDisplayEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        const char *display = std::getenv("DISPLAY");
        ASSERT_TRUE(display != nullptr && *display != '\0')
            << "this suite opens windows and needs an X display: run it under scripts/with-display.sh";
        juce_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        ASSERT_GT(juce::Desktop::getInstance().getDisplays().displays.size(), 0)
            << "the X display " << display << " could not be opened";
    }
    void TearDown() override { juce_.reset(); }

  private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce_;
};

// Runs the message loop for a while, so that windows map and repaint.
inline void pump(int milliseconds = 100)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// Runs the message loop until the condition holds, or for at most the
// given time (under load the server's events come late): whether it held.
// Suites wait for what they need this way, never for a fixed time.
template <class Condition> bool pump_until(Condition &&holds, int milliseconds = 10000)
{
    const double end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (!holds()) {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        pump(10);
    }
    return true;
}

// The toolkit gives a component the keyboard focus only while its window
// holds the display's input focus, which the server hands over (or takes
// back for another window) in its own time: asks for it until the window
// has it. False when it never came.
inline bool take_input_focus(juce::Component &window)
{
    juce::ComponentPeer *peer = window.getPeer();
    // Twice: focus events the server still has queued (the window's mapping)
    // arrive in the first wait and may move the focus again.
    for (int round = 0; round < 2; round++) {
        for (int i = 0; peer && i < 100 && !peer->isFocused(); i++) {
            window.toFront(true);
            peer->grabFocus();
            pump(10);
        }
        pump(150);
    }
    return peer && peer->isFocused();
}

// How many pixels of the picture within the area stand out from the
// background.
inline int drawn_pixels(const juce::Image &img, juce::Rectangle<int> area, juce::Colour background)
{
    int n = 0;
    area = area.getIntersection(img.getBounds());
    for (int y = area.getY(); y < area.getBottom(); y++)
        for (int x = area.getX(); x < area.getRight(); x++) {
            const juce::Colour c = img.getPixelAt(x, y);
            n += std::abs(c.getRed() - background.getRed()) + std::abs(c.getGreen() - background.getGreen()) +
                     std::abs(c.getBlue() - background.getBlue()) >
                 24;
        }
    return n;
}

inline juce::File screenshot_file(const std::string &suffix = "")
{
#ifdef KIV_SCREENSHOT_DIR
    juce::File dir(KIV_SCREENSHOT_DIR);
#else
    juce::File dir = juce::File::getCurrentWorkingDirectory().getChildFile("screenshots");
#endif
    dir.createDirectory();
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "screenshot";
    for (auto &c : name)
        if (c == '/')
            c = '_';
    return dir.getChildFile(juce::String(name + suffix) + ".png");
}

// Saves a picture of the component as drawn (its own painting and its
// children), named after the running test.
inline juce::Image save_screenshot(juce::Component &c, const std::string &suffix = "")
{
    juce::Image image = c.createComponentSnapshot(c.getLocalBounds(), true);
    juce::File f = screenshot_file(suffix);
    f.deleteFile();
    juce::FileOutputStream out(f);
    juce::PNGImageFormat().writeImageToStream(image, out);
    return image;
}

// Saves a picture of the whole virtual screen (with every window and its
// menu bar) through the X server, for what a component snapshot cannot show.
inline bool save_screen(const std::string &suffix = ".screen")
{
    juce::File f = screenshot_file(suffix);
    juce::String cmd = "import -window root '" + f.getFullPathName() + "' 2>/dev/null";
    return std::system(cmd.toRawUTF8()) == 0 && f.existsAsFile();
}

// The first component of that type at or below `c` (depth first), or null.
template <class T> T *find_in(juce::Component *c)
{
    if (!c)
        return nullptr;
    if (auto *t = dynamic_cast<T *>(c))
        return t;
    for (juce::Component *child : c->getChildren())
        if (T *t = find_in<T>(child))
            return t;
    return nullptr;
}

// The screen centre of the n-th line (separators count) of the pop-up menu
// shown last: the newest window on the desktop that is not a tooltip; a
// point outside every screen when there is none.
inline juce::Point<int> menu_line(int n)
{
    juce::Desktop &d = juce::Desktop::getInstance();
    juce::Component *menu = nullptr;
    for (int i = d.getNumComponents() - 1; i >= 0 && !menu; i--)
        if (juce::Component *c = d.getComponent(i); c && c->isVisible() && !dynamic_cast<juce::TooltipWindow *>(c))
            menu = c;
    std::vector<juce::Component *> lines;
    std::function<void(juce::Component *)> walk = [&](juce::Component *c) {
        for (juce::Component *child : c->getChildren()) {
            if (child->getNumChildComponents() == 0 && child->getHeight() > 0 && child->isVisible())
                lines.push_back(child);
            else
                walk(child);
        }
    };
    if (menu)
        walk(menu);
    std::sort(lines.begin(), lines.end(),
              [](juce::Component *a, juce::Component *b) { return a->getScreenY() < b->getScreenY(); });
    return n < int(lines.size()) ? lines[size_t(n)]->getScreenBounds().getCentre() : juce::Point<int>(-1, -1);
}

} // namespace kivtest

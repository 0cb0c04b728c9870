// The message bar without a display: what setMessage answers and keeps,
// the "Don't show again" key in the simple preferences, the clear button's
// press, drag and release, the check box hiding in a narrow bar, which
// links open, and the bar's painting.
#include "support/frame_fixtures.h"

#include "kiv_dictionary.h"
#include "kiv_smallstores.h"
#include "patcher/frame/MessageBarComponent.h"
#include "ui/dataview/CheckBoxToggleButton.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// Appends each callback to a vector held by reference, so several of these can write to one vector
// and the order of calls across listeners shows in it. The vector has to outlive every listener
// writing to it.
struct Log : MessageBarComponentListener {
    explicit Log(std::vector<std::string> &to, std::string me) : out(to), name(std::move(me)) {}
    void messageBarClicked(MessageBarComponent *) override { out.push_back(name + " clicked"); }
    void messageBarClearButtonClicked(MessageBarComponent *) override { out.push_back(name + " clear"); }
    void messageBarLinkButtonClicked(MessageBarComponent *, juce::Button *) override
    {
        out.push_back(name + " link");
    }
    std::vector<std::string> &out;
    std::string name;
};

TEST(MessageBar, AnswersWhetherThereIsNothingToShow)
{
    // The tests reach the same preferences through this call, so each works with keys of its own;
    // a stored 1 under a shared key would suppress another test's message.
    t_dictionary *prefs = simpleprefs_dictionary();
    ASSERT_TRUE(prefs);
    dictionary_appendlong(prefs, gensym("frametest_hidden"), 1);
    dictionary_appendlong(prefs, gensym("frametest_shown"), 0);
    // The flag nothing is the expected return value, link tells whether the row brings its own
    // link, and checkBox whether one remains afterwards. The key frametest_unset is never stored,
    // so its row shows that a missing key counts like a stored 0.
    struct Case {
        const char *message, *linkText, *key, *label;
        bool nothing, link, checkBox;
        const char *checkText;
    } cases[] = {
        {"", "more", "frametest_shown", "", true, false, false, nullptr},
        {"lost the file", "", nullptr, "", false, false, false, nullptr},
        {"lost the file", "", "frametest_hidden", "", true, false, false, nullptr},
        {"lost the file", "", "frametest_shown", "", false, false, true, "Don't show again"},
        // An earlier check box stays as it was.
        {"lost the file", "", "frametest_unset", "Quiet", false, false, true, "Don't show again"},
        {"lost the file", "details", nullptr, "", false, true, false, nullptr},
    };
    for (const Case &c : cases) {
        MessageBarComponent bar;
        bar.setSize(600, bar.getHeight());
        juce::String label = c.label;
        // A bar that showed a link and a check box before.
        juce::String none;
        // Starting from a bar that already has a link and a check box lets the null checks below
        // prove removal, not merely that nothing was created.
        bar.setMessage("coll", "earlier", "old", "https://example.org/old", gensym("frametest_shown"), none);
        EXPECT_EQ(bar.setMessage("coll", c.message, c.linkText, "", c.key ? gensym(c.key) : nullptr, label),
                  c.nothing)
            << c.message << " / " << (c.key ? c.key : "-");
        EXPECT_EQ(bar.getMessage(), juce::String(c.message));
        // A suppressed message is still kept as the bar's text, but link, check box and key are
        // all dropped. An empty message ends the same way even with the link text "more" and a key
        // stored as 0.
        if (c.nothing) {
            EXPECT_EQ(bar.getLinkButton(), nullptr);
            EXPECT_EQ(bar.getCheckBox(), nullptr);
            EXPECT_EQ(bar.getPreferenceKey(), nullptr);
            continue;
        }
        // A link from the earlier message stays unless a new one comes.
        ASSERT_TRUE(bar.getLinkButton());
        EXPECT_EQ(bar.getLinkButton()->getButtonText(), juce::String(c.link ? "details" : "old"));
        // The check box does not linger as the link does: a row with a null key loses the earlier
        // one.
        EXPECT_EQ(bar.getCheckBox() != nullptr, c.checkBox);
        if (c.checkBox) {
            EXPECT_EQ(bar.getCheckBox()->getButtonText(), juce::String(c.checkText));
        }
    }
    // With no earlier check box the given label is used, unlike the "Quiet" row above, where the
    // existing box kept its text.
    MessageBarComponent fresh;
    juce::String quiet = "Quiet";
    EXPECT_FALSE(fresh.setMessage("", "lost", "", "", gensym("frametest_unset"), quiet));
    ASSERT_TRUE(fresh.getCheckBox());
    EXPECT_EQ(fresh.getCheckBox()->getButtonText(), "Quiet");
}

TEST(MessageBar, TickingTheCheckBoxStoresTheKey)
{
    MessageBarComponent bar;
    bar.setSize(800, bar.getHeight());
    juce::String label;
    ASSERT_FALSE(bar.setMessage("metro", "bad interval", "", "", gensym("frametest_tick"), label));
    ASSERT_TRUE(bar.getCheckBox());
    // The state changes without telling listeners, so the direct buttonClicked call is what writes
    // the key.
    bar.getCheckBox()->setToggleState(true, juce::dontSendNotification);
    bar.buttonClicked(bar.getCheckBox());
    t_atom_long v = 0;
    // A return of 0 means the key was found; v starts at 0, so the 1 can only come from the stored
    // value.
    ASSERT_EQ(dictionary_getlong(simpleprefs_dictionary(), gensym("frametest_tick"), &v), 0);
    EXPECT_EQ(v, 1);
    // Every later message with that key is suppressed.
    MessageBarComponent other;
    EXPECT_TRUE(other.setMessage("metro", "bad interval", "", "", gensym("frametest_tick"), label));
}

TEST(MessageBar, ClearButtonNotifiesOnlyWhenReleasedOverIt)
{
    MessageBarComponent bar;
    bar.setSize(400, 26);
    std::vector<std::string> log;
    Log first(log, "first"), second(log, "second");
    bar.addListener(&first);
    bar.addListener(&second);
    // In a bar 400 by 26, clear lies near the right end, outside is mid-strip, and below shares
    // the button's x but sits 14 pixels under the bar's bottom edge.
    const juce::Point<float> clear(390, 13), outside(200, 13), below(390, 40);

    // Away from the clear button the press alone reports the click; no release is sent.
    bar.mouseDown(kivtest::mouse_at(bar, outside));
    EXPECT_EQ(log, (std::vector<std::string>{"second clicked", "first clicked"})) << "last added first";
    log.clear();

    bar.mouseDown(kivtest::mouse_at(bar, clear));
    EXPECT_TRUE(bar.isClearButtonPressed());
    // Leaving the button while pressed disarms it, so the release reports neither a clear nor a
    // click.
    bar.mouseDrag(kivtest::mouse_at(bar, below));
    EXPECT_FALSE(bar.isClearButtonOver());
    bar.mouseUp(kivtest::mouse_at(bar, below));
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(bar.isClearButtonPressed());

    // Dragging off and back arms the button again. The first listener is removed between press and
    // release, so only the second hears of it.
    bar.mouseDown(kivtest::mouse_at(bar, clear));
    bar.mouseDrag(kivtest::mouse_at(bar, outside));
    bar.mouseDrag(kivtest::mouse_at(bar, clear));
    bar.removeListener(&first);
    bar.mouseUp(kivtest::mouse_at(bar, clear));
    EXPECT_EQ(log, std::vector<std::string>{"second clear"});
    // The listeners are declared after the bar and destroyed before it, so they are removed while
    // they still exist.
    bar.removeListener(&second);
}

TEST(MessageBar, NarrowBarHidesTheCheckBoxAndWidthsFollowTheText)
{
    MessageBarComponent bar;
    juce::String label;
    bar.setSize(900, 26);
    bar.setMessage("", "the message", "", "", gensym("frametest_narrow"), label);
    ASSERT_TRUE(bar.getCheckBox());
    EXPECT_TRUE(bar.getCheckBox()->isVisible());
    // The box must end left of x = 888, leaving the last 12 pixels free.
    EXPECT_LT(bar.getCheckBox()->getRight(), 900 - 12);
    // Too narrow, the bar hides the box but keeps the object, which is why it can still be asked
    // for its visibility.
    bar.setSize(200, 26);
    EXPECT_FALSE(bar.getCheckBox()->isVisible());

    const juce::Font &f = bar.getBarFont();
    EXPECT_EQ(bar.prefixWidth(), f.getStringWidth(":")) << "the colon counts without a prefix";
    // Without a prefix the colon counts in prefixWidth but not here; with "coll" both the prefix
    // and the colon are added.
    EXPECT_EQ(bar.hyperLinkWidth(), f.getStringWidth("the message"));
    bar.setMessage("coll", "the message", "", "", nullptr, label);
    EXPECT_EQ(bar.hyperLinkWidth(),
              f.getStringWidth("the message") + f.getStringWidth("coll") + f.getStringWidth(":"));
    bar.setSize(60, 26);
    // The width is capped at the bar's width less 36, here 24 pixels, however long the text is.
    EXPECT_EQ(bar.hyperLinkWidth(), 60 - 36);
}

TEST(MessageBar, OnlyWebLinksOpen)
{
    struct Case {
        const char *url;
        bool opens;
    } cases[] = {{"https://example.org/help", true}, {"HTTP://example.org", true},
                 {"file:///etc/passwd", false},      {"javascript:alert(1)", false},
                 {"kiv://open/thing", false},        {"", false}};
    // The scheme decides, in either letter case: http and https pass, while other schemes and an
    // empty URL are refused.
    for (const Case &c : cases)
        EXPECT_EQ(KivHyperlinkButton::mayOpen(juce::URL(c.url)), c.opens) << c.url;
    // Without a URL the button's text is the link.
    KivHyperlinkButton b("https://example.org/x", juce::URL());
    EXPECT_EQ(b.getURL().toString(false), "https://example.org/x");
}

// A click hands the link to the desktop's opener as one argument, never to
// a shell: a stand-in opener first on PATH records what it was given.
TEST(MessageBar, AClickedLinkReachesTheOpenerAsOneArgument)
{
    // Makes the button's protected click handler callable, so no mouse event or window is needed.
    struct Clickable : KivHyperlinkButton {
        using KivHyperlinkButton::KivHyperlinkButton;
        void click() { clicked(); }
    };
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("kiv_link_" + std::to_string(getpid()));
    fs::create_directories(root);
    const fs::path log = root / "opened.log";
    // The script logs its argument count, then each argument on its own line. The temporary stream
    // closes at the end of this statement, so the script is complete before it is run.
    std::ofstream(root / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << log.string()
                                     << "'\n";
    fs::permissions(root / "xdg-open", fs::perms::owner_all);
    // Copied into a string because setenv may invalidate the pointer getenv returned.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", root.c_str(), 1);
    const fs::path cwd = fs::current_path();
    fs::current_path(root);
    // A shell would expand the $( ) part or strip the quotes, and the logged argument would then
    // differ from url.
    const std::string url = "https://example.org/$(touch$IFS'marker')";
    Clickable(url, juce::URL()).click();
    std::vector<std::string> lines;
    // The opener runs on its own, so the log is polled for up to 5 seconds (500 times 10 ms). Each
    // round rereads it from the start, so a half-written log is not counted twice.
    for (int i = 0; i < 500 && lines.size() < 2; i++) {
        usleep(10000);
        lines.clear();
        std::ifstream in(log);
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
    }
    // Directory and PATH belong to the whole process, so they are restored before the expectations
    // and for later tests.
    fs::current_path(cwd);
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"1", url}));
    EXPECT_FALSE(fs::exists(root / "marker"));
    std::error_code ec;
    fs::remove_all(root, ec);
}

TEST(MessageBar, PaintsTheStripPrefixAndClearButton)
{
    MessageBarComponent bar;
    juce::String label;
    bar.setSize(400, 26);
    bar.setMessage("coll", "cannot read the file", "", "", nullptr, label);
    juce::Image img = bar.createComponentSnapshot(bar.getLocalBounds());
    EXPECT_GE(img.getPixelAt(200, 0).getRed(), 253) << "the strip's yellow";
    EXPECT_EQ(img.getPixelAt(200, 25), juce::Colour(182, 186, 192)) << "the bottom line";
    // The point works out to (387, 8): 13 pixels in from the right edge and 5 above the middle
    // line at y = 13.
    EXPECT_EQ(img.getPixelAt(400 - 13 - 6 + 6, 13 - 6 + 1).getRed(), juce::Colours::grey.getRed())
        << "clear button";
    // Each pixel under 0.4 brightness adds one. The yellow strip and the grey bottom line are both
    // lighter than that, so the count comes from the drawn prefix.
    int dark = 0;
    for (int x = 10; x < 10 + bar.prefixWidth(); x++)
        for (int y = 0; y < 26; y++)
            dark += img.getPixelAt(x, y).getPerceivedBrightness() < 0.4f;
    EXPECT_GT(dark, 20) << "the prefix is drawn";
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::frame_test_main(argc, argv);
}

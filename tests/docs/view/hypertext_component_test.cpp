// The hypertext: how appended pieces join, which link a click reports, its
// tooltips, how it wraps inside a viewport, and what it paints.
#include "docs/view/HypertextComponent.h"
#include "docs/view/MarkupComponent.h"
#include "support/graphics_fixtures.h"

#include "kiv_class.h"
#include "kiv_symbols.h"

#include <string>
#include <vector>

namespace
{

// Registered during static initialisation, so the environment is in place before the first test
// runs. googletest takes ownership of the pointer.
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::JuceGraphicsEnvironment);

const juce::Font k_font(juce::Font::getDefaultSansSerifFontName(), 14.0f, juce::Font::plain);

// Builds a left-button event with one click and no drag, whose press position and current position
// are both `p`. The same event therefore serves as press, release or move: which one it is depends
// only on the handler the test calls.
juce::MouseEvent mouse(juce::Component &c, juce::Point<float> p)
{
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p,
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                            juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &c, &c, now, p, now, 1, false);
}

// The middle of the glyph that shows character `index`, in component
// coordinates (borders 0).
juce::Point<float> glyph_point(const HypertextComponent &h, int index)
{
    // Reads the layout the component holds now, so text has to be appended and laid out before
    // this is called.
    const juce::TextLayout &l = h.getTextLayout();
    for (int i = 0; i < l.getNumLines(); ++i) {
        const juce::TextLayout::Line &line = l.getLine(i);
        for (const juce::TextLayout::Run *run : line.runs) {
            // Glyphs and characters need not match one to one, so the component's own mapping says
            // which character index each glyph of the run stands for.
            const juce::Array<int> chars = HypertextComponent::glyphCharacters(*run, h.getText().getText());
            for (int g = 0; g < run->glyphs.size(); ++g)
                if (chars[g] == index) {
                    // Glyph anchors count from the line, so the line's own start is added. With a
                    // line starting at x 0 and spanning y 0 to 16, a glyph at anchor 10 with width
                    // 8 gives the point (14, 8).
                    const auto &glyph = run->glyphs.getReference(g);
                    return {line.getLineBoundsX().getStart() + glyph.anchor.x + glyph.width / 2,
                            (line.getLineBoundsY().getStart() + line.getLineBoundsY().getEnd()) / 2};
                }
        }
    }
    // A non-fatal failure: the caller goes on with the origin as its point, so later expectations
    // may fail as a consequence of this one.
    ADD_FAILURE() << "no glyph for character " << index;
    return {};
}

struct Recorder : HypertextComponent::Listener {
    std::vector<std::string> urls;
    // Copies the text, so the record does not depend on the caller's string after the call. The
    // order of `urls` is the order of the reported clicks.
    void linkClicked(HypertextComponent *, juce::String &url) override { urls.push_back(url.toStdString()); }
};

// White space at the head of a piece counts only in the middle of a line: it is kept after "word",
// where it also replaces the separating space, but dropped at the start of the text and after a
// "\r". An empty piece still brings its separating space, hence "word ".
TEST(Hypertext, PiecesJoinWithOneSpaceExceptBeforePunctuationAndWhiteSpace)
{
    struct Case {
        std::vector<const char *> pieces;
        const char *text;
    } cases[] = {
        {{"one", "two"}, "one two"},
        {{"word", ", then"}, "word, then"},
        {{"call", ")"}, "call)"},
        {{"a", "=b"}, "a=b"},
        {{"word", "  two"}, "word  two"},
        {{"  first"}, "first"},
        {{"line\r", "  next"}, "line\rnext"},
        {{"word", ""}, "word "},
    };
    // Each case gets a fresh component, because the joining depends on the last character already
    // appended.
    for (const Case &c : cases) {
        HypertextComponent h;
        for (const char *p : c.pieces)
            h.appendText(p, k_font, juce::Colours::black);
        EXPECT_EQ(h.getText().getText().toStdString(), c.text) << c.text;
    }
}

TEST(Hypertext, TheSeparatingSpaceTakesTheSecondWordsFontAndColour)
{
    HypertextComponent h;
    h.appendText("one", k_font, juce::Colours::black);
    h.appendText("two", k_font.boldened(), juce::Colours::red);
    const juce::AttributedString &t = h.getText();
    EXPECT_EQ(t.getText(), "one two");
    // In "one two" the space is character 3, between "one" at 0 to 2 and "two" at 4 to 6. Counting
    // the ranges that cover it also catches overlapping attributes, or a space left without one.
    int found = 0;
    for (int i = 0; i < t.getNumAttributes(); ++i)
        if (t.getAttribute(i).range.contains(3)) {
            ++found;
            EXPECT_EQ(t.getAttribute(i).colour, juce::Colours::red);
            EXPECT_TRUE(t.getAttribute(i).font.isBold());
        }
    EXPECT_EQ(found, 1);
}

TEST(Hypertext, AnEmptyPieceKeepsTheLastCharacter)
{
    HypertextComponent h;
    h.appendText("word", k_font, juce::Colours::black);
    h.appendText("", k_font, juce::Colours::black);
    // The last character is still "d", not the space: the next word gets
    // its own separating space.
    h.appendText("next", k_font, juce::Colours::black);
    // The empty piece turns "word" into "word ", and "next" then adds a second space, because the
    // remembered last character is not the space. Hence two spaces, not one.
    EXPECT_EQ(h.getText().getText(), "word  next");
}

TEST(Hypertext, TwoLinksWithTheSameTextReportTheirOwnUrl)
{
    HypertextComponent h;
    // The width is set before the layout is made. At 400 the text stays on one line, which leaves
    // x 300 free of text for the miss further down.
    h.setSize(400, 40);
    h.appendLink("same", "first", "", k_font, juce::Colours::blue);
    h.appendText("and", k_font, juce::Colours::black);
    h.appendLink("same", "second", "", k_font, juce::Colours::blue);
    h.appendLink("same", "third", "", k_font, juce::Colours::blue); // same run as the second
    h.relayout();
    // Fatal on a mismatch, since the following lines index into the links.
    ASSERT_EQ(h.getNumLinks(), 3);
    // The text is "same and same same". `end` is one past the last character: the links cover 0 to
    // 4, 9 to 13 and 14 to 18, and the spaces between belong to none of them.
    EXPECT_EQ(h.getLink(0).start, 0);
    EXPECT_EQ(h.getLink(0).end, 4);
    EXPECT_EQ(h.getLink(1).start, 9);
    EXPECT_EQ(h.getLink(1).end, 13);

    Recorder r;
    h.addLinkListener(&r);
    h.addLinkListener(&r); // held once
    // A null listener has to be ignored, as the clicks below are sent to whatever was registered.
    h.addLinkListener(nullptr);
    // One character inside each link: 1, 10 and 16. The last two lie in the same run, so a lookup
    // by run or by link text could not tell them apart.
    for (int index : {1, 10, 16}) {
        auto e = mouse(h, glyph_point(h, index));
        h.mouseDown(e);
        h.mouseUp(e);
    }
    // Also shows that the double registration had no effect, because otherwise each url would
    // appear twice.
    EXPECT_EQ(r.urls, (std::vector<std::string>{"first", "second", "third"}));

    // Press on one link, release on another: nothing.
    h.mouseDown(mouse(h, glyph_point(h, 1)));
    h.mouseUp(mouse(h, glyph_point(h, 10)));
    // Off any link: nothing.
    h.mouseDown(mouse(h, glyph_point(h, 6)));
    h.mouseUp(mouse(h, glyph_point(h, 6)));
    // Still the three clicks from the loop: a click counts only when press and release hit the
    // same link.
    EXPECT_EQ(r.urls.size(), 3u);

    HypertextComponent::Link found;
    // On a hit the link is copied into `found`, which is how the url can be checked without a
    // click.
    EXPECT_TRUE(h.isMouseOverLink(mouse(h, glyph_point(h, 10)), found));
    EXPECT_EQ(found.url, "second");
    EXPECT_FALSE(h.isMouseOverLink(mouse(h, {300, 20}), found));
    // `r` is declared after `h` and so is destroyed first. Unregistering it here keeps the
    // component from holding a pointer to a dead listener.
    h.removeLinkListener(&r);
}

TEST(Hypertext, ATooltipOnlyForALinkWithATitle)
{
    HypertextComponent h;
    h.setSize(400, 40);
    h.appendLink("titled", "a", "the title", k_font, juce::Colours::blue);
    h.appendLink("bare", "b", "", k_font, juce::Colours::blue);
    h.relayout();
    h.mouseMove(mouse(h, glyph_point(h, 1)));
    EXPECT_EQ(h.getTooltip(), "the title");
    // In "titled bare" the second link covers characters 7 to 11, so index 9 is inside it. Having
    // no title, it must also clear the tooltip left by the first link.
    h.mouseMove(mouse(h, glyph_point(h, 9)));
    EXPECT_EQ(h.getTooltip(), "");
    // Back over the titled link first, so that the next move starts from a set tooltip and really
    // tests that leaving the text clears it.
    h.mouseMove(mouse(h, glyph_point(h, 1)));
    h.mouseMove(mouse(h, {390, 35}));
    EXPECT_EQ(h.getTooltip(), "");
}

TEST(Hypertext, InATooShortViewportTheTextWrapsBesideTheScrollBar)
{
    juce::Viewport v;
    v.setSize(200, 40);
    HypertextComponent h(&v);
    // False means the viewport does not own `h`, which lives on the stack.
    v.setViewedComponent(&h, false);
    // The borders count on both sides: 3 takes 6 off the width available to the text, and 4 adds 8
    // to the height. These are the 6 and the 8 in the expectations below.
    h.setBorder(3, 4);
    for (int i = 0; i < 60; ++i)
        h.appendText("word", k_font, juce::Colours::black);
    h.relayout();
    const int bar = v.getScrollBarThickness();
    // Sixty words cannot fit into a height of 40, so a vertical scroll bar is needed and the
    // component gives up that much width. The text then wraps within what is left after the
    // borders.
    EXPECT_EQ(h.getWidth(), 200 - bar);
    EXPECT_LE(h.getTextLayout().getWidth(), float(200 - bar - 6));
    // The sum is truncated to whole pixels: a layout 160.6 high gives 168.
    EXPECT_EQ(h.getHeight(), int(8 + h.getTextLayout().getHeight()));
    EXPECT_GT(h.getHeight(), 40);

    // A short text takes the viewport's whole width and its own height.
    h.clear();
    h.appendText("short", k_font, juce::Colours::black);
    h.relayout();
    EXPECT_EQ(h.getWidth(), 200);
    EXPECT_EQ(h.getHeight(), int(8 + h.getTextLayout().getHeight()));
    // Detaches `h` while both objects are alive, as `h` is destroyed before the viewport.
    v.setViewedComponent(nullptr, false);
}

TEST(Hypertext, JustificationMovesTheLinesAtOnce)
{
    HypertextComponent h;
    h.setSize(300, 30);
    h.appendText("short\r", k_font, juce::Colours::black);
    h.appendText("a much longer second line", k_font, juce::Colours::black);
    h.relayout();
    // Fetches the line from the current layout on each call, so the checks after
    // `setJustification` see the new positions without a `relayout` in between.
    auto line = [&h](int i) { return h.getTextLayout().getLine(i).getLineBoundsX(); };
    ASSERT_EQ(h.getTextLayout().getNumLines(), 2);
    EXPECT_NEAR(line(0).getStart(), line(1).getStart(), 1.0f);
    h.setJustification(juce::Justification::right);
    EXPECT_NEAR(line(0).getEnd(), line(1).getEnd(), 1.0f);
    // Right-justified lines share their ends, so the shorter first line has to start clearly
    // further right than the long one.
    EXPECT_GT(line(0).getStart(), line(1).getStart() + 20);
}

TEST(Hypertext, PaintsALinkInItsColour)
{
    HypertextComponent h;
    h.setSize(200, 40);
    // Large and bold, so that many pixels are fully covered. Only those have the exact link
    // colour, as antialiased edges are blended.
    const juce::Font big(juce::Font::getDefaultSansSerifFontName(), 30.0f, juce::Font::bold);
    h.appendLink("MMMM", "u", "", big, juce::Colour(0xff00c000));
    h.relayout();
    // The image starts out fully transparent, which is what lets the alpha check at the end detect
    // stray painting.
    juce::Image img(juce::Image::ARGB, 200, 40, true);
    {
        // The graphics context ends with this block, before the pixels are read.
        juce::Graphics g(img);
        h.paintEntireComponent(g, false);
    }
    int green = 0;
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 40; ++y)
            if (img.getPixelAt(x, y) == juce::Colour(0xff00c000))
                ++green;
    EXPECT_GT(green, 20);
    const auto p = glyph_point(h, 0);
    EXPECT_EQ(img.getPixelAt(150, int(p.y)).getAlpha(), 0) << "nothing right of the text";
}

// An owner that records the actions a markup view sends it.
struct t_owner {
    // Has to stay the first member: the object is allocated as a `t_owner`, handed to the view as
    // a `t_object` and received again as a `t_owner`.
    t_object ob;
    // Not owned. It points to a string of the test and must be set before a click can arrive.
    std::string *last;
};

void owner_action(t_owner *x, const char *url)
{
    *x->last = url;
}

TEST(MarkupView, ALinkClickReachesTheOwnerAsAction)
{
    // The static initialiser makes and registers the class only once, however often the test body
    // runs.
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("markupowner", nullptr, nullptr, sizeof(t_owner), nullptr, 0);
        // The url arrives in `owner_action` as a plain C string rather than as atoms.
        class_addmethod(k, reinterpret_cast<method>(reinterpret_cast<void (*)()>(owner_action)), "action",
                        A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *owner = static_cast<t_owner *>(object_alloc(c));
    std::string last;
    owner->last = &last;
    for (bool withViewport : {false, true}) {
        // Emptied for each pass, so the second one cannot succeed on the text left by the first.
        last.clear();
        MarkupComponent m(&owner->ob, withViewport);
        m.setBounds(0, 0, 300, 60);
        m.setBorderSize(5);
        HypertextComponent *h = m.getLayout();
        h->appendLink("go", "open here", "", k_font, juce::Colours::blue);
        h->relayout();
        // `glyph_point` assumes no border, so the view's border of 5 is added in both directions.
        auto p = glyph_point(*h, 0) + juce::Point<float>(5, 5);
        h->mouseDown(mouse(*h, p));
        h->mouseUp(mouse(*h, p));
        EXPECT_EQ(last, "open here") << withViewport;
    }
    // Freed only after the loop, since the view of each pass holds a pointer to the owner and is
    // destroyed at the end of that pass.
    object_free(owner);
}

} // namespace

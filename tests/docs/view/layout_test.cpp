// The markup layout: which pieces and links a markup text becomes, in which
// fonts and colours, and what it does with markup that is not well-formed.
#include "docs/view/MarkupComponent.h"
#include "docs/view/layout.h"
#include "support/graphics_fixtures.h"

#include "kiv_hashtab.h"
#include "kiv_symbols.h"

#include <string>

namespace
{

const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::JuceGraphicsEnvironment);

// Components run from 0 to 1 in the order red, green, blue, alpha, so the link colour is an opaque
// blue.
const t_jrgba k_black{0, 0, 0, 1}, k_link{0, 0, 1, 1};

// One rendering: a layout over a markup view without an owner.
struct Rendering {
    // The destructor body frees the layout before the members go, so the view outlives the object
    // that was given a pointer to it.
    MarkupComponent view{nullptr, false};
    t_object *layout = nullptr;
    // What "parse" returned: 1 for well-formed markup, 0 when it stopped early.
    t_atom_long ok = 0;

    // Runs a whole parse. The target view, the initial font and the link style are set before
    // "parse", which then fills the view's hypertext. `elements` may stay null when the markup
    // uses only built-in tags.
    explicit Rendering(const char *text, t_hashtab *elements = nullptr)
    {
        char *markup = const_cast<char *>(text);
        // The class has to exist before an object can be made from its name. This runs for every
        // rendering, so repeated calls must do no harm.
        layout_initclass();
        layout = static_cast<t_object *>(object_new(gensym("nobox"), gensym("layout")));
        view.setSize(400, 200);
        // Writable copies, because the constants cannot be passed as plain pointers.
        t_jrgba black = k_black, link = k_link;
        object_method(layout, gensym("setcomponent"), &view);
        // The arguments go through an untyped call, so integers are widened to `t_atom_long`
        // explicitly; a plain int could have the wrong size.
        object_method(layout, gensym("setinitialfont"), gensym("DejaVu Sans"), t_atom_long(12), &black);
        // With 0 and 1 here, links come out not bold but underlined, which the anchor test relies
        // on.
        object_method(layout, gensym("setlinkstyle"), t_atom_long(0), t_atom_long(1), &link);
        object_method(layout, gensym("initparsing"), markup, elements);
        // The result comes back as a pointer and is turned into the integer it carries.
        ok = reinterpret_cast<t_atom_long>(object_method(layout, gensym("parse")));
    }
    ~Rendering() { object_free(layout); }

    HypertextComponent &h() { return *view.getLayout(); }
    std::string text() { return h().getText().getText().toStdString(); }
    // The attribute over character `at`.
    const juce::AttributedString::Attribute &at(int i)
    {
        const juce::AttributedString &t = h().getText();
        for (int a = 0; a < t.getNumAttributes(); ++a)
            if (t.getAttribute(a).range.contains(i))
                return t.getAttribute(a);
        // Reports the missing attribute and falls back to the first one, so that a reference can
        // still be returned and the test goes on.
        ADD_FAILURE() << "no attribute at " << i;
        return t.getAttribute(0);
    }
};

TEST(MarkupLayout, PlainTextIsOnePieceInTheInitialFont)
{
    Rendering r("plain  \t words here");
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(r.text(), "plain words here");
    // A run of spaces and tabs shrinks to one space without splitting the text into several
    // pieces.
    EXPECT_EQ(r.h().getText().getNumAttributes(), 1);
    // The size given to the layout is in points, so the comparison uses points and not the font's
    // pixel height.
    EXPECT_NEAR(r.at(0).font.getHeightInPoints(), 12.0f, 0.01f);
    EXPECT_EQ(r.at(0).colour, juce::Colours::black);
    EXPECT_EQ(r.h().getNumLinks(), 0);
}

TEST(MarkupLayout, CapitalBoldTagsMakeOnlyTheirContentBold)
{
    Rendering r("before <B>strong</B> after");
    EXPECT_EQ(r.text(), "before strong after");
    EXPECT_FALSE(r.at(0).font.isBold());
    // "strong" covers characters 7 to 12, so 8 lies inside it, while 0 and 16 lie in the plain
    // words around it. The upper-case tag must work like a lower-case one.
    EXPECT_TRUE(r.at(8).font.isBold());
    EXPECT_FALSE(r.at(16).font.isBold());
}

TEST(MarkupLayout, FontElementsRestoreTheOuterFaceSizeAndColour)
{
    Rendering r("a <font size=\"24\" face=\"DejaVu Serif\">b <font color=\"#FF0000\">c</font> d</font> e");
    EXPECT_EQ(r.text(), "a b c d e");
    // In "a b c d e" the letters sit at the even indices, so 2, 4, 6 and 8 stand for b, c, d and
    // e.
    EXPECT_NEAR(r.at(2).font.getHeightInPoints(), 24.0f, 0.01f);
    EXPECT_EQ(r.at(2).font.getTypefaceName(), "DejaVu Serif");
    // Only a colour: the face and size of the tags below it.
    EXPECT_NEAR(r.at(4).font.getHeightInPoints(), 24.0f, 0.01f);
    EXPECT_EQ(r.at(4).font.getTypefaceName(), "DejaVu Serif");
    EXPECT_EQ(r.at(4).colour, juce::Colours::red);
    // Closing the inner element takes back only its colour: d is black again but still 24 points
    // high, as the outer element is open until after it.
    EXPECT_EQ(r.at(6).colour, juce::Colours::black);
    EXPECT_NEAR(r.at(6).font.getHeightInPoints(), 24.0f, 0.01f);
    EXPECT_NEAR(r.at(8).font.getHeightInPoints(), 12.0f, 0.01f);
    EXPECT_EQ(r.at(8).font.getTypefaceName(), "DejaVu Sans");
}

TEST(MarkupLayout, FontSizesThatAreNotGiven)
{
    // -1 counts as not given; no leading digits gives 0 (the toolkit's
    // smallest height).
    Rendering a("<font size=\"-1\">x</font>");
    EXPECT_NEAR(a.at(0).font.getHeightInPoints(), 12.0f, 0.01f);
    Rendering b("<font size=\"big\">x</font>");
    EXPECT_LT(b.at(0).font.getHeightInPoints(), 1.0f);
}

TEST(MarkupLayout, AnchorsBecomeLinksInTheLinkStyle)
{
    Rendering r("see <a HREF=\"two words\"><b>this</b></a> or <a title=\"tip\">that</a>");
    // An anchor without an href is still a link, with an empty url.
    ASSERT_EQ(r.h().getNumLinks(), 2);
    EXPECT_EQ(r.h().getLink(0).url, "two words");
    EXPECT_EQ(r.h().getLink(0).title, "");
    EXPECT_EQ(r.h().getLink(0).text, "this");
    EXPECT_EQ(r.h().getLink(1).url, "");
    EXPECT_EQ(r.h().getLink(1).title, "tip");
    // The start is taken from the link, so the style checks do not depend on how the words before
    // it were joined.
    const int start = r.h().getLink(0).start;
    EXPECT_EQ(r.text().substr(size_t(start), 4), "this");
    // The link style, not the bold inside it.
    EXPECT_FALSE(r.at(start).font.isBold());
    EXPECT_TRUE(r.at(start).font.isUnderlined());
    EXPECT_EQ(r.at(start).colour, juce::Colours::blue);
}

TEST(MarkupLayout, LinkTagsMakeAMessageOfTheirAttributes)
{
    Rendering r("<link type=\"refpage\" name=\"metro\">metro</link> and <link name=\"two words\">x</link>");
    ASSERT_EQ(r.h().getNumLinks(), 2);
    // Every attribute adds its name, its value and a space, in the order of the markup, which
    // explains the trailing space. A value containing a space is quoted so that it stays one word,
    // as in the second link.
    EXPECT_EQ(r.h().getLink(0).url, "link type refpage name metro ");
    EXPECT_EQ(r.h().getLink(1).url, "link name \"two words\" ");
}

TEST(MarkupLayout, RunTimeElements)
{
    t_hashtab *table = hashtab_new(0);
    // Alpha 0 stands for no colour of its own, so "o" ends up in the link colour, whereas "em"
    // brings its own green.
    t_jrgba none{0, 0, 0, 0};
    // The text inside the element replaces "%s", so "cycle" becomes "object cycle". The first two
    // flags make this element a link and bold; in "em" below, the third one makes the text italic.
    t_element *o = element_new(gensym("o"), gensym("object %s"), 1, 1, 0, 0, none);
    t_element *em = element_new(gensym("em"), gensym("%s"), 0, 0, 1, 0, t_jrgba{0, 0.5, 0, 1});
    hashtab_store(table, gensym("o"), reinterpret_cast<t_object *>(o));
    hashtab_store(table, gensym("em"), reinterpret_cast<t_object *>(em));
    {
        // The rendering has its own block, so it is gone before the elements and the table it uses
        // are released.
        Rendering r("use <o>cycle</o> here <em>green  </em>.", table);
        EXPECT_EQ(r.ok, 1);
        ASSERT_EQ(r.h().getNumLinks(), 1);
        EXPECT_EQ(r.h().getLink(0).url, "object cycle");
        const int start = r.h().getLink(0).start;
        // The normal font with the element's styles, the link colour.
        EXPECT_TRUE(r.at(start).font.isBold());
        EXPECT_FALSE(r.at(start).font.isUnderlined());
        EXPECT_EQ(r.at(start).colour, juce::Colours::blue);
        // The spaces before the closing tag vanish, and the full stop joins without one. "green"
        // therefore covers 15 to 19, and index 16 below is inside it.
        EXPECT_EQ(r.text(), "use cycle here green.");
        EXPECT_TRUE(r.at(16).font.isItalic());
        EXPECT_EQ(r.at(16).colour, juce::Colour::fromFloatRGBA(0, 0.5f, 0, 1));
        EXPECT_FALSE(r.at(0).font.isItalic());
    }
    sysmem_freeptr(o);
    sysmem_freeptr(em);
    hashtab_chuck(table); // the records are not objects
}

TEST(MarkupLayout, ABreakStartsALineWithoutASpace)
{
    Rendering r("one<br/>two");
    EXPECT_EQ(r.text(), "one\rtwo");
}

TEST(MarkupLayout, MarkupThatIsNotWellFormedStopsWithWhatCameBefore)
{
    struct Case {
        const char *markup;
        t_atom_long ok;
    } cases[] = {
        {"fish &amp; chips &#60;", 1}, {"fish & chips", 0},       {"a < b", 0}, {"<b>unclosed", 0},
        {"<b>crossed<i></b></i>", 0},  {"\xff\xfe bad bytes", 0},
    };
    // References to characters such as "&amp;" are accepted, whereas a bare "&" or "<", a missing
    // or crossed end tag and invalid bytes all give 0.
    for (const Case &c : cases) {
        Rendering r(c.markup);
        EXPECT_EQ(r.ok, c.ok) << c.markup;
    }
    Rendering r("kept <b>then & broken");
    EXPECT_EQ(r.ok, 0);
    // The text before the tag stays, with its space. The piece in which the error occurs is
    // dropped as a whole, including the "then" ahead of the "&".
    EXPECT_EQ(r.text(), "kept ");
}

TEST(MarkupLayout, DeepNestingAndHugeAttributesAreBounded)
{
    // Ten thousand open elements at once: the nesting may neither fail the parse nor lose the text
    // at its centre.
    std::string deep;
    for (int i = 0; i < 10000; ++i)
        deep += "<font size=\"13\">";
    deep += "x";
    for (int i = 0; i < 10000; ++i)
        deep += "</font>";
    Rendering a(deep.c_str());
    EXPECT_EQ(a.ok, 1);
    EXPECT_EQ(a.text(), "x");

    std::string huge = "<a href=\"" + std::string(100000, 'u') + "\">" + std::string(5000, 'v') + "</a>";
    Rendering b(huge.c_str());
    EXPECT_EQ(b.ok, 1);
    ASSERT_EQ(b.h().getNumLinks(), 1);
    // Over-long values are cut, not refused: 100000 and 5000 characters both end at 2047, and the
    // parse still reports success.
    EXPECT_EQ(b.h().getLink(0).url.length(), 2047);
    EXPECT_EQ(b.h().getLink(0).text.length(), 2047);
}

TEST(MarkupLayout, ColourStrings)
{
    // The "#" is optional. The pair 80 is 128, which gives 128 / 255, about 0.502. Text that is
    // not six hex digits, such as "red" or "#FF80", gives opaque black.
    struct Case {
        const char *text;
        t_jrgba colour;
    } cases[] = {
        {"#FF8000", {1, 128 / 255.0, 0, 1}},
        {"ff8000", {1, 128 / 255.0, 0, 1}},
        {"red", {0, 0, 0, 1}},
        {"#FF80", {0, 0, 0, 1}},
    };
    for (const Case &c : cases) {
        // Starts with alpha 0, so the last check shows that alpha is written even for text that is
        // not a colour.
        t_jrgba out{};
        layout_hexcolorstring2jrgba(c.text, &out);
        EXPECT_DOUBLE_EQ(out.red, c.colour.red) << c.text;
        EXPECT_DOUBLE_EQ(out.green, c.colour.green) << c.text;
        EXPECT_DOUBLE_EQ(out.blue, c.colour.blue) << c.text;
        EXPECT_DOUBLE_EQ(out.alpha, 1.0) << c.text;
    }
}

} // namespace

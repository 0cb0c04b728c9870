// The look and feel's drawings, painted into images: the disclosure
// triangle's direction, the bar background, a row's fill, its icons and
// texts, and a section header. Text needs the toolkit's desktop, which
// connects to an X server, so the suite runs under its own display.
#include "ui/windows/KivLookAndFeel.h"

#include "support/windows_fixtures.h"

#include <gtest/gtest.h>

namespace
{

juce::Image blank(int w, int h)
{
    juce::Image img(juce::Image::ARGB, w, h, true);
    // The temporary Graphics is gone at the end of the statement, so the fill is complete before
    // the image is returned.
    juce::Graphics(img).fillAll(juce::Colours::white);
    return img;
}

// Each channel may differ by up to 39 of 255, which allows for softened edges: a grey of 39 still
// passes as black, 40 does not. Alpha is not compared.
bool is(juce::Colour c, juce::Colour want)
{
    return std::abs(c.getRed() - want.getRed()) < 40 && std::abs(c.getGreen() - want.getGreen()) < 40 &&
           std::abs(c.getBlue() - want.getBlue()) < 40;
}

int ink(const juce::Image &img, juce::Rectangle<int> area)
{
    return kivtest::dark_pixels(img, area);
}

TEST(KivLookAndFeel, TheDisclosureTrianglePointsDownWhenOpenAndRightWhenClosed)
{
    juce::Image open = blank(20, 20), closed = blank(20, 20);
    {
        // The inner block ends the drawing context before any pixel is read; the other drawings
        // here do the same.
        juce::Graphics g(open);
        KivLookAndFeel::drawDisclosureTriangle(g, juce::Colours::black, 20, true);
    }
    {
        juce::Graphics g(closed);
        KivLookAndFeel::drawDisclosureTriangle(g, juce::Colours::black, 20, false);
    }
    // Open: wide at the top, a point at the bottom; closed: tall at the
    // left, a point at the right.
    EXPECT_TRUE(is(open.getPixelAt(6, 8), juce::Colours::black));
    EXPECT_TRUE(is(open.getPixelAt(13, 8), juce::Colours::black));
    EXPECT_TRUE(is(open.getPixelAt(10, 13), juce::Colours::black));
    // Only the narrowing toward the point leaves this spot white: it lies below the wide edge and
    // left of the tip, where a square would have been black.
    EXPECT_TRUE(is(open.getPixelAt(4, 13), juce::Colours::white));
    EXPECT_TRUE(is(closed.getPixelAt(8, 6), juce::Colours::black));
    EXPECT_TRUE(is(closed.getPixelAt(8, 13), juce::Colours::black));
    EXPECT_TRUE(is(closed.getPixelAt(13, 4), juce::Colours::white));
    juce::Image none = blank(4, 4);
    juce::Graphics g(none);
    KivLookAndFeel::drawDisclosureTriangle(g, juce::Colours::black, 0, true);
    // A size of 0 must leave the image untouched.
    EXPECT_EQ(ink(none, {0, 0, 4, 4}), 0);
}

TEST(KivLookAndFeel, RowsAreFilledWithTheCurrentColourAndShowTheirIconsAndTexts)
{
    juce::Image icon(juce::Image::ARGB, 12, 12, true);
    juce::Graphics(icon).fillAll(juce::Colours::red);
    juce::Image second(juce::Image::ARGB, 12, 12, true);
    juce::Graphics(second).fillAll(juce::Colours::blue);
    const juce::Font font(13.0f);

    juce::Image one = blank(300, 20);
    {
        juce::Graphics g(one);
        // The row's fill is whatever colour the context holds at the call, so it has to be set
        // before paintRowItem.
        g.setColour(juce::Colours::lightyellow);
        KivLookAndFeel::paintRowItem(g, 300, 20, false, false, font, icon, nullptr, "Name", "detail", true);
    }
    EXPECT_TRUE(is(one.getPixelAt(2, 2), juce::Colours::lightyellow));
    EXPECT_TRUE(is(one.getPixelAt(20, 6), juce::Colours::red));
    // The name starts at 36 without a second icon.
    EXPECT_EQ(ink(one, {30, 0, 6, 20}), 0);
    EXPECT_GT(ink(one, {36, 0, 40, 20}), 10);
    EXPECT_GT(ink(one, {90, 0, 100, 20}), 10); // " - detail"

    juce::Image two = blank(300, 20);
    {
        juce::Graphics g(two);
        g.setColour(juce::Colours::white);
        KivLookAndFeel::paintRowItem(g, 300, 20, true, true, font, icon, &second, "Name", "", false);
    }
    // The second icon takes the place where the name began in the first row, so the name is looked
    // for from 54 on, 18 pixels further right.
    EXPECT_TRUE(is(two.getPixelAt(38, 6), juce::Colours::blue));
    EXPECT_GT(ink(two, {54, 0, 40, 20}), 10);
    // The empty detail must not leave even its separator behind; everything from 130 to the right
    // edge stays blank.
    EXPECT_EQ(ink(two, {130, 0, 170, 20}), 0); // no second text
    juce::Image both = blank(300, 40);
    {
        juce::Graphics g(both);
        g.drawImageAt(one, 0, 0);
        g.drawImageAt(two, 0, 20);
    }
    kivtest::save_image(both);

    // Too narrow for the second text: nothing past the edge, no crash.
    juce::Image narrow = blank(60, 20);
    juce::Graphics g(narrow);
    g.setColour(juce::Colours::white);
    // The empty braces pass a null image, so this row has no icon either. With the name starting
    // at 36, only 24 of the 60 pixels are left for both texts.
    KivLookAndFeel::paintRowItem(g, 60, 20, false, false, font, {}, nullptr, "A rather long name", "more", true);
}

TEST(KivLookAndFeel, BarsAndSectionHeaders)
{
    juce::Image active = blank(100, 24), inactive = blank(100, 24);
    {
        juce::Graphics g(active);
        KivLookAndFeel::paintBarBackground(g, 100, 24, true);
    }
    {
        juce::Graphics g(inactive);
        KivLookAndFeel::paintBarBackground(g, 100, 24, false);
    }
    EXPECT_NE(active.getPixelAt(50, 5), juce::Colours::white);
    // The same point is compared in both bars: the active one has to be the darker.
    EXPECT_LT(active.getPixelAt(50, 5).getBrightness(), inactive.getPixelAt(50, 5).getBrightness());

    juce::Image header = blank(300, 22);
    {
        juce::Graphics g(header);
        KivLookAndFeel::paintSectionHeader(g, 300, 22, false, "Recent", true, juce::Font(13.0f), "Show More",
                                           true);
    }
    // The header is checked in three strips: 0 to 17 for the triangle, 18 to 77 for the title and
    // 200 to 299 for the text at the right.
    EXPECT_GT(ink(header, {0, 0, 18, 22}), 5);    // the triangle
    EXPECT_GT(ink(header, {18, 0, 60, 22}), 10);  // the title
    EXPECT_GT(ink(header, {200, 0, 100, 22}), 5); // show more
    juce::Image closed = blank(300, 22);
    {
        juce::Graphics g(closed);
        KivLookAndFeel::paintSectionHeader(g, 300, 22, true, "Recent", false, juce::Font(13.0f), "Show More",
                                           false);
    }
    // "Show More" is passed here as well, so the flags and not an empty text must keep it from
    // being drawn.
    EXPECT_EQ(ink(closed, {200, 0, 100, 22}), 0);
    // One sheet for looking at: the bars fill rows 0 to 23, the headers 34 to 55 and 66 to 87,
    // which fits in 92.
    juce::Image all = blank(300, 92);
    {
        juce::Graphics g(all);
        g.drawImageAt(active, 0, 0);
        g.drawImageAt(inactive, 100, 0);
        g.drawImageAt(header, 0, 34);
        g.drawImageAt(closed, 0, 66);
    }
    kivtest::save_image(all);
}

TEST(KivLookAndFeel, IsTheDefaultOnceTheLayerStarts)
{
    KivLookAndFeel &laf = KivLookAndFeel::getInstance();
    // Addresses are compared, so the toolkit's default must be this very instance, and a second
    // getInstance must not make another.
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), &laf);
    EXPECT_EQ(&KivLookAndFeel::getInstance(), &laf);
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::windows_gui_main(argc, argv);
}

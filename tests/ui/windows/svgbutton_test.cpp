// SVG icon buttons: the icon from the cache, read again on reload.
#include "support/graphics_fixtures.h"
#include "ui/windows/SvgButtonComponent.h"

#include <string>

namespace
{
// Registered while statics are initialised, so the environment is set up before the first test
// runs; GoogleTest owns the object from here on and deletes it.
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::JuceGraphicsEnvironment);

TEST(SvgButton, ReloadReadsTheIconAgain)
{
    jsvg_init();
    const juce::File dir = juce::File::createTempFile("svgbutton");
    dir.createDirectory();
    const juce::File icon = dir.getChildFile("icon.svg");
    auto svg = [](int w) {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + juce::String(w) +
               "\" height=\"10\"><rect width=\"" + juce::String(w) + "\" height=\"10\"/></svg>";
    };
    icon.replaceWithText(svg(10));
    SvgButtonComponent button(gensym(icon.getFullPathName().toRawUTF8()));
    ASSERT_NE(button.getDrawable(), nullptr);
    EXPECT_EQ(button.getDrawable()->getDrawableBounds().getWidth(), 10);
    // The same path now holds a wider icon, so the name alone can't tell the two apart: a width
    // still at 10 after the reload would mean the earlier icon had been kept.
    icon.replaceWithText(svg(20));
    button.reload();
    ASSERT_NE(button.getDrawable(), nullptr);
    EXPECT_EQ(button.getDrawable()->getDrawableBounds().getWidth(), 20);

    // Painted recoloured into a snapshot.
    button.setSize(20, 10);
    button.getRemapper()->setSingleMapColor(juce::Colours::red);
    // At scale 1 the pixel (10, 5) is the middle of the 20 by 10 button, inside the rectangle that
    // fills the icon.
    juce::Image shot = button.createComponentSnapshot(button.getLocalBounds(), true, 1.0f);
    EXPECT_EQ(shot.getPixelAt(10, 5), juce::Colours::red);
    dir.deleteRecursively();
}
} // namespace

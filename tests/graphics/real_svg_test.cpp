// SVG drawings that other programs' themes ship (the installed icon
// themes), drawn at 48 × 48 and compared with rsvg-convert's drawing of the
// same file: the pixels each covers agree but for their edges.
#include "graphics/jsvg_juce.h"
#include "support/graphics_fixtures.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::JuceGraphicsEnvironment);

constexpr int k_size = 48;
using RealSvg = kivtest::DrawingTest<k_size, k_size>;

// Every tenth drawing of the themes, in name order: a sample across them
// that stays the same from run to run.
std::vector<juce::File> sample()
{
    juce::Array<juce::File> all =
        juce::File("/usr/share/icons").findChildFiles(juce::File::findFiles, true, "*.svg");
    all.sort();
    std::vector<juce::File> out;
    for (int i = 0; i < all.size(); i += 10)
        out.push_back(all[i]);
    return out;
}

// The size the document gives itself (its width and height, else its view
// box), which rsvg-convert scales to the picture.
juce::Point<double> document_size(const juce::String &text)
{
    std::unique_ptr<juce::XmlElement> root = juce::XmlDocument::parse(text);
    if (!root)
        return {};
    juce::StringArray box;
    box.addTokens(root->getStringAttribute("viewBox"), " ,", "");
    box.removeEmptyStrings();
    const double w = root->getStringAttribute("width").getDoubleValue();
    const double h = root->getStringAttribute("height").getDoubleValue();
    if (w > 0 && h > 0)
        return {w, h};
    return box.size() == 4 ? juce::Point<double>(box[2].getDoubleValue(), box[3].getDoubleValue())
                           : juce::Point<double>();
}

TEST_F(RealSvg, IconThemeDrawingsCoverWhatRsvgConvertCovers)
{
    juce::ChildProcess which;
    ASSERT_TRUE(which.start(juce::StringArray{"sh", "-c", "command -v rsvg-convert"}) &&
                which.waitForProcessToFinish(10000) && which.getExitCode() == 0)
        << "rsvg-convert is not installed; scripts/install-deps.sh installs it (package librsvg2-bin)";
    const std::vector<juce::File> files = sample();
    ASSERT_GE(files.size(), 20u) << "the installed icon themes hold too few drawings";
    const juce::File png = juce::File::createTempFile(".png");
    int compared = 0;
    for (const juce::File &f : files) {
        SCOPED_TRACE(f.getFullPathName().toStdString());
        const juce::String text = f.loadFileAsString();
        const juce::Point<double> size = document_size(text);
        if (size.x <= 0 || size.y <= 0)
            continue;
        juce::ChildProcess rsvg;
        ASSERT_TRUE(rsvg.start(juce::StringArray{"rsvg-convert", "-w", juce::String(k_size), "-h",
                                                 juce::String(k_size), f.getFullPathName(), "-o",
                                                 png.getFullPathName()}) &&
                    rsvg.waitForProcessToFinish(30000));
        if (rsvg.getExitCode() != 0)
            continue; // a drawing rsvg-convert itself refuses
        const juce::Image theirs = juce::ImageFileFormat::loadFrom(png);
        ASSERT_TRUE(theirs.isValid() && theirs.getWidth() == k_size && theirs.getHeight() == k_size);
        t_jsvg *svg = jsvg_create_from_xmlstring(text.toRawUTF8());
        ASSERT_NE(svg, nullptr) << "not read";
        clear();
        jgraphics_save(g);
        jgraphics_scale(g, k_size / size.x, k_size / size.y);
        jsvg_render(svg, g);
        jgraphics_restore(g);
        jsvg_destroy(svg);
        int both = 0, either = 0;
        for (int y = 0; y < k_size; y++)
            for (int x = 0; x < k_size; x++) {
                const bool mine = kivtest::pixel(surface, x, y).getAlpha() >= 128;
                const bool other = theirs.getPixelAt(x, y).getAlpha() >= 128;
                both += mine && other;
                either += mine || other;
            }
        if (either == 0)
            continue;
        EXPECT_GE(double(both) / either, 0.85) << both << " of " << either << " pixels covered by both";
        compared++;
    }
    png.deleteFile();
    EXPECT_GE(compared, 20);
}

} // namespace

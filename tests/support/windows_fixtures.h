// Shared pieces of the windows layer's suites: the layer started as the
// program's start-up starts it (classes, look and feel, the kernel seam),
// the entry point of a GUI suite that needs the kernel, and counting the
// inked pixels of a picture.
#pragma once

#include "support/gui_fixtures.h"

#include "kernel/object/startup.h"
#include "kiv.h"

namespace kivtest
{

class WindowsEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override { windows_init(); }
    void TearDown() override { windows_shutdown(); }
};

// The kernel first, then (inside the run) the display and the layer.
inline int windows_gui_main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new JuceDisplayEnvironment);
    ::testing::AddGlobalTestEnvironment(new WindowsEnvironment);
    kernel_startup();
    return RUN_ALL_TESTS();
}

// Pixels of the area darker than the brightness (text and drawings on a
// light background).
inline int dark_pixels(const juce::Image &img, juce::Rectangle<int> area, float brightness = 0.5f)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (img.getPixelAt(x, y).getPerceivedBrightness() < brightness)
                ++n;
    return n;
}

// Saves a painted picture, named after the running test.
inline void save_image(const juce::Image &image)
{
    juce::File f = screenshot_file();
    f.deleteFile();
    juce::FileOutputStream out(f);
    juce::PNGImageFormat().writeImageToStream(image, out);
}

} // namespace kivtest

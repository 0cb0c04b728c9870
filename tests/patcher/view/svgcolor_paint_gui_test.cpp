// The recoloured SVG box as a view paints it: a box told to pulsate (the
// lesson player's play button) fades and comes back with time, starting at
// full strength, and a box that stops pulsing is drawn at full strength.
#include "support/gui_fixtures.h"
#include "support/view_fixtures.h"

#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/view/PatcherComponent.h"
#include "ui/windows/clickboxes.h"
#include "ui/windows/jwind_juce.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

class SvgColorPaint : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        svgcolor_initclass();
        // A black square filling its drawing.
        svgfile = juce::File::createTempFile(".svg");
        ASSERT_TRUE(
            svgfile.replaceWithText("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\" "
                                    "viewBox=\"0 0 20 20\"><rect width=\"20\" height=\"20\" "
                                    "fill=\"#000000\"/></svg>"));
        const std::string name = svgfile.getFullPathName().toStdString();
        const std::string text = "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 100, 100, 200, 200 ], "
                                 "\"bgcolor\" : [ 1, 1, 1, 1 "
                                 "], \"locked_bgcolor\" : [ 1, 1, 1, 1 ], \"boxes\" : [ { \"box\" : { "
                                 "\"kivclass\" : \"svgcolor\", "
                                 "\"id\" : \"obj-1\", \"varname\" : \"play\", \"filename\" : \"" +
                                 name +
                                 "\", \"patching_rect\" : [ 20, 20, 40, 40 ] } } ], \"lines\" : [ ] } }";
        patcher = jpatcher_load_frombuffer("pulse.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
        ASSERT_TRUE(patcher);
        jpatcher_flushnotifications(patcher);
        box = jpatcher_getnamedbox_ex(patcher, sym("play"), nullptr);
        ASSERT_TRUE(box);
        view = jpatcher_vis_imp(patcher, 1);
        ASSERT_TRUE(view);
        object_attr_setlong(view, sym("locked"), 1);
        canvas = patcherview_get_canvas(view);
        window = jwind_getwindow(patcherview_get_window(view));
        ASSERT_TRUE(canvas && window);
        jpatcher_flushnotifications(patcher);
        kivtest::pump(100);
    }

    void TearDown() override
    {
        if (patcher)
            object_free(patcher);
        sched_dequeue();
        svgfile.deleteFile();
    }

    // The grey of the middle of the square as the window shows it: 0 is
    // black, full strength.
    int middle()
    {
        // What the program's main thread does between its events.
        sysqelem_dequeue();
        jpatcher_flushnotifications(patcher);
        const juce::Image img = window->createComponentSnapshot(window->getLocalBounds(), true);
        const juce::Point<int> at =
            window->getLocalPoint(canvas->getContentComponent(), canvas->canvasToContent(40, 40));
        return img.getPixelAt(at.x, at.y).getRed();
    }

    void pulsate(long on) { object_method_long(jbox_get_object(box), sym("pulsate"), on, nullptr); }

    juce::File svgfile;
    t_object *patcher = nullptr, *box = nullptr, *view = nullptr;
    PatcherComponent *canvas = nullptr;
    juce::Component *window = nullptr;
};

TEST_F(SvgColorPaint, APulsingBoxFadesAndComesBackAndStopsAtFullStrength)
{
    const int still = middle();
    ASSERT_LT(still, 40) << "the square is drawn";
    pulsate(1);
    kivtest::pump(20);
    EXPECT_LT(middle(), 60) << "the pulse begins at full strength";
    // The window is redrawn as the pulse goes on: the drawing fades, then
    // comes back, without anything else asking for it.
    int faint = 0;
    EXPECT_TRUE(kivtest::pump_until([&] { return (faint = middle()) > still + 120; }, 3000))
        << "the pulsing box never faded: " << faint;
    kivtest::save_screenshot(*window, ".faint");
    int back = 255;
    EXPECT_TRUE(kivtest::pump_until([&] { return (back = middle()) < still + 40; }, 3000))
        << "the pulsing box never came back: " << back;
    pulsate(0);
    kivtest::pump(100);
    EXPECT_EQ(middle(), still) << "stopped, the box is drawn as before";
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::view_gui_main(argc, argv);
}

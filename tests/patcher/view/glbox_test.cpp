// The native view holder without native views: made for a box and a view,
// its placeholder becomes the box's contained component, hidden until the
// box shows it, placed by "setrect" in whole pixels; a second holder
// without the first's "freepatcherview" is reported; without a component
// the box's messages change nothing.
#include "support/kernel_fixtures.h"
#include "support/view_fixtures.h"

#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/GLBoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/patcherview.h"

#include "kiv_jpatcher_api.h"

#include <string>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

TEST(NativeViewHolder, APlaceholderFollowsTheBoxAndShowsNothingOfItsOwn)
{
    const std::string text =
        R"({ "patcher" : { "fileversion" : 1, "rect" : [ 100, 100, 400, 300 ], "boxes" : [
        { "box" : { "kivclass" : "newobj", "text" : "t b", "id" : "obj-1", "patching_rect" : [ 20, 20, 80, 40 ],
          "numinlets" : 1, "numoutlets" : 1 } } ], "lines" : [ ] } })";
    t_object *patcher = jpatcher_load_frombuffer("gl.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
    ASSERT_TRUE(patcher);
    jpatcher_flushnotifications(patcher);
    t_object *view = jpatcher_vis_imp(patcher, 1);
    ASSERT_TRUE(view);
    t_object *box = jpatcher_getboxfromid(patcher, sym("obj-1"));
    auto *holder = static_cast<t_object *>(object_new(sym("nobox"), sym("jglbox"), box));
    ASSERT_TRUE(holder);

    // Nothing to place or show yet, and no native view to hand out.
    void *native = reinterpret_cast<void *>(0x1);
    object_method(holder, sym("nativewindow"), &native);
    EXPECT_EQ(native, reinterpret_cast<void *>(0x1));
    object_method(holder, sym("setvisible"), 1L);

    object_method(holder, sym("newpatcherview"), view);
    BoxComponent *b = patcherview_get_canvas(view)->boxComponentFromBox(box);
    ASSERT_TRUE(b);
    juce::Component *placeholder = b->getContainedComponent();
    ASSERT_TRUE(dynamic_cast<GLBoxComponent *>(placeholder));
    EXPECT_FALSE(placeholder->isVisible());
    object_method(holder, sym("setvisible"), 1L);
    EXPECT_TRUE(placeholder->isVisible());
    t_rect r{10.7, 20.2, 100.9, 50.5};
    object_method(holder, sym("setrect"), &r);
    EXPECT_EQ(placeholder->getBounds(), juce::Rectangle<int>(10, 20, 100, 50));

    console_rows();
    object_method(holder, sym("newpatcherview"), view);
    EXPECT_TRUE(posted(console_rows(), "ERROR GLBoxComponent should be NULL", POST_LEVEL_ERROR));
    object_method(holder, sym("freepatcherview"), view);
    object_free(holder);
    object_free(patcher);
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::view_headless_main(argc, argv);
}

// The pop-up beside a box under the virtual display: shown from a handle
// beside the box of the object, reused for later texts while it lives,
// fading after its duration, gone with its handle.
#include "support/gui_fixtures.h"
#include "support/view_fixtures.h"

#include "graphics/jpatchline_draw.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/PatchlineComponent.h"
#include "patcher/view/PopupComponent.h"

#include <string>

namespace
{

TEST(Popup, ShowsBesideTheBoxAndGoesWithItsHandle)
{
    // Nothing for a null handle.
    popup_show(nullptr, nullptr, "nothing");
    popup_free(nullptr);

    const std::string text =
        R"({"patcher":{"fileversion":1,"rect":[100,100,400,300],"boxes":[)"
        R"({"box":{"kivclass":"newobj","text":"t b","id":"A","varname":"a","numinlets":1,"numoutlets":1,"patching_rect":[60,60,40,22]}})"
        R"(],"lines":[]}})";
    t_object *patcher =
        jpatcher_load_frombuffer("popup.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
    ASSERT_TRUE(patcher);
    jpatcher_flushnotifications(patcher);
    t_object *view = jpatcher_vis_imp(patcher, 1);
    ASSERT_TRUE(view);
    PatcherComponent *canvas = patcherview_get_canvas(view);
    ASSERT_TRUE(canvas);
    canvas->getTopLevelComponent()->toFront(true);
    kivtest::pump(300);
    t_object *box = jpatcher_getnamedbox_ex(patcher, gensym("a"), nullptr);
    BoxComponent *bc = canvas->boxComponentFromBox(box);
    ASSERT_TRUE(bc);

    auto *popup = static_cast<Popper *>(popup_new());
    popup_show(popup, jbox_get_object(box), "hello");
    kivtest::pump(100);
    juce::Component::SafePointer<PopupComponent> bubble(popup->getBubble());
    ASSERT_TRUE(bubble);
    EXPECT_EQ(bubble->getBox(), bc);
    EXPECT_TRUE(bubble->isOnDesktop());
    EXPECT_TRUE(bubble->isVisible());
    EXPECT_EQ(bubble->getText(), "hello");
    EXPECT_LT(bubble->getScreenBounds().getCentre().getDistanceFrom(bc->getScreenBounds().getCentre()), 150);
    kivtest::save_screen();

    // A later text only changes the text and flashes the dot (shown here at
    // once: a loaded machine may take longer than the flash to pump).
    popup_show(popup, jbox_get_object(box), "again");
    popup->handleUpdateNowIfNeeded();
    EXPECT_EQ(popup->getBubble(), bubble.getComponent());
    EXPECT_EQ(bubble->getText(), "again");
    ASSERT_TRUE(bubble->getActivityIndicator());
    EXPECT_TRUE(bubble->getActivityIndicator()->isActive());

    popup_free(popup);
    EXPECT_EQ(bubble.getComponent(), nullptr);

    // Left alone, a new pop-up fades after its duration.
    popup = static_cast<Popper *>(popup_new());
    popup_show(popup, jbox_get_object(box), "brief");
    kivtest::pump(100);
    bubble = popup->getBubble();
    ASSERT_TRUE(bubble);
    kivtest::pump(PopupComponent::k_durationms + 400);
    EXPECT_EQ(bubble.getComponent(), nullptr);
    popup_free(popup);
    object_free(patcher);
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::view_gui_main(argc, argv);
}

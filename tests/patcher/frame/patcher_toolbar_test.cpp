// The patcher toolbars without a display: a toolbar group gives one toolbar
// per side and a plain toolbar name only the bottom one, vertical toolbars
// begin and end with a margin, the pin state comes from the patcher's
// attributes, items follow their commands' enabled and check states, a
// definition naming what does not exist builds the rest of its bar, icons
// are recoloured for the state, and captions carry the command's key and
// stay inside the frame.
#include "support/frame_fixtures.h"
#include "support/kernel_fixtures.h"

#include "kernel/files/path_internal.h"
#include "kiv_jmenu.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/frame/PatcherFrameComponent.h"
#include "patcher/frame/PatcherToolbarComponent.h"
#include "patcher/frame/PatcherToolbarItemComponent.h"
#include "patcher/frame/frame_seams.h"

#include <string>
#include <vector>

namespace
{

// gensym gives one pointer for each distinct name, so symbols can be compared by pointer, as the
// check of getPinnedPatcherAttributeName() against sym("toptoolbarpinned") does.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The program's own definition, from the resources beside the test, and a
// small one of the test's own on top of it.
void read_definitions()
{
    // The flag lasts for the whole run and is set before the work starts, so only the first test's
    // SetUp reads the definitions and a failed read is not tried again by the later ones.
    static bool done = false;
    if (done)
        return;
    done = true;
    jmenu_init();
    int16_t interfaces = 0;
    // interfaces receives the id of the folder, which the next call needs to find the definition
    // file; both calls report success as 0.
    ASSERT_EQ(path_getpath(path_getsupportpath(), "interfaces", &interfaces), 0)
        << "the build copies resources/ beside the executables";
    ASSERT_EQ(jmenu_interface_fromfile("kivinterface.json", interfaces), 0);
    // "nosuchcommand" and "nosuchtoolbar" are named here without being defined, to test that the
    // rest of a bar and of a group is still built. t_hidden, t_ro and t_excl are not defined as
    // commands either: they stand only in the command groups, which is what the visibility test
    // asks about.
    const char *text = R"({ "interface": {
        "commands": [
          { "name": "t_on", "label": "Switch", "caption": "Switch it", "downcaption": "Switch it off",
            "target": "owner", "icon": "edit.svg", "shortcut": "Ctrl+J" },
          { "name": "t_plain", "label": "Plain", "target": "owner", "icon": "new.svg" } ],
        "toolbars": [
          { "name": "t_bottom", "commands": [ "t_on", "spacer", "t_plain", "nosuchcommand" ] },
          { "name": "t_side", "commands": [ "t_plain", "separator", "t_on" ] } ],
        "commandgroups": [
          { "name": "patchereditor_hidden", "commands": [ "t_hidden", "t_ro" ] },
          { "name": "readonlypatcher", "commands": [ "t_ro" ] },
          { "name": "default_excluded", "commands": [ "t_excl" ] } ],
        "toolbargroups": [
          { "name": "t_group", "toolbar": "t_bottom", "lefttoolbar": "t_side", "toptoolbar": "nosuchtoolbar" } ]
      } })";
    jmenu_interface_fromtext(text, "toolbar_test");
}

// Each test gets its own patcher, view and 500 by 400 canvas. SetUp does not build the frame;
// make() does, because the choice of toolbar has to be on the view first. Positions are 0 for the
// bottom, 1 for the top, 2 for the left and 3 for the right.
class Toolbars : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        read_definitions();
        patcher = kivtest::load_document("toolbars.kivpat", 40, 40, 500, 400, extra);
        ASSERT_TRUE(patcher);
        view = jpatcher_vis_imp(patcher, 1);
        ASSERT_TRUE(view);
        canvas.setSize(500, 400);
    }
    void TearDown() override
    {
        // The frame was built on the view and the canvas, so it has to go before the patcher
        // behind that view is freed.
        frame.reset();
        object_free(patcher);
    }
    void make(const char *toolbarid)
    {
        // Both attributes are set before the frame is constructed from the view. A test that calls
        // make() twice resets frame in between: a plain assignment would construct the second
        // frame on the same view and canvas while the first one still lived.
        object_attr_setlong(view, sym("toolbarvisible"), 1);
        object_attr_setsym(view, sym("toolbarid"), sym(toolbarid));
        frame = std::make_unique<PatcherFrameComponent>(view, &canvas);
        frame->setSize(500, 400);
    }
    // The pointer is used unchecked, so position must be 0 to 3. A side without items still has
    // its component, which is why the tests can question hidden bars.
    PatcherToolbarComponent &bar(int position) const { return *frame->getPatcherToolbarComponent(position); }
    // Reads the ids in bar order, so that one comparison checks content, order and count together;
    // an empty vector means a side without items.
    std::vector<int> ids(int position) const
    {
        std::vector<int> out;
        for (int i = 0; i < bar(position).getNumItems(); i++)
            out.push_back(bar(position).getItemId(i));
        return out;
    }
    std::string extra;
    t_object *patcher = nullptr;
    t_object *view = nullptr;
    juce::Component canvas;
    std::unique_ptr<PatcherFrameComponent> frame;
};

TEST_F(Toolbars, AGroupGivesEachSideItsToolbarAndAPlainNameOnlyTheBottom)
{
    // A command's id is its one-based place in the definition, and the entries between commands
    // use up a place too: in t_bottom, t_on is 1, the spacer gives -3 and t_plain is 3, not 2. In
    // t_side the separator gives -1 and the margin at each end -101.
    make("t_group");
    // The unknown command was said once when the definition was read and
    // left out; the rest of the bar stands.
    EXPECT_EQ(ids(0), (std::vector<int>{1, -3, 3}));
    EXPECT_EQ(ids(2), (std::vector<int>{-101, 1, -1, 3, -101})) << "a vertical toolbar has its margins";
    EXPECT_TRUE(ids(1).empty()) << "a group entry naming no toolbar";
    EXPECT_TRUE(ids(3).empty());
    EXPECT_TRUE(bar(0).isVisible());
    EXPECT_TRUE(bar(2).isVisible());
    EXPECT_FALSE(bar(1).isVisible()) << "a toolbar without items stays hidden";
    EXPECT_TRUE(bar(0).getPin()) << "the pin comes with the items";
    EXPECT_FALSE(bar(1).getPin());
    // Toolbars are 34 thick. With one at the left and one at the bottom, the canvas starts at x 34
    // and keeps 500 - 34 = 466 in width and 400 - 34 = 366 in height.
    EXPECT_EQ(bar(2).getWidth(), 34);
    EXPECT_EQ(bar(2).getItemComponent(0)->getHeight(), 34) << "the margin is as long as the toolbar is thick";
    // The canvas gives the shown toolbars their room.
    EXPECT_EQ(canvas.getBounds(), juce::Rectangle<int>(34, 0, 466, 366));

    frame.reset();
    make("t_bottom");
    EXPECT_EQ(ids(0), (std::vector<int>{1, -3, 3}));
    for (int p : {1, 2, 3})
        EXPECT_TRUE(ids(p).empty()) << p;
    frame.reset();
    make("nosuchgroup");
    for (int p : {0, 1, 2, 3})
        EXPECT_TRUE(ids(p).empty()) << p;
    EXPECT_EQ(canvas.getBounds(), juce::Rectangle<int>(0, 0, 500, 400));
    // Pin changes of an empty toolbar are ignored.
    bar(0).setToolbarPinned(false, true);
    EXPECT_TRUE(bar(0).isPinned());
}

TEST_F(Toolbars, TheShippedEditorGroupFillsAllFourSides)
{
    // The test's own text defines no "patchereditor", so this group comes from the program's
    // definition, and a change to the shipped kivinterface.json can make these checks fail.
    make("patchereditor");
    for (int p : {0, 1, 2, 3})
        EXPECT_TRUE(bar(p).isVisible()) << p;
    EXPECT_EQ(frame->getToolbarMode(), editor);
    PatcherToolbarItemComponent *save = bar(1).getToolbarItemComponent(sym("save"));
    ASSERT_TRUE(save);
    EXPECT_TRUE(save->hasIcon()) << "its SVG icon is found with the interface definition";
    EXPECT_TRUE(bar(2).getToolbarItemComponent(sym("newobject")));
    EXPECT_TRUE(bar(3).getToolbarItemComponent(sym("inspector")));
    EXPECT_EQ(bar(1).getToolbarItemComponent(sym("newobject")), nullptr);
}

// extra is JSON text that is added to the document's attributes, hence the leading comma in each
// case that is not empty.
struct PinCase {
    const char *extra;
    bool bottom, top;
};

class Pinning : public Toolbars, public ::testing::WithParamInterface<PinCase>
{
  protected:
    void SetUp() override
    {
        // Toolbars::SetUp passes extra to load_document, so it has to be filled before that call;
        // set afterwards, it would not reach the document.
        extra = GetParam().extra;
        Toolbars::SetUp();
    }
};

TEST_P(Pinning, TheStartStateComesFromThePatchersAttributes)
{
    make("patchereditor");
    EXPECT_EQ(bar(0).isPinned(), GetParam().bottom);
    EXPECT_EQ(bar(1).isPinned(), GetParam().top);
    EXPECT_EQ(bar(0).isCurrentlyShown(), GetParam().bottom) << "an unpinned toolbar starts slid out";
}

// A bar's own pinned attribute wins over the saved number: with 8 alone the bottom bar starts
// unpinned, with 8 and bottomtoolbarpinned 1 it starts pinned. toptoolbarpinned 2 starts the top
// bar unpinned, so that attribute is not a plain yes or no.
INSTANTIATE_TEST_SUITE_P(
    Attributes, Pinning,
    ::testing::Values(PinCase{"", true, true}, PinCase{", \"toolbars_unpinned_last_save\" : 8", false, true},
                      PinCase{", \"toolbars_unpinned_last_save\" : 2, \"toptoolbarpinned\" : 1", true, true},
                      PinCase{", \"toptoolbarpinned\" : 2", true, false},
                      PinCase{", \"toolbars_unpinned_last_save\" : 8, \"bottomtoolbarpinned\" : 1", true,
                              true}));

TEST_F(Toolbars, UnpinningGivesTheCanvasTheRoomAndOneOptionClickUnpinsAll)
{
    make("patchereditor");
    // All four bars are pinned, so the canvas loses 34 on each side: 500 - 68 = 432 by 400 - 68 =
    // 332.
    EXPECT_EQ(canvas.getBounds(), juce::Rectangle<int>(34, 34, 432, 332));
    bar(1).setToolbarPinned(false, true);
    EXPECT_FALSE(bar(1).isPinned());
    EXPECT_EQ(canvas.getY(), 0);
    EXPECT_EQ(bar(1).getPinnedPatcherAttributeName(), sym("toptoolbarpinned"));

    PatcherToolbarPinComponent *pin = bar(0).getPin();
    ASSERT_TRUE(pin);
    // The top bar is already unpinned at this point. The check of all four bars therefore shows
    // that the click gives them one common state; flipping each bar by itself would have pinned
    // the top one again.
    pin->mouseDown(kivtest::mouse_at(
        *pin, {3, 3},
        juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier)));
    for (int p : {0, 1, 2, 3})
        EXPECT_FALSE(bar(p).isPinned()) << p;
    EXPECT_EQ(canvas.getBounds(), juce::Rectangle<int>(0, 0, 500, 400));
    pin->mouseDown(kivtest::mouse_at(*pin, {3, 3}));
    EXPECT_TRUE(bar(0).isPinned()) << "a plain click toggles its own toolbar";
    EXPECT_FALSE(bar(1).isPinned());
}

TEST_F(Toolbars, AnUnpinnedTopToolbarCarriesTheFindBarOverTheCanvasAndSlidesIn)
{
    make("patchereditor");
    bar(1).setToolbarPinned(false, true);
    frame->setFindVisible(true, false);
    EXPECT_EQ(canvas.getY(), 0) << "the find bar hangs over the canvas";
    EXPECT_FALSE(bar(1).isCurrentlyShown());
    EXPECT_EQ(bar(1).getBoundsForDynamicLayout().getY(), -34) << "slid out above the frame";
    // The method takes screen positions, so the points are chosen in the frame's coordinates and
    // converted. A point 2 pixels below the frame's top edge is inside the strip, one 80 pixels
    // below it is not.
    EXPECT_TRUE(bar(1).isScreenPositionInActivationArea(frame->localPointToGlobal(juce::Point<int>(200, 2))))
        << "the strip along the canvas edge";
    EXPECT_FALSE(
        bar(1).isScreenPositionInActivationArea(frame->localPointToGlobal(juce::Point<int>(200, 80))));
    bar(1).lockDynamicToolbar(false); // a release without a lock is ignored
    bar(1).setVisible(true);
    bar(1).showDynamicToolbar(false);
    // Headless no window is active, and an unpinned toolbar only slides in
    // for the active window.
    EXPECT_FALSE(bar(1).isCurrentlyShown());
}

TEST_F(Toolbars, ItemsFollowTheirCommandsStateAndPaintInTheThemeColours)
{
    make("t_group");
    PatcherToolbarItemComponent *on = bar(0).getToolbarItemComponent(sym("t_on"));
    ASSERT_TRUE(on);
    ASSERT_TRUE(on->hasIcon());
    // The caption uses the command's "caption" and not its "label". The key follows after two
    // spaces, in brackets, with a thin space (U+2009) on either side of it.
    EXPECT_EQ(on->getCaption(), juce::String("Switch it  (") + juce::String::charToString(0x2009) + "Ctrl+J" +
                                    juce::String::charToString(0x2009) + ")");
    // updateToolbar() is called after the change so that the item takes over the new state. The
    // state belongs to the command and not to this frame, so the test sets it back to 0 at its end
    // for the tests that follow.
    jmenu_command_setstate(sym("t_on"), 1);
    bar(0).updateToolbar();
    // Headless the window is never active, so every item is disabled.
    EXPECT_FALSE(on->isEnabled());
    EXPECT_TRUE(on->getToggleState());
    EXPECT_TRUE(on->getCaption().startsWith("Switch it off")) << "the down caption while on";

    juce::Image img(juce::Image::ARGB, 34, 34, true);
    {
        juce::Graphics g(img);
        on->paintButtonArea(g, 34, 34, false, false);
    }
    EXPECT_EQ(on->getLastInk(), kivframe::interfaceColour("toolbar_disabled_inactive", {}));
    // Enabled by hand, because updateToolbar() leaves the item disabled here and the colour of an
    // enabled item could not be reached otherwise.
    on->setEnabled(true);
    {
        // The inner block ends the graphics context before the pixels are read below.
        juce::Graphics g(img);
        on->paintButtonArea(g, 34, 34, false, false);
    }
    EXPECT_EQ(on->getLastInk(), kivframe::interfaceColour("toolbar_enabled_on", {}))
        << "an on item without a down icon is tinted";
    // The ink reaches the pixels: the icon's body is drawn in it.
    bool inked = false;
    // Only nearly opaque pixels count, since the soft edges of the icon hold blended or rounded
    // colours. Alpha is set to 1 on both sides so that the colours alone are compared, and both
    // loops stop at the first match.
    for (int y = 0; y < 34 && !inked; y++)
        for (int x = 0; x < 34 && !inked; x++)
            inked = img.getPixelAt(x, y).getAlpha() > 200 &&
                    img.getPixelAt(x, y).withAlpha(1.0f) == on->getLastInk().withAlpha(1.0f);
    EXPECT_TRUE(inked) << img.getPixelAt(17, 20).toDisplayString(true).toStdString() << " "
                       << on->getLastInk().toDisplayString(true).toStdString();
    jmenu_command_setstate(sym("t_on"), 0);
}

// object_method passes and returns pointer-sized values, so include travels as a pointer and the
// answer is cast back to a number.
long visible(t_object *view, const char *command, long include)
{
    return long(reinterpret_cast<intptr_t>(
        object_method(view, sym("toolbarcommandvisible"), sym(command), reinterpret_cast<void *>(include))));
}

TEST_F(Toolbars, WhichCommandsAPatcherShowsFollowTheGroupsAndItsOwnLists)
{
    // t_plain is in no group and shows either way, and t_hidden shows in neither. t_excl is left
    // out only with include 1, so default_excluded has no say when include is 0.
    struct Case {
        const char *command;
        long include, want;
    } plain[] = {{"t_plain", 1, 1}, {"t_plain", 0, 1}, {"t_hidden", 1, 0}, {"t_hidden", 0, 0},
                 {"t_excl", 1, 0},  {"t_excl", 0, 1},  {"t_ro", 1, 0}};
    for (const Case &c : plain)
        EXPECT_EQ(visible(view, c.command, c.include), c.want) << c.command << " " << c.include;
    // The patcher's own additions and exclusions count only with include 1.
    jpatcher_includetoolbaritem(patcher, sym("t_excl"));
    jpatcher_excludetoolbaritem(patcher, sym("t_plain"));
    EXPECT_EQ(visible(view, "t_excl", 1), 1);
    EXPECT_EQ(visible(view, "t_plain", 1), 0);
    EXPECT_EQ(visible(view, "t_plain", 0), 1);
    // A read-only abstraction shows what the read-only group brings back.
    object_attr_setlong(patcher, sym("abstraction"), 1);
    // The read-only checks run only if the patcher took the attribute; otherwise they are skipped
    // without failing.
    if (object_attr_getlong(patcher, sym("abstraction"))) {
        EXPECT_EQ(visible(view, "t_ro", 0), 1);
        EXPECT_EQ(visible(view, "t_hidden", 0), 0);
    }
}

TEST(ToolbarCaption, IsPlacedOnTheCanvasSideAndHeldInsideTheFrame)
{
    const juce::Rectangle<int> frame(0, 0, 400, 300), item(380, 0, 20, 34);
    // Captions are 100 by 26 and centred on their item. For the first case the centre is 100 + 30
    // / 2 = 115, so x is 115 - 50 = 65, and y is the item's lower edge, 34. At the bottom y is 266
    // - 26 = 240. The last case would start at 5 - 50 = -45 and is moved to 0.
    struct Case {
        int position;
        juce::Rectangle<int> owner, want;
    } cases[] = {
        {1, {100, 0, 30, 34}, {65, 34, 100, 26}},
        {0, {100, 266, 30, 34}, {65, 240, 100, 26}},
        {2, {0, 100, 34, 30}, {34, 102, 100, 26}},
        {3, {366, 100, 34, 30}, {266, 102, 100, 26}},
        {1, item, {300, 34, 100, 26}}, // moved left to end at the frame's edge
        {1, {0, 0, 10, 34}, {0, 34, 100, 26}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ToolbarCaptionComponent::placeFor(c.owner, c.position, frame, 100), c.want) << c.position;
}

} // namespace

// Tests register themselves during static initialisation, so those defined below main run as well.
int main(int argc, char **argv)
{
    return kivtest::frame_test_main(argc, argv);
}

// The lock button shows a closed padlock while the window is locked and an
// open one while it is edited.
TEST_F(Toolbars, TheLockButtonShowsAClosedPadlockLockedAndAnOpenOneUnlocked)
{
    make("patchereditor");
    PatcherToolbarItemComponent *lock = nullptr;
    // The side that holds the "edit" command is not assumed; the first bar that has it supplies
    // the button.
    for (int p : {0, 1, 2, 3})
        if (!lock)
            lock = bar(p).getToolbarItemComponent(sym("edit"));
    ASSERT_TRUE(lock);
    lock->setEnabled(true);
    // Paints one state on a fresh image and returns 34 * 34 flags telling which pixels are more
    // than half opaque. Colour is dropped on purpose: a mere change of tint between two opaque
    // colours gives equal masks, so different masks mean different shapes.
    const auto shape = [&](long on) {
        lock->setState(on);
        juce::Image img(juce::Image::ARGB, 34, 34, true);
        {
            juce::Graphics g(img);
            lock->paintButtonArea(g, 34, 34, false, false);
        }
        std::vector<bool> inked;
        for (int y = 0; y < 34; y++)
            for (int x = 0; x < 34; x++)
                inked.push_back(img.getPixelAt(x, y).getAlpha() > 128);
        return inked;
    };
    const std::vector<bool> locked = shape(0), unlocked = shape(1);
    EXPECT_NE(std::count(locked.begin(), locked.end(), true), 0) << "the icon is drawn";
    EXPECT_NE(locked, unlocked) << "the two states draw different padlocks";
}

TEST_F(Toolbars, IconsAreTheProgramsOwnFirstAndReadAsEveryDrawing)
{
    make("patchereditor");
    PatcherToolbarItemComponent *save = bar(1).getToolbarItemComponent(sym("save"));
    ASSERT_TRUE(save);
    // A folder in the search path, as a package's, holding an icon of the
    // program's own name and one whose dashes would never end.
    const juce::File folder = juce::File::createTempFile("icons");
    // createTempFile only picks an unused name, so the folder itself still has to be created.
    ASSERT_TRUE(folder.createDirectory());
    // The size tells the two icons apart: this one is 500 wide, so a drawing narrower than 100
    // cannot have come from this folder.
    folder.getChildFile("new.svg").replaceWithText(
        R"x(<svg xmlns="http://www.w3.org/2000/svg" width="500" height="500">)x"
        R"x(<rect width="500" height="500"/></svg>)x");
    // At 0.01 per dash or gap, a line of 2000000 would be cut into 200 million lengths. The icon
    // is expected to be refused with a console message, not drawn.
    folder.getChildFile("dashes.svg")
        .replaceWithText(R"x(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)x"
                         R"x(<line x1="0" y1="50" x2="2000000" y2="50" stroke="#000" )x"
                         R"x(stroke-dasharray="0.01"/></svg>)x");
    int16_t id = 0;
    char name[MAX_PATH_CHARS];
    ASSERT_EQ(
        path_frompathname(("Root:" + folder.getFullPathName().toStdString() + "/new.svg").c_str(), &id, name),
        0);
    path_addpath(id, 0, 0);
    path_buildcache(); // as after a package is installed

    auto own = save->createDrawableForIcon(sym("new.svg"));
    ASSERT_TRUE(own);
    EXPECT_LT(own->getDrawableBounds().getWidth(), 100) << "the program's 16-point icon";
    console_rows();
    EXPECT_EQ(save->createDrawableForIcon(sym("dashes.svg")), nullptr);
    bool said = false;
    for (const auto &r : console_rows())
        said |= r.text.find("dashes along its paths") != std::string::npos;
    EXPECT_TRUE(said);
    // The search path is shared by the whole run, so the folder leaves it and the cache is dropped
    // before its files are deleted; later tests then do not look for icons there.
    path_removepath(id);
    path_freecache();
    folder.deleteRecursively();
}

// The started program under a display, driven through the X server as a
// user drives it: a box of a document dragged with the real pointer, the
// edit undone and redone with the keyboard shortcuts, and the document
// saved with Ctrl+S. The saved file differs from the original only where
// the edit was, and opens again to the same rectangles.
#include "support/gui_fixtures.h"
#include "support/started_program.h"

#include "app/kivworkspace.h"
#include "kiv.h"
#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jwind.h"
#include "model/document/jpatcher_paste.h"
#include "model/document/patcher_load.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/patcherview.h"
#include "ui/windows/jwind_juce.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{

namespace fs = std::filesystem;

fs::path examples()
{
    const char *data = std::getenv("KIV_TEST_DATA");
    return (data ? fs::path(data) : fs::path("tests/data")) / ".." / ".." / "examples";
}

std::string read(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void xdotool(const juce::String &args)
{
    ASSERT_EQ(std::system(("xdotool " + args).toRawUTF8()), 0) << args;
}

// The document in a scratch folder, shown unlocked in its window with the
// display's input focus.
struct Shown {
    fs::path file;
    t_object *patcher = nullptr, *view = nullptr;
    PatcherComponent *canvas = nullptr;
    kiv::KivTopLevelWindow *window = nullptr;

    explicit Shown(const char *name)
    {
        const fs::path folder = fs::temp_directory_path() / ("kiv_saved_edit_" + std::to_string(getpid()));
        fs::create_directories(folder);
        file = folder / name;
        fs::copy_file(examples() / name, file, fs::copy_options::overwrite_existing);
        char filename[MAX_PATH_CHARS];
        short vol = 0;
        if (path_frompathname(file.string().c_str(), &vol, filename) != 0)
            return;
        patcher = jpatcher_load(filename, vol, 0, nullptr);
        view = patcher ? jpatcher_vis_imp(patcher, 1) : nullptr;
        if (!view)
            return;
        object_attr_setlong(view, gensym("locked"), 0);
        jpatcher_flushnotifications(patcher);
        canvas = patcherview_get_canvas(view);
        window = jwind_getwindow(patcherview_get_window(view));
        if (!window || !window->getPeer())
            return;
        window->toFront(true);
        kivtest::pump(200);
        // Keys reach the window only while it holds the display's input focus.
        kivtest::take_input_focus(*window);
    }
    ~Shown()
    {
        if (view)
            object_method(view, gensym("close"));
        kivtest::pump(50);
        std::error_code ec;
        fs::remove_all(file.parent_path(), ec);
    }
    bool ok() const { return canvas && window && window->getPeer() && window->getPeer()->isFocused(); }
    t_object *box_of(const char *classname) const
    {
        for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
            if (t_object *o = jbox_get_object(b); o && object_classname(o) == gensym(classname))
                return b;
        return nullptr;
    }
    void keys(const char *combo)
    {
        xdotool(juce::String("key --clearmodifiers ") + combo);
        kivtest::pump(300);
    }
};

t_rect rect_of(t_object *box)
{
    t_rect r{};
    jbox_get_patching_rect(box, &r);
    return r;
}

// The JSON of a document with its boxes' rectangles blanked, so that two
// documents can be compared but for those.
juce::String without_rects(const std::string &text)
{
    juce::var doc = juce::JSON::parse(juce::String::fromUTF8(text.c_str()));
    auto boxes = [](const juce::var &d) -> juce::Array<juce::var> * {
        juce::var patcher = d.getProperty("patcher", {});
        return patcher.getProperty("boxes", {}).getArray();
    };
    if (auto *list = boxes(doc))
        for (juce::var &entry : *list)
            if (auto *box = entry.getProperty("box", {}).getDynamicObject())
                box->setProperty("patching_rect", 0);
    return juce::JSON::toString(doc, true);
}

TEST(SavedEdit, ADraggedBoxIsUndoneRedoneAndSavedAloneWithTheKeyboard)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    const std::string original = read(examples() / "arithmetic.kivpat");
    Shown s("arithmetic.kivpat");
    ASSERT_TRUE(s.ok()) << "the window did not get the display's input focus";
    t_object *plus = s.box_of("+");
    ASSERT_TRUE(plus);
    const t_rect before = rect_of(plus);
    std::vector<std::pair<t_object *, t_rect>> others;
    for (t_object *b = jpatcher_get_firstobject(s.patcher); b; b = jbox_get_nextobject(b))
        if (b != plus)
            others.emplace_back(b, rect_of(b));
    BoxComponent *c = s.canvas->boxComponentFromBox(plus);
    ASSERT_TRUE(c);
    // The middle of the box's body, clear of its ports.
    const juce::Point<int> at = c->getScreenBounds().getCentre();
    xdotool("mousemove " + juce::String(at.x) + " " + juce::String(at.y) + " mousedown 1");
    kivtest::pump(100);
    for (int dx = 5; dx <= 30; dx += 5) {
        xdotool("mousemove " + juce::String(at.x + dx) + " " + juce::String(at.y));
        kivtest::pump(30);
    }
    xdotool("mouseup 1");
    kivtest::pump(300);
    kivtest::save_screenshot(*s.window, ".dragged");
    const double zoom = s.canvas->getZoomFactor();
    // The document snaps to its grid: the box lands on the grid step
    // nearest the 30 pixels it was dragged.
    double grid[2] = {1, 1};
    object_attr_getdouble_array(s.patcher, gensym("gridsize"), 2, grid);
    EXPECT_NEAR(rect_of(plus).x, before.x + 30 / zoom, grid[0] / 2 + 0.5);
    EXPECT_GT(rect_of(plus).x, before.x);
    EXPECT_EQ(rect_of(plus).y, before.y);
    const double moved = rect_of(plus).x;
    EXPECT_TRUE(s.window->getName().startsWith("*")) << s.window->getName();

    s.keys("ctrl+z");
    EXPECT_EQ(rect_of(plus).x, before.x) << "Ctrl+Z puts the box back";
    s.keys("ctrl+shift+z");
    EXPECT_EQ(rect_of(plus).x, moved) << "Ctrl+Shift+Z moves it again";
    s.keys("ctrl+s");
    kivtest::save_screenshot(*s.window, ".saved");
    EXPECT_FALSE(s.window->getName().startsWith("*")) << s.window->getName();

    const std::string saved = read(s.file);
    ASSERT_FALSE(saved.empty());
    EXPECT_TRUE(saved != original) << "the file was not written";
    // Nothing but rectangles differs, and of the rectangles only the box's
    // x: the others are as they were, and the file holds the model's.
    EXPECT_EQ(without_rects(saved), without_rects(original));
    for (auto &[b, r] : others) {
        const t_rect now = rect_of(b);
        EXPECT_TRUE(now.x == r.x && now.y == r.y && now.width == r.width && now.height == r.height)
            << jbox_get_id(b)->name;
    }
    t_object *again = nullptr;
    {
        char filename[MAX_PATH_CHARS];
        short vol = 0;
        ASSERT_EQ(path_frompathname(s.file.string().c_str(), &vol, filename), 0);
        again = jpatcher_load(filename, vol, 0, nullptr);
    }
    ASSERT_TRUE(again);
    for (t_object *b = jpatcher_get_firstobject(s.patcher), *r = jpatcher_get_firstobject(again); b && r;
         b = jbox_get_nextobject(b), r = jbox_get_nextobject(r)) {
        const t_rect want = rect_of(b), got = rect_of(r);
        EXPECT_TRUE(want.x == got.x && want.y == got.y && want.width == got.width &&
                    want.height == got.height)
            << jbox_get_id(b)->name;
    }
    object_free(again);
}

TEST(SavedEdit, SelectAllAnArrowAndSaveWithTheKeyboardAloneMoveEveryBoxOneStep)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    const std::string original = read(examples() / "arithmetic.kivpat");
    Shown s("arithmetic.kivpat");
    ASSERT_TRUE(s.ok()) << "the window did not get the display's input focus";
    std::vector<std::pair<t_object *, t_rect>> before;
    for (t_object *b = jpatcher_get_firstobject(s.patcher); b; b = jbox_get_nextobject(b))
        before.emplace_back(b, rect_of(b));
    // The canvas takes the keys, as after a click on it. Ctrl+E locks and
    // unlocks the window in turn.
    s.canvas->getContentComponent()->grabKeyboardFocus();
    kivtest::pump(50);
    s.keys("ctrl+e");
    EXPECT_TRUE(s.canvas->getLocked());
    s.keys("ctrl+e");
    EXPECT_FALSE(s.canvas->getLocked());
    s.keys("ctrl+a");
    s.keys("Right");
    s.keys("ctrl+s");
    kivtest::save_screenshot(*s.window, ".saved");
    for (auto &[b, r] : before) {
        EXPECT_GT(rect_of(b).x, r.x) << jbox_get_id(b)->name;
        EXPECT_EQ(rect_of(b).y, r.y) << jbox_get_id(b)->name;
    }
    const std::string saved = read(s.file);
    EXPECT_TRUE(saved != original) << "the file was not written";
    EXPECT_EQ(without_rects(saved), without_rects(original));
    EXPECT_FALSE(s.window->getName().startsWith("*")) << s.window->getName();
}

// A box deleted fades out; while the workspace restores
// windows one goes at once, without a fade to hold the restore up. (The
// boxes have no cords, whose fades are their own.)
TEST(SavedEdit, ABoxDeletedWhileTheWorkspaceRestoresGoesWithoutItsFade)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Shown s("arithmetic.kivpat");
    ASSERT_TRUE(s.ok()) << "the window did not get the display's input focus";
    ASSERT_TRUE(newobject_sprintf(s.patcher, "@kivclass comment @text first @patching_rect 300 200 80 22"));
    ASSERT_TRUE(newobject_sprintf(s.patcher, "@kivclass flonum @patching_rect 300 240 50 22"));
    kivtest::pump(400);
    juce::ComponentAnimator &animator = juce::Desktop::getInstance().getAnimator();
    ASSERT_TRUE(kivtest::pump_until([&] { return !animator.isAnimating(); }, 2000));
    const auto delete_box = [&](const char *classname) {
        t_object *box = nullptr;
        for (t_object *b = jpatcher_get_firstobject(s.patcher); b; b = jbox_get_nextobject(b))
            if (jbox_get_kivclass(b) == gensym(classname))
                box = b;
        BoxComponent *c = box ? s.canvas->boxComponentFromBox(box) : nullptr;
        if (!c)
            return false;
        // As a script deletes it: a deletion of the keyboard hides the
        // canvas for its batch, with nothing to fade.
        object_method(s.patcher, gensym("deleteobj"), box);
        return true;
    };
    t_object *workspace = kivworkspace_getglobal();
    ASSERT_TRUE(workspace);
    kivworkspace_set_inside_restore(workspace, 1);
    ASSERT_TRUE(delete_box("comment"));
    bool faded = animator.isAnimating();
    for (int i = 0; i < 5 && !faded; i++) {
        kivtest::pump(20);
        faded = animator.isAnimating();
    }
    kivworkspace_set_inside_restore(workspace, 0);
    EXPECT_FALSE(faded) << "a box faded while the workspace restored windows";
    kivtest::pump(300);
    ASSERT_TRUE(delete_box("flonum"));
    EXPECT_TRUE(animator.isAnimating() || kivtest::pump_until([&] { return animator.isAnimating(); }, 150))
        << "outside a restore a deleted box fades";
    kivtest::pump(300);
    object_attr_setchar(s.patcher, gensym("dirty"), 0);
}

TEST(SavedEdit, CtrlNOpensAnUntitledDocumentInItsOwnWindow)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Shown s("arithmetic.kivpat");
    ASSERT_TRUE(s.ok()) << "the window did not get the display's input focus";
    auto untitled = [] {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); i++)
            if (auto *w = juce::TopLevelWindow::getTopLevelWindow(i);
                w && w->getName().startsWith("Untitled"))
                return w;
        return static_cast<juce::TopLevelWindow *>(nullptr);
    };
    ASSERT_FALSE(untitled());
    s.keys("ctrl+n");
    juce::TopLevelWindow *made = untitled();
    ASSERT_TRUE(made) << "Ctrl+N made no window";
    kivtest::save_screenshot(*made);
    t_object *window = jwind_fromwindow(made);
    t_object *patcher = window ? object_attr_getobj(window, gensym("patcher")) : nullptr;
    ASSERT_TRUE(patcher);
    EXPECT_EQ(jpatcher_get_firstobject(patcher), nullptr);
    object_free(patcher);
    kivtest::pump(100);
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);
    return RUN_ALL_TESTS();
}

// The preset box in the started program, driven through the X server with
// the real pointer and keys: a Shift-click on a slot stores the number box
// beside it, a click on the slot brings the number back, Ctrl+S saves the
// document with its slots and the reopened document recalls them.
#include "support/gui_fixtures.h"
#include "support/preset_fixtures.h"
#include "support/started_program.h"

#include "kiv.h"
#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jwind.h"
#include "model/document/jpatcher_paste.h"
#include "model/document/patcher_load.h"
#include "model/patcher/jpatcher_window.h"
#include "objects/objects.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/patcherview.h"
#include "ui/windows/jwind_juce.h"
#include "ui/windows/presetbox.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

// Has to return void for ASSERT_EQ to compile. A failed command ends only this helper: the test is
// marked failed but the caller carries on. The arguments pass through a shell, which splits them
// at spaces.
void xdotool(const juce::String &args)
{
    ASSERT_EQ(std::system(("xdotool " + args).toRawUTF8()), 0) << args;
}

// Gives an empty string when the file cannot be opened, so a later search for a key fails its
// check instead of throwing.
std::string read(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The ids are what the story looks the boxes up by. The preset box is 100 by 40: a margin of 4
// plus steps of 12 leaves room for eight slots in a row and three rows.
const char *k_document = R"({ "patcher": { "fileversion": 1, "rect": [100, 100, 360, 240],
  "boxes": [
    { "box": { "kivclass": "presetnum", "id": "obj-1", "patching_rect": [40, 30, 60, 22] } },
    { "box": { "kivclass": "preset", "id": "obj-2", "patching_rect": [40, 80, 100, 40] } } ],
  "lines": [] } })";

// Owns a temporary folder with the document and the view opened on it. load() and close() can
// alternate on the same file. A failed first load leaves the pointers null, so the story checks
// them before use.
struct Shown {
    fs::path file;
    t_object *patcher = nullptr, *view = nullptr;
    PatcherComponent *canvas = nullptr;
    kiv::KivTopLevelWindow *window = nullptr;

    Shown()
    {
        presettest::num_class();
        // The process id keeps runs at the same time out of each other's folder.
        const fs::path folder = fs::temp_directory_path() / ("kiv_preset_story_" + std::to_string(getpid()));
        fs::create_directories(folder);
        file = folder / "presets.kivpat";
        std::ofstream(file) << k_document;
        load();
    }
    void load()
    {
        char filename[MAX_PATH_CHARS];
        short vol = 0;
        if (path_frompathname(file.string().c_str(), &vol, filename) != 0)
            return;
        patcher = jpatcher_load(filename, vol, 0, nullptr);
        loadbang_dequeue();
        view = patcher ? jpatcher_vis_imp(patcher, 1) : nullptr;
        if (!view)
            return;
        jpatcher_flushnotifications(patcher);
        canvas = patcherview_get_canvas(view);
        window = jwind_getwindow(patcherview_get_window(view));
        // The result is ignored here; the story takes the focus again, and insists on it, before
        // it sends keys.
        if (window)
            kivtest::take_input_focus(*window);
        kivtest::pump(200);
    }
    // Clearing the view makes a second call send nothing, so the destructor can call this after an
    // explicit close or a failed load.
    void close()
    {
        if (view)
            object_method(view, gensym("close"));
        view = nullptr;
        patcher = nullptr;
        kivtest::pump(100);
    }
    ~Shown()
    {
        close();
        std::error_code ec;
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        fs::remove_all(file.parent_path(), ec);
    }
    t_object *box(const char *id) const { return jpatcher_getboxfromid(patcher, gensym(id)); }
    t_atom_long number() const { return presettest::value(box("obj-1")); }
    void setNumber(t_atom_long v) const { object_method_long(box("obj-1"), gensym("int"), long(v), nullptr); }
    // The screen point of slot n's square (8-pixel squares, 4 apart, 4 in).
    juce::Point<int> slot(long n) const
    {
        // Slots count from 1 and wrap after eight. Slot 3 has column 2 and row 0, so its centre is
        // 4 + 24 + 4 = 32 right of and 8 below the box's corner; slot 9 starts the second row.
        t_rect r{};
        jbox_get_rect_for_view(box("obj-2"), view, &r);
        const long col = (n - 1) % 8, row = (n - 1) / 8;
        return canvas->getScreenPosition() +
               juce::Point<int>(int(r.x + 4 + col * 12 + 4), int(r.y + 4 + row * 12 + 4));
    }
};

void click(juce::Point<int> at, const char *modifier = nullptr)
{
    xdotool("mousemove " + juce::String(at.x) + " " + juce::String(at.y));
    kivtest::pump(80);
    if (modifier)
        xdotool(juce::String("keydown ") + modifier);
    xdotool("click 1");
    // Without the release the key would stay down in the X server, and the next plain click would
    // count as a Shift-click.
    if (modifier)
        xdotool(juce::String("keyup ") + modifier);
    kivtest::pump(250);
}

TEST(PresetStory, AShiftClickStoresTheNumberAClickRecallsItAndTheSavedDocumentKeepsIt)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Shown s;
    ASSERT_TRUE(s.window && s.canvas && s.box("obj-2"));
    EXPECT_TRUE(object_attr_getlong(s.view, gensym("locked"))) << "a loaded document opens locked";

    s.setNumber(25);
    click(s.slot(1), "shift");
    EXPECT_EQ(jpreset_getstate(s.box("obj-2"), 1), 2) << "the Shift-click stored slot 1";
    s.setNumber(80);
    click(s.slot(3), "shift");
    EXPECT_TRUE(kivtest::pump_until([&] { return jpreset_getstate(s.box("obj-2"), 3) == 2; }))
        << "the Shift-click stored slot 3";

    // Zero is in neither slot, so 25 can only come from the recall.
    s.setNumber(0);
    click(s.slot(1));
    EXPECT_EQ(s.number(), 25) << "a click on slot 1 recalls its number";
    EXPECT_EQ(jpreset_getstate(s.box("obj-2"), 1), 1) << "slot 1 is current";
    {
        // Slot 1 (current, under the pointer) in the active colour, slot 3
        // (stored) in the stored colour, slot 5 (empty) in the empty one.
        const juce::Image shot = kivtest::save_screenshot(*s.window, ".recalled");
        auto pixel = [&](long n) {
            const juce::Point<int> p = s.slot(n) - s.window->getScreenPosition();
            return shot.getPixelAt(p.x, p.y);
        };
        // The tolerance still tells the active colour from the empty one: their blues, 1 and 0.83,
        // lie 0.17 apart.
        auto near = [](juce::Colour c, float r, float g, float b) {
            return std::abs(c.getFloatRed() - r) < 0.06f && std::abs(c.getFloatGreen() - g) < 0.06f &&
                   std::abs(c.getFloatBlue() - b) < 0.06f;
        };
        EXPECT_TRUE(near(pixel(1), 0.79f, 0.83f, 1.f)) << pixel(1).toString();
        EXPECT_TRUE(near(pixel(3), 0.412f, 0.412f, 0.412f)) << pixel(3).toString();
        EXPECT_TRUE(near(pixel(5), 0.83f, 0.83f, 0.83f)) << pixel(5).toString();
    }
    click(s.slot(2));
    EXPECT_EQ(s.number(), 25) << "an empty slot does nothing";
    click(s.slot(3));
    EXPECT_EQ(s.number(), 80);

    // Keys go to the focused window, whereas clicks go to whatever is under the pointer.
    ASSERT_TRUE(kivtest::take_input_focus(*s.window));
    xdotool("key --clearmodifiers ctrl+s");
    kivtest::pump(400);
    const std::string saved = read(s.file);
    EXPECT_NE(saved.find("\"preset_data\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("obj-1"), std::string::npos) << "slots name their boxes by id";

    s.close();
    s.load();
    ASSERT_TRUE(s.window && s.canvas);
    EXPECT_EQ(jpreset_getstate(s.box("obj-2"), 1), 2);
    // Slot 3 was the last one recalled before saving, yet it comes back as 2, merely stored: which
    // slot is current does not survive reopening.
    EXPECT_EQ(jpreset_getstate(s.box("obj-2"), 3), 2);
    s.setNumber(7);
    click(s.slot(1));
    EXPECT_EQ(s.number(), 25) << "the reopened document recalls the saved slot";
    kivtest::save_screenshot(*s.window, ".reopened");
}

} // namespace

// The environment must be registered before RUN_ALL_TESTS, which sets it up ahead of the first
// test. GoogleTest takes ownership of the pointer, so it is not deleted here.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);
    return RUN_ALL_TESTS();
}

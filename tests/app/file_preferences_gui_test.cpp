// The File Preferences window in the started program: the user adds a slot
// with Add Path and gives it a folder through the Path cell's chooser; the
// folder joins the search path and is written at once.
#include "support/gui_fixtures.h"
#include "support/started_program.h"

#include "kiv.h"
#include "kiv_jdataview.h"
#include "kiv_locate.h"
#include "kiv_path.h"
#include "ui/dataview/FilePreferencesComponent.h"
#include "ui/dataview/filepreferences.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{

namespace fs = std::filesystem;

// The point is in screen coordinates, because xdotool moves the real pointer. A failed ASSERT here
// leaves only this function, so the calling test runs on.
void click(juce::Point<int> at)
{
    const std::string move = "xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y);
    ASSERT_EQ(std::system(move.c_str()), 0);
    // The window has to handle the move before the button goes down, and then the click before the
    // caller looks at its effect.
    kivtest::pump(80);
    ASSERT_EQ(std::system("xdotool click 1"), 0);
    kivtest::pump(300);
}

// Returns the text of the first kivsearchpaths.txt found at any depth under HOME, or an empty
// string when there is none or the walk fails.
std::string saved_slots()
{
    const char *home = std::getenv("HOME");
    std::error_code ec;
    for (fs::recursive_directory_iterator it(home ? home : "", ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename() == "kivsearchpaths.txt") {
            std::ifstream in(it->path());
            std::stringstream s;
            s << in.rdbuf();
            return s.str();
        }
    return {};
}

TEST(FilePreferencesWindow, AFolderChosenInTheNewSlotsPathCellJoinsTheSearchPath)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    // The process id keeps runs side by side apart, and the spaces in the name test that such a
    // path survives being saved and looked up.
    const fs::path folder = fs::temp_directory_path() / ("kiv chosen folder " + std::to_string(getpid()));
    fs::create_directories(folder);

    object_method(gensym("kiv")->thing, gensym("fileprefs"));
    t_filepreferences *x = filepreferences_global();
    ASSERT_TRUE(x && x->component) << "Options > File Preferences... showed nothing";
    juce::Component *w = x->component->getTopLevelComponent();
    kivtest::pump_until([w] { return w->isShowing() && w->getPeer(); });
    kivtest::pump(300);

    juce::Button *add = x->component->commandButton("addpath");
    ASSERT_TRUE(add);
    const long before = pathslot_getprefsize(nullptr);
    click(add->localPointToGlobal(add->getLocalBounds().getCentre()));
    // Slots count from 1 and a new one goes last, so the new count is also the new slot's number:
    // from 3 slots to 4, the new one is slot 4.
    const long slot = pathslot_getprefsize(nullptr);
    ASSERT_GT(slot, before) << "Add Path made no slot";
    ASSERT_EQ(x->component->rowCount(), slot);

    // The chooser's button at the right of the new row's Path cell.
    DataViewComponent &view = x->component->getView();
    // A row's reference is the slot number itself, cast to a pointer and never dereferenced.
    t_rowref row = reinterpret_cast<t_rowref>(intptr_t(slot));
    const juce::Rectangle<int> cell = view.cellBounds(gensym("path"), row);
    ASSERT_FALSE(cell.isEmpty()) << "the new slot's row does not show";
    const juce::Point<int> button =
        view.localPointToGlobal(juce::Point<int>(cell.getRight() - 12, cell.getCentreY()));
    int asked = 0;
    bool folders = false;
    juce::String answer;
    // The locals are captured by reference, so changing answer later changes what the next click
    // gets without installing the chooser again. While empty, it stands for a dismissed chooser.
    DataViewComponent::setFileChooser([&](bool f) {
        ++asked;
        folders = f;
        return answer;
    });

    // Dismissed: the slot keeps its empty path.
    click(button);
    ASSERT_EQ(asked, 1) << "no chooser for the Path cell";
    EXPECT_TRUE(folders) << "the Path cell chooses folders";
    t_symbol *path = nullptr;
    pathslot_getpath(nullptr, slot, &path);
    EXPECT_STREQ(path ? path->name : "", "<none>");

    answer = juce::String(folder.string());
    click(button);
    kivtest::save_screenshot(*w, ".chosen");
    // The chooser refers to this test's locals, so it is removed before they go.
    DataViewComponent::setFileChooser(nullptr);
    EXPECT_EQ(asked, 2);
    pathslot_getpath(nullptr, slot, &path);
    EXPECT_EQ(std::string(path ? path->name : ""), folder.string());
    EXPECT_NE(saved_slots().find(folder.filename().string()), std::string::npos) << saved_slots();
    int16_t id = 0;
    // Zero means the name was found.
    EXPECT_EQ(nameinpath(folder.filename().c_str(), &id), 0) << "the folder joined the search path";

    std::error_code ec;
    fs::remove_all(folder, ec);
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);
    // GoogleTest owns the environment, sets it up before the first test and deletes it itself.
    return RUN_ALL_TESTS();
}

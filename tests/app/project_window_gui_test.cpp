// The project window in the started program: New Project opens an empty
// window showing only the large "+"; a project with files lists them under
// their category headers, a context-menu choice makes a patcher open on
// project load (its row turns heavy), a double click opens the item, and
// Delete takes an item out of the project; the items of a folder deleted
// while the window shows turn missing and can be removed.
#include "support/gui_fixtures.h"
#include "support/started_program.h"

#include "kiv.h"
#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"
#include "projects/project.h"
#include "projects/project_internal.h"
#include "ui/dataview/ProjectViewComponent.h"
#include "ui/dataview/projectview.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

t_symbol *S(const char *s)
{
    return gensym(s);
}

void xdotool(const juce::String &args)
{
    ASSERT_EQ(std::system(("xdotool " + args).toRawUTF8()), 0) << args;
}

void click(juce::Point<int> at, int button = 1, int clicks = 1)
{
    xdotool("mousemove " + juce::String(at.x) + " " + juce::String(at.y));
    kivtest::pump(80);
    xdotool("click --repeat " + juce::String(clicks) + " --delay 80 " + juce::String(button));
    kivtest::pump(200);
}

ProjectViewComponent *component_of(t_project *p)
{
    auto *box = p && p->projectview ? reinterpret_cast<t_projectview *>(p->projectview) : nullptr;
    return box ? box->component : nullptr;
}

// The window holding the project's tree, once it shows.
juce::Component *window_of(t_project *p)
{
    ProjectViewComponent *c = component_of(p);
    return c && c->isShowing() ? c->getTopLevelComponent() : nullptr;
}

juce::Component *show(t_project *p)
{
    object_method(&p->ob, S("vis"));
    kivtest::pump_until([p] { return window_of(p) && window_of(p)->getPeer(); });
    kivtest::pump(300);
    return window_of(p);
}

// The screen point in the middle of the n-th row of the tree (0 the top).
juce::Point<int> row_centre(ProjectViewComponent &c, int row)
{
    juce::TreeViewItem *item = c.tree().getItemOnRow(row);
    const juce::Rectangle<int> r = item ? item->getItemPosition(true) : juce::Rectangle<int>();
    return c.tree().localPointToGlobal(juce::Point<int>(80, r.getCentreY()));
}

long flags_of(t_project *p, const char *name)
{
    t_dataspec *item = project_finditem(p, name);
    return item ? project_item_flags(item) : -1;
}

// A project folder with two patchers and a text file, made and shown.
struct ShownProject {
    fs::path dir;
    t_project *project = nullptr;

    ShownProject()
    {
        dir = fs::temp_directory_path() / ("kiv_projwin_" + std::to_string(getpid())) / "demo";
        fs::remove_all(dir.parent_path());
        fs::create_directories(dir / "patchers");
        const char *doc =
            R"({ "patcher": { "fileversion": 1, "rect": [300, 80, 300, 200], "boxes": [], "lines": [] } })";
        for (const char *n : {"alpha.kivpat", "beta.kivpat"})
            std::ofstream(dir / "patchers" / n) << doc;
        fs::create_directories(dir / "data");
        std::ofstream(dir / "data" / "notes.txt") << "some notes";
        char name[MAX_PATH_CHARS];
        short folder = 0, patchers = 0, data = 0;
        path_frompathname((dir.string() + "/").c_str(), &folder, name);
        path_frompathname((dir / "patchers/").c_str(), &patchers, name);
        path_frompathname((dir / "data/").c_str(), &data, name);
        project = project_new(S("demo"), folder, PROJECT_FLAG_DONTOPEN);
        if (!project)
            return;
        project_setsetting(project, S("autoorganize"), 0);
        project_add_file(project, "alpha.kivpat", patchers, nullptr, nullptr);
        project_add_file(project, "beta.kivpat", patchers, nullptr, nullptr);
        project_add_file(project, "notes.txt", data, nullptr, nullptr);
    }
    ~ShownProject()
    {
        if (project) {
            project->opencount = 1; // the deferred free of a closed window is not ours to wait for
            object_free(project);
        }
        kivtest::pump(200);
        std::error_code ec;
        fs::remove_all(dir.parent_path(), ec);
    }
};

// The project's window shown, with its tree.
ProjectViewComponent *show_tree(ShownProject &s, juce::Component *&w)
{
    w = s.project ? show(s.project) : nullptr;
    return w ? component_of(s.project) : nullptr;
}

// A right click on a row, until the row's context menu shows.
bool context_menu(ProjectViewComponent &c, int row)
{
    const int windows = juce::Desktop::getInstance().getNumComponents();
    click(row_centre(c, row), 3);
    if (!kivtest::pump_until([windows] { return juce::Desktop::getInstance().getNumComponents() > windows; }))
        return false;
    kivtest::pump(200);
    kivtest::save_screen(".menu");
    return true;
}

TEST(ProjectWindow, NewProjectOpensAnEmptyWindowShowingThePlus)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    t_project *p = project_newuntitled();
    ASSERT_TRUE(p);
    juce::Component *w = show(p);
    ASSERT_TRUE(w) << "the project window did not show";
    EXPECT_EQ(w->getName(), "Untitled");
    ProjectViewComponent *c = component_of(p);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->headerCount(), 0);
    const juce::Image image = kivtest::save_screenshot(*c);
    const juce::Rectangle<int> middle = c->getLocalBounds().withSizeKeepingCentre(60, 60);
    EXPECT_GT(kivtest::drawn_pixels(image, middle, image.getPixelAt(5, 5)), 100) << "no \"+\" in the middle";
    object_method(&p->ob, S("unvis"));
    kivtest::pump_until([p] { return p->window == nullptr; });
    EXPECT_EQ(p->window, nullptr);
}

TEST(ProjectWindow, ItemsListUnderTheirHeadersAndTheMenuMakesAPatcherOpenOnLoad)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    ShownProject s;
    juce::Component *w = nullptr;
    ProjectViewComponent *c = show_tree(s, w);
    ASSERT_TRUE(c) << "the project window did not show";
    EXPECT_EQ(c->headerCount(), 2) << "patchers and data";
    // Rows: the patchers header, alpha, beta, the data header, notes.txt.
    ASSERT_EQ(c->tree().getNumRowsInTree(), 5);
    EXPECT_EQ(c->tree().getItemOnRow(2)->getUniqueName(), "beta.kivpat");
    kivtest::save_screenshot(*w, ".listed");
    EXPECT_FALSE(flags_of(s.project, "beta.kivpat") & PROJECT_ITEM_TOPLEVEL);

    // The context menu of beta: Open, Reveal, Remove, then Open on Project Load.
    ASSERT_TRUE(context_menu(*c, 2)) << "no context menu";
    click(kivtest::menu_line(4));
    ASSERT_TRUE(kivtest::pump_until([&] {
        return (flags_of(s.project, "beta.kivpat") & PROJECT_ITEM_TOPLEVEL) != 0;
    })) << "\"Open on Project Load\" did not make beta top-level";
    kivtest::pump(300);
    kivtest::save_screenshot(*w, ".toplevel");

    // A double click opens alpha.
    click(row_centre(*c, 1), 1, 2);
    t_dataspec *alpha = project_finditem(s.project, "alpha.kivpat");
    ASSERT_TRUE(alpha);
    EXPECT_TRUE(kivtest::pump_until([alpha] { return alpha->patcher != nullptr; })) << "alpha did not open";

    // Delete with notes.txt selected takes it out of the project.
    click(row_centre(*c, 4));
    ASSERT_TRUE(kivtest::take_input_focus(*w));
    click(row_centre(*c, 4));
    xdotool("key --clearmodifiers Delete");
    EXPECT_TRUE(kivtest::pump_until([&] { return project_finditem(s.project, "notes.txt") == nullptr; }));
    EXPECT_TRUE(kivtest::pump_until([c] { return c->headerCount() == 1; })) << "the data header stays";
    kivtest::save_screenshot(*w, ".deleted");
    if (alpha->patcher)
        object_method(alpha->patcher, S("wclose"));
    kivtest::pump(200);
}

// The item menu's reveal shows the item in the desktop's file manager:
// with no session bus, a stand-in opener first on PATH is handed the
// item's folder, as one argument.
TEST(ProjectWindow, TheItemMenuRevealsTheItemsFolderOnTheDesktop)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    ShownProject s;
    juce::Component *w = nullptr;
    ProjectViewComponent *c = show_tree(s, w);
    ASSERT_TRUE(c) << "the project window did not show";
    const fs::path bin = s.dir.parent_path() / "bin", log = s.dir.parent_path() / "opened.log";
    fs::create_directories(bin);
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << log.string() << "'\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    const char *bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string oldBus = bus ? bus : "";
    setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // The context menu of beta: Open, Reveal in Finder, ...
    ASSERT_TRUE(context_menu(*c, 2)) << "no context menu";
    click(kivtest::menu_line(1));
    std::vector<std::string> lines;
    kivtest::pump_until([&] {
        lines.clear();
        std::ifstream in(log);
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines.size() >= 2;
    });
    setenv("PATH", oldPath.c_str(), 1);
    if (bus)
        setenv("DBUS_SESSION_BUS_ADDRESS", oldBus.c_str(), 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"1", (s.dir / "patchers").string()}));
}

// The project's folder deleted while its window shows: the watchers find
// the files gone, the rows turn to the error colour, and the context menu's
// "Remove From Project" (its only enabled entry) takes a row away.
TEST(ProjectWindow, ItemsOfADeletedFolderShowAsMissingAndAreRemovedFromTheMenu)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    ShownProject s;
    juce::Component *w = nullptr;
    ProjectViewComponent *c = show_tree(s, w);
    ASSERT_TRUE(c) << "the project window did not show";
    const juce::Rectangle<int> row = c->tree().getItemOnRow(2)->getItemPosition(true);
    auto reds = [&] {
        const juce::Image image = c->createComponentSnapshot(c->getLocalBounds(), true, 1.0f);
        int n = 0;
        for (int y = row.getY(); y < row.getBottom(); y++)
            for (int x = row.getX() + 48; x < std::min(row.getRight(), row.getX() + 140); x++) {
                const juce::Colour p = image.getPixelAt(x, y);
                n += p.getRed() > 150 && p.getGreen() < 100 && p.getBlue() < 100;
            }
        return n;
    };
    EXPECT_EQ(reds(), 0);
    std::error_code ec;
    fs::remove_all(s.dir, ec);
    ASSERT_TRUE(kivtest::pump_until([&] {
        for (const char *n : {"alpha.kivpat", "beta.kivpat", "notes.txt"})
            if (!(flags_of(s.project, n) & PROJECT_ITEM_MISSING))
                return false;
        return true;
    })) << "the items were not found missing";
    EXPECT_TRUE(kivtest::pump_until([&] { return reds() > 5; })) << "beta's row in the error colour";
    kivtest::save_screenshot(*c, ".missing");

    ASSERT_TRUE(context_menu(*c, 2)) << "no context menu";
    click(kivtest::menu_line(3));
    EXPECT_TRUE(kivtest::pump_until([&] { return project_finditem(s.project, "beta.kivpat") == nullptr; }))
        << "Remove From Project";
    kivtest::pump(200);
}

TEST(ProjectWindow, OpeningAProjectFileShowsItsWindowUnlessItIsToBeHidden)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    const fs::path root = fs::temp_directory_path() / ("kiv_projopen_" + std::to_string(getpid()));
    for (const char *name : {"shown", "hidden"}) {
        const fs::path dir = root / name;
        fs::create_directories(dir / "patchers");
        std::ofstream(dir / "patchers" / "main.kivpat")
            << R"({ "patcher": { "fileversion": 1, "boxes": [], "lines": [] } })";
        char file[MAX_PATH_CHARS];
        short folder = 0, patchers = 0;
        path_frompathname((dir.string() + "/").c_str(), &folder, file);
        path_frompathname((dir / "patchers/").c_str(), &patchers, file);
        t_project *made = project_new(S(name), folder, PROJECT_FLAG_DONTOPEN);
        ASSERT_TRUE(made);
        project_setsetting(made, S("autoorganize"), 0);
        project_add_file(made, "main.kivpat", patchers, nullptr, nullptr);
        // Not opened on load: the window alone is what shows.
        project_finditem(made, "main.kivpat")->toplevel = 0;
        project_setsetting(made, S("hideprojectwindow"), std::string(name) == "hidden");
        ASSERT_EQ(project_write(made), 0);
        object_free(made);
        auto *p =
            reinterpret_cast<t_project *>(project_load((std::string(name) + ".kivproj").c_str(), folder));
        ASSERT_TRUE(p);
        if (std::string(name) == "shown") {
            ASSERT_TRUE(kivtest::pump_until([p] { return window_of(p) != nullptr; })) << "no window";
            EXPECT_EQ(window_of(p)->getName(), "shown");
            EXPECT_EQ(component_of(p)->headerCount(), 1);
            kivtest::save_screenshot(*window_of(p));
        } else {
            kivtest::pump(300);
            EXPECT_EQ(p->window, nullptr) << "hidden after opening";
        }
        p->opencount = 1; // freed here, not by the window's deferred free
        object_free(&p->ob);
        kivtest::pump(200);
    }
    std::error_code ec;
    fs::remove_all(root, ec);
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);
    return RUN_ALL_TESTS();
}

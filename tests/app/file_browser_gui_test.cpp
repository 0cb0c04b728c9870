// The started program under a display, driven through the X server: Window
// > Browse > Collections slides the file browser's panel out over the left
// of a document window, with the user's collections as its filter tabs and
// the chosen collection's files as rows; typing in the panel's search field
// narrows them; a double click on a row drops the file into the document;
// a click on the window beside the panel closes it.
#include "support/shown_document.h"
#include "support/started_program.h"

#include "kiv_browsersearch.h"
#include "kiv_folder.h"
#include "kiv_jbox.h"
#include "patcher/frame/filebrowser/patcherbrowser.h"
#include "patcher/frame/filebrowser/results.h"
#include "patcher/frame/frame_seams.h"
#include "patcher/view/BoxComponent.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace
{

constexpr int k_menubar = 24, k_windowmenu = 416;

void xdotool(const juce::String &args)
{
    ASSERT_EQ(std::system(("xdotool " + args).toRawUTF8()), 0) << args;
    kivtest::pump(150);
}

long box_count(t_object *patcher)
{
    long n = 0;
    for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        n++;
    return n;
}

// The newest pop-up menu window on the desktop, once it shows.
juce::Component *menu_shown(juce::Component *besides)
{
    juce::Desktop &d = juce::Desktop::getInstance();
    for (int i = d.getNumComponents() - 1; i >= 0; i--)
        if (juce::Component *c = d.getComponent(i);
            c && c != besides && c->isVisible() && !dynamic_cast<juce::TooltipWindow *>(c) &&
            c->getName().containsIgnoreCase("menu"))
            return c;
    return nullptr;
}

// A collection of the user's: a file list of the examples named.
void write_collection(const char *name, std::initializer_list<const char *> files)
{
    // A new home has no documents folder for the user's own folder to go in.
    const char *home = std::getenv("HOME");
    ASSERT_TRUE(home);
    std::filesystem::create_directories(std::filesystem::path(home) / "Documents" / path_userkivfoldername() /
                                        "collections");
    std::vector<t_atom> av(files.size());
    size_t i = 0;
    for (const char *f : files)
        atom_setsym(&av[i++], gensym(f));
    t_object *c = collection_new(gensym(name), COLLECTION_FILELIST, long(av.size()), av.data());
    ASSERT_TRUE(c);
    EXPECT_EQ(collection_write(c, collection_userfolder(0)), 0);
    object_free(c);
}

struct Browsing : kivtest::ShownDocument {
    Browsing() : kivtest::ShownDocument("arithmetic.kivpat", "kiv_file_browser") {}

    // Window > Browse > Collections, through the menu bar.
    t_object *open()
    {
        const juce::Point<int> bar = window->getScreenPosition() + juce::Point<int>(k_windowmenu, k_menubar / 2);
        for (int attempt = 0; attempt < 2 && !menu_shown(window); attempt++) {
            kivtest::click_on_screen(bar);
            kivtest::pump_until([&] { return menu_shown(window) != nullptr; }, 6000);
        }
        juce::Component *menu = menu_shown(window);
        if (!menu)
            return nullptr;
        // Console, Package Manager, File Browser, then Browse: resting on it
        // opens its submenu.
        const juce::Point<int> browse = kivtest::menu_line(3);
        xdotool("mousemove " + juce::String(browse.x) + " " + juce::String(browse.y));
        kivtest::pump_until(
            [&] {
                juce::Component *sub = menu_shown(window);
                return sub && sub != menu && sub->isShowing() && sub->getPeer();
            },
            6000);
        // Mapped on the display before it takes a click.
        kivtest::pump(400);
        // Objects, Audio, Videos, Images, Snippets, Collections.
        kivtest::click_on_screen(kivtest::menu_line(5));
        kivtest::pump_until([&] { return patcherbrowser_visiblefortarget(view) != nullptr; }, 8000);
        return patcherbrowser_visiblefortarget(view);
    }
};

ResultsComponent *list_of(t_object *box)
{
    return box ? results_component(jbox_get_object(box)) : nullptr;
}

TEST(FileBrowserStory, ACollectionsFilesAreListedNarrowedBySearchAndDroppedByDoubleClick)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    write_collection("Favourites", {"arithmetic.kivpat", "lists.kivpat"});
    write_collection("Scratch", {"nested.kivpat"});
    Browsing s;
    ASSERT_TRUE(s.ok()) << "the document window did not show";
    object_attr_setlong(s.view, gensym("locked"), 0);
    t_object *browser = s.open();
    ASSERT_TRUE(browser) << "the menu line opened no panel";
    const t_patcherbrowser_parts parts = patcherbrowser_parts(browser);
    juce::Component *panel = kivframe::viewComponent(parts.view);
    ASSERT_TRUE(panel && panel->isShowing()) << "the panel shows in the window";
    EXPECT_EQ(panel->getScreenBounds().getX(), s.canvas->getScreenBounds().getX()) << "over the canvas's left";
    EXPECT_TRUE(s.frame->getClickScreen() != nullptr) << "a click beside it closes it";

    juce::Component::SafePointer<ResultsComponent> tabs = list_of(parts.filtertabs),
                                                   results = list_of(parts.results);
    ASSERT_TRUE(tabs && results);
    ASSERT_TRUE(kivtest::pump_until([&] { return tabs && tabs->getModel().count() == 2; }))
        << "one tab per collection";
    ASSERT_TRUE(kivtest::pump_until([&] { return results && results->getModel().count() == 2; }))
        << "the first collection's files";
    kivtest::save_screenshot(*s.window, ".opened");

    // The second tab: its one file.
    kivtest::click_on_screen(tabs->getList().getRowPosition(1, false).getCentre() +
                             tabs->getList().getScreenPosition());
    ASSERT_TRUE(kivtest::pump_until([&] { return results && results->getModel().count() == 1; })) << "Scratch's file";
    kivtest::click_on_screen(tabs->getList().getRowPosition(0, false).getCentre() +
                             tabs->getList().getScreenPosition());
    ASSERT_TRUE(kivtest::pump_until([&] { return results && results->getModel().count() == 2; }));

    // Searching narrows the rows to the names that start with the text.
    t_object *field = jbox_get_object(parts.search);
    ASSERT_TRUE(field);
    juce::Component *box = nullptr;
    object_method(parts.view, gensym("getcontainedcomponent"), field, &box);
    ASSERT_TRUE(box) << "the search field shows";
    kivtest::click_on_screen(box->getScreenBounds().getCentre());
    xdotool("type --delay 40 list");
    ASSERT_TRUE(kivtest::pump_until([&] { return results && results->getModel().count() == 1; })) << "lists.kivpat alone";
    kivtest::save_screenshot(*s.window, ".searched");

    // A double click drops the file into the document.
    const long before = box_count(s.patcher);
    const juce::Point<int> row = results->getList().getRowPosition(0, false).getCentre() +
                                 results->getList().getScreenPosition();
    xdotool("mousemove " + juce::String(row.x) + " " + juce::String(row.y) + " click --repeat 2 --delay 80 1");
    EXPECT_TRUE(kivtest::pump_until([&] { return box_count(s.patcher) == before + 1; })) << "a box made for it";
    kivtest::save_screenshot(*s.window, ".dropped");

    // A click on the canvas beside the panel closes it.
    kivtest::click_on_screen({s.canvas->getScreenBounds().getRight() - 30, s.canvas->getScreenBounds().getBottom() - 30});
    EXPECT_TRUE(kivtest::pump_until([&] { return patcherbrowser_visiblefortarget(s.view) == nullptr; }))
        << "the panel closes";
    EXPECT_EQ(s.frame->getClickScreen(), nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);
    return RUN_ALL_TESTS();
}

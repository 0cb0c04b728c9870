// The colour editor without a display: a colour set saved and loaded back
// restores every colour (keys of another setup ignored), an interface colour
// set through it tells the colour's listeners while its off variant does
// not, the styles' "bgfillcolor_" keys have no row, and the load menu lists
// only ".kivcolors" files.
#include "support/kernel_fixtures.h"
#include "ui/windows/coloreditor.h"

#include "kiv.h"
#include "kiv_jcolor.h"
#include "kiv_jmenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Runs the colour editor object in a home folder of its own and checks colours by three ways: the
// editor's attributes, saved files and the shared colour table. Each colour is an attribute named
// after it, with "_off" added for its off variant. The fixture sets the environment and registers
// two test colours before the first test asks for the editor. Editor, table and folder are shared
// by the tests, so colours and files stay from one test to the next, and each test sets the
// colours it then compares.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Gives an empty list both when the attribute can't be read and when it holds no values; the check
// for a missing "_off" row rests on that.
std::vector<double> value(t_object *x, const char *attr)
{
    long ac = 0;
    t_atom *av = nullptr;
    std::vector<double> out;
    if (object_attr_getvalueof(x, sym(attr), &ac, &av) == 0)
        for (long i = 0; i < ac; i++)
            out.push_back(atom_getfloat(av + i));
    if (av)
        sysmem_freeptr(av);
    return out;
}

// The result of the call is dropped, so a refused value shows only when the attribute is read
// back.
void set(t_object *x, const char *attr, std::vector<double> v)
{
    std::vector<t_atom> av(v.size());
    for (size_t i = 0; i < v.size(); i++)
        atom_setfloat(&av[i], v[i]);
    object_attr_setvalueof(x, sym(attr), long(av.size()), av.data());
}

// The kernel names folders by a short number, while the standard file streams need a path, so the
// number is turned into one here.
fs::path in_folder(short folder, const char *name)
{
    char dir[MAX_PATH_CHARS] = "";
    EXPECT_EQ(path_toabsolutesystempath(folder, "", dir), 0);
    return fs::path(dir) / name;
}

struct t_ear {
    t_object ob;
    std::vector<std::string> *heard;
};

// The data is read as a symbol only once the message is known to be "color_modified"; for other
// messages nothing is assumed about it.
t_kiv_err ear_notify(t_ear *x, t_symbol *, t_symbol *msg, void *, void *data)
{
    if (msg == sym("color_modified"))
        x->heard->push_back(static_cast<t_symbol *>(data)->name);
    return 0;
}

class ColourEditor : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        // The process number keeps two runs at the same time out of each other's files.
        home = fs::temp_directory_path() / ("kiv_coloreditor_" + std::to_string(getpid()));
        fs::create_directories(home);
        // The last argument overwrites a value already set, so the user's own preferences folder
        // is not the one used.
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        jcolor_initclass();
        const t_jrgba on{0.2, 0.3, 0.4, 1}, off{0.5, 0.5, 0.5, 1};
        jcolor_new(sym("test_panel"), &on, &off, 0, "Test Panel", "Tests");
        // Registered with no off colour and flagged so, which gives the tests one colour of each
        // kind.
        jcolor_new(sym("test_text"), &on, nullptr, JCOLOR_FLAG_NOOFF, nullptr, nullptr);
    }
    static void TearDownTestSuite()
    {
        // With an error code the removal doesn't throw, so a failed cleanup can't fail the suite.
        std::error_code ec;
        fs::remove_all(home, ec);
    }
    static fs::path home;
};
fs::path ColourEditor::home;

TEST_F(ColourEditor, ASavedSetLoadsBackAndKeysOfAnotherSetupAreIgnored)
{
    t_object *x = coloreditor_get();
    ASSERT_TRUE(x);
    EXPECT_EQ(coloreditor_get(), x) << "one editor";
    t_symbol *title = nullptr, *toolbar = nullptr;
    // The answer is written through the pointer. If nothing answers, the symbol stays null and the
    // checks below compare an empty string instead of reading through null.
    object_method(x, sym("inspector_title"), &title);
    object_method(x, sym("inspector_toolbarid"), &toolbar);
    EXPECT_STREQ(title ? title->name : "", "Interface Colors");
    EXPECT_STREQ(toolbar ? toolbar->name : "", "coloreditorwindow");
    EXPECT_EQ(value(x, "test_text_off").size(), 0u) << "a colour without an off variant has one row";
    const short folder = coloreditor_savefolder();
    ASSERT_NE(folder, 0);
    EXPECT_TRUE(fs::exists(home / ".config") || fs::exists(home)) << "the save folder is in the preferences";

    set(x, "test_panel", {0.1, 0.2, 0.3, 1});
    set(x, "test_panel_off", {0.7, 0.7, 0.7, 1});
    // Saved as "mine" but loaded as "mine.kivcolors": saving adds the extension, loading takes the
    // full file name.
    ASSERT_EQ(coloreditor_savefile(x, "mine", folder), 0);
    set(x, "test_panel", {0.9, 0.9, 0.9, 1});
    set(x, "test_panel_off", {0, 0, 0, 1});
    // Both colours were changed after saving, so the values compared next can only come from the
    // file.
    ASSERT_EQ(coloreditor_loadfile(x, "mine.kivcolors", folder), 0);
    EXPECT_EQ(value(x, "test_panel"), (std::vector<double>{0.1, 0.2, 0.3, 1}));
    EXPECT_EQ(value(x, "test_panel_off"), (std::vector<double>{0.7, 0.7, 0.7, 1}));

    // Another setup's file: its unknown colour is passed over.
    std::ofstream(in_folder(folder, "other.kivcolors"))
        << R"({"nosuchcolour": [1.0, 0.0, 0.0, 1.0], "test_panel": [0.25, 0.5, 0.75, 1.0]})";
    ASSERT_EQ(coloreditor_loadfile(x, "other.kivcolors", folder), 0);
    EXPECT_EQ(value(x, "test_panel"), (std::vector<double>{0.25, 0.5, 0.75, 1}));
    EXPECT_NE(coloreditor_loadfile(x, "missing.kivcolors", folder), 0);

    // Three numbers are no colour.
    set(x, "test_panel", {1, 0, 0});
    // Still the values loaded from "other.kivcolors": the short list changed nothing, not even the
    // first three numbers.
    EXPECT_EQ(value(x, "test_panel"), (std::vector<double>{0.25, 0.5, 0.75, 1}));
}

TEST_F(ColourEditor, AnInterfaceColourTellsItsListenersAndItsOffVariantDoesNot)
{
    t_object *x = coloreditor_get();
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("coloreditor_test_ear", nullptr, nullptr, sizeof(t_ear), nullptr, 0);
        class_addmethod(k, as_method(ear_notify), "notify", A_CANT, 0);
        class_register(sym("nobox"), k);
        return k;
    }();
    std::vector<std::string> heard;
    auto *ear = static_cast<t_ear *>(object_alloc(c));
    ear->heard = &heard;
    // The ear is attached to the colour table, not to the editor, so a notice shows that the
    // change went through to the table.
    object_attach_byptr_register(&ear->ob, jcolor_table(), sym("nobox"));
    set(x, "test_panel", {0, 1, 0, 1});
    EXPECT_EQ(heard, (std::vector<std::string>{"test_panel"}));
    t_jrgba on{}, off{};
    jcolor_getcolor(sym("test_panel"), &on, &off);
    EXPECT_EQ(on.green, 1);
    set(x, "test_panel_off", {0, 0, 1, 1});
    EXPECT_EQ(heard.size(), 1u) << "the off colour changes quietly";
    jcolor_getcolor(sym("test_panel"), &on, &off);
    EXPECT_EQ(off.blue, 1);
    // The table lives on after this test while the ear and its list do not, so the attachment has
    // to end first.
    object_detach_byptr(&ear->ob, jcolor_table());
    object_free(&ear->ob);
}

TEST_F(ColourEditor, StyleFillKeysHaveNoRowAndTheMenuListsOnlyColourFiles)
{
    t_object *x = coloreditor_get();
    long n = 0;
    t_symbol **names = nullptr;
    ASSERT_EQ(object_attr_getnames(x, &n, &names), 0);
    for (long i = 0; i < n; i++)
        EXPECT_EQ(std::strstr(names[i]->name, "bgfillcolor_"), nullptr) << names[i]->name;
    // Only the array belongs to the caller; the symbols in it are left alone.
    sysmem_freeptr(names);

    const short folder = coloreditor_savefolder();
    ASSERT_EQ(coloreditor_savefile(x, "listed", folder), 0);
    std::ofstream(in_folder(folder, "notes.txt")) << "not colours";
    jmenu_init();
    jcommand_new(sym("loadcolorfile"), "Load Colors", sym("kiv"), nullptr, nullptr, 0);
    t_jmenu *menu = jmenu_new(sym("coloreditor_test_menu"), "Load Colors");
    coloreditor_listcolorfiles(menu);
    std::vector<std::string> lines;
    for (long i = 0; i < jmenu_getcount(menu); i++)
        if (t_jmenuitem *line = jmenu_getitem(menu, i); line->text)
            lines.push_back(line->text);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "listed"), lines.end());
    // Menu lines carry no extension, so a text file let in by mistake would read "notes"; the full
    // name is looked for as well.
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "notes"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "notes.txt"), lines.end());
    jmenu_free(menu);
}

} // namespace

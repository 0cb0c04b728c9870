// The Examples menu over an "Examples" folder of the suite's own: which
// files and folders it lists, the names its items show, the submenus it
// leaves out, and which names "examplebyname" finds.
#include "support/kernel_fixtures.h"
#include "support/started_program.h"

#include "docs/lessons/examples.h"

#include "kiv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace
{

const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);

t_symbol *sym(const char *s)
{
    return gensym(s);
}

const char *const k_patcher =
    R"({ "patcher" : { "rect" : [ 10, 10, 200, 100 ], "boxes" : [ ], "lines" : [ ] } })";

// The authoring program's support folder (the suite's home is a scratch one).
fs::path examples_root()
{
    g_kiv_target_flags |= KIV_EDITION_AUTHORING;
    const int16_t support = path_appsupport_kivfolder();
    char full[MAX_PATH_CHARS] = "";
    if (!support || path_toabsolutesystempath(support, "", full) != 0 || !full[0])
        return {};
    return fs::path(full) / "Examples";
}

void put(const fs::path &file, const char *text = k_patcher)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// The menu's lines as "text" and submenus as "text>" with their own lines
// below them, indented.
void walk(t_jmenu *m, const std::string &indent, std::set<std::string> &out)
{
    for (long i = 0; i < jmenu_getcount(m); i++) {
        t_jmenuitem *item = jmenu_getitem(m, i);
        if (item->submenu) {
            out.insert(indent + item->submenu->label + ">");
            walk(item->submenu, indent + item->submenu->label + "/", out);
        } else
            out.insert(indent + (item->text ? item->text : ""));
    }
}

// The demo's "print sum" said 7 since the console was last read.
bool printed_sum()
{
    bool said = false;
    for (const ConsoleRow &r : console_rows())
        said = said || (r.poster == "sum" && r.text == "7");
    return said;
}

class ExamplesMenu : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        root = examples_root();
        ASSERT_FALSE(root.empty());
        fs::remove_all(root);
        put(root / "demo.kivpat");
        put(root / "notes.txt", "just words");
        put(root / "tarn.okvd", "device");
        put(root / ".hidden.kivpat");
        put(root / "lib" / "hidden.kivpat");
        put(root / "libs" / "shown.kivpat");
        put(root / "library" / "also.kivhelp");
        put(root / "deeper" / "lib" / "deep.kivpat");
        put(root / "deeper" / "kept.kivpat");
        put(root / "empty" / "readme.txt", "nothing to open");
        examples_reset();
        menu = jmenu_new(sym("examples_test_menu"), "Examples");
        command = jcommand_lookup(sym("example"));
    }
    void TearDown() override
    {
        jmenu_free(menu);
        examples_reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
    t_jmenu *menu = nullptr;
    t_jcommand *command = nullptr;
};

} // namespace

TEST(ExamplesFilter, FilesAndFolders)
{
    const t_fourcc fold = KIV_FOURCC('f', 'o', 'l', 'd'), json = KIV_FOURCC('J', 'S', 'O', 'N');
    const struct {
        t_fourcc type;
        const char *name;
        long leftout;
    } cases[] = {{fold, "lib", 1},         {fold, "libs", 0},        {fold, "library", 0},
                 {fold, "demo.kivpat", 0}, {json, "demo.kivpat", 0}, {json, "help.kivhelp", 0},
                 {json, "tarn.okvd", 0},   {json, "notes.txt", 1},   {json, "data.json", 1},
                 {json, "lib", 1},         {json, "a.kivpat.bak", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(examples_filter(c.type, c.name), c.leftout) << c.name;
}

TEST_F(ExamplesMenu, MirrorsTheFolderWithoutLibsAndEmptyFolders)
{
    ASSERT_TRUE(command);
    examples_enumerate(menu, command);
    std::set<std::string> lines;
    walk(menu, "", lines);
    EXPECT_EQ(lines, (std::set<std::string>{"demo", "tarn", "libs>", "libs/shown", "library>", "library/also",
                                            "deeper>", "deeper/kept"}));
    // Enumerated again, the menu is the same, not doubled.
    examples_enumerate(menu, command);
    std::set<std::string> again;
    walk(menu, "", again);
    EXPECT_EQ(again, lines);
    EXPECT_EQ(jmenu_getcount(menu), 5);
}

TEST_F(ExamplesMenu, ItemsAndNamesOpenTheirFilesOnce)
{
    ASSERT_TRUE(command);
    // The demos print their sum when they load.
    const char *data = std::getenv("KIV_TEST_DATA");
    ASSERT_TRUE(data);
    for (const char *name : {"demo.kivpat", "second.kivpat"})
        fs::copy_file(fs::path(data) / ".." / ".." / "examples" / "arithmetic.kivpat", root / name,
                      fs::copy_options::overwrite_existing);
    console_rows();
    t_object *kiv = sym("kiv")->thing;
    t_atom a;
    atom_setsym(&a, sym("demo.kivpat"));
    // Before the first enumeration no name is known.
    object_method_typed(kiv, sym("examplebyname"), 1, &a, nullptr);
    EXPECT_FALSE(printed_sum());
    object_method(kiv, sym("listexamples"), menu);
    ASSERT_EQ(jmenu_getcount(menu), 6);
    const struct {
        const char *name;
        bool opens;
    } cases[] = {{"demo", false}, {"demo.kivpat", true}, {"nowhere.kivpat", false}};
    for (const auto &c : cases) {
        atom_setsym(&a, sym(c.name));
        object_method_typed(kiv, sym("examplebyname"), 1, &a, nullptr);
        EXPECT_EQ(printed_sum(), c.opens) << c.name;
    }
    // A line opens its file; one already open is not loaded again; an id of
    // no line opens nothing.
    auto line = [&](const char *text) -> long {
        for (long i = 0; i < jmenu_getcount(menu); i++)
            if (t_jmenuitem *item = jmenu_getitem(menu, i); item->text && std::string(item->text) == text)
                return item->id;
        return 999999;
    };
    const struct {
        const char *text;
        bool opens;
    } lines[] = {{"second", true}, {"demo", false}, {"second", false}, {"no such line", false}};
    for (const auto &l : lines) {
        t_atom ids[2];
        atom_setlong(ids, line(l.text));
        atom_setlong(ids + 1, 1);
        object_method_typed(kiv, sym("example"), 2, ids, nullptr);
        EXPECT_EQ(printed_sum(), l.opens) << l.text;
    }
}

// The templates menu: filled from every package's "templates" folder through
// the menu layer (the first folder replaces what the menu held, the others
// add to it), each folder watched by the command, and a templates folder
// made by saving a template watched as well.
#include "kernel/files/files_test_support.h"
#include "support/kernel_fixtures.h"
#include "ui/windows/helpers_startup.h"
#include "ui/windows/jmenu_internal.h"

#include "kernel/files/files_seams.h"
#include "kiv.h"
#include "kiv_jmenu.h"
#include "model/periphery/prototypes_templates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

std::vector<int16_t> s_folders;

long subpaths(const char *name, long, int16_t *ids, long max)
{
    long n = 0;
    if (std::string(name) == "templates")
        for (int16_t id : s_folders)
            if (n < max)
                ids[n++] = id;
    return n;
}

const t_filesseam_packages k_packages = {.getsearchpaths = nullptr,
                                         .path_build = nullptr,
                                         .suspend_startup = nullptr,
                                         .resume_startup = nullptr,
                                         .createsubpathlist = subpaths};

int16_t folder_id(const fs::path &dir)
{
    int16_t id = 0;
    char name[MAX_FILENAME_CHARS];
    EXPECT_EQ(path_frompathname((dir.string() + "/").c_str(), &id, name), 0);
    return id;
}

void write(const fs::path &file)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << R"({"patcher":{"boxes":[]}})";
}

std::vector<std::string> texts(t_jmenu *m)
{
    std::vector<std::string> out;
    for (t_jmenuitem *line : kiv::menu_lines(m))
        out.push_back(line->kind == JMENUITEM_SUBMENU ? std::string("[") + line->submenu->label + "]"
                                                      : std::string(line->text ? line->text : "?"));
    return out;
}

TEST(TemplatesMenu, EveryTemplatesFolderFillsTheMenuAndIsWatched)
{
    jmenu_init();
    const fs::path root = kivtest::fresh_folder("templates-menu");
    write(root / "pkgA/templates/Dark.kivpat");
    write(root / "pkgA/templates/Bright.kivpat");
    write(root / "pkgA/templates/more/Nested.kivpat");
    std::ofstream(root / "pkgA/templates/notes.pdf") << "not a patcher file";
    write(root / "pkgB/templates/Wide.kivpat");
    s_folders = {folder_id(root / "pkgA/templates"), folder_id(root / "pkgB/templates")};
    filesseam_set_packages(&k_packages);
    templates_menu_services_set(kiv::templatesMenuServices());

    t_jcommand *c = jcommand_new(gensym("listtemplates_test"), "Templates", gensym("kiv"), nullptr, nullptr, 0);
    t_jmenu *m = jmenu_new(gensym("templatesmenu_test"), "Templates");
    jmenu_addenum(m, c, "stale line");
    templates_enumerate(m, c);
    // Suffixes stripped, subfolders as submenus, only patcher files; the
    // stale line of the command is gone and the second folder follows.
    std::vector<std::string> lines = texts(m);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3),
              (std::vector<std::string>{"Bright", "Dark", "[more]"}));
    EXPECT_EQ(lines[3], "Wide");
    for (int16_t id : s_folders)
        EXPECT_TRUE(jcommand_iswatchingpath(c, id));

    // Enumerating again replaces the lines instead of adding to them.
    templates_enumerate(m, c);
    EXPECT_EQ(texts(m).size(), 4u);

    // Saving a template makes the user's templates folder, which the
    // command then follows too.
    fs::create_directories(kivtest::scratch().root() + "/Documents/" + path_userkivfoldername());
    const int16_t user = path_userkivfolder();
    ASSERT_NE(user, 0);
    char userpath[MAX_PATH_CHARS];
    ASSERT_EQ(path_toabsolutesystempath(user, "", userpath), 0);
    fs::remove_all(fs::path(userpath) / "Templates");
    templates_savepatcher(nullptr, gensym("Mine"), 0);
    EXPECT_TRUE(fs::exists(fs::path(userpath) / "Templates" / "Mine.kivpat"));
    EXPECT_TRUE(jcommand_iswatchingpath(c, folder_id(fs::path(userpath) / "Templates")));

    filesseam_set_packages(nullptr);
    templates_menu_services_set(nullptr);
}

} // namespace

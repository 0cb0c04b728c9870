// The templates menu lists the patcher files of every templates folder the
// packages give, the first folder's replacing what the menu showed, and
// rebuilds itself when one of the folders changes.
#include "kernel/files/files_seams.h"
#include "kiv.h"
#include "kiv_jpatcher_api.h"
#include "ui/windows/jmenu_internal.h"
#include "ui/windows/templates_menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

struct Folder {
    fs::path root;
    explicit Folder(const std::vector<std::string> &files)
    {
        char tmpl[] = "/tmp/kiv_templates_XXXXXX";
        root = mkdtemp(tmpl);
        for (const std::string &f : files)
            std::ofstream(root / f) << "{ \"patcher\" : { } }";
    }
    ~Folder() { fs::remove_all(root); }
    int16_t id() const
    {
        int16_t id = 0;
        char name[MAX_FILENAME_CHARS];
        EXPECT_EQ(path_frompathname(root.c_str(), &id, name), 0);
        return id;
    }
};

std::vector<int16_t> s_folders;

long templates_folders(const char *name, long, int16_t *ids, long max)
{
    if (std::string(name) != "templates")
        return 0;
    long n = 0;
    for (int16_t f : s_folders)
        if (n < max)
            ids[n++] = f;
    return n;
}

std::vector<std::string> lines(t_jmenu *m)
{
    std::vector<std::string> out;
    for (long i = 0; i < jmenu_getcount(m); i++)
        out.push_back(jmenu_getitem(m, i)->text ? jmenu_getitem(m, i)->text : "?");
    return out;
}

TEST(TemplatesMenu, ListsThePatcherFilesOfEveryTemplatesFolder)
{
    jmenu_init();
    // The patcher file kinds, as the model's start-up registers them.
    jpatcher_registerfileformats();
    t_jcommand *c = jcommand_new(gensym("template"), "New From Template", gensym("kiv"), nullptr, nullptr, 0);
    t_jmenu *m = jmenu_new(gensym("templatesmenu"), "New From Template");
    // Without a templates folder the menu stays as it is.
    jmenu_addenum(m, c, "earlier");
    templates_enumerate(m, c);
    EXPECT_EQ(lines(m), (std::vector<std::string>{"earlier"}));

    Folder first({"Grid.kivpat", "picture.png"}), second({"Blank.kivpat"});
    s_folders = {first.id(), second.id()};
    static const t_filesseam_packages k_packages = {nullptr, nullptr, nullptr, nullptr, templates_folders};
    filesseam_set_packages(&k_packages);
    for (int pass = 0; pass < 2; pass++) {
        templates_enumerate(m, c);
        EXPECT_EQ(lines(m), (std::vector<std::string>{"Grid", "Blank"})) << "pass " << pass;
    }
    EXPECT_TRUE(jcommand_iswatchingpath(c, first.id()));
    EXPECT_TRUE(jcommand_iswatchingpath(c, second.id()));
    ASSERT_NE(templates_enumtable(), nullptr);
    t_fourcc type = 0;
    char name[MAX_FILENAME_CHARS];
    short path = 0;
    ASSERT_EQ(
        jmenu_enumerate_getfile(templates_enumtable(), jmenu_getitem(m, 1)->id, &type, name, &path, nullptr),
        0);
    EXPECT_STREQ(name, "Blank.kivpat");
    EXPECT_EQ(path, second.id());
    filesseam_set_packages(nullptr);
    s_folders.clear();
}

} // namespace

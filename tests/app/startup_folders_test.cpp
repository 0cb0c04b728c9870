// Start-up services: a standalone is a copy of the program with a
// collective of its name in its resources folder, and its version carries
// the mark; the start-up folders load what they hold, skipping "disabled"
// folders and files of other kinds; the started program runs its packages'
// "init" and "extensions" folders, each once.
#include "app/startup_folders.h"
#include "projects/xpcoll.h"
#include "support/kernel_fixtures.h"
#include "support/kivapp_process.h"

#include "kiv_folder.h"
#include "kiv_path.h"
#include "kiv_sysinfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

std::string folder_of(short id)
{
    char full[MAX_PATH_CHARS] = {};
    path_toabsolutesystempath(id, "", full);
    return full;
}

TEST(Standalone, ACollectiveOfTheProgramsNameMakesOneAndMarksTheVersion)
{
    const std::string saved = g_kiv_appfilename;
    std::snprintf(g_kiv_appfilename, sizeof g_kiv_appfilename, "kivstand%d.app", int(getpid()));
    char name[512];
    single_filename(name);
    EXPECT_EQ(std::string(name), "kivstand" + std::to_string(getpid()) + ".kvf");

    single_reset();
    EXPECT_EQ(single_check(), 0);
    kiv_getversion();
    const long plain = kivversion();
    EXPECT_EQ(plain & 0x4000, 0);
    EXPECT_NE(plain, 0);

    // Beside the program it is only a file; in its resources it makes a
    // standalone.
    const fs::path beside = fs::path(folder_of(path_getapppath())) / name;
    std::ofstream(beside) << "collective";
    single_reset();
    EXPECT_EQ(single_check(), 0);
    fs::remove(beside);
    ASSERT_NE(path_resourcespath(), 0);
    const fs::path file = fs::path(folder_of(path_resourcespath())) / name;
    std::ofstream(file) << "collective";
    single_reset();
    EXPECT_EQ(single_check(), 1);
    kiv_getversion();
    EXPECT_EQ(kivversion(), plain + 0x4000);
    fs::remove(file);
    // Decided once: the answer stays for the process.
    EXPECT_EQ(single_check(), 1);
    single_reset();
    kiv_getversion();
    std::snprintf(g_kiv_appfilename, sizeof g_kiv_appfilename, "%s", saved.c_str());
}

TEST(StartupFolders, LoadsWhatTheyHoldSkippingDisabledFoldersAndOtherKinds)
{
    const fs::path dir = fs::temp_directory_path() / ("kiv_startup_" + std::to_string(getpid()));
    fs::create_directories(dir / "sub");
    fs::create_directories(dir / "disabled");
    fs::create_directories(dir / "Disabled");
    const char *doc = "{ \"patcher\" : { \"boxes\" : [], \"lines\" : [] } }\n";
    std::ofstream(dir / "a.kivpat") << doc;
    std::ofstream(dir / "sub" / "b.kivpat") << doc;
    std::ofstream(dir / "disabled" / "c.kivpat") << doc;
    std::ofstream(dir / "Disabled" / "d.kivpat") << doc; // case matters
    std::ofstream(dir / "picture.png") << "\x89PNG";
    int16_t id = 0;
    char leaf[MAX_FILENAME_CHARS];
    ASSERT_EQ(path_frompathname((dir / "a.kivpat").c_str(), &id, leaf), 0);
    std::vector<std::string> seen;
    EXPECT_EQ(startup_walk(id, [&](t_fourcc type, const char *name, short) -> long {
                  seen.push_back(name);
                  return type == KIV_FOURCC('J', 'S', 'O', 'N') ? 1 : 0;
              }),
              3);
    EXPECT_EQ(seen, (std::vector<std::string>{"a.kivpat", "d.kivpat", "picture.png", "b.kivpat"}));
    EXPECT_EQ(startup_load_one(KIV_FOURCC('P', 'N', 'G', ' '), "picture.png", id), 0);
    EXPECT_EQ(startup_load("no such start-up folder"), 0);
    fs::remove_all(dir);
}

TEST(StartupFolders, TheStartedProgramRunsEachPackagesInitAndExtensionsOnce)
{
    const fs::path home = fs::temp_directory_path() / ("kiv_pkgstart_" + std::to_string(getpid()));
    fs::remove_all(home);
    // The user's program folder of this edition is named after the program.
    const fs::path pkg = home / "Documents" / "kivapp" / "Packages" / "Greeter";
    fs::create_directories(pkg / "init");
    fs::create_directories(pkg / "extensions");
    fs::create_directories(pkg / "init" / "disabled");
    std::ofstream(pkg / "package-info.json") << R"({"name":"Greeter","version":"1.0"})";
    std::ofstream(pkg / "init" / "greet.txt") << "kiv printsymvalue greeter_init_ran;\n";
    std::ofstream(pkg / "extensions" / "more.txt") << "kiv printsymvalue greeter_extension_ran;\n";
    // The folders are walked before the built-in classes exist; a patcher
    // there still gets its boxes.
    std::ofstream(pkg / "init" / "greet.kivpat") << R"({"patcher":{"fileversion":1,"rect":[0,0,200,200],
        "boxes":[{"box":{"kivclass":"newobj","text":"loadbang","id":"obj-1","numinlets":1,"numoutlets":1,
                         "patching_rect":[10,10,60,22]}},
                 {"box":{"kivclass":"newobj","text":"print greeter_patcher_ran","id":"obj-2","numinlets":1,
                         "numoutlets":0,"patching_rect":[10,50,140,22]}}],
        "lines":[{"patchline":{"source":["obj-1",0],"destination":["obj-2",0]}}]}})";
    {
        kivtest::Kivapp app({kivtest::test_data("app/quit_on_load.kivpat").string()}, true, home);
        EXPECT_EQ(app.exitCode(), 0) << app.log;
        auto count = [&](const std::string &what) {
            size_t n = 0;
            for (size_t at = app.log.find(what); at != std::string::npos; at = app.log.find(what, at + 1))
                n++;
            return n;
        };
        EXPECT_EQ(count("greeter_init_ran value"), 1u) << app.log;
        EXPECT_EQ(count("greeter_extension_ran value"), 1u) << app.log;
        EXPECT_LT(app.log.find("greeter_init_ran"), app.log.find("greeter_extension_ran")) << app.log;
        EXPECT_EQ(count("greeter_patcher_ran: bang"), 1u) << app.log;
        EXPECT_EQ(app.log.find("No such object"), std::string::npos) << app.log;
    }
    std::error_code ec;
    fs::remove_all(home, ec);
}

// A copy of the program under another name, with a collective of that name
// in its resources folder, runs as that standalone: it opens the collective,
// whose main patcher runs (here it prints, then quits).
TEST(Standalone, ACopyWithItsCollectiveInItsResourcesOpensIt)
{
    const fs::path dir = kivtest::build_folder() / ("standalone_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "resources");
    std::error_code ec;
    fs::create_hard_link(kivtest::build_folder() / "kivapp", dir / "kivstand", ec);
    ASSERT_FALSE(ec) << ec.message();
    const std::string patcher = R"({"patcher":{"fileversion":1,"classnamespace":"box","rect":[0,0,200,200],
        "boxes":[{"box":{"kivclass":"newobj","text":"loadbang","id":"obj-1","numinlets":1,"numoutlets":1,
                         "patching_rect":[10,10,60,22]}},
                 {"box":{"kivclass":"newobj","text":"print standalone_opened","id":"obj-2","numinlets":1,
                         "numoutlets":0,"patching_rect":[10,50,140,22]}},
                 {"box":{"kivclass":"newobj","text":"if 1 then send kiv quit","id":"obj-3","numinlets":1,
                         "numoutlets":1,"patching_rect":[10,90,140,22]}}],
        "lines":[{"patchline":{"source":["obj-1",0],"destination":["obj-3",0]}},
                 {"patchline":{"source":["obj-1",0],"destination":["obj-2",0]}}]}})";
    // The collective, written with the format's writer.
    char **h = sysmem_newhandle(0);
    t_filehandle fh = nullptr;
    ASSERT_EQ(sysfile_openhandle(h, FILEHANDLE_WRITABLE | FILEHANDLE_GROW | FILEHANDLE_KEEP, &fh), 0);
    ASSERT_EQ(xpcoll_format_begin(fh), 0);
    t_xpcoll_record r;
    r.name = "main.kivpat";
    r.hasname = true;
    r.type = KIV_FOURCC('J', 'S', 'O', 'N');
    r.size = uint32_t(patcher.size());
    r.offset = XPCOLL_HEADERSIZE;
    r.flags = XPCOLL_FLAG_MAINPATCHER | XPCOLL_FLAG_LOADATOPEN;
    t_atom_long n = t_atom_long(patcher.size());
    sysfile_write(fh, &n, patcher.data());
    ASSERT_EQ(xpcoll_format_end(fh, {&r}), 0);
    t_atom_long eof = 0;
    sysfile_geteof(fh, &eof);
    std::ofstream(dir / "resources" / "kivstand.kvf", std::ios::binary) << std::string(*h, size_t(eof));
    sysfile_close(fh);
    sysmem_freehandle(h);

    const fs::path home = dir / "home";
    {
        kivtest::Kivapp app({}, true, home, dir / "kivstand");
        EXPECT_EQ(app.exitCode(), 0) << app.log;
        EXPECT_NE(app.log.find("standalone_opened"), std::string::npos) << app.log;
        // The program's own classes are no files of the collective.
        EXPECT_EQ(app.log.find("no such file in collective"), std::string::npos) << app.log;
    }
    if (!std::getenv("KEEP"))
        fs::remove_all(dir, ec);
}

} // namespace

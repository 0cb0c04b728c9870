// The user's story of a package installed and later removed on the next
// start: the schedule and the archive are put into the preferences folder's
// "packages_install", the program is started (a document that quits on load
// stands for a session) and the package is found in "Packages" in the user's
// program folder; a second schedule removes it again.
#include "projects/kivzlib.h"
#include "support/kivapp_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

namespace fs = std::filesystem;
using kivtest::Kivapp;

fs::path data_file(const char *name)
{
    const char *data = std::getenv("KIV_TEST_DATA");
    return (data ? fs::path(data) : fs::path("tests/data")) / "app" / name;
}

struct Home {
    fs::path folder = fs::temp_directory_path() / ("kiv_scheduled_" + std::to_string(getpid()));
    // The preferences folder of this edition is named after the executable.
    fs::path schedule = folder / ".config" / "Verdalune" / "kivapp" / "Settings" / "packages_install";
    Home()
    {
        fs::remove_all(folder);
        fs::create_directories(folder / "Documents");
        fs::create_directories(schedule);
    }
    ~Home()
    {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    void plan(const std::string &json) { std::ofstream(schedule / "packages_install.json") << json; }
    // The package's folder under any user program folder in Documents.
    fs::path installed(const std::string &name)
    {
        std::error_code ec;
        for (const auto &e : fs::directory_iterator(folder / "Documents", ec))
            if (fs::exists(e.path() / "Packages" / name))
                return e.path() / "Packages" / name;
        return {};
    }
};

TEST(ScheduledPackages, AnArchiveScheduledForTheNextStartIsInstalledAndLaterRemoved)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Home home;
    const fs::path src = home.folder / "src" / "Greeter";
    fs::create_directories(src / "help");
    std::ofstream(src / "package-info.json") << R"({"name":"Greeter","version":"1.0"})";
    std::ofstream(src / "help" / "greeter.txt") << "hello";
    ASSERT_EQ(kivzlib_zip(src.c_str(), (home.schedule / "greeter.kivpack").c_str()), 0);
    home.plan(R"({"install":["greeter.kivpack"]})");
    {
        Kivapp app({data_file("quit_on_load.kivpat").string()}, false, home.folder);
        EXPECT_EQ(app.exitCode(), 0) << app.log;
    }
    const fs::path greeter = home.installed("Greeter");
    ASSERT_FALSE(greeter.empty()) << "not installed: " << kivtest::run("find " + home.folder.string());
    EXPECT_TRUE(fs::exists(greeter / "help" / "greeter.txt"));
    std::ifstream info(greeter / "package-info.json");
    const std::string text((std::istreambuf_iterator<char>(info)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\"installdate\""), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(home.schedule)) << "the schedule is done with";

    fs::create_directories(home.schedule);
    home.plan(R"({"remove":["Greeter"]})");
    {
        Kivapp app({data_file("quit_on_load.kivpat").string()}, false, home.folder);
        EXPECT_EQ(app.exitCode(), 0) << app.log;
    }
    EXPECT_FALSE(fs::exists(greeter));
    EXPECT_FALSE(fs::exists(home.schedule));
}

} // namespace

// The started program opening what a patcher hands it: a document whose
// loadbang sends the global receiver "launchbrowser" with addresses holding
// shell syntax, and "reveal" with a file in a folder whose name is shell
// syntax. A stand-in desktop opener first on PATH records its arguments:
// nothing runs, the well-formed address arrives as one argument, the
// malformed one is refused in the console, and no child is left unreaped.
#include "support/kivapp_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using kivtest::Kivapp;

// Every line the stand-in opener wrote: per run, the argument count and the
// arguments.
std::vector<std::string> lines_of(const fs::path &p)
{
    std::vector<std::string> out;
    std::ifstream in(p);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

TEST(OpenerCommands, APatcherCannotRunCommandsThroughTheOpener)
{
    const fs::path root = fs::temp_directory_path() / ("kiv_opener_app_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "bin");
    // The folder's name is a command a shell would run when revealing it.
    const fs::path folder = root / "$(touch$IFS'marker3')";
    fs::create_directories(folder);
    std::ofstream(folder / "shown.txt") << "x";
    const fs::path log = root / "opened.log";
    {
        std::ofstream tool(root / "bin" / "xdg-open");
        tool << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '" << log.string() << "'\n";
    }
    fs::permissions(root / "bin" / "xdg-open", fs::perms::owner_all);

    const std::string good = "http://x/$(touch$IFS'" + (root / "marker1").string() + "')";
    const std::string bad = "http://x/`touch${IFS}" + (root / "marker2").string() + "`";
    std::ofstream(root / "inject.kivpat")
        << "{\"patcher\":{\"fileversion\":1,\"classnamespace\":\"box\",\"rect\":[100,100,400,300],\"boxes\":["
           "{\"box\":{\"kivclass\":\"newobj\",\"id\":\"obj-1\",\"text\":\"loadbang\",\"numinlets\":1,"
           "\"numoutlets\":1,\"patching_rect\":[20,20,60,22]}},"
           "{\"box\":{\"kivclass\":\"message\",\"id\":\"obj-2\",\"text\":\"; kiv launchbrowser "
        << good << "; kiv launchbrowser " << bad << "; kiv reveal " << (folder / "shown.txt").string()
        << "\",\"numinlets\":2,\"numoutlets\":1,\"patching_rect\":[20,60,300,22]}}],"
           "\"lines\":[{\"patchline\":{\"source\":[\"obj-1\",0],\"destination\":[\"obj-2\",0]}}]}}\n";

    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", ((root / "bin").string() + ":" + oldPath).c_str(), 1);
    const char *bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string oldBus = bus ? bus : "";
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // The program works in the scratch folder, where a shell would leave
    // its marker.
    struct Cwd {
        fs::path was = fs::current_path();
        ~Cwd() { fs::current_path(was); }
    } cwd;
    fs::current_path(root);
    {
        Kivapp app({(root / "inject.kivpat").string()}, true, root);
        setenv("PATH", oldPath.c_str(), 1);
        if (bus)
            setenv("DBUS_SESSION_BUS_ADDRESS", oldBus.c_str(), 1);
        EXPECT_TRUE(app.waitFor("Kiv could not launch URL. err = -2")) << app.log;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (lines_of(log).size() < 4 && std::chrono::steady_clock::now() < end)
            app.drain(50);
        const std::vector<std::string> opened = lines_of(log);
        ASSERT_EQ(opened.size(), 4u) << app.log;
        // Two runs of one argument each: the address, and the folder shown.
        EXPECT_EQ(opened[0], "1");
        EXPECT_EQ(opened[1], good);
        EXPECT_EQ(opened[2], "1");
        EXPECT_EQ(opened[3], folder.string());
        app.drain(300);
        EXPECT_EQ(kivtest::zombies_of(app.pid), 0) << "the opener's processes were left unreaped";
        EXPECT_TRUE(app.alive());
    }
    for (const char *marker : {"marker1", "marker2", "marker3"}) {
        EXPECT_FALSE(fs::exists(root / marker)) << marker;
        EXPECT_FALSE(fs::exists(folder / marker)) << marker;
    }
    std::error_code ec;
    fs::remove_all(root, ec);
}

} // namespace

// Opening addresses and revealing files through stand-ins of the desktop's
// tools put first on PATH: each records the arguments it was given. An
// address or a name holding shell syntax reaches the tool as one argument
// and runs nothing; the tool's process is reaped; an address that is not
// well formed, a missing tool and a failing tool each say so once.
#include "kernel/platform/opener.h"
#include "support/kernel_fixtures.h"
#include "support/kivapp_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// A scratch folder with a "bin" of stand-in tools, made first on PATH, and
// the working folder where a shell would have left its marker.
class Opener : public testing::Test
{
  protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("kiv_opener_" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "bin");
        fs::create_directories(root / "work");
        const char *p = std::getenv("PATH");
        oldPath = p ? p : "";
        setenv("PATH", (root / "bin").c_str(), 1);
        for (const char *v : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"})
            if (const char *old = std::getenv(v))
                saved.emplace_back(v, old);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        unsetenv("XDG_RUNTIME_DIR");
        char cwd[4096];
        oldCwd = getcwd(cwd, sizeof cwd) ? cwd : "/";
        chdir((root / "work").c_str());
        console_rows();
    }
    void TearDown() override
    {
        chdir(oldCwd.c_str());
        setenv("PATH", oldPath.c_str(), 1);
        for (auto &[k, v] : saved)
            setenv(k.c_str(), v.c_str(), 1);
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // A tool that writes its argument count and arguments, one a line, to
    // "<tool>.log" and ends with `status`.
    void tool(const char *name, int status = 0)
    {
        const fs::path script = root / "bin" / name;
        std::ofstream(script) << "#!/bin/sh\nPATH=/usr/bin:/bin\nprintf '%s\\n' \"$#\" \"$@\" > '"
                              << (root / name).string() << ".tmp'\nmv '" << (root / name).string()
                              << ".tmp' '" << (root / name).string() << ".log'\nexit " << status << "\n";
        fs::permissions(script, fs::perms::owner_all);
    }

    // The arguments a tool was given, once it has run (bounded wait).
    std::vector<std::string> argsOf(const char *name, int ms = 5000)
    {
        const fs::path log = root / (std::string(name) + ".log");
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!fs::exists(log) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<std::string> lines;
        std::ifstream in(log);
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        if (lines.empty())
            return {};
        return {lines.begin() + 1, lines.end()};
    }

    fs::path root;
    std::string oldPath, oldCwd;
    std::vector<std::pair<std::string, std::string>> saved;
};

// Waits until no child is left unreaped; false when one stays.
bool no_zombie_within(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (kivtest::zombies_of(getpid()) > 0)
        if (std::chrono::steady_clock::now() > end)
            return false;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return true;
}

// Rows of the console that mention `text`, waiting for one a while.
std::vector<std::string> rows_with(const std::string &text, int ms = 5000)
{
    std::vector<std::string> found;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        for (const ConsoleRow &r : console_rows())
            if (r.text.find(text) != std::string::npos)
                found.push_back(r.text);
        if (!found.empty())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < end);
    return found;
}

TEST(OpenerAddresses, OnlyWellFormedWebAndFileAddressesPass)
{
    const std::pair<const char *, bool> cases[] = {
        {"http://example.org/", true},
        {"HTTPS://example.org/a?b=c&d=%2F#top", true},
        {"file:///home/me/a%20b.html", true},
        {"https://de.example.org/wiki/\xc3\x9c", true},
        {"http://x/$(touch$IFS'm')", true}, // every character an address may hold
        {"http://x/`touch${IFS}marker`", false},
        {"http://x/a b", false},
        {"http://x/\"q\"", false},
        {"http://x/a\\b", false},
        {"http://x/a|b", false},
        {"http://x/a\nb", false},
        {"http://x/%zz", false},
        {"http://x/%4", false},
        {"http://", false},
        {"http:///path", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/", false},
        {"-e", false},
        {"", false},
    };
    for (auto [url, ok] : cases)
        EXPECT_EQ(opener_wellformed_url(url), ok) << url;
}

TEST_F(Opener, AnAddressReachesTheOpenerAsOneArgumentRunsNothingAndIsReaped)
{
    tool("xdg-open");
    const std::string url = "http://x/$(touch$IFS'marker')";
    std::string why;
    ASSERT_EQ(opener_open(url.c_str(), &why), 0) << why;
    EXPECT_EQ(argsOf("xdg-open"), std::vector<std::string>{url});
    EXPECT_TRUE(no_zombie_within(5000)) << "the opener's process was left unreaped";
    EXPECT_FALSE(fs::exists(root / "work" / "marker"));

    // A document whose name is shell syntax, as one argument too.
    fs::remove(root / "xdg-open.log");
    const fs::path doc = root / "work" / "$(touch marker) `touch marker` a;b.txt";
    std::ofstream(doc) << "x";
    ASSERT_EQ(opener_open(doc.c_str(), &why), 0) << why;
    EXPECT_EQ(argsOf("xdg-open"), std::vector<std::string>{doc.string()});
    EXPECT_TRUE(no_zombie_within(5000));
    EXPECT_FALSE(fs::exists(root / "work" / "marker"));
}

TEST_F(Opener, WhatCannotBeOpenedIsRefusedBeforeAnyProgramStarts)
{
    tool("xdg-open");
    const std::pair<const char *, const char *> cases[] = {
        {"http://x/`touch${IFS}marker`", "is not a well-formed http, https or file address"},
        {"--help", "is not a well-formed"},
        {"relative/name.txt", "is not a well-formed"},
        {"/nonexistent/kiv/doc.txt", "does not exist"},
    };
    for (auto [what, reason] : cases) {
        std::string why;
        EXPECT_EQ(opener_open(what, &why), -2) << what;
        EXPECT_NE(why.find(reason), std::string::npos) << what << ": " << why;
    }
    EXPECT_TRUE(argsOf("xdg-open", 300).empty());
    EXPECT_FALSE(fs::exists(root / "work" / "marker"));
}

TEST_F(Opener, AMissingOpenerAndAFailingOneEachSaySoOnce)
{
    std::string why;
    EXPECT_EQ(opener_open("https://example.org/", &why), -1);
    EXPECT_NE(why.find("xdg-open"), std::string::npos) << why;

    tool("xdg-open", 3);
    ASSERT_EQ(opener_open("https://example.org/", &why), 0);
    const std::vector<std::string> rows = rows_with("could not be opened");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], "https://example.org/ could not be opened: the desktop has no program for it");
    EXPECT_TRUE(no_zombie_within(5000));
}

TEST_F(Opener, RevealAsksTheFileManagerElseOpensTheFolder)
{
    const fs::path folder = root / "work" / "$(touch marker)";
    fs::create_directories(folder);
    const fs::path file = folder / "a b,'c'.txt";
    std::ofstream(file) << "x";
    tool("xdg-open");

    // Without a session bus, its folder opens.
    ASSERT_EQ(opener_reveal(file.c_str()), 0);
    EXPECT_EQ(argsOf("xdg-open"), std::vector<std::string>{folder.string()});
    EXPECT_TRUE(no_zombie_within(5000));

    // With one, the file manager is asked to show the item, its address
    // escaped so that the tool's own syntax reads it as one string.
    fs::remove(root / "xdg-open.log");
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
    tool("gdbus");
    ASSERT_EQ(opener_reveal(file.c_str()), 0);
    const std::vector<std::string> args = argsOf("gdbus");
    ASSERT_FALSE(args.empty());
    EXPECT_EQ(args[args.size() - 2], "['" + opener_fileurl(file.string()) + "']");
    EXPECT_EQ(opener_fileurl(file.string()).find_first_of("'$() ,"), std::string::npos);
    EXPECT_NE(std::find(args.begin(), args.end(), "org.freedesktop.FileManager1.ShowItems"), args.end());
    EXPECT_TRUE(argsOf("xdg-open", 300).empty());

    // A bus without the file manager: the folder opens after all.
    fs::remove(root / "gdbus.log");
    tool("gdbus", 1);
    ASSERT_EQ(opener_reveal(file.c_str()), 0);
    EXPECT_EQ(argsOf("xdg-open"), std::vector<std::string>{folder.string()});
    EXPECT_TRUE(no_zombie_within(5000));
    EXPECT_FALSE(fs::exists(root / "work" / "marker"));
    EXPECT_FALSE(fs::exists(folder / "marker"));

    std::string why;
    EXPECT_EQ(opener_reveal("relative.txt", &why), -2);
    EXPECT_EQ(opener_reveal((root / "missing").c_str(), &why), -2);
    EXPECT_NE(why.find("does not exist"), std::string::npos) << why;
}

} // namespace

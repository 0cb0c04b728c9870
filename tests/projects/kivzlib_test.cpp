// The zip class's reading side against archives a stranger could send:
// bombs (members sharing one deflated block, or one member far larger than
// its archive) and members that would leave the folder are refused before
// anything is written, and the console says which entry and why.
#include "projects/kivzlib.h"

#include "kernel/files/files_test_support.h"
#include "support/kernel_fixtures.h"
#include "support/zip_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using kivtest::fresh_folder;
using kivtest::read_file;
using kivtest::t_zipmember;

std::string console_text()
{
    std::string all;
    for (const auto &r : console_rows())
        all += r.text + "\n";
    return all;
}

// Every file under `folder`, with its size.
uintmax_t bytes_under(const fs::path &folder)
{
    uintmax_t n = 0;
    for (const auto &e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            n += e.file_size();
    return n;
}

struct Refused {
    const char *what;
    std::vector<t_zipmember> members;
    std::string why; // what the console must say
};

void expect_refused(const std::vector<Refused> &cases)
{
    for (const Refused &c : cases) {
        const std::string dir = fresh_folder("zip");
        const std::string zip = dir + "/stranger.zip", into = dir + "/into";
        fs::create_directories(into);
        if (c.members.empty())
            kivtest::write_file(zip, "PK but not an archive");
        else
            kivtest::write_zip(zip, c.members);
        console_text();
        EXPECT_EQ(kivzlib_unzip(zip.c_str(), into.c_str()), -1) << c.what;
        std::string said = console_text();
        EXPECT_NE(said.find(zip + ": " + c.why), std::string::npos) << c.what << ": " << said;
        EXPECT_NE(said.find("archive refused"), std::string::npos) << c.what << ": " << said;
        EXPECT_TRUE(fs::is_empty(into)) << c.what;
        EXPECT_FALSE(fs::exists(dir + "/escaped.txt")) << c.what;
        // Listing and reading one entry refuse it the same way.
        std::vector<std::string> names;
        EXPECT_FALSE(kivzlib_filelist(zip.c_str(), names)) << c.what;
        std::vector<unsigned char> bytes;
        EXPECT_FALSE(kivzlib_filedata(zip.c_str(), "Pkg/ok.txt", bytes)) << c.what;
        EXPECT_NE(console_text().find(c.why), std::string::npos) << c.what;
    }
}

TEST(KivZlib, BombsAreRefusedBeforeAnythingIsWritten)
{
    // Eight members of 16 MB pointing at one block of about 16 KB, and one
    // member of 32 MB of zeros in an archive of about 32 KB.
    const std::string zeros(16u << 20, '\0');
    std::vector<t_zipmember> shared = {{"big/0.bin", zeros, 0, true}};
    for (int i = 1; i < 8; i++)
        shared.push_back({"big/" + std::to_string(i) + ".bin", "", 0, true, 0});
    expect_refused({
        {"members sharing one block", shared,
         "the entries \"big/0.bin\" and \"big/1.bin\" share their bytes"},
        {"one member far larger than its archive",
         {{"big.bin", zeros + zeros, 0, true}},
         "its entries would unpack to 33554432 bytes, more than the 16777216"},
    });

    // What stays within the bounds unpacks, deflated or stored: repetitive
    // text far beyond a hundred to one, as long as the whole is small.
    const std::string text(1u << 20, 'k');
    const std::string dir = fresh_folder("zip"), zip = dir + "/fine.zip";
    kivtest::write_zip(zip, {{"fine/", ""}, {"fine/a.txt", text, 0, true}, {"fine/b.txt", "plain"}});
    ASSERT_LT(fs::file_size(zip), text.size() / 100);
    EXPECT_EQ(kivzlib_unzip(zip.c_str(), dir.c_str()), 0);
    EXPECT_EQ(read_file(dir + "/fine/a.txt"), text);
    EXPECT_EQ(read_file(dir + "/fine/b.txt"), "plain");
    EXPECT_EQ(bytes_under(dir), fs::file_size(zip) + text.size() + 5);
}

TEST(KivZlib, EntriesThatCouldLeaveTheFolderAreNamedWithTheReason)
{
    const std::string ok = "Pkg/ok.txt";
    expect_refused({
        {"climbing out",
         {{ok, "x"}, {"Pkg/../../escaped.txt", "bad"}},
         "the entry \"Pkg/../../escaped.txt\" leaves its folder"},
        {"absolute",
         {{ok, "x"}, {"/tmp/kiv_escaped.txt", "bad"}},
         "the entry \"/tmp/kiv_escaped.txt\" is an absolute path"},
        {"back-slash",
         {{ok, "x"}, {"Pkg\\..\\..\\escaped.txt", "bad"}},
         "the entry \"Pkg\\..\\..\\escaped.txt\" has a back-slash in its name"},
        {"link", {{ok, "x"}, {"Pkg/link", "/etc", 0120777}}, "the entry \"Pkg/link\" is a link"},
        {"not a zip", {}, "it is not a zip archive"},
    });
}

} // namespace

// The command line: which arguments name documents, which end the walk and
// which are skipped, counted by the documents the drop loader opened.
#include "app/commandline.h"
#include "model/document/patcher_load.h"
#include "support/kernel_fixtures.h"

#include "kiv_jpatcher_api.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Each test writes three small documents into a temporary directory, then hands their paths to the
// command line functions as an argument vector or as one joined string. The checks compare the
// returned count of opened documents, or the text after splitting and joining. The documents must
// exist before a call, since a path without a file adds nothing to the count.
class CommandLine : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The patcher model, which the documents open into.
        jpatcher_api_init();
        patcher_load_init();
        // The process id keeps test programs running at the same time out of each other's files.
        dir = fs::temp_directory_path() / ("kiv_cmdline_" + std::to_string(getpid()));
        fs::create_directories(dir / "with space");
        a = make(dir / "a.kivpat");
        b = make(dir / "b.kivpat");
        spaced = make(dir / "with space" / "c d.kivpat");
    }
    void TearDown() override { fs::remove_all(dir); }

    static std::string make(const fs::path &p)
    {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before its path is returned.
        std::ofstream(p) << "{ \"patcher\" : { \"boxes\" : [], \"lines\" : [], \"pad\" : \""
                         << std::string(300, ' ') << "\" } }\n";
        return p.string();
    }

    fs::path dir;
    std::string a, b, spaced;
};

TEST_F(CommandLine, MarkersEndOrSkipAndEveryOtherArgumentIsADocument)
{
    struct Case {
        const char *label;
        std::vector<std::string> args;
        int opened;
    };
    const std::string missing = (dir / "missing.kivpat").string();
    const std::vector<Case> cases = {
        {"two documents in order", {a, b}, 2},
        {"a port after /sms is no document", {a, "/sms", b}, 1},
        {"kft ends the walk", {"kft_12", a, b}, 0},
        {"a process serial number is skipped", {"-psn_0_4711", a}, 1},
        {"options are skipped", {"-NSDocumentRevisionsDebugMode", "YES-not-a-file", a}, 1},
        {"quotes and blanks around a name with blanks", {"  \"" + spaced + "\"  "}, 1},
        {"single quotes", {"'" + a + "'"}, 1},
        {"a missing file is named and the next opens", {missing, a}, 1},
        {"an empty argument", {"", a}, 1},
    };
    for (const Case &c : cases) {
        // A failed expectation doesn't stop the loop, so the label tells which case failed.
        SCOPED_TRACE(c.label);
        EXPECT_EQ(kiv::processCommandLine(c.args), c.opened);
    }
}

TEST_F(CommandLine, AnotherInstanceSplitsItsLineKeepingQuotedNamesWhole)
{
    // Runs of blanks yield no empty arguments, and the quotes stay on the name for
    // processCommandLine to strip.
    EXPECT_EQ(kiv::splitCommandLine("  one \"two three\"  four "),
              (std::vector<std::string>{"one", "\"two three\"", "four"}));
    // The 2 are a and spaced: b comes after the port 7400 and still isn't counted, so /sms ends
    // the walk rather than skipping one value.
    EXPECT_EQ(kiv::anotherInstanceStarted(a + " \"" + spaced + "\" /sms 7400 " + b), 2);
    kiv::setJoinedCommandLine({a, "/sms", "7400"});
    EXPECT_EQ(std::string(kiv::joinedCommandLine()), a + " /sms 7400");
}

} // namespace

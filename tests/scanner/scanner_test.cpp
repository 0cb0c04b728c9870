// The plug-in scanner program run over test plug-ins: its modes, the
// progress lines on the launcher's pipe, the plug-in list and the crash
// record, a plug-in that crashes the scan and is blacklisted by the next
// run, and entries of deleted plug-ins purged before the scan.
#include "scanner/scanner_support.h"

#include "scanner/scanner_application.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using kivtest::ScannerHome;

// Plain copies of what the tests look at, because a juce::KnownPluginList can't be copied and so
// can't be returned from a helper. The accessors carry the names of that class.
struct List {
    juce::Array<juce::PluginDescription> types;
    juce::StringArray blacklisted;
    int getNumTypes() const { return types.size(); }
    const juce::Array<juce::PluginDescription> &getTypes() const { return types; }
    const juce::StringArray &getBlacklistedFiles() const { return blacklisted; }
};

List read_list(const juce::File &f)
{
    juce::KnownPluginList list;
    // A file that is absent or isn't valid XML gives an empty list, not an error. Where the
    // difference matters, a test has to check that the file exists as well.
    if (auto xml = juce::parseXML(f))
        list.recreateFromXml(*xml);
    return {list.getTypes(), list.getBlacklistedFiles()};
}

TEST(Scanner, TheLastModeSwitchWins)
{
    using App = kivscanner::KivPluginScannerConsoleApplication;
    // Each result is the number of the last switch recognised: 1 for partial, 2 for full, 3 for
    // reset, and 0 when there is none. In the third case "--Full" and "x" are passed over, so the
    // earlier "--partial" still decides.
    EXPECT_EQ(App::modeOf({"--reset", "--full"}), 2);
    EXPECT_EQ(App::modeOf({"--full", "--reset"}), 3);
    EXPECT_EQ(App::modeOf({"--partial", "--Full", "x"}), 1) << "switches are exact";
    EXPECT_EQ(App::modeOf({}), 0);
}

TEST(Scanner, ANormalRunListsThePlugInsAndReportsEachOne)
{
    // The suffix is added to the output folder on the command line, so the scanner gets the path
    // once without and once with a trailing slash and must build the same file name from both.
    for (const char *suffix : {"", "/"}) {
        SCOPED_TRACE(suffix);
        ScannerHome home;
        home.install("KivTestPlain");
        home.crashRecord().replaceWithText("left over");
        const kivtest::ScanRun r = home.run("", suffix);
        EXPECT_EQ(r.status, 0);
        ASSERT_TRUE(home.scanned().existsAsFile()) << "exactly one \"/\" before the file name";
        EXPECT_FALSE(home.crashRecord().exists()) << "deleted when the format ends";
        const List list = read_list(home.scanned());
        ASSERT_EQ(list.getNumTypes(), 1);
        EXPECT_EQ(list.getTypes()[0].name, "KivTestPlain");
        EXPECT_TRUE(home.scanned().loadFileAsString().contains("KNOWNPLUGINS"));

        // Asserted, because the checks below index into the lines. Four is the least a run with
        // one plug-in gives: initialized, scanstart, the plug-in's success and scanend.
        ASSERT_GE(r.lines.size(), 4u);
        const juce::var &first = r.lines.front();
        EXPECT_EQ(first["status"].toString(), "initialized");
        EXPECT_FALSE(first.getDynamicObject()->hasProperty("progress"));
        // Starts at 1 because the first line is written before any scan and has no progress to
        // tell.
        for (size_t i = 1; i < r.lines.size(); ++i)
            EXPECT_EQ(r.lines[i].getDynamicObject()->getProperties().size(), 4) << i;
        EXPECT_EQ(r.lines[1]["status"].toString(), "scanstart");
        EXPECT_EQ(r.lines[1]["format"].toString(), "VST3");
        EXPECT_EQ(double(r.lines[1]["progress"]), 0.0);
        bool success = false;
        // Searched for rather than expected at a fixed place, since other lines may come before
        // it. The slash in the compared ending makes the whole file name count.
        for (const juce::var &l : r.lines)
            success = success || (l["status"].toString() == "success" &&
                                  l["current"].toString().endsWith("/KivTestPlain.vst3"));
        EXPECT_TRUE(success);
        EXPECT_EQ(r.lines.back()["status"].toString(), "scanend");
        EXPECT_EQ(r.lines.back()["current"].toString(), "");
    }
}

TEST(Scanner, ResetOnlyDeletesTheCrashRecord)
{
    ScannerHome home;
    home.install("KivTestPlain");
    home.scanned().replaceWithText("<KNOWNPLUGINS/>");
    home.crashRecord().replaceWithText("x");
    // Both switches are given so that the run also shows reset winning over an earlier full.
    const kivtest::ScanRun r = home.run("--full --reset");
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(home.crashRecord().exists());
    // The plug-in is installed but not listed here, so a scan that ran after all would change this
    // text.
    EXPECT_EQ(home.scanned().loadFileAsString(), "<KNOWNPLUGINS/>") << "the list is untouched";
    ASSERT_EQ(r.lines.size(), 1u) << "only the first line";
    EXPECT_EQ(r.lines[0]["status"].toString(), "initialized");
}

TEST(Scanner, ACrashingPlugInIsNamedAndBlacklistedByTheNextRun)
{
    ScannerHome home;
    home.install("KivTestPlain");
    home.install("KivTestCrash");
    const kivtest::ScanRun crashed = home.run("--full");
    // The helper turns death by a signal into the signal's negative number, SIGILL for example
    // into -4. Any signal will do, as the trap's signal depends on the processor.
    EXPECT_LT(crashed.status, 0) << "the scan died with the plug-in";
    // The record can only be there if it was written before the plug-in was loaded, since the
    // process had no chance to write anything afterwards.
    ASSERT_TRUE(home.crashRecord().existsAsFile());
    EXPECT_TRUE(home.crashRecord().loadFileAsString().contains("KivTestCrash"));

    // The same home is used on purpose: the crash record left by the first run is what this one
    // has to act on.
    const kivtest::ScanRun next = home.run("");
    EXPECT_EQ(next.status, 0);
    const List list = read_list(home.scanned());
    EXPECT_TRUE(list.getBlacklistedFiles().joinIntoString(" ").contains("KivTestCrash"));
    bool plain = false;
    for (const auto &t : list.getTypes())
        plain = plain || t.name == "KivTestPlain";
    EXPECT_TRUE(plain) << "the scan went on past the crashed plug-in";
    EXPECT_FALSE(home.crashRecord().exists());

    // A partial run takes it off the blacklist and tries it again.
    const kivtest::ScanRun partial = home.run("--partial");
    // Another crash is the proof that the plug-in was really loaded again; had it stayed
    // blacklisted, the run would have ended with 0.
    EXPECT_LT(partial.status, 0);
}

TEST(Scanner, APlugInThatFailsToLoadIsBlacklistedAndPrinted)
{
    ScannerHome home;
    home.install("KivTestPlain");
    home.install("KivTestBroken");
    const kivtest::ScanRun r = home.run("");
    EXPECT_EQ(r.status, 0);
    const List list = read_list(home.scanned());
    EXPECT_EQ(list.getNumTypes(), 1);
    // The blacklist entry must be the full path, not just the name.
    EXPECT_TRUE(list.getBlacklistedFiles().contains(home.pluginPath("KivTestBroken")));
    bool failure = false;
    for (const juce::var &l : r.lines)
        failure = failure ||
                  (l["status"].toString() == "failure" && l["current"].toString().contains("KivTestBroken"));
    EXPECT_TRUE(failure);
    // The whole standard output is compared, so any further print by the scanner fails this test.
    // Its error output is thrown away by the helper and doesn't count.
    EXPECT_EQ(r.printed, "VST3 failed: \n\tKivTestBroken.vst3\n");
}

TEST(Scanner, APartialRunForgetsTheCrashRecordAndANormalOneHeedsIt)
{
    ScannerHome home;
    home.install("KivTestPlain");
    // The plain plug-in loads without trouble, so if it is blacklisted, that can come only from
    // this record.
    home.crashRecord().replaceWithText(home.pluginPath("KivTestPlain"));
    ASSERT_EQ(home.run("--partial").status, 0);
    EXPECT_FALSE(home.crashRecord().exists());
    EXPECT_TRUE(read_list(home.scanned()).getBlacklistedFiles().isEmpty());
    EXPECT_EQ(read_list(home.scanned()).getNumTypes(), 1);

    // Written anew because the partial run deleted the first one. The list now holds the plug-in
    // as a good one, and the record must still win over that.
    home.crashRecord().replaceWithText(home.pluginPath("KivTestPlain"));
    ASSERT_EQ(home.run("").status, 0);
    EXPECT_TRUE(read_list(home.scanned()).getBlacklistedFiles().contains(home.pluginPath("KivTestPlain")))
        << "a plug-in the crash record names is blacklisted";
}

TEST(Scanner, LinesNobodyReadsAreDroppedAndTheScanGoesOn)
{
    ScannerHome home;
    home.install("KivTestPlain");
    // The pipe is made but never opened for reading. A scanner that waited for a reader, or died
    // from writing without one, would fail here.
    const kivtest::ScanRun r = home.run("", "", true, false);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_list(home.scanned()).getNumTypes(), 1);
}

TEST(Scanner, ADeletedPlugInIsPurgedBeforeTheScan)
{
    ScannerHome home;
    home.install("KivTestPlain");
    ASSERT_EQ(home.run("").status, 0);
    // Makes sure the plug-in was listed at first; otherwise the zero at the end would prove
    // nothing.
    ASSERT_EQ(read_list(home.scanned()).getNumTypes(), 1);
    home.uninstall("KivTestPlain");
    const kivtest::ScanRun r = home.run("");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_list(home.scanned()).getNumTypes(), 0);
}

// The progress lines name the user's plug-ins: the pipe lives in a folder
// of the user's own, made 0700 with FIFOs of 0600, in the private runtime
// folder or else the cache folder, and the scanner reports to nothing that
// others could have made, read or replaced.
TEST(Scanner, ThePipeIsTheUsersOwnAndAnythingOthersCouldReachIsRefused)
{
    ScannerHome home;
    home.install("KivTestPlain");
    const auto mode = [](const std::string &p) {
        struct stat st {
        };
        // lstat describes a link itself and not its target. A failed call gives 01000, which lies
        // outside the 0777 mask and so can't equal an expected mode.
        return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 01000u;
    };
    std::string base;
    // The hook only notes the base name here. It runs after the pipe is made and before the
    // scanner starts, the one moment when the test can see or change the pipe.
    const kivtest::ScanRun r = home.run("", "", true, true, [&](const std::string &b) { base = b; });
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.lines.empty());
    ASSERT_FALSE(base.empty());
    const std::string folder = base.substr(0, base.rfind('/'));
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // folder lies inside the runtime folder.
    EXPECT_EQ(folder.rfind(home.runtime().getFullPathName().toStdString(), 0), 0u) << folder;
    EXPECT_EQ(mode(folder), 0700u);

    // Each case spoils one thing. The two replaced pipes concern "_out" alone, while "_in" stays
    // intact and has a reader, so the lack of lines shows that one bad half is enough to refuse
    // both.
    const std::pair<const char *, std::function<void(const std::string &)>> refused[] = {
        {"a folder open to others",
         [](const std::string &b) { ::chmod(b.substr(0, b.rfind('/')).c_str(), 0755); }},
        {"a pipe replaced by a file",
         [](const std::string &b) {
             ::unlink((b + "_out").c_str());
             std::ofstream(b + "_out") << "x";
         }},
        {"a pipe replaced by a link",
         [](const std::string &b) {
             ::unlink((b + "_out").c_str());
             ::symlink("/tmp/__KivPlugInScanner___out", (b + "_out").c_str());
         }},
    };
    for (const auto &[what, tamper] : refused) {
        // Removes the list of the earlier run, so that a list found afterwards could only come
        // from this one.
        home.scanned().deleteFile();
        // The helper may repeat a run that another scanner turned away, and then calls this again
        // on a new pipe, so each change must work more than once.
        const kivtest::ScanRun t = home.run("", "", true, true, [&](const std::string &b) {
            EXPECT_EQ(mode(b + "_in"), 0600u);
            tamper(b);
        });
        // A refused pipe isn't reported as an error: the scanner ends with 0, and only the missing
        // lines and list tell the two apart.
        EXPECT_EQ(t.status, 0) << what;
        EXPECT_TRUE(t.lines.empty()) << what;
        EXPECT_FALSE(home.scanned().exists()) << what << ": nothing is scanned";
    }
    // The launcher closes its folder again.
    home.run("", "", true, true,
             [&](const std::string &b) { EXPECT_EQ(mode(b.substr(0, b.rfind('/'))), 0700u); });

    // A runtime folder others may enter is not the user's: the cache folder serves.
    ::chmod(home.runtime().getFullPathName().toRawUTF8(), 0777);
    // Set by hand because scannerpipe_folder() is called directly below, without the helper that
    // otherwise sets it for each run.
    setenv("XDG_RUNTIME_DIR", home.runtime().getFullPathName().toRawUTF8(), 1);
    // The cache folder is put inside this home, so that it is deleted along with it.
    setenv("XDG_CACHE_HOME", (home.output().getFullPathName() + "/cache").toRawUTF8(), 1);
    EXPECT_EQ(scannerpipe_folder(),
              home.output().getFullPathName().toStdString() + "/cache/Kiv/PlugInScanner");
    // The environment belongs to the whole test process; left set, this would point later tests at
    // a deleted folder.
    unsetenv("XDG_CACHE_HOME");
}

TEST(Scanner, AMissingOutputFolderOrPipeEndsTheRunAtOnce)
{
    ScannerHome home;
    home.install("KivTestPlain");
    // The suffix makes the output folder a subfolder that was never created.
    const kivtest::ScanRun r = home.run("", "/missing");
    // An exit status is one byte, so -1 arrives as 255; the helper reads it as signed and gets -1
    // back. This is a regular exit, not a signal.
    EXPECT_EQ(r.status, -1);
    EXPECT_TRUE(r.lines.empty()) << "nothing is written to the pipe";
    // The output folder exists this time, so the missing pipe alone has to stop the run.
    const kivtest::ScanRun nopipe = home.run("", "", false);
    EXPECT_EQ(nopipe.status, 0) << "nobody to report to";
    EXPECT_FALSE(home.scanned().exists()) << "nothing is scanned";
}

} // namespace

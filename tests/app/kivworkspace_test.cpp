// The workspace of the started program, headless: the entries documents
// write, what a start does with a file that is damaged, of another version
// or names a file that is gone, and the edit logs an entry leaves behind.
#include "support/kernel_fixtures.h"
#include "support/started_program.h"

#include "app/kivworkspace.h"
#include "kiv.h"
#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jwind.h"
#include "kiv_loader.h"
#include "kiv_undo.h"
#include "model/document/jpatcher_files.h"
#include "model/document/jpatcher_workspace.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_window.h"
#include "model/undo/jpatcher_editops.h"
#include "support/kivapp_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace
{

namespace fs = std::filesystem;

// Registered by a static initializer, so it is in place before main starts the tests. The variable
// itself is never read; it is there because a call at namespace scope needs something to
// initialize. The test framework owns the environment and deletes it.
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);

fs::path folder_of(int16_t id)
{
    // Zeroed first, so the result is an empty path if the call writes nothing.
    char path[MAX_PATH_CHARS] = {0};
    path_toabsolutesystempath(id, "", path);
    return fs::path(path);
}

// The folder of the workspace file: the edit logs' folder's parent.
fs::path workspace_folder()
{
    // Called for its effect alone, before the log path's id is asked for; the answer is dropped.
    kivworkspace_getglobal();
    return folder_of(jpatchercontroller_geteditorlogspath()).parent_path();
}

fs::path logs_folder()
{
    kivworkspace_getglobal();
    return folder_of(jpatchercontroller_geteditorlogspath());
}

// True when one row contains the part anywhere in its text, so callers can leave out paths and
// other wording that varies.
bool said(const std::vector<ConsoleRow> &rows, const std::string &part)
{
    for (const ConsoleRow &r : rows)
        if (r.text.find(part) != std::string::npos)
            return true;
    return false;
}

// The caller owns the result and releases it with object_free, after checking it for null.
t_dictionary *entry_from(const char *json)
{
    return dictionary_fromjson(json);
}

} // namespace

TEST(KivWorkspace, AFileThatCannotBeAppliedWholeIsSetAsideAndReported)
{
    // Three ways to be unusable: text cut off in the middle of an entry, a version other than 1,
    // and no version at all, which is reported in the same words as a wrong one.
    struct Case {
        const char *text;
        const char *says;
    } cases[] = {
        {R"({"version":1,"patchers":[{"filepath":)", "the workspace file cannot be read"},
        {R"({"version":2,"patchers":[]})", "written by another version"},
        {R"({"patchers":[]})", "written by another version"},
    };
    for (const Case &k : cases) {
        const fs::path file = workspace_folder() / "kivworkspace.json";
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before the recovery reads it.
        std::ofstream(file) << k.text;
        // Takes the rows printed so far, so that the checks below look at what this recovery says.
        console_rows();
        EXPECT_EQ(kivworkspace_recover(KIVWORKSPACE_RESTORE), 0) << k.text;
        const std::vector<ConsoleRow> rows = console_rows();
        EXPECT_TRUE(said(rows, k.says)) << k.text;
        EXPECT_TRUE(said(rows, "it was set aside as ")) << k.text;
        // Compared character for character with what was written, the cut-off text included:
        // setting aside must not rewrite the file.
        std::ifstream kept(workspace_folder() / "kivworkspace.json.setaside");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), k.text) << "nothing lost";
        // Each case has to start without the set-aside file of the one before.
        fs::remove(workspace_folder() / "kivworkspace.json.setaside");
    }
}

TEST(KivWorkspace, AnEntryWhoseFileIsGoneIsReportedAndOpensNothingWhileTheOthersRestore)
{
    const fs::path log = logs_folder() / "stack-gone.log";
    // The log exists and both entries name it, so the missing patcher file is the one thing that
    // can stop the first entry.
    std::ofstream(log) << R"({"undo":{"savedserialnumber":0}})";
    std::ofstream(workspace_folder() / "kivworkspace.json")
        << R"({"version":1,"kept":[],"patchers":[)"
           R"({"filepath":"Root:/nowhere/gone.kivpat","logfilename":"stack-gone.log","dirty":1},)"
           R"({"name":"Untitled7","logfilename":"stack-gone.log","dirty":1}]})";
    console_rows();
    // The count covers the entries that were opened: two are listed, the one with the missing file
    // is left out.
    EXPECT_EQ(kivworkspace_recover(KIVWORKSPACE_RESTORE), 1) << "the untitled one";
    EXPECT_TRUE(
        said(console_rows(), "crash recovery: patcher no longer exists at path [Root:/nowhere/gone.kivpat]"));
    // The restored untitled document keeps its number from new windows.
    for (int i = 0; i < 8; i++)
        EXPECT_NE(std::string(jwind_nextuntitled()->name), "Untitled7");
    // With an error code the removal cannot throw, so a log that is already gone does not fail the
    // test.
    std::error_code ec;
    fs::remove(log, ec);
}

// A restored entry of a patcher in a project loads the project again and
// opens the patcher as the project's document; an entry whose project is
// gone says so and opens the file alone; a project that no longer holds
// the patcher says so and opens nothing.
TEST(KivWorkspace, AnEntrysProjectIsLoadedAgainAndOpensThePatcher)
{
    // A project lives in a folder named after it, its patchers in its
    // "patchers" folder.
    const fs::path top = fs::temp_directory_path() / ("kiv_ws_project_" + std::to_string(getpid()));
    const fs::path songs = top / "Songs", other = top / "Other";
    fs::create_directories(songs / "patchers");
    fs::create_directories(other);
    std::ofstream(songs / "Songs.kivproj")
        << R"({"contents":{"patchers":{"song.kivpat":{"kind":"patcher","local":1}}}})";
    // A valid project with an empty patcher list: it loads, but cannot supply stray.kivpat.
    std::ofstream(other / "Other.kivproj") << R"({"contents":{"patchers":{}}})";
    for (const fs::path &file : {songs / "patchers" / "song.kivpat", top / "stray.kivpat"})
        std::ofstream(file) << R"({"patcher":{"fileversion":1,"rect":[0,0,200,100],"boxes":[],"lines":[]}})";
    // Opening and belonging to a project are separate columns because the second case has one
    // without the other: its project is missing, yet the patcher opens.
    const struct {
        fs::path project, file;
        const char *says; // null: nothing goes wrong
        bool opens, inproject;
    } cases[] = {
        {songs / "Songs.kivproj", songs / "patchers" / "song.kivpat", nullptr, true, true},
        {top / "Gone" / "Gone.kivproj", songs / "patchers" / "song.kivpat", "unable to load project", true,
         false},
        {other / "Other.kivproj", top / "stray.kivpat",
         "unable to open patcher [stray.kivpat] from project [", false, false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.project);
        // The paths go into the JSON unescaped, so they must not contain quotes or backslashes.
        const std::string json =
            R"({"projectfilepath":")" + k.project.string() + R"(","filepath":")" + k.file.string() + "\"}";
        t_dictionary *entry = entry_from(json.c_str());
        ASSERT_TRUE(entry);
        console_rows();
        t_object *patcher = jpatcher_dorestorefromkivworkspace(entry);
        const std::vector<ConsoleRow> rows = console_rows();
        // The good case checks for the general prefix, so a crash recovery message of another
        // wording fails it too.
        if (k.says)
            EXPECT_TRUE(said(rows, k.says));
        else
            EXPECT_FALSE(said(rows, "crash recovery"));
        EXPECT_EQ(patcher != nullptr, k.opens);
        if (patcher) {
            EXPECT_EQ(object_attr_getobj(patcher, gensym("project")) != nullptr, k.inproject);
            // Freed within the turn, since the next case opens the same song.kivpat and must not
            // find it still open.
            object_free(patcher);
        }
        object_free(entry);
    }
    std::error_code ec;
    fs::remove_all(top, ec);
}

TEST(KivWorkspace, CleaningUpAfterAPatcherWithTwoEditedSubpatchersDeletesThreeLogs)
{
    // Three of these are named by the entry below; the fourth is named nowhere and shows that
    // cleaning up goes by the entry, not by what lies in the folder.
    for (const char *name : {"stack-a.log", "stack-b.log", "stack-c.log", "stack-other.log"})
        std::ofstream(logs_folder() / name) << "{}";
    // The key "obj-2/obj-3" stands for a patcher nested two levels down, yet its log is listed in
    // the same flat dictionary as the others.
    t_dictionary *e =
        entry_from(R"({"logfilename":"stack-a.log","subpatchers":{)"
                   R"("obj-1":{"logfilename":"stack-b.log"},"obj-2/obj-3":{"logfilename":"stack-c.log"},)"
                   R"("obj-4":{"logfilename":""}}})");
    ASSERT_TRUE(e);
    // Deletes the files only; the entry stays the caller's and is freed next.
    jpatcher_cleanupoldworkspace(e);
    object_free(e);
    for (const char *name : {"stack-a.log", "stack-b.log", "stack-c.log"})
        EXPECT_FALSE(fs::exists(logs_folder() / name)) << name;
    EXPECT_TRUE(fs::exists(logs_folder() / "stack-other.log"));
    fs::remove(logs_folder() / "stack-other.log");
}

TEST(KivWorkspace, OnlyADirtyEntryWithALogHoldsEditsToOffer)
{
    // Neither a log nor the dirty mark is enough alone. In the last row the top patcher has no log
    // of its own, but its subpatcher's log counts, so the answer is 1.
    struct Case {
        const char *json;
        long edits;
    } cases[] = {
        {R"({"filepath":"Root:/a.kivpat","logfilename":"stack-1.log","dirty":1})", 1},
        {R"({"filepath":"Root:/a.kivpat","logfilename":"stack-1.log"})", 0},
        {R"({"filepath":"Root:/a.kivpat","dirty":1})", 0},
        {R"({"filepath":"Root:/a.kivpat","dirty":1,"subpatchers":{"obj-2":{"logfilename":"stack-2.log"}}})",
         1},
    };
    for (const Case &k : cases) {
        t_dictionary *e = entry_from(k.json);
        ASSERT_TRUE(e) << k.json;
        EXPECT_EQ(jpatcher_workspace_hasedits(e), k.edits) << k.json;
        object_free(e);
    }
}

TEST(KivWorkspace, APatcherWithoutAWindowOrCleanAndUntitledWritesNothing)
{
    auto *p = static_cast<t_object *>(object_new(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    ASSERT_TRUE(p);
    t_dictionary *d = dictionary_new();
    object_method(p, gensym("getkivworkspacedata"), d);
    // Both are preset, so the checks below hold even if an empty dictionary leaves them untouched.
    long n = 0;
    t_symbol **keys = nullptr;
    dictionary_getkeys(d, &n, &keys);
    EXPECT_EQ(n, 0);
    if (keys)
        dictionary_freekeys(d, n, keys);
    object_free(d);
    object_free(p);
}

// A save is in the crash-recovery record before the queue's next turn: a
// crash then offers nothing back, rather than the saved edits to be
// replayed onto the file that already holds them.
TEST(KivWorkspace, ASavedDocumentsEntryOffersNoEditsBeforeTheNextPumpPass)
{
    // A copy, because the test saves over it and the fixture must stay as it was.
    const fs::path doc = workspace_folder() / "save_me.kivpat";
    fs::copy_file(kivtest::test_data("app/recover_me.kivpat"), doc, fs::copy_options::overwrite_existing);
    char name[MAX_PATH_CHARS];
    int16_t path = 0;
    ASSERT_EQ(path_frompathname(doc.c_str(), &path, name), 0);
    auto *p = static_cast<t_object *>(fileload(name, path));
    ASSERT_TRUE(p);
    auto *c = reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(p));
    ASSERT_TRUE(c);
    jpatcher_vis(p);
    kivworkspace_addclient(kivworkspace_getglobal(), p);
    t_object *box = jpatcher_get_firstobject(p);
    t_atom a;
    atom_setobj(&a, box);
    jpatchercontroller_begintransaction(c, "Move");
    // The box's rectangle is stored twice around the move: here, before it, with no list given,
    // and after it into the command's dolist. Swapping either with the move would record the wrong
    // position.
    jpatchercontroller_dosaveboxrects(c, nullptr, gensym("patching_rect"), 1, &a);
    t_rect r{};
    jbox_get_patching_rect(box, &r);
    r.x += 30;
    jbox_set_patching_rect(box, &r);
    jpatchercontroller_dosaveboxrects(c, c->command->dolist, gensym("patching_rect"), 1, &a);
    jpatchercontroller_endtransaction(c);
    // Written by hand, as no pump pass runs in this test to do it.
    kivworkspace_write(kivworkspace_getglobal());
    // Opens the file anew at each call, so it gives what is on disk at that moment.
    const auto record = [] {
        std::ifstream in(workspace_folder() / "kivworkspace.json");
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    // Without this check the last one could pass for the wrong reason, the mark never having been
    // written.
    ASSERT_NE(record().find("\"dirty\""), std::string::npos) << "the edit is on record first";
    ASSERT_EQ(jpatcher_saveto(p, nullptr, name, path, 0), 0);
    const std::string after = record();
    // The document is still open, so its entry must remain; only the dirty mark goes.
    EXPECT_NE(after.find("save_me.kivpat"), std::string::npos) << after;
    EXPECT_EQ(after.find("\"dirty\""), std::string::npos) << "with no pump pass between: " << after;
    // Taken off the workspace before it is freed, so no client is left pointing at a dead object.
    kivworkspace_removeclient(kivworkspace_getglobal(), p);
    object_free(p);
}

// Last: the workspace stays frozen for the rest of the process.
TEST(KivWorkspace, KeptForRecoveryTheLogAndTheEntryOutliveTheDocumentsWindow)
{
    const fs::path doc = workspace_folder() / "keep_me.kivpat";
    fs::copy_file(kivtest::test_data("app/recover_me.kivpat"), doc, fs::copy_options::overwrite_existing);
    char name[MAX_PATH_CHARS];
    int16_t path = 0;
    ASSERT_EQ(path_frompathname(doc.c_str(), &path, name), 0);
    auto *p = static_cast<t_object *>(fileload(name, path));
    ASSERT_TRUE(p);
    auto *c = reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(p));
    ASSERT_TRUE(c);
    // Its view, as when its window opens (which makes it a client).
    jpatcher_vis(p);
    ASSERT_TRUE(jpatcher_get_firstview(p));
    kivworkspace_addclient(kivworkspace_getglobal(), p);
    t_object *box = jpatcher_get_firstobject(p);
    t_atom a;
    atom_setobj(&a, box);
    jpatchercontroller_begintransaction(c, "Move");
    jpatchercontroller_dosaveboxrects(c, nullptr, gensym("patching_rect"), 1, &a);
    t_rect r{};
    jbox_get_patching_rect(box, &r);
    r.x += 30;
    jbox_set_patching_rect(box, &r);
    jpatchercontroller_dosaveboxrects(c, c->command->dolist, gensym("patching_rect"), 1, &a);
    jpatchercontroller_endtransaction(c);
    // No pump pass has written the log yet: keeping writes it.
    kivworkspace_keepforrecovery();
    char logname[JPATCHERCONTROLLER_LOGNAME_MAX] = {0};
    // Overwrites path, which held the document's folder until now; the name is fetched here
    // because the controller is not used once the patcher is freed.
    jpatchercontroller_getlogfilepath(c, &path, logname);
    ASSERT_TRUE(logname[0]);
    object_free(p);
    EXPECT_TRUE(fs::exists(logs_folder() / logname)) << "freeing the document kept its log";
    // Read after the document is freed, so an entry dropped on closing would show up here.
    std::ifstream in(workspace_folder() / "kivworkspace.json");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find(logname), std::string::npos) << text;
    EXPECT_NE(text.find("\"dirty\""), std::string::npos) << text;
    // Crash-recovery data is the user's alone.
    const auto mode = [](const fs::path &f) {
        struct stat st {
        };
        // A failed stat gives 01000, a bit outside the 0777 mask, so a missing file can never
        // match an expected mode.
        return ::stat(f.c_str(), &st) == 0 ? st.st_mode & 0777 : 01000u;
    };
    // Folders need the owner's execute bit to be entered, hence 0700 for them and 0600 for the
    // files.
    EXPECT_EQ(mode(workspace_folder()), 0700u);
    EXPECT_EQ(mode(logs_folder()), 0700u);
    EXPECT_EQ(mode(workspace_folder() / "kivworkspace.json"), 0600u);
    EXPECT_EQ(mode(logs_folder() / logname), 0600u);
}

// The global workspace hangs on the global receiver; restoring is counted,
// and the flag given with the answer is never set.
TEST(KivWorkspace, TheGlobalWorkspaceIsTheReceiversAndRestoringIsCounted)
{
    t_object *ws = kivworkspace_getglobal();
    t_object *found = nullptr;
    ASSERT_EQ(object_obex_lookup(gensym("kiv")->thing, gensym("workspace"), &found), 0);
    EXPECT_EQ(found, ws);

    // Starts at -1, so that reading 0 proves the call wrote it.
    long flag = -1;
    EXPECT_EQ(kivworkspace_inside_restore(ws, &flag), 0);
    EXPECT_EQ(flag, 0);
    // Two entries and one exit leave 2 - 1 = 1, still inside; a plain on/off flag would already
    // read 0.
    kivworkspace_set_inside_restore(ws, 1);
    kivworkspace_set_inside_restore(ws, 1);
    kivworkspace_set_inside_restore(ws, 0);
    flag = -1;
    EXPECT_EQ(kivworkspace_inside_restore(ws, &flag), 1);
    EXPECT_EQ(flag, 0);
    // The second exit balances the count, leaving the shared workspace outside a restore.
    kivworkspace_set_inside_restore(ws, 0);
    // The flag pointer is optional: null is accepted.
    EXPECT_EQ(kivworkspace_inside_restore(ws, nullptr), 0);
}

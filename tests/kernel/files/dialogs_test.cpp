/*
 * Plays the user's part at the open, save and folder panels and checks what the dialog calls pass
 * to a panel and what they remember. A table of panel functions records its arguments in s_panel
 * and answers from the same record, so a test fills s_panel, calls a dialog and then reads
 * s_panel. The fixture renews the record and installs the table for each of its tests; the plain
 * tests run without it. Remembered folders and global switches are not reset by the fixture, so
 * tests use their own keys and put switches back. The last test covers claims on a device load and
 * shows no panel.
 */
#include "kernel/files/files_test_support.h"
#include "kernel/seams/windows_services.h"
#include "kiv.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

const t_fourcc k_key = KIV_FOURCC('t', 'e', 's', 't');

// The user's answers to the panels, and what the panels were given.
struct Panel {
    short result = 1; // cancelled
    short path = 0;
    t_fourcc type = 0;
    // This and the -1 of autosuffix are values that no test expects, so a check cannot pass by
    // accident when the panel was never reached.
    short startfolder = -99;
    t_fourcc preselected = 0;
    long count = 0;
    long autosuffix = -1;
    int shown = 0;
};
Panel s_panel;

// The entries are matched by position: open, save, choose folder, and three that stay null. The
// lambdas capture nothing, as they must convert to plain function pointers; that is why they work
// through the global s_panel.
const t_windows_services s_windows = {
    [](char *name, short *path, t_fourcc *type, const t_fourcc *, long count, short start, const char *,
       const char *) -> short {
        s_panel.shown++;
        s_panel.startfolder = start;
        s_panel.count = count;
        // The outputs are written only for a choice (0). After a cancel the caller's name, path
        // and type stay as they were.
        if (s_panel.result == 0) {
            std::snprintf(name, MAX_FILENAME_CHARS, "chosen.kivpat");
            *path = s_panel.path;
            *type = s_panel.type;
        }
        return s_panel.result;
    },
    [](char *, short *path, t_fourcc *type, const t_fourcc *, long count, short start, const char *,
       const char *, const char *, long autosuffix) -> short {
        s_panel.shown++;
        s_panel.startfolder = start;
        s_panel.count = count;
        // Must be read before the answer below overwrites it: on entry *type holds the preselected
        // type, on return the chosen one.
        s_panel.preselected = *type;
        s_panel.autosuffix = autosuffix;
        if (s_panel.result == 0) {
            *path = s_panel.path;
            *type = s_panel.type;
        }
        return s_panel.result;
    },
    [](short *path, short start) -> short {
        s_panel.shown++;
        s_panel.startfolder = start;
        if (s_panel.result == 0)
            *path = s_panel.path;
        return s_panel.result;
    },
    nullptr,
    nullptr,
    nullptr,
};

class Dialogs : public testing::Test
{
  protected:
    void SetUp() override
    {
        s_panel = Panel{};
        windows_services_set(&s_windows);
    }
    // Takes the table out again, so that tests without the fixture meet the state without panels.
    void TearDown() override { windows_services_set(nullptr); }
};

std::string prefs_file()
{
    int16_t folder = 0;
    char name[MAX_PATH_CHARS];
    // Returns an empty string if either step fails. The buffer has the path size and not the file
    // name size, because it receives the whole path.
    if (preferences_path(nullptr, 1, &folder) != 0 ||
        path_toabsolutesystempath(folder, "kivdialogpaths.txt", name))
        return "";
    return name;
}

TEST(DialogPanels, CancelledUntilTheWindowLayerExists)
{
    char name[MAX_FILENAME_CHARS] = "";
    short path = 0;
    t_fourcc type = 0;
    t_fourcc types[1] = {KIV_FOURCC('J', 'S', 'O', 'N')};
    // No table is installed here, so each call has to report a cancel by itself.
    EXPECT_NE(open_dialog(name, &path, &type, types, 1), 0);
    EXPECT_NE(saveasdialog_extended(name, &path, &type, types, 1), 0);
    EXPECT_EQ(saveas_dialog(name, &path, nullptr), 1);
    EXPECT_NE(getfolder(&path), 0);
}

TEST_F(Dialogs, KeyRemembersTheFolderAcrossARestart)
{
    const std::string dir = kivtest::fresh_folder("chosen");
    s_panel.result = 0;
    s_panel.path = kivtest::folder_id(dir);
    char name[MAX_FILENAME_CHARS] = "";
    short path = 0;
    t_fourcc type = 0;
    dialog_setkey(k_key);
    ASSERT_EQ(open_dialog(name, &path, &type, nullptr, 0), 0);
    // No type list with a count of 0 reaches the panel as -1.
    EXPECT_EQ(s_panel.count, -1);
    // Nothing is remembered under this key yet, so the panel starts at 0. The folder chosen in
    // this call is what the next call with the key starts from.
    EXPECT_EQ(s_panel.startfolder, 0);

    dialog_setkey(k_key);
    open_dialog(name, &path, &type, nullptr, 0);
    EXPECT_EQ(s_panel.startfolder, s_panel.path);
    open_dialog(name, &path, &type, nullptr, 0); // the key was for one dialog only
    EXPECT_EQ(s_panel.startfolder, 0);

    // A two-character key is written short and read back padded.
    fileutils_savedialogpath(KIV_FOURCC('a', 'b', ' ', ' '), s_panel.path, 0);
    // The last argument is 1 here and 0 above: such an entry is kept out of the preferences file,
    // and so it is gone after the reload below.
    fileutils_savedialogpath(KIV_FOURCC('c', 'a', 'n', 'c'), s_panel.path, 1);
    fileutils_saveprefs();
    const std::string text = kivtest::read_file(prefs_file());
    EXPECT_NE(text.find("setdialogpath test"), std::string::npos) << text;
    EXPECT_NE(text.find("setdialogpath ab "), std::string::npos) << text;
    EXPECT_EQ(text.find("canc"), std::string::npos) << text;

    // Stands for the restart: the entries are read back from the file just written.
    fileutils_init();
    short got = 0;
    ASSERT_EQ(fileutils_getdialogpath(k_key, &got), 0);
    EXPECT_EQ(got, s_panel.path);
    ASSERT_EQ(fileutils_getdialogpath(KIV_FOURCC('a', 'b', ' ', ' '), &got), 0);
    EXPECT_EQ(got, s_panel.path);
    EXPECT_EQ(fileutils_getdialogpath(KIV_FOURCC('c', 'a', 'n', 'c'), &got), -1);

    // Outside code finds the function under its name and calls it with its
    // own signature.
    void *published = gensym("dialog_setkey")->thing;
    // The symbol holds the function as an untyped pointer. It has to be cast back to the exact
    // signature before the call.
    ASSERT_EQ(published, reinterpret_cast<void *>(dialog_setkey));
    reinterpret_cast<void (*)(t_fourcc)>(published)(k_key);
    open_dialog(name, &path, &type, nullptr, 0);
    EXPECT_EQ(s_panel.startfolder, s_panel.path);
}

TEST_F(Dialogs, CancelledSaveKeepsZeroAndIsNotWritten)
{
    const t_fourcc key = KIV_FOURCC('s', 'a', 'v', 'e');
    t_fourcc types[1] = {KIV_FOURCC('J', 'S', 'O', 'N')};
    char name[MAX_FILENAME_CHARS] = "untitled";
    short path = 0;
    t_fourcc type = 0;
    dialog_setkey(key);
    // s_panel.result is still 1, so the panel cancels. The key is then known but holds 0.
    EXPECT_NE(saveasdialog_extended(name, &path, &type, types, 1), 0);
    // Starts at -1 so that the 0 checked below must come from the stored entry.
    short got = -1;
    ASSERT_EQ(fileutils_getdialogpath(key, &got), 0);
    EXPECT_EQ(got, 0);
    fileutils_saveprefs();
    EXPECT_EQ(kivtest::read_file(prefs_file()).find("save"), std::string::npos);
}

TEST_F(Dialogs, OneShotSaveSettings)
{
    t_fourcc types[2] = {KIV_FOURCC('J', 'S', 'O', 'N'), KIV_FOURCC('T', 'E', 'X', 'T')};
    char name[MAX_FILENAME_CHARS] = "x";
    short path = 0;
    t_fourcc type = 0;
    saveasdialog_pathset(-7, 0); // not following the file path: no effect
    saveasdialog_extended(name, &path, &type, types, 2);
    EXPECT_EQ(s_panel.startfolder, 0);
    // With 1 as the second argument the folder applies even when dialogs do not follow the file
    // path. It lasts for one dialog: the save after it starts at 0 again.
    saveasdialog_pathset(-7, 1);
    saveas_setselectedtype(KIV_FOURCC('J', 'S', 'O', 'N'));
    saveasdialog_extended(name, &path, &type, types, 2);
    EXPECT_EQ(s_panel.startfolder, -7);
    // The caller's type is still 0, since a cancelled panel does not write it, so this value comes
    // from saveas_setselectedtype. Like the folder, it is gone at the next save.
    EXPECT_EQ(s_panel.preselected, KIV_FOURCC('J', 'S', 'O', 'N'));
    EXPECT_EQ(s_panel.autosuffix, 1);
    saveas_autoextension(0);
    saveasdialog_extended(name, &path, &type, types, 2);
    EXPECT_EQ(s_panel.startfolder, 0);
    EXPECT_EQ(s_panel.preselected, 0u);
    EXPECT_EQ(s_panel.autosuffix, 0);
    saveas_autoextension(1);
    fileutils_setdlgtofilepath(1);
    // The same 0 that had no effect at the top works now, because dialogs follow the file path.
    saveasdialog_pathset(-8, 0);
    saveasdialog_extended(name, &path, &type, types, 2);
    EXPECT_EQ(s_panel.startfolder, -8);
    // Global state that the fixture does not reset; left on, it would change later tests.
    fileutils_setdlgtofilepath(0);
}

TEST_F(Dialogs, OlderSaveCallOffersBinary)
{
    char name[MAX_FILENAME_CHARS] = "x";
    short path = 0;
    short binary = 1;
    s_panel.result = 0;
    s_panel.type = KIV_FOURCC('k', 'i', 'v', 'b');
    EXPECT_EQ(saveas_dialog(name, &path, &binary), 0);
    // binary was 1 on entry, which preselects the binary type. On return it tells the choice: 2
    // for this type, 0 for text.
    EXPECT_EQ(s_panel.preselected, KIV_FOURCC('k', 'i', 'v', 'b'));
    EXPECT_EQ(s_panel.count, 2);
    EXPECT_EQ(binary, 2);
    s_panel.type = KIV_FOURCC('T', 'E', 'X', 'T');
    EXPECT_EQ(saveas_dialog(name, &path, &binary), 0);
    EXPECT_EQ(binary, 0);
    EXPECT_EQ(saveas_dialog(name, &path, nullptr), 0);
    // Without a place for the binary answer, only one type is offered.
    EXPECT_EQ(s_panel.count, 1);
}

TEST_F(Dialogs, FolderChoiceIsRemembered)
{
    const std::string dir = kivtest::fresh_folder("folder");
    s_panel.result = 0;
    s_panel.path = kivtest::folder_id(dir);
    short path = 0;
    ASSERT_EQ(getfolder(&path), 0);
    // The first call stores the folder and the second shows that it is used. No key is set for
    // either.
    ASSERT_EQ(getfolder(&path), 0);
    EXPECT_EQ(s_panel.startfolder, s_panel.path);
}

TEST_F(Dialogs, SuppressionShowsNothing)
{
    fileutils_dialogsuppress(1);
    // The panel would accept if it were shown, so the results of 1 below can only come from the
    // suppression.
    s_panel.result = 0;
    char name[MAX_FILENAME_CHARS] = "";
    short path = 0, binary = 0;
    t_fourcc type = 0;
    t_fourcc types[1] = {KIV_FOURCC('J', 'S', 'O', 'N')};
    EXPECT_EQ(open_dialog(name, &path, &type, types, 1), 1);
    EXPECT_EQ(saveasdialog_extended(name, &path, &type, types, 1), 1);
    EXPECT_EQ(saveas_dialog(name, &path, &binary), 1);
    EXPECT_EQ(getfolder(&path), 1);
    EXPECT_EQ(s_panel.shown, 0);
    fileutils_dialogsuppress(0);
}

TEST(DialogPaths, MessageForAMissingFolderIsIgnored)
{
    // The four characters of the symbol "gone" are the key that is asked for below. As the folder
    // does not exist, nothing is stored and the answer is -1.
    fileutils_setdialogpath(gensym("gone"), gensym("Root:/no/such/folder/anywhere"));
    short got = 0;
    EXPECT_EQ(fileutils_getdialogpath(KIV_FOURCC('g', 'o', 'n', 'e'), &got), -1);
}

TEST(DeviceLoad, FirstPatcherClaimsTheLoad)
{
    // Only the addresses of these two matter; they stand for two patchers.
    t_object a, b;
    EXPECT_EQ(fileutils_get_okvd_info(), nullptr);
    // Outside a device load nobody can claim it.
    EXPECT_EQ(fileutils_is_lowload_okvd(&a), 0);
    t_dictionary *info = dictionary_new();
    eventcontext_begin(EVENTCONTEXT_CLASS_LOADING, EVENTCONTEXT_VARIANT_OKVD, nullptr, &info->ob);
    EXPECT_EQ(fileutils_get_okvd_info(), info);
    EXPECT_EQ(fileutils_is_lowload_okvd(&a), 1);
    EXPECT_EQ(fileutils_is_lowload_okvd(&b), 0);
    EXPECT_EQ(fileutils_is_lowload_okvd(&a), 1);
    // Passing null gives up the claim: b was refused before and gets the load next.
    EXPECT_EQ(fileutils_is_lowload_okvd(nullptr), 1);
    EXPECT_EQ(fileutils_is_lowload_okvd(&b), 1);
    eventcontext_end();
    // Has to come before the dictionary is freed: a and b live on the stack and must not be freed
    // along with it.
    dictionary_chuckentry(info, gensym("patcher"));
    object_free(info);
}

} // namespace

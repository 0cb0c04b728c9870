// The panels and modal dialogs without a screen: dialog suppression answers
// -1 at once and leaves the outputs empty; without a display every panel
// answers as cancelled; the kernel's dialog calls reach the panels through
// its windows seam.
#include "kiv.h"
#include "kiv_jdialog.h"
#include "ui/windows/jdialog_internal.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

struct Suppressed {
    Suppressed() { fileutils_dialogsuppress(1); }
    ~Suppressed() { fileutils_dialogsuppress(0); }
};

// Every panel and dialog, called once; each answer is returned with
// whether its outputs were left empty.
struct Answers {
    long getfile, savefile, choosefolder, multi, showtext, boxeditor;
    bool outputs_empty;
};

Answers ask_all()
{
    char name[MAX_FILENAME_CHARS] = "";
    short path = 0;
    t_fourcc type = 0;
    const t_fourcc types[1] = {KIV_FOURCC('J', 'S', 'O', 'N')};
    t_jdialog_filerecord *records = reinterpret_cast<t_jdialog_filerecord *>(1);
    long count = 7;
    char *text = reinterpret_cast<char *>(1), *edited = reinterpret_cast<char *>(1);
    Answers a{};
    a.getfile = jdialog_getfile(name, &path, &type, types, 1, 0, "message", "prompt");
    a.savefile = jdialog_savefile(name, &path, &type, types, 1, 0, "Untitled", "Save", "", 1);
    a.choosefolder = jdialog_choosefolder(&path, 0);
    a.multi = jdialog_open_dialog_multi(&records, &count, nullptr, -1, 0, "", "");
    a.showtext = jdialog_showtext("Name", "untitled", 0, &text);
    a.boxeditor = jdialog_boxeditorwindow(nullptr, nullptr, "Edit", "text", 0, &edited);
    a.outputs_empty = name[0] == 0 && path == 0 && type == 0 && records == nullptr && count == 0 &&
                      text == nullptr && edited == nullptr;
    return a;
}

TEST(JDialog, SuppressionAnswersMinusOneAtOnce)
{
    Suppressed on;
    EXPECT_EQ(fileutils_getdialogsuppress(), 1);
    const Answers a = ask_all();
    EXPECT_EQ(a.getfile, -1);
    EXPECT_EQ(a.savefile, -1);
    EXPECT_EQ(a.choosefolder, -1);
    EXPECT_EQ(a.multi, -1);
    EXPECT_EQ(a.showtext, -1);
    EXPECT_EQ(a.boxeditor, -1);
    EXPECT_TRUE(a.outputs_empty);
}

TEST(JDialog, WithoutADisplayEveryPanelIsCancelled)
{
    ASSERT_EQ(fileutils_getdialogsuppress(), 0);
    const Answers a = ask_all();
    EXPECT_EQ(a.getfile, 1);
    EXPECT_EQ(a.savefile, 1);
    EXPECT_EQ(a.choosefolder, 1);
    EXPECT_NE(a.multi, 0);
    EXPECT_EQ(a.showtext, 0);
    EXPECT_EQ(a.boxeditor, 1);
    EXPECT_TRUE(a.outputs_empty);
}

TEST(JDialog, TheKernelDialogsReachThePanelsThroughItsSeam)
{
    const t_windows_services *t = kiv::windows_services_panels();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getfile, &jdialog_getfile);
    EXPECT_EQ(t->savefile, &jdialog_savefile);
    EXPECT_EQ(t->choosefolder, &jdialog_choosefolder);
    // The editor and window entries are another part's.
    EXPECT_EQ(t->jed_binbuf, nullptr);
    EXPECT_EQ(t->window_iterate, nullptr);

    windows_services_set(t);
    char name[MAX_FILENAME_CHARS] = "proposed.json";
    short path = 0;
    t_fourcc type = 0;
    t_fourcc types[1] = {KIV_FOURCC('J', 'S', 'O', 'N')};
    EXPECT_EQ(open_dialog(name, &path, &type, types, 1), 1);
    EXPECT_EQ(saveasdialog_extended(name, &path, &type, types, 1), 1);
    EXPECT_EQ(getfolder(&path), 1);
    {
        Suppressed on;
        EXPECT_NE(open_dialog(name, &path, &type, types, 1), 0);
    }
    EXPECT_EQ(path, 0);
    windows_services_set(nullptr);

    // The preferences' text dialog (naming a settings file) is the modal
    // text dialog.
    t_prefseam_menus menus{};
    kiv::prefsMenusFillDialogs(&menus);
    ASSERT_NE(menus.dialog_showtext, nullptr);
    EXPECT_EQ(menus.popupmenu_create, nullptr);
    char *text = reinterpret_cast<char *>(1);
    menus.dialog_showtext("Settings Filename", "untitled", 0, &text);
    EXPECT_EQ(text, nullptr);
}

} // namespace

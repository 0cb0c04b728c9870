// The interface glue in the started program, headless: the commands'
// state for the window in front and the Edit-menu override, the global
// receiver's "updatecommand" answers, key commands, engines, "setoption",
// the shortcut list, the host version, and the search for the component
// under a point.
#include "support/started_program.h"

#include "app/interface_glue.h"
#include "app/kivapplication_services.h"
#include "app/menu_options.h"
#include "console/searchrow.h"
#include "kernel/object/object_internal.h"
#include "kernel/seams/app_services.h"
#include "objects/objects.h"

#include "kiv.h"
#include "kiv_jmenu.h"
#include "kiv_path.h"
#include "kiv_preferences.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// The tests share the one program started here, so a switch that a test leaves changed is seen by
// those after it. That is why several of them put their settings back.
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);

// Looks the object up through its symbol at each call and gives null if nothing is bound. The
// function can share its name with the namespace kiv, because a name before "::" is never looked
// up as a function.
t_object *kiv()
{
    return gensym("kiv")->thing;
}

// "updatecommand" as the menus ask it: the flag starts at "no opinion".
long answer(const char *command)
{
    long flag = -1;
    object_method(kiv(), gensym("updatecommand"), gensym(command), &flag);
    return flag;
}

// A message to `kiv` in message text, with its returned atom.
t_atom send(const char *text)
{
    // No array is passed in; the one atom_setparse leaves in av belongs to this function and is
    // freed after the message is sent.
    t_atom *av = nullptr;
    long ac = 0;
    atom_setparse(&ac, &av, text);
    t_atom rv;
    // A marker that differs from the empty symbol, so a message that sets no result cannot pass
    // for one that answers "".
    atom_setsym(&rv, gensym("--"));
    // The first atom is the message name and the rest are its arguments: "setoption usesearchpath
    // 0" sends setoption with two atoms.
    if (ac > 0)
        object_method_typed(kiv(), atom_getsym(av), ac - 1, av + 1, &rv);
    sysmem_freeptr(av);
    return rv;
}

// Reads the stored state as the last menu update left it, without asking the receiver. An unknown
// command gives -1, which keeps it apart from a disabled one.
long enabled(const char *command)
{
    t_jcommand *c = jcommand_lookup(gensym(command));
    return c ? c->enabled : -1;
}

TEST(InterfaceGlue, UpdatecommandAnswersEnabledDisabledOrNoOpinion)
{
    ASSERT_TRUE(kiv());
    EXPECT_EQ(answer("newproj"), -1) << "no opinion: its message opens a project window";
    EXPECT_EQ(answer("stopscheduler"), 1) << "the scheduler runs";
    EXPECT_EQ(answer("resume"), 0);
    preferences_setlong("disableschedstop", 1);
    EXPECT_EQ(answer("stopscheduler"), 0) << "stopping is switched off";
    preferences_setlong("disableschedstop", 0);
    EXPECT_EQ(answer("tracestep"), 0) << "no debugger to step";
    EXPECT_EQ(answer("reference"), 1) << "no window in front";
    EXPECT_EQ(answer("removeallwiretaps"), 0);
    // The expected answer depends on whether the inspector class is registered, so the check holds
    // in a program with it and in one without it.
    EXPECT_EQ(answer("preferences"), class_findbyname(gensym("nobox"), gensym("singleinspector")) ? 1 : 0)
        << "they show in the inspector";
    EXPECT_EQ(answer("checkforupdates"), 0) << "a stand-in of a later window";

    // An integer attribute of `kiv` sets the item's check mark and leaves
    // its enabled state alone.
    t_jcommand *c = jcommand_new(gensym("openkivzip"), "Open Zipped", gensym("kiv"), nullptr, nullptr, 0);
    ASSERT_TRUE(c);
    // Both fields start at 0 so that the next call's effect can be told apart: checked has to
    // become 1, while enabled has to stay as it is.
    c->checked = 0;
    c->enabled = 0;
    object_attr_setlong(kiv(), gensym("openkivzip"), 1);
    // The flag keeps its -1 although the same call changes the check mark; the mark is a side
    // effect and not part of the answer.
    EXPECT_EQ(answer("openkivzip"), -1);
    EXPECT_EQ(c->checked, 1);
    EXPECT_EQ(jcommand_getenable(c, kiv()), 0) << "unchanged";
    object_attr_setlong(kiv(), gensym("openkivzip"), 0);
    EXPECT_EQ(answer("openkivzip"), -1);
    EXPECT_EQ(c->checked, 0);
    EXPECT_EQ(answer("nosuchcommand"), -1);
}

TEST(InterfaceGlue, TheEditMenuOverrideKeepsTheEditCommandsEnabledWithoutAWindow)
{
    const std::vector<const char *> edit = {"cut", "copy", "paste", "undo", "redo", "selectall"};
    // A missing command would read as -1 in the checks below; stopping here names the cause
    // instead.
    for (const char *c : edit)
        ASSERT_NE(enabled(c), -1) << c << " is a command of the interface definition";
    interface_editmenuoverride_enable(1);
    interface_setmenus_forwindow(nullptr, nullptr);
    for (const char *c : edit)
        EXPECT_EQ(enabled(c), 1) << c;
    EXPECT_EQ(enabled("save"), 0) << "the other commands of an owner stay off";
    EXPECT_EQ(enabled("close"), 0) << "and those of a window";
    interface_editmenuoverride_enable(0);
    // The state is worked out again after the override is switched off, which also leaves the edit
    // commands disabled for the tests that follow.
    interface_setmenus_forwindow(nullptr, nullptr);
    for (const char *c : edit)
        EXPECT_EQ(enabled(c), 0) << c;
}

TEST(InterfaceGlue, KeyCommandsAreDefinedByKeyAndContextAndLookedUpContextFirst)
{
    // The definition takes the key before the context, then the message and its arguments. The
    // lookup takes the context before the key.
    send("definecommand n box insertobj newobj");
    t_atom rv = send("lookupcommand box n");
    // The type is checked before the cast below, since a failed lookup answers a symbol and not an
    // array.
    ASSERT_EQ(atom_gettype(&rv), A_OBJ);
    long ac = 0;
    t_atom *av = nullptr;
    atomarray_getatoms(reinterpret_cast<t_atomarray *>(atom_getobj(&rv)), &ac, &av);
    ASSERT_EQ(ac, 4);
    EXPECT_EQ(atom_getlong(av), 1);
    EXPECT_EQ(atom_getlong(av + 1), 0);
    EXPECT_EQ(atom_getsym(av + 2), gensym("insertobj"));
    EXPECT_EQ(atom_getsym(av + 3), gensym("newobj"));
    // The caller frees what it is answered (the remote server does, for its
    // peers): the command stays defined, its record alive for the next one.
    auto *record = static_cast<t_object *>(atom_getobj(&rv));
    // Each lookup's answer is freed once: the first lookup and the two in this loop make three,
    // matched by the two frees here and the one after the loop. The same address has to come back
    // each time.
    for (int i = 0; i < 2; ++i) {
        object_free(record);
        ASSERT_TRUE(obj_islive(record)) << "the caller's free took the table's record";
        rv = send("lookupcommand box n");
        ASSERT_EQ(atom_getobj(&rv), record);
        EXPECT_EQ(atomarray_getsize(reinterpret_cast<t_atomarray *>(record)), 4);
    }
    object_free(record);
    // The search in the other direction, from the object's name to the key that inserts it. A name
    // that no command inserts gives null.
    EXPECT_EQ(interface_lookupinsertobj(gensym("newobj")), gensym("n"));
    EXPECT_EQ(interface_lookupinsertobj(gensym("toggle")), nullptr);

    // Missing ones, and lookups with too few atoms, answer the empty symbol.
    for (const char *text : {"lookupcommand n box", "lookupcommand box", "lookupcommand dsp.vek n"}) {
        // The three texts fail for different reasons: key and context swapped, no key given, and a
        // key that is defined for "box" but not for this context.
        rv = send(text);
        EXPECT_EQ(atom_gettype(&rv), A_SYM) << text;
        EXPECT_EQ(atom_getsym(&rv), gensym("")) << text;
    }
    send("definecommand q box"); // too few atoms: nothing
    // The answer is stored in rv first because atom_getsym needs an address, and a returned
    // temporary has none to give.
    EXPECT_EQ(atom_getsym(&(rv = send("lookupcommand box q"))), gensym(""));

    // Instructions attach only to a command that is already defined: "n" has one in "box" and
    // keeps its text, "zz" has none and the text is dropped.
    send("definecommandinstructions box n \"Type a class name\"");
    send("definecommandinstructions box zz \"for no command\"");
    EXPECT_EQ(atom_getsym(&(rv = send("lookupcommandinstructions box n"))), gensym("Type a class name"));
    EXPECT_EQ(atom_getsym(&(rv = send("lookupcommandinstructions box zz"))), gensym(""));
}

TEST(InterfaceGlue, AnInstalledEngineJoinsTheListOnce)
{
    // Reads the names from the "enumvals" of the glengine attribute, in list order. The array
    // handed back has to be freed by the caller, while the names are copied into strings first.
    auto engines = [] {
        std::vector<std::string> names;
        long ac = 0;
        t_atom *av = nullptr;
        object_attr_attr_getvalueof(kiv(), gensym("glengine"), gensym("enumvals"), &ac, &av);
        for (long i = 0; i < ac; ++i)
            names.push_back(atom_getsym(av + i)->name);
        if (av)
            sysmem_freeptr(av);
        return names;
    };
    const std::vector<std::string> before = engines();
    ASSERT_FALSE(before.empty());
    send(("installglengine " + before[0]).c_str());
    EXPECT_EQ(engines(), before) << "already listed";
    // The optional second word names a platform. With "win" the engine is passed over, with "mac"
    // it is added at the end of the list, behind the entries that were there.
    send("installglengine gl3 win");
    EXPECT_EQ(engines(), before) << "another platform's";
    send("installglengine gl3 mac");
    std::vector<std::string> after = before;
    after.push_back("gl3");
    EXPECT_EQ(engines(), after);
}

TEST(InterfaceGlue, SnapToGridFollowsOnlyChanges)
{
    t_jcommand *c = jcommand_lookup(gensym("snaptogrid"));
    ASSERT_TRUE(c);
    // Here the symbol's thing holds the address of a plain long and not an object, so it must not
    // be sent messages.
    auto *flag = reinterpret_cast<long *>(gensym("g_kiv_snaptogrid")->thing);
    ASSERT_TRUE(flag) << "the setting is bound by name";
    send("snaptogrid 1");
    EXPECT_EQ(*flag, 1);
    EXPECT_EQ(c->checked, 1);
    c->checked = 0; // a second, equal value changes nothing
    send("snaptogrid 1");
    // The mark was put out of step by hand. Had the equal value been processed again, it would
    // have returned to 1.
    EXPECT_EQ(c->checked, 0);
    send("snaptogrid 0");
    EXPECT_EQ(*flag, 0);
    // The View menu's line sends it bare: it turns the setting over.
    send("snaptogrid");
    EXPECT_EQ(*flag, 1);
    EXPECT_EQ(c->checked, 1);
    send("snaptogrid");
    EXPECT_EQ(*flag, 0);
}

// Which files each snippet menu lists: patchers and untyped snippets for
// boxes, the audio and video snippets (or files of their types) for those
// contexts.
TEST(InterfaceGlue, EachSnippetMenuListsTheFilesOfItsContext)
{
    namespace fs = std::filesystem;
    // The process id in the name keeps runs at the same time out of each other's files.
    const fs::path folder = fs::temp_directory_path() / ("kiv_snippets_" + std::to_string(getpid()));
    fs::create_directories(folder);
    // ASSERT_TRUE returns from the function it stands in, so a failure here ends only this lambda,
    // and the lambda has to return void.
    auto write = [&folder](const char *name, const std::string &text) {
        FILE *out = std::fopen((folder / name).c_str(), "w");
        ASSERT_TRUE(out);
        std::fputs(text.c_str(), out);
        std::fclose(out);
    };
    auto snippet = [](const char *type) {
        return std::string(R"({"patcher":{"snippetinfo":{"type":")") + type + R"("},"boxes":[]}})";
    };
    write("plain.kivpat", R"({"patcher":{"boxes":[]}})");
    write("untyped.kivsnip", R"({"patcher":{"boxes":[]}})");
    write("audio.kivsnip", snippet("vekaudio"));
    write("video.kivsnip", snippet("vekglimra"));
    write("broken.kivsnip", "{ not json");
    write("notes.txt", "text");
    char file[MAX_PATH_CHARS];
    int16_t path = 0;
    // Splits the full name into a folder id and a file name. Only the id is used further on,
    // together with the name in each case.
    ASSERT_EQ(path_frompathname((folder / "notes.txt").c_str(), &path, file), 0);

    const t_fourcc gdsp = 0x67445350, gvzt = 0x67565a54, text = 0x54455854; // "gDSP", "gVZT", "TEXT"
    // A type of 0 leaves the decision to the file itself. With a type given, the same notes.txt is
    // listed nowhere, for audio or for video.
    struct Case {
        const char *name;
        t_fourcc type;
        std::vector<const char *> listedin;
    };
    const Case cases[] = {
        {"plain.kivpat", 0, {"box"}},
        {"untyped.kivsnip", 0, {"box"}},
        {"broken.kivsnip", 0, {"box"}}, // unreadable: no type, as an untyped one
        {"audio.kivsnip", 0, {"dsp.vek"}},
        {"video.kivsnip", 0, {"vzt.vek"}},
        {"notes.txt", text, {}},
        {"notes.txt", gdsp, {"dsp.vek"}},
        {"notes.txt", gvzt, {"vzt.vek"}},
    };
    for (const Case &c : cases) {
        for (const char *context : {"box", "dsp.vek", "vzt.vek"}) {
            // The names are compared as strings, because equal literals need not share an address.
            const bool listed = std::find_if(c.listedin.begin(), c.listedin.end(), [context](const char *l) {
                                    return std::string(l) == context;
                                }) != c.listedin.end();
            // The filter answers 0 for a file to list and 1 for one to leave out, the reverse of
            // listed. Eight cases in three contexts make 24 checks.
            EXPECT_EQ(interface_snippetfilter(c.name, path, c.type, const_cast<char *>(context)), listed ? 0 : 1)
                << c.name << " " << c.type << " in " << context;
        }
    }
    fs::remove_all(folder);
}

// The menu of the user's snippets, filled twice: one submenu "User
// Snippets" with each file once, subfolders as submenus.
TEST(InterfaceGlue, TheSnippetMenuListsTheUsersSnippetsOnceEachTime)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(std::getenv("HOME")) / "Documents" / path_userkivfoldername() / "snippets";
    fs::create_directories(folder / "more");
    // The text file gets the same content as the patchers, so its absence from the menu cannot
    // come from what is in it.
    for (const fs::path &f : {folder / "plain.kivpat", folder / "more" / "nested.kivpat", folder / "notes.txt"}) {
        FILE *out = std::fopen(f.c_str(), "w");
        ASSERT_TRUE(out);
        std::fputs(R"({"patcher":{"boxes":[]}})", out);
        std::fclose(out);
    }
    ASSERT_NE(path_userkivfolder(), 0);
    t_jmenu *m = jmenu_lookup(gensym("pastefrommenu"));
    ASSERT_TRUE(m);
    // Submenus are marked with " >" to tell them from files of the same name; items of other kinds
    // are left out.
    auto lines = [](t_jmenu *menu) {
        std::vector<std::string> v;
        for (long i = 0; i < jmenu_getcount(menu); ++i) {
            t_jmenuitem *item = jmenu_getitem(menu, i);
            if (item->kind == JMENUITEM_SUBMENU)
                v.push_back(std::string(item->submenu->label) + " >");
            else if (item->kind == JMENUITEM_ENUM)
                v.push_back(item->text);
        }
        return v;
    };
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        object_method(kiv(), gensym("listclippings_box"), m);
        EXPECT_EQ(lines(m), (std::vector<std::string>{"User Snippets >"}));
        t_jmenu *user = jmenu_getitem(m, jmenu_getcount(m) - 1)->submenu;
        ASSERT_TRUE(user);
        std::vector<std::string> got = lines(user);
        // Sorted because the order in which a folder's entries are read is not fixed. The expected
        // lines also show that a file is listed without its extension.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, (std::vector<std::string>{"more >", "plain"}));
    }
}

TEST(MenuOptions, SetoptionSetsItsSwitchesAndIgnoresTheRest)
{
    send("setoption searchformissingfiles 1");
    // The option and the switch have opposite senses: searching for missing files turns the
    // exclusive use of the collective off, and the reverse.
    EXPECT_EQ(menu_collectiveexclusive(), 0);
    send("setoption searchformissingfiles 0");
    EXPECT_EQ(menu_collectiveexclusive(), 1);
    send("setoption noloadbangdisable 1");
    EXPECT_EQ(noloadbangdisable_get(), 1);
    send("setoption noloadbangdisable 0");
    EXPECT_EQ(noloadbangdisable_get(), 0);
    send("setoption cantclosetoplevelpatchers 1");
    EXPECT_EQ(app_cantclosetoplevelpatchers(), 1) << "read through the shell's seam";
    // Sent while the switch is 1, so that a missing value read as 0 would show.
    send("setoption cantclosetoplevelpatchers"); // no value: left as it is
    EXPECT_EQ(app_cantclosetoplevelpatchers(), 1);
    send("setoption cantclosetoplevelpatchers 0");
    EXPECT_EQ(app_cantclosetoplevelpatchers(), 0);
    // The option is stored under another name, as the attribute kivatstartup of the receiver.
    send("setoption kivwindowvisible 0");
    EXPECT_EQ(object_attr_getlong(kiv(), gensym("kivatstartup")), 0);

    // usesearchpath 0 and unknown names leave every switch as it was.
    send("setoption usesearchpath 0");
    send("setoption nosuchoption 1");
    EXPECT_EQ(menu_collectiveexclusive(), 1);
    EXPECT_EQ(noloadbangdisable_get(), 0);
    EXPECT_EQ(app_cantclosetoplevelpatchers(), 0);
}

TEST(MenuOptions, TheShortcutListReadsAsTheMenusWriteShortcuts)
{
    send("shortcut Cmd+S Save the patcher");
    send("shortcut Ctrl+Shift+z Redo");
    send("shortcut n New object box");
    send("shortcut alone"); // no text: not an entry
    send("shortcut Hyper+Q Quit"); // not a key the menus read: as written
    // The whole list is compared in the order of sending, so a test that sent a shortcut earlier
    // would break this one. "Cmd" becomes "Ctrl" and a single letter is raised to a capital; the
    // unknown "Hyper+Q" is kept unchanged.
    EXPECT_EQ(shortcut_lines(), (std::vector<std::string>{"Ctrl+S: Save the patcher", "Ctrl+Shift+Z: Redo",
                                                           "N: New object box", "Hyper+Q: Quit"}));
}

TEST(ApplicationServices, TheHostVersionIsItsLeadingNumber)
{
    struct Case {
        const char *text;
        long result;
        int64_t major;
    };
    // At most two digits are read, so "123" gives 12, and reading stops at the dot, so "9.0" gives
    // 9. On failure the result is -1 and the caller's variable keeps its -7.
    const Case cases[] = {{"10.1.3", 0, 10}, {"9.0", 0, 9}, {"123", 0, 12}, {"beta", -1, -7}, {nullptr, -1, -7}};
    t_symbol *slot = gensym("##TarnVersionString##");
    for (const Case &c : cases) {
        // The slot carries the version as a symbol cast to an object pointer; null stands for no
        // version set.
        slot->thing = c.text ? reinterpret_cast<t_object *>(gensym(c.text)) : nullptr;
        int64_t major = -7;
        EXPECT_EQ(tarn_major_version(&major), c.result) << (c.text ? c.text : "none");
        EXPECT_EQ(major, c.major) << (c.text ? c.text : "none");
    }
    slot->thing = nullptr;
}

TEST(ApplicationServices, APathIdAndNameBecomeTheToolkitsFile)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("kiv_juce_file_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::fclose(std::fopen((dir / "a file.kivpat").c_str(), "w"));
    char name[MAX_PATH_CHARS];
    int16_t path = 0;
    ASSERT_EQ(path_frompathname(dir.c_str(), &path, name), 0);
    // A folder id is needed below, so a name that is still separate is resolved against its
    // parent's id.
    if (name[0]) { // the folder itself came back as a name in its parent
        ASSERT_EQ(path_getpath(path, name, &path), 0);
    }
    EXPECT_EQ(kiv::getJuceFileFromKivPath(path, "a file.kivpat").getFullPathName().toStdString(),
              (dir / "a file.kivpat").string());
    // An empty name stands for the folder itself, where a name that does not exist gives an empty
    // juce::File.
    EXPECT_EQ(kiv::getJuceFileFromKivPath(path, "").getFullPathName().toStdString(), dir.string());
    EXPECT_EQ(kiv::getJuceFileFromKivPath(path, "missing.kivpat"), juce::File()) << "no such file";
    EXPECT_EQ(kiv::getJuceFileFromKivPath(31000, "x"), juce::File()) << "an unknown path id";
    fs::remove_all(dir);
}

TEST(ApplicationServices, TheSearchTakesTheFrontmostAcceptableComponentUnderThePoint)
{
    juce::Component window, back, front, inner;
    window.setBounds(0, 0, 200, 200);
    back.setBounds(10, 10, 100, 100);
    front.setBounds(10, 10, 100, 100);
    inner.setBounds(5, 5, 20, 20);
    front.addAndMakeVisible(inner);
    window.addAndMakeVisible(back);
    window.addAndMakeVisible(front); // in front of `back`
    window.setVisible(true);
    auto only = [](std::vector<juce::Component *> ok) {
        return [ok](juce::Component *c) { return std::find(ok.begin(), ok.end(), c) != ok.end(); };
    };
    // In window coordinates inner covers 15 to 34, so this point is at 10, 10 in front and back
    // and at 5, 5 in inner.
    const juce::Point<int> overInner{20, 20};
    // All three are acceptable here, and the deepest one wins over its parent.
    EXPECT_EQ(kiv::getAcceptableComponentAt(&window, overInner, only({&inner, &front, &back})), &inner);
    EXPECT_EQ(kiv::getAcceptableComponentAt(&window, overInner, only({&front, &back})), &front);
    // The frontmost child and all below it rejected: the one behind, then
    // the window itself.
    EXPECT_EQ(kiv::getAcceptableComponentAt(&window, overInner, only({&back, &window})), &back);
    EXPECT_EQ(kiv::getAcceptableComponentAt(&window, overInner, only({&window})), &window);
    EXPECT_EQ(kiv::getAcceptableComponentAt(&window, overInner, only({})), nullptr);
    // Far edges excluded; hidden components are not searched.
    EXPECT_EQ(kiv::getAcceptableComponentAt(&window, {200, 5}, only({&window})), nullptr);
    // Hiding front takes inner out of the search too, although inner's own visible flag is still
    // set.
    front.setVisible(false);
    EXPECT_EQ(kiv::getAcceptableComponentAt(&window, overInner, only({&inner, &front, &back})), &back);
}

} // namespace

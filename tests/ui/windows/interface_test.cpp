// The interface definition the program ships, read as the program reads it;
// definitions with faults; commands asked for their state; menus filled
// from a folder; menu lines run; pop-up menus built without showing; the
// key and modifier conversions.
#include "support/kernel_fixtures.h"
#include "ui/windows/jmenu_internal.h"
#include "ui/windows/jpopupmenu.h"
#include "ui/windows/keyboard.h"
#include "ui/windows/kivmenumodel.h"

#include "kiv.h"

#include <filesystem>
#include <fstream>
#include <set>

namespace
{

namespace fs = std::filesystem;

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The program's own definition, from the resources beside the test.
void read_shipped()
{
    jmenu_init();
    int16_t interfaces = 0;
    // The lookup fills in the id of the interfaces folder, which the file reader then needs. A
    // failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(path_getpath(path_getsupportpath(), "interfaces", &interfaces), 0)
        << "the build copies resources/ beside the executables";
    ASSERT_EQ(jmenu_interface_fromfile("kivinterface.json", interfaces), 0);
}

// The match is on a part of a row's text, so a test can name the telling words of a message
// without fixing the whole line.
bool any_row_contains(const std::vector<ConsoleRow> &rows, const std::string &part)
{
    for (const ConsoleRow &r : rows)
        if (r.text.find(part) != std::string::npos)
            return true;
    return false;
}

TEST(InterfaceDefinition, ShippedFileDefinesTheMenusAndLinuxShortcuts)
{
    read_shipped();
    ASSERT_NE(jmenu_interface_getdictionary(), nullptr);
    // Each registry answers null for a name it does not hold, so callers tell an unknown name by
    // the pointer alone. A null symbol given to the command lookup is answered the same way.
    EXPECT_EQ(jcommand_lookup(sym("nosuchcommand")), nullptr);
    EXPECT_EQ(jmenu_lookup(sym("nosuchmenu")), nullptr);
    EXPECT_EQ(jtoolbar_lookup(sym("nosuchtoolbar")), nullptr);
    EXPECT_EQ(jcontrol_lookup(sym("nosuchcontrol")), nullptr);
    EXPECT_EQ(jcommand_lookup(nullptr), nullptr);

    std::vector<std::string> bar;
    t_jmenubar *b = jmenubar_main();
    for (long i = 0; i < jmenubar_getcount(b); i++)
        bar.push_back(jmenubar_getmenu(b, i)->label);
    // Order counts in this comparison: a menu moved along the bar fails it just as a missing one
    // does.
    EXPECT_EQ(bar, (std::vector<std::string>{"File", "Edit", "View", "Object", "Arrange", "Options", "Window",
                                             "Help", "Extras"}));

    struct Shortcut {
        const char *command;
        long key;
        long modifiers;
    } shortcuts[] = {
        {"new", 'n', eCommandKey},       {"open", 'o', eCommandKey},
        {"save", 's', eCommandKey},      {"saveas", 's', eCommandKey | eShiftKey},
        {"close", 'w', eCommandKey},     {"quit", 'q', eCommandKey},
        {"undo", 'z', eCommandKey},      {"redo", 'z', eCommandKey | eShiftKey},
        {"cut", 'x', eCommandKey},       {"copy", 'c', eCommandKey},
        {"paste", 'v', eCommandKey},     {"dup", 'd', eCommandKey},
        {"selectall", 'a', eCommandKey}, {"edit", 'e', eCommandKey},
        {"find", 'f', eCommandKey},
    };
    // The pair of key and modifiers is what must be unique, not the key alone: save and saveas
    // both use 's' and differ only by Shift. The insert reports false in its second member when
    // the pair is already there.
    std::set<std::pair<long, long>> seen;
    for (const Shortcut &s : shortcuts) {
        t_jcommand *c = jcommand_lookup(sym(s.command));
        ASSERT_NE(c, nullptr) << s.command;
        EXPECT_EQ(c->key, s.key) << s.command;
        EXPECT_EQ(c->modifiers, s.modifiers) << s.command;
        EXPECT_TRUE(seen.insert({c->key, c->modifiers}).second) << s.command << " shares its shortcut";
    }
    // No two commands of the menu bar share a shortcut.
    std::map<std::pair<long, long>, std::string> owners;
    for (long i = 0; i < jmenubar_getcount(b); i++)
        for (t_jmenuitem *line : kiv::menu_lines(jmenubar_getmenu(b, i)))
            if (line->command && line->command->key) {
                // One command may stand in several menus, so meeting a pair again is fine when the
                // owner is the same command. It fails only when a second command name claims the
                // pair. Commands with key 0 have no shortcut and are passed over.
                auto key = std::make_pair(line->command->key, line->command->modifiers);
                auto [it, fresh] = owners.emplace(key, line->command->name->name);
                EXPECT_TRUE(fresh || it->second == line->command->name->name)
                    << line->command->name->name << " and " << it->second;
            }

    EXPECT_STREQ(jcommand_lookup(sym("undo"))->label, "Undo");
    EXPECT_EQ(jcommand_fromid(0x71756974), jcommand_lookup(sym("quit")));
    EXPECT_TRUE(jcommandgroup_contains(sym("permanent"), sym("edit")));
    EXPECT_FALSE(jcommandgroup_contains(sym("permanent"), sym("undo")));
    // An unknown group contains nothing: the answer is plain false, the same as for a known group
    // without the command.
    EXPECT_FALSE(jcommandgroup_contains(sym("nosuchgroup"), sym("edit")));

    t_jtoolbargroup *g = jtoolbargroup_lookup(sym("mappings"));
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->toptoolbar, nullptr);
    // The group stores its top toolbar as a name, so the toolbar itself takes a second lookup.
    t_jtoolbar *top = jtoolbar_lookup(g->toptoolbar);
    ASSERT_NE(top, nullptr);
    std::vector<std::string> kinds;
    // The callback is a plain function pointer, so the lambda cannot capture anything; the vector
    // reaches it through the untyped argument, which is passed last.
    jtoolbar_funall(
        top,
        [](t_jtoolbaritem *item, void *arg) {
            auto *out = static_cast<std::vector<std::string> *>(arg);
            // The first pointer that is set decides the kind, in the order command, control, menu.
            // An item with none of them is recorded as "none" and still keeps its place in the
            // list.
            out->push_back(item->command   ? "command"
                           : item->control ? "control"
                           : item->menu    ? "menu"
                                           : "none");
        },
        &kinds);
    EXPECT_EQ(kinds.front(), "control");
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "command"), 5);
    t_jcontrol *tab = jcontrol_lookup(sym("tab"));
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->length, 100);
}

// The names the program's code and its documented callers look up.
TEST(InterfaceDefinition, EveryNameTheProgramLooksUpIsDefined)
{
    read_shipped();
    const char *commands[] = {"undo",
                              "redo",
                              "cut",
                              "copy",
                              "paste",
                              "selectall",
                              "closesidebar",
                              "titleenabler",
                              "removemap",
                              "removeallmaps",
                              "savemappings",
                              "loadmappings",
                              "setdefaults",
                              "pastereplace",
                              "pastefrom",
                              "dup",
                              "fixwidth",
                              "lineup",
                              "lineupconnections",
                              "bfront",
                              "back",
                              "forward",
                              "backward",
                              "includebg",
                              "excludebg",
                              "hide",
                              "show",
                              "ignoreclick",
                              "respondtoclick",
                              "addtopresentation",
                              "removefrompresentation",
                              "customabout",
                              "about",
                              "quit",
                              "preferences",
                              "close",
                              "window",
                              "subwindow",
                              "subwindow2",
                              "selectwindow",
                              "kivwindow",
                              "overdrive",
                              "snaptogrid",
                              "loadskin",
                              "loadcolorfile",
                              "autostop",
                              "audiomute",
                              "openrecent",
                              "openrecentproject",
                              "newproj",
                              "stopscheduler",
                              "resume",
                              "tracestep",
                              "tracecontinue",
                              "traceabort",
                              "tracepause",
                              "traceenable",
                              "removeallwiretaps",
                              "reference",
                              "showmatrixprobe",
                              "keepopenkivsidebar",
                              "lessonbrowser",
                              "lesson_related",
                              "sidebarsearchbar",
                              "showanswer",
                              "route",
                              "savebox",
                              "savetext",
                              "checkforupdates",
                              "dialog",
                              "pastefrom_box",
                              "pastefrom_dsp.vek",
                              "pastefrom_vzt.vek",
                              "midimap",
                              "keymap",
                              "mappingenabled"};
    // EXPECT rather than ASSERT lets the loop go on, so one run reports every name that is
    // missing. A name newly looked up by the program belongs in the matching list above.
    for (const char *c : commands)
        EXPECT_NE(jcommand_lookup(sym(c)), nullptr) << "command " << c;
    const char *menus[] = {"boxmappingcontextmenu",
                           "alignmenu",
                           "distributemenu",
                           "windowmenu",
                           "windowsubmenu",
                           "customhelpmenu",
                           "customfilemenu",
                           "customeditmenu",
                           "modifymenu",
                           "boxinletmenu",
                           "tab_actionmenu",
                           "patchercontextmenu_box",
                           "patchercontextmenu_dsp.vek",
                           "patchercontextmenu_vzt.vek"};
    for (const char *m : menus)
        EXPECT_NE(jmenu_lookup(sym(m)), nullptr) << "menu " << m;
    for (const char *t : {"snapshots"})
        EXPECT_NE(jtoolbar_lookup(sym(t)), nullptr) << "toolbar " << t;
    for (const char *g : {"mappings", "mappings_notitle"})
        EXPECT_NE(jtoolbargroup_lookup(sym(g)), nullptr) << "toolbar group " << g;
    EXPECT_NE(jcontrol_lookup(sym("tab")), nullptr);
    t_dictionary *bar = nullptr;
    t_object *o = nullptr;
    // The getter hands back a t_object pointer, so the result is cast to a dictionary before use.
    ASSERT_EQ(dictionary_getdictionary(jmenu_interface_getdictionary(), sym("menubar"), &o), 0);
    bar = reinterpret_cast<t_dictionary *>(o);
    // The shipped "menubar" dictionary also builds a separate bar. With menus_menubar it holds two
    // menus, against the nine labels of the main bar, and the test frees it because it made it.
    t_jmenubar *custom = jmenubar_fromdictionary(bar, sym("test"), sym("menus_menubar"));
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(jmenubar_getcount(custom), 2);
    jmenubar_free(custom);
}

TEST(InterfaceDefinition, FaultsAreNamedAndTheRestIsKept)
{
    // Each case gives a text, the expected return value and a part of the expected message. A text
    // that is not JSON, not a dictionary or without "interface" returns -1. A fault further inside
    // returns 0: it is reported and reading goes on. Commands are counted from 1 in messages, so
    // the nameless first entry is "command 1".
    struct Case {
        const char *text;
        t_kiv_err result;
        const char *posted;
    } cases[] = {
        {"{ \"interface\": ", -1, "is not JSON"},
        {"[1, 2]", -1, "not a JSON dictionary"},
        {"{ \"menus\": [] }", -1, "no dictionary \"interface\""},
        {"{ \"interface\": { \"commands\": 5 } }", 0, "\"commands\" is not a list"},
        {"{ \"interface\": { \"commands\": [ { \"label\": \"Lost\" }, { \"name\": \"kept\" } ] } }", 0,
         "command 1 has no name"},
        {"{ \"interface\": { \"commands\": [ { \"name\": \"kept\", \"shortcut\": \"Hyper+Q\" } ] } }", 0,
         "command \"kept\" has a shortcut that cannot be read"},
        {"{ \"interface\": { \"commands\": [ { \"name\": \"kept\" } ], \"menus\": [ { \"name\": \"m\", "
         "\"items\": [ \"ghost\", \"kept\" ] } ] } }",
         0, "menu \"m\" names the unknown command \"ghost\""},
        {"{ \"interface\": { \"commands\": [ { \"name\": \"kept\" } ], \"menus\": [ { \"name\": \"m\", "
         "\"items\": [ { \"submenu\": \"nowhere\" }, \"kept\" ] } ] } }",
         0, "names the unknown submenu \"nowhere\""},
    };
    for (const Case &c : cases) {
        // Each case begins with fresh tables; otherwise a "kept" command or a menu "m" from an
        // earlier case could satisfy the checks below.
        jmenu_init();
        // The result is dropped on purpose: this takes away the rows posted so far, so the next
        // call returns those of this case.
        console_rows();
        EXPECT_EQ(jmenu_interface_fromtext(c.text, "broken.json"), c.result) << c.text;
        auto rows = console_rows();
        EXPECT_TRUE(any_row_contains(rows, std::string("broken.json: ")) && any_row_contains(rows, c.posted))
            << c.text;
        // Only texts that mention "kept" define that command. It must survive the fault beside it,
        // even when the fault is its own unreadable shortcut.
        if (strstr(c.text, "\"kept\"")) {
            EXPECT_NE(jcommand_lookup(sym("kept")), nullptr) << c.text;
        }
        // Only the last two cases define "m", so for the others the lookup is null and the block
        // is skipped. Both list two items, one of them unknown; the unknown one is dropped, which
        // leaves "kept" alone at index 0.
        if (t_jmenu *m = jmenu_lookup(sym("m"))) {
            ASSERT_EQ(jmenu_getcount(m), 1) << c.text;
            EXPECT_EQ(jmenu_getitem(m, 0)->command, jcommand_lookup(sym("kept")));
        }
    }
    jmenu_init();
    EXPECT_NE(jmenu_interface_fromfile("missing.json", path_getsupportpath()), 0);
}

// A target that answers "updatecommand" and counts what it is sent.
struct Target {
    // Must stay the first member, because the tests cast between Target and t_object.
    t_object ob;
    // What the target says when asked whether a command is enabled: 0 for no, -1 for no opinion,
    // and 1 or another value such as 7 for yes.
    long answer;
    long chosen;
    // The entry number carried by the last "doit" message, or 0 when the message had fewer than
    // two atoms.
    long lastnumber;
    long filled;
    // Stored through the "lit" attribute, not by a method, so a command of that name can turn it
    // over.
    long lit;
};

// The answer goes back through the pointer, so the method itself returns nothing.
void target_updatecommand(Target *x, t_symbol *, long *flag)
{
    *flag = x->answer;
}

void target_doit(Target *x, t_symbol *, long ac, t_atom *av)
{
    x->chosen++;
    // The second atom holds the number of the chosen entry, counted from 1: choosing "second"
    // gives 2. The count is checked first because a plain command need not send that many atoms.
    x->lastnumber = ac >= 2 ? static_cast<long>(atom_getlong(av + 1)) : 0;
}

void target_fill(Target *x, t_jmenu *m)
{
    // The counter shows whether an update really asked for the list again or kept the lines it
    // had.
    x->filled++;
    jmenu_addenum(m, jcommand_lookup(sym("pickone")), "first");
    jmenu_addenum(m, jcommand_lookup(sym("pickone")), "second");
}

t_kivclass *target_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("interface_test_target", nullptr, nullptr, sizeof(Target), nullptr, 0);
        // The A_CANT methods take raw C pointers and so cannot be called by an ordinary typed
        // message. "doit" is A_GIMME, so it receives its arguments as a counted atom array.
        class_addmethod(k, as_method(target_updatecommand), "updatecommand", A_CANT, 0);
        class_addmethod(k, as_method(target_doit), "doit", A_GIMME, 0);
        class_addmethod(k, as_method(target_fill), "fillme", A_CANT, 0);
        class_addattr(
            k, attr_offset_new("lit", gensym("long"), 0, nullptr, nullptr, long(offsetof(Target, lit))));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A line whose target has no opinion and no way to take its message would
// only be told "doesn't understand": it is disabled. A line named after an
// attribute of its target turns the attribute over.
TEST(InterfaceCommands, ALineItsTargetCannotTakeIsDisabledAndAnAttributesLineTurnsItOver)
{
    jmenu_init();
    auto *t = static_cast<Target *>(object_alloc(target_class()));
    t->answer = -1;
    t->lit = 0;
    // Commands name their target by symbol, and the symbol's thing is what that name leads to.
    // Without this binding the definitions below would have no object to reach.
    gensym("interface_test_target")->thing = &t->ob;
    ASSERT_EQ(jmenu_interface_fromtext(
                  "{ \"interface\": { \"commands\": ["
                  "{ \"name\": \"nothing\", \"target\": \"interface_test_target\", \"message\": \"nosuch\" },"
                  "{ \"name\": \"lit\", \"target\": \"interface_test_target\", \"shortcut\": \"Ctrl+L\" } ],"
                  "\"menus\": [ { \"name\": \"m\", \"items\": [ \"nothing\", \"lit\" ] } ] } }",
                  "test.json"),
              0);
    t_jcommand *nothing = jcommand_lookup(sym("nothing")), *lit = jcommand_lookup(sym("lit"));
    ASSERT_TRUE(nothing && lit);
    // Both commands start enabled, so a 0 further down must come from asking the target and not
    // from the starting state.
    jcommand_enable(nothing, 1);
    jcommand_enable(lit, 1);
    // The target answers -1 and has no "nosuch" method, so the command is disabled. "lit" has no
    // method either, but an attribute of that name exists, and that is enough to keep it enabled.
    EXPECT_EQ(jcommand_getenable(nothing, &t->ob), 0);
    EXPECT_EQ(jcommand_getenable(lit, &t->ob), 1);
    t->answer = 0;
    EXPECT_EQ(jcommand_getenable(lit, &t->ob), 0) << "the target's own answer stands";
    t->answer = -1;
    // With answer -1 the stored state counts, so it is set back to enabled after the refusal just
    // above. The shortcut then finds a command it may run.
    jcommand_enable(lit, 1);

    // The key and modifiers are those parsed from "Ctrl+L". A return of 1 means the shortcut was
    // taken. The two calls take the attribute from 0 to 1 and back to 0, so it is turned over and
    // not merely set.
    EXPECT_EQ(jmenu_processshortcut(lit->key, lit->modifiers, nullptr), 1);
    EXPECT_EQ(t->lit, 1);
    EXPECT_EQ(jmenu_processshortcut(lit->key, lit->modifiers, nullptr), 1);
    EXPECT_EQ(t->lit, 0);
    // The name is unbound before the object is freed, so that no command can reach freed memory
    // through it. The tables are then reset, which drops the commands aimed at this target.
    gensym("interface_test_target")->thing = nullptr;
    object_free(&t->ob);
    jmenu_init();
}

TEST(InterfaceCommands, EnablersRunsAndEnumeratedEntries)
{
    jmenu_init();
    auto *t = static_cast<Target *>(object_alloc(target_class()));
    t->answer = t->chosen = t->filled = 0;
    gensym("interface_test_target")->thing = &t->ob;
    ASSERT_EQ(jmenu_interface_fromtext(
                  "{ \"interface\": { \"commands\": ["
                  "{ \"name\": \"doit\", \"target\": \"interface_test_target\" },"
                  "{ \"name\": \"pickone\", \"target\": \"interface_test_target\", \"message\": \"doit\", "
                  "\"enummsg\": \"fillme\" } ],"
                  "\"menus\": [ { \"name\": \"m\", \"items\": [ \"doit\", \"-\", \"pickone\" ] } ] } }",
                  "test.json"),
              0);
    t_jcommand *doit = jcommand_lookup(sym("doit"));
    // Each row gives the target's answer, the stored state before and the expected state after. A
    // -1 keeps what was there, so {-1, 1, 1} and {-1, 0, 0} are both needed to show it. The row
    // with 7 shows that other nonzero answers enable as well.
    struct {
        long answer;
        long before;
        long after;
    } enablers[] = {{1, 0, 1}, {0, 1, 0}, {-1, 1, 1}, {-1, 0, 0}, {7, 0, 1}};
    for (auto &e : enablers) {
        jcommand_enable(doit, e.before);
        t->answer = e.answer;
        EXPECT_EQ(jcommand_getenable(doit, &t->ob), e.after) << e.answer;
    }
    // With no target to ask, the stored state is returned as it stands.
    EXPECT_EQ(jcommand_getenable(doit, nullptr), doit->enabled);

    t_jmenu *m = jmenu_lookup(sym("m"));
    t->answer = 1;
    // The list is refilled only when its command is marked invalid, so this must come before the
    // update.
    jmenu_command_invalidate(sym("pickone"), nullptr, nullptr);
    jmenu_update(m, nullptr);
    EXPECT_EQ(t->filled, 1);
    ASSERT_EQ(jmenu_getcount(m), 5); // doit, separator, pickone, its two entries
    // Entries follow their listing command: 0 is doit, 1 the separator, 2 pickone, 3 "first" and 4
    // "second". Later checks in this test use these indexes.
    EXPECT_EQ(jmenu_getitem(m, 3)->kind, JMENUITEM_ENUM);
    EXPECT_STREQ(jmenu_getitem(m, 4)->text, "second");
    jmenu_update(m, nullptr); // not invalid: no refill
    EXPECT_EQ(t->filled, 1);
    // Shown, the listing command stands for its entries.
    t_jpopupmenu *shown = jpopupmenu_makefromjmenu(m);
    std::vector<std::string> lines;
    // The iterator over this menu stays on the top level. pickone itself is absent from the
    // result, so the five lines of the menu show as four.
    juce::PopupMenu built = jpopupmenu_getjucemenu_detached(shown);
    for (juce::PopupMenu::MenuItemIterator it(built); it.next();)
        lines.push_back(it.getItem().isSeparator ? "-" : it.getItem().text.toStdString());
    EXPECT_EQ(lines, (std::vector<std::string>{"doit", "-", "first", "second"}));
    jpopupmenu_destroy(shown);

    // Lines are run by their id. doit raises the count to 1, and the entry "second" sends the same
    // message with its number, which makes the count 2 and the last number 2. An id that no line
    // has returns -1.
    EXPECT_EQ(jmenu_process(jmenu_getitem(m, 0)->id, nullptr), 0);
    EXPECT_EQ(jmenu_process(jmenu_getitem(m, 4)->id, nullptr), 0);
    EXPECT_EQ(t->chosen, 2);
    EXPECT_EQ(t->lastnumber, 2);
    EXPECT_EQ(jmenu_process(999999, nullptr), -1);

    EXPECT_EQ(jmenu_command_setstate(sym("doit"), 1), 0);
    EXPECT_TRUE(jmenuitem_getcheck(jmenu_getitem(m, 0)));
    EXPECT_EQ(jmenu_command_setstate(sym("nosuch"), 1), -1);
    // While updates are held, a state change is refused with -1 even for a known command. The hold
    // has to be lifted again before the text can be changed below.
    jmenu_holdupdates(1);
    EXPECT_EQ(jmenu_command_setstate(sym("doit"), 0), -1);
    jmenu_holdupdates(0);
    EXPECT_EQ(jmenu_command_settext(sym("doit"), "Do It"), 0);
    EXPECT_STREQ(doit->label, "Do It");

    // Removes the two entries but leaves pickone, so five lines become three. Clearing doit then
    // leaves the separator and pickone.
    jmenu_clearenums(jcommand_lookup(sym("pickone")));
    EXPECT_EQ(jmenu_getcount(m), 3);
    jmenu_clearcommands(m, doit);
    EXPECT_EQ(jmenu_getcount(m), 2);

    gensym("interface_test_target")->thing = nullptr;
    object_free(&t->ob);
}

// Builds a small tree of files under /tmp and removes it when the test leaves its scope, also
// after a failed ASSERT. The tree has plain files, a hidden file, nested folders and a folder
// whose only file is hidden.
struct TempFolder {
    fs::path root;
    TempFolder()
    {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/kiv_enumerate_XXXXXX";
        root = mkdtemp(tmpl);
        for (const char *f :
             {"b.kivpat", "a.txt", ".hidden", "sub/c.kivpat", "sub/deeper/d.kivpat", "empty/.x"}) {
            // Opening a file for writing does not create its folders, so they are made first. For
            // files directly in the root the folder is already there, which is no error.
            fs::create_directories((root / f).parent_path());
            std::ofstream(root / f) << "{}";
        }
    }
    ~TempFolder() { fs::remove_all(root); }
    short id() const
    {
        int16_t id = 0;
        char name[MAX_FILENAME_CHARS];
        // EXPECT is used because this function returns a value; the ASSERT macros only work in
        // functions that return void.
        EXPECT_EQ(path_frompathname(root.c_str(), &id, name), 0);
        return id;
    }
};

// Writes a menu as strings that can be compared at once: a submenu is its label in brackets, such
// as "[sub]", and a line without text is "?".
std::vector<std::string> texts(t_jmenu *m)
{
    std::vector<std::string> out;
    for (t_jmenuitem *line : kiv::menu_lines(m))
        out.push_back(line->kind == JMENUITEM_SUBMENU ? std::string("[") + line->submenu->label + "]"
                                                      : std::string(line->text ? line->text : "?"));
    return out;
}

// A nonzero return leaves the file out of the menu. The match is anywhere in the name, not only at
// its end.
long skip_txt(const char *name, short, t_fourcc, void *)
{
    return strstr(name, ".txt") ? 1 : 0;
}

TEST(InterfaceMenus, EnumeratePathWithEachFlag)
{
    jmenu_init();
    TempFolder folder;
    short id = folder.id();
    t_jcommand *c = jcommand_new(sym("files"), "Files", sym("kiv"), nullptr, nullptr, 0);
    t_jmenu *m = jmenu_new(sym("filesmenu"), "Files");
    t_jmenu_enumtable *table = jmenu_enumtable_new();

    struct Case {
        long flags;
        t_jmenu_filefilter filter;
        std::vector<std::string> lines;
    } cases[] = {
        {0, nullptr, {"a.txt", "b.kivpat"}},
        {JMENU_ENUMERATE_STRIPSUFFIX, nullptr, {"a", "b"}},
        {JMENU_ENUMERATE_ELLIPSIS, skip_txt, {"b.kivpat..."}},
        {JMENU_ENUMERATE_RECURSE | JMENU_ENUMERATE_STRIPSUFFIX, nullptr, {"a", "b", "[sub]"}},
    };
    // The same menu is used for all cases: without the keep flag each call replaces the lines of
    // the one before. The last case leaves "a", "b" and "[sub]", on which the checks after the
    // loop build.
    for (const Case &k : cases) {
        long added = jmenu_enumerate_path(m, c, id, k.flags, k.filter, nullptr, 0, table, "test");
        EXPECT_EQ(texts(m), k.lines) << k.flags;
        EXPECT_GT(added, 0);
    }
    // The subfolder's submenu holds its file and its own subfolder; the
    // folder holding only a hidden file gives no submenu.
    t_jmenu *sub = jmenu_getitem(m, 2)->submenu;
    EXPECT_EQ(texts(sub), (std::vector<std::string>{"c", "[deeper]"}));

    // Keep adds to what is there.
    jmenu_enumerate_path(m, c, id, JMENU_ENUMERATE_KEEP, skip_txt, nullptr, 0, table, "test");
    // The filter drops a.txt, so one line is added. It reads "b.kivpat" in full because this call
    // does not strip suffixes, and no second "[sub]" appears because it does not recurse.
    EXPECT_EQ(texts(m), (std::vector<std::string>{"a", "b", "[sub]", "b.kivpat"}));

    // Each line leads back to its file; names look up the first entry.
    t_fourcc type = 0;
    char name[MAX_FILENAME_CHARS];
    short path = 0;
    t_object *extra = nullptr;
    // Index 3 is the line just added, so its id leads to b.kivpat in the root folder. Index 2 is
    // the submenu, which stands for no file, and asking for it fails.
    EXPECT_EQ(jmenu_enumerate_getfile(table, jmenu_getitem(m, 3)->id, &type, name, &path, &extra), 0);
    EXPECT_STREQ(name, "b.kivpat");
    EXPECT_EQ(path, id);
    EXPECT_NE(jmenu_enumerate_getfile(table, jmenu_getitem(m, 2)->id, &type, name, &path, &extra), 0);
    // The lookup is by the file's own name, although the menu line shows only "c". The file lies
    // in the subfolder, so the folder id returned differs from the root's.
    EXPECT_EQ(jmenu_enumerate_getfilebyname(table, sym("c.kivpat"), &type, name, &path, nullptr), 0);
    EXPECT_NE(path, id);
    EXPECT_EQ(jmenu_enumerate_getfilebyname(table, sym("nothere"), &type, name, &path, nullptr), -1);

    // Types: only the files of the listed types.
    t_fourcc text = 0;
    // The symbol is turned into a type code, which is then passed as a list of one. b.kivpat is
    // not of that type, and the lines kept before are replaced because the keep flag is absent.
    fileformat_symtofiletype(sym("TEXT"), &text);
    jmenu_enumerate_path(m, c, id, 0, nullptr, &text, 1, table, "test");
    EXPECT_EQ(texts(m), (std::vector<std::string>{"a.txt"}));

    EXPECT_FALSE(jcommand_iswatchingpath(c, id));
    jcommand_watchpath(c, id);
    EXPECT_TRUE(jcommand_iswatchingpath(c, id));
    // The table belongs to the test, which frees it after the last lookup.
    jmenu_enumtable_free(table);
}

TEST(InterfacePopupMenus, BuiltWithoutShowing)
{
    read_shipped();
    t_jpopupmenu *p = jpopupmenu_makefromjmenu(jmenu_lookup(sym("editmenu")));
    jpopupmenu_setstandardstyle(p, 1, 0, 0);
    juce::PopupMenu menu = jpopupmenu_getjucemenu(p);
    std::vector<std::string> lines;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        const auto &item = it.getItem();
        // A line is its text, then " >" if it opens a submenu, then a bar and the shortcut.
        // "Undo|Ctrl+Z" has a shortcut and no submenu; "Paste From >|" has a submenu and no
        // shortcut.
        lines.push_back(item.isSeparator ? "-"
                                         : item.text.toStdString() + (item.subMenu ? " >" : "") + "|" +
                                               item.shortcutKeyDescription.toStdString());
    }
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Undo|Ctrl+Z");
    EXPECT_EQ(lines[1], "Redo|Ctrl+Shift+Z");
    EXPECT_EQ(lines[2], "-");
    EXPECT_EQ(lines[3], "Cut|Ctrl+X");
    // Only the presence of this line is checked, so entries may be added or moved after the first
    // four without breaking the test.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Paste From >|"), lines.end());
    jpopupmenu_destroy(p);

    // Items, headers, submenus; a menu without items answers 0 at once.
    t_jpopupmenu *empty = jpopupmenu_create();
    jpopupmenu_addheader(empty, "Nothing");
    jpopupmenu_addseparator(empty);
    // A header and a separator count as lines, hence the count of 2, but neither can be chosen.
    // The call must return without waiting, since nobody is there to close a menu.
    EXPECT_EQ(jpopupmenu_popup(empty, 1, 0, 0), 0);
    EXPECT_EQ(jpopupmenu_getcount(empty), 2);
    t_jpopupmenu *sub = jpopupmenu_create();
    jpopupmenu_additem(sub, 7, "Seven", nullptr, 1, 0, nullptr);
    jpopupmenu_addsubmenu(empty, "More", sub, 0);
    jpopupmenu_addsubmenu(empty, "Self", empty, 0); // refused
    t_jrgba red = {1, 0, 0, 1};
    jpopupmenu_additemwithshortcut(empty, 3, "Three", &red, 0, 1, nullptr, "Ctrl+3");
    juce::PopupMenu built = jpopupmenu_getjucemenu(empty);
    int items = 0, ticked = 0, disabled = 0;
    // The second argument makes the iterator enter submenus, so "Seven" inside "More" is found.
    // Headers, separators and submenu lines have item id 0 and are left out, which leaves ids 7
    // and 3. A menu held within itself would give this walk no end.
    for (juce::PopupMenu::MenuItemIterator it(built, true); it.next();) {
        const auto &item = it.getItem();
        items += item.itemID != 0;
        ticked += item.isTicked;
        disabled += item.itemID && !item.isEnabled;
    }
    EXPECT_EQ(items, 2);
    EXPECT_EQ(ticked, 1);
    EXPECT_EQ(disabled, 1);
    // Adding a submenu does not hand it over: the outer menu and the submenu are destroyed
    // separately.
    jpopupmenu_destroy(empty);
    jpopupmenu_destroy(sub);

    std::vector<std::string> names;
    // The model shows the bar currently set, here the nine menus of the main bar read from the
    // shipped file.
    for (const juce::String &n : KivMenuModel::instance().getMenuBarNames())
        names.push_back(n.toStdString());
    EXPECT_EQ(names.size(), 9u);
    t_jmenubar *other = jmenubar_new(sym("other"));
    jmenubar_addmenu(other, jmenu_lookup(sym("helpmenu")));
    sysmenu_setbar(other);
    EXPECT_EQ(KivMenuModel::instance().getMenuBarNames(), juce::StringArray("Help"));
    EXPECT_EQ(sysmenu_getbar(), other);
    // Clearing the current bar leaves the model with no bar at all; it does not fall back to the
    // main one.
    sysmenu_clearbar(other);
    EXPECT_TRUE(KivMenuModel::instance().getMenuBarNames().isEmpty());
    // The main bar is put back before the other is destroyed, so the model never refers to a
    // destroyed bar. The nine names must still be there afterwards.
    sysmenu_setbar(jmenubar_main());
    sysmenu_destroybar(other);
    EXPECT_EQ(KivMenuModel::instance().getMenuBarNames().size(), 9);
}

TEST(Keyboard, ModifierConversionsBothWays)
{
    using MK = juce::ModifierKeys;
    // Super is a separate field because JUCE's modifier flags have no bit for it. The conversion
    // shifts the roles: Ctrl becomes eCommandKey, while Super becomes eControlKey and also asks
    // for the pop-up menu, as the right button does.
    struct Case {
        int juce;
        bool super;
        long extra;
        long kiv;
    } cases[] = {
        {0, false, 0, 0},
        {MK::ctrlModifier, false, 0, eCommandKey},
        {MK::shiftModifier, false, 0, eShiftKey},
        {MK::altModifier, false, 0, eAltKey},
        {0, true, 0, eControlKey | ePopupMenu},
        {MK::rightButtonModifier, false, 0, eRightButton | ePopupMenu},
        {MK::leftButtonModifier, true, 0, eLeftButton | eControlKey | ePopupMenu},
        {MK::middleButtonModifier | MK::shiftModifier, false, 1, eMiddleButton | eShiftKey | eAutoRepeat},
        {MK::ctrlModifier | MK::shiftModifier | MK::altModifier, false, 0, eCommandKey | eShiftKey | eAltKey},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(kiv_modifiers_from_juce_modifier_keys_super(MK(c.juce), c.extra, c.super), c.kiv) << c.juce;
        // Back again, without what the toolkit cannot express (Super, the
        // auto-repeat flag).
        if (!c.super && !c.extra) {
            // The right button becomes eRightButton with ePopupMenu, yet comes back as the right
            // button flag alone, so ePopupMenu adds no flag of its own on the way back.
            EXPECT_EQ(juce_modifiers_from_kiv_modifiers(c.kiv).getRawFlags(), c.juce) << c.juce;
        }
    }
}

TEST(Keyboard, KeyCodeAndCharacterConversions)
{
    using KP = juce::KeyPress;
    // The last field is the text a key types. Arrows, paging and function keys type none and give
    // 0. Function key codes run downward from JKEY_F1, so F12 is JKEY_F1 - 11.
    struct Case {
        int juce;
        long kiv;
        juce::juce_wchar text;
    } cases[] = {
        {KP::escapeKey, JKEY_ESC, 27},
        {KP::returnKey, JKEY_RETURN, '\r'},
        {KP::tabKey, JKEY_TAB, '\t'},
        {KP::deleteKey, JKEY_DELETE, 127},
        {KP::backspaceKey, JKEY_BACKSPACE, 8},
        {KP::upKey, JKEY_UPARROW, 0},
        {KP::downKey, JKEY_DOWNARROW, 0},
        {KP::leftKey, JKEY_LEFTARROW, 0},
        {KP::rightKey, JKEY_RIGHTARROW, 0},
        {KP::pageUpKey, JKEY_PAGEUP, 0},
        {KP::homeKey, JKEY_HOME, 0},
        {KP::F1Key, JKEY_F1, 0},
        {KP::F12Key, JKEY_F1 - 11, 0},
        {KP::spaceKey, JKEY_SPACEBAR, ' '},
        {'a', 'a', 'a'},
    };
    for (const Case &c : cases) {
        // Each row is checked in both directions, so no two keys in the table may share a code on
        // either side.
        EXPECT_EQ(kiv_keycode_from_juce_keycode(c.juce), c.kiv) << c.juce;
        EXPECT_EQ(juce_keycode_from_kiv_keycode(c.kiv), c.juce) << c.kiv;
        EXPECT_EQ(juce_textcharacter_from_kiv_character(c.kiv), c.text) << c.kiv;
    }
    // A key press that carries ordinary text gives its character. The up arrow carries none and
    // gives its key code, and Return gives JKEY_RETURN.
    EXPECT_EQ(kiv_character_from_juce_keypress(KP('a', 0, 'a')), 'a');
    EXPECT_EQ(kiv_character_from_juce_keypress(KP(KP::upKey)), JKEY_UPARROW);
    EXPECT_EQ(kiv_character_from_juce_keypress(KP(KP::returnKey, 0, '\r')), JKEY_RETURN);
    EXPECT_EQ(kiv_character_from_juce_keypress(KP(KP::spaceKey, 0, ' ')), ' ');

    // Names are read without regard to case, and letters come out in lower case. A plus sign both
    // separates and can be the key: "Ctrl++" is the plus key with Ctrl, while "Ctrl+" has no key
    // and is refused. F5 is JKEY_F1 - 4.
    struct Text {
        const char *text;
        bool ok;
        long key;
        long mods;
    } shortcuts[] = {
        {"Ctrl+S", true, 's', eCommandKey},
        {"ctrl+shift+z", true, 'z', eCommandKey | eShiftKey},
        {"Super+Alt+F5", true, JKEY_F1 - 4, eControlKey | eAltKey},
        {"Ctrl++", true, '+', eCommandKey},
        {"Ctrl+,", true, ',', eCommandKey},
        {"Delete", true, JKEY_DELETE, 0},
        {"Hyper+Q", false, 0, 0},
        {"Ctrl+", false, 0, 0},
        {"F99", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Text &t : shortcuts) {
        // The start values differ from every expected result. Zero would not do, since "Delete"
        // has modifiers 0 and an output left unwritten would go unnoticed. After a refused text
        // the outputs are not looked at.
        long key = -99, mods = -99;
        EXPECT_EQ(kiv::shortcut_parse(t.text, &key, &mods), t.ok) << t.text;
        if (t.ok) {
            EXPECT_EQ(key, t.key) << t.text;
            EXPECT_EQ(mods, t.mods) << t.text;
        }
    }
    // Without a display no Super key is held and nothing fails.
    EXPECT_EQ(jkeyboard_getcurrentmodifiers() & eControlKey, kiv::superKeyDown() ? eControlKey : 0);
}

} // namespace

// A submenu whose list is empty says so in its one disabled line, instead
// of a disabled copy of its own name.
TEST(InterfacePopupMenus, AnEmptySubmenuSaysSoInOneDisabledLine)
{
    // The command has a list message but names no target, so nothing adds entries to its list. It
    // is the only item of the inner menu, which leaves that submenu with nothing to show.
    ASSERT_EQ(jmenu_interface_fromtext(
                  R"({ "interface": { "commands": [
                       { "name": "emptylist_colors", "label": "Load Colors", "enummsg": "emptylist_fill" } ],
                     "menus": [ { "name": "emptylist_sub", "label": "Load Colors", "items": [ "emptylist_colors" ] },
                                { "name": "emptylist_outer", "label": "Outer",
                                  "items": [ { "submenu": "emptylist_sub" } ] } ] } })",
                  "emptylist.json"),
              0);
    t_jpopupmenu *p = jpopupmenu_makefromjmenu(jmenu_lookup(sym("emptylist_outer")));
    juce::PopupMenu built = jpopupmenu_getjucemenu_detached(p);
    std::vector<std::string> lines;
    // The walk enters the submenu, so its own line comes first, still enabled, followed by the one
    // line inside it. " (off)" marks a disabled line.
    for (juce::PopupMenu::MenuItemIterator it(built, true); it.next();)
        lines.push_back(it.getItem().text.toStdString() + (it.getItem().isEnabled ? "" : " (off)"));
    EXPECT_EQ(lines, (std::vector<std::string>{"Load Colors", "No Color Files (off)"}));
    jpopupmenu_destroy(p);
}

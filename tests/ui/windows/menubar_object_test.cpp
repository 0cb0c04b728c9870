// The menubar box over the program's own interface definition, without a
// display: the number of menus it takes, its script (item texts with
// shortcuts and disabled marks, the errors it names, which items the saved
// script keeps), its menus installed as the bar the windows show, a chosen
// item's number from its menu's outlet, the File menu's Save from the
// save-as number, and the bar that was there before restored when the
// first of two is switched off.
#include "objects/objects_test_support.h"
#include "support/kernel_fixtures.h"
#include "ui/windows/menubar_object.h"

#include "kiv.h"
#include "kiv_jmenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

void read_shipped()
{
    static bool read = [] {
        jmenu_init();
        int16_t interfaces = 0;
        EXPECT_EQ(path_getpath(path_getsupportpath(), "interfaces", &interfaces), 0);
        EXPECT_EQ(jmenu_interface_fromfile("kivinterface.json", interfaces), 0);
        return true;
    }();
    (void)read;
}

t_menubar *make(long count)
{
    t_atom a[2];
    atom_setlong(a, count);
    atom_setlong(a + 1, 0);
    return static_cast<t_menubar *>(object_new_typed(sym("box"), sym("menubar"), 2, a));
}

// One message to the object, its atoms parsed from text.
void send(t_menubar *x, const char *text)
{
    std::vector<t_atom> av = objtest::parse_atoms(text);
    ASSERT_FALSE(av.empty());
    object_method_typed(&x->ob, atom_getsym(av.data()), long(av.size() - 1), av.data() + 1, nullptr);
}

void script(t_menubar *x, std::initializer_list<const char *> lines)
{
    for (const char *l : lines)
        send(x, l);
}

std::vector<std::string> labels(t_jmenubar *b)
{
    std::vector<std::string> out;
    for (long i = 0; i < jmenubar_getcount(b); i++)
        out.push_back(jmenubar_getmenu(b, i)->label);
    return out;
}

class Menubar : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        read_shipped();
        menubar_initclass();
    }
};

TEST_F(Menubar, TakesFourToSixtyFourMenus)
{
    for (auto [asked, made] : {std::pair{2L, 4L}, {6L, 6L}, {100L, 64L}}) {
        t_menubar *x = make(asked);
        ASSERT_TRUE(x);
        EXPECT_EQ(menubar_menucount(x), made) << asked;
        EXPECT_EQ(outlet_count(&x->ob), made) << asked;
        object_free(x);
    }
}

TEST_F(Menubar, TheScriptMakesItemsAndTheSavedScriptKeepsOnlyPermanentOnes)
{
    t_menubar *x = make(6);
    ASSERT_TRUE(x);
    script(x, {"about My Program", "menutitle 5 Tools", "item 5 1 Hello/H", "item 5 2 (Off",
               "menutitle 3 Foo", "item 6 1 Lost", "end"});
    EXPECT_STREQ(menubar_itemtext(x, 5, 1)->name, "Hello/H");
    EXPECT_STREQ(menubar_itemtext(x, 5, 2)->name, "(Off");
    EXPECT_EQ(menubar_itemtext(x, 6, 1), nullptr);
    const std::vector<ConsoleRow> rows = console_rows();
    EXPECT_TRUE(posted(rows, "menutitle: index must be >= 5 (was 3)", 1));
    EXPECT_TRUE(posted(rows, "item: menu 6 not initialized with menutitle message", 1));
    send(x, "item 5 3 Late");
    EXPECT_TRUE(posted(console_rows(), "item: not reading a script", 1));

    send(x, "append 5 3 Passing");
    send(x, "appendpermanent 5 4 Staying");
    const std::string saved = menubar_scripttext(x);
    EXPECT_NE(saved.find("#X about My Program;"), std::string::npos) << saved;
    EXPECT_NE(saved.find("#X item 5 1 Hello/H;"), std::string::npos) << saved;
    EXPECT_NE(saved.find("#X item 5 4 Staying;"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("Passing"), std::string::npos) << saved;
    EXPECT_NE(saved.find("#X end;"), std::string::npos) << saved;
    object_free(x);
}

TEST_F(Menubar, SwitchedOnItsMenusAreTheBarAndAChosenItemLeavesItsOutlet)
{
    t_jmenubar *before = sysmenu_getbar();
    t_menubar *x = make(5);
    ASSERT_TRUE(x);
    script(x, {"about Mine", "saveas 5", "menutitle 5 Tools", "item 5 1 Hello/H", "end"});
    std::vector<std::string> log;
    std::vector<objtest::t_listener *> ears;
    for (long i = 0; i < outlet_count(&x->ob); i++) {
        auto *l = static_cast<objtest::t_listener *>(object_alloc(objtest::listener_class()));
        l->index = i;
        l->log = &log;
        outlet_add(outlet_nth(&x->ob, i), l);
        ears.push_back(l);
    }
    send(x, "int 1");
    t_jmenubar *bar = menubar_installedbar(x);
    ASSERT_TRUE(bar);
    EXPECT_EQ(sysmenu_getbar(), bar);
    EXPECT_EQ(labels(bar), (std::vector<std::string>{"File", "Edit", "Tools", "Window", "Help"}));

    t_jmenuitem *hello = menubar_itemline(x, 5, 1);
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->command->key, 'h') << "Hello/H has the shortcut H";
    EXPECT_EQ(jmenu_process(hello->id, nullptr), 0);
    // Save on the File menu sends one below the save-as number.
    t_jmenu *file = jmenubar_getmenu(bar, 0);
    for (long i = 0; i < jmenu_getcount(file); i++)
        if (t_jmenuitem *line = jmenu_getitem(file, i);
            line->command && line->command->name == sym("customsave"))
            jmenu_process(line->id, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"4: int 1", "1: int 4"}));

    // A second one switched on keeps the bar saved first; the first switch-off
    // brings it back.
    t_menubar *y = make(5);
    script(y, {"about Other", "end"});
    send(y, "int 1");
    EXPECT_EQ(sysmenu_getbar(), menubar_installedbar(y));
    send(x, "int 0");
    EXPECT_EQ(sysmenu_getbar(), before);
    EXPECT_EQ(menubar_installedbar(x), nullptr);
    object_free(y);
    object_free(x);
    EXPECT_EQ(sysmenu_getbar(), before);
    for (objtest::t_listener *l : ears)
        object_free(l);
}

// The console's command leaves the Window menu of a menubar only while the
// option keeps it out, and comes back to its place once it is switched off.
TEST_F(Menubar, TheConsoleOptionKeepsTheConsoleOutOfItsWindowMenu)
{
    t_jmenu *window = jmenu_lookup(sym("windowmenu"));
    ASSERT_TRUE(window);
    const auto console_at = [&] {
        for (long i = 0; i < jmenu_getcount(window); i++)
            if (t_jmenuitem *line = jmenu_getitem(window, i);
                line->command && line->command->name == sym("kivwindow"))
                return i;
        return -1L;
    };
    const long place = console_at();
    ASSERT_GE(place, 0);
    const long lines = jmenu_getcount(window);
    for (long inmenu : {1L, 0L}) {
        SCOPED_TRACE(inmenu);
        menubar_setconsoleinwindowmenu(inmenu);
        t_menubar *x = make(4);
        ASSERT_TRUE(x);
        script(x, {"end"});
        send(x, "int 1");
        ASSERT_TRUE(menubar_installedbar(x));
        EXPECT_EQ(console_at() >= 0, inmenu != 0);
        send(x, "int 0");
        EXPECT_EQ(console_at(), place) << "back where it was";
        EXPECT_EQ(jmenu_getcount(window), lines);
        object_free(x);
    }
    menubar_setconsoleinwindowmenu(1);
}

} // namespace

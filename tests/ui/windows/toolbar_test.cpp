// Toolbar definitions and groups as the reader keeps them, an item's state
// asked with and without an enabler, and clicks on items.
#include "support/kernel_fixtures.h"
#include "ui/windows/jmenu_internal.h"

#include "kiv.h"

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The object header comes first, so one address serves as the Enabler and as the t_object handed
// to the menu code. The class has no constructor of its own, so each test sets runs and answer by
// hand before it uses them.
struct Enabler {
    t_object ob;
    long answer;
    long runs;
};

void enabler_updatecommand(Enabler *x, t_symbol *, long *flag)
{
    *flag = x->answer;
}

void enabler_go(Enabler *x)
{
    x->runs++;
}

// The static local builds the class on the first call and hands the same one to later tests, so
// the name is registered once. updatecommand takes a raw pointer to write through, which is why it
// is added as A_CANT rather than with typed arguments.
t_kivclass *enabler_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("toolbar_test_enabler", nullptr, nullptr, sizeof(Enabler), nullptr, 0);
        class_addmethod(k, as_method(enabler_updatecommand), "updatecommand", A_CANT, 0);
        class_addmethod(k, as_method(enabler_go), "go", 0);
        return k;
    }();
    return c;
}

// The unknown "ghost" stands between two entries of "go": the count of 2 expected below holds only
// if the unknown name is dropped and the repeated one is kept.
const char *s_definition = "{ \"interface\": { \"commands\": [ { \"name\": \"go\", \"target\": \"owner\" } ],"
                           "\"toolbars\": [ { \"name\": \"bar\", \"commands\": [ \"go\", \"ghost\", \"go\" ] } ],"
                           "\"toolbargroups\": [ { \"name\": \"grp\", \"toolbar\": \"bar\", \"lefttoolbar\": \"bar\" } ]"
                           " } }";

TEST(Toolbars, DefinitionsAndGroupsLeaveOutUnknownCommandsSayingSoOnce)
{
    jmenu_init();
    console_rows();
    ASSERT_EQ(jmenu_interface_fromtext(s_definition, "bar.json"), 0);
    std::vector<ConsoleRow> rows = console_rows();
    int faults = 0;
    for (const ConsoleRow &r : rows)
        faults += r.text.find("toolbar \"bar\" names the unknown command \"ghost\"") != std::string::npos;
    // Each row adds 1 when it holds the text, so the sum counts complaints: 0 would mean silence,
    // 2 a repeated one.
    EXPECT_EQ(faults, 1);
    t_jtoolbar *bar = jtoolbar_lookup(sym("bar"));
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->count, 2);
    EXPECT_EQ(bar->items[0].command, jcommand_lookup(sym("go")));
    EXPECT_EQ(bar->items[1].name, sym("go"));
    t_jtoolbargroup *grp = jtoolbargroup_lookup(sym("grp"));
    ASSERT_NE(grp, nullptr);
    EXPECT_EQ(grp->toolbar, sym("bar"));
    EXPECT_EQ(grp->lefttoolbar, sym("bar"));
    EXPECT_EQ(jtoolbargroup_lookup(sym("nogroup")), nullptr);
}

TEST(Toolbars, StatusWithAndWithoutAnEnablerAndClicks)
{
    jmenu_init();
    ASSERT_EQ(jmenu_interface_fromtext(s_definition, "bar.json"), 0);
    console_rows();
    t_jtoolbaritem *item = &jtoolbar_lookup(sym("bar"))->items[0];
    auto *view = static_cast<Enabler *>(object_alloc(enabler_class()));
    view->runs = 0;
    // An answer of 1 or 0 replaces the state passed in, while -1 leaves it, shown once from 1 and
    // once from 0.
    struct {
        long answer;
        long before;
        long after;
    } cases[] = {{1, 0, 1}, {0, 1, 0}, {-1, 1, 1}, {-1, 0, 0}};
    for (auto &c : cases) {
        view->answer = c.answer;
        // Starting from -5 lets the comparison with the command's own value show that the call
        // wrote to it.
        long checked = -5, enabled = c.before;
        EXPECT_EQ(jtoolbaritem_getstatus(item, &view->ob, &checked, &enabled), 0);
        EXPECT_EQ(enabled, c.after) << "answer " << c.answer;
        EXPECT_EQ(checked, item->command->checked);
    }
    // 7 is neither on nor off, so finding it afterwards shows the state was not touched. The null
    // third argument shows that the checked state need not be asked for.
    long enabled = 7;
    jtoolbaritem_getstatus(item, nullptr, nullptr, &enabled);
    EXPECT_EQ(enabled, 7) << "no enabler leaves the state as it was";

    EXPECT_EQ(jtoolbaritem_processclick(item, nullptr, &view->ob, 0, 0, 0), 0);
    EXPECT_EQ(view->runs, 1);

    // Value-initialised, so its command pointer is null; only the name is filled in.
    t_jtoolbaritem bare{};
    bare.name = sym("bare");
    console_rows();
    EXPECT_NE(jtoolbaritem_processclick(&bare, nullptr, &view->ob, 1, 10, 10), 0);
    EXPECT_TRUE(posted(console_rows(), "click, but no command object!", 1));
    object_free(view);
}

// The toolbar's New and Open go to the global receiver, as their menu lines
// do: it enables them and takes the click, whatever the view answers.
TEST(Toolbars, AnItemOfTheGlobalReceiverIsItsToEnableAndToRun)
{
    jmenu_init();
    ASSERT_EQ(jmenu_interface_fromtext(
                  "{ \"interface\": { \"commands\": [ { \"name\": \"gokiv\", \"target\": \"kiv\", "
                  "\"message\": \"go\" } ], \"toolbars\": [ { \"name\": \"kivbar\", \"commands\": [ \"gokiv\" ] } ] } }",
                  "kivbar.json"),
              0);
    t_jtoolbaritem *item = &jtoolbar_lookup(sym("kivbar"))->items[0];
    auto *view = static_cast<Enabler *>(object_alloc(enabler_class()));
    auto *kiv = static_cast<Enabler *>(object_alloc(enabler_class()));
    view->runs = kiv->runs = 0;
    view->answer = 0; // the view would disable it
    // The 1 expected below can come neither from the view's 0 nor from the 0 passed in, so it must
    // come from asking this receiver.
    kiv->answer = -1;
    // The symbol is shared by the whole process. Its old binding is put back before kiv is freed,
    // or later tests would find a dangling object under the name.
    t_object *saved = sym("kiv")->thing;
    sym("kiv")->thing = &kiv->ob;
    long enabled = 0;
    jtoolbaritem_getstatus(item, &view->ob, nullptr, &enabled);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(jtoolbaritem_processclick(item, nullptr, &view->ob, 0, 0, 0), 0);
    EXPECT_EQ(kiv->runs, 1);
    EXPECT_EQ(view->runs, 0);
    sym("kiv")->thing = saved;
    object_free(view);
    object_free(kiv);
}

} // namespace

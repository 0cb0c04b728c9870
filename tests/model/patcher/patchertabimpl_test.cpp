// Patcher tabs: subpatchers shown as tabs of their top-level patcher, in the
// order of their boxes (left to right, then top to bottom, the host's own
// tab first), kept in order when a box moves, and announced to the tab bar
// with "tabschanged".
#include "tests/model/model_test_support.h"

#include "kiv_jbox.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/patchertabimpl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Exercises one host document's tab list through attributes, box moves and direct calls on tab
// records, and reads it back as box ids. SetUp opens a host with subpatchers a, b and c and
// attaches a Listener to it; the tests then compare order() with an expected sequence. The list
// itself is checked right after each change, while the listener's count is read only after
// sched_dequeue() has run the queue.
t_jpatcher *jp(t_object *x)
{
    return reinterpret_cast<t_jpatcher *>(x);
}

// Counts the host's "tabschanged" notifications.
struct Listener {
    // The object header has to stay the first member, since the object system treats the start of
    // the block as a t_object.
    t_object ob;
    long heard;
};
t_kivclass *s_listener = nullptr;

void listener_notify(Listener *x, t_symbol *, t_symbol *msg, void *, void *)
{
    if (msg == gensym("tabschanged"))
        x->heard++;
}

class PatcherTabs : public modeltest::DocumentsTest
{
  protected:
    void SetUp() override
    {
        DocumentsTest::SetUp();
        // SetUp runs before each test, but the class is made and registered once; the static
        // pointer keeps it for later tests.
        if (!s_listener) {
            s_listener = class_new("tabs_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
            class_addmethod(s_listener, as_method(listener_notify), "notify", A_CANT, 0);
            class_register(gensym("nobox"), s_listener);
        }
        const std::string sub = R"({ "fileversion" : 1, "rect" : [ 0.0, 0.0, 200.0, 100.0 ] })";
        // The boxes' file order a, b, c differs from their tab order. By left edge, then top, c
        // (50, 5) precedes b (50, 10), and a (200, 10) comes last.
        const std::string text =
            R"({ "patcher" : { "fileversion" : 1, "rect" : [ 0.0, 0.0, 400.0, 300.0 ], "boxes" : [ )"
            R"({ "box" : { "kivclass" : "newobj", "id" : "a", "text" : "p a", "patching_rect" : [ 200.0, 10.0, 30.0, 22.0 ], "patcher" : )" +
            sub +
            R"( } }, )"
            R"({ "box" : { "kivclass" : "newobj", "id" : "b", "text" : "p b", "patching_rect" : [ 50.0, 10.0, 30.0, 22.0 ], "patcher" : )" +
            sub +
            R"( } }, )"
            R"({ "box" : { "kivclass" : "newobj", "id" : "c", "text" : "p c", "patching_rect" : [ 50.0, 5.0, 30.0, 22.0 ], "patcher" : )" +
            sub + R"( } } ] } })" + std::string(256, ' ');
        host = open_text(text);
        ASSERT_NE(host, nullptr);
        listener = static_cast<Listener *>(object_alloc(s_listener));
        listener->heard = 0;
        object_attach_byptr_register(&listener->ob, host, gensym("nobox"));
    }
    void TearDown() override
    {
        // Detaching needs both objects alive, so it comes before the listener is freed and before
        // the base fixture's teardown.
        object_detach_byptr(&listener->ob, host);
        object_free(listener);
        DocumentsTest::TearDown();
    }
    // Gives the patcher held by the box with this id, or null when the host has no such box.
    t_object *sub(const char *id)
    {
        t_object *box = jpatcher_getboxfromid(host, gensym(id));
        return box ? reinterpret_cast<t_jbox *>(box)->heldobject : nullptr;
    }
    // The tabs' patchers by box id ("root" for the host's own tab).
    std::vector<std::string> order()
    {
        std::vector<std::string> out;
        for (t_object *t : modeltest::members(jp(host)->tabs)) {
            t_object *p = reinterpret_cast<t_patchertabimpl *>(t)->patcher;
            // The comparison with host must come first: a top-level patcher stands in no box whose
            // id could be read.
            out.push_back(p == host ? "root" : reinterpret_cast<t_jbox *>(jp(p)->box)->id->name);
        }
        return out;
    }
    // The id must name an existing box, because the result of sub() is dereferenced here.
    t_patchertabimpl *tab_of(const char *id)
    {
        return reinterpret_cast<t_patchertabimpl *>(jp(sub(id))->tabimpl);
    }
    t_object *host = nullptr;
    Listener *listener = nullptr;
};

using V = std::vector<std::string>;

TEST_F(PatcherTabs, TabsRunByTheirBoxesWithTheRootFirstAndFollowAMovedBox)
{
    for (const char *id : {"a", "b", "c"})
        object_attr_setlong(sub(id), gensym("showontab"), 1);
    // The tabs were switched on as a, b, c, so this sequence shows insertion by position rather
    // than appending.
    EXPECT_EQ(order(), (V{"root", "c", "b", "a"}));
    sched_dequeue();
    EXPECT_GT(listener->heard, 0);
    EXPECT_EQ(object_attr_getdisabled(host, gensym("showontab")), 1) << "a host is no tab of another";
    // Moving a box to the far left brings its tab to the front.
    const long before = listener->heard;
    // The left edge decides before the top: a now has x 0 against 50 for b and c, so it leads
    // although its y of 40 is the largest.
    t_rect r{0, 40, 30, 22};
    jbox_set_patching_rect(jpatcher_getboxfromid(host, gensym("a")), &r);
    EXPECT_EQ(order(), (V{"root", "a", "c", "b"}));
    sched_dequeue();
    EXPECT_GT(listener->heard, before);
    // Names: the host's tab reads "<title> (root)".
    object_attr_setsym(host, gensym("title"), gensym("main"));
    EXPECT_STREQ(
        patchertabimpl_attrget_tabname(reinterpret_cast<t_patchertabimpl *>(jp(host)->tabimpl))->name,
        "main (root)");
    EXPECT_TRUE(jpatcher_matchtabname(tab_of("a"), jpatcher_get_name(sub("a"))) ||
                jpatcher_matchtabname(tab_of("a"), jpatcher_get_title(sub("a"))));
}

TEST_F(PatcherTabs, HidingATabAndShowingItAgainPutsItBackInItsPlace)
{
    for (const char *id : {"a", "b", "c"})
        object_attr_setlong(sub(id), gensym("showontab"), 1);
    object_attr_setlong(sub("b"), gensym("showontab"), 0);
    // Only b's tab goes; the remaining tabs keep their order. Shown again, b returns between c and
    // a, not at the end.
    EXPECT_EQ(order(), (V{"root", "c", "a"}));
    object_attr_setlong(sub("b"), gensym("showontab"), 1);
    EXPECT_EQ(order(), (V{"root", "c", "b", "a"}));
}

TEST_F(PatcherTabs, TheLastSubpatcherTabLeavingTakesTheRootTabAndTheListWithIt)
{
    object_attr_setlong(sub("a"), gensym("showontab"), 1);
    ASSERT_EQ(order(), (V{"root", "a"}));
    object_attr_setlong(sub("a"), gensym("showontab"), 0);
    // Both pointers become null rather than leaving an empty list, and the host's own showontab is
    // enabled again.
    EXPECT_EQ(jp(host)->tabs, nullptr);
    EXPECT_EQ(jp(host)->tabimpl, nullptr);
    EXPECT_EQ(object_attr_getdisabled(host, gensym("showontab")), 0);
}

TEST_F(PatcherTabs, TheRootTabFollowsShowRootPatcherOnTabOnlyWhileThereAreTabs)
{
    object_attr_setlong(host, gensym("showrootpatcherontab"), 0);
    EXPECT_EQ(jp(host)->tabs, nullptr) << "no tab list: only the value is stored";
    EXPECT_EQ(jp(host)->showrootpatcherontab, 0);
    object_attr_setlong(sub("b"), gensym("showontab"), 1);
    // The 0 stored before any list existed takes effect when b's tab creates the list, so no root
    // tab appears.
    EXPECT_EQ(order(), (V{"b"}));
    object_attr_setlong(host, gensym("showrootpatcherontab"), 1);
    EXPECT_EQ(order(), (V{"root", "b"}));
}

TEST_F(PatcherTabs, ARecordIsInOneHostAtATimeAndNeverWithAShowValueOfZero)
{
    t_patchertabimpl *t = patchertabimpl_new(sub("a"), 0);
    ASSERT_NE(t, nullptr);
    patchertabimpl_addtab(t, host);
    // With a show value of 0 the add is refused entirely: the record gets no host and no list is
    // created. The same call succeeds once the value is 1.
    EXPECT_EQ(t->host, nullptr);
    EXPECT_EQ(jp(host)->tabs, nullptr);
    patchertabimpl_setshowontab(t, 1);
    patchertabimpl_addtab(t, host);
    EXPECT_EQ(order(), (V{"root", "a"}));
    // Into another host: it leaves the first.
    t_object *other =
        open_text(R"({ "patcher" : { "fileversion" : 1, "rect" : [ 0.0, 0.0, 100.0, 100.0 ] } })" + std::string(256, ' '));
    ASSERT_NE(other, nullptr);
    patchertabimpl_addtab(t, other);
    // The record was the first host's only subpatcher tab, so moving it away also removes that
    // host's root tab and list.
    EXPECT_EQ(jp(host)->tabs, nullptr);
    EXPECT_EQ(t->host, other);
    // Freeing a record that is still listed takes it out of its host, which here ends the other
    // host's list as well.
    object_free(t);
    EXPECT_EQ(jp(other)->tabs, nullptr);
}

} // namespace

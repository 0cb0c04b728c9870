// Patcher services: the box listener list comes and goes with its
// listeners, a bulk update marks the boxes that move and brings their
// cords up to date at its end, class factories are made once per
// namespace, the latency attribute always reads 0, toolbar items move
// between the added and the removed list, and a patcher whose object the
// debugger holds may not close.
#include "tests/model/edits_fixture.h"
#include "model/undo/jpatcher_editops.h"
#include "model/patcher/jpatcher_names.h"
#include "model/patcher/jpatcher_script.h"

namespace
{
using namespace editstest;

class Services : public EditsFixture
{
  protected:
    void SetUp() override
    {
        EditsFixture::SetUp();
        jpatcher_script_init();
    }
};

TEST_F(Services, TheListenerListGoesWithItsLastListener)
{
    // Any objects: listeners are not owned.
    t_object *l1 = reinterpret_cast<t_object *>(dictionary_new());
    t_object *l2 = reinterpret_cast<t_object *>(dictionary_new());
    jpatcher_addboxlistener(p(), l1);
    jpatcher_addboxlistener(p(), l2);
    // The first listener creates the list and removing the last one sets the pointer back to null,
    // so code that uses the list has to test the pointer first.
    ASSERT_NE(m_patcher->boxlisteners, nullptr);
    EXPECT_EQ(linklist_getsize(m_patcher->boxlisteners), 2);
    jpatcher_removeboxlistener(p(), l1);
    EXPECT_EQ(linklist_getsize(m_patcher->boxlisteners), 1);
    jpatcher_removeboxlistener(p(), l2);
    EXPECT_EQ(m_patcher->boxlisteners, nullptr);
    jpatcher_addboxlistener(p(), l1);
    ASSERT_NE(m_patcher->boxlisteners, nullptr);
    EXPECT_EQ(linklist_getsize(m_patcher->boxlisteners), 1);
    // Removing one that is not listed changes nothing.
    jpatcher_removeboxlistener(p(), l2);
    EXPECT_EQ(linklist_getsize(m_patcher->boxlisteners), 1);
    // The listeners belong to the test, so the last one is taken off the list before it is freed;
    // otherwise the patcher would keep a dangling pointer.
    jpatcher_removeboxlistener(p(), l1);
    object_free(l1);
    object_free(l2);
}

TEST_F(Services, ABulkUpdateMarksMovedBoxesAndRestoresTheMark)
{
    paste(patcherjson(
        {boxjson("A", 0, 0), boxjson("B", 100, 100), boxjson("C", 200, 200), boxjson("D", 300, 0)},
        {linejson("A", 0, "B", 0), linejson("B", 0, "C", 0)}));
    drain();
    // The update uses the patcher's temporary mark to tell moved boxes from the rest, and has to
    // put this value back when it finishes.
    const t_atom_long mark = m_patcher->tempmark;
    jpatcher_beginbulkupdate(p());
    EXPECT_TRUE(m_patcher->bulkupdate);
    for (const char *id : {"A", "B", "C"}) {
        t_rect r{};
        jbox_get_patching_rect(box(id), &r);
        r.x += 10;
        jbox_set_patching_rect(box(id), &r);
    }
    // The flush has to come before the marks are read, and the marks have to be read before the
    // update finishes, because finishing restores the old mark.
    jpatcher_flushnotifications(p());
    for (const char *id : {"A", "B", "C"})
        EXPECT_TRUE(jpatcher_box_checktemp(p(), box(id))) << id;
    // D was not moved, so it must not carry the mark.
    EXPECT_FALSE(jpatcher_box_checktemp(p(), box("D")));
    jpatcher_finishbulkupdate(p());
    EXPECT_FALSE(m_patcher->bulkupdate);
    EXPECT_EQ(m_patcher->tempmark, mark);
    // The cords start where their boxes are now.
    auto *c = reinterpret_cast<t_jpatchline *>(linklist_getindex(m_patcher->lines, 0));
    double x = 0, y = 0;
    ASSERT_EQ(jpatchline_getstartpoint(c, &x, &y), 0);
    t_rect r{};
    // The box is taken from the cord itself, so it does not matter which of the two cords stands
    // first in the list.
    jbox_get_patching_rect(c->box1, &r);
    EXPECT_GE(x, r.x);
    EXPECT_LE(x, r.x + r.width);
}

TEST_F(Services, AFactoryIsMadeOncePerNamespace)
{
    // With no patcher, or one in the default namespace, the answer is the shared factory bound to
    // the symbol "#N".
    EXPECT_EQ(jpatcher_getclassfactory(nullptr), gensym("#N")->thing);
    EXPECT_EQ(jpatcher_getclassfactory(p()), gensym("#N")->thing);
    m_patcher->classnamespace = sym("dsp.vek");
    t_object *f = jpatcher_getclassfactory(p());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(object_classname(f), sym("jpatcher_classfactory"));
    // The second call must return the same pointer: the factory is kept for the namespace and not
    // made anew.
    EXPECT_EQ(jpatcher_getclassfactory(p()), f);
    m_patcher->classnamespace = sym("box");
}

TEST_F(Services, LatencyReadsZeroWhateverIsSet)
{
    t_atom a;
    atom_setlong(&a, 10);
    // Setting 10 reports success, yet the value is not kept. The getter allocates the atom it
    // returns, since it is given a zero count and a null pointer, so the test frees it.
    EXPECT_EQ(jpatcher_latency_set(p(), nullptr, 1, &a), 0);
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(jpatcher_latency_get(p(), nullptr, &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getlong(av), 0);
    sysmem_freeptr(av);
}

// A null list gives an empty vector, so a list that was never made compares equal to an empty one.
std::vector<std::string> names(t_linklist *l)
{
    std::vector<std::string> out;
    for (long i = 0; l && i < long(linklist_getsize(l)); i++)
        out.push_back(static_cast<t_symbol *>(linklist_getindex(l, i))->name);
    return out;
}

TEST_F(Services, ToolbarItemsStandInOneListAtMost)
{
    using V = std::vector<std::string>;
    // Each step works on the lists the step before left, so the order matters. Excluding "lock"
    // twice keeps one entry, and the last step only takes "audiomute" out of the added list
    // without entering it in the removed one.
    const struct {
        const char *message, *item;
        V added, removed;
    } steps[] = {
        {"excludetoolbaritem", "lock", {}, {"lock"}},
        {"excludetoolbaritem", "grid", {}, {"lock", "grid"}},
        {"excludetoolbaritem", "lock", {}, {"lock", "grid"}},
        // Adding a removed item only takes it out of the removed list.
        {"includetoolbaritem", "lock", {}, {"grid"}},
        {"includetoolbaritem", "audiomute", {"audiomute"}, {"grid"}},
        {"excludetoolbaritem", "audiomute", {}, {"grid"}},
    };
    for (const auto &st : steps) {
        object_method(p(), sym(st.message), sym(st.item));
        EXPECT_EQ(names(m_patcher->toolbarinclusions), st.added) << st.message << " " << st.item;
        EXPECT_EQ(names(m_patcher->toolbarexclusions), st.removed) << st.message << " " << st.item;
    }
}

// This stands outside the test because the lambda below becomes a plain function pointer and so
// cannot capture a local.
t_object *s_held_by_debugger = nullptr;

TEST_F(Services, APatcherWhoseObjectTheDebuggerHoldsMayNotClose)
{
    paste(patcherjson({boxjson("A", 0, 0), boxjson("B", 100, 100)}, {}));
    drain();
    EXPECT_EQ(jpatcher_forbidclose(p()), 0) << "no debugger";
    // The table is static because only its address is handed over, and it must stay valid while it
    // is installed.
    static const t_editops_services k_debugger = {
        nullptr, nullptr, nullptr,
        nullptr, nullptr, [](t_object *o) -> long { return o == s_held_by_debugger; }};
    editops_services_set(&k_debugger);
    EXPECT_EQ(jpatcher_forbidclose(p()), 0) << "the debugger holds nothing of it";
    // The debugger holds the object inside the box, not the box, so the check has to look into the
    // boxes of the patcher.
    s_held_by_debugger = jbox_get_object(box("B"));
    // Clears the console, so that the text searched for below can only come from the next call.
    console_rows();
    EXPECT_NE(jpatcher_forbidclose(p()), 0);
    bool told = false;
    for (const ConsoleRow &r : console_rows())
        told = told || r.text.find("patcher cannot be closed because objects are in use by debugger") !=
                           std::string::npos;
    EXPECT_TRUE(told);
    // The table is global state; it is removed so that later tests run without a debugger.
    editops_services_set(nullptr);
    s_held_by_debugger = nullptr;
}

} // namespace

// Patcher services: the box listener list comes and goes with its
// listeners, a bulk update marks the boxes that move and brings their
// cords up to date at its end, class factories are made once per
// namespace, and the latency attribute always reads 0.
#include "edits_fixture.h"
#include "patcher/model/jpatcher_script.h"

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
    const t_atom_long mark = m_patcher->tempmark;
    jpatcher_beginbulkupdate(p());
    EXPECT_TRUE(m_patcher->bulkupdate);
    for (const char *id : {"A", "B", "C"}) {
        t_rect r{};
        jbox_get_patching_rect(box(id), &r);
        r.x += 10;
        jbox_set_patching_rect(box(id), &r);
    }
    jpatcher_flushnotifications(p());
    for (const char *id : {"A", "B", "C"})
        EXPECT_TRUE(jpatcher_box_checktemp(p(), box(id))) << id;
    EXPECT_FALSE(jpatcher_box_checktemp(p(), box("D")));
    jpatcher_finishbulkupdate(p());
    EXPECT_FALSE(m_patcher->bulkupdate);
    EXPECT_EQ(m_patcher->tempmark, mark);
    // The cords start where their boxes are now.
    auto *c = reinterpret_cast<t_jpatchline *>(linklist_getindex(m_patcher->lines, 0));
    double x = 0, y = 0;
    ASSERT_EQ(jpatchline_getstartpoint(c, &x, &y), 0);
    t_rect r{};
    jbox_get_patching_rect(c->box1, &r);
    EXPECT_GE(x, r.x);
    EXPECT_LE(x, r.x + r.width);
}

TEST_F(Services, AFactoryIsMadeOncePerNamespace)
{
    EXPECT_EQ(jpatcher_getclassfactory(nullptr), gensym("#N")->thing);
    EXPECT_EQ(jpatcher_getclassfactory(p()), gensym("#N")->thing);
    m_patcher->classnamespace = sym("dsp.vek");
    t_object *f = jpatcher_getclassfactory(p());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(object_classname(f), sym("jpatcher_classfactory"));
    EXPECT_EQ(jpatcher_getclassfactory(p()), f);
    m_patcher->classnamespace = sym("box");
}

TEST_F(Services, LatencyReadsZeroWhateverIsSet)
{
    t_atom a;
    atom_setlong(&a, 10);
    EXPECT_EQ(jpatcher_latency_set(p(), nullptr, 1, &a), 0);
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(jpatcher_latency_get(p(), nullptr, &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getlong(av), 0);
    sysmem_freeptr(av);
}

} // namespace

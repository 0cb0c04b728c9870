#include "tests/model/model_test_support.h"

#include "kiv_fontinfo.h"
#include "kiv_jpatcher_api.h"

#include <gtest/gtest.h>

namespace
{

using namespace modeltest;

// A patcher view as far as tinting asks: its mode, its lock, its selection,
// and the tinges it was asked for.
struct TingeView {
    t_object ob;
    t_atom_long presentation;
    t_atom_long locked;
    t_object *selected;
    bool bare;     // "selectedboxes" without a leading count, as the patcher view answers
    long tinged;   // boxes of the last "tinge"
    long faded;    // "fadetinge" calls
};

// Both forms of the answer share one new two-atom block, and the count says how many atoms are
// valid: 0 with no selection, 1 for the bare object, 2 for a leading count followed by the object.
void tv_getselected(TingeView *x, t_object *, long *ac, t_atom **av)
{
    *ac = x->selected ? (x->bare ? 1 : 2) : 0;
    *av = static_cast<t_atom *>(sysmem_newptr(sizeof(t_atom) * 2));
    if (x->bare) {
        atom_setobj(*av, x->selected);
        return;
    }
    atom_setlong(*av, x->selected ? 1 : 0);
    atom_setobj(*av + 1, x->selected);
}
void *tv_tinge(TingeView *x, long n, t_atom *, long)
{
    // Overwritten, not summed, so a test sees the size of the latest request only.
    x->tinged = n;
    return x;
}
void tv_fadetinge(TingeView *x, void *)
{
    x->faded++;
}

t_kivclass *view_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("tingeview", nullptr, nullptr, sizeof(TingeView), nullptr, 0, 0);
        class_addattr(k, attr_offset_new("presentation", gensym("long"), 0, nullptr, nullptr,
                                         offsetof(TingeView, presentation)));
        class_addattr(k, attr_offset_new("locked", gensym("long"), 0, nullptr, nullptr, offsetof(TingeView, locked)));
        // This attribute has a getter of its own, so a read builds the atoms in tv_getselected
        // instead of copying the field at the offset.
        class_addattr(k, attr_offset_new("selectedboxes", gensym("object"), 0, as_method(tv_getselected), nullptr,
                                         offsetof(TingeView, selected)));
        class_addmethod(k, as_method(tv_tinge), "tinge", A_CANT, 0);
        class_addmethod(k, as_method(tv_fadetinge), "fadetinge", A_CANT, 0);
        return k;
    }();
    return c;
}

TingeView *new_view(long presentation, long locked)
{
    auto *v = static_cast<TingeView *>(object_alloc(view_class()));
    v->presentation = presentation;
    v->locked = locked;
    v->selected = nullptr;
    v->bare = false;
    v->tinged = v->faded = 0;
    return v;
}

class SmallServices : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        start_model();
        patcher = new_patcher();
    }
    void TearDown() override { free_patcher(patcher); }
    t_jpatcher *patcher = nullptr;
};

TEST_F(SmallServices, SelectingTingesOnlyTheUnlockedViewsOfTheOtherMode)
{
    // Tinting starts from a view in mode 0. Of the others, "shown" alone is both in mode 1 and
    // unlocked; "lockedshown" fails on its lock and "same" on its mode.
    TingeView *editing = new_view(0, 0), *shown = new_view(1, 0), *lockedshown = new_view(1, 1),
              *same = new_view(0, 0);
    for (TingeView *v : {editing, shown, lockedshown, same})
        linklist_append(patcher->views, v);
    EXPECT_EQ(jpatcher_checktinge(&patcher->ob, &editing->ob, 4, 0, 1), nullptr) << "nothing selected";
    editing->selected = &same->ob;
    t_linklist *tinges = jpatcher_checktinge(&patcher->ob, &editing->ob, 4, 0, 1);
    ASSERT_NE(tinges, nullptr);
    EXPECT_EQ(shown->tinged, 1);
    EXPECT_EQ(lockedshown->tinged, 0);
    EXPECT_EQ(same->tinged, 0);
    jpatcher_fadetinges(tinges);
    EXPECT_EQ(shown->faded, 1);
    EXPECT_EQ(jpatcher_checktinge(&patcher->ob, &editing->ob, 4, 0, 0), nullptr) << "no list without fade";
    // A selection given without its count tinges its one box as well.
    editing->bare = true;
    // Without this reset the 1 left by the earlier calls would satisfy the check below even if the
    // bare selection were ignored.
    shown->tinged = 0;
    jpatcher_checktinge(&patcher->ob, &editing->ob, 4, 0, 0);
    EXPECT_EQ(shown->tinged, 1);
    // The patcher's view list lets go of the views before they go.
    for (TingeView *v : {editing, shown, lockedshown, same}) {
        linklist_chuckobject(patcher->views, v);
        object_free(v);
    }
}

TEST_F(SmallServices, LegacyBoxFonts)
{
    t_jpatcher_legacyfont *f = patcher->legacyfont;
    ASSERT_NE(f, nullptr);
    fontinfo_add(nullptr, 77, gensym("Courier"));
    double size = 0;
    t_symbol *name = nullptr;
    // With -1 in the record the caller's number 77 decides, and it is also the result.
    f->number = -1;
    EXPECT_EQ(jpatcher_getboxfont(&patcher->ob, 77, &size, &name), 77);
    EXPECT_EQ(name, gensym("Courier"));
    // With -100 the name still comes from number 77, but the result is 0 and the size comes from
    // the record: 9.7 is cut to 9 before the size lookup.
    f->number = -100;
    f->name = gensym("Monaco");
    f->size = 9.7;
    EXPECT_EQ(jpatcher_getboxfont(&patcher->ob, 77, &size, &name), 0);
    EXPECT_EQ(name, gensym("Courier"));
    EXPECT_DOUBLE_EQ(size, fontinfo_getsize(9));
    f->number = 3;
    jpatcher_getboxfont(&patcher->ob, 77, nullptr, &name);
    EXPECT_EQ(name, gensym("Monaco")) << "a record's own number keeps its name";
}

// "window setfont": a mapped name is kept by its mapping with -200, a name
// with a number of its own takes it, any other -100; "Sans Serif" is the
// patcher's font.
TEST_F(SmallServices, WindowSetfontNumbersTheFontByTheFontTables)
{
    fontinfo_add(nullptr, 21, gensym("Numbered Sans"));
    fontmap_add(nullptr, gensym("Old Face"), gensym("New Face"));
    // This name is in neither font table, which is why the "Sans Serif" row ends with -100.
    patcher->fontname = gensym("Patcher Font");
    const struct {
        const char *given, *name;
        long number;
    } cases[] = {
        {"Old Face", "New Face", -200},
        {"Numbered Sans", "Numbered Sans", 21},
        {"Unknown Face", "Unknown Face", -100},
        {"Sans Serif", "Patcher Font", -100},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.given);
        t_atom a[3];
        atom_setsym(a, gensym("setfont"));
        atom_setsym(a + 1, gensym(k.given));
        atom_setlong(a + 2, 12);
        object_method_typed(&patcher->ob, gensym("window"), 3, a, nullptr);
        ASSERT_TRUE(patcher->legacyfont);
        EXPECT_EQ(patcher->legacyfont->name, gensym(k.name));
        EXPECT_EQ(patcher->legacyfont->number, k.number);
        EXPECT_DOUBLE_EQ(patcher->legacyfont->size, 12);
    }
}

TEST_F(SmallServices, TheSnapshotListIsFoundAndFreed)
{
    EXPECT_EQ(jpatcher_get_snapshotlist(&patcher->ob), nullptr);
    t_object *list = reinterpret_cast<t_object *>(linklist_new());
    // The key must match the one the getter looks up letter for letter, or the list would not be
    // found.
    object_obex_store(&patcher->ob, gensym("jpatcher_snaphotlist"), list);
    EXPECT_EQ(jpatcher_get_snapshotlist(&patcher->ob), list);
    // Freeing must also remove the stored entry; otherwise the getter would return a dangling
    // pointer.
    jpatcher_free_snapshotlist(&patcher->ob);
    EXPECT_EQ(jpatcher_get_snapshotlist(&patcher->ob), nullptr);
}

} // namespace

// Monikers: boxes, the objects they hold, cords and patchers named by ids,
// resolved again after the box was deleted and made anew, compared by what
// they name.
#include "tests/model/objbox_fixture.h"

namespace
{

using objbox::held;

class Monikers : public objbox::PatcherFixture
{
  protected:
    // A key the lookup does not fill in gives null, since s starts as null, so the caller's
    // comparison with the expected symbol fails instead of reading an unset pointer.
    t_symbol *sym_of(t_dictionary *m, const char *key)
    {
        t_symbol *s = nullptr;
        dictionary_getsym(m, gensym(key), &s);
        return s;
    }
};

TEST_F(Monikers, ABoxMonikerResolvesToTheBoxMadeAgainWithItsId)
{
    ASSERT_NE(patcher_, nullptr);
    t_object *box = newobj("+ 1", "@id obj-40");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(jbox_get_id(box), gensym("obj-40"));
    // The moniker is a dictionary the test owns and frees at the end. It has to outlive the box,
    // because this one dictionary is resolved with the box alive, gone and made again.
    t_dictionary *m = jpatcher_monikerforobject(patcher_, box);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(sym_of(m, "type"), gensym("jbox"));
    EXPECT_EQ(sym_of(m, "id"), gensym("obj-40"));
    // Only the moniker of a held object carries isfirstin, so its absence is what tells the box
    // from its content.
    EXPECT_FALSE(dictionary_hasentry(m, gensym("isfirstin")));
    EXPECT_EQ(m->locking, 0);
    EXPECT_EQ(jpatcher_objectformoniker(patcher_, reinterpret_cast<t_object *>(m)), box);

    forget(box);
    object_free(box);
    // A moniker holds an id and no pointer, so a freed box gives null here. This step also carries
    // the proof for the next one: the new box may get the old one's address, so comparing pointers
    // alone would not show that a fresh lookup took place.
    EXPECT_EQ(jpatcher_objectformoniker(patcher_, reinterpret_cast<t_object *>(m)), nullptr);
    t_object *again = newobj("+ 1", "@id obj-40");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(jpatcher_objectformoniker(patcher_, reinterpret_cast<t_object *>(m)), again);
    object_free(m);
}

TEST_F(Monikers, TheHeldObjectIsNamedThroughItsBox)
{
    t_object *box = newobj("print", "@id obj-41");
    ASSERT_NE(box, nullptr);
    // The held object is given no id of its own. Its moniker has the box's id, obj-41, plus
    // isfirstin 1, and resolving it gives the object inside, where the same id without that entry
    // would give the box.
    t_dictionary *m = jpatcher_monikerforobject(patcher_, held(box));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(sym_of(m, "id"), gensym("obj-41"));
    t_atom_long firstin = 0;
    dictionary_getlong(m, gensym("isfirstin"), &firstin);
    EXPECT_EQ(firstin, 1);
    EXPECT_EQ(jpatcher_objectformoniker(patcher_, reinterpret_cast<t_object *>(m)), held(box));
    t_atom a;
    atom_setobj(&a, m);
    EXPECT_EQ(jpatcher_boxfromatom(patcher_, &a), held(box));
    object_free(m);
}

TEST_F(Monikers, WhatCannotBeNamedGetsNoMoniker)
{
    // A bare dictionary is no box, cord or patcher and sits in no box, so there is nothing to name
    // it by. A null patcher and a null object are answered with null in the same way.
    t_dictionary *loose = dictionary_new();
    EXPECT_EQ(jpatcher_monikerforobject(patcher_, reinterpret_cast<t_object *>(loose)), nullptr);
    EXPECT_EQ(jpatcher_monikerforobject(nullptr, reinterpret_cast<t_object *>(loose)), nullptr);
    EXPECT_EQ(jpatcher_monikerforobject(patcher_, nullptr), nullptr);
    // A plain object where a moniker is expected is that object.
    t_atomarray *plain = atomarray_new(0, nullptr);
    EXPECT_EQ(jpatcher_objectformoniker(patcher_, reinterpret_cast<t_object *>(plain)),
              reinterpret_cast<t_object *>(plain));
    object_free(plain);
    object_free(loose);
    t_atom a;
    // An atom holding a number names no box.
    atom_setlong(&a, 3);
    EXPECT_EQ(jpatcher_boxfromatom(patcher_, &a), nullptr);
    // Unknown types and missing keys resolve to nothing.
    for (const char *text :
         {"@type jfoo @id obj-1", "@type jbox", "@type jpatchline @box1 obj-1", "@id obj-1"}) {
        // Each text lacks one thing the lookup needs: in turn a known type, the id, the cord's
        // second end and the type itself. Resolving does not take the dictionary over, so each one
        // is freed here.
        t_dictionary *m = dictionary_fromtext(text);
        EXPECT_EQ(jpatcher_objectformoniker(patcher_, reinterpret_cast<t_object *>(m)), nullptr) << text;
        object_free(m);
    }
}

TEST_F(Monikers, PatchersAreNamedByTheirIds)
{
    ASSERT_NE(patcher_, nullptr);
    t_dictionary *m = jpatcher_monikerforobject(patcher_, patcher_);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(sym_of(m, "type"), gensym("jpatcher"));
    EXPECT_EQ(jpatcher_objectformoniker(patcher_, reinterpret_cast<t_object *>(m)), patcher_);
    object_free(m);
}

TEST_F(Monikers, ComparingMonikersAndBoxAtoms)
{
    struct Case {
        const char *a;
        const char *b;
        long same;
    };
    // Two monikers are the same when type and ids agree, and for cords the outlet and inlet
    // numbers too: inlet 1 against 2 gives 0. A missing id equals nothing, not even another
    // missing id. The last row shows that equal patcher monikers still compare as 0.
    const Case cases[] = {
        {"@type jbox @id obj-1", "@type jbox @id obj-1", 1},
        {"@type jbox @id obj-1", "@type jbox @id obj-2", 0},
        {"@type jbox @id obj-1", "@type jpatcher @id obj-1", 0},
        {"@type jbox", "@type jbox", 0},
        {"@type jpatchline @box1 obj-1 @outletnum 0 @box2 obj-2 @inletnum 1",
         "@type jpatchline @box1 obj-1 @outletnum 0 @box2 obj-2 @inletnum 1", 1},
        {"@type jpatchline @box1 obj-1 @outletnum 0 @box2 obj-2 @inletnum 1",
         "@type jpatchline @box1 obj-1 @outletnum 0 @box2 obj-2 @inletnum 2", 0},
        {"@type jpatcher @id pat-1", "@type jpatcher @id pat-1", 0},
    };
    for (const Case &c : cases) {
        t_dictionary *a = dictionary_fromtext(c.a), *b = dictionary_fromtext(c.b);
        // No patcher is needed, because the comparison reads the two dictionaries and looks up no
        // boxes.
        EXPECT_EQ(jpatcher_comparemonikers(nullptr, reinterpret_cast<t_object *>(a),
                                           reinterpret_cast<t_object *>(b)),
                  c.same)
            << c.a << " / " << c.b;
        object_free(a);
        object_free(b);
    }
    t_dictionary *a = dictionary_fromtext("@type jbox @id obj-1");
    t_dictionary *b = dictionary_fromtext("@id obj-1");
    EXPECT_EQ(
        jpatcher_comparemonikers(nullptr, reinterpret_cast<t_object *>(a), reinterpret_cast<t_object *>(a)),
        1);
    EXPECT_EQ(jpatcher_comparemonikers(nullptr, reinterpret_cast<t_object *>(a), nullptr), 0);
    t_atom x, y;
    atom_setobj(&x, a);
    atom_setobj(&y, b);
    // Box atoms compare the ids alone.
    EXPECT_EQ(jpatcher_compareboxatoms(nullptr, &x, &y), 1);
    // One atom now holds a symbol and the other still a moniker. The same id in two different
    // forms counts as different; the answer is 1 again once both are symbols.
    atom_setsym(&x, gensym("obj-1"));
    EXPECT_EQ(jpatcher_compareboxatoms(nullptr, &x, &y), 0);
    atom_setsym(&y, gensym("obj-1"));
    EXPECT_EQ(jpatcher_compareboxatoms(nullptr, &x, &y), 1);
    object_free(a);
    object_free(b);
}

TEST_F(Monikers, ACordMonikerNamesItsEndsAndResolvesToTheCord)
{
    t_object *a = newobj("+ 1", "@id obj-50");
    t_object *b = newobj("+ 2", "@id obj-51");
    ASSERT_TRUE(a && b);
    // A cord is made from the patcher, the first box and its outlet, then the second box and its
    // inlet: here outlet 0 of obj-50 to inlet 1 of obj-51.
    t_atom av[5];
    atom_setobj(av, patcher_);
    atom_setobj(av + 1, a);
    atom_setlong(av + 2, 0);
    atom_setobj(av + 3, b);
    atom_setlong(av + 4, 1);
    auto *cord = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("jpatchline"), 5, av));
    if (!cord)
        GTEST_SKIP() << "cords cannot be made here";
    t_dictionary *m = jpatcher_monikerforobject(patcher_, cord);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(sym_of(m, "type"), gensym("jpatchline"));
    EXPECT_EQ(sym_of(m, "box1"), gensym("obj-50"));
    EXPECT_EQ(sym_of(m, "box2"), gensym("obj-51"));
    // Starts at -1, which is no inlet, so a missing entry cannot pass for a real number.
    t_atom_long inlet = -1;
    dictionary_getlong(m, gensym("inletnum"), &inlet);
    EXPECT_EQ(inlet, 1);
    EXPECT_EQ(jpatcher_objectformoniker(patcher_, reinterpret_cast<t_object *>(m)), cord);
    // Both boxes stay and only the cord goes. The moniker's two ends can still be found, yet it
    // must resolve to null, so finding the ends alone is not enough.
    object_free(cord);
    EXPECT_EQ(jpatcher_objectformoniker(patcher_, reinterpret_cast<t_object *>(m)), nullptr);
    object_free(m);
}

} // namespace

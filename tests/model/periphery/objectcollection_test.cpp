// Object collections: the "recent" list keeps 20 texts, moves a known text
// first, saves once per change into the simple preferences and comes back
// in the same order.
#include "kernel/files/files_test_support.h"

#include "kiv.h"
#include "kiv_atomarray.h"
#include "kiv_smallstores.h"
#include "model/periphery/objectcollection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

const int s_home = (kivtest::scratch(), 0);

t_symbol *sym(const char *s)
{
    return gensym(s);
}

std::vector<std::string> recent()
{
    t_atomarray *a = objectcollection_getlist(objectcollection_lookup(sym("box"), sym("newobj")), sym("recent"));
    std::vector<std::string> out;
    long ac = 0;
    t_atom *av = nullptr;
    if (a && atomarray_getatoms(a, &ac, &av) == 0)
        for (long i = 0; i < ac; i++)
            out.push_back(atom_getsym(av + i)->name);
    return out;
}

void type(const std::string &text)
{
    objectcollection_addtext(sym("box"), sym("newobj"), sym("recent"), sym(text.c_str()));
}

TEST(ObjectCollection, RecentKeepsTwentyTextsMostRecentFirstAndComesBack)
{
    objectcollection_initclass();
    for (int i = 0; i < 20; i++)
        type("t" + std::to_string(i));
    std::vector<std::string> r = recent();
    ASSERT_EQ(r.size(), 20u);
    EXPECT_EQ(r.front(), "t19");
    // A text fifth in the full list moves first; none is dropped.
    type("t15");
    r = recent();
    ASSERT_EQ(r.size(), 20u);
    EXPECT_EQ(r.front(), "t15");
    EXPECT_EQ(r.back(), "t0");
    // A new text drops the oldest.
    type("fresh");
    r = recent();
    ASSERT_EQ(r.size(), 20u);
    EXPECT_EQ(r.front(), "fresh");
    EXPECT_EQ(r.back(), "t1");
    // The same text again changes nothing; the empty text neither.
    sched_dequeue();
    dictionary_deleteentry(simpleprefs_dictionary(), sym("objectcollection"));
    type("fresh");
    type("");
    sched_dequeue();
    EXPECT_FALSE(dictionary_hasentry(simpleprefs_dictionary(), sym("objectcollection")));
    EXPECT_EQ(objectcollection_getindex(nullptr, sym("")), -1);
    // A change saves; after a restart the list comes back in order.
    type("t2");
    sched_dequeue();
    EXPECT_TRUE(dictionary_hasentry(simpleprefs_dictionary(), sym("objectcollection")));
    const std::vector<std::string> before = recent();
    objectcollection_reset();
    objectcollection_initclass();
    EXPECT_EQ(recent(), before);
    t_symbol *ns = nullptr, *cls = nullptr;
    ASSERT_EQ(objectcollection_parsekey("box|newobj", &ns, &cls), 0);
    EXPECT_EQ(ns, sym("box"));
    EXPECT_EQ(cls, sym("newobj"));
    // The collections restored above live until the program ends; the test
    // frees them itself.
    objectcollection_reset();
}

TEST(ObjectCollection, ACollectionThatLivesToTheEndOfTheProgramIsStillHeldThere)
{
    // The program never frees its collections. Left here, this one must
    // still be reachable when the process ends: the sanitizer build's leak
    // check fails the suite when the table that holds it is destroyed first.
    objectcollection_initclass();
    type("kept to the end");
    sched_dequeue(); // saved: its pending save no longer holds it either
    EXPECT_EQ(recent().front(), "kept to the end");
}

} // namespace

// The host's remote objects: gathered from the owner patcher's table,
// ordered by the index they last had (never-indexed ones last), told their
// new indexes, and forgotten when they go.

#include "params_test_support.h"

#include <vector>

using namespace paramtest;

namespace
{

// Stands in for a host's remote: the hub reads lastindex as an attribute to sort by and reports
// the new position through the "index" message, which lands in told. The fixture puts remotes into
// a table hung on the patcher, and asking for the count is enough to have them gathered and told.
// ob must stay first, since the table stores its address as the object.
struct Remote {
    t_object ob;
    t_atom_long lastindex;
    t_atom_long told;
};

t_kivclass *remote_class()
{
    // The static initialiser registers the class once per process, however many remotes and tests
    // ask for it.
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("tarn.remote~", nullptr, nullptr, sizeof(Remote), nullptr, 0);
        class_addattr(k, attr_offset_new("lastindex", gensym("long"), 0, nullptr, nullptr,
                                         long(offsetof(Remote, lastindex))));
        auto index = [](Remote *r, t_atom_long i) { r->told = i; };
        class_addmethod(k, fn(+index), "index", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class Remotes : public ParamFixture
{
  protected:
    Remote *remote(t_atom_long last)
    {
        auto *r = static_cast<Remote *>(object_alloc(remote_class()));
        r->lastindex = last;
        // -99 is no possible index, so a remote the hub never told would stand out.
        r->told = -99;
        // The table is made with the first remote, so a test that makes none runs with a patcher
        // that has no table at all.
        if (!table_) {
            table_ = hashtab_new(0);
            hashtab_flags(table_, 2);
            object_obex_storeflags(patcher_, gensym("_remote_hash"), reinterpret_cast<t_object *>(table_), 2);
        }
        // A unique key per remote keeps one from replacing another.
        hashtab_store(table_, symbol_unique(), &r->ob);
        made_.push_back(r);
        return r;
    }
    void TearDown() override
    {
        // The patcher lets go of the table before it is freed, so the base teardown can't meet a
        // dangling pointer. The remotes are freed last, after the fixture that used them is down.
        object_obex_chuck(patcher_, gensym("_remote_hash"));
        if (table_)
            object_free(table_);
        ParamFixture::TearDown();
        for (Remote *r : made_)
            object_free(r);
    }
    t_hashtab *table_ = nullptr;
    std::vector<Remote *> made_;
};

TEST_F(Remotes, OrderedByLastIndexNeverIndexedLast)
{
    numeric("level");
    // Made out of order on purpose. The new indexes leave no gaps: last index 0 gets 0, 2 gets 1,
    // and -1, meaning never indexed, gets 2.
    Remote *two = remote(2), *zero = remote(0), *none = remote(-1);
    long n = -1;
    object_method(hub(), gensym("getremotecount"), &n);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(zero->told, 0);
    EXPECT_EQ(two->told, 1);
    EXPECT_EQ(none->told, 2);
}

TEST_F(Remotes, WithoutTheHostThereAreNone)
{
    numeric("level");
    // Starting at -1 shows that the hub really writes the zero.
    long n = -1;
    object_method(hub(), gensym("getremotecount"), &n);
    EXPECT_EQ(n, 0);
    t_dictionary *d = dictionary_new();
    EXPECT_EQ(object_method(hub(), gensym("saveremotestodictionary"), d), nullptr);
    EXPECT_EQ(dictionary_getentrycount(d), 0);
    object_free(d);
}

} // namespace

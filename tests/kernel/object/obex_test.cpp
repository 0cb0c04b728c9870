/*
 * Checks where an object's extension table is kept, what may be stored in it and who frees it. The
 * class decides the place through its offset and tiny mark: a slot in the instance, a container in
 * the inlet list, or no table at all. Further tests cover the keys kept in the side record, purge
 * flags, own attributes, the cached notify method, per-object methods and sticky tables. Where
 * console output matters, console_texts is called once beforehand to take away older messages and
 * again afterwards to read the new ones.
 */
#include "kiv.h"

#include "tests/support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace
{

t_symbol *nobox()
{
    return gensym("nobox");
}

// Used as the instance size for all three kinds of table. The slot has a use only when the class
// is given its offset.
struct t_slotted {
    t_object ob;
    void *obex;
    t_atom_long n;
};

// A positive offset puts the table in the instance, 0 makes it on first need, and a negative one
// rules it out. With tiny set, 0 rules it out as well. Both settings are made before the class is
// registered.
t_kivclass *make(const char *name, long offset, bool tiny = false)
{
    t_kivclass *c = class_new(name, nullptr, nullptr, sizeof(t_slotted), nullptr, 0);
    class_obexoffset_set(c, offset);
    c->tiny = tiny ? 1 : 0;
    class_register(nobox(), c);
    return c;
}

t_kivclass *lazy_class()
{
    static t_kivclass *c = make("obex_test_lazy", 0);
    return c;
}
t_kivclass *slotted_class()
{
    static t_kivclass *c = make("obex_test_slotted", offsetof(t_slotted, obex));
    return c;
}

// Counts how often a stored value was freed, to show that the table owns what it holds.
int s_value_frees = 0;
void value_free(t_object *)
{
    ++s_value_frees;
}

TEST(Obex, WhereTheTableLives)
{
    // A positive offset: made at allocation, kept in the instance.
    auto *s = static_cast<t_slotted *>(object_alloc(slotted_class()));
    ASSERT_NE(s->obex, nullptr);
    EXPECT_EQ(object_obex_get(s), s->obex);
    t_obex_side *side = object_obex_side(s);
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(side->refcount, 1);
    // This mark means that nobody has looked for a notify method yet. A null pointer means the
    // search was made and found none.
    EXPECT_EQ(side->notifyfn, OBEX_NOTIFYFN_UNSET);
    object_free(s);

    // A tiny class with an offset has a table too, freed with the object.
    t_kivclass *vc =
        class_new("obex_test_value", nullptr, as_method(value_free), sizeof(t_object), nullptr, 0);
    class_register(nobox(), vc);
    auto *t = static_cast<t_slotted *>(
        object_alloc(make("obex_test_tiny_slotted", offsetof(t_slotted, obex), true)));
    ASSERT_NE(t->obex, nullptr);
    object_obex_store(t, gensym("v"), static_cast<t_object *>(object_alloc(vc)));
    object_free(t);
    EXPECT_EQ(s_value_frees, 1);

    // A negative offset or a tiny class without one: no table ever.
    for (t_kivclass *c : {make("obex_test_none", -1), make("obex_test_tiny", 0, true)}) {
        auto *x = object_alloc(c);
        EXPECT_EQ(object_obex_store(x, gensym("k"), nullptr), -1);
        EXPECT_EQ(object_obex_get(x), nullptr);
        // Starts as a non-null dummy that is never followed, so the check below shows that a
        // failed lookup writes null.
        t_object *v = reinterpret_cast<t_object *>(1);
        EXPECT_EQ(object_obex_lookup(x, gensym("k"), &v), -1);
        EXPECT_EQ(v, nullptr);
        object_free(x);
    }
}

TEST(Obex, LazyTableIsHeldByAContainerInTheInletList)
{
    auto *x = static_cast<t_object *>(object_alloc(lazy_class()));
    EXPECT_EQ(object_obex_get(x), nullptr);
    EXPECT_EQ(x->inlets, nullptr);
    // The first store makes the table and with it the container, which goes into the inlet list
    // that was empty until now.
    ASSERT_EQ(object_obex_storelong(x, gensym("n"), 9), 0);
    ASSERT_NE(x->inlets, nullptr);
    // The container has the layout of an inlet, which is why its owner and its table can be read
    // through that type.
    auto *holder = static_cast<t_inlet *>(x->inlets);
    EXPECT_EQ(object_classname(holder), gensym("obex_container"));
    EXPECT_EQ(holder->i_owner, x);
    EXPECT_EQ(holder->i_obex, object_obex_get(x));
    t_atom_long n = 0;
    EXPECT_EQ(object_obex_lookuplong(x, gensym("n"), &n), 0);
    EXPECT_EQ(n, 9);

    console_texts(POST_LEVEL_ERROR);
    t_hashtab *other = hashtab_new(7);
    // An object with a table turns down a second one. The refused table stays with the caller, who
    // frees it below.
    EXPECT_EQ(object_obex_set(x, other), -1);
    EXPECT_EQ(console_texts(POST_LEVEL_ERROR),
              std::vector<std::string>{
                  "object_obex_set_sneaky: already existing outlet object hashtab for obex_test_lazy"});
    EXPECT_EQ(object_obex_get(x), holder->i_obex); // the first table stays
    object_free(other);
    object_free(x);
}

TEST(Obex, SideRecordKeys)
{
    auto *x = static_cast<t_object *>(object_alloc(lazy_class()));
    ASSERT_EQ(object_obex_storelong(x, gensym("n"), 1), 0);
    t_object *v = reinterpret_cast<t_object *>(1);
    // The key is known and its value is null, so the lookup succeeds. An object without a table
    // gives -1 instead.
    EXPECT_EQ(object_obex_lookup(x, gensym("#P"), &v), 0); // outside any patcher
    EXPECT_EQ(v, nullptr);

    t_object *b = static_cast<t_object *>(object_alloc(lazy_class()));
    EXPECT_EQ(object_obex_store(x, gensym("#B"), b), 0);
    EXPECT_EQ(object_obex_lookup(x, gensym("#B"), &v), 0);
    EXPECT_EQ(v, b);
    // The box is kept in a field of the side record. Lookup finds it by key, but there is no table
    // entry for chuck to take out.
    EXPECT_EQ(object_obex_side(x)->box, b);
    EXPECT_NE(object_obex_chuck(x, gensym("#B")), 0); // never a table entry

    EXPECT_EQ(object_obex_storesym(x, gensym("time"), gensym("t")), 0);
    EXPECT_EQ(object_obex_side(x)->time, gensym("t"));
    // Unlike "#B", this key can be chucked, which empties its field.
    EXPECT_EQ(object_obex_chuck(x, gensym("time")), 0);
    EXPECT_EQ(object_obex_side(x)->time, nullptr);
    object_free(x);
    object_free(b); // not owned by x's table
}

TEST(Obex, PurgeFlagsMakeTheTable)
{
    auto *x = object_alloc(lazy_class());
    EXPECT_EQ(object_obex_flags_get(x), 0u);
    // Setting a flag needs somewhere to keep it, so this makes the table that a lazy object did
    // not have.
    EXPECT_EQ(object_obex_needsschedpurge_set(x, 1), 0);
    EXPECT_NE(object_obex_get(x), nullptr);
    EXPECT_EQ(object_obex_flags_get(x), static_cast<t_atom_ulong>(OBEX_FLAG_SCHEDPURGE));
    EXPECT_EQ(object_obex_needsqueuepurge_set(x, 1), 0);
    // Both flags were set at this point. Clearing one has to leave the other, so the queue flag
    // alone remains.
    EXPECT_EQ(object_obex_needsschedpurge_set(x, 0), 0);
    EXPECT_EQ(object_obex_flags_get(x), static_cast<t_atom_ulong>(OBEX_FLAG_QUEUEPURGE));
    EXPECT_EQ(object_obex_needsconsolepurge_get(x), 0);
    object_free(x);
}

// An object's own attributes are found however they came into its table:
// one by one, or in a whole table stored under "attributes"; names it never
// held are not, and the flags show none of this.
TEST(Obex, OwnAttributesAreFoundHoweverTheyCame)
{
    auto *x = static_cast<t_object *>(object_alloc(lazy_class()));
    std::vector<t_symbol *> names;
    for (int i = 0; i < 100; i++)
        names.push_back(gensym(("obex_test_own_" + std::to_string(i)).c_str()));
    // Adds the names with even indices one at a time and asks for all hundred after each. After
    // index 4, names 0, 2 and 4 have to be found and the other 97 not.
    for (size_t i = 0; i < names.size(); i += 2) {
        ASSERT_EQ(object_addattr(x, attribute_new(names[i]->name, gensym("long"), 0, nullptr, nullptr)), 0);
        for (size_t j = 0; j < names.size(); j++)
            ASSERT_EQ(object_attr_get(x, names[j]) != nullptr, j <= i && j % 2 == 0) << i << " " << j;
    }
    EXPECT_EQ(object_obex_flags_get(x), 0u);

    auto *y = static_cast<t_object *>(object_alloc(lazy_class()));
    t_hashtab *whole = hashtab_new(0);
    hashtab_store(whole, names[1], attribute_new(names[1]->name, gensym("long"), 0, nullptr, nullptr));
    // Hands over a finished table in one step, so its attribute never passes through
    // object_addattr and has to be found all the same.
    ASSERT_EQ(object_obex_store(y, gensym("attributes"), reinterpret_cast<t_object *>(whole)), 0);
    EXPECT_NE(object_attr_get(y, names[1]), nullptr);
    EXPECT_EQ(object_attr_get(y, names[0]), nullptr);
    EXPECT_EQ(object_obex_flags_get(y), 0u);
    object_free(x);
    object_free(y);
}

t_kiv_err has_notify(t_object *, t_symbol *, t_symbol *, void *, void *)
{
    return 0;
}

TEST(Obex, NotifyMethodIsCached)
{
    auto *x = object_alloc(lazy_class());
    // Makes the table first, since the result of the search is kept in its side record.
    object_obex_storelong(x, gensym("n"), 1);
    EXPECT_EQ(object_obex_notify_get(x), nullptr);
    // A failed search is remembered too: the field is now null and no longer the unset mark.
    EXPECT_EQ(object_obex_side(x)->notifyfn, nullptr);
    object_free(x);

    t_kivclass *c = class_new("obex_test_notifier", nullptr, nullptr, sizeof(t_slotted), nullptr, 0);
    class_obexoffset_set(c, offsetof(t_slotted, obex));
    class_addmethod(c, as_method(has_notify), "notify", A_CANT, 0);
    class_register(nobox(), c);
    auto *y = object_alloc(c);
    EXPECT_EQ(object_obex_notify_get(y), as_method(has_notify));
    EXPECT_EQ(object_obex_side(y)->notifyfn, as_method(has_notify));
    object_free(y);
}

// Adds up the arguments rather than counting calls, so one call with 3 gives 3.
int s_own_calls = 0;
void own_method(t_object *, t_atom_long n)
{
    s_own_calls += static_cast<int>(n);
}

TEST(Obex, PerObjectMethods)
{
    // A class of its own, because adding a method to an object sets a flag on the class, which the
    // shared lazy class would carry into other tests.
    t_kivclass *c = make("obex_test_ownmethods", 0);
    auto *x = static_cast<t_object *>(object_alloc(c));
    auto *y = static_cast<t_object *>(object_alloc(c));
    EXPECT_EQ(object_addmethod(x, as_method(own_method), "own", A_LONG, 0), 0);
    // The flag belongs to the class but the method to x alone. Object y shares the class and still
    // does not understand "own".
    EXPECT_TRUE(c->flags & CLASS_FLAG_OBJECTMETHODS);
    t_atom a;
    a.type = A_LONG;
    a.value.w_long = 3;
    console_texts(POST_LEVEL_ERROR);
    typedmess(x, gensym("own"), 1, &a);
    EXPECT_EQ(s_own_calls, 3);
    typedmess(y, gensym("own"), 1, &a);
    EXPECT_EQ(s_own_calls, 3);
    EXPECT_EQ(console_texts(POST_LEVEL_ERROR), std::vector<std::string>{"doesn't understand \"own\""});
    // The class's own methods still answer.
    EXPECT_EQ(object_method(x, gensym("classname")), gensym("obex_test_ownmethods"));
    EXPECT_EQ(zgetfn(x, gensym("own")), as_method(own_method));

    // Three results: -1 when the object has no such method, 0 when it was removed, and -2 for a
    // null object.
    EXPECT_EQ(object_chuckmethod(y, gensym("own")), -1);
    EXPECT_EQ(object_deletemethod(x, gensym("own")), 0);
    EXPECT_EQ(zgetfn(x, gensym("own")), nullptr);
    EXPECT_EQ(object_deletemethod(nullptr, gensym("own")), -2);
    object_free(x);
    object_free(y);
}

TEST(Obex, StickyKinds)
{
    t_kivclass *vc = make("obex_test_stickyvalue", 0);
    auto *x = static_cast<t_object *>(object_alloc(lazy_class()));
    EXPECT_EQ(object_sticky_clear(x, gensym("sticky_method"), gensym("all")), -1);
    EXPECT_EQ(
        object_sticky(x, gensym("sticky_method"), gensym("a"), static_cast<t_object *>(object_alloc(vc))), 0);
    EXPECT_EQ(
        object_sticky(x, gensym("sticky_method"), gensym("b"), static_cast<t_object *>(object_alloc(vc))), 0);
    t_object *kind = nullptr;
    // The kind is itself a hashtab, stored in the object's table under its name and passed as an
    // object pointer, hence the casts.
    ASSERT_EQ(object_obex_lookup(x, gensym("sticky_method"), &kind), 0);
    EXPECT_EQ(hashtab_getsize(reinterpret_cast<t_hashtab *>(kind)), 2);
    EXPECT_EQ(object_sticky_clear(x, gensym("sticky_method"), gensym("a")), 0);
    EXPECT_EQ(hashtab_getsize(reinterpret_cast<t_hashtab *>(kind)), 1);
    // With "all" the kind goes as a whole, so the lookup after it fails instead of finding an
    // empty table.
    EXPECT_EQ(object_sticky_clear(x, gensym("sticky_method"), gensym("all")), 0);
    EXPECT_NE(object_obex_lookup(x, gensym("sticky_method"), &kind), 0);
    EXPECT_EQ(object_sticky(x, nullptr, gensym("a"), nullptr), -2);
    object_free(x);
}

TEST(Obex, QuickrefOnlyWarns)
{
    console_texts(POST_LEVEL_WARN);
    object_obex_quickref(nullptr, nullptr, nullptr);
    EXPECT_EQ(console_texts(POST_LEVEL_WARN), std::vector<std::string>{"object_obex_quickref obsolete"});
}

} // namespace

// The atom array: exact-size blocks, ownership of the objects it holds,
// the moves that bounded lists of recent items use, and the blob form.
#include "kiv.h"

#include "tests/kernel/data/data_test_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// The array's atoms as longs (symbols by their first letter's code).
std::vector<long> longs(t_atomarray *x)
{
    // Atoms are copied out one at a time by index, so the comparison works on a snapshot and does
    // not touch the array.
    std::vector<long> out;
    for (t_atom_long i = 0; i < atomarray_getsize(x); i++) {
        t_atom a;
        atomarray_getindex(x, long(i), &a);
        // A symbol is reduced to the code of its first letter, so two names that begin alike
        // compare as equal here, and an empty name gives 0.
        out.push_back(a.type == A_SYM ? long(a.value.w_sym->name[0]) : long(atom_getlong(&a)));
    }
    return out;
}

// Builds an array of A_LONG atoms, so make({5, 6, 7}) has size 3. The local vector is gone on
// return, so the array must hold a copy of its own. The caller owns the result and ends it with
// object_free.
t_atomarray *make(std::initializer_list<long> values)
{
    std::vector<t_atom> av;
    for (long v : values) {
        t_atom a;
        atom_setlong(&a, v);
        av.push_back(a);
    }
    return atomarray_new(long(av.size()), av.data());
}

// The block always holds exactly the atoms: no spare capacity.
void expect_exact_block(t_atomarray *x)
{
    // No atoms means no block at all: the pointer itself must be null, not a block of size 0.
    if (x->ac == 0) {
        EXPECT_EQ(x->av, nullptr);
    } else {
        // The sizes must be equal, so even one spare atom fails. Four atoms need exactly 4 *
        // sizeof(t_atom) bytes.
        EXPECT_EQ(sysmem_ptrsize(x->av), long(x->ac * t_atom_long(sizeof(t_atom))));
    }
}

// One array goes through a chain of changes, each starting from what the last one left: {1}, {1,
// 2, 3}, {0, 1, 2, 3}, {0, 2, 3}, {0, 2, 3, 0}, then 10 to 13, then two atoms, then none. Moving a
// step changes the lists expected after it.
TEST(AtomArray, GrowsAndShrinksExactly)
{
    t_atomarray *x = atomarray_new(0, nullptr);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(atomarray_getsize(x), 0);
    expect_exact_block(x);
    t_atom a;
    atom_setlong(&a, 1);
    atomarray_appendatom(x, &a);
    EXPECT_EQ(longs(x), (std::vector<long>{1}));
    t_atom more[2];
    atom_setlong(&more[0], 2);
    atom_setlong(&more[1], 3);
    atomarray_appendatoms(x, 2, more);
    atom_setlong(&a, 0);
    // Inserting puts the atom in front, where appending puts it at the end, so the 0 lands before
    // the 1.
    atomarray_insertatom(x, &a);
    EXPECT_EQ(longs(x), (std::vector<long>{0, 1, 2, 3}));
    expect_exact_block(x);

    atomarray_chuckindex(x, 4); // past the end: nothing
    atomarray_chuckindex(x, -1);
    EXPECT_EQ(atomarray_getsize(x), 4);
    // Index 1 holds the 1; the atoms behind it close the gap and the block gives up one atom's
    // room.
    atomarray_chuckindex(x, 1);
    EXPECT_EQ(longs(x), (std::vector<long>{0, 2, 3}));
    expect_exact_block(x);

    // Appending an atom of the array itself reads it before the block moves.
    atomarray_appendatom(x, &x->av[0]);
    EXPECT_EQ(longs(x), (std::vector<long>{0, 2, 3, 0}));

    // A same-size set reuses the block.
    t_atom *block = x->av;
    t_atom four[4];
    for (int i = 0; i < 4; i++)
        atom_setlong(&four[i], 10 + i);
    // The array holds four atoms at this point, so four new ones fit the old block exactly and the
    // pointer may stay the same.
    EXPECT_EQ(atomarray_setatoms(x, 4, four), 0);
    EXPECT_EQ(x->av, block);
    EXPECT_EQ(longs(x), (std::vector<long>{10, 11, 12, 13}));
    // Two atoms in place of four must not stay in the larger block; the size check that follows
    // would see the unused half.
    EXPECT_EQ(atomarray_setatoms(x, 2, four), 0);
    expect_exact_block(x);
    atomarray_clear(x);
    EXPECT_EQ(atomarray_getsize(x), 0);
    expect_exact_block(x);
    object_free(x);
}

// An array made with its atoms (one block for both when small) keeps an
// exact block of its own through every change, and its atoms may go first.
TEST(AtomArray, MadeWithAtomsKeepsExactBlocks)
{
    // The same expectations hold for each count, whether or not the array and its atoms began in
    // one block.
    for (long n : {1L, 256L, 257L}) {
        std::vector<t_atom> in(static_cast<size_t>(n));
        for (long i = 0; i < n; i++)
            atom_setlong(&in[size_t(i)], i);
        t_atomarray *x = atomarray_new(n, in.data());
        ASSERT_NE(x, nullptr);
        ASSERT_EQ(atomarray_getsize(x), n);
        // Even straight after creation, av must answer sysmem_ptrsize with the size of the atoms
        // alone, without any part of the array object.
        EXPECT_EQ(sysmem_ptrsize(x->av), n * long(sizeof(t_atom))) << n;
        t_atom a;
        atom_setlong(&a, -1);
        // The array grows to n + 1 atoms and then shrinks to n, so the atoms must leave their
        // first place and keep their values. With n = 1 the steps are {0}, {0, -1}, {-1}.
        atomarray_appendatom(x, &a);
        atomarray_chuckindex(x, 0);
        EXPECT_EQ(atomarray_getsize(x), n);
        EXPECT_EQ(sysmem_ptrsize(x->av), n * long(sizeof(t_atom))) << n;
        EXPECT_EQ(x->av[n - 1].value.w_long, -1);
        object_free(x);

        t_atomarray *y = atomarray_new(n, in.data());
        ASSERT_NE(y, nullptr);
        atomarray_clear(y); // the first atoms go before the array
        EXPECT_EQ(atomarray_getsize(y), 0);
        // The first atoms have been given up already, so this free must release only what is left
        // and not the atoms again.
        object_free(y);
    }
}

TEST(AtomArray, IndexAccessChecksBounds)
{
    t_atomarray *x = make({5, 6, 7});
    t_atom a;
    // Valid indices run from 0 to 2. An index on either side of that range, or no place to put the
    // atom, gives -1.
    EXPECT_EQ(atomarray_getindex(x, -1, &a), -1);
    EXPECT_EQ(atomarray_getindex(x, 3, &a), -1);
    EXPECT_EQ(atomarray_getindex(x, 2, nullptr), -1);
    ASSERT_EQ(atomarray_getindex(x, 2, &a), 0);
    EXPECT_EQ(a.value.w_long, 7);
    atom_setlong(&a, 70);
    // Index 3 equals the size. Setting never extends the array: the call is refused and the list
    // below still has three atoms.
    EXPECT_EQ(atomarray_setindex(x, 3, &a), -1);
    EXPECT_EQ(atomarray_setindex(x, 2, &a), 0);
    EXPECT_EQ(longs(x), (std::vector<long>{5, 6, 70}));
    EXPECT_EQ(atomarray_getatoms(x, nullptr, nullptr), -1);
    EXPECT_EQ(atomarray_setatoms(nullptr, 1, &a), -1);
    object_free(x);
}

TEST(AtomArray, ShiftServesBoundedLists)
{
    struct Case {
        long index;
        long direction;
        std::vector<long> expect;
    };
    // Direction -1 copies the atoms after the index one place down, and 1 copies those from the
    // index one place up, dropping the last. The size stays the same, so one atom is left doubled,
    // and a list of recent items can write its new entry there. With index 1, 1 2 3 4 becomes 1 3
    // 4 4 or 1 2 2 3. With nothing to move, as for index 3 down, direction 0 or index 9, the atoms
    // stay.
    const Case cases[] = {
        {1, -1, {1, 3, 4, 4}}, {1, 1, {1, 2, 2, 3}}, {0, 1, {1, 1, 2, 3}},
        {3, -1, {1, 2, 3, 4}}, {2, 0, {1, 2, 3, 4}}, {9, 1, {1, 2, 3, 4}},
    };
    for (const Case &c : cases) {
        // A shift works in place, so each case needs a fresh array. The call returns 0 even when
        // the index is past the end.
        t_atomarray *x = make({1, 2, 3, 4});
        EXPECT_EQ(atomarray_shift(x, c.index, c.direction), 0);
        EXPECT_EQ(longs(x), c.expect) << c.index << " " << c.direction;
        object_free(x);
    }
}

TEST(AtomArray, OwnsObjectsOnlyWhenFlaggedAndOnlyAtFree)
{
    // A reference to running totals, which change as probes are freed or cloned. The test copies a
    // total first and compares differences, so earlier tests do not matter.
    data_test_counts &counts = probe_counts();
    long frees = counts.frees;
    t_atom a;
    atom_setobj(&a, probe_new(1));

    t_atomarray *owning = atomarray_new(1, &a);
    atomarray_flags(owning, ATOMARRAY_FLAG_FREECHILDREN);
    atomarray_clear(owning); // clearing never frees
    t_atom b;
    atom_setobj(&b, probe_new(2));
    // Probe 2 goes in and is pushed out again by probe 1, so both ways of losing an atom have run
    // before the count is checked.
    atomarray_setatoms(owning, 1, &b);
    atomarray_setatoms(owning, 1, &a); // replacing never frees either
    EXPECT_EQ(counts.frees, frees);
    object_free(owning); // frees probe 1
    EXPECT_EQ(counts.frees, frees + 1);

    // Without the flag the array only holds the pointer, so freeing the array leaves probe 2
    // alive.
    t_atomarray *borrowing = atomarray_new(1, &b);
    object_free(borrowing);
    EXPECT_EQ(counts.frees, frees + 1);
    // Neither array freed probe 2, so the test has to do it.
    object_free(b.value.w_obj);
}

TEST(AtomArray, DuplicateIsShallowCloneIsDeep)
{
    data_test_counts &counts = probe_counts();
    t_atom av[3];
    atom_setobj(&av[0], probe_new(7));
    // The second argument makes this a probe that cannot be cloned, which the clone below has to
    // cope with.
    atom_setobj(&av[1], probe_new(8, false));
    atom_setlong(&av[2], 3);
    t_atomarray *x = atomarray_new(3, av);
    atomarray_flags(x, ATOMARRAY_FLAG_FREECHILDREN);

    t_atomarray *dup = atomarray_duplicate(x);
    // The duplicate shares the object pointers. If it took over the flag too, freeing it would
    // free objects that x still owns, and freeing x would free them again.
    EXPECT_EQ(atomarray_getflags(dup), 0);
    EXPECT_EQ(dup->av[0].value.w_obj, av[0].value.w_obj);
    object_free(dup);

    long clones = counts.clones;
    // Standard error is caught around the clone alone, so the log holds what this one call
    // reported.
    testing::internal::CaptureStderr();
    t_atomarray *clone = atomarray_clone(x);
    std::string log = testing::internal::GetCapturedStderr();
    // Only probe 7 adds to the count: probe 8 cannot be cloned and the third atom is a number.
    EXPECT_EQ(counts.clones, clones + 1);
    EXPECT_EQ(atomarray_getflags(clone), ATOMARRAY_FLAG_FREECHILDREN);
    ASSERT_EQ(clone->av[0].type, A_OBJ);
    EXPECT_NE(clone->av[0].value.w_obj, av[0].value.w_obj);
    EXPECT_EQ(probe_id(clone->av[0].value.w_obj), 7);
    EXPECT_EQ(clone->av[1].type, A_OBJ);
    // The slot stays an object atom with a null pointer, so the atoms behind it keep their
    // indices.
    EXPECT_EQ(clone->av[1].value.w_obj, nullptr); // could not be cloned
    EXPECT_NE(log.find("atomarray_clone: non-clonable entity; class is data_test_plain"), std::string::npos)
        << log;
    EXPECT_EQ(clone->av[2].value.w_long, 3);

    long frees = counts.frees;
    object_free(clone);
    // The clone owns one real object; its null slot adds nothing to the count.
    EXPECT_EQ(counts.frees, frees + 1);
    object_free(x);
    // One free came from the clone and two come from x, which still owned both of its probes.
    EXPECT_EQ(counts.frees, frees + 3);
}

TEST(AtomArray, BlobRoundTrip)
{
    t_atom av[3];
    atom_setlong(&av[0], 1);
    atom_setfloat(&av[1], 2.5);
    atom_setsym(&av[2], gensym("x"));
    t_atomarray *x = atomarray_new(3, av);
    // The handle starts as null and is made by the call; the test frees it once the text has been
    // read back.
    t_handle h = nullptr;
    ASSERT_EQ(atomarray_serializeblob(x, &h), 0);
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(*h, "[ 1, 2.5, \"x\" ]");

    // The array starts with an atom of its own to show that a blob replaces the atoms: the size
    // becomes 3, not 4.
    t_atomarray *y = make({9});
    ASSERT_EQ(atomarray_deserializeblob(y, sysmem_handlesize(h), *h), 0);
    ASSERT_EQ(atomarray_getsize(y), 3);
    EXPECT_EQ(y->av[0].type, A_LONG);
    EXPECT_EQ(y->av[0].value.w_long, 1);
    EXPECT_EQ(y->av[1].type, A_FLOAT);
    EXPECT_EQ(y->av[1].value.w_float, 2.5);
    EXPECT_EQ(y->av[2].type, A_SYM);
    // Equal names give the same symbol, so comparing pointers is enough.
    EXPECT_EQ(y->av[2].value.w_sym, gensym("x"));
    EXPECT_EQ(atomarray_getflags(y), 0);

    EXPECT_EQ(atomarray_deserializeblob(y, 0, "[ 1, "), -1); // refused: y keeps its atoms
    EXPECT_EQ(atomarray_getsize(y), 3);
    sysmem_freehandle(h);
    object_free(x);
    object_free(y);
}

TEST(AtomArray, DeserializeFreesOnlyWhatTheArrayOwned)
{
    // An array that only borrows an object must not free it when its atoms
    // are replaced by the blob's.
    data_test_counts &counts = probe_counts();
    t_atom a;
    atom_setobj(&a, probe_new(4));
    t_atomarray *borrowing = atomarray_new(1, &a);
    long frees = counts.frees;
    // A length of 0 still reads the whole text, which ends at its terminator.
    ASSERT_EQ(atomarray_deserializeblob(borrowing, 0, "[ 5 ]"), 0);
    EXPECT_EQ(counts.frees, frees);
    object_free(borrowing);

    // Probe 4 outlived the borrowing array, so the same atom can be handed to an owning one.
    t_atomarray *owning = atomarray_new(1, &a);
    atomarray_flags(owning, ATOMARRAY_FLAG_FREECHILDREN);
    ASSERT_EQ(atomarray_deserializeblob(owning, 0, "[ 5 ]"), 0);
    EXPECT_EQ(counts.frees, frees + 1);
    // The array now holds only the number 5. Probe 4 went when the blob replaced it and must not
    // be freed a second time.
    object_free(owning);
}

TEST(AtomArray, MadeByNameAndThroughMessages)
{
    t_atom av[2];
    atom_setlong(&av[0], 1);
    atom_setlong(&av[1], 2);
    auto *x = static_cast<t_object *>(object_new(gensym("nobox"), gensym("atomarray"), 2L, av));
    ASSERT_NE(x, nullptr);
    // The method's result comes back as a pointer and is turned into a number through intptr_t.
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(x, gensym("getsize"))), 2);
    long ac = 0;
    t_atom *out = nullptr;
    EXPECT_EQ(object_getvalueof(x, &ac, &out), 0);
    EXPECT_EQ(ac, 2);
    // The atoms were allocated for the caller, since out went in as null, and are freed apart from
    // the array.
    sysmem_freeptr(out);
    object_free(x);
}

} // namespace

namespace
{

// Names of the messages the listener received, in order of arrival. The notify function fills it
// and the test empties it before the part it checks.
std::vector<std::string> g_heard;

t_kiv_err listener_notify(t_object *, t_symbol *, t_symbol *msg, void *, void *)
{
    g_heard.push_back(msg->name);
    return 0;
}

} // namespace

// An array nothing refers to is freed by its free function alone; one with
// a listener, a name or a second reference still gets every step of freeing.
TEST(AtomArray, FreeingStillServesListenersNamesAndReferences)
{
    t_kivclass *c = class_new("atomarray_test_listener", nullptr, nullptr, sizeof(t_object), nullptr, 0);
    // The cast goes through void (*)() because the notify function's own type differs from the
    // general method type.
    class_addmethod(c, reinterpret_cast<method>(reinterpret_cast<void (*)()>(listener_notify)), "notify",
                    A_CANT, 0);
    class_register(gensym("nobox"), c);
    auto *listener = static_cast<t_object *>(object_alloc(c));
    t_symbol *name = gensym("atomarray_test_named");

    data_test_counts &counts = probe_counts();
    t_atom child;
    atom_setobj(&child, probe_new(7));
    t_atomarray *x = atomarray_new(1, &child);
    atomarray_flags(x, ATOMARRAY_FLAG_FREECHILDREN);
    ASSERT_EQ(object_register(gensym("nobox"), name, reinterpret_cast<t_object *>(x)),
              reinterpret_cast<t_object *>(x));
    ASSERT_EQ(object_attach_byptr(listener, reinterpret_cast<t_object *>(x)), 0);
    // With a second reference held, two calls of object_free are needed before the array goes.
    ASSERT_EQ(object_retain(reinterpret_cast<t_object *>(x)), 0);

    const long frees = counts.frees;
    // Emptied after the set-up, so that anything heard while registering or attaching does not
    // count.
    g_heard.clear();
    object_free(x); // only drops the second reference
    EXPECT_FALSE(object_isnogood(x));
    EXPECT_EQ(counts.frees, frees);
    EXPECT_TRUE(g_heard.empty());

    // The last reference goes here, so the child is freed, the name is unbound and the listener is
    // told.
    object_free(x);
    EXPECT_EQ(counts.frees, frees + 1);
    EXPECT_EQ(object_findregistered(gensym("nobox"), name), nullptr);
    EXPECT_NE(std::find(g_heard.begin(), g_heard.end(), "willfree"), g_heard.end());
    EXPECT_NE(std::find(g_heard.begin(), g_heard.end(), "free"), g_heard.end());
    // The listener must outlive the array, or there would be no one left to hear "willfree" and
    // "free".
    object_free(listener);
}

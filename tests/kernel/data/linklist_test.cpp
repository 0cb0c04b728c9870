/*
 * Checks the linked list by calling its functions and, where structure matters, by reading head,
 * tail, count and lock directly. List contents are mostly probes that carry an id and, when a test
 * asks for it, a shared counter that goes up when a probe is freed. Tests compare id vectors to
 * check order and counters to check ownership, with a link check after many of the changes. The
 * walk tests pass a state struct through the callback's argument, act on the list from inside the
 * walk and examine what was recorded once it ends. Because a plain list owns its elements,
 * whatever a test chucks or holds by reference it must free itself.
 */
#include "kernel/data/linklist_internal.h"
#include "kiv.h"
#include "tests/support/counting_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{

// The counter must outlive the probe, since freeing the probe writes to it. With the default null
// nothing is counted.
Probe *probe(long id, int *frees = nullptr)
{
    return probe_make(id, frees);
}

// The cast is unchecked, so this is only for lists of probes. A null element gives -1, an id that
// no test assigns.
long id_of(void *e)
{
    return e ? static_cast<Probe *>(e)->id : -1;
}

// Reads by index up to the reported size, so a size larger than what can be reached shows up as -1
// entries in the comparison.
std::vector<long> ids(t_linklist *x)
{
    std::vector<long> out;
    for (t_atom_long i = 0; i < linklist_getsize(x); ++i)
        out.push_back(id_of(linklist_getindex(x, i)));
    return out;
}

// The new list owns the probes, and they share one counter, so freeing an untouched list of five
// raises it by 5.
t_linklist *list_of(std::initializer_list<long> idlist, int *frees = nullptr)
{
    t_linklist *x = linklist_new();
    for (long id : idlist)
        linklist_append(x, probe(id, frees));
    return x;
}

// Walks forward from the head, backward from the tail, and checks both
// directions and the count agree.
void expect_consistent(t_linklist *x)
{
    t_atom_long forward = 0;
    t_linklist_node *last = nullptr;
    for (t_linklist_node *n = x->head; n; n = n->next) {
        // On the first pass last is still null, so this also requires the head to have no
        // predecessor.
        EXPECT_EQ(n->prev, last);
        last = n;
        ++forward;
    }
    // For an empty list the loop never runs and last stays null, so the tail must be null too.
    EXPECT_EQ(last, x->tail);
    EXPECT_EQ(forward, x->count);
    EXPECT_EQ(x->head == nullptr, x->tail == nullptr);
}

TEST(Linklist, AppendAndInsertReportPositions)
{
    t_linklist *x = linklist_new();
    // Append returns the size after the addition, not an index: 1 for the first element, 4 for the
    // fourth.
    EXPECT_EQ(linklist_append(x, probe(0)), 1);
    linklist_append(x, probe(1));
    linklist_append(x, probe(2));
    EXPECT_EQ(linklist_append(x, probe(3)), 4);
    object_free(x);

    struct Case {
        t_atom_long index;
        t_atom_long result;
        std::vector<long> order;
    };
    // Insert returns the zero-based position actually used. Indices outside the list are clamped:
    // in a list of three, 99 becomes 3 (the end) and -5 becomes 0 (the front).
    const Case cases[] = {
        {99, 3, {0, 1, 2, 9}}, {3, 3, {0, 1, 2, 9}}, {-5, 0, {9, 0, 1, 2}},
        {0, 0, {9, 0, 1, 2}},  {1, 1, {0, 9, 1, 2}},
    };
    for (const Case &c : cases) {
        t_linklist *y = list_of({0, 1, 2});
        EXPECT_EQ(linklist_insertindex(y, probe(9), c.index), c.result) << "index " << c.index;
        EXPECT_EQ(ids(y), c.order) << "index " << c.index;
        expect_consistent(y);
        object_free(y);
    }

    t_linklist *empty = linklist_new();
    // With nothing in the list, index 7 is clamped to 0, the only possible position.
    EXPECT_EQ(linklist_insertindex(empty, probe(5), 7), 0);
    EXPECT_EQ(ids(empty), std::vector<long>{5});
    object_free(empty);
}

// A unique element is taken out from whichever end is nearer, kept, and
// the list stays whole; one that is not there leaves it as it was.
TEST(Linklist, ChuckUniqueFindsTheElementFromEitherEnd)
{
    // Five elements with each position tried in turn cover the head, the tail, the exact middle
    // and both halves.
    for (long which : {0, 1, 2, 3, 4}) {
        t_linklist *x = list_of({0, 1, 2, 3, 4});
        void *e = linklist_getindex(x, which);
        EXPECT_EQ(linklist_chuckunique(x, e), 0) << which;
        std::vector<long> rest{0, 1, 2, 3, 4};
        rest.erase(rest.begin() + which);
        EXPECT_EQ(ids(x), rest) << which;
        expect_consistent(x);
        EXPECT_EQ(linklist_chuckunique(x, e), -1) << "gone already";
        // Chucking hands the element to the caller, so freeing the list afterwards does not
        // release it.
        object_free(static_cast<t_object *>(e));
        object_free(x);
    }
    // A run from the middle, forwards then backwards (the cursor is left
    // beside each removed node), leaves the rest whole and in order.
    t_linklist *x = list_of({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    std::vector<void *> taken;
    // 3 to 6 run forwards, 8 then 7 run backwards, and 0 and 9 are by then the head and the tail.
    // Only 1 and 2 remain.
    for (long id : {3, 4, 5, 6, 8, 7, 0, 9}) {
        void *e = nullptr;
        // Indices shift with each removal, so the element is looked up by id: once 3 is gone, 4
        // sits at index 3.
        for (t_atom_long i = 0; i < linklist_getsize(x); ++i)
            if (static_cast<Probe *>(linklist_getindex(x, i))->id == id)
                e = linklist_getindex(x, i);
        ASSERT_NE(e, nullptr) << id;
        EXPECT_EQ(linklist_chuckunique(x, e), 0) << id;
        expect_consistent(x);
        taken.push_back(e);
    }
    EXPECT_EQ(ids(x), (std::vector<long>{1, 2}));
    for (void *e : taken) {
        EXPECT_EQ(linklist_chuckunique(x, e), -1) << "gone already";
        object_free(static_cast<t_object *>(e));
    }
    object_free(x);

    t_linklist *empty = linklist_new();
    Probe *p = probe(7);
    EXPECT_EQ(linklist_chuckunique(empty, p), -1);
    object_free(p);
    object_free(empty);
}

TEST(Linklist, OwnershipFlagsDecideWhatIsFreed)
{
    enum Op { del, chuck, clear, free_list };
    struct Case {
        const char *what;
        t_atom_ulong listflags;
        t_atom_ulong nodeflags;
        Op op;
        // Whether the operation itself must release the element, as opposed to the cleanup that
        // follows it.
        bool freed;
    };
    // An element is released only if neither the list nor its node carries a flag that disclaims
    // it, and chucking keeps it even when it is owned.
    const Case cases[] = {
        {"owned, deleted", 0, 0, del, true},
        {"owned, cleared", 0, 0, clear, true},
        {"owned, list freed", 0, 0, free_list, true},
        {"owned, chucked", 0, 0, chuck, false},
        {"list of references, cleared", CONTAINER_FLAG_REF, 0, clear, false},
        {"list of references, freed", CONTAINER_FLAG_REF, 0, free_list, false},
        {"list of data, deleted", CONTAINER_FLAG_DATA, 0, del, false},
        {"reference node in owning list, deleted", 0, CONTAINER_FLAG_REF, del, false},
        {"reference node in owning list, list freed", 0, CONTAINER_FLAG_REF, free_list, false},
    };
    for (const Case &c : cases) {
        int frees = 0;
        t_linklist *x = linklist_new();
        linklist_flags(x, c.listflags);
        Probe *p = probe(1, &frees);
        linklist_append(x, p);
        // Node flags are addressed through the element, so the probe has to be in the list before
        // they can be set.
        linklist_objptrflags(x, p, c.nodeflags);
        // Node flags are reported on their own: in a list flagged as references, a node set to 0
        // still reads 0.
        EXPECT_EQ(linklist_getobjptrflags(x, p), c.nodeflags) << c.what;
        switch (c.op) {
        case del:
            EXPECT_EQ(linklist_deleteindex(x, 0), 0) << c.what;
            break;
        case chuck:
            EXPECT_EQ(linklist_chuckindex(x, 0), 0) << c.what;
            break;
        case clear:
            linklist_clear(x);
            break;
        case free_list:
            object_free(x);
            // Marks the list as gone, so that the size check and the second free below are
            // skipped.
            x = nullptr;
            break;
        }
        // Checked before the list is freed below, so the count reflects the tested operation
        // alone.
        EXPECT_EQ(frees, c.freed ? 1 : 0) << c.what;
        if (x) {
            EXPECT_EQ(linklist_getsize(x), 0) << c.what;
            object_free(x);
        }
        // An element the operation did not release still belongs to the test. Freeing it when
        // freed is true would be a double free.
        if (!c.freed)
            object_free(p);
    }

    // Plain memory blocks go back with sysmem_freeptr (a leak or a wrong
    // free shows under the sanitizers).
    t_linklist *m = linklist_new();
    linklist_flags(m, CONTAINER_FLAG_MEMORY);
    for (int i = 0; i < 3; ++i)
        linklist_append(m, sysmem_newptr(32));
    // The middle block is released here and the other two with the list, so both paths are covered
    // for raw memory.
    linklist_deleteindex(m, 1);
    object_free(m);

    // Chucking the list keeps every element.
    int frees = 0;
    Probe *a = probe(1, &frees);
    t_linklist *c = linklist_new();
    linklist_append(c, a);
    linklist_chuck(c);
    EXPECT_EQ(frees, 0);
    object_free(a);
}

// A walk whose callback deletes the visited element, deletes one ahead of the
// walk and appends a new one: the walk stays safe and sees the right elements.
struct WalkState {
    t_linklist *list;
    std::vector<long> visited;
    // The same counter the list's probes use, so the callback can read how many were freed while
    // the walk is still running.
    int *frees;
    // Starts at 0 while the test expects -1, so a callback that never reached the deletion would
    // be noticed.
    t_atom_long next_result = 0;
    t_kiv_err ahead_result = 0;
    t_atom_long size_during = 0;
    int frees_during = 0;
};

t_atom_long mutating_visit(void *e, void *arg)
{
    auto *s = static_cast<WalkState *>(arg);
    const long id = id_of(e);
    s->visited.push_back(id);
    if (id == 1) {
        // This frees the probe, so e must not be read from here on.
        EXPECT_EQ(linklist_deleteobject(s->list, e), 0);   // the visited one: unlinked at once
        // With 1 unlinked the list reads 0, 2, 3, 4, which puts element 2 at index 1.
        s->next_result = linklist_deleteindex(s->list, 1); // element 2, the node the walk goes to next
        // Node 2 is only marked and still holds index 1, so element 3 is found at index 2, not at
        // index 1.
        s->ahead_result = linklist_deleteobject(s->list, linklist_getindex(s->list, 2)); // element 3
        s->size_during = linklist_getsize(s->list);
        s->frees_during = *s->frees;
        // Appended behind the walk's position, so the same walk is expected to reach it.
        linklist_append(s->list, probe(10, s->frees));
        EXPECT_TRUE(linklist_isiterating(s->list));
    }
    return 0;
}

TEST(LinklistWalk, CallbackDeletesAndAppendsSafely)
{
    int frees = 0;
    t_linklist *x = list_of({0, 1, 2, 3, 4}, &frees);
    WalkState s{x, {}, &frees};
    EXPECT_EQ(linklist_funall(x, mutating_visit, &s), 0);

    // 2 and 3 are passed over because they were deleted ahead of the walk, and 10 is visited
    // although it was added during it.
    EXPECT_EQ(s.visited, (std::vector<long>{0, 1, 4, 10}));
    EXPECT_EQ(s.next_result, -1); // marked, not unlinked, while the walk runs
    EXPECT_EQ(s.ahead_result, 0); // by object the removal reports success all the same
    EXPECT_EQ(s.size_during, 4);  // 1 is gone; 2 and 3 still count until the sweep
    EXPECT_EQ(s.frees_during, 3); // every removed element was released at once
    EXPECT_FALSE(linklist_isiterating(x));
    // The marked nodes are gone once the walk has ended, so indices and size match the live
    // elements again.
    EXPECT_EQ(ids(x), (std::vector<long>{0, 4, 10}));
    expect_consistent(x);
    object_free(x);
    // Five original probes plus the appended one: three freed during the walk, three with the
    // list.
    EXPECT_EQ(frees, 6);
}

struct ClearState {
    t_linklist *list;
    int visits = 0;
};

t_atom_long clearing_visit(void *, void *arg)
{
    auto *s = static_cast<ClearState *>(arg);
    // The second visit is at element 1, so the clear happens with one element behind the walk and
    // two still ahead.
    if (++s->visits == 2)
        linklist_clear(s->list);
    return 0;
}

TEST(LinklistWalk, ClearDuringWalkEndsIt)
{
    int frees = 0;
    t_linklist *x = list_of({0, 1, 2, 3}, &frees);
    ClearState s{x};
    linklist_funall(x, clearing_visit, &s);
    EXPECT_EQ(s.visits, 2);
    // All four are freed, including the element being visited, and the two not yet visited are
    // never handed to the callback.
    EXPECT_EQ(frees, 4);
    EXPECT_EQ(linklist_getsize(x), 0);
    expect_consistent(x);
    // The list is usable afterwards.
    EXPECT_EQ(linklist_append(x, probe(7, &frees)), 1);
    EXPECT_EQ(ids(x), std::vector<long>{7});
    object_free(x);
    EXPECT_EQ(frees, 5);
}

// The wanted id travels in the pointer value itself, so arg is never dereferenced.
t_atom_long is_id(void *e, void *arg)
{
    return id_of(e) == reinterpret_cast<intptr_t>(arg);
}
// A null element would read as -1, and -1 % 2 is -1 in C++, so it does not count as even.
t_atom_long is_even(void *e, void *)
{
    return id_of(e) % 2 == 0;
}

TEST(LinklistWalk, BreakAndPrune)
{
    int frees = 0;
    t_linklist *x = list_of({0, 1, 2, 3, 4, 5}, &frees);
    // Returns 1 when a callback result stopped the walk and 0 when it ran to the end without a
    // match.
    EXPECT_EQ(linklist_funall_break(x, is_id, reinterpret_cast<void *>(3)), 1);
    EXPECT_EQ(linklist_funall_break(x, is_id, reinterpret_cast<void *>(42)), 0);

    // Prune removes the elements the callback accepts: 0, 2 and 4 go and are freed, which is where
    // the count of 3 comes from.
    linklist_prune(x, is_even, nullptr, 0);
    EXPECT_EQ(ids(x), (std::vector<long>{1, 3, 5}));
    EXPECT_EQ(frees, 3);
    expect_consistent(x);

    // With bit 0 of the flags prune only takes the elements out.
    Probe *three = static_cast<Probe *>(linklist_getindex(x, 1));
    linklist_prune(x, is_id, reinterpret_cast<void *>(3), 1);
    EXPECT_EQ(ids(x), (std::vector<long>{1, 5}));
    EXPECT_EQ(frees, 3);
    object_free(three);
    object_free(x);
    EXPECT_EQ(frees, 6);
}

// The object header must stay the first member, since the list and the object functions handle a
// Keyed through a pointer to its start. seq records the insertion order, which tells elements with
// equal keys apart.
struct Keyed {
    t_object ob;
    long key;
    long seq;
};

// The static local registers the class on the first call and reuses it afterwards. The tests
// allocate with object_alloc and fill in key and seq themselves.
t_kivclass *keyed_class()
{
    static t_kivclass *c =
        class_new("linklist_test_keyed", as_method(probe_new), nullptr, sizeof(Keyed), nullptr, 0);
    return c;
}

// Equal keys compare true in both directions, so ties count as sorted. This differs from the
// strict less-than that std::stable_sort needs further down.
t_atom_long key_le(void *a, void *b)
{
    return static_cast<Keyed *>(a)->key <= static_cast<Keyed *>(b)->key;
}

TEST(Linklist, SortIsStable)
{
    // [3a, 1, 3b, 2] with a <= b gives [1, 2, 3a, 3b].
    const long keys[] = {3, 1, 3, 2};
    t_linklist *x = linklist_new();
    for (long i = 0; i < 4; ++i) {
        auto *k = static_cast<Keyed *>(object_alloc(keyed_class()));
        k->key = keys[i];
        k->seq = i;
        linklist_append(x, k);
    }
    linklist_sort(x, key_le);
    std::vector<std::pair<long, long>> got;
    for (t_atom_long i = 0; i < 4; ++i) {
        auto *k = static_cast<Keyed *>(linklist_getindex(x, i));
        got.emplace_back(k->key, k->seq);
    }
    // The two elements with key 3 keep seq 0 before seq 2. Swapped, they would still be sorted by
    // key but no longer stable.
    EXPECT_EQ(got, (std::vector<std::pair<long, long>>{{1, 1}, {2, 3}, {3, 0}, {3, 2}}));
    EXPECT_EQ(linklist_issorted(x, key_le), 1);
    expect_consistent(x);
    object_free(x);

    // Many duplicates across uneven run lengths, against std::stable_sort.
    std::mt19937 rng(7);
    for (int n : {1, 2, 5, 64, 257, 1000}) {
        t_linklist *y = linklist_new();
        std::vector<std::pair<long, long>> expect;
        for (long i = 0; i < n; ++i) {
            auto *k = static_cast<Keyed *>(object_alloc(keyed_class()));
            // Only eight different keys, so from 64 elements on ties are certain and stability is
            // really put to the test.
            k->key = static_cast<long>(rng() % 8);
            k->seq = i;
            linklist_append(y, k);
            expect.emplace_back(k->key, i);
        }
        // Expecting 0 relies on these particular keys being out of order. Changing the seed or the
        // sizes could produce a short list that is already sorted, and this line would then fail.
        EXPECT_EQ(linklist_issorted(y, key_le), n < 2 ? 1 : 0) << n;
        std::stable_sort(expect.begin(), expect.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        linklist_sort(y, key_le);
        std::vector<std::pair<long, long>> sorted;
        for (t_linklist_node *node = y->head; node; node = node->next) {
            auto *k = static_cast<Keyed *>(node->element);
            sorted.emplace_back(k->key, k->seq);
        }
        EXPECT_EQ(sorted, expect) << n;
        expect_consistent(y);
        object_free(y);
    }

    // A sorted insert goes in front of the first element it may precede.
    t_linklist *z = linklist_new();
    for (long key : {1, 3, 5}) {
        auto *k = static_cast<Keyed *>(object_alloc(keyed_class()));
        k->key = key;
        linklist_append(z, k);
    }
    auto *four = static_cast<Keyed *>(object_alloc(keyed_class()));
    four->key = 4;
    // In {1, 3, 5}, 4 may not precede 1 or 3 but may precede 5, so it lands at index 2.
    EXPECT_EQ(linklist_insert_sorted(z, four, key_le), 2);
    auto *nine = static_cast<Keyed *>(object_alloc(keyed_class()));
    nine->key = 9;
    // 9 may precede none of {1, 3, 4, 5}, so it goes to the end, at index 4.
    EXPECT_EQ(linklist_insert_sorted(z, nine, key_le), 4);
    EXPECT_EQ(linklist_issorted(z, key_le), 1);
    object_free(z);
}

TEST(Linklist, Reordering)
{
    struct Case {
        t_atom_long n;
        std::vector<long> order;
    };
    // A positive count moves elements from the tail to the front, and the count wraps at the list
    // size. For three elements 4 acts as 1, and -5 also acts as 1, since -5 + 6 = 1.
    const Case rotations[] = {
        {1, {2, 0, 1}}, {-1, {1, 2, 0}}, {0, {0, 1, 2}}, {3, {0, 1, 2}}, {4, {2, 0, 1}}, {-5, {2, 0, 1}},
    };
    for (const Case &c : rotations) {
        t_linklist *x = list_of({0, 1, 2});
        linklist_rotate(x, c.n);
        EXPECT_EQ(ids(x), c.order) << "rotate " << c.n;
        expect_consistent(x);
        object_free(x);
    }
    t_linklist *one = list_of({0});
    linklist_rotate(one, 1);
    EXPECT_EQ(ids(one), std::vector<long>{0});
    object_free(one);

    t_linklist *x = list_of({0, 1, 2, 3});
    linklist_reverse(x);
    EXPECT_EQ(ids(x), (std::vector<long>{3, 2, 1, 0}));
    expect_consistent(x);
    // Swapping the two ends turns {3, 2, 1, 0} into {0, 2, 1, 3}; the middle stays put.
    EXPECT_EQ(linklist_swap(x, 0, 3), 0);
    EXPECT_EQ(ids(x), (std::vector<long>{0, 2, 1, 3}));
    EXPECT_EQ(linklist_swap(x, 0, 4), -1);

    // These are named by id, not by index: in {0, 2, 1, 3} the element with id 1 sits at index 2.
    void *e1 = linklist_getindex(x, 2);
    void *e3 = linklist_getindex(x, 3);
    void *e0 = linklist_getindex(x, 0);
    EXPECT_NE(linklist_movebeforeobjptr(x, e3, e0), nullptr);
    EXPECT_EQ(ids(x), (std::vector<long>{3, 0, 2, 1}));
    EXPECT_NE(linklist_moveafterobjptr(x, e3, e1), nullptr);
    EXPECT_EQ(ids(x), (std::vector<long>{0, 2, 1, 3}));
    int stray_frees = 0;
    Probe *stray = probe(99, &stray_frees);
    // An element that is not in the list is refused with null and not adopted, so the test still
    // frees it at the end.
    EXPECT_EQ(linklist_moveafterobjptr(x, stray, e1), nullptr);
    expect_consistent(x);

    // A shuffle keeps every element exactly once.
    linklist_shuffle(x);
    // The resulting order is not predictable, so the ids are sorted before comparing. A lost or
    // doubled element would still show.
    std::vector<long> shuffled = ids(x);
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, (std::vector<long>{0, 1, 2, 3}));
    expect_consistent(x);
    object_free(x);
    object_free(stray);
}

// Reordering in one pass: the order given is taken as it is, each element
// still owned as before; a list that cannot take it so is left alone.
struct ReorderDuringWalk {
    t_linklist *list;
    std::vector<void *> order;
    // Starts at the success value, so the expected -1 can only come from a call made inside the
    // walk.
    t_kiv_err result = 0;
};

t_atom_long reorder_from_walk(void *, void *arg)
{
    auto *s = static_cast<ReorderDuringWalk *>(arg);
    s->result = linklist_reorder(s->list, s->order.data(), t_atom_long(s->order.size()));
    return 0;
}

TEST(Linklist, ReorderTakesTheOrderGivenOrLeavesTheListAlone)
{
    int frees = 0;
    t_linklist *x = list_of({0, 1, 2, 3}, &frees);
    std::vector<void *> order = {linklist_getindex(x, 2), linklist_getindex(x, 0), linklist_getindex(x, 3),
                                 linklist_getindex(x, 1)};
    ASSERT_EQ(linklist_reorder(x, order.data(), 4), 0);
    EXPECT_EQ(ids(x), (std::vector<long>{2, 0, 3, 1}));
    expect_consistent(x);
    // Found and taken out by element as before, and freed with the list.
    EXPECT_EQ(linklist_objptr2index(x, order[2]), 2);
    EXPECT_EQ(linklist_deleteobject(x, order[1]), 0);
    EXPECT_EQ(frees, 1);
    EXPECT_EQ(ids(x), (std::vector<long>{2, 3, 1}));
    object_free(x);
    EXPECT_EQ(frees, 4);

    struct Case {
        const char *what;
        long count; // of the order handed over
        bool mixed; // one element held by reference in an owning list
    };
    const Case refused[] = {
        {"an order shorter than the list", 2, false},
        {"an order longer than the list", 4, false},
        {"elements owned unlike one another", 3, true},
    };
    for (const Case &c : refused) {
        int n = 0;
        t_linklist *y = list_of({0, 1, 2}, &n);
        Probe *extra = probe(9, &n);
        // Four pointers are prepared so that the overlong case has a real fourth element to pass.
        // The other cases hand over only the first two or three.
        std::vector<void *> reversed = {linklist_getindex(y, 2), linklist_getindex(y, 1),
                                        linklist_getindex(y, 0), extra};
        // Makes the middle element, id 1, borrowed while its neighbours stay owned.
        if (c.mixed)
            linklist_objptrflags(y, reversed[1], CONTAINER_FLAG_REF);
        EXPECT_EQ(linklist_reorder(y, reversed.data(), c.count), -1) << c.what;
        EXPECT_EQ(ids(y), (std::vector<long>{0, 1, 2})) << c.what;
        // A refused reorder must leave ownership alone as well as order, so the flag still has to
        // be on this element.
        if (c.mixed) {
            EXPECT_EQ(linklist_getobjptrflags(y, reversed[1]), t_atom_ulong(CONTAINER_FLAG_REF)) << c.what;
        }
        object_free(y);
        // The list did not free the borrowed element, so that falls to the test. extra never
        // entered a list and is freed in each case.
        if (c.mixed)
            object_free(reversed[1]);
        object_free(extra);
    }

    // A walk under way could be standing on any node.
    t_linklist *w = list_of({0, 1, 2});
    ReorderDuringWalk s{w, {linklist_getindex(w, 1), linklist_getindex(w, 2), linklist_getindex(w, 0)}};
    linklist_funall(w, reorder_from_walk, &s);
    EXPECT_EQ(s.result, -1);
    EXPECT_EQ(ids(w), (std::vector<long>{0, 1, 2}));
    // The very same order is accepted once the walk is over, which shows that the walk caused the
    // refusal and not the order.
    EXPECT_EQ(linklist_reorder(w, s.order.data(), 3), 0);
    EXPECT_EQ(ids(w), (std::vector<long>{1, 2, 0}));
    object_free(w);
}

TEST(Linklist, SearchingAndStepping)
{
    t_linklist *x = list_of({0, 1, 2, 3});
    void *found = reinterpret_cast<void *>(1);
    EXPECT_EQ(linklist_findfirst(x, &found, is_id, reinterpret_cast<void *>(2)), 2);
    EXPECT_EQ(id_of(found), 2);
    // A miss also writes null to the output, replacing the element left there by the search
    // before.
    EXPECT_EQ(linklist_findfirst(x, &found, is_id, reinterpret_cast<void *>(8)), -1);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(linklist_objptr2index(x, linklist_getindex(x, 3)), 3);
    EXPECT_EQ(linklist_objptr2index(x, nullptr), -1);
    EXPECT_EQ(linklist_getindex(x, 4), nullptr);
    EXPECT_EQ(linklist_getindex(x, -1), nullptr);

    t_linklist *evens = nullptr;
    linklist_findall(x, &evens, is_even, nullptr);
    ASSERT_NE(evens, nullptr);
    EXPECT_EQ(ids(evens), (std::vector<long>{0, 2}));
    linklist_chuck(evens); // borrowed elements
    // With no match the output is set to null instead of an empty list, so callers must check it
    // before use.
    linklist_findall(x, &evens, is_id, reinterpret_cast<void *>(42));
    EXPECT_EQ(evens, nullptr);

    // Stepping from element to element through the cursor.
    std::vector<long> forward;
    void *e = linklist_getindex(x, 0);
    while (e) {
        forward.push_back(id_of(e));
        // e is passed by value as the element to step from and by address as the place for the
        // result. Past the tail it becomes null, which ends the loop.
        linklist_next(x, e, &e);
    }
    EXPECT_EQ(forward, (std::vector<long>{0, 1, 2, 3}));
    void *last = nullptr;
    EXPECT_EQ(linklist_last(x, &last), 0);
    EXPECT_EQ(id_of(last), 3);
    void *before = nullptr;
    linklist_prev(x, last, &before);
    EXPECT_EQ(id_of(before), 2);
    int frees = 0;
    Probe *absent = probe(50, &frees);
    // Starts non-null, so the check below proves that null was written for an element the list
    // does not hold.
    void *out = reinterpret_cast<void *>(1);
    linklist_next(x, absent, &out);
    EXPECT_EQ(out, nullptr);
    object_free(absent);

    void *array[8];
    EXPECT_EQ(linklist_makearray(x, array, 8), 4);
    // The capacity limits the copy: the list has four elements, but only two are written and
    // reported.
    EXPECT_EQ(linklist_makearray(x, array, 2), 2);
    t_atom atoms[4];
    // The capacity comes before the array here, the reverse of linklist_makearray.
    EXPECT_EQ(linklist_makeatomarray(x, 4, atoms), 4);
    EXPECT_EQ(atoms[1].type, A_OBJ);
    EXPECT_EQ(id_of(atoms[1].value.w_obj), 1);
    object_free(x);

    t_linklist *empty = linklist_new();
    // An empty list gives -1, not 0, so the result cannot be used as a count without a check.
    EXPECT_EQ(linklist_makearray(empty, array, 8), -1);
    EXPECT_EQ(linklist_issorted(empty, key_le), 1);
    linklist_last(empty, &last);
    EXPECT_EQ(last, nullptr);
    object_free(empty);
}

TEST(Linklist, MethodallHonoursDataFlag)
{
    t_linklist *x = list_of({0, 1, 2});
    linklist_append(x, nullptr); // null elements are skipped
    linklist_methodall(x, gensym("poke"), reinterpret_cast<void *>(3));
    for (t_atom_long i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<Probe *>(linklist_getindex(x, i))->pokes, 3);
    // Only the element at index 1 gets this one, taking it from 3 to 4 while the others stay at 3.
    linklist_methodindex(x, 1, gensym("poke"), reinterpret_cast<void *>(1));
    EXPECT_EQ(static_cast<Probe *>(linklist_getindex(x, 1))->pokes, 4);

    // Under either flag the elements are not treated as objects, so no message reaches them and
    // the call by index returns null.
    for (t_atom_ulong flags : {CONTAINER_FLAG_DATA, CONTAINER_FLAG_MEMORY}) {
        linklist_flags(x, flags);
        linklist_methodall(x, gensym("poke"), reinterpret_cast<void *>(100));
        EXPECT_EQ(linklist_methodindex(x, 0, gensym("poke"), reinterpret_cast<void *>(100)), nullptr);
        EXPECT_EQ(static_cast<Probe *>(linklist_getindex(x, 0))->pokes, 3) << flags;
    }
    // Restores ownership of objects before the free. Left at the memory flag, the list would hand
    // the probes to sysmem_freeptr.
    linklist_flags(x, 0);
    object_free(x);
}

TEST(Linklist, AnswersItsMessages)
{
    t_linklist *x = linklist_new();
    int frees = 0;
    Probe *p = probe(4, &frees);
    object_method(x, gensym("append"), p);
    // Messages return a pointer-sized value, so the size has to be cast back to an integer. The
    // index below travels the other way, as a pointer.
    EXPECT_EQ(reinterpret_cast<t_atom_long>(object_method(x, gensym("getsize"))), 1);
    EXPECT_EQ(object_method(x, gensym("getindex"), reinterpret_cast<void *>(0)), p);
    object_method(x, gensym("clear"));
    EXPECT_EQ(frees, 1);
    object_free(x);
}

TEST(Linklist, LockTypes)
{
    t_linklist *ro = linklist_new_readonly(1);
    EXPECT_EQ(ro->lock, nullptr);
    // A read-only list carries no lock; turning read-only off has to create one, and it is a
    // mutex.
    linklist_readonly(ro, 0);
    EXPECT_NE(ro->lock, nullptr);
    EXPECT_EQ(ro->locktype, LINKLIST_LOCK_MUTEX);
    object_free(ro);

    t_linklist *locked = linklist_new();
    EXPECT_NE(locked->lock, nullptr);
    object_free(locked);
    t_linklist *none = linklist_new_locktype(LINKLIST_LOCK_NONE);
    EXPECT_EQ(none->lock, nullptr);
    object_free(none);

    // Writers and readers on several threads, for each locking kind.
    for (t_atom_long type : {LINKLIST_LOCK_MUTEX, LINKLIST_LOCK_RWLOCK}) {
        t_linklist *x = linklist_new_locktype(type);
        // The elements below are plain integers cast to pointers, so the list must neither free
        // them nor send them messages.
        linklist_flags(x, CONTAINER_FLAG_DATA);
        ASSERT_NE(x->lock, nullptr);
        std::atomic<int> seen{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            // t is captured by value because the loop variable changes while the thread runs.
            threads.emplace_back([x, t] {
                // Counting from 1 keeps thread 0 from appending a null pointer.
                for (intptr_t i = 1; i <= 500; ++i)
                    linklist_append(x, reinterpret_cast<void *>(t * 1000 + i));
            });
            threads.emplace_back([x, &seen] {
                for (int i = 0; i < 200; ++i) {
                    void *out = nullptr;
                    if (linklist_findfirst(
                            x, &out, [](void *, void *) -> t_atom_long { return 1; }, nullptr) >= 0)
                        ++seen;
                    linklist_funall(
                        x, [](void *, void *) -> t_atom_long { return 0; }, nullptr);
                }
            });
        }
        // Every thread must be done before the checks below, since expect_consistent follows the
        // node links without taking the lock.
        for (auto &th : threads)
            th.join();
        // Four writers append 500 elements each, so one lost update would leave fewer than 2000.
        EXPECT_EQ(linklist_getsize(x), 2000) << type;
        expect_consistent(x);
        object_free(x);
    }
}

TEST(Linklist, NullListYieldsFailureValues)
{
    // Starts non-null to show that a search on a null list still clears its output. Its address
    // also serves as an arbitrary non-null element pointer.
    void *out = reinterpret_cast<void *>(1);
    EXPECT_EQ(linklist_append(nullptr, nullptr), -1);
    EXPECT_EQ(linklist_insertindex(nullptr, nullptr, 0), -1);
    EXPECT_EQ(linklist_deleteindex(nullptr, 0), -1);
    EXPECT_EQ(linklist_deleteobject(nullptr, &out), -1);
    // Size and flags fall back to 0 for a null list, where most calls above report -1.
    EXPECT_EQ(linklist_getsize(nullptr), 0);
    EXPECT_EQ(linklist_getindex(nullptr, 0), nullptr);
    EXPECT_EQ(linklist_objptr2index(nullptr, &out), -1);
    EXPECT_EQ(linklist_findfirst(nullptr, &out, is_even, nullptr), -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(linklist_makearray(nullptr, &out, 1), -1);
    EXPECT_EQ(linklist_getflags(nullptr), 0u);
    EXPECT_EQ(linklist_insertafterobjptr(nullptr, nullptr, &out), nullptr);
    EXPECT_EQ(linklist_issorted(nullptr, key_le), 1);
    EXPECT_EQ(linklist_funall_break(nullptr, is_even, nullptr), 0);
    // These return nothing to check here, so the test is simply that they come back without
    // crashing.
    linklist_clear(nullptr);
    linklist_sort(nullptr, key_le);
    linklist_methodall(nullptr, gensym("poke"));
    linklist_free(nullptr);
}

} // namespace

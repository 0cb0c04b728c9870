// The dictionary: insertion order with replacement in place, ownership of
// object values by entry flags, strings kept until a converting getter,
// atom lists as atom arrays, key paths, copies and clones, notification of
// changes, and the recursive lock.
#include "kiv.h"
#include "support/kernel_fixtures.h"

#include "kernel/console/postqueue.h"
#include "tests/kernel/data/data_test_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Symbols are interned: equal texts give the same pointer, so the tests compare keys and symbol
// values with plain pointer equality.
t_symbol *S(const char *s)
{
    return gensym(s);
}

// Takes the waiting console rows off the queue and returns their texts in order. A second call
// therefore sees just what was posted since the first, which is how the dump test discards earlier
// output before it starts.
std::vector<std::string> drain_posts()
{
    std::vector<std::string> lines;
    for (Postrow *r : postqueue_console().drain()) {
        // The text is copied into the vector's own string before the row is freed; keeping a
        // pointer into the row would dangle.
        lines.push_back(r->text);
        postrow_free(r);
    }
    return lines;
}

TEST(Dictionary, ReplacingKeepsThePlace)
{
    t_dictionary *d = dictionary_new();
    dictionary_appendlong(d, S("a"), 1);
    dictionary_appendlong(d, S("b"), 2);
    // The third store meets an existing key: the value goes from the long 1 to the float 3.5,
    // while the key stays ahead of b and the count stays 2.
    dictionary_appendfloat(d, S("a"), 3.5);
    EXPECT_EQ(dictionary_keys_in_order(d), (std::vector<std::string>{"a", "b"}));
    double f = 0;
    EXPECT_EQ(dictionary_getfloat(d, S("a"), &f), 0);
    EXPECT_EQ(f, 3.5);
    EXPECT_EQ(dictionary_getentrycount(d), 2);
    // Ordered indexes start at 0, so 1 is the second key, and an index equal to the count yields
    // null instead of failing loudly.
    EXPECT_EQ(dictionary_getorderedkey(d, 1), S("b"));
    EXPECT_EQ(dictionary_getorderedkey(d, 2), nullptr);

    long n = 0;
    t_symbol **keys = nullptr;
    EXPECT_EQ(dictionary_getkeys(d, &n, &keys), 0);
    EXPECT_EQ(n, 2);
    dictionary_freekeys(d, n, keys);
    object_free(d);

    t_dictionary *empty = dictionary_new();
    // The pointer is seeded with a non-null address so that the null check below proves the call
    // itself wrote the output, even with no keys to return.
    keys = reinterpret_cast<t_symbol **>(&n);
    EXPECT_EQ(dictionary_getkeys_ordered(empty, &n, &keys), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(keys, nullptr);
    EXPECT_EQ(dictionary_getkeys_ordered(empty, &n, nullptr), -1);
    object_free(empty);
}

TEST(Dictionary, EntryFlagsDecideWhoFreesObjectValues)
{
    // The probe counters are running totals shared by the tests, so the checks take a snapshot
    // first and compare differences, not absolute numbers.
    data_test_counts &counts = probe_counts();
    t_dictionary *d = dictionary_new();
    struct Case {
        t_atom_long flags;
        bool freed;
    };
    const Case cases[] = {{0, true}, {DICTIONARY_ENTRY_FLAG_REF, false}, {DICTIONARY_ENTRY_FLAG_DATA, false}};
    for (const Case &c : cases) {
        t_object *o = probe_new(1);
        // The snapshot is taken anew in each round, because a round that keeps its object frees it
        // by hand at the end and so moves the counter.
        long frees = counts.frees;
        // With flags 0 the entry owns the object, so the replacement below raises the count by
        // one. With the reference or data flag the count stays put and the test still has to free
        // the object.
        dictionary_appendobject_flags(d, S("obj"), o, c.flags);
        dictionary_appendlong(d, S("obj"), 0); // replacement
        EXPECT_EQ(counts.frees, frees + (c.freed ? 1 : 0)) << c.flags;
        if (!c.freed)
            object_free(o);
    }
    // Storing the object a key already holds keeps it alive.
    t_object *same = probe_new(6);
    dictionary_appendobject(d, S("same"), same);
    long before = counts.frees;
    // A store that freed the old value before looking at the new one would leave the entry
    // pointing at a dead object. The count must not move here, and must rise by exactly one when
    // the entry is deleted.
    dictionary_appendobject(d, S("same"), same);
    EXPECT_EQ(counts.frees, before);
    EXPECT_EQ(probe_id(same), 6);
    dictionary_deleteentry(d, S("same"));
    EXPECT_EQ(counts.frees, before + 1);

    // Deleting frees an owned value, chucking leaves it.
    t_object *kept = probe_new(2);
    t_object *gone = probe_new(3);
    dictionary_appendobject(d, S("kept"), kept);
    dictionary_appendobject(d, S("gone"), gone);
    long frees = counts.frees;
    // After chucking, the entry is gone but the object lives on and belongs to the test, which
    // frees it at the very end, after the dictionary.
    EXPECT_EQ(dictionary_chuckentry(d, S("kept")), 0);
    EXPECT_EQ(counts.frees, frees);
    EXPECT_EQ(dictionary_deleteentry(d, S("gone")), 0);
    EXPECT_EQ(counts.frees, frees + 1);
    EXPECT_EQ(dictionary_deleteentry(d, S("gone")), -1);
    EXPECT_EQ(dictionary_chuckentry(d, S("gone")), -1);
    EXPECT_EQ(dictionary_hasentry(d, S("kept")), 0);

    // Freeing the dictionary frees what it owns, nested values included.
    t_dictionary *inner = dictionary_new();
    dictionary_appendobject(inner, S("deep"), probe_new(4));
    dictionary_appenddictionary(d, S("inner"), reinterpret_cast<t_object *>(inner));
    t_atom av[2];
    atom_setobj(&av[0], probe_new(5));
    atom_setlong(&av[1], 1);
    // An object inside an atom list is owned too. Freeing the dictionary must therefore release
    // two probes: number 4 by way of the nested dictionary and number 5 by way of the list.
    dictionary_appendatoms(d, S("list"), 2, av);
    frees = counts.frees;
    object_free(d);
    EXPECT_EQ(counts.frees, frees + 2);
    object_free(kept);
}

TEST(Dictionary, ClonedStoresOwnTheClone)
{
    data_test_counts &counts = probe_counts();
    t_dictionary *d = dictionary_new();
    t_object *o = probe_new(9);
    long clones = counts.clones;
    // With the clone flag the entry holds a fresh copy and the caller keeps the original. Both
    // must be freed: the copy goes with the dictionary, the original by the test.
    dictionary_appendobject_flags(d, S("c"), o, DICTIONARY_ENTRY_FLAG_CLONE);
    EXPECT_EQ(counts.clones, clones + 1);
    t_object *stored = nullptr;
    dictionary_getobject(d, S("c"), &stored);
    EXPECT_NE(stored, o);
    EXPECT_EQ(probe_id(stored), 9);

    // Not clonable: stored as a reference, logged.
    t_object *plain = probe_new(10, false);
    // The capture surrounds just the one store expected to log, so the text searched below cannot
    // come from another step.
    testing::internal::CaptureStderr();
    dictionary_appendobject_flags(d, S("p"), plain, DICTIONARY_ENTRY_FLAG_CLONE);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("dictionary_appendatom_flags: non-clonable object; class is data_test_plain"),
              std::string::npos);
    dictionary_getobject(d, S("p"), &stored);
    EXPECT_EQ(stored, plain);
    long frees = counts.frees;
    object_free(d);
    EXPECT_EQ(counts.frees, frees + 1); // the clone only
    object_free(o);
    object_free(plain);
}

TEST(Dictionary, AtomListsAreAtomArrays)
{
    t_dictionary *d = dictionary_new();
    t_atom one;
    atom_setlong(&one, 42);
    // A list of one atom is still stored as an atom array, unlike the single long stored further
    // down. The way of storing decides the shape, not the number of atoms.
    dictionary_appendatoms(d, S("l"), 1, &one);
    EXPECT_EQ(dictionary_entryisatomarray(d, S("l")), 1);
    t_object *array = nullptr;
    ASSERT_EQ(dictionary_getatomarray(d, S("l"), &array), 0);
    long n = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, S("l"), &n, &av), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(av, reinterpret_cast<t_atomarray *>(array)->av); // in place, not a copy
    EXPECT_EQ(av[0].value.w_long, 42);

    dictionary_appendlong(d, S("single"), 7);
    // A plain value can be read through the list getter as well: it comes back as a list of one,
    // without the entry having to be an atom array.
    ASSERT_EQ(dictionary_getatoms(d, S("single"), &n, &av), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(av->value.w_long, 7);

    t_atom *copy = nullptr;
    n = 0;
    // Unlike the pointer from dictionary_getatoms, which lies inside the stored array and must not
    // be freed by the reader, this block belongs to the caller.
    ASSERT_EQ(dictionary_copyatoms(d, S("l"), &n, &copy), 0);
    EXPECT_NE(copy, reinterpret_cast<t_atomarray *>(array)->av);
    sysmem_freeptr(copy);

    // Wrong kinds are refused.
    t_object *o = nullptr;
    // Failing getters differ in what they do to the output. Asking for an atom array where a long
    // is stored sets the pointer to null.
    EXPECT_EQ(dictionary_getatomarray(d, S("single"), &o), -1);
    EXPECT_EQ(o, nullptr);
    // This marker address is never dereferenced. It shows that asking for a dictionary where a
    // long is stored leaves the output as it was.
    t_object *untouched = reinterpret_cast<t_object *>(0x1);
    EXPECT_EQ(dictionary_getdictionary(d, S("single"), &untouched), -1);
    EXPECT_EQ(untouched, reinterpret_cast<t_object *>(0x1));
    // When the entry does hold an object, but of another class, the call fails and yet hands that
    // object out. A caller has to test the result, since a non-null pointer does not mean a
    // dictionary.
    EXPECT_EQ(dictionary_getdictionary(d, S("l"), &o), -1);
    EXPECT_EQ(o, array); // set all the same
    // The refused stores share one key, so a single check at the end shows that none of them left
    // a half-made entry behind.
    EXPECT_EQ(dictionary_appendatomarray(d, S("x"), reinterpret_cast<t_object *>(d)), -1);
    EXPECT_EQ(dictionary_appenddictionary(d, S("x"), array), -1);
    EXPECT_EQ(dictionary_appendatom(d, S("x"), nullptr), -1);
    EXPECT_EQ(dictionary_hasentry(d, S("x")), 0);
    object_free(d);
}

TEST(Dictionary, MessageBufferAtomsKeepTheirSeparators)
{
    t_binbuf *b = binbuf_new();
    t_atom av[4];
    atom_setsym(&av[0], S("set"));
    atom_setlong(&av[1], 3);
    atom_setsym(&av[2], S(";"));
    atom_setsym(&av[3], S("$1"));
    // The semicolon and the dollar argument go in as ordinary symbols, yet come out of the
    // dictionary as atoms of type A_SEMI and A_DOLLAR. Passing through the dictionary must not
    // flatten them back into symbols.
    binbuf_append(b, nullptr, 4, av);
    t_dictionary *d = dictionary_new();
    ASSERT_EQ(dictionary_appendbinbuf(d, S("msg"), b), 0);
    long n = 0;
    t_atom *got = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, S("msg"), &n, &got), 0);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(got[2].type, A_SEMI);
    EXPECT_EQ(got[3].type, A_DOLLAR);
    // An empty buffer is refused rather than stored as an empty list, so the key stays absent.
    binbuf_clear(b);
    EXPECT_EQ(dictionary_appendbinbuf(d, S("empty"), b), -1);
    EXPECT_EQ(dictionary_hasentry(d, S("empty")), 0);
    freeobject(b);
    object_free(d);
}

TEST(Dictionary, StringsBecomeSymbolsWhenReadAsSymbols)
{
    t_dictionary *d = dictionary_new();
    dictionary_appendstring(d, S("s"), "hello world");
    EXPECT_EQ(dictionary_entryisstring(d, S("s")), 1);
    const char *text = nullptr;
    EXPECT_EQ(dictionary_getstring(d, S("s"), &text), 0); // does not convert
    EXPECT_STREQ(text, "hello world");
    EXPECT_EQ(dictionary_entryisstring(d, S("s")), 1);
    t_symbol *s = nullptr;
    // Reading as a symbol changes the dictionary: the string object in the entry gives way to the
    // symbol. That is why the entry is a string before this call and not after it, and why the
    // string getter is tried first.
    EXPECT_EQ(dictionary_getsym(d, S("s"), &s), 0);
    EXPECT_EQ(s, S("hello world"));
    EXPECT_EQ(dictionary_entryisstring(d, S("s")), 0);

    // Strings inside an owned atom list convert in place too.
    t_atom av[2];
    atom_setobj(&av[0], string_new("in list"));
    atom_setlong(&av[1], 1);
    dictionary_appendatoms(d, S("l"), 2, av);
    long n = 0;
    t_atom *got = nullptr;
    // The extended getter, called with 0 here, leaves strings as they are. It has to run before
    // dictionary_getatoms, which rewrites the same stored atoms to symbols and would hide the
    // difference.
    dictionary_getatoms_ext(d, S("l"), 0, &n, &got);
    EXPECT_TRUE(atomisstring(&got[0]));
    dictionary_getatoms(d, S("l"), &n, &got);
    EXPECT_EQ(got[0].type, A_SYM);
    EXPECT_EQ(got[0].value.w_sym, S("in list"));

    // A string the dictionary only references stays its owner's.
    t_string *borrowed = string_new("borrowed");
    dictionary_appendobject_flags(d, S("b"), reinterpret_cast<t_object *>(borrowed),
                                  DICTIONARY_ENTRY_FLAG_REF);
    // The caller still gets a symbol, but the entry is not rewritten, since the string belongs to
    // the test, which frees it after the dictionary.
    EXPECT_EQ(dictionary_getsym(d, S("b"), &s), 0);
    EXPECT_EQ(s, S("borrowed"));
    EXPECT_EQ(dictionary_entryisstring(d, S("b")), 1);
    object_free(d);
    object_free(borrowed);
}

TEST(Dictionary, GetStringOfEveryKind)
{
    t_dictionary *d = dictionary_new();
    t_atom a;
    struct Case {
        short type;
        t_atom_long l;
        const char *sym;
        const char *text;
    };
    // Numbers give an empty text and still report success, so the result code alone does not tell
    // that a text was found. A dollar argument gives its digit, 3 becoming $3, while 12 does not
    // fit one digit and gives $0. A dollar symbol gets its dollar sign put back in front.
    const Case cases[] = {
        {A_LONG, 5, nullptr, ""},      {A_SYM, 0, "name", "name"},   {A_SEMI, 0, nullptr, ";"},
        {A_COMMA, 0, nullptr, ","},    {A_DOLLAR, 3, nullptr, "$3"}, {A_DOLLAR, 12, nullptr, "$0"},
        {A_DOLLSYM, 0, "1-x", "$1-x"}, {A_FLOAT, 0, nullptr, ""},
    };
    for (const Case &c : cases) {
        a.type = c.type;
        if (c.sym)
            a.value.w_sym = S(c.sym);
        else
            a.value.w_long = c.l;
        // The cases overwrite one key, so the text pointer is fetched and compared within the same
        // round, before the next store replaces the value.
        dictionary_appendatom(d, S("k"), &a);
        const char *text = nullptr;
        EXPECT_EQ(dictionary_getstring(d, S("k"), &text), 0);
        EXPECT_STREQ(text, c.text);
    }
    const char *text = nullptr;
    EXPECT_EQ(dictionary_getstring(d, S("absent"), &text), -1);
    char def[] = "default";
    // The getter returns -1 even though it supplies the default, and it hands back the caller's
    // own pointer. The default must outlive the use of the result.
    EXPECT_EQ(dictionary_getdefstring(d, S("absent"), &text, def), -1);
    EXPECT_EQ(text, def);
    object_free(d);
}

TEST(Dictionary, TypedGettersAndDefaults)
{
    t_dictionary *d = dictionary_new();
    dictionary_appendlong(d, S("n"), 3);
    dictionary_appendsym(d, S("s"), S("sym"));
    t_atom_long l = 0;
    double f = 0;
    t_symbol *s = nullptr;
    // A long converts to a float on reading, 3 becoming 3.0, but no getter turns a number into a
    // symbol: the next call fails and still overwrites its output.
    EXPECT_EQ(dictionary_getfloat(d, S("n"), &f), 0);
    EXPECT_EQ(f, 3.0);
    EXPECT_EQ(dictionary_getsym(d, S("n"), &s), -1);
    EXPECT_EQ(s, S(""));
    // The getters with a default return -1 when the key is missing although the output is usable.
    // The result tells whether the key was found, not whether the value may be read.
    EXPECT_EQ(dictionary_getdeflong(d, S("nope"), &l, 11), -1);
    EXPECT_EQ(l, 11);
    EXPECT_EQ(dictionary_getdeffloat(d, S("nope"), &f, 1.5), -1);
    EXPECT_EQ(f, 1.5);
    EXPECT_EQ(dictionary_getdefsym(d, S("s"), &s, S("other")), 0);
    EXPECT_EQ(s, S("sym"));
    t_atom def, got;
    atom_setlong(&def, 8);
    EXPECT_EQ(dictionary_getdefatom(d, S("nope"), &got, &def), -1);
    EXPECT_EQ(got.value.w_long, 8);
    long n = 99;
    t_atom *av = nullptr;
    EXPECT_EQ(dictionary_getdefatoms(d, S("nope"), &n, &av, &def), -1);
    // The list returned is the address of the caller's own default atom, not an allocated block,
    // so it must not be freed and lives no longer than that atom.
    EXPECT_EQ(av, &def);
    EXPECT_EQ(n, 99); // the count keeps what the failed call left
    EXPECT_EQ(dictionary_getlong(nullptr, S("n"), &l), -1);
    object_free(d);
}

TEST(Dictionary, KeyPaths)
{
    // a = { b = [ 0, { c = [ 10, 20, 30 ] } ] }
    t_dictionary *d = dictionary_new();
    t_dictionary *a = dictionary_new();
    t_dictionary *inner = dictionary_new();
    t_atom three[3];
    // Fills the list with 10, 20 and 30, so a value found through a path also reveals which index
    // was read.
    for (int i = 0; i < 3; i++)
        atom_setlong(&three[i], 10 * (i + 1));
    dictionary_appendatoms(inner, S("c"), 3, three);
    t_atom b[2];
    atom_setlong(&b[0], 0);
    atom_setobj(&b[1], inner);
    dictionary_appendatoms(a, S("b"), 2, b);
    // The nesting passes ownership down the chain: the list owns inner, a owns the list and d owns
    // a. One object_free of d at the end releases everything.
    dictionary_appenddictionary(d, S("a"), reinterpret_cast<t_object *>(a));

    struct Case {
        const char *path;
        t_kiv_err result;
        long count;        // -1: outputs untouched
        t_atom_long first; // value of the first atom when count > 0
        const char *error;
    };
    // Indexes start at 0: b[1] is the dictionary and c[2] is 30. A problem at the last step is not
    // an error: an index past the end gives count 0 and null, and a missing key leaves the outputs
    // alone. A problem on the way there, such as b[2], b[0] or x, returns -1 with a message.
    const Case cases[] = {
        {"a::b[1]::c", 0, 3, 10, ""},
        {"a::b[1]::c[2]", 0, 1, 30, ""},
        {"a::b[1]::c[5]", 0, 0, 0, ""},
        {"a::b[1]::missing", 0, -1, 0, ""},
        {"a::b[2]::c", -1, -1, 0, "index 2 out of range for dictionary named b"},
        {"a::b[0]::c", -1, -1, 0, "index 0 for dictionary named b is not itself a dictionary"},
        {"x::c", -1, -1, 0, "no dictionary named x, cannot get value"},
        {"a::b", 0, 2, 0, ""},
    };
    for (const Case &c : cases) {
        // Both outputs start with values no successful call would give, so that an untouched
        // output can be told from one set to zero or null.
        long n = -1;
        t_atom *av = reinterpret_cast<t_atom *>(0x1);
        // The buffer starts empty, because the cases without an error compare it with an empty
        // text.
        char err[DICTIONARY_GET_EX_ERRSIZE] = "";
        EXPECT_EQ(dictionary_get_ex(d, S(c.path), &n, &av, err), c.result) << c.path;
        EXPECT_STREQ(err, c.error) << c.path;
        EXPECT_EQ(n, c.count) << c.path;
        if (c.count > 0) {
            EXPECT_EQ(av[0].value.w_long, c.first) << c.path;
        }
        if (c.count == 0) {
            EXPECT_EQ(av, nullptr) << c.path;
        }
    }
    object_free(d);
}

TEST(Dictionary, CloneAndCopies)
{
    data_test_counts &counts = probe_counts();
    // An unusual slot count is asked for so that the check on the copy shows the clone takes over
    // the table size of its source.
    t_dictionary *src = dictionary_new_hashsize(101);
    dictionary_appendlong(src, S("n"), 1);
    dictionary_appendobject(src, S("owned"), probe_new(1));
    t_object *ref = probe_new(2);
    // The reference entry is the one object the source does not own. Its clone must point at the
    // same probe, and the test frees that probe itself after all the dictionaries.
    dictionary_appendobject_flags(src, S("ref"), ref, DICTIONARY_ENTRY_FLAG_REF);
    dictionary_appendobject(src, S("plain"), probe_new(3, false));
    t_dictionary *sub = dictionary_new();
    dictionary_appendstring(sub, S("s"), "sub");
    dictionary_appenddictionary(src, S("sub"), reinterpret_cast<t_object *>(sub));

    testing::internal::CaptureStderr();
    t_dictionary *copy = dictionary_clone(src);
    std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(dictionary_keys_in_order(copy), dictionary_keys_in_order(src));
    EXPECT_EQ(copy->entries->slotcount, 101);
    t_object *o = nullptr;
    dictionary_getobject(copy, S("owned"), &o);
    EXPECT_NE(o, nullptr);
    t_object *orig = nullptr;
    dictionary_getobject(src, S("owned"), &orig);
    EXPECT_NE(o, orig);
    dictionary_getobject(copy, S("ref"), &o);
    EXPECT_EQ(o, ref);
    // A value that cannot be cloned does not make the clone fail or drop the key: the entry is
    // kept, in its place, with a null object. Code reading a cloned dictionary has to expect that.
    dictionary_getobject(copy, S("plain"), &o);
    EXPECT_EQ(o, nullptr);
    EXPECT_NE(log.find("dictionary_clone_cb: non-clonable entity for key plain; class is data_test_plain"),
              std::string::npos)
        << log;
    // Nested dictionaries are copied in depth, so the copy's sub is another object with the same
    // contents, and freeing one leaves the other intact.
    dictionary_getdictionary(copy, S("sub"), &o);
    EXPECT_NE(o, reinterpret_cast<t_object *>(sub));
    const char *text = nullptr;
    dictionary_getstring(reinterpret_cast<t_dictionary *>(o), S("s"), &text);
    EXPECT_STREQ(text, "sub");

    // Copying into an existing dictionary replaces and keeps the rest.
    t_dictionary *dst = dictionary_new();
    dictionary_appendlong(dst, S("mine"), 5);
    dictionary_appendlong(dst, S("n"), 99);
    // The key n exists in both, so its value goes from 99 to 1 but it keeps its place behind mine.
    // The remaining keys follow in source order.
    EXPECT_EQ(dictionary_merge_to_existing(copy, dst), 0);
    EXPECT_EQ(dictionary_keys_in_order(dst),
              (std::vector<std::string>{"mine", "n", "owned", "ref", "plain", "sub"}));
    t_atom_long l = 0;
    dictionary_getlong(dst, S("n"), &l);
    EXPECT_EQ(l, 1);
    // A dictionary cannot be copied onto itself; the call is refused.
    EXPECT_EQ(dictionary_copy_to_existing(dst, dst), -1);

    // Unique copies leave present keys alone; entry lists pick keys.
    t_dictionary *u = dictionary_new();
    dictionary_appendlong(u, S("n"), 7);
    // The destination comes first here, whereas the merge, copy and clone calls take the source
    // first. The result has five entries: its own n, still 7, plus owned, ref, plain and sub.
    EXPECT_EQ(dictionary_copyunique(u, src), 0);
    dictionary_getlong(u, S("n"), &l);
    EXPECT_EQ(l, 7);
    EXPECT_EQ(dictionary_getentrycount(u), 5);
    t_dictionary *picked = dictionary_new();
    // The list of wanted keys ends with a null pointer in place of a count. A key the source lacks
    // is skipped and the call still succeeds.
    t_symbol *wanted[] = {S("n"), S("sub"), S("nothere"), nullptr};
    EXPECT_EQ(dictionary_copyentries(src, picked, wanted), 0);
    EXPECT_EQ(dictionary_keys_in_order(picked), (std::vector<std::string>{"n", "sub"}));

    // Cloning into an existing dictionary replaces all of it.
    EXPECT_EQ(dictionary_clone_to_existing(picked, u), 0);
    // Unlike a merge, this empties the destination first: owned, ref and plain are gone, and with
    // them the clone of probe 1 that u held.
    EXPECT_EQ(dictionary_keys_in_order(u), (std::vector<std::string>{"n", "sub"}));

    // Taken after u was overwritten, so u's clone is already counted. What remains are four
    // probes: the original 1 and the plain probe in src, and one clone each in copy and dst.
    long frees = counts.frees;
    for (t_dictionary *x : {copy, dst, u, picked, src})
        object_free(x);
    // Probe 1 and the clones of it that remained, and the one plain probe.
    EXPECT_EQ(counts.frees, frees + 4);
    object_free(ref);
}

TEST(Dictionary, ReadOnlyModeAndTransactions)
{
    t_dictionary *d = dictionary_new();
    EXPECT_EQ(d->locking, 1);
    // The mode shows as the locking field falling to 0; it does not bar writes. Passing 0 to the
    // same call sets the field back to 1.
    EXPECT_EQ(dictionary_readonly(d, 1), 0);
    EXPECT_EQ(d->locking, 0);
    dictionary_appendlong(d, S("still"), 1); // writing stays allowed
    EXPECT_EQ(dictionary_readonly(d, 0), 0);
    EXPECT_EQ(d->locking, 1);
    // The mutex is recursive: a transaction may call into the dictionary.
    EXPECT_EQ(dictionary_transaction_lock(d), 0);
    dictionary_appendlong(d, S("inside"), 2);
    EXPECT_EQ(dictionary_getentrycount(d), 2);
    // The lock is given back before the dictionary is freed; a transaction left open would keep
    // other threads out.
    EXPECT_EQ(dictionary_transaction_unlock(d), 0);
    object_free(d);
}

TEST(Dictionary, ConcurrentStoresAndReads)
{
    t_dictionary *d = dictionary_new();
    constexpr int threads = 4, keys = 300;
    std::vector<std::thread> pool;
    std::atomic<long> found{0};
    for (int t = 0; t < threads; t++) {
        // The thread number is captured by value, because the loop variable changes while the
        // threads run. The counter is captured by reference, which holds as the threads are joined
        // before it leaves scope.
        pool.emplace_back([d, t, &found] {
            for (int i = 0; i < keys; i++) {
                std::string k = "t" + std::to_string(t) + "k" + std::to_string(i);
                dictionary_appendlong(d, S(k.c_str()), i);
                // All the threads keep replacing this one key while inserting their own, which
                // mixes replacement with growth. Its value is not checked, since it depends on the
                // order in which the threads run.
                dictionary_appendlong(d, S("shared"), i);
                t_atom_long v = -1;
                // No other thread writes this key, so the value read back must be exactly the one
                // just stored.
                if (dictionary_getlong(d, S(k.c_str()), &v) == 0 && v == i)
                    found++;
            }
        });
    }
    // Joining must come before the totals are read and before the dictionary is freed, as the
    // threads use both.
    for (auto &th : pool)
        th.join();
    EXPECT_EQ(found.load(), threads * keys);
    // Four threads with 300 keys each make 1200 entries, and the shared key counts once, giving
    // 1201.
    EXPECT_EQ(dictionary_getentrycount(d), threads * keys + 1);
    object_free(d);
}

TEST(Dictionary, WalkHoldsTheLockAndAllowsReentry)
{
    t_dictionary *d = dictionary_new();
    dictionary_appendlong(d, S("a"), 1);
    dictionary_appendlong(d, S("b"), 2);
    // Carries the state of the walk. The callback is a plain function pointer and cannot capture,
    // so everything it needs, the dictionary included, travels through this struct.
    struct Walk {
        t_dictionary *d;
        std::vector<std::string> keys;
        t_atom_long sum = 0;
    } w{d, {}, 0};
    auto fn = [](t_dictionary_entry *e, Walk *walk) -> t_atom_long {
        walk->keys.push_back(dictionary_entry_getkey(e)->name);
        t_atom_long v = 0;
        dictionary_getlong(walk->d, dictionary_entry_getkey(e), &v); // same thread, same lock
        walk->sum += v;
        return 0;
    };
    // The lambda captures nothing and so converts to a function pointer. It is named with its full
    // type first, because a lambda cannot be reinterpret_cast to the generic method type directly.
    t_atom_long (*cb)(t_dictionary_entry *, Walk *) = fn;
    dictionary_funall(d, reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(cb)), &w);
    EXPECT_EQ(w.keys, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(w.sum, 3);
    object_free(d);
}

TEST(Dictionary, ClearEmptiesAndFrees)
{
    data_test_counts &counts = probe_counts();
    t_dictionary *d = dictionary_new();
    dictionary_appendobject(d, S("o"), probe_new(1));
    long frees = counts.frees;
    // Clearing frees owned values just as freeing does, but the dictionary itself stays usable,
    // which the store afterwards confirms.
    EXPECT_EQ(dictionary_clear(d), 0);
    EXPECT_EQ(counts.frees, frees + 1);
    EXPECT_EQ(dictionary_getentrycount(d), 0);
    dictionary_appendlong(d, S("again"), 1);
    EXPECT_EQ(dictionary_keys_in_order(d), (std::vector<std::string>{"again"}));
    object_free(d);
}

// A client attached to the dictionary's hash table hears every store.
struct listener {
    // The object header has to be the first member, since the struct is passed around as a
    // t_object pointer by plain casts.
    t_object ob;
    long news;
    t_symbol *lastkey;
};

// Counts the messages about new entries and ignores the others. The key that was stored arrives as
// a symbol in the data argument.
t_kiv_err listener_notify(listener *x, t_symbol *, t_symbol *msg, void *, void *data)
{
    if (msg == S("hashtab_entry_new")) {
        x->news++;
        x->lastkey = static_cast<t_symbol *>(data);
    }
    return 0;
}

TEST(Dictionary, StoresAreAnnouncedOnTheHashTable)
{
    // The class is kept in a static so that it is made once per process, even if the test is run
    // repeatedly.
    static t_kivclass *c = nullptr;
    if (!c) {
        c = class_new("dictionary_test_listener", nullptr, nullptr, long(sizeof(listener)), nullptr, A_CANT,
                      0);
        class_addmethod(c, reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(listener_notify)),
                        "notify", A_CANT, 0);
    }
    auto *l = static_cast<listener *>(object_alloc(c));
    t_dictionary *d = dictionary_new();
    // The listener is attached to the inner hash table, not to the dictionary, because that is the
    // object the announcements come from.
    ASSERT_EQ(object_attach_byptr_register(reinterpret_cast<t_object *>(l),
                                           reinterpret_cast<t_object *>(d->entries), S("nobox")),
              0);
    dictionary_appendlong(d, S("k"), 1);
    dictionary_appendlong(d, S("k"), 2); // replacement: the dictionary says so itself
    EXPECT_EQ(l->news, 2);
    EXPECT_EQ(l->lastkey, S("k"));
    // The flags are set on the existing entry and govern the next store to it: the third store
    // replaces the value as before, but the count of announcements stays at 2.
    hashtab_keyflags(d->entries, S("k"), CONTAINER_FLAG_REF | CONTAINER_FLAG_SILENT);
    dictionary_appendlong(d, S("k"), 3);
    EXPECT_EQ(l->news, 2);
    // The listener outlives the hash table here, so it is detached while both objects still exist.
    object_detach_byptr(reinterpret_cast<t_object *>(l), reinterpret_cast<t_object *>(d->entries));
    object_free(d);
    object_free(l);
}

TEST(Dictionary, DumpPostsEachEntry)
{
    // Throws away rows left by earlier tests, which would otherwise turn up in front of the
    // expected ones.
    drain_posts();
    t_dictionary *d = dictionary_new();
    dictionary_appendlong(d, S("n"), 4);
    t_dictionary *sub = dictionary_new();
    dictionary_appendsym(sub, S("s"), S("x"));
    dictionary_appenddictionary(d, S("sub"), reinterpret_cast<t_object *>(sub));
    t_atom av[2];
    atom_setlong(&av[0], 1);
    atom_setsym(&av[1], S("y"));
    dictionary_appendatoms(d, S("l"), 2, av);
    dictionary_dump(d, 1, 0);
    // The nested dictionary is written out between its begin and end rows, before the walk goes on
    // to the next key. The type numbers are those of the stored atoms: 1 for the long, 3 for the
    // symbol and 4 for the objects. List items are numbered from 0.
    EXPECT_EQ(drain_posts(), (std::vector<std::string>{
                                 "key: n, type 1, value 4", "key: sub, type 4, value dictionary", "--begin--",
                                 "key: s, type 3, value x", "--end--", "key: l, type 4, value atomarray",
                                 "-> atomarray (2 items)", "0: 1", "1: y"}));
    object_free(d);
}

TEST(Dictionary, ReplaceArguments)
{
    t_dictionary *d = dictionary_new();
    t_atom stored[3];
    atom_setsym(&stored[0], S("#1"));
    atom_setsym(&stored[1], S("fixed"));
    atom_setsym(&stored[2], S("#2"));
    dictionary_appendatoms(d, S("args"), 3, stored);
    t_atom argv[3]; // argv[0] is the slot of #0
    atom_setsym(&argv[0], S("zero"));
    atom_setlong(&argv[1], 5);
    atom_setsym(&argv[2], S("two"));
    long outc = -1;
    t_atom *outv = nullptr;
    // The count of 3 includes the slot of #0, so #1 takes argv[1] and turns from a symbol into the
    // long 5, and #2 takes the symbol two. The atom without a marker stays. The result 1 says that
    // something was replaced.
    EXPECT_EQ(dictionary_replaceargs(d, S("args"), 3, argv, '#', 0, &outc, &outv), 1);
    ASSERT_EQ(outc, 3); // the value as it was
    EXPECT_EQ(outv[0].value.w_sym, S("#1"));
    // The old value comes back as a block of its own that the caller frees; the dictionary already
    // holds the new atoms.
    sysmem_freeptr(outv);
    long n = 0;
    t_atom *now = nullptr;
    dictionary_getatoms(d, S("args"), &n, &now);
    EXPECT_EQ(now[0].type, A_LONG);
    EXPECT_EQ(now[0].value.w_long, 5);
    EXPECT_EQ(now[2].value.w_sym, S("two"));
    // Nothing left to replace.
    EXPECT_EQ(dictionary_replaceargs(d, S("args"), 3, argv, '#', 0, &outc, &outv), 0);
    // The outputs are reset even when nothing was replaced. Otherwise outv would still hold the
    // block freed after the first call.
    EXPECT_EQ(outc, 0);
    EXPECT_EQ(outv, nullptr);
    object_free(d);
}

// An object with a scalar attribute and an array attribute.
struct attr_owner {
    t_object ob;
    t_atom_long gain;
    // The number of elements of rect in use, at most 4. The array attribute finds it through its
    // offset, apart from the values themselves.
    t_atom_long rectcount;
    double rect[4];
};

// Makes the class on first use and returns the same one afterwards, so that objects made in
// different places, and the prototype looked up later, belong to one class.
t_kivclass *attr_owner_class()
{
    static t_kivclass *c = nullptr;
    if (!c) {
        c = class_new("dictionary_test_attrs", nullptr, nullptr, long(sizeof(attr_owner)), nullptr, A_CANT,
                      0);
        // The attributes reach the fields by byte offset, so the type named here has to match the
        // type of the field.
        class_addattr(
            c, attr_offset_new("gain", S("long"), 0, nullptr, nullptr, long(offsetof(attr_owner, gain))));
        // The maximum of 4 must match the length of rect, since it bounds what may be written
        // there. The offset of the count is given before that of the values.
        class_addattr(c, attr_offset_array_new("rect", S("float64"), 4, 0, nullptr, nullptr,
                                               long(offsetof(attr_owner, rectcount)),
                                               long(offsetof(attr_owner, rect))));
    }
    return c;
}

TEST(Dictionary, AttributesInAndOut)
{
    auto *o = static_cast<t_object *>(object_alloc(attr_owner_class()));
    object_attr_setlong(o, S("gain"), 5);
    const double rect[4] = {1, 2, 3, 4};
    object_attr_setdouble_array(o, S("rect"), 4, rect);

    t_dictionary *d = dictionary_new();
    EXPECT_EQ(dictionary_appendattribute(d, S("gain"), S("gain"), o), 0);
    EXPECT_EQ(dictionary_appendattribute(d, S("rect"), S("rect"), o), 0);
    // An attribute the object does not have makes the call fail without creating the entry.
    EXPECT_EQ(dictionary_appendattribute(d, S("none"), S("nosuch"), o), -1);
    EXPECT_EQ(dictionary_hasentry(d, S("none")), 0);
    EXPECT_EQ(dictionary_entryisatomarray(d, S("gain")), 0); // one atom of a plain attribute
    t_atom_long gain = 0;
    dictionary_getlong(d, S("gain"), &gain);
    EXPECT_EQ(gain, 5);
    long n = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, S("rect"), &n, &av), 0);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(dictionary_entryisatomarray(d, S("rect")), 1);
    // An array attribute holding one value is still stored as a list.
    object_attr_setdouble_array(o, S("rect"), 1, rect);
    dictionary_appendattribute(d, S("rect"), S("rect"), o);
    // The kind of attribute decides the shape: gain became a plain atom, but rect stays an atom
    // array even with a single value, so a reader can rely on its form.
    EXPECT_EQ(dictionary_entryisatomarray(d, S("rect")), 1);

    // Back into an object, from the dictionary or else from the prototype.
    auto *p = static_cast<t_object *>(object_alloc(attr_owner_class()));
    // The stored 5 is replaced by 9, so the value that arrives in p can come from neither the
    // first object nor a fresh field.
    dictionary_appendlong(d, S("gain"), 9);
    EXPECT_EQ(dictionary_getattribute(d, S("gain"), S("gain"), p), 0);
    EXPECT_EQ(object_attr_getlong(p, S("gain")), 9);
    // The prototype is shared by the whole class, so it is not freed here, and the value stored in
    // it serves later lookups for any object of the class.
    t_dictionary *proto = dictionary_prototypefromclass(attr_owner_class());
    dictionary_appendlong(proto, S("gain"), 3);
    t_dictionary *without = dictionary_new();
    EXPECT_EQ(dictionary_getattribute(without, S("gain"), S("gain"), p), 0);
    EXPECT_EQ(object_attr_getlong(p, S("gain")), 3);
    // Sets the field to 0 first. Without this the 3 left by the previous call would make the next
    // check pass even if the prototype were never read.
    object_attr_setlong(p, S("gain"), 0);
    EXPECT_EQ(dictionary_getattribute(nullptr, S("gain"), S("gain"), p), 0);
    EXPECT_EQ(object_attr_getlong(p, S("gain")), 3);
    object_free(without);
    // The key is in neither the dictionary nor the prototype, so there is nothing left to fall
    // back on.
    EXPECT_EQ(dictionary_getattribute(d, S("absent"), S("absent"), p), -1);
    EXPECT_EQ(dictionary_getattribute(d, S("gain"), S("gain"), nullptr), -1);
    object_free(d);
    object_free(o);
    object_free(p);
}

TEST(Dictionary, PrototypeOfAClassIsMadeOnce)
{
    t_kivclass *c = probe_class(true);
    t_dictionary *p = dictionary_prototypefromclass(c);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->locking, 0);
    // Asking again gives the same pointer. The caller does not own it, and freeing it would leave
    // the next caller with a dead dictionary.
    EXPECT_EQ(dictionary_prototypefromclass(c), p);
    EXPECT_EQ(dictionary_prototypefromclass(nullptr), nullptr);
}

TEST(Dictionary, MadeByNameAndCloneMessage)
{
    auto *d = static_cast<t_dictionary *>(object_new(gensym("nobox"), gensym("dictionary")));
    ASSERT_NE(d, nullptr);
    dictionary_appendlong(d, S("k"), 1);
    // The generic clone call has to reach the dictionary's own cloning; the result is a separate
    // object with its own lifetime, so both are freed.
    auto *copy = reinterpret_cast<t_dictionary *>(object_clone(reinterpret_cast<t_object *>(d)));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(dictionary_keys_in_order(copy), (std::vector<std::string>{"k"}));
    object_free(copy);
    object_free(d);
}

// ---------------------------------------------------------------- freeing

std::vector<std::string> g_container_heard;

// Records the names of the messages in a global list, because the listener is a bare t_object with
// no field to hold them.
t_kiv_err container_listener_notify(t_object *, t_symbol *, t_symbol *msg, void *, void *)
{
    g_container_heard.push_back(msg->name);
    return 0;
}

struct ContainerKind {
    const char *name;
    // A new container that owns `child`.
    t_object *(*make)(t_object *child);
};

// The three makers store the child with the default flags, which means the container owns it. That
// makes the count of freed probes the same check for all of them.
const ContainerKind k_containers[] = {
    {"dictionary",
     [](t_object *child) {
         t_dictionary *d = dictionary_new();
         dictionary_appendobject(d, S("child"), child);
         return reinterpret_cast<t_object *>(d);
     }},
    {"hashtab",
     [](t_object *child) {
         t_hashtab *h = hashtab_new(0);
         hashtab_store(h, S("child"), child);
         return reinterpret_cast<t_object *>(h);
     }},
    {"linklist",
     [](t_object *child) {
         t_linklist *l = linklist_new();
         linklist_append(l, child);
         return reinterpret_cast<t_object *>(l);
     }},
};

// A container nothing refers to lets go of what it owns as it goes; one
// with a name, a listener and a second reference still takes every step of
// freeing: the first free only drops a reference, the last one is heard.
TEST(Dictionary, ContainersFreedAloneOrWithListenersNamesAndReferences)
{
    // The initializer of the static runs once, so the class is made and registered a single time
    // however often the test runs.
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("container_test_listener", nullptr, nullptr, sizeof(t_object), nullptr, 0);
        class_addmethod(k, probe_method(container_listener_notify), "notify", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    data_test_counts &counts = probe_counts();
    for (const ContainerKind &kind : k_containers) {
        SCOPED_TRACE(kind.name);
        long frees = counts.frees;
        object_free(kind.make(probe_new(1)));
        EXPECT_EQ(counts.frees, frees + 1);

        auto *listener = static_cast<t_object *>(object_alloc(c));
        // The kind becomes part of the name, so the three rounds do not compete for one registered
        // name.
        t_symbol *name = gensym((std::string("container_test_named_") + kind.name).c_str());
        t_object *x = kind.make(probe_new(2));
        ASSERT_EQ(object_register(gensym("nobox"), name, x), x);
        ASSERT_EQ(object_attach_byptr(listener, x), 0);
        // Adds a second reference, so two calls of object_free are needed before the container
        // really goes.
        ASSERT_EQ(object_retain(x), 0);

        frees = counts.frees;
        // The list is global and still holds the messages of the previous round, so it is emptied
        // just before the part being checked.
        g_container_heard.clear();
        object_free(x); // only drops the second reference
        EXPECT_FALSE(object_isnogood(x));
        EXPECT_EQ(counts.frees, frees);
        EXPECT_TRUE(g_container_heard.empty());

        // The last reference goes: the child is freed once, the name can no longer be found, and
        // the listener is told.
        object_free(x);
        EXPECT_EQ(counts.frees, frees + 1);
        EXPECT_EQ(object_findregistered(gensym("nobox"), name), nullptr);
        // Searches the list instead of comparing all of it, so other messages heard during freeing
        // do not matter.
        EXPECT_NE(std::find(g_container_heard.begin(), g_container_heard.end(), "willfree"),
                  g_container_heard.end());
        object_free(listener);
    }
}

} // namespace

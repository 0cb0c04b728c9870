/*
 * Checks the kernel's atom functions: setting and reading typed values, converting between types,
 * allocating and copying arrays, comparing, printing as text, and filling in placeholders from an
 * argument list. Small builders make the input atoms, and most tests run a table of inputs with
 * the expected results beside them. Objects go into atoms as bare pointers, so each test also
 * settles who frees them, often through a holder that releases them at scope end. Checks on
 * console warnings capture stderr and depend on the system log not being silenced.
 */
#include "kiv.h"
#include "tests/support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{

t_atom along(t_atom_long v)
{
    t_atom a;
    atom_setlong(&a, v);
    return a;
}

t_atom afloat(double v)
{
    t_atom a;
    atom_setfloat(&a, v);
    return a;
}

t_atom asym(const char *text)
{
    t_atom a;
    atom_setsym(&a, gensym(text));
    return a;
}

t_atom aobj(void *o)
{
    t_atom a;
    atom_setobj(&a, o);
    return a;
}

// Builds an atom by writing its fields directly, for type codes that the setters used above do not
// produce, such as A_SEMI or A_DOLLAR. For A_DOLLAR the value is the argument index, so
// atyped(A_DOLLAR, 2) prints as "$2".
t_atom atyped(short type, t_atom_long v = 0)
{
    t_atom a;
    a.type = type;
    a.value.w_long = v;
    return a;
}

// The text goes in without its leading dollar sign: "1-foo" stands for what prints as "$1-foo".
// The digits at the start are the argument index and the remainder is kept as literal text.
t_atom adollsym(const char *text)
{
    t_atom a;
    a.type = A_DOLLSYM;
    a.value.w_sym = gensym(text);
    return a;
}

// What the system log receives while fn runs, with every console line
// mirrored to it. Empty when the log is silenced.
template <class F> std::string logged(F fn)
{
    // The mirror switch is global, so its old value is put back after the capture; otherwise later
    // tests would run with mirroring left on. The capture has to start before fn runs, or its
    // output would be lost.
    const char mirror = g_kiv_mirrortoconsole;
    g_kiv_mirrortoconsole = 1;
    testing::internal::CaptureStderr();
    fn();
    std::string text = testing::internal::GetCapturedStderr();
    g_kiv_mirrortoconsole = mirror;
    return text;
}

// The switch is read after a post has gone out, because gDisableCpost has its final value only
// then. Tests that look for warnings call this first, since a silenced log would make every search
// for a message fail.
bool log_silenced()
{
    cpost("%s", ""); // decides the silence switch
    return gDisableCpost == 1;
}

// Frees the objects a test makes, also when an assertion fails.
struct Objects {
    std::vector<void *> held;
    // Records the pointer and hands it back, so that creation and registration fit in one
    // expression. An object kept here must not be freed by the test or by the function under test,
    // or the destructor would free it a second time.
    template <class T> T *keep(T *o)
    {
        held.push_back(o);
        return o;
    }
    ~Objects()
    {
        for (void *o : held)
            object_free(o);
    }
};

} // namespace

// The same atom is reused for four types in turn, which shows that a setter replaces both the type
// and the value left by the one before. Setters answer 0 on success and -2 for a null atom.
TEST(Atoms, SettersStoreTypeAndValueAndRefuseNull)
{
    t_atom a;
    t_object object = {}; // a dead object: its magic word is 0
    EXPECT_EQ(atom_setlong(&a, -42), 0);
    EXPECT_EQ(atom_gettype(&a), A_LONG);
    EXPECT_EQ(a.value.w_long, -42);
    EXPECT_EQ(atom_setfloat(&a, 2.5), 0);
    EXPECT_EQ(atom_gettype(&a), A_FLOAT);
    EXPECT_EQ(a.value.w_float, 2.5);
    EXPECT_EQ(atom_setsym(&a, ps_bang), 0);
    EXPECT_EQ(atom_gettype(&a), A_SYM);
    EXPECT_EQ(a.value.w_sym, ps_bang);
    EXPECT_EQ(atom_setobj(&a, &object), 0);
    EXPECT_EQ(atom_gettype(&a), A_OBJ);
    EXPECT_EQ(atom_getobj(&a), &object);

    EXPECT_EQ(atom_setlong(nullptr, 1), -2);
    EXPECT_EQ(atom_setfloat(nullptr, 1.0), -2);
    EXPECT_EQ(atom_setsym(nullptr, ps_bang), -2);
    EXPECT_EQ(atom_setobj(nullptr, nullptr), -2);
    EXPECT_EQ(atom_gettype(nullptr), 0);
    // Atoms lie in plain arrays that are copied and measured by size, so the layout is pinned at
    // 16 bytes.
    EXPECT_EQ(sizeof(t_atom), 16u);
}

// Each row gives one atom and what five getters make of it. The charfix column maps to 0..255: a
// float is scaled, so 0.5 gives 127.5, cut to 127, while a long is clamped, so 300 gives 255 and
// -4 gives 0. Floats turn into integers by dropping the fraction (-2.7 gives -2), saturate at the
// 64-bit limits, and give 0 for NaN. Symbols are parsed by atom_getlong and atom_getfloat, whereas
// atom_toint and atom_tofloat answer 0 for them.
TEST(Atoms, GettersConvertByType)
{
    t_object object = {}; // a dead object: its magic word is 0
    const struct {
        t_atom a;
        t_atom_long getlong, toint, charfix;
        double getfloat, tofloat;
    } cases[] = {
        {along(7), 7, 7, 7, 7.0, 7.0},
        {along(300), 300, 300, 255, 300.0, 300.0},
        {along(-4), -4, -4, 0, -4.0, -4.0},
        {afloat(-2.7), -2, -2, 0, -2.7, -2.7},
        {afloat(0.5), 0, 0, 127, 0.5, 0.5},
        {afloat(1.0), 1, 1, 255, 1.0, 1.0},
        {afloat(NAN), 0, 0, 0, NAN, NAN},
        {afloat(1e300), INT64_MAX, INT64_MAX, 255, 1e300, 1e300},
        {afloat(-1e300), INT64_MIN, INT64_MIN, 0, -1e300, -1e300},
        {asym("12abc"), 12, 0, 0, 12.0, 0.0},
        {asym("-3"), -3, 0, 0, -3.0, 0.0},
        {aobj(&object), 0, 0, 0, 0.0, 0.0},
        {atyped(A_SEMI), 0, 0, 0, 0.0, 0.0},
        {atyped(A_DOLLAR, 3), 0, 0, 0, 0.0, 0.0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i));
        EXPECT_EQ(atom_getlong(&c.a), c.getlong);
        EXPECT_EQ(atom_toint(&c.a), c.toint);
        EXPECT_EQ(atom_getcharfix(&c.a), c.charfix);
        // NaN is unequal to itself, so an ordinary comparison would fail even on the right answer.
        if (std::isnan(c.getfloat)) {
            EXPECT_TRUE(std::isnan(atom_getfloat(&c.a)));
            EXPECT_TRUE(std::isnan(atom_tofloat(&c.a)));
        } else {
            EXPECT_EQ(atom_getfloat(&c.a), c.getfloat);
            EXPECT_EQ(atom_tofloat(&c.a), c.tofloat);
        }
    }

    // A null atom reads as the neutral value of the type asked for: zero, the ps_ symbol or a null
    // object.
    EXPECT_EQ(atom_getlong(nullptr), 0);
    EXPECT_EQ(atom_getfloat(nullptr), 0.0);
    EXPECT_EQ(atom_getsym(nullptr), ps_);
    EXPECT_EQ(atom_getobj(nullptr), nullptr);
    EXPECT_EQ(atom_getcharfix(nullptr), 0);
}

// Text is read as a float in single precision and then widened, so "0.1" comes back as about
// 0.1000000015 and differs from the double 0.1. Integer text keeps its full 64-bit range.
TEST(Atoms, SymbolsReadAsNumbersAtTheirPrecision)
{
    t_atom tenth = asym("0.1");
    EXPECT_EQ(atom_getfloat(&tenth), static_cast<double>(0.1f));
    EXPECT_NE(atom_getfloat(&tenth), 0.1);
    t_atom big = asym("9223372036854775807");
    EXPECT_EQ(atom_getlong(&big), INT64_MAX);
    // Texts that are not numbers give 0 (and a warning on the console).
    for (const char *text : {"abc", "", "-"}) {
        t_atom a = asym(text);
        EXPECT_EQ(atom_getlong(&a), 0) << text;
        EXPECT_EQ(atom_getfloat(&a), 0.0) << text;
    }
}

TEST(Atoms, BadNumbersAreWarnedAbout)
{
    if (log_silenced())
        GTEST_SKIP() << "the system log is silenced";
    t_atom abc = asym("abc");
    t_atom empty = asym("");
    // Leading digits are enough for a number, so "12abc" gives 12 without a warning.
    t_atom twelve = asym("12abc");
    EXPECT_NE(logged([&] { EXPECT_EQ(atom_getlong(&abc), 0); }).find("abc: bad number"), std::string::npos);
    EXPECT_NE(logged([&] { EXPECT_EQ(atom_getfloat(&abc), 0.0); }).find("abc: bad number"),
              std::string::npos);
    EXPECT_NE(logged([&] { EXPECT_EQ(atom_getlong(&empty), 0); }).find(": bad number"), std::string::npos);
    EXPECT_EQ(logged([&] { EXPECT_EQ(atom_getlong(&twelve), 12); }).find("bad number"), std::string::npos);
    // atom_toint does not parse symbols at all, so it has no bad text to report and stays silent
    // where atom_getlong warns.
    EXPECT_EQ(logged([&] { EXPECT_EQ(atom_toint(&abc), 0); }).find("bad number"), std::string::npos);
}

// Unlike the number getters, these two do not convert between numbers, symbols and objects: a long
// or float yields ps_ rather than a symbol of its digits. An A_OBJ atom yields ps_ here because
// its object is not a live string object.
TEST(Atoms, GetSymAndGetObjAnswerOnlyTheirType)
{
    t_object object = {}; // a dead object: its magic word is 0
    const t_atom others[] = {along(1), afloat(1.5), aobj(&object), atyped(A_COMMA), atyped(A_NOTHING)};
    for (const t_atom &a : others)
        EXPECT_EQ(atom_getsym(&a), ps_);
    t_atom s = asym("foo");
    EXPECT_EQ(atom_getsym(&s), gensym("foo"));
    EXPECT_EQ(atom_getobj(&s), nullptr);
    t_atom l = along(5);
    EXPECT_EQ(atom_getobj(&l), nullptr);
}

// These readers take an index, a count and an array, and write through the first pointer only on
// success. A caller can therefore preload a default and ignore the result: l is set to 99 and is
// still 99 after three failed reads.
TEST(Atoms, ArgumentAccessKeepsTheDefaultOutOfRange)
{
    t_atom av[] = {along(3), afloat(1.25), asym("x")};
    t_atom_long l = -1;
    float f = -1.0f;
    double d = -1.0;
    t_symbol *s = ps_bang;

    EXPECT_EQ(atom_arg_getlong(&l, 0, 3, av), 0);
    EXPECT_EQ(l, 3);
    EXPECT_EQ(atom_arg_getfloat(&f, 1, 3, av), 0);
    EXPECT_EQ(f, 1.25f);
    // The value is converted to the type asked for, so the long 3 at index 0 arrives as 3.0.
    EXPECT_EQ(atom_arg_getdouble(&d, 0, 3, av), 0);
    EXPECT_EQ(d, 3.0);
    EXPECT_EQ(atom_arg_getsym(&s, 2, 3, av), 0);
    EXPECT_EQ(s, gensym("x"));

    l = 99;
    // Index 3 of 3 atoms is one past the end; a negative index and a null array are refused in the
    // same way.
    EXPECT_EQ(atom_arg_getlong(&l, 3, 3, av), -1);
    EXPECT_EQ(atom_arg_getlong(&l, -1, 3, av), -1);
    EXPECT_EQ(atom_arg_getlong(&l, 0, 3, nullptr), -1);
    EXPECT_EQ(l, 99);
    EXPECT_EQ(atom_arg_getlong(nullptr, 0, 3, av), -1);
    f = 9.0f;
    EXPECT_EQ(atom_arg_getfloat(&f, 3, 3, av), -1);
    EXPECT_EQ(f, 9.0f);
    s = ps_bang;
    EXPECT_EQ(atom_arg_getsym(&s, 5, 3, av), -1);
    EXPECT_EQ(s, ps_bang);
}

// The count and the array pointer are both input and output. Passing an array keeps it and sets
// the flag to 0; passing none gives a new single atom with the flag at 1, which the caller must
// release with sysmem_freeptr.
TEST(Atoms, AllocUsesTheCallersArrayOrAllocates)
{
    t_atom mine[8];
    long ac = 8;
    t_atom *av = mine;
    // Starts at a value that is neither 0 nor 1, so the check below proves that the flag was
    // really written.
    char alloc = 9;
    EXPECT_EQ(atom_alloc(&ac, &av, &alloc), 0);
    EXPECT_EQ(av, mine);
    EXPECT_EQ(ac, 8);
    EXPECT_EQ(alloc, 0);

    ac = 0;
    av = nullptr;
    EXPECT_EQ(atom_alloc(&ac, &av, &alloc), 0);
    ASSERT_NE(av, nullptr);
    EXPECT_EQ(ac, 1);
    EXPECT_EQ(alloc, 1);
    sysmem_freeptr(av);

    // A count without an array is no caller array.
    ac = 5;
    av = nullptr;
    // The flag pointer may be null. The caller then has to know by itself that the array is new
    // and must be freed.
    EXPECT_EQ(atom_alloc(&ac, &av, nullptr), 0);
    EXPECT_EQ(ac, 1);
    sysmem_freeptr(av);
    EXPECT_EQ(atom_alloc(nullptr, &av, nullptr), -2);
}

// The first argument is the number of atoms needed. With room for 8 and a need of 4, the caller's
// array is used and the count drops to 4, so on success it tells the atoms in use and no longer
// the capacity.
TEST(Atoms, AllocArray)
{
    t_atom mine[8];
    long ac = 8;
    t_atom *av = mine;
    char alloc = 9;
    EXPECT_EQ(atom_alloc_array(4, &ac, &av, &alloc), 0);
    EXPECT_EQ(ac, 4);
    EXPECT_EQ(av, mine);
    EXPECT_EQ(alloc, 0);

    ac = 2;
    // A caller array that is too small is an error and not a reason to allocate: 2 is less than 4,
    // so the result is -1 with count and pointer unchanged.
    EXPECT_EQ(atom_alloc_array(4, &ac, &av, &alloc), -1);
    EXPECT_EQ(ac, 2);
    EXPECT_EQ(av, mine);

    ac = 0;
    av = nullptr;
    EXPECT_EQ(atom_alloc_array(4, &ac, &av, &alloc), 0);
    ASSERT_NE(av, nullptr);
    EXPECT_EQ(ac, 4);
    EXPECT_EQ(alloc, 1);
    EXPECT_GE(sysmem_ptrsize(av), long(4 * sizeof(t_atom)));
    sysmem_freeptr(av);
}

// The arguments are the fixed array, its capacity and the number of atoms needed. Needs of 4, 0
// and -1 fit the capacity of 4 and return the fixed array; a need of 5 returns new memory. Each
// start is paired with an end call that gets both pointers and can tell by comparing them whether
// there is anything to free.
TEST(Atoms, DynamicArraysAllocateOnlyWhenTheFixedOneIsTooSmall)
{
    t_atom fixed[4] = {};
    EXPECT_EQ(atom_dynamic_start(fixed, 4, 4), fixed);
    EXPECT_EQ(atom_dynamic_start(fixed, 4, 0), fixed);
    EXPECT_EQ(atom_dynamic_start(fixed, 4, -1), fixed);
    t_atom *big = atom_dynamic_start(fixed, 4, 5);
    ASSERT_NE(big, nullptr);
    EXPECT_NE(big, fixed);
    EXPECT_GE(sysmem_ptrsize(big), long(5 * sizeof(t_atom)));
    atom_dynamic_end(fixed, big);
    atom_dynamic_end(fixed, fixed); // must not free the fixed array
    atom_dynamic_end(fixed, nullptr);
}

// With no destination array, copyatoms allocates one that the caller frees. With a caller array it
// copies as many atoms as fit and still answers 0, so 3 atoms into room for 2 leaves a count of 2;
// callers that need them all must compare the counts.
TEST(Atoms, CopyAtoms)
{
    t_object object = {}; // a dead object: its magic word is 0
    const t_atom src[] = {along(1), asym("two"), aobj(&object)};

    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(copyatoms(3, src, &ac, &av), 0);
    ASSERT_EQ(ac, 3);
    EXPECT_EQ(std::memcmp(av, src, sizeof(src)), 0);
    EXPECT_EQ(av[2].value.w_obj, src[2].value.w_obj); // shared, not duplicated
    sysmem_freeptr(av);

    t_atom mine[2];
    ac = 2;
    av = mine;
    ASSERT_EQ(copyatoms(3, src, &ac, &av), 0);
    EXPECT_EQ(ac, 2);
    EXPECT_EQ(av, mine);
    EXPECT_EQ(mine[1].value.w_sym, gensym("two"));

    EXPECT_EQ(copyatoms(3, src, nullptr, &av), -1);
    EXPECT_EQ(copyatoms(3, src, &ac, nullptr), -1);
}

// A long equals a float that lies a tiny step further from zero: 5 matches 5.0009 and -3 matches
// -3.0005, while 3.002 is too far off. The tolerance is one-sided, so -2.9999 does not match -3
// although it differs by just 0.0001. Atoms of object or punctuation type compare as unequal even
// when both sides are identical, so a result of 0 is no proof that two such atoms differ.
TEST(Atoms, Equality)
{
    t_object object = {}; // a dead object: its magic word is 0
    const struct {
        t_atom a, b;
        long equal;
    } cases[] = {
        {along(5), along(5), 1},           {along(5), along(6), 0},
        {along(5), afloat(5.0009), 1},     {afloat(5.0009), along(5), 1},
        {along(5), afloat(5.5), 0},        {along(3), afloat(3.0005), 1},
        {along(3), afloat(3.002), 0},      {along(-3), afloat(-3.0005), 1},
        {along(-3), afloat(-2.9999), 0},   {along(INT64_MAX), afloat(1e300), 0},
        {along(0), afloat(NAN), 0},        {afloat(1.5), afloat(1.5), 1},
        {afloat(NAN), afloat(NAN), 0},     {asym("x"), asym("x"), 1},
        {asym("x"), asym("y"), 0},         {asym("1"), along(1), 0},
        {aobj(&object), aobj(&object), 0}, {atyped(A_SEMI), atyped(A_SEMI), 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(atom_equal(&cases[i].a, &cases[i].b), cases[i].equal) << "case " << i;
}

// Floats print with two decimals and no exponent, so 1e20 is written out in full. A null atom
// prints like an A_NOTHING one, and a type without a text form of its own prints as "?".
TEST(Atoms, AtomString)
{
    const struct {
        t_atom a;
        const char *text;
    } cases[] = {
        {atyped(A_NOTHING), "(end)"},
        {along(-12), "-12"},
        {afloat(0.5), "0.50"},
        {afloat(2.345), "2.35"},
        {afloat(1e20), "100000000000000000000.00"},
        {asym("foo bar"), "foo bar"},
        {aobj(nullptr), "NULL"},
        {atyped(A_SEMI), ";"},
        {atyped(A_COMMA), ","},
        {atyped(A_DOLLAR, 2), "$2"},
        {adollsym("1-foo"), "$1-foo"},
        {atyped(A_GIMME), "?"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(atom_string(&c.a), c.text);
    EXPECT_STREQ(atom_string(nullptr), "(end)");

    // Long texts are cut to 32,767 characters.
    std::string long_text(40000, 'w');
    t_atom a = asym(long_text.c_str());
    EXPECT_EQ(std::strlen(atom_string(&a)), 32767u);
    t_atom d = adollsym(long_text.c_str());
    EXPECT_EQ(std::strlen(atom_string(&d)), 32767u);
}

// A placeholder is the mark followed by a zero-based index, so "#2" names av[2]. When it is the
// whole text, the atom takes over the argument with its type; when text follows, the result is a
// symbol of the argument's printed form plus that text. The return value is 1 if a placeholder was
// handled and 0 if the atom was left alone.
TEST(Atoms, ReplaceArgWithSymbolPlaceholders)
{
    t_atom av[] = {along(1000), afloat(0.5), asym("osc")};

    t_atom a = asym("#2");
    EXPECT_EQ(atom_replacearg(&a, 3, av, '#', 0, 0), 1);
    EXPECT_EQ(a.type, A_SYM);
    EXPECT_EQ(a.value.w_sym, gensym("osc"));

    // Argument 2 of two (ac = 2) is missing.
    a = asym("#2");
    // The count decides what is missing, not the array: index 2 with a count of 2 is out of range
    // although av[2] exists. By default a missing argument becomes the long 0.
    EXPECT_EQ(atom_replacearg(&a, 2, av, '#', 0, 0), 1);
    EXPECT_EQ(a.type, A_LONG);
    EXPECT_EQ(a.value.w_long, 0);
    a = asym("#2");
    // With keepmissing set, the placeholder text survives. The result is still 1, so it does not
    // mean that the atom now looks different.
    EXPECT_EQ(atom_replacearg(&a, 2, av, '#', 1, 0), 1);
    EXPECT_EQ(a.type, A_SYM);
    EXPECT_EQ(a.value.w_sym, gensym("#2"));

    a = asym("#1");
    EXPECT_EQ(atom_replacearg(&a, 2, av, '#', 0, 0), 1);
    EXPECT_EQ(a.type, A_FLOAT);
    EXPECT_EQ(a.value.w_float, 0.5);

    // Arguments are joined in their atom_string form: "#1-foo" takes 0.5 as "0.50" and gives
    // "0.50-foo". A missing argument gives "0-foo", or the unchanged text when keepmissing is 1.
    // The mark is a parameter, so "$2-x" works with '$'.
    const struct {
        const char *text;
        long ac;
        char mark;
        char keepmissing;
        const char *expect;
    } longer[] = {
        {"#1-foo", 2, '#', 0, "0.50-foo"},  {"#0x", 1, '#', 0, "1000x"},
        {"#2.gain", 3, '#', 0, "osc.gain"}, {"#5-foo", 3, '#', 0, "0-foo"},
        {"#5-foo", 3, '#', 1, "#5-foo"},    {"$2-x", 3, '$', 0, "osc-x"},
    };
    for (const auto &c : longer) {
        a = asym(c.text);
        EXPECT_EQ(atom_replacearg(&a, c.ac, av, c.mark, c.keepmissing, 0), 1) << c.text;
        EXPECT_EQ(a.type, A_SYM);
        EXPECT_STREQ(a.value.w_sym->name, c.expect) << c.text;
    }

    // Not placeholders: left alone.
    for (const char *text : {"foo", "#", "#x", "$1", "1#"}) {
        a = asym(text);
        EXPECT_EQ(atom_replacearg(&a, 3, av, '#', 0, 0), 0) << text;
        EXPECT_EQ(a.value.w_sym, gensym(text));
    }
    t_atom l = along(4);
    EXPECT_EQ(atom_replacearg(&l, 3, av, '#', 0, 0), 0);
    EXPECT_EQ(l.value.w_long, 4);
}

// A_DOLLAR and A_DOLLSYM atoms carry no mark character, so they are handled only when the mark
// passed in is '$'. With '#' they stay as they are and the result is 0.
TEST(Atoms, ReplaceArgWithDollarAtoms)
{
    t_atom av[] = {along(1000), along(440), asym("osc")};

    t_atom a = atyped(A_DOLLAR, 1);
    EXPECT_EQ(atom_replacearg(&a, 3, av, '#', 0, 0), 0);
    EXPECT_EQ(a.type, A_DOLLAR);
    EXPECT_EQ(atom_replacearg(&a, 3, av, '$', 0, 0), 1);
    EXPECT_EQ(a.type, A_LONG);
    EXPECT_EQ(a.value.w_long, 440);

    // A missing argument that is kept turns into a symbol written with '#', not '$': index 7
    // becomes "#7".
    a = atyped(A_DOLLAR, 7);
    EXPECT_EQ(atom_replacearg(&a, 3, av, '$', 1, 0), 1);
    EXPECT_EQ(a.value.w_sym, gensym("#7"));

    a = adollsym("1-freq");
    EXPECT_EQ(atom_replacearg(&a, 3, av, '$', 0, 0), 1);
    EXPECT_EQ(a.type, A_SYM);
    EXPECT_STREQ(a.value.w_sym->name, "440-freq");
    a = adollsym("9-freq");
    EXPECT_EQ(atom_replacearg(&a, 3, av, '$', 1, 0), 1);
    EXPECT_STREQ(a.value.w_sym->name, "#9-freq");
    a = adollsym("2");
    EXPECT_EQ(atom_replacearg(&a, 3, av, '#', 0, 0), 0);

    // The result is cut to 32,767 characters.
    std::string rest(40000, 'r');
    // The digits end at the first letter, so the index is 2 and the 40,000 letters are the rest.
    // The result is "osc" followed by 32,764 of them.
    a = adollsym(("2" + rest).c_str());
    EXPECT_EQ(atom_replacearg(&a, 3, av, '$', 0, 0), 1);
    EXPECT_TRUE(same_long_text(a.value.w_sym->name, ("osc" + rest).substr(0, 32767)));
}

// The three tests look at the object behind the pointer. A null pointer, zeroed memory that holds
// no object, and a symbol that merely spells "string" must all answer 0.
TEST(Atoms, ObjectKindTests)
{
    Objects objects;
    t_string *string = objects.keep(string_new("two words"));
    t_atomarray *array = objects.keep(atomarray_new(0, nullptr));
    t_dictionary *dict = objects.keep(dictionary_new());
    ASSERT_NE(string, nullptr);
    ASSERT_NE(array, nullptr);
    ASSERT_NE(dict, nullptr);
    int notanobject[8] = {};

    const struct {
        t_atom a;
        long isstring, isatomarray, isdictionary;
    } cases[] = {
        {aobj(string), 1, 0, 0},  {aobj(array), 0, 1, 0},       {aobj(dict), 0, 0, 1},
        {aobj(nullptr), 0, 0, 0}, {aobj(notanobject), 0, 0, 0}, {asym("string"), 0, 0, 0},
        {along(1), 0, 0, 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(atomisstring(&cases[i].a), cases[i].isstring) << "case " << i;
        EXPECT_EQ(atomisatomarray(&cases[i].a), cases[i].isatomarray) << "case " << i;
        EXPECT_EQ(atomisdictionary(&cases[i].a), cases[i].isdictionary) << "case " << i;
    }
    EXPECT_EQ(atomisstring(nullptr), 0);
}

// atom_getsym reads the text inside a string object, while atom_string gives the name of the
// object's class. Code that wants the contents must not use atom_string on an object atom.
TEST(Atoms, StringObjectsReadAsSymbols)
{
    Objects objects;
    t_string *string = objects.keep(string_new("two words"));
    t_atomarray *array = objects.keep(atomarray_new(0, nullptr));
    t_atom a = aobj(string);
    EXPECT_EQ(atom_getsym(&a), gensym("two words"));
    t_atom b = aobj(array);
    EXPECT_EQ(atom_getsym(&b), ps_);
    t_atom c = aobj(nullptr);
    EXPECT_EQ(atom_getsym(&c), ps_);
    EXPECT_STREQ(atom_string(&a), "string");
    EXPECT_STREQ(atom_string(&b), "atomarray");
}

TEST(Atoms, StringToAtomFreesTheString)
{
    // This string is not put in an Objects holder, because string_toatom frees it and the holder
    // would free it again.
    t_string *string = string_new("made from text");
    ASSERT_NE(string, nullptr);
    t_atom a = aobj(string);
    string_toatom(&a);
    EXPECT_EQ(a.type, A_SYM);
    EXPECT_EQ(a.value.w_sym, gensym("made from text"));
    // The string is freed (a leak shows in the sanitizer build).

    t_atom l = along(3);
    string_toatom(&l);
    EXPECT_EQ(l.type, A_LONG);
    EXPECT_EQ(l.value.w_long, 3);
}

// Strings are duplicated, while an object that cannot be cloned is shared and reported in the log.
// The call still returns 0, so a caller who frees the results has to know which pointers are
// shared.
TEST(Atoms, CloneAtomsClonesObjectsThatCanBeCloned)
{
    Objects objects;
    t_string *string = objects.keep(string_new("original"));
    t_linklist *list = objects.keep(linklist_new()); // lists cannot be cloned
    const t_atom src[] = {along(1), aobj(string), aobj(list), aobj(nullptr)};

    long ac = 0;
    t_atom *av = nullptr;
    // An assertion inside the lambda leaves only the lambda, so the count is asserted again
    // outside before the array is read.
    std::string log = logged([&] { ASSERT_EQ(cloneatoms(4, src, &ac, &av), 0); });
    ASSERT_EQ(ac, 4);
    EXPECT_EQ(av[0].value.w_long, 1);
    ASSERT_EQ(av[1].type, A_OBJ);
    EXPECT_NE(av[1].value.w_obj, &string->ob);
    EXPECT_TRUE(atomisstring(&av[1]));
    EXPECT_EQ(atom_getsym(&av[1]), gensym("original"));
    // The clone belongs to the test and joins the holder. The list at index 2 is already held, so
    // keeping it from here too would free it twice.
    objects.keep(av[1].value.w_obj);
    EXPECT_EQ(av[2].value.w_obj, &list->ob); // shared
    EXPECT_EQ(av[3].value.w_obj, nullptr);
    if (!log_silenced()) {
        EXPECT_NE(log.find("cloneatoms: non-clonable object; class is linklist"), std::string::npos) << log;
    }
    // Releases the array alone; the objects its atoms point at are freed by the holder.
    sysmem_freeptr(av);
}

TEST(Atoms, ReplaceArgInStringObjects)
{
    t_atom av[] = {along(1000), afloat(0.5), asym("osc")};

    // A string placeholder with a rest becomes a new string; the old one is
    // freed unless keepold asks otherwise.
    t_string *old = string_new("#2-out");
    ASSERT_NE(old, nullptr);
    t_atom a = aobj(old);
    EXPECT_EQ(atom_replacearg(&a, 3, av, '#', 0, 0), 1);
    ASSERT_TRUE(atomisstring(&a));
    EXPECT_STREQ(string_getptr(reinterpret_cast<t_string *>(a.value.w_obj)), "osc-out");
    // Different addresses mean that the new string is made while the old one still occupies its
    // memory.
    EXPECT_NE(static_cast<void *>(a.value.w_obj), static_cast<void *>(old));
    object_free(a.value.w_obj); // the old one was freed: a sanitizer build would see a leak

    old = string_new("#1");
    ASSERT_NE(old, nullptr);
    a = aobj(old);
    // The last argument is keepold. At 1 the atom changes to the float, but the string it pointed
    // at stays alive and is the caller's to free.
    EXPECT_EQ(atom_replacearg(&a, 3, av, '#', 0, 1), 1);
    EXPECT_EQ(a.type, A_FLOAT);
    EXPECT_EQ(a.value.w_float, 0.5);
    EXPECT_FALSE(object_isnogood(old));
    object_free(old); // kept: freeing it here must be its only free

    old = string_new("plain");
    ASSERT_NE(old, nullptr);
    a = aobj(old);
    // With nothing to replace, the atom keeps its object, and the string is not freed even though
    // keepold is 0.
    EXPECT_EQ(atom_replacearg(&a, 3, av, '#', 0, 0), 0);
    EXPECT_EQ(a.value.w_obj, &old->ob);
    object_free(old);
}

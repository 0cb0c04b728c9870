// Atom text: atom_gettext with its flags and precision, the short forms,
// parsing text into atoms, format packing and unpacking and the array
// converters.
#include "kiv.h"
#include "tests/support/atom_builders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Checks the conversions between atoms and text, C values or arrays, in both directions. The small
// builders here make atoms for the tables, and one helper turns a list into a std::string and
// frees the text it was given. Many of the calls share a convention for results: a null pointer
// asks for new memory that the caller must free, while a non-null pointer with a size is the
// caller's own space, which is filled up to that size and no further. The tests are independent
// and keep no common state.
t_atom D(const char *s)
{
    t_atom a = S(s);
    a.type = A_DOLLSYM;
    return a;
}
// A separator is told by its type alone, so the value is only zeroed to keep it defined.
t_atom sep(short type)
{
    t_atom a;
    a.type = type;
    a.value.w_long = 0;
    return a;
}

std::string text_of(std::vector<t_atom> atoms, long flags = 0, long precision = -1)
{
    // Size 0 with a null pointer asks for the text to be allocated, which is why it is freed
    // below. The result is copied first.
    long size = 0;
    char *text = nullptr;
    EXPECT_EQ(atom_gettext_precision(long(atoms.size()), atoms.data(), &size, &text, flags, precision), 0);
    std::string s = text ? text : "<null>";
    sysmem_freeptr(text);
    return s;
}

TEST(AtomText, GettextFormsAndFlags)
{
    // Without flags, special characters get a backslash and spaces cause quotes. A whole float
    // keeps its point, so "3." still reads as a float. The text "$1" is escaped in a plain symbol
    // but not in an A_DOLLSYM atom, where it is a real argument.
    struct {
        std::vector<t_atom> atoms;
        long flags;
        const char *text;
    } cases[] = {
        {{L(1), F(2.5), S("foo")}, 0, "1 2.5 foo"},
        {{L(1), F(2.5), S("foo")}, gettext_comma, "1, 2.5, foo"},
        {{F(3.0)}, 0, "3."},
        {{F(3.0)}, gettext_keepzeros, "3.000000"},
        {{F(3.0)}, gettext_shortfloat | gettext_keepzeros, "3.00"},
        {{F(0.1)}, gettext_longfloat | gettext_keepzeros, "0.100000000000"},
        {{S("a"), sep(A_COMMA), S("b")}, 0, "a, b"},
        {{S("a"), sep(A_SEMI), S("b")}, 0, "a ; b"},
        {{S("hello world")}, 0, "\"hello world\""},
        {{S("hello world")}, gettext_raw, "hello world"},
        {{S("a,b")}, 0, "a\\,b"},
        {{S("a\"b c\\d")}, gettext_quote, "\"a\\\"b c\\\\d\""},
        {{S("a,b;c")}, gettext_quote, "\"a,b;c\""},
        {{S("$1")}, 0, "\\$1"},
        {{S("a,b")}, gettext_noescape, "a,b"},
        {{D("1-foo")}, 0, "$1-foo"},
        {{D("1-foo")}, gettext_quote, "\"$1-foo\""},
        {{sep(A_DOLLAR)}, 0, "$0"},
        {{S("x"), S("\n"), S("y")}, gettext_linebreaks, "x\ny"},
        {{S("x"), S("\n"), S("y")}, 0, "x \n y"},
        {{}, 0, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(text_of(c.atoms, c.flags), c.text);
    EXPECT_EQ(text_of({F(1.0 / 3)}, 0, 3), "0.333");
    EXPECT_EQ(text_of({F(2.5)}, 0, 999), text_of({F(2.5)}, 0, 256)) << "precision is clamped";
}

TEST(AtomText, GettextObjects)
{
    t_atom bad;
    // Readable memory without an object header: the call must recognise that and give a marker
    // text instead of treating it as an object.
    static uint64_t not_an_object[4] = {0, 0, 0, 0};
    atom_setobj(&bad, not_an_object);
    EXPECT_EQ(text_of({bad}), "<nogood_object>");

    t_string *s = string_new("string text");
    t_atom a;
    atom_setobj(&a, s);
    EXPECT_EQ(text_of({a}), "string text") << "an object with a text of its own gives it";
    object_free(s);

    t_object *list = static_cast<t_object *>(object_new(gensym("nobox"), gensym("linklist")));
    ASSERT_NE(list, nullptr);
    atom_setobj(&a, list);
    // An object without a text of its own is shown by its class name.
    EXPECT_EQ(text_of({a}), "linklist");
    object_free(list);
}

TEST(AtomText, GettextBuffersAndErrors)
{
    t_atom atoms[] = {S("abcdef")};
    char buf[4];
    char *p = buf;
    // The size includes the terminator, so 4 bytes hold "abc" and the zero byte, and the rest is
    // cut.
    long size = sizeof buf;
    EXPECT_EQ(atom_gettext(1, atoms, &size, &p, 0), 0);
    EXPECT_STREQ(buf, "abc");

    // The empty list allocates a one-byte text and reports size 0.
    char *text = nullptr;
    size = 0;
    EXPECT_EQ(atom_gettext(0, atoms, &size, &text, 0), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(size, 0);
    sysmem_freeptr(text);

    text = nullptr;
    EXPECT_EQ(atom_gettext(-1, atoms, &size, &text, 0), -1);
    EXPECT_EQ(atom_gettext(1, nullptr, &size, &text, 0), -1);

    text = nullptr;
    size = 0;
    EXPECT_EQ(atom_gettext(1, atoms, &size, &text, 0), 0);
    // Six letters and the terminator, unlike the empty list, whose one byte is reported as 0.
    EXPECT_EQ(size, 7);
    sysmem_freeptr(text);
}

TEST(AtomText, ShortForms)
{
    char text[256] = "";
    t_atom atoms[] = {L(1), F(2.5), S("x"), sep(A_SEMI), D("1-a"), S("end")};
    atoms_totext(text, 6, atoms);
    // The short form writes floats with six decimals and drops the semicolon, leaving no gap where
    // it stood.
    EXPECT_STREQ(text, "1 2.500000 x $1-a end");

    text[0] = '\0';
    t_atom semi = sep(A_SEMI);
    appendatom(&semi, text);
    EXPECT_STREQ(text, "");

    // The nearest double to 2.675 lies slightly below it, so two decimals give 2.67 and not 2.68.
    t_atom f = F(2.675);
    EXPECT_STREQ(atom_string(&f), "2.67") << "rounded as the C library rounds %.2f";
    t_atom_long v = 42;
    EXPECT_STREQ(attostr(A_LONG, &v), "42");
    double d = 1.5;
    // Only some types have a text here: a float gives "?" even though a valid value is passed.
    EXPECT_STREQ(attostr(A_FLOAT, &d), "?");
    EXPECT_STREQ(attostr(A_NOTHING, nullptr), "(end)");
}

TEST(AtomText, ParsingText)
{
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(atom_setparse(&ac, &av, "1 2 3"), 0);
    ASSERT_EQ(ac, 3);
    EXPECT_EQ(av[2].value.w_long, 3);
    sysmem_freeptr(av);

    t_atom two[2];
    av = two;
    // Here the count goes in as the room in the array. The third number is dropped without an
    // error, and av still points at the caller's array, so it must not be freed.
    ac = 2;
    ASSERT_EQ(atom_setparse(&ac, &av, "1 2 3"), 0);
    EXPECT_EQ(ac, 2);
    EXPECT_EQ(av, two);

    // With a null array the incoming 5 means nothing and must be replaced by 0.
    ac = 5;
    av = nullptr;
    EXPECT_EQ(atom_setparse(&ac, &av, ""), 0);
    EXPECT_EQ(ac, 0);
    EXPECT_EQ(atom_setparse(nullptr, &av, "1"), 0);

    t_atom many[8];
    short n = 0;
    // An array rather than a literal, because the function takes writable text.
    char t[] = "a, b;";
    text_toatoms(t, &n, many);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(many[1].type, A_COMMA);
    EXPECT_EQ(many[3].type, A_SEMI);
}

TEST(AtomText, MessageBufferAndValueSources)
{
    t_binbuf *b = binbuf_new();
    ASSERT_NE(b, nullptr);
    char text[] = "x 1, y;";
    // A handle is a pointer to a pointer, built here from local variables, so it must not be freed
    // as a sysmem handle.
    char *p = text;
    char **h = &p;
    ASSERT_EQ(binbuf_text(b, &h, long(std::strlen(text))), 0);
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(atom_setbinbuf(&ac, &av, b), 0);
    // The five atoms are x, 1, the comma, y and the semicolon.
    ASSERT_EQ(ac, 5);
    EXPECT_EQ(av[2].type, A_COMMA);
    sysmem_freeptr(av);

    // A caller array smaller than the buffer is never overrun.
    t_atom two[2];
    av = two;
    ac = 2;
    ASSERT_EQ(atom_setbinbuf(&ac, &av, b), 0);
    EXPECT_EQ(ac, 2);

    ac = 9;
    av = nullptr;
    EXPECT_EQ(atom_setbinbuf(&ac, &av, nullptr), 0);
    EXPECT_EQ(ac, 0);
    freeobject(b);
}

TEST(AtomText, SetformatPacksLetters)
{
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(atom_setformat(&ac, &av, "ssl", gensym("foo"), gensym("bar"), 3), 0);
    ASSERT_EQ(ac, 3);
    EXPECT_EQ(av[0].value.w_sym, gensym("foo"));
    EXPECT_EQ(av[2].value.w_long, 3);
    sysmem_freeptr(av);

    t_atom two[2];
    av = two;
    ac = 2;
    // Three letters for two places: the last value is dropped and the call still succeeds.
    ASSERT_EQ(atom_setformat(&ac, &av, "ssl", gensym("foo"), gensym("bar"), 3), 0);
    EXPECT_EQ(ac, 2);

    ac = 0;
    av = nullptr;
    // Spaces in the format are skipped. The letter p parses its text into as many atoms as it
    // holds, here two, so four letters give five atoms.
    ASSERT_EQ(atom_setformat(&ac, &av, "l z a p", -1, nullptr, nullptr, "7 eight"), 0);
    ASSERT_EQ(ac, 5);
    EXPECT_EQ(av[0].value.w_long, -1) << "c and l sign-extend 32 bits";
    EXPECT_EQ(av[1].value.w_sym, gensym("<NULL>"));
    EXPECT_EQ(av[2].type, A_LONG);
    EXPECT_EQ(av[3].value.w_long, 7);
    EXPECT_EQ(av[4].value.w_sym, gensym("eight"));
    sysmem_freeptr(av);

    std::vector<t_atom_long> values(3000, 9);
    ac = 0;
    av = nullptr;
    ASSERT_EQ(atom_setformat(&ac, &av, "X", 3000, values.data()), 0);
    // One call packs at most 2,048 atoms, so the last 952 of the 3,000 values are left out without
    // an error.
    EXPECT_EQ(ac, 2048);
    sysmem_freeptr(av);

    const char *names[] = {"p", nullptr};
    double dv[] = {0.5, 1.5};
    // Above 127, so reading it as a signed char would give -56.
    unsigned char cv[] = {200};
    ac = 0;
    av = nullptr;
    // Capital letters take a count and then an array: 2 names, 2 doubles and 1 byte make five
    // atoms.
    ASSERT_EQ(atom_setformat(&ac, &av, "ZDC", 2, names, 2, dv, 1, cv), 0);
    ASSERT_EQ(ac, 5);
    EXPECT_EQ(av[1].value.w_sym, gensym("<NULL>"));
    EXPECT_DOUBLE_EQ(av[3].value.w_float, 1.5);
    EXPECT_EQ(av[4].value.w_long, 200);
    sysmem_freeptr(av);

    ac = 0;
    av = nullptr;
    ASSERT_EQ(atom_setformat(&ac, &av, "?!", 0), 0);
    EXPECT_EQ(ac, 0);
    EXPECT_EQ(av, nullptr) << "no array for zero atoms";
}

TEST(AtomText, GetformatUnpacksLetters)
{
    t_atom atoms[] = {L(1), S("foo"), F(2.5)};
    t_atom_long l = 0;
    t_symbol *s = nullptr;
    float f = -1;
    atom_getformat(3, atoms, "lsf", &l, &s, &f);
    EXPECT_EQ(l, 1);
    EXPECT_EQ(s, gensym("foo"));
    EXPECT_FLOAT_EQ(f, 2.5f);

    // Reset so that the check can tell an untouched variable from one written again.
    f = -1;
    atom_getformat(2, atoms, "lsf", &l, &s, &f);
    EXPECT_FLOAT_EQ(f, -1.0f) << "no atom left for f";

    const char *z = nullptr;
    double d = 0;
    // The null pointer uses up the first atom without storing it, so z receives the second and d
    // the third.
    atom_getformat(3, atoms, "?l z d", nullptr, &z, &d);
    EXPECT_STREQ(z, "foo");
    EXPECT_DOUBLE_EQ(d, 2.5);

    t_atom_long arr[5] = {0, 0, 0, 0, 0};
    atom_getformat(3, atoms, "X", 5, arr);
    EXPECT_EQ(arr[0], 1);
    EXPECT_EQ(arr[3], 0) << "at most the atoms that remain";
}

TEST(AtomText, ArrayConverters)
{
    t_atom atoms[3];
    long in[] = {1, 2, 3, 4};
    // The error does not undo the work: the three values that fit are stored before -1 is
    // returned.
    EXPECT_EQ(atom_setlong_array(3, atoms, 4, in), -1) << "fewer atoms than values";
    EXPECT_EQ(atoms[2].value.w_long, 3);
    // Writes only the first two atoms. The third still holds 3 from the call before, which is what
    // the read into doubles finds.
    EXPECT_EQ(atom_setlong_array(3, atoms, 2, in), 0);
    double out[3] = {0, 0, 0};
    EXPECT_EQ(atom_getdouble_array(3, atoms, 3, out), 0);
    EXPECT_DOUBLE_EQ(out[2], 3.0);
    unsigned char c[] = {255};
    atom_setchar_array(1, atoms, 1, c);
    EXPECT_EQ(atoms[0].value.w_long, 255);
    // A null array gives -2, which callers can tell from the -1 for too few atoms.
    EXPECT_EQ(atom_getsym_array(3, atoms, 1, nullptr), -2);
    EXPECT_EQ(atom_setfloat_array(3, nullptr, 1, nullptr), -2);
}

} // namespace

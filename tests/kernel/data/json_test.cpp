// The JSON reader and writer: the file layout byte for byte, the number
// forms, the message-atom string forms, round trips, and refusal of
// malformed text without leaks or half-built results.
#include "kiv.h"

#include "kernel/console/postqueue.h"
#include "kernel/data/json_reader_internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Empties the console queue and returns the texts in the order they were handed out. Each drained
// row belongs to the caller, so its text is copied into a std::string before the row is freed.
std::vector<std::string> drain_posts()
{
    std::vector<std::string> lines;
    for (Postrow *r : postqueue_console().drain()) {
        lines.push_back(r->text);
        postrow_free(r);
    }
    return lines;
}

// Holds the outcome of one parse and owns the value. The destructor frees the value only when it
// is an object, so the A_LONG that parse() puts there beforehand is left alone after a refusal.
// Copying is deleted because both copies would free the same object.
struct Parsed {
    t_kiv_err err = 0;
    t_atom value{};
    std::string error;

    Parsed() = default;
    Parsed(const Parsed &) = delete;
    Parsed &operator=(const Parsed &) = delete;
    ~Parsed()
    {
        if (value.type == A_OBJ && value.value.w_obj)
            object_free(value.value.w_obj);
    }
    // Neither accessor checks the type. A test has to know that the parse succeeded and which
    // container it gave before it follows the pointer.
    t_dictionary *dict() const { return reinterpret_cast<t_dictionary *>(value.value.w_obj); }
    t_atomarray *array() const { return reinterpret_cast<t_atomarray *>(value.value.w_obj); }
};

// Parses `text` (all of it, embedded zero bytes included); the error
// description is kept when the parse fails.
void parse(const std::string &text, Parsed &out)
{
    t_jsonreader *r = jsonreader_new();
    // A fatal gtest assertion can stand only in a function returning void, which is why the result
    // goes out through a parameter. It leaves this helper, not the calling test.
    ASSERT_NE(r, nullptr);
    // The texts read here give an object or A_NOTHING at the top level, never a bare number.
    // Finding A_LONG afterwards therefore shows that the reader did not touch the output.
    out.value.type = A_LONG;
    out.value.value.w_long = 77; // must survive a failed parse
    out.err = jsonreader_parse_len(r, text.data(), t_atom_long(text.size()), &out.value);
    char buf[JSONREADER_ERRORSTRING_SIZE];
    // The description is fetched after a successful parse too, where it reads "error: none". The
    // reader is asked before it is freed.
    jsonreader_errorstring(r, text.c_str(), buf);
    out.error = buf;
    object_free(r);
}

// Takes over the writer: the text is copied out and the writer freed, so w must not be used after
// the call. The handle is not detached and still belongs to the writer, so the copy has to come
// first.
std::string take_output(t_jsonwriter *w)
{
    t_handle h = nullptr;
    EXPECT_EQ(jsonwriter_getoutput(w, &h), 0);
    // A null handle, or a handle to nothing, gives an empty string instead of a crash in the
    // comparison that follows.
    std::string s = h && *h ? std::string(*h) : std::string();
    object_free(w);
    return s;
}

// Writes with a fresh writer each time, so no indentation or text carries over from an earlier
// call. The dictionary stays with the caller.
std::string write_dictionary(t_dictionary *d)
{
    t_jsonwriter *w = jsonwriter_new();
    EXPECT_EQ(jsonwriter_writedictionary(w, d), 0);
    return take_output(w);
}

// Returns the text even when the writer reports an error, because atoms it reports with -1 are
// still written in some form. A caller that cares about the code passes result; the others leave
// it null.
std::string write_atom(const t_atom &a, t_kiv_err *result = nullptr)
{
    t_jsonwriter *w = jsonwriter_new();
    t_kiv_err err = jsonwriter_writeatom(w, &a);
    if (result)
        *result = err;
    return take_output(w);
}

// Deep equality of values as the reader builds them: dictionaries by keys in
// order, arrays element by element, strings and symbols by text.
bool same_value(const t_atom &a, const t_atom &b);

// Walks both key lists in stored order, so the same entries in another order count as different.
// Keys are compared as pointers, which works because gensym gives one symbol per name. Values go
// back through same_value, which calls this function again for nested dictionaries.
bool same_dictionary(t_dictionary *a, t_dictionary *b)
{
    long na = 0, nb = 0;
    t_symbol **ka = nullptr, **kb = nullptr;
    dictionary_getkeys_ordered(a, &na, &ka);
    dictionary_getkeys_ordered(b, &nb, &kb);
    // Unequal counts stop the loop before its first step, so index i is within both key lists
    // whenever it runs.
    bool same = na == nb;
    for (long i = 0; same && i < na; i++) {
        same = ka[i] == kb[i];
        long ca = 0, cb = 0;
        t_atom *aa = nullptr, *ab = nullptr;
        if (same) {
            dictionary_getatoms_ext(a, ka[i], 0, &ca, &aa);
            dictionary_getatoms_ext(b, kb[i], 0, &cb, &ab);
            // Compare the stored values themselves, without converting.
            same = ca == cb;
            // The atom count does not tell a list of one value from the plain value: [1] and 1 can
            // both come out as a single atom. Asking whether the entry is an atom array keeps the
            // two apart.
            bool arraya = dictionary_entryisatomarray(a, ka[i]),
                 arrayb = dictionary_entryisatomarray(b, kb[i]);
            same = same && arraya == arrayb;
            for (long k = 0; same && k < ca; k++)
                same = same_value(aa[k], ab[k]);
        }
    }
    // The loop ends early by its condition and not by a return, so both key lists are freed
    // whether or not the dictionaries match.
    dictionary_freekeys(a, na, ka);
    dictionary_freekeys(b, nb, kb);
    return same;
}

// Gives the characters of a symbol or a string object, and null for whatever is not text. The
// pointer belongs to the atom's symbol or string, so it must not be used after the string is
// freed.
const char *text_of(const t_atom &a)
{
    if (a.type == A_SYM)
        return a.value.w_sym->name;
    if (atomisstring(&a))
        return string_getptr(reinterpret_cast<t_string *>(a.value.w_obj));
    return nullptr;
}

bool same_value(const t_atom &a, const t_atom &b)
{
    // Text is compared before the types are, because the same characters may be held by a symbol
    // on one side and a string object on the other. If just one side is text, the values differ.
    if (text_of(a) || text_of(b))
        return text_of(a) && text_of(b) && std::strcmp(text_of(a), text_of(b)) == 0;
    if (a.type != b.type)
        return false;
    switch (a.type) {
    case A_LONG:
    case A_DOLLAR:
        return a.value.w_long == b.value.w_long;
    case A_FLOAT:
        // Comparing the bytes keeps 0.0 and -0.0 apart, which == would call equal, and lets a NaN
        // match itself.
        return std::memcmp(&a.value.w_float, &b.value.w_float, sizeof(double)) == 0;
    case A_DOLLSYM:
        return a.value.w_sym == b.value.w_sym;
    case A_OBJ:
        if (atomisdictionary(&a) && atomisdictionary(&b))
            return same_dictionary(reinterpret_cast<t_dictionary *>(a.value.w_obj),
                                   reinterpret_cast<t_dictionary *>(b.value.w_obj));
        if (atomisatomarray(&a) && atomisatomarray(&b)) {
            auto *x = reinterpret_cast<t_atomarray *>(a.value.w_obj);
            auto *y = reinterpret_cast<t_atomarray *>(b.value.w_obj);
            // The lengths must agree first, as the loop below indexes both arrays by the length of
            // x.
            if (x->ac != y->ac)
                return false;
            for (t_atom_long i = 0; i < x->ac; i++)
                if (!same_value(x->av[i], y->av[i]))
                    return false;
            return true;
        }
        // Two objects that are not both dictionaries or both arrays are unequal, even if they are
        // the same object.
        return false;
    default:
        // Atoms such as A_NOTHING, A_SEMI and A_COMMA carry no value that matters, so the equal
        // types already checked are enough.
        return true;
    }
}

// The console queue is shared by the whole program. Draining it before and after each test keeps
// the posts of one test out of the exact counts that another expects.
class Json : public ::testing::Test
{
  protected:
    void SetUp() override { drain_posts(); }
    void TearDown() override { drain_posts(); }
};

// ---------------------------------------------------------------- writer layout

TEST_F(Json, WriterLaysOutTheWorkedExample)
{
    t_dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("a"), 1);
    t_dictionary *b = dictionary_new();
    dictionary_appendsym(b, gensym("c"), gensym("x"));
    // Once appended, a dictionary goes with its parent: b here and inner further down are not
    // freed separately, only d at the end.
    dictionary_appenddictionary(d, gensym("b"), reinterpret_cast<t_object *>(b));
    t_dictionary *inner = dictionary_new();
    // A zeroed atom has the type A_NOTHING, which is written as null.
    t_atom nothing{};
    dictionary_appendatom(inner, gensym("e"), &nothing);
    t_atom atoms[3];
    atom_setlong(&atoms[0], 1);
    atom_setfloat(&atoms[1], 2.5);
    atom_setobj(&atoms[2], inner);
    dictionary_appendatoms(d, gensym("d"), 3, atoms);

    // A nested dictionary writes its own indentation after the " : ", and its closing brace ends
    // the line. That is why the comma after "b" stands on a line of its own and the closing
    // bracket of "d" starts one.
    EXPECT_EQ(write_dictionary(d), "{\n"
                                   "\t\"a\" : 1,\n"
                                   "\t\"b\" : \t{\n"
                                   "\t\t\"c\" : \"x\"\n"
                                   "\t}\n"
                                   ",\n"
                                   "\t\"d\" : [ 1, 2.5, \t\t{\n"
                                   "\t\t\t\"e\" : null\n"
                                   "\t\t}\n"
                                   " ]\n"
                                   "}\n");
    object_free(d);
}

TEST_F(Json, WriterEmptyDictionaryAndArray)
{
    t_dictionary *d = dictionary_new();
    // Without entries the line break after the opening brace and the one before the closing brace
    // meet, which leaves an empty line. An empty list likewise keeps both of its inner spaces.
    EXPECT_EQ(write_dictionary(d), "{\n\n}\n");
    dictionary_appendatoms(d, gensym("list"), 0, nullptr);
    EXPECT_EQ(write_dictionary(d), "{\n\t\"list\" : [  ]\n}\n");
    object_free(d);
}

TEST_F(Json, WriterIndentStopsAt511Tabs)
{
    // 600 nested dictionaries: the innermost lines are indented 511 tabs.
    t_dictionary *top = dictionary_new();
    t_dictionary *d = top;
    // The leaf ends up in the 601st dictionary, top plus 600 children, so without the limit its
    // line would start with 601 tabs.
    for (int i = 0; i < 600; i++) {
        t_dictionary *child = dictionary_new();
        dictionary_appenddictionary(d, gensym("k"), reinterpret_cast<t_object *>(child));
        d = child;
    }
    dictionary_appendlong(d, gensym("leaf"), 1);
    std::string text = write_dictionary(top);
    size_t at = text.find("\"leaf\"");
    ASSERT_NE(at, std::string::npos);
    size_t tabs = 0;
    // Counts backwards from the opening quote of the key. The bound on at keeps the index from
    // running off the front of the text.
    while (tabs < at && text[at - 1 - tabs] == '\t')
        tabs++;
    EXPECT_EQ(tabs, 511u);
    object_free(top);
}

TEST_F(Json, WriterAtomForms)
{
    struct Case {
        t_atom atom;
        const char *text;
        t_kiv_err result;
    };
    // The A_SEMI, A_COMMA and dollar atoms set below are message atoms, while the symbols hold the
    // same characters as ordinary text. The writer has to give the two groups different spellings,
    // or reading them back could not tell them apart.
    t_atom sym_semi, sym_comma, sym_dollar, sym_plain, semi, comma, dollar, dollsym, nothing, nullsym;
    atom_setsym(&sym_semi, gensym(";"));
    atom_setsym(&sym_comma, gensym(","));
    atom_setsym(&sym_dollar, gensym("$"));
    atom_setsym(&sym_plain, gensym("a/b \xc3\xa9"));
    semi.type = A_SEMI;
    comma.type = A_COMMA;
    dollar.type = A_DOLLAR;
    dollar.value.w_long = 3;
    dollsym.type = A_DOLLSYM;
    dollsym.value.w_sym = gensym("1-x");
    nothing.type = A_NOTHING;
    atom_setsym(&nullsym, nullptr);
    // A symbol that is just ";" goes out as an escape, and the A_SEMI atom as a bare ";". Message
    // atoms are written in full and yet return -1, so the code alone does not say that text is
    // missing. A null symbol becomes an empty string.
    const Case cases[] = {
        {sym_semi, "\"\\u003b\"", 0},
        {sym_comma, "\"\\u002c\"", 0},
        {sym_dollar, "\"\\u0024\"", 0},
        {sym_plain, "\"a/b \xc3\xa9\"", 0},
        {semi, "\";\"", -1},
        {comma, "\",\"", -1},
        {dollar, "\"$3\"", -1},
        {dollsym, "\"$1-x\"", -1},
        {nothing, "null", 0},
        {nullsym, "\"\"", 0},
    };
    for (const Case &c : cases) {
        t_kiv_err result = 99;
        EXPECT_EQ(write_atom(c.atom, &result), c.text);
        EXPECT_EQ(result, c.result) << c.text;
    }
}

TEST_F(Json, WriterEscapesStrings)
{
    t_string *s = string_new("tab\there \"quoted\" back\\slash\nline\rret\bbs\x01"
                             "ctl/slash");
    t_atom a;
    atom_setobj(&a, s);
    EXPECT_EQ(write_atom(a), "\"tab\\there \\\"quoted\\\" back\\\\slash\\nline\\rret\\bbs\\u0001ctl/slash\"");
    object_free(s);
}

TEST_F(Json, WriterKeepsTextFromOlderEncodingsReadable)
{
    // Bytes that are not UTF-8 go out as the Latin-1 characters they stand
    // for; well-formed sequences stay as they are.
    t_atom a;
    atom_setsym(&a, gensym("caf\xe9 \xc3\xa9 \xed\xa0\x80 \xf0\x9f\x98"));
    std::string text = write_atom(a);
    EXPECT_EQ(text, "\"caf\\u00e9 \xc3\xa9 \\u00ed\\u00a0\\u0080 \\u00f0\\u009f\\u0098\"");
    Parsed p;
    parse("[" + text + "]", p);
    ASSERT_EQ(p.err, 0) << p.error;
    // The trip is readable but not byte for byte: the single byte e9 comes back as the two bytes
    // c3 a9, the UTF-8 form of the same character. The other stray bytes double in the same way.
    EXPECT_STREQ(text_of(p.array()->av[0]),
                 "caf\xc3\xa9 \xc3\xa9 \xc3\xad\xc2\xa0\xc2\x80 \xc3\xb0\xc2\x9f\xc2\x98");
}

TEST_F(Json, LongStringsAreWrittenInPieces)
{
    // Escapes and multi-byte characters across the writer's pieces.
    std::string text = std::string(4095, 'a') + "\xc3\xa9";
    // The two-byte character above takes offsets 4095 and 4096, across a 4096-byte boundary. Each
    // round here adds five bytes, a tab, a quote and a three-byte character. Five shares no factor
    // with a power of two, so block edges of such sizes fall at changing places within the group.
    for (int i = 0; i < 3000; i++)
        text += "\t\"\xe2\x82\xac";
    t_string *s = string_new(text.c_str());
    t_atom a;
    atom_setobj(&a, s);
    std::string json = write_atom(a);
    object_free(s);
    Parsed p;
    parse("[" + json + "]", p);
    ASSERT_EQ(p.err, 0) << p.error;
    EXPECT_EQ(std::string(text_of(p.array()->av[0])), text);
}

TEST_F(Json, WriterOtherObjectsAndUnsupportedTypes)
{
    t_linklist *list = linklist_new();
    t_atom a;
    atom_setobj(&a, list);
    t_kiv_err result = 0;
    // An object that is neither text nor a container is written as its class name in quotes. The
    // call returns -1 but posts nothing: the single post counted below comes from the A_GIMME
    // atom.
    EXPECT_EQ(write_atom(a, &result), "\"linklist\"");
    EXPECT_EQ(result, -1);
    object_free(list);

    t_atom odd;
    odd.type = A_GIMME;
    odd.value.w_long = 0;
    // null keeps the surrounding text well formed, while the return code and the post tell of the
    // lost value.
    EXPECT_EQ(write_atom(odd, &result), "null");
    EXPECT_EQ(result, -1);
    std::vector<std::string> posts = drain_posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0], "jsonwriter_writeatom: unsupported atom type: 8");
}

TEST_F(Json, WriterNonFiniteFloatsBecomeZeroWithAWarning)
{
    for (double f : {INFINITY, -INFINITY, NAN}) {
        t_atom a;
        atom_setfloat(&a, f);
        // JSON has no form for infinity or NaN. The bare "0." differs from the "0.0" of a real
        // zero, and the reader takes it back as a float.
        EXPECT_EQ(write_atom(a), "0.");
    }
    std::vector<std::string> posts = drain_posts();
    // Three values give three posts, so the warning is repeated for each value and not held to one
    // per run.
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_EQ(posts[0],
              "detected out-of-range float value (inf or nan) when writing JSON file, replacing with 0");
}

TEST_F(Json, WriterOutputCanBeDetached)
{
    t_jsonwriter *w = jsonwriter_new();
    jsonwriter_writeline(w, "x");
    t_handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    // Must come before the writer is freed: from here the handle is the caller's, to be released
    // with sysmem_freehandle. Without it the handle would go with the writer and the lines below
    // would read freed memory.
    jsonwriter_detachoutput(w, 1);
    object_free(w);
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(*h, "x\n");
    // The three bytes are 'x', the line break and the zero.
    EXPECT_EQ(sysmem_handlesize(h), 3); // cut to the text and its terminator
    sysmem_freehandle(h);
}

// ---------------------------------------------------------------- numbers

TEST_F(Json, NumbersReadAndWrittenBack)
{
    // The field l is compared for A_LONG rows and f for the others. A null written leaves out the
    // check of the text written back.
    struct Case {
        const char *json;
        short type;
        t_atom_long l;
        double f;
        const char *written;
    };
    // A point or an exponent makes a number a float, and without either it is an integer. So "-0"
    // becomes the integer 0 and loses its sign, while "-0e-1" is a float and keeps it. The two
    // longest integers are the exact ends of the 64-bit range.
    const Case cases[] = {
        {"12", A_LONG, 12, 0, "12"},
        {"-0", A_LONG, 0, 0, "0"},
        {"9223372036854775807", A_LONG, INT64_MAX, 0, "9223372036854775807"},
        {"-9223372036854775808", A_LONG, INT64_MIN, 0, "-9223372036854775808"},
        {"0.", A_FLOAT, 0, 0.0, "0.0"}, // the writer's stand-in for inf and nan
        {"0e1", A_FLOAT, 0, 0.0, "0.0"},
        {"0E1", A_FLOAT, 0, 0.0, "0.0"},
        {"0e+1", A_FLOAT, 0, 0.0, "0.0"},
        {"-0e-1", A_FLOAT, 0, -0.0, "-0.0"},
        {"0.0e5", A_FLOAT, 0, 0.0, "0.0"},
        {"0.1", A_FLOAT, 0, 0.1, "0.1"},
        {"100.0", A_FLOAT, 0, 100.0, "100.0"},
        {"-0.5", A_FLOAT, 0, -0.5, "-0.5"},
        {"1e3", A_FLOAT, 0, 1000.0, "1000.0"},
        {"1E+3", A_FLOAT, 0, 1000.0, "1000.0"},
        {"2.5e-3", A_FLOAT, 0, 0.0025, "0.0025"},
        {"0.123456789012345", A_FLOAT, 0, 0.123456789012345, "0.123456789012345"},
        // Fifteen decimals where they give the value back, else the shortest
        // text that does.
        {"0.1234567890123456", A_FLOAT, 0, 0.1234567890123456, "0.1234567890123456"},
        {"3.141592653589793", A_FLOAT, 0, 3.141592653589793, "3.141592653589793"},
        {"123456.7", A_FLOAT, 0, 123456.7, "123456.69999999999709"},
        {"1e-20", A_FLOAT, 0, 1e-20, "1e-20"},
        {"1e-400", A_FLOAT, 0, 0.0, "0.0"}, // underflow is a value
        {"1.5e300", A_FLOAT, 0, 1.5e300, nullptr},
    };
    for (const Case &c : cases) {
        Parsed p;
        parse(std::string("[") + c.json + "]", p);
        ASSERT_EQ(p.err, 0) << c.json << ": " << p.error;
        ASSERT_EQ(atomarray_getsize(p.array()), 1) << c.json;
        t_atom a;
        atomarray_getindex(p.array(), 0, &a);
        ASSERT_EQ(a.type, c.type) << c.json;
        if (c.type == A_LONG) {
            EXPECT_EQ(a.value.w_long, c.l) << c.json;
        } else {
            // This comparison takes -0.0 and 0.0 as equal. The sign is checked through the written
            // text, "-0.0", and by signbit below.
            EXPECT_EQ(a.value.w_float, c.f) << c.json;
        }
        if (c.written) {
            EXPECT_EQ(write_atom(a), c.written) << c.json;
        }
    }

    // -0.0 keeps its sign both ways.
    Parsed p;
    parse("[-0.0]", p);
    ASSERT_EQ(p.err, 0);
    t_atom a;
    atomarray_getindex(p.array(), 0, &a);
    EXPECT_TRUE(std::signbit(a.value.w_float));
    EXPECT_EQ(write_atom(a), "-0.0");

    // The writer's digits are those of "%0.15f" with the zeros trimmed
    // wherever they read back as the same double.
    for (double f : {0.5, 1e15 + 0.25, 1.7976931348623157e308, -123.456, 0.000123, 1e-15, 123456.7}) {
        t_atom x;
        atom_setfloat(&x, f);
        // The largest double has 309 digits before the point. With the point, fifteen decimals and
        // the terminator that makes 326 bytes, so 400 are enough.
        char buf[400];
        std::snprintf(buf, sizeof(buf), "%0.15f", f);
        std::string expect = buf;
        // Zeros are trimmed from the end, but one digit stays after the point: "0.500000000000000"
        // becomes "0.5", and a whole number such as 7 would stop at "7.0". Without that digit the
        // reader would refuse the text.
        while (expect.size() > 2 && expect.back() == '0' && expect[expect.size() - 2] != '.')
            expect.pop_back();
        EXPECT_EQ(write_atom(x), expect);
    }
}

// Every finite double written is read back as the same double: the values
// next to where fifteen decimals stop being enough, large and small powers
// of ten, subnormals and the edges of 64-bit integers held as floats.
TEST_F(Json, EveryFiniteFloatReadsBackAsWritten)
{
    struct Case {
        double f;
        const char *written; // null: only the round trip is checked
    };
    // Fifteen decimals turn 1.5e-15 into a different number, so it takes the shortest form, while
    // 1e-15 survives them. Near 1e15 neighbouring doubles are 0.125 apart, so 1e15 + 0.3 is really
    // 1e15 + 0.25 and is written so. Likewise 9007199254740993 is not a double and is stored as
    // the even number below it.
    const Case cases[] = {
        {1e-15, "0.000000000000001"},
        {1.5e-15, "1.5e-15"},
        {1e-16, "1e-16"},
        {-1e-78, "-1e-78"},
        {1.234567890123456789e-6, "1.2345678901234567e-06"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3, "0.3333333333333333"},
        {1e15, "1000000000000000.0"},
        {1e15 + 0.3, "1000000000000000.25"},
        {1e15 + 0.125, "1000000000000000.125"},
        {1e16, "10000000000000000.0"},
        {1e21, "1000000000000000000000.0"},
        {123456.7, "123456.69999999999709"}, // fifteen decimals give it back
        {5e-324, "5e-324"},
        {-5e-324, "-5e-324"},
        {2.2250738585072009e-308, nullptr},
        {2.2250738585072014e-308, nullptr},
        {1.7976931348623157e308, nullptr},
        {-1.7976931348623157e308, nullptr},
        {9223372036854775807.0, "9223372036854775808.0"},
        {-9223372036854775808.0, "-9223372036854775808.0"},
        {9007199254740993.0, "9007199254740992.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
    };
    for (const Case &c : cases) {
        t_atom a;
        atom_setfloat(&a, c.f);
        const std::string text = write_atom(a);
        if (c.written) {
            EXPECT_EQ(text, c.written) << c.f;
        }
        Parsed p;
        parse("[" + text + "]", p);
        ASSERT_EQ(p.err, 0) << text << ": " << p.error;
        t_atom back;
        atomarray_getindex(p.array(), 0, &back);
        // The text of a float has to carry a point or an exponent even when the value is whole.
        // Written as 1000000000000000, 1e15 would come back as A_LONG.
        ASSERT_EQ(back.type, A_FLOAT) << text;
        // Bytes are compared, since == would let a lost minus sign on zero go by.
        EXPECT_EQ(std::memcmp(&back.value.w_float, &c.f, sizeof(double)), 0) << text;
    }
    // And across many bit patterns: every exponent, then the values of
    // documents, from a thousandth to a thousand, where fifteen decimals
    // are sometimes too few.
    uint64_t seed = 99;
    // The seed is fixed, so each run goes through the same values and a failure can be repeated.
    // The first 20000 rounds take the 64 generated bits directly as a double, which spreads them
    // over the whole range of exponents.
    for (int i = 0; i < 40000; i++) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        uint64_t bits = seed;
        double f;
        std::memcpy(&f, &bits, 8);
        // From here on the upper 53 bits divided by 2 to the 53rd give a fraction from 0 up to but
        // not including 1. It is scaled by a power of two from -10 to 9, so the values stay below
        // 512.
        if (i >= 20000)
            f = std::ldexp(double(seed >> 11) / 9007199254740992.0, int(seed % 20) - 10);
        // Raw bits can also spell infinity or NaN. The writer replaces those with "0.", so they
        // cannot come back as they were.
        if (!std::isfinite(f))
            continue;
        t_atom a;
        atom_setfloat(&a, f);
        const std::string text = write_atom(a);
        Parsed p;
        parse("[" + text + "]", p);
        ASSERT_EQ(p.err, 0) << text << ": " << p.error;
        t_atom back;
        atomarray_getindex(p.array(), 0, &back);
        ASSERT_EQ(std::memcmp(&back.value.w_float, &f, sizeof(double)), 0) << text;
    }
}

// Short decimals and integers are converted without the C library; the
// bits must be the ones it gives, at the edges of that path and across many
// digit patterns.
TEST_F(Json, NumbersReadAsTheCLibraryReadsThem)
{
    // The integers have 18 and 19 digits and still fit in 64 bits, which the comparison with
    // strtoll below relies on. The decimals range from a few digits to more than a double can
    // hold, and from no leading zeros after the point to many.
    std::vector<std::string> texts = {
        "0.000000000000000000001",
        "0.0000000000000000000001",
        "0.00000000000000000000001",
        "123456789012345.0",
        "1234567890123456.0",
        "9007199254740993.0",
        "0.999999999999999",
        "0.9999999999999999",
        "-0.000",
        "1.7976931348623157",
        "4.9406564584124654",
        "0.30000000000000004",
        "999999999999999.9",
        "2.2250738585072014",
        "1.0",
        "999999999999999999",
        "-999999999999999999",
        "1000000000000000000",
        "-1000000000000000000",
        "0.000000000000000000000000000001",
    };
    uint64_t seed = 12345;
    auto next = [&seed] {
        // In a generator of this kind, which wraps at 64 bits, the lowest bits repeat after short
        // periods. Dropping eleven of them keeps the small remainders taken below from falling
        // into a pattern.
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return seed >> 11;
    };
    for (int i = 0; i < 3000; i++) {
        const int whole = int(next() % 9);
        const int frac = int(next() % 24);
        std::string t = next() % 2 ? "-" : "";
        // A zero may lead only when it is the whole integer part. If more digits can follow,
        // adding 1 gives a start from 1 to 10, so no text like "012.5" arises, which the reader
        // would refuse.
        t += std::to_string(next() % 10 + (whole ? 1 : 0));
        for (int k = 1; k < whole; k++)
            t += char('0' + next() % 10);
        t += '.';
        // Counting up to and including frac gives at least one decimal and at most 24. A bare "5."
        // would be refused.
        for (int k = 0; k <= frac; k++)
            t += char('0' + next() % 10);
        texts.push_back(t);
    }
    for (const std::string &t : texts) {
        Parsed p;
        parse("[" + t + "]", p);
        ASSERT_EQ(p.err, 0) << t << ": " << p.error;
        t_atom a;
        atomarray_getindex(p.array(), 0, &a);
        // Only the integers listed at the top lack a point. They are compared as 64-bit values and
        // then skipped, because strtod would round the longer ones.
        if (t.find('.') == std::string::npos) {
            ASSERT_EQ(a.type, A_LONG) << t;
            EXPECT_EQ(a.value.w_long, std::strtoll(t.c_str(), nullptr, 10)) << t;
            continue;
        }
        ASSERT_EQ(a.type, A_FLOAT) << t;
        const double expect = std::strtod(t.c_str(), nullptr);
        // The bits are compared so that a result one step off, or "-0.000" read without its sign,
        // shows up as a failure.
        uint64_t got_bits, expect_bits;
        std::memcpy(&got_bits, &a.value.w_float, 8);
        std::memcpy(&expect_bits, &expect, 8);
        EXPECT_EQ(got_bits, expect_bits) << t;
    }
}

TEST_F(Json, NumbersTheGrammarRefuses)
{
    struct Case {
        const char *json;
        const char *description;
    };
    // Integers one past either end of the 64-bit range are refused and not turned into floats. In
    // "[01]" the number ends after the 0, and the 1 left over is the syntax error. "+" and "."
    // cannot begin a value at all, so those two get the message of the array.
    const Case cases[] = {
        {"[9223372036854775808]", "parsing number, number out of range"},
        {"[-9223372036854775809]", "parsing number, number out of range"},
        {"[1e400]", "parsing number, number out of range"},
        {"[01]", "syntax error in array"},
        // A point needs a digit after it; only the writer's "0." stands alone.
        {"[1.]", "syntax error in array"},
        {"[-2.]", "syntax error in array"},
        {"[0.e1]", "syntax error in array"},
        {"[2.e3]", "syntax error in array"},
        {"[-0.E1]", "syntax error in array"},
        {"{\"k\" : 5.}", "syntax error in value for key 'k'"},
        {"[1.x]", "syntax error in array"},
        {"[-]", "syntax error in array"},
        {"[1e]", "syntax error in array"},
        {"[+1]", "parsing array"},
        {"[.5]", "parsing array"},
    };
    for (const Case &c : cases) {
        Parsed p;
        parse(c.json, p);
        EXPECT_EQ(p.err, -1) << c.json;
        EXPECT_EQ(p.value.type, A_LONG) << c.json; // the output was not written
        // The part after the first colon holds the position and the excerpt, which are checked in
        // other tests. None of the descriptions here contains a colon of its own.
        EXPECT_EQ(p.error.substr(0, p.error.find(':')), c.description) << c.json << ": " << p.error;
    }
}

// ---------------------------------------------------------------- values and strings

TEST_F(Json, TopLevelValues)
{
    {
        Parsed p;
        parse("{}", p);
        ASSERT_EQ(p.err, 0);
        ASSERT_TRUE(atomisdictionary(&p.value));
        EXPECT_EQ(dictionary_getentrycount(p.dict()), 0);
        EXPECT_EQ(p.error, "error: none");
    }
    {
        Parsed p;
        parse(" [ ] ", p);
        ASSERT_EQ(p.err, 0);
        ASSERT_TRUE(atomisatomarray(&p.value));
        EXPECT_EQ(atomarray_getsize(p.array()), 0);
    }
    // A text with nothing in it is a success and gives A_NOTHING, not an error. The bytes 1 and 2
    // count as blank here because control bytes between tokens are skipped.
    for (const char *blank : {"", "   \n\t ", "\x01\x02"}) {
        Parsed p;
        parse(blank, p);
        EXPECT_EQ(p.err, 0);
        EXPECT_EQ(p.value.type, A_NOTHING);
    }
}

TEST_F(Json, LiteralsAndNesting)
{
    Parsed p;
    parse("{ \"t\" : true, \"f\" : false, \"n\" : null, \"a\" : [ 1, [ 2, { \"x\" : [] } ] ] }", p);
    ASSERT_EQ(p.err, 0) << p.error;
    t_dictionary *d = p.dict();
    // Starts at -1 so that a lookup that wrote nothing would not pass for true or false, which are
    // read as the integers 1 and 0.
    t_atom_long v = -1;
    dictionary_getlong(d, gensym("t"), &v);
    EXPECT_EQ(v, 1);
    dictionary_getlong(d, gensym("f"), &v);
    EXPECT_EQ(v, 0);
    t_atom n;
    ASSERT_EQ(dictionary_getatom(d, gensym("n"), &n), 0);
    EXPECT_EQ(n.type, A_NOTHING);
    t_atom *x = nullptr;
    long count = 0;
    // The key "a[1]" is a path: it picks the element at index 1, counted from 0, in the list under
    // "a".
    ASSERT_EQ(dictionary_get_ex(d, gensym("a[1]"), &count, &x, nullptr), 0);
    ASSERT_EQ(count, 1);
    ASSERT_TRUE(atomisatomarray(x));
    auto *inner = reinterpret_cast<t_atomarray *>(x->value.w_obj);
    // With this flag an array frees the objects inside it. Nested arrays need it so that freeing
    // the top value, as Parsed does, also releases whatever lies deeper.
    EXPECT_EQ(atomarray_getflags(inner) & ATOMARRAY_FLAG_FREECHILDREN, 1);
    EXPECT_EQ(atomarray_getsize(inner), 2);
}

TEST_F(Json, StringFormsOfMessageAtoms)
{
    Parsed p;
    parse("[ \";\", \",\", \"\\u003b\", \"$1\", \"$1x\", \"$10\", \"$12\", \"$0\", \"plain\" ]", p);
    ASSERT_EQ(p.err, 0) << p.error;
    t_atomarray *a = p.array();
    ASSERT_EQ(atomarray_getsize(a), 9);
    t_atom *av = a->av;
    EXPECT_EQ(av[0].type, A_SEMI);
    EXPECT_EQ(av[1].type, A_COMMA);
    ASSERT_TRUE(atomisstring(&av[2])); // an escape keeps the text a string
    EXPECT_STREQ(text_of(av[2]), ";");
    // A dollar sign and one digit from 1 up give A_DOLLAR with the number. With more text after
    // the digit, as in "$1x", the result is A_DOLLSYM, whose symbol leaves out the dollar sign.
    // "$10" is read as A_DOLLSYM too, while "$12" and "$0" stay strings.
    EXPECT_EQ(av[3].type, A_DOLLAR);
    EXPECT_EQ(av[3].value.w_long, 1);
    EXPECT_EQ(av[4].type, A_DOLLSYM);
    EXPECT_EQ(av[4].value.w_sym, gensym("1x"));
    EXPECT_EQ(av[5].type, A_DOLLSYM);
    EXPECT_EQ(av[5].value.w_sym, gensym("10"));
    EXPECT_TRUE(atomisstring(&av[6]));
    EXPECT_TRUE(atomisstring(&av[7]));
    EXPECT_TRUE(atomisstring(&av[8]));

    // The writer's forms read back as what was written.
    t_atomarray *out = atomarray_new(0, nullptr);
    t_atom semi, symsemi;
    // Both atoms stand for a semicolon, one as a message atom and one as text. The blob must spell
    // them differently, and the types checked at the end show that the difference survives
    // reading.
    semi.type = A_SEMI;
    semi.value.w_long = 0;
    atom_setsym(&symsemi, gensym(";"));
    atomarray_appendatom(out, &semi);
    atomarray_appendatom(out, &symsemi);
    t_handle h = nullptr;
    atomarray_serializeblob(out, &h);
    EXPECT_STREQ(*h, "[ \";\", \"\\u003b\" ]");
    Parsed back;
    parse(*h, back);
    sysmem_freehandle(h);
    object_free(out);
    ASSERT_EQ(back.err, 0);
    EXPECT_EQ(back.array()->av[0].type, A_SEMI);
    // The symbol comes back as a string object and not as a symbol, so what is kept is the text
    // and the fact that it is no message atom.
    EXPECT_TRUE(atomisstring(&back.array()->av[1]));
    EXPECT_STREQ(text_of(back.array()->av[1]), ";");
}

TEST_F(Json, EscapesAndUnicode)
{
    Parsed p;
    parse("[ \"\\\"\\\\\\/\\b\\f\\n\\r\\t\", \"\\u00e9\\u20ac\", \"\\ud83d\\ude00\", "
          "\"\xc3\xa9\xe2\x82\xac\" ]",
          p);
    ASSERT_EQ(p.err, 0) << p.error;
    t_atom *av = p.array()->av;
    EXPECT_STREQ(text_of(av[0]), "\"\\/\b\f\n\r\t");
    EXPECT_STREQ(text_of(av[1]), "\xc3\xa9\xe2\x82\xac");
    EXPECT_STREQ(text_of(av[2]), "\xf0\x9f\x98\x80"); // a surrogate pair is one character
    EXPECT_STREQ(text_of(av[3]), "\xc3\xa9\xe2\x82\xac");
}

TEST_F(Json, ControlBytesAndByte160)
{
    {
        // Control bytes are skipped between tokens ...
        Parsed p;
        parse(std::string("[1,\x01 2,\x1f \"ab\"\x0e]"), p);
        ASSERT_EQ(p.err, 0) << p.error;
        ASSERT_EQ(atomarray_getsize(p.array()), 3);
        EXPECT_STREQ(text_of(p.array()->av[2]), "ab");
    }
    {
        // ... but inside a string or a key they would be lost: the text is
        // refused, naming where.
        struct Case {
            std::string json;
            const char *error;
        };
        // The column named is one past the refused byte: in the first case the byte is the fourth
        // character and the report says 5. Some literals are split because the next letter, such
        // as b or e, is a hexadecimal digit and would join the escape before it.
        const Case cases[] = {
            {"[\"a\x01"
             "b\"]",
             "parsing string, control character not allowed: line=1, char=5"},
            {"{\"k\x02"
             "ey\" : 1}",
             "parsing key, control character not allowed: line=1, char=5"},
            {"{\n\t\"k\" : \"v\x1f\"\n}", "parsing string, control character not allowed: line=2, char=11"},
            {"[\"\\\x05n\"]", "parsing string, control character not allowed: line=1, char=5"},
            {"[\"\\u00\x0b"
             "41\"]",
             "parsing string, control character not allowed: line=1, char=8"},
            {"[\"" + std::string(40, 'x') + "\x10\"]",
             "parsing string, control character not allowed: line=1, char=44"},
        };
        for (const Case &c : cases) {
            Parsed p;
            parse(c.json, p);
            EXPECT_EQ(p.err, -1) << c.json;
            EXPECT_EQ(p.value.type, A_LONG) << c.json;
            // Cuts off the excerpt, which would repeat the control byte, and compares the
            // description with its line and column.
            EXPECT_EQ(p.error.substr(0, p.error.find(", text=")), c.error) << c.json;
        }
    }
    {
        // A lone 160 between tokens is white space ...
        Parsed p;
        parse("[1,\xa0"
              "2]",
              p);
        ASSERT_EQ(p.err, 0) << p.error;
        EXPECT_EQ(atomarray_getsize(p.array()), 2);
    }
    {
        // ... inside a UTF-8 sequence it is part of the text ...
        Parsed p;
        // Here a0 is a continuation byte: c3 a0 is one character and e0 a0 80 another, which has
        // it in the middle. A reader that skipped each a0 as white space would break both.
        parse("[\"\xc3\xa0\xe0\xa0\x80\"]", p);
        ASSERT_EQ(p.err, 0) << p.error;
        EXPECT_STREQ(text_of(p.array()->av[0]), "\xc3\xa0\xe0\xa0\x80");
    }
    {
        // ... and alone inside a string it is refused, as white space is.
        Parsed p;
        // The literal is split because b is a hexadecimal digit. The byte a0 follows a plain
        // letter here, so it belongs to no sequence.
        parse("[\"a\xa0"
              "b\"]",
              p);
        EXPECT_EQ(p.err, -1);
    }
}

// Editors on other systems begin a UTF-8 text with a byte-order mark: one
// is skipped, and lines and characters count from after it. A text marked
// as UTF-16 or UTF-32 is refused by its encoding's name.
TEST_F(Json, ByteOrderMarks)
{
    const std::string mark = "\xEF\xBB\xBF";
    struct Case {
        std::string json;
        const char *error; // null when it reads as {"a" : 1}
    };
    // The three mark bytes are not counted: the misplaced comma is the eighth character after the
    // mark and is reported as 9, one past it. A second mark is not skipped, so its first byte is
    // where the object was expected. Texts with zero bytes are given with their length, as they
    // would otherwise end at the first one. The UTF-32LE mark begins with the UTF-16LE one, so all
    // four bytes decide the name.
    const Case cases[] = {
        {mark + "{\"a\" : 1}", nullptr},
        {mark + "\n  {\"a\" : 1}\n", nullptr},
        {mark + "{\"a\" : ,}", "value expected for key 'a': line=1, char=9, text='...{\"a\" : ,'"},
        {mark + mark + "{\"a\" : 1}",
         "parsing object, possible missing initial '{' character: line=1, char=2"},
        {"{\"a\" : \"" + mark + "\"}", nullptr}, // not at the start: text like any other
        {std::string("\xFF\xFE{\0}\0", 6),
         "UTF-16LE byte-order mark: only UTF-8 text is read: line=1, char=1, "
         "text='...'"},
        {std::string("\xFE\xFF\0{\0}", 6),
         "UTF-16BE byte-order mark: only UTF-8 text is read: line=1, char=1"},
        {std::string("\xFF\xFE\0\0{\0\0\0}\0\0\0", 12),
         "UTF-32LE byte-order mark: only UTF-8 text is read: line=1, char=1"},
        {std::string("\0\0\xFE\xFF\0\0\0{\0\0\0}", 12),
         "UTF-32BE byte-order mark: only UTF-8 text is read: line=1, char=1"},
    };
    for (const Case &c : cases) {
        Parsed p;
        parse(c.json, p);
        if (!c.error) {
            ASSERT_EQ(p.err, 0) << c.json << ": " << p.error;
            ASSERT_TRUE(atomisdictionary(&p.value)) << c.json;
            continue;
        }
        EXPECT_EQ(p.err, -1) << c.json;
        EXPECT_EQ(p.value.type, A_LONG) << c.json;
        // Compares just as much as the case spells out, so a case may leave off the excerpt or
        // give its beginning.
        EXPECT_EQ(p.error.substr(0, std::strlen(c.error)), c.error) << c.json;
    }
    // The machine reads a marked text alike, and so does a parse that stops
    // at the first zero byte.
    t_jsonreader *r = jsonreader_new();
    const std::string text = mark + "[1, 2]";
    t_atom a{};
    ASSERT_EQ(jsonreader_parse_machine(r, text.data(), t_atom_long(text.size()), &a), 0);
    ASSERT_TRUE(atomisatomarray(&a));
    // The value belongs to the caller and not to the reader. It is freed before the next parse
    // overwrites a, and the same reader is then used again.
    object_free(a.value.w_obj);
    ASSERT_EQ(jsonreader_parse(r, (mark + "{}").c_str(), &a), 0);
    ASSERT_TRUE(atomisdictionary(&a));
    object_free(a.value.w_obj);
    object_free(r);
}

// A text of known length ends at its length: a zero byte before that would
// drop the rest without a word, so it is refused where it stands. One zero
// byte that ends the text is its terminator.
TEST_F(Json, ZeroBytesBeforeTheEnd)
{
    struct Case {
        std::string json;
        const char *error; // null when it reads
    };
    // The lengths are given outright because the literals hold zero bytes. In the first case the
    // object takes nine characters and the zero is the tenth, so column 11 is reported. A zero
    // that is followed by another byte is refused, even when that byte is a zero too, as after
    // "[1, 2]\n".
    const Case cases[] = {
        {std::string("{\"a\" : 1}\0{\"b\" : 2}", 19),
         "zero byte before the end of the text: line=1, char=11"},
        {std::string("[\"a\0b\"]", 7), "zero byte before the end of the text: line=1, char=5"},
        {std::string("{\"k\0\" : 1}", 10), "zero byte before the end of the text: line=1, char=5"},
        {std::string("[1,\n\0 2]", 8), "zero byte before the end of the text: line=2, char=2"},
        {std::string("[1, 2]\n\0\0", 9), "zero byte before the end of the text: line=2, char=2"},
        {std::string("[1, 2]\0", 7), nullptr},
    };
    for (const Case &c : cases) {
        Parsed p;
        parse(c.json, p);
        if (!c.error) {
            EXPECT_EQ(p.err, 0) << p.error;
            EXPECT_TRUE(atomisatomarray(&p.value));
            continue;
        }
        EXPECT_EQ(p.err, -1) << c.json;
        EXPECT_EQ(p.value.type, A_LONG) << c.json;
        EXPECT_EQ(p.error.substr(0, p.error.find(", text=")), c.error) << c.json;
    }
}

TEST_F(Json, DuplicateKeysKeepTheFirstPlaceAndTheLastValue)
{
    Parsed p;
    parse("{ \"a\" : 1, \"b\" : 2, \"a\" : { \"deep\" : [ \"x\" ] } }", p);
    ASSERT_EQ(p.err, 0);
    t_dictionary *d = p.dict();
    EXPECT_EQ(dictionary_getentrycount(d), 2);
    // The second "a" replaces a number with a dictionary, but the key keeps place 0, ahead of "b".
    EXPECT_EQ(dictionary_getorderedkey(d, 0), gensym("a"));
    EXPECT_EQ(dictionary_getorderedkey(d, 1), gensym("b"));
    EXPECT_EQ(dictionary_entryisdictionary(d, gensym("a")), 1);
}

// Repeats among many keys, each key repeated at once and far apart, in
// small and large objects: one entry per key, in first place, last value.
TEST_F(Json, DuplicateKeysAmongManyKeys)
{
    for (int n : {3, 40, 300}) {
        std::string text = "{";
        for (int i = 0; i < n; i++)
            text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
        // The second round gives each key twice in a row, first -i and then 1000 + i. For n = 3,
        // nine members must leave three entries, with the values 1000, 1001 and 1002.
        for (int i = 0; i < n; i++)
            text += "\"k" + std::to_string(i) + "\": " + std::to_string(-i) + ", \"k" + std::to_string(i) +
                    "\": " + std::to_string(1000 + i) + (i + 1 < n ? ", " : "}");
        Parsed p;
        parse(text, p);
        ASSERT_EQ(p.err, 0) << p.error;
        t_dictionary *d = p.dict();
        ASSERT_EQ(dictionary_getentrycount(d), n);
        for (int i = 0; i < n; i++) {
            t_symbol *k = gensym(("k" + std::to_string(i)).c_str());
            EXPECT_EQ(dictionary_getorderedkey(d, i), k);
            t_atom_long v = 0;
            EXPECT_EQ(dictionary_getlong(d, k, &v), 0);
            EXPECT_EQ(v, 1000 + i);
        }
    }
}

TEST_F(Json, ReadDictionariesAreUnlockedAndKeepStrings)
{
    Parsed p;
    parse("{ \"name\" : \"osc\" }", p);
    ASSERT_EQ(p.err, 0);
    t_dictionary *d = p.dict();
    EXPECT_EQ(d->locking, 0);
    EXPECT_EQ(dictionary_entryisstring(d, gensym("name")), 1);
    t_symbol *s = nullptr;
    // Asking for a symbol changes the entry: the stored string is converted in place, so
    // entryisstring answers 1 before this call and 0 after it. Code that must see what the reader
    // stored has to check before using such a getter.
    EXPECT_EQ(dictionary_getsym(d, gensym("name"), &s), 0);
    EXPECT_EQ(s, gensym("osc"));
    EXPECT_EQ(dictionary_entryisstring(d, gensym("name")), 0);
}

TEST_F(Json, HashTablesAreSizedByTheirEntries)
{
    // An odd count: about two keys to a slot in a large object, six in a
    // small one.
    std::string text = "{";
    for (int i = 0; i < 600; i++)
        text += (i ? ", \"key" : "\"key") + std::to_string(i) + "\" : \"" + std::string(420, 'v') + "\"";
    text += "}";
    Parsed p;
    parse(text, p);
    ASSERT_EQ(p.err, 0);
    // 600 keys at two to a slot make 300, and the count is made odd, which gives 301.
    EXPECT_EQ(p.dict()->entries->slotcount, 301);
    EXPECT_EQ(dictionary_getentrycount(p.dict()), 600);

    Parsed small;
    parse("{ \"a\" : 1, \"in\" : { \"b\" : 2, \"c\" : 3, \"d\" : 4, \"e\" : 5, \"f\" : 6 } }", small);
    // Two keys here and five in the inner object both fit into one slot at six to a slot.
    EXPECT_EQ(small.dict()->entries->slotcount, 1);
    t_object *in = nullptr;
    dictionary_getdictionary(small.dict(), gensym("in"), &in);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(reinterpret_cast<t_dictionary *>(in)->entries->slotcount, 1);
    EXPECT_EQ(dictionary_getentrycount(reinterpret_cast<t_dictionary *>(in)), 5);

    // Once an object nests more than ten levels deep, no more estimates.
    std::string nested = "{ \"deep\" : ";
    // These eleven objects under "deep" exceed the ten levels that estimating covers. "big" comes
    // after them and holds the same 600 keys as before, yet it gets the default slot count.
    for (int i = 0; i < 11; i++)
        nested += "{ \"k\" : ";
    nested += "1" + std::string(11, '}') + ", \"big\" : " + text + " }";
    Parsed n;
    parse(nested, n);
    ASSERT_EQ(n.err, 0) << n.error;
    t_object *big = nullptr;
    dictionary_getdictionary(n.dict(), gensym("big"), &big);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(reinterpret_cast<t_dictionary *>(big)->entries->slotcount, HASHTAB_DEFAULT_SLOTS);
}

// ---------------------------------------------------------------- round trip

const char *const s_patcher =
    "{\n"
    "\t\"patcher\" : \t{\n"
    "\t\t\"fileversion\" : 1,\n"
    "\t\t\"rect\" : [ 34.0, 79.0, 640.0, 480.0 ],\n"
    "\t\t\"gridsize\" : [ 15.0, 15.0 ],\n"
    "\t\t\"boxes\" : [ \t\t\t{\n"
    "\t\t\t\t\"box\" : \t\t\t\t{\n"
    "\t\t\t\t\t\"kivclass\" : \"newobj\",\n"
    "\t\t\t\t\t\"text\" : \"metro 100 @active 1\",\n"
    "\t\t\t\t\t\"numinlets\" : 2,\n"
    "\t\t\t\t\t\"outlettype\" : [ \"bang\" ],\n"
    "\t\t\t\t\t\"patching_rect\" : [ 50.0, 100.5, 113.0, 22.0 ],\n"
    "\t\t\t\t\t\"args\" : [ \";\", \",\", \"$1\", \"$2-x\", \"\\u003b\", null, -0.25, \"\\t\\\"q\\\"\" ],\n"
    "\t\t\t\t\t\"empty\" : \t\t\t\t\t{\n"
    "\n"
    "\t\t\t\t\t}\n"
    "\n"
    "\t\t\t\t}\n"
    "\n"
    "\t\t\t}\n"
    ", \t\t\t{\n"
    "\t\t\t\t\"box\" : \t\t\t\t{\n"
    "\t\t\t\t\t\"kivclass\" : \"comment\",\n"
    "\t\t\t\t\t\"text\" : \"caf\xc3\xa9 \xe2\x82\xac\"\n"
    "\t\t\t\t}\n"
    "\n"
    "\t\t\t}\n"
    " ]\n"
    "\t}\n"
    "\n"
    "}\n";

TEST_F(Json, RoundTripGivesTheSameBytesAndAnEqualDictionary)
{
    Parsed first;
    parse(s_patcher, first);
    ASSERT_EQ(first.err, 0) << first.error;
    std::string written = write_dictionary(first.dict());
    // s_patcher is already in the writer's own layout, blank lines after nested braces included,
    // so reading and writing it must change nothing.
    EXPECT_EQ(written, s_patcher);

    Parsed second;
    parse(written, second);
    ASSERT_EQ(second.err, 0) << second.error;
    EXPECT_TRUE(same_dictionary(first.dict(), second.dict()));

    // Reading through converting getters does not change what is written.
    t_symbol *s = nullptr;
    t_object *patcher = nullptr;
    dictionary_getdictionary(second.dict(), gensym("patcher"), &patcher);
    ASSERT_NE(patcher, nullptr);
    long n = 0;
    t_atom *boxes = nullptr;
    // Unlike the calls in same_dictionary, these getters may convert an entry as they read it. The
    // symbol made from "text" here and the string it replaces are written as the same characters.
    dictionary_getatoms(reinterpret_cast<t_dictionary *>(patcher), gensym("boxes"), &n, &boxes);
    ASSERT_EQ(n, 2);
    t_object *box = nullptr;
    dictionary_getdictionary(reinterpret_cast<t_dictionary *>(boxes[0].value.w_obj), gensym("box"), &box);
    dictionary_getsym(reinterpret_cast<t_dictionary *>(box), gensym("text"), &s);
    EXPECT_EQ(s, gensym("metro 100 @active 1"));
    long argc = 0;
    t_atom *argv = nullptr;
    dictionary_getatoms(reinterpret_cast<t_dictionary *>(box), gensym("args"), &argc, &argv);
    EXPECT_EQ(write_dictionary(second.dict()), s_patcher);
}

TEST_F(Json, DictionaryBlobRoundTrip)
{
    t_dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("n"), -7);
    dictionary_appendstring(d, gensym("s"), "text with \"quotes\"");
    t_atom list[2];
    atom_setsym(&list[0], gensym("a"));
    atom_setfloat(&list[1], 0.5);
    dictionary_appendatoms(d, gensym("l"), 2, list);
    t_handle h = nullptr;
    ASSERT_EQ(dictionary_serializeblob(d, &h), 0);
    t_dictionary *back = dictionary_new();
    // This entry is there to be lost: reading a blob replaces the whole content of the dictionary
    // and does not merge with it.
    dictionary_appendlong(back, gensym("old"), 1);
    ASSERT_EQ(dictionary_deserializeblob(back, sysmem_handlesize(h), *h), 0);
    EXPECT_EQ(dictionary_hasentry(back, gensym("old")), 0);
    // The blob is read into the caller's own dictionary, which keeps its locking. Dictionaries
    // that the reader makes itself come out with locking off.
    EXPECT_EQ(back->locking, 1);
    t_handle again = nullptr;
    dictionary_serializeblob(back, &again);
    EXPECT_STREQ(*h, *again);
    sysmem_freehandle(h);
    sysmem_freehandle(again);
    object_free(d);
    object_free(back);
}

// ---------------------------------------------------------------- malformed text

TEST_F(Json, MalformedTextIsRefusedWithADescription)
{
    struct Case {
        std::string json;
        const char *description;
    };
    // The same mistake can get different words depending on where it is noticed: "]" after true is
    // reported as a missing comma or brace, but after the number 1 as an unexpected bracket. A raw
    // tab in a string is taken as a sign of a missing quote. The bytes c0 af are an overlong form
    // and ed a0 80 an encoded surrogate, so both are invalid UTF-8.
    const Case cases[] = {
        {"1", "parsing object, possible missing initial '{' character"},
        {"[1,]", "value expected in array, possible extra comma or missing ']'"},
        {"{\"a\" 1}", "':' character expected after key"},
        {"{\"a\":1 \"b\":2}", "',' or '}' character expected after value for key 'a'"},
        {"{\"a\":true]", "',' or '}' character expected after value for key 'a'"},
        {"{\"a\":1]", "']' character unexpected"},
        {"[1}", "'}' character unexpected"},
        {"[1x]", "syntax error in array"},
        {"{\"a\":1x}", "syntax error in value for key 'a'"},
        {"{\"a\":tru}", "parsing boolean"},
        {"{\"a\":nul}", "parsing null"},
        {"{\"a\":\"x\ty\"}", "parsing string, possible missing quote"},
        {"{\"a\\q\":1}", "parsing key, possible missing quote"},
        {"[\"\\u12G4\"]", "parsing unicode escape"},
        {"{]", "parsing object"},
        {"[}", "parsing array"},
        {"{\"a\":1,}", "key expected, possible extra comma or missing '}'"},
        {"{\"a\":}", "value expected for key 'a'"},
        {"{} {}", "',' or ']' or '}' character expected"},
        {"[\"\xff\"]", "parsing string, invalid UTF-8 text"},
        {"{\"\xc0\xaf\":1}", "parsing key, invalid UTF-8 text"},
        {"[\"\xed\xa0\x80\"]", "parsing string, invalid UTF-8 text"},
        {"[\"\\ud800\"]", "parsing unicode escape, unpaired surrogate"},
        {"[\"\\ud800x\"]", "parsing unicode escape, unpaired surrogate"},
        {"[\"\\udc00\"]", "parsing unicode escape, unpaired surrogate"},
        {"[\"ab\\u0000cd\"]", "parsing unicode escape, null character not allowed"},
        {"{\"k\\u0000ey\":1}", "parsing unicode escape, null character not allowed"},
        // A number cut short by a byte that cannot continue it.
        {"{\"k\": -}", "syntax error in value for key 'k'"},
        {"[1e+,2]", "syntax error in array"},
        // Truncated texts hand out nothing.
        {"{\"a\":[1,2", "text ended while parsing number"},
        {"{\"a\":[1,2]", "text ended while ',' or '}' character expected after value for key 'a'"},
        {"{\"a\":\"xy", "text ended while parsing string, possible missing quote"},
        {"[true", "text ended while ',' or ']' character expected in array"},
        {"{", "text ended while parsing object"},
        {std::string("{\"a\":1\0}", 8), "zero byte before the end of the text"},
    };
    for (const Case &c : cases) {
        Parsed p;
        parse(c.json, p);
        EXPECT_EQ(p.err, -1) << c.json;
        EXPECT_EQ(p.value.type, A_LONG) << c.json;
        // Some descriptions contain a colon themselves, such as "':' character expected after
        // key", so the cut is made at ": line=" and not at the first colon.
        EXPECT_EQ(p.error.substr(0, p.error.find(": line=")), c.description) << c.json << " -> " << p.error;
    }
}

TEST_F(Json, ErrorStringNamesLineColumnAndText)
{
    Parsed p;
    parse("{\r\n\t\"a\" : 1,\r\n\t\"b\" : [ 1, 2 ,, 3 ]\r\n}", p);
    ASSERT_EQ(p.err, -1);
    EXPECT_EQ(p.error, "value expected in array, possible extra comma or missing ']': line=3, "
                       "char=17, text='...{ \"a\" : 1, \"b\" : [ 1, 2 ,,'");

    Parsed nul;
    parse("[\n  \"ab\\u0000\"]", nul);
    ASSERT_EQ(nul.err, -1);
    EXPECT_EQ(nul.error.substr(0, nul.error.find(", text=")),
              "parsing unicode escape, null character not allowed: line=2, char=12");

    // Runs of blanks of every length around the sixteen bytes looked at
    // at once still count byte by byte.
    for (size_t k : {0, 1, 15, 16, 17, 33, 40}) {
        std::string run;
        for (size_t i = 0; i < k; i++)
            run += i % 3 ? '\t' : ' ';
        Parsed b;
        parse("[1,\n" + run + "x]", b);
        ASSERT_EQ(b.err, -1);
        EXPECT_EQ(b.error.substr(0, b.error.find(", text=")),
                  "value expected in array, possible extra comma or missing ']': line=2, char=" +
                      std::to_string(k + 2))
            << k;
    }

    std::string longkey(3000, 'k');
    Parsed q;
    // The message for a value names its key. A key of 3000 bytes checks that the finished text
    // still ends within the fixed buffer that parse() hands over.
    parse("{\"" + longkey + "\" : 1 2}", q);
    ASSERT_EQ(q.err, -1);
    EXPECT_LT(q.error.size(), size_t(JSONREADER_ERRORSTRING_SIZE));
}

TEST_F(Json, DeepNestingIsRefused)
{
    auto nested = [](int depth) { return std::string(size_t(depth), '[') + std::string(size_t(depth), ']'); };
    {
        Parsed p;
        // Exactly the limit is still allowed, so the first depth refused is one more.
        parse(nested(JSONREADER_MAXDEPTH), p);
        EXPECT_EQ(p.err, 0) << p.error;
    }
    {
        Parsed p;
        parse(nested(10000), p);
        EXPECT_EQ(p.err, -1);
        EXPECT_EQ(p.error.substr(0, p.error.find(':')), "nesting deeper than 512 levels");
    }
    {
        std::string objects;
        for (int i = 0; i < 10000; i++)
            objects += "{\"k\":";
        // These objects are never closed, so the text is faulty in more than one way. Only the
        // refusal is checked, not its wording.
        Parsed p;
        parse(objects, p);
        EXPECT_EQ(p.err, -1);
    }
}

TEST_F(Json, LongStrings)
{
    // A few megabytes read whole.
    std::string big(3 * 1024 * 1024, 'x');
    big[12345] = '\xc3';
    big[12346] = '\xa9';
    {
        // The two-byte character placed above interrupts the run of plain letters without changing
        // the length, so a string cut short at it would fail the size check.
        Parsed p;
        parse("[\"" + big + "\"]", p);
        ASSERT_EQ(p.err, 0);
        EXPECT_EQ(std::strlen(text_of(p.array()->av[0])), big.size());
    }
    // Past the limit a string is refused; the limit is lowered here so that
    // the refusal does not need a text of that size.
    jsonreader_limits old = jsonreader_setlimits({JSONREADER_MAXDEPTH, 1000000});
    {
        // big has 3145728 bytes, about three times the lowered limit.
        Parsed p;
        parse("{\"k\":[\"" + big + "\"]}", p);
        EXPECT_EQ(p.err, -1);
        EXPECT_EQ(p.error.substr(0, p.error.find(':')), "string longer than 1000000 bytes");
    }
    jsonreader_setlimits({JSONREADER_MAXDEPTH, 1000});
    {
        // Escapes are counted byte by byte against the same limit.
        std::string escapes;
        for (int i = 0; i < 1200; i++)
            escapes += "\\n";
        // The 1200 escapes take 2400 bytes in the text and give 1200 bytes when read, so they pass
        // the limit of 1000 on either count.
        Parsed p;
        parse("[\"" + escapes + "\"]", p);
        EXPECT_EQ(p.err, -1);
        EXPECT_EQ(p.error.substr(0, p.error.find(':')), "string longer than 1000 bytes");
    }
    // The limits are set without naming a reader, so they also hold for the readers of later tests
    // until they are put back. The checks in between are EXPECTs for that reason: an ASSERT would
    // return from the test before this line.
    jsonreader_setlimits(old);
}

// Every text is read by a direct loop or, when it does not take the text,
// by the byte-wise machine; both must read a text alike, so each case here
// is read both ways and the results compared deeply.
struct TwoReadings {
    // Whether the direct loop took the text, as opposed to the byte-wise machine.
    bool direct = false;
    bool same = false;
    t_kiv_err err = 0;
    std::string error;
};

// Runs one reader twice over the same text, first in the normal way and then with the machine
// forced, and compares the outcomes. What is reported about the first parse has to be collected
// before the second one starts.
TwoReadings read_both_ways(const std::string &text)
{
    TwoReadings out;
    t_jsonreader *r = jsonreader_new();
    t_atom a{}, b{};
    const t_kiv_err ea = jsonreader_parse_len(r, text.data(), t_atom_long(text.size()), &a);
    out.direct = jsonreader_readdirectly(r);
    char buf[JSONREADER_ERRORSTRING_SIZE];
    jsonreader_errorstring(r, text.c_str(), buf);
    out.error = buf;
    const t_kiv_err eb = jsonreader_parse_machine(r, text.data(), t_atom_long(text.size()), &b);
    out.err = ea;
    // When both refuse, equal return codes are enough and the values are not looked at. The
    // messages of the two readings are not compared.
    out.same = ea == eb && (ea != 0 || same_value(a, b));
    // Both results are the caller's. After a refusal they are still the zeroed atoms from above,
    // so nothing is freed for them.
    for (t_atom *v : {&a, &b})
        if (v->type == A_OBJ && v->value.w_obj)
            object_free(v->value.w_obj);
    object_free(r);
    return out;
}

TEST_F(Json, DirectLoopReadsAsTheMachine)
{
    struct Case {
        std::string json;
        bool direct; // whether the direct loop takes it
    };
    // A single zero byte as a string of length 1. Written into a plain literal it would end the
    // text there.
    const std::string nul("\0", 1);
    // The flag is false for each refused text here, and also for some that are accepted: a blank
    // text and one with control bytes between tokens are read by the machine alone. The last two
    // rows stand on either side of the depth limit.
    const Case cases[] = {
        // Every value form, in objects and arrays, with the writer's layout.
        {"{\n\t\"a\" : 1,\n\t\"b\" : \t{\n\t\t\"c\" : \"x\"\n\t}\n,\n\t\"d\" : [ 1, 2.5, \t\t{\n\t\t\t\"e\" "
         ": null\n"
         "\t\t}\n ]\n}\n",
         true},
        {"[true,false,null,{},[],{ },[ "
         "],\"\",0,-0,0.,-0.,0e1,-0E+2,1.0,-1.0e5,1E+5,0.5e-3,2.50,123456789012345678]",
         true},
        {"\r\n [ 9223372036854775807, -9223372036854775808, 0.1, 1e-400, 4.9e-324, 12345678901234567890.5 ]",
         true},
        {"{\"a\":1,\"b\":2,\"a\":{\"deep\":[\"x\"]},\"b\":[3]}", true},
        // Strings: escapes, pairs, message-atom forms, UTF-8 with 160 inside.
        {"[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\",\"\\u00e9\\u20AC\",\"\\ud83d\\ude00x\",\"\xc3\xa0\xe0\xa0\x80\"]",
         true},
        {"[\";\",\",\",\"$1\",\"$1x\",\"$12\",\"\\u003b\",\"\\u00241\",\"a\\u0020;\",\"$\"]", true},
        {"{\"\\u0041\\n\":1,\"---k\":2,\"\xc3\xa9\":3,\"" + std::string(200, 'k') + "\":4}", true},
        {"{\"k\":\"" + std::string(5000, 's') + "\\n" + std::string(5000, 't') + "\"}", true},
        // Forms the machine alone reads.
        {"", false},
        {"  \n ", false},
        {"[1,\x01 2, \"a\x02"
         "b\"]",
         false},
        {"[1,\xa0"
         "2]",
         false},
        {"[1\x01"
         "2]",
         false},
        {"[\"\\u00\x01"
         "41\"]",
         false},
        {"{\"a\":[] \x03}", false},
        // Refusals, near and at each form's edge.
        {"[\"a\xa0"
         "b\"]",
         false},
        {"[01]", false},
        {"[1.]", false},
        {"[0.e1]", false},
        {"[\"a\x01b\"]", false},
        {"{\"k\x1f\":1}", false},
        {"[1e]", false},
        {"[-]", false},
        {"[- 1]", false},
        {"[1.2.3]", false},
        {"[tru]", false},
        {"[truex]", false},
        {"[\"\\ud800\"]", false},
        {"[\"\\ud800\\n\"]", false},
        {"[\"\\udc00\"]", false},
        {"[\"\\u0000\"]", false},
        {"[\"\\x\"]", false},
        {"[\"\xff\"]", false},
        {"[\"a\tb\"]", false},
        {"[99999999999999999999]", false},
        {"[1e400]", false},
        {"{\"a\":1,}", false},
        {"[1,]", false},
        {"{} {}", false},
        {"{\"a\":1", false},
        {"{\"a\"", false},
        {"[\"abc", false},
        {"{}" + nul + "refused", false},
        {std::string(JSONREADER_MAXDEPTH, '[') + std::string(JSONREADER_MAXDEPTH, ']'), true},
        {std::string(JSONREADER_MAXDEPTH + 1, '[') + std::string(JSONREADER_MAXDEPTH + 1, ']'), false},
    };
    for (const Case &c : cases) {
        const TwoReadings r = read_both_ways(c.json);
        EXPECT_TRUE(r.same) << c.json << " -> " << r.error;
        EXPECT_EQ(r.direct, c.direct) << c.json << " -> " << r.error;
    }
}

TEST_F(Json, DirectLoopKeepsTheTokenLimitsOfTheMachine)
{
    // Every length around a low limit, for strings with and without escapes
    // and for numbers: the two readings agree at each one.
    jsonreader_limits old = jsonreader_setlimits({JSONREADER_MAXDEPTH, 64});
    for (size_t n = 30; n < 80; n++) {
        // The limit is 64 and n runs from 30 to 79. With its escape the third string comes to n +
        // 1 bytes when read, and the decimal number to n + 2 characters, so each form crosses the
        // limit at its own n. The row of sevens is too large for 64 bits at every length, so there
        // the agreement is about the refusal.
        for (const std::string &json :
             {"[\"" + std::string(n, 'x') + "\"]", "{\"" + std::string(n, 'k') + "\":1}",
              "[\"" + std::string(n / 2, 'x') + "\\n" + std::string(n - n / 2, 'y') + "\"]",
              "[" + std::string(n, '7') + "]", "[1." + std::string(n, '5') + "]"}) {
            // Only the agreement is checked, since whether the direct loop takes the text changes
            // with n.
            const TwoReadings r = read_both_ways(json);
            EXPECT_TRUE(r.same) << n << " " << json << " -> " << r.error;
        }
    }
    jsonreader_setlimits(old);
}

// Large objects are stored some members at a time (small ones, as the
// machine does, one by one): every kind of member
// (plain values, containers between them, keys from escapes, long keys,
// keys gensym rewrites, repeats within a batch, across batches and of a
// container's key) must give what the machine, storing one member at a
// time, gives; and a refusal anywhere among held members must free them.
TEST_F(Json, LargeObjectsReadAsTheMachine)
{
    // The member's text, and in *key its key as read.
    auto member = [](int i, std::string *key) {
        *key = "k" + std::to_string(i % 7 == 3 ? i / 2 : i); // repeats, near and far
        // Two spellings are kept from here on: written is what goes into the text, *key is what
        // the reader should make of it. For i = 17 the key is k8, which i = 8 has already used.
        std::string written = *key;
        if (i % 11 == 5) {
            written = "\\u006b" + written; // read into the token
            *key = "k" + *key;
        }
        if (i % 97 == 0) {
            written += std::string(150, 'x');
            *key += std::string(150, 'x');
        }
        if (i % 89 == 1) {
            // The expected keys are passed through gensym as well when they are compared, so
            // whatever it does to the leading dashes happens on both sides.
            written = "---" + written;
            *key = "---" + *key;
        }
        std::string value;
        // Containers, strings, literals, a message atom and floats take turns. The cycle of nine
        // does not line up with the steps of 7, 11, 97 and 89 used for the keys, so kinds of key
        // and kinds of value meet in changing pairs.
        switch (i % 9) {
        case 0:
            value = "{\"in\":" + std::to_string(i) + "}";
            break;
        case 1:
            value = "[" + std::to_string(i) + ",\"a\"]";
            break;
        case 2:
            value = "\"s" + std::to_string(i) + "\"";
            break;
        case 3:
            value = "true";
            break;
        case 4:
            value = "null";
            break;
        case 5:
            value = "\"$1\"";
            break;
        default:
            value = std::to_string(i) + ".5";
        }
        return "\"" + written + "\":" + value;
    };
    for (int n : {40, 129, 161, 700}) {
        std::string text = "{";
        std::vector<std::string> order; // each key once, where it first came
        for (int i = 0; i < n; i++) {
            std::string key;
            text += (i ? ", " : "") + member(i, &key);
            // A repeat is not added again, so order holds the first places, which is where the
            // dictionary must keep the keys.
            if (std::find(order.begin(), order.end(), key) == order.end())
                order.push_back(key);
        }
        const TwoReadings whole = read_both_ways(text + "}");
        EXPECT_TRUE(whole.same) << n << " -> " << whole.error;
        EXPECT_TRUE(whole.direct) << n;
        Parsed p;
        parse(text + "}", p);
        ASSERT_EQ(p.err, 0) << p.error;
        ASSERT_EQ(dictionary_getentrycount(p.dict()), t_atom_long(order.size())) << n;
        for (size_t k = 0; k < order.size(); k++)
            EXPECT_EQ(dictionary_getorderedkey(p.dict(), long(k)), gensym(order[k].c_str())) << n << " " << k;
        // Refused at a plain value, a container and the end, with members held.
        for (const std::string &tail : {std::string(", \"bad\": tru, \"z\":1}"), std::string(", \"bad\": [1,}"),
                                        std::string(", \"z\":\"open")}) {
            // The tails begin with a comma and go on from the complete members, which are still
            // valid up to that point. Each brings its own fault, so no closing brace is added.
            const TwoReadings r = read_both_ways(text + tail);
            EXPECT_TRUE(r.same) << n << tail;
            EXPECT_EQ(r.err, -1) << n << tail;
        }
    }
}

TEST_F(Json, FailedParsesFreeWhatWasBuilt)
{
    // Every kind of partial value at the failure; the sanitizer build shows
    // that nothing leaks.
    Parsed p;
    // The failure comes at the x in the last list, when finished containers, strings and two open
    // levels already exist. p still holds its A_LONG and frees nothing, so releasing all of that
    // is left to the reader.
    parse("{ \"a\" : { \"b\" : [ 1, \"s\", { \"c\" : \"t\" }, [ \"u\" ] ], \"d\" : \"v\" }, \"e\" : [ \"w\", "
          "x ] }",
          p);
    EXPECT_EQ(p.err, -1);
}

TEST_F(Json, SkipObject)
{
    const char *text = "{ \"a\" : { \"b\" : \"}\" } } rest";
    // The brace inside the string "}" must not be counted, or the section would end too early. The
    // result points into the text given, right after the brace that closes the first one.
    const char *after = json_skipobject(text);
    ASSERT_NE(after, nullptr);
    EXPECT_STREQ(after, " rest");
    EXPECT_EQ(json_skipobject("[1]"), nullptr);
    // Null is the answer when the text does not begin with an object, when the braces never
    // balance, and when there is no text.
    EXPECT_EQ(json_skipobject("{ \"a\" : {"), nullptr);
    EXPECT_EQ(json_skipobject(nullptr), nullptr);
    // The general form takes the opening and closing marks as arguments and counts nested pairs in
    // the same way.
    EXPECT_STREQ(json_skipsection("[[1],[2]]x", "[", "]"), "x");
}

TEST_F(Json, ReaderByClassName)
{
    // Other layers make readers and writers by name and send them messages.
    t_object *r = static_cast<t_object *>(object_new(gensym("nobox"), gensym("jsonreader")));
    ASSERT_NE(r, nullptr);
    t_atom result{};
    // object_method returns a pointer-sized value whatever the method gives, so the error code is
    // taken back out through an integer cast.
    t_kiv_err err = t_kiv_err(reinterpret_cast<intptr_t>(
        object_method(r, gensym("parse"), const_cast<char *>("{\"a\":1}"), &result)));
    EXPECT_EQ(err, 0);
    ASSERT_TRUE(atomisdictionary(&result));
    // As with a direct call, the parsed object belongs to the caller and is freed apart from the
    // reader.
    object_free(result.value.w_obj);
    object_free(r);

    t_object *w = static_cast<t_object *>(object_new(gensym("nobox"), gensym("jsonwriter")));
    ASSERT_NE(w, nullptr);
    object_free(w);
}

} // namespace

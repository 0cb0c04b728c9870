// Regular expressions: matches and their groups as atoms, positions, empty
// matches and newlines, substitution templates, bad patterns and patterns
// that backtrack without end.
#include "support/kernel_fixtures.h"

#include "kiv_regexp.h"
#include "kiv_symbols.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <gtest/gtest.h>
#include <pcre2.h>

#include <string>
#include <vector>

namespace
{

struct Regex {
    t_kivpcre *x;
    explicit Regex(const char *pattern, const char *templ = nullptr) : x(kivpcre_new(pattern, templ)) {}
    ~Regex() { object_free(x); }
    Regex(const Regex &) = delete;
    Regex &operator=(const Regex &) = delete;
};

// Atoms as text: numbers as numbers, symbols quoted, group arrays in [].
std::string describe(t_atomarray *array)
{
    long n = 0;
    t_atom *av = nullptr;
    atomarray_getatoms(array, &n, &av);
    std::string s;
    for (long i = 0; i < n; i++) {
        if (i)
            s += ' ';
        const t_atom &a = av[i];
        if (a.type == A_LONG)
            s += std::to_string(a.value.w_long);
        else if (a.type == A_FLOAT)
            s += "f" + std::to_string(a.value.w_float).substr(0, 4);
        else if (a.type == A_SYM)
            s += "'" + std::string(a.value.w_sym->name) + "'";
        else if (a.type == A_OBJ)
            s += "[" + describe(reinterpret_cast<t_atomarray *>(a.value.w_obj)) + "]";
        else
            s += "?";
    }
    return s;
}

TEST(Regexp, MatchesGroupsAndPositions)
{
    struct {
        const char *pattern, *subject;
        long result;
        const char *positions, *matches;
    } cases[] = {
        {"[0-9]+", "a1b22c333", 0, "1 2 3 5 6 9", "1 22 333"},
        {"(a)(b)?", "a", 0, "0 1", "'a' ['a']"},
        {"(a)(b)?", "ab", 0, "0 2", "'ab' ['a' 'b']"},
        {"(x)?(y)", "y", 0, "0 1", "'y' ['' 'y']"},
        {"x*", "ab", 0, "0 0 1 1", "'' ''"},
        {"\\Gb|x*", "ab", 0, "0 0 1 2", "'' 'b'"}, // the retry is anchored
        {"(*CRLF)", "\r\n", 0, "0 0", "''"},
        {"(*LF)", "\r\n", 0, "0 0 1 1", "'' ''"},
        {"[0-9.]+", "pi 3.25 or 7.", 0, "3 7 11 13", "f3.25 f7.00"},
        {"\\w+", "caf\xC3\xA9 ok", 0, "0 3 6 8", "'caf' 'ok'"},
        {"(*UCP)\\w+", "caf\xC3\xA9 ok", 0, "0 5 6 8", "'caf\xC3\xA9' 'ok'"},
        {"(?i)ab", "xAbyaB", 0, "1 3 4 6", "'Ab' 'aB'"},
        {"^b", "a\nb", -1, "", ""},
        {"(?m)^b", "a\nb", 0, "2 3", "'b'"},
        {".", "\xC3\xA9", 0, "0 2", "'\xC3\xA9'"},
        {"\\$\\d|\\S+ \\S+", "$1 x y", 0, "0 2 3 6", "'$1' 'x y'"},
        // Each text is the atom the message lexer reads from it: signs,
        // hexadecimal, a long that saturates, separators kept in a symbol.
        {"[^ ]+", "-12 0x1F 1.5.2 - 12345678901234567890 -007 a,b;c $x", 0,
         "0 3 4 8 9 14 15 16 17 37 38 42 43 48 49 51",
         "-12 31 '1.5.2' '-' 9223372036854775807 -7 'a,b;c' '$x'"},
        // Points and signs begin numbers; texts that only begin like one
        // stay symbols.
        {"[^ ]+", ".5 -.5 . 5. 0xg 1e5 -x", 0, "0 2 3 6 7 8 9 11 12 15 16 19 20 22",
         "f0.50 f-0.5 '.' f5.00 '0xg' '1e5' '-x'"},
        {"z", "abc", -1, "", ""},
        {"a", "\xC3", PCRE2_ERROR_UTF8_ERR1, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " on " + c.subject);
        Regex re(c.pattern);
        ASSERT_NE(re.x->pattern, nullptr);
        t_atomarray *positions = atomarray_new(0, nullptr);
        t_atomarray *matches = nullptr;
        EXPECT_EQ(kivpcre_do_execute(re.x, re.x->pattern, c.subject, positions, &matches), c.result);
        EXPECT_EQ(describe(positions), c.positions);
        if (c.result == 0) {
            ASSERT_NE(matches, nullptr);
            EXPECT_EQ(describe(matches), c.matches);
            object_free(matches);
        } else {
            EXPECT_EQ(matches, nullptr);
        }
        object_free(positions);
    }
    console_rows();
}

TEST(Regexp, SubstitutionTemplates)
{
    struct {
        const char *pattern, *templ, *subject;
        long result;
        const char *text;
        const char *error; // what each match posts, or null
        int errors;
    } cases[] = {
        {"([a-z]+)=([0-9]+)", "%2:%1", "a=1 bb=22", 0, "1:a 22:bb", nullptr, 0},
        {"x", "%%", "axb", 0, "a%b", nullptr, 0},
        {"x", "y%", "axb", 0, "ay%b", nullptr, 0},
        {"x", "%", "axb", 0, "a%b", nullptr, 0},
        {"(x)", "<%0%1%z>", "axb", 0, "a<x%z>b", nullptr, 0},
        {"(x)", "%0x1", "x", 0, "x", nullptr, 0}, // %0x1 is group 1 (base 0)
        {"(\\d)\\.(\\d)", "%2", "1.5", 0, "5", nullptr, 0},
        {"(\\d\\.\\d)", "<%1>", "1.5", 0, "<1.500000>", nullptr, 0},
        {"[0-9]+", "<%1>", "a1b2", 0, "a<1>b<1>", "only 0 backreferences in result", 2},
        {"(x)", "%2!", "x", 0, "2!", "only 1 backreferences in result", 1},
        {"(x)", "%1%10", "x", 0, "x10", "only 1 backreferences in result", 1},
        {"(x)", "%01%0x01", "x", 0, "xx", nullptr, 0}, // octal and hexadecimal
        {"(x)", "ab%1cd%%e%", "x", 0, "abxcd%e%", nullptr, 0},
        {"(-?\\d+)", "<%1>", "a-5 b12345678901", 0, "a<-5> b<12345678901>", nullptr, 0},
        {"q", "z", "abc", -1, nullptr, nullptr, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.templ + " on " + c.subject);
        console_rows();
        Regex re(c.pattern, c.templ);
        t_atomarray *matches = nullptr;
        t_string *text = nullptr;
        EXPECT_EQ(kivpcre_execute(re.x, c.subject, &matches, &text), c.result);
        if (c.text) {
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(string_getptr(text), c.text);
        } else {
            EXPECT_EQ(text, nullptr);
        }
        int errors = 0;
        for (const ConsoleRow &r : console_rows()) {
            ASSERT_TRUE(c.error) << r.text;
            EXPECT_EQ(r.text.substr(0, std::string(c.error).size()), c.error);
            errors++;
        }
        EXPECT_EQ(errors, c.errors);
        if (matches)
            object_free(matches);
        if (text)
            object_free(text);
    }
}

// Every word comes back as the symbol the table gives for its text, also
// when more words are read than are kept at hand, and for names the table
// rewrites (three hyphens while the context is in use).
TEST(Regexp, WordsAreTheSymbolsOfTheirText)
{
    std::string subject;
    for (int i = 0; i < 6000; i++)
        subject += "w" + std::to_string(i * 7919 % 6000) + (i % 3 ? " " : "x ");
    Regex words("\\w+");
    for (int pass = 0; pass < 2; pass++) {
        SCOPED_TRACE(pass);
        t_atomarray *matches = nullptr;
        ASSERT_EQ(kivpcre_execute(words.x, subject.c_str(), &matches, nullptr), 0);
        long n = 0;
        t_atom *av = nullptr;
        atomarray_getatoms(matches, &n, &av);
        ASSERT_EQ(n, 6000);
        size_t at = 0;
        for (long i = 0; i < n; i++) {
            const size_t end = subject.find(' ', at);
            const std::string word = subject.substr(at, end - at);
            at = end + 1;
            ASSERT_EQ(av[i].type, A_SYM) << word;
            ASSERT_EQ(av[i].value.w_sym, gensym(word.c_str())) << word;
        }
        object_free(matches);
    }

    // The same text read before the context is in use and while it is.
    const long used = utils_usecontext(0);
    const long number = utils_getcontextnumber();
    Regex hyphens("-+\\w");
    std::string seen;
    for (long context : {-1, 7, 8}) {
        if (context >= 0) {
            utils_usecontext(1);
            utils_setcontext(nullptr, context);
        }
        t_atomarray *matches = nullptr;
        ASSERT_EQ(kivpcre_execute(hyphens.x, "---a --b", &matches, nullptr), 0);
        seen += describe(matches) + " ";
        object_free(matches);
    }
    utils_setcontext(nullptr, number);
    utils_usecontext(used);
    EXPECT_EQ(seen, "'---a' '--b' '007a' '--b' '008a' '--b' ");
}

// An answer is the caller's: a group array taken out of it outlives it and
// a later execution, and grows like any other; a long answer reads as a
// short one does.
TEST(Regexp, AnAnswersArraysBelongToTheCaller)
{
    Regex re("([a-z]+)=([0-9]+)");
    for (int pairs : {2, 100}) {
        SCOPED_TRACE(pairs);
        std::string subject, expected;
        for (int i = 0; i < pairs; i++) {
            const std::string key = std::string("k") + char('a' + i % 26) + char('a' + i / 26);
            subject += key + "=" + std::to_string(i) + " ";
            expected += (i ? " '" : "'") + key + "=" + std::to_string(i) + "' ['" + key + "' " +
                        std::to_string(i) + "]";
        }
        t_atomarray *matches = nullptr;
        ASSERT_EQ(kivpcre_execute(re.x, subject.c_str(), &matches, nullptr), 0);
        EXPECT_EQ(describe(matches), expected);
        t_atom taken;
        ASSERT_EQ(atomarray_getindex(matches, 1, &taken), 0);
        ASSERT_EQ(taken.type, A_OBJ);
        t_atom none;
        atom_setlong(&none, 0);
        atomarray_setindex(matches, 1, &none);
        object_free(matches);

        t_atomarray *again = nullptr;
        ASSERT_EQ(kivpcre_execute(re.x, subject.c_str(), &again, nullptr), 0);
        auto *kept = reinterpret_cast<t_atomarray *>(taken.value.w_obj);
        t_atom more;
        atom_setsym(&more, gensym("z"));
        atomarray_appendatom(kept, &more);
        EXPECT_EQ(describe(kept), "'kaa' 0 'z'");
        object_free(kept);
        EXPECT_EQ(describe(again), expected);
        object_free(again);
    }
}

// Small answers are laid out in one block, larger ones gathered first: on
// either side of that limit, also when the limit falls inside a match's
// groups, an answer and its substituted text read alike.
TEST(Regexp, AnswersReadAlikeOnEitherSideOfTheOneBlockLimit)
{
    struct {
        const char *pattern;
        int plain, grouped; // matches without groups first, then with
    } cases[] = {
        {"([a-z]+)=([0-9]+)|[0-9]+", 0, 64},  // 256 atoms
        {"([a-z]+)=([0-9]+)|[0-9]+", 0, 65},  // 260
        {"([a-z]+)=([0-9]+)|[0-9]+", 256, 0}, // 256
        {"([a-z]+)=([0-9]+)|[0-9]+", 257, 0},
        {"([a-z]+)=([0-9]+)|[0-9]+", 252, 1}, // 256, the group array last
        {"([a-z]+)=([0-9]+)|[0-9]+", 253, 1}, // the group array past the limit
        {"([a-z]+)=([0-9]+)|[0-9]+", 255, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.plain) + " plain, " + std::to_string(c.grouped) + " grouped");
        std::string subject, atoms, substituted;
        for (int i = 0; i < c.plain + c.grouped; i++) {
            if (i) {
                subject += ' ';
                atoms += ' ';
                substituted += ' ';
            }
            if (i < c.plain) {
                subject += std::to_string(i);
                atoms += std::to_string(i);
                substituted += "<2%1>"; // no group 2: the rest as it is
            } else {
                const std::string key(1, char('a' + i % 26));
                subject += key + "=" + std::to_string(i);
                atoms += "'" + key + "=" + std::to_string(i) + "' ['" + key + "' " + std::to_string(i) + "]";
                substituted += "<" + std::to_string(i) + key + ">";
            }
        }
        Regex re(c.pattern, "<%2%1>");
        console_rows();
        t_atomarray *matches = nullptr;
        t_string *text = nullptr;
        ASSERT_EQ(kivpcre_execute(re.x, subject.c_str(), &matches, &text), 0);
        EXPECT_EQ(describe(matches), atoms);
        ASSERT_NE(text, nullptr);
        // A match without groups has none to give: each posts so.
        EXPECT_EQ(string_getptr(text), substituted);
        EXPECT_EQ(console_rows().size(), size_t(c.plain));
        object_free(matches);
        object_free(text);
    }
}

// An answer freed after the caller changed it lets go of what it still
// owns and nothing else: what was taken out, or kept by clearing the
// ownership flag, stays readable, and what was put in goes with it.
TEST(Regexp, AnAnswerChangedByTheCallerIsFreedForWhatItHolds)
{
    Regex re("([a-z]+)=([0-9]+)");
    const char *subject = "a=1 b=2";
    struct {
        const char *name;
        // Changes the answer; answers the arrays the caller keeps.
        std::vector<t_atomarray *> (*change)(t_atomarray *answer);
        const char *kept; // the kept arrays, described
    } cases[] = {
        {"untouched", [](t_atomarray *) { return std::vector<t_atomarray *>{}; }, ""},
        {"a group array taken out",
         [](t_atomarray *answer) {
             t_atom a;
             atomarray_getindex(answer, 3, &a);
             t_atom none;
             atom_setlong(&none, 0);
             atomarray_setindex(answer, 3, &none);
             return std::vector<t_atomarray *>{reinterpret_cast<t_atomarray *>(a.value.w_obj)};
         },
         "['b' 2]"},
        {"every group array kept",
         [](t_atomarray *answer) {
             atomarray_flags(answer, 0);
             std::vector<t_atomarray *> kept;
             for (long i : {1, 3}) {
                 t_atom a;
                 atomarray_getindex(answer, i, &a);
                 kept.push_back(reinterpret_cast<t_atomarray *>(a.value.w_obj));
             }
             return kept;
         },
         "['a' 1]['b' 2]"},
        {"an array put into a group array",
         [](t_atomarray *answer) {
             t_atom a, inner;
             atomarray_getindex(answer, 1, &a);
             atom_setobj(&inner, atomarray_new(0, nullptr));
             atomarray_setindex(reinterpret_cast<t_atomarray *>(a.value.w_obj), 0, &inner);
             return std::vector<t_atomarray *>{};
         },
         ""},
        {"a group array grown",
         [](t_atomarray *answer) {
             t_atom a, more;
             atomarray_getindex(answer, 3, &a);
             atom_setsym(&more, gensym("z"));
             atomarray_appendatom(reinterpret_cast<t_atomarray *>(a.value.w_obj), &more);
             return std::vector<t_atomarray *>{};
         },
         ""},
        {"the answer grown",
         [](t_atomarray *answer) {
             t_atom more;
             atom_setobj(&more, atomarray_new(0, nullptr));
             atomarray_appendatom(answer, &more);
             return std::vector<t_atomarray *>{};
         },
         ""},
        {"a group array freed apart",
         [](t_atomarray *answer) {
             t_atom a, none;
             atomarray_getindex(answer, 1, &a);
             atom_setlong(&none, 0);
             atomarray_setindex(answer, 1, &none);
             object_free(a.value.w_obj);
             return std::vector<t_atomarray *>{};
         },
         ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        t_atomarray *matches = nullptr;
        ASSERT_EQ(kivpcre_execute(re.x, subject, &matches, nullptr), 0);
        ASSERT_EQ(describe(matches), "'a=1' ['a' 1] 'b=2' ['b' 2]");
        std::vector<t_atomarray *> kept = c.change(matches);
        object_free(matches);
        // The next answer takes the memory the last one gave back.
        t_atomarray *next = nullptr;
        ASSERT_EQ(kivpcre_execute(re.x, "c=3", &next, nullptr), 0);
        std::string seen;
        for (t_atomarray *k : kept)
            seen += "[" + describe(k) + "]";
        EXPECT_EQ(seen, c.kept);
        for (t_atomarray *k : kept)
            object_free(k);
        object_free(next);
    }
}

TEST(Regexp, ObjectByNameAndItsMessages)
{
    auto *x = static_cast<t_kivpcre *>(
        object_new(gensym("nobox"), gensym("kivpcre"), const_cast<char *>("b+"), const_cast<char *>("<%0>")));
    ASSERT_NE(x, nullptr);
    t_atomarray *matches = nullptr;
    t_string *text = nullptr;
    EXPECT_EQ(long(reinterpret_cast<t_atom_long>(
                  object_method(x, gensym("execute"), const_cast<char *>("abba"), &matches, &text))),
              0);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(string_getptr(text), "a<>a");
    object_free(matches);
    object_free(text);
    object_method(x, gensym("set_substitution_string"), const_cast<char *>("-"));
    object_method(x, gensym("set"), const_cast<char *>("a"));
    EXPECT_EQ(kivpcre_execute(x, "abba", &matches, &text), 0);
    EXPECT_STREQ(string_getptr(text), "-bb-");
    object_free(matches);
    object_free(text);
    object_free(x);
}

TEST(Regexp, ABadPatternIsReportedAndThePreviousOneKeepsWorking)
{
    console_rows();
    Regex re("a+");
    kivpcre_set_regex(re.x, "(unclosed");
    auto rows = console_rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text.rfind("PCRE compile error ", 0), 0u) << rows[0].text;
    EXPECT_NE(rows[0].text.find("missing closing parenthesis"), std::string::npos) << rows[0].text;
    t_atomarray *matches = nullptr;
    EXPECT_EQ(kivpcre_execute(re.x, "baa", &matches, nullptr), 0);
    EXPECT_EQ(describe(matches), "'aa'");
    object_free(matches);

    // Without any pattern nothing is found.
    Regex none("[");
    EXPECT_EQ(none.x->pattern, nullptr);
    matches = nullptr;
    EXPECT_EQ(kivpcre_execute(none.x, "[", &matches, nullptr), -1);
    EXPECT_EQ(matches, nullptr);
    console_rows();
}

TEST(Regexp, BacktrackingWithoutEndStopsAtTheLimit)
{
    // Nested repetition over a subject that almost matches: without a limit
    // this runs for longer than the universe has existed.
    const std::string subject = std::string(40, 'a') + "!";
    for (const char *pattern : {"(a+)+$", "(a|aa)+$", "(\\w+\\s?)+$"}) {
        SCOPED_TRACE(pattern);
        console_rows();
        Regex re(pattern);
        t_atomarray *matches = nullptr;
        long rc = kivpcre_execute(re.x, subject.c_str(), &matches, nullptr);
        EXPECT_TRUE(rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT ||
                    rc == PCRE2_ERROR_JIT_STACKLIMIT)
            << rc;
        EXPECT_EQ(matches, nullptr);
        auto rows = console_rows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].text.rfind("PCRE match error ", 0), 0u) << rows[0].text;
    }
}

} // namespace

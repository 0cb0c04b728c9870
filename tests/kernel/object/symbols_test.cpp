/*
 * Tests that each text has one symbol record, comparing pointers for identity and names for
 * content. The symbol table is shared by the whole process, so tests that need new records build
 * texts from a running counter, and checks of the total use differences. Context substitution is
 * global too and changes what gensym returns, so tests that switch it on hold a guard that puts it
 * back. Two tests run several threads against the table at once and compare their results after
 * joining them.
 */
#include "kernel/object/symbols.h"

#include "kiv.h"
#include "tests/support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Texts no other test makes, so that each test sees fresh symbols.
std::string fresh(const char *what)
{
    // One counter serves every kind of text, and being atomic it gives concurrent callers
    // different numbers.
    static std::atomic<int> counter{0};
    return std::string("symbols_test.") + what + "." + std::to_string(counter++);
}

// Restores the context substitution after a test changes it.
class ContextGuard
{
  public:
    // Has to be created before the test changes anything, since it saves the switch and the number
    // as they are now.
    ContextGuard() : m_inuse(utils_contextinuse()), m_number(utils_getcontextnumber()) {}
    ~ContextGuard()
    {
        // A failed ASSERT returns from the test early; the destructor runs then as well, so later
        // tests still see the old state.
        utils_usecontext(m_inuse);
        utils_setcontext(nullptr, m_number);
    }

  private:
    long m_inuse;
    long m_number;
};

} // namespace

TEST(Symbols, StaticTableKeepsItsOrderAndIsFoundByText)
{
    // Everything below reads the table by index, so the test stops here if it is not ready.
    ASSERT_TRUE(symbols_ready());
    EXPECT_STREQ(symbols_static(0)->name, "kiv");
    EXPECT_STREQ(symbols_static(12)->name, "patcher");
    EXPECT_STREQ(symbols_static(45)->name, "int");
    EXPECT_STREQ(symbols_static(150)->name, "anything");
    EXPECT_STREQ(symbols_static(509)->name, "poly~");
    EXPECT_STREQ(symbols_static(529)->name, "a");
    EXPECT_STREQ(symbols_static(535)->name, "");
    // The empty text at 535 is the last entry; an index past it gives null.
    EXPECT_EQ(symbols_static(536), nullptr);

    // Every pre-made symbol is its text's one record.
    for (std::size_t i = 0; i < k_symbols_static_count; ++i) {
        t_symbol *s = symbols_static(i);
        // A text listed twice would fail here, because gensym can return only one of the two
        // records.
        ASSERT_EQ(gensym(s->name), s) << "static symbol " << i << " \"" << s->name << "\"";
    }
}

TEST(Symbols, NamedGlobalsAreBoundToTheirStaticRecords)
{
    const struct {
        t_symbol *global;
        const char *text;
    } cases[] = {
        {ps_int, "int"},       {ps_bang, "bang"},       {ps_float, "float"},       {ps_list, "list"},
        {ps_set, "set"},       {ps_in1, "in1"},         {ps_in2, "in2"},           {ps_ft1, "ft1"},
        {ps_ft2, "ft2"},       {ps_assist, "assist"},   {ps_anything, "anything"}, {ps_dblclick, "dblclick"},
        {ps_click, "click"},   {ps_enable, "enable"},   {ps_update, "update"},     {ps_, ""},
        {ps_symbol, "symbol"}, {ps_monitor, "monitor"},
    };
    for (const auto &c : cases) {
        // Stops the test before a null global is dereferenced for its name.
        ASSERT_NE(c.global, nullptr) << c.text;
        EXPECT_TRUE(symbols_isstatic(c.global)) << c.text;
        EXPECT_STREQ(c.global->name, c.text);
        EXPECT_EQ(gensym(c.text), c.global) << c.text;
    }
}

TEST(Symbols, OneRecordPerText)
{
    std::string text = fresh("one");
    t_symbol *s = gensym(text.c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(symbols_isstatic(s));
    EXPECT_STREQ(s->name, text.c_str());
    EXPECT_NE(s->name, text.c_str()); // the table owns its copy
    EXPECT_EQ(s->thing, nullptr);
    // The temporary copy lies at another address, so the match has to come from the content.
    EXPECT_EQ(gensym(std::string(text).c_str()), s);
    EXPECT_NE(gensym((text + "x").c_str()), s);
    // Null has no symbol, unlike the empty text, which has one.
    EXPECT_EQ(gensym(nullptr), nullptr);
}

TEST(Symbols, TextsSharingAChainStayDistinct)
{
    // The hash reads at most 16 characters: the first 16, or the last 16 of a
    // long "obj:" name.
    const struct {
        // The first pair agrees in its first 16 characters, the second in its last 16 while
        // differing further forward.
        std::string a, b;
    } cases[] = {
        {"abcdefghijklmnop" + fresh("X"), "abcdefghijklmnop" + fresh("Y")},
        {"obj:" + fresh("one") + "0123456789abcdef", "obj:" + fresh("two") + "0123456789abcdef"},
    };
    for (const auto &c : cases) {
        // The rest depends on this: only with equal hashes must the lookup compare whole texts to
        // tell a from b.
        EXPECT_EQ(symbols_rawhash(c.a.c_str()), symbols_rawhash(c.b.c_str()));
        t_symbol *a = gensym(c.a.c_str());
        t_symbol *b = gensym(c.b.c_str());
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_NE(a, b);
        EXPECT_STREQ(a->name, c.a.c_str());
        EXPECT_STREQ(b->name, c.b.c_str());
        EXPECT_EQ(gensym(c.a.c_str()), a);
        EXPECT_EQ(gensym(c.b.c_str()), b);
    }
    // A short "obj:" name is hashed from its start.
    EXPECT_NE(symbols_rawhash("obj:short1"), symbols_rawhash("obj:short2"));
}

TEST(Symbols, LongTextsAreInternedUnderTheirFirst32767Bytes)
{
    std::string prefix = fresh("long");
    // Padded to exactly the maximum length, so this text is kept whole and one more byte is the
    // first to be cut.
    std::string exact = prefix + std::string(SYMBOL_MAXLENGTH - prefix.size(), 'x');
    ASSERT_EQ(exact.size(), 32767u);
    t_symbol *whole = gensym(exact.c_str());
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(std::strlen(whole->name), 32767u);

    // One byte more: the same record, and again on a later call.
    std::string longer = exact + "y";
    // The extra byte is dropped before the lookup, so the longer text meets the existing record.
    EXPECT_EQ(gensym(longer.c_str()), whole);
    EXPECT_EQ(gensym(longer.c_str()), whole);
    EXPECT_EQ(gensym((exact + "zzzz").c_str()), whole);

    // A fresh long text is cut and then found again by its full form.
    std::string other = fresh("longer") + std::string(40000, 'q');
    t_symbol *cut = gensym(other.c_str());
    ASSERT_NE(cut, nullptr);
    EXPECT_TRUE(same_long_text(cut->name, other.substr(0, 32767)));
    EXPECT_EQ(gensym(other.c_str()), cut);
    // The full and the cut form have to lead to one record, whichever was interned first.
    EXPECT_EQ(gensym(other.substr(0, 32767).c_str()), cut);

    // Long "obj:" names hash their last 16 interned bytes.
    std::string obj = "obj:" + fresh("o") + std::string(33000, 'r') + "0123456789abcdef";
    t_symbol *objsym = gensym(obj.c_str());
    ASSERT_NE(objsym, nullptr);
    EXPECT_EQ(gensym(obj.c_str()), objsym);
}

TEST(Symbols, ContextSubstitution)
{
    ContextGuard guard;
    utils_usecontext(0);
    // utils_usecontext returns the previous setting: 0 here, then 1 on the second call.
    EXPECT_EQ(utils_usecontext(1), 0);
    EXPECT_EQ(utils_usecontext(1), 1);
    EXPECT_EQ(utils_contextinuse(), 1);

    // Exactly three leading dashes are replaced by the last three digits of the context number,
    // padded with zeros: 7 gives 007 and 1234 gives 234. Two dashes, four dashes or dashes further
    // in leave the text as it is.
    const struct {
        long context;
        const char *text;
        const char *expect;
    } on[] = {
        {7, "---foo", "007foo"},   {12, "---x", "012x"},  {12, "---", "012"},    {1234, "---a", "234a"},
        {7, "----foo", "----foo"}, {7, "--foo", "--foo"}, {7, "a---b", "a---b"},
    };
    for (const auto &c : on) {
        utils_setcontext(nullptr, c.context);
        EXPECT_EQ(utils_getcontextnumber(), c.context);
        t_symbol *s = gensym(c.text);
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s->name, c.expect) << c.text << " in context " << c.context;
    }

    utils_setcontext(nullptr, 7);
    // The number stays at 7, but with the switch off the dashes are kept, so "---foo" and "007foo"
    // are two symbols.
    EXPECT_EQ(utils_usecontext(0), 1);
    EXPECT_EQ(utils_contextinuse(), 0);
    EXPECT_STREQ(gensym("---foo")->name, "---foo");
    EXPECT_NE(gensym("---foo"), gensym("007foo"));
}

TEST(Symbols, ContextSubstitutionCutsLongRemainders)
{
    ContextGuard guard;
    utils_usecontext(1);
    utils_setcontext(nullptr, 5);
    std::string rest = fresh("ctx") + std::string(40000, 'c');
    t_symbol *s = gensym(("---" + rest).c_str());
    ASSERT_NE(s, nullptr);
    // The limit applies after substitution: 005 takes the place of the dashes, which leaves 32,764
    // bytes for the rest.
    EXPECT_TRUE(same_long_text(s->name, ("005" + rest).substr(0, 32767)));
}

// Runs body(t) on k threads that start at once, and waits for them all.
template <typename Body> void run_together(int k, Body body)
{
    // Each thread lowers the count and spins until it reaches 0, so no body starts before the last
    // thread is up. Without this, early threads could finish before later ones begin and the calls
    // would hardly overlap.
    std::atomic<int> waiting{k};
    std::vector<std::thread> threads;
    // t is captured by value because the loop goes on changing it. The rest can go by reference,
    // since all threads are joined before this function returns.
    for (int t = 0; t < k; ++t)
        threads.emplace_back([&, t] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) {
            }
            body(t);
        });
    for (auto &th : threads)
        th.join();
}

TEST(Symbols, ThreadsInterningTheSameTextsGetOneRecordEach)
{
    constexpr int k_threads = 8;
    constexpr int k_texts = 2000;
    std::string base = fresh("race");
    std::vector<std::string> texts;
    for (int i = 0; i < k_texts; ++i)
        texts.push_back(base + "." + std::to_string(i));

    const t_atom_long before = symtab_total();
    // Each thread writes only its own row, so the results need no lock.
    std::vector<std::vector<t_symbol *>> seen(k_threads, std::vector<t_symbol *>(k_texts));
    run_together(k_threads, [&](int t) {
        // Half the threads walk the texts backwards, so that creations collide.
        for (int k = 0; k < k_texts; ++k) {
            // Odd threads run from 1999 down to 0 and meet the even ones on the way.
            int i = (t % 2) ? k_texts - 1 - k : k;
            seen[t][i] = gensym(texts[i].c_str());
        }
    });

    for (int i = 0; i < k_texts; ++i) {
        ASSERT_NE(seen[0][i], nullptr);
        EXPECT_STREQ(seen[0][i]->name, texts[i].c_str());
        for (int t = 1; t < k_threads; ++t)
            ASSERT_EQ(seen[t][i], seen[0][i]) << texts[i];
    }
    // The 8 threads make 16,000 calls, yet the total may grow by only 2000. A second record left
    // behind by a lost race would show up here.
    EXPECT_EQ(symtab_total() - before, k_texts);
}

// Enough new texts to grow the table several times while every thread both
// makes and finds them: each text still gets one record, a record found
// before a growth is the one found after it, and the pre-made symbols stay
// where they were.
TEST(Symbols, RecordsStayOneAndInPlaceWhileTheTableGrows)
{
    constexpr int k_threads = 4;
    constexpr int k_texts = 60000;
    std::string base = fresh("grow");
    std::vector<std::string> texts;
    for (int i = 0; i < k_texts; ++i)
        texts.push_back(base + "." + std::to_string(i));
    // Made before the threads start, so its address is the reference for whether growth moves a
    // record.
    t_symbol *early = gensym(texts[0].c_str());
    ASSERT_NE(early, nullptr);

    const t_atom_long before = symtab_total();
    std::vector<std::vector<t_symbol *>> seen(k_threads, std::vector<t_symbol *>(k_texts));
    std::atomic<int> moved{0};
    run_together(k_threads, [&](int t) {
        // Each thread starts at its own place, so that every text is made
        // by one thread and looked up by the others at different sizes.
        for (int k = 0; k < k_texts; ++k) {
            // The four threads start at 0, 15,000, 30,000 and 45,000 and wrap around at the end.
            int i = (k + t * (k_texts / k_threads)) % k_texts;
            seen[t][i] = gensym(texts[i].c_str());
            if (k % 1024 == 0 && gensym(texts[0].c_str()) != early)
                moved.fetch_add(1);
        }
    });

    // One less than the number of texts, because texts[0] was interned before the total was read.
    EXPECT_EQ(symtab_total() - before, k_texts - 1);
    for (int i = 0; i < k_texts; ++i) {
        ASSERT_NE(seen[0][i], nullptr) << texts[i];
        ASSERT_STREQ(seen[0][i]->name, texts[i].c_str());
        for (int t = 1; t < k_threads; ++t)
            ASSERT_EQ(seen[t][i], seen[0][i]) << texts[i];
        ASSERT_EQ(gensym(texts[i].c_str()), seen[0][i]) << texts[i];
    }
    EXPECT_EQ(seen[0][0], early);
    EXPECT_EQ(moved.load(), 0);
    for (std::size_t i = 0; i < k_symbols_static_count; ++i)
        ASSERT_EQ(gensym(symbols_static(i)->name), symbols_static(i)) << i;
}

TEST(Symbols, TotalCountsStaticAndRunTimeSymbols)
{
    const t_atom_long before = symtab_total();
    // Strictly greater, so some run-time symbols must exist already.
    EXPECT_GT(before, t_atom_long(k_symbols_static_count));
    std::string text = fresh("count");
    gensym(text.c_str());
    gensym(text.c_str());
    gensym("int");
    // Of the three calls only the first adds a record; the second repeats it and "int" is a static
    // symbol.
    EXPECT_EQ(symtab_total(), before + 1);
}

TEST(Symbols, GetDollSym)
{
    // argc does not count this slot: digit 0 picks argv[0], and digit n needs argc to be at least
    // n. So "3-" expands with argc 3, while "3x" with argc 2 gives null.
    t_atom argv[4];
    atom_setlong(&argv[0], 1005);
    atom_setlong(&argv[1], 440);
    atom_setsym(&argv[2], gensym("osc"));
    atom_setfloat(&argv[3], 0.5);

    // The leading digit is replaced by the argument's text and the remainder is kept; a float is
    // written with two decimals, 0.5 as 0.50. A name that does not start with a digit gives null.
    const struct {
        const char *name;
        long argc;
        const char *expect; // null: no expansion
    } cases[] = {
        {"1-freq", 2, "440-freq"}, {"1-freq", 0, nullptr},    {"0x", 1, "1005x"},
        {"2", 2, "osc"},           {"2.gain", 3, "osc.gain"}, {"3-", 3, "0.50-"},
        {"3x", 2, nullptr},        {"/x", 3, nullptr},        {"ax", 3, nullptr},
    };
    for (const auto &c : cases) {
        t_symbol *s = getdollsym(gensym(c.name), c.argc, argv);
        if (!c.expect) {
            EXPECT_EQ(s, nullptr) << c.name;
        } else {
            ASSERT_NE(s, nullptr) << c.name;
            EXPECT_STREQ(s->name, c.expect) << c.name;
        }
    }

    // The expansion is cut to 1,023 bytes.
    std::string rest(2000, 'z');
    t_symbol *s = getdollsym(gensym(("1" + rest).c_str()), 1, argv);
    ASSERT_NE(s, nullptr);
    // 440 takes the place of the digit, which leaves room for 1,020 of the 2,000 z's.
    EXPECT_TRUE(same_long_text(s->name, ("440" + rest).substr(0, 1023)));
}

TEST(Symbols, CompareAndSort)
{
    // The answer is 1 when the first symbol does not come after the second, so equal symbols also
    // give 1. Capitals sort before small letters.
    EXPECT_EQ(symbol_compare(gensym("A"), gensym("B")), 1);
    EXPECT_EQ(symbol_compare(gensym("B"), gensym("B")), 1);
    EXPECT_EQ(symbol_compare(gensym("a"), gensym("B")), 0);

    t_symbol *names[] = {gensym("B"), gensym("a"), gensym("A")};
    ASSERT_EQ(symbolarray_sort(3, names), 0);
    EXPECT_STREQ(names[0]->name, "A");
    EXPECT_STREQ(names[1]->name, "B");
    EXPECT_STREQ(names[2]->name, "a");

    // 7919 and 200 have no common factor, so this gives each number from 0 to 199 once, mixed up:
    // 0, 119, 38 and so on. They sort as text, with "10" before "2".
    std::vector<t_symbol *> many;
    for (int i = 0; i < 200; ++i)
        many.push_back(gensym(std::to_string((i * 7919) % 200).c_str()));
    ASSERT_EQ(symbolarray_sort(long(many.size()), many.data()), 0);
    EXPECT_TRUE(std::is_sorted(many.begin(), many.end(),
                               [](t_symbol *a, t_symbol *b) { return std::strcmp(a->name, b->name) < 0; }));
    EXPECT_EQ(symbolarray_sort(0, names), 0);
}

TEST(Symbols, StripQuotes)
{
    // Quotes are removed only as a pair; a text with one at just one end is left alone. A single
    // quote mark counts as both ends and gives the empty text.
    const struct {
        const char *text;
        const char *expect;
    } cases[] = {
        {"\"abc\"", "abc"}, {"\"a b\"", "a b"}, {"\"\"", ""},       {"\"", ""},
        {"abc", "abc"},     {"\"abc", "\"abc"}, {"abc\"", "abc\""}, {"", ""},
    };
    // Comparing pointers also shows that the result is the interned symbol for the stripped text.
    for (const auto &c : cases)
        EXPECT_EQ(symbol_stripquotes(gensym(c.text)), gensym(c.expect)) << c.text;
    t_symbol *abc = gensym("abc");
    EXPECT_EQ(symbol_stripquotes(abc), abc);
}

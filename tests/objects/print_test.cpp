/*
 * Checks what print writes to the console rather than to an outlet. A table row makes one box,
 * empties the console, sends one message and compares the text, name and kind of the single row
 * that results. A separate test reads the time prefixes back out of the text and compares them
 * with each other and with the clock.
 */
#include "tests/objects/objects_test_support.h"

using objtest::Box;

namespace
{

struct PrintCase {
    const char *args;
    const char *message;
    const char *text;
    const char *poster;
};

std::ostream &operator<<(std::ostream &os, const PrintCase &c)
{
    return os << "print " << c.args << " <- " << c.message;
}

class PrintRows : public testing::TestWithParam<PrintCase>
{
};

TEST_P(PrintRows, PostOneRowUnderTheObjectsName)
{
    const PrintCase &c = GetParam();
    Box box("print", c.args);
    ASSERT_TRUE(box);
    // Takes away rows posted while the box was made, as the count of exactly one depends on it.
    console_rows();
    box.send(0, c.message);
    const std::vector<ConsoleRow> rows = console_rows();
    ASSERT_EQ(rows.size(), 1u) << c.message;
    EXPECT_EQ(rows[0].text, c.text);
    EXPECT_EQ(rows[0].poster, c.poster);
    EXPECT_EQ(rows[0].kind, 0);
}

// A lone float is padded to a fixed number of decimals, but 2.5 within a message is not. The first
// argument replaces the name, even when it is a number such as 7. An empty list still posts a row,
// with empty text.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintRows,
    testing::Values(PrintCase{"", "int 3", "3", "print"}, PrintCase{"foo", "bar 1 2.5", "bar 1 2.5", "foo"},
                    PrintCase{"", "float 0.1", "0.100000", "print"},
                    PrintCase{"@floatprecision 1", "float 0.1", "0.10", "print"},
                    PrintCase{"@floatprecision 2", "float 0.1", "0.100000000000", "print"},
                    PrintCase{"7", "bang", "bang", "7"}, PrintCase{"", "list", "", "print"},
                    PrintCase{"", "list 1 \"a b\"", "1 a b", "print"},
                    PrintCase{"", "dictionary no_such_dictionary_here", "dictionary no_such_dictionary_here",
                              "print"}));

TEST(Print, TimePrefixesUseTheLogicalTime)
{
    Box box("print", "@time 1 @deltatime 1");
    ASSERT_TRUE(box);
    console_rows();
    box.send(0, "bang");
    box.send(0, "int 2");
    const std::vector<ConsoleRow> rows = console_rows();
    ASSERT_EQ(rows.size(), 2u);
    double t1 = -1, d1 = -1, t2 = -1, d2 = -1;
    // The %31s below leaves one byte of this buffer for the terminator.
    char rest[32] = {};
    ASSERT_EQ(std::sscanf(rows[0].text.c_str(), "%lf ms %lf ms - %31s", &t1, &d1, rest), 3) << rows[0].text;
    EXPECT_STREQ(rest, "bang");
    ASSERT_EQ(std::sscanf(rows[1].text.c_str(), "%lf ms %lf ms - %31s", &t2, &d2, rest), 3) << rows[1].text;
    EXPECT_STREQ(rest, "2");
    // The first row's previous time is 0; the second's is the first row's.
    EXPECT_EQ(t1, d1);
    // Both times have been through text, so their difference can't be expected to match exactly.
    EXPECT_NEAR(d2, t2 - t1, 0.11);
    double now = 0;
    clock_getftime(&now);
    EXPECT_LE(t2, now + 0.05);
}

} // namespace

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

class PrintRows : public testing::TestWithParam<PrintCase>
{
};

TEST_P(PrintRows, PostOneRowUnderTheObjectsName)
{
    const PrintCase &c = GetParam();
    Box box("print", c.args);
    ASSERT_TRUE(box);
    console_rows();
    box.send(0, c.message);
    const std::vector<ConsoleRow> rows = console_rows();
    ASSERT_EQ(rows.size(), 1u) << c.message;
    EXPECT_EQ(rows[0].text, c.text);
    EXPECT_EQ(rows[0].poster, c.poster);
    EXPECT_EQ(rows[0].kind, 0);
}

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
    double now = 0;
    clock_getftime(&now);
    box.send(0, "bang");
    const std::vector<ConsoleRow> rows = console_rows();
    ASSERT_EQ(rows.size(), 1u);
    char want[128];
    std::snprintf(want, sizeof want, "%.1f ms %.1f ms - bang", now, now);
    EXPECT_EQ(rows[0].text, want);
}

} // namespace

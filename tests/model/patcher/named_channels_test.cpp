// Named channels reach across patchers: a send in one patcher reaches the
// receives of every other patcher, and values of one name are one value
// wherever their boxes stand. Each patcher is loaded as a top-level
// document, so its loadbang runs when its load ends.
#include "tests/model/model_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace
{

using modeltest::printed;

// A patcher document of object boxes (by text) and cords (from, outlet,
// to, inlet), boxes numbered from 1 in the order given.
std::string document(const std::vector<std::string> &texts,
                     const std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> &cords)
{
    std::string boxes, lines;
    for (size_t i = 0; i < texts.size(); ++i) {
        boxes += (i ? "," : "") + std::string("{\"box\":{\"kivclass\":\"newobj\",\"text\":\"") + texts[i] +
                 "\",\"id\":\"obj-" + std::to_string(i + 1) + "\",\"patching_rect\":[20.0," +
                 std::to_string(20 + 40 * i) + ".0,80.0,22.0]}}";
    }
    for (size_t i = 0; i < cords.size(); ++i) {
        const auto &[from, to] = cords[i];
        lines += (i ? "," : "") + std::string("{\"patchline\":{\"source\":[\"obj-") +
                 std::to_string(from.first) + "\"," + std::to_string(from.second) +
                 "],\"destination\":[\"obj-" + std::to_string(to.first) + "\"," + std::to_string(to.second) +
                 "]}}";
    }
    return "{\"patcher\":{\"fileversion\":1,\"classnamespace\":\"box\",\"boxes\":[" + boxes +
           "],\"lines\":[" + lines + "]}}";
}

class NamedChannels : public modeltest::DocumentsTest
{
  protected:
    t_object *load(const std::string &text) { return open_text(text); }
};

TEST_F(NamedChannels, ASendInOnePatcherReachesTheReceivesOfOthers)
{
    ASSERT_NE(load(document({"r kivtest_chan", "print first"}, {{{1, 0}, {2, 0}}})), nullptr);
    ASSERT_NE(load(document({"receive kivtest_chan", "+ 100", "print second"},
                            {{{1, 0}, {2, 0}}, {{2, 0}, {3, 0}}})),
              nullptr);
    console_rows();
    ASSERT_NE(load(document({"loadbang", "int 7", "s kivtest_chan"}, {{{1, 0}, {2, 0}}, {{2, 0}, {3, 0}}})),
              nullptr);
    std::vector<std::string> rows = printed();
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"first: 7", "second: 107"}));

    // A receive freed with its patcher hears nothing more, and a send to a
    // name nobody receives any longer goes nowhere quietly.
    object_free(opened[0]);
    object_free(opened[1]);
    opened.erase(opened.begin(), opened.begin() + 2);
    console_rows();
    ASSERT_NE(load(document({"loadbang", "int 8", "s kivtest_chan"}, {{{1, 0}, {2, 0}}, {{2, 0}, {3, 0}}})),
              nullptr);
    EXPECT_TRUE(printed().empty());
}

TEST_F(NamedChannels, ValuesOfOneNameAreOneValueAcrossPatchers)
{
    ASSERT_NE(
        load(document({"loadbang", "int 42", "v kivtest_shared"}, {{{1, 0}, {2, 0}}, {{2, 0}, {3, 0}}})),
        nullptr);
    console_rows();
    ASSERT_NE(load(document({"loadbang", "value kivtest_shared", "print shared"},
                            {{{1, 0}, {2, 0}}, {{2, 0}, {3, 0}}})),
              nullptr);
    EXPECT_EQ(printed(), (std::vector<std::string>{"shared: 42"}));
}

} // namespace

// A document opened, run and written back as the file writer writes it
// (the patcher dictionary turned into JSON text by the kernel's writer)
// gives the file it came from, byte for byte: every example, and a larger
// generated patcher with fan-outs, hidden and bent cords, named and
// presentation boxes.
#include "../model_test_support.h"
#include "kiv_json.h"
#include "model/document/jpatcher_write.h"
#include "model/document/patcher_load.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_traverse.h"
#include "objects/objects.h"
#include "objects/objects_seams.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

const t_objects_patcher_services k_walks = {jpatcher_walk_postorder, jpatcher_loadbang_parameter, nullptr};

fs::path examples()
{
    const char *data = std::getenv("KIV_TEST_DATA");
    return data ? fs::path(data).parent_path().parent_path() / "examples" : fs::path("examples");
}

std::string read_file(const fs::path &f)
{
    std::ifstream in(f, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using modeltest::document_text;

// Where two texts first differ, with the lines around it, for the failure
// message.
std::string first_difference(const std::string &got, const std::string &want)
{
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i])
        i++;
    const size_t from = i > 160 ? i - 160 : 0;
    return "at byte " + std::to_string(i) + "\n--- written:\n" + got.substr(from, 320) + "\n--- file:\n" +
           want.substr(from, 320);
}

// The box entry the writer makes for an object box with one inlet row and
// its outlets typed.
std::string box_entry(long id, const std::string &text, double x, double y, double w, int ins,
                      const std::vector<std::string> &outs, const std::string &before_text = "",
                      const std::string &after_text = "", const std::string &after_rect = "")
{
    std::ostringstream s;
    char rect[160];
    std::snprintf(rect, sizeof rect, "[ %.1f, %.1f, %g%s, 22.0 ]", x, y, w, w == long(w) ? ".0" : "");
    s << "\t\t\t{\n\t\t\t\t\"box\" : \t\t\t\t{\n";
    s << "\t\t\t\t\t\"kivclass\" : \"newobj\",\n";
    s << before_text;
    s << "\t\t\t\t\t\"text\" : \"" << text << "\",\n";
    s << after_text;
    s << "\t\t\t\t\t\"id\" : \"obj-" << id << "\",\n";
    s << "\t\t\t\t\t\"numinlets\" : " << ins << ",\n";
    s << "\t\t\t\t\t\"numoutlets\" : " << outs.size() << ",\n";
    if (outs.size() == 1)
        s << "\t\t\t\t\t\"outlettype\" : \"" << outs[0] << "\",\n";
    else if (outs.size() > 1) {
        s << "\t\t\t\t\t\"outlettype\" : [ ";
        for (size_t i = 0; i < outs.size(); i++)
            s << (i ? ", " : "") << "\"" << outs[i] << "\"";
        s << " ],\n";
    }
    s << "\t\t\t\t\t\"patching_rect\" : " << rect << after_rect << "\n";
    s << "\t\t\t\t}\n\n\t\t\t}\n";
    return s.str();
}

std::string cord_entry(long from, long outlet, long to, long inlet, const std::string &extra = "")
{
    std::ostringstream s;
    s << "\t\t\t{\n\t\t\t\t\"patchline\" : \t\t\t\t{\n";
    s << "\t\t\t\t\t\"source\" : [ \"obj-" << from << "\", " << outlet << " ],\n";
    s << "\t\t\t\t\t\"destination\" : [ \"obj-" << to << "\", " << inlet << " ]" << extra << "\n";
    s << "\t\t\t\t}\n\n\t\t\t}\n";
    return s.str();
}

// The place of chain c's trigger among the loadbang's cords in the order
// the outlet sends: right to left, lower boxes first where they line up.
long fanout_order(long c, long chains)
{
    auto x = [](long k) { return k % 50; };
    auto y = [](long k) { return k / 50; };
    long before = 0;
    for (long k = 0; k < chains; k++)
        if (x(k) > x(c) || (x(k) == x(c) && y(k) > y(c)))
            before++;
    return before;
}

// A patcher of n chains "+ 1" -> "* 2" -> "print", each fed by one loadbang
// and trigger, with a fan-out, a hidden cord, a bent cord, a named box and
// a box in presentation; its header is the one of the arithmetic example.
std::string generated(const std::string &example, long chains)
{
    const std::string head =
        example.substr(0, example.find("\"boxes\" : [ ") + std::string("\"boxes\" : [ ").size());
    std::vector<std::string> boxes, cords;
    long id = 0;
    auto add = [&](const std::string &e) { boxes.push_back(e); };
    const long bang = ++id;
    add(box_entry(bang, "loadbang", 20, 20, 58, 1, {"bang"}));
    for (long c = 0; c < chains; c++) {
        const double x = 20 + (c % 50) * 120, y = 60 + (c / 50) * 200;
        const long t = ++id, plus = ++id, times = ++id, print = ++id;
        add(box_entry(t, "t " + std::to_string(c) + " 1", x, y, 40, 1, {"int", "int"}));
        const std::string named =
            c % 7 == 0 ? "\t\t\t\t\t\"varname\" : \"adder" + std::to_string(c) + "\",\n" : "";
        add(box_entry(plus, "+ 1", x, y + 40, 29.5, 2, {"int"}, named));
        const std::string shown = c % 11 == 0 ? "\t\t\t\t\t\"presentation_rect\" : [ 10.0, " +
                                                    std::to_string(20 * c) + ".0, 40.0, 22.0 ],\n"
                                              : "";
        // "presentation" sorts after "patching_rect".
        const std::string flag = c % 11 == 0 ? ",\n\t\t\t\t\t\"presentation\" : 1" : "";
        add(box_entry(times, "* 2", x, y + 80, 29.5, 2, {"int"}, "", shown, flag));
        add(box_entry(print, "print chain" + std::to_string(c), x, y + 120, 80, 1, {}));
        cords.push_back(
            cord_entry(bang, 0, t, 0, ",\n\t\t\t\t\t\"order\" : " + std::to_string(fanout_order(c, chains))));
        cords.push_back(cord_entry(t, 0, plus, 0));
        cords.push_back(cord_entry(t, 1, plus, 1, c % 5 == 0 ? ",\n\t\t\t\t\t\"hidden\" : 1" : ""));
        cords.push_back(cord_entry(plus, 0, times, 0,
                                   c % 3 == 0 ? ",\n\t\t\t\t\t\"midpoints\" : [ " + std::to_string(long(x)) +
                                                    ".0, " + std::to_string(long(y) + 70) + ".0 ]"
                                              : ""));
        cords.push_back(cord_entry(times, 0, print, 0));
    }
    // Front-most first: the last box made is in front.
    std::string s = head;
    for (size_t i = boxes.size(); i-- > 0;)
        s += (i + 1 == boxes.size() ? "" : ", ") + boxes[i];
    s += " ],\n\t\t\"lines\" : [ ";
    for (size_t i = 0; i < cords.size(); i++)
        s += (i ? ", " : "") + cords[i];
    s += " ],\n\t\t\"dependency_cache\" : [  ]\n\t}\n\n}\n";
    return s;
}

class RoundTrip : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        jpatcher_api_init();
        internals_initclass();
        patcher_load_init();
        objects_patcher_services_set(&k_walks);
        // The application's own version, as kivapp sets it at start-up.
        get_kivversion();
    }
    void SetUp() override { console_rows(); }
    void TearDown() override
    {
        for (t_object *x : opened)
            object_free(x);
        if (!scratch.empty())
            fs::remove_all(scratch);
    }

    t_object *open(const fs::path &file)
    {
        int16_t id = 0;
        char name[MAX_FILENAME_CHARS];
        if (path_frompathname(file.c_str(), &id, name) != 0)
            return nullptr;
        auto *x = static_cast<t_object *>(fileload(name, id));
        if (x)
            opened.push_back(x);
        return x;
    }

    std::vector<t_object *> opened;
    fs::path scratch;
};

TEST_F(RoundTrip, EveryExampleIsWrittenBackByteForByteAfterRunning)
{
    long seen = 0;
    for (const auto &entry : fs::directory_iterator(examples())) {
        if (entry.path().extension() != ".kivpat")
            continue;
        seen++;
        SCOPED_TRACE(entry.path().filename().string());
        const std::string want = read_file(entry.path());
        t_object *x = open(entry.path());
        ASSERT_NE(x, nullptr);
        // A document holding a loadbang ran at opening and printed; one
        // without (an abstraction opened alone) has nothing to start it.
        const std::vector<ConsoleRow> rows = console_rows();
        if (want.find("\"text\" : \"loadbang\"") != std::string::npos) {
            EXPECT_FALSE(rows.empty());
        }
        for (const ConsoleRow &r : rows)
            EXPECT_NE(r.kind, POST_LEVEL_ERROR) << r.poster << ": " << r.text;
        // The nested example computes through its subpatcher and its
        // abstraction: (3 + 10) * 2.
        if (entry.path().filename() == "nested.kivpat") {
            bool result = false;
            for (const ConsoleRow &r : rows)
                result = result || (r.poster == "result" && r.text == "26");
            EXPECT_TRUE(result);
        }
        const std::string got = document_text(x);
        EXPECT_TRUE(got == want) << first_difference(got, want);
        // Written twice, the same text.
        EXPECT_EQ(document_text(x), got);
    }
    EXPECT_GE(seen, 2);
}

TEST_F(RoundTrip, ALargeGeneratedPatcherIsWrittenBackByteForByte)
{
    const std::string want = generated(read_file(examples() / "arithmetic.kivpat"), 300);
    scratch = fs::temp_directory_path() / ("kiv_roundtrip_" + std::to_string(getpid()));
    fs::create_directories(scratch);
    std::ofstream(scratch / "large.kivpat", std::ios::binary) << want;
    t_object *x = open(scratch / "large.kivpat");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(linklist_getsize(reinterpret_cast<t_jpatcher *>(x)->boxes), 1 + 4 * 300);
    EXPECT_EQ(linklist_getsize(reinterpret_cast<t_jpatcher *>(x)->lines), 5 * 300);
    // Every chain ran.
    size_t printed = 0;
    for (const ConsoleRow &r : console_rows())
        printed += r.poster.rfind("chain", 0) == 0 ? 1 : 0;
    EXPECT_EQ(printed, 300u);
    const std::string got = document_text(x);
    EXPECT_TRUE(got == want) << first_difference(got, want);
}

// A patcher holding a subpatcher, written and read back, writes the same
// text again: the writer's own form is a fixed point of reading.
TEST_F(RoundTrip, WrittenTextReadBackIsWrittenTheSameWithSubpatchers)
{
    const std::string inner =
        "{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"p inner\", \"id\" : \"obj-2\", "
        "\"patching_rect\" : [ 40.0, 80.0, 60.0, 22.0 ], \"numinlets\" : 1, \"numoutlets\" : 0, "
        "\"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 10.0, 10.0, 200.0, 200.0 ], \"boxes\" : [ "
        "{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"inlet\", \"id\" : \"obj-1\", "
        "\"patching_rect\" : [ 20.0, 20.0, 30.0, 22.0 ] } } ], \"lines\" : [ ] } } }";
    const std::string outer =
        "{ \"patcher\" : { \"fileversion\" : 1, \"boxes\" : [ " + inner +
        ", { \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"loadbang\", \"id\" : "
        "\"obj-1\", \"patching_rect\" : [ 40.0, 40.0, 58.0, 22.0 ] } } ], \"lines\" : [ "
        "{ \"patchline\" : { \"source\" : [ \"obj-1\", 0 ], \"destination\" : [ \"obj-2\", 0 "
        "] } } ] } }";
    t_object *x = lowload_jpatcher_frombuffer(outer.c_str(), static_cast<long>(outer.size()));
    ASSERT_NE(x, nullptr);
    opened.push_back(x);
    const std::string first = document_text(x);
    t_object *y = lowload_jpatcher_frombuffer(first.c_str(), static_cast<long>(first.size()));
    ASSERT_NE(y, nullptr);
    opened.push_back(y);
    const std::string second = document_text(y);
    EXPECT_TRUE(second == first) << first_difference(second, first);
    EXPECT_NE(first.find("\"text\" : \"p inner\""), std::string::npos);
    // The inlet became the inlet box its text names; the box that made the
    // subpatcher is not part of the subpatcher's document.
    EXPECT_NE(first.find("\"kivclass\" : \"inlet\""), std::string::npos);
    EXPECT_EQ(first.find("\"#B\""), std::string::npos);
}

// Only what differs from a fresh box is written: an inlet box's own colour
// and comment, the index it has in its containing box, the subpatcher's
// description; the inherited colour, the empty comment and the other empty
// descriptive attributes are not, so saving again adds nothing.
TEST_F(RoundTrip, BoxesWriteWhatDiffersFromAFreshBoxAndNoMore)
{
    const std::string doc =
        "{ \"patcher\" : { \"fileversion\" : 1, \"boxes\" : [ "
        "{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"p inner\", \"id\" : \"obj-1\", "
        "\"patching_rect\" : [ 40.0, 80.0, 60.0, 22.0 ], "
        "\"patcher\" : { \"fileversion\" : 1, \"description\" : \"adds ten\", \"boxes\" : [ "
        "{ \"box\" : { \"kivclass\" : \"inlet\", \"id\" : \"obj-1\", "
        "\"patching_rect\" : [ 20.0, 20.0, 30.0, 22.0 ], \"comment\" : \"left\", "
        "\"tricolor\" : [ 1.0, 0.0, 0.0, 1.0 ] } }, "
        "{ \"box\" : { \"kivclass\" : \"inlet\", \"id\" : \"obj-2\", "
        "\"patching_rect\" : [ 60.0, 20.0, 30.0, 22.0 ] } } ], "
        "\"lines\" : [ ] } } } ], \"lines\" : [ ] } }";
    t_object *x = lowload_jpatcher_frombuffer(doc.c_str(), static_cast<long>(doc.size()));
    ASSERT_NE(x, nullptr);
    opened.push_back(x);
    const std::string first = document_text(x);
    const std::string left = first.substr(first.find("\"id\" : \"obj-1\"", first.find("\"inlet\"")));
    const std::string right = first.substr(first.find("\"id\" : \"obj-2\"", first.find("\"inlet\"")));
    const std::string left_box = left.substr(0, left.find('}'));
    const std::string right_box = right.substr(0, right.find('}'));
    EXPECT_NE(left_box.find("\"tricolor\" : [ 1.0, 0.0, 0.0, 1.0 ]"), std::string::npos) << left_box;
    EXPECT_NE(left_box.find("\"comment\" : \"left\""), std::string::npos) << left_box;
    EXPECT_NE(left_box.find("\"index\" : 1"), std::string::npos) << left_box;
    EXPECT_EQ(right_box.find("\"tricolor\""), std::string::npos) << right_box;
    EXPECT_EQ(right_box.find("\"comment\""), std::string::npos) << right_box;
    EXPECT_NE(right_box.find("\"index\" : 2"), std::string::npos) << right_box;
    // The subpatcher box's saved attributes hold the description alone.
    const size_t saved = first.find("\"saved_object_attributes\"");
    ASSERT_NE(saved, std::string::npos);
    const std::string attrs = first.substr(saved, first.find('}', saved) - saved);
    EXPECT_NE(attrs.find("\"description\" : \"adds ten\""), std::string::npos) << attrs;
    for (const char *empty : {"digest", "tags", "globalpatchername"})
        EXPECT_EQ(attrs.find(empty), std::string::npos) << attrs;
    // Read back, it writes the same text and nothing is complained about.
    console_rows();
    t_object *y = lowload_jpatcher_frombuffer(first.c_str(), static_cast<long>(first.size()));
    ASSERT_NE(y, nullptr);
    opened.push_back(y);
    const std::string second = document_text(y);
    EXPECT_TRUE(second == first) << first_difference(second, first);
    for (const ConsoleRow &r : console_rows())
        EXPECT_NE(r.kind, POST_LEVEL_ERROR) << r.poster << ": " << r.text;
}

} // namespace

// The event calendar in a scratch preferences folder: the file written
// after each change, one event per file and day, noon for entries without
// a time, the date categories, the day state and the history search.
#include "browser/tools/calendar_internal.h"

#include "kernel/files/files_test_support.h"
#include "kiv.h"
#include "kiv_calendar.h"
#include "kiv_prefs.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Tests the calendar through its saved file: a test either adds events and reads the file back, or
// writes JSON and has the calendar read it. Every test starts with no calendar file and a closed
// calendar, so calendar_init must be called, directly or through reopen_with, before anything is
// counted or searched. The day keys are counted back from the present in steps of 86400 seconds,
// which keeps the date categories valid whatever day the tests run.
std::string key_days_back(int days)
{
    t_datetime d{};
    systime_secondstodate(systime_seconds() - uint32_t(days) * 86400u, &d);
    t_symbol *key = nullptr;
    calendar_getdatekey(&d, &key);
    return key->name;
}

class Calendar : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { kivtest::scratch(); }
    void SetUp() override
    {
        int16_t prefs = 0;
        ASSERT_EQ(preferences_path("", 1, &prefs), 0);
        char path[MAX_PATH_CHARS];
        ASSERT_EQ(path_toabsolutesystempath(prefs, "", path), 0);
        file = fs::path(path) / "kivcalendar.json";
        fs::remove(file);
        dir = kivtest::fresh_folder("lessons");
        // An event whose path lies in a folder that does not exist is not recorded, so the files
        // are made before any event names them.
        for (const char *n : {"a.kivpat", "b.kivpat", "intro.kivlesson"})
            kivtest::write_file(dir + "/" + n, "{}");
        calendar_close_for_tests();
    }
    void TearDown() override { calendar_close_for_tests(); }
    // Reads the calendar again from a file of this text.
    void reopen_with(const std::string &json)
    {
        // The calendar stays in memory between calls, so it is closed first; calendar_init then
        // reads the new text instead of keeping the old events.
        calendar_close_for_tests();
        kivtest::write_file(file.string(), json);
        calendar_init();
    }
    // A timestring of "0" marks an entry without a time. Path and name go into the JSON unescaped,
    // so they must hold no quotes or backslashes.
    std::string entry(const std::string &name, const char *kind, const char *time = "\"timestring\" : \"0\"")
    {
        return "{ " + std::string(time) + ", \"pathname\" : \"" + dir + "/" + name + "\", \"name\" : \"" +
               name + "\", \"kind\" : \"" + kind + "\", \"type\" : \"lesson\" }";
    }
    static long count(const char *category)
    {
        // The method's number comes back in a pointer-sized return value, hence the cast through
        // t_atom_long.
        return long(reinterpret_cast<t_atom_long>(
            object_method(calendar_get(), gensym("numitemsinrange"), gensym(category))));
    }
    fs::path file;
    std::string dir;
};

TEST_F(Calendar, EachChangeIsSavedAndAFileIsOncePerDay)
{
    calendar_init();
    ASSERT_TRUE(calendar_get());
    EXPECT_EQ(calendar_todayisspecial(), 0);
    calendar_addevent((dir + "/a.kivpat").c_str(), "a", gensym("lesson"), gensym("lesson"));
    ASSERT_TRUE(fs::exists(file));
    calendar_addevent((dir + "/b.kivpat").c_str(), "b", gensym("lesson"), gensym("lesson"));
    // Same file and same day as the first event, so it takes that event's place: four calls, one
    // of them refused, leave two events.
    calendar_addevent((dir + "/a.kivpat").c_str(), "a", gensym("lesson"), gensym("completed_lesson"));
    calendar_addevent("/no/such/folder/x.kivpat", "x", gensym("lesson"), gensym("lesson")); // not recorded
    EXPECT_EQ(count("today"), 2);
    t_datedevent *last = nullptr;
    // Indexes start at 0, so 1 is the last of the two events. The event comes back through the
    // last argument.
    object_method(calendar_get(), gensym("getnthiteminrange"), gensym("today"), reinterpret_cast<void *>(1),
                  &last);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->kind, gensym("completed_lesson")); // the later one, at the end
    // Starts as a non-null value so that the null seen below must have been written by the call
    // for an index past the end.
    t_datedevent *none = reinterpret_cast<t_datedevent *>(1);
    object_method(calendar_get(), gensym("getnthiteminrange"), gensym("today"), reinterpret_cast<void *>(2),
                  &none);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(calendar_todayisspecial(), 2);
    EXPECT_NE(kivtest::read_file(file.string()).find("\"timestring\""), std::string::npos);

    // Read back, the events are the same.
    calendar_close_for_tests();
    calendar_init();
    EXPECT_EQ(count("today"), 2);
}

TEST_F(Calendar, EntriesWithoutATimeHappenAtNoon)
{
    reopen_with("{ \"2020-05-06\" : [ " + entry("a.kivpat", "lesson") + " ] }");
    t_datetime d{};
    t_symbol *kind = nullptr;
    calendar_search("a.kivpat", gensym("lesson"), 0, &d, &kind);
    EXPECT_EQ(kind, gensym("lesson"));
    EXPECT_EQ(d.year, 2020);
    EXPECT_EQ(d.month, 5);
    EXPECT_EQ(d.day, 6);
    EXPECT_EQ(d.hour, 12);
    EXPECT_EQ(d.minute, 0);
    EXPECT_EQ(d.second, 0);
}

TEST_F(Calendar, DateCategories)
{
    reopen_with("{ \"" + key_days_back(7) + "\" : [ " + entry("a.kivpat", "lesson") + " ], \"" +
                key_days_back(20) + "\" : [ " + entry("b.kivpat", "lesson") + " ], \"" + key_days_back(40) +
                "\" : [ " + entry("intro.kivlesson", "lesson") + " ] }");
    // The ranges do not contain each other: the event of 7 days ago counts in last2weeks but not
    // in last30days, which holds only the one of 20 days ago. An unknown category counts 0.
    const struct {
        const char *category;
        long want;
    } k_cases[] = {{"7daysago", 1}, {"last2weeks", 1},     {"last30days", 1}, {"6daysago", 0},
                   {"today", 0},    {"morethan30days", 0}, {"nonsense", 0}};
    for (const auto &c : k_cases)
        EXPECT_EQ(count(c.category), c.want) << c.category;
}

TEST_F(Calendar, SearchFindsTheCompletionBehindLaterStarts)
{
    reopen_with("{ \"" + key_days_back(1) + "\" : [ " + entry("intro.kivlesson", "lesson") + " ], \"" +
                key_days_back(2) + "\" : [ " + entry("intro.kivlesson", "lesson") + " ], \"" +
                key_days_back(3) + "\" : [ " + entry("intro.kivlesson", "completed_lesson") + " ] }");
    t_datetime d{};
    // On entry this names the wanted kind, so the search passes over the two newer starts to reach
    // the completion.
    t_symbol *kind = gensym("completed_lesson");
    calendar_search("intro.kivlesson", gensym("lesson"), 2, &d, &kind);
    EXPECT_EQ(kind, gensym("completed_lesson"));
    t_symbol *key = nullptr;
    calendar_getdatekey(&d, &key);
    // The kind was already completed_lesson before the call, so only the date proves that the
    // entry of 3 days ago was found.
    EXPECT_EQ(std::string(key->name), key_days_back(3));
    // Without a wanted kind the newest event answers.
    kind = nullptr;
    calendar_search("intro.kivlesson", gensym("lesson"), 0, &d, &kind);
    EXPECT_EQ(kind, gensym("lesson"));
    // kind still holds "lesson" from the search before; a search without a match sets it to null.
    calendar_search("missing.kivlesson", gensym("lesson"), 0, &d, &kind);
    EXPECT_EQ(kind, nullptr);
}

} // namespace

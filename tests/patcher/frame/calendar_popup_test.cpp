// The calendar pop-up without a display: the month grid's arithmetic (month
// lengths, first weekdays, where the 1st falls with Monday or Sunday weeks,
// the arrows' limits), the stream view's categories over a calendar read
// from a scratch preferences folder, and the day menu the pop-up builds.
#include "support/frame_fixtures.h"

#include "browser/tools/calendar_internal.h"
#include "kernel/translation/localize.h"
#include "kiv_calendar.h"
#include "kiv_dictfiles.h"
#include "kiv_jpopupmenu.h"
#include "kiv_prefs.h"
#include "kiv_translation.h"
#include "patcher/frame/calendar/calendarwindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

TEST(CalendarGrid, MonthLengthsAndFirstWeekdaysFollowTheGregorianCalendar)
{
    struct Case {
        long year, month, first, previous, days;
    } cases[] = {
        {2024, 2, 4, 31, 29},  // a leap February begins on a Thursday
        {2024, 12, 0, 30, 31}, // December 2024 begins on a Sunday
        {2025, 2, 6, 31, 28},  // February 2025: 28 days from a Saturday
        {2025, 1, 3, 31, 31},  // the month before January is December
        {2000, 2, 2, 31, 29},  // a century divisible by 400 is a leap year
        {1900, 2, 4, 31, 28},  // one that is not, is not
        {2023, 3, 3, 28, 31},
    };
    for (const Case &c : cases) {
        long first = -1, previous = -1, days = -1;
        calendargrid_firstdayofmonth(c.year, c.month, &first, &previous, &days);
        EXPECT_EQ(first, c.first) << c.year << "-" << c.month;
        EXPECT_EQ(previous, c.previous) << c.year << "-" << c.month;
        EXPECT_EQ(days, c.days) << c.year << "-" << c.month;
    }
}

TEST(CalendarGrid, TheFirstOfTheMonthSitsInTheColumnOfItsWeekday)
{
    // December 2024 begins on a Sunday: the last column with Monday weeks,
    // the first with Sunday weeks.
    const calendargrid::Cell monday = calendargrid::cell(2024, 12, 6, 2);
    EXPECT_TRUE(monday.inmonth);
    EXPECT_EQ(monday.day, 1);
    const calendargrid::Cell before = calendargrid::cell(2024, 12, 0, 2);
    EXPECT_FALSE(before.inmonth);
    EXPECT_EQ(before.month, 11);
    EXPECT_EQ(before.day, 25) << "the last days of November lead the row";
    const calendargrid::Cell sunday = calendargrid::cell(2024, 12, 0, 1);
    EXPECT_TRUE(sunday.inmonth);
    EXPECT_EQ(sunday.day, 1);
}

TEST(CalendarGrid, AThirtyOneDayMonthFromTheLastColumnFillsAllSixRows)
{
    // December 2024 with Monday weeks: the 1st at index 6, the 31st at 36,
    // then January 2025's first days in the rest of the sixth row.
    const calendargrid::Cell last = calendargrid::cell(2024, 12, 36, 2);
    EXPECT_TRUE(last.inmonth);
    EXPECT_EQ(last.day, 31);
    EXPECT_GE(36 / 7, 5) << "the sixth day row";
    for (int i = 37; i < 42; i++) {
        const calendargrid::Cell c = calendargrid::cell(2024, 12, i, 2);
        EXPECT_FALSE(c.inmonth) << i;
        EXPECT_EQ(c.year, 2025);
        EXPECT_EQ(c.month, 1);
        EXPECT_EQ(c.day, i - 36);
    }
}

TEST(CalendarGrid, TheArrowsStopAtJanuary2009AndAtTheCurrentMonth)
{
    EXPECT_FALSE(calendargrid::previousEnabled(2009, 1));
    EXPECT_FALSE(calendargrid::previousEnabled(2008, 12));
    EXPECT_TRUE(calendargrid::previousEnabled(2009, 2));
    EXPECT_FALSE(calendargrid::nextEnabled(2025, 6, 2025, 6)) << "the current month is the last";
    EXPECT_TRUE(calendargrid::nextEnabled(2025, 5, 2025, 6));
    EXPECT_TRUE(calendargrid::nextEnabled(2024, 12, 2025, 1));
    EXPECT_FALSE(calendargrid::nextEnabled(2025, 7, 2025, 6));
}

std::string key_days_back(int days)
{
    t_datetime d{};
    systime_secondstodate(systime_seconds() - uint32_t(days) * 86400u, &d);
    t_symbol *key = nullptr;
    calendar_getdatekey(&d, &key);
    return key->name;
}

// A calendar read from a file in the scratch preferences folder; the
// stream's model made over it as the pop-up makes it.
class CalendarStream : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        calendarwindow_initclass();
        int16_t prefs = 0;
        ASSERT_EQ(preferences_path("", 1, &prefs), 0);
        char path[MAX_PATH_CHARS];
        ASSERT_EQ(path_toabsolutesystempath(prefs, "", path), 0);
        file = fs::path(path) / "kivcalendar.json";
        dir = kivtest::fresh_folder("events");
        for (const char *n : {"a.kivpat", "b.kivpat", "c.kivpat"})
            kivtest::write_file(dir + "/" + n, "{}");
        calendar_close_for_tests();
    }
    void TearDown() override
    {
        if (model)
            object_free(model);
        gensym("##calhack##")->thing = nullptr;
        calendar_close_for_tests();
        std::error_code ec;
        fs::remove(file, ec);
    }
    // Events by days back: the time of each is its day's noon less the
    // seconds given.
    void with_events(const std::vector<std::pair<int, std::string>> &events, int64_t same_second = -1)
    {
        std::map<std::string, std::string> days;
        for (size_t i = 0; i < events.size(); i++) {
            t_datetime d{};
            systime_secondstodate(systime_seconds() - uint32_t(events[i].first) * 86400u, &d);
            d.hour = 12;
            d.minute = d.second = 0;
            const int64_t t =
                same_second >= 0 ? same_second : int64_t(systime_datetoseconds(&d)) - int64_t(i);
            std::string &day = days[key_days_back(events[i].first)];
            day += std::string(day.empty() ? "" : ",") + "{ \"timestring\": \"" + std::to_string(t) +
                   "\", \"pathname\": \"" + dir + "/" + events[i].second + "\", \"name\": \"" +
                   events[i].second + "\", \"kind\": \"document\", \"type\": \"JSON\" }";
        }
        std::string json = "{";
        for (const auto &[key, list] : days)
            json += std::string(json.size() > 1 ? "," : "") + "\"" + key + "\": [" + list + "]";
        json += "}";
        kivtest::write_file(file.string(), json);
        calendar_init();
        ASSERT_TRUE(calendar_get());
        gensym("##calhack##")->thing = calendar_get();
        model = static_cast<t_object *>(
            object_new_typed(gensym("nobox"), gensym("calendarstream_datamodel"), 0, nullptr));
        ASSERT_TRUE(model);
    }
    // The categories that list anything, with their events' names.
    std::string listed()
    {
        std::string out;
        const long n = long(reinterpret_cast<t_atom_long>(object_method(model, gensym("getnumcategories"))));
        for (long i = 0; i < n; i++) {
            auto *cat = static_cast<t_symbol *>(
                object_method(model, gensym("getcategoryreference"), reinterpret_cast<void *>(i)));
            const long count = long(
                reinterpret_cast<t_atom_long>(object_method(model, gensym("getnumitemsforcategory"), cat)));
            if (!count)
                continue;
            out += std::string(out.empty() ? "" : " ") + cat->name + ":";
            for (long k = 0; k < count; k++) {
                juce::String text;
                t_symbol *kind = nullptr;
                object_method(model, gensym("getitemincategory"), cat, reinterpret_cast<void *>(k), &text,
                              &kind);
                out += std::string(k ? "," : "") + text.toStdString();
            }
        }
        return out;
    }
    fs::path file;
    std::string dir;
    t_object *model = nullptr;
};

TEST_F(CalendarStream, EventsAreListedOnceUnderTheEarliestCategoryThatCoversThem)
{
    struct Case {
        std::vector<std::pair<int, std::string>> events;
        const char *expected;
    } cases[] = {
        {{{40, "a.kivpat"}}, ""},                 // more than 30 days back: nothing
        {{{7, "a.kivpat"}}, "7daysago:a.kivpat"}, // not again under last2weeks
        {{{0, "a.kivpat"}, {1, "b.kivpat"}, {20, "c.kivpat"}},
         "today:a.kivpat yesterday:b.kivpat last30days:c.kivpat"},
        {{{9, "a.kivpat"}, {13, "b.kivpat"}}, "last2weeks:a.kivpat,b.kivpat"},
    };
    for (const Case &c : cases) {
        with_events(c.events);
        EXPECT_EQ(listed(), c.expected);
        object_free(model);
        model = nullptr;
        calendar_close_for_tests();
    }
}

TEST_F(CalendarStream, TwoEventsOfTheSameSecondShowOnce)
{
    with_events({{0, "a.kivpat"}, {0, "b.kivpat"}}, int64_t(systime_seconds()) - 5);
    EXPECT_EQ(listed(), "today:a.kivpat");
}

TEST_F(CalendarStream, AHeaderTitleIsItsInterfaceStringOrElseTheCategorysOwnText)
{
    with_events({{0, "a.kivpat"}});
    // Only "today" has a string here.
    t_dictionary *strings = dictionary_fromjson(
        R"({ "class": "datenames", "elements": [ { "id": "today", "label": "Today" } ] })");
    ASSERT_TRUE(strings);
    localize_class_fromdictionary(strings);
    object_free(strings);
    juce::String title;
    object_method(model, gensym("getcategoryheadername"), gensym("today"), &title);
    EXPECT_EQ(title, "Today");
    object_method(model, gensym("getcategoryheadername"), gensym("2daysago"), &title);
    EXPECT_EQ(title, "2daysago") << "without an interface string: the symbol's text";
    localize_reset();
    // A category that is not one of the eleven reads as the first.
    EXPECT_EQ(long(reinterpret_cast<t_atom_long>(
                  object_method(model, gensym("getnumitemsforcategory"), gensym("someday")))),
              1);
    long none = 1;
    none = long(reinterpret_cast<t_atom_long>(
        object_method(model, gensym("getdragdescription"), gensym("today"), nullptr, nullptr, nullptr)));
    EXPECT_EQ(none, 0) << "events are not dragged";
}

TEST_F(CalendarStream, TheStreamBoxIsMadeOnlyWhileTheCalendarIsPublished)
{
    t_dictionary *d = dictionary_sprintf("@patching_rect 0 0 200 200");
    t_atom a;
    atom_setobj(&a, d);
    gensym("##calhack##")->thing = nullptr;
    EXPECT_EQ(object_new_typed(gensym("box"), gensym("calendarstream"), 1, &a), nullptr);
    with_events({{0, "a.kivpat"}});
    auto *box = static_cast<t_object *>(object_new_typed(gensym("box"), gensym("calendarstream"), 1, &a));
    ASSERT_TRUE(box);
    EXPECT_EQ(object_method(box, gensym("getname")), static_cast<void *>(gensym("")));
    object_free(box);
    object_free(d);
}

// The day menu lists the day's events under a header per kind, in the kinds'
// order, and a day without events gives none.
TEST_F(CalendarStream, TheDayMenuGroupsTheDaysEventsByKind)
{
    const std::string today = key_days_back(0);
    std::string json = "{\"" + today + "\": [";
    const char *kinds[] = {"document", "completed_lesson", "helpfile", "lesson"};
    const char *names[] = {"a.kivpat", "b.kivpat", "c.kivpat", "a.kivpat"};
    for (int i = 0; i < 4; i++)
        json += std::string(i ? "," : "") + "{ \"timestring\": \"" +
                std::to_string(systime_seconds() - 100 + i) + "\", \"pathname\": \"" + dir + "/" + names[i] +
                "\", \"name\": \"" + names[i] + "\", \"kind\": \"" + kinds[i] + "\", \"type\": \"JSON\" }";
    json += "]}";
    kivtest::write_file(file.string(), json);
    calendar_init();
    ASSERT_TRUE(calendar_get());

    t_atom a;
    atom_setobj(&a, nullptr);
    auto *window = static_cast<t_object *>(object_new_typed(gensym("box"), gensym("calendarwindow"), 0, &a));
    ASSERT_TRUE(window);
    t_datetime now{};
    systime_datetime(&now);
    long state = -1;
    object_method(window, gensym("getdaystate"), reinterpret_cast<void *>(long(now.year)),
                  reinterpret_cast<void *>(long(now.month)), reinterpret_cast<void *>(long(now.day)), &state);
    EXPECT_EQ(state, 2) << "a lesson was completed today";
    t_jpopupmenu *menu = nullptr;
    object_method(window, gensym("calendarmenu"), &now, &menu);
    ASSERT_TRUE(menu);
    // Four headers (completed lessons, lessons, documents, help files) and
    // four items.
    EXPECT_EQ(jpopupmenu_getcount(menu), 8);
    jpopupmenu_destroy(menu);

    t_datetime empty = now;
    empty.year -= 3;
    menu = nullptr;
    object_method(window, gensym("calendarmenu"), &empty, &menu);
    EXPECT_EQ(menu, nullptr) << "a day without events gives no menu";
    object_method(window, gensym("getdaystate"), reinterpret_cast<void *>(long(empty.year)),
                  reinterpret_cast<void *>(long(empty.month)), reinterpret_cast<void *>(long(empty.day)),
                  &state);
    EXPECT_EQ(state, 0);
    object_free(window);
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::frame_test_main(argc, argv);
}

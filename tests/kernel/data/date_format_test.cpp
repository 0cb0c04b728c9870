// Date formatting: the machine text form, the relative-date rule on the
// days around month and year ends, and localised text in UTC for en_US.
#include "kernel/data/date_format_internal.h"
#include "kiv.h"
#include "kiv_dateformat.h"

#include <gtest/gtest.h>
#include <unicode/ucal.h>
#include <unicode/uloc.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace
{

t_datetime date(int32_t y, int32_t mo, int32_t d, int32_t h = 0, int32_t mi = 0, int32_t s = 0)
{
    return t_datetime{y, mo, d, h, mi, s, 0};
}

// Flattens all seven fields into one string, so that one comparison covers the whole record and a
// failure prints it. Seven ints take at most 7 * 11 characters, with 6 spaces and the terminator
// 84 bytes, so text[96] is large enough.
std::string fields(const t_datetime &r)
{
    char text[96];
    std::snprintf(text, sizeof text, "%d %d %d %d %d %d %d", r.year, r.month, r.day, r.hour, r.minute,
                  r.second, r.millisecond);
    return text;
}

TEST(DateFormat, MachineTextForm)
{
    struct {
        const char *text, *fields;
    } cases[] = {
        {"2023-12-31 23:59:58", "2023 12 31 23 59 58 0"},
        {"2024-3-9 14:05:00", "2024 3 9 14 5 0 0"},
        {"2024-03-09 04:05:06", "2024 3 9 4 5 6 0"},
        {"2024-3", "2024 3 7 7 7 7 0"}, // fields not reached keep their values
        {"not a date", "7 7 7 7 7 7 0"},
    };
    for (const auto &c : cases) {
        // Each field starts at 7, so one that the parser does not reach still reads 7. For
        // "2024-3" only the year and month change. The milliseconds are expected at 0 in every
        // case, even for text that holds no date.
        t_datetime r{7, 7, 7, 7, 7, 7, 7};
        sysdateformat_strftimetodatetime(c.text, &r);
        EXPECT_EQ(fields(r), c.fields) << c.text;
    }
}

TEST(DateFormat, RelativeDatesAroundMonthAndYearEnds)
{
    // relative is 1 for the same calendar day, -1 for the day before and 0 for the rest, later
    // days included. The time of day does not count: 23:59 on May 17 is still today against
    // midnight of May 17.
    struct {
        t_datetime record, today;
        long relative;
    } cases[] = {
        {date(2024, 5, 17, 23, 59), date(2024, 5, 17), 1},
        {date(2024, 5, 16), date(2024, 5, 17), -1},
        {date(2024, 5, 15), date(2024, 5, 17), 0},
        {date(2024, 5, 18), date(2024, 5, 17), 0},
        {date(2024, 1, 31), date(2024, 2, 1), -1},
        {date(2024, 4, 30), date(2024, 5, 1), -1},
        {date(2024, 4, 29), date(2024, 5, 1), 0},
        {date(2024, 2, 29), date(2024, 3, 1), -1}, // leap year
        {date(2024, 2, 28), date(2024, 3, 1), 0},
        {date(2023, 2, 28), date(2023, 3, 1), -1},
        {date(2000, 2, 29), date(2000, 3, 1), -1}, // divisible by 400: leap
        {date(2100, 2, 28), date(2100, 3, 1), -1}, // divisible by 100 only: not leap
        {date(2023, 12, 31), date(2024, 1, 1), -1},
        {date(2023, 12, 30), date(2024, 1, 1), 0},
        {date(2023, 1, 1), date(2024, 1, 1), 0},
        {date(2023, 5, 17), date(2024, 5, 17), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dateformat_relative_to(c.record, c.today), c.relative)
            << fields(c.record) << " on " << fields(c.today);
}

// The system time zone at UTC and the locale en_US, as the examples have it.
class LocalisedDates : public testing::Test
{
  protected:
    // ICU keeps its own default zone and locale apart from the C library's TZ, so both are set, or
    // the day rule and the text could disagree. The settings hold for the whole process.
    static void SetUpTestSuite()
    {
        setenv("TZ", "UTC", 1);
        tzset();
        UErrorCode status = U_ZERO_ERROR;
        uloc_setDefault("en_US", &status);
        const UChar utc[] = {'U', 'T', 'C', 0};
        ucal_setDefaultTimeZone(utc, &status);
    }

    // The buffer is filled with 'X', so a call that writes no terminator leaves X's in the result.
    // size counts the terminator too.
    static std::string format(const t_datetime &r, long flags, long size = 256)
    {
        std::string buffer(size_t(size), 'X');
        sysdateformat_formatdatetime(&r, flags, nullptr, buffer.data(), size);
        return buffer.c_str();
    }

    // Goes back in steps of 86400 seconds in UTC, which has no summer time, so days = 1 always
    // gives the previous calendar date. tm counts years from 1900 and months from 0, hence the two
    // corrections.
    static t_datetime days_ago(int days, int32_t hour, int32_t minute)
    {
        std::time_t now = std::time(nullptr) - std::time_t(days) * 86400;
        std::tm t{};
        gmtime_r(&now, &t);
        return date(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, hour, minute);
    }
};

const std::string k_nnbsp = "\xE2\x80\xAF"; // before AM and PM in the locale's times

TEST_F(LocalisedDates, MediumDateAndShortTime)
{
    EXPECT_EQ(format(date(2024, 3, 9, 14, 5), 0), "Mar 9, 2024, 2:05" + k_nnbsp + "PM");
    EXPECT_EQ(format(date(2023, 12, 31, 23, 59, 58), SYSDATEFORMAT_RELATIVE),
              "Dec 31, 2023, 11:59" + k_nnbsp + "PM");
    // Cut to the buffer, never inside a character.
    EXPECT_EQ(format(date(2024, 3, 9, 14, 5), 0, 18), "Mar 9, 2024, 2:05");
    // "Mar 9, 2024, 2:05" is 17 bytes, which with the terminator fills size 18. Size 19 leaves one
    // byte over, but the space before PM takes three bytes in UTF-8, so it must be dropped whole.
    EXPECT_EQ(format(date(2024, 3, 9, 14, 5), 0, 19), "Mar 9, 2024, 2:05");
}

TEST_F(LocalisedDates, TodayAndYesterdayInPlaceOfTheDate)
{
    t_datetime today = days_ago(0, 9, 30), yesterday = days_ago(1, 18, 0), before = days_ago(2, 9, 30);
    EXPECT_EQ(sysdateformat_relative(&today), 1);
    EXPECT_EQ(sysdateformat_relative(&yesterday), -1);
    EXPECT_EQ(sysdateformat_relative(&before), 0);
    EXPECT_EQ(format(today, SYSDATEFORMAT_RELATIVE), "Today 9:30" + k_nnbsp + "AM");
    EXPECT_EQ(format(yesterday, SYSDATEFORMAT_RELATIVE), "Yesterday 6:00" + k_nnbsp + "PM");
    std::string other = format(before, SYSDATEFORMAT_RELATIVE);
    // The exact text depends on the day of the run, so only the year is looked for.
    EXPECT_NE(other.find(std::to_string(before.year)), std::string::npos) << other;
    // Without the flag today's date is written as a date.
    std::string plain = format(today, 0);
    EXPECT_NE(plain.find(std::to_string(today.year)), std::string::npos) << plain;
    EXPECT_EQ(plain.find("Today"), std::string::npos);
}

TEST_F(LocalisedDates, TimeZoneAdjustmentAndFirstWeekday)
{
    t_datetime r = date(2024, 7, 1, 12, 0, 5);
    // In UTC the adjustment changes nothing but the milliseconds, which go from 250 to 0.
    r.millisecond = 250;
    sysdateformat_adjustfortimezone(&r);
    EXPECT_EQ(fields(r), "2024 7 1 12 0 5 0");
    // Two hours ahead in a German summer, across midnight too.
    setenv("TZ", "Europe/Berlin", 1);
    // Makes the C library read the changed TZ.
    tzset();
    t_datetime late = date(2024, 7, 31, 23, 30);
    sysdateformat_adjustfortimezone(&late);
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(fields(late), "2024 8 1 1 30 0 0");
    // ICU counts weekdays from Sunday as 1, so Germany's Monday is 2.
    EXPECT_EQ(sysdateformat_getfirstweekday(), 1);
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault("de_DE", &status);
    EXPECT_EQ(sysdateformat_getfirstweekday(), 2);
    uloc_setDefault("en_US", &status);
}

} // namespace

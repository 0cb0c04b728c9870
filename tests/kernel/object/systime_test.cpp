// Calendar time: the fixed winter offset from UTC, seconds since 1904 in
// local time both ways, the toolkit's milliseconds against date records,
// and the counters.
#include "kiv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace
{

// Runs a test body in a time zone, putting the former one back.
class Zone
{
  public:
    explicit Zone(const char *tz)
    {
        const char *was = std::getenv("TZ");
        had_ = was != nullptr;
        if (had_)
            was_ = was;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~Zone()
    {
        if (had_)
            setenv("TZ", was_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    Zone(const Zone &) = delete;
    Zone &operator=(const Zone &) = delete;

  private:
    bool had_;
    std::string was_;
};

bool same_date(const t_datetime &a, const t_datetime &b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second;
}

TEST(Systime, OffsetIsThatOfTheFixedWinterDate)
{
    struct {
        const char *tz;
        int32_t behind;
    } cases[] = {{"UTC0", 0},
                 {"EST5EDT,M3.2.0,M11.1.0", 5 * 3600},
                 {"CET-1CEST,M3.5.0,M10.5.0/3", -3600},
                 {"<+1030>-10:30", -(10 * 3600 + 1800)}};
    for (const auto &c : cases) {
        Zone z(c.tz);
        EXPECT_EQ(systime_seconds_behind_utc(), c.behind) << c.tz;
    }
}

TEST(Systime, SecondsSince1904InLocalTime)
{
    Zone z("UTC0");
    t_datetime epoch = {1904, 1, 1, 0, 0, 0, 0};
    EXPECT_EQ(systime_datetoseconds(&epoch), 0u);
    t_datetime unix_epoch = {1970, 1, 1, 0, 0, 0, 0};
    EXPECT_EQ(systime_datetoseconds(&unix_epoch), uint32_t(SYSTIME_EPOCH_OFFSET));

    // Now, read both ways, agrees to the second (allowing one tick between
    // the two readings).
    t_datetime now, back;
    systime_datetime(&now);
    const uint32_t seconds = systime_seconds();
    systime_secondstodate(seconds, &back);
    EXPECT_TRUE(same_date(now, back) || systime_datetoseconds(&now) + 1 == seconds);
    EXPECT_EQ(systime_datetoseconds(&back), seconds);

    // West of Greenwich the same wall-clock reading is the same count of
    // local seconds.
    Zone west("EST5");
    t_datetime d;
    systime_secondstodate(uint32_t(SYSTIME_EPOCH_OFFSET), &d);
    EXPECT_TRUE(same_date(d, unix_epoch)) << d.year << "-" << d.month << "-" << d.day << " " << d.hour;
    EXPECT_EQ(systime_datetoseconds(&unix_epoch), uint32_t(SYSTIME_EPOCH_OFFSET));
}

TEST(Systime, ToolkitTimeAgainstDateRecords)
{
    Zone z("UTC0");
    struct {
        int64_t ms;
        t_datetime date;
    } cases[] = {
        {0, {1970, 1, 1, 0, 0, 0, 0}},
        {-1, {1969, 12, 31, 23, 59, 59, 999}},
        {951782400123, {2000, 2, 29, 0, 0, 0, 123}},
        {1356998399999, {2012, 12, 31, 23, 59, 59, 999}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ms);
        t_datetime d;
        systime_jucetime_to_datetime(c.ms, &d);
        EXPECT_TRUE(same_date(d, c.date));
        EXPECT_EQ(d.millisecond, c.date.millisecond);
        EXPECT_EQ(systime_datetime_to_jucetime(&c.date), c.ms);
    }
}

TEST(Systime, CountersMoveForward)
{
    const uint32_t ms = systime_ms();
    const uint32_t ticks = systime_ticks();
    const int64_t wall = systime_datetime_milliseconds();
    EXPECT_GE(systime_ms() - ms, 0u);
    EXPECT_LE(uint32_t(ms * 0.06) - ticks, 1u) << "ticks are sixtieths of the same counter";
    EXPECT_GT(wall, int64_t(1600000000) * 1000);
    EXPECT_LE(std::llabs(wall / 1000 - int64_t(std::time(nullptr))), 1);
}

} // namespace

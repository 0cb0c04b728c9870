// Calendar time goes through the C library's local-time rules (the TZ
// setting and the zone database), as the toolkit's own time type does on
// this platform; the counters come from the monotonic clock.
#include "kiv_systime.h"

#include "kernel/platform/hosttime.h"

#include <ctime>

namespace
{

// Rounds toward minus infinity, where C++ division truncates toward zero: -1500 / 1000 gives -1
// with remainder -500, and the differing signs make it -2. Times before 1970 thus keep a
// millisecond part of 0 to 999.
int64_t floor_div(int64_t a, int64_t b)
{
    int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

std::tm fields_of(const t_datetime &d)
{
    std::tm t{};
    t.tm_year = d.year - 1900;
    t.tm_mon = d.month - 1;
    t.tm_mday = d.day;
    t.tm_hour = d.hour;
    t.tm_min = d.minute;
    t.tm_sec = d.second;
    // A negative value leaves it to mktime to find out whether daylight saving applies on that
    // date.
    t.tm_isdst = -1;
    return t;
}

int64_t local_ms(const t_datetime &d)
{
    std::tm t = fields_of(d);
    return int64_t(std::mktime(&t)) * 1000 + d.millisecond;
}

int64_t utc_ms(const t_datetime &d)
{
    std::tm t = fields_of(d);
    return int64_t(timegm(&t)) * 1000 + d.millisecond;
}

int64_t seconds_from_ms(int64_t ms)
{
    return floor_div(ms, 1000) - systime_seconds_behind_utc() + SYSTIME_EPOCH_OFFSET;
}

} // namespace

int32_t systime_seconds_behind_utc(void)
{
    // Day 0 of January 2012 is the last day of 2011.
    const t_datetime fixed = {2012, 1, 0, 0, 0, 0, 0};
    // East of UTC this is negative: at one hour ahead, local midnight comes 3600 s before UTC
    // midnight, so the result is -3600. The fixed date keeps today's daylight saving out of it.
    return int32_t((local_ms(fixed) - utc_ms(fixed)) / 1000);
}

uint32_t systime_seconds(void)
{
    return uint32_t(seconds_from_ms(systime_datetime_milliseconds()));
}

void systime_secondstodate(uint32_t seconds, t_datetime *date)
{
    if (!date)
        return;
    // Undoes seconds_from_ms term by term, so the two must change together.
    const int64_t ms = (int64_t(seconds) + systime_seconds_behind_utc()) * 1000 - SYSTIME_EPOCH_OFFSET * 1000;
    systime_jucetime_to_datetime(ms, date);
}

uint32_t systime_datetoseconds(const t_datetime *date)
{
    if (!date)
        return 0;
    return uint32_t(seconds_from_ms(systime_datetime_to_jucetime(date)));
}

void systime_datetime(t_datetime *date)
{
    systime_jucetime_to_datetime(systime_datetime_milliseconds(), date);
}

uint32_t systime_ms(void)
{
    // The cast wraps the counter to 0 after 2^32 ms, about 49.7 days.
    return uint32_t(hosttime_nanoseconds() / 1000000);
}

uint32_t systime_ticks(void)
{
    // 0.06 per millisecond is 60 ticks a second, cut down: 1010 ms gives 60.6, so 60.
    return uint32_t(double(systime_ms()) * 0.06);
}

int64_t systime_datetime_milliseconds(void)
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void systime_jucetime_to_datetime(int64_t time, t_datetime *date)
{
    if (!date)
        return;
    const time_t seconds = time_t(floor_div(time, 1000));
    std::tm t{};
    localtime_r(&seconds, &t);
    date->year = t.tm_year + 1900;
    date->month = t.tm_mon + 1;
    date->day = t.tm_mday;
    date->hour = t.tm_hour;
    date->minute = t.tm_min;
    date->second = t.tm_sec;
    date->millisecond = int32_t(time - int64_t(seconds) * 1000);
}

int64_t systime_datetime_to_jucetime(const t_datetime *date)
{
    return date ? local_ms(*date) : 0;
}

// Dates as text for people. The locale's formatter is the platform layer's;
// the relative rule compares calendar fields as the day lists of file dates
// have always done, with the Gregorian leap years.
#include "kernel/data/date_format_internal.h"
#include "platform/date_formatter.h"

#include "kiv_dateformat.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace
{

bool leap(int32_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The record as local time, in milliseconds since 1970.
double local_milliseconds(const t_datetime &r)
{
    std::tm t{};
    t.tm_year = r.year - 1900;
    t.tm_mon = r.month - 1;
    t.tm_mday = r.day;
    t.tm_hour = r.hour;
    t.tm_min = r.minute;
    t.tm_sec = r.second;
    t.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&t);
    return double(seconds) * 1000.0 + double(r.millisecond);
}

void append(char *buffer, long size, const char *text)
{
    size_t have = std::strlen(buffer), n = std::strlen(text);
    if (have + 1 >= size_t(size))
        return;
    size_t room = size_t(size) - 1 - have;
    if (n > room) {
        n = room;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            n--;
    }
    std::memcpy(buffer + have, text, n);
    buffer[have + n] = '\0';
}

} // namespace

long dateformat_relative_to(const t_datetime &r, const t_datetime &today)
{
    if (today.year == r.year && today.month == r.month) {
        if (today.day == r.day)
            return 1;
        return today.day == r.day + 1 ? -1 : 0;
    }
    if (today.year == r.year && today.month == r.month + 1 && today.day == 1) {
        if (r.day == 31)
            return -1;
        if ((r.month == 4 || r.month == 6 || r.month == 9 || r.month == 11) && r.day == 30)
            return -1;
        if (r.month == 2 && r.day == (leap(r.year) ? 29 : 28))
            return -1;
        return 0;
    }
    if (today.year == r.year + 1)
        return today.month == 1 && today.day == 1 && r.month == 12 && r.day == 31 ? -1 : 0;
    return 0;
}

extern "C" {

void sysdateformat_strftimetodatetime(const char *text, t_datetime *record)
{
    if (!text || !record)
        return;
    std::sscanf(text, "%d-%d-%d %d:%d:%d", &record->year, &record->month, &record->day, &record->hour,
                &record->minute, &record->second);
    record->millisecond = 0;
}

void sysdateformat_adjustfortimezone(t_datetime *record)
{
    if (!record)
        return;
    std::tm t{};
    t.tm_year = record->year - 1900;
    t.tm_mon = record->month - 1;
    t.tm_mday = record->day;
    t.tm_hour = record->hour;
    t.tm_min = record->minute;
    t.tm_sec = record->second;
    const std::time_t instant = timegm(&t);
    std::tm local{};
    if (!localtime_r(&instant, &local))
        return;
    record->year = local.tm_year + 1900;
    record->month = local.tm_mon + 1;
    record->day = local.tm_mday;
    record->hour = local.tm_hour;
    record->minute = local.tm_min;
    record->second = local.tm_sec;
    record->millisecond = 0;
}

long sysdateformat_relative(const t_datetime *record)
{
    if (!record)
        return 0;
    t_datetime today{}, r = *record;
    systime_datetime(&today);
    sysdateformat_adjustfortimezone(&r);
    return dateformat_relative_to(r, today);
}

void sysdateformat_formatdatetime(const t_datetime *record, long flags, void *, char *buffer, long size)
{
    if (!buffer || size <= 0)
        return;
    buffer[0] = '\0';
    if (!record)
        return;
    long relative = flags & SYSDATEFORMAT_RELATIVE ? sysdateformat_relative(record) : 0;
    const double instant = local_milliseconds(*record);
    if (!relative) {
        platform_formatdate(instant, PLATFORM_DATE_MEDIUM, buffer, size_t(size));
        return;
    }
    char time[257];
    platform_formatdate(instant, PLATFORM_DATE_NONE, time, sizeof time);
    append(buffer, size, relative < 0 ? "Yesterday " : "Today ");
    append(buffer, size, time);
}

long sysdateformat_getfirstweekday(void)
{
    return platform_firstweekday();
}

} // extern "C"

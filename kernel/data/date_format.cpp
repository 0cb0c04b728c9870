// Dates as text for people. The locale's formatter is the platform layer's;
// the relative rule compares calendar fields as the day lists of file dates
// have always done, with the Gregorian leap years.
#include "kernel/data/date_format_internal.h"
#include "kernel/platform/date_formatter.h"

#include "kiv_dateformat.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace
{

// Turns a date record into display text: "Today" or "Yesterday" with the time, or else a date in
// the locale's form. The relative test moves a copy of the record from UTC to local time, reads
// the clock and compares calendar fields, so the hours between the two do not matter. Relative
// text is put together piece by piece in the caller's buffer, which is terminated from the start
// and never overrun.
bool leap(int32_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

void append(char *buffer, long size, const char *text)
{
    size_t have = std::strlen(buffer), n = std::strlen(text);
    if (have + 1 >= size_t(size))
        return;
    size_t room = size_t(size) - 1 - have;
    if (n > room) {
        n = room;
        // text[n] is the first byte left out; while it continues a UTF-8 character, the cut moves
        // back to that character's start. With room for 3 bytes, the 4 bytes of "abé" are cut to
        // "ab".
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
    // Today is the first of the next month, so yesterday was the last day of the record's month.
    // On 1 March 2024 a record of 29 February gives -1 and one of 28 February gives 0.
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
    // Fields the text does not reach keep the values the record had: "2024-3-1" sets the date and
    // leaves hour, minute and second alone.
    std::sscanf(text, "%d-%d-%d %d:%d:%d", &record->year, &record->month, &record->day, &record->hour,
                &record->minute, &record->second);
    record->millisecond = 0;
}

void sysdateformat_adjustfortimezone(t_datetime *record)
{
    if (!record)
        return;
    std::tm utc{};
    utc.tm_year = record->year - 1900;
    utc.tm_mon = record->month - 1;
    utc.tm_mday = record->day;
    utc.tm_hour = record->hour;
    utc.tm_min = record->minute;
    utc.tm_sec = record->second;
    // Whole seconds: the local record gets millisecond 0.
    systime_jucetime_to_datetime(int64_t(timegm(&utc)) * 1000, record);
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
    const double instant = double(systime_datetime_to_jucetime(record));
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

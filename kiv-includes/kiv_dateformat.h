/* Dates as text for people, in the user's locale and time zone, and back
   from the machine form "year-month-day hour:minute:second" (for example
   2024-3-9 14:05:00; leading zeros allowed). */
#ifndef KIV_DATEFORMAT_H
#define KIV_DATEFORMAT_H

#include "kiv_systime.h"
#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

/* Relative dates: "Today " or "Yesterday " followed by the time in place of
   a recent date. */
#define SYSDATEFORMAT_RELATIVE 0x10

/* Reads the six numbers of the machine form into year to second and sets
   millisecond to 0; fields the text does not reach keep their values. */
KIV_API void sysdateformat_strftimetodatetime(const char *text, t_datetime *record);
/* Writes the record (local time) as the locale's medium date and short
   time, UTF-8, zero-terminated, into at most size bytes; with
   SYSDATEFORMAT_RELATIVE a date of today or yesterday is written as
   "Today " or "Yesterday " and the time. spare is not used. */
KIV_API void sysdateformat_formatdatetime(const t_datetime *record, long flags, void *spare, char *buffer,
                                          long size);
/* 1 when the record (read as UTC) falls on today's date in the system time
   zone, -1 on yesterday's, else 0. */
KIV_API long sysdateformat_relative(const t_datetime *record);
/* Reads the record as UTC and rewrites it as the same instant in the system
   time zone, millisecond 0. */
KIV_API void sysdateformat_adjustfortimezone(t_datetime *record);
/* The first day of the week of the user's calendar: 1 Sunday, 2 Monday... */
KIV_API long sysdateformat_getfirstweekday(void);

KIV_EXTERN_C_END

#endif

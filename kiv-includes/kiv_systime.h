/* Calendar time and counters. Calendar seconds count from 1 January 1904
   in local time, the epoch of the dates that files and messages of the
   system carry; dates are exchanged as _datetime records, always in local
   time. The toolkit's time is milliseconds since 1 January 1970 UTC. */
#ifndef KIV_SYSTIME_H
#define KIV_SYSTIME_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

typedef struct _datetime {
    int32_t year;
    int32_t month; /* 1 to 12 */
    int32_t day;   /* 1 to 31 */
    int32_t hour;
    int32_t minute;
    int32_t second;
    int32_t millisecond;
} t_datetime;

/* Seconds between 1 January 1904 and 1 January 1970. */
#define SYSTIME_EPOCH_OFFSET 2082844800LL

/* Local wall-clock reading minus UTC reading of one fixed winter date (the
   last day of 2011): positive west of Greenwich, whatever today's date. */
KIV_API int32_t systime_seconds_behind_utc(void);
/* The current local time in seconds since 1904. */
KIV_API uint32_t systime_seconds(void);
KIV_API void systime_secondstodate(uint32_t seconds, t_datetime *date);
/* Seconds since 1904 of a local date. */
KIV_API uint32_t systime_datetoseconds(const t_datetime *date);
/* The current local date and time. */
KIV_API void systime_datetime(t_datetime *date);
/* A monotonic millisecond counter from an arbitrary start (wraps at 2^32). */
KIV_API uint32_t systime_ms(void);
/* The same counter in sixtieths of a second. */
KIV_API uint32_t systime_ticks(void);
/* Milliseconds since 1 January 1970 UTC. */
KIV_API int64_t systime_datetime_milliseconds(void);
/* Between the toolkit's time and local date records. */
KIV_API void systime_jucetime_to_datetime(int64_t time, t_datetime *date);
KIV_API int64_t systime_datetime_to_jucetime(const t_datetime *date);

KIV_EXTERN_C_END

#endif

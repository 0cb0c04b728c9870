/* The event calendar: a diary of the files used or completed on each day,
   kept in "kivcalendar.json" in the preferences folder and saved after
   every change. Main thread only. */
#ifndef KIV_CALENDAR_H
#define KIV_CALENDAR_H

#include "kiv_systime.h"
#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

/* One event of a day, owned by the day's list. */
typedef struct _datedevent {
    int64_t time; /* seconds since 1904 */
    t_symbol *kind;
    struct _string *pathname;
    struct _string *name;
    t_symbol *type;
    t_symbol *filekind; /* not saved */
} t_datedevent;

KIV_API void calendar_init(void);
KIV_API void calendar_open(void);
KIV_API void calendar_addevent(const char *pathname, const char *name, t_symbol *type, t_symbol *kind);
/* The latest (flag 1: the earliest) event of the file of that name and
   type; with flag 2 the kind passed in is the one wanted. */
KIV_API void calendar_search(const char *name, t_symbol *type, long flags, t_datetime *date, t_symbol **kind);
/* 0: no event today; 2: a lesson completed today; 1: other events. */
KIV_API long calendar_todayisspecial(void);
KIV_API void calendar_getdatekey(const t_datetime *date, t_symbol **key);
/* The calendar object (answers "numitemsinrange" and "getnthiteminrange"),
   or null when it could not be made. */
KIV_API t_object *calendar_get(void);

KIV_EXTERN_C_END

#endif

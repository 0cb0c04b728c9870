// The calendar's own pieces, shared with its suite.
#pragma once

#include "kiv.h"
#include "kiv_calendar.h"

// The date a key "YYYY-MM-DD" names (characters 1-4, 6-7, 9-10).
void calendar_correctdate(t_symbol *key, t_datetime *date);
// Frees the calendar, so that the next open reads its file again.
void calendar_close_for_tests(void);

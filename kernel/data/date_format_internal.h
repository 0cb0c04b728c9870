// The relative-date rule with today given, so that it can be tried on any
// day and not only on the one the clock shows.
#pragma once

#include "kiv_systime.h"

// 1 when the dates of record and today are the same, -1 when today is the
// day after the record's date, else 0 (only the calendar fields count).
long dateformat_relative_to(const t_datetime &record, const t_datetime &today);

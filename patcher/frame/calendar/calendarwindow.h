// The calendar pop-up of a patcher view's toolbar: a month grid of the days
// holding events of the event calendar, and the stream view of recent
// events by date category, chosen by two tabs at its top.
#pragma once

#include "kiv.h"

#include <vector>

// Opens the view's calendar pop-up (1), or closes the one it has (0).
long calendarwindow_show(t_object *patcherview);
// Whether the view has a calendar pop-up.
long calendarwindow_isshowing(t_object *patcherview);
// The month's layout: its first weekday (0 Sunday .. 6 Saturday), the days of
// the month before it (December's 31 for January) and its own days.
void calendargrid_firstdayofmonth(long year, long month, long *firstweekday, long *prevdays, long *days);

void calendarwindow_initclass(void);
void calendargrid_initclass(void);
void calendarstream_initclass(void);

namespace calendargrid
{

// A day cell of the grid (index 0 to 41, row by row from the top left).
struct Cell {
    long year, month, day;
    bool inmonth;
};
// The cell at that index when the month is shown; a first weekday of 2 starts
// the week on Monday, anything else on Sunday.
Cell cell(long year, long month, int index, long firstweekday);
// The arrows: back from February 2009 on; forward while the month lies
// before the current one.
bool previousEnabled(long year, long month);
bool nextEnabled(long year, long month, long curyear, long curmonth);

} // namespace calendargrid

namespace calendarstream
{

// The eleven date categories in the order the view lists them.
const std::vector<t_symbol *> &categories();
// The shared height of the item rows.
double rowHeight();

} // namespace calendarstream

// Stand-in for the system's date formatter and calendar: the user's locale
// and time zone as ICU sees them (the locale from LC_ALL, LC_TIME or LANG;
// the zone from TZ or /etc/localtime).
#pragma once

#include <cstddef>
#include <cstdint>

enum platform_datestyle { PLATFORM_DATE_NONE, PLATFORM_DATE_SHORT, PLATFORM_DATE_MEDIUM };

// Writes the instant (milliseconds since 1970 UTC) as the locale's text with
// the given date style and the short time style, in UTF-8, zero-terminated,
// cut at a character boundary to fit size bytes. False when nothing could
// be formatted (buffer then empty).
bool platform_formatdate(double milliseconds, platform_datestyle datestyle, char *buffer, size_t size);

// The first day of the week of the user's calendar: 1 Sunday, 2 Monday...
int platform_firstweekday();

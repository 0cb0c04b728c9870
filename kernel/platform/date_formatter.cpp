/*
 * Formats dates and finds the first day of the week through ICU, using the default locale and time
 * zone.
 */
#include "kernel/platform/date_formatter.h"

#include <unicode/ucal.h>
#include <unicode/udat.h>
#include <unicode/ustring.h>

#include <cstring>

bool platform_formatdate(double milliseconds, platform_datestyle datestyle, char *buffer, size_t size)
{
    if (!buffer || size == 0)
        return false;
    // From here on a failure leaves an empty string in the buffer.
    buffer[0] = '\0';
    const UDateFormatStyle style = datestyle == PLATFORM_DATE_NONE    ? UDAT_NONE
                                   : datestyle == PLATFORM_DATE_SHORT ? UDAT_SHORT
                                                                      : UDAT_MEDIUM;
    UErrorCode status = U_ZERO_ERROR;
    // The first style is the time's, so a short time is part of the text even with
    // PLATFORM_DATE_NONE.
    UDateFormat *format = udat_open(UDAT_SHORT, style, nullptr, nullptr, -1, nullptr, -1, &status);
    if (U_FAILURE(status))
        return false;
    UChar text[512];
    int32_t n = udat_format(format, milliseconds, text, 512, nullptr, &status);
    udat_close(format);
    // A length of exactly 512 is only a warning to ICU, so it is tested apart.
    if (U_FAILURE(status) || n >= 512)
        return false;
    char utf8[2048];
    int32_t written = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(utf8, int32_t(sizeof utf8), &written, text, n, &status);
    if (U_FAILURE(status) || written >= int32_t(sizeof utf8))
        return false;
    // Cut before a character that does not fit whole.
    size_t cut = size_t(written) < size ? size_t(written) : size - 1;
    // With the bytes 61 62 C3 A9 and size 4, cut starts at 3, on a continuation byte, and steps
    // back to 2, giving "ab".
    while (cut > 0 && cut < size_t(written) && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80)
        cut--;
    std::memcpy(buffer, utf8, cut);
    buffer[cut] = '\0';
    return true;
}

int platform_firstweekday()
{
    UErrorCode status = U_ZERO_ERROR;
    UCalendar *calendar = ucal_open(nullptr, -1, nullptr, UCAL_DEFAULT, &status);
    if (U_FAILURE(status))
        return 1;
    int day = ucal_getAttribute(calendar, UCAL_FIRST_DAY_OF_WEEK);
    ucal_close(calendar);
    // ICU counts from 1 for Sunday, which is also the fallback.
    return day >= 1 && day <= 7 ? day : 1;
}

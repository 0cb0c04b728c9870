/*
 * Turns the scroll bar preference into a fade time and derives the bar width from it: bars that
 * stay are 15 wide, fading ones 11.
 */
#include "patcher/view/PatcherLookAndFeel.h"

#include "kiv.h"
#include "kiv_osutils.h"

PatcherLookAndFeel *PatcherLookAndFeel::s_instance = nullptr;

PatcherLookAndFeel &PatcherLookAndFeel::getInstance()
{
    if (!s_instance)
        s_instance = new PatcherLookAndFeel();
    return *s_instance;
}

PatcherLookAndFeel::~PatcherLookAndFeel()
{
    if (s_instance == this)
        s_instance = nullptr;
}

int PatcherLookAndFeel::getScrollbarFadeOutTime()
{
    long mode = preferences_getlong("setscrollbarmode");
    // Mode 2 becomes 1 or 0 here; after that only 0 fades.
    if (mode == 2)
        mode = cocoa_utils_getscrollbarpreference() ? 1 : 0;
    return mode == 0 ? k_fadeouttime : 0;
}

int PatcherLookAndFeel::getDefaultScrollbarWidth()
{
    return getScrollbarFadeOutTime() < 1 ? 15 : 11;
}

// The operating system's preferred language and the display names of
// language codes (cocoa_utils_getpreferredlanguage and
// cocoa_utils_getnameforlanguagecode of kiv_osutils.h live here, so that
// the kernel's translation layer reaches them without the windows layer).
#pragma once

#include "kiv_osutils.h"

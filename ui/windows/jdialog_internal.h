// The panel entries of the kernel's windows seam.
#pragma once

#include "kernel/prefs/prefs_seams.h"
#include "kernel/seams/windows_services.h"

namespace kiv
{

// A table with only the open, save and choose-folder panels filled; the
// other entries are null. Whoever installs the seam's table copies these
// entries into it.
const t_windows_services *windows_services_panels();

// Fills the text-dialog entry of the preferences' menu seam, whose other
// entries (pop-up menus, menu commands) are the menus' part; whoever
// installs that table calls this on it.
void prefsMenusFillDialogs(t_prefseam_menus *t);

} // namespace kiv

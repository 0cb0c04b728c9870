// The panel entries of the kernel's windows seam.
#pragma once

#include "kernel/seams/windows_services.h"

namespace kiv
{

// A table with only the open, save and choose-folder panels filled; the
// other entries are null. Whoever installs the seam's table copies these
// entries into it.
const t_windows_services *windows_services_panels();

} // namespace kiv

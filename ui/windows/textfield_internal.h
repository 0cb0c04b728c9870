// The patcher model's text-field seam, filled by the box text field.
#pragma once

#include "model/patcher/patcher_seams.h"

namespace kiv
{

const t_patcher_textfield_services *patcherTextfieldServices();

} // namespace kiv

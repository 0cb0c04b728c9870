#include "media/itm_internal.h"

namespace media
{
void time_initclass() {}
} // namespace media

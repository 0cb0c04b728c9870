// The zoom levels, in percent, that the frame's zoom menu offers and a
// canvas steps through when zooming in and out.
#pragma once

#include <cstdint>

void patcherview_get_zoomtable(void *view, int32_t *count, const int32_t **table);

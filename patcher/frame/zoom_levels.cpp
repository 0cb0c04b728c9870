#include "patcher/frame/zoom_levels.h"

void patcherview_get_zoomtable(void *, int32_t *count, const int32_t **table)
{
    static const int32_t zoomvalues[] = {25, 50, 75, 100, 125, 150, 200, 300, 400};
    if (count)
        *count = 9;
    if (table)
        *table = zoomvalues;
}

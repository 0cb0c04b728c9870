/*
 * Answers null to each search, whatever component is described.
 */
#include "kernel/platform/audio_components.h"

void *platform_audiocomponent_findnext(void *, const platform_componentdescription *)
{
    return nullptr;
}

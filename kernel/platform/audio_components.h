// Stand-in for the system's registry of audio components (the component
// plug-ins of the other platform, found by type, subtype and maker codes).
// Linux has no such registry, so no component is ever found.
#pragma once

#include <cstdint>

struct platform_componentdescription {
    uint32_t type;
    uint32_t subtype;
    uint32_t manufacturer;
    uint32_t flags;
    uint32_t flagsMask;
};

// The next component after `previous` (null: the first) that matches the
// description, or null. Here always null.
void *platform_audiocomponent_findnext(void *previous, const platform_componentdescription *description);

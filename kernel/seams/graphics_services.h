// Services of the drawing layer that the file kinds call: image surfaces
// loaded from files and shared by file name. The graphics layer installs
// its table once (graphics_services_set); until then no image can be
// loaded, and every call says so.
#pragma once

#include "kiv_types.h"

struct t_graphics_services {
    // jgraphics_image_surface_create_referenced: an image surface loaded
    // from a file of a folder, or null.
    void *(*image_surface_create_referenced)(const char *filename, short path);
    void (*surface_reference)(void *surface); // one more reference
    void (*surface_destroy)(void *surface);   // releases one reference
};

void graphics_services_set(const t_graphics_services *s);

// Null without the graphics layer: no image is loaded.
void *graphics_image_surface_create_referenced(const char *filename, short path);
// Without the graphics layer there is no surface to count.
void graphics_surface_reference(void *surface);
void graphics_surface_destroy(void *surface);

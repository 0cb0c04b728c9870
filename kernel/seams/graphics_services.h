// Services of the drawing layer that the file kinds and the file browser
// call: image surfaces loaded from files and shared by file name, the image
// formats that can be read, and posters written as JPEG files. The graphics layer installs
// its table once (graphics_services_set); until then no image can be
// loaded or written, and every call says so.
#pragma once

#include "kiv_types.h"

struct t_graphics_services {
    // jgraphics_image_surface_create_referenced: an image surface loaded
    // from a file of a folder, or null.
    void *(*image_surface_create_referenced)(const char *filename, short path);
    void (*surface_reference)(void *surface); // one more reference
    void (*surface_destroy)(void *surface);   // releases one reference
    // jgraphics_image_file_supported: nonzero when the file's image format
    // can be read.
    long (*image_file_supported)(const char *filename);
    // jgraphics_image_surface_writejpeg: the surface written as a JPEG file
    // into a folder; 0 when written.
    t_kiv_err (*image_surface_writejpeg)(void *surface, const char *filename, short path);
};

void graphics_services_set(const t_graphics_services *s);

// Null without the graphics layer: no image is loaded.
void *graphics_image_surface_create_referenced(const char *filename, short path);
// Without the graphics layer there is no surface to count.
void graphics_surface_reference(void *surface);
void graphics_surface_destroy(void *surface);
// 1 without the graphics layer: nothing can tell an unreadable image, so
// every one is taken.
long graphics_image_file_supported(const char *filename);
// -1 without the graphics layer: nothing is written.
t_kiv_err graphics_image_surface_writejpeg(void *surface, const char *filename, short path);

/*
 * Routes image loading, surface counting and JPEG writing to the installed drawing table. Surfaces
 * pass through as plain pointers: each reference taken must be matched by one destroy.
 */
#include "kernel/seams/graphics_services.h"

#include "kernel/seams/seam_table.h"

namespace
{
t_seam_table<t_graphics_services> s_table;

const t_graphics_services *table()
{
    return s_table.get();
}
} // namespace

void graphics_services_set(const t_graphics_services *s)
{
    s_table.set(s);
}

void *graphics_image_surface_create_referenced(const char *filename, short path)
{
    const t_graphics_services *t = table();
    return (t && t->image_surface_create_referenced) ? t->image_surface_create_referenced(filename, path)
                                                     : nullptr;
}

void graphics_surface_reference(void *surface)
{
    const t_graphics_services *t = table();
    // A null surface is dropped here, so the result of a failed load can be passed on without a
    // test.
    if (t && t->surface_reference && surface)
        t->surface_reference(surface);
}

void graphics_surface_destroy(void *surface)
{
    const t_graphics_services *t = table();
    if (t && t->surface_destroy && surface)
        t->surface_destroy(surface);
}

long graphics_image_file_supported(const char *filename)
{
    const t_graphics_services *t = table();
    // The one fallback that answers yes; a later load may still return null.
    return (t && t->image_file_supported) ? t->image_file_supported(filename) : 1;
}

t_kiv_err graphics_image_surface_writejpeg(void *surface, const char *filename, short path)
{
    const t_graphics_services *t = table();
    // A null surface gives -1 too, the same answer as an absent writer.
    return (t && t->image_surface_writejpeg && surface) ? t->image_surface_writejpeg(surface, filename, path)
                                                        : -1;
}

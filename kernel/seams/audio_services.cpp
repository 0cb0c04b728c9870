/*
 * Passes sound file queries to the installed audio table, but first answers 1 for a null name or
 * channel pointer, table or not.
 */
#include "kernel/seams/audio_services.h"

#include "kernel/seams/seam_table.h"

namespace
{
t_seam_table<t_audio_services> s_table;
} // namespace

void audio_services_set(const t_audio_services *s)
{
    s_table.set(s);
}

long soundfile_info(const char *name, short path, t_fourcc type, long *channels)
{
    const t_audio_services *t = s_table.get();
    if (!name || !channels)
        return 1;
    if (t && t->soundfile_info)
        return t->soundfile_info(name, path, type, channels);
    return 1;
}

// Entries of the external-object interface that survive only so that old
// externals still load: they do nothing, say that they are unsupported, or
// forward to what replaced them.

#include "kiv_classinfo.h"
#include "kiv_post.h"
#include "kiv_sched.h"

namespace
{
// Hands the caller's result straight back, so an entry can log its name and return in one
// statement. The result is what the old external gets to see.
long unsupported(const char *entry, long result)
{
    bug("%s: unsupported in this version", entry);
    return result;
}
} // namespace

extern "C" {

// The output arguments are left unwritten, so a caller has only the -1 to tell it that nothing was
// opened.
long qtimage_open(const char *, short, void **, void *)
{
    return unsupported("qtimage_open", -1);
}
long qtimage_getrect(void *, void *)
{
    return unsupported("qtimage_getrect", -1);
}
long qti_extra_matrix_get(void *, void *)
{
    return unsupported("qti_extra_matrix_get", -1);
}
long qti_extra_matrix_set(void *, void *)
{
    return unsupported("qti_extra_matrix_set", -1);
}
long qti_extra_pixelformat_get(void *, void *)
{
    return unsupported("qti_extra_pixelformat_get", -1);
}
long qti_extra_pixelformat_set(void *, long)
{
    return unsupported("qti_extra_pixelformat_set", -1);
}
long qti_extra_rect_get(void *, void *)
{
    return unsupported("qti_extra_rect_get", -1);
}
long qti_extra_rect_set(void *, void *)
{
    return unsupported("qti_extra_rect_set", -1);
}
long qti_extra_scalemode_get(void *, void *)
{
    return unsupported("qti_extra_scalemode_get", -1);
}
long qti_extra_scalemode_set(void *, long)
{
    return unsupported("qti_extra_scalemode_set", -1);
}
long qti_extra_time_get(void *, void *)
{
    return unsupported("qti_extra_time_get", -1);
}
long qti_extra_time_set(void *, double)
{
    return unsupported("qti_extra_time_set", -1);
}
long handle2tempfile(char **, char *, short *)
{
    return unsupported("handle2tempfile", -1);
}
void *qti_extra_new(void)
{
    // The helper returns a long, so its result is dropped and the null pointer is returned
    // separately.
    unsupported("qti_extra_new", 0);
    return nullptr;
}
// Unlike the other qti_extra getters and setters, the flags pair returns 0, and the flags variable
// is not written.
long qti_extra_flags_get(void *, long *)
{
    return unsupported("qti_extra_flags_get", 0);
}
long qti_extra_flags_set(void *, long)
{
    return unsupported("qti_extra_flags_set", 0);
}
void qti_extra_free(void *)
{
    // Only the message is produced; the pointer passed in is neither read nor freed.
    unsupported("qti_extra_free", 0);
}

// The text buffer is left as it was, so a caller that goes on to show it sees its own earlier
// contents.
void assist_string(short, long, long, short, short, char *, ...)
{
    error("assist_string: function no longer supported");
}

short textpreferences_default(void)
{
    bug("textprefernces_default: not longer supported");
    return -1;
}

long inisr_set(long)
{
    post("inisr_set: not supported!");
    return 0;
}
long isr_set(long)
{
    post("isr_set: not supported!");
    return 0;
}

void post_displayrecent(void)
{
    bug("post_displayrecent: deprecated and no longer supported");
}

long post_getpos(short *x, short *y)
{
    // Either pointer may be null. Writing 0 keeps a caller from reading uninitialised coordinates.
    if (x)
        *x = 0;
    if (y)
        *y = 0;
    return 0;
}

short rescopy(t_atom_long, short)
{
    // Fails without a message, unlike the entries above that log.
    return -1;
}
long clock_getextfmt(void)
{
    return 0;
}
long lockout_set(long)
{
    return 0;
}
// Stays 0 whatever was passed to errorcount_set, which discards its argument.
long errorcount_get(void)
{
    return 0;
}
void notify_free(t_object *) {}
void inspector_open(t_object *, t_object *, long) {}
void sched_suspend(void) {}
void sched_resume(void) {}
void plug_init(void) {}
void plug_free(void) {}
void errorcount_set(long) {}
void wind_noworrymove(void *) {}
void collective_load(void *) {}

void clock_xdelay(t_clock *c, t_atom_long delay)
{
    // The delay is passed on unchanged, so units and limits are those of clock_delay.
    clock_delay(c, delay);
}
void clock_xset(t_clock *c, t_atom_long time)
{
    clock_set(c, time);
}
void clock_xunset(t_clock *c)
{
    clock_unset(c);
}

} // extern "C"

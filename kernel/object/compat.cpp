// Thin layers over the services that older external objects reached under
// other names; their results must stay exactly what those callers expect.
#include "kiv_compat.h"

#include "kiv_dispatch.h"
#include "kiv_eventcontext.h"
#include "kiv_oldclass.h"
#include "kiv_path.h"
#include "kiv_post.h"
#include "kiv_sched.h"

#include <atomic>
#include <cstdio>

namespace
{
std::atomic<int16_t> s_version{0};
}

void *newobject(t_messlist *list)
{
    return list ? c_newobject(list) : nullptr;
}

void *newinstance(t_symbol *name, short argc, t_atom *argv)
{
    if (!name)
        return nullptr;
    return typedmess(&g_kiv_qnewobj, name, argc, argv);
}

long getschedtime(void)
{
    return static_cast<long>(clock_returntime());
}

long gettime(void)
{
    return getschedtime();
}

long getexttime(void)
{
    return 0;
}

double gettime_forobject(t_object *x)
{
    double t = 0;
    object_getftime(x, &t);
    return t;
}

short defvolume(void)
{
    return path_getdefault();
}

long kivversion(void)
{
    return s_version.load(std::memory_order_relaxed);
}

void kivversion_set(long version)
{
    // Only the low 16 bits are kept and they are read back as signed, so storing 0x9000 makes
    // kivversion answer -28672.
    s_version.store(static_cast<int16_t>(static_cast<uint16_t>(version & 0xffff)), std::memory_order_relaxed);
}

void get_kivversion(void)
{
    // The packed value is major * 256 + minor * 16 + revision, so "5.1.9" gives 1280 + 16 + 9 =
    // 1305. Fields that sscanf cannot read keep their 0, and a total of 0 is replaced by the
    // fallback, so that an unreadable string does not store 0.
    unsigned major = 0, minor = 0, revision = 0;
    sscanf(KIV_VERSION_STRING, "%u.%u.%u", &major, &minor, &revision);
    long v = static_cast<long>(major * 256 + minor * 16 + revision);
    kivversion_set(v ? v : 2074);
}

long evnum_get(void)
{
    const t_eventcontext *c = eventcontext_get();
    return c ? static_cast<long>(c->serial) : 0;
}

// Empty, because evnum_get takes its number from the current event context and there is no counter
// here to advance.
void evnum_incr(void) {}

void plug_setloopfun(method)
{
    bug("plug_setloopfun: no longer supported in kiv 5.");
}

void CopyFromGWorld(void)
{
    bug("CopyFromGWorld: no longer supported");
}

void *GWorldFromPict(void)
{
    bug("GWorldFromPict: no longer supported");
    return nullptr;
}

void drawstr(const char *)
{
    bug("drawstr: no longer supported");
}

void kft_init(void) {}

void kft_idle(void)
{
    sched_dequeue();
}

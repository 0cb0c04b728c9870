// External object bundles: a bundle is a shared module (see
// kernel/platform/README.md, "External object bundles") loaded with dlopen, whose
// entry "ext_main" (or "main") registers its classes inside an install
// context; the memory of bundles that failed in the current burst; the
// class lookups of the loader; the debugger hook for generated code.

#include "kernel/files/external_forwarding.h"
#include "kernel/files/loader_filetypes.h"
#include "kernel/seams/projects_services.h"
#include "kiv_class.h"
#include "kiv_external.h"
#include "kiv_memory.h"
#include "kiv_object.h"
#include "kiv_oldclass.h"
#include "kiv_path.h"
#include "kiv_post.h"
#include "kiv_sched.h"
#include "kiv_symbols.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

extern "C" {
KIV_API t_jit_descriptor __jit_debug_descriptor = {1, 0, nullptr, nullptr};
}

namespace
{

std::unordered_set<t_symbol *> *s_failed = nullptr;
std::string s_forwardingerror;
bool s_clear_queued = false;
long s_disablecfm = 0;

t_symbol *absolute_name(short id, const char *name)
{
    char text[MAX_PATH_CHARS];
    if (path_topathname(id, name, text) != 0)
        std::snprintf(text, sizeof text, "%s", name ? name : "");
    return gensym(text);
}

void clear_deferred(void *, t_symbol *, short, t_atom *)
{
    s_clear_queued = false;
    external_loadfailclear();
}

bool has_bundle_suffix(const char *name)
{
    const char *dot = std::strrchr(name, '.');
    return dot && strcasecmp(dot, ".kvo") == 0;
}

// The module's first bytes are those of an ELF object.
bool is_elf(const char *syspath)
{
    int fd = open(syspath, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    unsigned char magic[4] = {0, 0, 0, 0};
    const bool ok =
        read(fd, magic, 4) == 4 && magic[0] == 0x7f && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
    close(fd);
    return ok;
}

const char *text_of(t_symbol *s)
{
    return s ? s->name : "";
}

} // namespace

void external_setforwardingerror(const char *reason)
{
    s_forwardingerror = reason ? reason : "";
}

const char *external_forwardingerror(void)
{
    return s_forwardingerror.c_str();
}

extern "C" {

void external_loadfailset(short id, const char *name)
{
    if (!s_failed)
        s_failed = new std::unordered_set<t_symbol *>;
    s_failed->insert(absolute_name(id, name));
    // The memory lasts for the current burst of main-thread work only, so
    // that a file fixed by the user loads at the next attempt.
    if (!s_clear_queued) {
        s_clear_queued = true;
        defer_low(nullptr, reinterpret_cast<method>(reinterpret_cast<void (*)()>(clear_deferred)), nullptr, 0,
                  nullptr);
    }
}

long external_loadfailcheck(short id, const char *name)
{
    return s_failed && s_failed->count(absolute_name(id, name)) ? 1 : 0;
}

void external_loadfailclear(void)
{
    if (s_failed)
        s_failed->clear();
}

long external_disablecfm(long on)
{
    const long previous = s_disablecfm;
    s_disablecfm = on;
    return previous;
}

short external_bundleload(void *memory, const char *name, t_symbol *classname, short id)
{
    if (memory) {
        error("can't load extern %s from memory", text_of(classname));
        return -1;
    }
    if (!name || external_loadfailcheck(id, name))
        return -1;
    char syspath[MAX_PATH_CHARS];
    struct stat st;
    if (path_toabsolutesystempath(id, name, syspath) != 0 || stat(syspath, &st) != 0) {
        error("%s: unable to create object bundle", text_of(classname));
        external_loadfailset(id, name);
        return -1;
    }
    void *handle = dlopen(syspath, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *why = dlerror();
        // An external built against the forwarding library is refused with
        // the reason the library could not be used.
        if (why && std::strstr(why, "KivAPI.so")) {
            const char *reason = external_forwardingerror();
            error("%s: needs the forwarding library KivAPI.so, which cannot be used (%s)", text_of(classname),
                  reason && *reason ? reason : "not found");
        } else {
            error("%s: unable to load object bundle executable", text_of(classname));
        }
        if (why)
            post("%s", why);
        external_loadfailset(id, name);
        return -1;
    }
    auto entry = reinterpret_cast<void (*)(void *)>(dlsym(handle, "ext_main"));
    if (!entry)
        entry = reinterpret_cast<void (*)(void *)>(dlsym(handle, "main"));
    if (!entry) {
        error("%s: unable to load extern, object has no function named 'ext_main' or 'main'",
              text_of(classname));
        dlclose(handle);
        external_loadfailset(id, name);
        return -1;
    }
    c_setup(nullptr, classname, id, gensym(name));
    entry(handle);
    // An old-style entry gave the context its class storage; a newer one
    // registered its classes itself and only their aliases remain to do.
    c_install(nullptr);
    classfilename_verify_version(gensym(name), id, classname, 1);
    return 0;
}

short external_load(const char *name, short id, t_symbol *classname)
{
    if (!name)
        return -1;
    if (projects_xpcoll_extload(name, id, classname) == 0)
        return 0;
    char syspath[MAX_PATH_CHARS];
    struct stat st;
    if (path_toabsolutesystempath(id, name, syspath) != 0 || stat(syspath, &st) != 0) {
        error("%s: unable to create object bundle", text_of(classname));
        return -1;
    }
    if (S_ISDIR(st.st_mode))
        return has_bundle_suffix(name) ? external_bundleload(nullptr, name, classname, id) : -1;
    if (has_bundle_suffix(name) || is_elf(syspath))
        return external_bundleload(nullptr, name, classname, id);
    // No other kind of external exists on this system.
    error("%s: unknown external object type", name);
    return -1;
}

void *auxtable_search(long *found, t_symbol *classname, long argc, t_atom *argv)
{
    if (found)
        *found = 0;
    if (g_kiv_memislow) {
        if (found)
            *found = 1;
        return nullptr;
    }
    t_kivclass *c = classname ? class_getifloaded_casefree(gensym("box"), classname) : nullptr;
    if (!c)
        return nullptr;
    if (found)
        *found = 1;
    return object_new_typed(gensym("box"), c->name, argc, argv);
}

void *auxtable_checkname(t_symbol *name, long argc, t_atom *argv)
{
    t_kivclass *c = name ? class_findbyname_casefree(gensym("box"), name) : nullptr;
    return c ? object_new_typed(gensym("box"), c->name, argc, argv) : nullptr;
}

t_symbol *auxtable_checksym(t_symbol *classname)
{
    t_kivclass *c = classname ? class_findbyname_casefree(gensym("box"), classname) : nullptr;
    return c ? c->name : nullptr;
}

long force_install(void)
{
    bug("force_install: no longer supported");
    return 0;
}

__attribute__((noinline)) void __jit_debug_register_code(void)
{
    // A debugger sets its breakpoint here; the asm keeps the call.
    __asm__ volatile("" ::: "memory");
}

void jitdebugcallback(t_jit_descriptor *descriptor)
{
    if (!descriptor)
        return;
    __jit_debug_descriptor.action_flag = descriptor->action_flag;
    __jit_debug_descriptor.relevant_entry = descriptor->relevant_entry;
    __jit_debug_descriptor.first_entry = descriptor->first_entry;
    __jit_debug_register_code();
}

} // extern "C"

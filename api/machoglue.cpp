/*
 * Finds the forwarding library, loads it and hands it the addresses of the API functions.
 * machoglue_init gets the library through machoglue_get, passes 1 to its abi_set when it has one,
 * then binds the groups by rising index. s_machoglue_bundle is the state they share: while it is
 * null, binding and closing do nothing. The program's own functions must be set before
 * machoglue_init, because each address is looked up at the moment its entry is bound.
 */
#include "api/machoglue_internal.h"

#include "api/binding_table.h"
#include "kernel/files/external_forwarding.h"
#include "kiv_machoglue.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

void *s_machoglue_bundle = nullptr;
// Where the library is looked for; the suites point them elsewhere.
std::string s_appdir, s_sysdir = "/usr/local/lib/kiv";

std::string program_folder()
{
    char buf[PATH_MAX];
    // readlink writes no closing zero, so one byte of buf is held back for it; an error (-1) or an
    // empty result gives an empty folder.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    buf[n] = 0;
    std::string path(buf);
    return path.substr(0, path.rfind('/'));
}

bool exists(const std::string &path)
{
    return access(path.c_str(), F_OK) == 0;
}

} // namespace

void machoglue_setfolders(const char *appdir, const char *sysdir)
{
    s_appdir = appdir ? appdir : "";
    s_sysdir = sysdir ? sysdir : "";
}

void *machoglue_get(const char *name)
{
    if (!name || !*name)
        return nullptr;
    // An empty program folder, even one set through machoglue_setfolders, is replaced by the
    // default here, whereas an empty system folder is just skipped.
    if (s_appdir.empty())
        s_appdir = program_folder() + "/Frameworks";
    // The program's own copy wins; a copy there that does not load is not
    // passed over for the system-wide one.
    for (const std::string &dir : {s_appdir, s_sysdir}) {
        if (dir.empty())
            continue;
        const std::string path = dir + "/" + name;
        if (!exists(path))
            continue;
        // RTLD_NOW makes an unresolved function fail here, where the reason can be kept, and not
        // at its first call; RTLD_LOCAL keeps the library's symbols out of later lookups by
        // others.
        void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            // Reading dlerror clears it, so its text is taken once and kept.
            const char *why = dlerror();
            external_setforwardingerror(
                (std::string("can't load ") + path + ": " + (why ? why : "unknown error")).c_str());
        }
        return h;
    }
    external_setforwardingerror((std::string("no ") + name).c_str());
    return nullptr;
}

namespace
{
const t_api_program_function *s_program_functions = nullptr;
int s_program_functioncount = 0;
} // namespace

void machoglue_program_functions_set(const t_api_program_function *functions, int count)
{
    // Only the pointer is kept, so the array must stay alive for as long as groups may be bound.
    s_program_functions = functions;
    s_program_functioncount = functions ? count : 0;
}

void *machoglue_entryaddress(const t_api_entry &entry)
{
    if (entry.address)
        return entry.address;
    for (int k = 0; k < s_program_functioncount; ++k)
        if (!std::strcmp(s_program_functions[k].name, entry.name))
            return s_program_functions[k].address;
    return nullptr;
}

void machoglue_bindgroup(int i)
{
    if (!s_machoglue_bundle || i < 0 || i >= g_api_groupcount)
        return;
    const t_api_group &g = g_api_groups[i];
    char setter[256];
    for (int k = 0; k < g.count; ++k) {
        const t_api_entry &e = g.entries[k];
        void *address = machoglue_entryaddress(e);
        if (!address)
            continue; // not built yet: skipped like a setter the library lacks
        // An entry named "post" is bound by calling the library's "fset_post" with the address.
        std::snprintf(setter, sizeof setter, "fset_%s", e.name);
        if (void *fn = dlsym(s_machoglue_bundle, setter))
            reinterpret_cast<void (*)(void *)>(fn)(address);
    }
}

void machoglue_init(void)
{
    if (s_machoglue_bundle)
        return;
    // Drops the reason left by an earlier attempt, so that machoglue_error speaks of this one.
    external_setforwardingerror("");
    s_machoglue_bundle = machoglue_get("KivAPI.so");
    if (!s_machoglue_bundle)
        return;
    if (void *abi = dlsym(s_machoglue_bundle, "abi_set"))
        reinterpret_cast<void (*)(long)>(abi)(1);
    for (int i = 0; i < g_api_groupcount; ++i)
        machoglue_bindgroup(i);
}

void machoglue_close(void)
{
    if (!s_machoglue_bundle)
        return;
    dlclose(s_machoglue_bundle);
    // Null again, so that a later machoglue_init loads the library afresh.
    s_machoglue_bundle = nullptr;
}

// The reason is the external loader's to give, so the kernel keeps it.
const char *machoglue_error(void)
{
    return external_forwardingerror();
}

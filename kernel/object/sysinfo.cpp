// System information rests on the process-information layer in kernel/platform/;
// this file turns its answers into the kernel's symbols, strings, arrays
// and dictionaries.
#include "kiv_sysinfo.h"

#include "kernel/object/sysinfo_internal.h"

#include "kiv_atomarray.h"
#include "kiv_atoms.h"
#include "kiv_atomtext.h"
#include "kiv_charset.h"
#include "kiv_dictionary.h"
#include "kiv_memory.h"
#include "kiv_object.h"
#include "kiv_string.h"
#include "kiv_strutils.h"
#include "kiv_symbols.h"

#include "kernel/platform/procinfo.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

char g_kiv_appfilename[SYSINFO_APPFILENAME_SIZE];
char g_kiv_appname[SYSINFO_APPNAME_SIZE];

namespace
{

std::once_flag s_acquired;

// Copies text into a fixed area in precomposed UTF-8, cut to the area.
void conformed_copy(char *dst, long size, const std::string &text)
{
    char *out = nullptr;
    long outsize = 0;
    if (kivstring_conform(text.c_str(), long(text.size()), &out, &outsize) == 1 && out) {
        strncpy_zero(dst, out, size);
        sysmem_freeptr(out);
    } else {
        strncpy_zero(dst, text.c_str(), size);
    }
}

long bcd(long n)
{
    return ((n / 10) * 16 + n % 10) & 0xff;
}

std::string last_component(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Text of a value that would not read back as one word when it holds a
// blank: quoted, unless it is quoted already.
std::string mayquote(const std::string &text)
{
    if (text.find_first_of(" \t\n\r") == std::string::npos)
        return text;
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text;
    return "\"" + text + "\"";
}

} // namespace

long sysinfo_packbcd(long major, long minor, long patch)
{
    return (bcd(major) << 16) | (bcd(minor) << 8) | bcd(patch);
}

void sysinfo_acquire(void)
{
    std::call_once(s_acquired, [] {
        // Linux has no application bundle: the executable file stands for
        // it, so its name is both the file name and the executable name.
        const std::string exe = last_component(procinfo_executable());
        conformed_copy(g_kiv_appfilename, SYSINFO_APPFILENAME_SIZE, exe);
        conformed_copy(g_kiv_appname, SYSINFO_APPNAME_SIZE, exe.empty() ? std::string("Kiv") : exe);
    });
}

void sysinfo_getappname(void)
{
    gensym("__#appname#__")->thing = reinterpret_cast<t_object *>(gensym(g_kiv_appname));
}

const char *sysinfo_getosversionstring(void)
{
    static char s_text[512];
    std::snprintf(s_text, sizeof s_text, "%s %s %s", procinfo_sysname().c_str(), procinfo_release().c_str(),
                  procinfo_machine().c_str());
    return s_text;
}

void sysinfo_getosversion(long *major, long *minor, long *patch)
{
    const procinfo_osversion v = procinfo_osversion_get();
    if (major)
        *major = v.major;
    if (minor)
        *minor = v.minor;
    if (patch)
        *patch = v.patch;
}

void sysinfo_gestalt_get_sysvers(long *major, long *minor, long *patch)
{
    sysinfo_getosversion(major, minor, patch);
}

long sysinfo_gestalt_get_sysv(void)
{
    const procinfo_osversion v = procinfo_osversion_get();
    return v.known ? sysinfo_packbcd(v.major, v.minor, v.patch) : 0;
}

t_symbol *sysinfo_gestalt_get_systemversion(void)
{
    return gensym(procinfo_release().c_str());
}

long sysinfo_gestalt_get_pid(void)
{
    return procinfo_pid();
}

t_symbol *sysinfo_gestalt_get_processname(void)
{
    return gensym(procinfo_processname().c_str());
}

long sysinfo_gestalt_get_processorcount(void)
{
    return procinfo_processorcount();
}

t_atom_long sysinfo_gestalt_get_physicalmemory(void)
{
    return procinfo_physicalmemory();
}

t_symbol *sysinfo_gestalt_get_hostname(void)
{
    return gensym(procinfo_hostname().c_str());
}

t_atomarray *sysinfo_gestalt_get_arguments(void)
{
    const auto args = procinfo_arguments();
    if (args.empty())
        return nullptr;
    t_atomarray *a = atomarray_new(0, nullptr);
    if (!a)
        return nullptr;
    atomarray_flags(a, ATOMARRAY_FLAG_FREECHILDREN);
    for (const std::string &arg : args) {
        t_atom item;
        atom_setobj(&item, string_new(arg.c_str()));
        if (item.value.w_obj)
            atomarray_appendatom(a, &item);
    }
    return a;
}

t_dictionary *sysinfo_gestalt_get_environment(void)
{
    const auto vars = procinfo_environment();
    if (vars.empty())
        return nullptr;
    t_dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    for (const auto &[name, value] : vars) {
        long ac = 0;
        t_atom *av = nullptr;
        const std::string text = mayquote(value);
        if (atom_setparse(&ac, &av, text.c_str()) != 0)
            continue;
        dictionary_appendatoms(d, gensym(name.c_str()), ac, av);
        if (av)
            sysmem_freeptr(av);
    }
    return d;
}

long kiv_debug_is_debugger_attached(void)
{
    return 0;
}

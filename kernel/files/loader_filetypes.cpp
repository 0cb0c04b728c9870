#include "kernel/files/loader_filetypes.h"

#include "kernel/files/path_services.h"

#include <cstring>

short ldr_typelist(long flags, t_fourcc *types)
{
    struct group {
        long flag;
        t_fourcc types[8];
    };
    static const group k_groups[] = {
        {LDR_TYPES_EXTERNALS, {KIV_FOURCC('i', 'L', 'a', 'X')}},
        {LDR_TYPES_PATCHERS,
         {KIV_FOURCC('J', 'S', 'O', 'N'), KIV_FOURCC('k', 'i', 'v', 'b'), KIV_FOURCC('T', 'E', 'X', 'T'),
          KIV_FOURCC('V', 'e', 'k', 'X'), KIV_FOURCC('k', 'P', 'r', 'j'), KIV_FOURCC('k', 'Z', 'i', 'p'),
          KIV_FOURCC('k', 'L', 's', 'n'), KIV_FOURCC('k', 'P', 'a', 'k')}},
        {LDR_TYPES_COLLECTIVES, {KIV_FOURCC('k', 'v', '@', 'c')}},
        {LDR_TYPES_DEVICES, {KIV_FOURCC('o', 'k', 'v', 'd')}},
        {LDR_TYPES_SNIPPETS, {KIV_FOURCC('k', 'S', 'n', 'p')}},
    };
    short n = 0;
    for (const group &g : k_groups)
        if (flags & g.flag)
            for (t_fourcc t : g.types)
                if (t && n < 16)
                    types[n++] = t;
    return n;
}

void ldr_stripsuffix(char *name, const t_fourcc *, short)
{
    static const char *const k_suffixes[] = {".kvo", ".kivb", ".txt", ".kivpat"};
    const char *dot = name ? std::strrchr(name, '.') : nullptr;
    if (!dot || dot == name)
        return;
    for (const char *s : k_suffixes)
        if (strcasecmp(dot, s) == 0) {
            name[dot - name] = 0;
            return;
        }
}

short ldr_locate(char *name, int16_t *path, t_fourcc *type, long groups)
{
    path_services *svc = path_services_get();
    if (!svc->locatefile || !name)
        return -1;
    t_fourcc types[16];
    const short count = ldr_typelist(groups, types);
    return svc->locatefile(name, path, type, types, count);
}

bool ldr_isbarename(const char *name)
{
    if (!name || !name[0] || name[0] == '~' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    return std::strpbrk(name, "/\\:") == nullptr;
}

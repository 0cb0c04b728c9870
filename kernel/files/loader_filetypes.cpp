#include "kernel/files/loader_filetypes.h"

#include <cstring>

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

// The registry's answers as the loader asks them, and the search for a file
// by name. Until the locator searches the search path, a name is looked for
// in the default folder alone.

#include "kernel/files/loader_filetypes.h"

#include "kernel/files/path_services.h"
#include "kiv_fileformat.h"
#include "kiv_locate.h"
#include "kiv_symbols.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace
{

// The folder id and name must convert to a system path before stat is asked; a failed conversion
// counts as a file that is not there.
bool exists(int16_t folder, const char *file)
{
    char sys[MAX_PATH_CHARS];
    struct stat st;
    return path_toabsolutesystempath(folder, file, sys) == 0 && stat(sys, &st) == 0;
}

// The name as given, then with each suffix of the accepted types.
short locate_in_default(char *name, int16_t *path, t_fourcc *type, const t_fourcc *types, short count)
{
    const int16_t folder = path_getdefault();
    const t_fourcc own = ldr_filetype(name, folder);
    // The cheap type checks run before the disk is asked. A name of unknown or unwanted type is
    // not refused here but goes on to the suffix trials.
    if (own && typelist_included(own, types, count) && exists(folder, name)) {
        *path = folder;
        *type = own;
        return 0;
    }
    // The order of types decides between several matches: an existing file with a suffix of
    // types[0] wins over one with a suffix of types[1].
    for (short i = 0; i < count; i++) {
        t_symbol *suffixes[FILEFORMAT_MAXSUFFIXES];
        long n = 0;
        fileformat_typetosuffix(types[i], suffixes, &n);
        for (long j = 0; j < n && j < FILEFORMAT_MAXSUFFIXES; j++) {
            char file[MAX_FILENAME_CHARS];
            // A cut-off name could match some other file, so a trial that does not fit is skipped.
            if (std::snprintf(file, sizeof file, "%s%s", name, suffixes[j]->name) >= (int)sizeof file)
                continue;
            if (exists(folder, file)) {
                // name is rewritten only on a hit, and the caller's buffer must hold
                // MAX_FILENAME_CHARS.
                std::snprintf(name, MAX_FILENAME_CHARS, "%s", file);
                *path = folder;
                *type = types[i];
                return 0;
            }
        }
    }
    return -1;
}

} // namespace

short ldr_typelist(long flags, t_fourcc *types)
{
    short count = 0;
    typelist_make(types, flags, &count);
    return count;
}

t_fourcc ldr_suffixtype(const char *suffix)
{
    if (!suffix || !suffix[0])
        return 0;
    char lower[64];
    std::snprintf(lower, sizeof lower, "%s", suffix);
    // The lookup goes by lower-case suffix, so ".KIVPAT" is asked as ".kivpat". The cast matters
    // because tolower is undefined for negative char values.
    for (char *p = lower; *p; p++)
        *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return fileformat_suffixtotype(gensym(lower));
}

t_fourcc ldr_filetype(const char *name, int16_t path)
{
    t_fourcc type = 0;
    if (name)
        fileformat_filetype(name, path, &type, nullptr, 0, 1);
    return type;
}

void ldr_typesuffix(const char *name, char *suffix, t_fourcc type)
{
    suffix[0] = 0;
    if (name && type)
        fileformat_typesuffix(name, suffix, &type, 1);
}

void ldr_typefirstsuffix(t_fourcc type, char *suffix)
{
    t_symbol *s = nullptr;
    fileformat_typetofirstsuffix(type, &s);
    std::snprintf(suffix, 64, "%s", s ? s->name : "");
}

short ldr_nameinpath(const char *name, int16_t *id)
{
    // The locator puts this pointer in place from its static data; without it the answer is -1, as
    // for a name not found.
    path_services *svc = path_services_get();
    return svc->nameinpath ? svc->nameinpath(name, id) : -1;
}

void ldr_stripsuffix(char *name, const t_fourcc *types, short count)
{
    if (name)
        fileformat_stripsuffix(name, types, count);
}

short ldr_locate(char *name, int16_t *path, t_fourcc *type, long groups)
{
    if (!name)
        return -1;
    t_fourcc types[16];
    const short count = ldr_typelist(groups, types);
    // When the full search fails it puts back the name it started from, so the default-folder try
    // begins without any suffix added on the way.
    if (locatefile_extended(name, path, type, types, count) == 0)
        return 0;
    return locate_in_default(name, path, type, types, count);
}

bool ldr_isbarename(const char *name)
{
    // Only a leading '~' is refused; "a~b" passes. The two dot names contain no separator, so they
    // need their own test.
    if (!name || !name[0] || name[0] == '~' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    return std::strpbrk(name, "/\\:") == nullptr;
}

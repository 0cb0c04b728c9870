/*
 * Turns a resource name into the path of an existing regular file in one folder; a bundle holds
 * only that folder's path, and the disk is asked at each lookup.
 */
#include "kernel/platform/resource_bundle.h"

#include "kernel/platform/user_folders.h"

#include <cstring>
#include <sys/stat.h>

struct _resbundle {
    std::string folder;
};

const t_resbundle *resbundle_main()
{
    static t_resbundle s_main{userfolders_executable_dir() + "/resources"};
    return &s_main;
}

t_resbundle *resbundle_new(const char *folder)
{
    return new t_resbundle{folder ? folder : ""};
}

void resbundle_free(t_resbundle *b)
{
    delete b;
}

std::string resbundle_resourcepath(const t_resbundle *b, const char *name, const char *ext)
{
    if (!b || !name || !*name || b->folder.empty())
        return {};
    std::string file = name;
    if (ext && *ext)
        file += std::string(".") + ext;
    // Tested after joining, so a separator in `ext` is refused just like one in `name`.
    if (file.find('/') != std::string::npos || file == "." || file == "..")
        return {};
    std::string full = b->folder + "/" + file;
    struct stat st;
    if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return full;
}

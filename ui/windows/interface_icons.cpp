#include "ui/windows/interface_icons.h"

#include "graphics/jsvg_juce.h"
#include "kiv_path.h"

#include <cstdio>
#include <string>

std::unique_ptr<juce::Drawable> interface_icon_drawable(t_symbol *name)
{
    if (!name || !*name->name)
        return nullptr;
    char full[MAX_PATH_CHARS] = "";
    // The program's own icons live with its interface definition and come
    // first: a file of the same name in a package or the search path must
    // not stand in for one of them.
    if (int16_t interfaces = 0, support = path_getsupportpath();
        support && path_getpath(support, "interfaces", &interfaces) == 0 && interfaces) {
        char pathname[MAX_PATH_CHARS] = "";
        const std::string relative = std::string("icons/") + name->name;
        if (path_toabsolutesystempath(interfaces, relative.c_str(), pathname) == 0 &&
            juce::File(juce::String::fromUTF8(pathname)).existsAsFile())
            std::snprintf(full, sizeof full, "%s", pathname);
    }
    if (!*full) {
        char file[MAX_PATH_CHARS];
        std::snprintf(file, sizeof file, "%s", name->name);
        short path = 0;
        t_fourcc type = 0;
        // The file system's own name: the program's absolute form starts
        // with a volume that no file call reads.
        if (locatefile_extended(file, &path, &type, nullptr, 0) == 0 &&
            path_toabsolutesystempath(path, file, full) != 0)
            *full = 0;
    }
    if (!*full)
        return nullptr;
    const juce::File f(juce::String::fromUTF8(full));
    if (!f.existsAsFile())
        return nullptr;
    // Read through the drawing layer's checks, as every drawing is.
    return jsvg_drawable_from_file(f);
}

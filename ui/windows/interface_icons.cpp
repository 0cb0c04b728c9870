#include "ui/windows/interface_icons.h"

#include "graphics/jsvg_juce.h"
#include "kiv_path.h"

#include <cstdio>
#include <string>

std::unique_ptr<juce::Drawable> interface_icon_drawable(t_symbol *name)
{
    if (!name || !*name->name)
        return nullptr;
    char file[MAX_PATH_CHARS];
    std::snprintf(file, sizeof file, "%s", name->name);
    short path = 0;
    t_fourcc type = 0;
    char full[MAX_PATH_CHARS] = "";
    if (locatefile_extended(file, &path, &type, nullptr, 0) == 0) {
        char pathname[MAX_PATH_CHARS] = "";
        if (path_topathname(path, file, pathname) == 0)
            path_nameconform(pathname, full, PATH_STYLE_NATIVE, PATH_TYPE_ABSOLUTE);
    }
    // The program's own icons live with its interface definition.
    if (!*full) {
        int16_t interfaces = 0;
        if (int16_t support = path_getsupportpath();
            support && path_getpath(support, "interfaces", &interfaces) == 0 && interfaces) {
            char pathname[MAX_PATH_CHARS] = "";
            const std::string relative = std::string("icons/") + name->name;
            if (path_toabsolutesystempath(interfaces, relative.c_str(), pathname) == 0)
                std::snprintf(full, sizeof full, "%s", pathname);
        }
    }
    if (!*full)
        return nullptr;
    const juce::File f(juce::String::fromUTF8(full));
    if (!f.existsAsFile())
        return nullptr;
    auto xml = juce::XmlDocument::parse(f);
    if (!xml)
        return nullptr;
    return jsvg_drawable_from_xml(*xml);
}

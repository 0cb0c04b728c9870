#include "app/kivapplication_services.h"

#include "projects/packages.h"

#include "kiv_jwind.h"
#include "kiv_linklist.h"
#include "kiv_path.h"

namespace kiv
{

void processFocusChanged(bool foreground, bool &inBackground)
{
    if (foreground && inBackground) {
        inBackground = false;
        jwind_notifyprocessactive(1);
    } else if (!foreground && !inBackground) {
        inBackground = true;
        hideAllTemporaryWindows();
        jwind_notifyprocessactive(0);
    }
}

void hideAllTemporaryWindows()
{
    jwind_close_temporaries();
}

juce::File getJuceFileFromKivPath(short path, const char *name)
{
    char full[MAX_PATH_CHARS];
    if (path_topathname(path, name ? name : "", full) != 0)
        return {};
    char conformed[MAX_PATH_CHARS];
    if (path_nameconform(full, conformed, PATH_STYLE_SLASH, PATH_TYPE_BOOT) != 0)
        return {};
    return juce::File(juce::String::fromUTF8(conformed));
}

void addPrivateFonts()
{
    int16_t fonts = 0;
    if (int16_t support = path_getsupportpath(); support && path_getpath(support, "fonts", &fonts) == 0 && fonts)
        juce::Typeface::scanFolderForFonts(getJuceFileFromKivPath(fonts, ""));
    if (t_linklist *list = packages_createsubpathlist("fonts", 0)) {
        const t_atom_long n = linklist_getsize(list);
        for (t_atom_long i = 0; i < n; ++i)
            juce::Typeface::scanFolderForFonts(
                getJuceFileFromKivPath(static_cast<short>(reinterpret_cast<intptr_t>(linklist_getindex(list, i))), ""));
        object_free(list);
    }
}

} // namespace kiv

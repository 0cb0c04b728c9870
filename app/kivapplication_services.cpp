#include "app/kivapplication_services.h"

#include "projects/packages.h"

#include "kiv_jwind.h"
#include "kiv_linklist.h"
#include "kiv_path.h"

#include <cctype>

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

juce::Component *findAcceptableComponentAt(juce::Point<int> screen, const ComponentPredicate &accept)
{
    auto &desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;) {
        juce::Component *top = desktop.getComponent(i);
        if (!top)
            continue;
        const juce::Point<int> local = top->getLocalPoint(nullptr, screen);
        // The frontmost window under the point decides, even when nothing in
        // it is acceptable: windows behind it are covered there.
        if (top->getLocalBounds().contains(local))
            return getAcceptableComponentAt(top, local, accept);
    }
    return nullptr;
}

juce::Component *getAcceptableComponentAt(juce::Component *c, juce::Point<int> local,
                                          const ComponentPredicate &accept)
{
    if (!c || !c->isVisible() || local.x < 0 || local.y < 0 || local.x >= c->getWidth() ||
        local.y >= c->getHeight())
        return nullptr;
    for (int i = c->getNumChildComponents(); --i >= 0;) {
        juce::Component *child = c->getChildComponent(i);
        if (juce::Component *found = getAcceptableComponentAt(child, local - child->getPosition(), accept))
            return found;
    }
    return accept && accept(c) ? c : nullptr;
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

long tarn_major_version(int64_t *major)
{
    t_symbol *text = reinterpret_cast<t_symbol *>(gensym("##TarnVersionString##")->thing);
    if (!text || !text->name)
        return -1;
    const char *s = text->name;
    if (!std::isdigit(static_cast<unsigned char>(s[0])))
        return -1;
    int64_t v = s[0] - '0';
    if (std::isdigit(static_cast<unsigned char>(s[1])))
        v = v * 10 + (s[1] - '0');
    if (major)
        *major = v;
    return 0;
}

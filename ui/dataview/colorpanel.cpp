// The colour panel and its swatches. The swatches file is JSON:
// {"swatches": [[r, g, b, a], ...]}; a swatch that is not four numbers is
// skipped, and a file that cannot be read is left as it is (it is written
// again only once the swatches change).
#include "ui/dataview/colorpanel.h"

#include "kiv.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <vector>

namespace
{

const char k_file[] = "colorpanel.kivswatches";

struct t_colorpanel {
    t_object ob;
};

t_kivclass *s_class = nullptr;
t_colorpanel *s_panel = nullptr;

// loaded means that a read was tried, not that it succeeded; changed means that the list holds
// edits the file lacks.
struct t_swatches {
    std::vector<t_jrgba> colors;
    bool loaded = false, changed = false;
};

t_swatches &swatches()
{
    static t_swatches s;
    return s;
}

// Gives an empty File when the preferences folder cannot be resolved: load() then finds no file,
// and swatches_shutdown() writes nothing.
juce::File swatches_file()
{
    int16_t folder = 0;
    char system[MAX_PATH_CHARS];
    if (preferences_path(nullptr, 1, &folder) != 0 || path_toabsolutesystempath(folder, "", system) != 0)
        return {};
    return juce::File(juce::String::fromUTF8(system)).getChildFile(k_file);
}

double unit(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

void load()
{
    t_swatches &s = swatches();
    if (s.loaded)
        return;
    // Set before the read, so a missing or unreadable file is tried once and not at each call.
    s.loaded = true;
    const juce::File f = swatches_file();
    if (!f.existsAsFile())
        return;
    const juce::var root = juce::JSON::parse(f.loadFileAsString());
    // The array is shared with root, which has to live until the loop below ends.
    const juce::Array<juce::var> *list = root.getProperty("swatches", {}).getArray();
    if (!list) {
        error("colorpanel: %s holds no swatches; it is left as it is", f.getFullPathName().toRawUTF8());
        return;
    }
    for (const juce::var &v : *list) {
        const juce::Array<juce::var> *c = v.getArray();
        // Whole numbers count as well as fractions: [1, 0, 0, 1] is taken, while [1, 0, 0] and
        // [true, 0, 0, 1] are skipped.
        if (!c || c->size() != 4 || !std::all_of(c->begin(), c->end(), [](const juce::var &x) {
                return x.isDouble() || x.isInt() || x.isInt64();
            }))
            continue;
        s.colors.push_back({unit((*c)[0]), unit((*c)[1]), unit((*c)[2]), unit((*c)[3])});
    }
}

void colorpanel_free(t_colorpanel *x)
{
    // Without this colorpanel_getinstance would go on returning the freed panel.
    if (x == s_panel)
        s_panel = nullptr;
    object_unregister(&x->ob);
}

} // namespace

void colorpanel_initclass(void)
{
    if (s_class)
        return;
    // One panel, made by colorpanel_getinstance: the class has no "new".
    s_class = class_new("colorpanel", nullptr, reinterpret_cast<method>(colorpanel_free),
                        long(sizeof(t_colorpanel)), nullptr, 0, 0);
    class_register(gensym("nobox"), s_class);
}

t_object *colorpanel_getinstance(void)
{
    if (s_panel)
        return &s_panel->ob;
    colorpanel_initclass();
    s_panel = static_cast<t_colorpanel *>(object_alloc(s_class));
    if (s_panel)
        object_register(gensym("nobox"), gensym("colorpanel"), &s_panel->ob);
    return s_panel ? &s_panel->ob : nullptr;
}

void colorpanel_notify_selection_changed(void)
{
    if (s_panel)
        object_notify(&s_panel->ob, gensym("selectionchanged"), nullptr);
}

long colorpanel_getswatches(const t_jrgba **colors)
{
    load();
    if (colors)
        *colors = swatches().colors.data();
    return long(swatches().colors.size());
}

void colorpanel_addswatch(const t_jrgba *c)
{
    if (!c)
        return;
    // The file's swatches come in first, so the new one lands after them and the next write holds
    // both.
    load();
    // The clamped copy is built before the array grows, so c may point into the array itself. A
    // red of 1.2 is kept as 1.
    swatches().colors.push_back({unit(c->red), unit(c->green), unit(c->blue), unit(c->alpha)});
    swatches().changed = true;
}

t_kiv_err colorpanel_removeswatch(long index)
{
    load();
    auto &colors = swatches().colors;
    if (index < 0 || index >= long(colors.size()))
        return -1;
    // Later swatches move down by one: with three swatches, removing index 1 puts the third at
    // index 1.
    colors.erase(colors.begin() + index);
    swatches().changed = true;
    return 0;
}

void swatches_shutdown(void)
{
    t_swatches &s = swatches();
    // Reading alone does not set changed, so a file that could not be parsed is not overwritten
    // unless a swatch was added or removed.
    if (!s.changed)
        return;
    const juce::File f = swatches_file();
    if (f == juce::File())
        return;
    juce::Array<juce::var> list;
    for (const t_jrgba &c : s.colors)
        list.add(juce::Array<juce::var>{c.red, c.green, c.blue, c.alpha});
    auto *root = new juce::DynamicObject;
    root->setProperty("swatches", list);
    juce::TemporaryFile temp(f);
    // The flag is cleared when both the write and the move succeed; after a failure the next call
    // tries again.
    if (temp.getFile().replaceWithText(juce::JSON::toString(juce::var(root))) &&
        temp.overwriteTargetFileWithTemporary())
        s.changed = false;
    else
        error("colorpanel: the swatches could not be written to %s", f.getFullPathName().toRawUTF8());
}

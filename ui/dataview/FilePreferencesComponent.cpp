/*
 * Puts the viewer box's table above a row of command buttons. Each button sends its command as a
 * message to the owner object, and refreshCommands enables or greys out each one as the owner
 * answers for it. The table can be missing, so rowCount and setEmbeddedColumnShown check for it
 * before use.
 */
#include "ui/dataview/FilePreferencesComponent.h"

#include "ui/dataview/filepreferences.h"
#include "ui/windows/jcolor_juce.h"

#include "kiv_jdataview.h"
#include "kiv_translation.h"

namespace
{

juce::String tr(const char *text)
{
    const char *t = str_tr(text);
    // Falls back to the untranslated text when the lookup gives null.
    return juce::String::fromUTF8(t ? t : text);
}

juce::Colour colour(const char *name, juce::Colour fallback)
{
    // Preset, so the fallback is what comes back if the lookup leaves c alone.
    juce::Colour c = fallback;
    jcolor_getjucecolor(gensym(name), &c);
    return c;
}

struct t_command {
    const char *name;
    const char *label;
};
const t_command k_commands[] = {
    {"addpath", "Add Path"},
    {"removepath", "Remove Path"},
    {"listpaths", "List Paths"},
    {"revealinfinder", "Reveal"},
};

constexpr int k_barheight = 34;

t_object *table_of(t_filepreferences *x)
{
    return x->viewer ? x->viewer->dv : nullptr;
}

} // namespace

FilePreferencesComponent::FilePreferencesComponent(t_filepreferences *owner)
    : x(owner), view(std::make_unique<DataViewComponent>(table_of(owner), nullptr, nullptr))
{
    addAndMakeVisible(*view);
    for (const t_command &c : k_commands) {
        auto *b = buttons.add(new juce::TextButton(tr(c.label)));
        // The component name carries the command, since the label is translated; commandButton and
        // refreshCommands go by this name.
        b->setName(c.name);
        const juce::String name = c.name;
        b->onClick = [this, name] { object_method(&x->ob, gensym(name.toRawUTF8())); };
        addAndMakeVisible(b);
    }
}

FilePreferencesComponent::~FilePreferencesComponent() = default;

int FilePreferencesComponent::rowCount() const
{
    t_object *dv = view->getDataView();
    return dv ? int(jdataview_getnumrows(dv)) : 0;
}

void FilePreferencesComponent::setEmbeddedColumnShown(bool shown)
{
    if (t_object *dv = view->getDataView())
        jdataview_colname_setvisible(dv, gensym("includeincollective"), shown ? 1 : 0);
}

juce::Button *FilePreferencesComponent::commandButton(const char *command)
{
    for (juce::TextButton *b : buttons)
        if (b->getName() == command)
            return b;
    return nullptr;
}

void FilePreferencesComponent::refreshCommands()
{
    for (juce::TextButton *b : buttons)
        b->setEnabled(filepreferences_commandenabled(x, gensym(b->getName().toRawUTF8())) != 0);
}

void FilePreferencesComponent::resized()
{
    // Buttons come out 24 high (34 less 5 above and below) and 116 apart, at x 6, 122, 238 and
    // 354; the table gets what is left.
    auto r = getLocalBounds();
    auto bar = r.removeFromBottom(k_barheight).reduced(6, 5);
    for (juce::TextButton *b : buttons) {
        b->setBounds(bar.removeFromLeft(110));
        bar.removeFromLeft(6);
    }
    view->setBounds(r);
}

void FilePreferencesComponent::paint(juce::Graphics &g)
{
    g.fillAll(colour("inspector_header_background", juce::Colour(0xffe8e8e8)));
}

// The interface colours of the tool windows' tables.
#include "ui/dataview/tool_tables.h"

#include "kiv.h"
#include "ui/windows/jcolor_juce.h"

juce::Colour tooltable_colour(const char *name, juce::Colour fallback)
{
    juce::Colour c = fallback;
    jcolor_getjucecolor(gensym(name), &c);
    return c;
}

juce::Colour tooltable_disabledtext()
{
    return tooltable_colour("inspector_disabled_text", juce::Colour(0xff9a9a9a));
}

// The translation lookup for the toolkit's strings.
#pragma once

#include "kiv_translation.h"

#include <juce_core/juce_core.h>

// A toolkit string of the text's translation.
inline juce::String String_tr(const char *text)
{
    if (!text)
        return {};
    t_symbol *s = gensym_tr(text);
    return juce::String::fromUTF8(s ? s->name : "");
}

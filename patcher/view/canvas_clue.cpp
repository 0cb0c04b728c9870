/*
 * Keeps one title and one text in function-local statics, made on first use; the getters return
 * references to them, so a held reference shows later writes.
 */
#include "patcher/view/canvas_clue.h"

namespace
{
juce::String &title_slot()
{
    static juce::String s;
    return s;
}

juce::String &text_slot()
{
    static juce::String s;
    return s;
}
} // namespace

void canvasclue_write(const juce::String &title, const juce::String &text)
{
    title_slot() = title;
    text_slot() = text;
}

void canvasclue_clear()
{
    title_slot().clear();
    text_slot().clear();
}

const juce::String &canvasclue_title()
{
    return title_slot();
}

const juce::String &canvasclue_text()
{
    return text_slot();
}

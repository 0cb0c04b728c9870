/*
 * Keeps the last hint's title and text in two strings and passes each hint on to the clue window
 * through a table of functions given at start-up. The writers that look up an entry or a digest,
 * and the clear, all end in canvasclue_write, so the strings change in that one place.
 */
#include "ui/dataview/canvas_clue.h"
#include "kernel/seams/seam_table.h"

#include <atomic>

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

t_seam_table<t_canvasclue_services> s_services;
} // namespace

void canvasclue_set_services(const t_canvasclue_services *services)
{
    s_services.set(services);
}

void canvasclue_write(const juce::String &title, const juce::String &text, long isusertext)
{
    // Stored before the table is asked, so the getters return the hint with or without a window.
    title_slot() = title;
    text_slot() = text;
    if (const t_canvasclue_services *s = s_services.get(); s && s->writetext)
        s->writetext(isusertext, title.toRawUTF8(), text.toRawUTF8());
}

void canvasclue_writemessage(const char *classname, const char *itemname)
{
    const t_canvasclue_services *s = s_services.get();
    const char *headline = nullptr, *text = nullptr;
    // A failed lookup leaves the previous hint standing.
    if (!s || !s->getmessage || s->getmessage(classname, itemname, &headline, &text) != 0)
        return;
    canvasclue_write(juce::String::fromUTF8(headline ? headline : ""),
                     juce::String::fromUTF8(text ? text : ""));
}

void canvasclue_writedigest(void *object, const char *classname)
{
    const t_canvasclue_services *s = s_services.get();
    const char *digest = nullptr;
    if (!s || !s->getdigest || !classname || s->getdigest(object, classname, &digest) != 0)
        return;
    canvasclue_write(juce::String::fromUTF8(classname), juce::String::fromUTF8(digest ? digest : ""));
}

void canvasclue_clear()
{
    // The -1 marks a clear, apart from 0 and 1.
    canvasclue_write({}, {}, -1);
}

const juce::String &canvasclue_title()
{
    return title_slot();
}

const juce::String &canvasclue_text()
{
    return text_slot();
}

// Where the canvas's aids and the data views' cells write what the pointer
// is over: the clue window, once the documentation layer gives its
// functions at start-up. The last
// hint written is kept here as well, a title and a text, and clearing
// empties both; without the clue window that is all that happens.
#pragma once

#include <juce_core/juce_core.h>

struct t_canvasclue_services {
    void (*writetext)(long isusertext, const char *headline, const char *text);
    void (*writemessage)(const char *classname, const char *itemname);
    long (*getmessage)(const char *classname, const char *itemname, const char **headline, const char **text);
    // The one-line digest of an object's class (the object may be null);
    // 0 with the text, else -1.
    long (*getdigest)(void *object, const char *classname, const char **digest);
};
void canvasclue_set_services(const t_canvasclue_services *services);

// A system clue (isusertext 0) or the user's own text (1).
void canvasclue_write(const juce::String &title, const juce::String &text, long isusertext = 0);
// The clue file's entry of that class and item; nothing when it has none.
void canvasclue_writemessage(const char *classname, const char *itemname);
// The digest of an object's class under its class name; nothing when the
// class has none.
void canvasclue_writedigest(void *object, const char *classname);
void canvasclue_clear();
const juce::String &canvasclue_title();
const juce::String &canvasclue_text();

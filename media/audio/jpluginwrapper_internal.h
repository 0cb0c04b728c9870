// What the plug-in wrapper's host side and its preset side share.
#pragma once

#include "kiv.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

struct _hashtab;

namespace kiv
{

// A format's preset files: extensions without the dot and file types.
struct t_presetformatinfo {
    char hasbanks;
    t_symbol *bankext;
    t_symbol *presetext;
    t_fourcc banktype;
    t_fourcc presettype;
};

class WrapperInterface;

struct t_jpluginwrapper {
    t_object ob;
    t_symbol *formatname;
    t_object *owner;
    juce::AudioPluginFormat *format;
    std::atomic<juce::AudioPluginInstance *> instance;
    WrapperInterface *listener;
    t_symbol *title;
    void *editorwindow; // the window showing the editor, or null
    void *editor;       // the editor component it shows
    char dirty;
    char acceptsmidi;
    char producesmidi;
    char listwindow;
    char haseditor;
    char issynth;
    int32_t parametercount;
    int32_t programcount;
    t_atom_long uniqueid;
    int32_t latency;
    struct _hashtab *idtab;
    t_presetformatinfo *presetformats;
    std::atomic<char> busy;
    char savesuserpresets;
    char prepared;
};

// The preset-format entry of a format name symbol (exact spelling), or null.
t_presetformatinfo *presetformat_lookup(t_symbol *format);
// Makes the entries of the formats the manager holds.
void presetformats_init(juce::AudioPluginFormatManager &formats);
// Adds the preset methods to the wrapper's class.
void presets_addmethods(t_kivclass *c);

} // namespace kiv

// The dictionary viewer box "dict.view" (alias "dictionaryview"): a named
// dictionary shown as a tree that follows its changes, and "dvwindow", the
// small tool that opens a window holding one for a dictionary of its own.
#pragma once

#include "kiv.h"
#include "kiv_jbox.h"
#include "kiv_jgraphics.h"

#include <mutex>
#include <unordered_map>

class DictionaryViewComponent;

struct t_dictview {
    t_jbox b;
    // Patcher view -> its component; the views own them.
    std::unordered_map<t_object *, DictionaryViewComponent *> *components;
    t_dictionary *dictionary;
    t_symbol *name;
    t_jrgba bgcolor;
    t_jrgba stripecolor;
    t_jrgba textcolor;
    t_qelem *refresh;
    std::mutex *lock;
};

// Registers "dict.view" and "dvwindow" in "box".
void dictionaryview_initclass(void);

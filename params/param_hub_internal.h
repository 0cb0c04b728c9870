// What the hub's files share: its record and its two gathered views.
#pragma once

#include "params/param_hub.h"

#include <vector>

namespace params
{

// One gathered view of the parameters.
struct t_hub_data {
    std::vector<t_param_object *> list;
    std::vector<t_param_object *> indexed;
    t_atom_long count = -1; // indexed parameters; -1 while not gathered
    bool attached = false;
};

struct t_hub_state {
    t_hub_data a, b;
    t_hub_data *current = nullptr;
    // The texts handed out by the enumeration queries, replaced on each call.
    std::vector<const char *> enumnames, enumicons;
    float samplerate = 0;
    double mspersample = 0;
};

struct t_param_hub {
    t_object ob;
    t_object *owner;
    t_object *window;
    t_hub_state *st;
    t_object *pluginterface;
    t_object *device;
    t_param_object *selected;
    char owner_freed;
    char created_outside_load;
    char visible_changed;
    t_qelem *valuechanged;
    uint32_t devicestate;
};

// The record the hub hands with param_modify.
struct t_param_modify {
    t_param_object *param;
    t_symbol *attr;
    void *data;
};

// Indexed: a working Float, Int or Enum parameter with visibility 0.
bool indexable(const t_param_object *p);
// Gathers and swaps when the hub has no gathered view.
void ensure_gathered(t_param_hub *x);
// Registers the query, focus and device-state messages.
void hub_queries_init(t_kivclass *c);

} // namespace params

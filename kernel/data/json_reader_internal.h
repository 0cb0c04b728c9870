// Internals of the JSON reader that the tests reach: the limits that keep a
// hostile document from exhausting the stack or memory can be lowered, so
// that the refusal paths are shown without building huge texts.
#pragma once

#include "kiv_json.h"

struct jsonreader_limits {
    t_atom_long maxdepth; // containers open at once
    t_atom_long maxtoken; // bytes of one string or number
};

// Sets the limits of every reader and returns the previous ones. Not for use
// while another thread parses.
jsonreader_limits jsonreader_setlimits(jsonreader_limits limits);

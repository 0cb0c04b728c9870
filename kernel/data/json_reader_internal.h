// Internals of the JSON reader: its class set-up, which the dictionary's
// runs so that readers can be made by class name from the start, and the
// limits that keep a hostile document from exhausting the stack or memory,
// which tests lower to show the refusals without building huge texts.
#pragma once

#include "kiv_json.h"

// Sets up the classes "jsonreader" and "jsonwriter" once (also done by the
// first jsonreader_new or jsonwriter_new).
void jsonreader_initclass();
void jsonwriter_initclass();

struct jsonreader_limits {
    t_atom_long maxdepth; // containers open at once
    t_atom_long maxtoken; // bytes of one string or number
};

// Sets the limits of every reader and returns the previous ones. Not for use
// while another thread parses.
jsonreader_limits jsonreader_setlimits(jsonreader_limits limits);

// As jsonreader_parse_len, by the byte-wise machine alone, which reads every
// text that the direct loop hands back; tests and the fuzzer check that the
// two read alike.
t_kiv_err jsonreader_parse_machine(t_jsonreader *x, const char *text, t_atom_long length, t_atom *result);
// Whether x read its last text by the direct loop.
bool jsonreader_readdirectly(const t_jsonreader *x);

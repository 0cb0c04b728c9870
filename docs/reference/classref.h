// A reference made from a class itself, for a class that ships no page: its
// inlets and outlets (with what a box of it says of them), the messages it
// takes and its attributes. Main thread.
#pragma once

#include "kiv.h"

#include <string>

// The reference text of the class named `classname` in "box"; with `box`
// (a box of that class, or null) its inlets and outlets are listed too.
// Empty when no such class is registered.
std::string classref_text(t_symbol *classname, t_object *box);

// The reference shown in a text window of its own titled "<name>
// Reference"; 0 when it opened, -1 for a class that is not registered.
t_kiv_err classref_show(t_symbol *classname, t_object *box);

// Where the class documentation comes from: the reference pages that ship
// in the program's resources (refpage_files.h) unless another source is
// given here (the suites give their own to see the consumers' documented
// paths, or none to see the undocumented ones).
#pragma once

#include "kiv.h"

struct _dictionary;

// Answers the documentation dictionary of a class name in a namespace, or
// null; the source keeps what it answers.
typedef struct _dictionary *(*t_refpage_classinfo_source)(t_symbol *name_space, t_symbol *classname);

// Replaces the source (null: none); the cache is emptied.
void refpage_set_classinfo_source(t_refpage_classinfo_source source);

// Where the class documentation would come from. No documentation ships
// with this system, so no source is given and every class lookup answers
// nothing; a source given here answers them instead (the suites give one to
// see the consumers' documented paths, in the started program as well).
#pragma once

#include "kiv.h"

struct _dictionary;

// Answers the documentation dictionary of a class name in a namespace, or
// null; the source keeps what it answers.
typedef struct _dictionary *(*t_refpage_classinfo_source)(t_symbol *name_space, t_symbol *classname);

// Replaces the source (null: none); the cache is emptied.
void refpage_set_classinfo_source(t_refpage_classinfo_source source);

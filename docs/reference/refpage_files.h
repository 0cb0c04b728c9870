// The reference pages that ship with the program: "<page>.kivref.xml" for
// each built-in class in the resources' "docs/refpages" folder, and the
// class's help patcher "<page>.kivhelp" beside it.
#pragma once

#include "kiv.h"

#include <string>

struct _dictionary;

// The documentation source of the shipped pages: the dictionary read from
// the class's page (kept for the run), or null when the class has none or
// its page cannot be read (said once in the console).
struct _dictionary *refpage_files_classinfo(t_symbol *name_space, t_symbol *classname);

// The dictionary of a page's text; null when it is no reference page.
struct _dictionary *refpage_files_parse(const std::string &xml);

// Opens the class's help patcher once; 0 when one ships and opened.
t_kiv_err refpage_files_openhelp(t_symbol *classname);

// Forgets what was read (the cache is emptied).
void refpage_files_forget(void);

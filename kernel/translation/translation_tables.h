// Translation table files: comma-separated lines and quoted string pairs,
// read into a translation map.
#pragma once

#include "kiv.h"

#include <string>

// The parse cursor of one table text.
struct _tfcontext {
    int64_t position; // an index into the text
    t_hashtab *table; // the table being filled
    int64_t length;   // the text's length
};

// Reads the named table file of the folder into the installed map (made
// empty first when none is installed). A file that cannot be opened or is
// not text adds nothing.
void translation_appendfile(const char *name, int16_t path);
// Whole texts into a table. Entries that cannot be trusted (unfinished
// quoting, a text over 4,000 characters, bytes that are not UTF-8, a
// translation whose conversions differ from its source's) are refused one
// by one, each with an error naming the table and the line; every other
// entry is kept. `name` names the table in those errors.
void translation_processcsvfile(const char *text, t_hashtab *table, const char *name = "translation table");
void translation_processfile(const char *text, t_hashtab *table, const char *name = "translation table");

namespace translation
{
// The conversions a format consumes, one after another ("%%" consumes
// none); two texts fit each other when these are equal.
std::string conversions(const char *text);
} // namespace translation

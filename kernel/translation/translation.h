// Installed translations: folders named by a language code inside the
// "translations" folder, one of which the user chose for this start.
#pragma once

#include "kiv.h"

#include <vector>

// One folder that a translation put on the search path.
struct _transubstantiation {
    int16_t folder; // the translation's folder
    t_symbol *name; // that folder's name
    char removed;   // since taken off the search path
};

// One installed translation. Made once, never freed.
struct _translation {
    t_symbol *name;
    int16_t folder;
    std::vector<_transubstantiation> *substitutions; // null until the first
    int64_t version;
    int16_t docadded;     // the documentation folder added for it
    int16_t docdisplaced; // the application's that it displaced
};

// Registers the subfolder `name` of the translations folder; version -1
// reads it from its "versioninfo.json", any other is stored there. Null
// when there is no such folder (or the name could leave the folder).
_translation *translation_add(const char *name, int64_t version);
// Names match by their language code (the two characters after the first
// "(", else the first two).
bool translation_matchsym(t_symbol *a, t_symbol *b);
bool translation_matchname(const _translation *record, t_symbol *name);
// Reads the record's tables into the map.
void translation_read(_translation *record);
// The preferences client: kind 1 (restored) makes the setter live.
void translation_prefsloaded(long kind, short path);
// Appends " " and the display entry of the record's name to the text.
void translation_appendname(const _translation *record, char *text, size_t size);
// The display entry of a code: "\"Name (code)\"" when the system names it,
// else the code; a leading space when `separate` is set.
void translation_entryforlanguage(const char *code, char *buffer, size_t size, bool separate);

long preferences_attr_gettranslation(void *owner, void *attr, long *count, t_atom **atoms);
long preferences_attr_settranslation(void *owner, void *attr, long count, t_atom *atoms);

namespace translation
{
// The loaded translation (null: English) and the installed list.
_translation *loaded(void);
void set_loaded(_translation *t);
const std::vector<_translation *> &all(void);
// Whether a file of a translation folder is one of its tables.
bool is_table(const char *name, t_fourcc type);
// Forgets every translation and the state of the last start, and looks
// for translations in `folder` from now on (0: the usual places). Tests.
void reset(int16_t folder = 0);
} // namespace translation

// Folder substitution (translation_paths.cpp).
void translation_switchpaths(_translation *t);
namespace translation
{
void reset_paths(void);
}

// What the loader, the name tables and the file kinds ask of the file-type
// registry and of file locating, in one place.
#pragma once

#include "kiv_path.h"

// The loader's type groups, as flags of typelist_make.
enum {
    LDR_TYPES_PATCHERS = 0x1,
    LDR_TYPES_EXTERNALS = 0x2,
    LDR_TYPES_COLLECTIVES = 0x4,
    LDR_TYPES_DEVICES = 0x8,
    LDR_TYPES_SNIPPETS = 0x40
};

// The types of the groups in `flags` (at most 16) and their number.
short ldr_typelist(long flags, t_fourcc *types);

// The four-character type of a file in a folder (0 when unknown).
t_fourcc ldr_filetype(const char *name, int16_t path);

// The type that the registry gives a suffix such as ".kivpat" (0: none).
t_fourcc ldr_suffixtype(const char *suffix);

// The lower-cased suffix of name when it belongs to the type, else the
// empty text (suffix holds 64 bytes).
void ldr_typesuffix(const char *name, char *suffix, t_fourcc type);

// The first suffix registered for the type, else the empty text.
void ldr_typefirstsuffix(t_fourcc type, char *suffix);

// The first search-path folder of that name: 0 with its id.
short ldr_nameinpath(const char *name, int16_t *id);

// Cuts from name the suffix that belongs to one of the types (a help-file
// suffix is kept).
void ldr_stripsuffix(char *name, const t_fourcc *types, short count);

// Finds the file by name along the search order among the types of the
// groups; 0 with its folder and type, else nonzero. name receives the name
// found (a suffix may have been added).
short ldr_locate(char *name, int16_t *path, t_fourcc *type, long groups);

// A class name is a bare file name: no folder separators, no volume, no
// home folder, not "." or "..", so that a name typed in a box never reaches
// a file outside the search path.
bool ldr_isbarename(const char *name);

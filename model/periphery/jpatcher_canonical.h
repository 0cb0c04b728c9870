// The canonical order of a patcher document held as a dictionary: keys of
// every box and cord in byte order, cords ordered by their end points,
// subpatchers the same way, so that two saves of one patcher read alike.
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;
struct _dictionary_entry;

// Whether a sorts at or before b, byte by byte as signed 8-bit values.
KIV_API long jpatcher_string_cmpfn(const char *a, const char *b);
KIV_API long jpatcher_dictionary_cmpfn_id(struct _dictionary *a, struct _dictionary *b);
KIV_API long jpatcher_dictionary_cmpfn_line(struct _dictionary *a, struct _dictionary *b);
KIV_API t_atom_long jpatcher_sortdictionary_bykeys_cmpfn(void *a, void *b);
// which: "boxes" or "lines"; any other symbol: -1 and nothing changed.
KIV_API t_kiv_err jpatcher_sortnameddictionary(struct _dictionary *doc, t_symbol *which);
KIV_API t_kiv_err jpatcher_sortdictionary(struct _dictionary *doc);

KIV_EXTERN_C_END

// The file steps that the JSON functions and the YAML component share.
#pragma once

#include "kiv_path.h"
#include "kiv_types.h"

// The whole file as zero-terminated UTF-8 text in a new handle that the
// caller frees. The file layer's code on failure (nothing to free then).
t_kiv_err dictionary_file_readtext(const char *name, short path, t_handle *out);
// Creates the file with that type and writes the text with line feeds. On a
// create failure posts "error %d writing %s" and returns the code; otherwise
// the result of writing and closing (the old file stays whole on failure).
t_kiv_err dictionary_file_writetext(t_handle text, const char *name, short path, t_fourcc type);

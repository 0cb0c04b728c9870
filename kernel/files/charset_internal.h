// The conversion engine behind the character-set layer, shared by the
// converter class and the text-file reader.
#pragma once

#include "kiv_charset.h"

#include <iconv.h>

// The converter library's name of an encoding symbol; null for "binary"
// and for names that are not encodings of the system.
const char *charset_libraryname(t_symbol *encoding);

// An open converter from one named encoding to another; (iconv_t)-1 when
// the names are not both encodings (posting the system's error) or the pair
// cannot be opened.
iconv_t charset_open(t_symbol *src, t_symbol *dst);

// Converts with an open converter; results as charset_converter_convert.
t_kiv_err charset_run(iconv_t cd, const char *in, long inbytes, char **out, long *outbytes);

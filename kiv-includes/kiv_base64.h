/* Base64 text without line breaks, as the drawing layer carries images in
   text: the standard alphabet (A-Z a-z 0-9 + /) with "=" padding. */
#ifndef KIV_BASE64_H
#define KIV_BASE64_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

/* *text = a new zero-terminated block (sysmem_newptr; the caller frees it)
   of the size bytes at data encoded; *textsize = the encoded length + 1.
   linebreaks must be 0 (text on one line). 0; -2 for a null argument, a
   negative size or linebreaks; -4 when the block cannot be made. */
KIV_API t_kiv_err b64_doencode(const char *data, int32_t size, char **text, int32_t *textsize,
                               int32_t linebreaks);
/* *data = a new block (cleared, at least length bytes; the caller frees
   it) holding the decoded bytes, *datasize their count. The text ends at
   length bytes or at a zero byte before. 0; -1 for text that is not base64
   (a character outside the alphabet, a length that is not a multiple of
   four, padding anywhere but at the end): *data is then null and *datasize
   -1; -2 for a null argument; -4 when the block cannot be made. */
KIV_API t_kiv_err b64_dounencode(const char *text, int32_t length, char **data, int32_t *datasize,
                                 int32_t linebreaks);
/* b64_doencode(data, size, text, textsize, 0). */
KIV_API t_kiv_err b64_encode_nonl(const char *data, int32_t size, char **text, int32_t *textsize);
/* b64_dounencode(text, length, data, datasize, 0). */
KIV_API t_kiv_err b64_unencode_nonl(const char *text, int32_t length, char **data, int32_t *datasize);

KIV_EXTERN_C_END

#endif

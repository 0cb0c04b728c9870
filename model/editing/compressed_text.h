// Compressed patcher text: JSON deflated (zlib, level 9) and written in the
// block base-64 form (decimal length, ".", six bits a character, least
// significant first, alphabet ".A-Za-z0-9+"), either framed by HTML and
// marker lines for pasting into mails and forums (the full form) or alone
// (the headless form). Pure functions; any thread.
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

// The most a compressed text may inflate to; more is refused.
#define COMPRESSION_MAX_INFLATED (256L * 1024 * 1024)

// Encodes length bytes into out (resized, zero-terminated). 0.
KIV_API t_kiv_err compression_compressjson(const char *text, long length, t_handle out);
KIV_API t_kiv_err compression_compressjson_headless(const char *text, long length, t_handle out);
// 1 when the begin marker appears before the first NUL.
KIV_API long compression_istextcompressedjson(const char *text, long length);
// Decodes the first full form in the text into out (resized,
// zero-terminated). -1 without a begin marker (out untouched) or without
// memory; -1 with an error posted and out emptied when the payload is
// damaged (truncated, a bad checksum, not a zlib stream) or would inflate to
// more than COMPRESSION_MAX_INFLATED bytes.
KIV_API t_kiv_err compression_decompressjson(const char *text, long length, t_handle out);
// The same for a headless form: the whole text is the payload.
KIV_API t_kiv_err compression_decompressjson_headless(const char *text, long length, t_handle out);

// The block base-64 form of n bytes, and back: the bytes of a text in that
// form (an empty block for a text without ".").
KIV_API void compression_blockencode(const unsigned char *data, long n, char **out, long *outlen);
KIV_API void compression_blockdecode(const char *text, long length, unsigned char **out, long *outlen);

// Fills the dictionary's compression seam; the model's start-up runs it.
KIV_API void compression_init(void);

KIV_EXTERN_C_END

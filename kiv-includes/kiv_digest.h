/* Digests and signed dictionary text: the MD5 digest of bytes as text, the
   RSA step on a byte string, and a dictionary written as compressed text
   that carries a signature of its JSON form and is read back only when the
   signature matches. Keys are always parameters, never part of the data:
   the key text is two hexadecimal numbers, "exponent,modulus". */
#ifndef KIV_DIGEST_H
#define KIV_DIGEST_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;

/* *text = a new block of 33 bytes (sysmem_newptr; the caller frees it): the
   32 lowercase hexadecimal digits of the MD5 digest of size bytes at data.
   0; -1 when data or text is null or size is 0. */
KIV_API t_kiv_err md5_hash(const char *data, long size, char **text);
/* Reads size bytes at data as an unsigned little-endian number, raises it
   through the key (part by part when it exceeds the modulus) and writes the
   result's little-endian bytes, as few as its highest bit needs, into *out:
   a new cleared block of *outsize + 1 bytes (the caller frees it). 0; -1 for
   a null argument, an invalid key, a value of 0 or no memory (then *out is
   null and *outsize 0). */
KIV_API t_kiv_err rsakey_apply(const char *keytext, const char *data, long size, char **out, long *outsize);
/* Writes the dictionary as signed text into the relocatable handle, signed
   with the private key text. 0; -1 or the compressor's failure. */
KIV_API t_kiv_err jcrypto_dictionarytosignedtext(const char *keytext, struct _dictionary *dictionary,
                                                 t_handle handle);
/* Reads signed text with the public key text: *dictionary = the dictionary
   (the caller frees it) when the signature matches; when it does not, 0
   and *dictionary null. A nonzero code when the text cannot be read (not
   compressed text, no room for the signature it announces, bad JSON). */
KIV_API t_kiv_err jcrypto_signedtexttodictionary(const char *keytext, const char *text, long length,
                                                 struct _dictionary **dictionary);

KIV_EXTERN_C_END

#endif

// Base64 on OpenSSL's codec. The text is checked whole before it is
// decoded, so that a bad character or misplaced padding is refused instead of
// decoding into bytes that were never encoded.
#include "kiv_base64.h"
#include "kiv_memory.h"

#include <openssl/evp.h>

#include <cstring>

namespace
{

bool in_alphabet(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// The number of padding characters of well-formed text, else -1.
long padding_of(const char *text, size_t n)
{
    if (n % 4 != 0)
        return -1;
    size_t pad = 0;
    while (pad < 2 && pad < n && text[n - 1 - pad] == '=')
        pad++;
    for (size_t i = 0; i < n - pad; i++)
        if (!in_alphabet(static_cast<unsigned char>(text[i])))
            return -1;
    return long(pad);
}

} // namespace

extern "C" {

t_kiv_err b64_doencode(const char *data, int32_t size, char **text, int32_t *textsize, int32_t linebreaks)
{
    if (text)
        *text = nullptr;
    if (textsize)
        *textsize = 0;
    if ((!data && size > 0) || size < 0 || !text || !textsize || linebreaks != 0)
        return KIV_ERR_INVALID_PTR;
    const int64_t encoded = (int64_t(size) + 2) / 3 * 4;
    if (encoded + 1 > INT32_MAX)
        return KIV_ERR_INVALID_PTR;
    auto *out = static_cast<char *>(sysmem_newptrclear(long(encoded + 1)));
    if (!out)
        return KIV_ERR_OUT_OF_MEM;
    if (size > 0)
        EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out), reinterpret_cast<const unsigned char *>(data),
                        size);
    *text = out;
    *textsize = int32_t(encoded + 1);
    return KIV_ERR_NONE;
}

t_kiv_err b64_dounencode(const char *text, int32_t length, char **data, int32_t *datasize, int32_t linebreaks)
{
    if (data)
        *data = nullptr;
    if (datasize)
        *datasize = 0;
    if ((!text && length > 0) || length < 0 || !data || !datasize || linebreaks != 0)
        return KIV_ERR_INVALID_PTR;
    const size_t n = text ? strnlen(text, size_t(length)) : 0;
    auto *out = static_cast<char *>(sysmem_newptrclear(long(length > 0 ? length : 1)));
    if (!out)
        return KIV_ERR_OUT_OF_MEM;
    long pad = padding_of(text, n);
    int decoded = 0;
    if (pad >= 0 && n > 0)
        decoded = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(out),
                                  reinterpret_cast<const unsigned char *>(text), int(n));
    if (pad < 0 || decoded < 0) {
        sysmem_freeptr(out);
        *datasize = -1;
        return KIV_ERR_GENERIC;
    }
    // The codec counts the bytes that padding stands in for as decoded.
    *data = out;
    *datasize = int32_t(decoded - pad);
    return KIV_ERR_NONE;
}

t_kiv_err b64_encode_nonl(const char *data, int32_t size, char **text, int32_t *textsize)
{
    return b64_doencode(data, size, text, textsize, 0);
}

t_kiv_err b64_unencode_nonl(const char *text, int32_t length, char **data, int32_t *datasize)
{
    return b64_dounencode(text, length, data, datasize, 0);
}

} // extern "C"

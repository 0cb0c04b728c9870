// The MD5 digest as text and the RSA step on byte strings, on OpenSSL's
// libcrypto. The RSA step keeps the arithmetic of the key type it stands in
// for: a value larger than the modulus is taken apart in base modulus, least
// significant part first, and each part raised separately, so that texts
// signed before read back the same.
#include "kiv_digest.h"
#include "kiv_memory.h"

#include <openssl/bn.h>
#include <openssl/evp.h>

#include <cctype>
#include <cstring>
#include <memory>

namespace
{

struct BnFree {
    void operator()(BIGNUM *b) const { BN_free(b); }
};
struct CtxFree {
    void operator()(BN_CTX *c) const { BN_CTX_free(c); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

Bn bn()
{
    return Bn(BN_new());
}

// A hexadecimal number of the key text: leading white space is skipped and
// any character that is not a hexadecimal digit is passed over, as the key
// text has always been read. False for a negative number.
bool parse_hex(const char *from, const char *to, BIGNUM *out)
{
    while (from < to && std::isspace(static_cast<unsigned char>(*from)))
        from++;
    if (from < to && *from == '-')
        return false;
    BN_zero(out);
    for (; from < to && *from; from++) {
        int c = static_cast<unsigned char>(*from), digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            continue;
        if (!BN_lshift(out, out, 4) || !BN_add_word(out, static_cast<BN_ULONG>(digit)))
            return false;
    }
    return true;
}

// The key text "exponent,modulus"; false when either part is missing or 0.
bool parse_key(const char *keytext, BIGNUM *exponent, BIGNUM *modulus)
{
    const char *comma = std::strchr(keytext, ',');
    if (!comma)
        return false;
    const char *end = keytext + std::strlen(keytext);
    return parse_hex(keytext, comma, exponent) && parse_hex(comma + 1, end, modulus) &&
           !BN_is_zero(exponent) && !BN_is_zero(modulus);
}

} // namespace

extern "C" {

t_kiv_err md5_hash(const char *data, long size, char **text)
{
    if (text)
        *text = nullptr;
    if (!data || !text || size <= 0)
        return KIV_ERR_GENERIC;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (!EVP_Digest(data, size_t(size), digest, &n, EVP_md5(), nullptr) || n != 16)
        return KIV_ERR_GENERIC;
    auto *out = static_cast<char *>(sysmem_newptr(33));
    if (!out)
        return KIV_ERR_GENERIC;
    static const char hex[] = "0123456789abcdef";
    for (unsigned i = 0; i < 16; i++) {
        out[2 * i] = hex[digest[i] >> 4];
        out[2 * i + 1] = hex[digest[i] & 15];
    }
    out[32] = '\0';
    *text = out;
    return KIV_ERR_NONE;
}

t_kiv_err rsakey_apply(const char *keytext, const char *data, long size, char **out, long *outsize)
{
    if (out)
        *out = nullptr;
    if (outsize)
        *outsize = 0;
    if (!keytext || !data || !out || !outsize || size <= 0)
        return KIV_ERR_GENERIC;
    std::unique_ptr<BN_CTX, CtxFree> ctx(BN_CTX_new());
    Bn exponent = bn(), modulus = bn(), value = bn(), result = bn(), part = bn();
    if (!ctx || !exponent || !modulus || !value || !result || !part ||
        !parse_key(keytext, exponent.get(), modulus.get()))
        return KIV_ERR_GENERIC;
    if (!BN_lebin2bn(reinterpret_cast<const unsigned char *>(data), int(size), value.get()) ||
        BN_is_zero(value.get()))
        return KIV_ERR_GENERIC;
    BN_zero(result.get());
    while (!BN_is_zero(value.get())) {
        if (!BN_mul(result.get(), result.get(), modulus.get(), ctx.get()) ||
            !BN_div(value.get(), part.get(), value.get(), modulus.get(), ctx.get()) ||
            !BN_mod_exp(part.get(), part.get(), exponent.get(), modulus.get(), ctx.get()) ||
            !BN_add(result.get(), result.get(), part.get()))
            return KIV_ERR_GENERIC;
    }
    const int n = BN_num_bytes(result.get());
    auto *block = static_cast<char *>(sysmem_newptrclear(long(n) + 1));
    if (!block)
        return KIV_ERR_GENERIC;
    if (n > 0)
        BN_bn2lebinpad(result.get(), reinterpret_cast<unsigned char *>(block), n);
    *out = block;
    *outsize = n;
    return KIV_ERR_NONE;
}

} // extern "C"

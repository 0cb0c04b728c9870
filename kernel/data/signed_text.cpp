// Signed dictionary text: the block [signature length, 8 bytes little-endian]
// [signature] [JSON] in the patcher model's compressed text. The signature
// is the RSA step applied to the 32 hexadecimal digits of the JSON's MD5
// digest, so reading it back with the public key must give those digits.
#include "kernel/data/data_classes.h"
#include "kernel/data/dict_seams.h"
#include "kernel/data/signed_text_internal.h"

#include "kiv_atoms.h"
#include "kiv_class.h"
#include "kiv_dictionary.h"
#include "kiv_digest.h"
#include "kiv_json.h"
#include "kiv_memory.h"
#include "kiv_object.h"

#include <cstring>
#include <string>

namespace
{

constexpr long k_digest = 32;
constexpr long k_header = 8;

struct Block {
    char *p = nullptr;
    ~Block() { sysmem_freeptr(p); }
};

struct Handle {
    t_handle h = sysmem_newhandle(0);
    ~Handle() { sysmem_freehandle(h); }
};

bool json_of(t_dictionary *d, std::string &out)
{
    t_jsonwriter *w = jsonwriter_new();
    if (!w)
        return false;
    t_handle h = nullptr;
    bool ok = jsonwriter_writedictionary(w, d) == 0 && jsonwriter_getoutput(w, &h) == 0 && h && *h;
    if (ok)
        out.assign(*h, strnlen(*h, size_t(sysmem_handlesize(h))));
    object_free(w);
    return ok;
}

// The global receiver's messages pass their arguments on unchanged.
t_kiv_err receiver_tosignedtext(t_object *, const char *keytext, t_dictionary *dictionary, t_handle handle)
{
    return jcrypto_dictionarytosignedtext(keytext, dictionary, handle);
}

t_kiv_err receiver_todictionary(t_object *, const char *keytext, const char *text, long length,
                                t_dictionary **dictionary)
{
    return jcrypto_signedtexttodictionary(keytext, text, length, dictionary);
}

} // namespace

void jcrypto_receivermethods(t_kivclass *c)
{
    if (!c)
        return;
    class_addmethod(c, data_method(receiver_tosignedtext), "dictionarytosignedtext", A_CANT, 0);
    class_addmethod(c, data_method(receiver_todictionary), "signedtexttodictionary", A_CANT, 0);
}

extern "C" {

t_kiv_err jcrypto_dictionarytosignedtext(const char *keytext, t_dictionary *dictionary, t_handle handle)
{
    if (!keytext || !dictionary || !handle)
        return KIV_ERR_GENERIC;
    std::string json;
    if (!json_of(dictionary, json))
        return KIV_ERR_GENERIC;
    Block digest, signature;
    long n = 0;
    if (md5_hash(json.data(), long(json.size()), &digest.p) != 0 ||
        rsakey_apply(keytext, digest.p, k_digest, &signature.p, &n) != 0)
        return KIV_ERR_GENERIC;
    std::string block(size_t(k_header), '\0');
    for (int i = 0; i < k_header; i++)
        block[size_t(i)] = char((uint64_t(n) >> (8 * i)) & 0xFF);
    block.append(signature.p, size_t(n));
    block += json;
    return dictseam_compressjson(block.data(), long(block.size()), handle);
}

t_kiv_err jcrypto_signedtexttodictionary(const char *keytext, const char *text, long length,
                                         t_dictionary **dictionary)
{
    if (dictionary)
        *dictionary = nullptr;
    if (!keytext || !text || !dictionary)
        return KIV_ERR_GENERIC;
    Handle h;
    if (!h.h)
        return KIV_ERR_OUT_OF_MEM;
    if (long rc = dictseam_decompressjson(text, length, h.h))
        return rc;
    // The announced signature must lie inside what was decompressed.
    const char *block = *h.h;
    const long total = block ? sysmem_handlesize(h.h) : 0;
    if (total < k_header)
        return KIV_ERR_GENERIC;
    uint64_t n = 0;
    for (int i = 0; i < k_header; i++)
        n |= uint64_t(static_cast<unsigned char>(block[i])) << (8 * i);
    if (n == 0 || n > uint64_t(total - k_header))
        return KIV_ERR_GENERIC;
    Block expected, digest;
    long expectedsize = 0;
    if (t_kiv_err rc = rsakey_apply(keytext, block + k_header, long(n), &expected.p, &expectedsize))
        return rc;
    const char *json = block + k_header + n;
    const long jsonlength = long(strnlen(json, size_t(total - k_header - long(n))));
    if (t_kiv_err rc = md5_hash(json, jsonlength, &digest.p))
        return rc;
    // The whole digest must match: a signature that reads back as only its
    // first digits would be far easier to forge.
    if (expectedsize != k_digest || std::memcmp(expected.p, digest.p, size_t(k_digest)) != 0)
        return KIV_ERR_NONE;
    t_jsonreader *reader = jsonreader_new();
    if (!reader)
        return KIV_ERR_OUT_OF_MEM;
    t_atom value;
    value.type = A_NOTHING;
    t_kiv_err rc = jsonreader_parse_len(reader, json, jsonlength, &value);
    object_free(reader);
    if (rc != 0)
        return rc;
    if (value.type == A_OBJ && atomisdictionary(&value))
        *dictionary = reinterpret_cast<t_dictionary *>(value.value.w_obj);
    else if (value.type == A_OBJ)
        object_free(value.value.w_obj);
    return KIV_ERR_NONE;
}

} // extern "C"

// Digests and signed dictionary text: the published MD5 vectors, the RSA
// step on byte strings, and signed text that reads back only with the
// matching key and an untouched JSON.
#include "kernel/data/dict_object_test_support.h"
#include "kernel/data/dict_seams.h"
#include "kiv.h"
#include "kiv_digest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

// A 512-bit key pair made for these tests.
const char *const k_public =
    "10001,c4ecda87ba20eb920cb5529497f3cf9420f60f8c43b5933ee74a9ff4a2d9169f0a26c4cf0204306d15ec0"
    "fcfca26007d4a7b650ca6c3b2d7929c01b64828f3d7";
// Both keys are written as hex text: the exponent, a comma, then the modulus. The part after the
// comma is the same in both, which is what lets one key undo the other.
const char *const k_private =
    "aa42bae2b4ebf7a12bf9adefa9bd7450f77aa790b78e0b444cc7b9aad30ded3e8a3809269ed073514b0cf68723bba42ffb97db60"
    "e4b7d1026"
    "12ed4ddc92ee429,"
    "c4ecda87ba20eb920cb5529497f3cf9420f60f8c43b5933ee74a9ff4a2d9169f0a26c4cf0204306d15ec0fcfca26007d4"
    "a7b650ca6c3b2d7929c01b64828f3d7";

// The digest arrives in a block that md5_hash allocates and this helper frees. If the call fails
// and text stays null, the result is an empty string, so the test reports a mismatch and goes on.
std::string md5(const std::string &bytes)
{
    char *text = nullptr;
    EXPECT_EQ(md5_hash(bytes.data(), long(bytes.size()), &text), 0);
    std::string s = text ? text : "";
    sysmem_freeptr(text);
    return s;
}

// The output may hold zero bytes, so the string is built from the length n and not up to the first
// zero. A null output becomes an empty string, and a caller who needs to tell a refusal from an
// empty result passes a pointer for the return code.
std::string rsa(const char *key, const std::string &bytes, long *result = nullptr)
{
    char *out = nullptr;
    long n = -1;
    long rc = rsakey_apply(key, bytes.data(), long(bytes.size()), &out, &n);
    if (result)
        *result = rc;
    std::string s = out ? std::string(out, size_t(n)) : "";
    if (out) {
        // The block has one more byte than n counts, a closing zero.
        EXPECT_EQ(out[n], '\0');
    }
    sysmem_freeptr(out);
    return s;
}

TEST(Digest, Md5OfThePublishedVectors)
{
    // MD5 works on 64-byte blocks and adds at least 9 bytes of padding, so up to 55 bytes fit in
    // one block. The last two texts, of 62 and 80 characters, need a second one.
    struct {
        std::string text, digest;
    } cases[] = {
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(md5(c.text), c.digest) << c.text;

    // The pointer starts as a non-null dummy, so the null found afterwards must have been written
    // by the failing call. An input of length 0 counts as a failure too.
    char *text = reinterpret_cast<char *>(1);
    EXPECT_EQ(md5_hash("", 0, &text), -1);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(md5_hash(nullptr, 3, &text), -1);
    EXPECT_EQ(md5_hash("abc", 3, nullptr), -1);
}

TEST(Digest, RsaStepOnByteStrings)
{
    // The textbook key n = 3233, e = 17, d = 2753: 65 becomes 2790 (0x0AE6)
    // and back.
    EXPECT_EQ(rsa("11,ca1", "\x41"), "\xE6\x0A");
    // The bytes run from low to high: 2790 is 0x0AE6 and is written as E6 0A. The exponents are
    // hex as well, 11 for 17 and ac1 for 2753.
    EXPECT_EQ(rsa("ac1,ca1", "\xE6\x0A"), "\x41");
    // A value beyond the modulus is taken in parts and comes back whole.
    const std::string long_value = "signed digits, longer than the modulus";
    // The text has 38 bytes while the modulus 3233 fits in 12 bits, so one step cannot carry it.
    EXPECT_EQ(rsa("ac1,ca1", rsa("11,ca1", long_value)), long_value);
    // With a real key pair the digest text goes through and back.
    const std::string digest = md5("some json");
    std::string signature = rsa(k_private, digest);
    EXPECT_NE(signature, digest);
    EXPECT_EQ(rsa(k_public, signature), digest);

    // The first four rows spoil the key; the last has a good key but a value of two zero bytes.
    // That value needs an explicit length, as a plain literal would end at its first zero.
    struct {
        const char *key;
        std::string value;
    } refused[] = {
        {"11ca1", "\x41"},   // no comma
        {"0,ca1", "\x41"},   // zero exponent
        {"11,", "\x41"},     // no modulus
        {"-11,ca1", "\x41"}, // negative exponent
        {"11,ca1", std::string("\0\0", 2)},
    };
    for (const auto &c : refused) {
        long rc = 0;
        EXPECT_EQ(rsa(c.key, c.value, &rc), "") << c.key;
        EXPECT_EQ(rc, -1) << c.key;
    }
}

// Stands in for the patcher model's compressed text: the bytes behind a
// marker, so that a test can reach the JSON inside.
const char k_marker[] = "compressed:";

// Writes the marker, the data and a closing zero into the handle. For 5 bytes of data that makes
// 11 + 5 + 1 = 17 bytes.
long fake_compress(const char *data, long size, t_handle h)
{
    long m = long(sizeof k_marker - 1);
    if (sysmem_resizehandle(h, m + size + 1) != 0)
        return -1;
    // The block is reached through *h only after the resize, which may have moved it.
    std::memcpy(*h, k_marker, size_t(m));
    std::memcpy(*h + m, data, size_t(size));
    (*h)[m + size] = '\0';
    return 0;
}

long fake_decompress(const char *text, long length, t_handle h)
{
    long m = long(sizeof k_marker - 1);
    // The length is tested first, so that the comparison does not read past the end of a text
    // shorter than the marker.
    if (length < m || std::memcmp(text, k_marker, size_t(m)) != 0)
        return -1;
    if (sysmem_resizehandle(h, length - m + 1) != 0)
        return -1;
    std::memcpy(*h, text + m, size_t(length - m));
    (*h)[length - m] = '\0';
    return 0;
}

const t_dictseam_compression s_fake = {nullptr, fake_compress, fake_decompress};

// Each test gets a new dictionary and an empty handle. Compression is not set here: a test that
// needs it installs s_fake itself, and TearDown takes it out again.
struct SignedText : testing::Test {
    t_dictionary *d = dictionary_new();
    t_handle text = sysmem_newhandle(0);
    void SetUp() override
    {
        dictionary_appendlong(d, gensym("version"), 3);
        // The quotes inside the string make the JSON carry escaped characters through signing and
        // reading.
        dictionary_appendstring(d, gensym("owner"), "studio \"B\"");
        dictionary_appendsym(d, gensym("state"), gensym("licensed"));
    }
    void TearDown() override
    {
        // Without this reset the fake would stay installed for later tests, and the one that
        // expects failure without compression would depend on the order of the run.
        dictseam_set_compression(nullptr);
        object_free(d);
        sysmem_freehandle(text);
    }
    // The handle's size counts the closing zero, which is left out here. Call this only after a
    // successful write: with a size of 0 the subtraction would wrap to a huge length.
    std::string signed_text() const { return std::string(*text, size_t(sysmem_handlesize(text) - 1)); }
    long read(const std::string &t, const char *key, t_dictionary **out) const
    {
        return jcrypto_signedtexttodictionary(key, t.data(), long(t.size()), out);
    }
};

TEST_F(SignedText, ReadsBackOnlyWithTheMatchingKeyAndUntouchedJson)
{
    dictseam_set_compression(&s_fake);
    ASSERT_EQ(jcrypto_dictionarytosignedtext(k_private, d, text), 0);
    const std::string t = signed_text();

    t_dictionary *back = nullptr;
    ASSERT_EQ(read(t, k_public, &back), 0);
    ASSERT_NE(back, nullptr);
    // The dictionary read back is a new object, so the two are compared by their JSON.
    EXPECT_EQ(dicttest::json_of(back), dicttest::json_of(d));
    object_free(back);

    // Another key, or one character of the JSON changed: no dictionary.
    const char *other =
        "10001,d4ecda87ba20eb920cb5529497f3cf9420f60f8c43b5933ee74a9ff4a2d9169f0a26c4cf0204306d15ec0fcfca"
        "26007d4a7b650ca6c3b2d7929c01b64828f3d7";
    back = reinterpret_cast<t_dictionary *>(1);
    // A signature that does not match still returns 0 and shows only as a null dictionary. A
    // caller therefore has to test the pointer as well as the return code.
    EXPECT_EQ(read(t, other, &back), 0);
    EXPECT_EQ(back, nullptr);
    std::string tampered = t;
    // The fake leaves the JSON readable, so the word can be found. Changing one letter keeps the
    // length and the JSON syntax, which leaves the signature as the thing that no longer fits.
    size_t at = tampered.find("licensed");
    ASSERT_NE(at, std::string::npos);
    tampered[at] = 'L';
    EXPECT_EQ(read(tampered, k_public, &back), 0);
    EXPECT_EQ(back, nullptr);
}

TEST_F(SignedText, MalformedTextIsRefusedWithoutADictionary)
{
    dictseam_set_compression(&s_fake);
    ASSERT_EQ(jcrypto_dictionarytosignedtext(k_private, d, text), 0);
    const std::string t = signed_text();
    // The 8 bytes after the marker hold the signature's length. The text abc supplies just 3 of
    // them; the bytes ff ff and six zeros read as 65535 on a little-endian machine, far more than
    // the text holds; eight zeros give length 0.
    const size_t m = sizeof k_marker - 1;
    struct {
        const char *what;
        std::string text;
    } cases[] = {
        {"not compressed text", "plain words"},
        {"shorter than the length field", std::string(k_marker) + "abc"},
        {"signature longer than the block",
         t.substr(0, m) + std::string("\xff\xff\0\0\0\0\0\0", 8) + t.substr(m + 8)},
        {"signature of length 0", t.substr(0, m) + std::string(8, '\0') + t.substr(m + 8)},
    };
    for (const auto &c : cases) {
        t_dictionary *back = reinterpret_cast<t_dictionary *>(1);
        // Unlike a signature that does not match, malformed text gives a nonzero return, and the
        // dummy pointer must still be set to null.
        EXPECT_NE(read(c.text, k_public, &back), 0) << c.what;
        EXPECT_EQ(back, nullptr) << c.what;
    }
    EXPECT_EQ(jcrypto_dictionarytosignedtext("no key", d, text), -1);
    EXPECT_EQ(jcrypto_dictionarytosignedtext(nullptr, d, text), -1);
}

TEST_F(SignedText, WithoutThePatcherModelNothingIsWritten)
{
    // With no compression installed the call fails before it has put anything in the handle, whose
    // size stays 0.
    EXPECT_EQ(jcrypto_dictionarytosignedtext(k_private, d, text), -1);
    EXPECT_EQ(sysmem_handlesize(text), 0);
    t_dictionary *back = nullptr;
    EXPECT_EQ(read("compressed:anything", k_public, &back), -1);
    EXPECT_EQ(back, nullptr);
}

} // namespace

namespace
{

// The messages take the same arguments in the same order as the direct functions. The answer comes
// back in a pointer-sized result, so it is cast to an integer before it is compared with 0.
TEST_F(SignedText, TheGlobalReceiverPassesItsArgumentsOn)
{
    dictseam_set_compression(&s_fake);
    t_object *kiv = kiv_globalreceiver();
    ASSERT_NE(kiv, nullptr);
    EXPECT_EQ(reinterpret_cast<t_atom_long>(object_method(kiv, gensym("dictionarytosignedtext"),
                                                          const_cast<char *>(k_private), d, text)),
              0);
    const std::string t = signed_text();
    t_dictionary *back = nullptr;
    EXPECT_EQ(reinterpret_cast<t_atom_long>(
                  object_method(kiv, gensym("signedtexttodictionary"), const_cast<char *>(k_public),
                                const_cast<char *>(t.data()), long(t.size()), &back)),
              0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(dicttest::json_of(back), dicttest::json_of(d));
    object_free(back);
}

} // namespace

// Base64 without line breaks: the published vectors, round trips of every
// byte value and length, and text that is not base64.
#include "kiv.h"
#include "kiv_base64.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Hands back the text, and through textsize the size the encoder reports, which counts the
// terminator as well. The encoder allocates the text, so it is freed here once copied.
std::string encode(const std::string &bytes, int32_t *textsize = nullptr)
{
    char *text = nullptr;
    int32_t n = 0;
    EXPECT_EQ(b64_encode_nonl(bytes.data(), int32_t(bytes.size()), &text, &n), 0);
    std::string s = text ? text : "";
    if (textsize)
        *textsize = n;
    sysmem_freeptr(text);
    return s;
}

// A negative length stands for the whole text. Whenever decoding fails, the helper also checks
// that no data was handed out and that the size is -1.
long decode(const std::string &text, std::string &bytes, int32_t length = -1)
{
    char *data = nullptr;
    int32_t n = 0;
    long rc = b64_unencode_nonl(text.data(), length < 0 ? int32_t(text.size()) : length, &data, &n);
    // The size is passed on because decoded bytes may contain zeros, which would end a plain C
    // string early.
    bytes = data ? std::string(data, size_t(n)) : "";
    if (rc != 0) {
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(n, -1);
    }
    sysmem_freeptr(data);
    return rc;
}

TEST(Base64, PublishedVectorsBothWays)
{
    const char *const cases[][2] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xfb\xff", "+/8="},
    };
    for (const auto &c : cases) {
        int32_t size = 0;
        EXPECT_EQ(encode(c[0], &size), c[1]);
        // The reported size is one more than the text: "foobar" gives 8 characters and a size of
        // 9, and empty input gives 1.
        EXPECT_EQ(size, int32_t(std::string(c[1]).size() + 1));
        std::string back;
        EXPECT_EQ(decode(c[1], back), 0) << c[1];
        EXPECT_EQ(back, c[0]);
    }
}

TEST(Base64, RoundTripsOfEveryByteAndLength)
{
    std::string all;
    for (int i = 0; i < 256; i++)
        all += char(i);
    for (size_t n : {size_t(1), size_t(2), size_t(3), size_t(100), size_t(255), size_t(256)}) {
        std::string bytes = all.substr(0, n);
        int32_t size = 0;
        std::string text = encode(bytes, &size);
        EXPECT_EQ(text.find('\n'), std::string::npos);
        // Each group of three bytes, even a started one, takes four characters: 1 byte gives (1 +
        // 2) / 3 * 4 = 4.
        EXPECT_EQ(text.size(), (n + 2) / 3 * 4);
        std::string back;
        ASSERT_EQ(decode(text, back), 0);
        EXPECT_EQ(back, bytes) << n;
    }
    // 100 bytes: 136 characters on one line.
    int32_t size = 0;
    EXPECT_EQ(encode(all.substr(0, 100), &size).size(), 136u);
    EXPECT_EQ(size, 137);
    // The text size with its terminator is accepted as the length.
    std::string text = encode("foobar"), back;
    EXPECT_EQ(decode(text, back, int32_t(text.size() + 1)), 0);
    EXPECT_EQ(back, "foobar");
}

TEST(Base64, TextThatIsNotBase64IsRefused)
{
    // These cover a foreign character, an incomplete group, misplaced or excess padding, white
    // space, and text that goes on after its padding.
    for (const char *bad :
         {"Zm9v!mFy", "Zm9", "Zm9vY", "Zg=a", "Z===", "====", "Zm 9v", "Zm9v\n", "Zg==Zg=="}) {
        std::string back;
        EXPECT_EQ(decode(bad, back), -1) << bad;
    }
    char *data = nullptr;
    int32_t n = 0;
    // Wrong arguments give -2, which keeps them apart from the -1 for text that cannot be decoded.
    EXPECT_EQ(b64_unencode_nonl(nullptr, 4, &data, &n), -2);
    EXPECT_EQ(b64_encode_nonl("abc", -1, &data, &n), -2);
    EXPECT_EQ(b64_doencode("abc", 3, &data, &n, 76), -2);
}

} // namespace

// Compressed patcher text. The decoder is tolerant of what mail and forums
// do to text (line ends, quoting, text around it) but not of damage: a
// payload that is truncated, fails its checksum or would inflate without
// bound is refused whole rather than handing out a part of a patch.
#include "model/editing/compressed_text.h"

#include "kernel/data/dict_seams.h"

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// A character's place in this string is its six-bit value, so '.' is 0, 'A' 1, 'a' 27, '0' 53 and
// '+' 63. value_of computes the inverse from the same ranges; the two must change together.
const char k_alphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
const char k_begin[] = "----------begin_kiv5_patcher----------";
const char k_end[] = "-----------end_kiv5_patcher-----------";
// Both markers share one length because find_begin, the step past the begin marker and the compare
// with the end marker all use it.
const long k_marker = 38;
static_assert(sizeof k_begin - 1 == k_marker && sizeof k_end - 1 == k_marker, "markers are 38 bytes");

// Inverse of k_alphabet by range arithmetic: 'b' gives 27 + 1 = 28. A character outside the
// alphabet reads as 0, the same as '.'.
int value_of(unsigned char c)
{
    if (c == '.')
        return 0;
    if (c >= 'A' && c <= 'Z')
        return 1 + (c - 'A');
    if (c >= 'a' && c <= 'z')
        return 27 + (c - 'a');
    if (c >= '0' && c <= '9')
        return 53 + (c - '0');
    if (c == '+')
        return 63;
    return 0;
}

// Decides what decode_payload keeps. Line ends, spaces, quote marks such as '>' and stray dashes
// drop out here, which lets a rewrapped or quoted text still decode.
bool is_payload(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '+';
}

// The payload of text: zlib level 9, then the block form.
std::string payload_of(const char *text, long length)
{
    // compressBound is the worst case, so one compress2 call has room enough. size goes in as the
    // capacity and comes back as the length written.
    uLongf size = compressBound(uLong(length > 0 ? length : 0));
    std::vector<unsigned char> z(size);
    const Bytef *src = reinterpret_cast<const Bytef *>(text ? text : "");
    if (compress2(z.data(), &size, src, uLong(length > 0 ? length : 0), 9) != Z_OK)
        size = 0;
    char *block = nullptr;
    long n = 0;
    compression_blockencode(z.data(), long(size), &block, &n);
    // When blockencode had no memory, block is null and n is 0, and the payload comes out empty.
    std::string out(block ? block : "", size_t(n));
    sysmem_freeptr(block);
    return out;
}

// Stores s with a terminator in a handle of at least reserve bytes. The handle may be longer than
// the text, so a reader goes by the terminator and not by the handle size.
t_kiv_err put(t_handle out, const std::string &s, long reserve)
{
    if (!out || sysmem_resizehandle(out, reserve > long(s.size()) + 1 ? reserve : long(s.size()) + 1) != 0)
        return -1;
    // *out is read after the resize, because resizing a handle may move its block.
    std::memcpy(*out, s.data(), s.size());
    (*out)[s.size()] = 0;
    return 0;
}

void empty(t_handle out)
{
    if (out && sysmem_resizehandle(out, 1) == 0)
        (*out)[0] = 0;
}

// Steps 2 to 5 of decoding: collect, decode the block, inflate.
t_kiv_err decode_payload(const char *text, long from, long length, bool stop_at_end, t_handle out)
{
    std::vector<char> kept;
    try {
        // The upper bound is reserved at once, so that the push_back calls below do not allocate
        // and running out of memory is caught here instead of escaping through the C entry points.
        kept.reserve(size_t(length - from > 0 ? length - from : 0) + 1);
    } catch (...) {
        return -1;
    }
    // The last place an end marker can still start: for length 200 it is 162, as 162 to 199 are 38
    // characters. A headless text is read to its last character. Either way a NUL ends the loop
    // earlier.
    const long last = stop_at_end ? length - k_marker : length - 1;
    for (long i = from; i <= last && i < length && text[i]; i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The test for '-' spares most characters the compare, and the length test keeps memcmp
        // inside the text.
        if (c == '-' && stop_at_end && i + k_marker <= length && std::memcmp(text + i, k_end, k_marker) == 0)
            break;
        if (is_payload(c))
            kept.push_back(char(c));
    }
    unsigned char *block = nullptr;
    long n = 0;
    compression_blockdecode(kept.data(), long(kept.size()), &block, &n);
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit(&zs) != Z_OK) {
        sysmem_freeptr(block);
        return -1;
    }
    zs.next_in = block;
    zs.avail_in = uInt(n);
    std::string result;
    int rc = Z_OK;
    unsigned char chunk[32768];
    // Runs while inflate makes progress. Z_STREAM_END means that the whole stream was read and its
    // checksum matched; any other code that ends the loop is a failure.
    while (rc == Z_OK) {
        zs.next_out = chunk;
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        const size_t got = sizeof chunk - zs.avail_out;
        // Tested before appending, so result stays within the limit: 8192 full chunks of 32768
        // bytes make exactly 256 MB, and one byte more is refused. Z_MEM_ERROR selects the message
        // below.
        if (result.size() + got > size_t(COMPRESSION_MAX_INFLATED)) {
            rc = Z_MEM_ERROR;
            break;
        }
        result.append(reinterpret_cast<char *>(chunk), got);
        if (rc == Z_BUF_ERROR && zs.avail_in == 0)
            break; // the stream ended before its end
    }
    inflateEnd(&zs);
    sysmem_freeptr(block);
    if (rc != Z_STREAM_END) {
        if (rc == Z_MEM_ERROR)
            error("compressed patcher text: it would unpack to more than %ld MB; nothing was read",
                  COMPRESSION_MAX_INFLATED / (1024 * 1024));
        else if (n == 0)
            error("compressed patcher text: it holds no data");
        else
            error("compressed patcher text: the data is damaged or incomplete; nothing was read");
        // Emptied so that the caller does not take the handle's earlier content for the decoded
        // text.
        empty(out);
        return -1;
    }
    return put(out, result, 0);
}

long find_begin(const char *text, long length)
{
    if (!text || length <= k_marker)
        return -1;
    // The marker lies within the text's characters and is followed by one
    // more: box ids put a dash in every box, so the search is the library's.
    const size_t chars = strnlen(text, size_t(length));
    // With length 39 room is 38, so the marker can match at 0 alone and one character remains
    // after it.
    const size_t room = chars < size_t(length - 1) ? chars : size_t(length - 1);
    const void *at = memmem(text, room, k_begin, size_t(k_marker));
    return at ? long(static_cast<const char *>(at) - text) : -1;
}

long decompress_headless_seam(const char *text, long length, t_handle out)
{
    return compression_decompressjson_headless(text, length, out);
}
long compress_seam(const char *data, long size, t_handle out)
{
    return compression_compressjson(data, size, out);
}
long decompress_seam(const char *text, long length, t_handle out)
{
    return compression_decompressjson(text, length, out);
}

} // namespace

extern "C" {

// Packs the bits of data, lowest bit of each byte first, six to a character. The single byte 0x41
// gives "1.AA": its low six bits are 1, its top two bits are 1 again. outlen leaves out the
// terminator; the caller frees *out with sysmem_freeptr.
void compression_blockencode(const unsigned char *data, long n, char **out, long *outlen)
{
    *out = nullptr;
    *outlen = 0;
    if (n < 0)
        n = 0;
    const std::string len = std::to_string(n);
    // Rounded up so that the last bits get a character: 1 byte takes 2, 3 bytes take 4.
    const long chars = (8 * n + 5) / 6;
    char *s = static_cast<char *>(sysmem_newptr(long(len.size()) + 1 + chars + 1));
    if (!s)
        return;
    std::memcpy(s, len.data(), len.size());
    long k = long(len.size());
    s[k++] = '.';
    for (long i = 0; i < chars; i++) {
        int v = 0;
        for (int j = 0; j < 6; j++) {
            const long bit = 6 * i + j;
            // Bits past the end of data stay 0 and pad the last character.
            if (bit < 8 * n && (data[bit / 8] >> (bit % 8) & 1))
                v |= 1 << j;
        }
        s[k++] = k_alphabet[v];
    }
    s[k] = 0;
    *out = s;
    *outlen = k;
}

void compression_blockdecode(const char *text, long length, unsigned char **out, long *outlen)
{
    *out = nullptr;
    *outlen = 0;
    long dot = -1;
    for (long i = 0; i < length; i++)
        if (text[i] == '.') {
            dot = i;
            break;
        }
    if (dot < 0)
        return;
    // The length is what the text says, but never more than its characters
    // can fill: a forged length must not make a huge block.
    long n = 0;
    for (long i = 0; i < dot; i++) {
        if (text[i] < '0' || text[i] > '9')
            continue;
        // The cap is tested before each multiplication, so a long row of digits cannot overflow n.
        if (n > (length * 6) / 8 + 1) {
            n = (length * 6) / 8 + 1;
            break;
        }
        n = n * 10 + (text[i] - '0');
    }
    // The second cap counts just the characters after the dot. "999999.AA" is cut to 7 by the loop
    // and to 2 here.
    const long room = ((length - dot - 1) * 6) / 8 + 1;
    if (n > room)
        n = room;
    // Cleared memory is needed because the loop below sets bits and does not clear them; bytes the
    // text does not reach stay 0. A length of 0 still yields a block.
    unsigned char *b = static_cast<unsigned char *>(sysmem_newptrclear(n > 0 ? n : 1));
    if (!b)
        return;
    long bit = 0;
    for (long i = dot + 1; i < length && bit < 8 * n; i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Characters outside '+' to 'z' are skipped without using up bits. One inside that range
        // but not in the alphabet, such as '/', counts as six zero bits.
        if (c < 43 || c > 122)
            continue;
        const int v = value_of(c);
        for (int j = 0; j < 6 && bit < 8 * n; j++, bit++)
            if (v >> j & 1)
                b[bit / 8] |= static_cast<unsigned char>(1 << (bit % 8));
    }
    *out = b;
    *outlen = n;
}

t_kiv_err compression_compressjson(const char *text, long length, t_handle out)
{
    const std::string p = payload_of(text, length);
    std::string s = "<pre><code>\r";
    s += k_begin;
    s += '\r';
    for (size_t i = 0; i < p.size(); i += 60) {
        s.append(p, i, 60);
        s += '\r';
    }
    s += k_end;
    s += "\r</code></pre>\r";
    // The frame takes 104 characters and each started line of 60 one more. For a payload of 120
    // the text is 226 long and the handle 237.
    return put(out, s, long(p.size()) + (long(p.size()) + 12) / 60 + 115) == 0 ? 0 : -1;
}

t_kiv_err compression_compressjson_headless(const char *text, long length, t_handle out)
{
    const std::string p = payload_of(text, length);
    return put(out, p, long(p.size()) + long(p.size()) / 60 + 11) == 0 ? 0 : -1;
}

long compression_istextcompressedjson(const char *text, long length)
{
    return find_begin(text, length) >= 0 ? 1 : 0;
}

t_kiv_err compression_decompressjson(const char *text, long length, t_handle out)
{
    const long at = find_begin(text, length);
    if (at < 0 || !out)
        return -1;
    // Decoding starts just behind the begin marker, so text in front of it has no effect.
    return decode_payload(text, at + k_marker, length, true, out);
}

t_kiv_err compression_decompressjson_headless(const char *text, long length, t_handle out)
{
    if (!text || !out)
        return -1;
    return decode_payload(text, 0, length, false, out);
}

void compression_init(void)
{
    // Filled by position, so the order must match the fields of the struct. Being static, the
    // table stays valid after this call.
    static const t_dictseam_compression s = {decompress_headless_seam, compress_seam, decompress_seam};
    dictseam_set_compression(&s);
}

} // extern "C"

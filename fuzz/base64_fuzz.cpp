// Fuzzing the base64 decoder: any byte string must either be refused
// without handing out a block, or decode into bytes that encode back into
// the same text (padding aside, the alphabet has one spelling per value
// once the unused low bits are zero). Any bytes must encode into text that
// decodes back into them.
#include "kiv.h"
#include "kiv_base64.h"

#include "kernel/object/startup.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kernel_startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    // An exact-size copy, so that the sanitizer sees any read past the end.
    std::vector<char> text(data, data + size);
    char *decoded = nullptr;
    int32_t n = 0;
    t_kiv_err rc = b64_unencode_nonl(text.data(), int32_t(size), &decoded, &n);
    if (rc != 0) {
        if (decoded || n != -1)
            std::abort();
    } else {
        if (!decoded || n < 0 || size_t(n) > size)
            std::abort();
        char *again = nullptr;
        int32_t m = 0;
        if (b64_encode_nonl(decoded, n, &again, &m) != 0 || !again || std::strlen(again) != size_t(m - 1))
            std::abort();
        // The text up to a zero byte was read; re-encoded it may differ only
        // in the unused bits of its last character.
        size_t read = size ? strnlen(text.data(), size) : 0;
        if (size_t(m - 1) != read || (read >= 4 && std::memcmp(again, text.data(), read - 3) != 0))
            std::abort();
        sysmem_freeptr(again);
        sysmem_freeptr(decoded);
    }

    char *encoded = nullptr;
    int32_t m = 0;
    if (b64_encode_nonl(reinterpret_cast<const char *>(data), int32_t(size), &encoded, &m) != 0)
        std::abort();
    char *back = nullptr;
    if (b64_unencode_nonl(encoded, m, &back, &n) != 0 || size_t(n) != size ||
        (size > 0 && std::memcmp(back, data, size) != 0))
        std::abort();
    sysmem_freeptr(encoded);
    sysmem_freeptr(back);
    return 0;
}

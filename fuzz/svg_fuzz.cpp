// Fuzzing the checks SVG text passes before the toolkit's XML reader sees
// it: any byte string must be refused or accepted without a crash or a read
// outside the buffer, and what is accepted must be what the reader can take
// safely: bounded, free of NUL bytes and of entity declarations.
#include "graphics/svg_guard.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An exact copy, so that a read past the end of the bytes is caught.
    std::vector<char> bytes(data, data + size);
    if (svg_text_check(bytes.data(), bytes.size()) != nullptr)
        return 0;
    if (size == 0 || size > k_svg_maxbytes || std::memchr(bytes.data(), 0, size))
        std::abort();
    static const char entity[] = "<!ENTITY";
    for (size_t i = 0; i + sizeof entity - 1 <= size; i++)
        if (std::memcmp(bytes.data() + i, entity, sizeof entity - 1) == 0)
            std::abort();
    return 0;
}

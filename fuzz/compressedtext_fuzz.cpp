// Fuzzing the decoder of compressed patcher text: any byte string, read as
// the full form and as the headless form, must decode or be refused, with
// memory bounded and no crash or leak.
#include "kiv.h"

#include "kernel/object/startup.h"
#include "model/editing/compressed_text.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kernel_startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<char> text(data, data + size);
    text.push_back(0);
    t_handle out = sysmem_newhandle(0);
    if (!out)
        return 0;
    compression_istextcompressedjson(text.data(), long(size));
    compression_decompressjson(text.data(), long(size), out);
    compression_decompressjson_headless(text.data(), long(size), out);
    // What the encoder writes, the decoder reads back.
    compression_compressjson(text.data(), long(size), out);
    const long n = sysmem_handlesize(out);
    t_handle back = sysmem_newhandle(0);
    if (back && compression_decompressjson(*out, n, back) == 0 &&
        (sysmem_handlesize(back) != long(size) + 1 || (size && std::memcmp(*back, data, size) != 0)))
        __builtin_trap();
    if (back)
        sysmem_freehandle(back);
    sysmem_freehandle(out);
    return 0;
}

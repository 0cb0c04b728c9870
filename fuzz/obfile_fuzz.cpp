// Fuzzing the file object's readers over any file content: lines, texts and
// values in both byte orders must never read outside the file, and every
// answer must stay within what the file holds.
#include "kiv.h"
#include "kiv_atomarray.h"

#include "kernel/object/startup.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
// Set once at start-up and rewritten for every input; the process id in the name keeps fuzzers
// running side by side off each other's file.
std::string s_path;

t_atom call(t_object *f, const char *msg, t_atom_long arg)
{
    t_atom rv, a;
    // Preset so that a reader which leaves no answer yields A_NOTHING, which ends the caller's
    // loop.
    rv.type = A_NOTHING;
    rv.value.w_long = 0;
    atom_setlong(&a, arg);
    object_method_typed(f, gensym(msg), 1, &a, &rv);
    return rv;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kernel_startup();
    s_path = "/tmp/kiv-obfile-fuzz-" + std::to_string(getpid()) + ".bin";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte holds the settings, so an empty input has none, and size - 1 below would
    // wrap.
    if (size < 1 || size > 1 << 16)
        return 0;
    FILE *out = std::fopen(s_path.c_str(), "wb");
    if (!out)
        return 0;
    // Only the bytes after the first become file content; a one-byte input makes an empty file.
    std::fwrite(data + 1, 1, size - 1, out);
    std::fclose(out);
    t_atom args[2];
    atom_setsym(args, gensym(s_path.c_str()));
    atom_setsym(args + 1, gensym("read"));
    auto *f = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("obfile"), 2, args));
    if (!f)
        return 0;
    // Bit 0 picks the byte order and bits 1 to 3 the reader: 5 gives big and, as 5 >> 1 is 2,
    // readint32.
    object_attr_setsym(f, gensym("byteorder"), gensym(data[0] & 1 ? "big" : "little"));
    const char *readers[] = {"readline", "readint16", "readint32", "readfloat32", "readfloat64",
                             "readbytes", "readchars", "readstring"};
    long total = 0;
    for (int step = 0; step < 64; step++) {
        const char *msg = readers[(data[0] >> 1) % 8];
        // Even steps ask for 1000 and odd ones for 7, mixing large and small requests.
        t_atom rv = call(f, msg, step % 2 ? 7 : 1000);
        if (rv.type == A_NOTHING)
            break;
        if (rv.type == A_OBJ) {
            long ac = 0;
            t_atom *av = nullptr;
            atomarray_getatoms(reinterpret_cast<t_atomarray *>(rv.value.w_obj), &ac, &av);
            total += ac;
            object_free(rv.value.w_obj);
        }
        // The file holds size - 1 bytes, so a position equal to that is its end.
        if (object_attr_getlong(f, gensym("position")) > static_cast<long>(size - 1))
            std::abort();
    }
    if (total > static_cast<long>(size))
        std::abort();
    object_free(f);
    return 0;
}

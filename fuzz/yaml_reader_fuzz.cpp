// Fuzzing the YAML reader: any byte string must either be refused, handing
// out no dictionary, or read into one that the YAML writer turns into text
// which reads back into the same values and writes the same text again.
// Hostile input (aliases that multiply, deep nesting, odd tags, later
// documents) must never crash, leak or hang.
#include "kiv.h"

#include "kernel/data/yaml_class.h"
#include "kernel/object/startup.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

std::string json_of(t_dictionary *d)
{
    t_handle h = nullptr;
    dictionary_serializeblob(d, &h);
    std::string text = h && *h ? *h : "";
    sysmem_freehandle(h);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kernel_startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The file layer hands the reader text that ends at its first zero byte.
    const std::string text(reinterpret_cast<const char *>(data), size);
    const std::string cut(text.c_str());
    t_dictionary *first = reinterpret_cast<t_dictionary *>(1);
    if (yaml_read_text(cut.data(), cut.size(), "fuzz.yaml", &first) != 0) {
        if (first)
            std::abort(); // a refused text hands out nothing
        return 0;
    }
    if (!first)
        return 0;
    std::string written, why;
    if (yaml_write_text(first, written, why) == 0) {
        t_dictionary *second = nullptr;
        if (yaml_read_text(written.data(), written.size(), "written.yaml", &second) != 0 || !second)
            std::abort(); // the writer's text must read back
        if (json_of(second) != json_of(first))
            std::abort(); // into the same values
        std::string again;
        if (yaml_write_text(second, again, why) != 0 || again != written)
            std::abort(); // and write the same text again
        object_free(second);
    }
    object_free(first);
    return 0;
}

// Fuzzing the JSON reader: any byte string must either be refused with a
// description, or read into values that the writer turns into text which
// reads back into the same text again, and that the byte-wise machine reads
// alike. Malformed input must never crash, leak or hand out half-built
// values.
#include "kiv.h"

#include "kernel/data/json_reader_internal.h"
#include "kernel/object/startup.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

std::string write_value(const t_atom &value)
{
    t_jsonwriter *w = jsonwriter_new();
    if (atomisdictionary(&value))
        jsonwriter_writedictionary(w, reinterpret_cast<t_dictionary *>(value.value.w_obj));
    else
        jsonwriter_writeatomarray(w, reinterpret_cast<t_atomarray *>(value.value.w_obj));
    t_handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    std::string text = h && *h ? *h : "";
    object_free(w);
    return text;
}

// Reads text; returns false when the reader refuses it.
bool read_value(t_jsonreader *r, const char *data, size_t size, t_atom &value)
{
    value.type = A_NOTHING;
    value.value.w_obj = nullptr;
    t_kiv_err err = jsonreader_parse_len(r, data, t_atom_long(size), &value);
    char description[JSONREADER_ERRORSTRING_SIZE];
    jsonreader_errorstring(r, data, description);
    if (std::strlen(description) >= sizeof(description))
        std::abort();
    if (err != 0) {
        if (value.type != A_NOTHING) // a refused parse writes no result
            std::abort();
        return false;
    }
    return value.type == A_OBJ;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kernel_startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The reader stops at a zero byte; the text handed to errorstring must
    // be the one parsed, zero-terminated.
    std::string text(reinterpret_cast<const char *>(data), size);
    t_jsonreader *r = jsonreader_new();
    t_atom first;
    if (read_value(r, text.c_str(), text.size(), first)) {
        std::string written = write_value(first);
        t_atom exact{};
        if (jsonreader_parse_machine(r, text.c_str(), t_atom_long(text.size()), &exact) != 0 ||
            exact.type != A_OBJ || write_value(exact) != written)
            std::abort(); // both ways of reading take the text alike
        object_free(exact.value.w_obj);
        t_atom second;
        if (!read_value(r, written.c_str(), written.size(), second))
            std::abort(); // the writer's text must read back
        if (write_value(second) != written)
            std::abort(); // and write the same bytes again
        object_free(second.value.w_obj);
        object_free(first.value.w_obj);
    }
    object_free(r);
    return 0;
}

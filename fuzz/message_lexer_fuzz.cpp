// Fuzzing message text: any byte string must lex into atoms of the known
// types with both lexers and every flag combination, without reading past
// the given length, and a message buffer made from it must write text that,
// once normalised, reads back and writes the same bytes again.
#include "kiv.h"

#include "kernel/object/startup.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

void check_atom(const t_atom &a, unsigned long flags)
{
    switch (a.type) {
    case A_LONG:
    case A_FLOAT:
    case A_SEMI:
    case A_COMMA:
        return;
    case A_DOLLAR:
        if (a.value.w_long < 0 || a.value.w_long > 9)
            std::abort();
        return;
    case A_SYM:
    case A_DOLLSYM:
        if (!a.value.w_sym || !a.value.w_sym->name)
            std::abort();
        if (std::strlen(a.value.w_sym->name) > SYMBOL_MAXLENGTH)
            std::abort();
        return;
    case A_OBJ:
        if (!(flags & READATOM_STRINGS) || !atomisstring(&a))
            std::abort();
        object_free(a.value.w_obj); // string mode: the caller owns the string
        return;
    default:
        std::abort();
    }
}

void lex_all(const uint8_t *data, size_t size, bool old, unsigned long flags)
{
    // An exact-size copy, so that the sanitizer sees any read past the end.
    std::vector<char> text(data, data + size);
    char *p = text.data();
    long position = 0, last = -1;
    t_atom a;
    static char buffer[READATOM_BUFSIZE];
    while (old ? readatom_old(buffer, &p, &position, long(size), &a)
               : readatom_new_flags(buffer, &p, &position, long(size), &a, flags)) {
        if (position <= last || position > long(size))
            std::abort(); // every atom consumes input
        last = position;
        check_atom(a, flags);
    }
}

std::string written(const std::string &text)
{
    t_binbuf *b = binbuf_new();
    char *p = const_cast<char *>(text.data());
    char **h = &p;
    if (binbuf_text(b, &h, long(text.size())) != 0)
        std::abort();
    t_handle out = nullptr;
    long length = 0;
    if (binbuf_totext(b, &out, &length) != 0)
        std::abort();
    std::string s(out && *out ? *out : "", size_t(length));
    sysmem_freehandle(out);
    freeobject(b);
    return s;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kernel_startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (unsigned long flags : {0ul, 1ul, 2ul, 3ul, 8ul})
        lex_all(data, size, false, flags);
    lex_all(data, size, true, 0);

    // The first writing normalises (Mac Roman, split tokens, float noise);
    // from then on text and atoms must agree.
    std::string once = written(std::string(reinterpret_cast<const char *>(data), size));
    std::string twice = written(once);
    if (written(twice) != twice)
        std::abort();
    return 0;
}

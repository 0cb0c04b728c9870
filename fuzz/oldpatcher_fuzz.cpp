// Fuzzing the old binary patcher reader: any byte string, taken as a whole
// file (header and records) and as bare records, must read into atoms of
// the known types without reading past its end; the atoms must write into
// records that read back into the same atoms and write the same bytes again.
#include "kiv.h"

#include "kernel/console/postqueue.h"
#include "kernel/data/oldpatcher_internal.h"
#include "kernel/object/startup.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

std::vector<t_atom> read_all(const unsigned char *data, size_t size)
{
    OldpatcherReader r(data, size, "fuzz.kvb");
    std::vector<t_atom> atoms;
    t_atom a;
    while (r.next(&a) == 0) {
        switch (a.type) {
        case A_LONG:
            if (a.value.w_long < INT32_MIN || a.value.w_long > INT32_MAX)
                std::abort();
            break;
        case A_DOLLAR:
            if (a.value.w_long < 0 || a.value.w_long > 15)
                std::abort();
            break;
        case A_SYM:
        case A_DOLLSYM:
            if (!a.value.w_sym || std::strlen(a.value.w_sym->name) > 4095)
                std::abort();
            break;
        case A_FLOAT:
        case A_SEMI:
        case A_COMMA:
            break;
        default:
            std::abort();
        }
        atoms.push_back(a);
    }
    if (a.type != A_NOTHING)
        std::abort(); // the end atom is empty
    return atoms;
}

std::string write_all(const std::vector<t_atom> &atoms)
{
    std::string out;
    OldpatcherWriter w(out);
    for (const t_atom &a : atoms)
        w.put(a);
    return out;
}

bool same(const t_atom &a, const t_atom &b)
{
    if (a.type != b.type)
        return false;
    switch (a.type) {
    case A_FLOAT: {
        // Floats travel as single precision; compare what was stored.
        const float x = float(a.value.w_float), y = float(b.value.w_float);
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case A_SYM:
    case A_DOLLSYM:
        return a.value.w_sym == b.value.w_sym;
    case A_SEMI:
    case A_COMMA:
        return true;
    default:
        return a.value.w_long == b.value.w_long;
    }
}

void round_trip(const unsigned char *data, size_t size)
{
    // An exact-size copy, so that the sanitizer sees any read past the end.
    std::vector<unsigned char> bytes(data, data + size);
    const std::vector<t_atom> first = read_all(bytes.data(), bytes.size());
    const std::string written = write_all(first);
    std::vector<unsigned char> again(written.begin(), written.end());
    const std::vector<t_atom> second = read_all(again.data(), again.size());
    if (second.size() != first.size())
        std::abort();
    for (size_t i = 0; i < first.size(); i++)
        if (!same(first[i], second[i]))
            std::abort();
    if (write_all(second) != written)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kernel_startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (oldpatcher_header_ok(data, size))
        round_trip(data + 4, size - 4);
    round_trip(data, size);
    for (Postrow *r : postqueue_console().drain())
        postrow_free(r);
    return 0;
}

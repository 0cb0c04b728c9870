// Fuzzing the time-unit parser: any text, read as message atoms, must
// either be refused or give a value that formats back into atoms which read
// again, in the same unit; the first byte picks the parse flags.
#include "kiv.h"
#include "kiv_itm.h"

#include "kernel/object/startup.h"

#include <cstdint>
#include <cstdlib>
#include <string>

// libFuzzer calls this once before the first input, so the kernel and the time classes are set up
// a single time and every run shares them.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kernel_startup();
    itm_initclass();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const long choices[] = {0,
                            TIME_FLAGS_LOCATION,
                            TIME_FLAGS_TICKSONLY,
                            TIME_FLAGS_FIXEDONLY,
                            TIME_FLAGS_TICKSONLY | TIME_FLAGS_LOCATION,
                            TIME_FLAGS_POSITIVE,
                            TIME_FLAGS_POSITIVE | TIME_FLAGS_LOCATION,
                            TIME_FLAGS_FIXEDONLY | TIME_FLAGS_POSITIVE};
    // The remainder keeps any byte inside the table: 13 % 8 is 5, which picks TIME_FLAGS_POSITIVE
    // alone.
    const long flags = choices[data[0] % 8];
    // An input of 1 byte leaves an empty text. Parsing goes through c_str(), so whatever follows a
    // zero byte is ignored.
    const std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
    long argc = 0;
    t_atom *argv = nullptr;
    if (atom_setparse(&argc, &argv, text.c_str()) != 0) {
        sysmem_freeptr(argv);
        return 0;
    }
    t_itm *x = itm_getglobal();
    double ticks = 0, ms = 0;
    t_symbol *unit = nullptr;
    t_itm_bbu bbu;
    long bbuflag = 0;
    const long rc = itm_parse(x, argc, argv, flags, &ticks, &ms, &unit, &bbu, &bbuflag);
    // Freed before rc is looked at, so refused and accepted texts both release the atoms.
    sysmem_freeptr(argv);
    if (rc != 0)
        return 0;
    if (!itm_validunit(unit))
        std::abort();
    if ((flags & TIME_FLAGS_POSITIVE) && (ticks < 0 || ms < 0))
        std::abort();
    long n = 0;
    t_atom *out = nullptr;
    itm_format(x, flags, unit, &n, &out, ms, ticks);
    // The output must hold at least one value followed by the unit as its last atom.
    if (n < 2 || !out || out[n - 1].type != A_SYM || out[n - 1].value.w_sym != unit)
        std::abort();
    t_symbol *again = nullptr;
    // The flags are the same as before, so text accepted under a restriction must format into
    // atoms that pass it too.
    if (itm_parse(x, n, out, flags, &ticks, &ms, &again, &bbu, &bbuflag) != 0)
        std::abort();
    sysmem_freeptr(out);
    return 0;
}

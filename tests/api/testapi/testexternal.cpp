// An external object built against the forwarding library: it calls one
// function the program exports (found by flat lookup) and two that the
// program only hands to the library.
#include "kiv_memory.h"
#include "kiv_symbols.h"

extern "C" __attribute__((visibility("default"))) t_symbol *testexternal_run(void)
{
    char *block = getbytes16(32);
    if (!block)
        return nullptr;
    block[0] = 1;
    block[31] = 2;
    freebytes16(block, 32);
    return gensym("testexternal");
}

// A forwarding library for the suites: "abi_set" and, unless built with
// TESTAPI_ABI_ONLY, a few setters; every call is written to a log that
// testapi_log gives back, one line each: "abi_set 1" or "fset_<name> <address>".
#include <cstdio>
#include <cstring>

namespace
{

char s_log[8192];

} // namespace

#ifndef TESTAPI_ABI_ONLY
static void record(const char *what, const void *p)
{
    size_t n = std::strlen(s_log);
    std::snprintf(s_log + n, sizeof s_log - n, "%s %p\n", what, p);
}
#endif

extern "C" {

__attribute__((visibility("default"))) const char *testapi_log(void)
{
    return s_log;
}

__attribute__((visibility("default"))) void abi_set(long v)
{
    size_t n = std::strlen(s_log);
    std::snprintf(s_log + n, sizeof s_log - n, "abi_set %ld\n", v);
}

#ifndef TESTAPI_ABI_ONLY
#define SETTER(name)                                                                                         \
    __attribute__((visibility("default"))) void fset_##name(void *p)                                         \
    {                                                                                                        \
        record("fset_" #name, p);                                                                            \
    }
SETTER(outlet_int)
SETTER(clock_new)
SETTER(binbuf_new)
SETTER(advise)
SETTER(jgraphics_rectangle)
// Not names of the table: never called.
SETTER(not_in_the_table)
SETTER(main)
#endif
}

// A forwarding library as externals link against it ("KivAPI.so"): the
// version call, setters for two functions the program binds but does not
// export, and those two functions, which call through what the program set.
// testforward_calls counts the calls that went through.
#define VISIBLE __attribute__((visibility("default")))

namespace
{

char *(*s_getbytes16)(long);
void (*s_freebytes16)(char *, long);
long s_calls;

} // namespace

extern "C" {

VISIBLE void abi_set(long) {}

VISIBLE void fset_getbytes16(void *p)
{
    s_getbytes16 = reinterpret_cast<char *(*)(long)>(p);
}

VISIBLE void fset_freebytes16(void *p)
{
    s_freebytes16 = reinterpret_cast<void (*)(char *, long)>(p);
}

VISIBLE char *getbytes16(long size)
{
    ++s_calls;
    return s_getbytes16 ? s_getbytes16(size) : nullptr;
}

VISIBLE void freebytes16(char *ptr, long size)
{
    ++s_calls;
    if (s_freebytes16)
        s_freebytes16(ptr, size);
}

VISIBLE long testforward_calls(void)
{
    return s_calls;
}
}

// The converter class "charset_converter": a named pair of encodings with
// an open converter, answering "convert".

#include "kernel/files/charset_internal.h"
#include "kiv_class.h"
#include "kiv_dispatch.h"
#include "kiv_object.h"
#include "kiv_symbols.h"

#include <initializer_list>

namespace
{

// The object header has to come first, since pointers are cast between t_object and this type. The
// converter in cd belongs to the object and is closed when it is freed.
struct t_charset_converter {
    t_object ob;
    t_symbol *src;
    t_symbol *dst;
    iconv_t cd;
};

// Set once the class is registered; it also serves to recognise converter objects.
t_kivclass *s_converter_class = nullptr;

// Methods are stored untyped; the detour through void(*)() says so.
template <class F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

void *converter_new(t_symbol *src, t_symbol *dst)
{
    // charset_open reports a bad name or a pair it cannot open.
    iconv_t cd = charset_open(src, dst);
    if (cd == (iconv_t)-1)
        return nullptr;
    // The converter is opened before the object is allocated, so a bad pair of names creates no
    // object; if the allocation fails, the converter is closed again.
    auto *x = (t_charset_converter *)object_alloc(s_converter_class);
    if (!x) {
        iconv_close(cd);
        return nullptr;
    }
    x->src = src;
    x->dst = dst;
    x->cd = cd;
    return x;
}

void converter_free(t_charset_converter *x)
{
    if (x->cd != (iconv_t)-1 && x->cd)
        iconv_close(x->cd);
    x->cd = (iconv_t)-1;
}

} // namespace

// The class is compared before the cast, because the caller can pass another kind of object. The
// result is that of charset_run: no terminator is added, and the caller frees the block.
t_kiv_err charset_converter_convert(t_object *x, const char *in, long inbytes, char **out, long *outbytes)
{
    if (!x || !in || !out || inbytes <= 0 || object_class(x) != s_converter_class)
        return -1;
    return charset_run(((t_charset_converter *)x)->cd, in, inbytes, out, outbytes);
}

void charset_init(void)
{
    for (const char *name : {"utf-8", "utf-16", "utf-16be", "utf-16le", "iso-8859-1", "us-ascii", "macroman",
                             "ms-ansi", "shift_jis", "binary", "convert"})
        gensym(name);
    // A repeated call stops here, so the class is made and registered once. If class_new fails the
    // pointer stays null and a later call tries again.
    if (s_converter_class)
        return;
    t_kivclass *c = class_new("charset_converter", as_method(converter_new), as_method(converter_free),
                              (long)sizeof(t_charset_converter), nullptr, A_SYM, A_SYM, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(charset_converter_convert), "convert", A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_converter_class = c;
}

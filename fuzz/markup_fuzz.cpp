// Fuzzing the markup parser: any text, with or without a table of run-time
// elements, lays out without a crash, a hang or a read outside a buffer, and
// every piece and link it hands on is well-formed UTF-8 of bounded length.
#include "kiv.h"

#include "docs/view/layout.h"
#include "kernel/object/startup.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

void check(const char *text)
{
    const size_t n = std::strlen(text);
    if (n >= LAYOUT_BUFSIZE || !charset_isvalidutf8(text, static_cast<long>(n), nullptr))
        std::abort();
}

void on_text(void *, const char *text, const t_markup_style *)
{
    check(text);
}

void on_link(void *, const char *text, const char *url, const char *title, const t_markup_style *)
{
    check(text);
    check(url);
    check(title);
}

t_hashtab *s_elements = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kernel_startup();
    s_elements = hashtab_new(0);
    t_jrgba none{0, 0, 0, 0};
    hashtab_store(
        s_elements, gensym("o"),
        reinterpret_cast<t_object *>(element_new(gensym("o"), gensym("object %s %d"), 1, 1, 0, 0, none)));
    hashtab_store(s_elements, gensym("m"),
                  reinterpret_cast<t_object *>(element_new(gensym("m"), gensym("%s"), 0, 0, 1, 1, none)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    for (t_hashtab *elements : {static_cast<t_hashtab *>(nullptr), s_elements}) {
        auto *x = static_cast<t_layout *>(std::calloc(1, sizeof(t_layout)));
        markup_init(x);
        x->out = t_markup_output{nullptr, on_text, on_link};
        markup_initparsing(x, text.c_str(), elements);
        markup_parse(x);
        markup_free(x);
        std::free(x);
    }
    return 0;
}

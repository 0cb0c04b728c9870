// Fuzzing the translation table readers: any text, read as comma-separated
// lines and as quoted pairs, must never crash or leak, and every entry it
// leaves in the table must be safe to hand to a formatter in place of its
// source (the same conversions), well-formed UTF-8 and of bounded length.
#include "kiv.h"

#include "kernel/console/postqueue.h"
#include "kernel/translation/translation_tables.h"
#include "kernel/object/startup.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

bool fits(const char *text)
{
    const size_t n = std::strlen(text);
    return charset_isvalidutf8(text, static_cast<long>(n), nullptr) && n <= 4 * 4000;
}

t_atom_long check_entry(t_hashtab_entry *e, void *)
{
    const char *source = e->key->name;
    const char *translated = reinterpret_cast<t_symbol *>(e->value)->name;
    if (!fits(source) || !fits(translated) ||
        translation::conversions(source) != translation::conversions(translated))
        std::abort();
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kernel_startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    for (auto parse : {translation_processcsvfile, translation_processfile}) {
        t_hashtab *table = hashtab_new(0);
        parse(text.c_str(), table, "fuzz");
        hashtab_funall(table, check_entry, nullptr);
        object_free(table);
    }
    // The console keeps the refusals until someone reads them.
    for (Postrow *r : postqueue_console().drain())
        postrow_free(r);
    return 0;
}

/* An external whose entry is named "main" (called with the bundle, which
   it ignores). */
#include "kiv_class.h"
#include "kiv_object.h"
#include "kiv_symbols.h"

static t_kivclass *s_class;

static void *kvomain_new(void)
{
    return object_alloc(s_class);
}

__attribute__((visibility("default"))) int main(void)
{
    s_class = class_new("kvomain", (method)(void (*)(void))kvomain_new, NULL, sizeof(t_object), NULL, 0);
    class_register(gensym("box"), s_class);
    return 0;
}

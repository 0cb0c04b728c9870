/* A well-formed external: its entry registers the box class "kvogood",
   whose objects keep their argument count and answer "bang" with a post. */
#include "kiv_atoms.h"
#include "kiv_class.h"
#include "kiv_object.h"
#include "kiv_post.h"
#include "kiv_symbols.h"

typedef struct _kvogood {
    t_object ob;
    long argc;
} t_kvogood;

static t_kivclass *s_class;

static void *kvogood_new(t_symbol *s, long argc, t_atom *argv)
{
    (void)s;
    (void)argv;
    t_kvogood *x = (t_kvogood *)object_alloc(s_class);
    if (x)
        x->argc = argc;
    return x;
}

static void kvogood_bang(t_kvogood *x)
{
    post("kvogood bang %ld", x->argc);
}

__attribute__((visibility("default"))) void ext_main(void *r)
{
    (void)r;
    s_class =
        class_new("kvogood", (method)(void (*)(void))kvogood_new, NULL, sizeof(t_kvogood), NULL, A_GIMME, 0);
    class_addmethod(s_class, (method)(void (*)(void))kvogood_bang, "bang", 0);
    class_register(gensym("box"), s_class);
}

// The small interface external objects and older parts of the kernel use
// from the time patchers were built from message text: tests of what kind
// of box or object something is, the walk over an object's subpatchers and
// over every open patcher, and a box's scripting name.
#include "model/patcher/jpatcher.h"
#include "kiv_jpatcher_api.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_traverse.h"

#include <cstdint>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

bool class_is(t_object *x, const char *name)
{
    return x && !object_isnogood(x) && object_classname(x) == sym(name);
}

struct t_eachdo {
    t_patcher_eachfn fn;
    void *data;
    t_hashtab *visited;
};

// One window: its subpatchers, each top-level one walked with the tree
// below it; a nested patcher is reached from its own top-level patcher.
long each_window(t_object *window, t_eachdo *st)
{
    if (!window || !st)
        return 0;
    t_object *own =
        object_attr_get(window, sym("patcher")) ? object_attr_getobj(window, sym("patcher")) : nullptr;
    // A window that answers no "subpatcher" still shows its patcher: the
    // walk starts at that patcher's top-level patcher (once, by `visited`).
    if (!zgetfn(window, sym("subpatcher"))) {
        t_object *top = own ? jpatcher_get_toppatcher(own) : nullptr;
        t_object *out = nullptr;
        if (top)
            jpatcher_traverseunique(top, reinterpret_cast<t_jpatcher_traversefn>(st->fn), st->data, st->visited,
                                    &out);
        return out ? 1 : 0;
    }
    long index = 0;
    while (t_object *sub = static_cast<t_object *>(object_subpatcher(window, &index, st->data))) {
        if (sub == own) {
            t_object *box = nullptr, *parent = nullptr;
            if (zgetfn(sub, sym("getvnewobj")))
                object_method(sub, sym("getvnewobj"), &box);
            if (zgetfn(sub, sym("getparent")))
                object_method(sub, sym("getparent"), &parent);
            if (box || parent)
                continue;
        }
        t_object *out = nullptr;
        jpatcher_traverseunique(sub, reinterpret_cast<t_jpatcher_traversefn>(st->fn), st->data, st->visited,
                                &out);
        if (out)
            return 1;
    }
    return 0;
}

} // namespace

extern "C" {

long ispatcher(t_object *x)
{
    return class_is(x, "jpatcher");
}

long isnewex(t_object *x)
{
    return class_is(x, "newobj");
}

long isbpatcher(t_object *x)
{
    return class_is(x, "bpatcher");
}

long newex_knows(t_object *box, t_symbol *selector)
{
    if (!isnewex(box) || !selector || !zgetfn(box, sym("understands")))
        return 0;
    // The box answers "understands" as a typed message with a result atom.
    t_atom arg, rv;
    atom_setsym(&arg, selector);
    atom_setlong(&rv, 0);
    if (object_method_typed(box, sym("understands"), 1, &arg, &rv) != 0)
        return 0;
    return atom_getlong(&rv) ? -1 : 0;
}

void *object_subpatcher(t_object *x, long *index, void *arg)
{
    if (!x || !index || object_isnogood(x) || !zgetfn(x, sym("subpatcher")))
        return nullptr;
    return jpatcher_object_subpatcher(x, index, arg);
}

long patcher_eachdo(t_patcher_eachfn fn, void *data)
{
    if (!fn)
        return 0;
    t_kivclass *c = class_findbyname(sym("nobox"), sym("jwind"));
    method iterate = c ? class_method(c, sym("iterate")) : nullptr;
    if (!iterate)
        return 0;
    t_eachdo st{fn, data, hashtab_new(0)};
    if (!st.visited)
        return 0;
    // The class method takes the class's place first, then the function
    // (which stops the walk by answering nonzero) and its data.
    using t_stepfn = long (*)(t_object *, t_eachdo *);
    using t_iteratefn = void (*)(void *, t_stepfn, t_eachdo *);
    reinterpret_cast<t_iteratefn>(reinterpret_cast<void (*)()>(iterate))(nullptr, each_window, &st);
    hashtab_chuck(st.visited);
    return 0;
}

long patcher_boxname(void *, t_object *box, t_symbol **out)
{
    if (!box || !out || object_isnogood(box))
        return -1;
    *out = reinterpret_cast<t_jbox *>(box)->varname;
    if (!*out)
        *out = sym("");
    return 0;
}

void helpstring(void) {}

} // extern "C"

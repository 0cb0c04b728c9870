// Access to the data of named tables for expressions and external objects.
#include "objects/objects.h"

#include "kiv_table.h"

namespace
{

// Looks up the object bound to a symbol, accepts it only if it is live and its class is tabledata,
// and then lets callers fetch its data handle and size or announce a change.
t_object *table_object(t_symbol *name)
{
    t_object *o = name ? name->thing : nullptr;
    if (!o || object_isnogood(o) || object_classname(o) != gensym("tabledata"))
        return nullptr;
    return o;
}

} // namespace

// When the result is -1, neither handle nor size has been written, so test the result first.
short table_get(t_symbol *name, long ***handle, long *size)
{
    t_object *o = table_object(name);
    if (!o)
        return -1;
    object_method(o, gensym("gettabhandle"), handle);
    object_method(o, gensym("getsize"), size);
    return 0;
}

short table_dirty(t_symbol *name)
{
    t_object *o = table_object(name);
    if (!o)
        return -1;
    object_notify(o, gensym("modified"), nullptr);
    return 0;
}

void *tabfromhandle(void *)
{
    return nullptr;
}

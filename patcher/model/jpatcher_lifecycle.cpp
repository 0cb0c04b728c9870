// The constructor and free function the patcher class is made with. Building
// a patcher from its arguments or dictionary comes with patcher creation;
// until then no patcher is made, and a record set up with
// jpatcher_initfields frees what it holds.

#include "patcher/model/jpatcher.h"

void *jpatcher_new(t_symbol *, long, t_atom *)
{
    return nullptr;
}

void jpatcher_free(t_jpatcher *x)
{
    jpatcher_freefields(x);
}

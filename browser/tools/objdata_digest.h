// The object catalogue's one-line digest of a class, for the windows that
// show one beside a class name (the palette, the clue window). The catalogue
// is the browser library's: suites that do not link it get no digest.
#pragma once

#include "kiv.h"
#include "kiv_objdata.h"

extern "C" t_hashtab *objdata_performfilter(t_objdata_filter filter, void *data, long flags, long querycount,
                                            t_object **queries) __attribute__((weak));

// The digest of the class name in the catalogue, else the empty symbol.
inline t_symbol *objdata_digest_of(t_symbol *name)
{
    if (!objdata_performfilter || !name)
        return gensym("");
    struct Found {
        t_symbol *name, *digest;
    } found{name, nullptr};
    t_hashtab *table = objdata_performfilter(
        [](void *data, t_symbol *n, t_symbol *digest, long, t_symbol *) -> long {
            auto *f = static_cast<Found *>(data);
            if (n == f->name && digest)
                f->digest = digest;
            return 0;
        },
        &found, 0, 0, nullptr);
    if (table)
        object_free(table);
    return found.digest ? found.digest : gensym("");
}

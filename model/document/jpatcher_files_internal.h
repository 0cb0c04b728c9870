// What the files of a patcher's identity on disk share inside the model.
#pragma once

#include "model/document/jpatcher_files.h"
#include "model/patcher/jpatcher_internal.h"

namespace jpfiles
{

inline t_symbol *sym(const char *s)
{
    return gensym(s);
}

inline t_jpatcher *jp(t_object *p)
{
    return reinterpret_cast<t_jpatcher *>(p);
}

inline t_object *self(t_jpatcher *x)
{
    return reinterpret_cast<t_object *>(x);
}

inline bool nonempty(const t_symbol *s)
{
    return s && s->name && s->name[0];
}

// The object-extension entry of the key, or null.
inline t_object *obex_get(t_object *x, const char *key)
{
    t_object *o = nullptr;
    if (object_obex_lookup(x, gensym(key), &o) != 0)
        return nullptr;
    return o;
}

inline bool is_patcher(t_object *o)
{
    static t_symbol *const s_jpatcher = gensym("jpatcher");
    return o && object_classname(o) == s_jpatcher;
}

} // namespace jpfiles

// fn on the patcher and on every patcher below it: those the boxes hold
// themselves and those their objects list as subpatchers. With
// skipfiles, subpatchers that have a file of their own are left out.
void jpatcher_files_eachpatcher(t_object *patcher, void (*fn)(t_object *patcher, void *data), void *data,
                                bool skipfiles);

// The messages of each file, added by jpatcher_files_init.
void jpatcher_deps_addmethods(t_kivclass *c);
void jpatcher_names_addmethods(t_kivclass *c);
void jpatcher_project_addmethods(t_kivclass *c);
void jpatcher_save_addmethods(t_kivclass *c);

// The patcher's file-watch client: made for a file of a disk folder, keyed
// "%ld-%s" (path id, name); the watch sends the patcher "filechanged".
void jpatcher_watch_set(t_jpatcher *x, int16_t path, const char *name);
void jpatcher_watch_start(t_jpatcher *x);
// Stops the watch; 1 when it was running.
long jpatcher_watch_stop(t_jpatcher *x);
void jpatcher_watch_free(t_jpatcher *x);

// The per-thread memo of method lookups by class and selector, readable
// inline by the delivery paths, which look up the same few methods of the
// same few classes on every message.
#pragma once

#include "kernel/object/object_internal.h"
#include "kiv_class.h"
#include "kiv_dispatch.h"

#include <cstddef>
#include <cstdint>

// Only lookups by scanning the class's message list are kept: that list
// changes only in place (the entry found stays the entry, and its function
// is read afresh each time) or by growing (a new array or a new count), both
// of which a kept record sees, whereas the table of a long list may change
// under a kept entry. Objects with methods of their own are never answered
// from the memo.
struct t_lookupmemo {
    t_kivclass *c;
    t_symbol *sel;
    t_messlist *list;
    t_atom_long count;
    t_messlist *entry;
};
inline constexpr size_t k_lookupmemos = 64;
extern constinit thread_local t_lookupmemo t_dispatch_memos[k_lookupmemos]
    __attribute__((tls_model("initial-exec")));

inline t_lookupmemo &dispatch_memo_slot(const t_kivclass *c, const t_symbol *sel)
{
    return t_dispatch_memos[((reinterpret_cast<uintptr_t>(c) >> 4) ^
                             (reinterpret_cast<uintptr_t>(sel) >> 3)) &
                            (k_lookupmemos - 1)];
}

// object_mess, answered from the memo when it can be: the same entry the
// full lookup gives.
inline t_messlist *dispatch_mess(t_object *x, t_symbol *sel)
{
    if (x && x->messlist) {
        t_kivclass *c = obj_classof(x);
        if (c && !(c->flags & CLASS_FLAG_OBJECTMETHODS)) {
            const t_lookupmemo &m = dispatch_memo_slot(c, sel);
            if (m.c == c && m.sel == sel && m.list == c->messlist && m.count == c->count &&
                m.entry->sym == sel)
                return m.entry;
        }
    }
    return object_mess(x, sel);
}

// getfn, answered from the memo when it can be: a live receiver whose
// method the memo holds gets that method; anything else (and the report of
// a missing method) is getfn's.
inline method dispatch_getfn(t_object *x, t_symbol *sel)
{
    if (obj_islive(x)) {
        t_kivclass *c = obj_classof(x);
        if (c && !(c->flags & CLASS_FLAG_OBJECTMETHODS)) {
            const t_lookupmemo &m = dispatch_memo_slot(c, sel);
            if (m.c == c && m.sel == sel && m.list == c->messlist && m.count == c->count &&
                m.entry->sym == sel && m.entry->fun)
                return m.entry->fun;
        }
    }
    return getfn(x, sel);
}

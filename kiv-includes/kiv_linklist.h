/* The linked list: the kernel's general ordered container of pointer-sized
   elements, nearly always objects. The lock is chosen when a list is made (a
   mutex, a read/write lock or none); walks that call back into user code
   release it around every callback, so a callback may add to or delete from
   the list it walks; nodes removed behind the walk's back are only marked and
   swept when the last walk ends. The list owns its elements unless its flags
   or a node's flags say otherwise.

   Every operation accepts a null list and then does nothing and returns its
   failure value. A list is an object: free it with object_free (elements are
   released per the ownership flags) or with linklist_chuck (they are not). */
#ifndef KIV_LINKLIST_H
#define KIV_LINKLIST_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

/* Ownership flags of a list (and, bits 0 and 1 only, of one node).
   With none set the list frees a removed element with freeobject. */
enum {
    CONTAINER_FLAG_OWNED = 0x0,   /* owned object: freed on removal */
    CONTAINER_FLAG_REF = 0x1,     /* a reference: never freed */
    CONTAINER_FLAG_DATA = 0x2,    /* plain data: never freed, never sent messages */
    CONTAINER_FLAG_MEMORY = 0x4,  /* a plain memory block: freed with sysmem_freeptr */
    CONTAINER_FLAG_SILENT = 0x100 /* no notifications (hash tables) */
};

/* Lock types chosen at creation. Any other value: no lock at all. */
enum { LINKLIST_LOCK_MUTEX = 0, LINKLIST_LOCK_RWLOCK = 1, LINKLIST_LOCK_NONE = 2 };

typedef struct _linklist_node {
    void *element; /* null once the element was released */
    struct _linklist_node *next;
    struct _linklist_node *prev;
    t_atom_ulong flags; /* ownership of this element: bits 0 and 1 */
    t_atom_long marked; /* 1: unlink and free at the next sweep */
} t_linklist_node;

typedef struct _linklist {
    t_object ob;
    t_atom_long count; /* nodes, including those marked for removal */
    t_linklist_node *head;
    t_linklist_node *tail;
    t_atom_long readonly;     /* a mutex list then takes no lock at all */
    void *lock;               /* mutex or read/write lock; null for none */
    t_linklist_node *cursor;  /* node last returned by prev/next/last: a hint */
    t_atom_ulong flags;       /* ownership flags of the whole list */
    t_linklist_node *current; /* node the walk in progress is visiting */
    int32_t walking;          /* walks in progress; changed atomically only */
    t_atom_long pending;      /* a node was marked during a walk */
    t_atom_long locktype;     /* LINKLIST_LOCK_... */
    /* Nodes that linklist_clear took off the chain while a walk could still
       be stepping through them; the sweep frees them. */
    t_linklist_node *limbo;
} t_linklist;

/* A callback: receives the element and the caller's argument. */
typedef t_atom_long (*t_linklist_fn)(void *element, void *arg);
/* A comparison: nonzero when a may stay in front of b (a sorts before b or
   equal to it). Under that contract linklist_sort is stable. */
typedef t_atom_long (*t_linklist_cmpfn)(void *a, void *b);

/* Sets up the class "linklist". Run once by the object system's start-up;
   a second call does nothing. */
KIV_API void linklist_initclass(void);

/* ---------------------------------------------------------------- lifetime */

/* A list with a mutex. */
KIV_API t_linklist *linklist_new(void);
/* A list with the given lock type (0 mutex, 1 read/write lock, else none). */
KIV_API t_linklist *linklist_new_locktype(t_atom_long type);
/* A mutex-type list; with a nonzero readonly it takes no lock and the mutex
   is made only when the list becomes writable. */
KIV_API t_linklist *linklist_new_readonly(t_atom_long readonly);
/* Creates the lock that the lock type asks for, unless the list has one. */
KIV_API void linklist_lock_new(t_linklist *x);
/* The free function: clears the list, then frees the lock. */
KIV_API void linklist_free(t_linklist *x);
/* Frees the list without releasing any element. */
KIV_API void linklist_chuck(t_linklist *x);
/* Switches a mutex list between locking and read-only (no lock). */
KIV_API void linklist_readonly(t_linklist *x, t_atom_long readonly);
KIV_API void linklist_flags(t_linklist *x, t_atom_ulong flags);
KIV_API t_atom_ulong linklist_getflags(t_linklist *x);
/* Flags (bits 0 and 1) of the first node holding o. 0 (also when absent). */
KIV_API t_kiv_err linklist_objptrflags(t_linklist *x, void *o, t_atom_ulong flags);
/* The node flags of o; 0 when absent. */
KIV_API t_atom_ulong linklist_getobjptrflags(t_linklist *x, void *o);
/* Nonzero while a walk is in progress. */
KIV_API t_atom_long linklist_isiterating(t_linklist *x);

/* The lock helpers behind every operation; they take nothing for a list
   without a lock object or a read-only mutex list. */
KIV_API void linklist_lock_read(t_linklist *x);
KIV_API void linklist_unlock_read(t_linklist *x);
KIV_API void linklist_lock_write(t_linklist *x);
KIV_API void linklist_unlock_write(t_linklist *x);

/* ---------------------------------------------------------------- adding */

/* The new count; -1 when the node cannot be allocated. Null elements are
   allowed. */
KIV_API t_atom_long linklist_append(t_linklist *x, void *o);
/* Appends o unless a node already holds it. */
KIV_API void linklist_append_unique(t_linklist *x, void *o);
/* Inserts before the node at index (0 or less: the head; at or past the
   count: appends). The new element's index; -1 on allocation failure. */
KIV_API t_atom_long linklist_insertindex(t_linklist *x, void *o, t_atom_long index);
/* Inserts o before the first element e with fn(o, e) nonzero, else appends.
   The new element's index; -1 on allocation failure. */
KIV_API t_atom_long linklist_insert_sorted(t_linklist *x, void *o, t_linklist_cmpfn fn);
/* The new node behind / in front of the node of `after` / `before`; null
   when that element is absent or null, or on allocation failure. */
KIV_API t_linklist_node *linklist_insertafterobjptr(t_linklist *x, void *o, void *after);
KIV_API t_linklist_node *linklist_insertbeforeobjptr(t_linklist *x, void *o, void *before);
/* Primitives: the caller holds the write lock. The new count (-1 on
   allocation failure) / the new node, linked in front of `node` (appended
   for a null node; null on allocation failure). */
KIV_API t_atom_long linklist_append_nolock(t_linklist *x, void *o);
KIV_API t_linklist_node *linklist_insertptr_nolock(t_linklist *x, void *o, t_linklist_node *node);

/* ---------------------------------------------------------------- removing */

/* Removes the node at index, releasing its element per the ownership flags
   after the lock is released. index; -1 outside the list, and -1 during a
   walk when the node is only marked (its element is released all the same). */
KIV_API t_atom_long linklist_deleteindex(t_linklist *x, t_atom_long index);
/* As linklist_deleteindex, never freeing the element. */
KIV_API t_atom_long linklist_chuckindex(t_linklist *x, t_atom_long index);
/* The first node holding o (never a null o). 0; -1 when absent. */
KIV_API t_kiv_err linklist_deleteobject(t_linklist *x, void *o);
KIV_API t_kiv_err linklist_chuckobject(t_linklist *x, void *o);
/* Releases every element and leaves the list empty. */
KIV_API void linklist_clear(t_linklist *x);
/* Removes every element with fn(element, arg) nonzero: freed per ownership,
   or never freed when bit 0 of flags is set. */
KIV_API void linklist_prune(t_linklist *x, t_linklist_fn fn, void *arg, t_atom_long flags);
/* Remove one node found earlier. The count after removal; -1 when it was
   only marked because a walk is visiting another node. */
KIV_API t_atom_long linklist_deleteptr(t_linklist *x, t_linklist_node *node);
KIV_API t_atom_long linklist_chuckptr(t_linklist *x, t_linklist_node *node);
/* As linklist_deleteptr; -1 for an empty list as well. The _nolock form
   expects the caller to hold the write lock and releases the element at
   once. */
KIV_API t_atom_long linklist_removenode(t_linklist *x, t_linklist_node *node);
KIV_API t_atom_long linklist_removenode_nolock(t_linklist *x, t_linklist_node *node);
/* Releases one node by the ownership rules: frees the element, then frees
   the node, or marks it when a walk still needs it in the chain. The caller
   holds the write lock and has unlinked the node when it is to be freed. */
KIV_API void linklistelem_free(t_linklist *x, t_linklist_node *node);
/* Unlinks and frees the marked nodes once no walk is in progress. */
KIV_API void linklist_sweep(t_linklist *x);

/* ---------------------------------------------------------------- reading */

/* The count, read without a lock; 0 for null. */
KIV_API t_atom_long linklist_getsize(t_linklist *x);
/* The element at index; null outside the list. */
KIV_API void *linklist_getindex(t_linklist *x, t_atom_long index);
/* Index of the first node holding o; -1 when absent or o is null. */
KIV_API t_atom_long linklist_objptr2index(t_linklist *x, void *o);
KIV_API t_linklist_node *linklist_objptr2nodeptr(t_linklist *x, void *o);
/* First non-null element with fn(element, arg) nonzero, into *out (null when
   none). Its index, or -1. The lock is held during the callbacks. */
KIV_API t_atom_long linklist_findfirst(t_linklist *x, void **out, t_linklist_fn fn, void *arg);
/* First non-null element whose first word after the object header (a hash
   table entry's key) equals key. Its index, or -1. */
KIV_API t_atom_long linklist_findfirst_hashkey(t_linklist *x, void **out, void *key);
/* Every non-null element with fn(element, arg) nonzero, in a new list (flags
   0) into *out; *out is null when nothing matched. */
KIV_API void linklist_findall(t_linklist *x, t_linklist **out, t_linklist_fn fn, void *arg);
/* A ready-made predicate for linklist_findfirst: nonzero when a equals b. */
KIV_API t_atom_long linklist_match(void *a, void *b);
/* 1 when fn is nonzero for every adjacent pair (and for an empty list). */
KIV_API t_atom_long linklist_issorted(t_linklist *x, t_linklist_cmpfn fn);
/* Copies up to limit elements from the head. The number copied; -1 for a
   null array or an empty list. */
KIV_API t_atom_long linklist_makearray(t_linklist *x, void **array, t_atom_long limit);
/* As linklist_makearray, each element as an object atom. */
KIV_API t_atom_long linklist_makeatomarray(t_linklist *x, t_atom_long limit, t_atom *atoms);
/* The neighbour element of o (null when o is absent, null or at the end),
   moving the cursor there, so stepping through the list costs one
   comparison per step. 0. */
KIV_API t_kiv_err linklist_prev(t_linklist *x, void *o, void **out);
KIV_API t_kiv_err linklist_next(t_linklist *x, void *o, void **out);
/* The tail's element (null when empty); the cursor moves to the tail. 0. */
KIV_API t_kiv_err linklist_last(t_linklist *x, void **out);
/* fn(element at index, arg) without any lock: fn's result; 0 when there is
   no such element. */
KIV_API t_atom_long linklist_funindex(t_linklist *x, t_atom_long index, t_linklist_fn fn, void *arg);
/* Stores newo in the node of old; old is not freed. 0; -1 when old is absent. */
KIV_API t_kiv_err linklist_substitute(t_linklist *x, void *old, void *newo);

/* ---------------------------------------------------------------- reordering */

KIV_API void linklist_reverse(t_linklist *x);
/* n > 0 moves the tail to the head n times, n < 0 the head to the tail. */
KIV_API void linklist_rotate(t_linklist *x, t_atom_long n);
/* Exchanges the elements (and their node flags) at two indexes. 0; -1 when
   either index is outside the list. */
KIV_API t_kiv_err linklist_swap(t_linklist *x, t_atom_long a, t_atom_long b);
KIV_API void linklist_shuffle(t_linklist *x);
/* Stable merge sort on the chain itself, without allocation. */
KIV_API void linklist_sort(t_linklist *x, t_linklist_cmpfn fn);
/* Moves the node of o behind / in front of the node of the target. The node
   of o when both were found, null otherwise. */
KIV_API t_linklist_node *linklist_moveafterobjptr(t_linklist *x, void *o, void *after);
KIV_API t_linklist_node *linklist_movebeforeobjptr(t_linklist *x, void *o, void *before);

/* ---------------------------------------------------------------- walks */

/* fn(element, arg) for every non-null element, with the lock released
   around each call. 0. */
KIV_API t_atom_long linklist_funall(t_linklist *x, t_linklist_fn fn, void *arg);
/* As linklist_funall, stopping after the first nonzero result: 1 then,
   else 0. */
KIV_API t_atom_long linklist_funall_break(t_linklist *x, t_linklist_fn fn, void *arg);
KIV_API t_atom_long linklist_funall_imp(t_linklist *x, t_linklist_fn fn, void *arg, t_atom_long stop);
/* Sends the message with up to eight pointer-sized arguments to every
   non-null element; nothing when the list flags have bit 1 or bit 2. */
KIV_API void linklist_methodall(t_linklist *x, t_symbol *s, ...);
KIV_API void linklist_methodall_imp(void *x, void *s, void *p1, void *p2, void *p3, void *p4, void *p5,
                                    void *p6, void *p7, void *p8);
/* Sends the message to the element at index, without a lock: the method's
   result; 0 when there is no element or the flags forbid messages. */
KIV_API void *linklist_methodindex(t_linklist *x, t_atom_long index, t_symbol *s, ...);
KIV_API void *linklist_methodindex_imp(void *x, void *i, void *s, void *p1, void *p2, void *p3, void *p4,
                                       void *p5, void *p6, void *p7, void *p8);

KIV_EXTERN_C_END

#ifdef __cplusplus
#include "kiv_object.h"
namespace kiv_detail
{
template <class... A> inline void linklist_methodall_words(t_linklist *x, t_symbol *s, A... a)
{
    static_assert(sizeof...(A) <= 8, "at most 8 arguments");
    void *w[8] = {kiv_word(a)...};
    ::linklist_methodall_imp(x, s, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}
template <class... A>
inline void *linklist_methodindex_words(t_linklist *x, t_atom_long i, t_symbol *s, A... a)
{
    static_assert(sizeof...(A) <= 8, "at most 8 arguments");
    void *w[8] = {kiv_word(a)...};
    return ::linklist_methodindex_imp(x, reinterpret_cast<void *>(i), s, w[0], w[1], w[2], w[3], w[4], w[5],
                                      w[6], w[7]);
}
} // namespace kiv_detail
/* In C++ the variadic calls pad missing arguments with 0 explicitly. */
#ifndef KIV_NO_CALL_MACROS
#define linklist_methodall(...) ::kiv_detail::linklist_methodall_words(__VA_ARGS__)
#define linklist_methodindex(...) ::kiv_detail::linklist_methodindex_words(__VA_ARGS__)
#endif
#endif

#endif

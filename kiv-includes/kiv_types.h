/* The core records of the external-object API: symbols, atoms, the object
   header, message-list entries and the class record. Their layouts are fixed:
   external objects compiled against these headers read the fields directly. */
#ifndef KIV_TYPES_H
#define KIV_TYPES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define KIV_EXTERN_C_BEGIN extern "C" {
#define KIV_EXTERN_C_END }
#else
#define KIV_EXTERN_C_BEGIN
#define KIV_EXTERN_C_END
#endif

/* Every exported function carries default visibility, so that bundles built
   with hidden visibility still resolve it by name in the application. */
#define KIV_API __attribute__((visibility("default")))

KIV_EXTERN_C_BEGIN

typedef int64_t t_atom_long;
typedef uint64_t t_atom_ulong;
typedef double t_atom_float;
typedef t_atom_long t_kiv_err; /* 0 success, -1 failure, -2 bad argument, -4 no memory */
typedef void *t_ptr;
typedef char **t_handle;

enum {
    KIV_ERR_NONE = 0,
    KIV_ERR_GENERIC = -1,
    KIV_ERR_INVALID_PTR = -2,
    KIV_ERR_DUPLICATE = -3,
    KIV_ERR_OUT_OF_MEM = -4
};

struct _object;

/* An interned name. Symbols made at run time carry a hash-chain link behind
   these two fields, so symbols are never copied by value. */
typedef struct _symbol {
    const char *name;
    struct _object *thing;
} t_symbol;

/* Atom type codes. Codes 5-9, 14 and 65-68 occur only in method type lists. */
enum {
    A_NOTHING = 0,
    A_LONG = 1,
    A_FLOAT = 2,
    A_SYM = 3,
    A_OBJ = 4,
    A_DEFLONG = 5,
    A_DEFFLOAT = 6,
    A_DEFSYM = 7,
    A_GIMME = 8,
    A_CANT = 9,
    A_SEMI = 10,
    A_COMMA = 11,
    A_DOLLAR = 12,
    A_DOLLSYM = 13,
    A_GIMMEBACK = 14,
    A_DEFER = 65,
    A_USURP = 66,
    A_DEFER_LOW = 67,
    A_USURP_LOW = 68
};

typedef union _word {
    t_atom_long w_long;
    t_atom_float w_float;
    t_symbol *w_sym;
    struct _object *w_obj;
} t_word;

/* A typed value: the code sits at the start of the first 64-bit word. */
typedef struct _atom {
    int16_t type;
    t_word value;
} t_atom;

typedef void *(*method)(void *, ...);
typedef t_atom_long (*t_longmethod)(void *, ...);
typedef void (*zero_method)(void *);

/* One message-list entry: selector, function and up to 7 argument type codes
   ended by 0. Entry 0 of a class's list holds the class record and the magic. */
typedef struct _messlist {
    t_symbol *sym;
    method fun;
    char type[8];
} t_messlist;

#define KIV_OBJECT_MAGIC 0x68cebd9bULL
#define KIV_CLASS_MAGIC 0x6f626578ULL /* "obex" */

/* The header every object starts with. Tiny classes carry only the first two
   fields. */
typedef struct _object {
    t_messlist *messlist;
    uint64_t magic;
    void *inlets;
    void *outlets;
} t_object;

/* Tiny objects: the short header. */
typedef struct _tinyobject {
    t_messlist *messlist;
    uint64_t magic;
} t_tinyobject;

struct _hashtab;

/* The class record. Field order is part of the external-object API. */
typedef struct _kivclass {
    t_symbol *name;
    void *reserved0;
    method free;
    t_atom_long size;
    char tiny;
    char noinlet;
    t_symbol *filename;
    t_messlist *newmess;
    method menu;
    t_atom_long flags;
    t_atom_long count;
    t_messlist *messlist;
    struct _hashtab *attributes;
    struct _hashtab *extra;
    t_atom_long obexoffset;
    struct _hashtab *methods;
    void *reserved1;
    void *reserved2;
    void *reserved3;
    struct _kivclass *superclass;
} t_kivclass;

/* Class flags. */
enum {
    CLASS_FLAG_BOX = 0x1,
    CLASS_FLAG_NEWDICTIONARY = 0x4,
    CLASS_FLAG_MESSLIST_CLOSED = 0x8,
    CLASS_FLAG_UI = 0x10,
    CLASS_FLAG_ALIAS = 0x20,
    CLASS_FLAG_MULTITOUCH = 0x40,
    CLASS_FLAG_NOATTRIBUTES_ARGS = 0x80,
    CLASS_FLAG_NOZERO = 0x100,
    CLASS_FLAG_NOATTRIBUTES = 0x10000,
    CLASS_FLAG_PARAMETER = 0x40000,
    CLASS_FLAG_OBJECTMETHODS = 0x100000,
    CLASS_FLAG_PROXYOWNER = 0x400000
};

KIV_EXTERN_C_END

#endif

/*
 * Finds the method an object has for a selector and calls it, by two routes. Typed sends get an
 * entry from lookup, convert the atoms to its type codes and call it with native arguments.
 * Untyped calls pass eight raw words to object_method_imp, which tries methods, attributes, a
 * decorator and, for older objects, the object inside a box. Both routes draw on the same class
 * lists and per-object method tables. The video layer's hooks are bound on first need, and method
 * objects wrap single entries.
 */
#include "kiv_dispatch.h"

#include "kernel/object/dispatch_memo.h"
#include "kernel/object/object_internal.h"
#include "kernel/object/outlets.h"
#include "kernel/object/seams.h"
#include "kiv_attributes.h"
#include "kiv_class.h"
#include "kiv_hashtab.h"
#include "kiv_memory.h"
#include "kiv_obex.h"
#include "kiv_object.h"
#include "kiv_outlets.h"
#include "kiv_post.h"
#include "kiv_registry.h"
#include "kiv_symbols.h"

#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <limits>

t_messlist g_mess_nonmethod = {nullptr, kiv_fn<method>(method_false), {0}};
t_messlist g_mess_free = {nullptr, kiv_fn<method>(object_free), {0}};
// Represents an attribute read in a typed send. It has no function at first, and lookup offers it
// and the setter entry below only once fun has been filled in.
t_messlist g_mess_attr_getdump = {nullptr, nullptr, {A_GIMME, 0}};
t_messlist g_mess_attr_setvalueof = {nullptr, nullptr, {A_GIMME, 0}};

namespace
{

using word = void *;

// Outcome of checking atoms against a type list.
enum ConvResult { k_conv_ok = 0, k_conv_bad = -1, k_conv_extra = -2, k_conv_missing = -3 };

bool hash_symbol(const t_atom &a)
{
    // A symbol such as "#1" counts as 0 where a number is declared, while "foo" is refused.
    return a.value.w_sym && a.value.w_sym->name && a.value.w_sym->name[0] == '#';
}

// Checks and converts one atom against one declared code (1 to 7).
bool convert_one(unsigned char code, const t_atom &a, t_atom &out)
{
    switch (code) {
    case A_LONG:
    case A_DEFLONG:
        out.type = A_LONG;
        if (a.type == A_LONG)
            out.value.w_long = a.value.w_long;
        else if (a.type == A_FLOAT)
            out.value.w_long = delivery_trunc(a.value.w_float);
        else if (a.type == A_SYM && hash_symbol(a))
            out.value.w_long = 0;
        else
            return false;
        return true;
    case A_FLOAT:
    case A_DEFFLOAT:
        out.type = A_FLOAT;
        if (a.type == A_LONG)
            out.value.w_float = static_cast<double>(a.value.w_long);
        else if (a.type == A_FLOAT)
            out.value.w_float = a.value.w_float;
        else if (a.type == A_SYM && hash_symbol(a))
            out.value.w_float = 0.0;
        else
            return false;
        return true;
    case A_SYM:
    case A_DEFSYM:
        if (a.type != A_SYM)
            return false;
        out = a;
        return true;
    case A_OBJ:
        out.type = A_OBJ;
        if (a.type == A_OBJ) {
            out.value.w_obj = a.value.w_obj;
            return true;
        }
        if (a.type == A_SYM && a.value.w_sym) {
            t_object *thing = a.value.w_sym->thing;
            if (!thing) {
                error("%s: no such object", a.value.w_sym->name);
                return false;
            }
            if (thing->magic != KIV_OBJECT_MAGIC) {
                bug("%s: garbage object", a.value.w_sym->name);
                return false;
            }
            out.value.w_obj = thing;
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Converts argv against the entry's type codes into out (at most 7 atoms,
// the caller's stack buffer); n is the number converted.
int convert_args(const char *types, long argc, const t_atom *argv, t_atom *out, long &n)
{
    n = 0;
    int ti = 0;
    for (long ai = 0; ai < argc; ++ai, ++ti) {
        // A list may use up all DISPATCH_MAXARGS codes, so its end is found by the index as well
        // as by a 0 code. Without the test an eighth atom would read past the codes.
        const unsigned char code = ti < DISPATCH_MAXARGS ? static_cast<unsigned char>(types[ti]) : 0;
        // n stays at the number already converted. For the types (A_LONG) and the atoms (3, 4),
        // out holds 3, n is 1 and the answer is k_conv_extra; typed_call then warns and still
        // makes the call.
        if (code == 0)
            return k_conv_extra;
        if (code > A_DEFSYM) {
            bug("unknown message argument type");
            return k_conv_bad;
        }
        if (!convert_one(code, argv[ai], out[n]))
            return k_conv_bad;
        ++n;
    }
    // Codes left over after the last atom must be optional ones, which are filled in with 0, 0.0
    // or ps_. For (A_LONG, A_DEFLONG) and the atom 3 this gives 3, 0 and n = 2, while (A_LONG,
    // A_SYM) with the same atom gives k_conv_missing.
    for (; ti < DISPATCH_MAXARGS; ++ti) {
        const unsigned char code = static_cast<unsigned char>(types[ti]);
        switch (code) {
        case 0:
            return k_conv_ok;
        case A_DEFLONG:
            out[n].type = A_LONG;
            out[n++].value.w_long = 0;
            break;
        case A_DEFFLOAT:
            out[n].type = A_FLOAT;
            out[n++].value.w_float = 0.0;
            break;
        case A_DEFSYM:
            out[n].type = A_SYM;
            out[n++].value.w_sym = ps_;
            break;
        default:
            return k_conv_missing;
        }
    }
    return k_conv_ok;
}

// ---------------------------------------------------------------- native calls

word atom_word(const t_atom &a)
{
    // Floats have no case of their own, because a double does not travel as a word: call_mixed
    // takes them out first, and combination refuses them above four arguments.
    switch (a.type) {
    case A_LONG:
        return reinterpret_cast<word>(static_cast<intptr_t>(a.value.w_long));
    case A_SYM:
        return a.value.w_sym;
    default:
        return a.value.w_obj;
    }
}

template <class... T> word call_as(method f, T... args)
{
    using F = word (*)(T...);
    // The function type is built from the types of the arguments, so that each is passed the way
    // the platform passes that type. The function must really have that signature, as nothing can
    // check it here.
    return kiv_fn<F>(f)(args...);
}

// Every mix of words and doubles for up to four arguments, in declared order.
template <int I, int N, class... T> word call_mixed(method f, const t_atom *av, T... acc)
{
    // acc grows by one typed argument per step until all N are there. The atom's type is tested at
    // run time, but each outcome is its own instantiation, so four arguments lead to 16
    // signatures. A long, a float and a symbol end in a call with word, double, word after the
    // receiver.
    if constexpr (I == N) {
        return call_as(f, acc...);
    } else {
        if (av[I].type == A_FLOAT)
            return call_mixed<I + 1, N>(f, av, acc..., av[I].value.w_float);
        return call_mixed<I + 1, N>(f, av, acc..., atom_word(av[I]));
    }
}

template <int I, int N, class... T> word call_words(method f, const t_atom *av, T... acc)
{
    // With words only there is one signature for each N, where mixing in doubles would need up to
    // 256 for eight arguments.
    if constexpr (I == N)
        return call_as(f, acc...);
    else
        return call_words<I + 1, N>(f, av, acc..., atom_word(av[I]));
}

template <class... R> word call_mixed_n(method f, short n, const t_atom *av, R... recv)
{
    // recv is empty for funcall and holds the receiver for ob_funcall. Both have ruled out 0 and
    // more than four arguments, so default means exactly four.
    switch (n) {
    case 1:
        return call_mixed<0, 1>(f, av, recv...);
    case 2:
        return call_mixed<0, 2>(f, av, recv...);
    case 3:
        return call_mixed<0, 3>(f, av, recv...);
    default:
        return call_mixed<0, 4>(f, av, recv...);
    }
}

template <class... R> word call_words_n(method f, short n, const t_atom *av, R... recv)
{
    switch (n) {
    case 5:
        return call_words<0, 5>(f, av, recv...);
    case 6:
        return call_words<0, 6>(f, av, recv...);
    case 7:
        return call_words<0, 7>(f, av, recv...);
    default:
        return call_words<0, 8>(f, av, recv...);
    }
}

// The combination code: 2 x 16^i for a float argument i, 1 x 16^i otherwise.
// True when the combination can be called.
bool combination(short argc, const t_atom *argv, long &code)
{
    // The code ends up only in error texts. For the atoms (3, 2.5, foo) it is 1 + 2 * 16 + 1 * 256
    // = 289.
    code = 0;
    bool anyfloat = false;
    long digit = 1;
    for (short i = 0; i < argc; ++i, digit *= 16) {
        const bool f = argv[i].type == A_FLOAT;
        anyfloat |= f;
        if (i < 15)
            code += (f ? 2 : 1) * digit;
    }
    return argc <= 4 || (argc <= 8 && !anyfloat);
}

// ---------------------------------------------------------------- lookup helpers

// The per-object method object of sel, then the class's.
t_method_object *method_object_for(t_object *x, t_symbol *sel)
{
    // A method attached to this one object hides the class's method for the same selector. A
    // missing table, or one without sel, falls through to the class.
    t_object *own = nullptr;
    if (object_obex_lookup(x, objsyms().methods, &own) == 0 && own) {
        t_object *m = nullptr;
        if (hashtab_lookup(reinterpret_cast<t_hashtab *>(own), sel, &m) == 0 && m)
            return reinterpret_cast<t_method_object *>(m);
    }
    return reinterpret_cast<t_method_object *>(class_getmethod_object(obj_classof(x), sel));
}

// The entry of a method that takes native arguments offered for typed calls.
t_messlist *typedwrapper_for(t_object *x, t_symbol *sel)
{
    t_object *own = nullptr;
    if (object_obex_lookup(x, objsyms().typedwrapper, &own) == 0 && own) {
        t_object *e = nullptr;
        if (hashtab_lookup(reinterpret_cast<t_hashtab *>(own), sel, &e) == 0 && e)
            return reinterpret_cast<t_messlist *>(e);
    }
    return class_typedwrapper_get(obj_classof(x), sel);
}

bool is_objsel(t_symbol *sel)
{
    return sel && sel->name && std::strncmp(sel->name, "obj:", 4) == 0;
}

// The registered object that an "obj:<namespace>:<name>" selector names.
t_object *objsel_target(t_symbol *sel, t_symbol **name)
{
    if (!is_objsel(sel))
        return nullptr;
    t_symbol *ns = nullptr, *nm = nullptr;
    if (reg_object_singlesym_split(sel, &ns, &nm) != 0 || !ns || !nm)
        return nullptr;
    if (name)
        *name = nm;
    return object_findregistered(ns, nm);
}

t_messlist *anything_entry(t_kivclass *c)
{
    return class_fastlookup(c, ps_anything);
}

// Searches in a fixed order: method objects, class methods, attributes, the class name of a
// registered object that sel refers to, and last the class's "anything" entry. strict gives up
// before the last two unless sel names an attribute. quiet silences the complaint about an unknown
// selector, but not the one about a corrupt object.
t_messlist *lookup(t_object *x, t_symbol *sel, long strict, bool quiet)
{
    if (!obj_islive(x)) {
        bug("typedmess: %s: corrupt object", sel ? sel->name : "");
        return nullptr;
    }
    if (!sel)
        return nullptr;
    t_kivclass *c = obj_classof(x);

    // Methods.
    if (c->flags & CLASS_FLAG_OBJECTMETHODS) {
        if (t_method_object *mo = method_object_for(x, sel)) {
            // Typed sends do not reach an A_CANT method directly, so its typed wrapper is offered
            // instead. On this path a missing wrapper ends the search with null, while the class
            // path below returns the A_CANT entry itself.
            if (mo->messlist.type[0] == A_CANT)
                return typedwrapper_for(x, sel);
            return &mo->messlist;
        }
    }
    if (t_messlist *m = class_fastlookup(c, sel)) {
        if (m->type[0] == A_CANT)
            if (t_messlist *w = class_typedwrapper_get(c, sel))
                return w;
        return m;
    }

    // Attributes.
    bool attr_found = false;
    if (!(c->flags & CLASS_FLAG_NOATTRIBUTES)) {
        t_object *attr = nullptr;
        long isget = 0;
        object_attr_method(x, sel, &attr, &isget);
        if (attr) {
            attr_found = true;
            const t_objsyms &ss = objsyms();
            // The attribute object decides whether a user may read it. If it does not allow that,
            // or the shared entry has no function yet, the search goes on to the fallbacks below,
            // even for a strict lookup.
            if (isget && g_mess_attr_getdump.fun &&
                object_method_imp(attr, ss.usercanget, 0, 0, 0, 0, 0, 0, 0, 0))
                return &g_mess_attr_getdump;
            if (!isget && g_mess_attr_setvalueof.fun &&
                object_method_imp(attr, ss.usercanset, 0, 0, 0, 0, 0, 0, 0, 0))
                return &g_mess_attr_setvalueof;
        }
    }
    if (strict && !attr_found) {
        if (!quiet)
            object_error(x, "doesn't understand \"%s\"", sel->name);
        return nullptr;
    }

    // A reference to a registered object: the method named after its class.
    t_messlist *any = anything_entry(c);
    // A reference such as "obj:ns:foo" is served by the method named after the class of foo. The
    // inner lookup is quiet, since failing here is not yet an error, and cname must differ from
    // sel, or it would repeat the same search.
    if (t_object *target = objsel_target(sel, nullptr); target && !object_isnogood(target)) {
        t_symbol *cname = object_classname(target);
        if (cname && cname != ps_ && cname != sel)
            if (t_messlist *m = lookup(x, cname, 0, true); m && m != any)
                return m;
    }
    if (any)
        return any;
    if (!quiet)
        object_error(x, "doesn't understand \"%s\"", sel->name);
    return nullptr;
}

// The function the untyped call reaches through methods alone, or null.
method method_only(t_object *x, t_symbol *sel)
{
    t_messlist *m = object_mess(x, sel);
    return m ? m->fun : nullptr;
}

// ---------------------------------------------------------------- video layer

constexpr int k_vzt_hooks = 12;
// The order matters: s_vzt uses the same indexes, and object_method_imp and object_getmethod call
// hooks 0 and 1 by number, so a name inserted before them would change which function they reach.
const char *const k_vzt_names[k_vzt_hooks] = {"exp_vzt_object_method",
                                              "exp_vzt_object_getmethod",
                                              "exp_vzt_object_findregistered",
                                              "exp_kiv_vzt_obex_vztob_get",
                                              "exp_kiv_vzt_method_is_attr",
                                              "exp_kiv_vzt_method_is_undocumented",
                                              "exp_kiv_vzt_method_is_groupreference",
                                              "exp_kiv_vzt_obex_attrlist_get",
                                              "exp_vzt_mop_ioproc_tosym",
                                              "exp_kiv_vzt_classex_get",
                                              "exp_kiv_defer_method",
                                              "exp_kiv_vzt_usurp_method"};
std::atomic<method> s_vzt[k_vzt_hooks];
std::atomic<bool> s_vzt_bound{false};

using method8 = word (*)(word, word, word, word, word, word, word, word, word);
using method10 = word (*)(word, word, word, word, word, word, word, word, word, word);

bool is_obex(t_object *x)
{
    // The mark sits in the entry just before the first message, so x->messlist must point at a
    // real list; callers check the object first.
    return messlist_magic(&x->messlist[-1]) == KIV_MESSLIST_MAGIC_OBEX;
}

bool is_vzt(t_object *x)
{
    return messlist_magic(&x->messlist[-1]) == KIV_MESSLIST_MAGIC_VZT;
}

} // namespace

// ---------------------------------------------------------------- trivial functions

void *nullfn(void)
{
    return nullptr;
}

long method_true(void *)
{
    return 1;
}

long method_false(void *)
{
    return 0;
}

void stdinletinfo(t_object *, void *, long index, char *cold)
{
    if (index != 0 && cold)
        *cold = 1;
}

// ---------------------------------------------------------------- native calls

void *funcall(method fun, t_symbol *sel, short argc, t_atom *argv)
{
    if (!fun)
        return nullptr;
    // With no atoms the function still gets one argument, a null word, whereas ob_funcall passes
    // the receiver alone.
    if (argc <= 0)
        return call_as(fun, word(nullptr));
    long code = 0;
    if (!combination(argc, argv, code)) {
        error("%s: %ld: unknown argument combination", sel ? sel->name : "", code);
        return nullptr;
    }
    return argc <= 4 ? call_mixed_n(fun, argc, argv) : call_words_n(fun, argc, argv);
}

void *ob_funcall(method fun, void *x, t_symbol *sel, short argc, t_atom *argv)
{
    if (!fun)
        return nullptr;
    if (argc <= 0)
        return call_as(fun, x);
    long code = 0;
    if (!combination(argc, argv, code)) {
        error("%s: %ld: unknown argument combination", sel ? sel->name : "", code);
        return nullptr;
    }
    return argc <= 4 ? call_mixed_n(fun, argc, argv, x) : call_words_n(fun, argc, argv, x);
}

// ---------------------------------------------------------------- typed sends

t_messlist *typedmess_lookup(t_object *x, t_symbol *sel, long strict)
{
    return lookup(x, sel, strict, false);
}

namespace
{

// The call with a status: 0 called, -1 refused (after posting why).
void *typed_call(t_object *x, t_messlist *entry, t_symbol *sel, long argc, t_atom *argv, bool creation,
                 int &status)
{
    // Refusal is assumed first, and 0 is written only when the call is about to be made. The null
    // result alone would not tell, as a method may return null too.
    status = -1;
    if (!entry || !entry->fun)
        return nullptr;
    t_atom ref;
    // The bare message "obj:ns:foo" is rewritten for the method found: sel becomes the entry's
    // selector and foo its only argument. With the "anything" entry, or with atoms of its own, the
    // message goes through unchanged. ref is declared outside this block because argv still points
    // at it during the call.
    if (!creation && argc == 0 && is_objsel(sel) && x && entry != anything_entry(obj_classof(x))) {
        t_symbol *name = nullptr;
        if (objsel_target(sel, &name) && name) {
            sel = entry->sym;
            ref.type = A_SYM;
            ref.value.w_sym = name;
            argc = 1;
            argv = &ref;
        }
    }

    if (static_cast<unsigned char>(entry->type[0]) == A_GIMME) {
        status = 0;
        // A constructor gets no receiver, and whatever it returns, even null, is recorded as the
        // newest object.
        if (creation) {
            void *r = call_as(entry->fun, static_cast<word>(sel),
                              reinterpret_cast<word>(static_cast<intptr_t>(argc)), static_cast<word>(argv));
            g_kiv_newest = r;
            return r;
        }
        return call_as(entry->fun, static_cast<word>(x), static_cast<word>(sel),
                       reinterpret_cast<word>(static_cast<intptr_t>(argc)), static_cast<word>(argv));
    }

    t_atom conv[DISPATCH_MAXARGS];
    long n = 0;
    switch (convert_args(entry->type, argc, argv, conv, n)) {
    case k_conv_ok:
        break;
    // Too many atoms draw a warning but no refusal: conv already holds the declared arguments, and
    // the call goes on with those.
    case k_conv_extra:
        warn("%s: extra arguments for message \"%s\"",
             creation ? (sel ? sel->name : "") : object_classname(x)->name, sel ? sel->name : "");
        break;
    case k_conv_bad:
        object_error(creation ? nullptr : x, "bad arguments for message \"%s\"", sel ? sel->name : "");
        return nullptr;
    default:
        object_error(creation ? nullptr : x, "missing arguments for message \"%s\"", sel ? sel->name : "");
        return nullptr;
    }
    long code = 0;
    // funcall and ob_funcall make the same test, but would answer it only with null. Testing here
    // keeps status at -1, so that object_method_typedfun can return an error for, say, five
    // arguments of which one is a float.
    if (n > 0 && !combination(static_cast<short>(n), conv, code)) {
        error("%s: %ld: unknown argument combination", sel ? sel->name : "", code);
        return nullptr;
    }
    status = 0;
    if (creation) {
        void *r = funcall(entry->fun, sel, static_cast<short>(n), conv);
        g_kiv_newest = r;
        return r;
    }
    return ob_funcall(entry->fun, x, sel, static_cast<short>(n), conv);
}

} // namespace

void *dispatch_typedmess_fun(t_object *x, t_messlist *entry, t_symbol *sel, long argc, t_atom *argv,
                             bool creation)
{
    int status = 0;
    return typed_call(x, entry, sel, argc, argv, creation, status);
}

void *typedmess_fun(t_object *x, t_messlist *entry, t_symbol *sel, short argc, t_atom *argv)
{
    // Typed sends to the object-creation receiver construct without a receiver.
    const bool creation = x && x == objseam_app_creation_receiver();
    return dispatch_typedmess_fun(x, entry, sel, argc, argv, creation);
}

void *typedmess(t_object *x, t_symbol *sel, short argc, t_atom *argv)
{
    t_messlist *entry = typedmess_lookup(x, sel, 0);
    return entry ? typedmess_fun(x, entry, sel, argc, argv) : nullptr;
}

t_kiv_err object_method_typedfun(void *xv, t_messlist *entry, t_symbol *sel, long argc, t_atom *argv,
                                 t_atom *rv)
{
    auto *x = static_cast<t_object *>(xv);
    // Cleared first, so that the caller finds A_NOTHING after a failure and after methods whose
    // native result is not passed on.
    if (rv) {
        rv->type = A_NOTHING;
        rv->value.w_long = 0;
    }
    if (!entry || !entry->fun)
        return KIV_ERR_GENERIC;
    const unsigned char code = static_cast<unsigned char>(entry->type[0]);
    switch (code) {
    case A_GIMME:
    case A_DEFER:
    case A_USURP:
    case A_DEFER_LOW:
    case A_USURP_LOW:
        call_as(entry->fun, static_cast<word>(x), static_cast<word>(sel),
                reinterpret_cast<word>(static_cast<intptr_t>(argc)), static_cast<word>(argv));
        return KIV_ERR_NONE;
    case A_CANT:
        return KIV_ERR_GENERIC;
    case A_GIMMEBACK:
        // An A_GIMMEBACK method returns its error code and gives its answer through rv, so it is
        // not called without one.
        if (!rv)
            return KIV_ERR_GENERIC;
        return static_cast<t_kiv_err>(
            reinterpret_cast<intptr_t>(call_as(entry->fun, static_cast<word>(x), static_cast<word>(sel),
                                               reinterpret_cast<word>(static_cast<intptr_t>(argc)),
                                               static_cast<word>(argv), static_cast<word>(rv))));
    default: {
        // A call that was refused (bad or missing arguments) is a failure.
        int status = 0;
        const bool creation = x && x == objseam_app_creation_receiver();
        typed_call(x, entry, sel, argc, argv, creation, status);
        return status == 0 ? KIV_ERR_NONE : KIV_ERR_GENERIC;
    }
    }
}

t_kiv_err object_method_typed(void *xv, t_symbol *sel, long argc, t_atom *argv, t_atom *rv)
{
    auto *x = static_cast<t_object *>(xv);
    // Without a selector the atoms supply it. A leading symbol is taken off, so (foo 1 2) becomes
    // foo with two atoms; a leading number stays and makes the message a list, so (1 2) becomes
    // list with both atoms.
    if (!sel) {
        if (argc > 0 && argv && argv[0].type == A_SYM) {
            sel = argv[0].value.w_sym;
            ++argv;
            --argc;
        } else if (argc > 0 && argv && (argv[0].type == A_LONG || argv[0].type == A_FLOAT)) {
            sel = ps_list;
        } else {
            // Neither a selector nor an atom: there is nothing to look up.
            if (rv) {
                rv->type = A_NOTHING;
                rv->value.w_long = 0;
            }
            return KIV_ERR_GENERIC;
        }
    }
    if (!x || !x->messlist) {
        warn("method %s called on invalid object", sel->name);
        return KIV_ERR_GENERIC;
    }
    t_messlist *entry = typedmess_lookup(x, sel, 0);
    return object_method_typedfun(x, entry, sel, argc, argv, rv);
}

// ---------------------------------------------------------------- untyped calls

// The latest lookups of each thread, by class and selector.
constinit thread_local t_lookupmemo t_dispatch_memos[k_lookupmemos]
    __attribute__((tls_model("initial-exec"))) = {};

namespace
{

inline t_messlist *class_lookup_memo(t_kivclass *c, t_symbol *sel)
{
    if (c->methods && c->count > CLASS_MESSLIST_SCANMAX)
        return class_fastlookup(c, sel);
    t_lookupmemo &m = dispatch_memo_slot(c, sel);
    // The slot may hold another pair, or an answer from before the class changed. The list address
    // and count are compared to notice a list that moved or grew, and the entry's own selector to
    // notice one that was overwritten. The entry is read last, once the rest has matched.
    if (m.c == c && m.sel == sel && m.list == c->messlist && m.count == c->count && m.entry->sym == sel)
        return m.entry;
    t_messlist *e = class_fastlookup(c, sel);
    // Failures are not stored, so a hit is never null and a selector that was unknown is searched
    // for again next time.
    if (e)
        m = t_lookupmemo{c, sel, c->messlist, c->count, e};
    return e;
}

} // namespace

// A receiver without a usable class gets an entry whose function answers 0, so null means just one
// thing: a working class without a method for sel.
t_messlist *object_mess(t_object *x, t_symbol *sel)
{
    if (!x || !x->messlist)
        return &g_mess_nonmethod;
    t_kivclass *c = obj_classof(x);
    if (!c || !c->messlist)
        return &g_mess_nonmethod;
    static t_symbol *const s_free = objsyms().free;
    // Tested before the tables, so that neither the class nor a method attached to the object can
    // replace object_free here.
    if (sel == s_free)
        return &g_mess_free;
    if (c->flags & CLASS_FLAG_OBJECTMETHODS) {
        t_object *own = nullptr;
        if (object_obex_lookup(x, objsyms().methods, &own) == 0 && own) {
            t_object *m = nullptr;
            if (hashtab_lookup(reinterpret_cast<t_hashtab *>(own), sel, &m) == 0 && m)
                return &reinterpret_cast<t_method_object *>(m)->messlist;
        }
    }
    return class_lookup_memo(c, sel);
}

t_object *object_getmethod_object(t_object *x, t_symbol *sel)
{
    if (!obj_islive(x) || !sel)
        return nullptr;
    return reinterpret_cast<t_object *>(method_object_for(x, sel));
}

// Starts over with a new x whenever a decorator or a box hands over another object. Objects marked
// KIV_MESSLIST_MAGIC_OBEX try their methods, then attribute accessors, then the decorator, then
// the default for getvalueof. A null result can come from the method itself or mean that none was
// found.
void *object_method_imp(void *xv, void *selv, void *p1, void *p2, void *p3, void *p4, void *p5, void *p6,
                        void *p7, void *p8)
{
    auto *x = static_cast<t_object *>(xv);
    auto *sel = static_cast<t_symbol *>(selv);
    if (!sel) {
        object_warn(nullptr, "trying to call NULL method");
        return nullptr;
    }
    const t_objsyms &ss = objsyms();
    t_object *last_tried = nullptr;
    while (x && x->messlist) {
        // Video objects are passed whole to hook 0, their own dispatcher. While the hooks cannot
        // be bound, such an object goes on to the tests below.
        if (is_vzt(x) && obex_vzt_init()) {
            auto hook = kiv_fn<method10>(s_vzt[0].load(std::memory_order_acquire));
            return hook(x, sel, p1, p2, p3, p4, p5, p6, p7, p8);
        }
        if (is_obex(x)) {
            if (t_messlist *m = object_mess(x, sel); m && m->fun)
                return kiv_fn<method8>(m->fun)(x, p1, p2, p3, p4, p5, p6, p7, p8);
            if (!(obj_classof(x)->flags & CLASS_FLAG_NOATTRIBUTES)) {
                t_object *attr = nullptr;
                long isget = 0;
                if (method acc = object_attr_method(x, sel, &attr, &isget)) {
                    // An accessor takes the attribute object as an extra second argument, hence
                    // ten words where a method gets nine. Only a write is followed by a
                    // notification.
                    void *r = kiv_fn<method10>(acc)(x, attr, p1, p2, p3, p4, p5, p6, p7, p8);
                    if (!isget)
                        object_notify(x, ss.attr_modified, attr);
                    return r;
                }
            }
            if (t_messlist *d = class_fastlookup(obj_classof(x), ss.decorator); d && d->fun) {
                auto *y =
                    static_cast<t_object *>(call_as(d->fun, static_cast<word>(x), static_cast<word>(sel)));
                if (!y)
                    return nullptr;
                // The decorator's answer becomes the receiver and is examined from the start, so
                // it may be of a different kind than x.
                x = y;
                continue;
            }
            if (sel == ss.getvalueof && p1 && p2)
                return reinterpret_cast<void *>(static_cast<intptr_t>(
                    object_getvalueof_default(x, static_cast<long *>(p1), static_cast<t_atom **>(p2))));
            return nullptr;
        }
        // Older objects answer from their message list only.
        if (sel == ss.free) {
            freeobject(x);
            return nullptr;
        }
        if (method f = zgetfn(x, sel))
            return kiv_fn<method8>(f)(x, p1, p2, p3, p4, p5, p6, p7, p8);
        t_object *inner = objseam_patcher_box_getobject(x);
        // A box without the method passes the message to the object inside it. The comparisons
        // keep a box that hands back itself, or the object just tried, from being followed again.
        if (inner && inner != last_tried && inner != x) {
            last_tried = inner;
            x = inner;
            continue;
        }
        return nullptr;
    }
    warn("method %s called on invalid object", sel->name);
    return nullptr;
}

void *(object_method)(void *x, t_symbol *sel, ...)
{
    // Eight words are collected whatever the selector, so a method reached this way can take up to
    // eight arguments after the receiver and gets them as words. The parentheses around the
    // function's name keep a function-like macro of that name from being expanded there.
    va_list ap;
    va_start(ap, sel);
    void *p[8];
    va_take_words(ap, p);
    va_end(ap);
    return object_method_imp(x, sel, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
}

// ---------------------------------------------------------------- function lookups

method getfn(t_object *x, t_symbol *sel)
{
    // The three lookups differ when sel is unknown: getfn posts an error and returns nullfn,
    // egetfn returns nullfn silently and zgetfn returns null. For a corrupt object all three
    // report a bug and return nullfn, so a zgetfn result that is not null may still be nullfn.
    if (!obj_islive(x)) {
        bug("getfn (%s): corrupt object", sel ? sel->name : "");
        return kiv_fn<method>(nullfn);
    }
    if (method f = method_only(x, sel))
        return f;
    object_error(x, "doesn't understand \"%s\"", sel ? sel->name : "");
    return kiv_fn<method>(nullfn);
}

method egetfn(t_object *x, t_symbol *sel)
{
    if (!obj_islive(x)) {
        bug("egetfn (%s): corrupt object", sel ? sel->name : "");
        return kiv_fn<method>(nullfn);
    }
    method f = method_only(x, sel);
    return f ? f : kiv_fn<method>(nullfn);
}

method zgetfn(t_object *x, t_symbol *sel)
{
    if (!obj_islive(x)) {
        bug("zgetfn (%s): corrupt object", sel ? sel->name : "");
        return kiv_fn<method>(nullfn);
    }
    return method_only(x, sel);
}

t_messlist *getml(t_object *x, t_symbol *sel)
{
    if (!obj_islive(x))
        return nullptr;
    // Walks the raw list up to the entry with a null symbol. Methods attached to the object,
    // attributes and the special treatment of free play no part here.
    for (t_messlist *m = x->messlist; m->sym; ++m)
        if (m->sym == sel)
            return m;
    return nullptr;
}

method object_getmethod(void *xv, t_symbol *sel)
{
    auto *x = static_cast<t_object *>(xv);
    // Stands for "no such method" here, where the lookups above use nullfn or null. The branch for
    // older objects still returns what zgetfn gives, which is null for an unknown selector.
    const method f_false = kiv_fn<method>(method_false);
    if (!obj_islive(x))
        return f_false;
    if (!is_obex(x)) {
        if (is_vzt(x) && obex_vzt_init())
            return kiv_fn<method>(call_as(s_vzt[1].load(std::memory_order_acquire), static_cast<word>(x),
                                          static_cast<word>(sel)));
        if (sel == objsyms().free)
            return kiv_fn<method>(freeobject);
        return zgetfn(x, sel);
    }
    t_kivclass *c = obj_classof(x);
    if (method f = class_method(c, sel); f != f_false)
        return f;
    if (!(c->flags & CLASS_FLAG_NOATTRIBUTES)) {
        t_object *attr = nullptr;
        long isget = 0;
        // The accessor expects the attribute object as its second argument, as object_method_imp
        // passes it, so it cannot be called like an ordinary method.
        if (method acc = object_attr_method(x, sel, &attr, &isget))
            return acc;
    }
    if (t_messlist *d = class_fastlookup(c, objsyms().decorator); d && d->fun)
        if (auto *y = static_cast<t_object *>(call_as(d->fun, static_cast<word>(x), static_cast<word>(sel))))
            return egetfn(y, sel);
    return f_false;
}

namespace
{

// What object_method would call for sel, and on which object.
method direct_lookup(t_object *x, t_symbol *sel, t_object **on)
{
    *on = nullptr;
    // Failures answer nullfn and leave *on null, except where the search ends in egetfn: there *on
    // is already set, and egetfn may itself answer nullfn.
    const method f_null = kiv_fn<method>(nullfn);
    if (!sel) {
        warn("trying to call NULL method");
        return f_null;
    }
    if (!x || !x->messlist) {
        warn("method %s called on invalid object", sel->name);
        return f_null;
    }
    if (!is_obex(x)) {
        *on = x;
        return egetfn(x, sel);
    }
    if (t_messlist *m = object_mess(x, sel); m && m->fun) {
        *on = x;
        return m->fun;
    }
    t_kivclass *c = obj_classof(x);
    if (!(c->flags & CLASS_FLAG_NOATTRIBUTES)) {
        t_object *attr = nullptr;
        long isget = 0;
        if (object_attr_method(x, sel, &attr, &isget)) {
            // An accessor needs the attribute object as an extra argument, which a caller who
            // treats it as a plain method would not pass, so it is refused.
            warn("not allowed to get attr method %s with object_method_get", sel->name);
            return f_null;
        }
    }
    if (t_messlist *d = class_fastlookup(c, objsyms().decorator); d && d->fun) {
        if (auto *y =
                static_cast<t_object *>(call_as(d->fun, static_cast<word>(x), static_cast<word>(sel)))) {
            *on = y;
            return egetfn(y, sel);
        }
    }
    if (sel == objsyms().getvalueof)
        warn("not allowed to get getvalueof method %s with object_method_get", sel->name);
    return f_null;
}

} // namespace

method object_method_direct_getmethod(t_object *x, t_symbol *sel)
{
    t_object *on = nullptr;
    return direct_lookup(x, sel, &on);
}

void *object_method_direct_getobject(t_object *x, t_symbol *sel)
{
    t_object *on = nullptr;
    // The whole search runs again, so asking for the method and then for the object runs a
    // decorator twice and repeats the warnings.
    direct_lookup(x, sel, &on);
    return on;
}

// ---------------------------------------------------------------- video layer

long obex_vzt_init(void)
{
    if (s_vzt_bound.load(std::memory_order_acquire))
        return 1;
    t_object *glimra = objsyms().glimra->thing;
    if (!obj_islive(glimra))
        return 0;
    // The functions are gathered locally first. One that is missing makes the call return 0 with
    // s_vzt untouched, so that a later call can try again.
    method found[k_vzt_hooks];
    for (int i = 0; i < k_vzt_hooks; ++i) {
        found[i] = zgetfn(glimra, gensym(k_vzt_names[i]));
        if (!found[i] || found[i] == kiv_fn<method>(nullfn))
            return 0;
    }
    for (int i = 0; i < k_vzt_hooks; ++i)
        s_vzt[i].store(found[i], std::memory_order_relaxed);
    // Stored after the hooks with release, so that a thread that reads true with acquire also sees
    // all of them.
    s_vzt_bound.store(true, std::memory_order_release);
    return 1;
}

method obex_vzt_hook(t_symbol *sel)
{
    // Unlike obex_vzt_init this does not try to bind, so it answers null until the binding has
    // succeeded.
    if (!sel || !s_vzt_bound.load(std::memory_order_acquire))
        return nullptr;
    for (int i = 0; i < k_vzt_hooks; ++i)
        if (std::strcmp(sel->name, k_vzt_names[i]) == 0)
            return s_vzt[i].load(std::memory_order_acquire);
    return nullptr;
}

// ---------------------------------------------------------------- method objects

namespace
{

std::atomic<t_kivclass *> s_method_object_class{nullptr};

t_symbol *mo_getname(t_method_object *x)
{
    return x->messlist.sym;
}

void mo_setname(t_method_object *x, t_symbol *s)
{
    x->messlist.sym = s;
}

t_messlist *mo_getmesslist(t_method_object *x)
{
    // This points into the object itself: writes through it change the method, and it is valid
    // only while the object lives.
    return &x->messlist;
}

void mo_setmesslist(t_method_object *x, t_messlist *entry)
{
    if (entry)
        x->messlist = *entry;
}

} // namespace

t_kivclass *method_object_class(void)
{
    return s_method_object_class.load(std::memory_order_acquire);
}

void method_object_initclass(void)
{
    if (method_object_class())
        return;
    t_kivclass *c =
        class_new("method_object", kiv_fn<method>(method_object_new_messlist),
                  kiv_fn<method>(method_object_free), sizeof(t_method_object), nullptr, A_CANT, 0);
    if (!c)
        return;
    class_addmethod(c, kiv_fn<method>(object_clone_generic), "object_clone", A_CANT, 0);
    class_addmethod(c, kiv_fn<method>(mo_getname), "getname", A_CANT, 0);
    class_addmethod(c, kiv_fn<method>(mo_setname), "setname", A_CANT, 0);
    class_addmethod(c, kiv_fn<method>(mo_getmesslist), "getmesslist", A_CANT, 0);
    class_addmethod(c, kiv_fn<method>(mo_setmesslist), "setmesslist", A_CANT, 0);
    class_register(objsyms().nobox, c);
    // Published last, so that a thread that gets the class from method_object_class also sees the
    // methods added above.
    s_method_object_class.store(c, std::memory_order_release);
}

t_method_object *method_object_new_messlist(t_messlist *entry)
{
    // During start-up the class itself is not there yet while its own
    // methods are being added.
    t_kivclass *c = method_object_class();
    if (!c)
        return nullptr;
    auto *x = static_cast<t_method_object *>(object_alloc(c));
    if (!x)
        return nullptr;
    if (entry)
        x->messlist = *entry;
    return x;
}

void method_object_readtypes(t_messlist *entry, va_list ap)
{
    // A 0 ends the list, and after DISPATCH_MAXARGS codes no 0 is read. The 0 itself is not
    // stored, so the entry must come in zeroed for a shorter list to have an end;
    // method_object_new does this with its empty braces.
    for (int i = 0; i < DISPATCH_MAXARGS; ++i) {
        const int code = va_arg(ap, int);
        if (!code)
            break;
        entry->type[i] = static_cast<char>(code);
    }
}

t_method_object *method_object_new(method fun, const char *name, ...)
{
    t_messlist entry{};
    // Without a function or a name the further arguments are not read, and the object is made from
    // an all-zero entry.
    if (fun && name) {
        entry.sym = gensym(name);
        entry.fun = fun;
        va_list ap;
        va_start(ap, name);
        method_object_readtypes(&entry, ap);
        va_end(ap);
    }
    return method_object_new_messlist(&entry);
}

void method_object_free(t_method_object *)
{
    // The entry is borrowed from its class or owner: nothing to free.
}

t_symbol *method_object_getname(t_method_object *x)
{
    return x ? x->messlist.sym : nullptr;
}

void method_object_setname(t_method_object *x, t_symbol *s)
{
    if (x)
        x->messlist.sym = s;
}

method method_object_getmethod(t_method_object *x)
{
    return x ? x->messlist.fun : nullptr;
}

void method_object_setmethod(t_method_object *x, method m)
{
    if (x)
        x->messlist.fun = m;
}

t_messlist *method_object_getmesslist(t_method_object *x)
{
    return x ? &x->messlist : nullptr;
}

void method_object_setmesslist(t_method_object *x, t_messlist *entry)
{
    // The entry is copied whole, so selector, function and type codes change together, and later
    // changes to the caller's struct do not reach the object.
    if (x && entry)
        x->messlist = *entry;
}

// The messages every box class answers. Those whose behaviour belongs to
// later parts of the patcher model (ordering, dragging, saving, help, the
// box's own notifications) are reached through the box seam when called,
// so that a part installed after the class set-up still serves them.

#include "model/boxes/jbox_internal.h"
#include "model/boxes/jbox_save.h"
#include "model/boxes/jboxview.h"

#include <cstddef>
#include <iterator>
#include <utility>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Messages served by later parts, in the order of the message table.
constexpr const char *k_cant_later[] = {"boxcontextmenu",
                                        "orderafter",
                                        "orderbefore",
                                        "orderincrement",
                                        "orderdecrement",
                                        "bringtofront",
                                        "bringforward",
                                        "sendtoback",
                                        "sendbackward",
                                        "canmoveforward",
                                        "canmovebackward",
                                        "acceptsdrag",
                                        "dragenter",
                                        "dragexit",
                                        "dragmove",
                                        "dragdrop",
                                        "drag_attr_connectmessage",
                                        "drag_connectmessage",
                                        "drag_generic_connectmessage",
                                        "drag_applyprototype",
                                        "drag_jbox_message",
                                        "drag_jbox_connect",
                                        "drag_applycolor"};
// The arrays have static storage, so they can serve as template arguments: an array together with
// an index picks out one forwarder. A name added to one of them gets its own forwarder and its own
// registration with no other change.
constexpr const char *k_cant_notify[] = {"notify", "startprogress", "stopprogress"};
constexpr const char *k_gimme_later[] = {"help", "reference", "openquery"};

using word = void *;

// The name of a forwarded message, looked up once: "notify" is forwarded for
// every attribute a box sets.
template <const char *const *Names, size_t I> t_symbol *forwarded_name()
{
    // Each pair of array and index is a separate instantiation with its own static, so the symbol
    // is looked up on the first call of that one message and reused afterwards.
    static t_symbol *const s_name = gensym(Names[I]);
    return s_name;
}

// An untyped message carries no argument count, so seven pointer-sized words are passed on
// whatever the sender supplied, and the receiver reads just those it declares. Arguments must
// therefore be pointers or integers; a double by value does not fit this signature.
template <const char *const *Names, size_t I>
void *cant_forward(void *x, word a, word b, word c, word d, word e, word f, word g)
{
    // The lookup is repeated on every call, not cached like the name, so a function installed
    // after class set-up is found. Until then the sender gets null, which reads as 0 where an
    // integer result is expected.
    method fn = patcherseam_box_method(forwarded_name<Names, I>());
    if (!fn)
        return nullptr;
    return jbox_fn<void *(*)(void *, word, word, word, word, word, word, word)>(fn)(x, a, b, c, d, e, f, g);
}

template <const char *const *Names, size_t I>
void gimme_forward(t_object *x, t_symbol *s, long argc, t_atom *argv)
{
    method fn = patcherseam_box_method(forwarded_name<Names, I>());
    // With nothing installed, the message is dropped silently; there is no result to report that
    // through.
    if (fn)
        jbox_fn<void (*)(t_object *, t_symbol *, long, t_atom *)>(fn)(x, s, argc, argv);
}

// The fold expression expands to one class_addmethod call per index, in array order, each with a
// distinct function address bound to its own name.
template <const char *const *Names, size_t... I> void add_cant(t_kivclass *c, std::index_sequence<I...>)
{
    (class_addmethod(c, jbox_m(cant_forward<Names, I>), Names[I], A_CANT, 0), ...);
}

template <const char *const *Names, size_t... I> void add_gimme(t_kivclass *c, std::index_sequence<I...>)
{
    (class_addmethod(c, jbox_m(gimme_forward<Names, I>), Names[I], A_GIMME, 0), ...);
}

// ---------------------------------------------------------------- messages of the box itself

void box_message(t_object *x, t_symbol *, long argc, t_atom *argv)
{
    if (argc < 1 || !argv || atom_gettype(argv) != A_SYM)
        return;
    // The first atom becomes the selector and the rest its arguments: "size 10 20" sends "size"
    // with two atoms to the object the box stands for.
    object_method_typed(jbox_getobject(x), atom_getsym(argv), argc - 1, argv + 1, nullptr);
}

long box_subpatcher(t_object *x, t_symbol *, long argc, t_atom *argv, t_atom *rv)
{
    t_object *held = jbox_cast(x)->heldobject;
    void *result = nullptr;
    // A box that holds itself must not be asked, since sending it "subpatcher" would lead back
    // into this method without end.
    if (held && held != x) {
        // The index is optional and defaults to 0; it travels in a pointer-sized argument because
        // the message is sent untyped.
        const long index = (argc > 0 && argv) ? static_cast<long>(atom_getlong(argv)) : 0;
        if (zgetfn(held, jbox_syms().subpatcher))
            result = object_method(held, jbox_syms().subpatcher, reinterpret_cast<void *>(index), nullptr);
    }
    // The return slot is filled on every path, so a caller finds null when there is no held object
    // or it does not answer "subpatcher".
    atom_setobj(rv, result);
    return 0;
}

long box_understands(t_object *x, t_symbol *, long argc, t_atom *argv, t_atom *rv)
{
    t_object *held = jbox_getobject(x);
    long yes = 0;
    // The method pointer is reduced to 1 or 0. A missing or non-symbol argument, like a missing
    // object, gives 0 and not an error.
    if (argc > 0 && argv && atom_gettype(argv) == A_SYM && held)
        yes = zgetfn(held, atom_getsym(argv)) ? 1 : 0;
    atom_setlong(rv, yes);
    return 0;
}

void box_bpupdate(t_object *x, void *arg)
{
    t_object *held = jbox_getobject(x);
    // The update is passed on only if the object has a method for it, so classes without one are
    // left alone.
    if (held && zgetfn(held, jbox_syms().pupdate))
        object_method(held, jbox_syms().pupdate, arg);
}

void box_boxdump(t_object *x)
{
    t_jbox *b = jbox_cast(x);
    // Both names can be missing, and a null must not reach %s, so each falls back to an empty
    // string.
    post("jbox: varname=[%s] kivclass=[%s] background=[%d]", b->varname ? b->varname->name : "",
         object_classname(jbox_getobject(x)) ? object_classname(jbox_getobject(x))->name : "",
         static_cast<int>(b->background));
}

void box_bfixwidth(t_object *x, t_symbol *s, long argc, t_atom *argv)
{
    jbox_bfixwidth(x, s, argc, argv);
}

// The legacy "color" message: numbers above 1 are bytes.
void box_legacycolor(t_object *x, t_symbol *, long argc, t_atom *argv)
{
    if (argc < 1 || !argv)
        return;
    t_jrgba c;
    if (argc == 1) {
        t_atom_long n = atom_getlong(argv);
        // A single number is a palette index clamped to 0..15: -3 gives 0 and 20 gives 15. The
        // clamp is done before narrowing to long.
        jbox_palette(n < 0 ? 0 : n > 15 ? 15 : static_cast<long>(n), &c);
    } else if (argc >= 3) {
        double v[3];
        for (int i = 0; i < 3; i++) {
            v[i] = atom_getfloat(argv + i);
            // Each component is judged on its own, so 255 128 0 becomes 1.0, about 0.502 and 0,
            // while exactly 1 stays at full intensity.
            if (v[i] > 1)
                v[i] /= 255.0;
        }
        // Alpha is taken as given, with no division by 255, and defaults to opaque when only three
        // numbers arrive.
        c = {v[0], v[1], v[2], argc >= 4 ? atom_getfloat(argv + 3) : 1.0};
    } else {
        // Two numbers fit neither form; leaving here keeps the unset colour from being stored.
        return;
    }
    t_atom av[4];
    atom_setfloat(av, c.red);
    atom_setfloat(av + 1, c.green);
    atom_setfloat(av + 2, c.blue);
    atom_setfloat(av + 3, c.alpha);
    // The colour is set through the box's attribute, in the order red, green, blue, alpha, and not
    // written to the struct directly.
    object_attr_setvalueof(x, jbox_syms().color, 4, av);
}

void box_fontchanged(t_object *x, t_symbol *attrname)
{
    jbox_fontchanged(x, attrname);
}

} // namespace

void jbox_class_addmethods(t_kivclass *c, long features)
{
    // This value asks for the legacy "color" message alone. It has to be tested first, because -1
    // has every bit set and would match all the feature tests below.
    if (features == -1) {
        t_atom one;
        atom_setlong(&one, 1);
        // Methods added while this is in force are marked undocumented. It must be cleared before
        // returning, or methods the class adds later would carry the mark too.
        class_sticky(c, sym("sticky_method"), sym("undocumented"),
                     attribute_new_atoms("undocumented", sym("long"), 0, 1, &one));
        class_addmethod(c, jbox_m(box_legacycolor), "color", A_GIMME, 0);
        class_sticky_clear(c, sym("sticky_method"), sym("undocumented"));
        return;
    }
    class_addmethod(c, jbox_m(box_message), "message", A_GIMME, 0);
    add_gimme<k_gimme_later>(c, std::make_index_sequence<std::size(k_gimme_later)>{});
    class_addmethod(c, jbox_m(box_subpatcher), "subpatcher", A_GIMMEBACK, 0);
    class_addmethod(c, jbox_m(box_understands), "understands", A_GIMMEBACK, 0);
    class_addmethod(c, jbox_m(box_bpupdate), "bpupdate", A_CANT, 0);
    class_addmethod(c, jbox_m(jbox_appendtodictionary), "appendtodictionary", A_CANT, 0);
    add_cant<k_cant_later>(c, std::make_index_sequence<std::size(k_cant_later)>{});
    class_addmethod(c, jbox_m(box_boxdump), "boxdump", A_CANT, 0);
    class_addmethod(c, jbox_m(jbox_iosetup), "iosetup", A_CANT, 0);
    class_addmethod(c, jbox_m(jbox_dynlet_begin), "dynlet_begin", A_CANT, 0);
    class_addmethod(c, jbox_m(jbox_dynlet_end), "dynlet_end", A_CANT, 0);
    class_addmethod(c, jbox_m(jbox_dynlet_update), "dynlet_update", A_CANT, 0);
    add_cant<k_cant_notify>(c, std::make_index_sequence<std::size(k_cant_notify)>{});
    if (features & JBOX_FEATURE_CONTAINEDVIEW)
        jboxview_addmethods(c);
    if (features & JBOX_FEATURE_TEXT) {
        class_addmethod(c, jbox_m(jbox_reline), "reline", A_CANT, 0);
        class_addmethod(c, jbox_m(jbox_settext), "settext", A_CANT, 0);
        class_addmethod(c, jbox_m(jbox_bfont), "bfont", A_CANT, 0);
        class_addmethod(c, jbox_m(box_fontchanged), "fontchanged", A_CANT, 0);
        class_addmethod(c, jbox_m(jbox_measuretext), "measuretext", A_CANT, 0);
        class_addmethod(c, jbox_m(jbox_fontfixwidth), "fontfixwidth", A_CANT, 0);
    }
    // Both variants answer the same name, so just one is registered: text boxes go through
    // jbox_bfixwidth, others through jbox_set_to_defaultsize. Without this flag, neither is added
    // here, even for a text box.
    if (features & JBOX_FEATURE_FIXWIDTH) {
        if (features & JBOX_FEATURE_TEXT)
            class_addmethod(c, jbox_m(box_bfixwidth), "bfixwidth", A_GIMME, 0);
        else
            class_addmethod(c, jbox_m(jbox_set_to_defaultsize), "bfixwidth", A_GIMME, 0);
    }
}

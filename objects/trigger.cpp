// trigger (t): one message out of several outlets, rightmost first, each
// outlet converting it to the kind its argument names or sending a constant.
#include "objects/objects.h"

#include <cstring>

namespace objects
{
namespace
{

// Turns each creation argument into an element that says what its outlet sends, then answers every
// input by walking the elements from right to left. The handlers pack their input into a t_input,
// fan passes it to send_element for each element, and that function converts it, replaces it with
// a constant or forwards it whole. The elements are fixed after trigger_new, so sending only reads
// them.
t_kivclass *s_trigger_class;

// The first five kinds convert the input, K_PASS forwards it with a special rule for lists, and
// the K_CONST kinds ignore it and send the stored atom.
enum t_kind { K_INT, K_FLOAT, K_BANG, K_LIST, K_SYMBOL, K_PASS, K_CONST_INT, K_CONST_FLOAT, K_CONST_MSG };

struct t_element {
    t_kind kind;
    t_atom value; // the constant of the constant kinds
    void *outlet;
};

struct t_trigger {
    t_object ob;
    long count;
    // Owned by the object, with count entries in outlet order from left to right.
    t_element *elements;
};

t_symbol *empty()
{
    return gensym("");
}

bool one_letter(t_symbol *s, char c)
{
    // The second character is read only after the first has matched, so a name of no characters is
    // never read past its end.
    return s->name[0] == c && s->name[1] == 0;
}

// Only the first two characters count: #1 and #12 are placeholders, while #x is an ordinary
// message.
bool is_placeholder(t_symbol *s)
{
    return s->name[0] == '#' && s->name[1] >= '0' && s->name[1] <= '9';
}

// Sorts one argument by type and spelling. For the arguments b 5 2.5 foo the kinds are K_BANG,
// K_CONST_INT, K_CONST_FLOAT and K_CONST_MSG. Only single letters name a conversion, so the full
// word bang becomes a constant message.
void element_from_atom(t_element &e, const t_atom &a)
{
    // The atom is kept for every kind, but only the constant kinds read it again.
    e.value = a;
    if (a.type == A_LONG) {
        e.kind = K_CONST_INT;
    } else if (a.type == A_FLOAT) {
        e.kind = K_CONST_FLOAT;
    } else if (a.type == A_SYM) {
        t_symbol *s = a.value.w_sym;
        if (one_letter(s, 'i'))
            e.kind = K_INT;
        else if (one_letter(s, 'f'))
            e.kind = K_FLOAT;
        else if (one_letter(s, 'b'))
            e.kind = K_BANG;
        else if (one_letter(s, 'l'))
            e.kind = K_LIST;
        else if (one_letter(s, 's'))
            e.kind = K_SYMBOL;
        else if (is_placeholder(s))
            e.kind = K_PASS;
        else
            e.kind = K_CONST_MSG;
    } else {
        e.kind = K_INT;
    }
}

// Chooses the outlet type from the kind, so the kind must be set before this is called.
void *element_outlet(t_trigger *x, const t_element &e)
{
    switch (e.kind) {
    case K_INT:
    case K_CONST_INT:
        return outlet_new(x, "int");
    case K_FLOAT:
    case K_CONST_FLOAT:
        return outlet_new(x, "float");
    case K_BANG:
        return outlet_new(x, "bang");
    case K_CONST_MSG: {
        t_symbol *s = e.value.value.w_sym;
        // Any symbol starting with get, such as getsize, has an untyped outlet; other constant
        // messages pass their symbol to c_outlet_new.
        return std::strncmp(s->name, "get", 3) == 0 ? outlet_new(x, nullptr) : c_outlet_new(x, s);
    }
    default:
        return outlet_new(x, nullptr);
    }
}

void *trigger_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = static_cast<t_trigger *>(object_alloc(s_trigger_class));
    if (!x)
        return nullptr;
    // Without arguments there are two integer elements, but their outlets are made untyped rather
    // than through element_outlet.
    const bool defaults = argc <= 0 || !argv;
    x->count = defaults ? 2 : argc;
    x->elements = static_cast<t_element *>(sysmem_newptrclear(long(sizeof(t_element) * x->count)));
    // count is already set here, but no outlets exist yet, so releasing the object is all the
    // cleanup needed.
    if (!x->elements) {
        object_free(x);
        return nullptr;
    }
    for (long i = 0; i < x->count; ++i) {
        if (defaults)
            x->elements[i].kind = K_INT;
        else
            element_from_atom(x->elements[i], argv[i]);
    }
    // Each new outlet becomes the leftmost: make them from the right.
    for (long i = x->count - 1; i >= 0; --i)
        x->elements[i].outlet = defaults ? outlet_new(x, nullptr) : element_outlet(x, x->elements[i]);
    return x;
}

void trigger_free(t_trigger *x)
{
    sysmem_freeptr(x->elements);
}

// The input, in every form an element may ask for.
struct t_input {
    // Tells which other fields carry data: INT uses n, FLOAT uses f, LIST uses argc and argv,
    // MESSAGE uses sel as well, and BANG uses none. The argv pointer is borrowed from the caller
    // and valid only during the call.
    enum { INT, FLOAT, LIST, BANG, MESSAGE } form;
    t_symbol *sel;
    long argc;
    t_atom *argv;
    t_atom_long n;
    double f;
};

// The final branch sends the stored symbol as a selector with no arguments, so call this only for
// the constant kinds.
void send_const(const t_element &e)
{
    if (e.kind == K_CONST_INT)
        outlet_int(e.outlet, e.value.value.w_long);
    else if (e.kind == K_CONST_FLOAT)
        outlet_float(e.outlet, e.value.value.w_float);
    else
        outlet_anything(e.outlet, e.value.value.w_sym, 0, nullptr);
}

// Sends the input on in the form it arrived in, without conversion.
void send_whole(const t_element &e, const t_input &in)
{
    switch (in.form) {
    case t_input::INT:
        outlet_int(e.outlet, in.n);
        break;
    case t_input::FLOAT:
        outlet_float(e.outlet, in.f);
        break;
    case t_input::LIST:
        outlet_list(e.outlet, nullptr, short(in.argc), in.argv);
        break;
    case t_input::BANG:
        outlet_bang(e.outlet);
        break;
    case t_input::MESSAGE:
        outlet_anything(e.outlet, in.sel, short(in.argc), in.argv);
        break;
    }
}

// Decides for one element what to send, from the pair of element kind and input form.
void send_element(const t_element &e, const t_input &in)
{
    switch (e.kind) {
    // Bangs and messages have no number to convert and send 0. A list gives its first element;
    // reading argv[0] needs no check because trigger_list refuses empty lists.
    case K_INT:
        outlet_int(e.outlet, in.form == t_input::INT     ? in.n
                             : in.form == t_input::FLOAT ? trunc_to_long(in.f)
                             : in.form == t_input::LIST  ? atom_as_long(in.argv[0])
                                                         : 0);
        break;
    case K_FLOAT:
        outlet_float(e.outlet, in.form == t_input::INT     ? double(in.n)
                               : in.form == t_input::FLOAT ? in.f
                               : in.form == t_input::LIST  ? atom_as_double(in.argv[0])
                                                           : 0.0);
        break;
    case K_BANG:
        outlet_bang(e.outlet);
        break;
    case K_CONST_INT:
    case K_CONST_FLOAT:
    case K_CONST_MSG:
        send_const(e);
        break;
    case K_LIST:
        send_whole(e, in);
        break;
    // A number becomes an empty symbol with no arguments, and a list goes out as arguments behind
    // that same selector. Bangs and messages are forwarded as they are.
    case K_SYMBOL:
        if (in.form == t_input::INT || in.form == t_input::FLOAT)
            outlet_anything(e.outlet, empty(), 0, nullptr);
        else if (in.form == t_input::LIST)
            outlet_anything(e.outlet, empty(), short(in.argc), in.argv);
        else
            send_whole(e, in);
        break;
    // A list that begins with a number is cut down to that number: 3 4 5 sends just 3. A list that
    // begins with something else keeps all its elements.
    case K_PASS:
        if (in.form == t_input::LIST) {
            const t_atom &a1 = in.argv[0];
            if (a1.type == A_LONG)
                outlet_int(e.outlet, a1.value.w_long);
            else if (a1.type == A_FLOAT)
                outlet_float(e.outlet, a1.value.w_float);
            else
                outlet_anything(e.outlet, empty(), short(in.argc), in.argv);
        } else {
            send_whole(e, in);
        }
        break;
    }
}

void fan(t_trigger *x, const t_input &in)
{
    // Counting down gives the rightmost-first order. Each element has finished sending before the
    // next one starts, so what the right outlets set in motion is done before the left ones fire.
    for (long i = x->count - 1; i >= 0; --i)
        send_element(x->elements[i], in);
}

void trigger_int(t_trigger *x, t_atom_long n)
{
    fan(x, {t_input::INT, nullptr, 0, nullptr, n, 0.0});
}

void trigger_float(t_trigger *x, double f)
{
    fan(x, {t_input::FLOAT, nullptr, 0, nullptr, 0, f});
}

void trigger_bang(t_trigger *x)
{
    fan(x, {t_input::BANG, nullptr, 0, nullptr, 0, 0.0});
}

void trigger_list(t_trigger *x, t_symbol *, long argc, t_atom *argv)
{
    // Guards every later read of argv[0] in send_element.
    if (argc <= 0 || !argv)
        return;
    fan(x, {t_input::LIST, nullptr, argc, argv, 0, 0.0});
}

void trigger_anything(t_trigger *x, t_symbol *s, long argc, t_atom *argv)
{
    fan(x, {t_input::MESSAGE, s, argc, argv, 0, 0.0});
}

void trigger_assist(t_trigger *x, void *, long m, long a, char *s)
{
    if (m == ASSIST_INLET) {
        assist_printf(s, "Message to be Fanned to Multiple Outputs");
        return;
    }
    // The index must be checked before it is used on the elements array.
    if (m != ASSIST_OUTLET || a < 0 || a >= x->count)
        return;
    const t_element &e = x->elements[a];
    // Symbol names can be longer than this buffer; snprintf cuts them and still ends the text.
    char what[256];
    switch (e.kind) {
    case K_PASS:
        std::snprintf(what, sizeof what, "anything");
        break;
    case K_CONST_INT:
        std::snprintf(what, sizeof what, "%lld", static_cast<long long>(e.value.value.w_long));
        break;
    case K_CONST_FLOAT:
        std::snprintf(what, sizeof what, "%f", e.value.value.w_float);
        break;
    case K_CONST_MSG:
        std::snprintf(what, sizeof what, "%s", e.value.value.w_sym->name);
        break;
    case K_INT:
        std::snprintf(what, sizeof what, "int");
        break;
    case K_FLOAT:
        std::snprintf(what, sizeof what, "float");
        break;
    case K_SYMBOL:
        std::snprintf(what, sizeof what, "symbol");
        break;
    case K_LIST:
        std::snprintf(what, sizeof what, "list");
        break;
    case K_BANG:
        std::snprintf(what, sizeof what, "bang");
        break;
    }
    // The outlet index is turned into firing order: with three outlets, outlet 2 shows order 1 and
    // outlet 0 shows order 3.
    assist_printf(s, "Output Order %ld (%s)", x->count - a, what);
}

} // namespace

void trigger_initclass()
{
    // A_GIMME hands trigger_new the raw atoms, whose types it needs to tell constants from type
    // letters.
    t_kivclass *c =
        class_new("trigger", fn(trigger_new), fn(trigger_free), long(sizeof(t_trigger)), nullptr, A_GIMME, 0);
    class_addmethod(c, fn(trigger_int), "int", A_LONG, 0);
    class_addmethod(c, fn(trigger_float), "float", A_FLOAT, 0);
    class_addmethod(c, fn(trigger_list), "list", A_GIMME, 0);
    class_addmethod(c, fn(trigger_bang), "bang", 0);
    class_addmethod(c, fn(trigger_anything), "anything", A_GIMME, 0);
    class_addmethod(c, fn(trigger_assist), "assist", A_CANT, 0);
    s_trigger_class = register_box(c);
    // The short name shares the same class, so it needs no methods of its own.
    class_alias(c, gensym("t"));
}

} // namespace objects

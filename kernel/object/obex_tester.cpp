// The kernel's own test classes "obex_tester" and "obex_tester_subclass":
// every kind of method type, attributes of most types with attribute
// attributes and sticky settings, and a subclass that replaces a method and
// calls its superclass's version.
#include "kiv_inherit.h"

#include "kernel/object/object_internal.h"
#include "kiv_atoms.h"
#include "kiv_attrdecl.h"
#include "kiv_attributes.h"
#include "kiv_class.h"
#include "kiv_dictionary.h"
#include "kiv_object.h"
#include "kiv_post.h"
#include "kiv_sched.h"
#include "kiv_symbols.h"

#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <mutex>

namespace
{

// Casts a function to the generic method type that class_new and class_addmethod take. The cast
// loses the parameter list, so the A_ types given at registration must agree with the function's
// real parameters.
template <class F> method as_method(F f)
{
    return kiv_fn<method>(f);
}

// The t_object header has to come first, since object_alloc writes it at the start of the memory.
// define() locates the other fields with offsetof and names their types in strings, so a field
// that changes type here needs its registered type changed there too.
struct t_obex_tester {
    t_object ob;
    void *obex;
    char attrchar;
    t_atom_long attrint;
    float attrfloat;
    t_symbol *attrsym;
    t_atom_long attrintarray[4];
    t_atom attratomarray[4];
};

// base has to stay the first member: tester_new and the inherited handlers treat the same memory
// as a t_obex_tester, and the superclass's attribute offsets are measured from its start.
struct t_obex_tester_subclass {
    t_obex_tester base;
    t_atom_long anotherattrint;
};

// Both pointers stay null until define() has registered the class in question. Before that,
// tester_new gets null from object_alloc and makes nothing.
t_kivclass *s_tester = nullptr;
t_kivclass *s_subclass = nullptr;
std::once_flag s_once;

// Every line goes to the console and, mirrored, to the system log.
void say(t_object *x, const char *fmt, ...) KIV_PRINTF(2, 3);
void say(t_object *x, const char *fmt, ...)
{
    char line[POST_LINE_SIZE];
    va_list ap;
    va_start(ap, fmt);
    // A line longer than the buffer is cut at POST_LINE_SIZE - 1 characters and still ends in a
    // null.
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    // The finished text is passed through %s, so a percent sign that came in with a symbol name is
    // printed and not taken for a format.
    object_post(x, "%s", line);
    cpost("%s\n", line);
}

void *tester_new(t_symbol *, long ac, t_atom *av)
{
    // The class has CLASS_FLAG_NEWDICTIONARY, so object_new_typed sends one atom that holds a
    // dictionary. Arguments that don't start with a dictionary make no object.
    t_dictionary *d = object_dictionaryarg(ac, av);
    if (!d)
        return nullptr;
    auto *x = static_cast<t_obex_tester *>(object_alloc(s_tester));
    if (!x)
        return nullptr;
    // Starting values go in before attr_dictionary_process, so that values from d can replace
    // them. attrintarray begins as 0, 10, 20, 30.
    x->attrint = 0;
    x->attrsym = gensym("");
    for (int i = 0; i < 4; i++)
        x->attrintarray[i] = 10 * i;
    attr_dictionary_process(&x->ob, d);
    return x;
}

void tester_cant(t_obex_tester *x)
{
    say(&x->ob, "obex tester CANT");
}

void tester_gimme(t_obex_tester *x, t_symbol *, long ac, t_atom *)
{
    say(&x->ob, "obex tester gimme: ac %d", static_cast<int>(ac));
}

// Answers through rv with the square of the first argument, so 7 gives 49, or with -1 if there are
// no arguments. With a null rv the line is still posted and the result is dropped.
t_kiv_err tester_gimmeback(t_obex_tester *x, t_symbol *, long ac, t_atom *av, t_atom *rv)
{
    const t_atom_long v = ac > 0 ? atom_getlong(av) : 0;
    say(&x->ob, "obex tester gimmeback av = %d", static_cast<int>(v));
    if (rv)
        atom_setlong(rv, ac > 0 ? v * v : -1);
    return KIV_ERR_NONE;
}

void tester_bang(t_obex_tester *x)
{
    say(&x->ob, "obex tester bang");
}

void tester_int(t_obex_tester *x, t_atom_long n)
{
    say(&x->ob, "obex tester int %lld", static_cast<long long>(n));
}

void tester_float(t_obex_tester *x, double f)
{
    say(&x->ob, "obex tester float %f", f);
}

void tester_symbol(t_obex_tester *x, t_symbol *s)
{
    say(&x->ob, "obex tester symbol %s", s ? s->name : "");
}

// Bound to both "anything" and "myhiddenmess"; the selector s in the posted line shows which
// message arrived.
void tester_anything(t_obex_tester *x, t_symbol *s, long, t_atom *)
{
    say(&x->ob, "obex tester anything: %s", s ? s->name : "");
}

void tester_task(t_obex_tester *x, t_symbol *, long, t_atom *)
{
    say(&x->ob, "obex tester starting backgroundtask");
    const double start = systimer_gettime();
    // volatile makes each pass really load and store v, so the loop can't be folded away. The
    // squares of sine and cosine add up to 1, so v is about 1 from the first pass on and the
    // posted result is close to 1.0.
    volatile double v = 0.74;
    for (long i = 0; i < 100000000L; i++) {
        const double s = std::sin(v), c = std::cos(v);
        v = std::sqrt(s * s + c * c);
    }
    say(&x->ob, "obex tester finished backgroundtask result=%f time=%f", static_cast<double>(v),
        systimer_gettime() - start);
}

// Frees the object it was called on. The line is therefore posted first, and neither this function
// nor its caller may use x afterwards.
void tester_complete(t_obex_tester *x, t_symbol *, long, t_atom *)
{
    say(&x->ob, "obex tester backgroundtask COMPLETE");
    object_free(x);
}

// Registered as A_CANT because its sender and data pointers can't be built from typed atoms. data
// is narrowed to unsigned to suit %x, so a 64-bit pointer shows only its low 32 bits.
void tester_notify(t_obex_tester *x, t_symbol *s, t_symbol *msg, void *sender, void *data)
{
    say(&x->ob, "obex tester NOTIFY: sender=%s, msg=%s, class=%s, obj=%p, data=%x", s ? s->name : "",
        msg ? msg->name : "", sender ? object_classname(sender)->name : "", sender,
        static_cast<unsigned>(reinterpret_cast<uintptr_t>(data)));
}

long attrchar_get(t_obex_tester *x, void *, long *count, t_atom **atoms)
{
    char alloc = 0;
    // Failure is reported before *atoms is touched, so the write below relies on atom_alloc having
    // provided room for one atom.
    if (atom_alloc(count, atoms, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    atom_setlong(*atoms, x->attrchar);
    return KIV_ERR_NONE;
}

long attrchar_set(t_obex_tester *x, void *, long count, t_atom *atoms)
{
    // With no value the field keeps its content and the call still succeeds. The value is narrowed
    // to a char, so 300 is stored as 44.
    if (count > 0 && atoms)
        x->attrchar = static_cast<char>(atom_getlong(atoms));
    return KIV_ERR_NONE;
}

// Runs tester_new through the superclass. That function asks for s_tester, and object_alloc
// returns the larger subclass record when the inheritance slot names a descendant, which is what
// makes the cast to the subclass type valid.
void *subclass_new(t_symbol *s, long ac, t_atom *av)
{
    auto *x = static_cast<t_obex_tester_subclass *>(class_super_construct(s_subclass, s, ac, av));
    if (x)
        x->anotherattrint = 93;
    return x;
}

// Replaces the superclass's "int". For 5 it posts "SUBCLASS int 5", then tester_int posts "obex
// tester int 5", and last "fakebang", which is bound to tester_bang, posts "obex tester bang".
// Sending "int" in the ordinary way here would come straight back to this function.
void subclass_int(t_obex_tester_subclass *x, t_atom_long n)
{
    t_object *o = &x->base.ob;
    say(o, "SUBCLASS int %lld", static_cast<long long>(n));
    say(o, "SUBCLASS calling super int");
    object_super_method(o, gensym("int"), n);
    say(o, "SUBCLASS calling fakebang");
    object_this_method(o, gensym("fakebang"));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Opens a category that applies to the attributes added after the call, so the order of calls in
// define() decides the grouping.
void sticky_category(t_kivclass *c, const char *group)
{
    class_sticky(c, sym("sticky_attr"), sym("category"),
                 attribute_new_parse("category", sym("symbol"), 0, group));
}

void define()
{
    t_symbol *nobox = sym("nobox");
    t_kivclass *c =
        class_new("obex_tester", as_method(tester_new), nullptr, sizeof(t_obex_tester), nullptr, A_GIMME, 0);
    if (!c)
        return;
    // The dictionary flag is what makes object_new_typed build the single dictionary argument that
    // tester_new insists on.
    c->flags |= 0x2 | CLASS_FLAG_NEWDICTIONARY;
    // object_alloc creates an extension table at this offset only if it is above zero, which holds
    // because the header precedes the field.
    class_obexoffset_set(c, offsetof(t_obex_tester, obex));

    // Opened just before "cant" and cleared right after it, so the setting covers that one method.
    class_sticky(c, sym("sticky_method"), sym("documentable"),
                 attribute_new_parse("documentable", sym("long"), 0, "1"));
    class_addmethod(c, as_method(tester_cant), "cant", A_CANT, 0);
    class_sticky_clear(c, sym("sticky_method"), sym("documentable"));
    class_addmethod(c, as_method(tester_gimme), "gimme", A_GIMME, 0);
    class_addmethod(c, as_method(tester_gimmeback), "gimmeback", A_GIMMEBACK, 0);
    class_addmethod(c, as_method(tester_bang), "bang", 0);
    class_addmethod(c, as_method(tester_int), "int", A_DEFLONG, 0);
    class_addmethod(c, as_method(tester_float), "float", A_DEFFLOAT, 0);
    class_addmethod(c, as_method(tester_symbol), "symbol", A_DEFSYM, 0);
    class_addmethod(c, as_method(tester_anything), "anything", A_GIMME, 0);
    class_sticky(c, sym("sticky_method"), sym("undocumented"),
                 attribute_new_parse("undocumented", sym("long"), 0, "1"));
    class_sticky(c, sym("sticky_method"), sym("obsolete"),
                 attribute_new_parse("obsolete", sym("long"), 0, "1"));
    class_addmethod(c, as_method(tester_anything), "myhiddenmess", A_GIMME, 0);
    class_sticky_clear(c, sym("sticky_method"), nullptr);
    class_addmethod(c, as_method(tester_task), "task", A_GIMME, 0);
    class_addmethod(c, as_method(tester_complete), "complete", A_GIMME, 0);
    class_addmethod(c, as_method(tester_notify), "notify", A_CANT, 0);

    class_sticky(c, sym("sticky_attr"), sym("anotherthing"),
                 attribute_new_parse("anotherthing", sym("symbol"), 0, "\"so damn sticky\""));
    sticky_category(c, "group1");
    class_addattr(c, attr_offset_new("attrchar", sym("char"), 0, as_method(attrchar_get),
                                     as_method(attrchar_set), offsetof(t_obex_tester, attrchar)));
    // An attribute of an attribute is attached by name, so "attrchar" must have been added to the
    // class first.
    class_attr_addattr_parse(c, "attrchar", "default", sym("char"), 0, "5");
    class_attr_addattr_parse(c, "attrchar", "save", sym("long"), 0, "1");
    class_addattr(
        c, attr_offset_new("attrint", sym("long"), 0, nullptr, nullptr, offsetof(t_obex_tester, attrint)));
    class_attr_addattr_parse(c, "attrint", "save", sym("long"), 0, "1");
    sticky_category(c, "group2");
    class_addattr(c, attr_offset_new("attrfloat", sym("float32"), 0, nullptr, nullptr,
                                     offsetof(t_obex_tester, attrfloat)));
    class_attr_addattr_parse(c, "attrfloat", "default", sym("float32"), 0, "27.");
    class_addattr(
        c, attr_offset_new("attrsym", sym("symbol"), 0, nullptr, nullptr, offsetof(t_obex_tester, attrsym)));
    sticky_category(c, "group1");
    // Four elements, matching the size of the field in t_obex_tester; the two have to change
    // together.
    class_addattr(c, attr_offset_array_new("attrintarray", sym("long"), 4, 0, nullptr, nullptr, 0,
                                           offsetof(t_obex_tester, attrintarray)));
    class_addattr(c, attr_offset_array_new("attratomarray", sym("atom"), 4, 0, nullptr, nullptr, 0,
                                           offsetof(t_obex_tester, attratomarray)));
    class_attr_addattr_parse(c, "attratomarray", "default", sym("atom"), 0, "wacky 2 39. stuff");
    class_attr_addattr_parse(c, "attratomarray", "squigglestuff", sym("symbol"), 0, "squiggle");
    class_sticky_clear(c, sym("sticky_attr"), nullptr);
    class_register(nobox, c);
    s_tester = c;

    t_kivclass *sub = class_new("obex_tester_subclass", as_method(subclass_new), nullptr,
                                sizeof(t_obex_tester_subclass), nullptr, A_GIMME, 0);
    if (!sub)
        return;
    // Links the subclass to its superclass before its own members are added, so that the "int"
    // below overrides the inherited one.
    class_subclass(c, sub);
    class_addmethod(sub, as_method(tester_bang), "fakebang", 0);
    class_addattr(sub, attr_offset_new("anotherattrint", sym("long"), 0, nullptr, nullptr,
                                       offsetof(t_obex_tester_subclass, anotherattrint)));
    class_addmethod(sub, as_method(subclass_int), "int", A_DEFLONG, 0);
    class_register(nobox, sub);
    s_subclass = sub;
}

} // namespace

// obex_init calls this at start-up. Later calls do nothing, and a run of define() that returned
// early because class_new failed counts as the one run too.
extern "C" void obex_tester_initclass(void)
{
    std::call_once(s_once, define);
}

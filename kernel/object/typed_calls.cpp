// Typed method calls: fronts that build the atoms of a typed call from C
// values, C arrays, message text, message buffers, attribute and object
// values or formats, make the call (a typed send, a direct call of a typed
// method function, or the creation of an object) and free what they made.
#include "kernel/data/binbuf_internal.h"

#include "kiv_atoms.h"
#include "kiv_atomtext.h"
#include "kiv_attrdecl.h"
#include "kiv_attributes.h"
#include "kiv_dispatch.h"
#include "kiv_memory.h"
#include "kiv_object.h"

namespace
{

// C arrays up to this size travel on the stack.
constexpr long k_stack_atoms = 2048;

// Builds the atoms of a source with the result-array convention and no
// caller array, so the source allocates exactly what it needs.
template <class Source, class Call> auto from_source(Source source, Call call) -> decltype(call(0L, nullptr))
{
    // A zero count and a null array ask the source to allocate. A source that does nothing leaves
    // both as they are, and the call is then made with no atoms.
    long count = 0;
    t_atom *atoms = nullptr;
    source(&count, &atoms);
    // A source that failed may leave a count without an array; the call must not see one without
    // the other.
    if (count < 0 || !atoms)
        count = 0;
    // The call is made even when the source gave nothing, so empty text sends the selector without
    // arguments.
    auto r = call(count, atoms);
    // The array lives only for the length of the call, so a receiver must copy the atoms it wants
    // to keep.
    if (count > 0)
        sysmem_freeptr(atoms);
    return r;
}

// Converts a C array with one of the array converters into atoms on the
// stack, or into an array of exactly count atoms when it is longer.
template <class T, class Conv, class Call>
auto from_array(long count, T *values, Conv convert, Call call, decltype(call(0L, nullptr)) nomemory)
    -> decltype(call(0L, nullptr))
{
    // A negative count or a null array becomes an empty call, not an error.
    if (count < 0 || !values)
        count = 0;
    t_atom local[k_stack_atoms];
    t_atom *atoms = local;
    // 2048 values still fit in the local array; 2049 are the first to need memory from the heap.
    if (count > k_stack_atoms) {
        atoms = static_cast<t_atom *>(sysmem_newptr(long(count * long(sizeof(t_atom)))));
        // Without memory the call is not made at all, and the caller's nomemory value is the
        // answer.
        if (!atoms)
            return nomemory;
    }
    // The first count is the room in atoms, the second the number of values; both are the same
    // here because the array was sized to fit.
    if (count > 0)
        convert(count, atoms, count, values);
    auto r = call(count, atoms);
    // Only an array from the heap is freed, and only after the call has finished with it.
    if (atoms != local)
        sysmem_freeptr(atoms);
    return r;
}

auto sender(void *obj, t_symbol *sel, t_atom *rv)
{
    // Captured by value, because the lambda outlives this function's parameters. The same holds
    // for the other lambda makers below.
    return [=](long n, t_atom *av) { return object_method_typed(obj, sel, n, av, rv); };
}

auto caller(method fn, void *obj, t_symbol *sel, t_atom *rv)
{
    // The return type is spelled out because the two returns may differ in type.
    return [=](long n, t_atom *av) -> long {
        // The test comes at call time, after the atoms are built, so from_source and from_array
        // still free them when there is no function.
        if (!fn)
            return KIV_ERR_INVALID_PTR;
        return msgtext_fn<t_typedmethod>(fn)(obj, sel, n, av, rv);
    };
}

auto creator(t_symbol *ns, t_symbol *classname)
{
    // The result is the new object's pointer, which from_source passes through as its own return
    // value.
    return [=](long n, t_atom *av) { return object_new_typed(ns, classname, n, av); };
}

auto parse(const char *text)
{
    // Only the pointer to the text is held, which is enough because the lambda runs before the
    // public function returns.
    return [=](long *ac, t_atom **av) { atom_setparse(ac, av, text); };
}

auto buffer(t_binbuf *b)
{
    return [=](long *ac, t_atom **av) { atom_setbinbuf(ac, av, b); };
}

auto attrval(t_symbol *attrname, t_object *other)
{
    return [=](long *ac, t_atom **av) {
        // With no object or no attribute name the source yields nothing, and the call goes out
        // with no atoms.
        if (other && attrname)
            object_attr_getvalueof(other, attrname, ac, av);
    };
}

auto objval(t_object *other)
{
    return [=](long *ac, t_atom **av) {
        // A null object likewise leads to a call with no atoms.
        if (other)
            object_getvalueof(other, ac, av);
    };
}

t_atom one_long(t_atom_long v)
{
    t_atom a;
    atom_setlong(&a, v);
    return a;
}

t_atom one_float(double v)
{
    t_atom a;
    atom_setfloat(&a, v);
    return a;
}

t_atom one_sym(t_symbol *v)
{
    t_atom a;
    atom_setsym(&a, v);
    return a;
}

t_atom one_obj(t_object *v)
{
    t_atom a;
    atom_setobj(&a, v);
    return a;
}

} // namespace

// ---------------------------------------------------------------- sending to an object

t_kiv_err object_method_parse(void *obj, t_symbol *sel, const char *text, t_atom *rv)
{
    // The pattern of the whole file: a source that builds atoms is joined to a call that uses
    // them, and from_source owns the array in between.
    return from_source(parse(text), sender(obj, sel, rv));
}

t_kiv_err object_method_binbuf(void *obj, t_symbol *sel, t_binbuf *b, t_atom *rv)
{
    // The buffer's whole content becomes the arguments of one single call.
    return from_source(buffer(b), sender(obj, sel, rv));
}

t_kiv_err object_method_attrval(void *obj, t_symbol *sel, t_symbol *attrname, t_object *other, t_atom *rv)
{
    // The value is read from the other object's attribute and sent to obj, so this passes an
    // attribute from one object to another in one step.
    return from_source(attrval(attrname, other), sender(obj, sel, rv));
}

t_kiv_err object_method_objval(void *obj, t_symbol *sel, t_object *other, t_atom *rv)
{
    // Takes the other object's value as a whole, where object_method_attrval takes one named
    // attribute.
    return from_source(objval(other), sender(obj, sel, rv));
}

t_kiv_err object_method_format(void *obj, t_symbol *sel, t_atom *rv, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    t_kiv_err r =
        from_source([&](long *ac, t_atom **av) { atom_setformat_va(ac, av, fmt, ap); }, sender(obj, sel, rv));
    va_end(ap);
    return r;
}

t_kiv_err object_method_char(void *obj, t_symbol *sel, unsigned char v, t_atom *rv)
{
    // An unsigned char widens without a sign, so 200 arrives as 200 and not as a negative number.
    t_atom a = one_long(v);
    return object_method_typed(obj, sel, 1, &a, rv);
}

t_kiv_err object_method_long(void *obj, t_symbol *sel, long v, t_atom *rv)
{
    // A single value needs no allocation: one atom on the stack serves as an array of length 1.
    t_atom a = one_long(v);
    return object_method_typed(obj, sel, 1, &a, rv);
}

t_kiv_err object_method_float(void *obj, t_symbol *sel, float v, t_atom *rv)
{
    // The float is widened to double on the way into one_float, which loses nothing.
    t_atom a = one_float(v);
    return object_method_typed(obj, sel, 1, &a, rv);
}

t_kiv_err object_method_double(void *obj, t_symbol *sel, double v, t_atom *rv)
{
    t_atom a = one_float(v);
    return object_method_typed(obj, sel, 1, &a, rv);
}

t_kiv_err object_method_sym(void *obj, t_symbol *sel, t_symbol *v, t_atom *rv)
{
    t_atom a = one_sym(v);
    return object_method_typed(obj, sel, 1, &a, rv);
}

t_kiv_err object_method_obj(void *obj, t_symbol *sel, t_object *v, t_atom *rv)
{
    t_atom a = one_obj(v);
    return object_method_typed(obj, sel, 1, &a, rv);
}

t_kiv_err object_method_char_array(void *obj, t_symbol *sel, long count, unsigned char *values, t_atom *rv)
{
    // KIV_ERR_GENERIC is returned only when the atoms of a long array could not be allocated;
    // otherwise the result is that of the send.
    return from_array(count, values, atom_setchar_array, sender(obj, sel, rv), t_kiv_err(KIV_ERR_GENERIC));
}

t_kiv_err object_method_long_array(void *obj, t_symbol *sel, long count, long *values, t_atom *rv)
{
    return from_array(count, values, atom_setlong_array, sender(obj, sel, rv), t_kiv_err(KIV_ERR_GENERIC));
}

t_kiv_err object_method_float_array(void *obj, t_symbol *sel, long count, float *values, t_atom *rv)
{
    return from_array(count, values, atom_setfloat_array, sender(obj, sel, rv), t_kiv_err(KIV_ERR_GENERIC));
}

t_kiv_err object_method_double_array(void *obj, t_symbol *sel, long count, double *values, t_atom *rv)
{
    return from_array(count, values, atom_setdouble_array, sender(obj, sel, rv), t_kiv_err(KIV_ERR_GENERIC));
}

t_kiv_err object_method_sym_array(void *obj, t_symbol *sel, long count, t_symbol **values, t_atom *rv)
{
    return from_array(count, values, atom_setsym_array, sender(obj, sel, rv), t_kiv_err(KIV_ERR_GENERIC));
}

t_kiv_err object_method_obj_array(void *obj, t_symbol *sel, long count, t_object **values, t_atom *rv)
{
    // atom_setobj_array takes untyped pointers, so this adapter casts the array to the shape it
    // expects; the elements themselves are untouched.
    auto convert = [](long ac, t_atom *av, long n, t_object **v) {
        atom_setobj_array(ac, av, n, reinterpret_cast<void *const *>(v));
    };
    return from_array(count, values, convert, sender(obj, sel, rv), t_kiv_err(KIV_ERR_GENERIC));
}

// ---------------------------------------------------------------- calling a typed method function

long call_method_typed(method fn, void *obj, t_symbol *sel, long count, t_atom *atoms, t_atom *rv)
{
    // The caller's own atoms are handed on directly, with nothing copied or freed. The function is
    // called as it is, without looking up sel in the object; sel is merely passed along.
    return caller(fn, obj, sel, rv)(count, atoms);
}

long call_method_parse(method fn, void *obj, t_symbol *sel, const char *text, t_atom *rv)
{
    // As object_method_parse, but the atoms go straight to fn. A null fn gives
    // KIV_ERR_INVALID_PTR.
    return from_source(parse(text), caller(fn, obj, sel, rv));
}

long call_method_binbuf(method fn, void *obj, t_symbol *sel, t_binbuf *b, t_atom *rv)
{
    return from_source(buffer(b), caller(fn, obj, sel, rv));
}

long call_method_attrval(method fn, void *obj, t_symbol *sel, t_symbol *attrname, t_object *other, t_atom *rv)
{
    // Two separate objects take part: the attribute is read from other, while fn runs on obj.
    return from_source(attrval(attrname, other), caller(fn, obj, sel, rv));
}

long call_method_objval(method fn, void *obj, t_symbol *sel, t_object *other, t_atom *rv)
{
    return from_source(objval(other), caller(fn, obj, sel, rv));
}

long call_method_format(method fn, void *obj, t_symbol *sel, t_atom *rv, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    // The source uses ap inside this statement, so va_end must stay after it.
    long r = from_source([&](long *ac, t_atom **av) { atom_setformat_va(ac, av, fmt, ap); },
                         caller(fn, obj, sel, rv));
    va_end(ap);
    return r;
}

long call_method_char(method fn, void *obj, t_symbol *sel, unsigned char v, t_atom *rv)
{
    t_atom a = one_long(v);
    // The temporary caller is used at once, and the atom stays valid until fn returns.
    return caller(fn, obj, sel, rv)(1, &a);
}

long call_method_long(method fn, void *obj, t_symbol *sel, long v, t_atom *rv)
{
    t_atom a = one_long(v);
    return caller(fn, obj, sel, rv)(1, &a);
}

long call_method_float(method fn, void *obj, t_symbol *sel, float v, t_atom *rv)
{
    t_atom a = one_float(v);
    return caller(fn, obj, sel, rv)(1, &a);
}

long call_method_double(method fn, void *obj, t_symbol *sel, double v, t_atom *rv)
{
    t_atom a = one_float(v);
    return caller(fn, obj, sel, rv)(1, &a);
}

long call_method_sym(method fn, void *obj, t_symbol *sel, t_symbol *v, t_atom *rv)
{
    t_atom a = one_sym(v);
    return caller(fn, obj, sel, rv)(1, &a);
}

long call_method_obj(method fn, void *obj, t_symbol *sel, t_object *v, t_atom *rv)
{
    t_atom a = one_obj(v);
    return caller(fn, obj, sel, rv)(1, &a);
}

long call_method_char_array(method fn, void *obj, t_symbol *sel, long count, unsigned char *values,
                            t_atom *rv)
{
    // An empty or null array still calls fn, with a count of 0.
    return from_array(count, values, atom_setchar_array, caller(fn, obj, sel, rv), long(KIV_ERR_GENERIC));
}

long call_method_long_array(method fn, void *obj, t_symbol *sel, long count, long *values, t_atom *rv)
{
    return from_array(count, values, atom_setlong_array, caller(fn, obj, sel, rv), long(KIV_ERR_GENERIC));
}

long call_method_float_array(method fn, void *obj, t_symbol *sel, long count, float *values, t_atom *rv)
{
    return from_array(count, values, atom_setfloat_array, caller(fn, obj, sel, rv), long(KIV_ERR_GENERIC));
}

long call_method_double_array(method fn, void *obj, t_symbol *sel, long count, double *values, t_atom *rv)
{
    return from_array(count, values, atom_setdouble_array, caller(fn, obj, sel, rv), long(KIV_ERR_GENERIC));
}

long call_method_sym_array(method fn, void *obj, t_symbol *sel, long count, t_symbol **values, t_atom *rv)
{
    return from_array(count, values, atom_setsym_array, caller(fn, obj, sel, rv), long(KIV_ERR_GENERIC));
}

long call_method_obj_array(method fn, void *obj, t_symbol *sel, long count, t_object **values, t_atom *rv)
{
    // The same cast as in object_method_obj_array, needed here for the direct call.
    auto convert = [](long ac, t_atom *av, long n, t_object **v) {
        atom_setobj_array(ac, av, n, reinterpret_cast<void *const *>(v));
    };
    return from_array(count, values, convert, caller(fn, obj, sel, rv), long(KIV_ERR_GENERIC));
}

// ---------------------------------------------------------------- creating an object

void *object_new_parse(t_symbol *name_space, t_symbol *classname, const char *text)
{
    // The atoms are freed once object_new_typed returns, so a constructor must copy the arguments
    // it keeps.
    return from_source(parse(text), creator(name_space, classname));
}

void *object_new_binbuf(t_symbol *name_space, t_symbol *classname, t_binbuf *b)
{
    return from_source(buffer(b), creator(name_space, classname));
}

void *object_new_attrval(t_symbol *name_space, t_symbol *classname, t_symbol *attrname, t_object *other)
{
    // A missing object or attribute name does not stop the creation; the class is then asked for
    // an object with no arguments.
    return from_source(attrval(attrname, other), creator(name_space, classname));
}

void *object_new_objval(t_symbol *name_space, t_symbol *classname, t_object *other)
{
    return from_source(objval(other), creator(name_space, classname));
}

void *object_new_format(t_symbol *name_space, t_symbol *classname, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    // The new object's pointer must be kept until va_end has run, so it is not returned directly.
    void *r = from_source([&](long *ac, t_atom **av) { atom_setformat_va(ac, av, fmt, ap); },
                          creator(name_space, classname));
    va_end(ap);
    return r;
}

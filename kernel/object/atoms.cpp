// Atoms: setters, getters with their conversions, argument access, the
// result-array convention, copies and clones, equality and the replacement
// of argument placeholders. Setting and reading an atom
// never allocates.

// The exported definitions of the accessors that callers otherwise inline.
#define KIV_ATOMS_EXPORTED_ONLY
#include "kernel/object/atom_text.h"

#include "kiv_atoms.h"
#include "kiv_dispatch.h"
#include "kiv_memory.h"
#include "kiv_object.h"
#include "kiv_post.h"
#include "kiv_string.h"
#include "kiv_symbols.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

// A double truncated toward zero into 64 bits: saturating outside the range,
// 0 for NaN (the conversion itself would be undefined there).
t_atom_long truncate_to_long(double f)
{
    if (std::isnan(f))
        return 0;
    // The limit is 2^63, because INT64_MAX itself has no exact double. The lower test uses <
    // instead, since -2^63 is exact and converts without overflow.
    if (f >= 9223372036854775808.0)
        return INT64_MAX;
    if (f < -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<t_atom_long>(f);
}

bool fits_long(double f)
{
    // Also false for NaN, for which both comparisons fail. atom_equal relies on that before it
    // casts.
    return f >= -9223372036854775808.0 && f < 9223372036854775808.0;
}

t_atom_long symbol_tolong(const t_symbol *s)
{
    const char *text = s && s->name ? s->name : "";
    char *end = nullptr;
    errno = 0;
    // Reads the leading decimal number and ignores what follows: "12abc" gives 12 and "3.7" gives
    // 3. Values outside 64 bits saturate. The warning below appears only when no digits were found
    // at the start.
    long long v = std::strtoll(text, &end, 10);
    if (end == text) {
        warn("%s: bad number", text);
        return 0;
    }
    return v;
}

double symbol_tofloat(const t_symbol *s)
{
    const char *text = s && s->name ? s->name : "";
    char *end = nullptr;
    // Parsed in single precision and widened afterwards, so the symbol "0.1" gives about
    // 0.10000000149 and not the closest double to 0.1.
    float v = std::strtof(text, &end);
    if (end == text) {
        warn("%s: bad number", text);
        return 0.0;
    }
    return static_cast<double>(v);
}

t_atom *new_atoms(long n)
{
    return static_cast<t_atom *>(sysmem_newptr(long(n * long(sizeof(t_atom)))));
}

} // namespace

t_kiv_err atom_setlong(t_atom *a, t_atom_long v)
{
    if (!a)
        return KIV_ERR_INVALID_PTR;
    a->type = A_LONG;
    a->value.w_long = v;
    return KIV_ERR_NONE;
}

t_kiv_err atom_setfloat(t_atom *a, double v)
{
    if (!a)
        return KIV_ERR_INVALID_PTR;
    a->type = A_FLOAT;
    a->value.w_float = v;
    return KIV_ERR_NONE;
}

t_kiv_err atom_setsym(t_atom *a, t_symbol *s)
{
    if (!a)
        return KIV_ERR_INVALID_PTR;
    a->type = A_SYM;
    a->value.w_sym = s;
    return KIV_ERR_NONE;
}

// Stores the pointer as it is and neither checks nor clones the object. An object that the atom
// held before isn't freed either.
t_kiv_err atom_setobj(t_atom *a, void *o)
{
    if (!a)
        return KIV_ERR_INVALID_PTR;
    a->type = A_OBJ;
    a->value.w_obj = static_cast<t_object *>(o);
    return KIV_ERR_NONE;
}

// Converts floats and the text of symbols. Objects give 0, string objects included, although
// atom_getsym does read the text of those.
t_atom_long atom_getlong(const t_atom *a)
{
    if (!a)
        return 0;
    switch (a->type) {
    case A_LONG:
        return a->value.w_long;
    case A_FLOAT:
        return truncate_to_long(a->value.w_float);
    case A_SYM:
        return symbol_tolong(a->value.w_sym);
    default:
        return 0;
    }
}

t_atom_float atom_getfloat(const t_atom *a)
{
    if (!a)
        return 0.0;
    switch (a->type) {
    case A_LONG:
        // Longs beyond 2^53 in magnitude may be rounded, because a double has 53 bits of
        // precision.
        return static_cast<double>(a->value.w_long);
    case A_FLOAT:
        return a->value.w_float;
    case A_SYM:
        return symbol_tofloat(a->value.w_sym);
    default:
        return 0.0;
    }
}

void *atom_getobj(const t_atom *a)
{
    if (a && a->type == A_OBJ)
        return a->value.w_obj;
    return nullptr;
}

// Treats a long as a value from 0 to 255 and a float as a fraction that is scaled up: 0.5 becomes
// 127.5 and then 127. Results outside the range are clamped, so 300 and 1.5 both give 255.
t_atom_long atom_getcharfix(const t_atom *a)
{
    if (!a)
        return 0;
    t_atom_long v;
    if (a->type == A_LONG)
        v = a->value.w_long;
    else if (a->type == A_FLOAT)
        v = truncate_to_long(a->value.w_float * 255.0);
    else
        return 0;
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// Unlike atom_getlong this doesn't parse symbols, so a symbol gives 0 without the "bad number"
// warning.
t_atom_long atom_toint(const t_atom *a)
{
    if (!a)
        return 0;
    if (a->type == A_LONG)
        return a->value.w_long;
    if (a->type == A_FLOAT)
        return truncate_to_long(a->value.w_float);
    return 0;
}

t_atom_float atom_tofloat(const t_atom *a)
{
    if (!a)
        return 0.0;
    if (a->type == A_LONG)
        return static_cast<double>(a->value.w_long);
    if (a->type == A_FLOAT)
        return a->value.w_float;
    return 0.0;
}

long atom_gettype(const t_atom *a)
{
    return a ? long(a->type) : 0;
}

t_kiv_err atom_arg_getlong(t_atom_long *out, long index, long ac, const t_atom *av)
{
    // On failure *out keeps its value, so a caller can set a default before the call. The same
    // holds for the other atom_arg getters.
    if (!out || !av || index < 0 || index >= ac)
        return KIV_ERR_GENERIC;
    *out = atom_getlong(av + index);
    return KIV_ERR_NONE;
}

t_kiv_err atom_arg_getfloat(float *out, long index, long ac, const t_atom *av)
{
    if (!out || !av || index < 0 || index >= ac)
        return KIV_ERR_GENERIC;
    *out = static_cast<float>(atom_getfloat(av + index));
    return KIV_ERR_NONE;
}

t_kiv_err atom_arg_getdouble(double *out, long index, long ac, const t_atom *av)
{
    if (!out || !av || index < 0 || index >= ac)
        return KIV_ERR_GENERIC;
    *out = atom_getfloat(av + index);
    return KIV_ERR_NONE;
}

t_kiv_err atom_arg_getsym(t_symbol **out, long index, long ac, const t_atom *av)
{
    if (!out || !av || index < 0 || index >= ac)
        return KIV_ERR_GENERIC;
    *out = atom_getsym(av + index);
    return KIV_ERR_NONE;
}

// Ensures room for at least one atom. *alloc tells who owns the array: 1 means it was allocated
// here and the caller must free it, 0 means there is nothing to free. alloc itself may be null.
t_kiv_err atom_alloc(long *ac, t_atom **av, char *alloc)
{
    if (!ac || !av)
        return KIV_ERR_INVALID_PTR;
    if (*ac && *av) {
        if (alloc)
            *alloc = 0;
        return KIV_ERR_NONE;
    }
    *av = new_atoms(1);
    if (!*av) {
        *ac = 0;
        if (alloc)
            *alloc = 0;
        return KIV_ERR_OUT_OF_MEM;
    }
    *ac = 1;
    if (alloc)
        *alloc = 1;
    return KIV_ERR_NONE;
}

t_kiv_err atom_alloc_array(long n, long *ac, t_atom **av, char *alloc)
{
    if (!ac || !av)
        return KIV_ERR_INVALID_PTR;
    if (*ac && *av) {
        if (alloc)
            *alloc = 0;
        // A caller's array that is too small is refused and *ac keeps its capacity. One that is
        // large enough has *ac lowered to n: for 3 atoms in an array of 8, *ac becomes 3.
        if (*ac < n)
            return KIV_ERR_GENERIC;
        *ac = n;
        return KIV_ERR_NONE;
    }
    if (alloc)
        *alloc = 0;
    if (n <= 0) {
        // Nothing to hold: no array, and nothing for the caller to free.
        *ac = 0;
        *av = nullptr;
        return KIV_ERR_NONE;
    }
    *av = new_atoms(n);
    if (!*av) {
        *ac = 0;
        return KIV_ERR_OUT_OF_MEM;
    }
    *ac = n;
    if (alloc)
        *alloc = 1;
    return KIV_ERR_NONE;
}

// Returns the caller's fixed array when it is big enough and a heap block otherwise, which can be
// null when memory runs out. The result must go to atom_dynamic_end together with the same fixed
// pointer, since comparing the two decides whether to free.
t_atom *atom_dynamic_start(const t_atom *fixed, long fixedcount, long needed)
{
    if (needed <= 0 || needed <= fixedcount)
        return const_cast<t_atom *>(fixed);
    return new_atoms(needed);
}

void atom_dynamic_end(const t_atom *fixed, t_atom *used)
{
    if (used && used != fixed)
        sysmem_freeptr(used);
}

// Copies into the caller's array if *ac and *av are both set, and into a new block otherwise. The
// copy is shallow, so object atoms share their objects with the source; cloneatoms builds on this
// and separates them.
t_kiv_err copyatoms(long n, const t_atom *src, long *ac, t_atom **av)
{
    if (!ac || !av)
        return KIV_ERR_GENERIC;
    if (n < 0)
        n = 0;
    if (n > 0 && !src)
        return KIV_ERR_GENERIC;
    if (*ac && *av) {
        // A smaller destination cuts the copy without an error: 5 atoms into room for 3 copies 3,
        // and *ac tells how many arrived.
        long count = n < *ac ? n : *ac;
        if (count > 0)
            std::memcpy(*av, src, std::size_t(count) * sizeof(t_atom));
        *ac = count;
        return KIV_ERR_NONE;
    }
    if (n == 0) {
        *ac = 0;
        *av = nullptr;
        return KIV_ERR_NONE;
    }
    *av = new_atoms(n);
    if (!*av) {
        *ac = 0;
        return KIV_ERR_GENERIC;
    }
    std::memcpy(*av, src, std::size_t(n) * sizeof(t_atom));
    *ac = n;
    return KIV_ERR_NONE;
}

// Compares by type pair. Long and float can match each other; pairs not handled here, two object
// atoms among them, are unequal.
long atom_equal(const t_atom *a, const t_atom *b)
{
    if (!a || !b)
        return 0;
    if (a->type == A_LONG && b->type == A_LONG)
        return a->value.w_long == b->value.w_long;
    if ((a->type == A_LONG && b->type == A_FLOAT) || (a->type == A_FLOAT && b->type == A_LONG)) {
        const t_atom_long l = a->type == A_LONG ? a->value.w_long : b->value.w_long;
        const double f = a->type == A_FLOAT ? a->value.w_float : b->value.w_float;
        if (!fits_long(f)) // NaN and floats beyond 64 bits equal no long
            return 0;
        const double magnitude = std::fabs(f);
        // The float must truncate to the long and have a fraction below 0.001, so 3.0005 equals 3
        // but 3.01 doesn't. 2.9995 truncates to 2 and isn't equal to 3. Using the magnitude makes
        // -3.0005 match -3 in the same way.
        return static_cast<t_atom_long>(f) == l && magnitude - std::floor(magnitude) < 0.001;
    }
    if (a->type == A_FLOAT && b->type == A_FLOAT)
        return a->value.w_float == b->value.w_float;
    // Comparing pointers is enough for symbols from gensym, which returns the same symbol for the
    // same name.
    if (a->type == A_SYM && b->type == A_SYM)
        return a->value.w_sym == b->value.w_sym;
    return 0;
}

// ---------------------------------------------------------------- objects in atoms

namespace
{

// Interned once, on first use (idempotent if two threads race).
t_symbol *sym_string()
{
    static t_symbol *const s = gensym("string");
    return s;
}

t_symbol *sym_getptr()
{
    static t_symbol *const s = gensym("getptr");
    return s;
}

// An object atom whose pointer is a live object of the named class. The magic
// is tested first so that a freed or foreign pointer is never asked its class.
bool holds_class(const t_atom *a, t_symbol *classname)
{
    if (!a || a->type != A_OBJ)
        return false;
    const t_object *o = a->value.w_obj;
    if (!o || o->magic != KIV_OBJECT_MAGIC)
        return false;
    return object_classname_compare(const_cast<t_object *>(o), classname) != 0;
}

// The text a string object holds ("" when it has none).
const char *string_text(t_object *string)
{
    const char *text = static_cast<const char *>(object_method(string, sym_getptr()));
    return text ? text : "";
}

} // namespace

long atomisstring(const t_atom *a)
{
    return holds_class(a, sym_string());
}

long atomisatomarray(const t_atom *a)
{
    static t_symbol *const s = gensym("atomarray");
    return holds_class(a, s);
}

long atomisdictionary(const t_atom *a)
{
    static t_symbol *const s = gensym("dictionary");
    return holds_class(a, s);
}

// A symbol atom returns its pointer unchanged, even a null one. A string object has its text
// interned, and everything else gives ps_.
t_symbol *atom_getsym(const t_atom *a)
{
    if (!a)
        return ps_;
    if (a->type == A_SYM)
        return a->value.w_sym;
    if (atomisstring(a)) {
        t_symbol *s = gensym(string_text(a->value.w_obj));
        return s ? s : ps_;
    }
    return ps_;
}

t_kiv_err cloneatoms(long n, const t_atom *src, long *ac, t_atom **av)
{
    t_kiv_err result = copyatoms(n, src, ac, av);
    if (result != KIV_ERR_NONE)
        return result;
    // Covers the *ac atoms that were really copied, which may be fewer than n.
    for (long i = 0; i < *ac; ++i) {
        t_atom &a = (*av)[i];
        if (a.type != A_OBJ || !a.value.w_obj)
            continue;
        // The clone replaces the shared pointer, and whoever holds the new array now owns it. An
        // object that can't be cloned stays shared with the source atom, and a console message
        // names its class.
        if (auto *clone = static_cast<t_object *>(object_clone(a.value.w_obj)))
            a.value.w_obj = clone;
        else
            cpost("cloneatoms: non-clonable object; class is %s\n", object_classname(a.value.w_obj)->name);
    }
    return result;
}

void string_toatom(t_atom *a)
{
    if (!atomisstring(a))
        return;
    t_object *string = a->value.w_obj;
    // The text is interned before the string is freed, because it is obtained from that object.
    // The atom is then overwritten so that it no longer points at the freed string.
    t_symbol *s = gensym(string_text(string));
    object_free(string);
    atom_setsym(a, s ? s : ps_);
}

// ---------------------------------------------------------------- argument replacement

namespace
{

constexpr std::size_t k_replace_short = 1024;
constexpr std::size_t k_replace_max = 32768; // at most 32,767 characters in all

// The text of argument d (atom_string's form) or the missing text, followed by
// rest. Built on the stack when it fits, else in a block the caller frees.
class replaced_text
{
  public:
    replaced_text(const t_atom *arg, long d, bool keepmissing, const char *rest)
    {
        // A full buffer counts as possibly cut, because a text that exactly fits looks the same as
        // a longer one that was truncated.
        if (build(m_short, k_replace_short, arg, d, keepmissing, rest))
            return;
        // It filled the short buffer: build it again with the full room.
        m_long = static_cast<char *>(sysmem_newptr(long(k_replace_max)));
        if (m_long)
            build(m_long, k_replace_max, arg, d, keepmissing, rest);
    }
    ~replaced_text() { sysmem_freeptr(m_long); }
    replaced_text(const replaced_text &) = delete;
    replaced_text &operator=(const replaced_text &) = delete;

    // If the large block couldn't be allocated, this is the short version, cut to 1023 characters.
    const char *text() const { return m_long ? m_long : m_short; }

  private:
    // False when the result filled the buffer and may have been cut.
    static bool build(char *dst, std::size_t size, const t_atom *arg, long d, bool keepmissing,
                      const char *rest)
    {
        std::size_t n;
        if (arg)
            n = atom_text_write(arg, dst, size);
        else if (keepmissing)
            n = std::size_t(std::snprintf(dst, size, "#%ld", d));
        else
            n = std::size_t(std::snprintf(dst, size, "0"));
        // n is at most size - 1, so the subtraction can't wrap: atom_text_write cuts to that
        // length, and "#" with a number is far shorter than either buffer. With argument 5 and
        // rest "foo" the result is "5foo".
        std::size_t restlength = ::strnlen(rest, size - 1 - n);
        std::memcpy(dst + n, rest, restlength);
        dst[n + restlength] = '\0';
        return n + restlength < size - 1;
    }

    char m_short[k_replace_short];
    char *m_long = nullptr;
};

// Fills in for an absent argument: for d = 3 the atom becomes the symbol "#3" if keepmissing is
// set, and the long 0 otherwise.
void set_missing(t_atom *a, long d, bool keepmissing)
{
    if (keepmissing) {
        char text[24];
        std::snprintf(text, sizeof(text), "#%ld", d);
        atom_setsym(a, gensym(text));
    } else {
        atom_setlong(a, 0);
    }
}

} // namespace

// Replaces one placeholder atom in place and returns 1, or returns 0 and leaves the atom alone if
// it isn't one. Symbols and string objects are matched by their text; A_DOLLAR and A_DOLLSYM atoms
// take part when mark is '$'. Arguments count from 0, so "#1" means av[1].
long atom_replacearg(t_atom *a, long ac, t_atom *av, char mark, char keepmissing, char keepold)
{
    if (!a)
        return 0;
    // Recorded at the start because the atom is overwritten further down, while the old string is
    // still needed for its text and for the release at the end.
    const bool wasstring = atomisstring(a) != 0;
    t_object *oldstring = wasstring ? a->value.w_obj : nullptr;
    const char *text = nullptr;
    if (a->type == A_SYM && a->value.w_sym)
        text = a->value.w_sym->name;
    else if (wasstring)
        text = string_text(oldstring);

    auto argument = [&](long d) -> const t_atom * { return (av && d >= 0 && d < ac) ? av + d : nullptr; };

    if (text) {
        // The test for an empty text matters when mark is 0, which would otherwise match the
        // terminator and go on to read past it.
        if (text[0] != mark || text[0] == '\0' || text[1] < '0' || text[1] > '9')
            return 0;
        // One digit is used, so "#12" means argument 1 followed by the text "2".
        const long d = text[1] - '0';
        const t_atom *arg = argument(d);
        // A placeholder that stands alone takes over the argument atom with its type, so a long
        // stays a long. With text after the digit the result is text, put into a symbol or, for a
        // string object, a new string.
        if (text[2] == '\0') {
            if (arg)
                *a = *arg;
            else
                set_missing(a, d, keepmissing);
        } else {
            replaced_text result(arg, d, keepmissing, text + 2);
            if (wasstring) {
                t_string *s = string_new(result.text());
                if (!s)
                    return 0; // no memory: the placeholder stays as it was
                atom_setobj(a, s);
            } else {
                atom_setsym(a, gensym(result.text()));
            }
        }
    } else if (mark == '$' && a->type == A_DOLLAR) {
        // The number is a whole long here, so unlike the text forms an index above 9 is possible.
        const long d = long(a->value.w_long);
        if (const t_atom *arg = argument(d))
            *a = *arg;
        else
            set_missing(a, d, keepmissing);
    } else if (mark == '$' && a->type == A_DOLLSYM && a->value.w_sym) {
        const char *name = a->value.w_sym->name;
        if (name[0] < '0' || name[0] > '9')
            return 0;
        const long d = name[0] - '0';
        // This form produces a symbol even when nothing follows the digit: with the long 5 as
        // argument, the name "1" becomes the symbol "5".
        replaced_text result(argument(d), d, keepmissing, name + 1);
        atom_setsym(a, gensym(result.text()));
    } else {
        return 0;
    }

    // Done last because text may point into the old string while the result is built. With keepold
    // set, the caller remains responsible for that string.
    if (oldstring && !keepold)
        object_free(oldstring);
    return 1;
}

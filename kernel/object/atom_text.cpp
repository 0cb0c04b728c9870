// Text forms of atoms and the reverse: atoms written as text with their
// quoting and float precision, atoms parsed from text, packed from C values
// by format letters and unpacked into C variables, and the typed array
// converters.
#include "kernel/object/atom_text.h"

#include "kiv_atoms.h"
#include "kiv_atomtext.h"
#include "kiv_attributes.h"
#include "kiv_binbuf.h"
#include "kiv_dispatch.h"
#include "kiv_memory.h"
#include "kiv_object.h"
#include "kiv_post.h"
#include "kiv_symbols.h"

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace
{

// Sizes the static buffers behind atom_string and attostr. Longer text is cut to 32767 bytes plus
// the terminator, and a returned pointer keeps its text only until the next call of the same
// function.
constexpr std::size_t k_static_text = 32768;
char s_atom_string[k_static_text];
// Kept apart from s_atom_string so that an atom_string result and an attostr result can be used
// side by side, for example as two arguments of one print call.
char s_attostr[k_static_text];

// Most atoms atom_setformat makes without a caller array, and most that one
// '@', 'b', 'p' or 'v' letter contributes.
constexpr long k_format_atoms = 2048;
// Most atoms atom_setparse allocates.
constexpr long k_parse_max = 1048576;

// Maps a null symbol and a symbol with a null name to "", so the result can go straight to "%s" or
// strnlen. gettext_symbol tests for the same case itself, because it writes "<unknown>" there.
const char *symbol_text(const t_symbol *s)
{
    return s && s->name ? s->name : "";
}

// Copies text cut to size - 1 bytes and terminates it. size must be at least 1, since size - 1
// would wrap around for 0; atom_text_write checks this before it calls, and attostr passes a
// constant.
std::size_t put(char *dst, std::size_t size, const char *text)
{
    std::size_t length = ::strnlen(text, size - 1);
    std::memcpy(dst, text, length);
    dst[length] = '\0';
    return length;
}

// snprintf's result is what it wanted to write; report what it wrote.
std::size_t written(int wanted, std::size_t size)
{
    // A negative result is snprintf's error return and counts as nothing written. For size 8, a
    // wanted length of 7 gives 7, and 12 gives 7 as well, because the last byte holds the
    // terminator.
    if (wanted < 0)
        return 0;
    return std::size_t(wanted) < size ? std::size_t(wanted) : size - 1;
}

t_atom *new_atoms(long n)
{
    return static_cast<t_atom *>(sysmem_newptr(long(n * long(sizeof(t_atom)))));
}

// ---------------------------------------------------------------- atom_gettext

bool is_linebreak(const t_atom &a)
{
    if (a.type != A_SYM || !a.value.w_sym || !a.value.w_sym->name)
        return false;
    const char *n = a.value.w_sym->name;
    // Accepts a symbol of exactly one character, so "\n" qualifies while "\r\n" and "\nfoo" do
    // not.
    return (n[0] == '\n' || n[0] == '\r') && !n[1];
}

// Puts a backslash before each character that occurs in specials; with escape false this is a
// plain append. strchr would also match the terminator of specials, but the loop ends before *p
// can be zero.
void append_escaped(std::string &out, const char *text, const char *specials, bool escape)
{
    for (const char *p = text; *p; p++) {
        if (escape && std::strchr(specials, *p))
            out += '\\';
        out += *p;
    }
}

// Picks one of three forms. The raw flag copies the name as it is, blanks included, unless the
// quote flag is also set. Otherwise the quote flag or a blank in the name gives the quoted form,
// and the remaining names are written bare with the wider set of escapes.
void gettext_symbol(std::string &out, const t_atom &a, long flags)
{
    const t_symbol *s = a.value.w_sym;
    if (!s || !s->name) {
        out += "<unknown>";
        return;
    }
    const bool dollar = a.type == A_DOLLSYM;
    const bool escape = !(flags & gettext_noescape);
    const char *text = s->name;
    bool quote = flags & gettext_quote;
    if (!quote && (flags & gettext_raw)) {
        if (dollar)
            out += '$';
        out += text;
        return;
    }
    // Outside quotes a blank would look like the separator that atom_gettext_precision puts
    // between two atoms.
    if (!quote && std::strchr(text, ' '))
        quote = true;
    if (quote) {
        out += dollar ? "\"$" : "\"";
        // Within quotes just the quote and the backslash are escaped, so a name like a,b "c"
        // becomes "a,b \"c\"" with its comma left alone.
        append_escaped(out, text, "\"\\", escape);
        out += '"';
        return;
    }
    if (dollar)
        out += '$';
    // The dollar sign of an A_DOLLSYM is added above, outside the escaping, so the name 1foo comes
    // out as $1foo. A plain symbol named $1 is written \$1, which keeps the two kinds apart in the
    // text.
    append_escaped(out, text, "\"\\,;$", escape);
}

// Formats twice, first to measure and then into a string of that length, because fixed notation
// can get long: 1e300 has 301 digits before the point.
void gettext_float(std::string &out, double f, long precision, long flags)
{
    char fmt[16];
    // Turns a precision of 6 into "%.6f". atom_gettext_precision has already limited the value to
    // 0 through 256, so the format fits in 16 bytes.
    std::snprintf(fmt, sizeof fmt, "%%.%ldf", precision);
    int n = std::snprintf(nullptr, 0, fmt, f);
    if (n <= 0)
        return;
    // The extra character is room for the terminator that snprintf writes; pop_back removes it
    // again so that it doesn't end up inside the output.
    std::string text(std::size_t(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), fmt, f);
    text.pop_back();
    if (!(flags & gettext_keepzeros)) {
        std::size_t point = text.find('.');
        // Without a point there is nothing to trim. At precision 0 the value 100 prints as "100",
        // and stripping its zeros would change the number.
        if (point != std::string::npos) {
            std::size_t end = text.find_last_not_of('0');
            // The point itself stays, so the text still looks like a float and not like a long:
            // "2.500000" becomes "2.5" and "3.000000" becomes "3.".
            text.resize(end < point ? point + 1 : end + 1);
        }
    }
    out += text;
}

void gettext_object(std::string &out, t_object *o)
{
    // This test has to come first, because the method lookup and the class name query below both
    // work on the object.
    if (!o || object_isnogood(o)) {
        out += "<nogood_object>";
        return;
    }
    // Objects with a text of their own (strings) give it; the method sets the
    // flag when the text is a new block to be freed here.
    static t_symbol *const s_getvaluetext = gensym("getvaluetext");
    if (method m = zgetfn(o, s_getvaluetext)) {
        long freeflag = 0;
        char *text = nullptr;
        // The method pointer is cast to its real signature by way of a generic function pointer.
        // Both outputs start as 0 and null, so a method that sets neither of them leads to the
        // class name below.
        reinterpret_cast<void *(*)(t_object *, long *, char **)>(reinterpret_cast<void (*)()>(m))(
            o, &freeflag, &text);
        if (freeflag && text) {
            out += text;
            sysmem_freeptr(text);
            return;
        }
    }
    out += symbol_text(object_classname(o));
}

void gettext_atom(std::string &out, const t_atom &a, long precision, long flags)
{
    // Large enough for a dollar sign, a minus sign and the 19 digits of the widest 64-bit value.
    char number[64];
    switch (a.type) {
    case A_LONG:
        std::snprintf(number, sizeof number, "%" PRId64, a.value.w_long);
        out += number;
        break;
    case A_FLOAT:
        gettext_float(out, a.value.w_float, precision, flags);
        break;
    case A_OBJ:
        gettext_object(out, a.value.w_obj);
        break;
    case A_SEMI:
        out += ';';
        break;
    case A_COMMA:
        out += ',';
        break;
    case A_DOLLAR:
        std::snprintf(number, sizeof number, "$%" PRId64, a.value.w_long);
        out += number;
        break;
    case A_SYM:
    case A_DOLLSYM:
        gettext_symbol(out, a, flags);
        break;
    default:
        out += "<unknown>";
        break;
    }
}

// ---------------------------------------------------------------- atom_setformat

// Where atom_setformat puts atoms: the caller's array or the internal one,
// up to the capacity.
struct Packer {
    // Not owned by the packer: atom_setformat_va points it at the caller's array or at its own
    // local one.
    t_atom *out;
    long capacity;
    // Counts the atoms stored and is also the index of the next free slot. It can't pass capacity,
    // because add tests it before each store.
    long n = 0;

    bool full() const { return n >= capacity; }
    void add(const t_atom &a)
    {
        // An atom that no longer fits is dropped without an error, so a short caller array simply
        // receives the first atoms of the format.
        if (n < capacity)
            out[n++] = a;
    }
    // Copies the atoms of a source, then frees what the source allocated
    // instead of filling the scratch array.
    void take(long count, t_atom *atoms, const t_atom *scratch)
    {
        for (long i = 0; i < count && !full(); i++)
            add(atoms[i]);
        if (atoms && atoms != scratch && count > 0)
            sysmem_freeptr(atoms);
    }
};

// Converts the elements of one C array through make. A null array or a count of zero or less adds
// nothing. A full packer ends the loop early: with 3 slots left, an array of 5 contributes its
// first 3 elements.
template <class T, class F> void pack_array(Packer &p, int count, const T *values, F make)
{
    if (count <= 0 || !values)
        return;
    for (int i = 0; i < count && !p.full(); i++) {
        t_atom a;
        make(&a, values[i]);
        p.add(a);
    }
}

t_symbol *text_symbol(const char *text)
{
    // A null string still yields a symbol, so its letter takes up one atom like any other string.
    return gensym(text ? text : "<NULL>");
}

// One '@', 'b', 'p' or 'v' letter: the source fills a scratch array of at
// most k_format_atoms atoms.
template <class F> void pack_source(Packer &p, F fill)
{
    // Offering a positive count with a non-null array lets a source write in place, as
    // atom_setparse and atom_setbinbuf do. If a source replaces the pointer with a block of its
    // own, comparing it with scratch reveals that.
    t_atom scratch[k_format_atoms];
    long count = k_format_atoms;
    t_atom *atoms = scratch;
    if (fill(&count, &atoms) != 0 || count <= 0) {
        // A source may report an error after it has allocated. The block is released here because
        // take, which frees it otherwise, isn't reached on this path.
        if (atoms && atoms != scratch && count > 0)
            sysmem_freeptr(atoms);
        return;
    }
    p.take(count, atoms, scratch);
}

// Reads the format letter by letter, each letter taking its own arguments from the list, so a
// mismatch in type or number would shift everything after it. Unknown letters, blanks among them,
// take no argument. Once the packer is full the loop stops and the remaining arguments stay
// unread.
void pack(Packer &p, const char *fmt, va_list *ap)
{
    for (const char *f = fmt; *f && !p.full(); f++) {
        t_atom a;
        switch (*f) {
        case 'c':
        case 'l':
            // Both letters read an int, so a 64-bit value has to be passed with 'x'. This differs
            // from unpack, where 'l' stores a t_atom_long.
            atom_setlong(&a, va_arg(*ap, int));
            p.add(a);
            break;
        case 'x':
            atom_setlong(&a, va_arg(*ap, t_atom_long));
            p.add(a);
            break;
        case 'd':
        case 'f':
            // C++ promotes a float to double in a variable argument list, so the two letters are
            // the same here. In unpack they differ, since the pointers there are float * and
            // double *.
            atom_setfloat(&a, va_arg(*ap, double));
            p.add(a);
            break;
        case 's':
            atom_setsym(&a, va_arg(*ap, t_symbol *));
            p.add(a);
            break;
        case 'z':
            atom_setsym(&a, text_symbol(va_arg(*ap, const char *)));
            p.add(a);
            break;
        case 'o':
            atom_setobj(&a, va_arg(*ap, void *));
            p.add(a);
            break;
        case 'a': {
            const t_atom *src = va_arg(*ap, const t_atom *);
            // A null atom pointer becomes the long 0, which keeps the later atoms in their
            // expected positions.
            if (src)
                a = *src;
            else
                atom_setlong(&a, 0);
            p.add(a);
            break;
        }
        case '@': {
            // Both arguments are taken from the list before the null test, so the next letters
            // stay in step even when this source is skipped.
            t_symbol *name = va_arg(*ap, t_symbol *);
            auto *o = va_arg(*ap, t_object *);
            if (o && name)
                pack_source(
                    p, [&](long *ac, t_atom **av) { return long(object_attr_getvalueof(o, name, ac, av)); });
            break;
        }
        case 'b': {
            auto *b = va_arg(*ap, t_binbuf *);
            if (b)
                pack_source(p, [&](long *ac, t_atom **av) { return long(atom_setbinbuf(ac, av, b)); });
            break;
        }
        case 'p': {
            const char *text = va_arg(*ap, const char *);
            if (text)
                pack_source(p, [&](long *ac, t_atom **av) { return long(atom_setparse(ac, av, text)); });
            break;
        }
        case 'v': {
            auto *o = va_arg(*ap, t_object *);
            if (o)
                pack_source(p, [&](long *ac, t_atom **av) { return long(object_getvalueof(o, ac, av)); });
            break;
        }
        case 'A': {
            // The count is read in a statement of its own because C++ doesn't fix the order in
            // which function arguments are evaluated, and it must leave the list before the
            // pointer. The other array letters follow the same pattern.
            int count = va_arg(*ap, int);
            pack_array(p, count, va_arg(*ap, const t_atom *), [](t_atom *d, const t_atom &s) { *d = s; });
            break;
        }
        case 'C': {
            int count = va_arg(*ap, int);
            // The elements are read as unsigned, so a byte of 200 becomes 200 and not -56.
            pack_array(p, count, va_arg(*ap, const unsigned char *),
                       [](t_atom *d, unsigned char v) { atom_setlong(d, v); });
            break;
        }
        case 'D': {
            int count = va_arg(*ap, int);
            pack_array(p, count, va_arg(*ap, const double *),
                       [](t_atom *d, double v) { atom_setfloat(d, v); });
            break;
        }
        case 'F': {
            int count = va_arg(*ap, int);
            pack_array(p, count, va_arg(*ap, const float *), [](t_atom *d, float v) { atom_setfloat(d, v); });
            break;
        }
        case 'L':
            // After the warning 'L' is handled as 'X', so the array must hold t_atom_long
            // elements.
            post("atom_setformat: warning! 'L' is ambiguous!");
            [[fallthrough]];
        case 'X': {
            int count = va_arg(*ap, int);
            pack_array(p, count, va_arg(*ap, const t_atom_long *),
                       [](t_atom *d, t_atom_long v) { atom_setlong(d, v); });
            break;
        }
        case 'O': {
            int count = va_arg(*ap, int);
            pack_array(p, count, va_arg(*ap, void *const *), [](t_atom *d, void *v) { atom_setobj(d, v); });
            break;
        }
        case 'S': {
            int count = va_arg(*ap, int);
            pack_array(p, count, va_arg(*ap, t_symbol *const *),
                       [](t_atom *d, t_symbol *v) { atom_setsym(d, v); });
            break;
        }
        case 'Z': {
            int count = va_arg(*ap, int);
            const char *const *texts = va_arg(*ap, const char *const *);
            for (int i = 0; i < count && !p.full(); i++) {
                // Unlike the other array letters, a null array still adds count atoms here, each
                // holding the "<NULL>" symbol.
                atom_setsym(&a, text_symbol(texts ? texts[i] : nullptr));
                p.add(a);
            }
            break;
        }
        default:
            break;
        }
    }
}

// ---------------------------------------------------------------- atom_getformat

template <class T, class F> long unpack_array(long left, const t_atom *av, int count, T *values, F get)
{
    // Limits count to the atoms that are left and treats a negative one as 0. With left 2 and
    // count 5, two values are written and 2 is returned.
    long k = count < 0 ? 0 : (count < left ? count : left);
    // A null array stores nothing, but k is still returned, so the caller passes over those atoms.
    for (long i = 0; i < k && values; i++)
        values[i] = get(&av[i]);
    return k;
}

// The counterpart of pack, with i as the next atom to read. It ends when the format or the atoms
// run out, so variables for later letters keep their old values and callers should set defaults
// first. A null pointer argument skips its atom, and unknown letters use up neither an atom nor an
// argument.
void unpack(long ac, t_atom *av, const char *fmt, va_list *ap)
{
    long i = 0;
    for (const char *f = fmt; *f && i < ac; f++) {
        const t_atom *a = &av[i];
        switch (*f) {
        case 'c':
            if (auto *p = va_arg(*ap, char *))
                *p = static_cast<char>(atom_getlong(a));
            i++;
            break;
        case 'l':
        case 'x':
            if (auto *p = va_arg(*ap, t_atom_long *))
                *p = atom_getlong(a);
            i++;
            break;
        case 'f':
            if (auto *p = va_arg(*ap, float *))
                *p = static_cast<float>(atom_getfloat(a));
            i++;
            break;
        case 'd':
            if (auto *p = va_arg(*ap, double *))
                *p = atom_getfloat(a);
            i++;
            break;
        case 's':
            if (auto *p = va_arg(*ap, t_symbol **))
                *p = atom_getsym(a);
            i++;
            break;
        case 'z':
            // Stores a pointer to the symbol's own name, or to a literal "", and not a copy. The
            // receiver must neither free nor change it.
            if (auto *p = va_arg(*ap, const char **))
                *p = symbol_text(atom_getsym(a));
            i++;
            break;
        case 'o':
            if (auto *p = va_arg(*ap, void **))
                *p = atom_getobj(a);
            i++;
            break;
        case 'a':
            if (auto *p = va_arg(*ap, t_atom *))
                *p = *a;
            i++;
            break;
        case 'A': {
            int count = va_arg(*ap, int);
            // The index advances by the number of atoms covered, which can be less than count when
            // the atoms run out.
            i += unpack_array(ac - i, a, count, va_arg(*ap, t_atom *), [](const t_atom *s) { return *s; });
            break;
        }
        case 'C': {
            int count = va_arg(*ap, int);
            i += unpack_array(ac - i, a, count, va_arg(*ap, char *),
                              [](const t_atom *s) { return static_cast<char>(atom_getlong(s)); });
            break;
        }
        case 'D': {
            int count = va_arg(*ap, int);
            i += unpack_array(ac - i, a, count, va_arg(*ap, double *),
                              [](const t_atom *s) { return atom_getfloat(s); });
            break;
        }
        case 'F': {
            int count = va_arg(*ap, int);
            i += unpack_array(ac - i, a, count, va_arg(*ap, float *),
                              [](const t_atom *s) { return static_cast<float>(atom_getfloat(s)); });
            break;
        }
        case 'L':
            post("atom_getformat: warning! 'L' is ambiguous!");
            [[fallthrough]];
        case 'X': {
            int count = va_arg(*ap, int);
            i += unpack_array(ac - i, a, count, va_arg(*ap, t_atom_long *),
                              [](const t_atom *s) { return atom_getlong(s); });
            break;
        }
        case 'O': {
            int count = va_arg(*ap, int);
            i += unpack_array(ac - i, a, count, va_arg(*ap, void **),
                              [](const t_atom *s) { return atom_getobj(s); });
            break;
        }
        case 'S': {
            int count = va_arg(*ap, int);
            i += unpack_array(ac - i, a, count, va_arg(*ap, t_symbol **),
                              [](const t_atom *s) { return atom_getsym(s); });
            break;
        }
        case 'Z': {
            int count = va_arg(*ap, int);
            i += unpack_array(ac - i, a, count, va_arg(*ap, const char **),
                              [](const t_atom *s) { return symbol_text(atom_getsym(s)); });
            break;
        }
        default:
            break;
        }
    }
}

// ---------------------------------------------------------------- array converters

template <class T, class F> t_kiv_err set_array(long ac, t_atom *av, long count, const T *values, F set)
{
    // Tested before the counts, so a null pointer is an error even when count is 0.
    if (!av || !values)
        return KIV_ERR_INVALID_PTR;
    long n = ac < count ? ac : count;
    for (long i = 0; i < n; i++)
        set(&av[i], values[i]);
    // A short atom array is filled as far as it goes and then reported. With ac 3 and count 5 the
    // first three atoms are set and the result is KIV_ERR_GENERIC.
    return ac < count ? KIV_ERR_GENERIC : KIV_ERR_NONE;
}

template <class T, class F> t_kiv_err get_array(long ac, const t_atom *av, long count, T *values, F get)
{
    if (!av || !values)
        return KIV_ERR_INVALID_PTR;
    long n = ac < count ? ac : count;
    for (long i = 0; i < n; i++)
        values[i] = get(&av[i]);
    // Too few atoms is an error, but the values that exist have been delivered. With ac 2 and
    // count 4, values[2] and values[3] keep their old contents.
    return ac < count ? KIV_ERR_GENERIC : KIV_ERR_NONE;
}

} // namespace

// ---------------------------------------------------------------- short forms

std::size_t atom_text_write(const t_atom *a, char *dst, std::size_t size)
{
    // Rules out size 0 for put and written, which both compute size - 1.
    if (!dst || size == 0)
        return 0;
    if (!a)
        return put(dst, size, "(end)");
    switch (a->type) {
    case A_NOTHING:
        return put(dst, size, "(end)");
    case A_LONG:
        return written(std::snprintf(dst, size, "%lld", static_cast<long long>(a->value.w_long)), size);
    case A_FLOAT:
        // Two decimals, so 3.14159 gives "3.14". This short form is lossy; atom_gettext uses six
        // decimals unless its flags choose otherwise.
        return written(std::snprintf(dst, size, "%.2f", a->value.w_float), size);
    case A_SYM:
        return put(dst, size, symbol_text(a->value.w_sym));
    case A_OBJ:
        if (!a->value.w_obj)
            return put(dst, size, "NULL");
        return put(dst, size, symbol_text(object_classname(a->value.w_obj)));
    case A_SEMI:
        return put(dst, size, ";");
    case A_COMMA:
        return put(dst, size, ",");
    case A_DOLLAR:
        return written(std::snprintf(dst, size, "$%lld", static_cast<long long>(a->value.w_long)), size);
    case A_DOLLSYM:
        return written(std::snprintf(dst, size, "$%s", symbol_text(a->value.w_sym)), size);
    default:
        return put(dst, size, "?");
    }
}

char *atom_string(const t_atom *a)
{
    atom_text_write(a, s_atom_string, k_static_text);
    return s_atom_string;
}

// Takes the type and the value separately. value is read as a t_word, the type of an atom's value
// field, so the address of that field can be passed.
char *attostr(long type, const void *value)
{
    const auto *w = static_cast<const t_word *>(value);
    char *out = s_attostr;
    const std::size_t size = k_static_text;
    // These three types have a fixed text and never read the value, so a null pointer is accepted
    // for them.
    if (type != A_NOTHING && type != A_SEMI && type != A_COMMA && !w) {
        put(out, size, "?");
        return out;
    }
    switch (type) {
    case A_NOTHING:
        put(out, size, "(end)");
        break;
    case A_LONG:
        std::snprintf(out, size, "%lld", static_cast<long long>(w->w_long));
        break;
    case A_SYM:
        put(out, size, symbol_text(w->w_sym));
        break;
    case A_OBJ:
        put(out, size, symbol_text(object_classname(w->w_obj)));
        break;
    case A_SEMI:
        put(out, size, ";");
        break;
    case A_COMMA:
        put(out, size, ",");
        break;
    case A_DOLLAR:
        std::snprintf(out, size, "$%lld", static_cast<long long>(w->w_long));
        break;
    case A_DOLLSYM:
        std::snprintf(out, size, "$%s", symbol_text(w->w_sym));
        break;
    default:
        put(out, size, "?");
        break;
    }
    return out;
}

// Finds the place to write with strlen, so text must be terminated before the first call. Each
// atom's text is followed by a blank that separates it from the next one; semicolons, commas and
// A_NOTHING add nothing.
void appendatom(const t_atom *a, char *text)
{
    if (!a || !text)
        return;
    char *end = text + std::strlen(text);
    switch (a->type) {
    case A_LONG:
        std::sprintf(end, "%lld ", static_cast<long long>(a->value.w_long));
        break;
    case A_FLOAT:
        std::sprintf(end, "%f ", a->value.w_float);
        break;
    case A_SYM:
        std::sprintf(end, "%s ", symbol_text(a->value.w_sym));
        break;
    case A_OBJ:
        std::sprintf(end, "%s ", symbol_text(object_classname(a->value.w_obj)));
        break;
    case A_DOLLAR:
        std::sprintf(end, "$%lld ", static_cast<long long>(a->value.w_long));
        break;
    case A_DOLLSYM:
        // Followed by a blank like every other atom, or the next atom's text
        // would run into it.
        std::sprintf(end, "$%s ", symbol_text(a->value.w_sym));
        break;
    default:
        break;
    }
}

void atoms_totext(char *text, short ac, t_atom *av)
{
    if (!text)
        return;
    text[0] = '\0';
    for (short i = 0; av && i < ac; i++)
        appendatom(&av[i], text);
    // Removes the single blank that the last append left behind: the atoms 1 and foo build up "1
    // foo " and end as "1 foo".
    std::size_t n = std::strlen(text);
    if (n > 0 && text[n - 1] == ' ')
        text[n - 1] = '\0';
}

// ---------------------------------------------------------------- atom_gettext

long atom_gettext_atomislinebreak(const t_atom *a)
{
    return a && is_linebreak(*a);
}

// Builds the whole text in a string first and then delivers it in one of two ways. If *textsize is
// positive and *text is set, it goes into the caller's buffer, cut to fit. Otherwise *text
// receives a new sysmem block, which the caller has to free.
t_kiv_err atom_gettext_precision(long ac, t_atom *av, long *textsize, char **text, long flags, long precision)
{
    if (ac < 0 || (ac > 0 && !av) || !textsize || !text)
        return KIV_ERR_GENERIC;
    // Every negative precision means "not given", so that the flags decide below.
    if (precision < -1)
        precision = -1;
    if (precision > 256)
        precision = 256;
    // An explicit precision beats the flags, and the long float flag beats the short one. Without
    // any of them a float gets 6 decimals.
    long p = precision >= 0                 ? precision
             : (flags & gettext_longfloat)  ? 12
             : (flags & gettext_shortfloat) ? 2
                                            : 6;
    const char *separator = (flags & gettext_comma) ? ", " : " ";
    std::string out;
    try {
        out.reserve(std::size_t(ac) * 64 + 64);
        for (long i = 0; i < ac; i++) {
            gettext_atom(out, av[i], p, flags);
            // A comma attaches to the atom before it, so the atoms 1, a comma and 2 read "1, 2"
            // and not "1 , 2". The last atom gets no separator, which also keeps av[i + 1] inside
            // the array.
            if (i + 1 == ac || av[i + 1].type == A_COMMA)
                continue;
            // Looks at both neighbours, so a line break atom has a separator on neither side and
            // the next line doesn't begin with a blank.
            if ((flags & gettext_linebreaks) && (is_linebreak(av[i]) || is_linebreak(av[i + 1])))
                continue;
            out += separator;
        }
    } catch (const std::bad_alloc &) {
        // Running out of memory becomes an error code. The caller's size and pointer haven't been
        // touched at this point.
        return KIV_ERR_GENERIC;
    }
    if (*textsize > 0 && *text) {
        // One byte is kept for the terminator: with *textsize 10, at most 9 characters are copied.
        // *textsize isn't updated in this mode.
        std::size_t n = out.size() < std::size_t(*textsize - 1) ? out.size() : std::size_t(*textsize - 1);
        std::memcpy(*text, out.data(), n);
        (*text)[n] = '\0';
        return KIV_ERR_NONE;
    }
    // In this mode *textsize counts the terminator, so "abc" reports 4. An empty text reports 0,
    // though a block holding just the terminator is still handed over.
    char *block = static_cast<char *>(sysmem_newptr(long(out.size() + 1)));
    *text = block;
    // A failed allocation shows as a null *text with size 0, while the result is still
    // KIV_ERR_NONE, so callers have to test the pointer.
    if (!block) {
        *textsize = 0;
        return KIV_ERR_NONE;
    }
    std::memcpy(block, out.data(), out.size());
    block[out.size()] = '\0';
    *textsize = out.empty() ? 0 : long(out.size() + 1);
    return KIV_ERR_NONE;
}

t_kiv_err atom_gettext(long ac, t_atom *av, long *textsize, char **text, long flags)
{
    return atom_gettext_precision(ac, av, textsize, text, flags, -1);
}

// ---------------------------------------------------------------- atoms from text and other sources

void text_toatoms(char *text, short *ac, t_atom *av)
{
    // ac is output only: its incoming value isn't read, and av needs room for as many atoms as the
    // text yields.
    if (!ac)
        return;
    short n = 0;
    if (text && av) {
        char *p = text;
        long position = 0, length = long(std::strlen(text));
        // The limit keeps the short counter from overflowing. position carries the parse from one
        // readatom call to the next.
        while (n < SHRT_MAX && readatom(nullptr, &p, &position, length, &av[n]))
            n++;
    }
    *ac = n;
}

t_kiv_err atom_setparse(long *ac, t_atom **av, const char *text)
{
    if (!ac || !av)
        return KIV_ERR_NONE;
    // A positive count together with an array means that the caller provides the storage. If
    // either is missing, an array is allocated and belongs to the caller afterwards.
    const bool caller = *ac > 0 && *av;
    long length = text ? long(std::strlen(text)) : 0;
    if (length == 0) {
        *ac = 0;
        return KIV_ERR_NONE;
    }
    char *p = const_cast<char *>(text);
    long position = 0, n = 0;
    t_atom a;
    if (caller) {
        // Atoms beyond the caller's capacity are left unparsed, and no error reports the cut.
        while (n < *ac && readatom(nullptr, &p, &position, length, &(*av)[n]))
            n++;
        *ac = n;
        return KIV_ERR_NONE;
    }
    long count = 0;
    // First of two passes over the text. It parses into a throwaway atom just to learn how many
    // atoms to allocate.
    while (count < k_parse_max && readatom(nullptr, &p, &position, length, &a))
        count++;
    *ac = 0;
    if (count == 0)
        return KIV_ERR_NONE;
    t_atom *atoms = new_atoms(count);
    if (!atoms)
        return KIV_ERR_OUT_OF_MEM;
    // Starts the second pass from the beginning of the text. The bound n < count keeps it within
    // the block sized by the first pass.
    position = 0;
    while (n < count && readatom(nullptr, &p, &position, length, &atoms[n]))
        n++;
    *av = atoms;
    *ac = n;
    return KIV_ERR_NONE;
}

t_kiv_err atom_setbinbuf(long *ac, t_atom **av, t_binbuf *b)
{
    if (!ac || !av)
        return KIV_ERR_NONE;
    // The count serves as the size for a new array and as the upper limit for the caller's. An
    // empty buffer sets *ac to 0 and leaves *av alone.
    t_atom_long count = binbuf_countatoms(b);
    if (count <= 0) {
        *ac = 0;
        return KIV_ERR_NONE;
    }
    t_atom *out = *av;
    long limit = long(count);
    if (*ac > 0 && *av) {
        // Never past the caller's array, however many atoms the buffer holds.
        if (*ac < limit)
            limit = *ac;
    } else {
        out = new_atoms(limit);
        if (!out) {
            *ac = 0;
            return KIV_ERR_GENERIC;
        }
        *av = out;
    }
    // ti and vi are the buffer's read cursor; they start at 0 and must be kept between the calls.
    // Should reading end before limit, *ac reports the atoms that were stored.
    long ti = 0, vi = 0, n = 0;
    while (n < limit && binbuf_getatom(b, &ti, &vi, &out[n]) == 0)
        n++;
    *ac = n;
    return KIV_ERR_NONE;
}

t_kiv_err atom_setattrval(long *ac, t_atom **av, t_symbol *attrname, t_object *o)
{
    return object_attr_getvalueof(o, attrname, ac, av);
}

t_kiv_err atom_setobjval(long *ac, t_atom **av, t_object *o)
{
    return object_getvalueof(o, ac, av);
}

t_kiv_err atom_setformat_va(long *ac, t_atom **av, const char *fmt, va_list args)
{
    if (!ac || !av)
        return KIV_ERR_INVALID_PTR;
    // Atoms go directly into a caller's array. Without one they collect in the local array first,
    // since their number isn't known until the format has been read.
    const bool caller = *ac != 0 && *av;
    if (caller && *ac < 0) {
        *ac = 0;
        return KIV_ERR_NONE;
    }
    t_atom internal[k_format_atoms];
    Packer p{caller ? *av : internal, caller ? *ac : k_format_atoms};
    if (fmt) {
        // The copy leaves the list of the caller unread. It is also needed for taking an address:
        // where va_list is an array type, a parameter of that type has decayed to a pointer, and
        // &args would have the wrong type.
        va_list ap;
        va_copy(ap, args);
        pack(p, fmt, &ap);
        va_end(ap);
    }
    if (caller) {
        *ac = p.n;
        return KIV_ERR_NONE;
    }
    *ac = 0;
    // Nothing was packed, as with a null or empty format. No block is allocated and *av keeps its
    // value.
    if (p.n == 0)
        return KIV_ERR_NONE;
    t_atom *atoms = new_atoms(p.n);
    if (!atoms)
        return KIV_ERR_OUT_OF_MEM;
    // Copies the p.n atoms in use into a block of exactly that size; the caller frees it.
    std::memcpy(atoms, internal, std::size_t(p.n) * sizeof(t_atom));
    *av = atoms;
    *ac = p.n;
    return KIV_ERR_NONE;
}

t_kiv_err atom_setformat(long *ac, t_atom **av, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    t_kiv_err r = atom_setformat_va(ac, av, fmt, ap);
    va_end(ap);
    return r;
}

t_kiv_err atom_getformat_va(long ac, t_atom *av, const char *fmt, va_list args)
{
    // Missing input counts as success and stores nothing, so the result code doesn't tell whether
    // the variables were set.
    if (!fmt || !av || ac <= 0)
        return KIV_ERR_NONE;
    va_list ap;
    va_copy(ap, args);
    unpack(ac, av, fmt, &ap);
    va_end(ap);
    return KIV_ERR_NONE;
}

t_kiv_err atom_getformat(long ac, t_atom *av, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    t_kiv_err r = atom_getformat_va(ac, av, fmt, ap);
    va_end(ap);
    return r;
}

// ---------------------------------------------------------------- array converters

t_kiv_err atom_setlong_array(long ac, t_atom *av, long count, const long *values)
{
    return set_array(ac, av, count, values, [](t_atom *a, long v) { atom_setlong(a, v); });
}

// Takes the same long values as atom_setlong_array and converts them in the same way.
t_kiv_err atom_setplatformlong_array(long ac, t_atom *av, long count, const long *values)
{
    return set_array(ac, av, count, values, [](t_atom *a, long v) { atom_setlong(a, v); });
}

t_kiv_err atom_setchar_array(long ac, t_atom *av, long count, const unsigned char *values)
{
    // The values are unsigned, so the atoms hold longs from 0 to 255.
    return set_array(ac, av, count, values, [](t_atom *a, unsigned char v) { atom_setlong(a, v); });
}

t_kiv_err atom_setfloat_array(long ac, t_atom *av, long count, const float *values)
{
    return set_array(ac, av, count, values, [](t_atom *a, float v) { atom_setfloat(a, v); });
}

t_kiv_err atom_setdouble_array(long ac, t_atom *av, long count, const double *values)
{
    return set_array(ac, av, count, values, [](t_atom *a, double v) { atom_setfloat(a, v); });
}

t_kiv_err atom_setsym_array(long ac, t_atom *av, long count, t_symbol *const *values)
{
    return set_array(ac, av, count, values, [](t_atom *a, t_symbol *v) { atom_setsym(a, v); });
}

t_kiv_err atom_setobj_array(long ac, t_atom *av, long count, void *const *values)
{
    return set_array(ac, av, count, values, [](t_atom *a, void *v) { atom_setobj(a, v); });
}

t_kiv_err atom_setatom_array(long ac, t_atom *av, long count, const t_atom *values)
{
    // Copies the atom alone. An object atom then shares its object with the source.
    return set_array(ac, av, count, values, [](t_atom *a, const t_atom &v) { *a = v; });
}

t_kiv_err atom_getlong_array(long ac, const t_atom *av, long count, long *values)
{
    // Where long has 32 bits, the upper half of the atom's 64-bit value is lost. Floats are
    // truncated and symbols parsed by atom_getlong.
    return get_array(ac, av, count, values, [](const t_atom *a) { return long(atom_getlong(a)); });
}

t_kiv_err atom_getplatformlong_array(long ac, const t_atom *av, long count, long *values)
{
    return get_array(ac, av, count, values, [](const t_atom *a) { return long(atom_getlong(a)); });
}

t_kiv_err atom_getchar_array(long ac, const t_atom *av, long count, unsigned char *values)
{
    // Keeps the low 8 bits and doesn't clamp: 300 becomes 44 and -1 becomes 255. atom_getcharfix
    // is the clamping conversion.
    return get_array(ac, av, count, values,
                     [](const t_atom *a) { return static_cast<unsigned char>(atom_getlong(a)); });
}

t_kiv_err atom_getfloat_array(long ac, const t_atom *av, long count, float *values)
{
    return get_array(ac, av, count, values,
                     [](const t_atom *a) { return static_cast<float>(atom_getfloat(a)); });
}

t_kiv_err atom_getdouble_array(long ac, const t_atom *av, long count, double *values)
{
    return get_array(ac, av, count, values, [](const t_atom *a) { return atom_getfloat(a); });
}

t_kiv_err atom_getsym_array(long ac, const t_atom *av, long count, t_symbol **values)
{
    return get_array(ac, av, count, values, [](const t_atom *a) { return atom_getsym(a); });
}

t_kiv_err atom_getobj_array(long ac, const t_atom *av, long count, void **values)
{
    // Atoms that hold no object give a null pointer and don't count as an error.
    return get_array(ac, av, count, values, [](const t_atom *a) { return atom_getobj(a); });
}

t_kiv_err atom_getatom_array(long ac, const t_atom *av, long count, t_atom *values)
{
    return get_array(ac, av, count, values, [](const t_atom *a) { return *a; });
}

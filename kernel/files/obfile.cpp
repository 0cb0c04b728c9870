// The scripting layer's file object: a file handle made by name with a file
// name, an access mode and file types, read and written piece by piece in a
// chosen byte order and with chosen line breaks. Each typed-back method
// answers through its return atom; a read that gets nothing answers nothing.
#include "kiv.h"
#include "kiv_atomarray.h"
#include "kiv_locate.h"
#include "kiv_string.h"
#include "kiv_sysfile.h"
#include "kiv_toolfile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr long k_maxtypes = 128;
constexpr long k_linemax = 512;

struct t_obfile {
    t_object ob;
    t_object *obex;
    t_symbol *filename;
    int16_t path;
    t_atom_long typecount;
    t_symbol *typelist[k_maxtypes];
    t_symbol *filetype;
    t_symbol *byteorder;
    t_symbol *linebreak;
    t_symbol *access;
    t_atom_long isopen;
    t_filehandle fh;
};

t_kivclass *s_class = nullptr;
t_symbol *s_bytesyms[256];

t_symbol *sym(const char *s)
{
    return gensym(s);
}

template <class F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// A type's four characters: its first four, padded with blanks; "TEXT" for none.
t_fourcc fourcc_of(t_symbol *s)
{
    const char *text = s && s->name[0] ? s->name : "TEXT";
    t_fourcc t = 0;
    bool ended = false;
    for (int i = 0; i < 4; i++) {
        ended = ended || !text[i];
        t = (t << 8) | static_cast<unsigned char>(ended ? ' ' : text[i]);
    }
    return t;
}

t_symbol *sym_of(t_fourcc t)
{
    const char c[5] = {static_cast<char>(t >> 24), static_cast<char>(t >> 16), static_cast<char>(t >> 8),
                       static_cast<char>(t), 0};
    return sym(c);
}

bool big_endian(const t_obfile *x)
{
    return x->byteorder == sym("big");
}

// The bytes of a value in the file's order (the machine is little-endian).
void order(const t_obfile *x, unsigned char *bytes, size_t n)
{
    if (big_endian(x))
        std::reverse(bytes, bytes + n);
}

void close_file(t_obfile *x)
{
    if (x->fh) {
        sysfile_close(x->fh);
        x->fh = nullptr;
    }
    x->isopen = 0;
}

t_kiv_err open_file(t_obfile *x)
{
    std::vector<t_fourcc> types;
    for (long i = 0; i < x->typecount; i++)
        types.push_back(fourcc_of(x->typelist[i]));
    const t_fourcc newtype = fourcc_of(x->filetype);
    close_file(x);
    if (!x->filename || !x->filename->name[0])
        return 0;
    char name[MAX_PATH_CHARS];
    std::snprintf(name, sizeof name, "%s", x->filename->name);
    int16_t path = x->path;
    t_fourcc found = 0;
    short err = 0;
    if (path == 0)
        err = locatefile_extended(name, &path, &found, types.empty() ? nullptr : types.data(),
                                  static_cast<short>(types.size()));
    const bool read = x->access == sym("read");
    t_filehandle fh = nullptr;
    t_fourcc used = found ? found : newtype;
    if (read) {
        if (err)
            return err;
        err = path_opensysfile(name, path, &fh, PATH_READ_PERM);
    } else if (!err) {
        err = path_opensysfile(name, path, &fh, x->access == sym("write") ? PATH_WRITE_PERM : PATH_RW_PERM);
    } else {
        // Not found: a name with a separator names its folder before the last one.
        const std::string full = x->filename->name;
        const size_t sep = full.find_last_of("/:\\");
        path = 0;
        std::string plain = full;
        if (sep != std::string::npos) {
            char folder[MAX_FILENAME_CHARS];
            if (path_frompathname(full.substr(0, sep).c_str(), &path, folder) != 0)
                return -1;
            // The folder's own id, not the id of its parent.
            if (folder[0]) {
                int16_t inner = 0;
                if (path_frompathname((full.substr(0, sep) + "/").c_str(), &inner, folder) == 0)
                    path = inner;
            }
            plain = full.substr(sep + 1);
        }
        std::snprintf(name, sizeof name, "%s", plain.c_str());
        used = newtype;
        err = path_createsysfile(name, path, newtype, &fh);
    }
    if (err || !fh)
        return err ? err : -1;
    x->fh = fh;
    x->isopen = 1;
    x->filetype = sym_of(used);
    x->filename = sym(name);
    x->path = path;
    return 0;
}

// ---------------------------------------------------------------- attributes

t_kiv_err set_choice(t_symbol **field, long ac, t_atom *av, std::initializer_list<const char *> allowed,
                     const char *otherwise)
{
    t_symbol *s = ac > 0 ? atom_getsym(av) : nullptr;
    for (const char *a : allowed)
        if (s == sym(a)) {
            *field = s;
            return 0;
        }
    *field = sym(otherwise);
    return 0;
}

t_kiv_err set_byteorder(t_obfile *x, void *, long ac, t_atom *av)
{
    return set_choice(&x->byteorder, ac, av, {"big", "little", "native"}, "native");
}

t_kiv_err set_linebreak(t_obfile *x, void *, long ac, t_atom *av)
{
    return set_choice(&x->linebreak, ac, av, {"dos", "mac", "unix", "native"}, "native");
}

t_kiv_err set_access(t_obfile *x, void *, long ac, t_atom *av)
{
    return set_choice(&x->access, ac, av, {"read", "write", "readwrite"}, "read");
}

t_kiv_err answer_one(long *count, t_atom **atoms, t_atom value)
{
    if (!*count || !*atoms) {
        *atoms = static_cast<t_atom *>(sysmem_newptr(sizeof(t_atom)));
        if (!*atoms)
            return -4;
    }
    *count = 1;
    **atoms = value;
    return 0;
}

t_kiv_err get_foldername(t_obfile *x, void *, long *count, t_atom **atoms)
{
    char name[MAX_PATH_CHARS] = "";
    if (x->path)
        path_topathname(x->path, "", name);
    t_atom a;
    atom_setsym(&a, sym(name));
    return answer_one(count, atoms, a);
}

// The folder name is worked out from the path: setting it is refused, since
// the default setter would write over the object's header.
t_kiv_err refuse_set(t_obfile *, void *, long, t_atom *)
{
    return -1;
}

t_kiv_err get_position(t_obfile *x, void *, long *count, t_atom **atoms)
{
    t_atom_long pos = 0;
    if (x->fh)
        sysfile_getpos(x->fh, &pos);
    t_atom a;
    atom_setlong(&a, pos);
    return answer_one(count, atoms, a);
}

t_kiv_err set_position(t_obfile *x, void *, long ac, t_atom *av)
{
    // A negative position would stand before the file: refused.
    if (x->fh && ac > 0 && atom_getlong(av) >= 0)
        sysfile_setpos(x->fh, SYSFILE_FROMSTART, atom_getlong(av));
    return 0;
}

t_kiv_err get_eof(t_obfile *x, void *, long *count, t_atom **atoms)
{
    t_atom_long size = 0;
    if (x->fh)
        sysfile_geteof(x->fh, &size);
    t_atom a;
    atom_setlong(&a, size);
    return answer_one(count, atoms, a);
}

t_kiv_err set_eof(t_obfile *x, void *, long ac, t_atom *av)
{
    if (x->fh && ac > 0 && atom_getlong(av) >= 0)
        sysfile_seteof(x->fh, atom_getlong(av));
    return 0;
}

// ---------------------------------------------------------------- reading and writing

// The bytes left from the position: a read never asks for more.
t_atom_long remaining(t_obfile *x)
{
    t_atom_long pos = 0, size = 0;
    sysfile_getpos(x->fh, &pos);
    sysfile_geteof(x->fh, &size);
    return size > pos ? size - pos : 0;
}

// Reads up to n bytes; the bytes got.
std::vector<unsigned char> read_bytes(t_obfile *x, t_atom_long n)
{
    std::vector<unsigned char> out;
    if (!x->fh || n <= 0)
        return out;
    n = std::min(n, remaining(x));
    out.resize(static_cast<size_t>(n));
    t_atom_long count = n;
    if (n > 0)
        sysfile_read(x->fh, &count, out.data());
    out.resize(static_cast<size_t>(std::max<t_atom_long>(count, 0)));
    return out;
}

long write_bytes(t_obfile *x, const void *bytes, t_atom_long n)
{
    if (!x->fh || n <= 0)
        return 0;
    t_atom_long count = n;
    sysfile_write(x->fh, &count, bytes);
    return static_cast<long>(std::max<t_atom_long>(count, 0));
}

void answer_array(t_atom *rv, std::vector<t_atom> &atoms)
{
    if (atoms.empty())
        return;
    atom_setobj(rv, atomarray_new(static_cast<long>(atoms.size()), atoms.data()));
}

t_atom_long count_arg(long ac, t_atom *av)
{
    return ac > 0 ? atom_getlong(av) : 0;
}

t_kiv_err m_writebytes(t_obfile *x, t_symbol *, long ac, t_atom *av, t_atom *rv)
{
    std::vector<unsigned char> bytes;
    for (long i = 0; i < ac; i++)
        bytes.push_back(static_cast<unsigned char>(atom_getlong(av + i) & 0xff));
    atom_setlong(rv, write_bytes(x, bytes.data(), static_cast<t_atom_long>(bytes.size())));
    return 0;
}

t_kiv_err m_readbytes(t_obfile *x, t_symbol *, long ac, t_atom *av, t_atom *rv)
{
    std::vector<t_atom> out;
    for (unsigned char b : read_bytes(x, count_arg(ac, av))) {
        t_atom a;
        atom_setlong(&a, b);
        out.push_back(a);
    }
    answer_array(rv, out);
    return 0;
}

t_kiv_err m_writechars(t_obfile *x, t_symbol *, long ac, t_atom *av, t_atom *rv)
{
    std::vector<unsigned char> bytes;
    for (long i = 0; i < ac; i++) {
        t_symbol *s = atom_getsym(av + i);
        bytes.push_back(static_cast<unsigned char>(s ? s->name[0] : 0));
    }
    atom_setlong(rv, write_bytes(x, bytes.data(), static_cast<t_atom_long>(bytes.size())));
    return 0;
}

t_kiv_err m_readchars(t_obfile *x, t_symbol *, long ac, t_atom *av, t_atom *rv)
{
    std::vector<t_atom> out;
    for (unsigned char b : read_bytes(x, count_arg(ac, av))) {
        t_atom a;
        atom_setsym(&a, s_bytesyms[b]);
        out.push_back(a);
    }
    answer_array(rv, out);
    return 0;
}

t_kiv_err m_writestring(t_obfile *x, t_symbol *, long ac, t_atom *av, t_atom *rv)
{
    t_symbol *s = ac > 0 ? atom_getsym(av) : nullptr;
    const char *text = s ? s->name : "";
    atom_setlong(rv, write_bytes(x, text, static_cast<t_atom_long>(std::strlen(text))));
    return 0;
}

t_kiv_err m_readstring(t_obfile *x, t_symbol *, long ac, t_atom *av, t_atom *rv)
{
    std::vector<unsigned char> bytes = read_bytes(x, count_arg(ac, av));
    if (bytes.empty())
        return 0;
    const std::string text(bytes.begin(), std::find(bytes.begin(), bytes.end(), 0));
    atom_setsym(rv, sym(text.c_str()));
    return 0;
}

template <class T> long write_values(t_obfile *x, long ac, t_atom *av)
{
    if (!x->fh)
        return 0;
    long written = 0;
    for (long i = 0; i < ac; i++) {
        T v;
        if constexpr (std::is_floating_point_v<T>)
            v = static_cast<T>(atom_getfloat(av + i));
        else
            v = static_cast<T>(atom_getlong(av + i));
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &v, sizeof(T));
        order(x, bytes, sizeof(T));
        if (write_bytes(x, bytes, sizeof(T)) != static_cast<long>(sizeof(T)))
            break;
        written++;
    }
    return written;
}

template <class T> void read_values(t_obfile *x, long ac, t_atom *av, t_atom *rv)
{
    const t_atom_long n = count_arg(ac, av);
    if (!x->fh || n <= 0)
        return;
    // Whole values only, and never more than the file holds.
    const t_atom_long most = remaining(x) / static_cast<t_atom_long>(sizeof(T));
    std::vector<unsigned char> bytes = read_bytes(x, std::min(n, most) * static_cast<t_atom_long>(sizeof(T)));
    std::vector<t_atom> out;
    for (size_t at = 0; at + sizeof(T) <= bytes.size(); at += sizeof(T)) {
        unsigned char b[sizeof(T)];
        std::memcpy(b, bytes.data() + at, sizeof(T));
        order(x, b, sizeof(T));
        T v;
        std::memcpy(&v, b, sizeof(T));
        t_atom a;
        if constexpr (std::is_floating_point_v<T>)
            atom_setfloat(&a, static_cast<double>(v));
        else
            atom_setlong(&a, static_cast<t_atom_long>(v));
        out.push_back(a);
    }
    answer_array(rv, out);
}

#define TYPED(name, T)                                                                                       \
    t_kiv_err m_write##name(t_obfile *x, t_symbol *, long ac, t_atom *av, t_atom *rv)                        \
    {                                                                                                        \
        atom_setlong(rv, write_values<T>(x, ac, av));                                                        \
        return 0;                                                                                            \
    }                                                                                                        \
    t_kiv_err m_read##name(t_obfile *x, t_symbol *, long ac, t_atom *av, t_atom *rv)                         \
    {                                                                                                        \
        read_values<T>(x, ac, av, rv);                                                                       \
        return 0;                                                                                            \
    }

TYPED(int16, int16_t)
TYPED(int32, int32_t)
TYPED(float32, float)
TYPED(float64, double)

t_kiv_err m_writeline(t_obfile *x, t_symbol *, long ac, t_atom *av, t_atom *rv)
{
    t_symbol *s = ac > 0 ? atom_getsym(av) : nullptr;
    const std::string text = s ? s->name : "";
    const char *brk = x->linebreak == sym("dos") ? "\r\n" : x->linebreak == sym("mac") ? "\r" : "\n";
    if (!x->fh) {
        atom_setlong(rv, 0);
        return 0;
    }
    const long n = write_bytes(x, text.data(), static_cast<t_atom_long>(text.size()));
    if (n == static_cast<long>(text.size()))
        write_bytes(x, brk, static_cast<t_atom_long>(std::strlen(brk)));
    atom_setlong(rv, n);
    return 0;
}

t_kiv_err m_readline(t_obfile *x, t_symbol *, long ac, t_atom *av, t_atom *rv)
{
    if (!x->fh)
        return 0;
    t_atom_long most = ac > 0 ? atom_getlong(av) : k_linemax;
    if (most <= 0)
        most = k_linemax;
    t_atom_long start = 0;
    sysfile_getpos(x->fh, &start);
    std::vector<unsigned char> bytes = read_bytes(x, most);
    if (bytes.empty())
        return 0;
    size_t brk = 0;
    while (brk < bytes.size() && bytes[brk] != '\r' && bytes[brk] != '\n')
        brk++;
    if (brk < bytes.size()) {
        size_t after = brk + 1;
        if (bytes[brk] == '\r' && after < bytes.size() && bytes[after] == '\n')
            after++;
        sysfile_setpos(x->fh, SYSFILE_FROMSTART, start + static_cast<t_atom_long>(after));
    }
    const std::string line(bytes.begin(), bytes.begin() + static_cast<long>(brk));
    atom_setsym(rv, sym(line.c_str()));
    return 0;
}

t_kiv_err m_readtext(t_obfile *x, t_symbol *, long ac, t_atom *av, t_atom *rv)
{
    if (!x->fh)
        return -1;
    const long flags =
        (ac > 0 ? static_cast<long>(atom_getlong(av)) : static_cast<long>(TEXTFILE_BREAKS_NATIVE)) |
        TEXTFILE_TERMINATE;
    t_handle h = sysmem_newhandle(0);
    if (!h)
        return -1;
    const t_kiv_err err = sysfile_readtextfile(x->fh, h, 0, flags);
    if (err == 0) {
        const std::string text(*h, static_cast<size_t>(sysmem_handlesize(h)));
        atom_setobj(rv, string_new(text.c_str()));
    }
    sysmem_freehandle(h);
    return err;
}

void m_open(t_obfile *x)
{
    open_file(x);
}

void m_close(t_obfile *x)
{
    close_file(x);
}

void *obfile_new(t_symbol *, long ac, t_atom *av)
{
    auto *x = static_cast<t_obfile *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->filename = ac > 0 ? atom_getsym(av) : sym("");
    x->path = 0;
    x->typecount = 0;
    x->filetype = sym("");
    x->byteorder = sym("native");
    x->linebreak = sym("native");
    x->access = sym("read");
    x->isopen = 0;
    x->fh = nullptr;
    if (ac > 1)
        set_access(x, nullptr, 1, av + 1);
    for (long i = 2; i < ac && x->typecount < k_maxtypes; i++)
        x->typelist[x->typecount++] = atom_getsym(av + i);
    if (x->typecount)
        x->filetype = x->typelist[0];
    open_file(x);
    return x;
}

void obfile_free(t_obfile *x)
{
    close_file(x);
}

} // namespace

void obfile_initclass(void)
{
    if (s_class)
        return;
    t_kivclass *c = class_new("obfile", as_method(obfile_new), as_method(obfile_free), sizeof(t_obfile),
                              nullptr, A_GIMME, 0);
    if (!c)
        return;
    s_bytesyms[0] = sym("");
    for (int i = 1; i < 256; i++) {
        const char text[2] = {static_cast<char>(i), 0};
        s_bytesyms[i] = sym(text);
    }
    class_obexoffset_set(c, offsetof(t_obfile, obex));
    class_addmethod(c, as_method(m_open), "open", A_GIMME, 0);
    class_addmethod(c, as_method(m_close), "close", 0);
    struct t_m {
        const char *name;
        method fn;
    };
    const t_m back[] = {
        {"writebytes", as_method(m_writebytes)},     {"readbytes", as_method(m_readbytes)},
        {"writechars", as_method(m_writechars)},     {"readchars", as_method(m_readchars)},
        {"writestring", as_method(m_writestring)},   {"readstring", as_method(m_readstring)},
        {"writeint16", as_method(m_writeint16)},     {"readint16", as_method(m_readint16)},
        {"writeint32", as_method(m_writeint32)},     {"readint32", as_method(m_readint32)},
        {"writefloat32", as_method(m_writefloat32)}, {"readfloat32", as_method(m_readfloat32)},
        {"writefloat64", as_method(m_writefloat64)}, {"readfloat64", as_method(m_readfloat64)},
        {"writeline", as_method(m_writeline)},       {"readline", as_method(m_readline)},
        {"readtext", as_method(m_readtext)},
    };
    for (const t_m &m : back)
        class_addmethod(c, m.fn, m.name, A_GIMMEBACK, 0);
    t_symbol *symtype = sym("symbol"), *longtype = sym("long");
    class_addattr(c, attr_offset_new("filename", symtype, 0, nullptr, nullptr, offsetof(t_obfile, filename)));
    class_addattr(c, attr_offset_new("foldername", symtype, attrflag_nouserset, as_method(get_foldername),
                                     as_method(refuse_set), 0));
    class_addattr(c, attr_offset_array_new("typelist", symtype, k_maxtypes, 0, nullptr, nullptr,
                                           offsetof(t_obfile, typecount), offsetof(t_obfile, typelist)));
    class_addattr(c, attr_offset_new("filetype", symtype, 0, nullptr, nullptr, offsetof(t_obfile, filetype)));
    class_addattr(c, attr_offset_new("byteorder", symtype, 0, nullptr, as_method(set_byteorder),
                                     offsetof(t_obfile, byteorder)));
    class_addattr(c, attr_offset_new("linebreak", symtype, 0, nullptr, as_method(set_linebreak),
                                     offsetof(t_obfile, linebreak)));
    class_addattr(
        c, attr_offset_new("access", symtype, 0, nullptr, as_method(set_access), offsetof(t_obfile, access)));
    class_addattr(c, attr_offset_new("isopen", longtype, attrflag_nouserset, nullptr, nullptr,
                                     offsetof(t_obfile, isopen)));
    class_addattr(c,
                  attribute_new("position", longtype, 0, as_method(get_position), as_method(set_position)));
    class_addattr(c, attribute_new("eof", longtype, 0, as_method(get_eof), as_method(set_eof)));
    class_register(sym("nobox"), c);
    s_class = c;
}

// Message evaluation: a stream of atoms is cut into messages at commas and
// semicolons and sent to receivers named by the symbols after semicolons,
// with dollar atoms replaced by the caller's arguments. One walk serves the
// packed storage of message buffers (eval) and plain atom arrays (aeval).
#include "kernel/data/binbuf_internal.h"
#include "kernel/object/atom_text.h"

#include "kiv_atoms.h"
#include "kiv_binbuf.h"
#include "kiv_dispatch.h"
#include "kiv_memory.h"
#include "kiv_post.h"
#include "kiv_symbols.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace
{

// Evaluation runs as one pull loop: a source hands out atoms through next(), and walk() holds one
// atom of lookahead, picks the receiver, fills the caller's buffer with converted atoms and sends
// each finished message through typedmess. The sources share no base class; walk() is a template
// that needs only next(). The entry points check their input, choose source, buffer and Dialect,
// and return walk()'s result. Separate from this, the last functions build atoms from a format
// string for a buffer, and test for pound symbols.
constexpr long k_eval_stack = 4096;
constexpr long k_aeval_stack = 257;
// typedmess counts its atoms in 16 bits.
constexpr long k_max_message = 32767;

// Reads the packed storage of a message buffer one atom at a time. The block
// is addressed afresh through the handle for every atom, so a receiver may
// change (even shrink) the buffer while it is being evaluated: what lies past
// the block's end is never read.
class PackedSource
{
  public:
    // Type bytes lie from offset 0, one per atom, and 8-byte values from valueoffset, present only
    // for types that have one. With valueoffset 16 and three atoms of which the middle has no
    // value, the types are at 0, 1 and 2 and the values at 16 and 24.
    PackedSource(t_handle h, long valueoffset) : m_h(h), m_valueoffset(valueoffset), m_value(valueoffset) {}

    bool next(t_atom &a)
    {
        if (!m_h || !*m_h)
            return false;
        long size = sysmem_handlesize(m_h);
        // The type cursor must stay below valueoffset as well as inside the block, or value bytes
        // would be read as types.
        if (m_type >= size || m_type >= m_valueoffset)
            return false;
        const char *base = *m_h;
        auto type = static_cast<unsigned char>(base[m_type]);
        // A zero type byte ends the stream before the type area is full.
        if (type == 0)
            return false;
        a.type = type;
        // Cleared so that an atom without a value does not carry the previous atom's value along.
        a.value.w_long = 0;
        if (binbuf_hasvalue(type)) {
            if (m_value + 8 > size)
                return false;
            std::memcpy(&a.value, base + m_value, 8);
            m_value += 8;
        }
        m_type++;
        return true;
    }

  private:
    t_handle m_h;
    long m_valueoffset;
    long m_type = 0;
    long m_value;
};

// The same for a message buffer itself: a receiver that changes the buffer
// (clears, grows or rewrites it) ends the walk, since the atoms still to come
// are no longer the ones the walk started on.
class BufferSource
{
  public:
    // Dereferences both b and its storage handle, so the caller must have checked them first, as
    // binbuf_eval_atoms does.
    explicit BufferSource(t_binbuf *b)
        : m_b(b), m_valueoffset(b->valueoffset), m_count(b->count), m_size(b->size), m_block(*b->storage)
    {
    }

    bool next(t_atom &a)
    {
        // Compared before every read: a moved block or a changed offset, count or size means the
        // saved cursors no longer fit.
        if (!m_b->storage || *m_b->storage != m_block || m_b->valueoffset != m_valueoffset ||
            m_b->count != m_count || m_b->size != m_size)
            return false;
        // Works on copies, so the cursors move only after a successful read.
        long ti = m_type, vi = m_value;
        if (binbuf_getatom(m_b, &ti, &vi, &a) != 0)
            return false;
        m_type = ti;
        m_value = vi;
        return true;
    }

  private:
    t_binbuf *m_b;
    t_atom_long m_valueoffset, m_count, m_size;
    const char *m_block;
    long m_type = 0;
    long m_value = 0;
};

class ArraySource
{
  public:
    // A null array counts as empty, whatever n says.
    ArraySource(long n, const t_atom *atoms) : m_n(atoms ? n : 0), m_atoms(atoms) {}
    bool next(t_atom &a)
    {
        if (m_i >= m_n)
            return false;
        a = m_atoms[m_i++];
        return true;
    }

  private:
    long m_n;
    const t_atom *m_atoms;
    long m_i = 0;
};

// The two forms differ only in a few of their error texts and in aeval's
// "#i"/"#f" placeholders.
struct Dialect {
    bool array;
};

void atom_text(const t_atom &a, char *buf, size_t size)
{
    atom_text_write(&a, buf, size);
}

bool is_separator(const t_atom &a)
{
    return a.type == A_SEMI || a.type == A_COMMA;
}

// "#i1" to "#i9" and "#f1" to "#f9": placeholders of old box text.
bool placeholder(const t_atom &a, t_atom &out)
{
    if (a.type != A_SYM || !a.value.w_sym || !a.value.w_sym->name)
        return false;
    const char *n = a.value.w_sym->name;
    // Tested left to right, so a short name stops at its terminator before anything behind it is
    // read. "#i1" passes; "#i0" and "#i10" do not.
    if (n[0] != '#' || (n[1] != 'i' && n[1] != 'f') || !(n[2] >= '1' && n[2] <= '9') || n[3])
        return false;
    if (n[1] == 'i')
        atom_setlong(&out, 0);
    else
        atom_setfloat(&out, 0.0);
    return true;
}

// Finds the receiver named by the atom; null after posting why.
t_object *receiver_of(const t_atom &a, short argc, t_atom *argv)
{
    char text[POST_LINE_SIZE];
    t_symbol *name = nullptr;
    switch (a.type) {
    case A_SYM:
        name = a.value.w_sym;
        break;
    case A_DOLLAR: {
        t_atom_long index = a.value.w_long;
        // Arguments count from 1 and are read at argv[index], so argv must reach argv[argc];
        // argv[0] is not used here.
        if (index < 1 || index > argc || !argv) {
            atom_text(a, text, sizeof text);
            error("%s: argument out of range", text);
            return nullptr;
        }
        if (argv[index].type != A_SYM) {
            atom_text(argv[index], text, sizeof text);
            error("%s: not a symbol", text);
            return nullptr;
        }
        name = argv[index].value.w_sym;
        break;
    }
    case A_DOLLSYM:
        name = getdollsym(a.value.w_sym, argc, argv);
        if (!name) {
            atom_text(a, text, sizeof text);
            error("%s: argument out of range", text);
            return nullptr;
        }
        break;
    default:
        atom_text(a, text, sizeof text);
        error("%s: not a symbol", text);
        return nullptr;
    }
    if (!name)
        return nullptr;
    if (!name->thing) {
        error("%s: no such object", name->name ? name->name : "");
        return nullptr;
    }
    return name->thing;
}

// Bad makes walk() drop the whole message, while ok may still follow a posted error when a
// substitute was stored.
enum class Convert { ok, bad };

// One atom of a message into the working buffer's slot.
Convert convert(const t_atom &a, t_atom &out, short argc, t_atom *argv, Dialect d)
{
    char text[POST_LINE_SIZE];
    switch (a.type) {
    case A_LONG:
    case A_FLOAT:
        out = a;
        return Convert::ok;
    case A_SYM:
        if (!(d.array && placeholder(a, out)))
            out = a;
        return Convert::ok;
    case A_DOLLAR: {
        t_atom_long index = a.value.w_long;
        if (index >= 1 && index <= argc && argv) {
            out = argv[index];
            return Convert::ok;
        }
        if (d.array)
            error("\"$\" variable out of range (%ld)", long(index));
        else
            error("\"$\" variable out of range");
        // Out of range, the dollar atom becomes a symbol of its own text: index 3 with two
        // arguments gives "$3", and the message is still sent.
        std::snprintf(text, sizeof text, "$%" PRId64, index);
        atom_setsym(&out, gensym(text));
        return Convert::ok;
    }
    case A_DOLLSYM:
        if (t_symbol *s = getdollsym(a.value.w_sym, argc, argv)) {
            atom_setsym(&out, s);
        } else {
            error(d.array ? "\"$\" symbol variable out of range" : "\"$\" variable out of range");
            // Without a substitution the symbol goes out as it was written.
            atom_setsym(&out, a.value.w_sym);
        }
        return Convert::ok;
    default:
        if (d.array) {
            error("bad argument (%d)", int(a.type));
        } else {
            atom_text(a, text, sizeof text);
            error("%s: bad argument", text);
        }
        return Convert::bad;
    }
}

// The first atom picks the selector: a lone 3 goes as int, 3 4 goes as a list of both atoms, and
// set 5 goes as set with one argument. Reads msg[0], so n must be at least 1.
void *send(t_object *receiver, long n, t_atom *msg)
{
    t_symbol *sel = nullptr;
    t_atom *args = msg;
    long count = n;
    switch (msg[0].type) {
    case A_LONG:
        sel = n == 1 ? ps_int : ps_list;
        break;
    case A_FLOAT:
        sel = n == 1 ? ps_float : ps_list;
        break;
    case A_SYM:
        sel = msg[0].value.w_sym;
        args = msg + 1;
        count = n - 1;
        break;
    // Reachable although convert() rejects odd types, because a dollar atom copies its argument
    // whatever type that has.
    default:
        error("badly formed message");
        return nullptr;
    }
    return typedmess(receiver, sel, short(count), args);
}

// With an initial receiver r, "set 1, 2; osc 440" sends set 1 and int 2 to r, then int 440 to the
// object bound to osc. A null initial receiver makes the first atom that is not a separator name
// one. The buffer is refilled for each message, so arguments a receiver was given are overwritten
// by the next. Returns what the last sent message returned, or null if none was sent.
template <class Source>
void *walk(Source &src, short argc, t_atom *argv, void *initial, t_atom *buffer, long size, Dialect d)
{
    // With argc zero, each dollar index is out of range and argv is not indexed here.
    if (argc < 0 || !argv)
        argc = 0;
    // The cap keeps the cast to short in send() from overflowing.
    if (size > k_max_message)
        size = k_max_message;
    auto *receiver = static_cast<t_object *>(initial);
    void *result = nullptr;
    t_atom a;
    bool have = src.next(a);
    while (have) {
        if (a.type == A_COMMA) {
            have = src.next(a);
            continue;
        }
        if (a.type == A_SEMI) {
            receiver = nullptr;
            have = src.next(a);
            continue;
        }
        if (!receiver) {
            receiver = receiver_of(a, argc, argv);
            have = src.next(a);
            if (!receiver) {
                // The rest of this message has nowhere to go.
                while (have && !is_separator(a))
                    have = src.next(a);
            }
            continue;
        }
        long n = 0;
        bool abandoned = false;
        while (have && !is_separator(a)) {
            // An abandoned message is still read up to its separator, so that its remaining atoms
            // are not taken for a new message.
            if (!abandoned) {
                if (n >= size) {
                    error("Message stack overflow");
                    abandoned = true;
                } else if (convert(a, buffer[n], argc, argv, d) == Convert::bad) {
                    abandoned = true;
                } else {
                    n++;
                }
            }
            have = src.next(a);
        }
        // Empty and abandoned messages are not sent and leave the earlier result in place.
        if (!abandoned && n > 0)
            result = send(receiver, n, buffer);
        // The separator is consumed here: a semicolon drops the receiver, while a comma keeps it
        // for the next message.
        if (have && a.type == A_SEMI)
            receiver = nullptr;
        if (have)
            have = src.next(a);
    }
    return result;
}

} // namespace

// The size counts atoms, not bytes, and limits a single message rather than the whole stream.
void *eval_internal(t_handle h, long valueoffset, short argc, t_atom *argv, void *receiver, t_atom *buffer,
                    long size)
{
    if (!h || !buffer || size <= 0)
        return nullptr;
    PackedSource src(h, valueoffset);
    return walk(src, argc, argv, receiver, buffer, size, Dialect{false});
}

void *binbuf_eval_atoms(t_binbuf *b, short argc, t_atom *argv, void *receiver, t_atom *buffer, long size)
{
    if (!b || !b->storage || !*b->storage || !buffer || size <= 0)
        return nullptr;
    BufferSource src(b);
    return walk(src, argc, argv, receiver, buffer, size, Dialect{false});
}

void *eval(t_handle h, long valueoffset, short argc, t_atom *argv, void *receiver)
{
    t_atom buffer[k_eval_stack];
    return eval_internal(h, valueoffset, argc, argv, receiver, buffer, k_eval_stack);
}

void *aeval(long n, t_atom *atoms, short argc, t_atom *argv, void *receiver)
{
    if (n <= 0 || !atoms)
        return nullptr;
    t_atom local[k_aeval_stack];
    t_atom *buffer = local;
    long size = k_aeval_stack;
    // Up to 256 atoms use the local array; 257 or more take a heap block. Since a message cannot
    // hold more atoms than the array, only walk()'s own cap can then overflow.
    if (n + 1 > k_aeval_stack) {
        size = n + 1;
        buffer = static_cast<t_atom *>(sysmem_newptr(long(size * long(sizeof(t_atom)))));
        if (!buffer) {
            error("Message stack overflow");
            return nullptr;
        }
    }
    ArraySource src(n, atoms);
    void *r = walk(src, argc, argv, receiver, buffer, size, Dialect{true});
    // Freed only after walk() returns, since receivers are handed pointers into this buffer.
    if (buffer != local)
        sysmem_freeptr(buffer);
    return r;
}

void binbuf_valistinsert(t_binbuf *b, const char *fmt, va_list args)
{
    if (!b || !fmt)
        return;
    t_atom atoms[32];
    long n = 0;
    // Stops after 32 atoms, the size of the local array; further letters are ignored. Unknown
    // characters are skipped without taking an argument.
    for (const char *p = fmt; *p && n < 32; p++) {
        switch (*p) {
        case 'l':
            atom_setlong(&atoms[n++], va_arg(args, int));
            break;
        case 'f':
            // A float passed through variadic arguments arrives as a double, so it must be fetched
            // as one.
            atom_setfloat(&atoms[n++], static_cast<float>(va_arg(args, double)));
            break;
        case 's':
            atom_setsym(&atoms[n++], va_arg(args, t_symbol *));
            break;
        case 'o':
            atom_setobj(&atoms[n++], va_arg(args, void *));
            break;
        default:
            break;
        }
    }
    binbuf_insert(b, nullptr, n, atoms);
}

void binbuf_vinsert(t_binbuf *b, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    binbuf_valistinsert(b, fmt, ap);
    va_end(ap);
}

// True for exactly "#0" to "#9"; "#10" and "#i1" give 0.
long ispound(const t_atom *a)
{
    if (!a || a->type != A_SYM || !a->value.w_sym || !a->value.w_sym->name)
        return 0;
    const char *n = a->value.w_sym->name;
    return n[0] == '#' && n[1] >= '0' && n[1] <= '9' && !n[2];
}

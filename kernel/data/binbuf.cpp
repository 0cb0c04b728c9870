// Message buffers: storage, appending, message text in both directions,
// reading atoms back, text files of messages and evaluation with arguments.
#include "kernel/data/binbuf_internal.h"
#include "kernel/data/data_seams.h"
#include "kernel/data/string_utils.h"
#include "kernel/prefs/textprefs_services.h"

#include "kiv_atoms.h"
#include "kiv_atomtext.h"
#include "kiv_attrdecl.h"
#include "kiv_charset.h"
#include "kiv_memory.h"
#include "kiv_object.h"
#include "kiv_oldclass.h"
#include "kiv_path.h"
#include "kiv_post.h"
#include "kiv_strutils.h"
#include "kiv_symbols.h"
#include "kiv_sysfile.h"

#include <atomic>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

namespace
{

// The last append ran out of memory. Shared by all buffers: meaningful only
// on the thread that just appended.
std::atomic<bool> s_binbuf_error{false};
// Frame counter of argpad: $0 names something unique to one evaluation.
std::atomic<t_atom_long> s_dollarzero{1000};

// Filled in once by c_binbuf. While it is null there is no class, and binbuf_new returns null.
t_messlist *s_binbuf_messlist = nullptr;
std::once_flag s_binbuf_once;

// The pointer is kept, not the struct, so the format must outlive its use. The release store pairs
// with the acquire loads, so a reader that sees the pointer also sees the struct's contents. While
// null, binary reads and writes fail with an error.
std::atomic<const binbuf_binaryformat *> s_binary{nullptr};
std::atomic<void *(*)(t_handle, long)> s_tablemaker{nullptr};

// The most atoms dotext gathers before one insert, and the depth of the evaluation stack in
// binbuf_eval and binbuf_make.
constexpr long k_chunk = 4096;
// The bytes of an empty buffer: one word of type area, starting with the end mark, and no values.
constexpr t_atom_long k_empty = 8;

void binbuf_define()
{
    // binbuf_free is registered with the class, which is why it releases only the storage and
    // leaves the object to freeobject.
    c_new(gensym("binbuf"), msgtext_method(binbuf_free), long(sizeof(t_binbuf)), 1, 1);
    c_addmess(msgtext_method(binbuf_set), gensym("set"), A_GIMME, 0);
    c_addmess(msgtext_method(binbuf_append), gensym("append"), A_GIMME, 0);
}

// Resizes the storage keeping the handle's lock state; false on failure.
bool resize_storage(t_handle h, long size)
{
    // The lock is taken off for the resize, which may move the block, and put back whether or not
    // it worked. A pointer taken from *h before this call must be read again.
    long was = sysmem_lockhandle(h, 0);
    bool ok = sysmem_resizehandle(h, size) == 0 && sysmem_handlesize(h) >= size;
    sysmem_lockhandle(h, was);
    return ok;
}

// Whatever member of the value is in use, its 8 bytes are stored raw, so symbols and objects are
// kept as bare pointers.
void put_value(char *p, const t_atom &a)
{
    std::memcpy(p, &a.value, 8);
}

// The text of a handle, or null when there is none.
const char *handle_text(char ***texthandle)
{
    return texthandle && *texthandle && **texthandle ? **texthandle : nullptr;
}

// The common body of binbuf_text (replace) and binbuf_addtext. Text is parsed into chunks of atoms
// and each chunk goes to binbuf_insq, which spares a resize for every atom. Returns 0, or 1 when
// memory ran out.
long dotext(t_binbuf *b, char ***texthandle, long length, bool replace)
{
    if (!b)
        return 1;
    const char *text = handle_text(texthandle);
    if (!text || length < 0)
        length = 0;
    char *converted = nullptr;
    // Text that is not valid UTF-8 is taken as Mac Roman. Only converted text has its quotes
    // folded; valid UTF-8 keeps them. If the conversion fails, the bytes are read as they came.
    if (length > 0 && !charset_isvalidutf8(text, length, nullptr)) {
        long n = 0;
        converted = charset_macromantoutf8(text, length, &n);
        if (converted) {
            if (n > 0 && converted[n - 1] == '\0')
                n--; // the converter terminates its result
            text = converted;
            length = binbuf_smartquotestoquotes(converted, n);
        }
    }
    if (replace)
        binbuf_clear(b);
    s_binbuf_error.store(false, std::memory_order_relaxed);
    long result = 0;
    // Every atom takes at least one byte of text, so a short text needs no
    // full chunk.
    const long chunksize = length < k_chunk ? length + 1 : k_chunk;
    // The one slot beyond length also keeps the allocation above zero bytes for empty text.
    auto *chunk = static_cast<t_atom *>(sysmem_newptr(long(chunksize * sizeof(t_atom))));
    if (!chunk) {
        result = 1;
    } else {
        char *p = const_cast<char *>(text);
        long position = 0, n = 0;
        t_atom a;
        while (readatom(nullptr, &p, &position, length, &a)) {
            // When adding, separators become ordinary symbols: "a; b" adds the three symbols a, ;
            // and b, where binbuf_text would store an A_SEMI in the middle.
            if (!replace && (a.type == A_SEMI || a.type == A_COMMA))
                atom_setsym(&a, gensym(a.type == A_SEMI ? ";" : ","));
            chunk[n++] = a;
            if (n == chunksize) {
                if (binbuf_insq(b, n, chunk, 1, 1) != 0) {
                    result = 1;
                    break;
                }
                n = 0;
            }
        }
        if (!result && n > 0 && binbuf_insq(b, n, chunk, 1, 1) != 0)
            result = 1;
        sysmem_freeptr(chunk);
    }
    // A failure part way empties the buffer, so no half-read text stays behind. When adding, this
    // also drops what the buffer held before the call.
    if (result)
        binbuf_clear(b);
    sysmem_freeptr(converted);
    return result;
}

// Finds the value offset of the atom at type index `index`.
long value_index_of(const t_binbuf *b, long index)
{
    // No table of value offsets is kept, so they are found by walking the type bytes from the
    // start. With a valued, a valueless and another valued atom, index 3 gives 16.
    long v = 0;
    for (long i = 0; i < index; i++)
        if (binbuf_hasvalue(static_cast<unsigned char>((*b->storage)[i])))
            v += 8;
    return v;
}

} // namespace

// ---------------------------------------------------------------- seams

void binbuf_set_binaryformat(const binbuf_binaryformat *format)
{
    s_binary.store(format, std::memory_order_release);
}

void binbuf_set_tablemaker(void *(*tabfromhandle)(t_handle h, long count))
{
    s_tablemaker.store(tabfromhandle, std::memory_order_release);
}

// ---------------------------------------------------------------- creation

void c_binbuf(void)
{
    // The class is installed inside the first object's creation; made once
    // so that buffers may be created from any thread afterwards.
    std::call_once(s_binbuf_once, [] {
        // Creating the probe is what runs binbuf_define. The once flag counts as done even if no
        // probe came back, so the definition is not tried again.
        if (void *probe = obj_new(&s_binbuf_messlist, msgtext_method(binbuf_define)))
            freeobject(probe);
    });
}

t_binbuf *binbuf_new(void)
{
    c_binbuf();
    if (!s_binbuf_messlist)
        return nullptr;
    auto *b = static_cast<t_binbuf *>(c_newobject(s_binbuf_messlist));
    if (!b)
        return nullptr;
    // The storage must start out zeroed, because the first type byte is the end mark of an empty
    // buffer.
    b->storage = sysmem_newhandleclear(k_empty);
    if (!b->storage) {
        // binbuf_free accepts null storage, so a half-made buffer goes the same way as a whole
        // one.
        freeobject(b);
        return nullptr;
    }
    // valueoffset equal to size means that there are no values yet.
    b->valueoffset = k_empty;
    b->count = 0;
    b->size = k_empty;
    return b;
}

void binbuf_free(t_binbuf *b)
{
    if (b && b->storage) {
        sysmem_freehandle(b->storage);
        // Cleared so that a second call does nothing and the readers see a buffer without storage;
        // binbuf_clear can give it new storage.
        b->storage = nullptr;
    }
}

void binbuf_clear(t_binbuf *b)
{
    if (!b)
        return;
    if (!b->storage) {
        b->storage = sysmem_newhandleclear(k_empty);
        if (!b->storage)
            return;
    } else if (!resize_storage(b->storage, k_empty) && sysmem_handlesize(b->storage) < k_empty) {
        // A handle that could not be resized still serves as long as it holds the 8 bytes; only a
        // smaller one makes the clear give up and leave the buffer unchanged.
        return;
    }
    std::memset(*b->storage, 0, k_empty);
    b->valueoffset = k_empty;
    b->count = 0;
    b->size = k_empty;
}

// ---------------------------------------------------------------- appending

t_kiv_err binbuf_insq(t_binbuf *b, long n, t_atom *atoms, long growextra, long keepsize)
{
    // The storage has two areas. From 0 there is one type byte for each atom and an end mark; from
    // valueoffset to size there are 8 bytes for each atom whose type carries a value, in the same
    // order. An insert therefore appends to both areas and may have to move the second to make
    // room for the first.
    if (!b || n < 0 || (n > 0 && !atoms))
        return KIV_ERR_GENERIC;
    if (n == 0)
        return KIV_ERR_NONE;
    if (!b->storage) {
        binbuf_clear(b);
        if (!b->storage)
            return KIV_ERR_GENERIC;
    }
    // The values are counted first so that one resize covers the growth of both areas.
    long valuebytes = 0;
    for (long i = 0; i < n; i++)
        if (binbuf_hasvalue(static_cast<unsigned char>(atoms[i].type)))
            valuebytes += 8;
    // The type area holds the type bytes and the end mark.
    t_atom_long need = ((b->count + n) / 8 + 1) * 8;
    // With 5 atoms held, adding 2 needs (7 / 8 + 1) * 8 = 8 bytes of type area; adding 3 makes 8
    // atoms, whose end mark needs a ninth byte, so 16.
    t_atom_long offset = b->valueoffset;
    // The type area never shrinks here. growextra adds about a quarter in whole words, so that the
    // values move less often: a need of 64 gives an offset of 80, while a need of 16 gets nothing
    // extra.
    if (need > offset)
        offset = need + (growextra ? need / 32 * 8 : 0);
    t_atom_long growth = offset - b->valueoffset;
    t_atom_long newsize = b->size + growth + valuebytes;
    // keepsize skips the resize while the handle is large enough. Without it the handle is set to
    // exactly the new size, which also gives back spare room.
    if (!keepsize || sysmem_handlesize(b->storage) < newsize) {
        // No byte or field of the buffer has changed yet, so a failure leaves the old atoms whole.
        if (!resize_storage(b->storage, long(newsize))) {
            warn("couldn't grow binbuf to %ld", long(newsize));
            s_binbuf_error.store(true, std::memory_order_relaxed);
            return KIV_ERR_GENERIC;
        }
    }
    // Read only now, since the resize may have moved the block.
    char *base = *b->storage;
    if (growth > 0) {
        // The values must move up before any type byte is written, because the new type bytes can
        // land where the first values were. The gap is then zeroed, so old value bytes are not
        // left in the type area.
        std::memmove(base + offset, base + b->valueoffset, size_t(b->size - b->valueoffset));
        std::memset(base + b->valueoffset, 0, size_t(growth));
        b->valueoffset = offset;
        b->size += growth;
    }
    // size already includes the growth, so this is the end of the moved values.
    char *values = base + b->size;
    for (long i = 0; i < n; i++) {
        auto type = static_cast<unsigned char>(atoms[i].type);
        base[b->count + i] = static_cast<char>(type);
        if (binbuf_hasvalue(type)) {
            put_value(values, atoms[i]);
            values += 8;
        }
    }
    b->count += n;
    base[b->count] = 0;
    b->size += valuebytes;
    return KIV_ERR_NONE;
}

// Turns a symbol as it stands in text into the atom it means: "$2" becomes A_DOLLAR 2, "$1abc" an
// A_DOLLSYM, a lone separator its own type, and other names lose their slashes. Atoms of other
// types are left alone.
void msgtext_rewrite_symbol(t_atom *a)
{
    if (!a || a->type != A_SYM || !a->value.w_sym || !a->value.w_sym->name)
        return;
    const char *name = a->value.w_sym->name;
    // Only the whole names "," and ";" are separators: a name that merely
    // begins with one keeps its text.
    if (name[0] == '$')
        dollarprocess(name, a);
    else if (name[0] == ',' && !name[1])
        *a = t_atom{A_COMMA, {0}};
    else if (name[0] == ';' && !name[1])
        *a = t_atom{A_SEMI, {0}};
    else
        unslash(&a->value.w_sym);
}

void binbuf_append(t_binbuf *b, t_symbol *, long n, t_atom *atoms)
{
    if (!b || n <= 0 || !atoms)
        return;
    // The caller's own array is rewritten, not a copy.
    for (long i = 0; i < n; i++)
        msgtext_rewrite_symbol(&atoms[i]);
    binbuf_insq(b, n, atoms, 1, 0);
}

void binbuf_set(t_binbuf *b, t_symbol *, long n, t_atom *atoms)
{
    if (!b)
        return;
    // A null list or a negative count still goes on to the clear, so such a call empties the
    // buffer.
    if (n < 0 || !atoms)
        n = 0;
    for (long i = 0; i < n; i++)
        msgtext_rewrite_symbol(&atoms[i]);
    // The old atoms go before the new ones are stored, so a failed insert leaves the buffer empty.
    binbuf_clear(b);
    binbuf_insq(b, n, atoms, 0, 0);
}

void binbuf_insert(t_binbuf *b, t_symbol *, long n, t_atom *atoms)
{
    if (!b || n < 0 || (n > 0 && !atoms))
        return;
    // A longer message is cut to the limit with a warning, and the shortened one still gets its
    // semicolon.
    if (n > BINBUF_MAXINSERT) {
        warn("message too long");
        n = BINBUF_MAXINSERT;
    }
    // Here # marks the arguments: "#1" becomes A_DOLLAR 1, while "$1" stays a plain symbol.
    for (long i = 0; i < n; i++)
        if (atoms[i].type == A_SYM && atoms[i].value.w_sym && atoms[i].value.w_sym->name &&
            atoms[i].value.w_sym->name[0] == '#')
            dollarprocess2(atoms[i].value.w_sym->name, &atoms[i]);
    t_atom semi{A_SEMI, {0}};
    // If the atoms did not fit, no semicolon is added, so no lone terminator follows the previous
    // message. With n = 0 the semicolon alone is added.
    if (n > 0 && binbuf_insq(b, n, atoms, 1, 0) != 0)
        return;
    binbuf_insq(b, 1, &semi, 1, 0);
}

void binbuf_inshandle(t_binbuf *b, t_handle h, long n)
{
    if (!b || !h || !*h || n <= 0)
        return;
    long have = sysmem_handlesize(h) / 8;
    if (n > have)
        n = have; // never read past the handle
    // The numbers go over in runs on the stack: 300 of them take runs of 128, 128 and 44. If a
    // later run fails, the earlier ones stay in the buffer.
    t_atom chunk[128];
    for (long done = 0; done < n;) {
        long k = n - done < 128 ? n - done : 128;
        for (long i = 0; i < k; i++) {
            t_atom_long v;
            std::memcpy(&v, *h + (done + i) * 8, 8);
            atom_setlong(&chunk[i], v);
        }
        if (binbuf_insq(b, k, chunk, 1, 0) != 0)
            return;
        done += k;
    }
}

// Returns the digit for a bare "$n" and 0 otherwise, even when it made an A_DOLLSYM, so a caller
// that needs to know must look at a->type.
long dollarprocess(const char *name, t_atom *a)
{
    if (!name || !a)
        return 0;
    if (name[0] == '$' && name[1] >= '1' && name[1] <= '9') {
        if (!name[2]) {
            a->type = A_DOLLAR;
            a->value.w_long = name[1] - '0';
            return name[1] - '0';
        }
        // "$3x" gives an A_DOLLSYM named "3x": the dollar sign goes and the digit stays in front.
        // "$12" fails this test and remains a symbol.
        if (!(name[2] >= '1' && name[2] <= '9')) {
            t_symbol *s = gensym(name + 1);
            unslash(&s);
            a->type = A_DOLLSYM;
            a->value.w_sym = s;
            return 0;
        }
    }
    // The name may come from elsewhere than the atom, so the type is checked before its symbol is
    // touched.
    if (a->type == A_SYM)
        unslash(&a->value.w_sym);
    return 0;
}

// The counterpart of dollarprocess for #. It also takes the digit 0, does no unslashing, and
// returns 1 whenever it changed the atom. "#0" becomes A_DOLLAR 0, "#1-x" an A_DOLLSYM "1-x", and
// "#12" is left as it was.
long dollarprocess2(const char *name, t_atom *a)
{
    if (!name || !a || name[0] != '#' || !(name[1] >= '0' && name[1] <= '9'))
        return 0;
    if (!name[2]) {
        a->type = A_DOLLAR;
        a->value.w_long = name[1] - '0';
        return 1;
    }
    if (!(name[2] >= '0' && name[2] <= '9')) {
        a->type = A_DOLLSYM;
        a->value.w_sym = gensym(name + 1);
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------- message text

long binbuf_text(t_binbuf *b, char ***texthandle, long length)
{
    return dotext(b, texthandle, length, true);
}

long binbuf_addtext(t_binbuf *b, char ***texthandle, long length)
{
    return dotext(b, texthandle, length, false);
}

long binbuf_smartquotestoquotes(char *text, long length)
{
    if (!text || length <= 0)
        return 0;
    // The text is rewritten in place: out never passes i, because each sequence is copied at its
    // own length or shortened.
    long out = 0;
    for (long i = 0; i < length;) {
        auto c = static_cast<unsigned char>(text[i]);
        // The length announced by the first byte. A byte that can start no sequence counts as 1
        // and is copied through.
        long n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        if (i + n > length)
            break; // a sequence cut off by the end ends the text
        bool complete = true;
        for (long k = 1; k < n; k++)
            complete = complete && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        // A broken sequence ends the text here, so the returned length leaves out everything from
        // it on.
        if (!complete)
            break;
        // Three bytes become one: a, E2 80 98, b is 5 bytes long and comes back as 3.
        if (n == 3 && c == 0xE2 && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(text[i + 2]) == 0x98 ||
             static_cast<unsigned char>(text[i + 2]) == 0x99)) {
            text[out++] = '"';
        } else {
            std::memmove(text + out, text + i, size_t(n));
            out += n;
        }
        i += n;
    }
    return out;
}

void msgtext_append_atoms(std::string &out, long n, const t_atom *atoms, long slashflags)
{
    char number[64];
    // A space is written before an atom, never after one, so separators sit tight against the atom
    // before them and nothing trails at the end. The atoms a , b ; c give "a, b;", a carriage
    // return and then "c".
    bool blank = false;
    for (long i = 0; i < n; i++) {
        const t_atom &a = atoms[i];
        if (blank && a.type != A_COMMA && a.type != A_SEMI)
            out += ' ';
        blank = true;
        switch (a.type) {
        case A_LONG: {
            // to_chars ignores the locale and writes no terminator, so the length comes from the
            // returned pointer.
            auto r = std::to_chars(number, number + sizeof number, a.value.w_long);
            out.append(number, size_t(r.ptr - number));
            break;
        }
        case A_FLOAT:
            msgtext_append_float(out, a.value.w_float);
            break;
        case A_SYM:
            msgtext_append_symbol(out, a.value.w_sym ? a.value.w_sym->name : "", slashflags);
            break;
        case A_OBJ:
            // An object has no text form; its class name in parentheses stands for it and does not
            // read back as the object.
            out += '(';
            out += object_classname(a.value.w_obj)->name;
            out += ')';
            break;
        case A_SEMI:
            out += ";\r";
            blank = false;
            break;
        case A_COMMA:
            out += ',';
            break;
        case A_DOLLAR:
            std::snprintf(number, sizeof number, "$%" PRId64, a.value.w_long);
            out += number;
            break;
        case A_DOLLSYM:
            msgtext_append_dollsym(out, a.value.w_sym ? a.value.w_sym->name : "", slashflags);
            break;
        default:
            out += "???";
            break;
        }
    }
}

// The common end of a failed conversion: the handle shrinks to one byte, the length is 0, and the
// returned 1 can be passed straight on. A handle that does not exist yet is not made.
long msgtext_failhandle(char ***texthandle, long *length)
{
    if (texthandle && *texthandle) {
        long was = sysmem_lockhandle(*texthandle, 0);
        sysmem_resizehandle(*texthandle, 1);
        sysmem_lockhandle(*texthandle, was);
    }
    if (length)
        *length = 0;
    return 1;
}

long msgtext_tohandle(const std::string &text, char ***texthandle, long *length)
{
    if (length)
        *length = 0;
    if (!texthandle)
        return 1;
    // A caller may pass a null handle and then owns the one made here, even if the text fails to
    // fit into it afterwards.
    if (!*texthandle) {
        *texthandle = sysmem_newhandle(0);
        if (!*texthandle)
            return 1;
    }
    t_handle h = *texthandle;
    long was = sysmem_lockhandle(h, 0);
    long result = 0;
    // The handle ends up exactly as long as the text, with no terminator. binbuf_writefiletype
    // relies on this, as it passes the handle on without a length.
    if (sysmem_resizehandle(h, long(text.size())) != 0 || sysmem_handlesize(h) != long(text.size())) {
        sysmem_resizehandle(h, 1);
        result = 1;
    } else {
        if (!text.empty())
            std::memcpy(*h, text.data(), text.size());
        if (length)
            *length = long(text.size());
    }
    sysmem_lockhandle(h, was);
    return result;
}

long binbuf_totext(t_binbuf *b, char ***texthandle, long *length)
{
    std::string out;
    try {
        if (b && b->storage && b->count > 0) {
            out.reserve(size_t(b->count) * 6);
            // Rendered in runs, so that a large buffer is not copied as atoms whole.
            t_atom run[256];
            // ti counts atoms and vi counts bytes of values; binbuf_getatom moves both together.
            long ti = 0, vi = 0, n = 0;
            t_atom prev{A_NOTHING, {0}};
            bool first = true;
            while (true) {
                t_atom a;
                bool end = binbuf_getatom(b, &ti, &vi, &a) != 0;
                if (!end)
                    run[n++] = a;
                // A run is written when it is full or the buffer ends: 600 atoms make runs of 256,
                // 256 and 88. After exactly 512 the last pass finds n = 0 and writes nothing.
                if (n == 256 || (end && n > 0)) {
                    // Each run is written as a whole list; the spacing between
                    // runs follows the same rule as inside one.
                    if (!first && prev.type != A_SEMI && run[0].type != A_COMMA && run[0].type != A_SEMI)
                        out += ' ';
                    msgtext_append_atoms(out, n, run, 0);
                    prev = run[n - 1];
                    first = false;
                    n = 0;
                }
                if (end)
                    break;
            }
        }
    } catch (const std::bad_alloc &) {
        // No room for the text: the handle is left as the failure says.
        return msgtext_failhandle(texthandle, length);
    }
    return msgtext_tohandle(out, texthandle, length);
}

// ---------------------------------------------------------------- reading atoms back

t_atom_long binbuf_countatoms(t_binbuf *b)
{
    return b ? b->count : 0;
}

long binbuf_getatom(t_binbuf *b, long *typeindex, long *valueindex, t_atom *a)
{
    // The result is A_NOTHING until an atom has been read whole, so callers can tell the end from
    // an atom even without the return value; binbuf_gethandle does.
    if (a) {
        a->type = A_NOTHING;
        a->value.w_long = 0;
    }
    if (!b || !b->storage || !typeindex || !valueindex || !a || *typeindex < 0 || *typeindex >= b->count)
        return 1;
    const char *base = *b->storage;
    auto type = static_cast<unsigned char>(base[*typeindex]);
    // valueindex is relative to valueoffset, so a reader's place stays right when an insert moves
    // the value area. An atom without a value leaves it alone.
    if (binbuf_hasvalue(type)) {
        t_atom_long at = b->valueoffset + *valueindex;
        if (*valueindex < 0 || at + 8 > b->size)
            return 1;
        std::memcpy(&a->value, base + at, 8);
        *valueindex += 8;
    }
    a->type = type;
    (*typeindex)++;
    return 0;
}

long binbuf_getint32(t_binbuf *b, long *typeindex, long *valueindex, int32_t *value)
{
    t_atom a;
    // An atom of another type makes the call fail, but it has been read all the same and both
    // indexes stand behind it.
    if (binbuf_getatom(b, typeindex, valueindex, &a) != 0 || a.type != A_LONG)
        return 1;
    // Only the low 32 bits of the stored number are kept.
    if (value)
        *value = static_cast<int32_t>(a.value.w_long);
    return 0;
}

long binbuf_getsemi(t_binbuf *b, long *typeindex, long *valueindex)
{
    t_atom a;
    // As in binbuf_getint32, an atom that is not a semicolon is passed over even though the call
    // fails.
    if (binbuf_getatom(b, typeindex, valueindex, &a) != 0 || a.type != A_SEMI)
        return 1;
    return 0;
}

t_kiv_err binbuf_delete(t_binbuf *b, long typefrom, long typeto, long valuefrom, long valueto)
{
    if (!b || !b->storage || typefrom < 0 || typeto < typefrom || typeto > b->count)
        return KIV_ERR_GENERIC;
    // The value range must be exactly that of the atoms in the type range:
    // anything else would leave values behind the wrong type bytes.
    if (valuefrom != value_index_of(b, typefrom) || valueto != value_index_of(b, typeto))
        return KIV_ERR_GENERIC;
    long k = typeto - typefrom;
    if (k == 0)
        return KIV_ERR_NONE;
    char *base = *b->storage;
    t_atom_long oldoff = b->valueoffset;
    t_atom_long count = b->count - k;
    // The value area moves down by whole words, keeping room for the end mark.
    t_atom_long shift = t_atom_long(k) / 8 * 8;
    // With 20 atoms and valueoffset 24, deleting 9 leaves 11, which need 16 bytes; the shift of 8
    // puts the values at exactly 16. Deleting fewer than 8 moves the offset not at all and only
    // closes the gaps.
    while (shift > 0 && oldoff - shift < ((count / 8) + 1) * 8)
        shift -= 8;
    t_atom_long newoff = oldoff - shift;
    // The order matters. The type bytes close up first, since the values may move down over their
    // old places. The values before the gap go next, because those after it may land where the
    // former were.
    std::memmove(base + typefrom, base + typeto, size_t(b->count - typeto));
    std::memmove(base + newoff, base + oldoff, size_t(valuefrom));
    std::memmove(base + newoff + valuefrom, base + oldoff + valueto, size_t(b->size - oldoff - valueto));
    // Sets the end mark and wipes what old type bytes or values are left between it and the new
    // value area.
    std::memset(base + count, 0, size_t(newoff - count));
    b->count = count;
    b->valueoffset = newoff;
    b->size = b->size - shift - (valueto - valuefrom);
    if (b->size < k_empty)
        b->size = k_empty;
    // The result is not needed: a failed resize only leaves spare room behind size.
    resize_storage(b->storage, long(b->size));
    return KIV_ERR_NONE;
}

// ---------------------------------------------------------------- files

short binbuf_read(t_binbuf *b, const char *name, short path, short binary)
{
    if (!b || !name)
        return -1;
    // The buffer is emptied before the file is opened, so a failed open leaves it empty, not with
    // its old contents.
    binbuf_clear(b);
    if (binary) {
        const binbuf_binaryformat *format = s_binary.load(std::memory_order_acquire);
        if (!format || !format->read) {
            error("%s: error reading file", name);
            return 1;
        }
        return format->read(b, name, path);
    }
    t_filehandle fh = nullptr;
    short err = path_opensysfile(name, path, &fh, PATH_READ_PERM);
    if (err) {
        error("%s: can't load, error %d", name, int(err));
        return -1;
    }
    t_handle h = sysmem_newhandle(0);
    if (!h) {
        sysfile_close(fh);
        error("%s: can't load, out of memory", name);
        return -1;
    }
    // The bytes as they are: the text reader decides about their encoding.
    t_kiv_err rerr = sysfile_readtextfile(fh, h, 0, TEXTFILE_KEEP_ENCODING);
    sysfile_close(fh);
    if (rerr) {
        sysmem_freehandle(h);
        error("%s: can't load, error %d", name, int(rerr));
        return -1;
    }
    long length = sysmem_handlesize(h);
    // A UTF-8 byte order mark would otherwise become part of the first atom. The handle keeps its
    // size; only length says where the text now ends.
    if (length >= 3 && std::memcmp(*h, "\xEF\xBB\xBF", 3) == 0) {
        std::memmove(*h, *h + 3, size_t(length - 3));
        length -= 3;
    }
    char **text = h;
    long failed = binbuf_text(b, &text, length);
    sysmem_freehandle(h);
    if (failed) {
        error("%s: can't load, out of memory", name);
        return -1;
    }
    return 0;
}

short binbuf_writefiletype(t_binbuf *b, const char *name, short path, short binary)
{
    if (!b || !name)
        return 1;
    if (binary) {
        const binbuf_binaryformat *format = s_binary.load(std::memory_order_acquire);
        if (!format || !format->write) {
            error("%s: error %d creating file", name, -1);
            return 1;
        }
        return format->write(b, name, path);
    }
    t_handle h = nullptr;
    long length = 0;
    // A failed conversion can still have made the handle, so it is freed here too. The file is
    // created only after the text is ready, so running out of memory does not touch a file already
    // there.
    if (binbuf_totext(b, &h, &length) != 0) {
        sysmem_freehandle(h);
        error("%s: out of memory before writing file", name);
        return 1;
    }
    t_filehandle fh = nullptr;
    short err = path_createsysfile(name, path, KIV_FOURCC('T', 'E', 'X', 'T'), &fh);
    if (err) {
        sysmem_freehandle(h);
        error("%s: error %d creating file", name, int(err));
        return 1;
    }
    // Each semicolon ends a line with a carriage return; the file gets the
    // line ends of this platform.
    t_kiv_err werr = sysfile_writetextfile(fh, h, TEXTFILE_BREAKS_LF);
    // The file is closed even after a failed write, and an error from the close counts as a failed
    // write. If both fail, the write error is the one reported.
    t_kiv_err cerr = sysfile_close(fh);
    sysmem_freehandle(h);
    if (werr || cerr) {
        error("%s: error %d writing file", name, int(werr ? werr : cerr));
        return 1;
    }
    return 0;
}

short binbuf_write(t_binbuf *b, const char *name, short path, short binary)
{
    return binbuf_writefiletype(b, name, path, binary);
}

// ---------------------------------------------------------------- evaluation

void argpad(long argc, t_atom *argv, long *framecount, t_atom *frame)
{
    if (!frame)
        return;
    // fetch_add returns the value before the increment, so the first frame gets 1000 and the next
    // 1001, and evaluations on different threads do not share a number.
    atom_setlong(&frame[0], s_dollarzero.fetch_add(1));
    // The frame has exactly ten slots. With 2 arguments, $1 and $2 are set and $3 to $9 are 0; a
    // tenth argument is not reached.
    for (long i = 1; i < 10; i++) {
        if (argv && i <= argc)
            frame[i] = argv[i - 1];
        else
            atom_setlong(&frame[i], 0);
    }
    if (framecount)
        *framecount = 10;
}

void *binbuf_eval(t_binbuf *b, short argc, t_atom *argv, void *receiver)
{
    if (!b || !b->storage)
        return nullptr;
    t_atom frame[10];
    long framecount = 0;
    argpad(argc, argv, &framecount, frame);
    t_atom stack[k_chunk];
    // frame[0] is $0, so the arguments are $1 to $(framecount - 1).
    return binbuf_eval_atoms(b, short(framecount - 1), frame, receiver, stack, k_chunk);
}

void *binbuf_eval_dynamic(t_binbuf *b, short argc, t_atom *argv, void *receiver, long stacksize)
{
    if (!b || !b->storage)
        return nullptr;
    // size is in bytes and has at least one for each atom, so the default depth exceeds the number
    // of atoms in the buffer.
    if (stacksize <= 0)
        stacksize = long(b->size) + 20;
    t_atom local[256];
    t_atom *stack = local;
    if (stacksize > 256) {
        stack = static_cast<t_atom *>(sysmem_newptr(long(stacksize * long(sizeof(t_atom)))));
        if (!stack) // without the large stack, messages up to the usual size still go
            return binbuf_eval(b, argc, argv, receiver);
    }
    t_atom frame[10];
    long framecount = 0;
    // The frame is filled only after the fallback above, since binbuf_eval makes its own; one
    // evaluation thus uses up one $0 number.
    argpad(argc, argv, &framecount, frame);
    void *r = binbuf_eval_atoms(b, short(framecount - 1), frame, receiver, stack, stacksize);
    if (stack != local)
        sysmem_freeptr(stack);
    return r;
}

void *binbuf_make(t_binbuf *b, short argc, t_atom *argv, void *receiver)
{
    if (!b || !b->storage)
        return nullptr;
    // argv is the frame itself: argv[0] stands for $0, so argc atoms reach
    // up to $(argc - 1).
    short top = argv && argc > 0 ? short(argc - 1) : 0;
    t_atom stack[k_chunk];
    // Unlike binbuf_eval, no frame is built: $0 is whatever argv[0] holds, and missing arguments
    // are not padded with zeros.
    return binbuf_eval_atoms(b, top, argv, receiver, stack, k_chunk);
}

long binbuf_chkload(t_binbuf *b)
{
    long ti = 0, vi = 0;
    t_atom a;
    if (binbuf_getatom(b, &ti, &vi, &a) != 0 || a.type != A_SYM)
        return 0;
    t_symbol *s = a.value.w_sym;
    // Symbols are unique for each name, so comparing pointers compares names. Only the first atom
    // decides, and an empty buffer gives 0.
    return s == gensym("kiv") || s == gensym("new") || s == gensym("#N") || s == gensym("table");
}

long binbuf_gethandle(t_binbuf *b, t_handle *handle, long *count, t_symbol *s)
{
    long ti = 0, vi = 0;
    t_atom a;
    if (!b || binbuf_getatom(b, &ti, &vi, &a) != 0 || a.type != A_SYM || a.value.w_sym != s)
        return 1;
    // The numbers are read twice: once to count them, so that the handle is made at its final
    // size, and again from this saved place to copy them.
    long first_ti = ti, first_vi = vi, n = 0;
    while (binbuf_getatom(b, &ti, &vi, &a) == 0 && a.type == A_LONG)
        n++;
    // The loop leaves in a the atom that stopped it. At the true end binbuf_getatom has made it
    // A_NOTHING, so any other type is an extra atom.
    if (a.type != A_NOTHING)
        warn("extra baggage after table");
    t_handle h = sysmem_newhandle(n * 8);
    if (!h) {
        cpost("no space for table\n");
        return -1;
    }
    ti = first_ti;
    vi = first_vi;
    for (long i = 0; i < n; i++) {
        binbuf_getatom(b, &ti, &vi, &a);
        std::memcpy(*h + i * 8, &a.value.w_long, 8);
    }
    // The caller owns the handle it receives. Without a place to put it, it is freed and only the
    // count is reported.
    if (handle)
        *handle = h;
    else
        sysmem_freehandle(h);
    if (count)
        *count = n;
    return 0;
}

void *binbuf_loadeval(t_binbuf *b, short argc, t_atom *argv, void *receiver)
{
    if (!b)
        return nullptr;
    t_handle h = nullptr;
    long n = 0;
    // A buffer that begins with the symbol table is data, not a message: its numbers go to the
    // installed maker, and without one the result is null.
    if (binbuf_gethandle(b, &h, &n, gensym("table")) == 0) {
        void *(*maker)(t_handle, long) = s_tablemaker.load(std::memory_order_acquire);
        void *table = maker ? maker(h, n) : nullptr;
        sysmem_freehandle(h); // the handle stays with us either way
        return table;
    }
    void *before = g_kiv_newest;
    void *r = binbuf_eval(b, argc, argv, receiver);
    // The result counts only if it is the newest object and was not so before the evaluation, so a
    // message that merely returns some older value gives null.
    return r && r == g_kiv_newest && r != before ? r : nullptr;
}

// ---------------------------------------------------------------- services for other layers

namespace
{

long seam_frozen(t_object *obj, t_symbol *name, long frozenonly, long *count, t_atom **atoms)
{
    return long(object_attr_getvalueof_frozen(obj, name, frozenonly, count, atoms));
}

void seam_insert(t_binbuf *b, t_symbol *s, long argc, t_atom *argv)
{
    binbuf_insert(b, s, argc, argv);
}

void seam_free(t_binbuf *b)
{
    // freeobject disposes of the object along with its storage; binbuf_free alone would leave the
    // object.
    freeobject(b);
}

const t_dataseam_frozen s_frozen_service = {seam_frozen};

} // namespace

void msgtext_init(void)
{
    // The class is made first, so it exists before other layers can create buffers through the
    // services filled in below.
    c_binbuf();
    dataseam_set_frozen(&s_frozen_service);
    textprefs_services *prefs = textprefs_services_get();
    prefs->buffer_new = binbuf_new;
    prefs->buffer_insert = seam_insert;
    prefs->buffer_totext = binbuf_totext;
    prefs->buffer_free = seam_free;
}

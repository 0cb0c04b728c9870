// The JSON writer: dictionaries, atom arrays and atoms as JSON text in the
// system's one file layout. Patcher documents and settings files are written
// here, so the layout is the file format: tabs for indentation, " : " between
// key and value, the closing brace of each dictionary on its own line, arrays
// on one line.
#include "kiv_atomarray.h"
#include "kiv_class.h"
#include "kiv_dictionary.h"
#include "kiv_json.h"
#include "kiv_memory.h"
#include "kiv_object.h"
#include "kiv_post.h"
#include "kiv_string.h"
#include "kiv_symbols.h"

#include "kernel/data/data_classes.h"
#include "kernel/data/json_reader_internal.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>

struct _jsonwriter {
    t_object ob;
    t_atom_long depth;
    t_handle output;
    t_atom_long used;
    t_atom_long notfirst;
    t_atom_long detached;
    // Size of the output block, kept here so that every small write does
    // not have to ask the memory layer.
    t_atom_long capacity;
    // Set once the output could not grow: later writes are dropped and
    // every result reports the loss.
    t_atom_long outofmemory;
};

namespace
{

constexpr long s_maxindent = 511;

json_class s_writer_class;

// Makes room for `extra` more bytes plus the terminator. The handle grows
// to twice what is needed, so writing a large document costs amortised
// linear time.
bool reserve(t_jsonwriter *x, t_atom_long extra)
{
    if (x->outofmemory)
        return false;
    t_atom_long need = x->used + extra + 1;
    if (need <= x->capacity)
        return true;
    t_atom_long size = need * 2;
    if (size > 0x7fffffffffffLL || sysmem_resizehandle(x->output, long(size)) != 0) {
        x->outofmemory = 1;
        return false;
    }
    x->capacity = size;
    return true;
}

inline char *tail(t_jsonwriter *x)
{
    return *x->output + x->used;
}

inline void put(t_jsonwriter *x, const char *bytes, t_atom_long n)
{
    if (!reserve(x, n))
        return;
    char *p = tail(x);
    std::memcpy(p, bytes, size_t(n));
    p[n] = 0;
    x->used += n;
}

inline void put_tabs(t_jsonwriter *x)
{
    t_atom_long n = x->depth < 0 ? 0 : (x->depth > s_maxindent ? s_maxindent : x->depth);
    if (!n || !reserve(x, n))
        return;
    char *p = tail(x);
    std::memset(p, '\t', size_t(n));
    p[n] = 0;
    x->used += n;
}

inline t_kiv_err status(t_jsonwriter *x)
{
    return x->outofmemory ? KIV_ERR_OUT_OF_MEM : KIV_ERR_NONE;
}

// Escapes a text between double quotes. Besides the escapes every JSON
// reader knows by name, the other control characters go out as \u escapes:
// written raw they would be dropped by our own reader, which skips control
// bytes, and refused by others. A byte that is not part of well-formed UTF-8
// (text from an older encoding) goes out as the \u escape of the same
// Latin-1 character, so that everything written can be read back.
void put_string(t_jsonwriter *x, const char *text, size_t n)
{
    static const char hex[] = "0123456789abcdef";
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    // The text goes out in pieces, each with room for its worst case (every
    // byte a six-byte escape, and a UTF-8 sequence running past its end),
    // so that a long text needs no more room than it takes.
    constexpr size_t piece = 4096;
    if (!reserve(x, 1))
        return;
    tail(x)[0] = '"';
    x->used++;
    size_t i = 0;
    while (i < n) {
        size_t stop = n - i > piece ? i + piece : n;
        if (!reserve(x, t_atom_long(stop - i) * 6 + 4))
            return;
        char *p = tail(x);
        char *start = p;
        for (; i < stop; i++) {
            unsigned char c = bytes[i];
            if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
                *p++ = char(c);
                continue;
            }
            if (c >= 0x80) {
                if (size_t len = json_utf8_sequence(bytes + i, n - i)) {
                    std::memcpy(p, bytes + i, len);
                    p += len;
                    i += len - 1;
                    continue;
                }
            }
            *p++ = '\\';
            switch (c) {
            case '"':
                *p++ = '"';
                break;
            case '\\':
                *p++ = '\\';
                break;
            case '\b':
                *p++ = 'b';
                break;
            case '\t':
                *p++ = 't';
                break;
            case '\n':
                *p++ = 'n';
                break;
            case '\r':
                *p++ = 'r';
                break;
            case '\f':
                *p++ = 'f';
                break;
            default:
                *p++ = 'u';
                *p++ = '0';
                *p++ = '0';
                *p++ = hex[c >> 4];
                *p++ = hex[c & 15];
                break;
            }
        }
        *p = 0;
        x->used += p - start;
    }
    put(x, "\"", 1);
}

inline void put_cstring(t_jsonwriter *x, const char *text)
{
    if (!text) {
        put(x, "\"\"", 2);
        return;
    }
    put_string(x, text, std::strlen(text));
}

// The text of a symbol or a string object. The reader turns the texts ";",
// "," and "$" into message atoms, so a text that is exactly one of them
// travels as a \u escape, which the reader keeps as text; otherwise a string
// that was read from "\u003b" would come back as a separator after the next
// save.
void put_text(t_jsonwriter *x, const char *text)
{
    if ((text[0] == ';' || text[0] == ',' || text[0] == '$') && text[1] == 0) {
        char buf[16];
        std::snprintf(buf, sizeof(buf), "\"\\u%.4x\"", unsigned(static_cast<unsigned char>(text[0])));
        put(x, buf, t_atom_long(std::strlen(buf)));
        return;
    }
    put_cstring(x, text);
}

// Fifteen decimals, trailing zeros removed but one digit kept after the
// point: the exact digits "%0.15f" gives, without the cost of printf. That
// is the layout of every stored document, so it stays wherever it reads back
// as the same double; where it does not (a value that needs more decimals,
// down to the smallest ones, which it would write as 0.0), the shortest text
// that does is written, in an exponent form where that is shorter.
void put_float(t_jsonwriter *x, double f)
{
    if (!std::isfinite(f)) {
        object_warn(
            nullptr,
            "detected out-of-range float value (inf or nan) when writing JSON file, replacing with 0");
        put(x, "0.", 2);
        return;
    }
    // The largest double has 309 integer digits.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof(buf), f, std::chars_format::fixed, 15);
    char *end = r.ptr;
    while (end - buf > 2 && end[-1] == '0' && end[-2] != '.')
        end--;
    // From 10 up the fifteen decimals make at least seventeen significant
    // digits, which always give the double back: only smaller values are
    // read again to see.
    double back = 0;
    if (std::fabs(f) < 10 &&
        (std::from_chars(buf, end, back).ec != std::errc() || std::memcmp(&back, &f, sizeof f) != 0)) {
        end = std::to_chars(buf, buf + sizeof(buf), f).ptr;
        // Always a float when read back: with a point or an exponent.
        if (!std::memchr(buf, '.', size_t(end - buf)) && !std::memchr(buf, 'e', size_t(end - buf))) {
            *end++ = '.';
            *end++ = '0';
        }
    }
    put(x, buf, end - buf);
}

void put_long(t_jsonwriter *x, t_atom_long v)
{
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof(buf), static_cast<long long>(v));
    put(x, buf, r.ptr - buf);
}

t_kiv_err write_dictionary(t_jsonwriter *x, t_dictionary *d);
t_kiv_err write_atomarray(t_jsonwriter *x, t_atomarray *a);

// The result of one atom: -1 marks the stand-in forms; the text is written
// all the same.
t_kiv_err write_atom(t_jsonwriter *x, const t_atom *a)
{
    switch (a->type) {
    case A_NOTHING:
        put(x, "null", 4);
        return 0;
    case A_LONG:
        put_long(x, a->value.w_long);
        return 0;
    case A_FLOAT:
        put_float(x, a->value.w_float);
        return 0;
    case A_SYM: {
        t_symbol *s = a->value.w_sym;
        if (!s || !s->name) {
            put(x, "\"\"", 2);
            return 0;
        }
        put_text(x, s->name);
        return 0;
    }
    case A_OBJ: {
        t_object *o = a->value.w_obj;
        switch (data_classof(o)) {
        case DATA_CLASS_DICTIONARY:
            return write_dictionary(x, reinterpret_cast<t_dictionary *>(o));
        case DATA_CLASS_ATOMARRAY:
            return write_atomarray(x, reinterpret_cast<t_atomarray *>(o));
        case DATA_CLASS_STRING:
            put_text(x, reinterpret_cast<t_string *>(o)->s ? reinterpret_cast<t_string *>(o)->s : "");
            return status(x);
        default:
            put_cstring(x, o ? object_classname(o)->name : "");
            return -1;
        }
    }
    case A_SEMI:
        put(x, "\";\"", 3);
        return -1;
    case A_COMMA:
        put(x, "\",\"", 3);
        return -1;
    case A_DOLLAR: {
        char buf[32];
        std::snprintf(buf, sizeof(buf), "\"$%lld\"", static_cast<long long>(a->value.w_long));
        put(x, buf, t_atom_long(std::strlen(buf)));
        return -1;
    }
    case A_DOLLSYM: {
        t_symbol *s = a->value.w_sym;
        if (!s || !s->name) {
            put(x, "\"\"", 2);
            return -1;
        }
        size_t n = std::strlen(s->name);
        // "$" and the name, escaped as one string.
        char *scratch = static_cast<char *>(sysmem_newptr(long(n + 2)));
        if (!scratch) {
            x->outofmemory = 1;
            return -1;
        }
        scratch[0] = '$';
        std::memcpy(scratch + 1, s->name, n + 1);
        put_string(x, scratch, n + 1);
        sysmem_freeptr(scratch);
        return -1;
    }
    default:
        post("jsonwriter_writeatom: unsupported atom type: %d", int(a->type));
        put(x, "null", 4);
        return -1;
    }
}

t_atom_long write_entry(t_dictionary_entry *entry, t_jsonwriter *x)
{
    if (x->notfirst)
        put(x, ",\n", 2);
    else
        x->notfirst = 1;
    put_tabs(x);
    t_symbol *key = entry->key;
    put_cstring(x, key ? key->name : nullptr);
    put(x, " : ", 3);
    write_atom(x, &entry->value); // stand-in forms do not stop the walk
    return 0;
}

t_kiv_err write_dictionary(t_jsonwriter *x, t_dictionary *d)
{
    put_tabs(x);
    put(x, "{\n", 2);
    x->depth++;
    t_atom_long notfirst = x->notfirst;
    x->notfirst = 0;
    dictionary_funall(d, data_method(write_entry), x);
    x->notfirst = notfirst;
    x->depth--;
    put(x, "\n", 1);
    put_tabs(x);
    put(x, "}\n", 2);
    return status(x);
}

t_kiv_err write_atomarray(t_jsonwriter *x, t_atomarray *a)
{
    put(x, "[ ", 2);
    x->depth++;
    t_atom_long n = atomarray_getsize(a);
    for (t_atom_long i = 0; i < n; i++) {
        if (i)
            put(x, ", ", 2);
        t_atom el;
        if (atomarray_getindex(a, long(i), &el) == 0)
            write_atom(x, &el);
    }
    x->depth--;
    put(x, " ]", 2);
    return status(x);
}

} // namespace

void jsonwriter_initclass()
{
    if (!s_writer_class.registered.load(std::memory_order_acquire))
        json_class_init(s_writer_class, "jsonwriter", data_method(jsonwriter_new),
                        data_method(jsonwriter_free), long(sizeof(t_jsonwriter)),
                        {{data_method(jsonwriter_writedictionary), "writedictionary"},
                         {data_method(jsonwriter_writeatomarray), "writeatomarray"},
                         {data_method(jsonwriter_writeatom), "writeatom"},
                         {data_method(jsonwriter_getoutput), "getoutput"},
                         {data_method(jsonwriter_detachoutput), "detachoutput"}});
}

extern "C" {

t_jsonwriter *jsonwriter_new(void)
{
    jsonwriter_initclass();
    if (!s_writer_class.c)
        return nullptr;
    auto *x = static_cast<t_jsonwriter *>(object_alloc(s_writer_class.c));
    if (!x)
        return nullptr;
    x->depth = 0;
    x->used = 0;
    x->notfirst = 0;
    x->detached = 0;
    x->outofmemory = 0;
    x->output = sysmem_newhandle(1);
    if (!x->output) {
        object_free(x);
        return nullptr;
    }
    (*x->output)[0] = 0;
    x->capacity = 1;
    return x;
}

void jsonwriter_free(t_jsonwriter *x)
{
    if (x && x->output && !x->detached)
        sysmem_freehandle(x->output);
    if (x)
        x->output = nullptr;
}

t_kiv_err jsonwriter_writedictionary(t_jsonwriter *x, t_dictionary *d)
{
    if (!x || !d)
        return KIV_ERR_INVALID_PTR;
    return write_dictionary(x, d);
}

t_kiv_err jsonwriter_writeatomarray(t_jsonwriter *x, t_atomarray *a)
{
    if (!x || !a)
        return KIV_ERR_INVALID_PTR;
    return write_atomarray(x, a);
}

t_kiv_err jsonwriter_writeatom(t_jsonwriter *x, const t_atom *a)
{
    if (!x || !a)
        return KIV_ERR_INVALID_PTR;
    t_kiv_err err = write_atom(x, a);
    return x->outofmemory ? t_kiv_err(KIV_ERR_OUT_OF_MEM) : err;
}

t_kiv_err jsonwriter_getoutput(t_jsonwriter *x, t_handle *handle)
{
    if (!x || !handle)
        return KIV_ERR_INVALID_PTR;
    if (x->output && x->capacity != x->used + 1 && sysmem_resizehandle(x->output, long(x->used + 1)) == 0)
        x->capacity = x->used + 1;
    *handle = x->output;
    return status(x);
}

void jsonwriter_detachoutput(t_jsonwriter *x, long detach)
{
    if (x)
        x->detached = detach;
}

t_kiv_err jsonwriter_write(t_jsonwriter *x, const char *text)
{
    if (!x || !text)
        return KIV_ERR_INVALID_PTR;
    put(x, text, t_atom_long(std::strlen(text)));
    return status(x);
}

t_kiv_err jsonwriter_writeindent(t_jsonwriter *x)
{
    if (!x)
        return KIV_ERR_INVALID_PTR;
    put_tabs(x);
    return status(x);
}

t_kiv_err jsonwriter_writeline(t_jsonwriter *x, const char *text)
{
    if (!x || !text)
        return KIV_ERR_INVALID_PTR;
    put_tabs(x);
    put(x, text, t_atom_long(std::strlen(text)));
    put(x, "\n", 1);
    return status(x);
}

t_kiv_err jsonwriter_writestring(t_jsonwriter *x, const char *text)
{
    if (!x)
        return KIV_ERR_INVALID_PTR;
    put_cstring(x, text);
    return status(x);
}

t_atom_long jsonwriter_writeentry(t_dictionary_entry *entry, t_jsonwriter *x)
{
    if (!x || !entry)
        return 0;
    return write_entry(entry, x);
}

} // extern "C"

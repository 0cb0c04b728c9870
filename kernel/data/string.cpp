// The string object: one growable, zero-terminated UTF-8 text in an object.
// The JSON reader keeps every JSON string in one until a dictionary getter
// asks for a symbol, so that loading a document interns nothing it does not
// need. Appends grow the block with a fixed margin, so that building a long
// text from small pieces reallocates about once per 512 bytes.
#include "kiv_atoms.h"
#include "kiv_atomtext.h"
#include "kiv_class.h"
#include "kiv_memory.h"
#include "kiv_object.h"
#include "kiv_string.h"
#include "kiv_strutils.h"
#include "kiv_symbols.h"

#include "kernel/data/data_classes.h"
#include "kernel/data/dictionary_internal.h"
#include "kernel/data/string_internal.h"
#include "kernel/object/object_internal.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace
{

// Set once under the set-up lock; read by every constructor without it.
std::atomic<t_kivclass *> s_string_class{nullptr};
bool s_string_registered = false;
std::mutex s_string_init_lock;

// A block of `size` bytes holding the first `keep` bytes of `old` and a
// terminator after them. The old block stays with the caller.
char *copy_block(const char *old, size_t keep, t_atom_long size)
{
    char *block = static_cast<char *>(sysmem_newptr(long(size)));
    if (!block)
        return nullptr;
    if (keep)
        std::memcpy(block, old, keep);
    block[keep] = 0;
    return block;
}

// The string and its text as one block, each still freed on its own (the
// text may be replaced by a larger block later, the string outlive it), the
// block going with the last. Null when the class needs the string made
// apart, the text is long (a replaced text stays in the block until the
// string goes, which is only worth it for short ones) or there is no memory.
t_string *new_grouped(const char *text, size_t length)
{
    if (length > 4096)
        return nullptr;
    void *data = nullptr;
    auto *x = static_cast<t_string *>(data_new_with_block(s_string_class.load(std::memory_order_acquire),
                                                          sizeof(t_string), long(length) + 1, &data));
    if (!x)
        return nullptr;
    auto *block = static_cast<char *>(data);
    if (length)
        std::memcpy(block, text, length);
    block[length] = 0;
    x->s = block;
    x->reserved = t_atom_long(length) + 1;
    return x;
}

size_t text_length(const t_string *x)
{
    return x->s ? std::strlen(x->s) : 0;
}

} // namespace

t_string *string_new_len(const char *text, size_t length)
{
    if (!s_string_class)
        string_initclass();
    if (text)
        if (t_string *grouped = new_grouped(text, length))
            return grouped;
    auto *x = static_cast<t_string *>(object_alloc(s_string_class));
    if (!x)
        return nullptr;
    x->s = nullptr;
    x->reserved = 0;
    if (text) {
        x->s = copy_block(text, length, t_atom_long(length) + 1);
        if (x->s)
            x->reserved = t_atom_long(length) + 1;
    }
    return x;
}

bool string_atomtext(const t_atom &a, std::string &out)
{
    if (a.type == A_SYM && a.value.w_sym) {
        out = a.value.w_sym->name;
        return true;
    }
    if (a.type == A_OBJ && data_isstring(a.value.w_obj)) {
        const char *s = string_getptr(reinterpret_cast<t_string *>(a.value.w_obj));
        out = s ? s : "";
        return true;
    }
    return false;
}

extern "C" {

void string_initclass(void)
{
    std::lock_guard<std::mutex> guard(s_string_init_lock);
    if (!s_string_class) {
        t_kivclass *c = class_new("string", data_method(string_new), data_method(string_free),
                                  long(sizeof(t_string)), nullptr, A_CANT, 0);
        if (!c)
            return;
        auto add = [c](auto fn, const char *name) { class_addmethod(c, data_method(fn), name, A_CANT, 0); };
        add(string_getptr, "getptr");
        add(string_reserve, "reserve");
        add(string_append, "append");
        add(string_clear, "clear");
        add(string_replace, "replace");
        add(string_substitute, "substitute");
        add(string_chop, "chop");
        add(string_getvalueof, "getvalueof");
        add(string_setvalueof, "setvalueof");
        add(string_getvaluetext, "getvaluetext");
        add(string_setvaluetext, "setvaluetext");
        add(string_clone, "object_clone");
        add(string_setptr, "setptr");
        add(string_serializeblob, "serializeblob");
        add(string_deserializeblob, "deserializeblob");
        // Freeing one lets go of its text and nothing else.
        c->flags |= k_class_flag_plaindata;
        s_string_class = c;
    }
    if (!s_string_registered)
        s_string_registered = class_register(gensym("nobox"), s_string_class) == 0;
}

t_string *string_new(const char *text)
{
    return string_new_len(text, text ? std::strlen(text) : 0);
}

void string_free(t_string *x)
{
    if (!x)
        return;
    sysmem_freeptr(x->s);
    x->s = nullptr;
    x->reserved = 0;
}

const char *string_getptr(t_string *x)
{
    return x ? x->s : nullptr;
}

void string_reserve(t_string *x, long size)
{
    if (!x || size <= x->reserved)
        return;
    char *block = copy_block(x->s, text_length(x), size);
    if (!block)
        return;
    sysmem_freeptr(x->s);
    x->s = block;
    x->reserved = size;
}

void string_append(t_string *x, const char *text)
{
    if (!x || !text)
        return;
    size_t add = std::strlen(text);
    size_t have = text_length(x);
    if (t_atom_long(have + add) >= x->reserved) {
        t_atom_long capacity = x->reserved + t_atom_long(add) + STRING_APPEND_MARGIN;
        char *block = copy_block(x->s, have, capacity);
        if (!block)
            return;
        sysmem_freeptr(x->s);
        x->s = block;
        x->reserved = capacity;
    }
    // What fits the block, always terminated.
    size_t room = size_t(x->reserved) - have - 1;
    size_t n = add < room ? add : room;
    std::memcpy(x->s + have, text, n);
    x->s[have + n] = 0;
}

void string_clear(t_string *x)
{
    if (x && x->s)
        x->s[0] = 0;
}

void string_replace(t_string *x, const char *text)
{
    string_clear(x);
    string_append(x, text);
}

void string_substitute(t_string *x, const char *from, const char *to, long ignorecase)
{
    if (!x || !x->s || !from || !to)
        return;
    char *result = stringutils_substitute(x->s, from, to, ignorecase);
    if (!result)
        return;
    string_replace(x, result);
    sysmem_freeptr(result);
}

long string_chop(t_string *x, long n)
{
    if (!x)
        return -n;
    long length = long(text_length(x));
    if (n > 0 && x->s) {
        if (n >= length)
            x->s[0] = 0;
        else
            x->s[length - n] = 0;
    }
    return length - n;
}

t_kiv_err string_getvalueof(t_string *x, long *ac, t_atom **av)
{
    if (!x)
        return KIV_ERR_INVALID_PTR;
    return atom_setparse(ac, av, x->s ? x->s : "");
}

t_kiv_err string_setvalueof(t_string *x, long ac, t_atom *av)
{
    if (!x)
        return KIV_ERR_INVALID_PTR;
    long size = 0;
    char *text = nullptr;
    t_kiv_err err = atom_gettext(ac, av, &size, &text, 0);
    if (err || !text)
        return err ? err : t_kiv_err(KIV_ERR_GENERIC);
    sysmem_freeptr(x->s);
    x->s = text;
    // The block's own size: for no atoms the text is empty but the block
    // still holds its terminator.
    long block = sysmem_ptrsize(text);
    x->reserved = block > 0 ? block : long(std::strlen(text) + 1);
    return err;
}

t_kiv_err string_getvaluetext(t_string *x, long *size, char **text)
{
    if (!x || !size || !text)
        return KIV_ERR_INVALID_PTR;
    size_t length = text_length(x);
    if (*size == 0 || !*text) {
        *text = static_cast<char *>(sysmem_newptr(long(length + 1)));
        if (!*text) {
            *size = 0;
            return KIV_ERR_OUT_OF_MEM;
        }
        *size = long(length + 1);
    }
    size_t n = *size >= 2 ? size_t(*size - 1) : 0;
    if (n > length)
        n = length;
    if (n)
        std::memcpy(*text, x->s, n);
    if (*size >= 1)
        (*text)[n] = 0;
    return KIV_ERR_NONE;
}

t_kiv_err string_setvaluetext(t_string *x, const char *text)
{
    if (!x)
        return KIV_ERR_INVALID_PTR;
    if (!text)
        text = "";
    size_t length = std::strlen(text);
    char *block = copy_block(text, length, t_atom_long(length) + 1);
    if (!block)
        return KIV_ERR_OUT_OF_MEM;
    sysmem_freeptr(x->s);
    x->s = block;
    x->reserved = t_atom_long(length) + 1;
    return KIV_ERR_NONE;
}

t_string *string_clone(t_string *x)
{
    if (!x)
        return nullptr;
    auto *copy = reinterpret_cast<t_string *>(object_clone_generic(reinterpret_cast<t_object *>(x)));
    if (!copy)
        return nullptr;
    // The byte copy shares the source's block: give the clone its own.
    copy->s = nullptr;
    copy->reserved = 0;
    if (x->s) {
        size_t length = std::strlen(x->s);
        copy->s = copy_block(x->s, length, t_atom_long(length) + 1);
        if (copy->s)
            copy->reserved = t_atom_long(length) + 1;
    }
    return copy;
}

void string_setptr(t_string *x, char *block)
{
    if (!x || block == x->s)
        return;
    sysmem_freeptr(x->s);
    x->s = block;
    // The block's true size, so that appends never write past it.
    long size = block ? sysmem_ptrsize(block) : 0;
    if (block && size <= 0)
        size = long(std::strlen(block) + 1);
    x->reserved = size;
}

t_kiv_err string_serializeblob(t_string *x, t_handle *handle)
{
    if (!x || !handle)
        return KIV_ERR_GENERIC;
    size_t length = text_length(x);
    t_handle h = sysmem_newhandle(long(length + 1));
    if (!h)
        return KIV_ERR_GENERIC;
    if (length)
        std::memcpy(*h, x->s, length);
    (*h)[length] = 0;
    *handle = h;
    return KIV_ERR_NONE;
}

t_kiv_err string_deserializeblob(t_string *x, long size, const char *data)
{
    if (!x || size <= 0)
        return KIV_ERR_GENERIC;
    size_t keep = 0;
    if (data)
        while (keep < size_t(size - 1) && data[keep])
            keep++;
    // The old text goes only once the new block exists.
    char *block = copy_block(data, keep, size);
    if (!block)
        return KIV_ERR_GENERIC;
    sysmem_freeptr(x->s);
    x->s = block;
    x->reserved = size;
    return KIV_ERR_NONE;
}

} // extern "C"

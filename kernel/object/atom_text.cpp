// Text forms of atoms.
#include "kernel/object/atom_text.h"

#include "kiv_atoms.h"
#include "kiv_object.h"
#include "kiv_symbols.h"

#include <cstdio>
#include <cstring>

namespace
{

constexpr std::size_t k_static_text = 32768;
char s_atom_string[k_static_text];

const char *symbol_text(const t_symbol *s)
{
    return s && s->name ? s->name : "";
}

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
    if (wanted < 0)
        return 0;
    return std::size_t(wanted) < size ? std::size_t(wanted) : size - 1;
}

} // namespace

std::size_t atom_text_write(const t_atom *a, char *dst, std::size_t size)
{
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

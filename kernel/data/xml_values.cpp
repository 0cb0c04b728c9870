// Node values and character data. A value is held either as atoms or as
// text and turned into the other form when it is read that way; character
// nodes keep their character data apart from the value.
#include "kernel/data/xml_internal.h"

#include "kiv_atoms.h"
#include "kiv_atomtext.h"
#include "kiv_memory.h"
#include "kiv_object.h"
#include "kiv_symbols.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

// This limit applies to typed arrays being stored and to text being read as atoms.
// xmltree_node_nodevalue stores as many atoms as it is given.
constexpr long k_max_atoms = 2048;

// Takes a byte count, so the source needs no terminator and may contain zero bytes; one extra byte
// holds the terminator added here. The block comes from sysmem_newptr, so whoever receives it
// releases it with sysmem_freeptr. Null means the allocation failed.
char *copy_text(const char *text, size_t n)
{
    auto *p = static_cast<char *>(sysmem_newptr(long(n + 1)));
    if (p) {
        std::memcpy(p, text, n);
        p[n] = 0;
    }
    return p;
}

// The value as atoms in a vector (a text value is read first).
void value_atoms(t_xmltree_node *x, std::vector<t_atom> &out)
{
    out.clear();
    if (x->v_state == 1 && x->v_atoms) {
        out.assign(x->v_atoms, x->v_atoms + x->v_count);
    } else if (x->v_state == 2 && x->v_text) {
        t_atom *atoms = nullptr;
        const long n = xmltree_text_toatoms(x->v_text, &atoms);
        if (atoms)
            out.assign(atoms, atoms + n);
        sysmem_freeptr(atoms);
    }
}

// Builds the atoms in a temporary vector and hands them to xmltree_node_nodevalue, which makes its
// own copy. A count of zero or less, or null values, ends as a call with no atoms, which clears
// the node's value and succeeds.
template <class T, class Make> t_kiv_err set_array(t_xmltree_node *x, long count, const T *values, Make make)
{
    if (!x)
        return -1;
    count = std::clamp<long>(count, 0, k_max_atoms);
    if (!values)
        count = 0;
    std::vector<t_atom> atoms{size_t(count)};
    for (long i = 0; i < count; i++)
        make(&atoms[size_t(i)], values[i]);
    return xmltree_node_nodevalue(x, nullptr, count, atoms.data());
}

// Returns how many atoms the value has, not how many were written: with 5 atoms and a capacity of
// 3 it fills 3 slots and returns 5. Calling it with null values therefore just measures. Slots
// past the last atom are left untouched, which is why the single-value getters preset their
// result.
template <class T, class Get> long get_array(t_xmltree_node *x, long capacity, T *values, Get get)
{
    if (!x)
        return 0;
    std::vector<t_atom> atoms;
    value_atoms(x, atoms);
    const long n = long(atoms.size());
    if (values)
        for (long i = 0; i < std::min(n, capacity); i++)
            values[i] = get(&atoms[size_t(i)]);
    return n;
}

// Replaces the data with `before` bytes of the old data, the inserted
// text and the old data from `after` on, in one new block.
t_kiv_err splice(t_xmltree_charnode *x, t_atom_long before, const char *text, size_t n, t_atom_long after)
{
    const t_atom_long length = x->data ? x->length : 0;
    // Both ends are forced into range, and `after` can't fall before `before`, so a reversed range
    // removes nothing. With "abcdef", before 1, after 3 and the text "XY", total is 1 + 2 + 3 = 6
    // and the result is "aXYdef".
    before = std::clamp<t_atom_long>(before, 0, length);
    after = std::clamp<t_atom_long>(after, before, length);
    const size_t total = size_t(before) + n + size_t(length - after);
    auto *p = static_cast<char *>(sysmem_newptr(long(total + 1)));
    // Nothing in the node has changed yet, so a failed allocation leaves the old data and length
    // in place.
    if (!p)
        return -4;
    // The length checks keep memcpy away from null pointers: x->data is null for a node without
    // data, and text is null for a deletion.
    if (before)
        std::memcpy(p, x->data, size_t(before));
    if (n)
        std::memcpy(p + before, text, n);
    if (length > after)
        std::memcpy(p + before + n, x->data + after, size_t(length - after));
    p[total] = 0;
    // The old block is freed only after all copying is done, so the inserted text may itself point
    // into it.
    sysmem_freeptr(x->data);
    x->data = p;
    x->length = t_atom_long(total);
    return 0;
}

} // namespace

// ---------------------------------------------------------------- conversions

void xmltree_appendatom(const t_atom *a, std::string &out)
{
    char buf[512];
    switch (a->type) {
    case A_LONG:
        std::snprintf(buf, sizeof(buf), "%lld ", (long long)a->value.w_long);
        out += buf;
        break;
    case A_FLOAT: {
        std::snprintf(buf, sizeof(buf), "%f", a->value.w_float);
        size_t n = std::strlen(buf);
        // Trailing zeros go but the point stays, so 1.5 is written as "1.5" and 2.0 as "2.",
        // distinct from the integer 2. Output without a point, such as "inf", is left as it is.
        if (std::strchr(buf, '.'))
            while (n > 0 && buf[n - 1] == '0')
                buf[--n] = 0;
        out.append(buf, n);
        out += ' ';
        break;
    }
    case A_SYM:
        if (a->value.w_sym)
            out += a->value.w_sym->name;
        out += ' ';
        break;
    case A_OBJ: {
        t_object *o = static_cast<t_object *>(a->value.w_obj);
        // A null object, or one that object_isnogood rejects, must not be asked for its class
        // name, so a fixed word stands in.
        if (o && !object_isnogood(o))
            out += object_classname(o)->name;
        else
            out += "pointer";
        out += ' ';
        break;
    }
    case A_COMMA:
        // Takes back the separator of the atom before, so 1, comma, 2 gives "1, 2" and not "1 ,
        // 2".
        if (!out.empty())
            out.pop_back();
        out += ", ";
        break;
    case A_DOLLAR:
        std::snprintf(buf, sizeof(buf), "$%lld ", (long long)a->value.w_long);
        out += buf;
        break;
    case A_DOLLSYM:
        out += '$';
        if (a->value.w_sym)
            out += a->value.w_sym->name;
        break;
    default:
        break;
    }
}

void xmltree_atoms_totext(long ac, const t_atom *av, std::string &out)
{
    out.clear();
    for (long i = 0; av && i < ac; i++)
        xmltree_appendatom(av + i, out);
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
}

// Hands back a new array that the caller frees with sysmem_freeptr. Null text, text without atoms
// and a failed allocation all give a count of 0 and a null array, so the caller can't tell them
// apart.
long xmltree_text_toatoms(const char *text, t_atom **atoms)
{
    *atoms = nullptr;
    if (!text)
        return 0;
    std::vector<t_atom> found;
    char *cursor = const_cast<char *>(text); // the lexer only reads
    long position = 0;
    const long length = long(std::strlen(text));
    t_atom a;
    // `cursor` and `position` carry the reading place from one call to the next. Reading stops at
    // the atom limit, and any text after that is ignored.
    while (long(found.size()) < k_max_atoms && readatom(nullptr, &cursor, &position, length, &a))
        found.push_back(a);
    if (found.empty())
        return 0;
    *atoms = static_cast<t_atom *>(sysmem_newptr(long(found.size() * sizeof(t_atom))));
    if (!*atoms)
        return 0;
    std::copy(found.begin(), found.end(), *atoms);
    return long(found.size());
}

// Stored text comes back exactly as it was set, while atoms are formatted anew on each call. A
// node with no value gives an empty string.
void xmltree_node_valuetext(t_xmltree_node *x, std::string &out)
{
    out.clear();
    if (x->v_state == 2 && x->v_text)
        out = x->v_text;
    else if (x->v_state == 1)
        xmltree_atoms_totext(long(x->v_count), x->v_atoms, out);
}

// ---------------------------------------------------------------- values

void xmltree_node_nodevalue_clear(t_xmltree_node *x)
{
    if (!x)
        return;
    sysmem_freeptr(x->v_atoms);
    sysmem_freeptr(x->v_text);
    x->v_atoms = nullptr;
    x->v_text = nullptr;
    x->v_count = 0;
    x->v_state = 0;
}

// The old value is released before the new one is copied, so `av` must not point into this node's
// own atoms. No atoms means clear and succeed; after a failed allocation the node is left without
// a value.
t_kiv_err xmltree_node_nodevalue(t_xmltree_node *x, void *, long ac, t_atom *av)
{
    if (!x)
        return -1;
    xmltree_node_nodevalue_clear(x);
    if (ac <= 0 || !av)
        return 0;
    x->v_atoms = static_cast<t_atom *>(sysmem_newptr(long(ac * sizeof(t_atom))));
    if (!x->v_atoms)
        return -4;
    std::copy(av, av + ac, x->v_atoms);
    x->v_count = ac;
    x->v_state = 1;
    return 0;
}

// `ac` and `av` are read as well as written, so the caller must set both first. A positive count
// with a non-null array means "fill my buffer", cut to its capacity; otherwise a new array is
// allocated, which the caller frees. With a null argument it returns 0 and writes nothing.
t_kiv_err xmltree_node_getnodevalue(t_xmltree_node *x, void *, long *ac, t_atom **av)
{
    if (!x || !ac || !av)
        return 0;
    std::vector<t_atom> atoms;
    value_atoms(x, atoms);
    const long n = long(atoms.size());
    if (*ac > 0 && *av) {
        *ac = std::min(*ac, n);
        std::copy(atoms.begin(), atoms.begin() + *ac, *av);
        return 0;
    }
    *ac = 0;
    *av = nullptr;
    if (!n)
        return 0;
    *av = static_cast<t_atom *>(sysmem_newptr(long(n * sizeof(t_atom))));
    if (!*av)
        return -4;
    std::copy(atoms.begin(), atoms.end(), *av);
    *ac = n;
    return 0;
}

// The text is kept unparsed until someone asks for atoms. It must not be the node's own v_text,
// which is freed before the copy is made.
t_kiv_err xmltree_node_setnodevalasstring(t_xmltree_node *x, const char *text)
{
    if (!x || !text)
        return -1;
    xmltree_node_nodevalue_clear(x);
    x->v_text = copy_text(text, std::strlen(text));
    if (!x->v_text)
        return -4;
    x->v_state = 2;
    return 0;
}

// Works in the same two modes, chosen by the incoming `size` and `text`. On return the size
// includes the terminator: "hello" read into a buffer of 4 gives "hel" and a size of 4, while an
// allocated copy reports 6.
t_kiv_err xmltree_node_getnodevalasstring(t_xmltree_node *x, long *size, char **text)
{
    if (!x || !size || !text)
        return -1;
    std::string value;
    xmltree_node_valuetext(x, value);
    if (*size > 0 && *text) {
        const size_t n = std::min(value.size(), size_t(*size - 1));
        std::memcpy(*text, value.data(), n);
        (*text)[n] = 0;
        *size = long(n + 1);
        return 0;
    }
    *text = copy_text(value.data(), value.size());
    if (!*text) {
        *size = 0;
        return -4;
    }
    *size = long(value.size() + 1);
    return 0;
}

t_symbol *xmltree_node_getnodevalue_sym(t_xmltree_node *x)
{
    t_symbol *s = nullptr;
    get_array(x, 1, &s, [](t_atom *a) { return atom_getsym(a); });
    // Covers a null node, a node without a value and a null symbol from the atom, so callers get
    // the empty symbol in each case.
    return s ? s : gensym("");
}

t_atom_long xmltree_node_getnodevalue_long(t_xmltree_node *x)
{
    t_atom_long v = 0;
    get_array(x, 1, &v, [](t_atom *a) { return atom_getlong(a); });
    return v;
}

float xmltree_node_getnodevalue_float(t_xmltree_node *x)
{
    float v = 0;
    get_array(x, 1, &v, [](t_atom *a) { return float(atom_getfloat(a)); });
    return v;
}

t_kiv_err xmltree_node_nodevalue_sym(t_xmltree_node *x, t_symbol *value)
{
    return xmltree_node_nodevalue_sym_array(x, 1, &value);
}

t_kiv_err xmltree_node_nodevalue_long(t_xmltree_node *x, t_atom_long value)
{
    return xmltree_node_nodevalue_long_array(x, 1, &value);
}

t_kiv_err xmltree_node_nodevalue_float(t_xmltree_node *x, float value)
{
    return xmltree_node_nodevalue_float_array(x, 1, &value);
}

long xmltree_node_getnodevalue_sym_array(t_xmltree_node *x, long capacity, t_symbol **values)
{
    return get_array(x, capacity, values, [](t_atom *a) { return atom_getsym(a); });
}

long xmltree_node_getnodevalue_long_array(t_xmltree_node *x, long capacity, t_atom_long *values)
{
    return get_array(x, capacity, values, [](t_atom *a) { return atom_getlong(a); });
}

long xmltree_node_getnodevalue_float_array(t_xmltree_node *x, long capacity, float *values)
{
    return get_array(x, capacity, values, [](t_atom *a) { return float(atom_getfloat(a)); });
}

t_kiv_err xmltree_node_nodevalue_sym_array(t_xmltree_node *x, long count, t_symbol **values)
{
    // Null entries are stored as the empty symbol, so no null symbol pointer gets into the atoms.
    return set_array(x, count, values, [](t_atom *a, t_symbol *v) { atom_setsym(a, v ? v : gensym("")); });
}

t_kiv_err xmltree_node_nodevalue_long_array(t_xmltree_node *x, long count, t_atom_long *values)
{
    return set_array(x, count, values, [](t_atom *a, t_atom_long v) { atom_setlong(a, v); });
}

t_kiv_err xmltree_node_nodevalue_float_array(t_xmltree_node *x, long count, float *values)
{
    return set_array(x, count, values, [](t_atom *a, float v) { atom_setfloat(a, v); });
}

// ---------------------------------------------------------------- typed attribute values

t_symbol *xmltree_element_getattribute_sym(t_xmltree_element *x, t_symbol *name)
{
    t_xmltree_attribute *a = xmltree_element_getattributenode(x, name);
    return a ? xmltree_node_getnodevalue_sym(&a->node) : gensym("");
}

t_atom_long xmltree_element_getattribute_long(t_xmltree_element *x, t_symbol *name)
{
    t_xmltree_attribute *a = xmltree_element_getattributenode(x, name);
    return a ? xmltree_node_getnodevalue_long(&a->node) : 0;
}

float xmltree_element_getattribute_float(t_xmltree_element *x, t_symbol *name)
{
    t_xmltree_attribute *a = xmltree_element_getattributenode(x, name);
    return a ? xmltree_node_getnodevalue_float(&a->node) : 0;
}

t_kiv_err xmltree_element_setattribute_sym(t_xmltree_element *x, t_symbol *name, t_symbol *value)
{
    return xmltree_element_setattribute_sym_array(x, name, 1, &value);
}

t_kiv_err xmltree_element_setattribute_long(t_xmltree_element *x, t_symbol *name, t_atom_long value)
{
    return xmltree_element_setattribute_long_array(x, name, 1, &value);
}

t_kiv_err xmltree_element_setattribute_float(t_xmltree_element *x, t_symbol *name, float value)
{
    return xmltree_element_setattribute_float_array(x, name, 1, &value);
}

long xmltree_element_getattribute_sym_array(t_xmltree_element *x, t_symbol *name, long capacity,
                                            t_symbol **values)
{
    t_xmltree_attribute *a = xmltree_element_getattributenode(x, name);
    return a ? xmltree_node_getnodevalue_sym_array(&a->node, capacity, values) : 0;
}

long xmltree_element_getattribute_long_array(t_xmltree_element *x, t_symbol *name, long capacity,
                                             t_atom_long *values)
{
    t_xmltree_attribute *a = xmltree_element_getattributenode(x, name);
    return a ? xmltree_node_getnodevalue_long_array(&a->node, capacity, values) : 0;
}

long xmltree_element_getattribute_float_array(t_xmltree_element *x, t_symbol *name, long capacity,
                                              float *values)
{
    t_xmltree_attribute *a = xmltree_element_getattributenode(x, name);
    return a ? xmltree_node_getnodevalue_float_array(&a->node, capacity, values) : 0;
}

namespace
{

// Makes the attribute through the element (so that it exists, at the end,
// when it did not), then sets its typed value.
template <class T, class Set>
t_kiv_err set_attribute_array(t_xmltree_element *x, t_symbol *name, long count, T *values, Set set)
{
    if (!x || !name)
        return -1;
    t_xmltree_attribute *a = xmltree_element_getattributenode(x, name);
    if (!a) {
        // Creates the attribute with no value, then looks it up again because this call returns
        // only an error code. If setting the value fails afterwards, the new attribute stays on
        // the element.
        if (t_kiv_err err = xmltree_element_setattribute(x, name, 0, nullptr))
            return err;
        a = xmltree_element_getattributenode(x, name);
    }
    return a ? set(&a->node, count, values) : -1;
}

} // namespace

t_kiv_err xmltree_element_setattribute_sym_array(t_xmltree_element *x, t_symbol *name, long count,
                                                 t_symbol **values)
{
    return set_attribute_array(x, name, count, values, xmltree_node_nodevalue_sym_array);
}

t_kiv_err xmltree_element_setattribute_long_array(t_xmltree_element *x, t_symbol *name, long count,
                                                  t_atom_long *values)
{
    return set_attribute_array(x, name, count, values, xmltree_node_nodevalue_long_array);
}

t_kiv_err xmltree_element_setattribute_float_array(t_xmltree_element *x, t_symbol *name, long count,
                                                   float *values)
{
    return set_attribute_array(x, name, count, values, xmltree_node_nodevalue_float_array);
}

// ---------------------------------------------------------------- character data

t_kiv_err xmltree_charnode_appendbytes(t_xmltree_charnode *x, const char *bytes, long count)
{
    if (!x || (!bytes && count > 0))
        return -1;
    const t_atom_long length = x->data ? x->length : 0;
    return splice(x, length, bytes, size_t(std::max(count, 0L)), length);
}

t_kiv_err xmltree_charnode_appenddata(t_xmltree_charnode *x, const char *text)
{
    if (!x || !text)
        return -1;
    return xmltree_charnode_appendbytes(x, text, long(std::strlen(text)));
}

t_kiv_err xmltree_charnode_insertdata(t_xmltree_charnode *x, t_atom_long offset, const char *text)
{
    if (!x || !text)
        return -1;
    // Equal start and end positions remove nothing. An offset past the end is clamped to the
    // length, so the text is appended.
    return splice(x, offset, text, std::strlen(text), offset);
}

t_kiv_err xmltree_charnode_deletedata(t_xmltree_charnode *x, t_atom_long offset, t_atom_long count)
{
    if (!x)
        return -1;
    if (count <= 0)
        return 0;
    // Comparing with the remaining length first avoids adding a huge count to the offset. With
    // length 10, offset 2 and the largest possible count, the end is simply 10.
    const t_atom_long end = count > (x->length - offset) ? x->length : offset + count;
    return splice(x, offset, nullptr, 0, end);
}

t_kiv_err xmltree_charnode_replacedata(t_xmltree_charnode *x, t_atom_long offset, t_atom_long count,
                                       const char *text)
{
    // Once the old range is gone, the same offset marks where the new text belongs: replacing 2
    // bytes at 1 in "abcdef" with "XY" goes through "adef" to "aXYdef".
    if (t_kiv_err err = xmltree_charnode_deletedata(x, offset, count))
        return err;
    return xmltree_charnode_insertdata(x, offset, text);
}

// Returns a new string for the caller to free. Null means no data or a failed allocation, whereas
// a count of zero or less on a node with data gives an empty string.
char *xmltree_charnode_substringdata(t_xmltree_charnode *x, t_atom_long offset, t_atom_long count)
{
    if (!x || !x->data || x->length <= 0)
        return nullptr;
    if (count <= 0)
        return copy_text("", 0);
    // The offset is held at the last byte at most, so asking for 5 bytes at offset 10 of "abc"
    // returns "c".
    offset = std::clamp<t_atom_long>(offset, 0, x->length - 1);
    const t_atom_long n = std::min(count, x->length - offset);
    return copy_text(x->data + offset, size_t(n));
}

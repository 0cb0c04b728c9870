// Telling the kernel's data objects apart, and handing their functions to
// the class and container layers. The JSON writer, the dictionary
// and the atom array each need to know whether an object is a dictionary, an
// atom array or a string object; they compare class names, as classes are
// known by name, but read the name straight from the class record so that
// the test costs no call on paths that run once per value.
#pragma once

#include "kiv_symbols.h"
#include "kiv_types.h"

enum data_class { DATA_CLASS_OTHER = 0, DATA_CLASS_DICTIONARY, DATA_CLASS_ATOMARRAY, DATA_CLASS_STRING };

namespace kiv_data_detail
{
struct data_class_names {
    t_symbol *dictionary = gensym("dictionary");
    t_symbol *atomarray = gensym("atomarray");
    t_symbol *string = gensym("string");
};
inline const data_class_names &names()
{
    static const data_class_names s_names;
    return s_names;
}
} // namespace kiv_data_detail

// The class name of a live object, else null. Entry 0 of an object's
// message list, one entry before the one its header points at, holds the
// class record.
inline t_symbol *data_classname(const t_object *o)
{
    if (!o || o->magic != KIV_OBJECT_MAGIC || !o->messlist)
        return nullptr;
    const t_kivclass *c = reinterpret_cast<const t_kivclass *>(o->messlist[-1].sym);
    return c ? c->name : nullptr;
}

inline data_class data_classof(const t_object *o)
{
    t_symbol *name = data_classname(o);
    if (!name)
        return DATA_CLASS_OTHER;
    const auto &n = kiv_data_detail::names();
    if (name == n.dictionary)
        return DATA_CLASS_DICTIONARY;
    if (name == n.atomarray)
        return DATA_CLASS_ATOMARRAY;
    if (name == n.string)
        return DATA_CLASS_STRING;
    return DATA_CLASS_OTHER;
}

// Function pointers travel as the generic method type (and walk callbacks as
// their container's callback type); the conversion goes through void(*)()
// to say that the function is called back through its declared type.
template <class To, class From> inline To data_fn(From f)
{
    return reinterpret_cast<To>(reinterpret_cast<void (*)(void)>(f));
}
template <class From> inline method data_method(From f)
{
    return data_fn<method>(f);
}

inline bool data_isdictionary(const t_object *o)
{
    return data_classof(o) == DATA_CLASS_DICTIONARY;
}
inline bool data_isatomarray(const t_object *o)
{
    return data_classof(o) == DATA_CLASS_ATOMARRAY;
}
inline bool data_isstring(const t_object *o)
{
    return data_classof(o) == DATA_CLASS_STRING;
}

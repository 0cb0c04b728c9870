// A class for the attribute-declaration, typed-call and command suites: a
// "color" attribute of its own (four floats in the instance), typed
// methods, and a record of the notifications it hears about itself.
#pragma once

#include "kiv.h"

#include <cstddef>
#include <string>
#include <vector>

namespace decltest
{

// ob has to come first because the code treats a Thing and its t_object as the same address.
// object_alloc provides the memory and no C++ constructor runs, so the members are plain data, and
// the logs are pointers to vectors owned by an Instance.
struct Thing {
    t_object ob;
    t_object *obex;
    double color[4];
    t_atom_long colorcount;
    std::vector<std::string> *heard;
    std::vector<std::string> *calls;
};

// Casting by way of void (*)() is the form GCC accepts without a function-type warning. The type
// is lost, so the argument types given to class_addmethod must match the real signature.
template <class F> inline method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// Objects made by thing_new have no log, hence the check. The typed methods below use calls
// unchecked and need an object that belongs to an Instance.
inline void *thing_notify(Thing *x, t_symbol *, t_symbol *msg, t_object *, void *)
{
    if (x->heard)
        x->heard->push_back(msg->name);
    return nullptr;
}

// Builds one log line, each atom followed by a letter for its type: "long" with the long 5 gives
// "long 5L". The letter separates atoms whose text alone could look the same.
inline std::string call_line(const char *what, long argc, t_atom *argv)
{
    std::string s = what;
    for (long i = 0; i < argc; i++) {
        char text[256];
        char *p = text;
        long size = sizeof text;
        // p already points at the local buffer, so the text is written there and nothing has to be
        // freed.
        atom_gettext(1, argv + i, &size, &p, 0);
        s += " ";
        s += text;
        s += argv[i].type == A_LONG ? "L" : argv[i].type == A_FLOAT ? "F" : argv[i].type == A_SYM ? "S" : "?";
    }
    return s;
}

// The plain value is wrapped in an atom again so that typed and A_GIMME calls are logged in one
// format.
inline void thing_long(Thing *x, t_atom_long v)
{
    t_atom a;
    atom_setlong(&a, v);
    x->calls->push_back(call_line("long", 1, &a));
}

inline void thing_sym(Thing *x, t_symbol *s)
{
    t_atom a;
    atom_setsym(&a, s);
    x->calls->push_back(call_line("sym", 1, &a));
}

inline void thing_gimme(Thing *x, t_symbol *, long argc, t_atom *argv)
{
    x->calls->push_back(call_line("gimme", argc, argv));
}

// A gimmeback method: answers the number of atoms it got.
inline t_kiv_err thing_count(Thing *x, t_symbol *, long argc, t_atom *argv, t_atom *rv)
{
    x->calls->push_back(call_line("count", argc, argv));
    // The answer travels in rv; the return value is only the error code.
    atom_setlong(rv, argc);
    return 0;
}

// Declared early because thing_class and thing_new refer to each other.
inline Thing *thing_new(t_symbol *, long argc, t_atom *argv);

inline t_kivclass *thing_class()
{
    // Built and registered once, on the first call; later calls return the same class.
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("attrdecl_test_thing", as_method(thing_new), nullptr, long(sizeof(Thing)),
                                  nullptr, A_GIMME, 0);
        class_obexoffset_set(k, offsetof(Thing, obex));
        class_addmethod(k, as_method(thing_notify), "notify", A_CANT, 0);
        class_addmethod(k, as_method(thing_long), "takelong", A_LONG, 0);
        class_addmethod(k, as_method(thing_sym), "takesym", A_SYM, 0);
        class_addmethod(k, as_method(thing_gimme), "takeall", A_GIMME, 0);
        class_addmethod(k, as_method(thing_count), "count", A_GIMMEBACK, 0);
        // color holds up to four floats, with colorcount recording how many of them are in use.
        class_addattr(k,
                      attr_offset_array_new("color", gensym("float64"), 4, 0, nullptr, nullptr,
                                            long(offsetof(Thing, colorcount)), long(offsetof(Thing, color))));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Arguments given at creation, as the last object made saw them.
inline std::vector<std::string> &created()
{
    // The function is inline, so the suites that include this header share one list. It only grows
    // here; the newest entry is at the back.
    static std::vector<std::string> s;
    return s;
}

inline Thing *thing_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = static_cast<Thing *>(object_alloc(thing_class()));
    if (x)
        created().push_back(call_line("new", argc, argv));
    return x;
}

// One instance with its own logs, hearing its own notifications.
class Instance
{
  public:
    // Allocates directly instead of going through thing_new, so created() gets no entry. The logs
    // are attached before self-notification is switched on, so that no notification finds them
    // missing.
    Instance()
    {
        m_x = static_cast<Thing *>(object_alloc(thing_class()));
        m_x->heard = &heard;
        m_x->calls = &calls;
        object_obex_autostimulate_set(&m_x->ob, 1);
    }
    // Runs before the member vectors are destroyed, so a notification sent while the object is
    // freed still has a log to write to.
    ~Instance() { object_free(m_x); }
    // A copy would free the same object twice, and the object's log pointers would still lead to
    // the first Instance.
    Instance(const Instance &) = delete;
    Instance &operator=(const Instance &) = delete;
    t_object *ob() { return &m_x->ob; }
    Thing *x() { return m_x; }

    std::vector<std::string> heard, calls;

  private:
    Thing *m_x;
};

} // namespace decltest

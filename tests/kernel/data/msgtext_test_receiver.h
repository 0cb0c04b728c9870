// A receiver for the message-text suites: an object bound to a name that
// writes down every message it gets as one line of text ("selector atoms"),
// so a test compares what arrived with what the text said.
#pragma once

#include "kiv.h"

#include "kernel/console/postqueue.h"
#include "kernel/console/postrow.h"

#include <string>
#include <vector>

namespace msgtest
{

struct Receiver {
    t_object ob;
    std::vector<std::string> *log;
};

template <class F> inline method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

inline std::string line(t_symbol *sel, long argc, t_atom *argv)
{
    std::string s = sel ? sel->name : "";
    if (argc > 0) {
        long size = 0;
        char *text = nullptr;
        atom_gettext(argc, argv, &size, &text, 0);
        s += " ";
        s += text ? text : "";
        sysmem_freeptr(text);
    }
    return s;
}

inline void receiver_anything(Receiver *x, t_symbol *s, long argc, t_atom *argv)
{
    x->log->push_back(line(s, argc, argv));
}

inline void receiver_bang(Receiver *x)
{
    x->log->push_back("bang");
}

inline void receiver_int(Receiver *x, t_atom_long v)
{
    t_atom a;
    atom_setlong(&a, v);
    x->log->push_back(line(gensym("int"), 1, &a));
}

inline void receiver_float(Receiver *x, double v)
{
    t_atom a;
    atom_setfloat(&a, v);
    x->log->push_back(line(gensym("float"), 1, &a));
}

inline t_kivclass *receiver_class()
{
    static t_kivclass *s_class = [] {
        t_kivclass *c =
            class_new("msgtext_test_receiver", nullptr, nullptr, long(sizeof(Receiver)), nullptr, A_CANT, 0);
        class_addmethod(c, as_method(receiver_bang), "bang", 0);
        class_addmethod(c, as_method(receiver_int), "int", A_LONG, 0);
        class_addmethod(c, as_method(receiver_float), "float", A_FLOAT, 0);
        class_addmethod(c, as_method(receiver_anything), "list", A_GIMME, 0);
        class_addmethod(c, as_method(receiver_anything), "anything", A_GIMME, 0);
        class_register(gensym("nobox"), c);
        return c;
    }();
    return s_class;
}

// A receiver bound to `name` for the life of the object.
class Bound
{
  public:
    explicit Bound(const char *name) : m_name(gensym(name))
    {
        m_x = static_cast<Receiver *>(object_alloc(receiver_class()));
        m_x->log = &log;
        m_name->thing = &m_x->ob;
    }
    ~Bound()
    {
        m_name->thing = nullptr;
        object_free(m_x);
    }
    Bound(const Bound &) = delete;
    Bound &operator=(const Bound &) = delete;
    t_object *object() { return &m_x->ob; }

    std::vector<std::string> log;

  private:
    t_symbol *m_name;
    Receiver *m_x;
};

// The lines posted since the last call, in order.
inline std::vector<std::string> posted()
{
    std::vector<std::string> lines;
    for (Postrow *r : postqueue_console().drain()) {
        lines.push_back(r->text ? r->text : "");
        postrow_free(r);
    }
    return lines;
}

} // namespace msgtest

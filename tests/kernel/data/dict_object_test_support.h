// What the suites of named dictionaries and the dict box share: a receiver
// that logs what reaches it, a client that counts notifications, messages
// given as text, the console's rows, and dict boxes made by text.
#pragma once

#include "kernel/console/postqueue.h"
#include "kernel/data/dict_object_internal.h"
#include "kiv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace dicttest
{

template <class F> inline method M(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

inline std::string atoms_text(long ac, const t_atom *av)
{
    std::string s;
    char buf[64];
    for (long i = 0; i < ac; i++) {
        switch (av[i].type) {
        case A_LONG:
            std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(av[i].value.w_long));
            break;
        case A_FLOAT:
            std::snprintf(buf, sizeof buf, "%g", av[i].value.w_float);
            break;
        case A_SYM:
            std::snprintf(buf, sizeof buf, "%s", av[i].value.w_sym->name);
            break;
        case A_OBJ:
            std::snprintf(buf, sizeof buf, "<%s>", object_classname(av[i].value.w_obj)->name);
            break;
        default:
            std::snprintf(buf, sizeof buf, "?");
        }
        if (!s.empty())
            s += ' ';
        s += buf;
    }
    return s;
}

// ---------------------------------------------------------------- a receiver

struct t_receiver {
    t_object ob;
    std::vector<std::string> *log;
};

inline void receiver_anything(t_receiver *x, t_symbol *s, long ac, t_atom *av)
{
    std::string line = s->name;
    if (ac)
        line += " " + atoms_text(ac, av);
    x->log->push_back(line);
}

inline void receiver_int(t_receiver *x, t_atom_long n)
{
    x->log->push_back(std::to_string(n));
}

inline void receiver_free(t_receiver *x)
{
    delete x->log;
}

inline t_kivclass *receiver_class()
{
    static t_kivclass *s_class = [] {
        t_kivclass *c =
            class_new("dicttest_receiver", nullptr, M(receiver_free), long(sizeof(t_receiver)), nullptr, 0);
        class_addmethod(c, M(receiver_anything), "anything", A_GIMME, 0);
        class_addmethod(c, M(receiver_anything), "list", A_GIMME, 0);
        class_addmethod(c, M(receiver_int), "int", A_LONG, 0);
        class_register(gensym("nobox"), c);
        return c;
    }();
    return s_class;
}

// Logs every message that reaches it as "selector args".
class Receiver
{
  public:
    Receiver() : x_(static_cast<t_receiver *>(object_alloc(receiver_class())))
    {
        x_->log = new std::vector<std::string>;
    }
    ~Receiver() { object_free(x_); }
    Receiver(const Receiver &) = delete;
    Receiver &operator=(const Receiver &) = delete;
    void listen(void *outlet) { outlet_add(outlet, x_); }
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(*x_->log);
        return out;
    }

  private:
    t_receiver *x_;
};

// ---------------------------------------------------------------- a notified client

struct t_client {
    t_object ob;
    std::vector<std::string> *heard;
};

inline void client_notify(t_client *x, t_symbol *, t_symbol *msg, t_object *, void *)
{
    x->heard->push_back(msg->name);
}

inline void client_free(t_client *x)
{
    delete x->heard;
}

inline t_kivclass *client_class()
{
    static t_kivclass *s_class = [] {
        t_kivclass *c =
            class_new("dicttest_client", nullptr, M(client_free), long(sizeof(t_client)), nullptr, 0);
        class_addmethod(c, M(client_notify), "notify", A_CANT, 0);
        class_register(gensym("nobox"), c);
        return c;
    }();
    return s_class;
}

// Counts the notifications it hears, by message.
class Client
{
  public:
    Client() : x_(static_cast<t_client *>(object_alloc(client_class())))
    {
        x_->heard = new std::vector<std::string>;
    }
    ~Client()
    {
        // Only in tests does a box go before the object it holds (declare a
        // Client after that object): the object must not reach it then.
        if (boxof_)
            if (t_obex_side *side = object_obex_side(boxof_))
                if (side->box == object())
                    side->box = nullptr;
        object_free(x_);
    }
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;
    t_object *object() { return &x_->ob; }
    // Stands in for the box that holds a dict object: the object's
    // notifications reach the box.
    void be_box_of(t_dictobj *d)
    {
        object_obex_enforce(&d->ob);
        if (t_obex_side *side = object_obex_side(d))
            side->box = object();
        boxof_ = &d->ob;
        // What reaches a box is what the box hears of itself.
        object_obex_autostimulate_set(object(), 1);
    }
    long count(const char *msg) const
    {
        long n = 0;
        for (const std::string &s : *x_->heard)
            n += s == msg;
        return n;
    }
    void clear() { x_->heard->clear(); }

  private:
    t_client *x_;
    t_object *boxof_ = nullptr;
};

// ---------------------------------------------------------------- messages and posts

// The atoms of message text; freed with the holder.
class Atoms
{
  public:
    explicit Atoms(const char *text)
    {
        if (text && *text)
            atom_setparse(&ac_, &av_, text);
    }
    ~Atoms()
    {
        if (av_)
            sysmem_freeptr(av_);
    }
    Atoms(const Atoms &) = delete;
    Atoms &operator=(const Atoms &) = delete;
    long count() const { return ac_; }
    t_atom *atoms() { return av_; }

  private:
    long ac_ = 0;
    t_atom *av_ = nullptr;
};

// Sends "selector args" (given as message text) to x.
inline t_kiv_err send(void *x, const char *sel, const char *args = "", t_atom *rv = nullptr)
{
    Atoms a(args);
    return object_method_typed(x, gensym(sel), a.count(), a.atoms(), rv);
}

// The console's rows since the last call.
inline std::vector<std::string> posts()
{
    std::vector<std::string> lines;
    for (Postrow *r : postqueue_console().drain()) {
        lines.push_back(r->text);
        postrow_free(r);
    }
    return lines;
}

inline bool posted(const std::vector<std::string> &lines, const std::string &text)
{
    for (const std::string &l : lines)
        if (l.find(text) != std::string::npos)
            return true;
    return false;
}

// ---------------------------------------------------------------- dict boxes

// A dict box made with its box arguments as text; freed with the holder.
class Dict
{
  public:
    explicit Dict(const char *args = "")
    {
        Atoms a(args);
        x_ = static_cast<t_dictobj *>(object_new_typed(gensym("box"), gensym("dict"), a.count(), a.atoms()));
    }
    ~Dict()
    {
        if (x_)
            object_free(x_);
    }
    Dict(const Dict &) = delete;
    Dict &operator=(const Dict &) = delete;
    t_dictobj *operator->() { return x_; }
    t_dictobj *get() { return x_; }
    t_kiv_err msg(const char *sel, const char *args = "") { return send(x_, sel, args); }
    // Through the right inlet.
    t_kiv_err right(const char *sel, const char *args = "") { return send(x_->proxy, sel, args); }

  private:
    t_dictobj *x_ = nullptr;
};

// The dictionary as JSON text, for whole-content comparisons.
inline std::string json_of(t_dictionary *d)
{
    t_jsonwriter *w = jsonwriter_new();
    jsonwriter_writedictionary(w, d);
    t_handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    std::string s = h && *h ? *h : "";
    object_free(w);
    return s;
}

// The dictionary's entries in the message syntax, as text ("a : 1 b : x").
inline std::string syntax_of(t_dictionary *d)
{
    long ac = 0;
    t_atom *av = nullptr;
    dictobj_dictionarytoatoms(d, &ac, &av);
    std::string s = atoms_text(ac, av);
    if (av)
        sysmem_freeptr(av);
    return s;
}

} // namespace dicttest

// Remote-object proxies and the remote path sync. A response counts only
// when its selector is the request's own "_response" name.
#include "app/kivremoteclient.h"

#include "app/kivremote.h"
#include "app/kivserver.h"
#include "app/kivtoken.h"
#include "kiv_atomarray.h"
#include "kiv_attributes.h"
#include "kiv_locate.h"
#include "kiv_path.h"

#include <cstring>
#include <string>

namespace
{

template <class Fn> method M(Fn f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

struct t_remoteobject {
    t_object ob;
    t_symbol *url;
    t_atom_long id;
};
t_kivclass *s_proxy = nullptr;

// One request and its response on a fresh connection.
struct t_exchange {
    t_symbol *selector = nullptr;
    long argc = 0;
    t_atom *argv = nullptr;
    t_atom_long clen = 0;
    char *content = nullptr;
    t_kiv_err err = -1;
    ~t_exchange()
    {
        sysmem_freeptr(argv);
        sysmem_freeptr(content);
    }
};

void exchange(t_exchange &out, t_symbol *url, const char *request, long argc, t_atom *argv, t_atom_long flags,
              t_atom_long clen, const char *content)
{
    kivremote_init();
    // A "kivpipe://" address is a named pipe's; every other one a socket's.
    const bool pipe = url && std::strncmp(url->name, "kivpipe://", 10) == 0;
    auto *c = static_cast<t_object *>(
        object_new(gensym("nobox"), gensym(pipe ? "namedpipeconnection" : "tcpconnection")));
    if (!c)
        return;
    kivremote_cpost(0, "remoteobject_createconnection: calling connect\n");
    if (!url || reinterpret_cast<intptr_t>(object_method(c, gensym("connect"), url)) != 0) {
        object_free(c);
        return;
    }
    // The token first: without it the server answers nothing.
    const std::string hello = kivtoken_hello(url->name);
    out.err = !hello.empty() && reinterpret_cast<intptr_t>(object_method(
                                    c, gensym("write"), const_cast<char *>(hello.data()),
                                    reinterpret_cast<void *>(static_cast<intptr_t>(hello.size())))) ==
                                    static_cast<intptr_t>(hello.size())
                  ? 0
                  : -1;
    if (out.err == 0)
        out.err = kivremote_sendmessage(c, gensym(request), argc, argv, flags, content ? clen : 0, content);
    if (out.err == 0)
        out.err =
            kivremote_readmessage(c, &out.selector, &out.argc, &out.argv, nullptr, &out.clen, &out.content);
    object_free(c);
    if (out.err == 0 && out.selector != gensym((std::string(request) + "_response").c_str()))
        out.err = -1;
}

void *remoteobject_new(t_symbol *url)
{
    auto *x = static_cast<t_remoteobject *>(object_alloc(s_proxy));
    if (x)
        x->url = url;
    return x;
}

void remoteobject_free(t_remoteobject *x)
{
    if (!x->id)
        return;
    t_atom a;
    atom_setlong(&a, x->id);
    t_exchange e;
    exchange(e, x->url, "object_free", 1, &a, 0, 0, nullptr);
}

void remoteobject_detach(t_remoteobject *x)
{
    x->id = 0;
}

t_object *make_proxy(const char *url, const char *request, long argc, t_atom *argv, t_atom_long flags,
                     t_atom_long clen, const char *content)
{
    remotekivpathsync_initclass();
    if (!url)
        return nullptr;
    auto *x = static_cast<t_remoteobject *>(remoteobject_new(gensym(url)));
    if (!x)
        return nullptr;
    t_exchange e;
    exchange(e, x->url, request, argc, argv, flags, clen, content);
    if (e.err != 0 || e.argc < 2 || atom_getlong(e.argv) != 0 || atom_getlong(e.argv + 1) == 0) {
        object_free(x);
        return nullptr;
    }
    x->id = atom_getlong(e.argv + 1);
    return &x->ob;
}

t_remoteobject *as_proxy(t_object *o)
{
    return o && object_classname(o) == gensym("remoteobject") ? reinterpret_cast<t_remoteobject *>(o)
                                                              : nullptr;
}

t_kiv_err call(t_object *proxy, const char *request, t_symbol *name, long argc, t_atom *argv,
               t_atom_long flags, t_atom_long clen, const char *content, t_exchange &e)
{
    t_remoteobject *x = as_proxy(proxy);
    if (!x || !x->id || !name)
        return -1;
    const long n = argc > 0 && argv ? argc : 0;
    t_atom *atoms = static_cast<t_atom *>(sysmem_newptr(static_cast<long>(sizeof(t_atom)) * (n + 2)));
    if (!atoms)
        return -4;
    atom_setlong(atoms, x->id);
    atom_setsym(atoms + 1, name);
    if (n)
        std::memcpy(atoms + 2, argv, sizeof(t_atom) * static_cast<size_t>(n));
    exchange(e, x->url, request, n + 2, atoms, flags, clen, content);
    sysmem_freeptr(atoms);
    if (e.err != 0)
        return e.err;
    return e.argc >= 1 ? static_cast<t_kiv_err>(atom_getlong(e.argv)) : -1;
}

// ---------------------------------------------------------------- remotekivpathsync

struct t_pathsync {
    t_object ob;
    t_symbol *localobjid;
    t_symbol *remoteobjid;
    t_object *proxy;
    char guard;
};
t_kivclass *s_sync = nullptr;
t_pathsync *s_currentsync = nullptr;
t_symbol *instance_symbol()
{
    return gensym("##remotekivpathsync_instance##");
}

void *sync_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = static_cast<t_pathsync *>(object_alloc(s_sync));
    if (!x)
        return nullptr;
    x->localobjid = symbol_unique();
    x->localobjid->thing = &x->ob;
    if (argc > 0 && atom_gettype(argv) == A_SYM)
        x->remoteobjid = atom_getsym(argv);
    s_currentsync = x;
    instance_symbol()->thing = &x->ob;
    return x;
}

void sync_free(t_pathsync *x)
{
    if (x->proxy)
        object_free(x->proxy);
    if (x->localobjid && x->localobjid->thing == &x->ob)
        x->localobjid->thing = nullptr;
    if (s_currentsync == x) {
        s_currentsync = nullptr;
        instance_symbol()->thing = nullptr;
    }
}

t_kiv_err sync_addpath(t_pathsync *x, t_symbol *, long argc, t_atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != A_SYM)
        return -1;
    x->guard = 1;
    path_addnamed(PATH_PREF_SEARCH, atom_getsym(argv)->name, argc > 1 && atom_getlong(argv + 1) ? 1 : 0);
    x->guard = 0;
    return 0;
}

t_kiv_err sync_removepath(t_pathsync *x, t_symbol *, long argc, t_atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != A_SYM)
        return -1;
    x->guard = 1;
    path_removenamed(atom_getsym(argv)->name);
    x->guard = 0;
    return 0;
}

t_kiv_err sync_addpaths(t_pathsync *x, t_symbol *s, long argc, t_atom *argv)
{
    for (long i = 0; i + 1 < argc; i += 2)
        sync_addpath(x, s, 2, argv + i);
    return 0;
}

t_kiv_err sync_getallpaths(t_pathsync *, t_symbol *, long, t_atom *, t_atom *rv)
{
    t_atomarray *out = nullptr;
    for (t_pathlink *l = *path_searchlist(); l; l = l->next) {
        char name[MAX_PATH_CHARS];
        if (l->root != l->path || path_topathname(l->path, "", name) != 0)
            continue;
        t_atom pair[2];
        atom_setsym(pair, gensym(name));
        atom_setlong(pair + 1, l->recursive);
        if (!out)
            out = atomarray_new(0, nullptr);
        atomarray_appendatoms(out, 2, pair);
    }
    if (out && rv)
        atom_setobj(rv, out);
    return 0;
}

void send_change(t_pathsync *x, const char *selector, int16_t id, long recursive)
{
    if (x->guard)
        return;
    if (!x->proxy && x->remoteobjid) {
        t_symbol *url = kivserver_getremoteurl();
        if (url)
            x->proxy = remote_object_get(url->name, x->remoteobjid, 0, nullptr);
    }
    if (!x->proxy)
        return;
    char name[MAX_PATH_CHARS];
    if (path_topathname(id, "", name) != 0)
        return;
    t_atom a[2];
    atom_setsym(a, gensym(name));
    atom_setlong(a + 1, recursive);
    remote_object_method_typed(x->proxy, gensym(selector), 2, a, nullptr, 0, nullptr);
}

t_kiv_err sync_notifypathadded(t_pathsync *x, t_symbol *, long argc, t_atom *argv)
{
    if (argc >= 1)
        send_change(x, "addpath", static_cast<int16_t>(atom_getlong(argv)),
                    argc > 1 ? atom_getlong(argv + 1) : 0);
    return 0;
}

t_kiv_err sync_notifypathwillberemoved(t_pathsync *x, t_symbol *, long argc, t_atom *argv)
{
    if (argc >= 1)
        send_change(x, "removepath", static_cast<int16_t>(atom_getlong(argv)), 0);
    return 0;
}

} // namespace

t_atom_long remoteobject_getid(t_object *proxy)
{
    t_remoteobject *x = as_proxy(proxy);
    return x ? x->id : 0;
}

t_object *remote_object_new_typed_flags(const char *url, t_symbol *name_space, t_symbol *classname, long argc,
                                        t_atom *argv, t_atom_long flags, t_atom_long content_length,
                                        const char *content)
{
    if (!name_space || !classname)
        return nullptr;
    const long n = argc > 0 && argv ? argc : 0;
    t_atom *atoms = static_cast<t_atom *>(sysmem_newptr(static_cast<long>(sizeof(t_atom)) * (n + 2)));
    if (!atoms)
        return nullptr;
    atom_setsym(atoms, name_space);
    atom_setsym(atoms + 1, classname);
    if (n)
        std::memcpy(atoms + 2, argv, sizeof(t_atom) * static_cast<size_t>(n));
    t_object *x = make_proxy(url, "object_new_typed", n + 2, atoms, flags, content_length, content);
    sysmem_freeptr(atoms);
    return x;
}

t_object *remote_object_new_typed(const char *url, t_symbol *name_space, t_symbol *classname, long argc,
                                  t_atom *argv, t_atom_long content_length, const char *content)
{
    return remote_object_new_typed_flags(url, name_space, classname, argc, argv, 0, content_length, content);
}

t_object *remote_object_get_flags(const char *url, t_symbol *name, t_atom_long flags,
                                  t_atom_long content_length, const char *content)
{
    if (!name)
        return nullptr;
    t_atom a;
    atom_setsym(&a, name);
    return make_proxy(url, "object_get", 1, &a, flags, content_length, content);
}

t_object *remote_object_get(const char *url, t_symbol *name, t_atom_long content_length, const char *content)
{
    return remote_object_get_flags(url, name, 0, content_length, content);
}

t_kiv_err remote_object_method_typed_flags(t_object *proxy, t_symbol *method, long argc, t_atom *argv,
                                           t_atom *rv, t_atom_long flags, t_atom_long content_length,
                                           const char *content)
{
    if (rv) {
        rv->type = A_NOTHING;
        rv->value.w_long = 0;
    }
    t_exchange e;
    t_kiv_err code =
        call(proxy, "object_method_typed", method, argc, argv, flags, content_length, content, e);
    if (e.err != 0 || !rv || e.argc < 2)
        return code;
    if (e.content && e.clen > 0) {
        // The second atom names the class of an object that crossed as bytes.
        t_symbol *cls = atom_getsym(e.argv + 1);
        if (cls && cls->name[0]) {
            auto *o = static_cast<t_object *>(object_new(gensym("nobox"), cls));
            if (o) {
                const t_kiv_err r = static_cast<t_kiv_err>(reinterpret_cast<intptr_t>(object_method(
                    o, gensym("deserializeblob"), reinterpret_cast<void *>(e.clen), e.content)));
                if (r != 0) {
                    object_free(o);
                    return r;
                }
                atom_setobj(rv, o);
            }
        }
    } else {
        *rv = e.argv[1];
    }
    return code;
}

t_kiv_err remote_object_method_typed(t_object *proxy, t_symbol *method, long argc, t_atom *argv, t_atom *rv,
                                     t_atom_long content_length, const char *content)
{
    return remote_object_method_typed_flags(proxy, method, argc, argv, rv, 0, content_length, content);
}

t_kiv_err remote_object_attr_setvalueof_flags(t_object *proxy, t_symbol *attr, long argc, t_atom *argv,
                                              t_atom_long flags, t_atom_long content_length,
                                              const char *content)
{
    t_exchange e;
    return call(proxy, "object_attr_setvalueof", attr, argc, argv, flags, content_length, content, e);
}

t_kiv_err remote_object_attr_setvalueof(t_object *proxy, t_symbol *attr, long argc, t_atom *argv,
                                        t_atom_long content_length, const char *content)
{
    return remote_object_attr_setvalueof_flags(proxy, attr, argc, argv, 0, content_length, content);
}

t_kiv_err remote_object_attr_getvalueof_flags(t_object *proxy, t_symbol *attr, long *argc, t_atom **argv,
                                              t_atom_long flags, t_atom_long content_length,
                                              const char *content)
{
    if (argc)
        *argc = 0;
    if (argv)
        *argv = nullptr;
    t_exchange e;
    const t_kiv_err code =
        call(proxy, "object_attr_getvalueof", attr, 0, nullptr, flags, content_length, content, e);
    if (e.err != 0 || e.argc < 2 || !argc || !argv)
        return code;
    const long n = e.argc - 1;
    t_atom *out = static_cast<t_atom *>(sysmem_newptr(static_cast<long>(sizeof(t_atom)) * n));
    if (!out)
        return -4;
    std::memcpy(out, e.argv + 1, sizeof(t_atom) * static_cast<size_t>(n));
    *argc = n;
    *argv = out;
    return code;
}

t_kiv_err remote_object_attr_getvalueof(t_object *proxy, t_symbol *attr, long *argc, t_atom **argv,
                                        t_atom_long content_length, const char *content)
{
    return remote_object_attr_getvalueof_flags(proxy, attr, argc, argv, 0, content_length, content);
}

void remotekivpathsync_initclass(void)
{
    if (s_proxy)
        return;
    kivremote_init();
    t_kivclass *p = class_new("remoteobject", M(remoteobject_new), M(remoteobject_free),
                              sizeof(t_remoteobject), nullptr, A_CANT, 0);
    class_addmethod(p, M(remoteobject_detach), "detach", 0);
    class_register(gensym("nobox"), p);
    s_proxy = p;
    t_kivclass *c =
        class_new("remotekivpathsync", M(sync_new), M(sync_free), sizeof(t_pathsync), nullptr, A_GIMME, 0);
    class_addmethod(c, M(sync_addpath), "addpath", A_GIMME, 0);
    class_addmethod(c, M(sync_removepath), "removepath", A_GIMME, 0);
    class_addmethod(c, M(sync_addpaths), "addpaths", A_GIMME, 0);
    class_addmethod(c, M(sync_getallpaths), "getallpaths", A_GIMMEBACK, 0);
    class_addmethod(c, M(sync_notifypathadded), "notifypathadded", A_GIMME, 0);
    class_addmethod(c, M(sync_notifypathwillberemoved), "notifypathwillberemoved", A_GIMME, 0);
    class_addattr(c, attr_offset_new("localobjid", gensym("symbol"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(t_pathsync, localobjid))));
    class_addattr(c, attr_offset_new("remoteobjid", gensym("symbol"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(t_pathsync, remoteobjid))));
    class_register(gensym("nobox"), c);
    // Made by a peer, which then reaches it by its localobjid.
    kivserver_openclass(c);
    s_sync = c;
}

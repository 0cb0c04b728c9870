// The side drawer's search: a web page ("vlusearch.client.html") in a web
// box of a small patcher, talking to a local search server that a script
// runtime's `node.script` object runs ("vlusearch.server.js"), or, without
// that runtime, the program's own server (searchserver.cpp). The program
// makes the server once, starts it, hands the port it reports to every
// page, and carries out the page's requests.
//
// The page learns the port from its address: the panel reads the page with
// "#port=N" added whenever the port it was read with differs. The page
// speaks through "kivmessage:" links, which reach the handler as
// `kivmessage` followed by the request.
#include "patcher/frame/sidebarsearch.h"
#include "patcher/frame/searchserver.h"

#include "kernel/seams/app_services.h"
#include "kiv_fileformat.h"
#include "kiv_jbox.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"
#include "kiv_locate.h"
#include "kiv_obex.h"
#include "kiv_outlets.h"
#include "model/document/patcher_load.h"
#include "patcher/frame/frame_seams.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// Converts a function of any signature to `method` by way of void(*)(), the neutral
// function-pointer type. The compiler no longer checks the signature after this, so the argument
// types given to class_addmethod must agree with the function by hand.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The text goes in as an argument of "%s", so a percent sign in it is not taken for a format. The
// dictionary is freed here once the box is built from it. The result is null when the dictionary
// or the box cannot be made, and callers pass it on to held() and connect(), which accept null.
t_object *make_box(t_object *patcher, const char *text)
{
    t_dictionary *d = dictionary_sprintf("%s", text);
    if (!d)
        return nullptr;
    t_object *box = newobject_fromdictionary(patcher, d);
    object_free(d);
    return box;
}

// Wires two boxes by sending the patcher a typed "connect" of four atoms: source, outlet,
// destination, inlet. A missing patcher or box makes it do nothing, so callers need not test what
// make_box returned.
void connect(t_object *patcher, t_object *from, long outlet, t_object *to, long inlet)
{
    if (!patcher || !from || !to)
        return;
    t_atom av[4];
    atom_setobj(av, from);
    atom_setlong(av + 1, outlet);
    atom_setobj(av + 2, to);
    atom_setlong(av + 3, inlet);
    object_method_typed(patcher, sym("connect"), 4, av, nullptr);
}

t_object *hidden_patcher(const char *attrs)
{
    t_dictionary *d = dictionary_sprintf("%s", attrs);
    if (!d)
        return nullptr;
    t_object *p = jpatcher_newfromdictionary(d);
    return p;
}

// The data of an "attr_modified" notification is the attribute object, and its name tells which
// attribute changed. Null data gives null, which equals no symbol from sym(), so the comparisons
// in panel_notify simply fail.
t_symbol *attr_name(void *data)
{
    return data ? static_cast<t_symbol *>(object_method(static_cast<t_object *>(data), sym("getname")))
                : nullptr;
}

// ---------------------------------------------------------------- the server

struct t_sidebarsearchserver {
    // Must stay the first member: the struct is handed around as a t_object pointer, and
    // sidebarsearchserver_start casts such a pointer back to the struct.
    t_object ob;
    t_object *patcher, *scriptbox, *handlerbox;
    // `port` is both the number asked of the script at its start and the number it reports back.
    // It is exposed as an attribute so that attached panels hear of a change.
    t_atom_long port, status;
};

// These are set by sidebarsearch_initclass and serve two ends: a non-null one marks its class as
// registered, and the new functions allocate from them. Registration must therefore come before
// any object is made.
t_kivclass *s_serverclass = nullptr, *s_serverhandlerclass = nullptr, *s_panelclass = nullptr,
           *s_handlerclass = nullptr;
// The one server that all panels share. sidebarsearchserver_getinstance fills it and server_free
// clears it.
t_sidebarsearchserver *s_server = nullptr;

struct t_searchserverhandler {
    t_object ob;
    t_object *owner;
    void *proxy;
    long inletnum;
};

// Takes the script's reports from the left inlet; what comes in at the second inlet is dropped. A
// report "port 8081" sets the owner's `port` through the attribute call, not by writing the field,
// because the resulting notification is what makes panel_notify call give_port. A `port` without a
// number, or one arriving before setowner, is ignored.
void serverhandler_anything(t_searchserverhandler *x, t_symbol *s, long argc, t_atom *argv)
{
    if (proxy_getinlet(&x->ob) != 0)
        return;
    if (s == sym("port") && argc > 0 && x->owner &&
        (atom_gettype(argv) == A_LONG || atom_gettype(argv) == A_FLOAT))
        object_attr_setlong(x->owner, sym("port"), atom_getlong(argv));
}

// An int is accepted at either inlet and dropped, as is `dumpin` below; `port` is the one message
// that has an effect.
void serverhandler_int(t_searchserverhandler *, t_atom_long) {}

void serverhandler_dumpin(t_searchserverhandler *, t_symbol *, long, t_atom *) {}

// The owner is borrowed, not attached to. That holds because this box lives in the server's own
// patcher, which server_free frees while the server object still exists.
void serverhandler_setowner(t_searchserverhandler *x, t_object *owner)
{
    x->owner = owner;
}

// The proxy adds the second inlet and records in `inletnum` which inlet a message came through;
// proxy_getinlet in serverhandler_anything depends on it. The proxy belongs to this object, and
// serverhandler_free releases it.
void *serverhandler_new(t_symbol *, long, t_atom *)
{
    auto *x = static_cast<t_searchserverhandler *>(object_alloc(s_serverhandlerclass));
    if (!x)
        return nullptr;
    x->owner = nullptr;
    x->inletnum = 0;
    x->proxy = proxy_new(x, 1, &x->inletnum);
    return x;
}

void serverhandler_free(t_searchserverhandler *x)
{
    if (x->proxy)
        object_free(x->proxy);
}

// A box and the object inside it are two different things here: connections are made between
// boxes, while messages such as "setowner" or "read" go to the object held.
t_object *held(t_object *box)
{
    return box ? jbox_get_object(box) : nullptr;
}

// The shared pointer is cleared first, so a later sidebarsearchserver_getinstance makes a new
// server instead of handing out this one. The script and handler boxes belong to the patcher and
// go with it, which is why they are not freed one by one.
void server_free(t_sidebarsearchserver *x)
{
    if (s_server == x)
        s_server = nullptr;
    if (x->patcher)
        object_free(x->patcher);
}

// Runs as a quit task. The test covers a server that has been freed earlier, and since server_free
// clears s_server, running this twice does no harm.
void server_quit(void *)
{
    if (s_server)
        object_free(&s_server->ob);
}

// Builds a small patcher with the script box wired to the handler box. Nothing is started here;
// that is left to sidebarsearchserver_start. If the patcher cannot be made, the server still
// exists with null boxes, and starting it then does nothing.
void *server_new(t_symbol *, long, t_atom *)
{
    auto *x = static_cast<t_sidebarsearchserver *>(object_alloc(s_serverclass));
    if (!x)
        return nullptr;
    x->port = 8080;
    x->status = 0;
    x->patcher = hidden_patcher("@noedit 1 @presentation 0 @toolbarid \"\"");
    x->scriptbox = x->handlerbox = nullptr;
    if (x->patcher) {
        // The script runtime's object when the program has one; else the
        // program's own server, which answers as the script does.
        x->scriptbox =
            make_box(x->patcher, class_findbyname(sym("box"), sym("node.script"))
                                     ? "@kivclass newobj @text \"node.script vlusearch.server.js\""
                                     : "@kivclass newobj @text \"searchserverscript vlusearch.server.js\"");
        x->handlerbox = make_box(x->patcher, "@kivclass newobj @text searchserverhandler");
        // The owner is set before any start message can go out, since a port reported to a handler
        // without an owner would be lost.
        if (t_object *h = held(x->handlerbox))
            object_method(h, sym("setowner"), &x->ob);
        // The two outlets go to separate inlets so that the handler can tell port reports, on the
        // left, from other output.
        connect(x->patcher, x->scriptbox, 0, x->handlerbox, 0);
        connect(x->patcher, x->scriptbox, 1, x->handlerbox, 1);
    }
    return x;
}

// ---------------------------------------------------------------- the page's handler

struct t_searchhandler {
    t_object ob;
};

// The panel attaches to this handler and receives the name in panel_notify as the message. Without
// an attached client the notification has no effect.
void handler_notify_clients(t_searchhandler *x, const char *what)
{
    object_notify(&x->ob, sym(what), nullptr);
}

// A missing argument or one that is not a symbol becomes the empty symbol, so handler_request can
// read a->name and b->name without testing for null.
t_symbol *arg_sym(long argc, t_atom *argv, long i)
{
    return i < argc && atom_gettype(argv + i) == A_SYM ? atom_getsym(argv + i) : sym("");
}

// The name is copied to a writable buffer, which goes first to locatefile_extended and then to
// app_recent_openfile; a name longer than 511 bytes is cut. A file is opened only when the search
// reports success with 0.
void open_file(const char *given)
{
    std::fprintf(stderr, "searchhandler_openfile: [%s]\n", given);
    char name[512];
    std::snprintf(name, sizeof name, "%s", given);
    t_fourcc types[64];
    short count = 0;
    typelist_make(types, 1 | 4 | 8 | 64, &count);
    int16_t path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(name, &path, &type, types, count) == 0)
        app_recent_openfile(name, path, type);
}

// Carries out one request of the page, named by `what`, with up to two symbol arguments. A request
// that matches none of the names is ignored.
void handler_request(t_searchhandler *x, t_symbol *what, long argc, t_atom *argv)
{
    t_symbol *a = arg_sym(argc, argv, 0), *b = arg_sym(argc, argv, 1);
    // The application object is found through the symbol it is bound to and may be absent, hence
    // the tests before "showdoc" and "launchbrowser".
    t_object *kiv = sym("kiv")->thing;
    t_atom one;
    if (what == sym("closesidebar")) {
        handler_notify_clients(x, "closesidebar");
    } else if (what == sym("onloadend")) {
        handler_notify_clients(x, "onloadend");
    } else if (what == sym("opendoc")) {
        atom_setsym(&one, a);
        if (kiv)
            object_method_typed(kiv, sym("showdoc"), 1, &one, nullptr);
    } else if (what == sym("openref")) {
        classname_openrefpage(a->name);
    } else if (what == sym("openhelp")) {
        classname_openhelp(a->name);
    } else if (what == sym("openvekref")) {
        // The page sends a kind, not a namespace: "openvekref vekobject_dsp foo" opens the
        // reference page of foo in the namespace dsp.vek.
        classname_openrefpage_ext(sidebarsearch::vekNamespace(a), b->name);
    } else if (what == sym("openfile")) {
        open_file(a->name);
    } else if (what == sym("openurl")) {
        atom_setsym(&one, a);
        if (kiv)
            object_method_typed(kiv, sym("launchbrowser"), 1, &one, nullptr);
    } else if (what == sym("showpackage")) {
        app_showpackagebrowser(a);
    }
}

// A list whose first element names the request, the request as the message,
// or the page's own `kivmessage` wrapping either.
void handler_anything(t_searchhandler *x, t_symbol *s, long argc, t_atom *argv)
{
    // "openhelp foo", "list openhelp foo" and "kivmessage openhelp foo" all arrive in
    // handler_request as openhelp with the argument foo. A wrapper whose first element is not a
    // symbol is passed on under its own name, which matches no request.
    if ((s == sym("list") || s == sym("kivmessage")) && argc > 0 && atom_gettype(argv) == A_SYM)
        handler_request(x, atom_getsym(argv), argc - 1, argv + 1);
    else
        handler_request(x, s, argc, argv);
}

void handler_closesidebar(t_searchhandler *x)
{
    handler_notify_clients(x, "closesidebar");
}

void *handler_new(t_symbol *, long, t_atom *)
{
    return object_alloc(s_handlerclass);
}

// ---------------------------------------------------------------- the panel

struct t_sidebarsearch {
    t_object ob;
    // The patcher and the view belong to the panel and are freed in panel_free. `web`, `webbox`
    // and `handler` live inside the patcher and must be dropped when it goes. `server` and
    // `ownerview` are borrowed and are only attached to and detached from.
    t_object *patcher, *view, *web, *webbox, *handler, *server, *ownerview;
    t_atom_long pageport; // the port the page was read with, -1 none
    t_qelem *loadq;
};

// Builds the page's file URL from the "interfaces" folder in the support folder. If any step fails
// the result is empty, which give_port takes as "not now".
std::string page_address()
{
    int16_t support = path_getsupportpath(), interfaces = 0;
    char full[MAX_PATH_CHARS] = "", url[MAX_PATH_CHARS + 16] = "";
    if (!support || path_getpath(support, "interfaces", &interfaces) != 0 ||
        path_topathname(interfaces, "vlusearch.client.html", full) != 0 || path_tourl(full, url) != 0)
        return {};
    return url;
}

// The page is read again only for a port it was not read with.
void give_port(t_sidebarsearch *x)
{
    if (!x->web || !x->server)
        return;
    const t_atom_long port = object_attr_getlong(x->server, sym("port"));
    if (port == x->pageport)
        return;
    // An empty address returns before `pageport` is changed, so the next call tries again.
    // Starting from -1, port 8080 reads "...#port=8080"; a later report of 8081 reads
    // "...#port=8081", and a repeated 8081 stops at the comparison above.
    const std::string address = page_address();
    if (address.empty())
        return;
    x->pageport = port;
    const std::string withport = address + "#port=" + std::to_string(port);
    object_method(x->web, sym("read"), sym(withport.c_str()));
}

// Runs from the qelem after the page reports "onloadend". The web box is created hidden and shown
// here, so it stays out of sight until a page has loaded.
void panel_loaded(t_sidebarsearch *x)
{
    give_port(x);
    if (x->webbox)
        jbox_set_hidden(x->webbox, 0);
}

// Makes the web box fill the view. Just the size of the view's rectangle is used, as the box is
// placed in the patcher's own coordinates, starting at 0, 0.
void fit_web(t_sidebarsearch *x)
{
    t_rect r{};
    if (!x->webbox || !x->view || patcherview_get_rect(x->view, &r) != 0)
        return;
    const t_rect at{0, 0, r.width, r.height};
    jbox_set_patching_rect(x->webbox, &at);
}

t_kiv_err panel_notify(t_sidebarsearch *x, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    // Fields that have been cleared are null, so a null sender would match them in the comparisons
    // below.
    if (!sender)
        return 0;
    if (sender == x->patcher && msg == sym("free")) {
        // The patcher is being freed from outside. Everything inside it is dropped first, so that
        // panel_free finds no patcher, view or handler to detach or free; then the panel frees
        // itself. `x` must not be used after that call.
        object_detach_byptr(&x->ob, x->patcher);
        if (x->view)
            object_detach_byptr(&x->ob, x->view);
        x->patcher = x->view = x->web = x->webbox = x->handler = nullptr;
        object_free(&x->ob);
    } else if (sender == x->view && msg == sym("free")) {
        x->view = nullptr;
    } else if (sender == x->view && msg == sym("attr_modified") && attr_name(data) == sym("rect")) {
        fit_web(x);
    } else if (sender == x->server && msg == sym("attr_modified") && attr_name(data) == sym("port")) {
        give_port(x);
    } else if (sender == x->server && msg == sym("free")) {
        x->server = nullptr;
    } else if (sender == x->handler && msg == sym("onloadend")) {
        // The page's load report may come from the page's own thread.
        qelem_set(x->loadq);
    } else if (sender == x->handler && msg == sym("closesidebar")) {
        // The page asks to be closed, and the panel passes this to the view whose drawer holds it.
        // It does not free itself here; panel_close does that.
        if (x->ownerview)
            object_method_typed(x->ownerview, sym("closesidebar"), 0, nullptr, nullptr);
    } else if (sender == x->ownerview && msg == sym("free")) {
        object_detach_byptr(&x->ob, x->ownerview);
        x->ownerview = nullptr;
    }
    return 0;
}

// The page's text field keeps the editing commands; the panel has no
// commands of its own.
long panel_updatecommand(t_sidebarsearch *, t_symbol *command, long *decided)
{
    static const char *const k_passed[] = {"selectall", "cut", "copy", "paste", "clr", "undo", "redo"};
    for (const char *c : k_passed)
        if (command == sym(c))
            return 0;
    // For the editing commands listed above, `decided` keeps the value the caller gave it; for any
    // other command it is set to 1.
    if (decided)
        *decided = 1;
    return 0;
}

// The view fills `out` itself. `out` is set to null beforehand, so the caller gets null when the
// view is already gone. The view is made visible here, at the first request for its component, not
// when the panel is created.
void panel_getdrawercomponent(t_sidebarsearch *x, void **out)
{
    if (!out)
        return;
    *out = nullptr;
    if (!x->view)
        return;
    object_method(x->view, sym("patchercomponent"), out);
    if (!patcherview_get_visible(x->view))
        object_attr_setlong(x->view, sym("visible"), 1);
}

void panel_close(t_sidebarsearch *x)
{
    object_free(&x->ob);
}

// The optional argument is the owner view as an object atom. The order matters: fields are nulled
// first, then patcher, web box and handler are made, then the view, and the server is started
// last, once the panel is able to hear its notifications.
void *panel_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = static_cast<t_sidebarsearch *>(object_alloc(s_panelclass));
    if (!x)
        return nullptr;
    x->patcher = x->view = x->web = x->webbox = x->handler = x->server = nullptr;
    x->ownerview =
        argc > 0 && atom_gettype(argv) == A_OBJ ? static_cast<t_object *>(atom_getobj(argv)) : nullptr;
    x->pageport = -1;
    x->loadq = qelem_new(x, fm(panel_loaded));
    t_jrgba bg{0.9, 0.9, 0.9, 1}, off = bg;
    jcolor_getcolor(sym("toolbar_background_active"), &bg, &off);
    char attrs[256];
    std::snprintf(attrs, sizeof attrs,
                  "@noedit 1 @presentation 0 @toolbarid \"\" @locked_bgcolor %f %f %f %f", bg.red, bg.green,
                  bg.blue, bg.alpha);
    x->patcher = hidden_patcher(attrs);
    // A panel without its patcher is still returned; its view stays null, and
    // panel_getdrawercomponent hands out null.
    if (!x->patcher)
        return x;
    object_attr_setlong(x->patcher, sym("locked"), 1);
    object_attr_setlong(x->patcher, sym("enablehscroll"), 0);
    object_attr_setlong(x->patcher, sym("enablevscroll"), 0);
    object_attach_byptr(&x->ob, x->patcher);
    x->webbox = make_box(x->patcher, "@kivclass jweb @scrollbars 0 @rendermode 1 @hidden 1");
    x->web = held(x->webbox);
    t_object *handlerbox =
        make_box(x->patcher, "@kivclass newobj @text searchhandler @hidden 1 @patching_position 100 100");
    x->handler = held(handlerbox);
    connect(x->patcher, x->webbox, 0, handlerbox, 0);
    if (x->handler)
        object_attach_byptr_register(&x->ob, x->handler, sym("nobox"));
    t_atom va[2];
    atom_setobj(va, x->patcher);
    atom_setsym(va + 1, sym(""));
    x->view = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("patcherview"), 2, va));
    if (x->view) {
        // Whoever holds only the view, as the caller of sidebarsearch_create_and_make_view does,
        // can reach the panel through this attribute.
        object_attr_setobj(x->view, sym("owner"), &x->ob);
        object_attach_byptr(&x->ob, x->view);
    }
    if (x->ownerview)
        object_attach_byptr(&x->ob, x->ownerview);
    x->server = sidebarsearchserver_getinstance();
    // Attached before the start below, so that the port report reaches panel_notify.
    if (x->server)
        object_attach_byptr_register(&x->ob, x->server, sym("nobox"));
    sidebarsearchserver_start();
    fit_web(x);
    // Reads the page at once with the port known so far. If the script later reports another one,
    // the notification reads it again.
    give_port(x);
    return x;
}

// The qelem goes first, so that a pending panel_loaded cannot run on a panel that is being taken
// apart. The server, owner view and handler are detached while their pointers are still valid.
void panel_free(t_sidebarsearch *x)
{
    if (x->loadq)
        qelem_free(x->loadq);
    if (x->server)
        object_detach_byptr(&x->ob, x->server);
    if (x->ownerview)
        object_detach_byptr(&x->ob, x->ownerview);
    if (x->handler)
        object_detach_byptr(&x->ob, x->handler);
    // The fields are cleared before the objects are freed: a "free" notification from the patcher
    // would otherwise match in panel_notify and free this panel a second time. The view is freed
    // before the patcher it shows.
    t_object *patcher = x->patcher, *view = x->view;
    x->patcher = x->view = nullptr;
    if (view) {
        object_detach_byptr(&x->ob, view);
        object_free(view);
    }
    if (patcher) {
        object_detach_byptr(&x->ob, patcher);
        object_free(patcher);
    }
}

// Registers the classes first, as object_new_typed finds the panel by name. Without an owner view
// the argument count is 0, and panel_new then leaves `ownerview` null.
t_sidebarsearch *make_panel(t_object *ownerview)
{
    sidebarsearch_initclass();
    t_atom a;
    atom_setobj(&a, ownerview);
    return static_cast<t_sidebarsearch *>(
        object_new_typed(sym("nobox"), sym("sidebarsearch"), ownerview ? 1 : 0, &a));
}

} // namespace

namespace sidebarsearch
{

// Two kinds are translated, vekobject_dsp to dsp.vek and vekobject_vzt to vzt.vek. Any other kind
// is taken as a namespace already, and null becomes the empty symbol.
t_symbol *vekNamespace(t_symbol *kind)
{
    if (kind == gensym("vekobject_dsp"))
        return gensym("dsp.vek");
    if (kind == gensym("vekobject_vzt"))
        return gensym("vzt.vek");
    return kind ? kind : gensym("");
}

} // namespace sidebarsearch

void sidebarsearch_initclass(void)
{
    // The program's own server box must be known before server_new looks for a box to run.
    searchserver_initclass();
    if (!s_serverclass) {
        t_kivclass *c = class_new("sidebarsearchserver", fm(server_new), fm(server_free),
                                  long(sizeof(t_sidebarsearchserver)), nullptr, A_GIMME, 0);
        class_addattr(c, attr_offset_new("port", sym("long"), 0, nullptr, nullptr,
                                         long(offsetof(t_sidebarsearchserver, port))));
        class_addattr(c, attr_offset_new("status", sym("long"), 0, nullptr, nullptr,
                                         long(offsetof(t_sidebarsearchserver, status))));
        class_register(sym("nobox"), c);
        s_serverclass = c;
    }
    // The box namespace is shared, so a class already registered there under this name is left in
    // place and the static pointer stays null.
    if (!s_serverhandlerclass && !class_findbyname(sym("box"), sym("searchserverhandler"))) {
        t_kivclass *c = class_new("searchserverhandler", fm(serverhandler_new), fm(serverhandler_free),
                                  long(sizeof(t_searchserverhandler)), nullptr, A_GIMME, 0);
        class_addmethod(c, fm(serverhandler_anything), "anything", A_GIMME, 0);
        class_addmethod(c, fm(serverhandler_int), "int", A_LONG, 0);
        class_addmethod(c, fm(serverhandler_dumpin), "dumpin", A_GIMME, 0);
        // A_CANT marks a method that takes raw pointers and is called from C, not by a message in
        // a patcher.
        class_addmethod(c, fm(serverhandler_setowner), "setowner", A_CANT, 0);
        class_register(sym("box"), c);
        s_serverhandlerclass = c;
    }
    if (!s_handlerclass && !class_findbyname(sym("box"), sym("searchhandler"))) {
        t_kivclass *c = class_new("searchhandler", fm(handler_new), nullptr, long(sizeof(t_searchhandler)),
                                  nullptr, A_GIMME, 0);
        class_addmethod(c, fm(handler_anything), "anything", A_GIMME, 0);
        class_addmethod(c, fm(handler_anything), "list", A_GIMME, 0);
        class_addmethod(c, fm(handler_closesidebar), "closesidebar", 0);
        class_register(sym("box"), c);
        s_handlerclass = c;
    }
    if (!s_panelclass) {
        t_kivclass *c = class_new("sidebarsearch", fm(panel_new), fm(panel_free),
                                  long(sizeof(t_sidebarsearch)), nullptr, A_GIMME, 0);
        class_addmethod(c, fm(panel_notify), "notify", A_CANT, 0);
        class_addmethod(c, fm(panel_updatecommand), "updatecommand", A_CANT, 0);
        class_addmethod(c, fm(panel_getdrawercomponent), "getdrawercomponent", A_CANT, 0);
        class_addmethod(c, fm(panel_close), "close", A_CANT, 0);
        class_register(sym("nobox"), c);
        s_panelclass = c;
    }
}

// If making the server fails, s_server stays null and the next call tries again. The quit task is
// installed only when a server has really been made.
t_object *sidebarsearchserver_getinstance(void)
{
    sidebarsearch_initclass();
    if (!s_server) {
        s_server = static_cast<t_sidebarsearchserver *>(
            object_new_typed(sym("nobox"), sym("sidebarsearchserver"), 0, nullptr));
        if (s_server)
            app_quittask_install(server_quit, nullptr);
    }
    return s_server ? &s_server->ob : nullptr;
}

void sidebarsearchserver_start(void)
{
    auto *x = reinterpret_cast<t_sidebarsearchserver *>(sidebarsearchserver_getinstance());
    t_object *script = x ? held(x->scriptbox) : nullptr;
    // The box may hold something other than a script object, so its class is checked before script
    // messages are sent.
    if (!script || (object_classname(script) != sym("node.script") &&
                    object_classname(script) != sym("searchserverscript")))
        return;
    // Every new panel calls this function, so a script that already runs must be left alone.
    if (object_attr_getlong(script, sym("running")))
        return;
    // The file database's folder: this program keeps none, so the empty
    // name goes to the script.
    t_symbol *dbpath = sym("");
    t_atom args[4];
    atom_setsym(args, dbpath);
    // `port` holds the last number reported, so a script started again asks for that one and not
    // for 8080.
    atom_setlong(args + 1, x->port);
    atom_setsym(args + 2, sym("--from-kiv"));
    atom_setsym(args + 3, sym(""));
    object_attr_setlong(script, sym("autostart"), 1);
    object_attr_setvalueof(script, sym("args"), 4, args);
    t_atom av[5];
    // The message is "script start" followed by the same four atoms that were stored in `args`.
    atom_setsym(av, sym("start"));
    for (int i = 0; i < 4; i++)
        av[i + 1] = args[i];
    object_method_typed(script, sym("script"), 5, av, nullptr);
}

t_object *sidebarsearch_create_and_make_view(t_object *ownerview)
{
    t_sidebarsearch *x = make_panel(ownerview);
    return x ? x->view : nullptr;
}

t_object *sidebarsearch_drawerview(t_object *patcherview)
{
    t_sidebarsearch *x = make_panel(patcherview);
    return x ? &x->ob : nullptr;
}

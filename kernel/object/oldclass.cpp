#include "kiv_oldclass.h"

#include "kernel/object/object_internal.h"
#include "kernel/object/oldclass_internal.h"
#include "kernel/object/seams.h"
#include "kiv_class.h"
#include "kiv_dispatch.h"
#include "kiv_memory.h"
#include "kiv_obex.h"
#include "kiv_object.h"
#include "kiv_post.h"
#include "kiv_symbols.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

t_object g_kiv_qnewobj = {nullptr, 0, nullptr, nullptr};

namespace
{

constexpr long k_grow = 10;

struct t_alias {
    t_symbol *name;
    t_alias *next;
};

// One class being installed. Contexts stack: the loader's context around an
// external stays open while the external's main function may open another
// through obj_new.
struct t_installcontext {
    t_messlist *entries;
    long count;
    long capacity;
    t_kivclass templ;
    t_messlist *newmess; // the loader's entry, or null
    short path;
    t_messlist **storage;
    t_alias *aliases; // newest first
    method ctorfun;
    char ctortypes[8];
    bool failed;
    t_installcontext *below;
};

t_installcontext *s_top = nullptr;
std::atomic<void (*)(t_kivclass *, t_symbol *)> s_nametab{nullptr};

t_messlist *s_qnew_list = nullptr;
bool s_qnew_made = false;

// Forwards a message to the object's box, as every box class answers it.
t_kiv_err oldclass_sendbox(t_object *x, t_symbol *, long argc, t_atom *argv)
{
    t_object *box = nullptr;
    object_obex_lookup(x, gensym("#B"), &box);
    if (!box || argc < 1 || !argv || argv[0].type != A_SYM || !argv[0].value.w_sym ||
        argv[0].value.w_sym == ps_)
        return KIV_ERR_GENERIC;
    return object_method_typed(box, argv[0].value.w_sym, argc - 1, argv + 1, nullptr);
}

const char *text_of(t_symbol *s)
{
    return (s && s->name) ? s->name : "";
}

t_installcontext *push_context(t_messlist *newmess, t_symbol *name, short path, t_symbol *filename)
{
    auto *c = static_cast<t_installcontext *>(sysmem_newptrclear(sizeof(t_installcontext)));
    if (!c) {
        cpost("out of memory while creating a class\n");
        return nullptr;
    }
    c->entries = static_cast<t_messlist *>(sysmem_newptrclear(k_grow * sizeof(t_messlist)));
    c->capacity = c->entries ? k_grow : 0;
    c->newmess = newmess;
    c->path = path;
    c->templ.name = name ? name : ps_;
    c->templ.filename = filename ? filename : c->templ.name;
    c->below = s_top;
    s_top = c;
    return c;
}

void pop_context()
{
    t_installcontext *c = s_top;
    if (!c)
        return;
    s_top = c->below;
    for (t_alias *a = c->aliases; a;) {
        t_alias *next = a->next;
        sysmem_freeptr(a);
        a = next;
    }
    if (c->entries)
        sysmem_freeptr(c->entries);
    sysmem_freeptr(c);
}

void add_alias(t_symbol *name)
{
    if (!s_top || !name)
        return;
    auto *a = static_cast<t_alias *>(sysmem_newptr(sizeof(t_alias)));
    if (!a) {
        cpost("out of memory while creating a class\n");
        return;
    }
    a->name = name;
    a->next = s_top->aliases;
    s_top->aliases = a;
}

t_messlist *next_entry()
{
    t_installcontext *c = s_top;
    if (!c)
        return nullptr;
    if (c->count >= c->capacity) {
        auto *grown = static_cast<t_messlist *>(sysmem_resizeptrclear(
            c->entries, (c->capacity + k_grow) * static_cast<long>(sizeof(t_messlist))));
        if (!grown) {
            cpost("out of memory while creating a class\n");
            return nullptr;
        }
        c->entries = grown;
        c->capacity += k_grow;
    }
    t_messlist *m = &c->entries[c->count++];
    std::memset(m, 0, sizeof *m);
    return m;
}

// Reads up to `max` type codes: the first, then the variadic ones up to the
// first 0. The eighth byte of an entry always stays 0.
void read_types(char *out, int max, short first, va_list ap)
{
    int n = 0;
    for (short t = first; t && n < max; t = static_cast<short>(va_arg(ap, int)))
        out[n++] = static_cast<char>(t);
    for (; n < 8; ++n)
        out[n] = 0;
}

void add_method(method fn, t_symbol *sel, const char *types)
{
    t_messlist *m = next_entry();
    if (!m)
        return;
    m->sym = sel;
    m->fun = fn;
    std::memcpy(m->type, types, 8);
}

void strip_suffix(char *out, size_t size, const char *name)
{
    std::snprintf(out, size, "%s", name ? name : "");
    objseam_loader_stripsuffix(out);
}

// The creator of `name` among the object-creation receiver's methods, from
// its fourth method on (the first ones are the receiver's own messages).
t_messlist *find_creator(t_symbol *name, t_messlist *last)
{
    t_object *receiver = objseam_app_creation_receiver();
    if (!receiver || !receiver->messlist)
        return last;
    t_messlist *m = receiver->messlist;
    for (int i = 0; i < 3; ++i, ++m)
        if (!m->sym)
            return last;
    for (; m->sym; ++m)
        if (m->sym == name)
            last = m;
    return last;
}

t_kivclass *new_class_record()
{
    auto *c = static_cast<t_kivclass *>(sysmem_newptrclear(sizeof(t_kivclass)));
    if (!c) {
        g_kiv_memislow = 1;
        c = static_cast<t_kivclass *>(sysmem_newptrclear(sizeof(t_kivclass)));
    }
    if (!c)
        cpost("out of memory while creating a class\n");
    return c;
}

void register_aliases(t_installcontext *ctx, t_kivclass *c)
{
    if (auto fn = s_nametab.load(std::memory_order_acquire))
        fn(c, c->filename);
    // Oldest first, so that the aliases are registered in the order given.
    t_alias *list[64];
    int n = 0;
    for (t_alias *a = ctx->aliases; a && n < 64; a = a->next)
        list[n++] = a;
    for (int i = n - 1; i >= 0; --i)
        class_alias(c, list[i]->name);
}

void install_older(t_installcontext *ctx, t_messlist **storage)
{
    t_kivclass *c = new_class_record();
    if (!c)
        return;
    std::memcpy(c, &ctx->templ, sizeof *c);
    if ((c->flags & CLASS_FLAG_BOX) || ctx->path) {
        const char types[8] = {A_GIMME, 0, 0, 0, 0, 0, 0, 0};
        add_method(kiv_fn<method>(oldclass_sendbox), gensym("sendbox"), types);
    }
    const long n = ctx->count;
    auto *list =
        static_cast<t_messlist *>(sysmem_newptrclear((n + 2) * static_cast<long>(sizeof(t_messlist))));
    if (!list) {
        cpost("out of memory while creating a class\n");
        sysmem_freeptr(c);
        return;
    }
    list[0].sym = reinterpret_cast<t_symbol *>(c);
    if (n)
        std::memcpy(list + 1, ctx->entries, static_cast<size_t>(n) * sizeof(t_messlist));
    c->count = n + 2;
    c->messlist = list;
    if (!c->newmess)
        c->newmess = &list[0];
    *storage = list;
    class_setpath(c, ctx->path);

    if (ctx->path) {
        c->flags |= CLASS_FLAG_BOX;
        check_alias(text_of(c->filename), text_of(c->name));
    } else if (t_messlist *creator = find_creator(c->name, nullptr)) {
        c->flags |= CLASS_FLAG_BOX;
        c->newmess = creator;
    }
    class_doregister(gensym((c->flags & CLASS_FLAG_BOX) ? "box" : "nobox"), c);
    register_aliases(ctx, c);
}

void install_newer(t_installcontext *ctx)
{
    char name[512];
    strip_suffix(name, sizeof name, text_of(ctx->templ.filename));
    t_kivclass *c = class_getifloaded(gensym("box"), gensym(name));
    if (!c)
        return;
    register_aliases(ctx, c);
}

long install_register_box(t_kivclass *c)
{
    return box_class_register(c);
}

short install_path()
{
    return install_loadingpath();
}

const t_objseam_install s_install_seam = {install_register_box, install_path};

t_object *creation_receiver()
{
    return g_kiv_qnewobj.messlist ? &g_kiv_qnewobj : nullptr;
}

const t_objseam_app s_app_seam = {creation_receiver};

void *new_object(t_messlist **storage, method definefn, bool box)
{
    if (!storage)
        return nullptr;
    if (!*storage) {
        if (!push_context(nullptr, ps_, 0, ps_))
            return nullptr;
        if (definefn)
            kiv_fn<void (*)(void)>(definefn)();
        if (box && s_top)
            s_top->templ.flags |= CLASS_FLAG_BOX;
        c_install(storage);
        if (!*storage)
            return nullptr;
    }
    return c_newobject(*storage);
}

struct InstallSeamInstaller {
    InstallSeamInstaller() { objseam_set_install(&s_install_seam); }
} s_install_installer;

} // namespace

void oldclass_set_nametab_aliases(void (*fn)(t_kivclass *c, t_symbol *filename))
{
    s_nametab.store(fn, std::memory_order_release);
}

extern "C" {

void c_setup(t_messlist *newmess, t_symbol *name, short path, t_symbol *filename)
{
    push_context(newmess, name, path, filename);
}

void c_new(t_symbol *name, method freefn, long size, short tiny, short noinlet)
{
    t_installcontext *c = s_top;
    if (!c)
        return;
    std::memset(&c->templ, 0, sizeof c->templ);
    c->templ.name = name ? name : ps_;
    c->templ.filename = c->templ.name;
    c->templ.free = freefn;
    c->templ.size = size;
    c->templ.tiny = static_cast<char>(tiny);
    c->templ.noinlet = static_cast<char>(noinlet);
    objseam_docs_request_classinfo(c->templ.name);
}

void setup(t_messlist **storage, method newfn, method freefn, long size, method menu, short type, ...)
{
    t_installcontext *c = s_top;
    if (!c)
        return;
    if (menu) {
        error("%s: old user interface objects not supported", text_of(c->templ.name));
        c->failed = true;
        return;
    }
    if (!c->newmess) {
        bug("extern class install: no newmess defined");
        return;
    }
    va_list ap;
    va_start(ap, type);
    read_types(c->newmess->type, 6, type, ap);
    va_end(ap);
    c->newmess->fun = newfn;
    c->ctorfun = newfn;
    std::memcpy(c->ctortypes, c->newmess->type, 8);
    t_symbol *filename = c->templ.filename;
    c_new(c->templ.name, freefn, size, 0, 0);
    // c_new names the file after the class; an external keeps its file.
    if (filename && filename != ps_)
        c->templ.filename = filename;
    c->storage = storage;
    c->templ.flags = CLASS_FLAG_BOX | CLASS_FLAG_NOATTRIBUTES;
    auto *copy = static_cast<t_messlist *>(sysmem_newptrclear(sizeof(t_messlist)));
    if (copy) {
        copy->sym = c->newmess->sym;
        copy->fun = newfn;
        std::memcpy(copy->type, c->ctortypes, 8);
    }
    c->templ.newmess = copy;
}

void addmess(method fn, const char *name, short type, ...)
{
    char types[8];
    va_list ap;
    va_start(ap, type);
    read_types(types, 7, type, ap);
    va_end(ap);
    add_method(fn, gensym(name ? name : ""), types);
}

void c_addmess(method fn, t_symbol *sel, short type, ...)
{
    char types[8];
    va_list ap;
    va_start(ap, type);
    read_types(types, 7, type, ap);
    va_end(ap);
    add_method(fn, sel ? sel : ps_, types);
}

void addbang(method fn)
{
    const char types[8] = {};
    add_method(fn, gensym("bang"), types);
}

void addint(method fn)
{
    const char types[8] = {A_LONG};
    add_method(fn, gensym("int"), types);
}

void addfloat(method fn)
{
    const char types[8] = {A_FLOAT};
    add_method(fn, gensym("float"), types);
}

void addinx(method fn, short n)
{
    if (n < 1 || n > 9) {
        error("inlet method out of range");
        n = 1;
    }
    char name[4] = {'i', 'n', static_cast<char>('0' + n), 0};
    const char types[8] = {A_LONG};
    add_method(fn, gensym(name), types);
}

void addftx(method fn, short n)
{
    if (n < 1 || n > 9) {
        error("inlet method out of range");
        n = 1;
    }
    char name[4] = {'f', 't', static_cast<char>('0' + n), 0};
    const char types[8] = {A_FLOAT};
    add_method(fn, gensym(name), types);
}

void alias(const char *name)
{
    if (name)
        add_alias(gensym(name));
}

void class_setname(const char *classname, const char *filename)
{
    if (!s_top)
        return;
    if (classname)
        s_top->templ.name = gensym(classname);
    if (filename)
        s_top->templ.filename = gensym(filename);
}

void check_alias(const char *filename, const char *classname)
{
    if (!filename || !classname || std::strcmp(filename, classname) == 0)
        return;
    char stripped[512];
    strip_suffix(stripped, sizeof stripped, filename);
    if (std::strcmp(stripped, classname) != 0)
        add_alias(gensym(stripped));
}

void c_install(t_messlist **storage)
{
    t_installcontext *ctx = s_top;
    if (!ctx)
        return;
    if (!ctx->failed) {
        if (!storage)
            storage = ctx->storage;
        if (storage)
            install_older(ctx, storage);
        else
            install_newer(ctx);
    }
    pop_context();
}

short install_loadingpath(void)
{
    return s_top ? s_top->path : 0;
}

long box_class_register(t_kivclass *c)
{
    if (!c)
        return KIV_ERR_INVALID_PTR;
    if (t_installcontext *ctx = s_top) {
        char name[512];
        strip_suffix(name, sizeof name, text_of(ctx->templ.filename));
        c->filename = gensym(name);
        if (ctx->path)
            class_setpath(c, ctx->path);
    }
    return class_doregister(gensym("box"), c);
}

void *obj_new(t_messlist **storage, method definefn)
{
    return new_object(storage, definefn, false);
}

void *box_obj_new(t_messlist **storage, method definefn)
{
    return new_object(storage, definefn, true);
}

void *c_newobject(t_messlist *list)
{
    if (!list || !list[0].sym)
        return nullptr;
    return object_alloc(reinterpret_cast<t_kivclass *>(list[0].sym));
}

void class_setnoinlet(t_kivclass *c)
{
    if (c)
        c->noinlet = 1;
}

void class_noinlet(t_messlist *list)
{
    if (list && list[0].sym)
        class_setnoinlet(reinterpret_cast<t_kivclass *>(list[0].sym));
}

void Install(void) {}

t_kiv_err qnewobj_init(method definefn)
{
    if (s_qnew_made)
        return KIV_ERR_NONE;
    auto *x = static_cast<t_object *>(obj_new(&s_qnew_list, definefn));
    if (!x)
        return KIV_ERR_GENERIC;
    // The receiver is a static header: the heap instance only lends it its
    // words.
    std::memcpy(&g_kiv_qnewobj, x, sizeof g_kiv_qnewobj);
    sysmem_freeptr(x);
    gensym("new")->thing = &g_kiv_qnewobj;
    objseam_set_app(&s_app_seam);
    s_qnew_made = true;
    return KIV_ERR_NONE;
}

} // extern "C"

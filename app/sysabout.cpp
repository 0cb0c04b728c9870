#include "app/sysabout.h"

#include "app/startup.h"
#include "kiv.h"
#include "kiv_attrdecl.h"
#include "kiv_dictfiles.h"
#include "kiv_jmouse.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"
#include "kiv_locate.h"
#include "kiv_registry.h"
#include "model/document/patcher_load.h"

#include <cstdio>
#include <string>

namespace
{

constexpr double k_width = 492, k_height = 444;

const char *k_notice = "Kiv is free to use, study and share. It comes with no warranty of any kind, to the "
                       "extent the law allows. The fonts, drawings and libraries it carries keep the terms "
                       "of their own makers.";

struct t_sysabout {
    t_object ob;
    t_object *patcher;       // null while the window is closed
    t_object *updatechecker; // always null: there is no update checker
};

t_kivclass *s_class = nullptr;
t_sysabout *s_about = nullptr;

t_symbol *sym(const char *s)
{
    return gensym(s);
}

method M(auto f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_kiv_err about_notify(t_sysabout *x, t_symbol *, t_symbol *msg, void *sender, void *)
{
    if (msg == sym("free") && sender == x->patcher)
        x->patcher = nullptr;
    return 0;
}

long about_updatecommand(t_sysabout *x, t_symbol *name, long *flag)
{
    if (flag)
        *flag = 1;
    return object_commandenabled(&x->ob, name);
}

void *about_new()
{
    auto *x = static_cast<t_sysabout *>(object_alloc(s_class));
    if (x) {
        x->patcher = nullptr;
        x->updatechecker = nullptr;
    }
    return x;
}

void register_class()
{
    if (s_class)
        return;
    t_kivclass *c = class_new("sysabout", M(about_new), nullptr, sizeof(t_sysabout), nullptr, 0, 0);
    class_addmethod(c, M(about_notify), "notify", A_CANT, 0);
    class_addmethod(c, M(about_updatecommand), "updatecommand", A_CANT, 0);
    class_register(sym("nobox"), c);
    s_class = c;
}

void add_box(t_object *patcher, const std::string &text)
{
    t_dictionary *d = dictionary_sprintf("%s", text.c_str());
    if (!d)
        return;
    newobject_fromdictionary(patcher, d);
    object_free(d);
}

std::string quoted(const char *text)
{
    std::string q = "\"";
    for (const char *c = text; *c; ++c) {
        if (*c == '"' || *c == '\\')
            q += '\\';
        q += *c;
    }
    return q + "\"";
}

t_object *build_patcher()
{
    t_rect display{};
    jmonitor_getdisplayrect(1, 0, &display);
    t_rect r{};
    sysabout_windowrect(&display, &r);
    t_dictionary *d =
        dictionary_sprintf("@defrect %.6f %.6f %.6f %.6f @presentation 0 @noedit 1 @toolbarid \"\"", r.x, r.y,
                           r.width, r.height);
    t_object *p = jpatcher_newfromdictionary(d);
    if (!p)
        return nullptr;
    object_attr_setlong(p, sym("locked"), 1);
    // The texts are light, drawn for the dark picture: a dark ground keeps
    // them legible where the picture does not load or leaves the ground.
    const t_jrgba ground{0.17, 0.17, 0.18, 1};
    jpatcher_set_bgcolor(p, &ground);
    object_attr_setsym(p, sym("title"), sym(""));
    object_attr_setlong(p, sym("noedit"), 1);
    t_atom w[2];
    atom_setsym(w, sym("flags"));
    for (const char *flag : {"nozoom", "nominimize", "nogrow"}) {
        atom_setsym(w + 1, sym(flag));
        object_method_typed(p, sym("window"), 2, w, nullptr);
    }
    atom_setsym(w, sym("exec"));
    object_method_typed(p, sym("window"), 1, w, nullptr);
    if (object_attach_byptr(&s_about->ob, p) != 0) {
        object_register_unique(sym("nobox"), symbol_unique(), p);
        object_attach_byptr(&s_about->ob, p);
    }

    const std::string font = quoted(systemfontname());
    char version[256];
    sysabout_getversion(version, sizeof version);
    add_box(p, "@kivclass comment @patching_rect 17 0 220 12 @fixwidth 1 @text " + quoted(version) +
                   " @textcolor .8 .8 .8 1. @fontsize 11 @bgcolor 1. 1. 1. 0. @fontname " + font);
    add_box(p, "@kivclass textbutton @varname about_tb @patching_rect 240. 0. 227. 20. @text " +
                   quoted("Copy support information to clipboard") +
                   " @selectioncolor 0.55 0.55 0.55 1. @bgcolor 0. 0. 0. 0. @textcolor 0.8 0.8 0.8 1. "
                   "@color 0.96 0.82 .15 1. @fontname " +
                   font);
    add_box(p, "@kivclass message @hidden 1 @varname about_mm @patching_rect 301. 239. 180. 32. @text " +
                   quoted(";kiv copysupportinfotoclipboard"));
    add_box(p, "@kivclass comment @patching_rect 24 364 464 60 @text " + quoted(k_notice) + " @fontname " +
                   font + " @fontsize 11 @textcolor .8 .8 .8 1.");
    // The picture behind the texts, where one ships: without it the box
    // would only post that it has no file, on every opening.
    char picture[MAX_FILENAME_CHARS] = "aboutbox.svg";
    int16_t folder = 0;
    t_fourcc type = 0;
    if (locatefile_extended(picture, &folder, &type, nullptr, 0) == 0)
        add_box(p, "@kivclass svgcolor @patching_rect 0. 0. 492. 444. @filename aboutbox.svg @draggable 0 "
                   "@freesize 1");
    t_atom s[6];
    atom_setsym(s, sym("hidden"));
    atom_setsym(s + 1, sym("connect"));
    atom_setsym(s + 2, sym("about_tb"));
    atom_setlong(s + 3, 0);
    atom_setsym(s + 4, sym("about_mm"));
    atom_setlong(s + 5, 0);
    object_method_typed(p, sym("script"), 6, s, nullptr);
    return p;
}

} // namespace

void sysabout_windowrect(const t_rect *display, t_rect *window)
{
    if (!display || !window)
        return;
    window->x = display->x + display->width / 2 - k_width / 2;
    window->y = display->y + display->height / 2 - k_height / 2;
    window->width = k_width;
    window->height = k_height;
}

t_object *sysabout_show(void)
{
    register_class();
    if (!s_about)
        s_about = static_cast<t_sysabout *>(about_new());
    if (!s_about)
        return nullptr;
    if (!s_about->patcher)
        s_about->patcher = build_patcher();
    if (!s_about->patcher)
        return nullptr;
    object_method(s_about->patcher, sym("vis"));
    if (t_object *view = jpatcher_get_firstview(s_about->patcher))
        object_attr_setobj(view, sym("owner"), &s_about->ob);
    return s_about->patcher;
}

t_object *sysabout_patcher(void)
{
    return s_about ? s_about->patcher : nullptr;
}

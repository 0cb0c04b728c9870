// What the global receiver answers an inspector opened on it, so that the
// inspector shows the Preferences window, and its one command: revealing
// the preferences folder.
#include "kernel/prefs/prefs_window_hooks.h"

#include "kiv.h"
#include "kiv_preferences.h"
#include "kiv_translation.h"

namespace
{

// The detour through void (*)(), which compilers accept as a generic function type, avoids a
// warning about unlike signatures. Whoever calls the method must still use the function's real
// signature.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

t_symbol *translated(const char *text)
{
    // If str_tr answers null, the given text is used, so sym does not get a null.
    const char *t = str_tr(text);
    return sym(t ? t : text);
}

// The answer goes out through r and the returned null carries none; the inspector hooks below work
// the same way and skip a null pointer.
void *inspector_rect(t_object *, t_rect *r)
{
    if (r) {
        r->width = 640;
        r->height = 360;
    }
    return nullptr;
}

void *inspector_customize(t_object *, t_object *inspector)
{
    if (inspector) {
        object_attr_setlong(inspector, sym("name_width"), 336);
        object_attr_setlong(inspector, sym("cluelookupattr"), 1);
    }
    return nullptr;
}

void *inspector_title(t_object *, t_symbol **s)
{
    if (s)
        *s = translated("Preferences");
    return nullptr;
}

void *inspector_clueclass(t_object *, t_symbol **s)
{
    if (s)
        *s = sym("kiv");
    return nullptr;
}

// The keys that give the window its font: name, size and face.
void *inspector_fontattr(t_object *, t_symbol **name, t_symbol **size, t_symbol **face)
{
    if (name)
        *name = sym("default_fontname");
    if (size)
        *size = sym("default_fontsize");
    if (face)
        *face = sym("default_fontface");
    return nullptr;
}

void *inspector_toolbarid(t_object *, t_symbol **s)
{
    if (s)
        *s = sym("preferenceswindow_group");
    return nullptr;
}

void *inspector_getcommontabname(t_object *, t_symbol **s)
{
    if (s)
        *s = translated("Patching");
    return nullptr;
}

long command_enable(t_object *, t_symbol *command)
{
    // gensym gives one symbol per text, so comparing pointers is enough. Any other command gets 0.
    return command == sym("showprefsfolder");
}

} // namespace

void preferences_showprefsfolder(void)
{
    // The class that shows folders to the user lies outside the system:
    // without it nothing is shown.
    t_object *ws = static_cast<t_object *>(object_new(sym("nobox"), sym("workspace")));
    if (!ws)
        return;
    int16_t folder = 0;
    // The 1 lets a missing folder be made, where simpleprefs.cpp passes 0 just to look. The id is
    // widened to t_atom_long first, so it fills a pointer-sized argument; ws is freed whether or
    // not a folder was found.
    if (preferences_path(nullptr, 1, &folder) == 0 && folder)
        object_method(ws, sym("revealinfinder"), reinterpret_cast<void *>(static_cast<t_atom_long>(folder)),
                      const_cast<char *>(""));
    object_free(ws);
}

void preferences_windowhooks(t_kivclass *c)
{
    if (!c)
        return;
    // A_CANT marks methods that C code calls with their own signatures and that cannot be sent as
    // messages.
    class_addmethod(c, fm(inspector_rect), "inspector_rect", A_CANT, 0);
    class_addmethod(c, fm(inspector_customize), "inspector_customize", A_CANT, 0);
    class_addmethod(c, fm(inspector_title), "inspector_title", A_CANT, 0);
    class_addmethod(c, fm(inspector_clueclass), "inspector_clueclass", A_CANT, 0);
    class_addmethod(c, fm(inspector_fontattr), "inspector_fontattr", A_CANT, 0);
    class_addmethod(c, fm(inspector_toolbarid), "inspector_toolbarid", A_CANT, 0);
    class_addmethod(c, fm(inspector_getcommontabname), "inspector_getcommontabname", A_CANT, 0);
    class_addmethod(c, fm(command_enable), "command_enable", A_CANT, 0);
    // Registered without A_CANT, so it can be sent as a message. The + turns the lambda into a
    // plain function pointer, which fm needs for its cast.
    class_addmethod(c, fm(+[](t_object *) { preferences_showprefsfolder(); }), "showprefsfolder", 0);
}

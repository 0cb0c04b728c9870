/*
 * Turns messages of a name and a value into process-wide switches or calls into other subsystems,
 * and gathers shortcut descriptions in a list. menu_options_initclass binds both handlers to the
 * class it is given; from then on messages drive menu_setoption and, through kiv_shortcut,
 * shortcut_addentry. The list comes into being with its first entry and keeps the order of
 * arrival. shortcut_lines only reads it, passing each key through key_text.
 */
#include "app/menu_options.h"

#include "console/kivwindowcontroller.h"
#include "objects/objects.h"
#include "ui/windows/jmenu_internal.h"

#include "kiv_atomtext.h"
#include "kiv_locate.h"

#include <cctype>
#include <cstring>

namespace
{

long s_cantclosetoplevelpatchers = 0;
long s_collectiveexclusive = 0;
t_linklist *s_shortcuts = nullptr;

// The middle cast to void (*)(void) drops the signature, so the compiler checks nothing here: the
// argument types given at registration must fit the function.
template <class Fn> method M(Fn f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

// A key as the menus show shortcuts: the interface definition's own form
// ("Cmd+S", "Ctrl+Shift+Z") or a bare key, read through the same parser.
std::string key_text(const t_atom *a)
{
    std::string written;
    if (atom_gettype(a) == A_SYM) {
        written = atom_getsym(a)->name;
    } else if (atom_gettype(a) == A_LONG) {
        const t_atom_long v = atom_getlong(a);
        // Codes 33 to 126 are taken as characters: 83 reads as "S", while 32 and 200 stay as the
        // digits "32" and "200".
        if (v > 32 && v < 127)
            written = std::string(1, static_cast<char>(v));
        else
            written = std::to_string(v);
    } else {
        char buf[64] = "";
        appendatom(a, buf);
        written = buf;
        while (!written.empty() && written.back() == ' ')
            written.pop_back();
    }
    long key = 0, mods = 0;
    // Text the parser refuses is returned as written, so an odd key still gets its line.
    if (kiv::shortcut_parse(written.c_str(), &key, &mods))
        return kiv::shortcut_text(key, mods);
    return written;
}

void kiv_shortcut(t_object *, t_symbol *, long argc, t_atom *argv)
{
    if (argc >= 2)
        shortcut_addentry(argv, argc - 1, argv + 1);
}

} // namespace

long menu_setoption(t_object *, t_symbol *, long argc, t_atom *argv)
{
    // An option without its value is left as it is.
    if (argc < 2 || !argv)
        return 0;
    t_symbol *name = atom_getsym(argv);
    const t_atom_long v = atom_getlong(argv + 1);
    t_object *kiv = gensym("kiv")->thing;
    if (name == gensym("cantclosetoplevelpatchers")) {
        s_cantclosetoplevelpatchers = static_cast<long>(v);
    } else if (name == gensym("usesearchpath")) {
        // Zero adds nothing, and it does not take back a path added earlier.
        if (v != 0)
            path_addpath(path_getapppath(), 1, 0);
    } else if (name == gensym("noloadbangdisable")) {
        noloadbangdisable_set(static_cast<int16_t>(v));
    } else if (name == gensym("searchformissingfiles")) {
        // Stored inverted: a value of 0 turns the exclusive switch on, any other value turns it
        // off.
        s_collectiveexclusive = v == 0 ? 1 : 0;
    } else if (name == gensym("overdrive")) {
        if (kiv)
            object_attr_setchar(kiv, gensym("overdrive"), static_cast<char>(v));
    } else if (name == gensym("kivwindowvisible")) {
        if (kiv)
            object_attr_setchar(kiv, gensym("kivatstartup"), static_cast<char>(v));
        kivwindow_mayshow();
    }
    return 0;
}

long menu_cantclosetoplevelpatchers(void)
{
    return s_cantclosetoplevelpatchers;
}

long menu_collectiveexclusive(void)
{
    return s_collectiveexclusive;
}

void shortcut_addentry(t_atom *first, long argc, t_atom *argv)
{
    if (!first)
        return;
    if (!s_shortcuts) {
        s_shortcuts = linklist_new();
        // The entries are plain memory, not objects.
        linklist_flags(s_shortcuts, CONTAINER_FLAG_MEMORY);
    }
    auto *e = static_cast<t_shortcutentry *>(sysmem_newptrclear(sizeof(t_shortcutentry)));
    if (!e)
        return;
    e->key = *first;
    // The whole text is kept, however long: a description is never cut.
    long size = 0;
    char *text = nullptr;
    // With size 0 and a null text, atom_gettext allocates the buffer itself, so it is freed here
    // once gensym has its own copy.
    if (argc > 0 && argv && atom_gettext(argc, argv, &size, &text, 0) == 0 && text) {
        e->text = gensym(text);
        sysmem_freeptr(text);
    } else {
        // Not left null, since shortcut_lines reads text->name unchecked.
        e->text = gensym("");
    }
    linklist_append(s_shortcuts, e);
}

std::vector<std::string> shortcut_lines(void)
{
    std::vector<std::string> lines;
    const t_atom_long n = s_shortcuts ? linklist_getsize(s_shortcuts) : 0;
    for (t_atom_long i = 0; i < n; ++i) {
        auto *e = static_cast<t_shortcutentry *>(linklist_getindex(s_shortcuts, i));
        if (e)
            lines.push_back(key_text(&e->key) + ": " + e->text->name);
    }
    return lines;
}

void menu_options_initclass(t_kivclass *c)
{
    class_replacemethod(c, M(menu_setoption), "setoption", A_GIMME, 0);
    class_replacemethod(c, M(kiv_shortcut), "shortcut", A_GIMME, 0);
}

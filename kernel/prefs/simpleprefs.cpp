// Simple preferences: one free-form dictionary for small interface states,
// read from "kivsimplepreferences.json" in the preferences folder and written
// back on the main thread once per turn after any store.
#include "kernel/prefs/preferences_internal.h"
#include "kiv.h"
#include "kiv_dictfiles.h"
#include "kiv_prefs.h"
#include "kiv_smallstores.h"

#include <filesystem>
#include <string>

namespace
{

const char *const k_file = "kivsimplepreferences.json";

struct t_watcher {
    t_object ob;
    t_qelem *qelem;
};

t_dictionary *s_dict = nullptr;
t_watcher *s_watcher = nullptr;
// A file that could not be read and could not be copied aside is never written over.
bool s_blocked = false;

template <class F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

void watcher_notify(t_watcher *x, t_symbol *, t_symbol *msg, void *, void *)
{
    if (msg == gensym("hashtab_entry_new") && x->qelem)
        qelem_set(x->qelem);
}

void watcher_free(t_watcher *x)
{
    if (x->qelem)
        qelem_free(x->qelem);
}

// Reads the file; an unreadable one is copied aside first.
t_dictionary *read_file()
{
    // Reading makes no folder: a fresh account gets one with the first store.
    int16_t path = 0;
    if (preferences_path(nullptr, 0, &path) != 0)
        return nullptr;
    char abs[MAX_PATH_CHARS];
    std::error_code ec;
    const bool exists = path_toabsolutesystempath(path, k_file, abs) == 0 && std::filesystem::exists(abs, ec);
    if (!exists)
        return nullptr;
    t_dictionary *d = nullptr;
    if (dictionary_read(k_file, path, &d) == 0 && d)
        return d;
    std::string kept;
    if (preferences_copy_aside(path, k_file, kept))
        cpost("%s could not be read; it was kept as %s\n", k_file, kept.c_str());
    else
        s_blocked = true;
    return nullptr;
}

} // namespace

t_kiv_err simpleprefs_watcher_qfn(void *)
{
    int16_t path = 0;
    if (s_blocked || !s_dict)
        return -1;
    if (const short err = preferences_path(nullptr, 1, &path))
        return err;
    return dictionary_write(s_dict, k_file, path);
}

void simpleprefs_init(void)
{
    if (s_dict)
        return;
    t_kivclass *c = class_findbyname(gensym("nobox"), gensym("simpleprefs_watcher"));
    if (!c) {
        c = class_new("simpleprefs_watcher", nullptr, as_method(watcher_free), sizeof(t_watcher), nullptr, 0);
        class_addmethod(c, as_method(watcher_notify), "notify", A_CANT, 0);
        class_register(gensym("nobox"), c);
    }
    s_dict = read_file();
    if (!s_dict)
        s_dict = dictionary_new();
    s_watcher = static_cast<t_watcher *>(object_alloc(c));
    s_watcher->qelem = qelem_new(s_watcher, as_method(simpleprefs_watcher_qfn));
    object_attach_byptr_register(&s_watcher->ob, reinterpret_cast<t_object *>(s_dict->entries), gensym("nobox"));
}

t_dictionary *simpleprefs_dictionary(void)
{
    simpleprefs_init();
    return s_dict;
}

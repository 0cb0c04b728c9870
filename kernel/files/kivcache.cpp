// The file cache folder: "Cache" in the preferences folder and its index
// "cacheinfo.json", which records per key when a cached item was last used
// and which disk file (absolute name, modification date) it was made from.
#include "kernel/prefs/preferences_internal.h"
#include "kiv.h"
#include "kiv_dictfiles.h"
#include "kiv_folder.h"
#include "kiv_prefs.h"
#include "kiv_smallstores.h"
#include "kiv_systime.h"

#include <filesystem>
#include <string>

namespace
{

const char *const k_index = "cacheinfo.json";

struct t_kivcache {
    t_object ob;
    t_clock *clock;
    t_qelem *qelem;
};

t_kivcache *s_cache = nullptr;
// Stays zero until kivcache_init has found the folder, so zero means there is nowhere to write.
int16_t s_path = 0;
t_dictionary *s_index = nullptr;
// An index that could not be read nor copied aside is never written over.
bool s_blocked = false;

template <class F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Serves both as the qelem's function and as a direct call from kivcache_usefile, so the tests for
// a blocked index, a missing index and a missing folder sit here and not with the callers.
void write_index(t_kivcache *)
{
    if (!s_blocked && s_index && s_path)
        dictionary_write(s_index, k_index, s_path);
}

// Only sets the qelem, so that the disk write runs from the queue and not inside the clock's own
// call.
void tick(t_kivcache *x)
{
    if (x->qelem)
        qelem_set(x->qelem);
}

void cache_free(t_kivcache *x)
{
    if (x->clock)
        object_free(x->clock);
    if (x->qelem)
        qelem_free(x->qelem);
}

t_dictionary *read_index()
{
    char abs[MAX_PATH_CHARS];
    std::error_code ec;
    // A missing file is the normal first run and gives an empty index without a message; passing
    // the error code keeps the test from throwing.
    if (path_toabsolutesystempath(s_path, k_index, abs) != 0 || !std::filesystem::exists(abs, ec))
        return dictionary_new();
    t_dictionary *d = nullptr;
    if (dictionary_read(k_index, s_path, &d) == 0 && d)
        return d;
    // Reached only when the file exists but did not read. A copy is kept first, because the next
    // write would replace the old contents with the new, empty index.
    std::string kept;
    if (preferences_copy_aside(s_path, k_index, kept))
        cpost("%s could not be read; it was kept as %s\n", k_index, kept.c_str());
    else
        s_blocked = true;
    return dictionary_new();
}

// The returned dictionary belongs to s_index and must not be freed by the caller. Neither s_index
// nor key is tested here, so both must be checked before the call.
t_dictionary *entry(t_symbol *key, bool make)
{
    t_object *e = nullptr;
    if (dictionary_getdictionary(s_index, key, &e) == 0 && e)
        return reinterpret_cast<t_dictionary *>(e);
    if (!make)
        return nullptr;
    t_dictionary *d = dictionary_new();
    dictionary_appenddictionary(s_index, key, reinterpret_cast<t_object *>(d));
    return d;
}

} // namespace

void kivcache_init(void)
{
    if (s_cache)
        return;
    int16_t prefs = 0, cache = 0;
    if (preferences_path(nullptr, 1, &prefs) != 0 || preferences_subpath("Cache", prefs, 1, &cache) != 0)
        return; // the next call tries again
    // Looked up before it is made, so that a call following a failed object_alloc finds the class
    // instead of registering it twice.
    t_kivclass *c = class_findbyname(sym("nobox"), sym("kivcache"));
    if (!c) {
        c = class_new("kivcache", nullptr, as_method(cache_free), sizeof(t_kivcache), nullptr, 0);
        class_register(sym("nobox"), c);
    }
    auto *x = static_cast<t_kivcache *>(object_alloc(c));
    if (!x)
        return;
    x->clock = static_cast<t_clock *>(clock_new(x, as_method(tick)));
    x->qelem = qelem_new(x, as_method(write_index));
    s_path = cache;
    // Needs s_path, which is set just above. s_cache comes last because it marks the set-up as
    // done.
    s_index = read_index();
    s_cache = x;
}

short kivcache_getpath(void)
{
    kivcache_init();
    return s_path;
}

long kivcache_checkfile(t_symbol *key, short path, const char *name)
{
    kivcache_init();
    t_dictionary *e = s_index && key ? entry(key, false) : nullptr;
    if (!e)
        return 0;
    // Without a folder there is no source file to compare, so an existing entry is enough.
    if (!path)
        return 1;
    t_atom_long modified = 0;
    const char *recorded = nullptr;
    if (!name || dictionary_getlong(e, sym("modified"), &modified) != 0 ||
        dictionary_getstring(e, sym("path"), &recorded) != 0 || !recorded)
        return 0;
    uint64_t date = 0;
    char abs[MAX_PATH_CHARS];
    if (path_getfilemoddate(name, path, &date) != 0 || path_topathname(path, name, abs) != 0)
        return 0;
    // Both must match: an entry recorded with date 1000 gives 0 once the file's date is 1001, and
    // also when a file of the same date lies under another absolute name.
    return static_cast<t_atom_long>(date) == modified && std::string(abs) == recorded ? 1 : 0;
}

void kivcache_usefile(t_symbol *key, short path, const char *name)
{
    kivcache_init();
    if (!s_index || !key)
        return;
    t_dictionary *e = entry(key, true);
    // The time of use is recorded even when no source file is given.
    dictionary_appendlong(e, sym("last_accessed"), static_cast<t_atom_long>(systime_seconds()));
    if (path && name) {
        char abs[MAX_PATH_CHARS];
        if (path_topathname(path, name, abs) == 0)
            dictionary_appendstring(e, sym("path"), abs);
        uint64_t date = 0;
        if (path_getfilemoddate(name, path, &date) == 0)
            dictionary_appendlong(e, sym("modified"), static_cast<t_atom_long>(date));
    }
    write_index(s_cache);
    if (s_cache && s_cache->clock)
        clock_delay(s_cache->clock, 0);
}

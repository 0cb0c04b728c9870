// The font map: family names that documents use replaced by others when
// the documents are read (a font that is not installed by one that is).

#include "kiv.h"
#include "kiv_fontinfo.h"

#include <mutex>
#include <vector>

namespace
{

// Keeps two lists of font name pairs behind one mutex: the replacements that fontmap_getmapping
// searches, and the entries collected for saving, which fontmap_savecount and fontmap_getsave hand
// out by index. The two are filled separately, so adding a pair to one leaves the other unchanged.
// Family names are compared as symbol pointers, which works because gensym gives one symbol per
// spelling.
struct t_fontmapentry {
    t_symbol *from;
    t_symbol *to;
    long generic;
};

std::mutex s_lock;
std::vector<t_fontmapentry> *s_mapping;
// Collected for the preferences writer; nothing here reads it back.
std::vector<t_fontmapentry> *s_save;

void lists_make_locked()
{
    if (!s_mapping)
        s_mapping = new std::vector<t_fontmapentry>;
    if (!s_save)
        s_save = new std::vector<t_fontmapentry>;
}

void map_entry(t_symbol *from, t_symbol *to, long generic)
{
    if (!from || !to) {
        error("fontmap: two font names expected");
        return;
    }
    std::lock_guard<std::mutex> g(s_lock);
    lists_make_locked();
    // A repeated name changes its existing entry, so a name has at most one replacement: A to B,
    // then A to C, leaves A to C.
    for (auto &e : *s_mapping)
        if (e.from == from) {
            e.to = to;
            return;
        }
    s_mapping->push_back({from, to, generic});
}

void save_entry(t_symbol *from, t_symbol *to, long generic)
{
    if (!from || !to) {
        error("savefontmap: two font names expected");
        return;
    }
    std::lock_guard<std::mutex> g(s_lock);
    lists_make_locked();
    // No search for duplicates here: two calls with the same name leave two entries, in call
    // order.
    s_save->push_back({from, to, generic});
}

} // namespace

void fontmap_init(void)
{
    std::lock_guard<std::mutex> g(s_lock);
    lists_make_locked();
}

void fontmap_add(void *, t_symbol *from, t_symbol *to)
{
    map_entry(from, to, 0);
}

void fontmap_addgeneric(void *, t_symbol *from, t_symbol *to)
{
    map_entry(from, to, 1);
}

void fontmap_addsave(void *, t_symbol *from, t_symbol *to)
{
    save_entry(from, to, 0);
}

void fontmap_addsavegeneric(void *, t_symbol *from, t_symbol *to)
{
    save_entry(from, to, 1);
}

t_symbol *fontmap_getmapping(t_symbol *family, char *found)
{
    std::lock_guard<std::mutex> g(s_lock);
    if (s_mapping && family)
        for (const auto &e : *s_mapping)
            if (e.from == family) {
                if (found)
                    *found = 1;
                // One step, not a chain: with A to B and B to C in the list, A gives B.
                return e.to;
            }
    if (found)
        *found = 0;
    return family;
}

long fontmap_savecount(void)
{
    std::lock_guard<std::mutex> g(s_lock);
    return s_save ? (long)s_save->size() : 0;
}

t_kiv_err fontmap_getsave(long index, t_symbol **from, t_symbol **to, long *generic)
{
    std::lock_guard<std::mutex> g(s_lock);
    if (!s_save || index < 0 || index >= (long)s_save->size())
        return -1;
    const t_fontmapentry &e = (*s_save)[(size_t)index];
    if (from)
        *from = e.from;
    if (to)
        *to = e.to;
    if (generic)
        *generic = e.generic;
    return 0;
}

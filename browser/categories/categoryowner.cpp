// The registry of the browser's category owners (one owner per category and
// class namespace, made on first lookup and kept for the life of the
// process) and the helpers every owner shares: the search-text and
// built-in-content conditions, the description extractor and the
// collection membership filters.

#include "browser/categories/owners.h"

#include "kiv.h"
#include "kiv_browsersearch.h"
#include "kiv_hashtab.h"
#include "kiv_linklist.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace
{

// Keeps one owner object per pair of category and class namespace, and supplies the SQL fragments
// and collection lookups that owners build on. Category modules hand a creator function to
// categoryowner_register; categoryowner_lookup runs that creator on the first request and returns
// the cached object afterwards. A second shared table maps each collection to a dictionary of its
// file names. It is built at the first lookup and rebuilt when the collection manager sends a
// notification, so the membership tests read memory instead of opening the collections again.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

std::map<t_symbol *, t_categoryowner_creator> *s_creators = nullptr;
// Keyed by the joined text of category and namespace, not by the category alone. Allocated
// together with s_creators, so a non-null s_creators means that this map exists too.
std::map<t_symbol *, t_object *> *s_instances = nullptr;
// Collection name to its membership dictionary (file name symbols, value 1).
std::map<t_symbol *, t_dictionary *> *s_members = nullptr;
bool s_collections_ready = false;

// Releases the dictionaries but keeps the map itself, so s_members stays usable for the rebuild
// that follows.
void free_members()
{
    if (!s_members)
        return;
    for (auto &[name, d] : *s_members)
        object_free(d);
    s_members->clear();
}

} // namespace

extern "C" {

void categoryowner_register(t_symbol *category, t_categoryowner_creator creator)
{
    if (!category)
        return;
    if (!s_creators) {
        s_creators = new std::map<t_symbol *, t_categoryowner_creator>;
        s_instances = new std::map<t_symbol *, t_object *>;
    }
    (*s_creators)[category] = creator;
}

t_object *categoryowner_lookup(t_symbol *category, t_symbol *classnamespace)
{
    if (!s_collections_ready)
        categoryowner_setupcollections();
    if (!category || !s_creators)
        return nullptr;
    char key[256];
    // Category browser_images with namespace box gives the key browser_images_box; a null
    // namespace leaves nothing after the underscore.
    std::snprintf(key, sizeof key, "%s_%s", category->name, classnamespace ? classnamespace->name : "");
    t_symbol *k = sym(key);
    if (auto it = s_instances->find(k); it != s_instances->end())
        return it->second;
    auto c = s_creators->find(category);
    if (c == s_creators->end() || !c->second)
        return nullptr;
    t_object *owner = c->second(category, classnamespace);
    // Only a successful creation is cached, so a creator that returned null is run again at the
    // next lookup.
    if (owner)
        (*s_instances)[k] = owner;
    return owner;
}

// The owners of the categories register here, in the order of the browser's
// categories; a category without an owner class built yields no owner.
void browsercategories_initclass(void)
{
    static bool s_done = false;
    if (s_done)
        return;
    // Set before the calls below, so a nested call returns at once instead of registering
    // everything twice.
    s_done = true;
    if (!s_creators) {
        s_creators = new std::map<t_symbol *, t_categoryowner_creator>;
        s_instances = new std::map<t_symbol *, t_object *>;
    }
    objects_categoryowner_initclass();
    media_categoryowners_initclass();
    audio_categoryowner_initclass();
    snippet_categoryowner_initclass();
    module_categoryowners_initclass();
    collections_categoryowner_initclass();
    operator_categoryowners_initclass();
}

// Single quotes are doubled: the search text is outside input and must
// stay inside its literal.
void categoryowner_setfiltercondition(char *buffer, const char *column, t_symbol *search, long flags)
{
    if (!buffer)
        return;
    buffer[0] = 0;
    if (!search || !search->name[0] || !column)
        return;
    char *bracketed = sqlstring_escape(search->name);
    // The length is taken before the quotes are doubled, so a quote does not count twice towards
    // the limit of three below.
    const size_t escaped = bracketed ? std::strlen(bracketed) : 0;
    std::string e;
    for (const char *p = bracketed ? bracketed : ""; *p; p++) {
        if (*p == '\'')
            e += '\'';
        e += *p;
    }
    if (bracketed)
        sysmem_freeptr(bracketed);
    int n;
    // From three bytes on the text may sit anywhere: abc gives LIKE 'abc%' OR LIKE '%abc%'.
    // Shorter text must start the value, or with flag 1 may also follow a dot, so that ab finds
    // x.abc too.
    if (escaped >= 3)
        n = std::snprintf(buffer, CATEGORYOWNER_CONDITION_BUFFER,
                          "AND ( %s LIKE '%s%%' OR %s LIKE '%%%s%%' )", column, e.c_str(), column, e.c_str());
    else if (flags & 1)
        n = std::snprintf(buffer, CATEGORYOWNER_CONDITION_BUFFER,
                          "AND ( %s LIKE '%s%%' OR %s LIKE '%%.%s%%' )", column, e.c_str(), column,
                          e.c_str());
    else
        n = std::snprintf(buffer, CATEGORYOWNER_CONDITION_BUFFER, "AND %s LIKE '%s%%'", column, e.c_str());
    // A text too long for the buffer is refused rather than cut inside a
    // literal.
    if (n < 0 || n >= CATEGORYOWNER_CONDITION_BUFFER)
        buffer[0] = 0;
}

void categoryowner_setfactorycontentcondition(char *buffer, long include)
{
    if (!buffer)
        return;
    // Including the built-in content needs no condition, and the empty string can still be pasted
    // into a statement.
    if (include)
        buffer[0] = 0;
    else
        std::strcpy(
            buffer,
            "AND (_path NOT LIKE 'VLU:/%%' AND _path NOT LIKE './%%' AND _path NOT LIKE '%%examples%%')");
}

void categoryowner_append_description(const char *text, t_dictionary *metadata)
{
    if (!text || !metadata)
        return;
    const char *start = std::strstr(text, "##");
    if (!start)
        return;
    start += 2;
    if (*start == ' ')
        start++;
    // The closing mark with a space before it is tried first, which keeps that space out of the
    // description: "## Plays a file ##" gives "Plays a file". Text without a closing mark adds
    // nothing.
    const char *end = std::strstr(start, " ##");
    if (!end)
        end = std::strstr(start, "##");
    if (!end)
        return;
    size_t n = size_t(end - start);
    if (n > 510)
        n = 510;
    dictionary_appendstring(metadata, sym("description"), std::string(start, n).c_str());
}

void categoryowner_setupcollections(void)
{
    if (s_collections_ready)
        return;
    if (!s_members)
        s_members = new std::map<t_symbol *, t_dictionary *>;
    const long sources = COLLECTION_SOURCE_USER | COLLECTION_SOURCE_PACKAGES;
    t_atomarray *names = nullptr;
    if (collection_getallnames(&names, sources) == 0 && names) {
        long ac = 0;
        t_atom *av = nullptr;
        atomarray_getatoms(names, &ac, &av);
        for (long i = 0; i < ac; i++) {
            t_object *c = collection_findnamed(atom_getsym(av + i), sources);
            if (!c)
                continue;
            t_symbol *name = static_cast<t_symbol *>(object_method(c, sym("getname")));
            t_dictionary *d = nullptr;
            collection_maketestdictionary(c, &d);
            if (name && d) {
                // If two collections share a name, the later one wins; the earlier dictionary is
                // freed here because the assignment would lose its pointer.
                if (auto it = s_members->find(name); it != s_members->end())
                    object_free(it->second);
                (*s_members)[name] = d;
            } else if (d) {
                object_free(d);
            }
            object_free(c);
        }
        object_free(names);
    }
    // Set even when no collection was found, so the search is not repeated until
    // categoryowner_reinitializecollections clears the flag.
    s_collections_ready = true;
}

void categoryowner_reinitializecollections(void)
{
    free_members();
    // With the flag still set, categoryowner_setupcollections would return at once and leave the
    // table empty.
    s_collections_ready = false;
    categoryowner_setupcollections();
}

long categoryowner_handlecollectionnotify(t_object *, t_object *sender, t_symbol *message, void *data)
{
    if (!sender || object_classname(sender) != sym("collectionmanager") || !data)
        return 0;
    cpost("collections_categoryowner_notify: collection %s: %s\n", static_cast<t_symbol *>(data)->name,
          message ? message->name : "");
    categoryowner_reinitializecollections();
    return 1;
}

void categoryowner_testcollectionmembership(t_object *, const char *filename, t_linklist *list)
{
    if (!s_members || !filename || !list)
        return;
    t_symbol *file = sym(filename);
    for (auto &[name, d] : *s_members) {
        if (!dictionary_hasentry(d, file))
            continue;
        bool present = false;
        const long n = long(linklist_getsize(list));
        // Symbols are interned, so comparing pointers is enough. The check lets one list gather
        // the collections of many files without repeats.
        for (long i = 0; i < n && !present; i++)
            present = linklist_getindex(list, i) == name;
        if (!present) {
            linklist_append(list, name);
        }
    }
}

long categoryowner_isfileincollection(t_symbol *filename, t_symbol *collection)
{
    if (!s_members || !filename || !collection)
        return 0;
    auto it = s_members->find(collection);
    if (it == s_members->end())
        return 0;
    t_atom_long v = 0;
    return dictionary_getlong(it->second, filename, &v) == 0 && v != 0;
}

void categoryowner_sortcollectionlist(t_linklist *list)
{
    if (!list)
        return;
    // The comparison answers whether a may stand before b; it is not a three-way result. strcmp
    // orders by byte, so Zebra comes before apple.
    linklist_sort(list, [](void *a, void *b) -> t_atom_long {
        return std::strcmp(static_cast<t_symbol *>(a)->name, static_cast<t_symbol *>(b)->name) <= 0;
    });
}

} // extern "C"

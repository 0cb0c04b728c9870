// The object catalogue: the classes the palette and the object browser
// offer, filed by category from "obj-qlookup.json" of the program's and the
// packages' interfaces folders; the filter the object browser fills itself
// from; category badges; and "objectsearch", the sample client of the
// results list box.
#include "kiv_objdata.h"

#include "projects/packages.h"

#include "kiv.h"
#include "kiv_dictfiles.h"
#include "kiv_dictionary.h"
#include "kiv_folder.h"
#include "kiv_hashtab.h"
#include "kiv_jcolor.h"
#include "kiv_linklist.h"
#include "kiv_string.h"
#include "kiv_translation.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

// Builds one shared catalogue of class entries from the interfaces files, files each entry under
// its categories, and answers filters and membership questions from it. An init call must come
// first, as the filter returns null without a catalogue. Category records only point at catalogue
// entries; the rows they own are those built from queries. objdata_performfilter fills a fresh
// table of its own records, so its results never alter the shared ones behind record_for. A small
// results-list class at the end serves three fixed rows that follow a search text.
struct _objdata_category {
    t_object ob;
    t_symbol *name;
    std::vector<t_dictionary *> *entries;
    // Entries this record made (kind-query rows), freed with it.
    std::vector<t_dictionary *> *owned;
};

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The detour through void (*)() erases the signature, so the compiler can't check that a
// registered function matches the arguments it gets called with.
template <class F> method fn(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_kivclass *s_category_class = nullptr;
// Null until a catalogue file has been read; both init functions take a non-null value to mean the
// work is done.
t_dictionary *s_catalogue = nullptr;
// Holds the same records as s_bytable; record_for adds to both together.
std::vector<t_objdata_category *> s_records; // sorted by name ignoring case
// Keyed by the category's symbol, so names that differ only in case get separate records.
t_hashtab *s_bytable = nullptr;
t_hashtab *s_badges = nullptr;

// Frees the rows in owned but only drops the pointers in entries, because those entries belong to
// the catalogue or are rows already freed through owned.
void category_free(t_objdata_category *x)
{
    if (x->owned)
        for (t_dictionary *d : *x->owned)
            object_free(d);
    delete x->owned;
    delete x->entries;
}

// The object header is the first member of the record, which is what lets tables store &c->ob and
// cast it back to a record later.
t_objdata_category *category_new(t_symbol *name)
{
    if (!s_category_class) {
        s_category_class = class_new("objdata_category", nullptr, fn(category_free),
                                     long(sizeof(t_objdata_category)), nullptr, 0);
        class_register(sym("nobox"), s_category_class);
    }
    auto *x = static_cast<t_objdata_category *>(object_alloc(s_category_class));
    if (!x)
        return nullptr;
    x->name = name;
    x->entries = new std::vector<t_dictionary *>();
    x->owned = new std::vector<t_dictionary *>();
    return x;
}

t_symbol *entry_name(t_dictionary *d)
{
    t_symbol *s = nullptr;
    // A missing name gives the empty symbol and never null, so the sort comparisons can read its
    // text unchecked.
    return dictionary_getsym(d, sym("name"), &s) == 0 && s ? s : sym("");
}

void insert_sorted(t_objdata_category *c, t_dictionary *entry)
{
    const char *name = entry_name(entry)->name;
    // upper_bound places an entry after those with an equal name. With button, dial, slider in the
    // list, a new "Dial" compares equal to "dial" and lands between it and slider. The list must
    // already be in this order, so entries should enter only through here.
    auto at = std::upper_bound(c->entries->begin(), c->entries->end(), name, [](const char *n, t_dictionary *e) {
        return strcasecmp(n, entry_name(e)->name) < 0;
    });
    c->entries->insert(at, entry);
}

t_objdata_category *record_for(t_symbol *name, bool make)
{
    if (!s_bytable)
        s_bytable = hashtab_new(0);
    t_object *found = nullptr;
    if (hashtab_lookup(s_bytable, name, &found) == 0 && found)
        return reinterpret_cast<t_objdata_category *>(found);
    // With make false an unknown category stays unknown, so merely asking about a name doesn't
    // create an empty record.
    if (!make)
        return nullptr;
    t_objdata_category *c = category_new(name);
    hashtab_store(s_bytable, name, &c->ob);
    auto at = std::upper_bound(s_records.begin(), s_records.end(), name, [](t_symbol *n, t_objdata_category *r) {
        return strcasecmp(n->name, r->name->name) < 0;
    });
    s_records.insert(at, c);
    return c;
}

// A category name as the file holds it: a symbol, or a string object
// inside an array.
t_symbol *name_of(const t_atom *a)
{
    // Both forms end as a symbol. Symbols are unique per text, so callers can compare the result
    // by pointer whichever form the file used. Any other atom type gives null, which callers skip.
    if (atom_gettype(a) == A_SYM)
        return atom_getsym(a);
    if (atom_gettype(a) == A_OBJ) {
        auto *o = static_cast<t_object *>(atom_getobj(a));
        if (o && object_classname(o) == sym("string"))
            return sym(string_getptr(reinterpret_cast<t_string *>(o)));
    }
    return nullptr;
}

// The category names of an entry: its palette's when it has a palette.
void categories_of(t_dictionary *entry, long flags, long *ac, t_atom **av)
{
    *ac = 0;
    *av = nullptr;
    t_dictionary *from = entry;
    // Bit 1 of the flags says that the entry has a palette, and then only the palette's list
    // counts. If the palette can't be fetched the count stays 0, so a caller's loop simply doesn't
    // run.
    if (flags & 1) {
        t_object *palette = nullptr;
        if (dictionary_getdictionary(entry, sym("palette"), &palette) != 0 || !palette)
            return;
        from = reinterpret_cast<t_dictionary *>(palette);
    }
    if (dictionary_getatoms(from, sym("category"), ac, av) != 0) {
        *ac = 0;
        *av = nullptr;
    }
}

void objdata_initcategories(t_symbol *key, t_dictionary *entry)
{
    // The name has to be in the entry before it is filed, since insert_sorted orders by it;
    // without it the entry would sort as an empty string.
    dictionary_appendsym(entry, sym("name"), key);
    long flags = 0;
    t_object *paletteobj = nullptr;
    if (dictionary_getdictionary(entry, sym("palette"), &paletteobj) == 0 && paletteobj) {
        auto *palette = reinterpret_cast<t_dictionary *>(paletteobj);
        flags = 1;
        t_symbol *s = nullptr;
        if (dictionary_getsym(palette, sym("action"), &s) == 0 && s)
            dictionary_appendsym(entry, sym("palette_action"), s);
        // Cleared before each lookup so that a value left from the previous key can't be taken for
        // this one. A palette without a caption shows the class's own key.
        s = nullptr;
        dictionary_appendsym(entry, sym("palette_caption"),
                             dictionary_getsym(palette, sym("caption"), &s) == 0 && s ? s : key);
        s = nullptr;
        if (dictionary_getsym(palette, sym("pic"), &s) == 0 && s)
            dictionary_appendsym(entry, sym("pic"), s);
    }
    long ac = 0;
    t_atom *av = nullptr;
    categories_of(entry, flags, &ac, &av);
    for (long i = 0; i < ac; i++) {
        t_symbol *name = name_of(av + i);
        // An empty or unreadable name is reported and skipped, and the entry's other categories
        // are still filed.
        if (!name || !*name->name) {
            cpost("%s has an empty category\n", key->name);
            continue;
        }
        if (std::strstr(name->name, "Ulq") || std::strstr(name->name, "Audio"))
            flags += 8;
        if (std::strstr(name->name, "Glimra"))
            flags += 16;
        // Ends the filing at this point but keeps what came before: with Math, Unlisted, Data the
        // entry is filed under Math only. The flags below are written all the same.
        if (std::strstr(name->name, "Unlisted"))
            break;
        insert_sorted(record_for(name, true), entry);
    }
    // Written after the loop because the categories add to the value. objdata_performfilter reads
    // it back, both to hand to the filter and to find which category list to use.
    dictionary_appendlong(entry, sym("flags"), flags);
}

void merge_file(const char *name, int16_t folder)
{
    t_dictionary *d = nullptr;
    // An unreadable package file is reported and passed over; the catalogue keeps what it has.
    if (dictionary_read(name, folder, &d) != 0 || !d) {
        error("objdata_init: error reading dictionary %s", name);
        return;
    }
    // Keys the catalogue has already win.
    long n = 0;
    t_symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &n, &keys);
    for (long i = 0; i < n; i++) {
        // Files are merged one after another, so for a class named in several of them the
        // program's own entry wins, then that of the package file read first.
        if (dictionary_hasentry(s_catalogue, keys[i]))
            continue;
        t_object *entry = nullptr;
        if (dictionary_getdictionary(d, keys[i], &entry) == 0 && entry) {
            // The entry must leave d before it joins the catalogue, because d is freed at the end
            // and would otherwise still hold an entry the catalogue now uses.
            dictionary_chuckentry(d, keys[i]);
            dictionary_appenddictionary(s_catalogue, keys[i], entry);
        }
    }
    if (keys)
        dictionary_freekeys(d, n, keys);
    object_free(d);
}

// A null filter accepts everything; with a filter, any nonzero answer accepts.
long accepts(t_objdata_filter filter, void *data, t_symbol *name, t_symbol *digest, long flags, t_symbol *role)
{
    return filter ? filter(data, name, digest, flags, role) : 1;
}

// Does for a result table what record_for does for the shared one, without touching s_records or
// s_bytable.
t_objdata_category *result_record(t_hashtab *result, t_symbol *name)
{
    t_object *found = nullptr;
    if (hashtab_lookup(result, name, &found) == 0 && found)
        return reinterpret_cast<t_objdata_category *>(found);
    t_objdata_category *c = category_new(name);
    hashtab_store(result, name, &c->ob);
    return c;
}

// ---------------------------------------------------------------- object search

struct t_objectsearch {
    t_object ob;
    t_object *source;
    t_object *view;
    // Kept non-null from construction on, since search_getitem reads its text without a test.
    t_symbol *text;
};

t_kivclass *s_search_class = nullptr;

void *search_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = static_cast<t_objectsearch *>(object_alloc(s_search_class));
    if (!x)
        return nullptr;
    x->text = sym("");
    if (argc > 0 && atom_gettype(argv) == A_OBJ) {
        x->source = static_cast<t_object *>(atom_getobj(argv));
        // Attaching makes the source's notices arrive in search_notify, which is how x learns of a
        // new search text or of the source being freed.
        object_attach_byptr_register(&x->ob, x->source, sym("nobox"));
    }
    if (argc > 1 && atom_gettype(argv + 1) == A_OBJ)
        x->view = static_cast<t_object *>(atom_getobj(argv + 1));
    return x;
}

void search_free(t_objectsearch *x)
{
    // Null here when the source went first, as search_notify has then already detached and cleared
    // it.
    if (x->source)
        object_detach_byptr(&x->ob, x->source);
}

long search_count(t_objectsearch *)
{
    // Matches the length of the names array in search_getitem.
    return 3;
}

long search_rowheight(t_objectsearch *)
{
    return 22;
}

void search_getitem(t_objectsearch *x, long row, long, const char **text, const char **filename, const char **info)
{
    // The text handed out points into this one static string, so it holds only until the next
    // call; a caller that wants two rows at once must copy the first.
    static std::string shared;
    static const char *const names[] = {"huey", "dewey", "louie"};
    // Row 1 with the search text "osc" gives "dewey_osc". A row outside 0 to 2 gets the fallback
    // word instead of reading past the array.
    shared = std::string(row >= 0 && row < 3 ? names[row] : "quack") + "_" + x->text->name;
    if (text)
        *text = shared.c_str();
    if (filename)
        *filename = "";
    if (info)
        *info = "";
}

void search_itemcolors(t_objectsearch *, long row, long selected, t_jrgba *background, t_jrgba *selection,
                       t_jrgba *textcolor)
{
    // Even rows take the light colour and odd rows the dark one, so row 0 is light. Each colour
    // pointer may be null when the caller doesn't want that colour.
    if (background)
        jcolor_getcolor(sym(row % 2 ? "objectsearch_results_darkrowbg" : "objectsearch_results_lightrowbg"),
                        background, nullptr);
    if (selection) {
        if (selected)
            jcolor_getcolor(sym("patcher_box_selection"), selection, nullptr);
        else
            *selection = t_jrgba{0, 0, 0, 0};
    }
    if (textcolor)
        jcolor_getcolor(sym("objectsearch_results_textcolor"), textcolor, nullptr);
}

const char *search_rowfilename(t_objectsearch *)
{
    return "";
}

void *search_null(t_objectsearch *)
{
    return nullptr;
}

void search_nothing(t_objectsearch *) {}

t_kiv_err search_notify(t_objectsearch *x, t_symbol *, t_symbol *msg, t_object *sender, void *data)
{
    if (msg == sym("free") && sender == x->source) {
        // Detached and cleared while the source is still being freed, so that search_free doesn't
        // detach from it again.
        object_detach_byptr(&x->ob, x->source);
        x->source = nullptr;
    } else if (msg == sym("searchtext")) {
        // A notice without data means an empty search, which keeps text non-null. The view is
        // refreshed only after the new text is in place, as the rows are built from it.
        x->text = data ? static_cast<t_symbol *>(data) : sym("");
        if (x->view)
            object_method(x->view, sym("refresh"));
    }
    return 0;
}

} // namespace

// ---------------------------------------------------------------- the catalogue

long objdata_init(void)
{
    if (s_catalogue)
        return 0;
    int16_t folder = 0;
    // On failure the catalogue stays null, so a later call tries again.
    if (translation_getinterfacepath("obj-qlookup.json", &folder) != 0)
        return -1;
    return objdata_init_fromfolder(folder);
}

long objdata_init_fromfolder(int16_t folder)
{
    if (s_catalogue)
        return 0;
    t_dictionary *main = nullptr;
    if (dictionary_read("obj-qlookup.json", folder, &main) != 0 || !main) {
        cpost("no obj-qlookup.json in your interfaces folder\n");
        return -1;
    }
    // Set before the packages are read because merge_file writes straight into s_catalogue and
    // looks there for keys already taken.
    s_catalogue = main;
    if (t_linklist *list = packages_createsubpathlist("interfaces", 0)) {
        const long count = long(linklist_getsize(list));
        for (long i = 0; i < count; i++) {
            // The list's slots hold path numbers cast to pointers, not objects, so the value is
            // cast back and must not be dereferenced.
            const auto id = int16_t(intptr_t(linklist_getindex(list, i)));
            t_folderstate *state = path_openfolder(id);
            if (!state)
                continue;
            t_fourcc type = 0;
            char name[MAX_FILENAME_CHARS];
            // Any file whose name contains the text counts, so a package may ship
            // "extra-obj-qlookup.json" and have it merged too.
            while (path_foldernextfile(state, &type, name, 0))
                if (std::strstr(name, "obj-qlookup.json"))
                    merge_file(name, id);
            path_closefolder(state);
        }
        object_free(list);
    }
    long n = 0;
    t_symbol **keys = nullptr;
    // The keys are fetched after all merging, so package entries are filed in the same pass and
    // each key is handled once.
    dictionary_getkeys_ordered(s_catalogue, &n, &keys);
    for (long i = 0; i < n; i++) {
        t_object *entry = nullptr;
        if (dictionary_getdictionary(s_catalogue, keys[i], &entry) == 0 && entry)
            objdata_initcategories(keys[i], reinterpret_cast<t_dictionary *>(entry));
    }
    if (keys)
        dictionary_freekeys(s_catalogue, n, keys);
    // Published so that other components ask without linking.
    sym("objdata_ismemberofcategory")->thing = reinterpret_cast<t_object *>(objdata_ismemberofcategory);
    // The symbol's thing field carries a function's address here, so a reader must cast it back to
    // the exact function type and must not treat it as an object.
    sym("objdata_getcategorybadge")->thing = reinterpret_cast<t_object *>(objdata_getcategorybadge);
    return 0;
}

// The caller owns the returned table and frees it, as objdata_digest_of does. The catalogue
// entries found through it are still the catalogue's. Bit 2 of flags asks for the queries to be
// run as well.
t_hashtab *objdata_performfilter(t_objdata_filter filter, void *data, long flags, long querycount, t_object **queries)
{
    if (!s_catalogue)
        return nullptr;
    t_hashtab *result = hashtab_new(0);
    long n = 0;
    t_symbol **keys = nullptr;
    dictionary_getkeys_ordered(s_catalogue, &n, &keys);
    for (long i = 0; i < n; i++) {
        t_object *obj = nullptr;
        if (dictionary_getdictionary(s_catalogue, keys[i], &obj) != 0 || !obj)
            continue;
        auto *entry = reinterpret_cast<t_dictionary *>(obj);
        // Stays null for an entry without a digest, so a filter has to allow for that.
        t_symbol *digest = nullptr;
        dictionary_getsym(entry, sym("digest"), &digest);
        t_atom_long eflags = 0;
        dictionary_getlong(entry, sym("flags"), &eflags);
        // The filter is asked once per entry, before its categories are looked at. An entry in two
        // categories therefore gives one call, and one in none still gives a call.
        if (!accepts(filter, data, entry_name(entry), digest, long(eflags), sym("object")))
            continue;
        long ac = 0;
        t_atom *av = nullptr;
        categories_of(entry, long(eflags), &ac, &av);
        for (long k = 0; k < ac; k++) {
            t_symbol *name = name_of(av + k);
            // Only this name is left out; the loop goes on to the entry's remaining categories.
            if (!name || !*name->name || name == sym("Unlisted"))
                continue;
            insert_sorted(result_record(result, name), entry);
        }
    }
    if (keys)
        dictionary_freekeys(s_catalogue, n, keys);
    // Without bit 2 in flags the condition fails at once and no query is run.
    for (long q = 0; (flags & 2) && queries && q < querycount; q++) {
        if (!queries[q])
            continue;
        long count = 0;
        t_symbol **names = nullptr, **values = nullptr, *label = nullptr;
        // The query fills in the count and two parallel arrays: names[r] is the row's name and
        // values[r] its role. Both arrays are freed below.
        object_method(queries[q], sym("execute"), &count, &names, &values);
        object_method(queries[q], sym("getlabel"), &label);
        t_objdata_category *record = category_new(label ? label : sym(""));
        for (long r = 0; r < count && names && values; r++) {
            if (!accepts(filter, data, names[r], nullptr, 2, values[r]))
                continue;
            t_dictionary *row = dictionary_new();
            dictionary_appendsym(row, sym("name"), names[r]);
            dictionary_appendlong(row, sym("flags"), 2);
            dictionary_appendsym(row, sym("rolename"), values[r]);
            // A row belongs to no dictionary, so the record takes ownership; the sorted list gets
            // the same pointer and must not free it.
            record->owned->push_back(row);
            insert_sorted(record, row);
        }
        // A record is kept only with a label to store it under and at least one accepted row.
        // Otherwise it is freed, and its rows go with it through category_free.
        if (!record->entries->empty() && label)
            hashtab_store(result, label, &record->ob);
        else
            object_free(record);
        if (names)
            sysmem_freeptr(names);
        if (values)
            sysmem_freeptr(values);
    }
    return result;
}

long objdata_ismemberofcategory(t_symbol *name, t_symbol *category)
{
    t_objdata_category *c = category ? record_for(category, false) : nullptr;
    if (!c)
        return 0;
    // The list is ordered ignoring case but the match is by symbol, so "Dial" doesn't match "dial"
    // and the whole list has to be scanned.
    for (t_dictionary *e : *c->entries)
        if (entry_name(e) == name)
            return 1;
    return 0;
}

t_symbol *objdata_getcategorybadge(t_symbol *category)
{
    t_object *badge = nullptr;
    if (!s_badges || !category || hashtab_lookup(s_badges, category, &badge) != 0)
        return nullptr;
    return reinterpret_cast<t_symbol *>(badge);
}

void objdata_setcategorybadge(t_symbol *category, t_symbol *badge)
{
    if (!category)
        return;
    if (!s_badges) {
        s_badges = hashtab_new(0);
        // The values are symbols cast to object pointers, so the table is set to hold them as
        // plain data.
        hashtab_flags(s_badges, CONTAINER_FLAG_DATA);
    }
    // Storing a null badge makes the getter answer null, just as for a category that has no badge.
    hashtab_store(s_badges, category, reinterpret_cast<t_object *>(badge));
}

// Works only for a category that has a record already and a class in the catalogue; otherwise
// nothing changes. The record is updated first, then the palette's own list, which later filter
// runs read.
void objdata_addobjecttocategory(t_symbol *name, t_symbol *category)
{
    t_object *obj = nullptr;
    t_objdata_category *c = category ? record_for(category, false) : nullptr;
    if (!s_catalogue || !c || !name || dictionary_getdictionary(s_catalogue, name, &obj) != 0 || !obj)
        return;
    auto *entry = reinterpret_cast<t_dictionary *>(obj);
    insert_sorted(c, entry);
    t_object *palette = nullptr;
    long ac = 0;
    t_atom *av = nullptr;
    if (dictionary_getdictionary(entry, sym("palette"), &palette) != 0 || !palette)
        return;
    auto *p = reinterpret_cast<t_dictionary *>(palette);
    // Works on a copy, because the append at the end replaces the very array being read.
    if (dictionary_copyatoms(p, sym("category"), &ac, &av) != 0)
        return;
    // As symbols: the string objects of the old array go with it.
    std::vector<t_atom> names;
    for (long i = 0; i < ac; i++)
        if (t_symbol *n = name_of(av + i)) {
            t_atom a;
            atom_setsym(&a, n);
            names.push_back(a);
        }
    sysmem_freeptr(av);
    t_atom a;
    atom_setsym(&a, category);
    names.push_back(a);
    // With Math in the old list and Basic as the new category, the palette now holds Math, Basic.
    dictionary_appendatoms(p, sym("category"), long(names.size()), names.data());
}

long objdata_categoryname_sort(t_objdata_category *a, t_objdata_category *b)
{
    if (!a || !b)
        return 0;
    t_symbol *basic = sym("Basic");
    // Basic comes before everything else. Two Basic records compare as not less, which a sort
    // needs for equal elements.
    if (a->name == basic || b->name == basic)
        return a->name == basic && b->name != basic;
    // Unlike the orders above, this one minds case: "Zeta" sorts before "alpha".
    return std::strcmp(a->name->name, b->name->name) < 0;
}

t_symbol *objdata_category_name(t_objdata_category *c)
{
    return c ? c->name : nullptr;
}

long objdata_category_count(t_objdata_category *c)
{
    return c ? long(c->entries->size()) : 0;
}

t_dictionary *objdata_category_entry(t_objdata_category *c, long index)
{
    // A null category or an index out of range gives null. The entry returned is still owned by
    // the catalogue or the record.
    return c && index >= 0 && index < long(c->entries->size()) ? (*c->entries)[size_t(index)] : nullptr;
}

void objectsearch_initclass(void)
{
    if (s_search_class)
        return;
    t_kivclass *c = class_new("objectsearch", fn(search_new), fn(search_free), long(sizeof(t_objectsearch)),
                              nullptr, A_GIMME, 0);
    // The results list box finds these by name, so the strings and the argument lists of the
    // functions have to stay in step with its calls.
    class_addmethod(c, fn(search_count), "results_count", A_CANT, 0);
    class_addmethod(c, fn(search_rowheight), "results_getrowheight", A_CANT, 0);
    class_addmethod(c, fn(search_getitem), "results_getitem", A_CANT, 0);
    class_addmethod(c, fn(search_itemcolors), "results_itemcolors", A_CANT, 0);
    class_addmethod(c, fn(search_rowfilename), "results_rowfilename", A_CANT, 0);
    class_addmethod(c, fn(search_null), "results_getdrag", A_CANT, 0);
    class_addmethod(c, fn(search_null), "results_previewcomponent", A_CANT, 0);
    class_addmethod(c, fn(search_nothing), "results_itemdblclick", A_CANT, 0);
    class_addmethod(c, fn(search_nothing), "results_itemselected", A_CANT, 0);
    class_addmethod(c, fn(search_notify), "notify", A_CANT, 0);
    class_register(sym("nobox"), c);
    s_search_class = c;
}

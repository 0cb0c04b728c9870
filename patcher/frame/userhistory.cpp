#include "patcher/frame/userhistory.h"

#include "kernel/seams/seam_table.h"
#include "kiv_dictfiles.h"
#include "kiv_prefs.h"
#include "kiv_filekind.h"
#include "model/editing/retype.h"
#include "model/periphery/autocompletion.h"

#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace
{

const char *const k_filename = "userhistory.kivpref";
const char *const k_damagedname = "userhistory-damaged.kivpref";

// A history is a list, most recent first; moving a text to the front finds
// it through the index, so adding costs no walk of a long history.
struct History {
    std::list<t_historyentry *> entries;
    std::map<t_symbol *, std::list<t_historyentry *>::iterator> bytext;
    t_atom_long counter = 0;
};

// The histories live until the program ends (a window closing at exit may
// still add to one): never destroyed, so their entries stay held.
std::map<t_symbol *, History> &histories()
{
    static auto &h = *new std::map<t_symbol *, History>;
    return h;
}

bool s_read = false;
t_kivclass *s_class = nullptr;

t_symbol *empty()
{
    return gensym("");
}

t_historyentry *entry_new(t_symbol *text, t_symbol *kind, t_symbol *other, t_atom_long date)
{
    auto *e = static_cast<t_historyentry *>(object_alloc(s_class));
    if (!e)
        return nullptr;
    e->text = text;
    e->kind = kind ? kind : empty();
    e->othertext = other ? other : empty();
    e->date = date;
    return e;
}

void history_clear(History &h)
{
    for (t_historyentry *e : h.entries)
        object_free(&e->ob);
    h.entries.clear();
    h.bytext.clear();
}

void append(History &h, t_historyentry *e)
{
    h.entries.push_back(e);
    h.bytext[e->text] = std::prev(h.entries.end());
}

// A file that cannot be read as a history keeps what it holds under another
// name, so the first save starts a new one without destroying it.
// False when it stays where it is.
bool set_aside(short path)
{
    char from[MAX_PATH_CHARS] = "", to[MAX_PATH_CHARS] = "";
    if (path_toabsolutesystempath(path, k_filename, from) == 0 &&
        path_toabsolutesystempath(path, k_damagedname, to) == 0 && std::rename(from, to) == 0) {
        error("%s could not be read: kept as %s, and a new history is started", k_filename, k_damagedname);
        return true;
    }
    error("%s could not be read and could not be set aside: the history is not saved this run", k_filename);
    return false;
}

// Set while a damaged file could not be moved away: saving would destroy
// what it holds.
bool s_readonly = false;

void restore()
{
    int16_t path = 0;
    if (preferences_path(nullptr, 0, &path) != 0)
        return;
    char full[MAX_PATH_CHARS] = "";
    if (path_toabsolutesystempath(path, k_filename, full) != 0)
        return;
    if (FILE *f = std::fopen(full, "rb"))
        std::fclose(f);
    else
        return; // no file yet: the first save makes it
    t_dictionary *d = nullptr;
    const t_kiv_err err = dictionary_read(k_filename, path, &d);
    if (err != 0 || !d) {
        if (d)
            object_free(d);
        s_readonly = !set_aside(path);
        return;
    }
    long nkeys = 0;
    t_symbol **keys = nullptr;
    dictionary_getkeys(d, &nkeys, &keys);
    for (long k = 0; k < nkeys; k++) {
        long ac = 0;
        t_atom *av = nullptr;
        if (dictionary_getatoms(d, keys[k], &ac, &av) != 0 || ac <= 0)
            continue;
        History &h = histories()[keys[k]];
        history_clear(h);
        long n = 0;
        for (long i = 0; i < ac; i++)
            if (atom_gettype(av + i) == A_OBJ &&
                object_classname(atom_getobj(av + i)) == gensym("dictionary"))
                n++;
        t_atom_long date = n;
        for (long i = 0; i < ac; i++) {
            if (atom_gettype(av + i) != A_OBJ)
                continue;
            auto *e = reinterpret_cast<t_dictionary *>(atom_getobj(av + i));
            if (object_classname(reinterpret_cast<t_object *>(e)) != gensym("dictionary"))
                continue;
            t_symbol *text = nullptr, *kind = nullptr, *other = nullptr;
            dictionary_getsym(e, gensym("text"), &text);
            dictionary_getsym(e, gensym("kind"), &kind);
            dictionary_getsym(e, gensym("othertext"), &other);
            if (!text || h.bytext.count(text)) {
                date--;
                continue;
            }
            if (t_historyentry *x = entry_new(text, kind, other, date--))
                append(h, x);
        }
        h.counter = n;
        if (h.entries.empty())
            histories().erase(keys[k]);
    }
    if (keys)
        dictionary_freekeys(d, nkeys, keys);
    object_free(d);
}

// The history seams of the model, as its callers ask.
void aids_add(t_symbol *historyname, const char *text, t_symbol *kind, t_object *)
{
    if (text && *text)
        userhistory_add(historyname, gensym(text), kind, nullptr);
}

long aids_search(t_symbol *historyname, const char *text, long count, t_object **records)
{
    long n = 0;
    t_historyentry *found = nullptr;
    userhistory_search(historyname, text, &n, &found);
    sysmem_freeptr(found);
    (void)records;
    return count > 0 ? std::min(n, count) : n;
}

long autocomplete_history(t_symbol *historyname, const char *text, t_symbol ***texts, t_atom_long **stamps)
{
    *texts = nullptr;
    *stamps = nullptr;
    long n = 0;
    t_historyentry *found = nullptr;
    userhistory_search(historyname, text, &n, &found);
    if (n <= 0)
        return 0;
    *texts = static_cast<t_symbol **>(sysmem_newptr(long(sizeof(t_symbol *)) * n));
    *stamps = static_cast<t_atom_long *>(sysmem_newptr(long(sizeof(t_atom_long)) * n));
    if (!*texts || !*stamps) {
        sysmem_freeptr(*texts);
        sysmem_freeptr(*stamps);
        sysmem_freeptr(found);
        *texts = nullptr;
        *stamps = nullptr;
        return 0;
    }
    for (long i = 0; i < n; i++) {
        (*texts)[i] = found[i].text;
        (*stamps)[i] = found[i].date;
    }
    sysmem_freeptr(found);
    return n;
}

} // namespace

void userhistory_init(void)
{
    if (!s_class) {
        s_class = class_new("historyentry", nullptr, nullptr, sizeof(t_historyentry), nullptr, 0);
        class_register(gensym("nobox"), s_class);
    }
    if (!s_read) {
        s_read = true;
        restore();
    }
}

void userhistory_add(t_symbol *historyname, t_symbol *text, t_symbol *kind, t_symbol *othertext)
{
    if (!historyname || !text)
        return;
    userhistory_init();
    History &h = histories()[historyname];
    auto it = h.bytext.find(text);
    if (it != h.bytext.end()) {
        object_free(&(*it->second)->ob);
        h.entries.erase(it->second);
        h.bytext.erase(it);
    }
    t_historyentry *e = entry_new(text, kind, othertext, ++h.counter);
    if (!e)
        return;
    h.entries.push_front(e);
    h.bytext[text] = h.entries.begin();
}

void userhistory_search(t_symbol *historyname, const char *text, long *count, t_historyentry **records)
{
    if (count)
        *count = 0;
    if (records)
        *records = nullptr;
    if (!historyname || !count || !records)
        return;
    userhistory_init();
    auto hit = histories().find(historyname);
    if (hit == histories().end())
        return;
    const char *want = text ? text : "";
    std::vector<t_historyentry *> found;
    for (t_historyentry *e : hit->second.entries)
        if (std::strstr(e->text->name, want))
            found.push_back(e);
    if (found.empty())
        return;
    auto *out = static_cast<t_historyentry *>(sysmem_newptr(long(sizeof(t_historyentry) * found.size())));
    if (!out)
        return;
    for (size_t i = 0; i < found.size(); i++)
        std::memcpy(out + i, found[i], sizeof(t_historyentry));
    *records = out;
    *count = long(found.size());
}

void userhistory_save(void)
{
    if (histories().empty())
        return;
    if (s_readonly)
        return;
    int16_t path = 0;
    if (preferences_path(nullptr, 1, &path) != 0)
        return;
    t_dictionary *d = dictionary_new();
    for (auto &[name, h] : histories()) {
        std::vector<t_atom> atoms;
        for (t_historyentry *e : h.entries) {
            t_dictionary *x = dictionary_new();
            dictionary_appendsym(x, gensym("kind"), e->kind);
            if (e->othertext && *e->othertext->name)
                dictionary_appendsym(x, gensym("othertext"), e->othertext);
            dictionary_appendlong(x, gensym("date"), e->date);
            dictionary_appendsym(x, gensym("text"), e->text);
            t_atom a;
            atom_setobj(&a, x);
            atoms.push_back(a);
        }
        if (!atoms.empty())
            dictionary_appendatoms(d, name, long(atoms.size()), atoms.data());
    }
    dictionary_write(d, k_filename, path);
    object_free(d);
}

void userhistory_reset(void)
{
    for (auto &[name, h] : histories())
        history_clear(h);
    histories().clear();
    s_read = false;
    s_readonly = false;
}

void userhistory_fill_seams(void)
{
    // The file database and the class documentation join these tables at
    // their own start-ups.
    static t_editaids_services s_aids{};
    if (const t_editaids_services *now = t_seam_table<t_editaids_services>::installed())
        s_aids = *now;
    s_aids.userhistory_add = aids_add;
    s_aids.userhistory_search = aids_search;
    editaids_services_set(&s_aids);
    static t_autocomplete_services s_ac{};
    if (const t_autocomplete_services *now = t_seam_table<t_autocomplete_services>::installed())
        s_ac = *now;
    s_ac.history_search = autocomplete_history;
    s_ac.kind_icon = [](t_symbol *kind) { return static_cast<t_object *>(filekind_nametoicon(kind)); };
    autocomplete_services_set(&s_ac);
}

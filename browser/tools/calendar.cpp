// The event calendar: events by day under "%d-%02d-%02d" keys, read from
// and saved to "kivcalendar.json" in the preferences folder after every
// change, with the date categories the stream view lists by.

#include "browser/tools/calendar_internal.h"

#include "kernel/seams/app_services.h"
#include "kiv.h"
#include "kiv_calendar.h"
#include "kiv_dictfiles.h"
#include "kiv_filekind.h"
#include "kiv_prefs.h"
#include "kiv_string.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{

// Keeps one calendar object, s_calendar, whose map from date-key symbols to event lists is the
// state the functions here share. calendar_init registers the class and calls calendar_open, which
// builds the object and fills it through from_dictionary. calendar_addevent replaces or appends an
// event under today's key, then autosave turns the map back into a dictionary with to_dictionary.
// Lookups by date or category go through calendar_getdatekey, so writers and readers must spell
// keys the same way. The map owns the events; callers receive pointers into it.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

const char *const k_file = "kivcalendar.json";
const int64_t k_day = 86400;

struct t_calendar {
    t_object ob;
    // Held by pointer because object_alloc hands out raw object memory and runs no C++
    // constructor; calendar_open creates the map with new and calendar_free deletes it.
    std::map<t_symbol *, std::vector<t_datedevent *>> *days;
    char dirty;
};

t_kivclass *s_class = nullptr;
t_calendar *s_calendar = nullptr;
// True while from_dictionary fills the map, so that calendar_addevent does not write a half-read
// calendar back over its file.
bool s_reading = false;

// Frees the two string objects the event owns and then its record. The kind, type and filekind
// symbols are interned and shared, so they are left alone.
void event_free(t_datedevent *e)
{
    if (e->pathname)
        object_free(e->pathname);
    if (e->name)
        object_free(e->name);
    sysmem_freeptr(e);
}

// An event, or null when the path name does not name a file in an
// existing folder.
t_datedevent *event_new(const char *pathname, const char *name, t_symbol *type, t_symbol *kind, int64_t time)
{
    int16_t folder = 0;
    char file[MAX_PATH_CHARS];
    if (!pathname || path_frompathname(pathname, &folder, file) != 0)
        return nullptr;
    auto *e = static_cast<t_datedevent *>(sysmem_newptrclear(long(sizeof(t_datedevent))));
    if (!e)
        return nullptr;
    e->time = time;
    // Null arguments are replaced here, so state_of, calendar_search and to_dictionary can use the
    // symbols and strings without testing for null.
    e->kind = kind ? kind : sym("");
    e->pathname = string_new(pathname);
    e->name = string_new(name ? name : "");
    e->type = type ? type : sym("");
    t_symbol *fk = nullptr;
    e->filekind = filekind_getname_fromfilename(file, 0, &fk) == 0 && fk ? fk : sym("");
    return e;
}

// Goes through the same date key as a lookup by year, month and day, so an event filed by its time
// is found again by its date.
t_symbol *key_of_seconds(int64_t seconds)
{
    t_datetime d{};
    systime_secondstodate(uint32_t(seconds), &d);
    t_symbol *key = nullptr;
    calendar_getdatekey(&d, &key);
    return key;
}

// The days of a category, as days back from now.
std::vector<int> days_of(t_symbol *category)
{
    static const std::map<std::string, std::vector<int>> k_categories = {
        {"today", {0}},
        {"yesterday", {1}},
        {"2daysago", {2}},
        {"3daysago", {3}},
        {"4daysago", {4}},
        {"5daysago", {5}},
        {"6daysago", {6}},
        {"7daysago", {7}},
        {"last2weeks", {7, 8, 9, 10, 11, 12, 13}},
        {"last30days", {14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}},
    };
    // A null or unknown category gives no days, and so a count of 0 and no items. "morethan30days"
    // is interned in calendar_init but has no entry here.
    auto it = category ? k_categories.find(category->name) : k_categories.end();
    return it == k_categories.end() ? std::vector<int>{} : it->second;
}

// Collects pointers to the lists of the category's days, nearest day first. They point into the
// map, so they are for immediate use. The clock is read once, so one call measures its days from
// the same moment.
std::vector<std::vector<t_datedevent *> *> lists_of(t_calendar *x, t_symbol *category)
{
    std::vector<std::vector<t_datedevent *> *> out;
    const int64_t now = systime_seconds();
    // Steps back in fixed 86400-second days: for "3daysago" the key is that of now - 259200. Using
    // find rather than indexing keeps a mere query from adding empty days to the map.
    for (int back : days_of(category))
        if (auto it = x->days->find(key_of_seconds(now - back * k_day)); it != x->days->end())
            out.push_back(&it->second);
    return out;
}

t_atom_long calendar_numitemsinrange(t_calendar *x, t_symbol *category)
{
    t_atom_long n = 0;
    for (auto *l : lists_of(x, category))
        n += t_atom_long(l->size());
    return n;
}

// Treats the category's day lists as one long sequence, in the order lists_of gives. The event
// handed out still belongs to the calendar, and an index out of range leaves null.
void calendar_getnthiteminrange(t_calendar *x, t_symbol *category, long index, t_datedevent **out)
{
    *out = nullptr;
    if (index < 0)
        return;
    for (auto *l : lists_of(x, category)) {
        if (size_t(index) < l->size()) {
            *out = (*l)[size_t(index)];
            return;
        }
        // Makes the index relative to the next list. With lists of 3 and 4 events, index 5 becomes
        // 2 and picks the third event of the second list.
        index -= long(l->size());
    }
}

const std::vector<t_datedevent *> *day_of(t_calendar *x, long year, long month, long day)
{
    t_datetime d{};
    d.year = int32_t(year);
    d.month = int32_t(month);
    d.day = int32_t(day);
    t_symbol *key = nullptr;
    calendar_getdatekey(&d, &key);
    auto it = x->days->find(key);
    return it == x->days->end() ? nullptr : &it->second;
}

// 0 for a day without events, 1 for a day with events, 2 as soon as one of them is a completed
// lesson. A null list counts as a day without events.
long state_of(const std::vector<t_datedevent *> *list)
{
    if (!list || list->empty())
        return 0;
    for (t_datedevent *e : *list)
        if (e->kind == sym("completed_lesson"))
            return 2;
    return 1;
}

// The day state of a date, for the month grid.
void calendar_getdaystate(t_calendar *x, long year, long month, long day, long *state)
{
    if (state)
        *state = state_of(day_of(x, year, month, day));
}

// A date's events in their order (the calendar's own; valid until it
// changes), for the day menu.
void calendar_getdayevents(t_calendar *x, long year, long month, long day, long *count, t_datedevent ***events)
{
    const std::vector<t_datedevent *> *list = day_of(x, year, month, day);
    if (count)
        *count = list ? long(list->size()) : 0;
    if (events)
        *events = list && !list->empty() ? const_cast<t_datedevent **>(list->data()) : nullptr;
}

// Events are plain pointers in the vectors, so they must be freed one by one before the map goes;
// deleting the map alone would not release them.
void calendar_free(t_calendar *x)
{
    for (auto &[key, list] : *x->days)
        for (t_datedevent *e : list)
            event_free(e);
    delete x->days;
}

// Builds one entry per day key, holding an array of event dictionaries in list order. The file
// kind is not written, since event_new works it out again from the file name. The caller frees the
// result.
t_dictionary *to_dictionary(t_calendar *x)
{
    t_dictionary *d = dictionary_new();
    for (const auto &[key, list] : *x->days) {
        std::vector<t_atom> atoms;
        for (t_datedevent *e : list) {
            t_dictionary *entry = dictionary_new();
            char time[32];
            // The time is stored as decimal text in 64-bit width; from_dictionary reads it back
            // with strtoll.
            std::snprintf(time, sizeof time, "%lld", static_cast<long long>(e->time));
            dictionary_appendstring(entry, sym("timestring"), time);
            dictionary_appendstring(entry, sym("pathname"), string_getptr(e->pathname));
            dictionary_appendstring(entry, sym("name"), string_getptr(e->name));
            dictionary_appendsym(entry, sym("kind"), e->kind);
            dictionary_appendsym(entry, sym("type"), e->type);
            t_atom a;
            atom_setobj(&a, entry);
            atoms.push_back(a);
        }
        dictionary_appendatoms(d, key, long(atoms.size()), atoms.data());
    }
    return d;
}

// Does nothing unless dirty is set, so calendar_addevent has to set the flag first. Listeners are
// notified after the write step, when the map already holds the change.
void autosave(t_calendar *x)
{
    if (!x->dirty)
        return;
    int16_t prefs = 0;
    t_dictionary *d = to_dictionary(x);
    if (preferences_path("", 1, &prefs) == 0)
        dictionary_write(d, k_file, prefs);
    x->dirty = 0;
    object_notify(&x->ob, sym("modified"), nullptr);
    object_free(d);
}

// Noon of the day a key names.
int64_t noon_of(t_symbol *key)
{
    t_datetime d{};
    calendar_correctdate(key, &d);
    d.hour = 12;
    d.minute = d.second = d.millisecond = 0;
    return systime_datetoseconds(&d);
}

// Rebuilds the map from the saved form, passing over whatever does not have the expected shape:
// days without atoms, items that are not dictionaries, and events that event_new refuses.
void from_dictionary(t_calendar *x, t_dictionary *d)
{
    s_reading = true;
    long n = 0;
    t_symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &n, &keys) == 0 && keys) {
        for (long k = 0; k < n; k++) {
            long ac = 0;
            t_atom *av = nullptr;
            if (dictionary_getatoms(d, keys[k], &ac, &av) != 0 || ac < 1)
                continue;
            // Indexing creates the day even if none of its events turn out usable; such an empty
            // list counts as no events in state_of.
            std::vector<t_datedevent *> &list = (*x->days)[keys[k]];
            for (long i = 0; i < ac; i++) {
                t_object *o =
                    atom_gettype(av + i) == A_OBJ ? static_cast<t_object *>(atom_getobj(av + i)) : nullptr;
                if (!o || object_classname(o) != sym("dictionary"))
                    continue;
                auto *entry = reinterpret_cast<t_dictionary *>(o);
                const char *pathname = nullptr, *name = nullptr, *timestring = nullptr;
                t_symbol *kind = nullptr, *type = nullptr;
                t_atom_long time = 0;
                dictionary_getstring(entry, sym("pathname"), &pathname);
                dictionary_getstring(entry, sym("name"), &name);
                dictionary_getsym(entry, sym("kind"), &kind);
                dictionary_getsym(entry, sym("type"), &type);
                // The text form of the time is preferred, with a numeric "time" entry as the
                // fallback when "timestring" is absent.
                if (dictionary_getstring(entry, sym("timestring"), &timestring) == 0 && timestring)
                    time = std::strtoll(timestring, nullptr, 10);
                else
                    dictionary_getlong(entry, sym("time"), &time);
                // Without a usable time the event is placed at midday of its key: under
                // "2024-03-05" it gets 12:00:00 of 5 March 2024, which keeps it on the day it is
                // filed under.
                if (time <= 0)
                    time = noon_of(keys[k]);
                // An event whose path no longer resolves is dropped here, and since saving writes
                // just what the map holds, it is also gone from the file after the next change.
                if (t_datedevent *e = event_new(pathname, name, type, kind, time))
                    list.push_back(e);
            }
        }
        dictionary_freekeys(d, n, keys);
    }
    s_reading = false;
}

template <class F> method M(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

} // namespace

void calendar_correctdate(t_symbol *key, t_datetime *date)
{
    *date = {};
    const char *s = key ? key->name : "";
    // A null or short key leaves the date all zero, and the check keeps the fixed offsets 5 and 8
    // inside the string.
    if (std::strlen(s) < 10)
        return;
    date->year = std::atoi(std::string(s, 4).c_str());
    date->month = std::atoi(std::string(s + 5, 2).c_str());
    date->day = std::atoi(std::string(s + 8, 2).c_str());
}

void calendar_close_for_tests(void)
{
    if (s_calendar)
        object_free(s_calendar);
    s_calendar = nullptr;
}

extern "C" {

void calendar_getdatekey(const t_datetime *date, t_symbol **key)
{
    char text[32];
    // Month and day are padded to two digits, as in "2024-03-05", so that four-digit years sort by
    // date when keys are compared as text. A null date gives "0-00-00".
    std::snprintf(text, sizeof text, "%d-%02d-%02d", date ? date->year : 0, date ? date->month : 0,
                  date ? date->day : 0);
    if (key)
        *key = sym(text);
}

void calendar_init(void)
{
    // The class is registered once, while calendar_open below runs on each call and returns at
    // once if a calendar exists. calendar_open allocates from s_class, so this block has to come
    // first.
    if (!s_class) {
        s_class = class_new("calendar", nullptr, M(calendar_free), sizeof(t_calendar), nullptr, 0);
        class_addmethod(s_class, M(calendar_numitemsinrange), "numitemsinrange", A_CANT, 0);
        class_addmethod(s_class, M(calendar_getnthiteminrange), "getnthiteminrange", A_CANT, 0);
        class_addmethod(s_class, M(calendar_getdaystate), "getdaystate", A_CANT, 0);
        class_addmethod(s_class, M(calendar_getdayevents), "getdayevents", A_CANT, 0);
        class_register(sym("nobox"), s_class);
        for (const char *s : {"completed_lesson", "lesson", "document", "project", "helpfile", "today",
                              "yesterday", "2daysago", "3daysago", "4daysago", "5daysago", "6daysago",
                              "7daysago", "last2weeks", "last30days", "morethan30days"})
            sym(s);
    }
    calendar_open();
}

void calendar_open(void)
{
    if (s_calendar)
        return;
    int16_t prefs = 0;
    // Without a preferences folder no object is made, so calendar_get stays null and a later call
    // tries again.
    if (preferences_path("", 1, &prefs) != 0)
        return;
    auto *x = static_cast<t_calendar *>(object_alloc(s_class));
    if (!x)
        return;
    x->days = new std::map<t_symbol *, std::vector<t_datedevent *>>;
    x->dirty = 0;
    object_register(sym("nobox"), symbol_unique(), &x->ob);
    s_calendar = x;
    // A missing file leaves the calendar empty; a malformed one is reported
    // by the reader.
    t_dictionary *d = nullptr;
    t_fileinformation info;
    if (path_fileinfo(k_file, prefs, &info) == 0 && dictionary_read(k_file, prefs, &d) == 0 && d) {
        from_dictionary(x, d);
        object_free(d);
    }
}

t_object *calendar_get(void)
{
    return s_calendar ? &s_calendar->ob : nullptr;
}

// Files an event under today, creating the calendar if needed. Nothing is recorded while
// app_recent_initializing reports true.
void calendar_addevent(const char *pathname, const char *name, t_symbol *type, t_symbol *kind)
{
    if (app_recent_initializing())
        return;
    if (!s_calendar)
        calendar_init();
    if (!s_calendar)
        return;
    const int64_t now = systime_seconds();
    t_datedevent *e = event_new(pathname, name, type, kind, now);
    if (!e)
        return;
    std::vector<t_datedevent *> &list = (*s_calendar->days)[key_of_seconds(now)];
    // One path and type appear once per day: a repeat removes the older event and goes to the end
    // of the list with the new time and kind. The loop must stop after erase, which invalidates
    // the iterator.
    for (auto it = list.begin(); it != list.end(); ++it)
        if (!std::strcmp(string_getptr((*it)->pathname), pathname) && (*it)->type == e->type) {
            event_free(*it);
            list.erase(it);
            break;
        }
    list.push_back(e);
    if (!s_reading) {
        s_calendar->dirty = 1;
        autosave(s_calendar);
    }
}

void calendar_search(const char *name, t_symbol *type, long flags, t_datetime *date, t_symbol **kind)
{
    // The wanted kind has to be read before the next lines clear *kind, because the same argument
    // carries it in and the found kind out.
    t_symbol *wanted = (flags & 2) && kind ? *kind : nullptr;
    if (kind)
        *kind = nullptr;
    if (date)
        *date = {};
    if (!s_calendar || !name)
        return;
    std::vector<t_symbol *> keys;
    for (const auto &[key, list] : *s_calendar->days)
        keys.push_back(key);
    // The map is ordered by symbol address, not by date, so the keys are sorted as text. That runs
    // from oldest to newest; without flag 1 the order is turned round and the newest day is
    // searched first.
    std::sort(keys.begin(), keys.end(),
              [](t_symbol *a, t_symbol *b) { return std::strcmp(a->name, b->name) < 0; });
    if (!(flags & 1))
        std::reverse(keys.begin(), keys.end());
    for (t_symbol *key : keys)
        for (t_datedevent *e : (*s_calendar->days)[key]) {
            // Compares just the last path component with name, so "/a/b/x.txt" matches "x.txt"
            // whatever its folder.
            const char *p = string_getptr(e->pathname);
            const char *slash = std::strrchr(p, '/');
            if (e->type != type || std::strcmp(slash ? slash + 1 : p, name) != 0)
                continue;
            if (date)
                systime_secondstodate(uint32_t(e->time), date);
            if (kind)
                *kind = e->kind;
            if (!wanted || e->kind == wanted)
                return;
            break; // the first match of the day; go on with the next day
        }
}

long calendar_todayisspecial(void)
{
    if (!s_calendar)
        return 0;
    auto it = s_calendar->days->find(key_of_seconds(systime_seconds()));
    return state_of(it == s_calendar->days->end() ? nullptr : &it->second);
}

} // extern "C"

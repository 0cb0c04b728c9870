/*
 * Loads lessons from dictionary files, opens their work patchers and keeps track of which lesson
 * is under way or done. lesson_open reads a file into a t_lesson, and lesson_show logs the start
 * in the calendar and builds the work patcher, with a player in its drawer when a player maker is
 * set. The lesson attaches to that patcher, so its closing comes back through lesson_notify to
 * lesson_workclosed. Changes of state are announced through a single headmaster object. Lessons
 * also share a table of topics, and each must take itself out of it before its memory goes.
 */
#include "docs/lessons/lesson.h"

#include "kernel/seams/docs_services.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

t_kivclass *s_lesson_class = nullptr;
t_kivclass *s_headmaster_class = nullptr;
// Topic symbol to the list of lessons that name it. The lists only refer to the lessons, so a
// lesson has to leave them before it is freed.
t_hashtab *s_lesson_topics = nullptr;
t_object *s_headmaster_instance = nullptr;
t_rect s_lesson_displayrect = {0, 0, 1024, 768};
// 38 percent of the 1024 above, cut to a whole number; lesson_setdisplayrect changes both
// together.
long s_lesson_drawerwidth = 389;
t_lesson_playermaker s_playermaker = nullptr;

t_symbol *sym(const char *s)
{
    return gensym(s);
}

method M(auto f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// An object atom can hold an object of any class, so the class name is checked before callers cast
// it to t_dictionary.
bool is_dictionary(const t_atom &a)
{
    return atom_gettype(&a) == A_OBJ && atom_getobj(&a) &&
           object_classname(atom_getobj(&a)) == sym("dictionary");
}

// Null for a missing entry, a null dictionary or an object of another class, so callers can test
// and use the result in one condition.
t_dictionary *subdictionary(t_dictionary *d, const char *key)
{
    t_object *o = nullptr;
    if (!d || dictionary_getdictionary(d, sym(key), &o) != 0 || !o ||
        object_classname(o) != sym("dictionary"))
        return nullptr;
    return reinterpret_cast<t_dictionary *>(o);
}

// A symbol entry as a symbol; numbers and other values leave the default.
t_symbol *entry_sym(t_dictionary *d, const char *key, t_symbol *def)
{
    t_symbol *s = nullptr;
    return (d && dictionary_getsym(d, sym(key), &s) == 0 && s) ? s : def;
}

const char *entry_text(t_dictionary *d, const char *key)
{
    const char *t = nullptr;
    return (d && dictionary_getstring(d, sym(key), &t) == 0 && t) ? t : "";
}

t_atom_long entry_long(t_dictionary *d, const char *key, t_atom_long def)
{
    t_atom_long v = def;
    // The default is put back on failure, in case the failed call wrote to v.
    if (d && dictionary_getlong(d, sym(key), &v) != 0)
        v = def;
    return v;
}

// The lesson's file, full path, for the calendar.
std::string full_pathname(t_lesson *x)
{
    char full[MAX_PATH_CHARS] = "";
    if (!x->filename || path_toabsolutesystempath(x->path, x->filename->name, full) != 0)
        return x->filename ? x->filename->name : "";
    return full;
}

std::vector<t_symbol *> *topics_of(t_lesson *x)
{
    return static_cast<std::vector<t_symbol *> *>(x->topics);
}

// Only the lesson's own topics are looked at: freeing a catalogue of many
// lessons stays linear in them.
void drop_from_topics(t_lesson *x)
{
    std::vector<t_symbol *> *topics = topics_of(x);
    if (!topics)
        return;
    for (t_symbol *topic : *topics) {
        t_object *o = nullptr;
        if (!s_lesson_topics || hashtab_lookup(s_lesson_topics, topic, &o) != 0 || !o)
            continue;
        auto *list = reinterpret_cast<t_linklist *>(o);
        // Repeated until nothing is found, because a topic named twice in a lesson puts the lesson
        // in the list twice. The second round for that topic then finds no list, or one without
        // the lesson, and does no harm.
        while (linklist_chuckobject(list, x) == 0) {
        }
        // A topic no lesson names any more leaves the menu.
        if (linklist_getsize(list) == 0)
            hashtab_delete(s_lesson_topics, topic);
    }
    delete topics;
    x->topics = nullptr;
}

// The lesson leaves the topic lists first, while they can still be searched for it, and its own
// object is freed last. Only lesson_release and lesson_workclosed get here; x must not be used
// afterwards.
void lesson_destroy(t_lesson *x)
{
    drop_from_topics(x);
    if (x->steps)
        sysmem_freeptr(x->steps);
    x->steps = nullptr;
    x->numsteps = 0;
    if (x->dict)
        object_free(x->dict);
    x->dict = nullptr;
    object_free(&x->ob);
}

// Only the end of the work patcher counts; the view is attached too, but its messages are passed
// over. lesson_workclosed may free x, so nothing may touch x after that call.
t_kiv_err lesson_notify(t_lesson *x, t_symbol *, t_symbol *msg, void *sender, void *)
{
    if (msg == sym("free") && sender && sender == x->workpatcher)
        lesson_workclosed(x);
    return 0;
}

void *headmaster_alloc()
{
    return object_alloc(s_headmaster_class);
}

// Fills the steps in two passes, as a step without a "stop" ends where the next one starts. With
// starts of 5000 and 12500 and no stops, the first step stops at 12500 and the last gets -1.
// x->hasmovie must be set before the call.
void read_steps(t_lesson *x, t_dictionary *d)
{
    long ac = 0;
    t_atom *av = nullptr;
    if (dictionary_getatoms(d, sym("steps"), &ac, &av) != 0 || ac <= 0 || !av)
        return;
    std::vector<t_dictionary *> entries;
    // An entry that is no dictionary keeps its place as null, so the steps after it keep their
    // default numbers.
    for (long i = 0; i < ac; i++)
        entries.push_back(is_dictionary(av[i]) ? reinterpret_cast<t_dictionary *>(atom_getobj(av + i))
                                               : nullptr);
    const long n = static_cast<long>(entries.size());
    x->steps = static_cast<t_lessonstep *>(sysmem_newptrclear(n * static_cast<long>(sizeof(t_lessonstep))));
    if (!x->steps)
        return;
    x->numsteps = n;
    t_symbol *empty = sym("");
    for (long i = 0; i < n; i++) {
        t_dictionary *e = entries[size_t(i)];
        t_lessonstep &st = x->steps[i];
        st.start = e ? lesson_gettime(e, sym("start")) : 0;
        // The text pointers are stored as they come, with no copy made here; x->dict stays with
        // the lesson until lesson_destroy.
        st.description = entry_text(e, "description");
        st.comment = entry_text(e, "comment");
        st.number = entry_long(e, "number", i + 1);
        // Step names are read only for lessons without a movie; otherwise the name stays the empty
        // symbol.
        st.name = (!x->hasmovie) ? entry_sym(e, "name", empty) : empty;
    }
    // A pass of its own: the start of step i + 1 has to be known before it can serve as the stop
    // of step i.
    for (long i = 0; i < n; i++) {
        t_dictionary *e = entries[size_t(i)];
        if (e && dictionary_hasentry(e, sym("stop")))
            x->steps[i].stop = lesson_gettime(e, sym("stop"));
        else
            x->steps[i].stop = (i + 1 < n) ? x->steps[i + 1].start : -1;
    }
}

} // namespace

extern "C" {

void lesson_initclass(void)
{
    if (s_lesson_class)
        return;
    t_kivclass *c = class_new("lesson", M(lesson_new), M(lesson_free), sizeof(t_lesson), nullptr, 0, 0);
    class_addmethod(c, M(lesson_notify), "notify", A_CANT, 0);
    class_register(sym("nobox"), c);
    // Set before the headmaster is made, so that a nested call of lesson_initclass returns at
    // once.
    s_lesson_class = c;
    t_kivclass *h = class_new("headmaster", M(headmaster_new), nullptr, sizeof(t_object), nullptr, 0, 0);
    class_register(sym("nobox"), h);
    s_headmaster_class = h;
    s_lesson_topics = hashtab_new(0);
    // headmaster_new returns null until s_headmaster_class is set, so this has to follow the class
    // registration.
    s_headmaster_instance = headmaster_new();
    if (s_headmaster_instance)
        object_register(sym("nobox"), symbol_unique(), s_headmaster_instance);
    fileformat_add(sym(".kivlesson"), sym("kLsn"), 0, sym("Kiv lesson"), sym("lesson"));
    t_rect r{};
    jmonitor_getdisplayrect(1, 0, &r);
    // Without a usable monitor rectangle the built-in one goes through the same function, so the
    // drawer width is derived the same way.
    if (r.width > 0 && r.height > 0)
        lesson_setdisplayrect(&r);
    else
        lesson_setdisplayrect(&s_lesson_displayrect);
}

// Makes an empty lesson, registering the classes on first use. Texts start as "" and can be read
// at once, but title, start_patcher, end_patcher and coverimage start as null and need a check.
t_lesson *lesson_new(void)
{
    if (!s_lesson_class)
        lesson_initclass();
    auto *x = static_cast<t_lesson *>(object_alloc(s_lesson_class));
    if (!x)
        return nullptr;
    t_symbol *empty = sym("");
    x->numsteps = 0;
    x->hasmovie = 0;
    x->steps = nullptr;
    x->description = "";
    x->introtext = "";
    x->estimated_time = 0;
    x->level = 0;
    x->sequence = 0;
    x->filename = empty;
    x->path = 0;
    x->coverimage = nullptr;
    x->id = empty;
    x->title = nullptr;
    x->start_patcher = nullptr;
    x->end_patcher = nullptr;
    x->movie = empty;
    x->workpatcher = x->workview = x->window = nullptr;
    x->html = empty;
    x->htmlpath = 0;
    x->htmlintro = empty;
    x->minwidth = x->maxwidth = 0;
    x->remote = x->downloading = x->isnew = 0;
    x->url = "";
    x->coverurl = "";
    x->size = 0;
    x->dict = nullptr;
    x->topics = nullptr;
    x->released = 0;
    return x;
}

// Empty: what a lesson holds is let go in lesson_destroy, before it calls object_free.
void lesson_free(t_lesson *) {}

t_object *headmaster_new(void)
{
    return s_headmaster_class ? static_cast<t_object *>(headmaster_alloc()) : nullptr;
}

t_object *lesson_getheadmaster(void)
{
    if (!s_lesson_class)
        lesson_initclass();
    return s_headmaster_instance;
}

long kiv_openlesson(t_object *, t_symbol *, long argc, t_atom *argv)
{
    if (argc < 1 || !argv || atom_gettype(argv) != A_SYM || !atom_getsym(argv))
        return 0;
    // The name is copied so that the file search works on this buffer and not on the symbol's own
    // text.
    char name[2048];
    std::snprintf(name, sizeof name, "%s", atom_getsym(argv)->name);
    int16_t path = 0;
    t_fourcc type = 0;
    if (name[0] && locatefile_extended(name, &path, &type, nullptr, 0) == 0)
        lesson_open(name, path, 1);
    return 0;
}

// The lesson takes over the dictionary and frees it in lesson_destroy; only when no lesson can be
// made is it freed here. A lesson that loads but can't be shown is still returned.
t_lesson *lesson_open(const char *filename, short path, long show)
{
    t_dictionary *d = nullptr;
    if (!filename || dictionary_read(filename, path, &d) != 0 || !d) {
        error("lesson %s: can't open", filename ? filename : "");
        return nullptr;
    }
    t_lesson *x = lesson_new();
    if (!x) {
        object_free(d);
        return nullptr;
    }
    // Path and file name are set before anything is shown: the work patcher is loaded from this
    // path, and the calendar entry is made from both.
    x->path = path;
    x->filename = sym(filename);
    x->dict = d;
    lesson_fromdictionary(x, d, 0);
    if (show)
        lesson_show(x);
    return x;
}

// Entries that are missing leave the lesson's present values alone, and an unknown level name
// leaves the level as it was. A remote lesson takes only its metadata and its "remote" part, then
// returns before files and steps.
void lesson_fromdictionary(t_lesson *x, t_dictionary *d, long remote)
{
    if (!x || !d)
        return;
    t_symbol *empty = sym("");
    if (t_dictionary *m = subdictionary(d, "metadata")) {
        x->title = entry_sym(m, "title", x->title);
        x->estimated_time = entry_long(m, "estimated_time", x->estimated_time);
        if (dictionary_hasentry(m, sym("description")))
            x->description = entry_text(m, "description");
        if (t_symbol *level = entry_sym(m, "level", nullptr)) {
            if (level == sym("intro"))
                x->level = 0;
            else if (level == sym("intermediate"))
                x->level = 1;
            else if (level == sym("advanced"))
                x->level = 2;
        }
        x->sequence = entry_long(m, "sequence", x->sequence);
        long ac = 0;
        t_atom *av = nullptr;
        if (dictionary_getatoms(m, sym("topics"), &ac, &av) == 0 && ac > 0 && av)
            lesson_addtopics(x, ac, av);
        x->id = entry_sym(m, "id", x->id);
        x->minwidth = entry_long(m, "minwidth", x->minwidth);
        x->maxwidth = entry_long(m, "maxwidth", x->maxwidth);
    }
    if (remote) {
        x->remote = 1;
        if (t_dictionary *r = subdictionary(d, "remote")) {
            x->url = entry_text(r, "url");
            x->coverurl = entry_text(r, "coverurl");
            x->size = entry_long(r, "size", 0);
        }
        // Nothing of a remote lesson can be opened yet: with an empty start patcher, lesson_show
        // stops with an error instead of starting it.
        x->start_patcher = x->end_patcher = x->movie = x->coverimage = empty;
        x->numsteps = 0;
        x->hasmovie = 1;
        x->downloading = 0;
        return;
    }
    if (t_dictionary *f = subdictionary(d, "files")) {
        x->start_patcher = entry_sym(f, "start_patcher", x->start_patcher);
        x->end_patcher = entry_sym(f, "end_patcher", x->end_patcher);
        x->movie = entry_sym(f, "movie", x->movie);
        x->coverimage = entry_sym(f, "coverimage", x->coverimage);
        x->html = entry_sym(f, "html", x->html);
        x->htmlintro = entry_sym(f, "htmlintro", x->htmlintro);
    }
    // Comes before read_steps, which decides by hasmovie whether steps get names.
    x->hasmovie = (x->movie && x->movie != empty) ? 1 : 0;
    read_steps(x, d);
}

void lesson_show(t_lesson *x)
{
    if (!x)
        return;
    // An open lesson is only brought up again: no second calendar entry and no second patcher.
    if (x->workpatcher) {
        object_method(x->workpatcher, sym("vis"));
        return;
    }
    // Listed, but nothing to start: the player needs a start patcher and a
    // step.
    const char *name = x->filename ? x->filename->name : "";
    if (!x->start_patcher || x->start_patcher == sym("")) {
        error("lesson %s: names no start patcher", name);
        return;
    }
    if (x->numsteps < 1) {
        error("lesson %s: has no steps", name);
        return;
    }
    // This call already sends a change of status, but at that moment workpatcher is still null, so
    // lesson_status can't yet answer "in progress".
    lesson_addevent(x, 0);
    lesson_makeworkpatcher(x);
    // Open, the lesson is in progress: that is a change of its state too.
    if (x->workpatcher)
        object_notify(lesson_getheadmaster(), sym("lesson_status_changed"), x);
}

void lesson_addtopics(t_lesson *x, long count, t_atom *atoms)
{
    if (!x || !atoms || !s_lesson_topics)
        return;
    for (long i = 0; i < count; i++) {
        t_symbol *topic = atom_getsym(atoms + i);
        if (!topic || topic == sym(""))
            continue;
        t_object *o = nullptr;
        if (hashtab_lookup(s_lesson_topics, topic, &o) != 0 || !o) {
            t_linklist *list = linklist_new();
            if (!list)
                continue;
            // Makes the list hold references only, so that removing a topic's list doesn't free
            // the lessons in it.
            linklist_flags(list, CONTAINER_FLAG_REF);
            hashtab_store(s_lesson_topics, topic, &list->ob);
            o = &list->ob;
        }
        linklist_append(reinterpret_cast<t_linklist *>(o), x);
        if (!x->topics)
            x->topics = new std::vector<t_symbol *>();
        // The lesson's own record of its topics, which drop_from_topics walks later; each append
        // to a list needs its entry here.
        topics_of(x)->push_back(topic);
    }
}

// Both results are cleared first, so a caller who gets no topics sees 0 and null. Otherwise the
// topics come back sorted.
void lesson_gettopics(long *count, t_symbol ***symbols)
{
    if (count)
        *count = 0;
    if (symbols)
        *symbols = nullptr;
    if (!count || !symbols || !s_lesson_topics)
        return;
    t_atom_long n = 0;
    t_symbol **keys = nullptr;
    if (hashtab_getkeys(s_lesson_topics, &n, &keys) != 0 || !keys)
        return;
    symbolarray_sort(long(n), keys);
    *count = long(n);
    *symbols = keys;
}

long lesson_hastopic(t_lesson *x, t_symbol *topic)
{
    t_object *o = nullptr;
    if (!x || !topic || !s_lesson_topics || hashtab_lookup(s_lesson_topics, topic, &o) != 0 || !o)
        return 0;
    return linklist_objptr2index(reinterpret_cast<t_linklist *>(o), x) >= 0 ? 1 : 0;
}

// A number is returned as it is; text is read as minutes:seconds:hundredths and turned into
// milliseconds. "1:30:50" gives 60000 + 30000 + 500 = 90500. Parts left out count as 0, so "2:05"
// gives 125000, and a missing entry gives 0.
double lesson_gettime(t_dictionary *d, t_symbol *key)
{
    t_atom a;
    if (!d || !key || dictionary_getatom(d, key, &a) != 0)
        return 0;
    if (atom_gettype(&a) == A_LONG || atom_gettype(&a) == A_FLOAT)
        return atom_getfloat(&a);
    t_symbol *s = atom_gettype(&a) == A_SYM ? atom_getsym(&a) : nullptr;
    if (!s)
        return 0;
    int minutes = 0, seconds = 0, hundredths = 0;
    std::sscanf(s->name, "%d:%d:%d", &minutes, &seconds, &hundredths);
    // Wraps as the lesson files' own 32-bit arithmetic does.
    const auto ms = static_cast<int32_t>(static_cast<uint32_t>(minutes) * 60000u +
                                         static_cast<uint32_t>(seconds) * 1000u +
                                         static_cast<uint32_t>(hundredths) * 10u);
    return ms;
}

// Finds the lesson's html entry from the lesson's own path and keeps the result in htmlpath. On -1
// htmlpath is unchanged.
long lesson_resolvecontenturl(t_lesson *x)
{
    if (!x || !x->html || x->html == sym(""))
        return -1;
    int16_t found = 0;
    if (path_getpath(x->path, x->html->name, &found) != 0 || !found)
        return -1;
    x->htmlpath = found;
    return 0;
}

// Logs a start or a completion under the lesson's full path, then tells the headmaster's
// listeners, with the lesson as the data. The entry goes in first, so that a listener asking for
// the state finds it there.
void lesson_addevent(t_lesson *x, long completed)
{
    if (!x)
        return;
    const std::string full = full_pathname(x);
    calendar_addevent(full.c_str(), x->title ? x->title->name : "", sym("lesson"),
                      sym(completed ? "completed_lesson" : "lesson"));
    if (t_object *h = lesson_getheadmaster())
        object_notify(h, sym("lesson_status_changed"), x);
}

// Detaches the loaded patcher from its file name, titles it after the lesson and leaves it
// unlocked and not marked as changed.
void lesson_makeuntitled(t_lesson *x, t_object *patcher)
{
    if (!x || !patcher)
        return;
    t_atom a;
    atom_setsym(&a, sym(""));
    object_method_typed(patcher, sym("filename"), 1, &a, nullptr);
    char name[512];
    std::snprintf(name, sizeof name, "%s %s", gensym_tr("lesson")->name, x->title ? x->title->name : "");
    object_attr_setsym(patcher, sym("name"), sym(name));
    object_attr_setlong(patcher, sym("dirty"), 0);
    object_attr_setlong(patcher, sym("locked"), 0);
    long n = 0;
    t_atom *v = nullptr;
    // The present value is read to keep its number of atoms, at most 8; only the first four are
    // replaced. A display of 1024 by 768 gives 0, 0, 960, 704.
    if (object_attr_getvalueof(patcher, sym("defrect"), &n, &v) == 0 && v && n > 0) {
        t_rect display{};
        jmonitor_getdisplayrect(1, 0, &display);
        if (display.width <= 0 || display.height <= 0)
            display = s_lesson_displayrect;
        t_atom r[8];
        const long count = std::min<long>(n, 8);
        for (long i = 0; i < count; i++)
            r[i] = v[i];
        const double values[4] = {0, 0, display.width - 64, display.height - 64};
        for (long i = 0; i < std::min<long>(count, 4); i++)
            atom_setfloat(r + i, values[i]);
        object_attr_setvalueof(patcher, sym("defrect"), count, r);
    }
    // Outside the condition above, so that the value is freed even when the call failed or
    // returned no atoms.
    if (v)
        sysmem_freeptr(v);
    // The patcher takes the item's name as a plain argument, not typed.
    object_method(patcher, sym("includetoolbaritem"), sym("audiomute"));
}

// Loads the start patcher, shows it and fits the player's drawer beside it. If loading fails,
// workpatcher stays null, which is how lesson_show knows that nothing opened.
void lesson_makeworkpatcher(t_lesson *x)
{
    if (!x || !x->start_patcher || x->start_patcher == sym(""))
        return;
    t_atom args[10];
    crosshatch(args);
    char name[512];
    std::snprintf(name, sizeof name, "%s", x->start_patcher->name);
    // The start patcher lives beside the lesson file, which need not be on
    // the search path.
    const int16_t before = path_getdefault();
    path_setdefault(x->path, 0);
    auto *p = static_cast<t_object *>(nameload(name, 9, args + 1, 0));
    // Restored before the result is checked, so a failed load doesn't leave the lesson's folder as
    // the default.
    path_restoredefault(before);
    if (!p) {
        error("lesson %s: its start patcher %s can't be opened", x->filename ? x->filename->name : "", name);
        return;
    }
    lesson_makeuntitled(x, p);
    object_method(p, sym("vis"));
    if (t_object *view = jpatcher_get_firstview(p)) {
        // The lock is the view's (a document opens locked): the learner's
        // work is to be edited.
        object_attr_setlong(view, sym("locked"), 0);
        // Without a player maker, or when it returns null, the lesson still opens but no drawer
        // does.
        x->window = s_playermaker ? s_playermaker(x, view) : nullptr;
        t_rect r{};
        patcherview_get_rect(view, &r);
        double width = r.width;
        // May lower width to make room for the drawer, which is why the view's rectangle is
        // compared and set again below.
        const long drawer = lesson_fitdrawer(x, &width);
        if (width != r.width) {
            r.width = width;
            patcherview_set_rect(view, &r);
        }
        object_attr_setlong(view, sym("drawerwidth"), drawer);
        if (x->window) {
            // The drawer shows what answers "getdrawercomponent": the player
            // itself when it does, else its view.
            t_object *shown = zgetfn(x->window, sym("getdrawercomponent"))
                                  ? x->window
                                  : object_attr_getobj(x->window, sym("view"));
            if (shown)
                object_method(view, sym("opendrawerwithpatcherview"), shown);
        }
        x->workview = view;
    }
    // Attaching is what brings the patcher's "free" to lesson_notify; lesson_workclosed detaches
    // both again.
    object_attach_byptr_register(&x->ob, p, sym("nobox"));
    if (x->workview)
        object_attach_byptr_register(&x->ob, x->workview, sym("nobox"));
    // Set last: until here lesson_status doesn't report the lesson as in progress, even to the
    // player maker.
    x->workpatcher = p;
}

// An open work patcher decides before anything else, then the remote flags, and only then the
// calendar. Returns 1 only when a calendar entry was found, and only then is datetime written. The
// state is written in every case; a null lesson counts as not started.
long lesson_status(t_lesson *x, t_datetime *datetime, long *state)
{
    long st = LESSON_NOTSTARTED;
    long result = 0;
    if (!x) {
    } else if (x->workpatcher)
        st = LESSON_INPROGRESS;
    else if (x->remote)
        st = x->downloading ? LESSON_DOWNLOADING : LESSON_NOTDOWNLOADED;
    else {
        t_datetime when{};
        t_symbol *kind = sym("completed_lesson");
        calendar_search(x->filename ? x->filename->name : "", sym("lesson"), 2, &when, &kind);
        // A null kind after the search means that there is no entry, so the lesson stays "not
        // started".
        if (kind) {
            st = kind == sym("completed_lesson") ? LESSON_COMPLETED : LESSON_STARTED;
            if (datetime)
                *datetime = when;
            result = 1;
        }
    }
    if (state)
        *state = st;
    return result;
}

// "Not started" and any unknown state share the "lesson_todo" colour.
void lesson_colorforstate(long state, t_jrgba *color)
{
    if (!color)
        return;
    const char *name = "lesson_todo";
    switch (state) {
    case LESSON_STARTED:
        name = "lesson_step_circle";
        break;
    case LESSON_COMPLETED:
        name = "calendar_success";
        break;
    case LESSON_INPROGRESS:
        name = "lesson_inprogress";
        break;
    case LESSON_NOTDOWNLOADED:
        name = "lesson_remote";
        break;
    case LESSON_DOWNLOADING:
        name = "lesson_downloading";
        break;
    default:
        break;
    }
    t_jrgba off;
    jcolor_getcolor(sym(name), color, &off);
}

} // extern "C"

// Takes effect for lessons opened afterwards; null means that they open without a player.
void lesson_setplayermaker(t_lesson_playermaker maker)
{
    s_playermaker = maker;
}

void lesson_workclosed(t_lesson *x)
{
    if (!x || !x->workpatcher)
        return;
    t_object *p = x->workpatcher, *v = x->workview, *player = x->window;
    // Cleared before detaching and notifying, so that listeners see a closed lesson and a nested
    // call returns at the first check. The notification goes out before lesson_destroy, while the
    // lesson still exists.
    x->workpatcher = x->workview = x->window = nullptr;
    if (v)
        object_detach_byptr(&x->ob, v);
    object_detach_byptr(&x->ob, p);
    if (t_object *h = lesson_getheadmaster())
        object_notify(h, sym("lesson_status_changed"), x);
    if (x->released) {
        // The patcher's listeners hear it go in no set order: the player may
        // hear it after the lesson has gone, so it lets go of the lesson now.
        if (player && zgetfn(player, sym("lessongone")))
            object_method(player, sym("lessongone"));
        lesson_destroy(x);
    }
}

// A lesson whose work patcher is open is only marked here and is destroyed in lesson_workclosed
// when the patcher closes. The caller gives the lesson up in both cases.
void lesson_release(t_lesson *x)
{
    if (!x)
        return;
    if (x->workpatcher) {
        x->released = 1;
        return;
    }
    lesson_destroy(x);
}

// Picks the drawer's width and narrows the view if the drawer needs more than the display leaves.
// With a display 1440 wide and a view of 1000, the room is 440: a minwidth of 600 takes the view
// to 840 and the drawer to 600, while a maxwidth of 300 gives a drawer of 300. With neither in
// play it is the default width. Both pointers must be valid.
long lesson_fitdrawer(const t_lesson *x, double *viewwidth)
{
    const long room = static_cast<long>(s_lesson_displayrect.width - *viewwidth);
    long drawer = s_lesson_drawerwidth;
    if (x->minwidth && x->minwidth > room) {
        *viewwidth -= double(x->minwidth - room);
        drawer = long(x->minwidth);
    }
    // Tested last, so it wins over minwidth when both apply.
    if (x->maxwidth && x->maxwidth < room)
        drawer = long(x->maxwidth);
    return drawer;
}

long lesson_drawerwidth(void)
{
    return s_lesson_drawerwidth;
}

void lesson_setdisplayrect(const t_rect *r)
{
    if (!r)
        return;
    s_lesson_displayrect = *r;
    // 38 percent of the width, capped at 500: 1024 gives 389, and 1440 would give 547 and so gets
    // 500.
    s_lesson_drawerwidth = std::min(500L, static_cast<long>(r->width * 0.38));
}

namespace
{
// Turns the lesson pointer into the error code of the service table: 0 when the file loaded, even
// if showing it failed, else -1.
short docs_open_lesson(const char *name, short path, long show)
{
    return lesson_open(name, path, show) ? 0 : -1;
}
const t_docs_services s_docs_services = {docs_open_lesson};
} // namespace

// Hands over the address of a static table, which stays valid for the whole run.
void lesson_fill_seams(void)
{
    docs_services_set(&s_docs_services);
}

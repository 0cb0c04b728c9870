/*
 * Scans folders for lesson files into one shared catalogue and shows it in browsers, each a
 * patcher with three level bars, a topic menu and a list. The catalogue owns the lessons and the
 * browsers hold plain pointers to them, so lessonbrowserglobal_cleanup empties the browsers' lists
 * before it lets the lessons go. Bars, menu, view and headmaster report through
 * lessonbrowser_notify, which opens a lesson, moves the bubble or rebuilds filter and levels. A
 * harvest runs cleanup, scan and announcement, in that order. The classes must be registered
 * before a browser is allocated, which lessonbrowser_new sees to itself.
 */
#include "docs/lessons/lessonbrowser.h"

#include "docs/lessons/LessonBubble.h"
#include "docs/lessons/lessonlist.h"
#include "docs/lessons/lessontopicmenu.h"
#include "kernel/seams/app_services.h"
#include "kiv_smallstores.h"
#include "model/document/jpatcher_paste.h"
#include "model/document/patcher_load.h"
#include "projects/packages.h"
#include "ui/windows/clickboxes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <vector>

namespace
{

t_kivclass *s_lessonbrowser_class = nullptr;
t_kivclass *s_global_class = nullptr;
t_object *s_lessonbrowserglobal = nullptr;
// The catalogue, shared by the browsers. Null until a scan finds its first lesson, so after an
// empty scan the next new browser scans again.
t_linklist *s_lessonbrowser_list = nullptr;
// Cover surfaces keyed by lesson address. They must go whenever the lessons go, since a later
// lesson could be given the same address.
std::unordered_map<t_lesson *, t_jsurface *> *s_lessonbrowser_images = nullptr;
// Ids of the lessons met in earlier sessions, a private copy of the preferences' entry. A lesson
// whose id is absent here is marked new.
t_dictionary *s_lessonbrowser_knownlessons = nullptr;
std::string s_lessonbrowser_levelheader[3];
bool s_savetask = false;
// The living browsers, entered in lessonbrowser_new and removed in lessonbrowser_free, so that a
// cleanup can reach each one's lists and bubble.
std::set<t_lessonbrowser *> s_browsers;
// The one browser shown in a window of its own; browsers made for a drawer are not kept here. Null
// again once that browser is freed.
t_lessonbrowser *s_windowbrowser = nullptr;
t_lessonbrowser_showbrowser s_showbrowserwindow = nullptr;

const char *const k_levelheaders[3] = {"\"Getting Started wth Kiv\"", "\"Building Projects\"",
                                       "\"Specialized Topics\""};
const char *const k_statetexts[6] = {"Not Started", "Started",        "Completed",
                                     "In Progress", "Not Downloaded", "Downloading"};

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Erases a handler's type for registration. The compiler no longer checks the signature after
// this, so the argument kinds given to class_addmethod have to agree with the real function.
method M(auto f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *attr_name(void *data)
{
    return data ? static_cast<t_symbol *>(object_method(static_cast<t_object *>(data), sym("getname")))
                : nullptr;
}

// A lesson file: ".kivlesson" anywhere in its name.
bool is_lessonfile(const char *name)
{
    return std::strstr(name, ".kivlesson") != nullptr;
}

// Looks for the cover with the cache folder as default path, and puts the previous default back
// whether or not the file is found. A cover that isn't found leaves no entry in the map. The
// caller has checked that coverimage is set and that the map exists.
void lessonbrowser_loadimage(t_lesson *x)
{
    char name[2048];
    std::snprintf(name, sizeof name, "%s", x->coverimage->name);
    const int16_t before = path_getdefault();
    path_setdefault(kivcache_getpath(), 0);
    int16_t path = 0;
    t_fourcc type = 0;
    if (name[0] && locatefile_extended(name, &path, &type, nullptr, 0) == 0)
        (*s_lessonbrowser_images)[x] = jgraphics_image_surface_create_from_file(name, path);
    path_restoredefault(before);
}

// Takes over a freshly opened lesson: makes the list and the image map on first use, loads the
// cover and decides whether the lesson is new. The known lessons must have been read before,
// otherwise each lesson would count as new.
void lesson_add(t_lesson *x)
{
    if (!s_lessonbrowser_list) {
        s_lessonbrowser_list = linklist_new();
        // The list owns its lessons; they are let go through lesson_release.
        linklist_flags(s_lessonbrowser_list, CONTAINER_FLAG_REF);
    }
    if (!s_lessonbrowser_images)
        s_lessonbrowser_images = new std::unordered_map<t_lesson *, t_jsurface *>();
    if (x->coverimage && x->coverimage != sym(""))
        lessonbrowser_loadimage(x);
    t_atom_long known = 0;
    x->isnew =
        (s_lessonbrowser_knownlessons && dictionary_getlong(s_lessonbrowser_knownlessons, x->id, &known) == 0)
            ? 0
            : 1;
    // Sorted once the scan is done: the list's stable sort leaves it as
    // sorting after every lesson would.
    linklist_append(s_lessonbrowser_list, x);
}

// Opens the lessons of a folder, then those of its subfolders. The seen set is shared by the whole
// scan, so a folder reached twice, or through a loop, is read once. Subfolder names are gathered
// first and followed after the folder is closed, so no folder stays open during the recursion.
void lesson_checkfolder(int16_t folder, std::set<int16_t> &seen)
{
    if (!folder || !seen.insert(folder).second)
        return;
    t_folderstate *state = path_openfolder(folder);
    if (!state)
        return;
    char name[MAX_FILENAME_CHARS];
    t_fourcc type = 0;
    std::vector<std::string> folders;
    while (path_foldernextfile(state, &type, name, 0)) {
        if (is_lessonfile(name)) {
            if (t_lesson *x = lesson_open(name, folder, 0))
                lesson_add(x);
        } else if (type == KIV_FOURCC('f', 'o', 'l', 'd'))
            folders.emplace_back(name);
    }
    path_closefolder(state);
    for (const std::string &f : folders) {
        int16_t sub = 0;
        if (path_getpath(folder, f.c_str(), &sub) == 0)
            lesson_checkfolder(sub, seen);
    }
}

// Rebuilds the catalogue. The null data in the announcement says that every lesson may have
// changed, which makes each browser drop its bubble and refill its lists from the new catalogue.
void lessonbrowserglobal_harvest(t_object *, t_symbol *, long, t_atom *)
{
    lessonbrowserglobal_cleanup();
    lessonbrowser_findlessons();
    object_notify(lesson_getheadmaster(), sym("lesson_status_changed"), nullptr);
}

void delete_bubble(t_lessonbrowser *x)
{
    delete x->bubble;
    x->bubble = nullptr;
}

// ---------------------------------------------------------------- layout

void set_rect(t_object *box, double x, double y, double w, double h)
{
    if (box)
        object_attr_set_xywh(box, sym("patching_rect"), x, y, w, h);
}

void set_hidden(t_object *box, long hidden)
{
    if (box)
        object_attr_setlong(box, sym("hidden"), hidden);
}

// Measures at size 14, the size the header comment box is created with; change both together or
// the box won't fit its text. Gives 0 when the font can't be made.
double header_width(long level)
{
    t_jfont *font =
        jfont_create(systemfontsym()->name, JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 14);
    double w = 0, h = 0;
    if (font) {
        jfont_text_measure(font, lessonbrowser_levelheader(level), &w, &h);
        jfont_destroy(font);
    }
    return w;
}

// Places one level: a header 27 high with its 16 high bar right below. For y = 6 the header covers
// 6 to 33 and the bar 33 to 49, and the next level, 46 further down, starts at 52.
void lessonbrowser_resizelevel(t_lessonbrowser *x, long level, double y)
{
    t_lessonlevel &l = x->levels[level];
    set_rect(l.header, 15, y, header_width(level) + 5, 27);
    set_rect(l.bar, 20, y + 27, x->rect.width - 20, 16);
    set_hidden(l.header, 0);
    set_hidden(l.bar, 0);
}

// Refills the topic menu and returns the number of topics without counting the "All" entry: two
// topics give three menu entries and the result 2. Without topics the menu stays empty and the
// caller hides it.
long lessonbrowser_listtopics(t_lessonbrowser *x)
{
    if (x->topicmenu)
        object_method(x->topicmenu, sym("clear"));
    long n = 0;
    t_symbol **topics = nullptr;
    lesson_gettopics(&n, &topics);
    if (n > 0 && x->topicmenu) {
        t_atom a;
        atom_setsym(&a, gensym_tr("All"));
        object_method_typed(x->topicmenu, sym("append"), 1, &a, nullptr);
        for (long i = 0; i < n; i++) {
            atom_setsym(&a, topics[i]);
            object_method_typed(x->topicmenu, sym("append"), 1, &a, nullptr);
        }
    }
    if (topics)
        sysmem_freeptr(topics);
    return n;
}

void refresh_list(t_lessonbrowser *x)
{
    if (x->listbox)
        object_method(x->listbox, sym("refresh"));
}

// ---------------------------------------------------------------- the browser's patcher

// A text as one quoted word of attribute text.
std::string quoted(const char *text)
{
    // Quotes and backslashes get a backslash in front, so a header stored with its own quotes
    // survives the parsing of the attribute text, and a font name with spaces stays one word.
    std::string q = "\"";
    for (const char *c = text; *c; ++c) {
        if (*c == '"' || *c == '\\')
            q += '\\';
        q += *c;
    }
    return q + "\"";
}

// Builds the patcher and its boxes. The level and topic boxes start hidden, because their places
// depend on the lessons and topics found; lessonbrowser_resized shows and places them. A box that
// couldn't be made stays null, which the layout helpers accept.
void lessonbrowser_makepatcher(t_lessonbrowser *x)
{
    t_dictionary *d = dictionary_sprintf("@defrect 100 100 340 560 @title \"%s\" @presentation 0 @noedit 1 "
                                         "@toolbarid \"\"",
                                         str_tr("Lessons"));
    if (!d)
        return;
    x->patcher = jpatcher_newwindowpatcher(d, 1, &x->ob);
    if (!x->patcher)
        return;
    const char *font = systemfontname();
    t_jrgba colours[6];
    for (long s = 0; s < 6; s++)
        lesson_colorforstate(s, colours + s);
    for (long level = 0; level < 3; level++) {
        // The header shows its text as stored, quotes and all.
        x->levels[level].header = newobject_sprintf(
            x->patcher,
            "@kivclass comment @patching_rect 15 0 200 27 @fontname %s @fontsize 14 @hidden 1 @text %s",
            quoted(font).c_str(), quoted(lessonbrowser_levelheader(level)).c_str());
        t_object *bar = newobject_sprintf(x->patcher,
                                          "@kivclass rectbar @patching_rect 20 27 260 16 @id %ld @hidden 1 "
                                          "@expand 0 @toggle 0 @normalheight 16",
                                          level);
        x->levels[level].bar = bar;
        if (bar) {
            // The bar gets the browser as its state supplier; the browser answers "getstate" with
            // the lesson state plus one.
            object_attr_setobj(bar, sym("statesupplier"), &x->ob);
            // The bar's own ground, behind its squares.
            t_atom ground[4];
            for (int i = 0; i < 3; i++)
                atom_setfloat(ground + i, 0.86);
            atom_setfloat(ground + 3, 1);
            object_attr_setvalueof(bar, sym("bgcolor"), 4, ground);
            // State s takes the colour attribute at position s + 1: completed, state 2, is
            // "color3". This matches the state plus one that lessonbrowser_getstate and
            // lessonbrowser_updatelevel hand to the bar.
            const char *names[6] = {"color", "color2", "color3", "color4", "color5", "color6"};
            for (long s = 0; s < 6; s++) {
                t_atom c[4];
                atom_setfloat(c, colours[s].red);
                atom_setfloat(c + 1, colours[s].green);
                atom_setfloat(c + 2, colours[s].blue);
                atom_setfloat(c + 3, colours[s].alpha);
                object_attr_setvalueof(bar, sym(names[s]), 4, c);
            }
            // Attached so that the bar's clicks and tracking reach lessonbrowser_notify.
            object_attach_byptr_register(&x->ob, bar, sym("nobox"));
        }
    }
    x->topiclabel = newobject_sprintf(
        x->patcher,
        "@kivclass comment @patching_rect 15 0 95 20 @fontname %s @fontsize 13 @hidden 1 @text %s",
        quoted(font).c_str(), quoted(str_tr("Topic:")).c_str());
    x->topicmenu =
        newobject_sprintf(x->patcher, "@kivclass lessontopicmenu @patching_rect 110 0 150 20 @hidden 1");
    if (x->topicmenu)
        object_attach_byptr_register(&x->ob, x->topicmenu, sym("nobox"));
    x->listbox = newobject_sprintf(x->patcher, "@kivclass lessonlist @patching_rect 0 30 340 500");
    if (x->listbox)
        object_attr_setobj(x->listbox, sym("browser"), &x->ob);
}

// ---------------------------------------------------------------- messages

void forget_view(t_lessonbrowser *x)
{
    // Detaching comes first, so a view that is freed afterwards no longer reports its end to this
    // browser.
    if (x->view)
        object_detach_byptr(&x->ob, x->view);
    x->view = nullptr;
}

// Receives what the patcher, view, bars, topic menu and headmaster report. Branches on the sender
// are tested before the general ones, and each of them returns at once.
t_kiv_err lessonbrowser_notify(t_lessonbrowser *x, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    // The patcher's end is the browser's end. The pointers are cleared before the browser is
    // freed, and x must not be touched after object_free.
    if (msg == sym("free") && sender && sender == x->patcher) {
        object_detach_byptr(&x->ob, x->patcher);
        forget_view(x);
        x->patcher = nullptr;
        object_free(&x->ob);
        return 0;
    }
    if (msg == sym("free") && sender && sender == x->view) {
        forget_view(x);
        return 0;
    }
    if (msg == sym("attr_modified") && sender && sender == x->view) {
        t_symbol *name = attr_name(data);
        // A change of size or visibility lays the boxes out again; the list is filtered and
        // refreshed only when the view has just become visible.
        if (name == sym("rect") || name == sym("visible"))
            lessonbrowser_resized(x);
        if (name == sym("visible") && object_attr_getlong(x->view, sym("visible"))) {
            lessonbrowser_filter(x);
            refresh_list(x);
        }
        return 0;
    }
    if (msg == sym("modified") && sender && sender == x->topicmenu) {
        t_symbol *topic = object_attr_getsym(x->topicmenu, sym("activename"));
        // The translated "All" entry stands for no filter, which the browser stores as the empty
        // symbol. It must be the same text that lessonbrowser_listtopics appends.
        if (!topic || topic == gensym_tr("All"))
            topic = sym("");
        x->topic = topic;
        lessonbrowser_filter(x);
        refresh_list(x);
        return 0;
    }
    long level = 0;
    for (long l = 0; l < 3; l++)
        if (sender == x->levels[l].bar)
            level = l;
    t_object *bar = x->levels[level].bar;
    if (msg == sym("rectbar_click") && bar) {
        // The bar's square index is also the position in this level's list, because
        // lessonbrowser_updatelevel numbers the squares in list order. A negative index means no
        // square is under the mouse, and a remote lesson isn't opened.
        const t_atom_long index = object_attr_getlong(bar, sym("mouseover"));
        auto *lesson = index >= 0
                           ? static_cast<t_lesson *>(linklist_getindex(x->levels[level].lessons, index))
                           : nullptr;
        if (lesson && !lesson->remote)
            lesson_show(lesson);
        return 0;
    }
    if (msg == sym("rectbar_track") && bar) {
        const t_atom_long index = object_attr_getlong(bar, sym("mouseover"));
        if (index == -1) {
            delete_bubble(x);
            return 0;
        }
        if (auto *lesson = static_cast<t_lesson *>(linklist_getindex(x->levels[level].lessons, index)))
            lessonbubble_show(x, level, long(index), lesson, static_cast<t_object *>(data));
        return 0;
    }
    if (msg == sym("lesson_status_changed")) {
        // A harvest frees the lessons the bubble and the levels point at.
        if (!data)
            delete_bubble(x);
        // The filtered list is rebuilt first, since "refresh" rebuilds the levels and layout but
        // tells the list box to refresh from a filter it doesn't recompute.
        lessonbrowser_filter(x);
        object_method(&x->ob, sym("refresh"));
    }
    return 0;
}

long lessonbrowser_updatecommand(t_lessonbrowser *x, t_symbol *name, long *flag)
{
    if (flag)
        *flag = 1;
    return object_commandenabled(&x->ob, name);
}

// Replaces the current view with a new one. A null holder passes only the patcher to the view; an
// empty symbol still passes a second argument, so the two are not interchangeable. Returns null
// without a patcher.
t_object *lessonbrowser_makepatcherview(t_lessonbrowser *x, t_symbol *holder)
{
    if (x->view) {
        t_object *old = x->view;
        forget_view(x);
        object_free(old);
    }
    if (!x->patcher)
        return nullptr;
    t_atom a[2];
    atom_setobj(a, x->patcher);
    atom_setsym(a + 1, holder ? holder : sym(""));
    x->view = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("patcherview"), holder ? 2 : 1, a));
    if (x->view) {
        object_attach_byptr_register(&x->ob, x->view, sym("nobox"));
        object_attr_setobj(x->view, sym("owner"), &x->ob);
    }
    return x->view;
}

// Answers a bar's question about one square with the lesson state plus one, so 1 to 6 for the
// states 0 to 5. An unknown level or index gives 1, the same as "not started".
t_atom_long lessonbrowser_getstate(t_lessonbrowser *x, t_atom_long level, t_atom_long index)
{
    if (level < 0 || level > 2)
        return 1;
    auto *lesson = static_cast<t_lesson *>(linklist_getindex(x->levels[level].lessons, index));
    if (!lesson)
        return 1;
    long state = 0;
    lesson_status(lesson, nullptr, &state);
    return state + 1;
}

void lessonbrowser_getdrawercomponent(t_lessonbrowser *x, void **out)
{
    // The result is set to null before the view is checked, so a browser without a view leaves the
    // caller a defined answer.
    if (!out)
        return;
    *out = nullptr;
    if (!x->view)
        return;
    object_method(x->view, sym("patchercomponent"), out);
    if (!patcherview_get_visible(x->view))
        object_attr_setlong(x->view, sym("visible"), 1);
}

// The drawer lets go of the browser it showed: its view and patcher go,
// and the patcher's end takes the browser with it.
void lessonbrowser_close(t_lessonbrowser *x)
{
    t_object *v = x->view;
    forget_view(x);
    if (v)
        object_free(v);
    // Freeing the patcher ends in the "free" branch of lessonbrowser_notify, which frees the
    // browser; freeing the browser here as well would free it twice. Only a browser without a
    // patcher is freed directly.
    if (t_object *p = x->patcher)
        object_free(p);
    else
        object_free(&x->ob);
}

void cmd_closesidebar(t_lessonbrowser *x)
{
    if (x->ownerpatcherview)
        object_method(x->ownerpatcherview, sym("closesidebar"));
}

// Does nothing until lessonbrowser_setbrowserwindow has supplied the function that opens the
// window.
void cmd_searchlessons(t_lessonbrowser *)
{
    t_atom a;
    atom_setsym(&a, sym("#store/search/categories%3Alessons"));
    if (s_showbrowserwindow)
        s_showbrowserwindow(sym("pman"), nullptr, 1, &a);
}

// For commands that have no action of their own: what counts is that they exist and report
// themselves enabled.
void cmd_nothing(t_lessonbrowser *) {}

long cmd_enabled(t_lessonbrowser *, t_symbol *)
{
    return 1;
}

void *lessonbrowser_alloc()
{
    return object_alloc(s_lessonbrowser_class);
}

void *global_alloc()
{
    return object_alloc(s_global_class);
}

} // namespace

// Rebuilds the levels before the layout, because lessonbrowser_resized hides a level whose list is
// empty.
void lessonbrowser_refresh(t_lessonbrowser *x)
{
    for (long l = 0; l < 3; l++)
        lessonbrowser_updatelevel(x, l);
    lessonbrowser_resized(x);
    refresh_list(x);
    if (x->listbox)
        jbox_redraw(x->listbox);
}

// ---------------------------------------------------------------- the catalogue

t_linklist *lessonbrowser_lessons(void)
{
    return s_lessonbrowser_list;
}

// The surface belongs to the catalogue and lasts until the next cleanup; callers must not destroy
// it. Null when the lesson has no loaded cover.
t_jsurface *lessonbrowser_coverimage(t_lesson *lesson)
{
    if (!s_lessonbrowser_images)
        return nullptr;
    auto it = s_lessonbrowser_images->find(lesson);
    return it == s_lessonbrowser_images->end() ? nullptr : it->second;
}

// Returns 1 when a ranks ahead of b. Sequence 3 against 5 gives 1, and 5 against 3 gives 0. A
// sequence of -1 means unnumbered: such a lesson gives 1 against a numbered one, so it ranks ahead
// of the lowest number. Two unnumbered lessons compare by title, ignoring case, with a missing
// title taken as empty text.
t_atom_long lessonbrowser_sort(void *a, void *b)
{
    auto *x = static_cast<t_lesson *>(a), *y = static_cast<t_lesson *>(b);
    if (x->sequence != -1)
        return (y->sequence != -1 && x->sequence < y->sequence) ? 1 : 0;
    if (y->sequence != -1)
        return 1;
    const char *tx = x->title ? x->title->name : "", *ty = y->title ? y->title->name : "";
    return strcasecmp(tx, ty) <= 0 ? 1 : 0;
}

// Reads the known ids afresh from the preferences. The clone keeps later additions out of the
// preferences' own dictionary, and a missing or wrongly typed entry gives an empty dictionary.
void lessonbrowser_getknownlessons(void)
{
    if (s_lessonbrowser_knownlessons)
        object_free(s_lessonbrowser_knownlessons);
    s_lessonbrowser_knownlessons = nullptr;
    t_object *known = nullptr;
    t_dictionary *prefs = simpleprefs_dictionary();
    if (prefs && dictionary_getdictionary(prefs, sym("knownlessons"), &known) == 0 && known &&
        object_classname(known) == sym("dictionary"))
        s_lessonbrowser_knownlessons = dictionary_clone(reinterpret_cast<t_dictionary *>(known));
    if (!s_lessonbrowser_knownlessons)
        s_lessonbrowser_knownlessons = dictionary_new();
}

// Adds the catalogue's ids to the known ones; ids of lessons that are no longer found are kept. It
// reads the catalogue, so it has to run before a cleanup empties it. Lessons with an empty id are
// skipped.
void lessonbrowser_saveknownlessons(void)
{
    if (!s_lessonbrowser_knownlessons)
        return;
    for (t_linklist_node *n = s_lessonbrowser_list ? s_lessonbrowser_list->head : nullptr; n; n = n->next)
        if (auto *x = static_cast<t_lesson *>(n->element); x && x->id && x->id != sym(""))
            dictionary_appendlong(s_lessonbrowser_knownlessons, x->id, 1);
    t_dictionary *prefs = simpleprefs_dictionary();
    if (!prefs)
        return;
    // The preferences take what they are handed: a copy, so that a later
    // save has its own.
    if (t_dictionary *copy = dictionary_clone(s_lessonbrowser_knownlessons)) {
        dictionary_appenddictionary(prefs, sym("knownlessons"), &copy->ob);
        simpleprefs_watcher_qfn(nullptr);
    }
}

void lessonbrowser_findlessons_in(const int16_t *folders, long count)
{
    lessonbrowser_getknownlessons();
    // The save at quit is installed once, however often the folders are scanned.
    if (!s_savetask) {
        s_savetask = true;
        app_quittask_install([](void *) { lessonbrowser_saveknownlessons(); }, nullptr);
    }
    std::set<int16_t> seen;
    for (long i = 0; i < count; i++)
        lesson_checkfolder(folders[i], seen);
    if (s_lessonbrowser_list)
        linklist_sort(s_lessonbrowser_list, lessonbrowser_sort);
}

void lessonbrowser_findlessons(void)
{
    t_linklist *list = packages_createsubpathlist("lessons", 1);
    std::vector<int16_t> ids;
    const long n = list ? long(linklist_getsize(list)) : 0;
    for (long i = 0; i < n; i++)
        ids.push_back(int16_t(intptr_t(linklist_getindex(list, i))));
    if (list)
        object_free(list);
    lessonbrowser_findlessons_in(ids.data(), long(ids.size()));
}

// Ends the catalogue and what points into it: first bubbles and browser lists, then covers, then
// the lessons. The browsers themselves stay alive and are refilled by the announcement that
// follows a harvest.
void lessonbrowserglobal_cleanup(void)
{
    for (t_lessonbrowser *b : s_browsers) {
        delete_bubble(b);
        linklist_clear(b->filtered);
        for (t_lessonlevel &l : b->levels)
            if (l.lessons)
                linklist_clear(l.lessons);
    }
    if (s_lessonbrowser_images) {
        for (auto &[lesson, surface] : *s_lessonbrowser_images)
            if (surface)
                jgraphics_surface_destroy(surface);
        delete s_lessonbrowser_images;
        s_lessonbrowser_images = nullptr;
    }
    if (s_lessonbrowser_list) {
        // The lessons are gathered before the list is freed, and the catalogue pointer is null
        // before the first release, so nothing can reach a half-released catalogue through it.
        std::vector<t_lesson *> lessons;
        for (t_linklist_node *n = s_lessonbrowser_list->head; n; n = n->next)
            if (n->element)
                lessons.push_back(static_cast<t_lesson *>(n->element));
        object_free(s_lessonbrowser_list);
        s_lessonbrowser_list = nullptr;
        for (t_lesson *x : lessons)
            lesson_release(x);
    }
}

// ---------------------------------------------------------------- a browser

void lessonbrowser_filter(t_lessonbrowser *x)
{
    linklist_clear(x->filtered);
    const bool all = !x->topic || x->topic == sym("");
    for (t_linklist_node *n = s_lessonbrowser_list ? s_lessonbrowser_list->head : nullptr; n; n = n->next)
        if (auto *lesson = static_cast<t_lesson *>(n->element);
            lesson && (all || lesson_hastopic(lesson, x->topic)))
            linklist_append(x->filtered, lesson);
}

// Refills one level and gives its bar a square per lesson. A lesson whose level lies outside 0 to
// 2 appears in no bar, though it is still in the filtered list.
void lessonbrowser_updatelevel(t_lessonbrowser *x, long level)
{
    t_lessonlevel &l = x->levels[level];
    linklist_clear(l.lessons);
    for (t_linklist_node *n = s_lessonbrowser_list ? s_lessonbrowser_list->head : nullptr; n; n = n->next)
        if (auto *lesson = static_cast<t_lesson *>(n->element); lesson && lesson->level == level)
            linklist_append(l.lessons, lesson);
    linklist_sort(l.lessons, lessonbrowser_sort);
    if (!l.bar)
        return;
    long i = 0;
    for (t_linklist_node *n = l.lessons->head; n; n = n->next, i++) {
        auto *lesson = static_cast<t_lesson *>(n->element);
        char name[32];
        std::snprintf(name, sizeof name, "%ld", i);
        t_atom a[4];
        atom_setsym(a, sym(name));
        // Squares are 16 wide with a gap of 5: the third, index 2, runs from 42 to 58.
        atom_setfloat(a + 1, 21.0 * double(i));
        atom_setfloat(a + 2, 21.0 * double(i) + 16);
        atom_setlong(a + 3, -1);
        object_method_typed(l.bar, sym("addrect"), 4, a, nullptr);
        long state = 0;
        lesson_status(lesson, nullptr, &state);
        atom_setlong(a + 1, state + 1);
        object_method_typed(l.bar, sym("set"), 2, a, nullptr);
    }
}

// Lays the browser out from top to bottom, leaving no room for empty levels. With two filled
// levels y goes 6, 52, 98; with topics the label sits at 122 and the list at 162, without them the
// list starts at 122. In a view 560 high that leaves the list 398 or 438.
void lessonbrowser_resized(t_lessonbrowser *x)
{
    if (x->view)
        patcherview_get_rect(x->view, &x->rect);
    double y = 6;
    for (long l = 0; l < 3; l++) {
        if (x->levels[l].lessons && linklist_getsize(x->levels[l].lessons) > 0) {
            lessonbrowser_resizelevel(x, l, y);
            y += 46;
        } else {
            set_hidden(x->levels[l].header, 1);
            set_hidden(x->levels[l].bar, 1);
        }
    }
    double listy = y + 24;
    if (lessonbrowser_listtopics(x) > 0) {
        set_rect(x->topiclabel, 15, y + 24, 95, 20);
        set_rect(x->topicmenu, 110, y + 23, 150, 20);
        set_hidden(x->topiclabel, 0);
        set_hidden(x->topicmenu, 0);
        listy = y + 64;
    } else {
        set_hidden(x->topiclabel, 1);
        set_hidden(x->topicmenu, 1);
    }
    set_rect(x->listbox, 0, listy, x->rect.width, x->rect.height - listy);
}

const char *lessonbrowser_levelheader(long level)
{
    if (level < 0 || level > 2)
        return "";
    // Until the class set-up has stored the translated headers, the untranslated ones are given.
    return s_lessonbrowser_levelheader[level].empty() ? k_levelheaders[level]
                                                      : s_lessonbrowser_levelheader[level].c_str();
}

extern "C" {

const char *lesson_statetext(long state)
{
    return (state >= 0 && state < 6) ? str_tr(k_statetexts[state]) : "";
}

void lessonbrowser_initclass(void)
{
    if (s_lessonbrowser_class)
        return;
    lesson_initclass();
    t_kivclass *c = class_new("lessonbrowser", M(lessonbrowser_new), M(lessonbrowser_free),
                              sizeof(t_lessonbrowser), nullptr, 0, 0);
    class_addmethod(c, M(lessonbrowser_notify), "notify", A_CANT, 0);
    class_addmethod(c, M(lessonbrowser_updatecommand), "updatecommand", A_CANT, 0);
    class_addmethod(c, M(lessonbrowser_makepatcherview), "makepatcherview", A_CANT, 0);
    class_addmethod(c, M(lessonbrowser_getstate), "getstate", A_CANT, 0);
    class_addmethod(c, M(lessonbrowser_refresh), "refresh", 0);
    class_addmethod(c, M(lessonbrowser_getdrawercomponent), "getdrawercomponent", A_CANT, 0);
    class_addmethod(c, M(lessonbrowser_close), "close", 0);
    class_addattr(c, attr_offset_new("view", sym("object"), 0, nullptr, nullptr,
                                     long(offsetof(t_lessonbrowser, view))));
    class_addattr(c, attr_offset_new("ownerpatcherview", sym("object"), 0, nullptr, nullptr,
                                     long(offsetof(t_lessonbrowser, ownerpatcherview))));
    class_addcommand(c, M(cmd_closesidebar), M(cmd_enabled), nullptr, sym("closesidebar"));
    class_addcommand(c, M(cmd_searchlessons), M(cmd_enabled), nullptr, sym("searchlessons"));
    class_addcommand(c, M(cmd_nothing), M(cmd_enabled), nullptr, sym("sidebarsearchbarenabler"));
    class_addcommand(c, M(cmd_nothing), M(cmd_enabled), nullptr, sym("titleenabler"));
    class_register(sym("nobox"), c);
    s_lessonbrowser_class = c;
    t_kivclass *g =
        class_new("lessonbrowserglobal", M(global_alloc), nullptr, sizeof(t_object), nullptr, 0, 0);
    class_register(sym("nobox"), g);
    s_global_class = g;
    // Needs s_global_class set just above. The object serves as the target for the deferred
    // harvest.
    s_lessonbrowserglobal = static_cast<t_object *>(global_alloc());
    for (long l = 0; l < 3; l++)
        s_lessonbrowser_levelheader[l] = str_tr(k_levelheaders[l]);
    rectbar_initclass();
    lessontopicmenu_initclass();
    lessonlist_initclass();
    app_quittask_install([](void *) { lessonbrowserglobal_cleanup(); }, nullptr);
}

void lessonbrowser_harvestlessons(void)
{
    defer(s_lessonbrowserglobal, M(lessonbrowserglobal_harvest), nullptr, 0, nullptr);
}

t_lessonbrowser *lessonbrowser_new(void)
{
    lessonbrowser_initclass();
    auto *x = static_cast<t_lessonbrowser *>(lessonbrowser_alloc());
    if (!x)
        return nullptr;
    x->filtered = linklist_new();
    linklist_flags(x->filtered, CONTAINER_FLAG_REF);
    x->patcher = x->view = nullptr;
    // The size given as the patcher's default rectangle, used for the layout until there is a view
    // to ask.
    x->rect = {0, 0, 340, 560};
    for (t_lessonlevel &l : x->levels) {
        l.header = l.bar = nullptr;
        l.lessons = linklist_new();
        linklist_flags(l.lessons, CONTAINER_FLAG_REF);
    }
    x->topiclabel = x->topicmenu = x->listbox = nullptr;
    x->ownerpatcherview = nullptr;
    x->topic = sym("");
    x->bubble = nullptr;
    s_browsers.insert(x);
    object_attach_byptr_register(&x->ob, lesson_getheadmaster(), sym("nobox"));
    // Only the first browser pays for the scan; later ones share the catalogue. Patcher, filter
    // and refresh then follow in this order, since refresh puts squares into the bars the patcher
    // holds.
    if (!s_lessonbrowser_list)
        lessonbrowser_findlessons();
    lessonbrowser_makepatcher(x);
    lessonbrowser_filter(x);
    lessonbrowser_refresh(x);
    return x;
}

// Leaves the shared list first, so a later cleanup can't touch a freed browser. Freeing the lists
// doesn't free the lessons, which the catalogue owns.
void lessonbrowser_free(t_lessonbrowser *x)
{
    delete_bubble(x);
    s_browsers.erase(x);
    if (s_windowbrowser == x)
        s_windowbrowser = nullptr;
    object_detach_byptr(&x->ob, lesson_getheadmaster());
    for (t_lessonlevel &l : x->levels)
        if (l.lessons)
            object_free(l.lessons);
    if (x->filtered)
        object_free(x->filtered);
    x->patcher = nullptr;
}

} // extern "C"

// ---------------------------------------------------------------- where it shows

t_object *lessonbrowser_drawerview(t_object *patcherview)
{
    t_lessonbrowser *x = lessonbrowser_new();
    if (!x)
        return nullptr;
    x->ownerpatcherview = patcherview;
    // A view held by the drawer (an empty holder name), not one that makes a
    // window of its own.
    lessonbrowser_makepatcherview(x, sym(""));
    lessonbrowser_resized(x);
    return &x->ob;
}

// Reuses the window's browser while it lives. The view is looked up after "vis", and only when
// none is held, for instance after the earlier view was freed.
void lessonbrowser_showwindow(void)
{
    if (!s_windowbrowser)
        s_windowbrowser = lessonbrowser_new();
    t_lessonbrowser *x = s_windowbrowser;
    if (!x || !x->patcher)
        return;
    object_method(x->patcher, sym("vis"));
    if (!x->view)
        if ((x->view = jpatcher_get_firstview(x->patcher))) {
            object_attach_byptr_register(&x->ob, x->view, sym("nobox"));
            object_attr_setobj(x->view, sym("owner"), &x->ob);
        }
    object_method(x->patcher, sym("front"));
    lessonbrowser_resized(x);
    refresh_list(x);
}

void lessonbrowser_setbrowserwindow(t_lessonbrowser_showbrowser fn)
{
    s_showbrowserwindow = fn;
}

t_lessonbrowser *lessonbrowser_windowbrowser(void)
{
    return s_windowbrowser;
}

// The unified browser window class: a locked patcher window whose one box
// is a web view filling it, on the kind's page set. The class keeps the
// window rectangles as preferences,
// the styles per kind, the base URL of each kind's page set (an updated
// copy in the preferences folder wins when it is not older than the
// application's), the URL composition and the window commands' answers.

#include "browser/views/unibrowser_internal.h"

#include "kiv.h"
#include "model/document/jpatcher_paste.h"
#include "model/document/patcher_load.h"

#include "kiv_charset.h"
#include "kiv_dictfiles.h"
#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"
#include "kiv_locate.h"
#include "kiv_preferences.h"
#include "kiv_prefs.h"
#include "kiv_strutils.h"
#include "kiv_translation.h"
#include "kiv_unibrowser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{

// Opens and runs browser windows, each a patcher whose web view shows one of three page sets, with
// a saved rectangle per kind. The kind's index ties together the parallel arrays of names,
// folders, rectangles and base addresses. unibrowser_new reuses an open window of the kind unless
// told otherwise, and moves go through unibrowser_goto_url, either straight to the web view or by
// way of the communicator object. Notices from the patcher, view and web view keep each window's
// pointers valid. Class setup must run first, as it makes the styles and finds the base addresses.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The position in this array is the kind's number everywhere: the folders, rectangles, base
// addresses and titles are indexed the same way, so a new kind must be added to all of them.
const char *const k_kinds[] = {"docs", "file", "pman"};
const char *const k_folders[] = {"docs", "file", "package"}; // the page sets' folders

// What the preferences read and save. Each style holds a copy and also a pointer to its row here.
double s_rects[3][4] = {{100, 100, 800, 600}, {100, 100, 800, 600}, {100, 100, 800, 600}};
// An empty string means that no page set has been found yet, and fill_from relies on it to know
// what is left to fill.
std::string s_base[3];
std::string s_installed[3];
bool s_versions_read = false;

struct t_unistyle {
    t_object ob;
    t_symbol *kind;
    double rect[4];
    double *saved; // the kind's saved rectangle
    double values[4];
};

struct t_unibrowser {
    t_object ob;
    t_object *patcher;
    t_object *view;
    t_object *webview;
    t_object *server;
    // The full address last asked for; unibrowser_goto_url compares it with the base to tell
    // whether the page set is already showing.
    t_symbol *url;
    t_symbol *kind;
    double rect[4];
};

t_kivclass *s_class = nullptr, *s_styleclass = nullptr;
// The styles live as long as the program (never destroyed, so they stay
// reachable until it ends).
std::map<t_symbol *, t_unistyle *> &s_styles = *new std::map<t_symbol *, t_unistyle *>;

int kind_index(t_symbol *kind)
{
    for (int i = 0; i < 3; i++)
        if (kind == sym(k_kinds[i]))
            return i;
    // An unknown kind isn't refused; it is treated as docs.
    return UNIBROWSER_DOCS;
}

t_unistyle *style_of(int kind)
{
    auto it = s_styles.find(sym(k_kinds[kind]));
    if (it == s_styles.end())
        it = s_styles.find(sym("docs")); // the default style
    return it == s_styles.end() ? nullptr : it->second;
}

// Keeps two copies in step: the preferences read s_rects, while a new window takes its place from
// the style.
void store_rect(int kind, const double rect[4])
{
    // The size is taken from s_rects because rect is an array parameter, and sizeof on it would
    // give the size of a pointer.
    std::memcpy(s_rects[kind], rect, sizeof s_rects[kind]);
    if (t_unistyle *style = style_of(kind))
        std::memcpy(style->rect, rect, sizeof style->rect);
}

// The folder of the version's own page sets when there is one, else the
// folder itself.
int16_t versioned(int16_t folder)
{
    int16_t inner = 0;
    return path_getpath(folder, KIV_VERSION_STRING, &inner) == 0 ? inner : folder;
}

std::string version_in(int16_t pageset)
{
    t_dictionary *info = nullptr;
    std::string out;
    if (dictionary_read("info.json", pageset, &info) == 0 && info) {
        const char *v = nullptr;
        t_symbol *s = nullptr;
        // The version may be stored as a string or as a symbol, so both are tried. Neither leaves
        // the result empty, which fill_from counts as too old.
        if (dictionary_getstring(info, sym("version"), &v) == 0 && v)
            out = v;
        else if (dictionary_getsym(info, sym("version"), &s) == 0 && s)
            out = s->name;
        // Freed only after the text has been copied into out, since v points into the dictionary.
        object_free(info);
    }
    return out.substr(0, 64);
}

// Returns 0 when there is no such folder, and callers test for that value.
int16_t unibrowser_folder(int16_t base)
{
    int16_t folder = 0;
    return base && path_getpath(versioned(base), "unibrowser", &folder) == 0 ? folder : 0;
}

void read_installed()
{
    if (s_versions_read)
        return;
    // Set before the search, so a failed one isn't repeated: the application's versions are read
    // once per run.
    s_versions_read = true;
    int16_t docs = 0;
    if (path_sysnameinpath("docs", &docs) != 0)
        return;
    if (int16_t folder = unibrowser_folder(docs))
        for (int i = 0; i < 3; i++) {
            int16_t pageset = 0;
            if (path_getpath(folder, k_folders[i], &pageset) == 0)
                s_installed[i] = version_in(pageset);
        }
}

// Fills only the kinds that have no base yet, so the folder passed in the first call takes
// precedence.
void fill_from(int16_t base)
{
    const int16_t folder = unibrowser_folder(base);
    if (!folder)
        return;
    for (int i = 0; i < 3; i++) {
        int16_t pageset = 0;
        char index[MAX_PATH_CHARS], conformed[MAX_PATH_CHARS];
        // Skips a kind already filled, or one whose folder or index page can't be found here, and
        // leaves it for the next folder.
        if (!s_base[i].empty() || path_getpath(folder, k_folders[i], &pageset) != 0 ||
            path_topathname(pageset, "index.html", index) != 0)
            continue;
        // Older: no version, or one older than the application's.
        const std::string version = version_in(pageset);
        // Equal versions pass, so a copy of the same version as the application's is accepted.
        if (version.empty() || versioncmp(version.c_str(), s_installed[i].c_str()) == 1)
            continue;
        if (path_nameconform(index, conformed, PATH_STYLE_SLASH, PATH_TYPE_BOOT) != 0)
            continue;
        // Each byte can grow to a percent sign and two digits, so the buffer has three characters
        // per byte and one for the terminator: a path of 10 bytes gets 31.
        std::string encoded(std::strlen(conformed) * 3 + 1, '\0');
        charset_urlencode(conformed, encoded.data());
        // Cuts the buffer at the terminator; otherwise the unused zero bytes would become part of
        // the address.
        encoded.resize(std::strlen(encoded.c_str()));
        s_base[i] = ("file://" + encoded).substr(0, 2048);
    }
}

// ---------------------------------------------------------------- preferences

template <int K> long rect_get(void *, void *, long *argc, t_atom **argv)
{
    char alloc = 0;
    if (atom_alloc_array(4, argc, argv, &alloc))
        return -4;
    for (int i = 0; i < 4; i++)
        atom_setfloat(*argv + i, s_rects[K][i]);
    return 0;
}

template <int K> long rect_set(void *, void *, long argc, t_atom *argv)
{
    // Too few values leave the present rectangle as it is, and the call still reports success.
    if (argc < 4 || !argv)
        return 0;
    double r[4];
    for (int i = 0; i < 4; i++)
        r[i] = atom_getfloat(argv + i);
    store_rect(K, r);
    return 0;
}

long open_get(void *, void *, long *argc, t_atom **argv)
{
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc))
        return -4;
    // Whatever windows are open, the saved value is 0, so the setter finds nothing to open on the
    // next start.
    atom_setlong(*argv, 0); // never reopens a browser
    return 0;
}

template <int K> void open_deferred(t_object *, t_symbol *, long, t_atom *)
{
    // An empty target and the kind are passed as to any new window, so if one of the kind is open
    // it is brought forward instead.
    t_atom args[2];
    atom_setsym(args, sym(""));
    atom_setsym(args + 1, sym(k_kinds[K]));
    // The window keeps itself: it goes when its patcher closes.
    object_new_typed(sym("nobox"), sym("unibrowser"), 2, args);
}

template <int K> long open_set(void *, void *, long argc, t_atom *argv)
{
    // Only a nonzero value acts, and the window is made later from the deferred call, not inside
    // the setter.
    if (argc > 0 && argv && atom_getlong(argv) != 0)
        defer_low(nullptr, reinterpret_cast<method>(reinterpret_cast<void (*)()>(open_deferred<K>)), nullptr,
                  0, nullptr);
    return 0;
}

// Erases the signature for registration; the compiler no longer checks that the function fits its
// caller.
template <class F> method M(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// ---------------------------------------------------------------- the class

// The open windows, so that asking again for a kind shows the one there.
std::vector<t_unibrowser *> &s_windows = *new std::vector<t_unibrowser *>;

const char *window_title(int kind)
{
    static const char *const k_titles[] = {"Documentation", "File Browser", "Package Manager"};
    // Translated on each call rather than in the static table, which holds the English text.
    return str_tr(k_titles[kind]);
}

// The web view fills the view: on every change of the view's size the
// page follows.
void resize(t_unibrowser *x)
{
    if (!x->view)
        return;
    t_rect r{};
    if (patcherview_get_rect(x->view, &r) != 0)
        return;
    x->rect[0] = r.x, x->rect[1] = r.y, x->rect[2] = r.width, x->rect[3] = r.height;
    // Each change is stored at once, so the next window of the kind opens where this one was last.
    store_rect(kind_index(x->kind), x->rect);
    if (x->webview) {
        // Relative to the view, hence the zero origin: a view at 100, 100 of 800 by 600 gives the
        // page 0, 0, 800, 600.
        const t_rect inside{0, 0, r.width, r.height};
        jbox_set_rect_for_view(x->webview, x->view, &inside);
    }
}

void update_port(t_unibrowser *x)
{
    if (!x->server || !x->webview)
        return;
    long ac = 0;
    t_atom *av = nullptr;
    // The attribute's value comes back in an allocated array, which is passed on as it is and
    // freed below.
    if (object_attr_getvalueof(x->server, sym("port"), &ac, &av) == 0 && ac > 0)
        object_method_typed(x->webview, sym("port"), 1, av, nullptr);
    if (av)
        sysmem_freeptr(av);
}

void forget_view(t_unibrowser *x)
{
    if (x->view)
        object_detach_byptr(&x->ob, x->view);
    // Cleared after detaching, so a second call does nothing.
    x->view = nullptr;
}

void show(t_unibrowser *x)
{
    // The window is made visible before its first view is asked for, and resize comes last because
    // it does nothing without a view.
    object_method(x->patcher, sym("vis"));
    if (!x->view)
        if ((x->view = jpatcher_get_firstview(x->patcher)))
            object_attach_byptr_register(&x->ob, x->view, sym("nobox"));
    object_method(x->patcher, sym("front"));
    resize(x);
}

// Arguments: the target (a URL fragment), the kind and whether a new
// window is wanted even when one of the kind is open.
void *unibrowser_new(t_symbol *, long argc, t_atom *argv)
{
    // An argument that is missing or of the wrong type falls back to an empty target and the docs
    // kind.
    t_symbol *target = argc > 0 && atom_gettype(argv) == A_SYM ? atom_getsym(argv) : sym("");
    t_symbol *kindsym = argc > 1 && atom_gettype(argv + 1) == A_SYM ? atom_getsym(argv + 1) : sym("docs");
    const bool forcenew = argc > 2 && atom_getlong(argv + 2) != 0;
    const int kind = kind_index(kindsym);
    if (!forcenew)
        for (t_unibrowser *open : s_windows)
            if (kind_index(open->kind) == kind && open->patcher) {
                // The open window goes to the target; no second one is made.
                show(open);
                // Without a target the window is only brought forward and keeps the page it shows.
                if (*target->name)
                    unibrowser_goto_url(&open->ob, target->name);
                // The caller gets null here although a window is showing, so null doesn't by
                // itself mean failure.
                return nullptr;
            }
    auto *x = static_cast<t_unibrowser *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    // Cleared before anything can fail, because unibrowser_free tests these pointers and also runs
    // when no patcher could be made.
    x->patcher = x->view = x->webview = x->server = nullptr;
    x->url = sym("");
    // Stores the known name and not the argument, so an unknown kind is docs from here on.
    x->kind = sym(k_kinds[kind]);
    const t_unistyle *style = style_of(kind);
    std::memcpy(x->rect, style ? style->rect : s_rects[kind], sizeof x->rect);
    t_dictionary *d = dictionary_sprintf("@defrect %g %g %g %g @title \"%s\" @presentation 0 @noedit 1 "
                                         "@toolbarid \"\"",
                                         x->rect[0], x->rect[1], x->rect[2], x->rect[3], window_title(kind));
    if (d)
        x->patcher = jpatcher_newwindowpatcher(d, 1, &x->ob);
    if (!x->patcher) {
        object_free(&x->ob);
        return nullptr;
    }
    x->webview = newobject_sprintf(x->patcher, "@kivclass jweb @patcher_title 1 @patching_rect 0 0 %g %g",
                                   x->rect[2], x->rect[3]);
    if (x->webview)
        object_attach_byptr_register(&x->ob, x->webview, sym("box"));
    // Listed only once it has a patcher, as the search above reuses listed windows.
    s_windows.push_back(x);
    show(x);
    // Comes after the web view is made, since that does the reading. An empty target leads to the
    // kind's base address.
    unibrowser_goto_url(&x->ob, target->name);
    return x;
}

void unibrowser_free(t_unibrowser *x)
{
    // Leaves the list first, so that a new request can't pick a window that is going away.
    s_windows.erase(std::remove(s_windows.begin(), s_windows.end(), x), s_windows.end());
    if (x->server)
        object_detach_byptr(&x->ob, x->server);
    if (x->webview)
        object_detach_byptr(&x->ob, x->webview);
    if (x->view) {
        t_rect r{};
        // The last position is saved while the view is still there; forget_view drops the pointer
        // right after.
        if (patcherview_get_rect(x->view, &r) == 0) {
            const double rect[4] = {r.x, r.y, r.width, r.height};
            store_rect(kind_index(x->kind), rect);
        }
    }
    forget_view(x);
    if (t_object *patcher = x->patcher) {
        // Cleared and detached before the patcher is freed, so its free notice can't match
        // x->patcher and free this window a second time.
        x->patcher = nullptr;
        object_detach_byptr(&x->ob, patcher);
        object_free(patcher);
    }
}

t_kiv_err unibrowser_notify(t_unibrowser *x, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    if (msg == sym("free") && sender && sender == x->patcher) {
        // The patcher is already on its way out. Clearing the pointers first keeps unibrowser_free
        // from freeing it again or detaching from a web view that goes with it.
        object_detach_byptr(&x->ob, x->patcher);
        forget_view(x);
        x->patcher = nullptr;
        x->webview = nullptr; // goes with its patcher
        object_free(&x->ob);
        return 0;
    }
    if (msg == sym("free") && sender && sender == x->view) {
        forget_view(x);
        return 0;
    }
    if (msg == sym("free") && sender && sender == x->webview) {
        x->webview = nullptr;
        return 0;
    }
    if (msg == sym("attr_modified") && data) {
        // Any attribute change arrives here, so the name decides: a new view rectangle resizes the
        // page, and a port from any other sender is passed to the web view.
        t_symbol *name = static_cast<t_symbol *>(object_method(data, sym("getname")));
        if (sender == x->view && name == sym("rect"))
            resize(x);
        else if (sender != x->view && name == sym("port"))
            update_port(x);
        return 0;
    }
    if (msg == sym("onloadend")) {
        // The port is sent again after each page load, and the view is then selected.
        update_port(x);
        if (x->view)
            object_method(x->view, sym("select"));
    }
    return 0;
}

bool webview_answers(t_unibrowser *x, const char *question)
{
    return x->webview && object_method(x->webview, sym(question)) != nullptr;
}

long unibrowser_updatecommand(t_unibrowser *x, t_symbol *command, long *enable)
{
    static const char *const k_off[] = {"cut", "copy", "paste", "selectall", "clr", "redo", "undo"};
    long on = 1;
    // Once a command matches, the value stays 0 for the rest of the loop. Commands not listed
    // start as 1, and the tests below then replace the value for navigation and find.
    for (const char *c : k_off)
        on = on && command != sym(c);
    if (command == sym("browser_fwd"))
        on = webview_answers(x, "canforward");
    else if (command == sym("browser_back"))
        on = webview_answers(x, "canback");
    else if (command == sym("findnext") || command == sym("findprev"))
        on = x->view && object_method(x->view, sym("find_active")) != nullptr;
    else if (command == sym("browser_home"))
        on = x->webview != nullptr;
    // The answer is both stored and returned, and a caller that needs only the return value may
    // pass null.
    if (enable)
        *enable = on;
    return on;
}

void unibrowser_command(t_unibrowser *x, t_symbol *s, long argc, t_atom *argv)
{
    if (s == sym("browser_fwd") && x->webview)
        object_method(x->webview, sym("forward"));
    else if (s == sym("browser_back") && x->webview)
        object_method(x->webview, sym("back"));
    else if (s == sym("find") && x->webview && x->view)
        object_method_typed(x->view, sym("rawfind"), argc, argv, nullptr);
    else if (s == sym("findnext") && x->webview)
        object_method(x->webview, sym("findnextclicked"));
    else if (s == sym("findprev") && x->webview)
        object_method(x->webview, sym("findprevclicked"));
    else if (s == sym("browser_home") && x->webview) {
        // Bases are worked out afresh before going home, so a page set added to the updates folder
        // during the run is picked up.
        unibrowser_computebaseurls();
        unibrowser_goto_url(&x->ob, "");
    }
}

void style_free(t_unistyle *x)
{
    for (auto it = s_styles.begin(); it != s_styles.end(); ++it)
        if (it->second == x) {
            // The style must leave the map or style_of would hand out a freed object. The loop
            // stops at once because erasing invalidates the iterator.
            s_styles.erase(it);
            break;
        }
}

void make_style(int kind)
{
    auto *s = static_cast<t_unistyle *>(object_alloc(s_styleclass));
    if (!s)
        return;
    s->kind = sym(k_kinds[kind]);
    std::memcpy(s->rect, s_rects[kind], sizeof s->rect);
    // Points at the kind's row in s_rects, while rect above is a separate copy.
    s->saved = s_rects[kind];
    for (double &v : s->values)
        v = 1.0;
    s_styles[s->kind] = s;
}

t_kivclass *s_communicatorclass = nullptr;
// Set only for the duration of the call in unibrowser_goto_url. At other times it is null and the
// communicator ignores the message.
t_unibrowser *s_navigating = nullptr; // the window the communicator moves

void *communicator_new(void)
{
    return object_alloc(s_communicatorclass);
}

void communicator_goto_url(t_object *, t_dictionary *d)
{
    t_unibrowser *x = s_navigating;
    const char *url = nullptr;
    if (!x || !x->webview || !d || dictionary_getstring(d, sym("url"), &url) != 0)
        return;
    t_atom a;
    // The message carries only the part after the base, so the full address is put together again
    // for this window's kind.
    atom_setsym(&a, sym(unibrowser_fullurl(kind_index(x->kind), url, nullptr).c_str()));
    object_method_typed(x->webview, sym("read"), 1, &a, nullptr);
}

} // namespace

void unibrowser_computebaseurls(void)
{
    // Everything is cleared first because fill_from leaves filled entries alone. The updates
    // folder then goes before the application's, and the installed versions must be known before
    // either is compared.
    for (std::string &b : s_base)
        b.clear();
    read_installed();
    int16_t prefs = 0, updates = 0;
    if (preferences_path("", 0, &prefs) == 0 && path_getpath(prefs, "Updates", &updates) == 0)
        fill_from(updates);
    int16_t docs = 0;
    if (path_sysnameinpath("docs", &docs) == 0)
        fill_from(docs);
}

const std::string &unibrowser_baseurl(int kind)
{
    // A kind out of range gets the docs base.
    return s_base[kind < 0 || kind > 2 ? 0 : kind];
}

std::string unibrowser_fullurl(int kind, const char *url, std::string *relative)
{
    const std::string &base = unibrowser_baseurl(kind);
    const std::string u = url ? url : "";
    std::string full;
    if (u.compare(0, base.size(), base) != 0) {
        full = (base + u).substr(0, 2048);
        if (relative)
            *relative = u;
    } else {
        full = u;
        if (relative)
            *relative = u.substr(base.size());
    }
    return full;
}

void unibrowser_savedrect(int kind, double rect[4])
{
    std::memcpy(rect, s_rects[kind < 0 || kind > 2 ? 0 : kind], sizeof s_rects[0]);
}

extern "C" {

void unibrowser_goto_url(t_object *window, const char *url)
{
    auto *x = reinterpret_cast<t_unibrowser *>(window);
    t_object *communicator = sym(x ? "##quorvane_docs##" : "##quorvane_file##")->thing;
    const int kind = x ? kind_index(x->kind) : UNIBROWSER_DOCS;
    std::string relative;
    const std::string full = unibrowser_fullurl(kind, url, &relative);
    if (!x)
        return;
    const std::string &base = unibrowser_baseurl(kind);
    // Judged by the old address, so it must come before x->url is replaced. In a new window that
    // address is empty, so with a known base the web view reads the page directly.
    const bool within = x->url && std::string(x->url->name).compare(0, base.size(), base) == 0;
    x->url = sym(full.c_str());
    if (communicator && within) {
        t_dictionary *d = dictionary_new();
        dictionary_appendstring(d, sym("url"), relative.c_str());
        // The communicator is one object shared by all windows, so this tells it which to move. It
        // is reset right after the call, and the dictionary is freed here.
        s_navigating = x;
        object_method(communicator, sym("goto_url"), d);
        s_navigating = nullptr;
        object_free(d);
    } else if (x->webview) {
        t_atom a;
        atom_setsym(&a, x->url);
        object_method_typed(x->webview, sym("read"), 1, &a, nullptr);
    }
}

void unibrowser_initclass(void)
{
    if (s_class)
        return;
    for (const char *s : {"docs", "file", "pman", "clr", "selectall", "port", "onloadend"})
        sym(s);
    s_styleclass = class_new("unistyle", nullptr, M(style_free), sizeof(t_unistyle), nullptr, 0);
    class_register(sym("nobox"), s_styleclass);
    s_class = class_new("unibrowser", M(unibrowser_new), M(unibrowser_free), sizeof(t_unibrowser), nullptr,
                        A_GIMME, 0);
    class_addmethod(s_class, M(unibrowser_updatecommand), "updatecommand", A_CANT, 0);
    class_addmethod(s_class, M(unibrowser_notify), "notify", A_CANT, 0);
    // One function serves all six and tells them apart by the message name it receives first, so a
    // new command needs a branch there too.
    for (const char *command :
         {"browser_fwd", "browser_back", "find", "findnext", "findprev", "browser_home"})
        class_addmethod(s_class, M(unibrowser_command), command, A_GIMME, 0);
    class_register(sym("nobox"), s_class);
    preferences_define("unibrowser_docsrect", "atom", "Documents Browser Window Location", "rect", nullptr, 0,
                       M(rect_get<0>), M(rect_set<0>), 0);
    preferences_define("unibrowser_docsopen", "long", "Documents Browser Open State", nullptr, nullptr, 0,
                       M(open_get), M(open_set<0>), 0);
    preferences_define("unibrowser_filerect", "atom", "File Browser Window Location", "rect", nullptr, 0,
                       M(rect_get<1>), M(rect_set<1>), 0);
    preferences_define("unibrowser_fileopen", "long", "File Browser Open State", nullptr, nullptr, 0,
                       M(open_get), M(open_set<1>), 0);
    preferences_define("unibrowser_pmanrect", "atom", "Package Manager Window Location", "rect", nullptr, 0,
                       M(rect_get<2>), M(rect_set<2>), 0);
    preferences_define("unibrowser_pmanopen", "long", "Package Manager Open State", nullptr, nullptr, 0,
                       M(open_get), M(open_set<2>), 0);
    // Each style copies its rectangle from s_rects at this moment, so this stands after the
    // preferences that can set it.
    for (int kind = 0; kind < 3; kind++)
        make_style(kind);
    unibrowser_computebaseurls();
}

// The pages' communicator: it moves a window that already shows its page
// set to another place in it. The pages' own script side is not part of
// this system, so the move is the web view reading the full address (a new
// fragment of the same page), in the window being navigated.
void unibrowser_communicator_initclass(void)
{
    if (s_communicatorclass)
        return;
    s_communicatorclass =
        class_new("unibrowser_communicator", M(communicator_new), nullptr, sizeof(t_object), nullptr, 0);
    class_addmethod(s_communicatorclass, M(communicator_goto_url), "goto_url", A_CANT, 0);
    class_register(sym("nobox"), s_communicatorclass);
    t_symbol *bound = sym("##quorvane_docs##");
    // An object already bound to the symbol is kept, so only one is made here.
    if (!bound->thing)
        bound->thing = static_cast<t_object *>(object_new(sym("nobox"), sym("unibrowser_communicator")));
}

void unibrowser_communicator_shutdown(void)
{
    t_symbol *s = sym("##quorvane_docs##");
    if (s->thing) {
        object_free(s->thing);
        // The symbol outlives the object. With the field null, unibrowser_goto_url has the web
        // view read the address itself.
        s->thing = nullptr;
    }
}

} // extern "C"

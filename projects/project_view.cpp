// What the project answers its window: the rows of its tree view, the
// context menus and their actions, drags and drops, the details pane, the
// window's commands and their enablers, and the layout of the window.

#include "projects/project_view.h"
#include "projects/project.h"
#include "projects/project_internal.h"
#include "projects/projects_seams.h"

#include "kernel/seams/windows_services.h"
#include "kiv.h"
#include "kiv_dictfiles.h"
#include "kiv_jdialog.h"
#include "kiv_jdrag.h"
#include "kiv_jnewobj.h"
#include "kiv_translation.h"
#include "model/document/jpatcher_files.h"
#include "model/document/patcher_load.h"
#include "model/periphery/jdrag_seams.h"
#include "model/periphery/prototypes_templates.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Answers the project window: rows, menus, drags, details and commands, and the building, layout
// and closing of the window itself. project_view_init binds the handlers and the k_commands table
// to the class; most handlers turn the view's category and name symbols into an index and an item,
// then hand over to a project_ function. Changes to items usually end in project_view_refresh,
// which queues a redraw. The window, projectview, divider and details pointers are set in
// project_window_show and cleared together in project_window_forget, and code that uses them must
// cope with null.
short project_item_locate(t_project *x, const t_dataspec *item, std::string &name, int16_t &folder)
{
    char buf[MAX_PATH_CHARS];
    std::snprintf(buf, sizeof buf, "%s", item->name->name);
    long local = item->local;
    folder = 0;
    // An item bound to a real folder is looked for there first, and the project's search runs only
    // if the file is not in it.
    if (item->folder < 0 && item->folder != PROJECT_NOFOLDER && path_exists(item->folder, buf)) {
        folder = item->folder;
        name = buf;
        return 0;
    }
    // The search gets copies of the name and the local flag, so the item itself is not altered.
    // The name is read back from the buffer afterwards, in case the search has changed it.
    if (project_locatefile_flags(x, buf, &folder, nullptr, nullptr, 0, &local, 0) != 0)
        return -1;
    name = buf;
    return 0;
}

namespace
{

t_symbol *S(const char *s)
{
    return gensym(s);
}

// Going through void (*)() keeps compilers from warning about a cast between unlike function
// types. Nothing checks the arguments after that, so senders must match the handler's real
// signature.
template <class F> method pm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// Falls back to the text itself when there is no translation.
const char *tr(const char *text)
{
    const char *t = str_tr(text);
    return t ? t : text;
}

t_symbol *trsym(const char *text)
{
    return S(tr(text));
}

// Real folders have negative ids. PROJECT_NOFOLDER is a marker and must not be used as a folder.
bool real_folder(int16_t folder)
{
    return folder < 0 && folder != PROJECT_NOFOLDER;
}

// Gives -1 for no category, which the drag and drop functions take as "none in particular".
long category_index(t_symbol *category)
{
    return category ? project_category_index(category->name) : -1;
}

t_dataspec *item_of(t_project *x, t_symbol *name)
{
    return name && name->name[0] ? project_finditem(x, name->name) : nullptr;
}

bool is_patcher_kind(const t_dataspec *item)
{
    return item->kind == "patcher" || item->kind == "helpfile";
}

// Asks the global search alone, leaving the project out. `folder`, when given, is written even if
// nothing is found.
bool global_finds(const t_dataspec *item, int16_t *folder = nullptr)
{
    char buf[MAX_PATH_CHARS];
    std::snprintf(buf, sizeof buf, "%s", item->name->name);
    int16_t id = 0;
    const bool found = project_globallocate(buf, &id, nullptr, nullptr, 0) == 0;
    if (folder)
        *folder = id;
    return found;
}

// The counterpart of global_finds, through the project's own search. The context menu compares the
// two to offer a switch.
bool project_finds(t_project *x, const t_dataspec *item, int16_t *folder = nullptr)
{
    std::string n = item->name->name;
    int16_t id = 0;
    const bool found = project_doresolvefile(x, n, &id) == 0;
    if (folder)
        *folder = id;
    return found;
}

// Goes by name, at any depth below the project folder, so it says that a file of this name is in
// the tree and not which one an item uses.
bool in_project_tree(t_project *x, const char *name)
{
    int16_t found = 0;
    return real_folder(x->folder) && project_path_resolvefile_recursive(name, x->folder, &found) == 0;
}

void reveal(int16_t folder, const char *name)
{
    // A workspace object made for this one message and freed straight after. The folder id is
    // widened to pointer size because untyped messages pass their arguments that way.
    t_object *ws = static_cast<t_object *>(object_new(S("nobox"), S("workspace")));
    if (!ws)
        return;
    object_method(ws, S("revealinfinder"), reinterpret_cast<void *>(intptr_t(folder)),
                  const_cast<char *>(name));
    object_free(ws);
}

// Every item's file watched again, and open patchers told that their folders
// may have moved.
void rewatch_all(t_project *x)
{
    for (auto &cat : x->items)
        for (t_dataspec *i : cat) {
            // Dropped first, because project_watch_dataspec keeps a watcher that already sits on
            // the right folder.
            project_item_unwatch(i);
            project_watch_dataspec(x, i);
            if (i->patcher)
                object_method(i->patcher, S("updatepathids"));
        }
}

void notify_modified(t_project *x, t_dataspec *item)
{
    // The record lives on the stack, so a listener must copy what it needs before it returns.
    struct {
        const char *name;
        int16_t folder;
    } rec = {item->name->name, item->folder};
    object_notify(&x->ob, S("modified"), &rec);
}

// Copies the list into sysmem memory that passes to the receiver. If the allocation fails, the
// count is 0 and the result null.
t_symbol **new_entries(const std::vector<t_symbol *> &entries, long *count)
{
    auto **out = static_cast<t_symbol **>(sysmem_newptr(long(entries.size() * sizeof(t_symbol *))));
    if (!out) {
        *count = 0;
        return nullptr;
    }
    std::copy(entries.begin(), entries.end(), out);
    *count = long(entries.size());
    return out;
}

// ---------------------------------------------------------------- rows

long m_getitemincategory(t_project *x, t_symbol *, t_symbol *name, char **text, t_symbol **kind, long *flags)
{
    // The caller gets a pointer into this buffer, so the text is good only until the next call.
    static char s_text[2048];
    t_dataspec *item = item_of(x, name);
    if (!item)
        return -1;
    std::snprintf(s_text, sizeof s_text, "%s", item->name->name);
    if (text)
        *text = s_text;
    if (kind)
        *kind = S(item->kind.c_str());
    if (flags)
        *flags = project_item_flags(item);
    return 0;
}

void m_getcategoryheadername(t_project *, t_symbol *category, char **text)
{
    static char s_text[256];
    std::string title = category ? category->name : "";
    // "patchers" becomes "Patchers" before it is translated. The cast is needed because toupper is
    // undefined for negative char values.
    if (!title.empty())
        title[0] = char(std::toupper(static_cast<unsigned char>(title[0])));
    std::snprintf(s_text, sizeof s_text, "%s", tr(title.c_str()));
    if (text)
        *text = s_text;
}

// Categories have no header icon.
void m_getcategoryheadericon(t_project *, t_symbol *, char **icon)
{
    static char s_none[1] = "";
    if (icon)
        *icon = s_none;
}

// The items this one depends on, category by category, each a block of two
// words (category, name) that the view frees.
long m_getimplicititemsforcategoryitem(t_project *x, t_symbol *, t_symbol *name, long *count, t_atom **atoms)
{
    *count = 0;
    *atoms = nullptr;
    if (!name)
        return -1;
    // Parents are stored under lower-case names. The link runs from child to parent, so finding
    // what an item depends on means scanning every item for this key.
    const std::string key = project_lower(name->name);
    std::vector<t_dataspec *> deps;
    for (auto &cat : x->items)
        for (t_dataspec *i : cat)
            if (i->parents.count(key))
                deps.push_back(i);
    if (deps.empty())
        return 0;
    *atoms = static_cast<t_atom *>(sysmem_newptr(long(deps.size() * sizeof(t_atom))));
    if (!*atoms)
        return -4;
    for (size_t n = 0; n < deps.size(); n++) {
        auto **block = static_cast<void **>(sysmem_newptr(2 * sizeof(void *)));
        if (block) {
            block[0] = project_category_name(deps[n]->category);
            block[1] = deps[n]->name;
        }
        atom_setobj(*atoms + n, block);
    }
    *count = long(deps.size());
    return 0;
}

// Keeps the selection as symbols, which stay valid when the items behind them are rebuilt.
// m_regenerate_restoreselection uses it once and clears it.
void m_regenerate_cacheselection(t_project *x, t_symbol *category, t_symbol *name)
{
    x->selcategory = category;
    x->selname = name;
}

void m_regenerate_restoreselection(t_project *x)
{
    if (x->projectview && x->selcategory && x->selname)
        object_method(x->projectview, S("restoreselection"), x->selcategory, x->selname);
    x->selcategory = x->selname = nullptr;
}

void m_categoryitemclicked(t_project *, t_symbol *, t_symbol *, long) {}

void m_categoryitemselected(t_project *x, t_symbol *category, t_symbol *name)
{
    // Choosing a row clears the marks that "show parents" left behind.
    for (auto &cat : x->items)
        for (t_dataspec *i : cat)
            i->marked = 0;
    t_dataspec *item = item_of(x, name);
    if (item)
        project_setdetails(x, category, item);
}

void m_headeritemclicked(t_project *, t_symbol *) {}

void m_headeritemselected(t_project *x, t_symbol *category)
{
    // Without an item, the pane shows just the category's name.
    project_setdetails(x, category, nullptr);
}

// ---------------------------------------------------------------- context menus

void m_getcontextualmenu(t_project *x, t_symbol *, t_symbol *name, long *count, t_symbol ***entries)
{
    *count = 0;
    *entries = nullptr;
    t_dataspec *item = item_of(x, name);
    if (!item)
        return;
    *entries = new_entries(project_contextmenu(x, item), count);
}

// `index` is a position in the list project_contextmenu built, separators included. A name that no
// longer matches an item does nothing.
void m_contextualmenuresult(t_project *x, t_symbol *, t_symbol *name, long index)
{
    if (t_dataspec *item = item_of(x, name))
        project_contextmenu_do(x, item, index);
}

void m_getheadercontextualmenu(t_project *, t_symbol *, long *count, t_symbol ***entries)
{
    *entries = new_entries({trsym("Add Existing File..."), trsym("Add New File...")}, count);
}

void m_headercontextualmenuresult(t_project *x, t_symbol *category, long index)
{
    // The positions are those in m_getheadercontextualmenu, so the two must change together.
    // Existing files are sorted by their own kind, so only a new file is given the category.
    if (index == 0)
        project_addexistingfiles(x);
    else if (index == 1)
        project_addnewfile(x, category_index(category));
}

// ---------------------------------------------------------------- drags

long m_getdragdescription(t_project *x, t_symbol *, t_symbol *name, t_symbol **outname, t_symbol **kind)
{
    t_dataspec *item = item_of(x, name);
    // Only items explicitly in the project can be dragged; those present merely as dependencies
    // stay put.
    if (!item || !item->explicit_)
        return 0;
    *outname = item->name;
    *kind = S(item->kind.c_str());
    return 1;
}

long m_item_acceptsdrag(t_project *x, t_symbol *category, t_symbol *, t_jdrag *drag)
{
    return project_acceptsdrag(x, category_index(category), drag) >= 0 ? 1 : 0;
}

long m_item_dragdrop(t_project *x, t_symbol *category, t_symbol *target, t_jdrag *drag)
{
    return project_dragdrop(x, category_index(category), target, drag);
}

// Atoms that are not symbols are skipped, so the result can be shorter than `count`.
std::vector<std::string> path_texts(long count, t_atom *atoms)
{
    std::vector<std::string> paths;
    for (long i = 0; i < count && atoms; i++)
        if (atom_gettype(atoms + i) == A_SYM)
            paths.push_back(atom_getsym(atoms + i)->name);
    return paths;
}

long m_candropfiles(t_project *x, t_symbol *category, t_symbol *name, long count, t_atom *atoms)
{
    return project_candropfiles(x, category_index(category), name, path_texts(count, atoms));
}

long m_dropfiles(t_project *x, t_symbol *category, t_symbol *name, long count, t_atom *atoms)
{
    return project_dropfiles(x, category_index(category), name, path_texts(count, atoms));
}

void m_linkaction(t_project *x, t_symbol *, long argc, t_atom *argv)
{
    // Answers the link that project_details_text writes into the pane and ignores any other
    // action.
    if (argc < 1 || atom_gettype(argv) != A_SYM || atom_getsym(argv) != S("showparents") || !x->projectview)
        return;
    t_symbol *category = nullptr, *name = nullptr;
    object_method(x->projectview, S("getselection"), &category, &name);
    t_dataspec *item = item_of(x, name);
    if (!item)
        return;
    // Sets or clears every item's mark, so marks from an earlier click don't linger. For a
    // selected item whose parents are "a.kivpat" and "b.kivpat", just those two end up marked.
    for (auto &cat : x->items)
        for (t_dataspec *i : cat)
            i->marked = item->parents.count(project_lower(i->name->name)) ? 1 : 0;
    project_view_refresh(x);
}

void m_performsearch(t_project *x, t_symbol *text)
{
    // A null text clears the filter.
    if (x->projectview)
        object_attr_setsym(x->projectview, S("filtertext"), text ? text : S(""));
}

void m_update(t_project *x)
{
    project_view_refresh(x);
}

void m_unvis(t_project *x)
{
    project_window_close(x);
}

void m_inspector_title(t_project *, t_symbol **out)
{
    *out = trsym("Project Inspector");
}

void m_inspector_customize(t_project *, t_object *inspector)
{
    if (inspector)
        object_attr_setlong(inspector, S("name_width"), 260);
}

void m_inspector_rect(t_project *, double *w, double *h)
{
    *w = 400;
    *h = 280;
}

// ---------------------------------------------------------------- commands

long handled(t_atom *result)
{
    if (result)
        atom_setlong(result, 1);
    return 1;
}

long cmd_showprojectfolder(t_project *x, t_symbol *, long, t_atom *, t_atom *result)
{
    char name[MAX_FILENAME_CHARS] = "";
    int16_t parent = 0;
    // The folder is shown inside its parent, so its id is first split into the parent's id and its
    // own name.
    if (project_has_path(x) && path_getname(x->folder, name, &parent) == 0)
        reveal(parent, name);
    return handled(result);
}

// Uses the same title, size and customising handlers that the class registers for its inspector,
// so a change to one of them shows up both ways.
long cmd_showprojectinspector(t_project *x, t_symbol *, long, t_atom *, t_atom *result)
{
    t_object *inspector = static_cast<t_object *>(object_new(S("nobox"), S("singleinspector"), &x->ob));
    if (inspector) {
        t_symbol *title = nullptr;
        m_inspector_title(x, &title);
        object_attr_setsym(inspector, S("title"), title);
        double w = 0, h = 0;
        m_inspector_rect(x, &w, &h);
        t_atom size[2];
        atom_setfloat(size, w);
        atom_setfloat(size + 1, h);
        object_method_typed(inspector, S("size"), 2, size, nullptr);
        m_inspector_customize(x, inspector);
        object_method(inspector, S("vis"));
    }
    return handled(result);
}

long cmd_projectsearchpaths(t_project *x, t_symbol *, long, t_atom *, t_atom *result)
{
    project_searchpaths_show(x);
    return handled(result);
}

long cmd_showopenactions(t_project *x, t_symbol *, long, t_atom *, t_atom *result)
{
    if (project_has_path(x)) {
        const std::string file = (fs::path(project_folderpath(x->folder)) / "openactions.txt").string();
        std::error_code ec;
        // The file is opened only if it exists, so the command does not bring up an empty
        // document. It counts as handled either way.
        if (fs::exists(file, ec))
            windows_jed_openfile("openactions.txt", x->folder);
    }
    return handled(result);
}

long cmd_consolidate(t_project *x, t_symbol *, long, t_atom *, t_atom *result)
{
    project_consolidate(x, 1, 0);
    project_view_refresh(x);
    return handled(result);
}

long cmd_deconsolidate(t_project *x, t_symbol *, long, t_atom *, t_atom *result)
{
    project_consolidate(x, 0, 0);
    project_view_refresh(x);
    return handled(result);
}

long cmd_snapshot(t_project *x, t_symbol *, long, t_atom *, t_atom *result)
{
    // The call cmd_consolidate makes, with the last argument set. The view is not refreshed here.
    project_consolidate(x, 1, 1);
    return handled(result);
}

long cmd_savecoll(t_project *x, t_symbol *, long, t_atom *, t_atom *result)
{
    object_post(&x->ob, "Successfully built project %s to %s.", x->name->name, "collective");
    return handled(result);
}

// The duplicate is named in the overlay of the project window's frame.
long cmd_dupeproject(t_project *x, t_symbol *name, long, t_atom *, t_atom *result)
{
    // The overlay needs a view to sit on, so without an open window the command does nothing but
    // still counts as handled.
    t_object *view = x->window ? object_attr_getobj(x->window, S("firstview")) : nullptr;
    if (view)
        object_new(S("nobox"), S("projectsave"), view, view, name, &x->ob);
    return handled(result);
}

long cmd_exportokvd(t_project *x, t_symbol *, long, t_atom *, t_atom *result)
{
    project_do_exportokvd(x);
    return handled(result);
}

long cmd_projectviewmode(t_project *x, t_symbol *, long, t_atom *, t_atom *result)
{
    // The view is told to refresh at once and not through the queue. switchstate reads the same
    // flag for the check mark.
    x->viewmode = !x->viewmode;
    if (x->projectview)
        object_method(x->projectview, S("refresh"));
    return handled(result);
}

long cmd_addnewfile(t_project *x, t_symbol *, long, t_atom *, t_atom *result)
{
    // -1 names no category, so the save dialog starts in the project folder.
    project_addnewfile(x, -1);
    return handled(result);
}

long cmd_addexistingfile(t_project *x, t_symbol *, long, t_atom *, t_atom *result)
{
    project_addexistingfiles(x);
    return handled(result);
}

long cmd_showitemdetails(t_project *x, t_symbol *, long, t_atom *, t_atom *result)
{
    x->detailsvisible = !x->detailsvisible;
    // Both the height of the tree and the visibility of the pane depend on the flag, so the window
    // is laid out again.
    project_resized(x);
    return handled(result);
}

long cmd_reloadproject(t_project *x, t_symbol *, long, t_atom *, t_atom *result)
{
    project_reload(x);
    return handled(result);
}

// Reports itself as not handled. It is there for entries that exist for the sake of their enabler.
long cmd_nothing(t_project *, t_symbol *, long, t_atom *, t_atom *)
{
    return 0;
}

long en_always(t_project *, t_symbol *)
{
    return 1;
}

long en_haspath(t_project *x, t_symbol *)
{
    return project_has_path(x);
}

long en_dupeproject(t_project *x, t_symbol *)
{
    return project_is_device(x) ? 0 : 1;
}

long en_exportokvd(t_project *x, t_symbol *)
{
    return project_exportokvd_enabled(x);
}

struct t_command {
    const char *name;
    long (*cmd)(t_project *, t_symbol *, long, t_atom *, t_atom *);
    long (*enabler)(t_project *, t_symbol *);
};

// Read by project_view_init to register the commands and by m_updatecommand to answer for them, so
// a new command needs one row here and nothing else in those two.
const t_command k_commands[] = {
    {"showprojectfolder", cmd_showprojectfolder, en_haspath},
    {"showprojectinspector", cmd_showprojectinspector, en_always},
    {"projectsearchpaths", cmd_projectsearchpaths, en_always},
    {"showopenactions", cmd_showopenactions, en_haspath},
    {"consolidate", cmd_consolidate, en_haspath},
    {"snapshot", cmd_snapshot, en_haspath},
    {"deconsolidate", cmd_deconsolidate, en_haspath},
    {"savecoll", cmd_savecoll, en_always},
    {"dupeproject", cmd_dupeproject, en_dupeproject},
    {"exportokvd", cmd_exportokvd, en_exportokvd},
    {"projectviewmode", cmd_projectviewmode, en_always},
    {"addnewfile", cmd_addnewfile, en_always},
    {"addexistingfile", cmd_addexistingfile, en_always},
    {"showitemdetails", cmd_showitemdetails, en_always},
    {"reloadproject", cmd_reloadproject, en_haspath},
    {"sidebarsearchbarenabler", cmd_nothing, en_always},
};

// 1 or 0 for the two switches, -1 for any other command.
long switchstate(t_project *x, t_symbol *command)
{
    if (command == S("projectviewmode"))
        return x->viewmode == 1;
    if (command == S("showitemdetails"))
        return x->detailsvisible != 0;
    return -1;
}

long m_commandchecked(t_project *x, t_symbol *command)
{
    // Turns the -1 of a command that is no switch into 0, unchecked. 0L is there because std::max
    // wants both arguments of one type.
    return std::max(0L, switchstate(x, command));
}

// The enabled state, and the checked state of the two switches: a check mark
// is its command's, shared by every toolbar and menu that shows it, so it is
// set from the project asked.
long m_updatecommand(t_project *x, t_symbol *command, long *was_handled)
{
    // A command missing from the table leaves `was_handled` as it was, so the caller can tell "not
    // ours" from "disabled".
    for (const t_command &c : k_commands)
        if (command == S(c.name)) {
            if (was_handled)
                *was_handled = 1;
            if (const long on = switchstate(x, command); on >= 0)
                windows_menu_command_setstate(command, on);
            return c.enabler(x, command);
        }
    return 0;
}

} // namespace

// ---------------------------------------------------------------- shared with the project's files

long project_has_path(t_project *x)
{
    // A nameless project counts as having no path, even if it has a folder.
    if (!x->name || !x->name->name[0]) {
        object_warn(&x->ob, "project has invalid name (project_has_path()): what went wrong?");
        return 0;
    }
    return x->folder != 0 && x->folder != PROJECT_NOFOLDER ? 1 : 0;
}

// Positions are a contract with project_contextmenu_do: 0 open, 1 reveal, 2 separator, 3 remove or
// include, 4 open on load, 5 switch version, 6 copy, 7 update dependencies. A choice that does not
// apply is listed with a leading parenthesis instead of being left out, so the later ones keep
// their numbers.
std::vector<t_symbol *> project_contextmenu(t_project *x, t_dataspec *item)
{
    std::vector<t_symbol *> e;
    if (item->embedded && project_is_device(x))
        return {trsym("Open")};
    // The short menu is the first four positions of the full one, so its indexes mean the same.
    if (!project_has_path(x) || item->missing || item->folder == PROJECT_NOFOLDER) {
        return {trsym("(Open"), trsym("(Reveal in Finder"), S("-"), trsym("Remove From Project")};
    }
    e.push_back(trsym("Open"));
    e.push_back(trsym("Reveal in Finder"));
    e.push_back(S("-"));
    e.push_back(trsym(item->explicit_ ? "Remove From Project" : "Include in Project"));
    if (item->explicit_ && is_patcher_kind(item))
        e.push_back(trsym(item->toplevel ? "Don't Open on Project Load" : "Open on Project Load"));
    else
        e.push_back(trsym("(Open on Project Load"));
    std::string name;
    int16_t folder = 0;
    const bool located = project_item_locate(x, item, name, folder) == 0;
    const bool intree = located && in_project_tree(x, name.c_str());
    // From here on the wording depends on where the item's file comes from. A local item can go
    // global if the global search knows the name; a global one can go local.
    if (item->local) {
        e.push_back(trsym(global_finds(item) ? "Use Global Version" : "(Use Global Version"));
        e.push_back(trsym(!item->missing && !intree ? "Copy to Project Folder"
                                                    : "(Copy to Project Folder, Overwriting Existing"));
    } else {
        // Three cases: the project finds no version of its own, it finds one in its folder, or it
        // finds one elsewhere on its search path. Position 5 offers a copy in the first case and
        // the found version in the others.
        const bool own = project_finds(x, item);
        const bool owntree = own && in_project_tree(x, item->name->name);
        e.push_back(trsym(!own      ? "Copy To Project Folder"
                          : owntree ? "Use Version in Project Folder"
                                    : "Use Version in Project Search Path"));
        e.push_back(trsym(!own      ? "(Copy To Project Folder, Overwriting Existing"
                          : owntree ? "Copy to Project Folder, Overwriting Existing"
                                    : "Copy To Project Folder"));
    }
    e.push_back(trsym(is_patcher_kind(item) ? "Update Dependencies" : "(Update Dependencies"));
    return e;
}

namespace
{

// Copies the located file into the item's category folder; 0 when done.
long copy_into_category(t_project *x, t_dataspec *item, int16_t from, const std::string &name, bool overwrite)
{
    const int16_t dest = project_getpathforcategory(x, item->category);
    if (!dest)
        return -1;
    // The file is already in its category folder, so there is nothing to copy and this counts as
    // done.
    if (dest == from)
        return 0;
    if (path_exists(dest, name.c_str())) {
        // Without `overwrite`, an existing file is kept and the call still reports success: what
        // matters is that the folder holds a file of that name.
        if (!overwrite)
            return 0;
        std::error_code ec;
        fs::remove(fs::path(project_folderpath(dest)) / name, ec);
    }
    return path_copyfile(from, name.c_str(), dest, name.c_str()) == 0 ? 0 : -1;
}

// The common end of both version switches. Listeners are told, the watcher moves to the file now
// in use, and open patchers are asked to look up their folders again.
void after_switch(t_project *x, t_dataspec *item)
{
    notify_modified(x, item);
    project_item_unwatch(item);
    project_watch_dataspec(x, item);
    project_view_refresh(x);
    rewatch_all(x);
}

// A backup beside the patcher, then the patcher written again by the model
// so that its dependencies are reported afresh.
void update_dependencies(t_project *x, t_dataspec *item)
{
    // Remembered before the patcher closes, because item->patcher can no longer tell at the end,
    // where the item is opened again.
    const bool wasopen = item->patcher != nullptr;
    if (item->patcher) {
        // The patcher may refuse to close. If the answer is 1 or the item still has its patcher,
        // nothing is rewritten.
        if (object_method(item->patcher, S("wclose")) == reinterpret_cast<void *>(1) || item->patcher)
            return;
    }
    std::string name;
    int16_t folder = 0;
    if (project_item_locate(x, item, name, folder) != 0)
        return;
    // Unwatched while the file is rewritten, so that the project does not take its own save for a
    // change from outside. The watcher comes back after the save, under the new name if there is
    // one.
    project_item_unwatch(item);
    const fs::path file = fs::path(project_folderpath(folder)) / name;
    // "synth.kivpat" is copied to "synth.bak.kivpat", replacing an earlier backup.
    const fs::path backup = file.parent_path() / (file.stem().string() + ".bak" + file.extension().string());
    std::error_code ec;
    fs::copy_file(file, backup, fs::copy_options::overwrite_existing, ec);
    // Its dependencies name it by the name it had.
    const std::string lname = project_lower(item->name->name);
    // Loaded and written again by the model, under the suffix of its kind:
    // a help patcher's ".kivhelp", any other's ".kivpat".
    const std::string suffix = file.extension().string();
    const bool help = suffix.find(".help") != std::string::npos || suffix.find(".kivhelp") != std::string::npos;
    // The saved name can differ from the one loaded: "synth.json" is written as "synth.kivpat".
    const std::string saved = file.stem().string() + (help ? ".kivhelp" : ".kivpat");
    if (t_object *patcher = jpatcher_load(name.c_str(), folder, 0, nullptr)) {
        const bool written = jpatcher_saveto(patcher, nullptr, saved.c_str(), folder, 0) == 0;
        object_free(patcher);
        if (written && saved != name) {
            // byname is keyed by lower-case name, so the old key goes and the new one comes in
            // along with the rename. Otherwise lookups would miss the item or find it under a name
            // it no longer has.
            x->byname.erase(lname);
            item->name = S(saved.c_str());
            x->byname[project_lower(saved.c_str())] = item;
            notify_modified(x, item);
        }
    }
    project_watch_dataspec(x, item);
    // Collected first and deleted afterwards, since deleting while the loops run would change the
    // lists they walk. An item qualifies only if this patcher was its last parent and it was not
    // put in the project explicitly; items that never depended on the patcher are untouched.
    std::vector<t_dataspec *> orphans;
    for (auto &cat : x->items)
        for (t_dataspec *o : cat)
            if (o != item && o->parents.erase(lname) && o->parents.empty() && !o->explicit_)
                orphans.push_back(o);
    for (t_dataspec *o : orphans)
        project_delete_dataspec(x, o, 1);
    project_view_refresh(x);
    if (wasopen)
        project_open_dataspec_vis(x, item, 1);
}

} // namespace

// Carries out a choice from project_contextmenu by its position. Position 2 is a separator and
// falls through to the default. Conditions are tested again here where a choice may have been
// listed as not applying.
void project_contextmenu_do(t_project *x, t_dataspec *item, long index)
{
    std::string name;
    int16_t folder = 0;
    switch (index) {
    case 0:
        project_open_dataspec_vis(x, item, 1);
        break;
    case 1:
        if (project_item_locate(x, item, name, folder) == 0)
            reveal(folder, name.c_str());
        break;
    case 3:
        // Deselected first, so that the view does not hold on to a row whose item is about to go.
        if (x->projectview)
            object_method(x->projectview, S("deselect"));
        // The same position serves both ways: an explicit item is removed, and a dependency
        // becomes an explicit item.
        if (item->explicit_)
            project_delete_dataspec(x, item, 0);
        else
            item->explicit_ = 1;
        project_view_refresh(x);
        break;
    case 4:
        if (item->explicit_ && is_patcher_kind(item))
            item->toplevel = !item->toplevel;
        project_view_refresh(x);
        break;
    case 5:
        if (item->local) {
            // Going global only changes flags; the project's copy stays on disk.
            item->local = 0;
            item->changed = 0;
        } else {
            int16_t own = 0, global = 0;
            // Copies only when the project has no version of its own and the global search has
            // one. The cache is then rebuilt so that the new copy can be found.
            if (!project_finds(x, item, &own) && global_finds(item, &global) && global) {
                copy_into_category(x, item, global, item->name->name, false);
                project_pathcache_rebuild(x);
            }
            item->local = 1;
            item->changed = 0;
            // Unbinds the item from its former folder. project_item_locate tries a bound folder
            // first and would go on finding the old file.
            item->folder = 0;
        }
        after_switch(x, item);
        break;
    case 6:
        // The copy is tried only once the file has been located. If either step fails, the flags
        // keep their values and the view is still refreshed.
        if (project_item_locate(x, item, name, folder) == 0 && copy_into_category(x, item, folder, name, true) == 0) {
            item->local = 1;
            item->changed = 0;
            item->folder = 0;
            project_pathcache_rebuild(x);
        }
        after_switch(x, item);
        break;
    case 7:
        if (is_patcher_kind(item))
            update_dependencies(x, item);
        break;
    default:
        break;
    }
}

// The first category from `from` on that takes the drag, or -1. Sorted
// views take no reordering drags from themselves.
long project_acceptsdrag(t_project *x, long category, t_jdrag *drag)
{
    // Without the windows layer there is no drag, and so no item to take.
    t_object *d = reinterpret_cast<t_object *>(drag);
    if (!drag || dragseam_itemcount(d) <= 0)
        return -1;
    t_object *source = dragseam_getobject(d, 0);
    // A drag from the project's own view means reordering, which makes no sense while the view is
    // sorted.
    if (x->sortmode != 0 && source && source == x->projectview)
        return -1;
    auto matches = [&](const std::string &kind) {
        return dragseam_matchdragrole(d, S(kind.c_str()), -1) != 0;
    };
    auto accepts = [&](long c) {
        // A category that lists kinds takes just those. One without a list is the catch-all and
        // takes only what no other category claims.
        const std::vector<std::string> included = project_category_kinds(c);
        if (!included.empty())
            return std::any_of(included.begin(), included.end(), matches);
        for (long other = 0; other < PROJECT_CATEGORY_COUNT; other++)
            for (const std::string &kind : project_category_kinds(other))
                if (other != c && matches(kind))
                    return false;
        return true;
    };
    // A named category answers for itself, with no fallback to another. The search through the
    // categories happens only for -1.
    if (category >= 0)
        return accepts(category) ? category : -1;
    for (long c = 0; c < PROJECT_CATEGORY_COUNT; c++)
        if (accepts(c))
            return c;
    return -1;
}

long project_dragdrop(t_project *x, long category, t_symbol *target, t_jdrag *drag)
{
    // Settles on the real category, since the drag may have arrived with none.
    const long c = project_acceptsdrag(x, category, drag);
    if (c < 0)
        return 0;
    t_object *d = reinterpret_cast<t_object *>(drag);
    t_symbol *name = dragseam_getitemstring(d, 0, 0);
    t_object *source = dragseam_getobject(d, 0);
    if (!name || !name->name[0])
        return 0;
    // From the project's own view this is a move that keeps the item; from anywhere else it brings
    // in a new one.
    const bool move = source && source == x->projectview;
    auto &cat = x->items[c];
    const std::string key = project_lower(name->name);
    t_dataspec *kept = nullptr;
    long was = -1;
    for (size_t i = 0; i < cat.size(); i++)
        if (project_lower(cat[i]->name->name) == key) {
            was = long(i);
            kept = cat[i];
            break;
        }
    if (kept) {
        // In both cases the entry first leaves the list. If an outside drag brings a name the
        // category already has, the old item is replaced by a new one.
        cat.erase(cat.begin() + was);
        if (!move) {
            // byname must let go of the item before it is deleted, or it would keep a dangling
            // pointer.
            x->byname.erase(key);
            project_item_unwatch(kept);
            delete kept;
            kept = nullptr;
        }
    }
    if (!kept) {
        t_symbol *role = source ? object_attr_getsym(source, S("dragrole")) : nullptr;
        // The first patcher in an empty category is set to open on load. This is tested after the
        // erase above, so replacing the sole patcher counts as well.
        const bool toplevel = project_category_name(c) == S("patchers") && cat.empty();
        kept = project_create_dataspec(x, name, role ? role->name : "file", 1, 0, toplevel, 0);
        if (!kept)
            return 1;
        kept->category = c;
        x->byname[key] = kept;
        was = -1;
    }
    // Appended unless a target row is found. The target is searched after the erase, so its index
    // fits the shortened list: with A, B, C and A dropped on C, the list is B, C, C is at 1, and
    // the result is B, A, C.
    long at = long(cat.size());
    if (target && target->name[0] && category >= 0) {
        const std::string tkey = project_lower(target->name);
        for (size_t i = 0; i < cat.size(); i++)
            if (project_lower(cat[i]->name->name) == tkey) {
                at = long(i);
                break;
            }
    }
    cat.insert(cat.begin() + at, kept);
    project_watch_dataspec(x, kept);
    project_view_refresh(x);
    return 1;
}

long project_candropfiles(t_project *x, long category, t_symbol *name, const std::vector<std::string> &paths)
{
    (void)x;
    // With no category, a drop is taken only on a named row.
    if (category < 0)
        return name && name->name[0] ? 1 : 0;
    for (const std::string &p : paths) {
        std::error_code ec;
        // Folders pass without a look at their contents.
        if (fs::is_directory(p, ec))
            continue;
        const int16_t folder = project_folderid(fs::path(p).parent_path().string());
        const std::string kind = project_kindof(fs::path(p).filename().c_str(), folder);
        // One file of another category refuses the whole drop.
        if (project_category_forkind(kind.c_str()) != category)
            return 0;
    }
    return 1;
}

long project_dropfiles(t_project *x, long category, t_symbol *name, const std::vector<std::string> &paths)
{
    long added = 0;
    for (const std::string &p : paths) {
        std::error_code ec;
        // Resolves links and ".." parts, so the folder and name added are those of the real file.
        // A path that can't be resolved is skipped and the rest still go in.
        const fs::path path = fs::weakly_canonical(p, ec);
        if (ec)
            continue;
        if (fs::is_directory(path, ec)) {
            if (const int16_t id = project_folderid(path.string())) {
                // Whether the folder brought in anything is judged by the growth of byname. It
                // adds 1 at most, since `added` only has to tell whether something came in.
                const long before = long(x->byname.size());
                project_addfolder(x, id);
                added += long(x->byname.size()) != before;
            }
            continue;
        }
        const int16_t folder = project_folderid(path.parent_path().string());
        if (!folder)
            continue;
        // Files land before the row they were dropped on, but only when a category was given as
        // well.
        t_symbol *before = category >= 0 && name && name->name[0] ? name : nullptr;
        added += project_add_file(x, path.filename().c_str(), folder, before, nullptr);
    }
    if (added)
        project_view_refresh(x);
    return added ? 1 : 0;
}

void project_addexistingfiles(t_project *x)
{
    t_jdialog_filerecord *records = nullptr;
    long count = 0;
    // The dialog starts in the project folder if there is a real one. A nonzero result ends here
    // with nothing added.
    if (windows_getfiles(&records, &count, nullptr, 0, real_folder(x->folder) ? x->folder : 0, nullptr,
                         nullptr) != 0 ||
        !records)
        return;
    for (long i = 0; i < count; i++)
        project_add_file(x, records[i].name, records[i].path, nullptr, nullptr);
    // The dialog's records belong to the caller and are freed once the files are added.
    sysmem_freeptr(records);
    project_view_refresh(x);
}

// Makes the file, adds it to the project and opens it. Returns -1 only if the file could not be
// created; the later steps don't affect the result.
long project_addnewfile_at(t_project *x, const char *chosen, int16_t folder)
{
    std::string name = chosen;
    const std::string kind = project_kindof(name.c_str(), folder);
    // A file put in the project folder itself goes into its kind's folder.
    if (real_folder(x->folder) && folder == x->folder)
        if (int16_t dest = project_getpathforcategory(x, project_category_forkind(kind.c_str())))
            folder = dest;
    const fs::path file = fs::path(project_folderpath(folder)) / name;
    bool made = false;
    // Patchers are written from a template so that they can be loaded; any other kind starts as an
    // empty file.
    if (kind == "patcher" || kind == "helpfile")
        made = projects_write_newpatcher(name.c_str(), folder) == 0;
    else if (FILE *f = std::fopen(file.c_str(), "wb")) {
        std::fclose(f);
        made = true;
    }
    if (!made) {
        object_error(&x->ob, "could not create file %s", name.c_str());
        return -1;
    }
    // Rebuilt before the file is added, so that lookups during the adding can find it.
    project_pathcache_rebuild(x);
    t_dataspec *item = nullptr;
    if (project_add_file(x, name.c_str(), folder, nullptr, &item) && item) {
        // Organised before opening, so that the patcher is loaded from the file's final place.
        if (x->autoorganize)
            project_organize_setup(x, 0);
        t_object *p = project_open_dataspec_vis(x, item, 1);
        // A new patcher opens unlocked, ready for editing. Files that went to the text editor gave
        // no patcher and are passed over.
        if (p && is_patcher_kind(item))
            if (t_object *view = object_attr_getobj(p, S("firstview")))
                object_attr_setlong(view, S("locked"), 0);
    }
    project_view_refresh(x);
    return 0;
}

void project_addnewfile(t_project *x, long category)
{
    char name[MAX_FILENAME_CHARS] = "New File.kivpat";
    int16_t folder = 0;
    // Without a project path the folder stays 0 and the dialog picks its own starting place.
    if (project_has_path(x))
        folder = category >= 0 ? project_getpathforcategory(x, category) : x->folder;
    t_fourcc types[] = {KIV_FOURCC('J', 'S', 'O', 'N'), KIV_FOURCC('T', 'E', 'X', 'T')};
    t_fourcc chosen = 0;
    dialog_setkey(KIV_FOURCC('p', 's', 'p', 'j'));
    if (folder)
        saveasdialog_pathset(folder, 1);
    if (saveasdialog_extended(name, &folder, &chosen, types, 2) != 0)
        return;
    project_addnewfile_at(x, name, folder);
}

void project_setdetails(t_project *x, t_symbol *category, t_dataspec *item)
{
    t_object *pane = x->details;
    if (!pane)
        return;
    // Clicks on links in the pane come back to this project as "linkaction", which m_linkaction
    // answers.
    object_attr_setobj(pane, S("listener"), &x->ob);
    object_attr_setsym(pane, S("listenermessage"), S("linkaction"));
    // Emptied first, because the text below is added in front of what is there and the details of
    // the last item would otherwise remain.
    object_attr_setsym(pane, S("text"), S(""));
    auto escaped = [&](const char *text) {
        char *out = nullptr;
        // The pane escapes the text and hands over memory that is freed here. If it gives nothing
        // back, the text is used as it is.
        object_method(pane, S("escapedtext"), const_cast<char *>(text), &out);
        std::string s = out ? out : text;
        if (out)
            sysmem_freeptr(out);
        return s;
    };
    const std::string text =
        item ? project_details_text(x, item, escaped) : escaped(category ? category->name : "");
    object_method(pane, S("prepend2"), const_cast<char *>(text.c_str()));
}

// Builds the markup for one item. The escaping comes in as a parameter, so the function does not
// depend on a pane.
std::string project_details_text(t_project *x, t_dataspec *item,
                                 const std::function<std::string(const char *)> &escape)
{
    char line[4096];
    std::string out;
    auto add = [&](const char *fmt, auto... args) {
        std::snprintf(line, sizeof line, fmt, args...);
        // A line that would take the text to 4096 characters or more is dropped whole, so this
        // limit does not cut through a tag.
        if (out.size() + std::strlen(line) < 4096)
            out += line;
    };
    // The escaped copies are temporaries that live until the call to `add` has finished, which is
    // long enough for their c_str pointers.
    add("<b>%s</b><br />", escape(item->name->name).c_str());
    add("Kind: <i>%s</i><br />", escape(item->kind.c_str()).c_str());
    std::string name;
    int16_t folder = 0;
    if (item->missing || project_item_locate(x, item, name, folder) != 0) {
        add("%s", "Path: <i><b>missing</b></i><br />");
    } else {
        char found[MAX_PATH_CHARS];
        std::snprintf(found, sizeof found, "%s", name.c_str());
        // Starts as the item's own setting and is read again after the search, so the label
        // follows the search's answer.
        long local = item->local;
        int16_t f2 = 0;
        project_locatefile_flags(x, found, &f2, nullptr, nullptr, 0, &local, 0);
        const std::string where = !local                             ? "global"
                                  : in_project_tree(x, name.c_str()) ? "project folder"
                                                                     : "project search path";
        // Shown only for an item flagged as changed, and names the opposite of what was found: a
        // local file gives "expected global".
        const char *expected = !item->changed ? ""
                               : local        ? " [expected global]"
                                              : " [expected project-managed]";
        const std::string path = project_folderpath(folder) + "/" + name;
        add("Path: <i>%s</i> (%s)%s<br />", escape(path.c_str()).c_str(), where.c_str(), expected);
    }
    // The tag in this text is the link m_linkaction answers under the name "showparents", so the
    // two must agree.
    if (!item->parents.empty())
        add("<i>%s</i> dependency [<showparents>show parent(s)</showparents>]<br />",
            item->explicit_ ? "Explicit" : "Implicit");
    if (is_patcher_kind(item))
        add("Is%s opened on project load%s<br />", item->toplevel ? "" : " <i>not</i>",
            item->patcher ? " (currently open)" : "");
    return out;
}

long projects_write_newpatcher(const char *name, int16_t folder)
{
    t_object *p = templates_loaddefault(S("box"));
    // Without a default template, a plain new patcher is written instead.
    if (!p)
        p = static_cast<t_object *>(object_new(S("nobox"), S("jpatcher"), 0));
    if (!p)
        return -1;
    const t_kiv_err err = jpatcher_saveto(p, nullptr, name, folder, 0);
    object_free(p);
    return err == 0 ? 0 : -1;
}

// Reads the view's rectangle into x->viewrect, which outlives the window and gives it its size and
// place the next time, then lays out the boxes from it. Without a view, the last stored values are
// used.
void project_resized(t_project *x)
{
    t_object *view = x->window ? object_attr_getobj(x->window, S("firstview")) : nullptr;
    if (view) {
        t_rect r{};
        object_attr_get_rect(view, S("rect"), &r);
        x->viewrect[0] = r.x;
        x->viewrect[1] = r.y;
        x->viewrect[2] = r.width;
        x->viewrect[3] = r.height;
    }
    const double w = x->viewrect[2], h = x->viewrect[3];
    auto place = [](t_object *box, double bx, double by, double bw, double bh) {
        if (!box)
            return;
        t_rect r{bx, by, bw, bh};
        object_attr_set_rect(box, S("patching_rect"), &r);
    };
    // With the details shown in a window 500 high, the tree gets 380 and ends at 381, the divider
    // sits at 382 and the pane runs from 383 for 119, just past the lower edge. Without them the
    // tree takes the full height.
    place(x->projectview, 0, 1, w, x->detailsvisible ? h - 120 : h);
    for (t_object *box : {x->divider, x->details})
        if (box)
            object_attr_setlong(box, S("hidden"), x->detailsvisible ? 0 : 1);
    if (x->detailsvisible) {
        place(x->divider, 0, h - 118, w + 1, 1);
        place(x->details, 0, h - 117, w + 1, 119);
    }
}

namespace
{
void update_fire(t_project *x)
{
    // Tested again at the time of firing, since the queue runs later than the request.
    if (x->projectview)
        object_method(x->projectview, S("refresh"));
}
} // namespace

// Asks for a refresh instead of doing it. Several calls before the queue runs lead to one redraw,
// so callers can ask after each change without thinking of the cost.
void project_view_refresh(t_project *x)
{
    if (x->freeing || !x->projectview)
        return;
    // Made on first need and kept until project_window_forget frees it.
    if (!x->updateqelem)
        x->updateqelem = qelem_new(x, pm(update_fire));
    if (x->updateqelem)
        qelem_set(x->updateqelem);
}

void project_window_forget(t_project *x)
{
    // Freed before the pointers are cleared, which also cancels a refresh still waiting. The
    // window itself is not freed here.
    if (x->updateqelem) {
        qelem_free(x->updateqelem);
        x->updateqelem = nullptr;
    }
    x->window = x->projectview = x->details = x->divider = nullptr;
}

void project_window_close(t_project *x)
{
    // Kept in a local because project_window_forget clears x->window before the close is sent.
    t_object *window = x->window;
    if (!window)
        return;
    // Detached before closing, so the window's "free" does not come back to project_window_notify,
    // which could then dispose of the project. Closing from here therefore leaves the project
    // alive.
    object_detach_byptr(&x->ob, window);
    project_window_forget(x);
    object_method(window, S("wclose"));
}

namespace
{

// Puts the text in quotes for the dictionary parser, with a backslash before quotes and
// backslashes inside it: my "set" turns into "my \"set\"". Without this, a project name with a
// quote in it would end the title early.
std::string quoted(const char *text)
{
    std::string q = "\"";
    for (const char *c = text; *c; ++c) {
        if (*c == '"' || *c == '\\')
            q += '\\';
        q += *c;
    }
    return q + "\"";
}

t_object *add_box(t_object *patcher, const std::string &text)
{
    // The text goes through "%s", so a percent sign in it is not taken for a format.
    t_dictionary *d = dictionary_sprintf("%s", text.c_str());
    if (!d)
        return nullptr;
    t_object *box = newobject_fromdictionary(patcher, d);
    // The dictionary only describes the box and is freed whether or not a box was made.
    object_free(d);
    return box;
}

} // namespace

void project_window_show(t_project *x)
{
    if (x->window) {
        object_method(x->window, S("vis"));
        return;
    }
    // A program without the window's tree (a headless tool) has no window
    // to show.
    if (!class_findbyname(S("box"), S("projectview")))
        return;
    const double *r = x->viewrect;
    // A project with no stored size opens at 300 by 500.
    const double w = r[2] > 0 ? r[2] : 300, h = r[3] > 0 ? r[3] : 500;
    t_dictionary *d = dictionary_sprintf(
        "@defrect %.6f %.6f %.6f %.6f @title %s @bgcolor 1. 1. 1. 1. @presentation 0 @noedit 1 "
        "@toolbarid projectwindow",
        r[0], r[1], w, h, quoted(x->name->name).c_str());
    if (!d)
        return;
    t_atom a;
    atom_setobj(&a, d);
    auto *patcher = static_cast<t_object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    // Freed here because the patcher has been built from it by now, or could not be.
    object_free(d);
    if (!patcher)
        return;
    // Locked and without scroll bars, because the boxes are placed by project_resized and not by
    // the user.
    object_attr_setlong(patcher, S("locked"), 1);
    object_attr_setlong(patcher, S("enablehscroll"), 0);
    object_attr_setlong(patcher, S("enablevscroll"), 0);
    char text[512];
    std::snprintf(text, sizeof text,
                  "@kivclass projectview @patching_rect 0. 1. %.6f %.6f @varname projectview", w, h);
    t_object *view = add_box(patcher, text);
    if (!view) {
        object_error(&x->ob, "could not make projectview");
        // x->window is not set yet, so the next call starts over with a new patcher.
        object_free(patcher);
        return;
    }
    x->window = patcher;
    // Messages go to the object inside the box when there is one, and to the box itself otherwise.
    x->projectview = jbox_get_object(view) ? jbox_get_object(view) : view;
    x->divider =
        add_box(patcher, "@kivclass comment @text \"\" @patching_rect 0. 0. 10. 1. @bgcolor 0.6 0.6 0.6 1.");
    x->details = add_box(patcher, "@kivclass markup @patching_rect 0. 0. 10. 10.");
    if (x->details && jbox_get_object(x->details))
        x->details = jbox_get_object(x->details);
    // From here on the window's messages reach project_window_notify.
    object_attach_byptr_register(&x->ob, patcher, S("nobox"));
    object_attr_setobj(x->projectview, S("model"), &x->ob);
    project_resized(x);
    object_method(patcher, S("vis"));
    if (t_object *first = object_attr_getobj(patcher, S("firstview"))) {
        object_attr_setobj(first, S("owner"), &x->ob);
        // The view is listened to separately from the window, since moving or resizing shows up as
        // a changed attribute of the view.
        object_attach_byptr(&x->ob, first);
    }
    // A second pass now that the window is shown: the first may have had only the stored rectangle
    // to go by.
    project_resized(x);
    object_method(x->projectview, S("refresh"));
}

// Returns true when the sender was the window or its first view, so the caller knows the message
// has been dealt with.
bool project_window_notify(t_project *x, t_symbol *message, t_object *sender)
{
    if (sender && x->window && sender == object_attr_getobj(x->window, S("firstview"))) {
        if (message == S("attr_modified"))
            project_resized(x);
        else if (message == S("free"))
            object_detach_byptr(&x->ob, sender);
        return true;
    }
    if (!sender || sender != x->window)
        return false;
    if (message == S("free")) {
        // Done before the pointers are cleared, while the view can still be asked for its
        // rectangle; this saves the window's last place and size.
        project_resized(x);
        object_detach_byptr(&x->ob, sender);
        project_window_forget(x);
        // With the window gone and no patcher open, nothing shows the project any more, so it is
        // freed. This is deferred because the project is still inside its own notification, and
        // freeing it now would leave the code that called it with a dead object.
        if (!x->opencount && !x->freeing)
            defer_low(x, pm(+[](t_project *p, t_symbol *, short, t_atom *) { object_free(p); }), nullptr, 0,
                      nullptr);
    }
    return true;
}

// Adds the handlers above to the project's class. The names are the messages the view and the
// window send, so they must stay as they are even if a handler is renamed.
void project_view_init(t_kivclass *c)
{
    // A_CANT marks messages sent from code with raw arguments. There is no type checking, so
    // handler and sender must agree on the signature.
    class_addmethod(c, pm(m_getitemincategory), "getitemincategory", A_CANT, 0);
    class_addmethod(c, pm(m_getcategoryheadername), "getcategoryheadername", A_CANT, 0);
    class_addmethod(c, pm(m_getcategoryheadericon), "getcategoryheadericon", A_CANT, 0);
    class_addmethod(c, pm(m_getimplicititemsforcategoryitem), "getimplicititemsforcategoryitem", A_CANT, 0);
    class_addmethod(c, pm(m_regenerate_cacheselection), "regenerate_cacheselection", A_CANT, 0);
    class_addmethod(c, pm(m_regenerate_restoreselection), "regenerate_restoreselection", A_CANT, 0);
    class_addmethod(c, pm(m_categoryitemclicked), "categoryitemclicked", A_CANT, 0);
    class_addmethod(c, pm(m_categoryitemselected), "categoryitemselected", A_CANT, 0);
    class_addmethod(c, pm(m_headeritemclicked), "headeritemclicked", A_CANT, 0);
    class_addmethod(c, pm(m_headeritemselected), "headeritemselected", A_CANT, 0);
    class_addmethod(c, pm(m_getcontextualmenu), "getcontextualmenu", A_CANT, 0);
    class_addmethod(c, pm(m_contextualmenuresult), "contextualmenuresult", A_CANT, 0);
    class_addmethod(c, pm(m_getheadercontextualmenu), "getheadercontextualmenu", A_CANT, 0);
    class_addmethod(c, pm(m_headercontextualmenuresult), "headercontextualmenuresult", A_CANT, 0);
    class_addmethod(c, pm(m_getdragdescription), "getdragdescription", A_CANT, 0);
    class_addmethod(c, pm(m_item_acceptsdrag), "item_acceptsdrag", A_CANT, 0);
    class_addmethod(c, pm(m_item_dragdrop), "item_dragdrop", A_CANT, 0);
    class_addmethod(c, pm(m_candropfiles), "candropfiles", A_CANT, 0);
    class_addmethod(c, pm(m_dropfiles), "dropfiles", A_CANT, 0);
    class_addmethod(c, pm(m_linkaction), "linkaction", A_GIMME, 0);
    class_addmethod(c, pm(m_performsearch), "performsearch", A_SYM, 0);
    class_addmethod(c, pm(m_update), "update", 0);
    class_addmethod(c, pm(m_unvis), "unvis", 0);
    class_addmethod(c, pm(m_inspector_title), "inspector_title", A_CANT, 0);
    class_addmethod(c, pm(m_inspector_customize), "inspector_customize", A_CANT, 0);
    class_addmethod(c, pm(m_inspector_rect), "inspector_rect", A_CANT, 0);
    class_addmethod(c, pm(m_updatecommand), "updatecommand", A_CANT, 0);
    class_addmethod(c, pm(m_commandchecked), "commandchecked", A_CANT, 0);
    // Registers each command with its enabler from the same table m_updatecommand reads, so the
    // two can't drift apart.
    for (const t_command &cmd : k_commands)
        class_addcommand(c, pm(cmd.cmd), pm(cmd.enabler), nullptr, S(cmd.name));
}

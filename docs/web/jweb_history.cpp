// The web box's own history: the visited pages (one entry per address, most
// recent first, with title, visit count and time) and the back-forward stack
// of addresses with the shown page's position. Listed through the outlet and
// written as XML; never read back.
#include "docs/web/jweb.h"

#include "kernel/platform/user_folders.h"

#include "kiv_dialog.h"
#include "kiv_locate.h"
#include "kiv_path.h"
#include "kiv_systime.h"
#include "kiv_xml.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{

// Set once by jweb_history_init. Until then it is null, and history_new refuses to make an entry.
t_kivclass *s_history_class = nullptr;

template <class F> method fm(F f)
{
    // The casts change only the pointer's type, so whoever calls through the result must still use
    // the function's real signature.
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

void *history_new(void)
{
    if (!s_history_class)
        return nullptr;
    auto *e = static_cast<t_jweb_history *>(object_alloc(s_history_class));
    if (!e)
        return nullptr;
    // Both symbols start as the empty symbol and not null, so an entry can be listed or written
    // before jweb_history_add fills it in.
    e->url = gensym("");
    e->title = gensym("");
    e->views = 0;
    e->last_access = 0;
    return e;
}

// Nothing to release: the fields are numbers and symbols, and symbols belong to the symbol table.
void history_free(t_jweb_history *) {}

// Match function for linklist_findfirst. Symbols are interned, so equal addresses are the same
// pointer and no text needs comparing.
long url_find(void *entry, void *address)
{
    return static_cast<t_jweb_history *>(entry)->url == static_cast<t_symbol *>(address);
}

t_fourcc text_type()
{
    return KIV_FOURCC('T', 'E', 'X', 'T');
}

} // namespace

void jweb_history_init(void)
{
    gensym("jweb_history");
    gensym("_default");
    gensym("_documentation");
    // A second call stops here, so the class is registered only once.
    if (s_history_class)
        return;
    t_kivclass *c =
        class_new("jweb_history", fm(history_new), fm(history_free), sizeof(t_jweb_history), nullptr, 0);
    // The name space must stay the one jweb_history_add passes to object_new, or no entry could be
    // made.
    class_register(gensym("nobox"), c);
    s_history_class = c;
}

// Records a visit and returns its entry, or null when there is no usable address or a list or
// entry can't be made. The address is edited in place, so its buffer must be writable and hold one
// byte beyond the string and its terminator.
t_jweb_history *jweb_history_add(t_jweb *x, char *address, t_symbol *title)
{
    if (!x || !address || !*address)
        return nullptr;
    long slashes = 0;
    const size_t n = std::strlen(address);
    for (size_t i = 0; i < n; i++)
        slashes += address[i] == '/';
    // Two slashes or fewer means a scheme and host with no path. The closing slash is added before
    // the lookup, so the spellings with and without it share one entry.
    if (slashes <= 2 && address[n - 1] != '/') {
        address[n] = '/';
        address[n + 1] = 0;
    }
    t_symbol *url = gensym(address);
    if (url == gensym(""))
        return nullptr;
    if (!x->entries)
        x->entries = linklist_new();
    if (!x->entries) {
        post("NO HISTORY!");
        return nullptr;
    }
    t_jweb_history *e = nullptr;
    const t_atom_long index = linklist_findfirst(x->entries, reinterpret_cast<void **>(&e), url_find, url);
    // The page is already the most recent, as on a reload: its count, time and title stay as they
    // are and the stack isn't touched.
    if (e && index == 0)
        return e;
    // Chucking unlinks the entry without freeing it, so the same object, with its visit count,
    // goes back in at the front below.
    if (e)
        linklist_chuckindex(x->entries, index);
    else
        e = static_cast<t_jweb_history *>(object_new(gensym("nobox"), gensym("jweb_history")));
    if (!e)
        return nullptr;
    e->url = url;
    e->title = title ? title : gensym("");
    // A new entry starts at 0 and so becomes 1; a page seen before goes on from its old count.
    e->views++;
    e->last_access = t_atom_long(systime_seconds());
    linklist_insertindex(x->entries, e, 0);
    jweb_history_pushtostack(x, e);
    return e;
}

// Puts the entry's address on top of the stack, where index 0 is the newest page and position is
// the index of the one shown. With record at zero, the stack and position are left alone for this
// one call, and recording is switched on again.
void jweb_history_pushtostack(t_jweb *x, t_jweb_history *entry)
{
    if (!x || !entry)
        return;
    if (!x->stack)
        x->stack = linklist_new();
    if (x->stack)
        linklist_flags(x->stack, CONTAINER_FLAG_DATA);
    if (!x->stack) {
        post("NO HISTORYSTACK!");
        return;
    }
    // A new visit drops the pages that lay forward of the shown one. With stack C, B, A and
    // position 1, B is shown; visiting D removes C, brings position to 0 and leaves D, B, A.
    if (x->record) {
        // The stack holds symbols, which it must never free.
        for (; x->position > 0; x->position--)
            linklist_chuckindex(x->stack, 0);
        // An address already on top isn't pushed twice, so going back never leads to the same page
        // in a row.
        if (static_cast<t_symbol *>(linklist_getindex(x->stack, 0)) != entry->url)
            linklist_insertindex(x->stack, entry->url, 0);
    }
    x->record = 1;
}

void jweb_history_canback(t_jweb *x, char *result)
{
    if (!result)
        return;
    // A null box or missing stack counts as size 0, which also keeps position from being read.
    // With three pages, position 2 is the oldest and gives 0.
    const t_atom_long size = x && x->stack ? linklist_getsize(x->stack) : 0;
    *result = size > 0 && x->position != size - 1;
}

void jweb_history_canforward(t_jweb *x, char *result)
{
    if (!result)
        return;
    const t_atom_long size = x && x->stack ? linklist_getsize(x->stack) : 0;
    *result = size > 0 && x->position != 0;
}

t_symbol *jweb_history_back(t_jweb *x)
{
    if (!x || !x->stack)
        return nullptr;
    // Position stays put at the oldest page: with size 3 and position 2, 3 >= 3 returns null.
    if (x->position + 1 >= linklist_getsize(x->stack))
        return nullptr;
    x->position++;
    return static_cast<t_symbol *>(linklist_getindex(x->stack, x->position));
}

// The reverse of jweb_history_back: moves position one step towards 0 and returns the address
// there, or null when the newest page is already shown.
t_symbol *jweb_history_forward(t_jweb *x)
{
    if (!x || !x->stack)
        return nullptr;
    if (x->position <= 0 || x->position > linklist_getsize(x->stack))
        return nullptr;
    x->position--;
    return static_cast<t_symbol *>(linklist_getindex(x->stack, x->position));
}

// Sends one "history" message per entry with address, title, visits and time, then "history done"
// so the receiver knows the list is complete. An empty list still sends "done"; a list never
// created sends nothing.
void jweb_history_get(t_jweb *x)
{
    if (!x || !x->entries)
        return;
    const t_atom_long n = linklist_getsize(x->entries);
    for (t_atom_long i = 0; i < n; i++) {
        auto *e = static_cast<t_jweb_history *>(linklist_getindex(x->entries, i));
        if (!e)
            continue;
        t_atom av[4];
        atom_setsym(av, e->url);
        atom_setsym(av + 1, e->title);
        atom_setlong(av + 2, e->views);
        atom_setlong(av + 3, e->last_access);
        outlet_anything(x->outlet, gensym("history"), 4, av);
    }
    t_atom done;
    atom_setsym(&done, gensym("done"));
    outlet_anything(x->outlet, gensym("history"), 1, &done);
}

// Returns the folder's path id, or 0 after posting an error.
short jweb_history_getpath(void)
{
    // The support folder and "Verdalune" inside it, made when missing.
    const std::string support = userfolders_appsupport();
    std::error_code ec;
    std::filesystem::create_directories(support, ec);
    // The error code is tested and not the return value, because create_directories also returns
    // false when the folder already exists.
    if (ec) {
        error("jweb: error %d locating user-domain Application Support folder", ec.value());
        return 0;
    }
    short supportid = 0;
    char name[MAX_FILENAME_CHARS] = "";
    short err = path_frompathname(support.c_str(), &supportid, name);
    // A name left over means supportid is only the parent folder, so this step moves it down to
    // the support folder itself.
    if (!err && name[0])
        err = path_createfolder(supportid, name, &supportid);
    if (err) {
        error("jweb: error %d locating user-domain Application Support folder", int(err));
        return 0;
    }
    short result = 0;
    err = path_createfolder(supportid, "Verdalune", &result);
    if (err) {
        error("jweb: error %d path_createfolder looking for or creating user-domain Verdalune folder",
              int(err));
        return 0;
    }
    return result;
}

void jweb_history_write(t_jweb *x, t_symbol *, long argc, t_atom *argv)
{
    if (!x || !x->entries)
        return;
    char name[MAX_FILENAME_CHARS] = "";
    short path = 0;
    // Stays null unless the first argument is a symbol, and null matches neither reserved name, so
    // the save dialog is used.
    t_symbol *first = argc > 0 && argv && atom_gettype(argv) == A_SYM ? atom_getsym(argv) : nullptr;
    if (first == gensym("_default")) {
        std::snprintf(name, sizeof name, "jweb_history.xml");
        path = jweb_history_getpath();
    } else if (first == gensym("_documentation")) {
        std::snprintf(name, sizeof name, "jweb_documentation_history.xml");
        path = jweb_history_getpath();
    } else if (first) {
        std::snprintf(name, sizeof name, "%s", first->name);
        path = jweb_history_getpath();
        // The locator conforms the name.
        short found = path;
        t_fourcc type = 0;
        t_fourcc types = text_type();
        char conformed[MAX_FILENAME_CHARS];
        std::snprintf(conformed, sizeof conformed, "%s", name);
        // The conformed name is taken only if the file was found in the history folder itself; a
        // match elsewhere must not change the name written here.
        if (locatefile_extended(conformed, &found, &type, &types, 1) == 0 && found == path)
            std::snprintf(name, sizeof name, "%s", conformed);
    } else {
        std::snprintf(name, sizeof name, "jweb_history.xml");
        t_fourcc type = text_type();
        // A nonzero result, such as a cancelled dialog, ends the call before any document is made.
        if (saveasdialog_extended(name, &path, &type, &type, 1) != 0)
            return;
    }
    auto *doc = static_cast<t_xmltree_document *>(xmltree_document_new(nullptr, 0, nullptr));
    if (!doc) {
        object_error(&x->b.ob, "could not create new XML document");
        return;
    }
    xmltree_document_createheader(doc, gensym("utf-8"));
    t_xmltree_element *root = xmltree_document_createelement(doc, gensym("jweb_history"));
    if (root) {
        const t_atom_long n = linklist_getsize(x->entries);
        for (t_atom_long i = 0; i < n; i++) {
            auto *e = static_cast<t_jweb_history *>(linklist_getindex(x->entries, i));
            t_xmltree_element *el =
                e ? xmltree_document_createelement(doc, gensym("history_entry")) : nullptr;
            if (!el)
                continue;
            xmltree_element_setattribute_sym(el, gensym("url"), e->url);
            xmltree_element_setattribute_sym(el, gensym("title"), e->title);
            xmltree_element_setattribute_long(el, gensym("views"), e->views);
            xmltree_element_setattribute_long(el, gensym("last_access"), e->last_access);
            xmltree_node_appendchild(reinterpret_cast<t_xmltree_node *>(root),
                                     reinterpret_cast<t_xmltree_node *>(el));
        }
        // The root is attached once its entries are in place; without a root, the document is
        // written with its header alone.
        xmltree_node_appendchild(reinterpret_cast<t_xmltree_node *>(doc),
                                 reinterpret_cast<t_xmltree_node *>(root));
    }
    xmltree_document_writefile(doc, name, path, 0);
    object_free(doc);
}

// Needs a valid box, since x isn't checked. Clearing the pointers lets a later jweb_history_add
// start fresh lists.
void jweb_history_free(t_jweb *x)
{
    if (x->entries)
        object_free(x->entries); // frees its entries
    x->entries = nullptr;
    if (x->stack) {
        // Chucked, unlike the entries list, because its items are symbols this box doesn't own.
        linklist_chuck(x->stack);
        x->stack = nullptr;
    }
    // Position must go back to 0 with the stack, or a new stack would start with an index from the
    // old one.
    x->position = 0;
}

// The object category: the object classes of the file table grouped by
// package, a tab per package with subcategories from the packages' tags,
// the "Show Math Operators" switch, and details from the class digest.
// Package names and tags come from the file table and are quoted as values
// (their quotes doubled) wherever they go into SQL.

#include "browser/categories/owners.h"

#include "kiv.h"
#include "kiv_browsersearch.h"

#include "kernel/object/attributes_internal.h"
#include "model/patcher/docs_seams.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Doubles each single quote so the text can stand inside a quoted SQL literal: don't becomes
// don''t. The loop reads through s at once, so s must not be null.
std::string quoted(const char *s)
{
    std::string out;
    for (; *s; s++) {
        if (*s == '\'')
            out += '\'';
        out += *s;
    }
    return out;
}

// One package tab. The sorted names are copied from the map's keys in owner_finalize, so a submenu
// position can be turned back into a name, and the map then turns that name into the tag the SQL
// looks for.
struct t_package {
    t_symbol *name;
    std::map<std::string, std::string> subcategories; // name to tag; the first seen wins
    std::vector<std::string> sorted;
};

// State of one owner, used in two phases. The base scan fills listed and packages, owner_finalize
// builds the tabs from them, and later calls read packages by tab position. The head has to stay
// the first field, because create hands out the start of the block as a t_object.
struct t_objectsowner {
    t_ownerhead head;
    t_symbol *rolename;
    char operators;
    char finalized;
    std::vector<t_package> *packages;
    std::vector<t_symbol *> *listed; // package names of the base scan, until finalize
    // Owned here: built in owner_finalize, released in owner_free.
    t_dictionary *tabs;
    // File name from the latest details; owner_help and owner_ref open its pages and do nothing
    // while it is null.
    t_symbol *current;
    // Null until the option layout has run, so owner_notify tests it before asking for a new
    // query.
    t_object *browser;
    t_ownerswitch *operatorswitch;
};

t_kivclass *s_class = nullptr;
// Both owner_basequery and owner_query write here, so a returned statement is valid only until the
// next one is built.
char s_sql[CATEGORYOWNER_CONDITION_BUFFER];
std::string s_details;

const char *all()
{
    return "All";
}

// The memory comes from object_alloc, which runs no C++ constructors, so the fields are set one by
// one and the C++ containers are held by pointer. It allocates from s_class, so
// objects_categoryowner_initclass has to come first.
void *owner_new()
{
    auto *x = static_cast<t_objectsowner *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    categoryowner_head_init(&x->head, "Objects", "objects", "kind:object factory:true", "object", 22, 60, 0);
    x->rolename = sym("object");
    x->operators = 0;
    x->finalized = 0;
    x->packages = new std::vector<t_package>;
    x->listed = nullptr;
    x->tabs = nullptr;
    x->current = nullptr;
    x->browser = nullptr;
    x->operatorswitch = new t_ownerswitch;
    return x;
}

void owner_free(t_objectsowner *x)
{
    cpost("objects_categoryowner_free\n");
    delete x->packages;
    delete x->listed;
    if (x->tabs)
        object_free(x->tabs);
    // The switch is closed before its record is deleted, since closing still reads the record.
    categoryowner_closeswitch(&x->head.ob, *x->operatorswitch);
    delete x->operatorswitch;
}

// Gives the statement for one pass of the base scan. Pass 0 lists the packages; pass n asks for
// the tags of listed[n - 1], so pass 1 belongs to the first package. The statement stays null past
// the last package, when pass 0 brought no rows, and after finalizing.
void owner_basequery(t_objectsowner *x, long pass, char **sql)
{
    *sql = nullptr;
    if (x->finalized)
        return;
    if (pass == 0) {
        std::snprintf(
            s_sql, sizeof s_sql, "%s",
            "SELECT DISTINCT _package FROM _things WHERE _status = '' AND _kind = 'object' AND (_type IS "
            "NULL OR  _type = 'iLaX') GROUP BY LOWER(_package)");
        *sql = s_sql;
        return;
    }
    if (!x->listed || pass > long(x->listed->size()))
        return;
    const int n =
        std::snprintf(s_sql, sizeof s_sql,
                      "SELECT _tags FROM _things WHERE _status = '' AND _kind = 'object' AND (_type IS "
                      "NULL OR  _type = 'iLaX') AND _package = '%s'",
                      quoted((*x->listed)[size_t(pass - 1)]->name).c_str());
    // A result as long as the buffer or longer was cut off, and a cut statement is not handed out.
    if (n > 0 && n < int(sizeof s_sql))
        *sql = s_sql;
}

// Splits a comma-separated tag list into subcategories. With package "box", the tags "box filters,
// maths" give the name "Filters" with the tag "box Filters", then "Maths" with the tag "Maths": a
// leading package name is dropped from the shown name but kept in the tag for the search.
void add_tags(t_package &p, const char *tags)
{
    const std::string pkg = p.name->name;
    const char *s = tags;
    while (s && *s) {
        const char *comma = std::strchr(s, ',');
        std::string tag = comma ? std::string(s, size_t(comma - s)) : std::string(s);
        s = comma ? comma + 1 : nullptr;
        // Steps over blanks and repeated commas, so the next tag starts at its first real
        // character and "a,, b" yields two tags.
        while (s && *s && (*s == ',' || std::isspace(static_cast<unsigned char>(*s))))
            s++;
        std::string name;
        if (tag.compare(0, pkg.size(), pkg) == 0) {
            size_t at = pkg.size();
            while (at < tag.size() && tag[at] == ' ')
                at++;
            // The capital is written into the tag before the name is cut from it, so the name and
            // the tag share the same spelling.
            if (at < tag.size())
                tag[at] = char(std::toupper(static_cast<unsigned char>(tag[at])));
            name = tag.substr(at);
        } else {
            if (!tag.empty())
                tag[0] = char(std::toupper(static_cast<unsigned char>(tag[0])));
            name = tag;
        }
        p.subcategories.emplace(name, tag);
    }
}

// Receives one row of the pass that owner_basequery asked for: a package name in pass 0, a tag
// list later. The pass number is the link between the two, so both must use the same offset of
// one.
void owner_baseresult(t_objectsowner *x, long pass, long, long fields, char **record)
{
    if (fields < 1 || !record)
        return;
    const char *field = record[0];
    if (pass == 0) {
        if (!x->listed)
            x->listed = new std::vector<t_symbol *>;
        // Null and empty names, and the package "testpackage", get no entry and so no tab and no
        // tag query.
        if (field && *field && std::strcmp(field, "testpackage") != 0)
            x->listed->push_back(sym(field));
        return;
    }
    if (!x->listed || pass > long(x->listed->size()))
        return;
    // The first tag row copies the whole list in its order, so packages[pass - 1] and listed[pass
    // - 1] are the same package from here on.
    if (x->packages->empty())
        for (t_symbol *name : *x->listed)
            x->packages->push_back({name, {}, {}});
    if (size_t(pass - 1) < x->packages->size() && field)
        add_tags((*x->packages)[size_t(pass - 1)], field);
}

// Ends the base scan: builds the tab dictionary, drops the scan list and sets the flag that makes
// owner_basequery stop giving statements. A second call changes nothing.
void owner_finalize(t_objectsowner *x)
{
    if (x->finalized)
        return;
    // Slot 0 is the "All" tab, so tab n stands for packages[n - 1]; the submenus below follow the
    // same scheme, with "All" at 0 and sorted[n - 1] at n.
    std::vector<t_atom> tabs(1);
    atom_setobj(&tabs[0], categoryowner_entry("label", all()));
    for (t_package &p : *x->packages) {
        p.sorted.clear();
        for (const auto &[name, tag] : p.subcategories)
            p.sorted.push_back(name); // the map keeps them sorted
        t_dictionary *tab = categoryowner_entry("label", p.name->name);
        std::vector<t_atom> subs(p.sorted.size() + 1);
        atom_setsym(&subs[0], sym(all()));
        for (size_t i = 0; i < p.sorted.size(); i++)
            atom_setsym(&subs[i + 1], sym(p.sorted[i].c_str()));
        dictionary_appendatoms(tab, sym("subcategories"), long(subs.size()), subs.data());
        t_atom a;
        atom_setobj(&a, tab);
        tabs.push_back(a);
    }
    if (x->tabs)
        object_free(x->tabs);
    x->tabs = dictionary_new();
    dictionary_appendatoms(x->tabs, sym("tabs"), long(tabs.size()), tabs.data());
    dictionary_appendlong(x->tabs, sym("defaultvalue"), 0);
    delete x->listed;
    x->listed = nullptr;
    x->finalized = 1;
}

void owner_filtertab(t_objectsowner *x, t_dictionary **tabs)
{
    *tabs = x->tabs;
}

// Turns a tab and submenu position into the names that owner_query reads back. With sorted holding
// "Audio" and "Maths", sub 2 gives "Maths", while 0 or a position past the end gives "All". A tab
// outside the packages gives the category "All" and no subcategory.
void owner_ouc_dictionary(t_objectsowner *x, long tab, long sub, t_dictionary **extra)
{
    t_dictionary *d = dictionary_new();
    if (tab <= 0 || size_t(tab) > x->packages->size()) {
        dictionary_appendsym(d, sym("category"), sym(all()));
    } else {
        const t_package &p = (*x->packages)[size_t(tab - 1)];
        dictionary_appendsym(d, sym("category"), p.name);
        const bool named = sub >= 1 && size_t(sub) <= p.sorted.size();
        dictionary_appendsym(d, sym("subcategory"), sym(named ? p.sorted[size_t(sub - 1)].c_str() : all()));
    }
    *extra = d;
}

// Counts the subcategories without the leading "All" entry; the "All" tab and tabs out of range
// count 0.
void owner_submenucount(t_objectsowner *x, long tab, long *count)
{
    *count = tab >= 1 && size_t(tab) <= x->packages->size()
                 ? long((*x->packages)[size_t(tab - 1)].sorted.size())
                 : 0;
}

// A missing dictionary, a missing key and a null symbol all read as "All", so callers never get
// null and can treat absence as no restriction.
t_symbol *extra_sym(t_dictionary *extra, const char *key)
{
    t_symbol *s = nullptr;
    if (!extra || dictionary_getsym(extra, sym(key), &s) != 0 || !s)
        return sym(all());
    return s;
}

// Builds the search from up to four conditions: package, name text, subcategory tag and the
// operator switch. A condition that doesn't apply is left as an empty string, or for the name as
// whatever categoryowner_setfiltercondition wrote.
void owner_query(t_objectsowner *x, t_symbol *text, t_dictionary *extra, char **sql)
{
    char name[CATEGORYOWNER_CONDITION_BUFFER];
    categoryowner_setfiltercondition(name, "_name", text, 1);
    t_symbol *category = extra_sym(extra, "category");
    t_symbol *subcategory = extra_sym(extra, "subcategory");
    std::string package, tag;
    // Symbols are interned by gensym, so equal names are the same pointer and comparing pointers
    // is enough.
    if (category != sym(all())) {
        package = "AND _package='" + quoted(category->name) + "'";
        if (subcategory != sym(all()))
            for (const t_package &p : *x->packages)
                if (p.name == category)
                    if (auto it = p.subcategories.find(subcategory->name); it != p.subcategories.end()) {
                        // The shown name is swapped for its stored tag, because the shown name may
                        // have lost the package prefix. A name not in the map adds no tag
                        // condition, leaving the package as the limit.
                        const std::string t = quoted(it->second.c_str());
                        tag = "AND (_tags LIKE '" + t + "%' OR _tags LIKE '%," + t + "%')";
                    }
    }
    // With the switch off, which is the initial state, rows are dropped if a tag starts with
    // "Operator" or "Math", either at the head of the list or right after a comma.
    const char *operators =
        x->operators ? ""
                     : "AND (_tags NOT LIKE 'Operator%' AND _tags NOT LIKE '%,Operator%' AND _tags NOT LIKE "
                       "'Math%' AND _tags NOT LIKE '%,Math%')";
    const int n =
        std::snprintf(s_sql, sizeof s_sql,
                      "SELECT _name FROM _things WHERE _kind = 'object' AND (_type IS NULL OR _type = "
                      "'iLaX') AND _status = '' %s %s %s %s ORDER BY _name",
                      package.c_str(), name, tag.c_str(), operators);
    *sql = n > 0 && n < int(sizeof s_sql) ? s_sql : nullptr;
}

void owner_filter(t_objectsowner *, long, long fields, char **record, t_dictionary *, char **displayname,
                  char *skip, t_dictionary **, t_symbol **kind)
{
    *skip = 0;
    *displayname = fields > 0 && record ? record[0] : nullptr;
    *kind = sym("object");
}

// The one-line digest of the class's documentation, or nothing. The
// documentation is its own layer: the headless suites have none.
std::string class_digest(t_symbol *name)
{
    t_dictionary *d = docsseam_refpage_class_info(sym("box"), name);
    t_symbol *digest = nullptr;
    // The digest is copied into a string on return; a missing page or digest gives an empty one.
    if (d && dictionary_getsym(d, sym("digest"), &digest) == 0 && digest)
        return digest->name;
    return {};
}

// The text lives in s_details and mustfree is 0, so the caller must not free it, and the next call
// overwrites it. Without a file name the text is empty and x->current keeps its earlier value.
void owner_makedetails(t_objectsowner *x, t_dictionary *result, char **text, char *mustfree)
{
    s_details.clear();
    *mustfree = 0;
    t_symbol *file = nullptr;
    if (result && dictionary_getsym(result, sym("filename"), &file) == 0 && file) {
        x->current = file;
        std::string escaped;
        // The name goes into markup, so the three special characters are replaced one at a time;
        // going by character keeps the ampersands just written from being replaced again.
        for (const char *p = file->name; *p; p++)
            escaped += *p == '&' ? "&amp;" : *p == '>' ? "&gt;" : *p == '<' ? "&lt;" : std::string(1, *p);
        s_details = "<b>" + escaped + "</b> - " + class_digest(file);
    }
    *text = const_cast<char *>(s_details.c_str());
}

void owner_createpreviewcomponent(t_objectsowner *, t_object *, void **component)
{
    *component = nullptr;
}

void owner_option_layout(t_objectsowner *x, t_object *browser, t_object *panel, t_object *, t_rect *r)
{
    x->browser = browser;
    if (r)
        categoryowner_layoutswitch(&x->head.ob, *x->operatorswitch, panel, r->x + 5, r->y + 2, r->x + 23, 24,
                                   "Show Math Operators", x->operators);
}

// Reacts to a click on the operator switch: a message other than "modified", or a negative switch
// value, is ignored. The new state is stored before "sendquery" goes out, so that owner_query
// builds its condition from it.
void owner_notify(t_objectsowner *x, t_symbol *, t_symbol *msg, void *sender, void *)
{
    const long value = msg == sym("modified") ? categoryowner_switchvalue(*x->operatorswitch, sender) : -1;
    if (value < 0)
        return;
    x->operators = char(value);
    if (x->browser)
        object_method(x->browser, sym("sendquery"));
}

// Both option boxes go: the next layout makes them again.
void owner_close(t_objectsowner *x)
{
    categoryowner_closeswitch(&x->head.ob, *x->operatorswitch);
}

void owner_help(t_objectsowner *x, t_symbol *, long, t_atom *)
{
    if (x->current)
        classname_openhelp(x->current->name);
}

void owner_ref(t_objectsowner *x, t_symbol *, long, t_atom *)
{
    if (x->current)
        classname_openrefpage(x->current->name);
}

t_object *create(t_symbol *, t_symbol *)
{
    return static_cast<t_object *>(owner_new());
}

// Erases a handler's signature for the method table. The compiler then no longer checks
// parameters, so a handler's argument list has to be kept in step with its message by hand.
template <class F> method M(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

} // namespace

// The class is built once, and s_class is set after its methods and attributes are in place. The
// registration runs on each call.
void objects_categoryowner_initclass(void)
{
    if (!s_class) {
        t_kivclass *c =
            categoryowner_class_new("objects_categoryowner", sizeof(t_objectsowner), M(owner_free),
                                    {
                                        {M(owner_basequery), "basequery"},
                                        {M(owner_baseresult), "baseresult"},
                                        {M(owner_finalize), "finalize"},
                                        {M(owner_filtertab), "filtertab"},
                                        {M(owner_ouc_dictionary), "ouc_dictionary"},
                                        {M(owner_submenucount), "submenucount"},
                                        {M(owner_query), "query"},
                                        {M(owner_filter), "filter"},
                                        {M(owner_makedetails), "makedetails"},
                                        {M(owner_createpreviewcomponent), "createpreviewcomponent"},
                                        {M(owner_option_layout), "option_layout"},
                                        {M(owner_notify), "notify"},
                                        {M(owner_close), "close"},
                                    },
                                    OWNER_NO_VIEW_ATTRIBUTES);
        // The attributes reach the fields by offset, so their declared types must match the types
        // in t_objectsowner.
        class_addattr(c, attr_offset_new("rolename", sym("symbol"), 0, nullptr, nullptr,
                                         long(offsetof(t_objectsowner, rolename))));
        class_addattr(c, attr_offset_new("operators", sym("char"), 0, nullptr, nullptr,
                                         long(offsetof(t_objectsowner, operators))));
        class_addmethod(c, M(owner_help), "help", A_GIMME, 0);
        class_addmethod(c, M(owner_ref), "ref", A_GIMME, 0);
        s_class = c;
    }
    categoryowner_register(sym("browser_objects"), create);
}

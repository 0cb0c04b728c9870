// Five owners that differ only in their SQL, labels, the source of their
// tabs and the shaping of display names: the two module collections
// (Trask, Lumox), plug-ins and devices, and the two kinds of code-
// generation patchers. One implementation reads each member's row of the
// table below. Category names and type descriptions come from the file
// table and go into SQL with their quotes doubled.

#include "browser/categories/owners.h"

#include "kiv.h"
#include "kiv_browsersearch.h"
#include "kiv_fileformat.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Runs five owner classes from the k_members table, whose rows supply the statements, the labels
// and the choice of tab and row handling. For members with a base statement, owner_baseresult
// collects category names in a map and owner_finalize flattens them into the vector that numbers
// the tabs. Tab 0 means everything; owner_ouc_dictionary turns a higher tab into a category, and
// owner_query turns that into an SQL condition. owner_filter shapes each row and owner_makedetails
// builds the text for a chosen one. Statements and returned texts live in static buffers that
// later calls overwrite.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Where the category tabs come from: nowhere, the last folder of _path, or the _typedesc column.
// owner_baseresult and owner_query both branch on this and must agree.
enum t_tabsource { TABS_NONE, TABS_LASTFOLDER, TABS_TYPEDESC };
// Selects the branch in owner_filter and owner_makedetails. Each branch relies on the column order
// of its member's queryformat.
enum t_rows { ROWS_TRASK, ROWS_LUMOX, ROWS_PLUGIN, ROWS_VEK };

struct t_member {
    const char *classname, *category, *label, *description, *omnistring, *prefix, *kind;
    long detailsheight;
    char multiselect;
    const char *basesql; // null: no base scan
    t_tabsource tabs;
    // A printf format for the search condition and then the category condition. The Vek formats
    // have one placeholder, and snprintf ignores the argument left over.
    const char *queryformat;
    t_rows rows;
    const char *rowkind; // the kind of the rows, for the module and patcher members
};

// s_classes runs parallel to this table by index, and classes and registrations are made by
// walking it, so a new row that uses an existing tab source and row style needs no other code.
const t_member k_members[] = {
    {"lumox_categoryowner", "browselumox", "Lumox", "lumox", "package:lumox", "", "patcher", 60, 1,
     "SELECT _path FROM _things WHERE _status = '' AND  _kind IS 'clipping' AND _package = 'lumox'",
     TABS_LASTFOLDER,
     "SELECT _filename, _text FROM _things WHERE _status = '' AND _kind IS 'clipping' AND _package = 'lumox' "
     "%s %s "
     "ORDER BY _filename",
     ROWS_LUMOX, "clipping"},
    {"trask_categoryowner", "browsetrask", "Trask", "Trask files", "package:trask", ".tk", "patcher", 60, 1,
     "SELECT _path FROM _things WHERE _status = '' AND _kind IS 'clipping' AND _package = 'Trask' AND "
     "_filename "
     "LIKE 'tk.%'",
     TABS_LASTFOLDER,
     "SELECT _filename, _text FROM _things WHERE _status = '' AND _kind IS 'clipping' AND _package = 'Trask' "
     "%s %s "
     "ORDER BY _filename ASC",
     ROWS_TRASK, "clipping"},
    {"plugin_categoryowner", "browser_plugin", "Plug-ins", "Plug-in files", "kind:audioplugin", "", "", 40, 0,
     "SELECT _filename, _kind, _type, _typedesc FROM _things WHERE (_kind IS 'audioplugin' OR _kind IS "
     "'kivfortarn') AND _status = '' ",
     TABS_TYPEDESC,
     "SELECT _name, _path, _kind, _typedesc, _filename FROM _things WHERE (_kind IS 'audioplugin' OR _kind "
     "IS "
     "'kivfortarn') %s %s AND _status = '' ORDER BY _name",
     ROWS_PLUGIN, nullptr},
    {"vekdsp_categoryowner", "browsevekdsp", "Vek DSP", "Vek DSP files", "kind:vekdsp", "", "", 40, 0,
     nullptr, TABS_NONE,
     "SELECT _filename FROM _things WHERE _kind IS 'vekdsp' %s AND _status = '' ORDER BY _filename", ROWS_VEK,
     "vekdsp"},
    {"vekvzt_categoryowner", "browsevekvzt", "Vek Glimra", "Vek Glimra files", "kind:vekvzt", "", "", 40, 0,
     nullptr, TABS_NONE,
     "SELECT _filename FROM _things WHERE _kind IS 'vekvzt' %s AND _status = '' ORDER BY _filename", ROWS_VEK,
     "vekvzt"},
};

struct t_moduleowner {
    t_ownerhead head;
    const t_member *member;
    char finalized;
    // For type descriptions the value is the _type column; for folders it repeats the name. Only
    // the names go on to the tabs.
    std::map<std::string, std::string> *categories; // sorted by name
    std::vector<std::string> *sorted;
};

t_kivclass *s_classes[std::size(k_members)] = {};
// Shared by the five owners, so a statement is valid only until the next one is built.
char s_sql[CATEGORYOWNER_CONDITION_BUFFER];
// s_text holds display names and details alike, so either call replaces the text the other
// returned. s_path holds the plug-in path that owner_filter puts into record[0].
std::string s_text, s_path;

std::string quoted(const std::string &s)
{
    // Bob's becomes Bob''s, which SQL reads as a single quote inside the literal.
    std::string out;
    for (char c : s) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    return out;
}

// Markup text: "&", "<" and ">" as numeric character references.
std::string markup(const char *s)
{
    // R&B becomes R&#38;B. A null pointer gives an empty string.
    std::string out;
    for (; s && *s; s++)
        if (*s == '&' || *s == '<' || *s == '>')
            out += "&#" + std::to_string(int(*s)) + ";";
        else
            out += *s;
    return out;
}

t_object *make(const t_member &m, t_kivclass *c)
{
    auto *x = static_cast<t_moduleowner *>(object_alloc(c));
    if (!x)
        return nullptr;
    categoryowner_head_init(&x->head, m.label, m.description, m.omnistring, m.kind, 20, m.detailsheight,
                            m.multiselect);
    x->head.prefix = sym(m.prefix);
    x->member = &m;
    x->finalized = 0;
    // Held by pointer because the storage from object_alloc has had no constructors run;
    // owner_free deletes both containers.
    x->categories = new std::map<std::string, std::string>;
    x->sorted = new std::vector<std::string>;
    return &x->head.ob;
}

void owner_free(t_moduleowner *x)
{
    delete x->categories;
    delete x->sorted;
}

void owner_basequery(t_moduleowner *x, long pass, char **sql)
{
    *sql = nullptr;
    // One pass is enough here. Members without a base statement get none, and neither does an
    // owner that is already finalized.
    if (x->finalized || pass != 0 || !x->member->basesql)
        return;
    // Copied through %s because the Trask statement holds a bare percent sign in 'tk.%', which
    // would be misread if the statement were the format itself.
    std::snprintf(s_sql, sizeof s_sql, "%s", x->member->basesql);
    *sql = s_sql;
}

void owner_baseresult(t_moduleowner *x, long, long, long fields, char **record)
{
    if (!record)
        return;
    if (x->member->tabs == TABS_LASTFOLDER && fields > 0 && record[0]) {
        // The path /packs/lumox/basic gives the category basic. A path without a slash adds none,
        // and emplace ignores a name already present.
        const char *slash = std::strrchr(record[0], '/');
        if (slash)
            x->categories->emplace(slash + 1, slash + 1);
    } else if (x->member->tabs == TABS_TYPEDESC && fields > 3 && record[3]) {
        // Columns follow the base statement: 3 is _typedesc and 2 is _type. The first type seen
        // for a description is kept.
        x->categories->emplace(record[3], record[2] ? record[2] : "");
    }
}

void owner_finalize(t_moduleowner *x)
{
    // The map walks its keys in byte order, so the vector comes out sorted and gives each name a
    // fixed position for the tabs.
    x->sorted->clear();
    for (const auto &[name, value] : *x->categories)
        x->sorted->push_back(name);
    x->finalized = 1;
}

void owner_filtertab(t_moduleowner *x, t_dictionary **tabs)
{
    // The extra slot is for All at position 0, so sorted name i becomes tab i + 1. Without
    // categories, All is the only tab.
    std::vector<t_atom> atoms(x->sorted->size() + 1);
    atom_setobj(&atoms[0], categoryowner_entry("label", "All"));
    for (size_t i = 0; i < x->sorted->size(); i++)
        atom_setobj(&atoms[i + 1], categoryowner_entry("label", (*x->sorted)[i].c_str()));
    t_dictionary *d = dictionary_new();
    dictionary_appendatoms(d, sym("tabs"), long(atoms.size()), atoms.data());
    dictionary_appendlong(d, sym("defaultvalue"), 0);
    *tabs = d;
}

// Undoes the shift made in owner_filtertab: tab 1 gives sorted[0]. Tab 0 and tabs out of range
// give an empty dictionary, which owner_query takes as no category.
void owner_ouc_dictionary(t_moduleowner *x, long tab, long, t_dictionary **extra)
{
    *extra = tab >= 1 && size_t(tab) <= x->sorted->size()
                 ? categoryowner_entry("category", (*x->sorted)[size_t(tab - 1)].c_str())
                 : dictionary_new();
}

void owner_query(t_moduleowner *x, t_symbol *text, t_dictionary *extra, char **sql)
{
    char search[CATEGORYOWNER_CONDITION_BUFFER];
    categoryowner_setfiltercondition(search, "_filename", text, 0);
    t_symbol *category = nullptr;
    if (!extra || dictionary_getsym(extra, sym("category"), &category) != 0 || !category)
        category = sym("");
    std::string condition;
    if (category->name[0]) {
        const std::string c = quoted(category->name);
        // A folder category is matched as text within _path, while a type description must be
        // equal: Effect gives AND _typedesc IS 'Effect'. Members without tabs add no condition.
        if (x->member->tabs == TABS_LASTFOLDER)
            condition = "AND (_path LIKE '" + c + "%' OR _path LIKE '%" + c + "%')";
        else if (x->member->tabs == TABS_TYPEDESC)
            condition = "AND _typedesc IS '" + c + "'";
    }
    // The length check after this refuses a statement that did not fit, since a cut one could end
    // inside a condition.
    const int n = std::snprintf(s_sql, sizeof s_sql, x->member->queryformat, search, condition.c_str());
    *sql = n > 0 && n < int(sizeof s_sql) ? s_sql : nullptr;
}

void owner_filter(t_moduleowner *x, long, long fields, char **record, t_dictionary *, char **displayname,
                  char *skip, t_dictionary **metadata, t_symbol **kind)
{
    *skip = 0;
    if (fields < 1 || !record || !record[0]) {
        *skip = 1;
        return;
    }
    const std::string file = record[0];
    switch (x->member->rows) {
    case ROWS_TRASK:
    case ROWS_LUMOX: {
        size_t from = 0;
        if (x->member->rows == ROWS_TRASK) {
            // The base statement restricts names to those starting with tk. but the row statement
            // does not, so rows without that text are dropped here.
            if (file.find("tk.") == std::string::npos) {
                *skip = 1;
                return;
            }
            from = file.size() > 3 ? 3 : file.size();
        }
        // For Trask, tk.echo.kivpat loses its first three characters and then everything from
        // .kivpat on, leaving echo. Lumox names lose only the ending.
        s_text = file.substr(from);
        if (const size_t at = s_text.find(".kivpat"); at != std::string::npos)
            s_text.resize(at);
        *kind = sym(x->member->rowkind);
        *metadata = dictionary_new();
        // Column 1 is _text. The description found there goes into the metadata, where
        // owner_makedetails looks for it.
        categoryowner_append_description(fields > 1 ? record[1] : nullptr, *metadata);
        break;
    }
    case ROWS_PLUGIN: {
        s_text = file;
        const char *folder = fields > 1 && record[1] ? record[1] : "";
        // For rows directly in a plug-in root the name completes the path; elsewhere the _filename
        // column does, if present. Echo in VLU_VST:/ gives VLU_VST:/Echo, while folder /plugs with
        // file echo.vst3 gives /plugs/echo.vst3.
        const bool root = !std::strcmp(folder, "VLU_VST:/") || !std::strcmp(folder, "VLU_VST3:/") ||
                          !std::strcmp(folder, "VLU_AU:/");
        const std::string part = root || fields < 5 || !record[4] ? file : record[4];
        const size_t n = std::strlen(folder);
        s_path = std::string(folder) + (n && folder[n - 1] == '/' ? "" : "/") + part;
        if (s_path.size() > 2047)
            s_path.resize(2047);
        // Replaces the name in the caller's record by the full path, while the display name stays
        // the plain name in s_text. The pointer lasts until the next plug-in row.
        record[0] = const_cast<char *>(s_path.c_str());
        *kind = sym(fields > 2 && record[2] ? record[2] : "");
        *metadata = dictionary_new();
        dictionary_appendsym(*metadata, sym("category"), sym(fields > 3 && record[3] ? record[3] : ""));
        break;
    }
    case ROWS_VEK:
        s_text = categoryowner_displayname(file.c_str());
        *kind = sym(x->member->rowkind);
        *metadata = dictionary_new();
        break;
    }
    *displayname = const_cast<char *>(s_text.c_str());
}

// Reads a string one dictionary down. Null comes back for a null dictionary, a missing inner
// dictionary or a missing key, so callers need a single test.
const char *string_in(t_dictionary *d, const char *dictkey, const char *key)
{
    t_object *meta = nullptr;
    const char *s = nullptr;
    if (d && dictionary_getdictionary(d, sym(dictkey), &meta) == 0 && meta &&
        dictionary_getstring(reinterpret_cast<t_dictionary *>(meta), sym(key), &s) == 0)
        return s;
    return nullptr;
}

void owner_makedetails(t_moduleowner *x, t_dictionary *result, char **text, char *mustfree)
{
    *mustfree = 0;
    s_text.clear();
    t_symbol *file = nullptr;
    // A missing result or name becomes the empty symbol, so the branches below can use file
    // without testing it.
    if (!result || dictionary_getsym(result, sym("filename"), &file) != 0 || !file)
        file = sym("");
    const char *description = string_in(result, "metadata", "description");
    switch (x->member->rows) {
    case ROWS_TRASK:
        // A description takes the place of the file name here, whereas the Lumox branch shows
        // both.
        s_text = description ? description : "<b>" + std::string(file->name) + "</b><br />";
        break;
    case ROWS_LUMOX: {
        char name[MAX_PATH_CHARS];
        // The suffix is stripped in place, so it works on a copy; the symbol's own text is shared
        // by everyone who holds that symbol.
        std::snprintf(name, sizeof name, "%s", file->name);
        const t_fourcc json = KIV_FOURCC('J', 'S', 'O', 'N');
        fileformat_stripsuffix(name, &json, 1);
        s_text = "<b>" + std::string(name) + "</b>";
        if (description)
            s_text += " - " + std::string(description);
        break;
    }
    case ROWS_PLUGIN: {
        t_symbol *display = nullptr, *category = nullptr;
        t_object *meta = nullptr;
        if (!result || dictionary_getsym(result, sym("displayname"), &display) != 0 || !display)
            display = sym("");
        if (!result || dictionary_getdictionary(result, sym("metadata"), &meta) != 0 || !meta ||
            dictionary_getsym(reinterpret_cast<t_dictionary *>(meta), sym("category"), &category) != 0 ||
            !category)
            category = sym("");
        // Both texts are escaped so that characters such as an ampersand show as text instead of
        // acting as markup.
        s_text = "<b>" + markup(display->name) + "</b><br />" + markup(category->name);
        break;
    }
    case ROWS_VEK:
        s_text = "<b>" + std::string(file->name) + "</b><br />";
        break;
    }
    *text = const_cast<char *>(s_text.c_str());
}

void owner_createpreviewcomponent(t_moduleowner *, t_object *, void **component)
{
    *component = nullptr;
}

// Only the pointer type changes, so each function must be called with the arguments it declares.
template <class F> method M(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// A creator receives just the category and namespace, so the member's index is fixed as a template
// argument and each member gets its own function. The class is read at the call, when it has been
// built.
template <size_t I> t_object *create(t_symbol *, t_symbol *)
{
    return make(k_members[I], s_classes[I]);
}

// The fold expression registers one creator for each index, 0 to 4, in table order.
template <size_t... I> void register_all(std::index_sequence<I...>)
{
    (categoryowner_register(sym(k_members[I].category), create<I>), ...);
}

} // namespace

void module_categoryowners_initclass(void)
{
    // A class already built is kept when this runs again, so owners made earlier and later share
    // it.
    for (size_t i = 0; i < std::size(k_members); i++)
        if (!s_classes[i])
            s_classes[i] =
                categoryowner_class_new(k_members[i].classname, sizeof(t_moduleowner), M(owner_free),
                                        {{M(owner_basequery), "basequery"},
                                         {M(owner_baseresult), "baseresult"},
                                         {M(owner_finalize), "finalize"},
                                         {M(owner_filtertab), "filtertab"},
                                         {M(owner_ouc_dictionary), "ouc_dictionary"},
                                         {M(owner_query), "query"},
                                         {M(owner_filter), "filter"},
                                         {M(owner_makedetails), "makedetails"},
                                         {M(owner_createpreviewcomponent), "createpreviewcomponent"}});
    register_all(std::make_index_sequence<std::size(k_members)>{});
}

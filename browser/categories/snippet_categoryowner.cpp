// The snippet category: the user's snippet files, only those made for the
// class namespace of the patcher that opened the browser, with a tab per
// collection holding snippets and a context-menu entry that removes one.

#include "browser/categories/owners.h"

#include "kiv.h"
#include "kiv_browsersearch.h"

#include "kernel/object/attributes_internal.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{

// Lists the user's snippet files in the browser by answering its messages with SQL text and by
// filtering the rows that come back. A base pass reads the matching files first, collecting words
// as tags and the collections that hold each file; finalize then turns these into numbered tags
// and tabs. Searches run a second query, whose rows owner_filter tests against the chosen tab and
// gives the metadata that the details, name and menu handlers read later. Query text and display
// names live in static buffers shared by the owners, so each must be used before the next is
// built.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

// One key serves both ends: create reads the view class from it and owner_close writes it back.
const char *const k_viewkey = "snippet_categoryowner_resultsclass";

// head must stay first, since the class attributes are offsets into t_ownerhead. The C++
// containers are held by pointer because object_alloc runs no constructors; create makes them and
// owner_free deletes them.
struct t_snippetowner {
    t_ownerhead head;
    // Chosen once from the namespace given to create, then added to both the base query and the
    // search query.
    char nscondition[256];
    t_collectiontabs *tabs;
    // Gathers words without duplicates during the base pass; tags is the numbered copy that
    // owner_notify indexes.
    std::set<std::string> *tagtable;
    std::vector<t_symbol *> *tags;
    t_symbol *selectedtag;
    t_object *browser;
};

t_kivclass *s_class = nullptr;
char s_sql[CATEGORYOWNER_CONDITION_BUFFER];
// Backs the name handed out by owner_filter, which stays valid until the next accepted row.
std::string s_display;

// Single percent signs are right here: the text is passed to snprintf as an argument, not as the
// format, unlike the doubled ones in the query strings. An unlisted namespace gets the files whose
// _meta is null.
const char *namespace_condition(t_symbol *ns)
{
    if (ns == sym("dsp.vek"))
        return "AND (_meta LIKE '%: \"vekaudio\"%') ";
    if (ns == sym("vzt.vek"))
        return "AND (_meta LIKE '%: \"vekglimra\"%') ";
    if (ns == sym("wuvo"))
        return "AND (_meta LIKE '%: \"wuvo\"%') ";
    return "AND (_meta IS NULL) ";
}

t_object *create(t_symbol *, t_symbol *ns)
{
    auto *x = static_cast<t_snippetowner *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    categoryowner_head_init(&x->head, "Snippets", "snippets", "kind:snippet factory:true", "snippetfile", 20,
                            60, 0);
    // Must follow categoryowner_head_init, which sets this field to the empty symbol.
    x->head.results_classname = categoryowner_rememberedview(k_viewkey);
    std::snprintf(x->nscondition, sizeof x->nscondition, "%s", namespace_condition(ns));
    x->tabs = new t_collectiontabs;
    collectiontabs_init(*x->tabs, 1);
    x->tagtable = new std::set<std::string>;
    x->tags = new std::vector<t_symbol *>;
    x->selectedtag = sym("");
    x->browser = nullptr;
    // This attachment brings collection changes to owner_notify; with no manager registered, the
    // tabs are not told of them.
    if (t_object *manager = sym("##collectionmanager##")->thing)
        object_attach_byptr(&x->head.ob, manager);
    return &x->head.ob;
}

void owner_free(t_snippetowner *x)
{
    if (t_object *manager = sym("##collectionmanager##")->thing)
        object_detach_byptr(&x->head.ob, manager);
    // Frees the lists inside the structure, so it has to run before the structure itself is
    // deleted.
    collectiontabs_free(*x->tabs);
    delete x->tabs;
    delete x->tagtable;
    delete x->tags;
}

void owner_basequery(t_snippetowner *x, long pass, char **sql)
{
    *sql = nullptr;
    // A null query means there is nothing to read. Only pass 0 is used, and finalized tabs are
    // kept until a collection change clears the mark.
    if (x->tabs->finalized || pass != 0)
        return;
    // owner_baseresult reads these columns by position: 0 is the name, 1 the folder, 2 the text.
    const int n =
        std::snprintf(s_sql, sizeof s_sql,
                      "SELECT _filename, _path, _text FROM _things WHERE (_status = '' AND _kind IS "
                      "'snippetfile' AND _path NOT LIKE 'VLU:/snippets/%%' %s %s) ",
                      "", x->nscondition);
    // snprintf returns the length it needed, so a value of sizeof s_sql or more means the
    // statement was cut short; it is then not handed out.
    if (n > 0 && n < int(sizeof s_sql))
        *sql = s_sql;
}

// The file at folder/file, or false.
bool resolve(const char *folder, const char *file, int16_t *path, char *name)
{
    // Room for a folder and a file name of full length, joined by a slash. name must point to
    // MAX_PATH_CHARS characters.
    char full[MAX_PATH_CHARS * 2];
    std::snprintf(full, sizeof full, "%s/%s", folder, file);
    return path_frompathname(full, path, name) == 0;
}

void owner_baseresult(t_snippetowner *x, long, long, long fields, char **record)
{
    if (fields < 3 || !record || !record[0] || !record[1])
        return;
    int16_t path = 0;
    char name[MAX_PATH_CHARS];
    // A row whose file cannot be found on disk adds neither tags nor collections.
    if (!resolve(record[1], record[0], &path, name))
        return;
    // Tags: the distinct words of the snippet's text.
    const std::string text = record[2] ? record[2] : "";
    size_t at = 0;
    // For "warm pad": at 0 the word ends at 4, giving "warm"; the next starts at 5 and has no end,
    // giving "pad". at is then npos, and a search from npos finds nothing, which ends the loop.
    while ((at = text.find_first_not_of(" \t\r\n", at)) != std::string::npos) {
        const size_t end = text.find_first_of(" \t\r\n", at);
        x->tagtable->insert(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end;
    }
    collectiontabs_gather(*x->tabs, 0, record[0]);
}

void owner_finalize(t_snippetowner *x)
{
    // Emptied first so that a second finalize does not append the same tags again. The index in
    // this vector plus one is the number owner_notify receives.
    x->tags->clear();
    for (const std::string &t : *x->tagtable) // a set keeps them sorted
        x->tags->push_back(sym(t.c_str()));
    collectiontabs_finalize(*x->tabs);
}

void owner_filtertab(t_snippetowner *x, t_dictionary **tabs)
{
    *tabs = collectiontabs_tabs(x->tabs->lists[0]);
}

void owner_ouc_dictionary(t_snippetowner *x, long tab, long, t_dictionary **extra)
{
    *extra = collectiontabs_extra(x->tabs->lists[0], tab);
}

// Matches the search text against the file name only. The chosen tab is not part of the SQL;
// owner_filter drops those rows afterwards. Column 2 is the description here, whereas in the base
// query it is the text.
void owner_query(t_snippetowner *x, t_symbol *text, t_dictionary *, char **sql)
{
    char search[CATEGORYOWNER_CONDITION_BUFFER];
    categoryowner_setfiltercondition(search, "_filename", text, 0);
    const int n =
        std::snprintf(s_sql, sizeof s_sql,
                      "SELECT _filename, _path, _desc, _text FROM _things WHERE (_status = '' AND _kind "
                      "IS 'snippetfile' %s AND _status = '' AND _path NOT LIKE 'VLU:/snippets/%%' %s %s) "
                      "ORDER BY _filename",
                      search, "", x->nscondition);
    *sql = n > 0 && n < int(sizeof s_sql) ? s_sql : nullptr;
}

// skip is set before the tests, so an early return drops the row without touching the other
// outputs.
void owner_filter(t_snippetowner *, long, long fields, char **record, t_dictionary *extra, char **displayname,
                  char *skip, t_dictionary **metadata, t_symbol **kind)
{
    *skip = 1;
    if (fields < 3 || !record || !record[0] || categoryowner_outsidetab(extra, record[0]))
        return;
    *skip = 0;
    s_display = categoryowner_displayname(record[0]);
    *displayname = const_cast<char *>(s_display.c_str());
    *kind = sym("snippetfile");
    *metadata = dictionary_new();
    // This is the folder alone. result_file reads it back under the same key and pairs it with the
    // result's file name.
    dictionary_appendstring(*metadata, sym("path"), record[1] ? record[1] : "");
    dictionary_appendstring(*metadata, sym("description"), record[2] ? record[2] : "");
}

// mustfree is 0 because the text belongs to a static string in categoryowner_pathdetails.
void owner_makedetails(t_snippetowner *, t_dictionary *result, char **text, char *mustfree)
{
    *mustfree = 0;
    *text = categoryowner_pathdetails(result);
}

void owner_createpreviewcomponent(t_snippetowner *, t_object *, void **component)
{
    *component = nullptr;
}

void owner_results_customize(t_snippetowner *, t_object *view)
{
    if (!view)
        return;
    object_attr_setlong(view, sym("itemsize"), 120);
    object_attr_setlong(view, sym("centeringmode"), 0);
    object_attr_setlong(view, sym("scalingmode"), 1);
    t_atom white[4];
    // Four components of 1 give opaque white.
    for (t_atom &a : white)
        atom_setfloat(&a, 1);
    object_attr_setvalueof(view, sym("imagebgcolor"), 4, white);
}

// The browser's result for the row, with its folder and file name.
bool result_file(t_object *browser, long row, std::string *folder, std::string *file)
{
    t_dictionary *result = nullptr;
    if (!browser)
        return false;
    // The row travels as a pointer-sized integer because object_method passes untyped arguments.
    object_method(browser, sym("getnthresult"), reinterpret_cast<void *>(intptr_t(row)), &result);
    t_object *meta = nullptr;
    const char *path = nullptr;
    t_symbol *name = nullptr;
    // The outputs are written only after all the lookups succeed, so on false both strings are
    // unchanged.
    if (!result || dictionary_getdictionary(result, sym("metadata"), &meta) != 0 || !meta ||
        dictionary_getstring(reinterpret_cast<t_dictionary *>(meta), sym("path"), &path) != 0 || !path ||
        dictionary_getsym(result, sym("filename"), &name) != 0 || !name)
        return false;
    *folder = path;
    *file = name->name;
    return true;
}

// Gives "folder/file" for the row, or the passed file name when the result lacks either part.
void owner_getname(t_snippetowner *, t_object *browser, long row, t_symbol *filename, t_symbol **name)
{
    std::string folder, file;
    *name = result_file(browser, row, &folder, &file) ? sym((folder + "/" + file).c_str()) : filename;
}

void owner_getresultinfo(t_snippetowner *, long, t_dictionary *, char **info)
{
    *info = nullptr;
}

void owner_viewcontrol(t_snippetowner *, t_symbol **first, t_symbol **second)
{
    *first = sym("View by Preview");
    *second = sym("View by Name");
}

// Returns an array of one symbol in memory from sysmem_newptr, which is not freed here. If the
// allocation fails, the count is 0 and names is null.
void owner_getcontextmenu(t_snippetowner *, t_object *browser, long row, long *count, t_symbol ***names)
{
    t_dictionary *result = nullptr;
    if (browser)
        object_method(browser, sym("getnthresult"), reinterpret_cast<void *>(intptr_t(row)), &result);
    t_symbol *display = nullptr;
    if (!result || dictionary_getsym(result, sym("displayname"), &display) != 0 || !display)
        display = sym("");
    *names = static_cast<t_symbol **>(sysmem_newptr(long(sizeof(t_symbol *))));
    if (!*names) {
        *count = 0;
        return;
    }
    (*names)[0] = sym(("Remove " + std::string(display->name)).c_str());
    *count = 1;
}

// The chosen entry number is ignored because the menu has just one. This deletes the file itself,
// not merely its row, and does so only when the row still leads to a file that resolves.
void owner_contextmenu(t_snippetowner *, t_object *browser, long row, long)
{
    std::string folder, file;
    int16_t path = 0;
    char name[MAX_PATH_CHARS];
    if (result_file(browser, row, &folder, &file) && resolve(folder.c_str(), file.c_str(), &path, name))
        path_deletefile(name, path);
}

void owner_notify(t_snippetowner *x, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    // Collection changes are handled first and end here, so the code below sees just "modified"
    // messages from a control.
    if (collectiontabs_notify(&x->head.ob, *x->tabs, msg, sender, data) || msg != sym("modified") || !sender)
        return;
    // A tag chosen by number (1-based; 0 for none): the queries do not use it.
    const long n = object_attr_getlong(static_cast<t_object *>(sender), sym("value"));
    // With three tags, 1 to 3 pick tags[0] to tags[2]; 0 or 4 gives the empty symbol. Symbols are
    // interned, so the comparison below can use pointers.
    t_symbol *tag = n >= 1 && size_t(n) <= x->tags->size() ? (*x->tags)[size_t(n - 1)] : sym("");
    if (tag != x->selectedtag) {
        x->selectedtag = tag;
        if (x->browser)
            object_method(x->browser, sym("sendquery"));
    }
}

// Carries out a teardown put off while the browser was open, then stores the view class for the
// next create.
void owner_close(t_snippetowner *x)
{
    collectiontabs_close(*x->tabs);
    categoryowner_rememberview(k_viewkey, x->head.results_classname);
}

// Lets handlers of different signatures share one table. The messages are registered as A_CANT, so
// nothing checks the arguments: a handler's parameters must match what the sender passes.
template <class F> method M(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

} // namespace

void snippet_categoryowner_initclass(void)
{
    // The class is made once, and before the registration, because create allocates from s_class.
    if (!s_class)
        s_class = categoryowner_class_new("snippet_categoryowner", sizeof(t_snippetowner), M(owner_free),
                                          {
                                              {M(owner_basequery), "basequery"},
                                              {M(owner_baseresult), "baseresult"},
                                              {M(owner_finalize), "finalize"},
                                              {M(owner_filtertab), "filtertab"},
                                              {M(owner_ouc_dictionary), "ouc_dictionary"},
                                              {M(owner_query), "query"},
                                              {M(owner_filter), "filter"},
                                              {M(owner_makedetails), "makedetails"},
                                              {M(owner_createpreviewcomponent), "createpreviewcomponent"},
                                              {M(owner_results_customize), "results_customize"},
                                              {M(owner_getname), "getname"},
                                              {M(owner_getresultinfo), "getresultinfo"},
                                              {M(owner_viewcontrol), "viewcontrol"},
                                              {M(owner_getcontextmenu), "getcontextmenu"},
                                              {M(owner_contextmenu), "contextmenu"},
                                              {M(owner_notify), "notify"},
                                              {M(owner_close), "close"},
                                          });
    categoryowner_register(sym("browser_snippet"), create);
}

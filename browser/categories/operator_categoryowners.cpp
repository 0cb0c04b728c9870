// The operators of the two code-generation namespaces, offered by the
// browser inside a code-generation patcher: the names come from the
// namespace's class table, the tabs from the operator dictionary that the
// code-generation component publishes under the namespace's name.

#include "browser/categories/owners.h"

#include "kiv.h"
#include "kiv_browsersearch.h"
#include "kiv_hashtab.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// One operator family. The string ns serves twice: it names the class namespace that
// owner_finalize lists and the symbol under which operator_dictionary looks for the published
// dictionary.
struct t_operators {
    const char *classname, *category, *description, *ns, *error;
};

// The position in this table also indexes s_classes and s_categories, and is the number passed to
// make, so a new row needs its own registration at the end.
const t_operators k_operators[] = {
    {"vekop_dsp_categoryowner", "browsevekop_dsp", "Vek DSP Operators", "dsp.vek",
     "vekop_dsp can't get operator dictionary"},
    {"vekop_vzt_categoryowner", "browsevekop_vzt", "Vek Glimr Operators", "vzt.vek",
     "vekop_vzt can't get operator dictionary"},
};

// Counts the "All" tab too, which leaves room for 99 categories.
const size_t k_maxtabs = 100;

// State of one owner. The names in sorted come from owner_finalize; text and category are left by
// owner_query for owner_results, which fills rows for owner_nthresult.
struct t_operatorowner {
    t_ownerhead head;
    const t_operators *what;
    std::vector<t_symbol *> *categories; // the tabs after "All", shared by the class
    char finalized;
    std::vector<t_symbol *> *sorted;
    // Kept non-null, with the empty symbol for no restriction, because owner_results reads their
    // names without a test.
    t_symbol *text, *category;
    std::vector<t_symbol *> *rows;
};

t_kivclass *s_classes[std::size(k_operators)] = {};
std::vector<t_symbol *> s_categories[std::size(k_operators)];
std::string s_text;

// The operator dictionary, when the component has published one.
t_dictionary *operator_dictionary(const t_operators &o)
{
    // A symbol's object can be of another class, so the class name is checked before the cast.
    t_object *thing = sym(o.ns)->thing;
    return thing && object_classname(thing) == sym("dictionary") ? reinterpret_cast<t_dictionary *>(thing)
                                                                 : nullptr;
}

// Copies the key pointers and then releases the array that the dictionary allocated. A failed call
// gives an empty list, so callers need no error path.
std::vector<t_symbol *> ordered_keys(t_dictionary *d)
{
    long n = 0;
    t_symbol **keys = nullptr;
    std::vector<t_symbol *> out;
    if (dictionary_getkeys_ordered(d, &n, &keys) == 0 && keys) {
        out.assign(keys, keys + n);
        dictionary_freekeys(d, n, keys);
    }
    return out;
}

t_object *make(size_t i)
{
    auto *x = static_cast<t_operatorowner *>(object_alloc(s_classes[i]));
    if (!x)
        return nullptr;
    categoryowner_head_init(&x->head, "Operators", k_operators[i].description, "", "", 20, 40, 0);
    x->what = &k_operators[i];
    // Points at the static list for this family, so it is shared between owners and owner_free
    // leaves it alone.
    x->categories = &s_categories[i];
    x->finalized = 0;
    x->sorted = new std::vector<t_symbol *>;
    x->text = x->category = sym("");
    x->rows = new std::vector<t_symbol *>;
    return &x->head.ob;
}

void owner_free(t_operatorowner *x)
{
    delete x->sorted;
    delete x->rows;
}

// There is no database scan here: the names are read from the class table in owner_finalize.
void owner_basequery(t_operatorowner *, long, char **sql)
{
    *sql = nullptr;
}

void owner_baseresult(t_operatorowner *, long, long, long, char **) {}

// Rebuilds the full name list from the namespace's class table, leaving out "newobj". A namespace
// that can't be found gives an empty list.
void owner_finalize(t_operatorowner *x)
{
    x->sorted->clear();
    if (t_hashtab *classes = class_namespace_fromsym(sym(x->what->ns))) {
        t_atom_long n = 0;
        t_symbol **keys = nullptr;
        if (hashtab_getkeys(classes, &n, &keys) == 0 && keys) {
            for (t_atom_long k = 0; k < n; k++)
                if (keys[k] != sym("newobj"))
                    x->sorted->push_back(keys[k]);
            sysmem_freeptr(keys);
        }
    }
    // Hash table keys come in no useful order. The comparison is by byte value, so capitals come
    // before small letters.
    std::sort(x->sorted->begin(), x->sorted->end(),
              [](t_symbol *a, t_symbol *b) { return std::strcmp(a->name, b->name) < 0; });
    x->finalized = 1;
}

// Builds a new tab dictionary on each call and refills the shared categories in step with it, so
// tab n stands for categories[n - 1]. Without an operator dictionary it posts the error and offers
// "All" alone.
void owner_filtertab(t_operatorowner *x, t_dictionary **tabs)
{
    std::vector<t_atom> atoms(1);
    atom_setobj(&atoms[0], categoryowner_entry("label", "All"));
    x->categories->clear();
    if (t_dictionary *ops = operator_dictionary(*x->what)) {
        for (t_symbol *key : ordered_keys(ops)) {
            if (atoms.size() >= k_maxtabs)
                break;
            x->categories->push_back(key);
            t_atom a;
            atom_setobj(&a, categoryowner_entry("label", key->name));
            atoms.push_back(a);
        }
    } else {
        error("%s", x->what->error);
    }
    t_dictionary *d = dictionary_new();
    dictionary_appendatoms(d, sym("tabs"), long(atoms.size()), atoms.data());
    dictionary_appendlong(d, sym("defaultvalue"), 0);
    *tabs = d;
}

// Tab 0 and tabs out of range give an empty dictionary, which owner_query then reads as no
// category.
void owner_ouc_dictionary(t_operatorowner *x, long tab, long, t_dictionary **extra)
{
    *extra = tab >= 1 && size_t(tab) <= x->categories->size()
                 ? categoryowner_entry("category", (*x->categories)[size_t(tab - 1)]->name)
                 : dictionary_new();
}

// Gives no SQL and just stores the search, which owner_results carries out in memory.
void owner_query(t_operatorowner *x, t_symbol *text, t_dictionary *extra, char **sql)
{
    *sql = nullptr;
    x->text = text ? text : sym("");
    // The lookup writes straight into the field, so a failure or a null result is replaced by the
    // empty symbol; otherwise the category of an earlier search would linger.
    if (!extra || dictionary_getsym(extra, sym("category"), &x->category) != 0 || !x->category)
        x->category = sym("");
}

// Runs the stored search and keeps the matches in rows. The count is zeroed first, so the early
// returns report no results.
void owner_results(t_operatorowner *x, long *count, long *fields)
{
    *count = 0;
    *fields = 1;
    t_dictionary *ops = operator_dictionary(*x->what);
    if (!ops) {
        error("%s", x->what->error);
        return;
    }
    x->rows->clear();
    // Starts from all the names; a category found in the dictionary replaces them with its own
    // keys, in dictionary order. An unknown category keeps the full list, while an entry that is
    // not a dictionary ends with no results.
    std::vector<t_symbol *> candidates = *x->sorted;
    if (x->category->name[0] && dictionary_hasentry(ops, x->category)) {
        t_object *inner = nullptr;
        if (dictionary_getdictionary(ops, x->category, &inner) != 0 || !inner)
            return;
        candidates = ordered_keys(reinterpret_cast<t_dictionary *>(inner));
    }
    const std::string t = x->text->name;
    for (t_symbol *name : candidates) {
        const std::string n = name->name;
        // Short text matches at the start of a name only; from three characters on it matches
        // anywhere. So "mi" finds "minmax" but not "premix", while "mix" finds "premix". Case
        // matters, and empty text matches every candidate.
        if (t.empty() || n.rfind(t, 0) == 0 || (t.size() >= 3 && n.find(t) != std::string::npos))
            x->rows->push_back(name);
    }
    *count = long(x->rows->size());
}

// Hands out the symbol's own name without a copy, so it must not be changed or freed. A row out of
// range leaves the record as it was.
void owner_nthresult(t_operatorowner *x, long row, char **record)
{
    if (row >= 0 && size_t(row) < x->rows->size())
        record[0] = const_cast<char *>((*x->rows)[size_t(row)]->name);
}

void owner_filter(t_operatorowner *, long, long fields, char **record, t_dictionary *, char **displayname,
                  char *skip, t_dictionary **metadata, t_symbol **kind)
{
    *skip = 0;
    // The buffer is shared with owner_makedetails and by both families, so the display name must
    // be used before the next call to either.
    s_text = categoryowner_displayname(fields > 0 && record ? record[0] : "");
    *displayname = const_cast<char *>(s_text.c_str());
    *kind = sym("object");
    *metadata = dictionary_new();
}

// A missing file name becomes the empty symbol, so there is always text to return. It stays in the
// shared buffer, hence mustfree 0.
void owner_makedetails(t_operatorowner *, t_dictionary *result, char **text, char *mustfree)
{
    *mustfree = 0;
    t_symbol *file = nullptr;
    if (!result || dictionary_getsym(result, sym("filename"), &file) != 0 || !file)
        file = sym("");
    s_text = "<b>" + std::string(file->name) + "</b><br />";
    *text = const_cast<char *>(s_text.c_str());
}

void owner_createpreviewcomponent(t_operatorowner *, t_object *, void **component)
{
    *component = nullptr;
}

template <class F> method M(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

} // namespace

void operator_categoryowners_initclass(void)
{
    for (size_t i = 0; i < std::size(k_operators); i++) {
        // A repeated call keeps the existing class, so owners made from it stay valid.
        if (!s_classes[i]) {
            sym(k_operators[i].ns);
            s_classes[i] =
                categoryowner_class_new(k_operators[i].classname, sizeof(t_operatorowner), M(owner_free),
                                        {{M(owner_basequery), "basequery"},
                                         {M(owner_baseresult), "baseresult"},
                                         {M(owner_finalize), "finalize"},
                                         {M(owner_filtertab), "filtertab"},
                                         {M(owner_ouc_dictionary), "ouc_dictionary"},
                                         {M(owner_query), "query"},
                                         {M(owner_results), "results"},
                                         {M(owner_nthresult), "nthresult"},
                                         {M(owner_filter), "filter"},
                                         {M(owner_makedetails), "makedetails"},
                                         {M(owner_createpreviewcomponent), "createpreviewcomponent"}});
        }
    }
    // The creator gets no table index, so each lambda fixes its own; 0 and 1 must match the rows
    // of k_operators.
    categoryowner_register(sym(k_operators[0].category), [](t_symbol *, t_symbol *) { return make(0); });
    categoryowner_register(sym(k_operators[1].category), [](t_symbol *, t_symbol *) { return make(1); });
}

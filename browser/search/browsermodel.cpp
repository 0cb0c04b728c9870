// The browser query model between a browser window and a category owner:
// quick successive queries collapse into one (a 10 ms clock), the owner
// gives SQL or rows and filters every row, and the model's clients hear the
// new results. Also the owner's base scan, and the kind query that pairs a
// label with a query function.

#include "kiv.h"
#include "kiv_browsersearch.h"

#include "kernel/object/attributes_internal.h"

#include <cstdint>
#include <cstring>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

struct t_browsermodel {
    t_object ob;
    t_dictionary *query;   // retained copy of the last query, or null
    t_dictionary *results; // retained, or null
    t_clock *clock;
};

// Owns nothing: the class has no free method, so data stays in the care of whoever passed it to
// kind_new.
struct t_querykind {
    t_object ob;
    t_symbol *name;
    t_symbol *label;
    void *data;
    t_querykind_fn fn;
};

t_kivclass *s_model = nullptr, *s_kind = nullptr;

using t_nthresult = void (*)(t_object *, long, char **);
using t_filter = void (*)(t_object *, long, long, char **, t_dictionary *, char **, char *, t_dictionary **,
                          t_symbol **);

void *arg_long(long v)
{
    return reinterpret_cast<void *>(intptr_t(v));
}

t_symbol *dict_sym(t_dictionary *d, const char *key)
{
    t_symbol *s = nullptr;
    // Whatever a failed lookup leaves in s is dropped, so callers see null for a missing
    // dictionary and a missing key alike.
    if (d && dictionary_getsym(d, sym(key), &s) != 0)
        s = nullptr;
    return s;
}

// Copies at most the record's capacity of field pointers.
long copy_record(char **from, long fields, char **to)
{
    if (fields > BROWSERMODEL_MAXFIELDS)
        fields = BROWSERMODEL_MAXFIELDS;
    for (long f = 0; f < fields; f++)
        to[f] = from ? from[f] : nullptr;
    return fields;
}

// Runs one search against the owner and puts the outcome in x->results. An owner that sets sql has
// its rows read from the database; one that leaves it null is asked for a row count and then for
// each row through nthresult. Both ways fill the same record array, so the filter and the row
// building below serve both.
void createresults(t_browsermodel *x, t_object *owner, t_symbol *text, t_dictionary *extra)
{
    char *sql = nullptr;
    object_method(owner, sym("query"), text, extra, &sql);
    t_db_result *result = nullptr;
    long rows = 0, fields = 0;
    t_nthresult nth = nullptr;
    if (sql) {
        if (kivdb_query_direct(&result, sql) == 0 && result) {
            rows = db_result_numrecords(result);
            fields = db_result_numfields(result);
        }
    } else {
        object_method(owner, sym("results"), &rows, &fields);
        nth = reinterpret_cast<t_nthresult>(
            reinterpret_cast<void (*)()>(object_getmethod(owner, sym("nthresult"))));
        if (!nth)
            rows = 0;
    }
    auto filter =
        reinterpret_cast<t_filter>(reinterpret_cast<void (*)()>(object_getmethod(owner, sym("filter"))));
    if (fields > BROWSERMODEL_MAXFIELDS)
        fields = BROWSERMODEL_MAXFIELDS;
    t_atomarray *list = atomarray_new(0, nullptr);
    atomarray_flags(list, ATOMARRAY_FLAG_FREECHILDREN);
    char *record[BROWSERMODEL_MAXFIELDS + 1] = {};
    // i numbers the owner's rows, not the entries of the list: when row 1 of 3 is skipped, rows 0
    // and 2 become entries 0 and 1.
    for (long i = 0; i < rows; i++) {
        // nthresult may fill fewer fields than the row before had; clearing first keeps the older
        // pointers from showing through.
        std::memset(record, 0, sizeof record);
        if (result)
            copy_record(db_result_nextrecord(result), fields, record);
        else
            nth(owner, i, record);
        char *displayname = nullptr;
        char skip = 0;
        t_dictionary *metadata = nullptr;
        t_symbol *kind = nullptr;
        if (filter)
            filter(owner, i, fields, record, extra, &displayname, &skip, &metadata, &kind);
        // Metadata made by the filter belongs to this function: a skipped row frees it, a kept row
        // passes it on to the row dictionary.
        if (skip) {
            if (metadata)
                object_free(metadata);
            continue;
        }
        // The row's fields become entries directly, never text to parse, so
        // that a file name cannot add keys of its own.
        t_dictionary *row = dictionary_new();
        dictionary_appendsym(row, sym("filename"), sym(record[0] ? record[0] : ""));
        dictionary_appendsym(row, sym("kind"), kind ? kind : sym(""));
        dictionary_appendsym(row, sym("displayname"), sym(displayname ? displayname : ""));
        if (metadata)
            dictionary_appenddictionary(row, sym("metadata"), reinterpret_cast<t_object *>(metadata));
        t_atom a;
        atom_setobj(&a, row);
        atomarray_appendatom(list, &a);
    }
    if (result)
        object_free(result);
    t_dictionary *d = dictionary_new();
    dictionary_appendatomarray(d, sym("results"), reinterpret_cast<t_object *>(list));
    // Replaced, never edited: a client keeps what it was told until the
    // next notification.
    if (x->results)
        object_free(x->results);
    x->results = d;
}

// Runs from the deferred call and uses the query stored at that moment. Clients are notified in
// every case: without a query or an owner they get the results of the last search again, or null
// if there was none.
void model_results(t_browsermodel *x, t_symbol *, short, t_atom *)
{
    t_dictionary *q = x->query;
    if (q) {
        t_object *owner = categoryowner_lookup(dict_sym(q, "category"), dict_sym(q, "classnamespace"));
        if (owner) {
            t_object *extra = nullptr;
            if (dictionary_getdictionary(q, sym("extra"), &extra) != 0)
                extra = nullptr;
            t_symbol *text = dict_sym(q, "text");
            createresults(x, owner, text ? text : sym(""), reinterpret_cast<t_dictionary *>(extra));
        }
    }
    object_notify(&x->ob, sym("results"), x->results);
}

// Passes no query along: model_results reads x->query when it runs, so a query that arrives in
// between is the one searched.
void model_tick(t_browsermodel *x)
{
    defer_low(x, as_method(model_results), nullptr, 0, nullptr);
}

// Stores a copy, so the caller keeps its own dictionary, and sets the clock again. Queries at 0, 4
// and 8 ms lead to one search, for the third, at about 18 ms. A null query clears the stored one
// but still ends in a notification.
void model_query(t_browsermodel *x, t_dictionary *query)
{
    if (x->query)
        object_free(x->query);
    x->query = query ? dictionary_clone(query) : nullptr;
    clock_fdelay(x->clock, 10.);
}

void model_basequery(t_browsermodel *, t_symbol *category, t_symbol *classnamespace)
{
    t_object *owner = categoryowner_lookup(category, classnamespace);
    if (!owner)
        return;
    // The owner ends the loop by leaving sql null for some pass. A query that fails does not end
    // it: that pass yields no baseresult calls and the next one is asked for.
    for (long pass = 0;; pass++) {
        char *sql = nullptr;
        object_method(owner, sym("basequery"), arg_long(pass), &sql);
        if (!sql)
            break;
        t_db_result *result = nullptr;
        if (kivdb_query_direct(&result, sql) == 0 && result) {
            db_result_reset(result);
            const long fields = db_result_numfields(result), rows = db_result_numrecords(result);
            char *record[BROWSERMODEL_MAXFIELDS + 1] = {};
            for (long r = 0; r < rows; r++) {
                const long n = copy_record(db_result_nextrecord(result), fields, record);
                // The record array is reused for the next row and its strings belong to the
                // result, so the owner must copy what it wants to keep.
                object_method(owner, sym("baseresult"), arg_long(pass), arg_long(r), arg_long(n), record);
            }
        }
        if (result)
            object_free(result);
    }
    // Sent once after the last pass, also when there was no SQL at all, but not when no owner was
    // found.
    object_method(owner, sym("finalize"));
}

void *model_new()
{
    auto *x = static_cast<t_browsermodel *>(object_alloc(s_model));
    if (!x)
        return nullptr;
    x->query = nullptr;
    x->results = nullptr;
    x->clock = clock_new(x, as_method(model_tick));
    object_register(sym("nobox"), symbol_unique(), &x->ob);
    return x;
}

void model_free(t_browsermodel *x)
{
    if (x->clock)
        object_free(x->clock);
    if (x->query)
        object_free(x->query);
    if (x->results)
        object_free(x->results);
}

// ---------------------------------------------------------------- kind queries

void *kind_new(t_symbol *name, t_symbol *label, t_querykind_fn fn, void *data)
{
    auto *x = static_cast<t_querykind *>(object_alloc(s_kind));
    if (!x)
        return nullptr;
    x->name = name;
    x->label = label;
    x->fn = fn;
    x->data = data;
    return x;
}

// Fills two parallel arrays, column 0 in names and column 1 in values, which the caller then owns.
// Each of the three outputs may be null when not wanted. On failure count becomes 0 but names and
// values are left as they were, so the caller should set them beforehand.
void kind_execute(t_querykind *x, long *count, t_symbol ***names, t_symbol ***values)
{
    t_db_result *result = nullptr;
    if (!x->fn || x->fn(&x->ob, &result) != 0 || !result) {
        if (count)
            *count = 0;
        if (result)
            object_free(result);
        return;
    }
    const long n = db_result_numrecords(result);
    auto array = [n]() {
        // An empty result still gives an array of one null entry, so go by count and not by the
        // pointer to tell whether there are rows.
        return static_cast<t_symbol **>(sysmem_newptrclear(long(n ? n : 1) * long(sizeof(t_symbol *))));
    };
    t_symbol **nm = names ? array() : nullptr;
    t_symbol **vl = values ? array() : nullptr;
    for (long i = 0; i < n; i++) {
        const char *a = db_result_string(result, i, 0);
        if (nm)
            nm[i] = sym(a ? a : "");
        if (vl) {
            const char *b = db_result_string(result, i, 1);
            vl[i] = sym(b ? b : "");
        }
    }
    if (count)
        *count = n;
    if (names)
        *names = nm;
    if (values)
        *values = vl;
    object_free(result);
}

void kind_getlabel(t_querykind *x, t_symbol **label)
{
    if (label)
        *label = x->label;
}

} // namespace

extern "C" void browsermodel_initclass(void)
{
    if (s_model)
        return;
    t_kivclass *c = class_new("browsermodel", as_method(model_new), as_method(model_free),
                              sizeof(t_browsermodel), nullptr, 0);
    class_addmethod(c, as_method(model_query), "query", A_CANT, 0);
    class_addmethod(c, as_method(model_basequery), "basequery", A_CANT, 0);
    class_register(sym("nobox"), c);
    s_model = c;
}

extern "C" void querykind_initclass(void)
{
    if (s_kind)
        return;
    t_kivclass *c =
        class_new("querykind", as_method(kind_new), nullptr, sizeof(t_querykind), nullptr, A_CANT, 0);
    class_addmethod(c, as_method(kind_execute), "execute", A_CANT, 0);
    class_addmethod(c, as_method(kind_getlabel), "getlabel", A_CANT, 0);
    class_register(sym("nobox"), c);
    s_kind = c;
}

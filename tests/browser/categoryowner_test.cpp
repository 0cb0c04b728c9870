// The category owners' registry and shared helpers (conditions, the
// description extractor, collection membership), the browser model driving
// an owner (delayed queries, rows from SQL or from the owner, skipped rows,
// the base scan) and kind queries.
#include "kernel/files/files_test_support.h"
#include "kiv.h"
#include "kiv_browsersearch.h"
#include "kiv_db.h"
#include "kiv_folder.h"
#include "kiv_linklist.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// ---------------------------------------------------------------- a test owner

struct t_testowner {
    // Stays the first member: make_owner hands out the address of ob, and the methods take that
    // same address as a t_testowner.
    t_object ob;
    t_symbol *ns;
};

// Steers the test owner and records what it is asked. It is global because lookups return the same
// owner again, so an owner outlives a single test; SetUp resets this record instead of the owner.
struct OwnerLog {
    std::vector<std::string> calls;
    bool sql = false;              // answer query with SQL
    long basepasses = 0;           // passes that give SQL
    std::vector<std::string> rows; // rows the owner makes itself
} g_log;

// Logs the text and either hands out SQL or sets it to null, in which case the rows come from
// owner_results and owner_nthresult. The static buffer keeps the pointer valid after the return.
void owner_query(t_testowner *, t_symbol *text, t_dictionary *, char **sql)
{
    g_log.calls.push_back(std::string("query ") + (text ? text->name : ""));
    static char s_sql[] = "SELECT _filename FROM _things";
    *sql = g_log.sql ? s_sql : nullptr;
}
void owner_results(t_testowner *, long *rows, long *fields)
{
    *rows = long(g_log.rows.size());
    *fields = 1;
}
// row must be below the count given by owner_results. The record points into g_log.rows, so it
// holds only as long as those strings are left alone.
void owner_nthresult(t_testowner *, long row, char **record)
{
    record[0] = const_cast<char *>(g_log.rows[size_t(row)].c_str());
}
// Decides for each row whether it is shown. A name that starts with "skip" sets the flag and
// leaves the other outputs untouched; otherwise the display name runs up to the first dot, so
// "it's.kivpat" gives "it's", and a name without a dot is kept whole.
void owner_filter(t_testowner *, long, long, char **record, t_dictionary *, char **displayname, char *skip,
                  t_dictionary **, t_symbol **kind)
{
    std::string name = record[0];
    if (name.rfind("skip", 0) == 0) {
        *skip = 1;
        return;
    }
    // Static so that the pointer outlives the call. The next shown row overwrites it, so the
    // caller has to take the name before asking again.
    static std::string s_display;
    s_display = name.substr(0, name.find('.'));
    *displayname = const_cast<char *>(s_display.c_str());
    *kind = gensym("patcher");
}
// Passes count from 0: with basepasses at 2, passes 0 and 1 get SQL and pass 2 gets null, which
// ends the scan.
void owner_basequery(t_testowner *, long pass, char **sql)
{
    g_log.calls.push_back("basequery " + std::to_string(pass));
    static char s_sql[] = "SELECT 1";
    *sql = pass < g_log.basepasses ? s_sql : nullptr;
}
void owner_finalize(t_testowner *)
{
    g_log.calls.push_back("finalize");
}

t_object *make_owner(t_symbol *, t_symbol *ns)
{
    // The class is built and registered on the first call only; later owners are allocated from
    // the same class.
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("test_categoryowner", nullptr, nullptr, sizeof(t_testowner), nullptr, 0);
        class_addmethod(k, as_method(owner_query), "query", A_CANT, 0);
        class_addmethod(k, as_method(owner_results), "results", A_CANT, 0);
        class_addmethod(k, as_method(owner_nthresult), "nthresult", A_CANT, 0);
        class_addmethod(k, as_method(owner_filter), "filter", A_CANT, 0);
        class_addmethod(k, as_method(owner_basequery), "basequery", A_CANT, 0);
        class_addmethod(k, as_method(owner_finalize), "finalize", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *x = static_cast<t_testowner *>(object_alloc(c));
    x->ns = ns;
    return &x->ob;
}

// Hears the model's notifications.
struct t_client {
    t_object ob;
};
// Keeps the pointers as they arrive, without copying the dictionaries, so the tests read them
// while the model is still alive.
std::vector<t_dictionary *> g_notified;
void client_notify(t_client *, t_symbol *, t_symbol *msg, void *, void *data)
{
    if (msg == gensym("results"))
        g_notified.push_back(static_cast<t_dictionary *>(data));
}
// One shared object, made on first use. It listens to the model, and in the collection test it
// serves as a sender that is not the collection manager.
t_object *client()
{
    static t_object *s_x = [] {
        t_kivclass *c = class_new("testbrowserclient", nullptr, nullptr, sizeof(t_client), nullptr, 0);
        class_addmethod(c, as_method(client_notify), "notify", A_CANT, 0);
        class_register(gensym("nobox"), c);
        return static_cast<t_object *>(object_alloc(c));
    }();
    return s_x;
}

class Owners : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        kivtest::scratch();
        collection_initclass();
        unibrowser_search_initclass();
        browsercategories_initclass();
        browsermodel_initclass();
        querykind_initclass();
        // Ties the category name to its maker; categoryowner_lookup finds nothing for a category
        // that was not registered.
        categoryowner_register(gensym("browser_test"), make_owner);
    }
    void SetUp() override { g_log = {}; }
};

TEST_F(Owners, OnePerCategoryAndNamespace)
{
    // The owner depends on both category and namespace: two namespaces give two objects, and
    // asking again for "box" returns the first one.
    t_object *a = categoryowner_lookup(gensym("browser_test"), gensym("box"));
    t_object *b = categoryowner_lookup(gensym("browser_test"), gensym("dsp.vek"));
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_NE(a, b);
    EXPECT_EQ(categoryowner_lookup(gensym("browser_test"), gensym("box")), a);
    EXPECT_EQ(categoryowner_lookup(gensym("browser_shader"), gensym("box")), nullptr);
}

TEST_F(Owners, SearchTextConditions)
{
    // A single letter matches only at the start of the name. Longer text also matches inside it,
    // and with flag 1 only after a dot, so "dr" gives '%.dr%' where "dru" without the flag gives
    // '%dru%'.
    const struct {
        const char *text;
        long flags;
        const char *want;
    } k_cases[] = {
        {"", 0, ""},
        {"d", 0, "AND _name LIKE 'd%'"},
        {"dr", 1, "AND ( _name LIKE 'dr%' OR _name LIKE '%.dr%' )"},
        {"dru", 0, "AND ( _name LIKE 'dru%' OR _name LIKE '%dru%' )"},
        {"a_b", 0, "AND ( _name LIKE 'a[_]b%' OR _name LIKE '%a[_]b%' )"},
        {"5%", 0, "AND ( _name LIKE '5[%]%' OR _name LIKE '%5[%]%' )"},
        // A quote stays inside its literal.
        {"it's", 0, "AND ( _name LIKE 'it''s%' OR _name LIKE '%it''s%' )"},
        {"'); DROP TABLE _things; --", 0,
         "AND ( _name LIKE '''); DROP TABLE [_]things; --%' OR _name LIKE '%''); DROP TABLE [_]things; --%' "
         ")"},
    };
    // The calls pass no length, so the buffer has to have the full size that the constant gives.
    char buf[CATEGORYOWNER_CONDITION_BUFFER];
    for (const auto &c : k_cases) {
        categoryowner_setfiltercondition(buf, "_name", gensym(c.text), c.flags);
        EXPECT_STREQ(buf, c.want) << c.text;
    }
    const std::string huge(5000, 'x');
    categoryowner_setfiltercondition(buf, "_name", gensym(huge.c_str()), 0);
    EXPECT_STREQ(buf, ""); // refused, not cut inside the literal

    // With 1 factory content is let in and no condition is needed; with 0 its paths are shut out.
    // In LIKE two percent signs match the same as one.
    categoryowner_setfactorycontentcondition(buf, 1);
    EXPECT_STREQ(buf, "");
    categoryowner_setfactorycontentcondition(buf, 0);
    EXPECT_STREQ(
        buf, "AND (_path NOT LIKE 'VLU:/%%' AND _path NOT LIKE './%%' AND _path NOT LIKE '%%examples%%')");
}

TEST_F(Owners, DescriptionsBetweenMarkers)
{
    // One space next to each marker is dropped and no more, so "##  two spaces##" keeps its second
    // leading space. Without a closing marker no description is added.
    const struct {
        const char *text;
        const char *want; // null: none
    } k_cases[] = {
        {"head ## a loop ## tail", "a loop"},
        {"##  two spaces##", " two spaces"},
        {"## no end", nullptr},
        {"no markers", nullptr},
    };
    for (const auto &c : k_cases) {
        t_dictionary *d = dictionary_new();
        categoryowner_append_description(c.text, d);
        const char *got = nullptr;
        // Sets got to null when the entry is absent, so the check below does not depend on what a
        // failed lookup leaves in it.
        if (dictionary_getstring(d, gensym("description"), &got) != 0)
            got = nullptr;
        if (c.want)
            EXPECT_STREQ(got, c.want) << c.text;
        else
            EXPECT_EQ(got, nullptr) << c.text;
        object_free(d);
    }
}

TEST_F(Owners, CollectionMembership)
{
    // No collection: no file is in any.
    categoryowner_reinitializecollections();
    EXPECT_EQ(categoryowner_isfileincollection(gensym("x.wav"), gensym("Mine")), 0);

    const std::string user =
        kivtest::scratch().root() + "/Documents/" + path_userkivfoldername() + "/collections";
    std::filesystem::create_directories(user);
    const int16_t folder = collection_userfolder(0);
    ASSERT_NE(folder, 0);
    t_atom av[2];
    atom_setsym(av, gensym("x.wav"));
    atom_setsym(av + 1, gensym("y.wav"));
    // Written in the order Zed, Mine, so that the sorted list checked below differs from the order
    // of writing.
    for (const char *name : {"Zed", "Mine"}) {
        t_object *c = collection_new(gensym(name), COLLECTION_FILELIST, 2, av);
        collection_write(c, folder);
        object_free(c);
    }
    // The manager's notice rebuilds the table.
    t_object *manager = gensym("##collectionmanager##")->thing;
    console_rows();
    // The sender decides: the same message is handled when it comes from the manager and ignored,
    // with 0, when it comes from another object.
    EXPECT_EQ(categoryowner_handlecollectionnotify(nullptr, manager, gensym("modified"), gensym("Mine")), 1);
    EXPECT_EQ(categoryowner_handlecollectionnotify(nullptr, client(), gensym("modified"), gensym("Mine")), 0);

    t_linklist *names = linklist_new();
    // The entries are symbols and not objects, so the list is told this before the first one is
    // added.
    linklist_flags(names, CONTAINER_FLAG_DATA);
    // Both files are in both collections, which makes four memberships, yet the list ends with two
    // names: a name already in it is not added again.
    categoryowner_testcollectionmembership(nullptr, "y.wav", names);
    categoryowner_testcollectionmembership(nullptr, "x.wav", names);
    categoryowner_sortcollectionlist(names);
    ASSERT_EQ(linklist_getsize(names), 2);
    EXPECT_EQ(linklist_getindex(names, 0), gensym("Mine"));
    EXPECT_EQ(linklist_getindex(names, 1), gensym("Zed"));
    object_free(names);
    EXPECT_EQ(categoryowner_isfileincollection(gensym("x.wav"), gensym("Mine")), 1);
    EXPECT_EQ(categoryowner_isfileincollection(gensym("z.wav"), gensym("Mine")), 0);
    // The folder goes first and the table is rebuilt after it, or Mine and Zed would still be
    // found by later tests.
    std::filesystem::remove_all(user);
    categoryowner_reinitializecollections();
}

// ---------------------------------------------------------------- the browser model

t_dictionary *query_for(const char *text)
{
    // The caller owns the dictionary and may free it as soon as the model has been given the
    // query.
    t_dictionary *q = dictionary_new();
    dictionary_appendsym(q, gensym("category"), gensym("browser_test"));
    dictionary_appendsym(q, gensym("text"), gensym(text));
    dictionary_appendsym(q, gensym("classnamespace"), gensym("box"));
    return q;
}

// Writes each row as "filename|displayname|kind", in the order of the model. A missing list gives
// an empty vector, just like a list without rows, so the tests check separately that a
// notification came. Each row must have all three entries, as their names are read without a
// check.
std::vector<std::string> result_names(t_dictionary *d)
{
    std::vector<std::string> out;
    long n = 0;
    t_atom *av = nullptr;
    if (!d || dictionary_getatoms(d, gensym("results"), &n, &av) != 0)
        return out;
    for (long i = 0; i < n; i++) {
        auto *row = reinterpret_cast<t_dictionary *>(atom_getobj(av + i));
        t_symbol *file = nullptr, *display = nullptr, *kind = nullptr;
        dictionary_getsym(row, gensym("filename"), &file);
        dictionary_getsym(row, gensym("displayname"), &display);
        dictionary_getsym(row, gensym("kind"), &kind);
        out.push_back(std::string(file->name) + "|" + display->name + "|" + kind->name);
    }
    return out;
}

TEST_F(Owners, ModelAnswersTheLastOfQuickQueriesOnce)
{
    t_object *model = static_cast<t_object *>(object_new(gensym("nobox"), gensym("browsermodel")));
    ASSERT_TRUE(model);
    // Without this the model's "results" message would not reach client_notify and g_notified
    // would stay empty.
    object_attach_byptr(client(), model);
    g_notified.clear();
    g_log.rows = {"a.kivpat", "skip.kivpat", "it's.kivpat"};
    double t = 0;
    clock_getftime(&t);
    // The queries come 3 ms apart, at 0, 3 and 6 ms from the start, and t is left at 9.
    for (const char *text : {"a", "ab", "abc"}) {
        scheduler_settime(nullptr, t);
        t_dictionary *q = query_for(text);
        object_method(model, gensym("query"), q);
        object_free(q); // the model keeps its own copy
        t += 3;
    }
    // This is 10 ms after the first query but only 4 ms after the last, so a delay that was not
    // started anew by each query would show up here.
    scheduler_run(scheduler_getglobal(), t + 1); // 10 ms after the last query has not come yet
    // Work that the scheduler put on the queue runs only when the queue is emptied, so this
    // follows each scheduler run before the results are looked at.
    sched_dequeue();
    EXPECT_TRUE(g_notified.empty());
    scheduler_run(scheduler_getglobal(), t + 20);
    sched_dequeue();
    ASSERT_EQ(g_notified.size(), 1u);
    // The owner was asked once, with the last text; "a" and "ab" never reached it.
    EXPECT_EQ(g_log.calls, std::vector<std::string>{"query abc"});
    // The owner's own rows, without the skipped one.
    EXPECT_EQ(result_names(g_notified[0]),
              (std::vector<std::string>{"a.kivpat|a|patcher", "it's.kivpat|it's|patcher"}));

    // With SQL the facade answers nothing: an empty list.
    g_log = {};
    // The reset above also emptied the owner's rows, so the answer now depends on the SQL alone.
    g_log.sql = true;
    g_notified.clear();
    scheduler_settime(nullptr, t + 100);
    t_dictionary *q = query_for("x");
    object_method(model, gensym("query"), q);
    object_free(q);
    scheduler_run(scheduler_getglobal(), t + 200);
    sched_dequeue();
    ASSERT_EQ(g_notified.size(), 1u);
    EXPECT_TRUE(result_names(g_notified[0]).empty());
    object_detach_byptr(client(), model);
    object_free(model);
}

TEST_F(Owners, BaseScanEndsAtTheFirstPassWithoutSql)
{
    // No client is attached and the scheduler is not run: the whole scan is done by the time the
    // method returns. With no SQL at pass 0, finalize still follows.
    t_object *model = static_cast<t_object *>(object_new(gensym("nobox"), gensym("browsermodel")));
    object_method(model, gensym("basequery"), gensym("browser_test"), gensym("box"));
    EXPECT_EQ(g_log.calls, (std::vector<std::string>{"basequery 0", "finalize"}));
    g_log = {};
    // Passes 0 and 1 have SQL and pass 2 has none, so three passes are asked for and finalize
    // comes once, at the end.
    g_log.basepasses = 2; // their SQL gives no rows here
    object_method(model, gensym("basequery"), gensym("browser_test"), gensym("box"));
    EXPECT_EQ(g_log.calls,
              (std::vector<std::string>{"basequery 0", "basequery 1", "basequery 2", "finalize"}));
    object_free(model);
}

// ---------------------------------------------------------------- kind queries

t_database *g_db = nullptr;

// The first column becomes the names and the second the values: row 0 gives metro and timing, row
// 1 line and ramps.
t_kiv_err kinds_ok(t_object *, t_db_result **result)
{
    return db_query(g_db, result, "SELECT 'metro', 'timing' UNION ALL SELECT 'line', 'ramps'");
}
t_kiv_err kinds_fail(t_object *, t_db_result **result)
{
    *result = nullptr;
    return -1;
}

TEST_F(Owners, KindQueries)
{
    db_init();
    ASSERT_EQ(db_open(gensym("kinds"), nullptr, &g_db), 0);
    t_object *ok = static_cast<t_object *>(object_new(gensym("nobox"), gensym("querykind"), gensym("objects"),
                                                      gensym("Objects"), kinds_ok, nullptr));
    ASSERT_TRUE(ok);
    // Starts at -1, which no query gives, so the number seen afterwards must have been written by
    // the call.
    long count = -1;
    t_symbol **names = nullptr, **values = nullptr;
    object_method(ok, gensym("execute"), &count, &names, &values);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(names[1], gensym("line"));
    EXPECT_EQ(values[0], gensym("timing"));
    // The two arrays belong to the caller and are freed here. The symbols in them are not freed.
    sysmem_freeptr(names);
    sysmem_freeptr(values);
    t_symbol *label = nullptr;
    object_method(ok, gensym("getlabel"), &label);
    EXPECT_EQ(label, gensym("Objects"));
    object_free(ok);

    t_object *bad = static_cast<t_object *>(object_new(gensym("nobox"), gensym("querykind"), gensym("none"),
                                                       gensym("None"), kinds_fail, nullptr));
    count = -1;
    // A made-up address that is compared but never followed. It shows that a failed query sets the
    // count to 0 and leaves names as it was, so a caller has to look at the count before reading
    // or freeing the array.
    t_symbol **untouched = reinterpret_cast<t_symbol **>(uintptr_t(1));
    names = untouched;
    // The values argument may be null here, where the query fails and there is nothing to hand
    // back.
    object_method(bad, gensym("execute"), &count, &names, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(names, untouched);
    object_free(bad);
    // kinds_ok reads through g_db, so the database is closed only after the last execute.
    db_close(&g_db);
}

} // namespace

// The snapshot list of a patcher: taking a snapshot of the parameter values
// and restoring it, replacing, deleting, moving and renaming, the list saved
// into the patcher's dictionary and made again from it, and export and
// import of ".kivsnap" files.

#include "kernel/files/files_test_support.h"
#include "params_test_support.h"

#include "params/snapshot.h"
#include "params/snapshotlist.h"
#include "kiv_undo.h"
#include "model/document/jpatcher_write.h"
#include "model/patcher/jpatcher_window.h"
#include "model/document/jpatcher_workspace.h"
#include "model/patcher/jpatcher_script.h"

#include <algorithm>
#include <filesystem>

using namespace paramtest;
using kivtest::fresh_folder;

// The projects' report, which these suites do not link, as the names it was
// handed.
std::vector<std::string> g_usage;
extern "C" void fileusage_addfile(void *buffer, long, t_symbol *name, int16_t path)
{
    if (buffer == &g_usage && name && path)
        g_usage.push_back(name->name);
}

namespace
{

class SnapshotList : public ParamFixture
{
  protected:
    void SetUp() override
    {
        ParamFixture::SetUp();
        t_symbol *types[] = {gensym("patcher"), gensym("list")};
        list_ = snapshotlist_setup(patcher_, nullptr, nullptr, 2, types, nullptr, 0);
        a_ = numeric("alpha");
        loadbang();
        regather();
    }
    void TearDown() override
    {
        snapshotlist_free(list_);
        ParamFixture::TearDown();
    }
    static void setreal(t_param_object *p, double v)
    {
        double d = 0, r = v;
        object_parameter_value_set(p->owner, 1, &d, &r, 0);
    }
    double value() const { return knobvalue(a_->owner); }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (long i = 0; i < snapshotlist_count(list_); ++i)
            out.push_back(snapshotlist_name(list_, i)->name);
        return out;
    }

    t_snapshotlist *list_ = nullptr;
    t_param_object *a_ = nullptr;
};

TEST_F(SnapshotList, TakeChangeRestoreGivesTheValueBack)
{
    setreal(a_, 12);
    ASSERT_EQ(snapshotlist_take(list_, 1, nullptr, -1, gensym("Low")), 0);
    EXPECT_EQ(snapshotlist_count(list_), 1);
    EXPECT_EQ(snapshotlist_current(list_), 0);
    EXPECT_EQ(snapshot_getembed(snapshotlist_snapshot(list_, 0)), 1);
    setreal(a_, 80);
    snapshotlist_take(list_, 1, nullptr, -1, gensym("High"));
    EXPECT_EQ(snapshotlist_restore(list_, 0, nullptr), 0);
    EXPECT_DOUBLE_EQ(value(), 12);
    EXPECT_EQ(snapshotlist_current(list_), 0);
    EXPECT_EQ(snapshotlist_restore(list_, 1, nullptr), 0);
    EXPECT_DOUBLE_EQ(value(), 80);
    // Replacing the current one keeps its name.
    setreal(a_, 33);
    ASSERT_EQ(snapshotlist_take(list_, 0, nullptr, -1, nullptr), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"Low", "High"}));
    setreal(a_, 1);
    snapshotlist_restore(list_, -1, nullptr);
    EXPECT_DOUBLE_EQ(value(), 33);
    EXPECT_EQ(snapshotlist_restore(list_, 9, nullptr), -1);
}

TEST_F(SnapshotList, DeleteMoveAndRenameKeepTheCurrentSnapshot)
{
    for (const char *n : {"A", "B", "C"})
        snapshotlist_take(list_, 1, nullptr, -1, gensym(n));
    snapshotlist_setcurrent(list_, 1);
    snapshotlist_move(list_, 0, 2);
    EXPECT_EQ(names(), (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_EQ(snapshotlist_current(list_), 0);
    snapshotlist_move(list_, 1, 1);
    snapshotlist_move(list_, 5, 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"B", "C", "A"}));
    snapshotlist_rename(list_, 2, gensym("Intro"));
    snapshotlist_delete(list_, 1, 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"B", "Intro"}));
    snapshotlist_delete(list_, 7, 0);
    EXPECT_EQ(snapshotlist_count(list_), 2);
    EXPECT_EQ(snapshotlist_proposename(list_, 1), gensym("Intro[1]"));
    snapshotlist_rename(list_, 0, gensym("Intro[1]"));
    EXPECT_EQ(snapshotlist_proposename(list_, 0), gensym("Intro[2]"));
}

TEST_F(SnapshotList, SavedInTheDocumentAndRestoredOnceAfterLoading)
{
    setreal(a_, 21);
    snapshotlist_take(list_, 1, nullptr, -1, gensym("Verse"));
    setreal(a_, 64);
    snapshotlist_take(list_, 1, nullptr, -1, gensym("Chorus"));
    snapshotlist_setcurrent(list_, 0);
    t_dictionary *d = dictionary_new();
    snapshotlist_appendtodictionary(list_, d);
    t_object *snap = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, gensym("snapshot"), &snap), 0);
    EXPECT_EQ(snapshot_gettype(reinterpret_cast<t_dictionary *>(snap)), gensym("list"));

    // A list made again from that dictionary restores its current snapshot.
    snapshotlist_free(list_);
    t_symbol *types[] = {gensym("patcher")};
    list_ = snapshotlist_setup(patcher_, nullptr, nullptr, 1, types, d, 0);
    object_free(d);
    EXPECT_EQ(names(), (std::vector<std::string>{"Verse", "Chorus"}));
    EXPECT_EQ(snapshotlist_will_restore(list_), 1);
    setreal(a_, 5);
    EXPECT_EQ(snapshotlist_initial_restore(list_), 1);
    EXPECT_DOUBLE_EQ(value(), 21);
}

TEST_F(SnapshotList, ExportAndImportThroughAFile)
{
    const std::string dir = fresh_folder("export");
    setreal(a_, 44);
    snapshotlist_take(list_, 1, nullptr, -1, gensym("Bridge"));
    const std::string file = kivtest::absname(dir + "/Bridge.kivsnap");
    ASSERT_EQ(snapshotlist_export(list_, 0, gensym(file.c_str())), 0);
    EXPECT_EQ(snapshotlist_count(list_), 1);
    EXPECT_EQ(snapshotlist_export(list_, 3, gensym(file.c_str())), -1);

    setreal(a_, 2);
    // Imported by its full name, the snapshot lands at the end and restores.
    ASSERT_EQ(snapshotlist_restore(list_, -1, gensym(file.c_str())), 0);
    EXPECT_EQ(snapshotlist_count(list_), 2);
    EXPECT_DOUBLE_EQ(value(), 44);
    EXPECT_EQ(snapshotlist_import(list_, -1, gensym("NoSuchSnapshot")), -1);
    // A damaged file restores nothing.
    kivtest::write_file(dir + "/Broken.kivsnap", "{\"filetype\":");
    const std::string broken = kivtest::absname(dir + "/Broken.kivsnap");
    setreal(a_, 3);
    EXPECT_EQ(snapshotlist_restore(list_, -1, gensym(broken.c_str())), -1);
    EXPECT_DOUBLE_EQ(value(), 3);
}

} // namespace

// The patcher's own list, through its messages: a document saved with its
// snapshots is loaded as a patcher that restores the current one once, after
// its loadbang; a save with autosave on takes the current snapshot again.
TEST_F(SnapshotList, APatcherDocumentCarriesItsSnapshots)
{
    snapshotlist_free(list_);
    list_ = nullptr;
    t_dictionary *empty = dictionary_new();
    t_symbol *types[] = {gensym("patcher"), gensym("list")};
    list_ = snapshotlist_setup(patcher_, nullptr, nullptr, 2, types, empty, 0);
    object_free(empty);
    ASSERT_EQ(object_method(patcher_, gensym("snapshotlist")), static_cast<void *>(list_));

    setreal(a_, 33);
    t_atom args[2];
    atom_setlong(args, 0);
    atom_setsym(args + 1, gensym("Verse"));
    object_method_typed(patcher_, gensym("addsnapshot"), 2, args, nullptr);
    setreal(a_, 70);
    sched_dequeue();
    EXPECT_EQ(snapshotlist_valid(list_), 0) << "a changed value no longer matches the current snapshot";
    t_dictionary *doc = dictionary_new();
    ASSERT_EQ(jpatcher_appendtodictionary(patcher_, doc), 0);
    t_dictionary *saved_patcher = nullptr;
    ASSERT_EQ(dictionary_getdictionary(doc, gensym("patcher"), reinterpret_cast<t_object **>(&saved_patcher)), 0);
    t_atom_long autosave = -1;
    EXPECT_EQ(dictionary_getlong(saved_patcher, gensym("autosave"), &autosave), 0);
    EXPECT_EQ(autosave, 0);
    EXPECT_TRUE(dictionary_hasentry(saved_patcher, gensym("snapshot")));

    t_atom a;
    atom_setobj(&a, doc);
    auto *loaded = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a));
    object_free(doc);
    ASSERT_NE(loaded, nullptr);
    t_snapshotlist *again = snapshotlist_get(loaded);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(snapshotlist_count(again), 1);
    EXPECT_EQ(snapshotlist_name(again, 0), gensym("Verse"));
    t_object *box = jpatcher_get_firstobject(loaded);
    ASSERT_NE(box, nullptr);
    t_object *k = objbox::held(box);
    jpatcher_loadbang_parameter(loaded);
    object_method(parameter_get_hub_for_patcher(loaded, 1), gensym("gather"), 0);
    object_method(parameter_get_hub_for_patcher(loaded, 1), gensym("swap"));
    jpatcher_loadbang(loaded);
    EXPECT_DOUBLE_EQ(knobvalue(k), 33);
    object_free(loaded);

    // Saving with autosave on takes the current snapshot again.
    snapshotlist_setautosave(list_, 1);
    eventcontext_begin(13, 0, nullptr, patcher_);
    t_dictionary *saved = dictionary_new();
    jpatcher_appendtodictionary(patcher_, saved);
    eventcontext_end();
    object_free(saved);
    EXPECT_EQ(snapshotlist_count(list_), 1);
    EXPECT_EQ(snapshotlist_valid(list_), 1);
    setreal(a_, 1);
    object_method_typed(patcher_, gensym("restore"), 0, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(value(), 70);
}

// Requests inside a user-interface context for the patcher are steps of its
// editing controller; requests from elsewhere are not.
TEST_F(SnapshotList, ThePositionsOfTheSnapshotMessage)
{
    snapshotlist_free(list_);
    t_dictionary *empty = dictionary_new();
    t_symbol *types[] = {gensym("patcher"), gensym("list")};
    list_ = snapshotlist_setup(patcher_, nullptr, nullptr, 2, types, empty, 0);
    object_free(empty);
    auto send = [&](std::vector<t_atom> args) {
        object_method_typed(patcher_, gensym("snapshot"), long(args.size()), args.data(), nullptr);
        sched_dequeue();
    };
    auto at = [](long n) {
        t_atom a;
        atom_setlong(&a, n);
        return a;
    };
    auto sym = [](const std::string &t) {
        t_atom a;
        atom_setsym(&a, gensym(t.c_str()));
        return a;
    };
    for (const char *n : {"A", "B", "C"})
        snapshotlist_take(list_, 1, nullptr, -1, gensym(n));
    snapshotlist_setcurrent(list_, 1);
    // A negative position adds a snapshot at the end, never in place of the current one.
    send({at(-1), sym("Added")});
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C", "Added"}));
    EXPECT_EQ(snapshotlist_current(list_), 3);
    // No position replaces the current one.
    snapshotlist_setcurrent(list_, 1);
    send({});
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C", "Added"}));
    EXPECT_EQ(snapshotlist_current(list_), 1);
    // A file snapshot goes in at the current position, and becomes current.
    const std::string file = fresh_folder("snapmsg") + "/Taken.kivsnap";
    send({sym(file)});
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "Taken", "B", "C", "Added"}));
    EXPECT_EQ(snapshotlist_current(list_), 1);
    EXPECT_EQ(snapshot_getembed(snapshotlist_snapshot(list_, 1)), 0);
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(SnapshotList, ABoxsSnapshotsAreUndoneInItsPatcher)
{
    // A box with snapshots of its own: its patcher is the one in its "#P".
    t_object *box = a_->owner;
    t_object *mine = nullptr;
    ASSERT_EQ(object_obex_lookup(box, gensym("#P"), &mine), 0);
    ASSERT_EQ(mine, patcher_);
    object_addmethod(box, fn(+[](t_object *) -> void * { return reinterpret_cast<void *>(1); }),
                     "cansnapshot", A_CANT, 0);
    object_addmethod(box, fn(+[](t_object *, t_symbol **, t_symbol **, t_symbol **, t_dictionary **p) {
                         *p = dictionary_new();
                         dictionary_appendlong(*p, gensym("v"), 1);
                     }),
                     "createsnapshotpayload", A_CANT, 0);
    t_symbol *types[] = {gensym("patcher")};
    t_snapshotlist *own = snapshotlist_setup(box, nullptr, nullptr, 1, types, nullptr, 0);
    ASSERT_NE(own, nullptr);
    auto *ctrl = reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(patcher_));
    ASSERT_NE(ctrl, nullptr);
    jpatchercontroller_setclock([] {
        static double t = 0;
        return t += 1000;
    });
    eventcontext_begin(EVENTCONTEXT_CLASS_UI, 772, nullptr, box);
    EXPECT_EQ(snapshotlist_take(own, 1, nullptr, -1, gensym("Mine")), 0);
    eventcontext_end();
    EXPECT_EQ(snapshotlist_count(own), 1);
    EXPECT_EQ(jpatchercontroller_canundo(ctrl), 1);
    jpatchercontroller_undo(ctrl);
    EXPECT_EQ(snapshotlist_count(own), 0);
    jpatchercontroller_setclock(nullptr);
    snapshotlist_free(own);
}

TEST_F(SnapshotList, EditsFromTheInterfaceAreUndoneAndRedone)
{
    auto *ctrl = reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(patcher_));
    ASSERT_NE(ctrl, nullptr);
    snapshotlist_take(list_, 1, nullptr, -1, gensym("Outside"));
    // Each request is a click of its own, a second after the last.
    jpatchercontroller_setclock([] {
        static double t = 0;
        return t += 1000;
    });
    auto click = [&](auto request) {
        eventcontext_begin(EVENTCONTEXT_CLASS_UI, 772, nullptr, patcher_);
        request();
        eventcontext_end();
    };
    click([&] { snapshotlist_take(list_, 1, nullptr, -1, gensym("A")); });
    click([&] { snapshotlist_take(list_, 1, nullptr, -1, gensym("B")); });
    click([&] { snapshotlist_move(list_, 2, 0); });
    click([&] { snapshotlist_rename(list_, 1, gensym("Renamed")); });
    click([&] { snapshotlist_delete(list_, 2, 0); });
    EXPECT_EQ(names(), (std::vector<std::string>{"B", "Renamed"}));
    jpatchercontroller_undo(ctrl);
    EXPECT_EQ(names(), (std::vector<std::string>{"B", "Renamed", "A"}));
    jpatchercontroller_undo(ctrl);
    EXPECT_EQ(names(), (std::vector<std::string>{"B", "Outside", "A"}));
    jpatchercontroller_undo(ctrl);
    EXPECT_EQ(names(), (std::vector<std::string>{"Outside", "A", "B"}));
    jpatchercontroller_redo(ctrl);
    EXPECT_EQ(names(), (std::vector<std::string>{"B", "Outside", "A"}));
    for (int i = 0; i < 4; ++i)
        jpatchercontroller_undo(ctrl);
    EXPECT_EQ(names(), (std::vector<std::string>{"Outside"})) << "the request from outside is no step";
    jpatchercontroller_setclock(nullptr);
}

// Discovery without database results cleans the list: a file snapshot whose
// file is gone, one that no longer fits the patcher and the second holder of
// one file go; embedded snapshots and fitting files stay. It runs once until
// the list writes a file again.
TEST_F(SnapshotList, DiscoveryKeepsWhatStillFitsAndDropsTheRest)
{
    const std::string dir = fresh_folder("discovery");
    snapshotlist_take(list_, 1, nullptr, -1, gensym("Embedded"));
    const std::string kept = kivtest::absname(dir + "/Kept.kivsnap");
    const std::string gone = kivtest::absname(dir + "/Gone.kivsnap");
    ASSERT_EQ(snapshotlist_take(list_, 1, gensym(kept.c_str()), -1, nullptr), 0);
    ASSERT_EQ(snapshotlist_take(list_, 1, gensym(gone.c_str()), -1, nullptr), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"Embedded", "Kept", "Gone"}));
    std::filesystem::remove(dir + "/Gone.kivsnap");

    // The same file held twice, and a file snapshot of another kind.
    t_object *list = &reinterpret_cast<t_object &>(*list_);
    t_dictionary *twice = dictionary_new();
    dictionary_appendsym(twice, gensym("ID"), symbol_unique());
    dictionary_appenddictionary(twice, gensym("snapshot"),
                                reinterpret_cast<t_object *>(dictionary_clone(snapshotlist_snapshot(list_, 1))));
    object_method(list, gensym("appendcontainer"), twice, nullptr);
    t_dictionary *other = dictionary_clone(twice);
    t_object *os = nullptr;
    dictionary_getdictionary(other, gensym("snapshot"), &os);
    dictionary_appendsym(reinterpret_cast<t_dictionary *>(os), gensym("type"), gensym("device"));
    dictionary_appendsym(reinterpret_cast<t_dictionary *>(os), gensym("snapshotfileid"), gensym("other-id"));
    dictionary_appendsym(other, gensym("ID"), symbol_unique());
    object_method(list, gensym("appendcontainer"), other, nullptr);
    object_free(twice);
    object_free(other);
    ASSERT_EQ(snapshotlist_count(list_), 5);

    snapshotlist_forceupdatefilesnapshots(list_);
    EXPECT_EQ(names(), (std::vector<std::string>{"Embedded", "Kept"}));
    // A deleted file is noticed only at the next run.
    std::filesystem::remove(dir + "/Kept.kivsnap");
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(patcher_, gensym("getnumsnapshots"))), 2);
    snapshotlist_forceupdatefilesnapshots(list_);
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(patcher_, gensym("getnumsnapshots"))), 1);
}

// Saved under a new name, a named document's snapshots take the name as
// their origin and its file snapshots let go of the old document's files; an
// untitled document's file snapshots keep theirs. The files a list uses are
// reported for the document's dependencies.
TEST_F(SnapshotList, ANewNameRewritesTheOriginsAndTheFilesAreReported)
{
    const std::string dir = fresh_folder("rewrite");
    snapshotlist_take(list_, 1, nullptr, -1, gensym("Embedded"));
    const std::string file = kivtest::absname(dir + "/Filed.kivsnap");
    ASSERT_EQ(snapshotlist_take(list_, 1, gensym(file.c_str()), -1, nullptr), 0);

    g_usage.clear();
    snapshotlist_fileusage(list_, &g_usage);
    EXPECT_EQ(g_usage, (std::vector<std::string>{"Filed.kivsnap"}));

    // The same list, first as an untitled document's, then as a named one's.

    const std::string untitled = std::string(jpatcher_untitledprefix()) + "3";
    for (long i = 0; i < snapshotlist_count(list_); ++i) {
        t_dictionary *s = snapshotlist_snapshot(list_, i);
        dictionary_appendsym(s, gensym("origin"), gensym(untitled.c_str()));
    }
    object_method(&reinterpret_cast<t_object &>(*list_), gensym("rewriteorigin"), gensym("song.kivpat"));
    for (long i = 0; i < snapshotlist_count(list_); ++i)
        EXPECT_EQ(snapshot_getorigin(snapshotlist_snapshot(list_, i)), gensym("song.kivpat"));
    t_symbol *folder = nullptr, *name = nullptr;
    snapshot_getfilepathandname(snapshotlist_snapshot(list_, 1), &folder, &name);
    EXPECT_EQ(name, gensym("Filed.kivsnap")) << "an untitled document's file snapshot keeps its file";

    snapshotlist_rewriteorigin(list_, gensym("other.kivpat"));
    EXPECT_EQ(snapshot_getorigin(snapshotlist_snapshot(list_, 0)), gensym("other.kivpat"));
    name = nullptr;
    snapshot_getfilepathandname(snapshotlist_snapshot(list_, 1), &folder, &name);
    EXPECT_TRUE(!name || !*name->name) << "a named document's file stays with that document";
    EXPECT_EQ(snapshotlist_count(list_), 2);
}

// The list's flags are the client's own attributes: listeners of the
// patcher hear a change of validity.
TEST_F(SnapshotList, AutosaveAndValidityAreAttributesOfTheClient)
{
    t_object *p = patcher_;
    EXPECT_EQ(object_attr_getlong(p, gensym("autosave")), 0);
    object_attr_setlong(p, gensym("autosave"), 1);
    EXPECT_EQ(snapshotlist_getautosave(list_), 1);
    snapshotlist_setautosave(list_, 0);
    EXPECT_EQ(object_attr_getlong(p, gensym("autosave")), 0);

    snapshotlist_take(list_, 1, nullptr, -1, gensym("A"));
    EXPECT_EQ(object_attr_getlong(p, gensym("snapshotvalid")), 1);
    snapshotlist_devalidate_snapshot(list_);
    EXPECT_EQ(object_attr_getlong(p, gensym("snapshotvalid")), 0);
    snapshotlist_restore(list_, 0, nullptr);
    EXPECT_EQ(object_attr_getlong(p, gensym("snapshotvalid")), 1);

    // A parameter with a list of its own: its stale snapshot makes the
    // patcher's stale too, except while a restore runs.
    t_symbol *types[] = {gensym("object")};
    t_snapshotlist *own = snapshotlist_setup(a_->owner, nullptr, nullptr, 1, types, nullptr, 0);
    ASSERT_NE(own, nullptr);
    snapshotlist_devalidate_snapshot(own);
    EXPECT_EQ(snapshotlist_valid(list_), 0);
    snapshotlist_free(own);
}

namespace
{

// A box object that records the child snapshots it is handed.
struct t_snaprecorder {
    t_object ob;
};
std::vector<std::string> g_applied;
void snaprecorder_apply(t_snaprecorder *, t_dictionary *d)
{
    t_atom_long v = -1;
    dictionary_getlong(d, gensym("v"), &v);
    g_applied.push_back(std::to_string(v));
}
void *snaprecorder_new(t_symbol *, long, t_atom *)
{
    return object_alloc(class_findbyname(gensym("box"), gensym("snaprecorder")));
}

// Hears what the patcher tells its clients.
std::vector<std::string> g_told;
void teller_notify(t_object *, t_symbol *, t_symbol *msg, void *, void *)
{
    g_told.push_back(msg->name);
}

t_dictionary *patcher_snapshot(t_object *patcher, t_dictionary *payload)
{
    t_snapshotwriter *w = snapshotwriter_new(gensym("Kids"), object_attr_getsym(patcher, gensym("name")),
                                             "patcher", "Undefined", 1);
    if (payload)
        snapshotwriter_addpayload(w, payload);
    t_dictionary *d = nullptr;
    snapshotwriter_buildtodictionary(w, &d);
    object_free(w);
    return d;
}

} // namespace

// A patcher's snapshot hands each child snapshot to the box its box path
// names, and its restore is announced whether it carries a payload or not.
TEST_F(SnapshotList, ChildSnapshotsReachTheirBoxesAndTheRestoreIsAnnounced)
{
    static bool s_done = [] {
        t_kivclass *c = class_new("snaprecorder", reinterpret_cast<method>(reinterpret_cast<void (*)()>(snaprecorder_new)), nullptr,
                                  long(sizeof(t_snaprecorder)), nullptr, A_GIMME, 0);
        class_addmethod(c, reinterpret_cast<method>(reinterpret_cast<void (*)()>(snaprecorder_apply)), "applysnapshot", A_CANT, 0);
        class_register(gensym("box"), c);
        t_kivclass *t = class_new("snapteller", nullptr, nullptr, long(sizeof(t_object)), nullptr, 0);
        class_addmethod(t, reinterpret_cast<method>(reinterpret_cast<void (*)()>(teller_notify)), "notify", A_CANT, 0);
        class_register(gensym("nobox"), t);
        return true;
    }();
    (void)s_done;
    t_object *box = newobj("snaprecorder");
    ASSERT_NE(box, nullptr);
    t_object *teller =
        static_cast<t_object *>(object_alloc(class_findbyname(gensym("nobox"), gensym("snapteller"))));
    object_attach_byptr_register(teller, patcher_, gensym("nobox"));

    const std::string json = std::string(R"({"childsnapshots":{"one":{"boxpath":")") +
                             jbox_get_boxpath(box)->name +
                             R"(","v":5},"two":{"boxpath":"nosuchbox","v":6},)" + R"("three":{"v":7}}})";
    t_dictionary *payload = dictionary_fromjson(json.c_str());
    ASSERT_NE(payload, nullptr);
    for (t_dictionary *with : {payload, static_cast<t_dictionary *>(nullptr)}) {
        SCOPED_TRACE(with ? "with a payload" : "without a payload");
        g_applied.clear();
        g_told.clear();
        t_dictionary *snap = patcher_snapshot(patcher_, with);
        ASSERT_NE(snap, nullptr);
        snapshotlist_applysnapshot(list_, snap);
        object_free(snap);
        EXPECT_EQ(g_applied, with ? std::vector<std::string>{"5"} : std::vector<std::string>{});
        EXPECT_EQ(std::count(g_told.begin(), g_told.end(), "aftersnapshotrestore"), 1);
    }
    object_free(payload);
    object_detach_byptr(teller, patcher_);
    object_free(teller);
}

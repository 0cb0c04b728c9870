// Snapshot, bank and mapping edits against small stand-ins of the parameter
// layer's stores: a snapshot list that one box answers with, a hub of banks
// and a set of mappings. Each edit undoes to the state before and redoes to
// the state after; without its store an edit does nothing and leaves no
// step.

#include "controller_edits_fixture.h"

#include "model/editing/snapshot_edits.h"
#include "model/patcher/patcher_seams.h"

#include "kiv_dictfiles.h"
#include "kiv_obex.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace editstest;

namespace
{

// ---------------------------------------------------------------- the snapshot list

// Snapshots as dictionaries {"id": ..., "name": ...}, the list's own clones.
std::vector<t_dictionary *> g_snaps;
// Only a receiver for messages: the functions below ignore the object they are called on and work
// on g_snaps.
t_object *g_list = nullptr;

// Gives the empty symbol, not null, for a missing key, so callers can read its name without a
// check.
t_symbol *dsym(t_dictionary *d, const char *key)
{
    t_symbol *s = nullptr;
    dictionary_getsym(d, sym(key), &s);
    return s ? s : sym("");
}

// Compares symbol pointers, which works because equal strings share one symbol. The answer is the
// first match, or -1.
long find(t_symbol *id)
{
    for (size_t i = 0; i < g_snaps.size(); i++)
        if (dsym(g_snaps[i], "id") == id)
            return long(i);
    return -1;
}

void *getcontainerid(t_object *, t_dictionary *d)
{
    return dsym(d, "id");
}
// Hands out the stored dictionary itself, not a clone. It still belongs to g_snaps and is freed by
// a replace or delete of that id, so a caller that needs it longer must clone it first.
void *getcontainerbyid(t_object *, t_symbol *id)
{
    const long i = find(id);
    return i < 0 ? nullptr : g_snaps[size_t(i)];
}
// The index travels as a pointer-sized value, with -1 for an unknown id.
void *getcontainerposition(t_object *, t_symbol *id)
{
    return reinterpret_cast<void *>(intptr_t(find(id)));
}
// The old dictionary is freed before d is cloned, so d must not be the stored one. The caller
// keeps d, and an unknown id changes nothing.
void *replacecontainer(t_object *, t_symbol *id, t_dictionary *d)
{
    if (const long i = find(id); i >= 0) {
        object_free(g_snaps[size_t(i)]);
        g_snaps[size_t(i)] = dictionary_clone(d);
    }
    return nullptr;
}
void *insertcontainer(t_object *, t_dictionary *d, long position, long)
{
    // Positions out of range are clamped, which SetUp uses: position 9 in a shorter list appends.
    position = std::clamp(position, 0L, long(g_snaps.size()));
    g_snaps.insert(g_snaps.begin() + position, dictionary_clone(d));
    return nullptr;
}
void *deletecontainerandfile(t_object *, t_symbol *id)
{
    if (const long i = find(id); i >= 0) {
        object_free(g_snaps[size_t(i)]);
        g_snaps.erase(g_snaps.begin() + i);
    }
    return nullptr;
}
void *movecontainer(t_object *, t_symbol *id, long position)
{
    if (const long i = find(id); i >= 0) {
        t_dictionary *d = g_snaps[size_t(i)];
        // Taken out before the position is clamped, so the position counts in the list without the
        // moved entry. Moving s3 to 0 in "s1 s3" leaves s1, then inserts in front of it: "s3 s1".
        // The same dictionary goes back in, with no clone and no free.
        g_snaps.erase(g_snaps.begin() + i);
        g_snaps.insert(g_snaps.begin() + std::clamp(position, 0L, long(g_snaps.size())), d);
    }
    return nullptr;
}
void *namecontainer(t_object *, t_symbol *id, t_symbol *name)
{
    if (const long i = find(id); i >= 0)
        dictionary_appendsym(g_snaps[size_t(i)], sym("name"), name);
    return nullptr;
}

// Only the box "S" has a snapshot list.
void *box_snapshotlist(t_object *box)
{
    return jbox_get_id(box) == sym("S") ? g_list : nullptr;
}

// One string holds ids, names and order, so a single comparison covers all three, as in "s1:one
// s3:three".
std::string snaps()
{
    std::string s;
    for (t_dictionary *d : g_snaps)
        s += std::string(s.empty() ? "" : " ") + dsym(d, "id")->name + ":" + dsym(d, "name")->name;
    return s;
}

// The text goes into the JSON unescaped, so id and name must hold no quotes or backslashes. The
// caller frees the dictionary.
t_dictionary *snapdict(const char *id, const char *name)
{
    return dictionary_fromjson((std::string(R"({"id":")") + id + R"(","name":")" + name + "\"}").c_str());
}

// ---------------------------------------------------------------- banks and mappings

struct TestBank {
    std::string name;
    std::vector<std::string> params;
};
std::vector<TestBank> g_banks;

// A bank ends up with exactly 8 parameter names: missing ones are empty and further ones are cut
// off. bank_paramnames reads them by index, and the recorded undo of a deletion carries all 8. A
// null name becomes an empty one.
TestBank bank_from(t_symbol *name, long count, t_atom *names)
{
    TestBank b{name ? name->name : "", {}};
    for (long i = 0; i < count; i++)
        b.params.push_back(atom_getsym(names + i)->name);
    b.params.resize(8);
    return b;
}

std::vector<std::string> g_maps;

std::string mapname(t_dictionary *d)
{
    return dsym(d, "name")->name;
}

const t_paramedit_services s_paramedit = {
    .bank_count = [](t_object *) { return long(g_banks.size()); },
    .bank_new = [](t_object *, t_object *, long index, t_symbol *name, long count, t_atom *names) -> t_kiv_err {
        // An index equal to the count is still accepted and adds at the end, as a negative one
        // does. With three banks both 3 and -1 append, and 4 is refused.
        if (index > long(g_banks.size()))
            return -1;
        g_banks.insert(index < 0 ? g_banks.end() : g_banks.begin() + index, bank_from(name, count, names));
        return 0;
    },
    .bank_delete = [](t_object *, t_object *, long index) -> t_kiv_err {
        // Unlike in bank_new, a negative index is refused, so undoing an appended bank needs its
        // real index.
        if (index < 0 || index >= long(g_banks.size()))
            return -1;
        g_banks.erase(g_banks.begin() + index);
        return 0;
    },
    .bank_edit = [](t_object *, t_object *, long index, t_symbol *name, long count, t_atom *names) -> t_kiv_err {
        if (index < 0 || index >= long(g_banks.size()))
            return -1;
        // The whole bank is replaced: parameter names that are not given become empty instead of
        // keeping their old value.
        g_banks[size_t(index)] = bank_from(name, count, names);
        return 0;
    },
    .bank_name =
        [](t_object *, long index) {
            return index >= 0 && index < long(g_banks.size()) ? sym(g_banks[size_t(index)].name.c_str()) : nullptr;
        },
    .bank_paramnames =
        [](t_object *, long index, long count, t_symbol **names) {
            // For a bad index the loop never runs and names is left as it was. at() throws if more
            // than the 8 names are asked for.
            for (long i = 0; index >= 0 && index < long(g_banks.size()) && i < count; i++)
                names[i] = sym(g_banks[size_t(index)].params.at(size_t(i)).c_str());
        },
    .map_appendtodictionary =
        [](t_object *, t_dictionary *d) {
            // Writes all the mappings as one comma-separated symbol, the form that
            // map_fromdictionary_direct reads back, so a mapping name must hold no comma.
            std::string all;
            for (const std::string &m : g_maps)
                all += (all.empty() ? "" : ",") + m;
            dictionary_appendsym(d, sym("mappings"), sym(all.c_str()));
        },
    .map_update = [](t_object *, t_dictionary *o, t_dictionary *n) -> t_kiv_err {
        auto it = std::find(g_maps.begin(), g_maps.end(), mapname(o));
        if (it == g_maps.end())
            return -1;
        *it = mapname(n);
        return 0;
    },
    .map_create = [](t_object *, t_dictionary *d) -> t_kiv_err {
        // There is no check for duplicates, so a mapping made twice shows up twice in maps().
        g_maps.push_back(mapname(d));
        return 0;
    },
    .map_delete = [](t_object *, t_dictionary *d) -> t_kiv_err {
        auto it = std::find(g_maps.begin(), g_maps.end(), mapname(d));
        if (it == g_maps.end())
            return -1;
        g_maps.erase(it);
        return 0;
    },
};

const t_patcher_params_services s_params = {
    .snapshots_deleteall = nullptr,
    .snapshot_devalidate = nullptr,
    .hub_for_patcher = nullptr,
    .map_fromdictionary_direct =
        [](t_object *, t_dictionary *d, long) {
            // Replaces the whole set instead of adding to it. For "x,y" the first round takes x
            // and moves on to position 2; the second finds no comma, takes the rest, y, and stops.
            // An empty list skips the loop and leaves no mappings.
            g_maps.clear();
            std::string all = dsym(d, "mappings")->name;
            for (size_t at = 0; !all.empty();) {
                const size_t comma = all.find(',', at);
                g_maps.push_back(all.substr(at, comma - at));
                if (comma == std::string::npos)
                    break;
                at = comma + 1;
            }
        },
    .snapshot_appendtodictionary = nullptr,
    .snapshot_initial_restore = nullptr,
    .snapshot_rewriteorigin = nullptr,
};

std::string maps()
{
    std::string s;
    for (const std::string &m : g_maps)
        s += (s.empty() ? "" : ",") + m;
    return s;
}

// The stores are globals, so SetUp fills them afresh and each test starts from snapshots s1 and
// s3, banks b0 to b2 and mapping m1. The service tables and the list object last for the whole
// suite.
class ParameterEdits : public ControllerEditsFixture
{
  protected:
    static void SetUpTestSuite()
    {
        ControllerEditsFixture::SetUpTestSuite();
        // Before any box is made: boxes keep the message list they are made with.
        class_addmethod(testbox_class(), reinterpret_cast<method>(box_snapshotlist), "snapshotlist", A_CANT, 0);
        t_kivclass *l = class_new("kvsnaptestlist", nullptr, nullptr, sizeof(t_object), nullptr, 0);
        const std::pair<void *, const char *> messages[] = {
            {reinterpret_cast<void *>(getcontainerid), "getcontainerid"},
            {reinterpret_cast<void *>(getcontainerbyid), "getcontainerbyid"},
            {reinterpret_cast<void *>(getcontainerposition), "getcontainerposition"},
            {reinterpret_cast<void *>(replacecontainer), "replacecontainer"},
            {reinterpret_cast<void *>(insertcontainer), "insertcontainer"},
            {reinterpret_cast<void *>(deletecontainerandfile), "deletecontainerandfile"},
            {reinterpret_cast<void *>(movecontainer), "movecontainer"},
            {reinterpret_cast<void *>(namecontainer), "namecontainer"},
        };
        for (auto [fn, name] : messages)
            class_addmethod(l, reinterpret_cast<method>(fn), name, A_CANT, 0);
        class_register(sym("nobox"), l);
        // The class has no constructor, so the object is allocated directly; it needs no state of
        // its own.
        g_list = static_cast<t_object *>(object_alloc(l));
        paramedit_services_set(&s_paramedit);
        patcher_params_services_set(&s_params);
    }

    static void TearDownTestSuite()
    {
        // The tables outlive the suite unless they are taken out, and later tests would then reach
        // these stores.
        paramedit_services_set(nullptr);
        patcher_params_services_set(nullptr);
        object_free(g_list);
    }

    void SetUp() override
    {
        ControllerEditsFixture::SetUp();
        paste(patcherjson({boxjson("S"), boxjson("A")}, {}));
        // s2 is left out so that the add case has a gap to insert into. The list clones what it
        // gets, so each dictionary is freed here.
        for (const char *id : {"s1", "s3"}) {
            t_dictionary *d = snapdict(id, id == std::string("s1") ? "one" : "three");
            insertcontainer(nullptr, d, 9, 0);
            object_free(d);
        }
        g_banks.clear();
        for (const char *name : {"b0", "b1", "b2"})
            g_banks.push_back(bank_from(sym(name), 0, nullptr));
        g_maps = {"m1"};
    }

    void TearDown() override
    {
        // The clones belong to the list, and the next SetUp appends to it, so they are freed and
        // the list emptied here.
        for (t_dictionary *d : g_snaps)
            object_free(d);
        g_snaps.clear();
        ControllerEditsFixture::TearDown();
    }

    t_atom_long steps() { return linklist_getsize(c->undomanager->undostack); }
    std::string topname() { return jpatchercontroller_topundoname(c); }
    std::string topcategory() { return jpatchercontroller_topundocategory(c)->name; }

    // The hub of the top-level patcher, for the time of one test.
    struct Hub {
        // The hub belongs to this struct, and the patcher only refers to it. The destructor takes
        // it out of the patcher before freeing it; the other way round the patcher would still
        // refer to a freed object.
        t_object *patcher;
        t_dictionary *hub = dictionary_new();
        explicit Hub(t_object *p) : patcher(p) { object_obex_store(p, sym("_parameter_hub"), reinterpret_cast<t_object *>(hub)); }
        ~Hub()
        {
            object_obex_chuck(patcher, sym("_parameter_hub"));
            object_free(hub);
        }
    };

    // Empty parameter names are skipped, so a bank without parameters shows as its name alone and
    // a gap between names does not show.
    std::string banks()
    {
        std::string s;
        for (const TestBank &b : g_banks) {
            s += (s.empty() ? "" : " ") + b.name;
            for (const std::string &p : b.params)
                if (!p.empty())
                    s += ":" + p;
        }
        return s;
    }
};

TEST_F(ParameterEdits, SnapshotEditsUndoToTheListBeforeAndRedoToTheListAfter)
{
    // key is the undo name expected on the top step, which is not always the edit's own: adding
    // and replacing share "snapshot", while deleting, moving and naming share "deletesnapshot".
    struct Case {
        const char *what;
        std::function<t_atom_long(t_jpatchercontroller *, t_object *)> edit;
        const char *after, *key;
    } cases[] = {
        {"add",
         [](t_jpatchercontroller *c, t_object *b) {
             t_dictionary *d = snapdict("s2", "two");
             const t_atom_long r = jpatchercontroller_addsnapshot(c, b, d, 1);
             object_free(d);
             return r;
         },
         "s1:one s2:two s3:three", "snapshot"},
        {"replace",
         [](t_jpatchercontroller *c, t_object *b) {
             t_dictionary *d = snapdict("s3", "new");
             const t_atom_long r = jpatchercontroller_replacesnapshot(c, b, sym("s3"), d);
             object_free(d);
             return r;
         },
         "s1:one s3:new", "snapshot"},
        {"delete", [](t_jpatchercontroller *c, t_object *b) { return jpatchercontroller_deletesnapshot(c, b, sym("s1"), 0); },
         "s3:three", "deletesnapshot"},
        {"move", [](t_jpatchercontroller *c, t_object *b) { return jpatchercontroller_movesnapshot(c, b, sym("s3"), 0); },
         "s3:three s1:one", "deletesnapshot"},
        {"name",
         [](t_jpatchercontroller *c, t_object *b) {
             return jpatchercontroller_namesnapshot(c, b, sym("s1"), sym("one"), sym("uno"));
         },
         "s1:uno s3:three", "deletesnapshot"},
    };
    const std::string before = snaps();
    for (const Case &k : cases) {
        EXPECT_EQ(k.edit(c, box("S")), 0) << k.what;
        EXPECT_EQ(snaps(), k.after) << k.what;
        EXPECT_EQ(topname(), k.key) << k.what;
        EXPECT_EQ(topcategory(), "snapshotlist") << k.what;
        ASSERT_EQ(jpatchercontroller_undo(c), 0) << k.what;
        EXPECT_EQ(snaps(), before) << k.what;
        ASSERT_EQ(jpatchercontroller_redo(c), 0) << k.what;
        EXPECT_EQ(snaps(), k.after) << k.what;
        // Brings the list back for the next case, as all the cases compare with the same starting
        // string.
        ASSERT_EQ(jpatchercontroller_undo(c), 0) << k.what;
    }
}

TEST_F(ParameterEdits, WithoutASnapshotListOrTheAttributeNothingIsDone)
{
    t_dictionary *d = snapdict("s9", "nine");
    // The calls here answer 0, as a successful edit does, so only the step count and the unchanged
    // list show that nothing was done.
    EXPECT_EQ(jpatchercontroller_addsnapshot(c, box("A"), d, 0), 0);
    t_atom gone[3];
    atom_setsym(gone, sym("nosuchbox"));
    atom_setobj(gone + 1, d);
    atom_setlong(gone + 2, 0);
    EXPECT_EQ(jpatchercontroller_addsnapshot_imp(c, sym("addsnapshot"), 3, gone), 0);
    EXPECT_EQ(jpatchercontroller_deletesnapshot(c, box("S"), sym("s9"), 0), 0) << "no such snapshot";
    EXPECT_EQ(jpatchercontroller_autosavesnapshot(c, box("S"), 1), 0);
    object_free(d);
    EXPECT_EQ(steps(), 0);
    EXPECT_EQ(snaps(), "s1:one s3:three");
}

TEST_F(ParameterEdits, BankEditsRecordTheBankTheyChange)
{
    t_atom av[6];
    atom_setobj(av, box("S"));
    // The atoms are box, bank index, bank name and then parameter names; -1 asks for a place at
    // the end.
    atom_setlong(av + 1, -1);
    atom_setsym(av + 2, sym("new"));
    atom_setsym(av + 3, sym("gain"));
    atom_setsym(av + 4, sym("pan"));
    // No hub in the top-level patcher: nothing done, nothing recorded.
    EXPECT_EQ(jpatchercontroller_parameterbanks_newbank_imp(c, nullptr, 5, av), -1);
    EXPECT_EQ(steps(), 0);

    Hub hub(p());
    // Appended to three banks: undone by deleting bank 3.
    ASSERT_EQ(jpatchercontroller_parameterbanks_newbank_imp(c, nullptr, 5, av), 0);
    EXPECT_EQ(banks(), "b0 b1 b2 new:gain:pan");
    EXPECT_EQ(topname(), "parameterbanks_newbank");
    // Index 0 is the newest step. Its undo must carry 3, the bank count before the append, since
    // bank_delete refuses the -1 that was sent.
    auto *top = static_cast<t_undoable_command *>(linklist_getindex(c->undomanager->undostack, 0));
    auto *undo = static_cast<t_invocation *>(linklist_getindex(top->undolist, 0));
    EXPECT_EQ(undo->message, sym("parameterbanks_deletebank"));
    EXPECT_EQ(atom_getlong(undo->argv + 1), 3);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(banks(), "b0 b1 b2");
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(banks(), "b0 b1 b2 new:gain:pan");

    // Deleted, then undone: back with its name and all its parameter names.
    atom_setlong(av + 1, 3);
    ASSERT_EQ(jpatchercontroller_parameterbanks_deletebank_imp(c, nullptr, 2, av), 0);
    EXPECT_EQ(banks(), "b0 b1 b2");
    EXPECT_EQ(topname(), "parameterbanks_newbank");
    top = static_cast<t_undoable_command *>(linklist_getindex(c->undomanager->undostack, 0));
    // Box, index, bank name and 8 parameter names make 3 + 8 = 11; the empty names are carried
    // too.
    EXPECT_EQ(static_cast<t_invocation *>(linklist_getindex(top->undolist, 0))->argc, 11);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(banks(), "b0 b1 b2 new:gain:pan");

    // Edited, then undone.
    atom_setlong(av + 1, 0);
    // av still holds gain after the name, and a count of 4 leaves pan out. The undo has to bring
    // back b0 with no parameters.
    atom_setsym(av + 2, sym("renamed"));
    ASSERT_EQ(jpatchercontroller_parameterbanks_editbank_imp(c, nullptr, 4, av), 0);
    EXPECT_EQ(banks(), "renamed:gain b1 b2 new:gain:pan");
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(banks(), "b0 b1 b2 new:gain:pan");

    // A bank operation that fails leaves no step.
    const t_atom_long n = steps();
    // Four banks exist at this point, so 9 is out of range.
    atom_setlong(av + 1, 9);
    EXPECT_EQ(jpatchercontroller_parameterbanks_deletebank_imp(c, nullptr, 2, av), -1);
    EXPECT_EQ(steps(), n);
}

TEST_F(ParameterEdits, MappingEditsUndoAndRedoAndARecordedCreationMakesNothing)
{
    t_dictionary *m2 = dictionary_fromjson(R"({"name":"m2"})");
    t_dictionary *m3 = dictionary_fromjson(R"({"name":"m3"})");
    // Recorded only: the mapping code made it already.
    g_maps.push_back("m2");
    // The 0 asks for recording only. If the mapping were made here as well, maps() would give
    // "m1,m2,m2".
    ASSERT_EQ(jpatchercontroller_mapping_create(c, m2, 0), 0);
    EXPECT_EQ(maps(), "m1,m2");
    EXPECT_EQ(topname(), "mapping_create");
    EXPECT_EQ(topcategory(), "parameter_map");
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(maps(), "m1");
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(maps(), "m1,m2");

    ASSERT_EQ(jpatchercontroller_mapping_update(c, m2, m3), 0);
    EXPECT_EQ(maps(), "m1,m3");
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(maps(), "m1,m2");

    // A state replaces all the mappings at once, so its undo has to restore the entire list, m1
    // included.
    t_dictionary *state = dictionary_fromjson(R"({"mappings":"x,y"})");
    ASSERT_EQ(jpatchercontroller_mapping_state(c, state), 0);
    EXPECT_EQ(maps(), "x,y");
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(maps(), "m1,m2");

    // Messages without their dictionaries, a failed deletion, and no mapping
    // layer at all: -1 and no step.
    const t_atom_long n = steps();
    EXPECT_EQ(jpatchercontroller_mapping_state_imp(c, nullptr, 0, nullptr), -1);
    EXPECT_EQ(jpatchercontroller_mapping_update(c, m2, nullptr), -1);
    EXPECT_EQ(jpatchercontroller_mapping_delete(c, m3, 1), -1);
    paramedit_services_set(nullptr);
    EXPECT_EQ(jpatchercontroller_mapping_create(c, m3, 1), -1);
    // Put back at once, as the table is set only once for the suite and the tests after this one
    // need it.
    paramedit_services_set(&s_paramedit);
    EXPECT_EQ(steps(), n);
    EXPECT_EQ(maps(), "m1,m2");
    for (t_dictionary *d : {m2, m3, state})
        object_free(d);
}

} // namespace

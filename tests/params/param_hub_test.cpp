// The parameter hub: gathering in list order (ascending order, ties by long
// name), indexes for the indexed parameters only, take-over of a
// placeholder's place, pruning, and the coalesced value-changed notice.

#include "params_test_support.h"

#include "params/param_hub.h"
#include "params/param_hub_internal.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

using namespace paramtest;

namespace
{

// Drives a patcher's parameter hub through its messages and functions and compares the answers
// with values worked out by hand or by a plain model. The Hub fixture makes parameters on knobs
// and reads back the hub's count and list, while a Listener attached to the hub records the names
// of the notices it sends. Lists and indexes are mostly read after regather(), since a deleted
// parameter's placeholder stays until a gather prunes it. Coalesced notices and the removal of a
// surplus hub wait in the queue, so those tests call sched_dequeue() before looking. The address
// table under the hub is tested alone, against a standard map.
struct Listener {
    t_object ob;
    std::vector<std::string> *heard;
    long visible;
};

// The class is made and registered once, on first use, and shared by the tests. Its notify method
// writes through heard, so a test must set heard after object_alloc and before attaching, and must
// detach before that vector goes out of scope.
t_kivclass *listener_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("hublistener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        auto notify = [](Listener *l, t_symbol *, t_symbol *msg, void *, void *data) {
            l->heard->push_back(msg->name);
            if (msg == gensym("param_valuechanged"))
                l->visible = long(reinterpret_cast<intptr_t>(data));
        };
        class_addmethod(k, fn(+notify), "notify", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class Hub : public ParamFixture
{
  protected:
    // The defaults give an indexed parameter: type 0, visible, order 0, so parameters made with a
    // name alone are sorted by that name. The attributes go in as text, as set() takes them.
    t_param_object *named(const char *name, const char *order = "0", const char *type = "0")
    {
        t_param_object *p = param(knob());
        set(p, "parameter_type", type);
        set(p, "parameter_invisible", "0");
        set(p, "parameter_order", order);
        set(p, "parameter_longname", name);
        return p;
    }

    long count()
    {
        // Starts at -1 so that a call which leaves the out untouched can't pass for an empty hub.
        long n = -1;
        object_method(hub(), gensym("getparamcount"), &n);
        return n;
    }

    // Copies the names out before the array is freed; the array belongs to the caller, and with no
    // parameters the pointer may still be null.
    std::vector<std::string> list()
    {
        long n = 0;
        _param_object **ps = nullptr;
        param_hub_getparamarray(hub(), &n, &ps);
        std::vector<std::string> out;
        for (long i = 0; i < n; ++i)
            out.push_back(name(rec(ps[i])));
        if (ps)
            sysmem_freeptr(ps);
        return out;
    }
};

TEST_F(Hub, EmptyPatcherHasNoParameters)
{
    EXPECT_EQ(count(), 0);
    // The answer comes back as a pointer-sized value, so null here means no and non-null means
    // yes.
    EXPECT_EQ(object_method(hub(), gensym("hasparameters")), nullptr);
    EXPECT_TRUE(list().empty());
}

TEST_F(Hub, ListIsInOrderThenByName)
{
    named("b", "1");
    named("c", "0");
    named("a", "1");
    t_param_object *z = named("z", "0");
    regather();
    // By order first: c and z have 0, a and b have 1. Within each order the name decides, so z
    // comes before a, at index 1, and b ends at 3.
    EXPECT_EQ(list(), (std::vector<std::string>{"c", "z", "a", "b"}));
    EXPECT_EQ(z->index, 1);
    EXPECT_EQ(param_hub_get_param_index(hub(), gensym("b")), 3);
    EXPECT_NE(object_method(hub(), gensym("hasparameters")), nullptr);
    // Changing an order re-sorts at once and tells the clients.
    auto *l = static_cast<Listener *>(object_alloc(listener_class()));
    std::vector<std::string> heard;
    l->heard = &heard;
    object_attach_byptr_register(&l->ob, hub(), gensym("nobox"));
    set(z, "parameter_order", "5");
    object_attr_touch(&z->ob, gensym("parameter_order"));
    // No regather() runs between the change and this read. With order 5, z moves from second place
    // to behind b, whose order is 1.
    EXPECT_EQ(list(), (std::vector<std::string>{"c", "a", "b", "z"}));
    EXPECT_NE(std::find(heard.begin(), heard.end(), "param_modify"), heard.end());
    // Detach first, so that the hub holds no client pointer to a freed listener.
    object_detach_byptr(&l->ob, hub());
    object_free(l);
}

// Ties are broken by the first bytes of the names before their texts are
// compared: names alike in their first eight bytes, shorter than eight,
// with bytes above 127 or differing in case come out as strcmp has them.
TEST_F(Hub, TiesSortAsTheNamesTextsWhateverTheyBeginWith)
{
    const std::vector<std::string> names = {
        "abcdefgh",         "abcdefghi", "abcdefg",  "abcdefgha",         "abcdefgh2", "abcdefghij",
        "Abcdefgh",         "ab",        "a",        "\xc3\xa9t\xc3\xa9", "\x7f",      "b",
        "abcdefgh\xc3\xa9", "abcdefgi",  "abcdefghh", "abcdefghijklmnopq", "abcdefghijklmnop", "abcdefghijklmnopA",
        "abcdefghijklmno",  "abcdefghijklmnoq"};
    for (const std::string &n : names)
        named(n.c_str());
    regather();
    std::vector<std::string> expected = names;
    // strcmp compares bytes as unsigned, so the name starting with \xc3 comes after "\x7f", and
    // "Abcdefgh" before "a". "abcdefgh\xc3\xa9" still precedes "abcdefgi", because the eighth byte
    // decides before the high one is reached. The names are all different, so an unstable sort is
    // enough.
    std::sort(expected.begin(), expected.end(), [](const std::string &a, const std::string &b) {
        return std::strcmp(a.c_str(), b.c_str()) < 0;
    });
    EXPECT_EQ(list(), expected);
    // Each of these parameters is visible and of type 0, so its index equals its place in the
    // list.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(param_hub_get_param_index(hub(), gensym(expected[i].c_str())), t_atom_long(i))
            << expected[i];
}

// The list and indexes a gather gives are what a walk of the parameter
// table, sorted stably by order and name, gives: through new parameters,
// changed orders and names, placeholders pruned and taken over, and two
// parameters that compare equal (which keep the walk's order), however the
// table hands its values to the hub.
TEST_F(Hub, GatherGivesWhatAWalkOfTheTableSortedGives)
{
    // The reference answer, built without the hub: the table's values in walk order, then a stable
    // sort, so that records equal in order and name keep the order of the walk.
    auto expected = [this] {
        std::vector<t_param_object *> out;
        for (t_object *v : params::hashtab_values(params::name_table(param_object_patcher_to_hashtab_name(patcher_))))
            out.push_back(reinterpret_cast<t_param_object *>(v));
        std::stable_sort(out.begin(), out.end(), [](const t_param_object *a, const t_param_object *b) {
            if (a->order != b->order)
                return a->order < b->order;
            return std::strcmp(a->longname->name, b->longname->name) < 0;
        });
        return out;
    };
    // Returns records and not names, because two parameters of one name could otherwise be swapped
    // unnoticed.
    auto listed = [this] {
        long n = 0;
        _param_object **ps = nullptr;
        param_hub_getparamarray(hub(), &n, &ps);
        std::vector<t_param_object *> out;
        for (long i = 0; i < n; ++i)
            out.push_back(rec(ps[i]));
        if (ps)
            sysmem_freeptr(ps);
        return out;
    };
    std::vector<t_param_object *> ps;
    std::vector<t_object *> boxes;
    // Keeps ps and boxes in step, so one subscript gives a parameter and the box it lives in.
    // named() has just made the knob, which makes the last entry of boxes_ its box.
    auto add = [&](const std::string &longname, long order, const char *invisible) {
        t_param_object *p = named(longname.c_str(), std::to_string(order).c_str());
        set(p, "parameter_invisible", invisible);
        ps.push_back(p);
        boxes.push_back(boxes_.back());
    };
    // Names alike in their first sixteen bytes and orders shared by many.
    for (long i = 0; i < 60; ++i)
        add("parameter number " + std::to_string(i), i % 4, i % 7 == 3 ? "1" : i % 11 == 5 ? "2" : "0");
    // Lives outside the steps because one step saves the name here and the next puts it back.
    t_symbol *held_name = nullptr;
    // One change to the parameters and the label shown if the checks after it fail. The steps
    // build on each other: each works on what the earlier ones left, so their order matters.
    struct Step {
        const char *what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"first gather", [] {}},
        {"gathered again, unchanged", [] {}},
        {"orders changed",
         [&] {
             // Gives orders from 7 down to -1, negative ones included: ps[5] gets 7 - 5 = 2 and
             // ps[35] gets 7 - 8 = -1.
             for (size_t i = 0; i < ps.size(); i += 5)
                 set(ps[i], "parameter_order", std::to_string(7 - long(i) % 9).c_str());
         }},
        {"renamed",
         [&] {
             // The numbers fall as i rises, against the order of creation: with 60 parameters
             // ps[1] becomes "renamed 59" and ps[7] "renamed 53". As text, "renamed 5" sorts
             // before both.
             for (size_t i = 1; i < ps.size(); i += 6)
                 set(ps[i], "parameter_longname", ("renamed " + std::to_string(ps.size() - i)).c_str());
         }},
        {"hidden, shown and given types that are not indexed",
         [&] {
             for (size_t i = 2; i < ps.size(); i += 7)
                 set(ps[i], "parameter_invisible", i % 2 ? "0" : "1");
             for (size_t i = 3; i < ps.size(); i += 8)
                 set(ps[i], "parameter_type", i % 2 ? "3" : "1");
         }},
        {"an index set as an attribute", [&] { set(ps[10], "parameter_index", "99"); }},
        {"a placeholder flag set as an attribute", [&] { set(ps[12], "parameter_bogus", "1"); }},
        {"flag cleared again", [&] { set(ps[12], "parameter_bogus", "0"); }},
        {"boxes deleted, their placeholders pruned",
         [&] {
             // Takes 2, 11, 20 and so on. The gather that follows prunes these records, so their
             // ps entries must not be used afterwards; the later steps touch ps[4] and ps[8],
             // which are not among them.
             for (size_t i = 2; i < ps.size(); i += 9) {
                 forget(boxes[i]);
                 object_free(boxes[i]);
                 boxes[i] = nullptr;
             }
         }},
        {"new parameters",
         [&] {
             for (long i = 0; i < 12; ++i)
                 add("later " + std::to_string(i), i % 3, "0");
         }},
        {"two parameters of one name and order",
         [&] {
             // The table has not heard of the new name: both stay in it.
             held_name = ps[4]->longname;
             // Written straight into the record, since set() would go through the attribute and
             // its handling of names. With name and order both equal, the sort has nothing left to
             // tell the two apart.
             ps[4]->longname = ps[8]->longname;
             ps[4]->order = ps[8]->order;
             params::record_written();
         }},
        {"told apart again",
         [&] {
             // The name alone is restored; the order stays that of ps[8], so from here on the name
             // separates them.
             ps[4]->longname = held_name;
             params::record_written();
         }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        regather();
        // Worked out after the gather, so that the placeholders it pruned are gone from the table
        // too.
        const std::vector<t_param_object *> want = expected();
        ASSERT_EQ(listed(), want);
        t_atom_long next = 0;
        for (t_param_object *p : want) {
            // Indexes run without gaps over the parameters that qualify, while the others stay
            // listed with -1: a visible number, a type 3 and another number get 0, -1 and 1. This
            // also shows that an index set by hand, such as the 99 above, doesn't outlast a
            // gather.
            const bool indexed = p->owner && p->type <= 2 && p->bogus == 0 && p->invisible == 0;
            EXPECT_EQ(p->index, indexed ? next++ : -1) << name(p);
        }
        EXPECT_EQ(count(), next);
    }
}

// The hub's address-keyed table against a standard map over a run of
// stores, erasures and look-ups, with keys that crowd a small block so that
// erasing has entries to move back (and past the block's end).
TEST(HubAddressTable, AgreesWithAStandardMapThroughStoresAndErasures)
{
    // Only the addresses serve as keys; the bytes are never read. A thousand neighbouring
    // addresses make the same keys come up again and again.
    static char pool[1000];
    params::t_ptrmap<char, int> table;
    std::unordered_map<char *, int> model;
    // A fixed seed, with plain remainders in place of a distribution, gives the same run each
    // time, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int step = 0; step < 200000; ++step) {
        char *k = pool + rng() % sizeof pool;
        // Half the steps store, three in ten erase, one in ten looks up, and the rest clear once
        // in about 2000 draws, some ten times in the run. Between clears about 5/8 of the keys,
        // some 625, are present.
        const unsigned op = rng() % 10;
        if (op < 5) {
            const int v = int(rng() % 1000);
            // set() answers true for a new key and false for an overwritten one. The model is
            // asked before it is written, or the key would always be found there.
            EXPECT_EQ(table.set(k, v), model.find(k) == model.end());
            model[k] = v;
        } else if (op < 8) {
            EXPECT_EQ(table.erase(k), model.erase(k) == 1);
        } else if (op == 8) {
            int *v = table.find(k);
            auto it = model.find(k);
            ASSERT_EQ(v != nullptr, it != model.end());
            if (v) {
                EXPECT_EQ(*v, it->second);
            }
        } else if (rng() % 2000 == 0) {
            table.clear();
            model.clear();
        }
        ASSERT_EQ(table.size(), model.size());
    }
    size_t seen = 0;
    // A failed ASSERT inside the lambda leaves just that call, before the iterator is
    // dereferenced, and the walk goes on. The count afterwards catches entries the walk skipped.
    table.each([&](char *k, int v) {
        ++seen;
        auto it = model.find(k);
        ASSERT_NE(it, model.end());
        EXPECT_EQ(it->second, v);
    });
    EXPECT_EQ(seen, model.size());
    // Null is not a key: it is not found, and storing under it is refused.
    EXPECT_FALSE(table.contains(nullptr));
    EXPECT_FALSE(table.set(nullptr, 1));
}

TEST_F(Hub, OnlyAutomatedNumbersAreIndexed)
{
    named("float");
    t_param_object *stored = named("stored");
    set(stored, "parameter_invisible", "1");
    named("blob", "0", "3");
    t_param_object *gone = named("gone");
    regather();
    // float and gone count; stored is left out by its visibility and blob by its type 3.
    EXPECT_EQ(count(), 2);
    t_object *box = nullptr;
    // The owner is the knob itself; the box around it, which is what gets deleted, is found under
    // "#B".
    object_obex_lookup(gone->owner, gensym("#B"), &box);
    forget(box);
    object_free(box);
    // The placeholder stays listed until the next gather prunes it.
    EXPECT_EQ(list().size(), 4u);
    regather();
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(list(), (std::vector<std::string>{"blob", "float", "stored"}));
    EXPECT_EQ(stored->index, -1);
    EXPECT_EQ(param_hub_get_param_index(hub(), gensym("blob")), -1);
    EXPECT_EQ(object_parameter_get_param_object(patcher_, gensym("gone")), nullptr);
}

TEST_F(Hub, NewParameterTakesAPlaceholdersPlaceAndIndex)
{
    named("a");
    t_param_object *b = named("b");
    named("c");
    regather();
    ASSERT_EQ(b->index, 1);
    t_object *box = nullptr;
    object_obex_lookup(b->owner, gensym("#B"), &box);
    forget(box);
    object_free(box);
    t_param_object *again = named("b");
    // No gather has run since the box was deleted, so the index comes from the placeholder that b
    // left. The old pointer b is not used again.
    EXPECT_EQ(again->index, 1);
    EXPECT_EQ(list(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(param_hub_get_param_index(hub(), gensym("b")), 1);
}

TEST_F(Hub, ManyValueChangesGiveOneNotice)
{
    t_object *k1 = knob();
    t_param_object *p1 = param(k1);
    set(p1, "parameter_type", "0");
    set(p1, "parameter_invisible", "2");
    set(p1, "parameter_longname", "hidden");
    t_object *k2 = knob();
    set(param(k2), "parameter_type", "0");
    set(param(k2), "parameter_invisible", "0");
    set(param(k2), "parameter_longname", "shown");
    regather();
    auto *l = static_cast<Listener *>(object_alloc(listener_class()));
    std::vector<std::string> heard;
    l->heard = &heard;
    object_attach_byptr_register(&l->ob, hub(), gensym("nobox"));
    // Runs off whatever the setup queued before the record is cleared, so that the counts below
    // belong to the four value changes alone.
    sched_dequeue();
    heard.clear();
    for (double v : {1.0, 2.0, 3.0}) {
        double d = 0, real = v;
        object_parameter_value_set(k1, 1, &d, &real, 0);
    }
    double d = 0, real = 9;
    object_parameter_value_set(k2, 1, &d, &real, 0);
    // Each change is reported at once, three for the hidden parameter and one for the shown one,
    // while the summary notice waits for the queue.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "parameter_valuemodified"), 4);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "param_valuechanged"), 0);
    sched_dequeue();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "param_valuechanged"), 1);
    // The number the notice carried in its data, with "shown" among the changed parameters.
    EXPECT_EQ(l->visible, 1);
    object_detach_byptr(&l->ob, hub());
    object_free(l);
}

TEST_F(Hub, CountGathersFirstAndNullOutDoesNothing)
{
    named("a");
    EXPECT_EQ(object_method(hub(), gensym("has_gathered")), nullptr);
    // With no place for the answer the call returns before gathering, as the unchanged
    // has_gathered shows; the count() below then gathers by itself.
    EXPECT_EQ(object_method(hub(), gensym("getparamcount"), nullptr), nullptr);
    EXPECT_EQ(object_method(hub(), gensym("has_gathered")), nullptr);
    EXPECT_EQ(count(), 1);
    EXPECT_NE(object_method(hub(), gensym("has_gathered")), nullptr);
}

TEST_F(Hub, QueriesByIndex)
{
    t_param_object *i = named("int", "0", "1");
    set(i, "parameter_range", "0 10");
    set(i, "parameter_modmode", "4");
    t_param_object *e = named("wave", "1", "2");
    set(e, "parameter_enum", "sine saw");
    set(e, "parameter_invisible", "0");
    regather();
    // An odd starting value, so that an out left unwritten shows. The second query must likewise
    // replace the 4 with 0.
    long mode = -5;
    object_method(hub(), gensym("getparammodmode"), 0L, &mode);
    EXPECT_EQ(mode, 4);
    object_method(hub(), gensym("getparammodmode"), 1L, &mode);
    EXPECT_EQ(mode, 0);
    float lo = -1, hi = -1;
    object_method(hub(), gensym("getparamvaluerange"), 1L, &lo, &hi);
    // An enum's values run from 0 to its last item, so two names give a top of 1.
    EXPECT_FLOAT_EQ(hi, 1);
    const char *nm = nullptr;
    EXPECT_EQ(object_method(hub(), gensym("getparamname"), 1L, &nm), nullptr);
    EXPECT_STREQ(nm, "wave");
    const char **names = nullptr;
    long n = 0;
    object_method(hub(), gensym("getparamenumnames"), 1L, &names, &n);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(names[1], "saw");
    // A parameter that is no enum resets both outs, overwriting the two names left by the query
    // before.
    object_method(hub(), gensym("getparamenumnames"), 0L, &names, &n);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(names, nullptr);
    // A bad index answers -1 with the outs reset.
    for (long bad : {-1L, 2L, 99L}) {
        // Two parameters make 0 and 1 the valid indexes, so 2 is the first past the end. The outs
        // hold something else beforehand, so the reset can be seen.
        long type = 7;
        EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(hub(), gensym("getparamtype"), bad, &type)), -1);
        EXPECT_EQ(type, -1);
        nm = "x";
        EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(hub(), gensym("getparamname"), bad, &nm)), -1);
        EXPECT_EQ(nm, nullptr);
    }
}

TEST_F(Hub, ByNameSetsRealValuesAndTheQueryObjectCountsHiddenOnes)
{
    t_param_object *a = named("level", "0", "0");
    set(a, "parameter_range", "0. 10.");
    t_param_object *h = named("hidden", "1", "1");
    set(h, "parameter_invisible", "2");
    named("data", "2", "3");
    regather();
    using t_setter = long (*)(t_object *, t_symbol *, double);
    // The setter takes a double by value, so it is fetched and called through a pointer of its own
    // signature.
    auto setter = reinterpret_cast<t_setter>(
        reinterpret_cast<void (*)()>(zgetfn(hub(), gensym("setparamvaluebyname"))));
    ASSERT_NE(setter, nullptr);
    // The value is in the parameter's own units: 7.5 within 0 to 10 reaches the knob as 7.5, not
    // as a fraction of the range.
    EXPECT_EQ(setter(hub(), gensym("level"), 7.5), 0);
    EXPECT_DOUBLE_EQ(knobvalue(a->owner), 7.5);
    // The parameter exists but is not indexed, and gets the same -1 as an unknown name.
    EXPECT_EQ(setter(hub(), gensym("hidden"), 1), -1);
    EXPECT_EQ(setter(hub(), gensym("nobody"), 1), -1);
    double v = 0;
    object_method(hub(), gensym("getparamvaluebyname"), gensym("level"), &v);
    EXPECT_DOUBLE_EQ(v, 7.5);
    // Counts level and hidden; data stays out because of its type 3, and the name check below
    // draws the same line.
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(hub(), gensym("api_getparamcount"))), 2);
    EXPECT_NE(object_method(hub(), gensym("api_verify_paramname"), gensym("hidden")), nullptr);
    EXPECT_EQ(object_method(hub(), gensym("api_verify_paramname"), gensym("data")), nullptr);
    auto *names = static_cast<t_atomarray *>(object_method(hub(), gensym("api_getparamnames")));
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(atomarray_getsize(names), 2);
    // The array of names is the caller's to free.
    object_free(names);
}

TEST_F(Hub, FocusMovesBetweenParameters)
{
    t_param_object *a = named("a");
    t_param_object *b = named("b");
    regather();
    // At most one of the two has the focus: giving it to b takes it from a. The hub's message
    // takes the parameter record, whereas object_parameter_wants_focus() below takes the owning
    // object and reaches the same state.
    object_method(hub(), gensym("wantsfocus"), a);
    EXPECT_EQ(a->focus, 1);
    object_method(hub(), gensym("wantsfocus"), b);
    EXPECT_EQ(a->focus, 0);
    EXPECT_EQ(b->focus, 1);
    object_method(hub(), gensym("unselectdevice"));
    EXPECT_EQ(b->focus, 0);
    EXPECT_EQ(object_parameter_wants_focus(a->owner), 0);
    EXPECT_EQ(a->focus, 1);
}

} // namespace

// A subpatcher given a hub of its own before the top patcher had one (its
// parameters registered before it knew its holder) loses it once the
// holder's hub is made outside a load: only the holder's hub stands.
TEST_F(Hub, OnlyTheHolderKeepsAHubOnceItsOwnIsMade)
{
    t_object *box = newobj("p inner");
    t_object *inner = box ? objbox::held(box) : nullptr;
    ASSERT_TRUE(inner);
    ASSERT_EQ(jpatcher_get_hubholder(inner), patcher_) << "a plain subpatcher is no hub holder";
    // With 1 the call makes a hub if there is none; with 0, as below, it just looks. The inner hub
    // has to be made first, before its holder has one, for this case to arise.
    ASSERT_TRUE(parameter_get_hub_for_patcher(inner, 1));
    ASSERT_TRUE(parameter_get_hub_for_patcher(patcher_, 1));
    // The inner hub is gone once the queue has run, so no pointer to it is kept from above.
    sched_dequeue();
    EXPECT_EQ(parameter_get_hub_for_patcher(inner, 0), nullptr);
    EXPECT_TRUE(parameter_get_hub_for_patcher(patcher_, 0));
}

// Patch cords as objects: made from arguments and from document
// dictionaries, refused with the reasons posted, written back, plugged into
// their outlets in destination order, unplugged, disabled, completed while
// drawn and animated; and the accessors and document helpers beside them.
#include "tests/model/jpatchline_fixture.h"
#include "model/cords/jpatchline_internal.h"
#include "support/atom_builders.h"

#include <cmath>
#include <cstring>

using namespace cordtest;

namespace
{

// Symbols are interned, so two calls with the same text give the same pointer and the tests can
// compare symbols with plain equality.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Reading the console also empties it. Tests drop a console_rows() result before the step they
// check, so the next texts() holds just that step's messages.
std::vector<std::string> texts()
{
    std::vector<std::string> out;
    for (const ConsoleRow &r : console_rows())
        out.push_back(r.text);
    return out;
}

// Matches on part of a message, so a test names the telling words and ignores whatever else is in
// the row. An empty list gives false.
bool has(const std::vector<std::string> &v, const std::string &t)
{
    for (const std::string &s : v)
        if (s.find(t) != std::string::npos)
            return true;
    return false;
}

// A cast from void* does not move the address, so x must begin with its t_object header, as the
// cords and test boxes passed here do.
t_object *ob(void *x)
{
    return static_cast<t_object *>(x);
}

// A "lines" entry naming boxes by id.
t_dictionary *lines_entry(const char *src, long outlet, const char *dst, long inlet)
{
    // The caller owns the result and frees it once the cord has been made from it.
    t_dictionary *d = dictionary_new();
    t_atom a[2];
    atom_setsym(a, sym(src));
    atom_setlong(a + 1, outlet);
    dictionary_appendatoms(d, sym("source"), 2, a);
    // The same two atoms are refilled for the destination, and the array ends with this function,
    // so the dictionary must by now hold its own copy of the source pair.
    atom_setsym(a, sym(dst));
    atom_setlong(a + 1, inlet);
    dictionary_appendatoms(d, sym("destination"), 2, a);
    return d;
}

// Adds cords made from a document entry to the cords made from arguments that the fixture offers.
class Cords : public CordFixture
{
  protected:
    // The patcher goes in atom 0 and the entry in atom 1. The entry still belongs to the caller,
    // who frees it after the call, also when no cord was made.
    t_jpatchline *from_dict(t_dictionary *d)
    {
        t_atom av[2];
        atom_setobj(av, p);
        atom_setobj(av + 1, d);
        return cord_atoms(2, av);
    }
};

// ---------------------------------------------------------------- made from arguments

TEST_F(Cords, FromArgumentsConnectsAndCarriesMessages)
{
    // After the id come x, y, the number of inlets and the number of outlets. Here outlet 1 and
    // inlet 2 are the last ones, which shows that both numbers count from 0.
    TestBox *a = box("obj-1", 10, 10, 1, 2);
    TestBox *b = box("obj-2", 10, 100, 3, 0);
    t_jpatchline *x = cord(a, 1, b, 2);
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(x->plugged);
    EXPECT_EQ(x->outlet, a->out[1]);
    EXPECT_EQ(x->inlet, jbox_getinlet(ob(b), 2));
    EXPECT_EQ(jpatchline_get_box1(ob(x)), ob(a));
    EXPECT_EQ(jpatchline_get_outletnum(ob(x)), 1);
    EXPECT_EQ(jpatchline_get_box2(ob(x)), ob(b));
    EXPECT_EQ(jpatchline_get_inletnum(ob(x)), 2);
    EXPECT_EQ(jpatchline_get_pending(ob(x)), 0);
    EXPECT_EQ(jpatchline_get_nextline(ob(x)), nullptr);
    EXPECT_DOUBLE_EQ(jpatchline_get_straightthresh(ob(x)), 6.0);
    EXPECT_EQ(x->lastorder, -1);
    EXPECT_EQ(ncords(), 1);
    // The notes about cords are read after flush(), which lets the queued notifications through.
    flush();
    ASSERT_FALSE(linenotes().empty());
    EXPECT_EQ(linenotes().back().msg, "newobject");

    outlet_int(a->out[1], 42);
    ASSERT_EQ(deliveries().size(), 1u);
    EXPECT_EQ(deliveries()[0].box, b);
    EXPECT_EQ(deliveries()[0].inlet, 2);
    EXPECT_EQ(deliveries()[0].value, 42);
    outlet_int(a->out[0], 1); // the other outlet is not connected
    EXPECT_EQ(deliveries().size(), 1u);
}

TEST_F(Cords, ObjectsAndThePatcherAreToldOfConnections)
{
    TestBox *a = box("obj-1", 10, 10, 1, 1);
    TestBox *b = box("obj-2", 10, 100, 2, 0);
    t_jpatchline *x = cord(a, 0, b, 1);
    ASSERT_NE(x, nullptr);
    // The two boxes are told during the call itself, source first and then destination, so no
    // flush() comes before this check. The second value is 1 for a connection and 0 for a
    // disconnection.
    ASSERT_EQ(updates().size(), 2u);
    EXPECT_EQ(updates()[0], std::make_pair(a, 1L));
    EXPECT_EQ(updates()[1], std::make_pair(b, 1L));
    flush();
    bool connected = false;
    // The note is searched for instead of taken from the end, because the newobject note arrives
    // after a cord is made too and is the last one in the test above.
    for (const LineNote &n : linenotes())
        connected = connected || (n.cord == ob(x) && n.msg == "lineconnected");
    EXPECT_TRUE(connected);

    // An order report reaches the objects only when the position changed.
    updates().clear();
    jpatchline_patchlineupdate(x, 2);
    EXPECT_EQ(updates().size(), 2u);
    // The count is not cleared between the two reports: the first adds one update for each end,
    // and the repeated position 2 must leave it at 2, not 4.
    jpatchline_patchlineupdate(x, 2);
    EXPECT_EQ(updates().size(), 2u);

    updates().clear();
    linenotes().clear();
    // Unplugging ends the connection but not the cord, which is freed separately further down and
    // still sends its own note then.
    jpatchline_unplug(x);
    ASSERT_EQ(updates().size(), 2u);
    EXPECT_EQ(updates()[0].second, 0);
    flush();
    bool disconnected = false;
    for (const LineNote &n : linenotes())
        disconnected = disconnected || (n.cord == ob(x) && n.msg == "linedisconnected");
    EXPECT_TRUE(disconnected);

    linenotes().clear();
    object_free(x);
    flush();
    ASSERT_FALSE(linenotes().empty());
    EXPECT_EQ(linenotes().back().msg, "free");
    EXPECT_EQ(ncords(), 0);
    // Nothing has been sent through this outlet before, so an empty list shows that freeing the
    // cord left no connection behind.
    outlet_int(a->out[0], 5);
    EXPECT_TRUE(deliveries().empty());
}

// The order comes from where the boxes are, not from when the cords were made: they are made left,
// lower, right and served right, lower, left. The two boxes at x 100 tie, and the one higher up,
// at y 100, goes before the one at y 200.
TEST_F(Cords, AnOutletDeliversToTheRightmostDestinationFirst)
{
    TestBox *a = box("obj-1", 10, 10, 1, 1);
    TestBox *left = box("obj-2", 50, 100, 1, 0);
    TestBox *right = box("obj-3", 100, 100, 1, 0);
    TestBox *lower = box("obj-4", 100, 200, 1, 0);
    t_jpatchline *toleft = cord(a, 0, left, 0);
    ASSERT_NE(toleft, nullptr);
    ASSERT_NE(cord(a, 0, lower, 0), nullptr);
    ASSERT_NE(cord(a, 0, right, 0), nullptr);
    outlet_int(a->out[0], 7);
    ASSERT_EQ(deliveries().size(), 3u);
    EXPECT_EQ(deliveries()[0].box, right);
    EXPECT_EQ(deliveries()[1].box, lower);
    EXPECT_EQ(deliveries()[2].box, left);

    // The position among the outlet's connections is written with the cord.
    t_dictionary *d = dictionary_new();
    jpatchline_appendtodictionary(toleft, d);
    // Starts at a value that is no position, so an entry that was never written cannot pass for
    // one.
    t_atom_long order = -1;
    EXPECT_EQ(dictionary_getlong(d, sym("order"), &order), 0);
    // Positions count from 0 in order of delivery: right is 0, lower is 1 and left is 2.
    EXPECT_EQ(order, 2);
    object_free(d);
}

TEST_F(Cords, RefusedCordsSayWhyAndLeaveNothing)
{
    TestBox *a = box("obj-1", 10, 10, 1, 1);
    TestBox *b = box("obj-2", 10, 100, 2, 0);
    TestBox *bogus = box("obj-3", 200, 100, 1, 0);
    // Only the flag is set here. The placeholders that do grow, in the next test, also have a
    // heldobject.
    bogus->b.bogus = 1;
    // Drops whatever making the boxes posted, so the first case reads its own messages alone.
    console_rows();

    struct Case {
        const char *what;
        TestBox *src;
        long outlet;
        TestBox *dst;
        long inlet;
        const char *posted; // null: refused silently
    } cases[] = {
        {"both ends loose", nullptr, -1, nullptr, -1, nullptr},
        {"negative outlet", a, -1, b, 0, nullptr},
        {"negative inlet", a, 0, b, -3, nullptr},
        {"outlet past the last", a, 1, b, 0, "patchcord outlet out of range: deleting patchcord"},
        {"inlet past the last", a, 0, b, 2, "patchcord inlet out of range: deleting patchcord"},
        {"placeholder that cannot grow", a, 0, bogus, 4, nullptr},
    };
    // The boxes are shared by all cases, so a case that left something behind would also spoil the
    // ones after it. Box a has one outlet and b has two inlets, which makes outlet 1 and inlet 2
    // the first numbers out of range.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cord(c.src, c.outlet, c.dst, c.inlet), nullptr);
        const std::vector<std::string> said = texts();
        if (c.posted) {
            EXPECT_TRUE(has(said, c.posted));
        }
        EXPECT_EQ(ncords(), 0);
        // A refusal on the inlet side comes with a valid outlet, so this checks that no half-made
        // connection stays on the source.
        EXPECT_FALSE(a->out[0]->o_connections);
    }

    // Atom 0 must be the patcher.
    t_atom av[1];
    // A number in place of the patcher object is enough to be refused, with a message of its own.
    atom_setlong(av, 3);
    EXPECT_EQ(cord_atoms(1, av), nullptr);
    EXPECT_TRUE(has(texts(), "jpatchline_new: missing patcher"));
}

TEST_F(Cords, APlaceholderBoxGrowsTheInletsAndOutletsItsCordsNeed)
{
    TestBox *ghost = box("obj-1", 10, 10, 1, 0);
    TestBox *b = box("obj-2", 10, 100, 1, 0);
    TestBox *ghost2 = box("obj-3", 100, 100, 1, 0);
    // Both marks are needed for growth: the flag that makes the box a placeholder and a held
    // object, for which the box itself serves here.
    for (TestBox *g : {ghost, ghost2}) {
        g->b.bogus = 1;
        g->b.heldobject = reinterpret_cast<t_object *>(g);
    }
    console_rows();
    t_jpatchline *x = cord(ghost, 2, b, 0);
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(texts().empty()); // no "out of range" for a placeholder
    // Asking for outlet 2 on a box without outlets makes all those up to it, so there are 2 + 1 =
    // 3.
    EXPECT_EQ(jbox_numoutlets(ob(ghost)), 3);
    EXPECT_EQ(x->outlet, jbox_getoutlet(ob(ghost), 2));
    // The second cord grows the other side: the source already has outlet 0, while inlet 3 takes
    // the destination from one inlet to four.
    t_jpatchline *y = cord(ghost, 0, ghost2, 3);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(jbox_numinlets(ob(ghost2)), 4);
    // The cord y hangs on outlet 0, so a message through outlet 2 reaches b alone.
    outlet_int(x->outlet, 4);
    ASSERT_EQ(deliveries().size(), 1u);
    EXPECT_EQ(deliveries()[0].box, b);
}

TEST_F(Cords, ASecondCordBetweenTheSameEndsIsRefused)
{
    TestBox *a = box("obj-1", 10, 10, 1, 1);
    TestBox *b = box("obj-2", 10, 100, 2, 0);
    ASSERT_NE(cord(a, 0, b, 1), nullptr);
    console_rows();
    EXPECT_EQ(cord(a, 0, b, 1), nullptr);
    // The message counts from 1 while the code counts from 0, so outlet 0 and inlet 1 are posted
    // as outlet 1 and inlet 2.
    EXPECT_TRUE(has(texts(), "error connecting outlet 1 to cordtestbox inlet 2"));
    EXPECT_EQ(ncords(), 1);
    outlet_int(a->out[0], 9);
    // One delivery, not two: the first cord is still connected and the refused one added nothing
    // to the outlet.
    EXPECT_EQ(deliveries().size(), 1u);
}

TEST_F(Cords, ABoxOfAnotherPatcherIsRefused)
{
    TestBox *a = box("obj-1", 10, 10, 1, 1);
    TestBox *b = box("obj-2", 10, 100, 1, 0);
    // Clearing the box's patcher is enough to make it foreign, although it was made in this one.
    b->b.patcher = nullptr;
    EXPECT_EQ(cord(a, 0, b, 0), nullptr);
    EXPECT_TRUE(has(texts(), "not in its patcher"));
    // Puts the box back in its patcher before the fixture takes everything down.
    b->b.patcher = po();
}

// ---------------------------------------------------------------- documents

TEST_F(Cords, ADocumentEntryNamesItsBoxesById)
{
    TestBox *a = box("obj-1", 10, 10, 1, 1);
    TestBox *b = box("obj-2", 10, 100, 2, 0);
    t_dictionary *d = lines_entry("obj-1", 0, "obj-2", 1);
    t_jpatchline *x = from_dict(d);
    // The entry is freed before the cord is used, so the cord must not depend on it after it has
    // been made.
    object_free(d);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->box1, ob(a));
    EXPECT_EQ(x->box2, ob(b));
    outlet_int(a->out[0], 3);
    ASSERT_EQ(deliveries().size(), 1u);
    EXPECT_EQ(deliveries()[0].inlet, 1);
}

TEST_F(Cords, ADocumentEntryWithAnUnknownBoxOrBadOutletMakesNoCord)
{
    box("obj-1", 10, 10, 1, 1);
    box("obj-2", 10, 100, 2, 0);
    t_dictionary *d = lines_entry("obj-1", 0, "obj-9", 0);
    EXPECT_EQ(from_dict(d), nullptr);
    object_free(d);
    EXPECT_TRUE(has(texts(), "no box \"obj-9\""));
    // Both ids are known this time, but obj-1 has a single outlet, so outlet 1 fails on its range
    // instead of on the name.
    d = lines_entry("obj-1", 1, "obj-2", 0);
    EXPECT_EQ(from_dict(d), nullptr);
    object_free(d);
    EXPECT_TRUE(has(texts(), "patchcord outlet out of range: deleting patchcord"));
    EXPECT_EQ(ncords(), 0);
}

TEST_F(Cords, WrittenAndReadBackKeepsItsEndsFlagsColourAndMidpoints)
{
    TestBox *a = box("obj-1", 10, 10, 1, 1);
    TestBox *b = box("obj-2", 200, 150, 2, 0);
    t_jpatchline *x = cord(a, 0, b, 1);
    ASSERT_NE(x, nullptr);
    jpatchline_set_hidden(ob(x), 1);
    object_attr_setlong(ob(x), sym("disabled"), 1);
    t_jrgba red = {1, 0, 0, 1};
    jpatchline_set_color(ob(x), &red);
    EXPECT_TRUE(x->owncolor);
    t_atom mp[4];
    // Four numbers are two points, x before y: (80, 60) and (150, 90).
    atom_setfloat(mp, 80);
    atom_setfloat(mp + 1, 60);
    atom_setfloat(mp + 2, 150);
    atom_setfloat(mp + 3, 90);
    object_attr_setvalueof(ob(x), sym("midpoints"), 4, mp);
    // The points are read back from the cord, so the later comparison is with what the cord
    // reports and not with the numbers that were passed in.
    const std::vector<double> mids = attr_doubles(ob(x), "midpoints");

    t_dictionary *d = dictionary_new();
    ASSERT_EQ(jpatchline_appendtodictionary(x, d), 0);
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, sym("source"), &ac, &av), 0);
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(atom_getsym(av), sym("obj-1"));
    EXPECT_EQ(atom_getlong(av + 1), 0);
    EXPECT_TRUE(dictionary_hasentry(d, sym("color")));
    EXPECT_TRUE(dictionary_hasentry(d, sym("hidden")));
    EXPECT_TRUE(dictionary_hasentry(d, sym("disabled")));
    // The cord is the only one on its outlet and is disabled, and no order is written for it. With
    // three live cords on one outlet, as in the delivery test, there is an order entry.
    EXPECT_FALSE(dictionary_hasentry(d, sym("order")));

    // The first cord has to go before the entry is read, since a second cord between the same ends
    // is refused.
    object_free(x);
    ASSERT_EQ(ncords(), 0);
    t_jpatchline *y = from_dict(d);
    object_free(d);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->box1, ob(a));
    EXPECT_EQ(y->box2, ob(b));
    EXPECT_EQ(y->inletnum, 1);
    EXPECT_TRUE(y->hidden);
    EXPECT_TRUE(y->disabled);
    EXPECT_TRUE(y->owncolor);
    t_jrgba c;
    ASSERT_EQ(jpatchline_get_color(ob(y), &c), 0);
    EXPECT_EQ(c.red, 1);
    EXPECT_EQ(c.green, 0);
    EXPECT_EQ(attr_doubles(ob(y), "midpoints"), mids);
    // Disabled: plugged but out of the outlet's list.
    outlet_int(a->out[0], 1);
    EXPECT_TRUE(deliveries().empty());
}

TEST_F(Cords, AColourLikeThePatchersIsNotItsOwn)
{
    TestBox *a = box("obj-1", 10, 10, 1, 1);
    TestBox *b = box("obj-2", 10, 100, 1, 0);
    t_jpatchline *x = cord(a, 0, b, 0);
    ASSERT_NE(x, nullptr);
    t_dictionary *d = dictionary_new();
    // A cord with nothing changed writes none of these entries, so a missing entry means the
    // default when the document is read.
    jpatchline_appendtodictionary(x, d);
    EXPECT_FALSE(dictionary_hasentry(d, sym("color")));
    EXPECT_FALSE(dictionary_hasentry(d, sym("midpoints")));
    EXPECT_FALSE(dictionary_hasentry(d, sym("hidden")));
    object_free(d);

    t_jrgba own = {0.2, 0.4, 0.6, 1};
    jpatchline_set_color(ob(x), &own);
    EXPECT_TRUE(x->owncolor);
    // Answers 0 while the cord has a colour of its own and 1 once it matches the patcher's again.
    EXPECT_EQ(jpatchline_defaultattr(x, sym("patchlinecolor")), 0);
    t_jrgba pc;
    ASSERT_EQ(jpatchline_get_color(ob(x), &pc), 0);
    EXPECT_DOUBLE_EQ(pc.blue, 0.6);
    // What counts is the value and not the act of setting: giving the cord the patcher's own
    // colour makes it follow the patcher again.
    t_jrgba same = jpatchline_patchercolor(x);
    jpatchline_set_color(ob(x), &same);
    EXPECT_FALSE(x->owncolor);
    EXPECT_EQ(jpatchline_defaultattr(x, sym("patchlinecolor")), 1);

    // Fewer than three numbers are refused.
    t_atom two[2];
    atom_setfloat(two, 1);
    atom_setfloat(two + 1, 1);
    // The refusal must also leave the state alone, so the cord still has no colour of its own
    // afterwards.
    EXPECT_NE(object_attr_setvalueof(ob(x), sym("patchlinecolor"), 2, two), 0);
    EXPECT_FALSE(x->owncolor);

    // Formatting carries the colour only when the cord has its own.
    t_dictionary *f = jpatchline_getformatting(x);
    EXPECT_FALSE(dictionary_hasentry(f, sym("patchlinecolor")));
    // Unlike the document entry above, formatting carries hidden even when it is off, so applying
    // it can also show a hidden cord.
    EXPECT_TRUE(dictionary_hasentry(f, sym("hidden")));
    object_free(f);
}

TEST_F(Cords, FormattingCopiesFromOneCordToAnother)
{
    TestBox *a = box("obj-1", 10, 10, 1, 2);
    TestBox *b = box("obj-2", 10, 100, 1, 0);
    t_jpatchline *x = cord(a, 0, b, 0);
    // The second cord starts from another outlet, because two cords between the same ends cannot
    // exist.
    t_jpatchline *y = cord(a, 1, b, 0);
    ASSERT_TRUE(x && y);
    t_jrgba green = {0, 1, 0, 1};
    jpatchline_setcolor(x, &green);
    jpatchline_set_hidden(ob(x), 1);
    // The caller owns the dictionary and frees it after applying it.
    t_dictionary *f = jpatchline_getformatting(x);
    jpatchline_applyformatting(y, f);
    object_free(f);
    EXPECT_TRUE(y->owncolor);
    EXPECT_EQ(y->color.green, 1);
    EXPECT_TRUE(y->hidden);
    EXPECT_FALSE(y->disabled);
}

TEST_F(Cords, PointsOfACordWithTwoMidpoints)
{
    TestBox *a = box("obj-1", 10, 10, 1, 1);
    TestBox *b = box("obj-2", 300, 200, 1, 0);
    t_jpatchline *x = cord(a, 0, b, 0);
    ASSERT_NE(x, nullptr);
    // With -1 each new point goes after the ones already there, so the points come out in the
    // order of the calls.
    jpatchline_insertsegment(x, -1, 100, 80);
    jpatchline_insertsegment(x, -1, 250, 120);
    EXPECT_EQ(jpatchline_get_nummidpoints(ob(x)), 2);
    const std::vector<double> all = attr_doubles(ob(x), "allpoints");
    // Start, two midpoints and end are four points of two numbers each. Index 2 is the x of the
    // first midpoint and index 5 the y of the second.
    ASSERT_EQ(all.size(), 8u);
    double sx, sy, ex, ey;
    ASSERT_EQ(jpatchline_get_startpoint(ob(x), &sx, &sy), 0);
    ASSERT_EQ(jpatchline_get_endpoint(ob(x), &ex, &ey), 0);
    EXPECT_EQ(all[0], sx);
    EXPECT_EQ(all[1], sy);
    EXPECT_EQ(all[2], 100);
    EXPECT_EQ(all[5], 120);
    EXPECT_EQ(all[6], ex);
    EXPECT_EQ(all[7], ey);
}

// ---------------------------------------------------------------- plugging

TEST_F(Cords, DisablingHoldsTheConnectionOutOfTheOutlet)
{
    TestBox *a = box("obj-1", 10, 10, 1, 1);
    TestBox *b = box("obj-2", 10, 100, 1, 0);
    t_jpatchline *x = cord(a, 0, b, 0);
    ASSERT_NE(x, nullptr);
    jpatchline_setdisabled(x, 1);
    // Disabling twice must equal disabling once, since the single enable below has to bring the
    // connection back.
    jpatchline_setdisabled(x, 1);
    // The cord stays plugged while its connection is out of the outlet's list, so the two states
    // must not be taken for one another.
    EXPECT_TRUE(x->plugged);
    EXPECT_FALSE(a->out[0]->o_connections);
    outlet_int(a->out[0], 1);
    EXPECT_TRUE(deliveries().empty());
    object_attr_setlong(ob(x), sym("disabled"), 0);
    outlet_int(a->out[0], 2);
    ASSERT_EQ(deliveries().size(), 1u);

    // A disabled cord that was unplugged is plugged when enabled again.
    jpatchline_setdisabled(x, 1);
    jpatchline_unplug(x);
    EXPECT_FALSE(x->plugged);
    EXPECT_EQ(x->outlet, nullptr);
    jpatchline_setdisabled(x, 0);
    EXPECT_TRUE(x->plugged);
    // The delivery made before the cord was disabled is still listed and would make the count 2.
    deliveries().clear();
    outlet_int(a->out[0], 3);
    EXPECT_EQ(deliveries().size(), 1u);

    // Freeing a disabled cord leaves the outlet's list as it was.
    jpatchline_setdisabled(x, 1);
    // The connection has already left the outlet's list, so freeing must not try to take it out a
    // second time.
    object_free(x);
    EXPECT_FALSE(a->out[0]->o_connections);
}

TEST_F(Cords, InletNumbersFollowInletsAddedBeforeThem)
{
    TestBox *a = box("obj-1", 10, 10, 1, 1);
    TestBox *b = box("obj-2", 10, 100, 3, 0);
    t_jpatchline *x = cord(a, 0, b, 2);
    ASSERT_NE(x, nullptr);
    // A new inlet at the front of the chain: the connected one becomes the fourth.
    intin(b, 3);
    jpatchline_updateinletnum(x, 1);
    // The stored number was 2 and follows the inlet it is connected to, which is now at index 3.
    EXPECT_EQ(x->inletnum, 3);
    jpatchline_updateoutletnum(x, 0);
    EXPECT_EQ(x->outletnum, 0);
}

TEST_F(Cords, ALooseCordIsCompletedOnce)
{
    TestBox *a = box("obj-1", 10, 10, 1, 1);
    TestBox *b = box("obj-2", 10, 100, 2, 0);
    // One missing end gives a pending cord that can be completed later. Both ends missing is
    // refused, as the table of refused cords shows.
    t_jpatchline *x = cord(a, 0, nullptr, 0);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(jpatchline_get_pending(ob(x)), 1);
    EXPECT_FALSE(x->plugged);
    jpatchline_insertsegment(x, -1, 40, 90); // the point that follows the mouse
    console_rows();

    t_atom av[2];
    atom_setobj(av, b);
    atom_setlong(av + 1, 1);
    // Goes through the message instead of the function, with the box in the first atom and the
    // inlet in the second.
    EXPECT_EQ(object_method_typed(x, sym("completeconnection"), 2, av, nullptr), 0);
    EXPECT_TRUE(x->plugged);
    // The point that followed the mouse is dropped, otherwise the finished cord would keep a bend
    // where the mouse was.
    EXPECT_EQ(jpatchline_get_nummidpoints(ob(x)), 0);
    EXPECT_EQ(x->animation, nullptr); // outside a user event: no wiggle
    outlet_int(a->out[0], 8);
    ASSERT_EQ(deliveries().size(), 1u);
    EXPECT_EQ(deliveries()[0].inlet, 1);

    // Box and inlet are valid here, so the failure comes from the cord being complete already.
    EXPECT_EQ(jpatchline_completeconnection(x, ob(b), 0), -1);
    EXPECT_TRUE(has(texts(), "jpatchline_completeconnection: connection already completed."));
}

TEST_F(Cords, CompletingWithoutBothEndsOrWithABadInletFails)
{
    TestBox *a = box("obj-1", 10, 10, 1, 1);
    TestBox *b = box("obj-2", 10, 100, 1, 0);
    t_jpatchline *x = cord(a, 0, nullptr, 0);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(jpatchline_completeconnection_animated(x, nullptr, 0, 0), -1);
    EXPECT_TRUE(has(texts(), "jpatchline_completeeconnection: not enough information."));
    EXPECT_EQ(jpatchline_completeconnection_animated(x, ob(b), 5, 0), -1);
    EXPECT_TRUE(has(texts(), "patchcord inlet out of range: deleting patchcord"));
    // The cord is still read after both failures, so a failed completion must leave it alive and
    // loose, whatever the message says.
    EXPECT_FALSE(x->plugged);
}

// ---------------------------------------------------------------- animations

class CordAnimations : public Cords
{
  protected:
    // Moves time on in steps of 11 ms from the present, running the scheduler and then the queue
    // at each step. A time of 0 still makes one step, and the last step can fall short of ms: 260
    // ends at 23 * 11 = 253. Tests that call it several times in a row count on the clock having
    // moved with the scheduler.
    void run_for(double ms)
    {
        double now = 0;
        clock_getftime(&now);
        for (double t = 0; t <= ms; t += 11) {
            scheduler_settime(nullptr, now + t);
            scheduler_run(scheduler_getglobal(), now + t);
            sched_dequeue();
        }
    }
};

TEST_F(CordAnimations, ACompletedCordWigglesAndTheRecordGoes)
{
    TestBox *a = box("obj-1", 10, 10, 1, 1);
    TestBox *near = box("obj-2", 10, 100, 1, 0);
    TestBox *far = box("obj-3", 300, 300, 1, 0);

    // The loose end was within 10 units of the inlet: all wiggle, no split.
    t_jpatchline *x = cord(a, 0, nullptr, 0);
    double ex, ey;
    t_rect io;
    ASSERT_EQ(jbox_ioplacement(ob(near), nullptr, 0, &io, nullptr, 0), 0);
    // The inlet's place is relative to its box, so the box's corner is added. The point lies 3
    // units to the right of the inlet's centre and level with it.
    ex = near->b.patching_rect.x + io.x + io.width / 2 + 3;
    ey = near->b.patching_rect.y + io.y + io.height / 2;
    jpatchline_insertsegment(x, -1, ex, ey);
    ASSERT_EQ(jpatchline_completeconnection_animated(x, ob(near), 0, 200), 0);
    ASSERT_NE(x->animation, nullptr);
    EXPECT_EQ(x->animation->split, 0);
    EXPECT_TRUE(x->animation->endmoving);

    // From far away the end travels first.
    t_jpatchline *y = cord(a, 0, nullptr, 0);
    jpatchline_insertsegment(y, -1, 20, 40);
    ASSERT_EQ(jpatchline_completeconnection_animated(y, ob(far), 0, 200), 0);
    ASSERT_NE(y->animation, nullptr);
    // The split is the part of the animation given to travelling: 0 when the end is already there,
    // 1 when a cord only retracts, and a quarter here.
    EXPECT_EQ(y->animation->split, 0.25);

    // Both animations last 200 ms and the last step is at 253 ms, so both are over. The cords
    // themselves must outlive them.
    run_for(260);
    EXPECT_EQ(x->animation, nullptr);
    EXPECT_EQ(y->animation, nullptr);
    EXPECT_TRUE(x->plugged && y->plugged);
}

TEST_F(CordAnimations, AnAbandonedCordRetractsAndFreesItself)
{
    TestBox *a = box("obj-1", 10, 10, 1, 1);
    t_jpatchline *x = cord(a, 0, nullptr, 0);
    ASSERT_NE(x, nullptr);
    jpatchline_insertsegment(x, -1, 100, 100);
    jpatchline_free_animated(x, 125);
    // The cord still exists while it retracts and may be read until its time is up. After
    // run_for() it is gone, so only the count is checked.
    ASSERT_EQ(ncords(), 1);
    ASSERT_NE(x->animation, nullptr);
    EXPECT_TRUE(x->animation->freewhendone);
    EXPECT_EQ(x->animation->split, 1);
    // The retraction starts from the loose end at (100, 100), which is noted before the midpoint
    // is removed.
    EXPECT_EQ(x->animation->originx, 100);
    EXPECT_EQ(jpatchline_get_nummidpoints(ob(x)), 0);
    run_for(200);
    EXPECT_EQ(ncords(), 0);

    // Time 0 drops it at once.
    t_jpatchline *y = cord(a, 0, nullptr, 0);
    ASSERT_NE(y, nullptr);
    jpatchline_free_animated(y, 0);
    EXPECT_EQ(ncords(), 0);
}

TEST_F(CordAnimations, CurvedCordsSwitchWithoutAnimationDuringStartUp)
{
    eventcontext_begin(EVENTCONTEXT_CLASS_STARTUP, EVENTCONTEXT_VARIANT_NONE, nullptr, nullptr);
    jpatchline_setcurved(0);
    eventcontext_end();
    EXPECT_EQ(jpatchline_getcurved(), 0);
    EXPECT_FALSE((jpatchline_curvedprogress() < 1));
    // The choice is stored as a preference as well, even when it is made during start-up.
    EXPECT_EQ(preferences_getlong("patchline_curved"), 0);

    jpatchline_setcurved(1);
    EXPECT_EQ(jpatchline_getcurved(), 1);
    // One step at time 0 starts the transition without getting it anywhere near its end.
    run_for(0);
    EXPECT_TRUE((jpatchline_curvedprogress() < 1));
    run_for(500);
    EXPECT_TRUE((jpatchline_curvedprogress() < 1)); // switching on takes 1,000 ms
    // The steps add up: 495 ms are behind it and 594 more make 1,089, past the 1,000 needed.
    run_for(600);
    EXPECT_FALSE((jpatchline_curvedprogress() < 1));
    EXPECT_EQ(jpatchline_curvedprogress(), 1);

    jpatchline_setcurved(0);
    run_for(400); // switching off takes 500 ms
    EXPECT_TRUE((jpatchline_curvedprogress() < 1));
    // The first run stops at 396 ms and this one adds 143, so 539 is past the 500 needed.
    run_for(150);
    EXPECT_FALSE((jpatchline_curvedprogress() < 1));

    // With Shift held the transition is slowed to 2,500 ms.
    services().keyboard_modifiers = [] { return 2L; };
    jpatchline_setcurved(1);
    run_for(2000);
    EXPECT_TRUE((jpatchline_curvedprogress() < 1));
    // The last steps of the two runs add up to 1,991 + 594 = 2,585 ms, just past the slowed
    // length.
    run_for(600);
    EXPECT_FALSE((jpatchline_curvedprogress() < 1));
    EXPECT_EQ(jpatchline_getcurved(), 1);
}

// ---------------------------------------------------------------- accessors and helpers

TEST(CordHelpers, AtomsToColour)
{
    struct Case {
        long n;
        double in[5];
        t_jrgba want;
    } cases[] = {
        {0, {}, {0, 0, 0, 1}},
        {1, {0.5}, {0.5, 0, 0, 1}},
        {2, {0.5, 0.25}, {0.5, 0.25, 0, 1}},
        {3, {0.1, 0.2, 0.3}, {0.1, 0.2, 0.3, 1}},
        {5, {0.1, 0.2, 0.3, 0.4, 0.9}, {0.1, 0.2, 0.3, 0.4}},
    };
    for (const Case &c : cases) {
        t_atom av[5];
        // Only the first n atoms are filled, so the conversion must keep to the count it is given.
        // Missing red, green or blue becomes 0, missing alpha becomes 1, and a fifth number is
        // ignored.
        for (long i = 0; i < c.n; i++)
            atom_setfloat(av + i, c.in[i]);
        // The 9s lie outside the colour range and would show any component that was left
        // unwritten.
        t_jrgba got = {9, 9, 9, 9};
        atomstojrgba(c.n, av, &got);
        EXPECT_EQ(got.red, c.want.red) << c.n;
        EXPECT_EQ(got.green, c.want.green) << c.n;
        EXPECT_EQ(got.blue, c.want.blue) << c.n;
        EXPECT_EQ(got.alpha, c.want.alpha) << c.n;
    }
}

TEST(CordHelpers, DictionaryColoursRectanglesAndPoints)
{
    t_dictionary *d = dictionary_new();
    t_jrgba def = {0.1, 0.2, 0.3, 0.4}, c = {};
    // A missing entry is reported as an error, yet the default is still written, so a caller may
    // ignore the result.
    EXPECT_NE(dictionary_getdefjrgba(d, sym("nope"), &c, &def), 0);
    EXPECT_EQ(c.alpha, 0.4);
    t_jrgba red = {1, 0, 0, 0.5};
    dictionary_appendjrgba(d, sym("c"), &red);
    EXPECT_EQ(dictionary_getdefjrgba(d, sym("c"), &c, &def), 0);
    EXPECT_EQ(c.alpha, 0.5);

    t_rect r = {1, 2, 3, 4}, got = {9, 9, 9, 9};
    dictionary_appendtrect(d, sym("r"), &r);
    EXPECT_EQ(dictionary_gettrect(d, sym("r"), &got), 0);
    EXPECT_EQ(got.height, 4);
    t_atom three[3];
    for (int i = 0; i < 3; i++)
        atom_setfloat(three + i, i);
    dictionary_appendatoms(d, sym("short"), 3, three);
    got = {9, 9, 9, 9};
    // Three numbers are too few for a rectangle. Unlike the colour above there is no default, and
    // the caller's 9s must survive.
    EXPECT_EQ(dictionary_gettrect(d, sym("short"), &got), -1);
    EXPECT_EQ(got.x, 9);
    EXPECT_NE(dictionary_gettrect(d, sym("missing"), &got), 0);

    t_pt pt = {5, 6}, gp = {};
    dictionary_appendtpt(d, sym("p"), &pt);
    EXPECT_EQ(dictionary_gettpt(d, sym("p"), &gp), 0);
    EXPECT_EQ(gp.y, 6);
    dictionary_appendlong(d, sym("one"), 1);
    EXPECT_EQ(dictionary_gettpt(d, sym("one"), &gp), -1);
    object_free(d);
}

TEST(CordHelpers, BoxColourPalette)
{
    t_jrgba c;
    // An index outside the palette must still give a colour, since c holds nothing before the
    // call.
    for (long bad : {0L, 17L, -3L}) {
        set_jrgba_from_boxcolor_index(bad, &c);
        EXPECT_EQ(c.red, 1);
        EXPECT_EQ(c.blue, 1);
    }
    set_jrgba_from_boxcolor_index(6, &c);
    EXPECT_EQ(c.red, 255 / 255.0);
    EXPECT_EQ(c.green, 227 / 255.0);
    EXPECT_EQ(c.blue, 23 / 255.0);
    EXPECT_EQ(c.alpha, 1);
}

TEST(CordHelpers, DocumentVersions)
{
    // No document at all counts as modern, while a document without a version counts as old.
    EXPECT_EQ(jpatcher_dictionary_modernui(nullptr), 1);
    t_dictionary *doc = dictionary_new();
    EXPECT_EQ(jpatcher_dictionary_modernui(doc), 0);
    t_dictionary *app = dictionary_new();
    dictionary_appendlong(app, sym("modernui"), 1);
    dictionary_appenddictionary(doc, sym("appversion"), reinterpret_cast<t_object *>(app));
    EXPECT_EQ(jpatcher_dictionary_modernui(doc), 1);
    // The version dictionary went into the document and is freed with it, so it is not freed
    // separately.
    object_free(doc);

    t_dictionary *f = jpatcher_fallback_version();
    t_atom_long major = 0;
    t_symbol *arch = nullptr;
    EXPECT_EQ(dictionary_getlong(f, sym("major"), &major), 0);
    EXPECT_EQ(major, 5);
    EXPECT_EQ(dictionary_getsym(f, sym("architecture"), &arch), 0);
    EXPECT_EQ(arch, sym("x86"));
    object_free(f);
}

TEST(CordHelpers, HelpWithoutAHelpFileSaysSo)
{
    console_rows();
    classname_openhelp("nosuchthing");
    EXPECT_TRUE(has(texts(), "no help file found for nosuchthing"));
    EXPECT_EQ(openhelp(nullptr, "x"), -1);
    EXPECT_EQ(openrefpage("x"), -1);
}

} // namespace

// Mapping tables: records stored and removed with their source index kept
// in step, learning a second source as one undo step, the dictionary forms,
// and the upkeep when a parameter changes range, name or goes away.

#include "param_map_fixture.h"

#include <string>

using namespace paramtest;

namespace
{

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class MapTables : public MapFixture
{
};

TEST_F(MapTables, OneSourceDrivesSeveralParametersAndItsEntriesGoWithTheLast)
{
    for (const char *n : {"a", "b", "c"})
        numeric(n);
    numeric("d");
    ASSERT_EQ(store("midi", "7.ctrl.0.chan.midi", "a"), 0);
    ASSERT_EQ(store("midi", "7.ctrl.0.chan.midi", "b"), 0);
    ASSERT_EQ(store("midi", "7.ctrl.0.chan.midi", "c"), 0);
    ASSERT_EQ(store("key", "97", "d"), 0);
    // The three MIDI records share one source, so the index has a single list with three entries;
    // the key mapping is not counted in it.
    EXPECT_EQ(sources("midi", "7.ctrl.0.chan.midi"), 3u);
    EXPECT_EQ(parameter_map_mapcount_forsource(patcher_, sym("midi")), 3);
    EXPECT_EQ(maps(),
              "7.ctrl.0.chan.midi>a 0..1 7.ctrl.0.chan.midi>b 0..1 7.ctrl.0.chan.midi>c 0..1 97>d 0..1");

    // Type, source and parameter are enough to name the mapping to delete; range and modes are not
    // needed.
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, sym("srctype"), sym("midi"));
    dictionary_appendsym(d, sym("srcname"), sym("7.ctrl.0.chan.midi"));
    dictionary_appendsym(d, sym("dstname"), sym("b"));
    ASSERT_EQ(parameter_map_dodelete_direct(patcher_, d), 0);
    EXPECT_EQ(sources("midi", "7.ctrl.0.chan.midi"), 2u);
    // Deleting what is gone fails and changes nothing.
    EXPECT_EQ(parameter_map_dodelete_direct(patcher_, d), -1);
    object_free(d);
    EXPECT_EQ(parameter_map_ismapped(patcher_, sym("midi"), sym("b")), 0);
    EXPECT_EQ(parameter_map_ismapped(patcher_, sym("midi"), sym("a")), 1);

    // A parameter has one mapping per type: storing it again moves it.
    ASSERT_EQ(store("midi", "8.ctrl.0.chan.midi", "a"), 0);
    // The move has to update both lists. With b deleted and a moved, source 7 is left with c, and
    // source 8 has a.
    EXPECT_EQ(sources("midi", "7.ctrl.0.chan.midi"), 1u);
    EXPECT_EQ(sources("midi", "8.ctrl.0.chan.midi"), 1u);

    // Each call is an undo step of its own, so the single undo at the end brings back c, deleted
    // last, and not a.
    for (const char *n : {"a", "c"})
        EXPECT_EQ(parameter_map_deletemap_forsource(patcher_, sym("midi"), sym(n)), 0);
    EXPECT_EQ(sources("midi", "7.ctrl.0.chan.midi"), 0u);
    EXPECT_EQ(sources("midi", "8.ctrl.0.chan.midi"), 0u);
    EXPECT_EQ(parameter_map_mapcount_forsource(patcher_, sym("midi")), 0);
    EXPECT_EQ(maps("midi"), "");
    EXPECT_EQ(maps(), "97>d 0..1");
    // 255 says that the table has no such mapping. A patcher without a table gives -1 instead, as
    // the last test shows.
    EXPECT_EQ(parameter_map_deletemap_forsource(patcher_, sym("midi"), sym("a")), 255);

    // The deletions are undoable; undoing brings the mapping back.
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(maps("midi"), "7.ctrl.0.chan.midi>c 0..1");
    // Undo has to rebuild the source index too; a record back in the list but not in the index
    // would not be found by its source.
    EXPECT_EQ(sources("midi", "7.ctrl.0.chan.midi"), 1u);
}

TEST_F(MapTables, LearningASecondSourceReplacesTheFirstAsOneUndoStep)
{
    numeric("level", "0. 127.");
    ASSERT_EQ(learn("midi", "7.ctrl.0.chan.midi", "level"), 0);
    // Learnt mappings take the parameter's whole range.
    EXPECT_EQ(maps(), "7.ctrl.0.chan.midi>level 0..127");
    EXPECT_EQ(topname(), "mapping_create");
    // The parameter already has a MIDI mapping, so learning removes the old one and creates the
    // new one inside a wrapper step. Without it, a single undo would leave the parameter with no
    // mapping.
    ASSERT_EQ(learn("midi", "9.ctrl.0.chan.midi", "level"), 0);
    EXPECT_EQ(maps(), "9.ctrl.0.chan.midi>level 0..127");
    EXPECT_EQ(topname(), "mapping_create_wrapper");
    EXPECT_EQ(sources("midi", "7.ctrl.0.chan.midi"), 0u);

    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(maps(), "7.ctrl.0.chan.midi>level 0..127");
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(maps(), "9.ctrl.0.chan.midi>level 0..127");
    // Two undos are needed here: the first takes back the replacement, the second the original
    // learning.
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(maps(), "");

    // What cannot be learnt: no change, no step.
    const std::string before = topname();
    // One case for each reason to refuse: an empty source, an unknown parameter, a type that isn't
    // registered and an empty parameter name.
    struct Bad {
        const char *type, *source, *param;
    } bad[] = {{"midi", "", "level"},
               {"midi", "7.ctrl.0.chan.midi", "nobody"},
               {"osc", "7", "level"},
               {"midi", "7.ctrl.0.chan.midi", ""}};
    for (const Bad &b : bad)
        EXPECT_EQ(learn(b.type, b.source, b.param), -1) << b.type << " " << b.source << " " << b.param;
    EXPECT_EQ(maps(), "");
    // The direct way in, which documents and undo use, refuses an unregistered type as well.
    EXPECT_EQ(store("osc", "7", "level"), -1);
}

TEST_F(MapTables, ChangesOfRangeAndModesAreUndoableAndClampedToTheParameter)
{
    numeric("level", "0. 100.");
    ASSERT_EQ(learn("midi", "7.ctrl.0.chan.midi", "level"), 0);
    parameter_map_readlock(table, 1);
    // Copied by value, because the record in the table changes with the updates below while this
    // one has to keep the original values.
    t_parameter_mapinfo before = *parameter_map_lookup_dst(table, sym("midi"), sym("level"));
    parameter_map_readlock(table, 0);

    // The same values again: nothing to do.
    t_parameter_mapinfo after = before;
    // Here -1 means that there was nothing to change, so no undo step is made for it.
    EXPECT_EQ(parameter_map_updatemap(patcher_, &before, &after), -1);
    // The active switch alone is no change of the mapping either.
    after.active = 0;
    EXPECT_EQ(parameter_map_updatemap(patcher_, &before, &after), -1);

    after = before;
    // Both ends lie outside the parameter's 0..100: -50 is clamped to 0 and 250 to 100. The range
    // ends up as it was, but the two modes still make this a real change.
    after.min = -50;
    after.max = 250;
    after.pickup = 1;
    after.trigger = 2;
    ASSERT_EQ(parameter_map_updatemap(patcher_, &before, &after), 0);
    EXPECT_EQ(topname(), "mapping_update");
    EXPECT_EQ(maps(), "7.ctrl.0.chan.midi>level 0..100");
    parameter_map_readlock(table, 1);
    // The pointer leads into the table, so it is used up before the lock is released.
    const t_parameter_mapinfo *now = parameter_map_lookup_dst(table, sym("midi"), sym("level"));
    EXPECT_EQ(now->pickup, 1);
    EXPECT_EQ(now->trigger, 2);
    parameter_map_readlock(table, 0);

    // before no longer matches the stored modes, yet the update is accepted: the mapping is found
    // by its names, not by comparing whole records.
    after = before;
    // A minimum above the maximum is kept as an inverted mapping. Clamping must not sort the two
    // ends.
    after.min = 80;
    after.max = 20;
    ASSERT_EQ(parameter_map_updatemap(patcher_, &before, &after), 0);
    EXPECT_EQ(maps(), "7.ctrl.0.chan.midi>level 80..20");
    // Takes back the inverted range and nothing more; the update before it stays.
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(maps(), "7.ctrl.0.chan.midi>level 0..100");

    // Records of another source or parameter are not an update of this one.
    after.srcname = sym("8.ctrl.0.chan.midi");
    EXPECT_EQ(parameter_map_updatemap(patcher_, &before, &after), -1);

    // On and off, not recorded.
    const std::string top = topname();
    ASSERT_EQ(parameter_map_active(patcher_, &before, 0), 0);
    EXPECT_EQ(topname(), top);
    parameter_map_readlock(table, 1);
    EXPECT_EQ(parameter_map_lookup_dst(table, sym("midi"), sym("level"))->active, 0);
    parameter_map_readlock(table, 0);
}

TEST_F(MapTables, ANewSourceOrParameterFromTheWindowMovesTheMapping)
{
    numeric("level");
    numeric("pan");
    ASSERT_EQ(learn("midi", "7.ctrl.0.chan.midi", "level"), 0);
    parameter_map_readlock(table, 1);
    t_parameter_mapinfo r = *parameter_map_lookup_dst(table, sym("midi"), sym("level"));
    parameter_map_readlock(table, 0);

    t_parameter_mapinfo *out = nullptr;
    // The window hands over names as the user reads them, so the new source goes in its readable
    // form and is turned back into a source name by the call.
    t_symbol *readable = parameter_map_source_getreadablename(sym("midi"), sym("9.ctrl.0.chan.midi"));
    ASSERT_TRUE(readable);
    // The fourth argument says what the name stands for: 0 for a new source, 1 for a new
    // parameter. The moved record comes back through out.
    ASSERT_EQ(parameter_map_updatesrcdst(patcher_, &r, readable, 0, &out), 0);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->srcname, sym("9.ctrl.0.chan.midi"));
    EXPECT_EQ(maps(), "9.ctrl.0.chan.midi>level 0..100");
    EXPECT_EQ(topname(), "mapping_update_wrapper");
    // Copied before the next call, which moves the record again and overwrites out.
    t_parameter_mapinfo moved = *out;
    ASSERT_EQ(parameter_map_updatesrcdst(patcher_, &moved, sym("pan"), 1, &out), 0);
    EXPECT_EQ(maps(), "9.ctrl.0.chan.midi>pan 0..100");
    // An unknown parameter or an unreadable name: nothing moves.
    moved = *out;
    // The result pointer may be null when the caller has no use for the moved record.
    EXPECT_EQ(parameter_map_updatesrcdst(patcher_, &moved, sym("nobody"), 1, nullptr), -1);
    EXPECT_EQ(parameter_map_updatesrcdst(patcher_, &moved, sym("not a source"), 0, nullptr), -1);
    EXPECT_EQ(maps(), "9.ctrl.0.chan.midi>pan 0..100");
    // Two undos for two moves: first back to level, then back to controller 7.
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(maps(), "7.ctrl.0.chan.midi>level 0..100");
}

TEST_F(MapTables, RecordsReadAndWriteTheirDictionaryForms)
{
    // An old document's "toggle" is the trigger mode.
    t_dictionary *d = dictionary_new();
    // Type and parameter are missing from this short form; in a document they are the keys around
    // it, so they are passed in as arguments.
    dictionary_appendsym(d, sym("srcname"), sym("60.note.0.chan.midi"));
    dictionary_appendlong(d, sym("toggle"), 2);
    t_parameter_mapinfo *r = parameter_mapinfo_fromdictionary(d, sym("midi"), sym("level"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->trigger, 2);
    // From here on the defaults for absent keys: range 0..1, exponent 1 and switched on.
    EXPECT_EQ(r->min, 0);
    EXPECT_EQ(r->max, 1);
    EXPECT_EQ(r->exponent, 1);
    EXPECT_EQ(r->active, 1);
    // The full form needs type and parameter when they are not given.
    EXPECT_EQ(parameter_mapinfo_fromdictionary(d, nullptr, sym("level")), nullptr);
    EXPECT_EQ(parameter_mapinfo_fromdictionary(d, sym("midi"), nullptr), nullptr);
    object_free(d);
    d = dictionary_new();
    // The source name has no default, so a dictionary without it gives no record.
    EXPECT_EQ(parameter_mapinfo_fromdictionary(d, sym("midi"), sym("level")), nullptr);
    object_free(d);

    // Defaults are left out; the short form has no type and parameter.
    t_dictionary *shortform = parameter_mapinfo_todictionary(r, 0);
    long n = 0;
    t_symbol **keys = nullptr;
    dictionary_getkeys_ordered(shortform, &n, &keys);
    std::string names;
    for (long i = 0; i < n; i++)
        names += std::string(i ? " " : "") + keys[i]->name;
    // min and max are written even at their defaults of 0 and 1. The mode that was read from
    // "toggle" is saved as "trigger".
    EXPECT_EQ(names, "srcname min max trigger");
    dictionary_freekeys(shortform, n, keys);
    object_free(shortform);

    // Every optional field gets a value other than its default, since a field left at its default
    // would be missing from the keys below. trigger is still 2 from above. The exponent is saved
    // under the key "scale".
    r->exponent = 2;
    r->steps = 5;
    r->flags = PARAMETER_MAP_FLAG_SWITCH;
    r->active = 0;
    r->relative = 1;
    r->pickup = 2;
    r->min = 0.25;
    t_dictionary *full = parameter_mapinfo_todictionary(r, 1);
    dictionary_getkeys_ordered(full, &n, &keys);
    names.clear();
    for (long i = 0; i < n; i++)
        names += std::string(i ? " " : "") + keys[i]->name;
    EXPECT_EQ(names, "srctype srcname dstname min max scale steps flags active relative trigger pickup");
    dictionary_freekeys(full, n, keys);
    // With null for both, type and parameter are read from the dictionary, which the full form
    // allows.
    t_parameter_mapinfo *back = parameter_mapinfo_fromdictionary(full, nullptr, nullptr);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->srctype, sym("midi"));
    EXPECT_EQ(back->dstname, sym("level"));
    EXPECT_EQ(back->min, 0.25);
    EXPECT_EQ(back->exponent, 2);
    EXPECT_EQ(back->steps, 5);
    EXPECT_EQ(back->flags, PARAMETER_MAP_FLAG_SWITCH);
    EXPECT_EQ(back->active, 0);
    EXPECT_EQ(back->relative, 1);
    EXPECT_EQ(back->trigger, 2);
    EXPECT_EQ(back->pickup, 2);
    object_free(full);
    // Records made from a dictionary belong to the caller and are released with their own
    // function, not with object_free.
    parameter_mapinfo_free(back);
    parameter_mapinfo_free(r);
}

// After the change to 0..100, a goes from 0..127 to 0..100 and b from 127..0 to 100..0, still
// inverted. m lies inside the new range and keeps 10..50. Mappings of all types are looked at, so
// the key mapping of a changes as well.
TEST_F(MapTables, ANewRangeResetsMappingsOutsideItWithTheirOrientation)
{
    t_param_object *a = numeric("a", "0. 127."), *b = numeric("b", "0. 127."), *m = numeric("m", "0. 127.");
    store("midi", "1.ctrl.0.chan.midi", "a", 0, 127);
    store("midi", "2.ctrl.0.chan.midi", "b", 127, 0);
    store("midi", "3.ctrl.0.chan.midi", "m", 10, 50);
    store("key", "97", "a", 0, 127);
    for (t_param_object *p : {a, b, m})
        set(p, "parameter_range", "0. 100.");
    EXPECT_EQ(maps("midi"),
              "1.ctrl.0.chan.midi>a 0..100 2.ctrl.0.chan.midi>b 100..0 3.ctrl.0.chan.midi>m 10..50");
    EXPECT_EQ(maps("key"), "97>a 0..100");
}

TEST_F(MapTables, MappingsFollowARenamedParameterAndGoWithAFreedOne)
{
    t_param_object *p = numeric("level");
    numeric("pan");
    store("midi", "7.ctrl.0.chan.midi", "level", 0.5, 0.75);
    store("key", "97", "level");
    store("key", "98", "pan");
    set(p, "parameter_longname", "volume");
    EXPECT_EQ(maps("midi"), "7.ctrl.0.chan.midi>volume 0.5..0.75");
    // The renamed record was stored before 98>pan but is now listed after it: a rename puts the
    // record at the end of its type. Code must not rely on the old position.
    EXPECT_EQ(maps("key"), "98>pan 0..1 97>volume 0..1");
    // One entry and not two: the index holds no leftover for the old name.
    EXPECT_EQ(sources("key", "97"), 1u);

    // Switching the parameter off removes its mappings.
    object_attr_setlong(p->owner, sym("parameter_enable"), 0);
    // The MIDI and the key mapping of the parameter both go; pan is not touched.
    EXPECT_EQ(maps(), "98>pan 0..1");

    // Freeing the box of a parameter removes its mappings too.
    t_object *k = numeric("gain")->owner;
    store("midi", "5.ctrl.0.chan.midi", "gain");
    EXPECT_EQ(maps("midi"), "5.ctrl.0.chan.midi>gain 0..1");
    t_object *box = nullptr;
    object_obex_lookup(k, sym("#B"), &box);
    ASSERT_TRUE(box);
    forget(box);
    object_free(box);
    EXPECT_EQ(maps("midi"), "");
}

// The counterpart of the test above: there, freeing the box removes the mapping. Here the free
// falls between the begin and the end of a "replace" transaction, and the mapping has to stay for
// the new box.
TEST_F(MapTables, ABoxFreedInsideAReplaceKeepsItsParametersMappings)
{
    t_param_object *p = numeric("level");
    t_object *k = p->owner;
    store("midi", "7.ctrl.0.chan.midi", "level");
    t_object *box = nullptr;
    object_obex_lookup(k, sym("#B"), &box);
    ASSERT_TRUE(box);
    // The replacement's new box takes the parameter over by its name.
    ASSERT_EQ(jpatchercontroller_begintransaction(c, "replace"), 0);
    forget(box);
    object_free(box);
    jpatchercontroller_endtransaction(c);
    EXPECT_EQ(getlong(p, "parameter_bogus"), 3);
    // Checked after the transaction has ended, so a removal that was merely put off until then
    // would show up too.
    EXPECT_EQ(maps(), "7.ctrl.0.chan.midi>level 0..1");
}

TEST_F(MapTables, LearningModeAndTheQueriesWithoutATable)
{
    t_symbol *type = nullptr;
    EXPECT_EQ(parameter_map_ismapping(patcher_, &type), 0);
    EXPECT_EQ(type, sym(""));
    ASSERT_EQ(parameter_map_mappingenabled(patcher_, sym("key"), 1), 0);
    EXPECT_EQ(parameter_map_ismapping(patcher_, &type), 1);
    EXPECT_EQ(type, sym("key"));
    // Learning can't be switched on for a type that isn't registered.
    EXPECT_EQ(parameter_map_mappingenabled(patcher_, sym("osc"), 1), -1);
    ASSERT_EQ(parameter_map_mappingenabled(patcher_, nullptr, 0), 0);
    EXPECT_EQ(parameter_map_ismapping(patcher_, &type), 0);
    // type still held "key" from the query before, so this shows that it is reset when learning is
    // off and not left as it was.
    EXPECT_EQ(type, sym(""));

    // A patcher without a table: refusals, and the queries say no.
    t_object *bare = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("jpatcher"), 0, nullptr));
    t_parameter_mapinfo r{};
    r.srctype = sym("midi");
    r.dstname = sym("level");
    // Without a table there is nothing to search, so changes fail with -1, while the queries below
    // answer 0.
    EXPECT_EQ(parameter_map_deletemap_forsource(bare, sym("midi"), sym("level")), -1);
    EXPECT_EQ(parameter_map_active(bare, &r, 0), -1);
    EXPECT_EQ(parameter_map_ismapped(bare, sym("midi"), sym("level")), 0);
    EXPECT_EQ(parameter_map_mapcount_forsource(bare, sym("midi")), 0);
    EXPECT_EQ(parameter_map_ismapping(bare, &type), 0);
    // Comes after the other calls on purpose: with 0 no table is created, and the null shows that
    // none of the queries made one either.
    EXPECT_EQ(parameter_map_frompatcher(bare, 0), nullptr);
    object_free(bare);
}

} // namespace

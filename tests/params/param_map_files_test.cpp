// Mappings in documents and ".kivmap" files: the short form a learnt
// mapping is saved in, restoring (an empty state too), a file loaded as one
// undoable replacement keeping only what the patcher has, and the
// `mappings` box's file attribute and messages.

#include "param_map_fixture.h"

#include "kernel/files/files_test_support.h"

#include "kiv_dialog.h"
#include "kiv_dictfiles.h"

#include <string>

using namespace paramtest;

namespace
{

std::string keys_of(t_dictionary *d)
{
    long n = 0;
    t_symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &n, &keys);
    std::string out;
    for (long i = 0; i < n; i++)
        out += std::string(i ? " " : "") + keys[i]->name;
    if (keys)
        dictionary_freekeys(d, n, keys);
    return out;
}

t_dictionary *sub(t_dictionary *d, const char *key)
{
    t_dictionary *out = nullptr;
    if (d)
        dictionary_getdictionary(d, sym(key), reinterpret_cast<t_object **>(&out));
    return out;
}

class MapFiles : public MapFixture
{
  protected:
    void SetUp() override
    {
        MapFixture::SetUp();
        fileutils_dialogsuppress(1);
        folder = kivtest::fresh_folder("mapfiles");
    }
    void TearDown() override
    {
        fileutils_dialogsuppress(0);
        MapFixture::TearDown();
    }
    std::string folder;
};

TEST_F(MapFiles, ADocumentKeepsTheShortFormsAndRestoresThem)
{
    numeric("level", "0. 100.");
    numeric("pan");
    // A learnt controller: active, linear, continuous, no modes.
    parameter_map_mappingenabled(patcher_, sym("midi"), 1);
    parameter_map_setlearning_forparameter(patcher_, sym("level"));
    t_midi_eventnotification n{};
    n.type = 3;
    n.data1 = 7;
    n.data2 = 10;
    parameter_map_clearlast();
    parameter_map_global_midievent(&n);
    parameter_map_mappingenabled(patcher_, nullptr, 0);
    store("key", "0.modifiers.65.code.key", "pan");

    // The hub writes the parameters, then the mappings.
    t_dictionary *d = dictionary_new();
    object_method(hub(), sym("appendtodictionary"), d);
    t_dictionary *all = sub(d, "parameter_map");
    ASSERT_TRUE(all);
    EXPECT_EQ(keys_of(all), "midi key");
    t_dictionary *level = sub(sub(all, "midi"), "level");
    ASSERT_TRUE(level);
    EXPECT_EQ(keys_of(level), "srcname min max flags");
    t_atom_long flags = 0;
    dictionary_getlong(level, sym("flags"), &flags);
    EXPECT_EQ(flags, 2);

    // Restored over other mappings: exactly what the document has.
    store("midi", "9.ctrl.0.chan.midi", "pan");
    parameter_map_fromdictionary_direct(patcher_, d, 0);
    EXPECT_EQ(maps(), "7.ctrl.0.chan.midi>level 0..100 0.modifiers.65.code.key>pan 0..1");
    // A document without mappings leaves them; an empty state clears them
    // and the lookup cache.
    t_dictionary *none = dictionary_new();
    parameter_map_fromdictionary_direct(patcher_, none, 0);
    EXPECT_EQ(maps(), "7.ctrl.0.chan.midi>level 0..100 0.modifiers.65.code.key>pan 0..1");
    EXPECT_EQ(sources("midi", "7.ctrl.0.chan.midi"), 1u);
    dictionary_appenddictionary(none, sym("parameter_map"), reinterpret_cast<t_object *>(dictionary_new()));
    parameter_map_fromdictionary_direct(patcher_, none, 0);
    EXPECT_EQ(maps(), "");
    EXPECT_EQ(sources("midi", "7.ctrl.0.chan.midi"), 0u);
    // An empty table writes nothing.
    t_dictionary *empty = dictionary_new();
    parameter_map_appendtodictionary(patcher_, empty);
    EXPECT_EQ(keys_of(empty), "");
    for (t_dictionary *x : {d, none, empty})
        object_free(x);
}

TEST_F(MapFiles, AMappingFileReplacesAllMappingsByWhatThePatcherHasAsOneStep)
{
    numeric("level", "0. 100.");
    numeric("pan");
    const std::string file = folder + "/set.kivmap";
    kivtest::write_file(
        file, R"({"parameter_map":{"midi":{"level":{"srcname":"7.ctrl.0.chan.midi","min":10.0,)"
              R"("max":20.0,"toggle":1},"nobody":{"srcname":"8.ctrl.0.chan.midi","min":0.0,"max":1.0}},)"
              R"("osc":{"pan":{"srcname":"x","min":0.0,"max":1.0}}}})");
    store("key", "97", "pan");
    ASSERT_EQ(parameter_map_loadmappings(patcher_, sym(file.c_str())), 0);
    EXPECT_EQ(maps(), "7.ctrl.0.chan.midi>level 10..20");
    EXPECT_EQ(stored("midi", "level").trigger, 1);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(maps(), "97>pan 0..1");
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(maps(), "7.ctrl.0.chan.midi>level 10..20");

    // Written back under a name that resolves: no dialog, the same form.
    const std::string out = folder + "/out.kivmap";
    ASSERT_EQ(parameter_map_savemappings(patcher_, sym(out.c_str())), 0);
    t_dictionary *d = nullptr;
    ASSERT_EQ(dictionary_read("out.kivmap", kivtest::folder_id(folder), &d), 0);
    EXPECT_EQ(keys_of(d), "parameter_map");
    EXPECT_EQ(keys_of(sub(sub(sub(d, "parameter_map"), "midi"), "level")), "srcname min max trigger");
    object_free(d);

    // Files that are missing, broken or without mappings, and dialogs that
    // are cancelled, change nothing.
    kivtest::write_file(folder + "/broken.kivmap", "{\"parameter_map\": ");
    kivtest::write_file(folder + "/other.kivmap", R"({"something":{}})");
    for (std::string name :
         {folder + "/missing.kivmap", folder + "/broken.kivmap", folder + "/other.kivmap", std::string()})
        EXPECT_EQ(parameter_map_loadmappings(patcher_, sym(name.c_str())), -1) << name;
    EXPECT_EQ(maps(), "7.ctrl.0.chan.midi>level 10..20");
    EXPECT_EQ(parameter_map_savemappings(patcher_, sym("")), -1);

    // A table without mappings writes an empty dictionary.
    parameter_map_deletemaps(patcher_, nullptr);
    EXPECT_EQ(maps(), "");
    ASSERT_EQ(parameter_map_savemappings(patcher_, sym(out.c_str())), 0);
    ASSERT_EQ(dictionary_read("out.kivmap", kivtest::folder_id(folder), &d), 0);
    EXPECT_EQ(keys_of(d), "");
    object_free(d);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(maps(), "7.ctrl.0.chan.midi>level 10..20");
}

TEST_F(MapFiles, TheMappingsBoxReadsItsFileAndSwitchesLearning)
{
    numeric("level", "0. 100.");
    const std::string file = folder + "/box.kivmap";
    kivtest::write_file(file, R"({"parameter_map":{"key":{"level":{"srcname":"97","min":0.0,"max":5.0}}}})");
    t_object *box = newobj("mappings");
    ASSERT_TRUE(box);
    t_object *m = objbox::held(box);
    object_attr_setsym(m, sym("file"), sym(file.c_str()));
    EXPECT_EQ(object_attr_getsym(m, sym("file")), sym(""));
    EXPECT_EQ(maps(), "97>level 0..5");

    t_atom a;
    atom_setlong(&a, 1);
    object_method_typed(m, sym("key"), 1, &a, nullptr);
    t_symbol *type = nullptr;
    EXPECT_EQ(parameter_map_ismapping(patcher_, &type), 1);
    EXPECT_EQ(type, sym("key"));
    atom_setlong(&a, 0);
    object_method_typed(m, sym("midi"), 1, &a, nullptr);
    EXPECT_EQ(parameter_map_ismapping(patcher_, &type), 0);
    // A symbol is no switch.
    atom_setsym(&a, sym("on"));
    object_method_typed(m, sym("midi"), 1, &a, nullptr);
    EXPECT_EQ(parameter_map_ismapping(patcher_, &type), 0);
}

} // namespace

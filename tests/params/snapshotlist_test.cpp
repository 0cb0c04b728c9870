// The snapshot list of a patcher: taking a snapshot of the parameter values
// and restoring it, replacing, deleting, moving and renaming, the list saved
// into the patcher's dictionary and made again from it, and export and
// import of ".kivsnap" files.

#include "kernel/files/files_test_support.h"
#include "params_test_support.h"

#include "params/snapshot.h"
#include "params/snapshotlist.h"

using namespace paramtest;
using kivtest::fresh_folder;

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

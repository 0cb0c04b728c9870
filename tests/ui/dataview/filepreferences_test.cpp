// The File Preferences window without a display: its table over the user's
// global slots (start-up's four read-only, added slots written to the
// preferences folder) and over an owner that answers the path-slot
// messages (several slots removed at once, "Embedded" locking
// "Subfolders", List Paths disabled without slots), and the window
// patcher's title quoted when it has a space.
#include "tests/model/objbox_fixture.h"
#include "ui/dataview/FilePreferencesComponent.h"
#include "ui/dataview/filepreferences.h"

#include "kiv_locate.h"
#include "kiv_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// An owner with slots of its own; slot 1 is read-only, as a project's folder.
struct Slot {
    t_symbol *name, *path;
    // A set of PATHSLOT_ bits, such as PATHSLOT_SUBFOLDERS and PATHSLOT_EMBEDDED.
    long flags;
};
// The slots are held by pointer because the class is registered with a size and no constructor, so
// nothing would construct a vector held by value. The test owns the vector, which must outlive the
// owner.
struct Owner {
    t_object ob;
    std::vector<Slot> *slots;
};
t_kivclass *s_owner = nullptr;

// Brings a function of any signature to the type class_addmethod() takes. The signature is lost on
// the way, so each lambda's parameters must agree with what the message's sender passes.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// Slot numbers count from 1, so slot n is element n - 1; 0, negative numbers and numbers past the
// end give null, which the methods below turn into a null name or path, zero flags or no action.
Slot *at(Owner *x, long n)
{
    return n >= 1 && n <= long(x->slots->size()) ? &(*x->slots)[size_t(n - 1)] : nullptr;
}

void owner_initclass()
{
    // Both suite set-up and the class pointer are static, so the class is registered once per
    // process.
    if (s_owner)
        return;
    t_kivclass *c = class_new("fp_test_owner", nullptr, nullptr, sizeof(Owner), nullptr, 0, 0);
    class_addmethod(c,
                    fm(+[](Owner *x, long n, t_symbol **out) { *out = at(x, n) ? at(x, n)->name : nullptr; }),
                    "pathslot_getname", A_CANT, 0);
    class_addmethod(c,
                    fm(+[](Owner *x, long n, t_symbol **out) { *out = at(x, n) ? at(x, n)->path : nullptr; }),
                    "pathslot_getpath", A_CANT, 0);
    class_addmethod(c, fm(+[](Owner *x, long n) { return at(x, n) ? at(x, n)->flags : 0L; }),
                    "pathslot_getflags", A_CANT, 0);
    class_addmethod(c, fm(+[](Owner *x, long n, long f) {
                        if (Slot *s = at(x, n))
                            s->flags = f;
                    }),
                    "pathslot_setflags", A_CANT, 0);
    class_addmethod(c, fm(+[](Owner *, long n) { return long(n == 1); }), "pathslot_isreadonly", A_CANT, 0);
    class_addmethod(c, fm(+[](Owner *x) { return long(x->slots->size()); }), "pathslot_getprefsize", A_CANT,
                    0);
    class_addmethod(c, fm(+[](Owner *x, long n) {
                        // The slots behind the removed one move down by one number: after slot 2
                        // goes, the former slot 4 is slot 3. Whoever removes several has to allow
                        // for that.
                        if (at(x, n))
                            x->slots->erase(x->slots->begin() + (n - 1));
                    }),
                    "pathslot_removeslot", A_CANT, 0);
    class_register(sym("nobox"), c);
    s_owner = c;
}

class FilePreferences : public ::testing::Test
{
  protected:
    // Runs once, before the first test. The environment is pointed at the scratch home before the
    // classes come up, so that nothing looks up the preferences folder with the user's own.
    static void SetUpTestSuite()
    {
        // The global slots are written to the preferences folder: a
        // scratch home, never the user's.
        home = fs::temp_directory_path() / ("kiv_fileprefs_" + std::to_string(getpid()));
        fs::create_directories(home);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        objbox::classes_up();
        filepreferences_initclass();
        owner_initclass();
    }
    static void TearDownTestSuite()
    {
        // With an error code the removal reports a failure instead of throwing out of the
        // tear-down.
        std::error_code ec;
        fs::remove_all(home, ec);
    }
    void TearDown() override
    {
        // A test that frees the window itself has to set x to null, or it would be freed twice.
        if (x)
            object_free(&x->ob);
    }
    t_filepreferences *show(t_object *owner)
    {
        // Kept in the fixture, so TearDown() frees the window even when the test stops early.
        x = filepreferences_new(owner);
        EXPECT_TRUE(x);
        filepreferences_doshow(x);
        // An EXPECT because this method returns a value; the ASSERT macros return without one and
        // would not compile here.
        EXPECT_TRUE(x->patcher && x->viewer && x->component);
        return x;
    }
    // The user's selection in the table: its rows are the slot numbers.
    void select(std::initializer_list<int> slots)
    {
        std::vector<t_rowref> rows;
        for (int s : slots)
            rows.push_back(reinterpret_cast<t_rowref>(intptr_t(s)));
        jdataview_userselect(jdataview_cast(x->viewer->dv), rows);
    }
    std::string savedSlots()
    {
        // Looks for the file by name anywhere under the scratch home, so the test need not know
        // the folder's layout. A file that was never written reads as empty.
        for (auto &e : fs::recursive_directory_iterator(home))
            if (e.path().filename() == "kivsearchpaths.txt") {
                std::ifstream in(e.path());
                std::stringstream s;
                s << in.rdbuf();
                return s.str();
            }
        return {};
    }
    // Whether the table lets the user change the slot's cell.
    bool editable(const char *column, int slot)
    {
        t_jdataview *dv = jdataview_cast(x->viewer->dv);
        return jdataview_cellenabled(dv, jcolumn_cast(jdataview_getnamedcolumn(&dv->ob, sym(column))),
                                     reinterpret_cast<t_rowref>(intptr_t(slot)));
    }

    // JUCE stays up for the fixture's whole life, TearDown() included, since the members are
    // destroyed after it.
    juce::ScopedJuceInitialiser_GUI juce;
    t_filepreferences *x = nullptr;
    static fs::path home;
};
fs::path FilePreferences::home;

TEST_F(FilePreferences, StartupSlotsAreReadOnlyAndAnAddedSlotIsWrittenAtOnce)
{
    // No owner means the user's global slots.
    show(nullptr);
    filepreferences_addpath(x);
    // A new slot is appended, so the count is also its number, and the default name is made from
    // that number.
    const long added = pathslot_getprefsize(nullptr);
    ASSERT_GE(added, 5) << "a user's slot comes after start-up's four";
    EXPECT_EQ(x->component->rowCount(), added);
    t_symbol *name = nullptr;
    pathslot_getname(nullptr, added, &name);
    EXPECT_STREQ(name->name, ("userpath_" + std::to_string(added)).c_str());

    const std::string folder = (home / "my library").string();
    fs::create_directories(folder);
    // The same two edits go to a read-only slot and to the added one; slot 2 must keep its path
    // while the added slot takes the folder.
    for (long slot : {2L, added}) {
        filepreferences_path_setvalue(x, slot, sym(folder.c_str()));
        filepreferences_name_setvalue(x, slot, sym("Mine"));
    }
    t_symbol *path = nullptr;
    pathslot_getpath(nullptr, 2, &path);
    EXPECT_STRNE(path->name, folder.c_str()) << "slot 2 is start-up's";
    pathslot_getpath(nullptr, added, &path);
    EXPECT_STREQ(path->name, folder.c_str());
    EXPECT_NE(savedSlots().find("my library"), std::string::npos) << savedSlots();
    int16_t id = 0;
    // nameinpath() answers 0 when it finds the name, so the folder is now being searched, beyond
    // just being listed.
    EXPECT_EQ(nameinpath("my library", &id), 0) << "the folder joined the search path";

    // A file is not a folder to search.
    std::ofstream(home / "a file.txt") << "x";
    // The slot already holds a valid folder, so the check below can tell that the refused path
    // left the old one in place.
    filepreferences_path_setvalue(x, added, sym((home / "a file.txt").c_str()));
    pathslot_getpath(nullptr, added, &path);
    EXPECT_STREQ(path->name, folder.c_str());

    select({2});
    EXPECT_FALSE(filepreferences_commandenabled(x, sym("removepath")));
    select({int(added)});
    EXPECT_TRUE(filepreferences_commandenabled(x, sym("removepath")));
    filepreferences_removepath(x);
    EXPECT_EQ(savedSlots().find("my library"), std::string::npos) << savedSlots();
    EXPECT_NE(nameinpath("my library", &id), 0) << "the folder left the search path";
}

TEST_F(FilePreferences, AnOwnersSlotsAreRemovedTogetherAndEmbeddedLocksSubfolders)
{
    std::vector<Slot> slots;
    auto *owner = static_cast<Owner *>(object_alloc(s_owner));
    owner->slots = &slots;
    show(&owner->ob);
    EXPECT_FALSE(filepreferences_commandenabled(x, sym("listpaths"))) << "no slots";
    EXPECT_TRUE(filepreferences_commandenabled(x, sym("addpath")));

    // These become slots 1 to 6. They are put straight into the vector, unseen by the window, so
    // its table is told to read them again.
    for (const char *n : {"project", "a", "b", "c", "d", "e"})
        slots.push_back({sym(n), sym(n), PATHSLOT_SUBFOLDERS});
    filepreferences_updatepaths(x);
    ASSERT_EQ(x->component->rowCount(), 6);
    EXPECT_TRUE(filepreferences_commandenabled(x, sym("listpaths")));

    // Turning "Embedded" on takes the row's "Subfolders" away; off gives it back.
    auto subfolders = [&](int slot) { return editable("recursive", slot); };
    EXPECT_TRUE(subfolders(3));
    filepreferences_includeincollective_setvalue(x, 3, 1);
    // Slot 3 is element 2. "Embedded" is added beside the subfolders bit, which stays set; the
    // cell is locked, its value is not cleared.
    EXPECT_EQ(slots[2].flags, PATHSLOT_SUBFOLDERS | PATHSLOT_EMBEDDED);
    EXPECT_FALSE(subfolders(3));
    filepreferences_includeincollective_setvalue(x, 3, 0);
    EXPECT_TRUE(subfolders(3));

    select({1});
    EXPECT_FALSE(filepreferences_commandenabled(x, sym("removepath"))) << "the project's own folder";
    // Slots 2, 4 and 6 are a, c and e, which leaves project, b and d. Removing them upwards by
    // their first numbers would take a, d and nothing.
    select({2, 4, 6});
    filepreferences_removepath(x);
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_STREQ(slots[0].name->name, "project");
    EXPECT_STREQ(slots[1].name->name, "b");
    EXPECT_STREQ(slots[2].name->name, "d");
    EXPECT_EQ(x->component->rowCount(), 3);
    object_free(&x->ob);
    // The window is freed before the owner it shows, and x is cleared so that TearDown() does not
    // free it again.
    x = nullptr;
    object_free(&owner->ob);
}

TEST_F(FilePreferences, ATitleWithASpaceIsQuotedInTheWindowsText)
{
    x = filepreferences_new(nullptr);
    ASSERT_TRUE(x);
    // The window has not been shown yet: the text is made from the title alone.
    EXPECT_NE(filepreferences_patchertext(x).find("@title \"File Preferences\""), std::string::npos);
    x->title = sym("Paths");
    // A title of one word goes in without quotes, and the next attribute follows it directly.
    EXPECT_NE(filepreferences_patchertext(x).find("@title Paths @bgcolor"), std::string::npos);
    x->title = sym("Project Search Paths");
    filepreferences_doshow(x);
    ASSERT_TRUE(x->patcher);
    // The title is read back from the patcher that was made from the text. Without the quotes it
    // would end at the first space.
    t_symbol *title = object_attr_getsym(x->patcher, sym("title"));
    EXPECT_STREQ(title ? title->name : "", "Project Search Paths");
}

} // namespace

// Search paths: building folder trees into the list (with the folders kept
// out), the notifications of a new root, removing a library with its
// subfolders, and the preference slots written to "kivsearchpaths.txt" and
// read back.
#include "locate_support.h"

#include <filesystem>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Flattens the linked list in its own order, so comparisons check the search order as well as the
// members.
std::vector<int16_t> ids(t_pathlink *list)
{
    std::vector<int16_t> out;
    for (t_pathlink *l = list; l; l = l->next)
        out.push_back(l->path);
    return out;
}

// A listener that records the notifications it gets. The object header has to come first, because
// the same memory is used as a t_object. heard points to a vector owned by the test, since the
// class system knows only the size of the struct and runs no constructor for it.
struct Sync {
    t_object ob;
    std::vector<std::string> *heard;
};

// One handler serves both notifications. It keeps just the selector and ignores the arguments.
void sync_anything(Sync *x, t_symbol *s, long, t_atom *)
{
    x->heard->push_back(s->name);
}

// The static initialiser registers the class on the first call only; later calls return the same
// class.
t_kivclass *sync_class()
{
    static t_kivclass *s_class = [] {
        t_kivclass *c = class_new("searchpath_test_sync", nullptr, nullptr, sizeof(Sync), nullptr, 0);
        class_addmethod(c, as_method(sync_anything), "notifypathadded", A_GIMME, 0);
        class_addmethod(c, as_method(sync_anything), "notifypathwillberemoved", A_GIMME, 0);
        class_register(gensym("nobox"), c);
        return c;
    }();
    return s_class;
}

class SearchPaths : public kivtest::SearchTree
{
  protected:
    void SetUp() override
    {
        SearchTree::SetUp();
        g_kiv_target_flags |= KIV_EDITION_AUTHORING;
        int16_t prefs = 0;
        ASSERT_EQ(preferences_path(nullptr, 1, &prefs), 0);
        char sys[MAX_PATH_CHARS];
        path_toabsolutesystempath(prefs, "kivsearchpaths.txt", sys);
        slotsfile = sys;
        // Slots saved by an earlier test would otherwise be read back as if this test had written
        // them.
        fs::remove(slotsfile);
    }
    void TearDown() override
    {
        // The symbol outlives the test, so a listener still bound to it must not be reached from
        // the next one.
        gensym("##remotekivpathsync_instance##")->thing = nullptr;
        fs::remove(slotsfile);
        SearchTree::TearDown();
    }
    void send(const char *selector, std::vector<t_atom> args)
    {
        EXPECT_EQ(path_message(gensym(selector), (long)args.size(), args.data()), 0) << selector;
    }
    static t_atom sym(const std::string &s)
    {
        t_atom a;
        atom_setsym(&a, gensym(s.c_str()));
        return a;
    }
    static t_atom num(long n)
    {
        t_atom a;
        atom_setlong(&a, n);
        return a;
    }
    std::string slot_path(long i)
    {
        t_symbol *s = nullptr;
        path_getprefstring(PATH_PREF_SEARCH, i, &s);
        return s->name;
    }
    std::string slot_label(long i)
    {
        t_symbol *s = nullptr;
        path_getpreflabel(PATH_PREF_SEARCH, i, &s);
        return s->name;
    }
    std::string slotsfile;
};

TEST_F(SearchPaths, RecursiveBuildsKeepHiddenAndModuleFoldersOut)
{
    int16_t lib = folder("lib");
    int16_t b = folder("lib/B"), a = folder("lib/a"), inner = folder("lib/a/inner");
    // Three kinds of folder are left out together with what lies below them: a hidden one,
    // node_modules and an application bundle. Neither pkg nor Contents shows up in the list.
    folder("lib/.git");
    folder("lib/node_modules/pkg");
    folder("lib/Thing.app/Contents");
    path_addtolist(path_searchlist(), lib, 1);
    // Each folder is followed by its own subfolders before its next sibling, and siblings are
    // sorted without regard to case: a comes before B, although B has the smaller byte value.
    EXPECT_EQ(ids(*path_searchlist()), (std::vector<int16_t>{lib, a, inner, b}));

    Sync *sync = (Sync *)object_alloc(sync_class());
    std::vector<std::string> heard;
    sync->heard = &heard;
    // The listener is found through this symbol. It is bound after the first build, so it hears
    // only what the later calls change.
    gensym("##remotekivpathsync_instance##")->thing = &sync->ob;
    path_addtolist(path_searchlist(), lib, 1);
    EXPECT_TRUE(heard.empty()) << "a folder already in the list adds nothing and says nothing";
    int16_t other = folder("other");
    path_addtolist(path_searchlist(), other, 0);
    EXPECT_EQ(heard, (std::vector<std::string>{"notifypathadded"}));

    // Removing a library takes its subfolders out of the list and the cache.
    path_buildcache();
    EXPECT_TRUE(path_insearchpath(inner));
    path_removepath(lib);
    EXPECT_EQ(ids(*path_searchlist()), (std::vector<int16_t>{other}));
    EXPECT_FALSE(path_insearchpath(inner));
    EXPECT_EQ(heard.back(), "notifypathwillberemoved");
    // Unbound before it is freed; otherwise the symbol would point to released memory at the next
    // notification.
    gensym("##remotekivpathsync_instance##")->thing = nullptr;
    object_free(sync);

    console_rows();
    path_addtolist(path_searchlist(), kivtest::folder_id("/"), 1);
    EXPECT_TRUE(posted(console_rows(), "cannot build search path from root directory", 1));
}

TEST_F(SearchPaths, SlotsWrittenAndReadBack)
{
    std::string lib = root + "/mylib", plain = root + "/plain";
    folder("mylib/sub");
    folder("plain");
    // Start-up slots are never written to the file.
    path_setprefstring(PATH_PREF_SEARCH, 1, gensym(kivtest::absname(root).c_str()),
                       PATH_SLOT_RECURSIVE | PATH_SLOT_STARTUP, gensym("User Library"), 0);
    send("setsearchpath", {num(5), sym(kivtest::absname(lib)), sym("My Lib")});
    send("setsearchpath_nonrecursive", {num(7), sym(kivtest::absname(plain)), sym("Plain")});
    // The size is the highest slot in use and not the number of filled ones: just 1, 5 and 7 are
    // taken here.
    EXPECT_EQ(path_getprefsize(PATH_PREF_SEARCH), 7);
    std::string text = kivtest::read_file(slotsfile);
    EXPECT_NE(text.find("setsearchpath 5"), std::string::npos) << text;
    EXPECT_NE(text.find("setsearchpath_nonrecursive 7"), std::string::npos) << text;
    EXPECT_EQ(text.find("User Library"), std::string::npos) << text;

    // Clears the slots in memory, so that what is checked below can come only from the file.
    path_searchpaths_reset();
    ASSERT_EQ(path_readprefpaths(), 0);
    EXPECT_EQ(slot_path(5), kivtest::absname(lib));
    EXPECT_EQ(slot_label(5), "My Lib");
    EXPECT_EQ(slot_label(7), "Plain");
    // Starts at a value no check accepts, so a getter that wrote nothing would be noticed. Slot 7
    // was set without recursion, hence 0.
    long flags = -1;
    path_getprefflags(PATH_PREF_SEARCH, 7, &flags);
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(slot_path(1), "<none>");
    // Reading built the folders into the search list again.
    EXPECT_EQ(ids(*path_searchlist()),
              (std::vector<int16_t>{folder("mylib"), folder("mylib/sub"), folder("plain")}));
}

TEST_F(SearchPaths, SlotChoiceWhileTheFileIsReadAndAfter)
{
    std::string a = kivtest::absname(root + "/a"), b = kivtest::absname(root + "/b");
    folder("a");
    folder("b");
    // A saved line naming slot 2 lands in the first free slot from 5 on.
    kivtest::write_file(slotsfile, "kiv setsearchpath 2 \"" + a + "\" A;\n");
    ASSERT_EQ(path_readprefpaths(), 0);
    EXPECT_EQ(slot_path(5), a);
    EXPECT_EQ(slot_path(2), "<none>");
    // Sent later, it replaces slot 2; without a slot it takes the first free one.
    send("setsearchpath", {num(2), sym(b), sym("B")});
    // The same number 2 as in the file, but here it is taken literally, and slot 5 keeps the
    // folder read earlier.
    EXPECT_EQ(slot_path(2), b);
    // Slots 2 and 5 are taken by now, so the first free one is 1; the start at 5 applies only
    // while the file is read.
    send("setsearchpath", {sym(a), sym("again")});
    EXPECT_EQ(slot_label(1), "again");
    // A missing folder leaves the lists alone but still fills the slot.
    size_t before = ids(*path_searchlist()).size();
    send("setsearchpath", {num(9), sym(kivtest::absname(root + "/missing")), sym("M")});
    EXPECT_EQ(slot_label(9), "M");
    EXPECT_EQ(ids(*path_searchlist()).size(), before);
}

TEST_F(SearchPaths, TheGlobalReceiverTakesTheMessages)
{
    // The symbol is the first word of each line in the slots file, so messages from outside and
    // saved lines address the same receiver.
    t_object *kiv = gensym("kiv")->thing;
    ASSERT_NE(kiv, nullptr);
    folder("viakiv");
    std::vector<t_atom> args = {num(6), sym(kivtest::absname(root + "/viakiv")), sym("Via")};
    object_method_typed(kiv, gensym("setsearchpath"), (long)args.size(), args.data(), nullptr);
    EXPECT_EQ(slot_label(6), "Via");
    EXPECT_EQ(ids(*path_searchlist()), (std::vector<int16_t>{folder("viakiv")}));
    std::vector<t_atom> format = {sym(".viakiv"), sym("Tvia")};
    object_method_typed(kiv, gensym("fileformat"), (long)format.size(), format.data(), nullptr);
    // The type given as the text "Tvia" has become a four-character code, registered for the
    // suffix with its dot.
    EXPECT_EQ(fileformat_suffixtotype(gensym(".viakiv")), KIV_FOURCC('T', 'v', 'i', 'a'));
}

TEST_F(SearchPaths, FoldersFoundByName)
{
    int16_t lib = folder("lib"), sub = folder("lib/Patches");
    path_addtolist(path_searchlist(), lib, 1);
    int16_t id = 0;
    EXPECT_EQ(nameinpath("Patches", &id), 0);
    EXPECT_EQ(id, sub);
    EXPECT_NE(nameinpath("patches", &id), 0) << "folder names compare exactly";
    EXPECT_NE(nameinpath("", &id), 0);
    EXPECT_EQ(path_nameinpath("Patches", lib, &id), 0);
    // Only the folder given is searched: lib is still in the search list and has Patches, but that
    // does not count here.
    EXPECT_NE(path_nameinpath("Patches", folder("elsewhere"), &id), 0);
}

} // namespace

// A patcher's own dependencies, its file name and name, and saving it to a
// file: what a save writes, the clean state it leaves, and that a save that
// cannot be written keeps the old file whole and the patcher dirty.
#include "tests/model/model_test_support.h"

#include "model/editing/dependency_hooks.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_lifecycle.h"
#include "model/patcher/patcher_seams.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{

namespace fs = std::filesystem;

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Opens up the patcher's fields to the tests. There is no check, so p must be a patcher and not
// null.
t_jpatcher *jp(t_object *p)
{
    return reinterpret_cast<t_jpatcher *>(p);
}

// The editing controller's undo position, as the dirty state reads it.
t_atom_long g_serial = 0;
// The object is ignored, so all patchers in a test share one undo position.
t_atom_long topserial(t_object *)
{
    return g_serial;
}

// Reads bytes unchanged, for exact comparison. A file that cannot be opened gives an empty string.
std::string slurp(const fs::path &f)
{
    std::ifstream in(f, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives each test a temporary folder of its own and keeps a list of the patchers it makes, so that
// TearDown() can free them and remove the folder even when a test stops early.
class PatcherFiles : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        modeltest::start_model();
        modeltest::start_saving();
        // Static, because the model is given its address and the tests go on after this function
        // has returned.
        static t_patcher_model_services model{};
        model.controller_topserial = topserial;
        patcher_model_services_set(&model);
    }

    void SetUp() override
    {
        // Empties the console of what earlier tests posted.
        console_rows();
        // mkdtemp() writes the real name over the X characters, so this has to be an array that
        // can be changed.
        char tmpl[] = "/tmp/kiv-files-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        char name[MAX_FILENAME_CHARS];
        // Turns the folder into the number that the path system uses for it. The file name is only
        // there to complete the path, and no such file exists.
        ASSERT_EQ(path_frompotentialpathname((dir / "x.kivpat").c_str(), &folder, name), 0);
        g_serial = 0;
    }

    void TearDown() override
    {
        // A patcher frees its own editing controller: give it back the one it
        // made before the stand-in took its place.
        for (auto [x, own] : stood_in)
            if (jp(x)->controller == controller)
                jp(x)->controller = own;
        for (t_object *x : made)
            object_free(x);
        if (t_object *c = controller)
            object_free(c);
        sched_dequeue();
        // Clears the flag before the permissions: an immutable folder refuses a change of mode,
        // and its contents could not be removed either.
        set_immutable(false);
        fs::permissions(dir, fs::perms::owner_all);
        fs::remove_all(dir);
    }

    // Saving needs the document writer; without it a save writes nothing.
    bool writer() { return s_jpatcher_class && class_method(s_jpatcher_class, sym("appendtodictionary")); }

    t_object *patcher(const char *text = nullptr)
    {
        // Without text the length is 0 and an empty patcher is made. The patcher goes on the list
        // that TearDown() frees, so tests must not free it themselves.
        t_object *x =
            jpatcher_load_frombuffer(nullptr, 0, text, text ? long(std::strlen(text)) : 0, 0, nullptr);
        if (x)
            made.push_back(x);
        return x;
    }

    // Gives the patcher an editing controller whose undo position moves:
    // an edit makes it dirty.
    void edit(t_object *x)
    {
        if (!controller)
            controller = reinterpret_cast<t_object *>(dictionary_new());
        if (jp(x)->controller != controller)
            stood_in.emplace_back(x, jp(x)->controller);
        jp(x)->controller = controller;
        // The position now differs from the one at the last save, and that is what makes the
        // patcher dirty.
        ++g_serial;
    }

    // Makes the folder refuse new files, also to a superuser when the file
    // system allows the immutable flag. false when it cannot be done.
    bool make_readonly()
    {
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
        // A superuser can still write after the mode change, so the check asks the system whether
        // the folder is really closed before falling back on the flag.
        if (access(dir.c_str(), W_OK) != 0)
            return true;
        return set_immutable(true);
    }

    bool set_immutable(bool on)
    {
        int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        // Writes only when the flag has to change. Clearing a flag that is not set therefore needs
        // no privilege, which lets TearDown() call this every time.
        if (ok && bool(flags & FS_IMMUTABLE_FL) != on) {
            // The other flags of the folder are kept as they were read.
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    // Gives each entry as name:type, such as media:fold. An entry of type 0 ends in the colon.
    std::vector<std::string> deps(t_object *x)
    {
        std::vector<std::string> out;
        for (long i = 0; i < jpatcher_getdependencycount(x); i++) {
            t_symbol *name = nullptr;
            t_fourcc type = 0;
            jpatcher_getdependency(x, i, &name, &type);
            char t[8] = "";
            if (type)
                fileformat_typetostring(type, t);
            out.push_back(std::string(name->name) + ":" + t);
        }
        return out;
    }

    void dependency(t_object *x, const char *cmd, const char *arg = nullptr)
    {
        t_atom av[2];
        atom_setsym(av, sym(cmd));
        if (arg)
            atom_setsym(av + 1, sym(arg));
        // The argument count leaves out the second atom when there is no argument, as it is not
        // set then.
        object_method_typed(x, sym("dependency"), arg ? 2 : 1, av, nullptr);
    }

    fs::path dir;
    // The path system's number for dir, which the save and load calls take in place of a path.
    int16_t folder = 0;
    std::vector<t_object *> made;
    t_object *controller = nullptr;
    std::vector<std::pair<t_object *, t_object *>> stood_in; // patcher, its own controller
};

// ---------------------------------------------------------------- dependencies

TEST_F(PatcherFiles, DependencyAddIsOncePerEntryAndRemoveTakesTheFirstOfTheName)
{
    t_object *x = patcher();
    ASSERT_NE(x, nullptr);
    dependency(x, "add", "loop.wav");
    // The same name and type again adds nothing, so after the folder there are two entries and not
    // three.
    dependency(x, "add", "loop.wav");
    dependency(x, "addfolder", "media");
    EXPECT_EQ(deps(x).size(), 2u);
    EXPECT_EQ(deps(x).back(), "media:fold");
    // An untyped entry equals any entry of its name; a typed one of another
    // type does not.
    EXPECT_EQ(jpatcher_adddependency(x, sym("media"), 0), -1);
    // The name is there already as a folder, but the type differs, so this becomes the third
    // entry.
    EXPECT_EQ(jpatcher_adddependency(x, sym("media"), KIV_FOURCC('T', 'E', 'X', 'T')), 0);

    dependency(x, "remove", "nothere");
    EXPECT_EQ(deps(x).size(), 3u);
    dependency(x, "remove", "media");
    // The file and folder entries of the same name are told apart by age: the folder came first
    // and is the one removed. The nine characters of "loop.wav:" are cut off so that the type the
    // file was given is compared with itself, whatever it is.
    EXPECT_EQ(deps(x), (std::vector<std::string>{"loop.wav:" + deps(x)[0].substr(9), "media:TEXT"}));

    t_atom av[2];
    atom_setsym(av, sym("removeat"));
    atom_setlong(av + 1, 0);
    object_method_typed(x, sym("dependency"), 2, av, nullptr);
    EXPECT_EQ(deps(x), std::vector<std::string>{"media:TEXT"});
    dependency(x, "clear");
    EXPECT_TRUE(deps(x).empty());

    // A sub-command that is not a symbol is ignored.
    atom_setlong(av, 3);
    object_method_typed(x, sym("dependency"), 1, av, nullptr);
}

TEST_F(PatcherFiles, DependencyEditsAreThePatchersOwnAndLeaveNoUndoStep)
{
    t_object *x = patcher();
    auto *c = reinterpret_cast<t_jpatchercontroller *>(jp(x)->controller);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(object_classname(c), sym("jpatchercontroller"));
    dependency(x, "add", "a.txt");
    EXPECT_EQ(deps(x).size(), 1u);
    dependency(x, "remove", "a.txt");
    // Removing an entry that is already gone changes nothing and leaves no undo step either.
    dependency(x, "remove", "a.txt");
    EXPECT_TRUE(deps(x).empty());
    EXPECT_EQ(jpatchercontroller_canundo(c), 0);
    // The controller's own entry points keep nothing and change nothing.
    dependency(x, "add", "b.txt");
    EXPECT_EQ(jpatchercontroller_adddependency(c, sym("c.txt"), 0), -1);
    EXPECT_EQ(jpatchercontroller_removedependencyat(c, 0), -1);
    // An index past the end gets the same answer as a valid one, since the controller never
    // touches the list.
    EXPECT_EQ(jpatchercontroller_removedependencyat(c, 5), -1);
    EXPECT_EQ(jpatchercontroller_cleardependencies(c), -1);
    EXPECT_EQ(deps(x).size(), 1u);
    for (const char *m : {"adddependency", "setdependency", "removedependency", "restoredependencies"}) {
        t_atom a;
        atom_setsym(&a, sym("c.txt"));
        // The result comes back as a pointer, so it is turned into an integer of the same size
        // before it is compared with -1.
        EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(c, sym(m), sym(m), 1L, &a)), -1) << m;
    }
    EXPECT_EQ(deps(x).size(), 1u);
}

TEST_F(PatcherFiles, DumpPostsTheHeaderAndOneLinePerEntry)
{
    t_object *x = patcher();
    dependency(x, "dump");
    EXPECT_EQ(console_texts(0), std::vector<std::string>{"patcher dependencies:"});
    dependency(x, "addfolder", "media");
    dependency(x, "dump");
    // The console was emptied by the read above, so the header appears once, followed by the entry
    // indented by two spaces.
    EXPECT_EQ(console_texts(0), (std::vector<std::string>{"patcher dependencies:", "  media (fold)"}));
    // Without projects there is no full list to dump.
    dependency(x, "dumpall");
    EXPECT_EQ(console_texts(0), std::vector<std::string>{"dependencies: 0 total"});
}

TEST_F(PatcherFiles, DependenciesTravelWithTheDocument)
{
    if (!writer())
        GTEST_SKIP() << "no document writer";
    t_object *x = patcher();
    dependency(x, "add", "a.txt");
    dependency(x, "addfolder", "media");
    ASSERT_EQ(jpatcher_saveto(x, nullptr, "deps.kivpat", folder, 0), 0);
    t_object *y = static_cast<t_object *>(jpatcher_load("deps.kivpat", folder, 0, nullptr));
    ASSERT_NE(y, nullptr);
    // A loaded patcher is not on the list yet, as only patcher() adds to it.
    made.push_back(y);
    EXPECT_EQ(deps(y), deps(x));
}

// ---------------------------------------------------------------- names

TEST_F(PatcherFiles, FileNameNamesThePatcherWithoutItsSuffix)
{
    t_object *x = patcher();
    // The file does not exist. Naming the patcher only records name, file name and folder and does
    // not touch the disk.
    jpatcher_filename(x, "synth.kivpat", folder);
    EXPECT_STREQ(jp(x)->name->name, "synth");
    EXPECT_STREQ(jp(x)->filename->name, "synth.kivpat");
    EXPECT_EQ(int16_t(jp(x)->path), folder);
    // Both in the path system's own form.
    char full[MAX_PATH_CHARS];
    ASSERT_EQ(path_topotentialname(folder, "synth.kivpat", full, 0), 0);
    EXPECT_STREQ(jpatcher_getfilepath(x)->name, full);
    // The buffer is used again, so from here on it holds the folder and no longer the file.
    ASSERT_EQ(path_topotentialname(folder, "", full, 0), 0);
    EXPECT_STREQ(jpatcher_getpathname(x)->name, full);
    EXPECT_NE(std::string(full).find(dir.string()), std::string::npos);

    // A patcher from an old-format document keeps its file name empty.
    t_object *old = patcher();
    jp(old)->foreignformat = 1;
    jpatcher_filename(old, "legacy.pat", folder);
    EXPECT_STREQ(jp(old)->name->name, "legacy");
    // Null and the empty symbol both count as having no file name.
    EXPECT_FALSE(jp(old)->filename && jp(old)->filename->name[0]);
    EXPECT_STREQ(jp(old)->oldformatfilename->name, "legacy.pat");

    // Only the patcher's own kind of suffix is cut, unless it came from an
    // old-format document.
    struct Case {
        const char *given;
        bool oldformat;
        const char *name;
    };
    const Case cases[] = {
        {"p.txt", false, "p.txt"}, {"p.pat", false, "p.pat"}, {"p.help", false, "p.help"},
        {"p.kivhelp", false, "p"}, {"p.json", false, "p"},    {"p.txt", true, "p"},
        {"p.kivpat", true, "p"},   {"p.help", true, "p"},     {"p", false, "p"},
    };
    for (const Case &c : cases) {
        // A fresh patcher for each case keeps a name from an earlier one from showing through. For
        // example, p.help keeps its suffix in a normal patcher and becomes p in an old-format one.
        t_object *y = patcher();
        jp(y)->foreignformat = c.oldformat;
        jpatcher_filename(y, c.given, folder);
        EXPECT_STREQ(jp(y)->name->name, c.name) << c.given << " " << c.oldformat;
    }
}

TEST_F(PatcherFiles, ALoadedPatcherIsNamedAfterItsFile)
{
    {
        // Long enough to be recognised by its first 256 bytes.
        std::ofstream f(dir / "loaded.kivpat");
        // The description pads the document with 300 characters, which takes it past those 256
        // bytes.
        f << R"({"patcher":{"rect":[10,10,200,100],"boxes":[],"lines":[],"description":")"
          << std::string(300, 'x') << R"("}})";
    }
    t_object *y = static_cast<t_object *>(jpatcher_load("loaded.kivpat", folder, 0, nullptr));
    ASSERT_NE(y, nullptr);
    made.push_back(y);
    EXPECT_STREQ(jp(y)->name->name, "loaded");
    EXPECT_STREQ(jp(y)->filename->name, "loaded.kivpat");
    EXPECT_EQ(int16_t(jp(y)->path), folder);
    EXPECT_STREQ(jpatcher_getnamestring(y)->name, "loaded");
}

TEST_F(PatcherFiles, NameStringFallsBackOnTheTitleThenPatcher)
{
    t_object *x = patcher();
    // The steps build up from the weakest source to the strongest: nothing set, then a title, then
    // a name that wins over the title.
    EXPECT_STREQ(jpatcher_getnamestring(x)->name, "patcher");
    jp(x)->title = sym("My Title");
    EXPECT_STREQ(jpatcher_getnamestring(x)->name, "My Title");
    jp(x)->name = sym("tool.kivpat");
    // The suffix is cut from the answer only, as the name field was set with it.
    EXPECT_STREQ(jpatcher_getnamestring(x)->name, "tool");
    char help[512];
    jpatcher_helpname(x, help);
    EXPECT_STREQ(help, "tool");
}

TEST_F(PatcherFiles, ExtensionAnswersTheNeededLengthWhenTheBufferIsTooSmall)
{
    t_object *x = patcher();
    char small[4] = "abc";
    // The suffix has 7 characters and needs 8 bytes with its terminator. The answer leaves the
    // terminator out, and the buffer is emptied instead of being filled in part.
    EXPECT_EQ(intptr_t(object_method(x, sym("extension"), small, (void *)4)), 7);
    EXPECT_STREQ(small, "");
    char big[16];
    // When the text fits, the answer is the buffer itself, so a caller tells success from a needed
    // length by comparing it with the pointer it passed.
    EXPECT_EQ(object_method(x, sym("extension"), big, (void *)16), big);
    EXPECT_STREQ(big, ".kivpat");
}

TEST_F(PatcherFiles, FileTypeFollowsTheClassNamespace)
{
    t_object *x = patcher();
    EXPECT_STREQ(jpatcher_getfiletype(x)->name, "JSON");
    jp(x)->classnamespace = sym("abc.x");
    EXPECT_STREQ(jpatcher_getfiletype(x)->name, "xABC");
    // Puts back the namespace of an ordinary patcher before it is freed.
    jp(x)->classnamespace = sym("box");
}

// ---------------------------------------------------------------- saving

TEST_F(PatcherFiles, SaveWritesTheDocumentAndLeavesThePatcherClean)
{
    if (!writer())
        GTEST_SKIP() << "no document writer";
    t_object *x = patcher();
    edit(x);
    ASSERT_TRUE(jpatcher_getdirty(x));
    ASSERT_EQ(jpatcher_saveto(x, nullptr, "song.kivpat", folder, 0), 0);
    const std::string text = slurp(dir / "song.kivpat");
    // Searching backwards from position 0 can only match at the very start, so this asks whether
    // the text begins with a brace and a line break.
    EXPECT_EQ(text.rfind("{\n", 0), 0u);
    EXPECT_NE(text.find("\"patcher\""), std::string::npos);
    EXPECT_NE(text.find("\"classnamespace\" : \"box\""), std::string::npos) << text.substr(0, 400);
    EXPECT_FALSE(jpatcher_getdirty(x));
    EXPECT_STREQ(jp(x)->filename->name, "song.kivpat");
    EXPECT_STREQ(jp(x)->name->name, "song");
    EXPECT_EQ(int16_t(jp(x)->path), folder);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // Saved again after an edit, the file is replaced whole.
    edit(x);
    // The title gives the second version a word that the first did not contain.
    jp(x)->title = sym("second");
    ASSERT_EQ(jpatcher_saveto(x, nullptr, "song.kivpat", folder, 0), 0);
    EXPECT_NE(slurp(dir / "song.kivpat").find("second"), std::string::npos);
    EXPECT_FALSE(jpatcher_getdirty(x));
    // The file stays watched across the patcher's own write.
    t_atom_long watching = 0;
    EXPECT_NE(jp(x)->filewatcher, nullptr);
    EXPECT_EQ(object_obex_lookuplong(x, sym("##watching##"), &watching), 0);
    EXPECT_EQ(watching, 1);
}

TEST_F(PatcherFiles, FailedSaveIntoAReadOnlyFolderKeepsTheOldFileAndTheDirtyState)
{
    if (!writer())
        GTEST_SKIP() << "no document writer";
    t_object *x = patcher();
    ASSERT_EQ(jpatcher_saveto(x, nullptr, "keep.kivpat", folder, 0), 0);
    // The first save went through, so this is the exact content that the failing save must leave
    // in place.
    const std::string before = slurp(dir / "keep.kivpat");
    edit(x);
    jp(x)->title = sym("changed");
    if (!make_readonly())
        GTEST_SKIP() << "the folder cannot be made read-only here";
    console_rows();
    const t_kiv_err err = jpatcher_saveto(x, nullptr, "keep.kivpat", folder, 0);
    // Lifted straight after the save and before the checks. The mode bits stay as they are, so the
    // folder is still closed to an ordinary user.
    set_immutable(false);
    EXPECT_NE(err, 0);
    EXPECT_EQ(slurp(dir / "keep.kivpat"), before);
    EXPECT_TRUE(jpatcher_getdirty(x));
    EXPECT_TRUE(
        posted(console_rows(), "jpatcher_saveto: error " + std::to_string(err) + " writing keep.kivpat", 1));

    // A new name in that folder is refused the same way and names nothing.
    make_readonly();
    EXPECT_NE(jpatcher_saveto(x, nullptr, "other.kivpat", folder, 0), 0);
    set_immutable(false);
    EXPECT_STREQ(jp(x)->filename->name, "keep.kivpat");
    EXPECT_FALSE(fs::exists(dir / "other.kivpat"));
}

TEST_F(PatcherFiles, FailedWriteOnAFullDiskKeepsTheOldFile)
{
    if (!writer())
        GTEST_SKIP() << "no document writer";
    t_object *x = patcher();
    ASSERT_EQ(jpatcher_saveto(x, nullptr, "full.kivpat", folder, 0), 0);
    const std::string before = slurp(dir / "full.kivpat");
    edit(x);
    // A file-size limit stands in for a full disk: writes past it fail.
    std::string big(200000, 'x');
    // The title alone makes the new document far larger than the limit set below.
    jp(x)->title = sym(big.c_str());
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit lim = old;
    // Leaves room for the old size plus 1,024 bytes, so writing can start but cannot finish. Only
    // the soft limit is lowered, which allows it to be raised again.
    lim.rlim_cur = rlim_t(before.size() + 1024);
    // Passing the limit raises this signal, which would end the test program by default. When it
    // is ignored, the write fails with an error instead.
    auto prev = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &lim);
    const t_kiv_err err = jpatcher_saveto(x, nullptr, "full.kivpat", folder, 0);
    // The limit holds for the whole process, the test's own output included, so it is restored
    // before anything is checked.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, prev);
    EXPECT_NE(err, 0);
    EXPECT_EQ(slurp(dir / "full.kivpat"), before);
    EXPECT_TRUE(jpatcher_getdirty(x));
    // The old file is the only entry, so the partly written one was removed.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(PatcherFiles, NamesWithSeparatorsNeverWriteOutsideTheFolder)
{
    // The target is one level down, so a name that climbs out with ".." would land in the test's
    // own folder, where it can be seen.
    fs::create_directory(dir / "inner");
    char name[MAX_FILENAME_CHARS];
    int16_t inner = 0;
    ASSERT_EQ(path_frompotentialpathname((dir / "inner" / "x").c_str(), &inner, name), 0);
    t_object *x = patcher();
    // Covers climbing out, the folder itself, a folder below, an absolute path, an empty name and
    // a name with a colon.
    for (const char *bad : {"../escape.kivpat", "..", ".", "a/b.kivpat", "/tmp/abs.kivpat", "", "c:d"}) {
        EXPECT_EQ(jpatcher_saveto(x, nullptr, bad, inner, 0), -1) << bad;
    }
    EXPECT_FALSE(fs::exists(dir / "escape.kivpat"));
    EXPECT_FALSE(fs::exists("/tmp/abs.kivpat"));
    EXPECT_TRUE(fs::is_empty(dir / "inner"));
}

TEST_F(PatcherFiles, SubpatcherSavedElsewhereKeepsItsIdentity)
{
    if (!writer())
        GTEST_SKIP() << "no document writer";
    t_object *top = patcher("{\"patcher\":{\"boxes\":[{\"box\":{\"id\":\"obj-1\",\"kivclass\":\"newobj\","
                            "\"text\":\"p inner\",\"patching_rect\":[10,10,60,22],\"numinlets\":0,"
                            "\"numoutlets\":0,\"patcher\":{\"boxes\":[],\"lines\":[]}}}],\"lines\":[]}}");
    ASSERT_NE(top, nullptr);
    t_object *box = jpatcher_get_firstobject(top);
    ASSERT_NE(box, nullptr);
    t_object *sub = jbox_get_object(box);
    if (!sub || object_classname(sub) != sym("jpatcher"))
        GTEST_SKIP() << "subpatchers are not made by object boxes here";
    // Noted before the save, to show that writing a copy does not rename the subpatcher. A
    // top-level patcher does take the name of its file.
    t_symbol *name = jp(sub)->name;
    ASSERT_EQ(jpatcher_saveto(sub, nullptr, "copy.kivpat", folder, 0), 0);
    EXPECT_TRUE(fs::exists(dir / "copy.kivpat"));
    EXPECT_EQ(jp(sub)->name, name);
    EXPECT_EQ(int16_t(jp(sub)->path), 0);
}

} // namespace

// ---------------------------------------------------------------- projects, devices and signal chains

namespace
{

// A stand-in chain and defaults object that count what they are asked.
struct Recorder {
    // Has to stay first, because the object system and the handlers below see the same address as
    // different types.
    t_object ob;
    long refs;
    long derefs;
    long prototypes;
};
t_kivclass *s_recorder = nullptr;

void rec_ref(Recorder *r, t_object *)
{
    r->refs++;
}
void rec_deref(Recorder *r, t_object *)
{
    r->derefs++;
}
// Makes a new dictionary at each call, so two equal answers can only come from one call whose
// result was kept.
t_dictionary *rec_prototype(Recorder *r, t_symbol *)
{
    r->prototypes++;
    return dictionary_new();
}

// The class is made and registered at the first call and shared after that, while each call gives
// a new object.
Recorder *recorder()
{
    if (!s_recorder) {
        s_recorder = class_new("kvfilesrecorder", nullptr, nullptr, sizeof(Recorder), nullptr, 0);
        class_addmethod(s_recorder, as_method(rec_ref), "refpatcher", A_CANT, 0);
        class_addmethod(s_recorder, as_method(rec_deref), "derefpatcher", A_CANT, 0);
        class_addmethod(s_recorder, as_method(rec_prototype), "createoverriddenprototype", A_CANT, 0);
        class_register(gensym("nobox"), s_recorder);
    }
    auto *r = static_cast<Recorder *>(object_alloc(s_recorder));
    // Sets every counter, so that the counts start from a known state.
    r->refs = r->derefs = r->prototypes = 0;
    return r;
}

// Three levels deep: the top patcher holds box "p a", whose patcher holds box "p b", whose patcher
// is empty.
const char *k_nested =
    "{\"patcher\":{\"boxes\":[{\"box\":{\"id\":\"obj-1\",\"kivclass\":\"newobj\",\"text\":\"p a\","
    "\"patching_rect\":[10,10,60,22],\"numinlets\":0,\"numoutlets\":0,\"patcher\":{\"boxes\":["
    "{\"box\":{\"id\":\"obj-2\",\"kivclass\":\"newobj\",\"text\":\"p b\",\"patching_rect\":"
    "[10,10,60,22],\"numinlets\":0,\"numoutlets\":0,\"patcher\":{\"boxes\":[],\"lines\":[]}}}],"
    "\"lines\":[]}}}],\"lines\":[]}}";

// Accepts null and answers null when the first box holds no patcher, so calls can be chained down
// the levels and only the last result needs a check.
t_object *first_sub(t_object *p)
{
    t_object *box = p ? jpatcher_get_firstobject(p) : nullptr;
    t_object *o = box ? jbox_get_object(box) : nullptr;
    return o && object_classname(o) == gensym("jpatcher") ? o : nullptr;
}

} // namespace

TEST_F(PatcherFiles, SignalChainOfADeepSubpatcherIsTheTopLevelOnes)
{
    t_object *top = patcher(k_nested);
    t_object *a = first_sub(top);
    t_object *b = first_sub(a);
    if (!b)
        GTEST_SKIP() << "subpatchers are not made by object boxes here";
    Recorder *chain = recorder();
    jpatcher_setdspchain(top, &chain->ob);
    // Setting the same chain again must not count a second reference, because there is only one
    // release below.
    jpatcher_setdspchain(top, &chain->ob);
    EXPECT_EQ(chain->refs, 1);
    // Only the top patcher was given the chain; b is two levels below and has to find it through
    // its parents.
    EXPECT_EQ(jpatcher_getdspchain(b), &chain->ob);
    t_object *out = nullptr;
    // The message form answers through the pointer it is passed instead of returning the chain.
    object_method(b, sym("getdspchain"), &out);
    EXPECT_EQ(out, &chain->ob);
    jpatcher_setdspchain(top, nullptr);
    EXPECT_EQ(chain->derefs, 1);
    EXPECT_EQ(jpatcher_getdspchain(b), nullptr);
    // Freed only after the patcher has let go of it, so nothing still points to it.
    object_free(chain);

    // Locking the top-level patcher down locks every subpatcher.
    object_method(top, sym("lockdown"));
    EXPECT_TRUE(jp(a)->noedit && jp(b)->noedit);
}

TEST_F(PatcherFiles, OutsideAnyDeviceThePatcherIsInNone)
{
    t_object *x = patcher();
    EXPECT_EQ(jpatcher_is_in_tarn(x), 0);
    EXPECT_EQ(jpatcher_is_in_kivtilde(x), 0);
    EXPECT_EQ(jpatcher_holdsokvd(x), 0);
    t_object *dev = nullptr;
    // The device comes back through the pointer, which must still be null afterwards.
    object_method(x, sym("getplugdevice"), &dev);
    EXPECT_EQ(dev, nullptr);
}

TEST_F(PatcherFiles, OverriddenPrototypeIsAskedOfTheDefaultsOnce)
{
    t_object *x = patcher();
    // Without a defaults object there is nothing to ask. This null answer must not be kept, since
    // the same name has to succeed once the defaults are stored.
    EXPECT_EQ(jpatcher_getoverriddenprototype(x, sym("slider")), nullptr);
    Recorder *defaults = recorder();
    object_obex_store(x, sym("defaults"), &defaults->ob);
    t_object *p1 = jpatcher_getoverriddenprototype(x, sym("slider"));
    t_object *p2 = jpatcher_getoverriddenprototype(x, sym("slider"));
    ASSERT_NE(p1, nullptr);
    // The same object twice together with a count of one shows that the patcher keeps the first
    // answer.
    EXPECT_EQ(p1, p2);
    EXPECT_EQ(defaults->prototypes, 1);
    t_object *owner = nullptr;
    // The prototype also carries its patcher under this key, which the patcher must have added, as
    // the recorder returns an empty dictionary.
    dictionary_getobject(reinterpret_cast<t_dictionary *>(p1), sym("#P"), &owner);
    EXPECT_EQ(owner, x);
}

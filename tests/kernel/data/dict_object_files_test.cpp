// The dict box's files and its exchange with a named coll: the suffix rule,
// reading and writing JSON and YAML through the default path, what failed
// reads leave, remembering the file, and rows in and out of a coll.
#include "kernel/files/files_test_support.h"

#include "dict_object_test_support.h"
#include "kernel/data/dict_seams.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using namespace dicttest;

constexpr t_fourcc JSON = KIV_FOURCC('J', 'S', 'O', 'N');
constexpr t_fourcc YAML = KIV_FOURCC('Y', 'A', 'M', 'L');
constexpr t_fourcc TEXT = KIV_FOURCC('T', 'E', 'X', 'T');

// Type 0 leaves the choice to the name: a JSON or YAML suffix sets the type, and the other names
// get .json, so notes.txt becomes notes.txt.json. A given type wins over the name: foo.yaml asked
// for as JSON becomes foo.yaml.json, while foo.yml already fits YAML and stays. With TEXT the name
// gets no suffix.
TEST(DictSuffix, TheSuffixRule)
{
    struct Case {
        const char *name;
        t_fourcc type;
        const char *expected;
        t_fourcc expectedtype;
    } cases[] = {
        {"foo", 0, "foo.json", JSON},
        {"foo.json", 0, "foo.json", JSON},
        {"foo.yaml", 0, "foo.yaml", YAML},
        {"foo.yml", 0, "foo.yml", YAML},
        {"notes.txt", 0, "notes.txt.json", JSON},
        {"foo.yaml", JSON, "foo.yaml.json", JSON},
        {"foo.json", YAML, "foo.json.yaml", YAML},
        {"foo", YAML, "foo.yaml", YAML},
        {"foo.yml", YAML, "foo.yml", YAML},
        {"foo", TEXT, "foo", TEXT},
        {"FOO.JSON", 0, "FOO.JSON", JSON},
    };
    for (const Case &c : cases) {
        // The call edits the name in place and writes the type back, so each case works on its own
        // copies.
        char name[64];
        strncpy_zero(name, c.name, sizeof name);
        t_fourcc type = c.type;
        EXPECT_EQ(dictobj_enforce_filesuffix(name, sizeof name, &type), 0);
        EXPECT_STREQ(name, c.expected) << c.name;
        EXPECT_EQ(type, c.expectedtype) << c.name;
    }
    // The suffix never runs past the buffer.
    char small[8] = "abcdef";
    t_fourcc type = 0;
    // "abcdef" with ".json" would take 11 characters; the 8 bytes hold 7 and the terminator.
    dictobj_enforce_filesuffix(small, sizeof small, &type);
    EXPECT_EQ(std::strlen(small), 7u);
}

// Makes a fresh folder the default path, so a bare name sent to a box, such as foo, lands where
// file() and exists() look. TearDown puts the former default back for the tests that follow.
class DictFiles : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        folder = kivtest::fresh_folder("dictbox");
        path = kivtest::folder_id(folder);
        ASSERT_NE(path, 0);
        saved = path_getdefault();
        path_setdefault(path, 0);
        ASSERT_EQ(path_getdefault(), path);
        // Drops rows left by earlier tests, so that a later empty posts() speaks for this test
        // alone.
        posts();
    }
    void TearDown() override { path_restoredefault(saved); }
    std::string file(const std::string &name) const { return folder + "/" + name; }
    bool exists(const std::string &name) const { return std::filesystem::exists(file(name)); }

    std::string folder;
    short path = 0;
    short saved = 0;
};

TEST_F(DictFiles, WriteAndReadJsonAndYamlByName)
{
    Dict d("files_rw");
    // In YAML an unquoted true is a boolean. The text value "true" therefore has to survive the
    // trip through foo.yml as text for the comparison with content to hold.
    d.msg("parse", "a : 1 b : { c : x y } t : \"true\"");
    const std::string content = json_of(d->dictionary);

    d.msg("write", "foo");
    ASSERT_TRUE(exists("foo.json"));
    EXPECT_EQ(kivtest::read_file(file("foo.json")), content);
    EXPECT_EQ(d->filename, gensym("foo.json")) << "the written file is remembered";
    EXPECT_EQ(d->filepath, gensym(file("foo.json").c_str()));

    d.msg("write", "foo.yml");
    ASSERT_TRUE(exists("foo.yml"));
    EXPECT_NE(kivtest::read_file(file("foo.yml")).find("a: 1\n"), std::string::npos);

    // Another name means another dictionary, so what r holds can only come from the files, not
    // from sharing with d.
    Dict r("files_rw_read");
    // foo.yml lies in the folder too, but a name without a suffix stands for JSON.
    r.msg("read", "foo"); // foo.json
    EXPECT_EQ(json_of(r->dictionary), content);
    // Without the clear, a read that did nothing would still pass the next comparison.
    r.msg("clear");
    r.msg("read", "foo.yml");
    EXPECT_EQ(json_of(r->dictionary), content);
    EXPECT_EQ(r->filename, gensym("foo.yml"));

    // readany keeps the name; the suffix makes it JSON or YAML.
    std::filesystem::copy_file(file("foo.yml"), file("notes.yaml"));
    std::filesystem::copy_file(file("foo.json"), file("notes.txt"));
    r.msg("clear");
    r.msg("readany", "notes.txt");
    EXPECT_EQ(json_of(r->dictionary), content);
    r.msg("clear");
    r.msg("readany", "notes.yaml");
    EXPECT_EQ(json_of(r->dictionary), content);
    EXPECT_TRUE(posts().empty());

    // writeagain goes to the remembered file.
    r.msg("set", "added 1");
    // The last file read was notes.yaml, through readany, so that one is rewritten, and as YAML.
    // It is read back below without a box, into a dictionary the test must free.
    r.msg("writeagain");
    t_dictionary *again = nullptr;
    ASSERT_EQ(dictionary_read_yaml("notes.yaml", path, &again), 0);
    EXPECT_EQ(dictionary_hasentry(again, gensym("added")), 1);
    object_free(again);

    // A box made with a file argument reads it.
    Dict withfile("files_rw_arg foo");
    EXPECT_EQ(json_of(withfile->dictionary), content);
}

TEST_F(DictFiles, FailedReadsLeaveTheDictionaryAsItWas)
{
    Dict d("files_bad");
    d.msg("set", "keep 1");
    const std::string before = json_of(d->dictionary);
    // Three of the files break off or hold no JSON at all. list.json and scalar.yaml are well
    // formed but have an array and a plain scalar at the top, where a dictionary needs keys.
    kivtest::write_file(file("broken.json"), "{\"a\" : [1, 2");
    kivtest::write_file(file("prose.json"), "this is not JSON");
    kivtest::write_file(file("list.json"), "[1, 2, 3]");
    kivtest::write_file(file("broken.yaml"), "a: [1, 2\n");
    kivtest::write_file(file("scalar.yaml"), "just words\n");
    for (const char *name : {"broken.json", "prose.json", "list.json", "broken.yaml", "scalar.yaml"}) {
        // Only one capture of stderr can be open at a time, so it must be closed within the same
        // turn of the loop.
        testing::internal::CaptureStderr();
        d.msg("read", name);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(json_of(d->dictionary), before) << name;
        EXPECT_TRUE(posted(posts(), "cannot read dictionary: ")) << name;
        // The reason goes to the system log, as for every file that does
        // not read.
        if (std::string(name) == "scalar.yaml") {
            EXPECT_NE(log.find("the top level must be a mapping: line=1, char=1"), std::string::npos) << log;
        }
    }
    EXPECT_EQ(d->filepath, nullptr) << "no failed file is remembered";

    d.msg("read", "absent");
    EXPECT_TRUE(posted(posts(), "file not found: absent"));
    std::filesystem::create_directories(file("folder.json"));
    d.msg("read", "folder.json");
    EXPECT_TRUE(posted(posts(), "file not found: folder.json"));
    EXPECT_EQ(json_of(d->dictionary), before);
}

// Without a name these three messages would have to ask for a file. With no dialogs set they leave
// the folder empty and post no error.
TEST_F(DictFiles, WithoutDialogsNothingHappens)
{
    Dict d("files_dialog");
    d.msg("set", "a 1");
    d.msg("read");
    d.msg("write");
    d.msg("export");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 0);
    EXPECT_TRUE(posts().empty());
}

// The seam takes plain functions, which can carry no state of their own, so the answer to give and
// the arguments received are kept in statics.
struct FakeDialog {
    static std::string prompt;
    static std::vector<t_fourcc> types;
    static short answer; // 0: the user chose "picked" in the test folder
    static short folder;
};
std::string FakeDialog::prompt;
std::vector<t_fourcc> FakeDialog::types;
short FakeDialog::answer = 0;
short FakeDialog::folder = 0;

short fake_open(char *name, short *path, t_fourcc *type, t_fourcc *, short)
{
    strncpy_zero(name, "picked.json", MAX_PATH_CHARS);
    *path = FakeDialog::folder;
    *type = 0;
    return FakeDialog::answer;
}

// Name, folder and type are filled in even when the answer means cancelled, so only the return
// value can keep the box from writing. The name has no suffix, which leaves adding one to the box.
short fake_saveas(const char *prompt, char *name, short *path, t_fourcc *type, t_fourcc *types, short count)
{
    FakeDialog::prompt = prompt;
    FakeDialog::types.assign(types, types + count);
    strncpy_zero(name, "picked", MAX_PATH_CHARS);
    *path = FakeDialog::folder;
    *type = YAML;
    return FakeDialog::answer;
}

TEST_F(DictFiles, ExportWithoutANameAsksWithTheSaveDialog)
{
    const t_dictseam_dialogs dialogs{fake_open, fake_saveas};
    dictseam_set_dialogs(&dialogs);
    FakeDialog::folder = path;
    FakeDialog::answer = 1; // cancelled: nothing is written
    Dict d("files_export");
    d.msg("set", "a 1");
    d.msg("export");
    EXPECT_EQ(FakeDialog::prompt, "Export as file...");
    EXPECT_EQ(FakeDialog::types, (std::vector<t_fourcc>{KIV_FOURCC('D', 'I', 'C', 'T'), JSON, YAML}));
    EXPECT_FALSE(exists("picked.yaml"));

    FakeDialog::answer = 0;
    d.msg("export");
    EXPECT_TRUE(exists("picked.yaml")) << "the chosen type decides the suffix";
    EXPECT_EQ(d->filename, gensym("picked.yaml"));

    // The content differs from picked.yaml, so the result shows that the name came from the open
    // dialog and not from the remembered file.
    kivtest::write_file(file("picked.json"), "{\"from\" : \"dialog\"}");
    d.msg("read");
    EXPECT_EQ(syntax_of(d->dictionary), "from : dialog");
    // Tests without dialogs rely on this reset. The checks above are all EXPECTs, so a failed one
    // still gets here.
    dictseam_set_dialogs(nullptr);
}

// ---------------------------------------------------------------- watching

TEST_F(DictFiles, AChangedFileIsReadAgainWithoutASecondWatch)
{
    kivtest::write_file(file("watched.json"), "{\"v\" : 1}");
    Dict d("files_watch");
    d.msg("read", "watched.json");
    t_object *watcher = d->watcher;
    ASSERT_NE(watcher, nullptr) << "a file read is watched by the file layer's watcher";
    EXPECT_EQ(object_classname(watcher), gensym("filewatcher"));

    // The message is then sent by hand, so the test need not wait for the watcher to notice the
    // change.
    kivtest::write_file(file("watched.json"), "{\"v\" : 2}");
    // What the watcher sends once the change has been quiet long enough.
    object_method(d.get(), gensym("filechanged"), const_cast<char *>("watched.json"),
                  reinterpret_cast<void *>(intptr_t(path)));
    EXPECT_EQ(syntax_of(d->dictionary), "v : 2");
    EXPECT_EQ(d->watcher, watcher) << "the reread keeps the watch";

    // The pointer is not compared with the old one: a new object may be given the memory of a
    // freed one.
    d.msg("readagain");
    EXPECT_NE(d->watcher, nullptr) << "readagain by message watches anew";
}

// ---------------------------------------------------------------- coll

TEST_F(DictFiles, RowsFromAndToANamedColl)
{
    t_atom args[2];
    atom_setsym(&args[0], gensym("dictcoll"));
    atom_setlong(&args[1], 0);
    auto *coll = static_cast<t_object *>(object_new_typed(gensym("box"), gensym("coll"), 1, args));
    ASSERT_NE(coll, nullptr);
    // The first atom is the key, the rest its data. The keys are stored out of numeric order so
    // that the pull can show which order it follows.
    send(coll, "store", "2 two words");
    send(coll, "store", "1 one");
    send(coll, "store", "sym 3.5");

    Dict d("coll_box");
    d.msg("set", "first 0");
    d.msg("set", "1 old");
    d.msg("pull_from_coll", "dictcoll");
    // Key 1 held "old" in second place; it now holds "one" and stands after 2, as in the coll's
    // storing order. The key first is not in the coll and stays where it was.
    EXPECT_EQ(syntax_of(d->dictionary), "first : 0 2 : two words 1 : one sym : 3.5")
        << "pulled keys move to the end";

    // Out to a coll by name, and back: a dictionary value goes by its name.
    Dict src("coll_src");
    src.msg("parse", "n : 7 sub : { x : 1 }");
    // The test makes no coll of this name itself; the pull below finds one after the push.
    src.msg("push_to_coll", "dictcoll_out");
    Dict back("coll_back");
    back.msg("pull_from_coll", "dictcoll_out");
    const std::string got = syntax_of(back->dictionary);
    // Only the start is compared, because the rest of the name is generated.
    EXPECT_EQ(got.rfind("n : 7 sub : dictionary u", 0), 0u) << got;

    posts();
    back.msg("pull_from_coll", "no_such_coll");
    EXPECT_TRUE(posted(posts(), "no_such_coll is not an object reference"));
    t_dictionary *notcoll = dictionary_new();
    // The symbol now leads to an object, but one of the wrong class, which gives another error
    // than a name bound to nothing.
    gensym("bound_to_other")->thing = reinterpret_cast<t_object *>(notcoll);
    back.msg("pull_from_coll", "bound_to_other");
    EXPECT_TRUE(posted(posts(), "bound_to_other is not a valid coll reference"));
    // The symbol must let go before the dictionary is freed, or it would keep pointing at freed
    // memory.
    gensym("bound_to_other")->thing = nullptr;
    object_free(notcoll);
    object_free(coll);
}

} // namespace

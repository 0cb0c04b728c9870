#include "kernel/files/files_test_support.h"
#include "kernel/seams/builtin_services.h"
#include "kernel/seams/patcher_services.h"
#include "kernel/seams/projects_services.h"
#include "kernel/seams/windows_services.h"
#include "kiv.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace
{

// The folder is a macro given by the build. Tests copy bundles out of it into scratch folders
// under the names they need.
const std::string k_bundles = KIV_TEST_BUNDLE_DIR;

// ---------------------------------------------------------------- a stand-in patcher model
//
// A "patcher" is an object of class ldpatcher; a JSON patcher file lists the
// class names of its boxes under "boxes", and loading it makes each box
// with newload, as the patcher model does.

struct t_ldpatcher {
    // Has to stay the first member: the tests cast between t_object * and t_ldpatcher *, which
    // works only while both have the same address.
    t_object ob;
    long setclass;
    // The last pointer argument of the "filename" message, kept as a number.
    long filename_kind;
    long argc;
    // Ten slots, one for each of #0 to #9. load_namespace cuts longer lists to this size.
    t_atom argv[10];
};

// Made on first use by patcher_class and shared by the tests after that.
t_kivclass *s_patcher_class = nullptr;
// The names handed to load_namespace, in order, with nested loads after the patcher that caused
// them.
std::vector<std::string> s_loaded_files;
// Borrowed, not owned. It still points at the old patcher after a test frees it, so a test that
// reads it sets it to null before the load.
t_object *s_last_patcher = nullptr;

void *patcher_setclass(t_ldpatcher *x)
{
    x->setclass++;
    return nullptr;
}

void *patcher_filename(t_ldpatcher *x, char *, void *, void *kind)
{
    // The kind travels as a pointer-sized raw argument, so it goes through intptr_t before it is
    // narrowed to a long.
    x->filename_kind = static_cast<long>(reinterpret_cast<intptr_t>(kind));
    return nullptr;
}

// Registers the class under "nobox" the first time and returns the same pointer later.
// load_namespace allocates from it, and is_patcher knows its objects by the class name alone.
t_kivclass *patcher_class()
{
    if (!s_patcher_class) {
        s_patcher_class = class_new("ldpatcher", nullptr, nullptr, sizeof(t_ldpatcher), nullptr, 0);
        class_addmethod(s_patcher_class, as_method(patcher_setclass), "setclass", A_CANT, 0);
        class_addmethod(s_patcher_class, as_method(patcher_filename), "filename", A_CANT, 0);
        class_register(gensym("nobox"), s_patcher_class);
    }
    return s_patcher_class;
}

// Stands in for the patcher model's file load. It returns the new patcher, which the caller owns,
// or null when the dictionary can't be read.
t_object *load_namespace(const char *name, short path, long argc, t_atom *argv, t_object *)
{
    // Noted before the read, so a file that fails to parse counts as asked for, while a load
    // refused earlier leaves no trace.
    s_loaded_files.push_back(name);
    t_dictionary *d = nullptr;
    if (dictionary_read(name, path, &d) != 0)
        return nullptr;
    // Nothing here sets setclass or filename_kind; the tests count on object_alloc giving zeroed
    // memory.
    auto *x = static_cast<t_ldpatcher *>(object_alloc(patcher_class()));
    x->argc = argc < 10 ? argc : 10;
    for (long i = 0; i < x->argc; i++)
        x->argv[i] = argv[i];
    // While the boxes are made, #P stands for this patcher. The old value is saved because newload
    // can re-enter this function: when ldring_a makes the box ldring_b, the inner call must give
    // #P back to ldring_a.
    t_object *patcher = gensym("#P")->thing;
    gensym("#P")->thing = &x->ob;
    long ac = 0;
    t_atom *av = nullptr;
    // A file without "boxes", such as {"patcher": {}}, skips the loop. Boxes are freed as soon as
    // they are made, since the tests look at the loading and not at the contents; a box that could
    // not be made is null and is passed over.
    if (dictionary_getatoms(d, gensym("boxes"), &ac, &av) == 0)
        for (long i = 0; i < ac; i++)
            if (void *box = newload(atom_getsym(av + i), 0, nullptr))
                object_free(box);
    // Restored after the last box, so that an enclosing load goes on with its own patcher.
    gensym("#P")->thing = patcher;
    object_free(d);
    s_last_patcher = &x->ob;
    return &x->ob;
}

long is_patcher(t_object *x)
{
    // Symbols are unique for their text, so comparing pointers compares names.
    return object_classname(x) == gensym("ldpatcher");
}

// Filled by position: the second entry recognises a patcher and the fifth loads one. Moving a
// member of t_patcher_services means moving these too.
const t_patcher_services s_patcher_model = {nullptr, is_patcher, nullptr, nullptr, load_namespace, nullptr};

// ---------------------------------------------------------------- stand-ins for loadbang, editors, windows

struct Calls {
    // Counts since SetUp, unless a test sets one back to 0 between its cases.
    int clearqueue = 0, dequeue = 0, loadbang = 0, editor = 0;
    // Used for comparing addresses; it does not own the patcher.
    t_object *loadbanged = nullptr;
};
Calls s_calls;

// Plain function pointers are needed here, so the lambdas capture nothing and count in s_calls.
// The dequeue entry sends no loadbang for patchers that were loaded while suspended; it counts the
// call and no more.
const t_builtin_services s_builtin = {
    [] { s_calls.clearqueue++; },
    [] { s_calls.dequeue++; },
    [](t_object *x) {
        s_calls.loadbang++;
        s_calls.loadbanged = x;
    },
    nullptr,
    nullptr,
    nullptr,
};

t_object *s_window_patcher = nullptr;
t_symbol *s_window_filepath = nullptr;

// The editor entry returns the count after adding one, so the loader gets a nonzero answer from
// it.
const t_windows_services s_windows = {
    nullptr, nullptr, nullptr, nullptr, [](const char *, short) -> long { return ++s_calls.editor; }, nullptr,
};

// The service tables are global to the process, so each test gets them fresh and leaves null
// behind. A test may put its own table over one of these; TearDown clears it as well.
class Loader : public testing::Test
{
  protected:
    void SetUp() override
    {
        patcher_services_set(&s_patcher_model);
        builtin_services_set(&s_builtin);
        windows_services_set(&s_windows);
        s_calls = Calls{};
        s_loaded_files.clear();
        // Reading the console also takes the rows away, so what came before the test can't show up
        // in its errors().
        console_rows();
    }
    void TearDown() override
    {
        patcher_services_set(nullptr);
        builtin_services_set(nullptr);
        windows_services_set(nullptr);
        // SetUp does not set this one; the test for unknown classes does.
        projects_services_set(nullptr);
        sched_dequeue();
    }
    // A folder that the locate order searches (the default path).
    int16_t search_folder(const std::string &dir)
    {
        const int16_t id = kivtest::folder_id(dir);
        path_setdefault(id, 0);
        return id;
    }
};

// The error texts since the last read. Reading removes them, which lets a loop check each case by
// itself.
std::vector<std::string> errors()
{
    return console_texts(POST_LEVEL_ERROR);
}

TEST_F(Loader, LoadedClassIsFoundInAnyCase)
{
    // The static keeps the registration to one per process. The constructor looks its class up by
    // name when it runs, so it needs no capture and can be a plain function pointer.
    static t_kivclass *c = [] {
        t_kivclass *k =
            class_new("ldloaded", as_method(+[]() -> void * {
                          return object_alloc(class_findbyname(gensym("box"), gensym("ldloaded")));
                      }),
                      nullptr, sizeof(t_object), nullptr, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    // The second spelling differs from the registered name in case alone and must give the same
    // class, without an error on the way.
    for (const char *name : {"ldloaded", "LdLoaded"}) {
        auto *x = static_cast<t_object *>(newload(gensym(name), 0, nullptr));
        ASSERT_NE(x, nullptr) << name;
        EXPECT_EQ(object_class(x), c);
        object_free(x);
    }
    EXPECT_TRUE(errors().empty());
}

TEST_F(Loader, ExternalOnTheSearchPathLoadsForItsClassName)
{
    const std::string dir = kivtest::fresh_folder("ext");
    // Copied under another name, because the search goes from the class name kvogood to a file of
    // that name.
    std::filesystem::copy_file(k_bundles + "/kvo_good.kvo", dir + "/kvogood.kvo");
    search_folder(dir);
    t_atom args[3];
    for (int i = 0; i < 3; i++)
        atom_setlong(args + i, i);
    auto *x = static_cast<t_object *>(newload(gensym("kvogood"), 3, args));
    ASSERT_NE(x, nullptr);
    object_method(x, gensym("bang"));
    EXPECT_EQ(console_texts(POST_LEVEL_POST), std::vector<std::string>{"kvogood bang 3"});
    object_free(x);
}

TEST_F(Loader, UnknownClassPostsAndNamesThePackageThatHasIt)
{
    // Nested as ldpackage, then filelist, then externals. The wanted file is second in the list,
    // so looking at the first entry alone would miss it.
    t_dictionary *packages = dictionary_new();
    t_dictionary *info = dictionary_new(), *files = dictionary_new();
    t_atom names[2];
    atom_setsym(names, gensym("other.kvo"));
    atom_setsym(names + 1, gensym("ldmissing.kvo"));
    dictionary_appendatoms(files, gensym("externals"), 2, names);
    dictionary_appenddictionary(info, gensym("filelist"), &files->ob);
    dictionary_appenddictionary(packages, gensym("ldpackage"), &info->ob);
    static t_dictionary *s_packages;
    // The table's function can't capture a local, so it reaches the dictionary through this
    // static, which is set again on each run.
    s_packages = packages;
    static const t_projects_services projects = {nullptr, nullptr, nullptr, [] { return s_packages; }};
    projects_services_set(&projects);

    EXPECT_EQ(newload(gensym("ldmissing"), 0, nullptr), nullptr);
    // Read once into a vector, because a second read would no longer have the rows of the first
    // check.
    std::vector<ConsoleRow> rows = console_rows();
    EXPECT_TRUE(posted(rows, "ldmissing: No such object", POST_LEVEL_ERROR));
    EXPECT_TRUE(posted(rows, "ldmissing: object is available in the ldpackage package", POST_LEVEL_BUG));
    object_free(packages);
}

// A class name that is a path never reaches a file outside the search path,
// even when such a file exists.
TEST_F(Loader, ClassNamesThatArePathsLoadNothing)
{
    const std::string base = kivtest::fresh_folder("paths");
    std::filesystem::create_directories(base + "/search");
    std::filesystem::create_directories(base + "/outside");
    // A real bundle, so that a null result comes from the name being turned down and not from a
    // missing file.
    std::filesystem::copy_file(k_bundles + "/kvo_mainonly.kvo", base + "/outside/evil.kvo");
    search_folder(base + "/search");
    const std::string absolute = base + "/outside/evil.kvo";
    // In turn: climbing out of the folder without and with a suffix, an absolute path, the same
    // path behind a volume name, and a home folder.
    for (const std::string &name : {std::string("../outside/evil"), std::string("../outside/evil.kvo"),
                                    absolute, std::string("Root:") + absolute, std::string("~/evil")}) {
        EXPECT_EQ(newload(gensym(name.c_str()), 0, nullptr), nullptr) << name;
        // Exactly one row for each name. The comparison would fail on rows of an earlier name if
        // errors() did not take them away.
        EXPECT_EQ(errors(), std::vector<std::string>{name + ": No such object"}) << name;
    }
    // kvomain is the class this bundle registers, so this would catch a bundle that was loaded
    // although newload returned null. In file order the test that drops the same bundle, and does
    // load the class, comes later.
    EXPECT_EQ(class_getifloaded(gensym("box"), gensym("kvomain")), nullptr);
}

TEST_F(Loader, AbstractionGetsPaddedArgumentsAndItsClass)
{
    const std::string dir = kivtest::fresh_folder("abs");
    kivtest::write_file(dir + "/ldabs.kivpat", R"({"patcher": {}, "boxes": []})");
    search_folder(dir);
    t_atom args[2];
    atom_setlong(args, 5);
    atom_setsym(args + 1, gensym("x"));
    auto *x = static_cast<t_ldpatcher *>(newload(gensym("ldabs"), 2, args));
    ASSERT_NE(x, nullptr);
    // An abstraction gets "setclass" once; a document opened as a file, in the next test, does not
    // get it.
    EXPECT_EQ(x->setclass, 1);
    // Two arguments become ten atoms: a number for #0, then 5 and x for #1 and #2, then zeros up
    // to #9.
    ASSERT_EQ(x->argc, 10);
    EXPECT_EQ(atom_gettype(x->argv), A_LONG); // a fresh number for #0
    EXPECT_EQ(atom_getlong(x->argv + 1), 5);
    EXPECT_EQ(atom_getsym(x->argv + 2), gensym("x"));
    EXPECT_EQ(atom_getlong(x->argv + 9), 0);
    object_free(x);
}

TEST_F(Loader, DocumentOpenedAsAFileKeepsItsPlaceholders)
{
    const std::string dir = kivtest::fresh_folder("doc");
    kivtest::write_file(dir + "/lddoc.kivpat", R"({"patcher": {}})");
    // The folder id is passed directly, so this folder need not be on the search path.
    auto *x = static_cast<t_ldpatcher *>(fileload("lddoc.kivpat", kivtest::folder_id(dir)));
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(x->argc, 10);
    // With no arguments to fill in, the ten atoms are the symbols #0 to #9, the list that
    // crosshatch makes.
    EXPECT_EQ(atom_getsym(x->argv), gensym("#0"));
    EXPECT_EQ(atom_getsym(x->argv + 9), gensym("#9"));
    EXPECT_EQ(x->setclass, 0);
    EXPECT_EQ(x->filename_kind, 0);
    EXPECT_EQ(s_calls.loadbang, 1);
    EXPECT_EQ(s_calls.loadbanged, &x->ob);
    object_free(x);
}

// A patcher that contains a box of its own name, directly or through
// another, is refused once; the rest of it loads.
TEST_F(Loader, PatcherThatLoadsItselfPostsOnceAndStops)
{
    const std::string dir = kivtest::fresh_folder("self");
    kivtest::write_file(dir + "/ldself.kivpat", R"({"patcher": {}, "boxes": ["ldself"]})");
    kivtest::write_file(dir + "/ldring_a.kivpat", R"({"patcher": {}, "boxes": ["ldring_b"]})");
    kivtest::write_file(dir + "/ldring_b.kivpat", R"({"patcher": {}, "boxes": ["ldring_a"]})");
    const int16_t id = search_folder(dir);
    const std::string second =
        "perhaps you have mistakenly named a patcher file the same name as an object it "
        "contains. this is not permitted.";
    // The field loaded lists the chain of loads as it would run, with the refused one at its end.
    struct Case {
        const char *file;
        std::vector<std::string> loaded;
    };
    // For the ring, ldring_a makes ldring_b, which asks for ldring_a again. That third load is
    // refused, so two names are noted: 3 - 1 = 2. For ldself it is 2 - 1 = 1.
    const Case cases[] = {
        {"ldself.kivpat", {"ldself.kivpat", "ldself.kivpat"}},
        {"ldring_a.kivpat", {"ldring_a.kivpat", "ldring_b.kivpat", "ldring_a.kivpat"}},
    };
    for (const Case &c : cases) {
        // The cases share one fixture, so the notes of the case before are cleared here.
        s_loaded_files.clear();
        s_calls.loadbang = 0;
        auto *x = static_cast<t_object *>(fileload(c.file, id));
        // The refusal costs the inner box alone; the outer patcher is still built and returned.
        ASSERT_NE(x, nullptr) << c.file;
        std::vector<std::string> posted = errors();
        // Guards the two index reads below. Further errors may follow them, so the size is not
        // fixed.
        ASSERT_GE(posted.size(), 2u) << c.file;
        EXPECT_EQ(posted[0], std::string("patcher attempting to load itself: ") + c.file);
        EXPECT_EQ(posted[1], second);
        EXPECT_EQ(std::count(posted.begin(), posted.end(), second), 1) << c.file;
        // The inner load was refused before the file was read again.
        EXPECT_EQ(s_loaded_files.size(), c.loaded.size() - 1) << c.file;
        // One loadbang for the file that was opened, none for patchers made as boxes inside it.
        EXPECT_EQ(s_calls.loadbang, 1) << c.file;
        object_free(x);
    }
}

TEST_F(Loader, LoadbangWaitsWhileSuspended)
{
    const std::string dir = kivtest::fresh_folder("lb");
    kivtest::write_file(dir + "/ldlb.kivpat", R"({"patcher": {}})");
    const int16_t id = kivtest::folder_id(dir);
    // Both calls return the new count, so suspends can be nested: 1, 2, then 1 and 0 on the way
    // back.
    EXPECT_EQ(loadbang_suspend(), 1);
    EXPECT_EQ(loadbang_suspend(), 2);
    EXPECT_EQ(s_calls.clearqueue, 1); // only when the count left 0
    auto *x = static_cast<t_object *>(fileload("ldlb.kivpat", id));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(s_calls.loadbang, 0);
    EXPECT_EQ(loadbang_resume(), 1);
    // One suspend is still open, so the queue has to wait for the second resume.
    EXPECT_EQ(s_calls.dequeue, 0);
    EXPECT_EQ(loadbang_resume(), 0);
    EXPECT_EQ(s_calls.dequeue, 1);
    EXPECT_EQ(loadbang_resume(), 0); // never below 0
    object_free(x);
    x = static_cast<t_object *>(fileload("ldlb.kivpat", id));
    EXPECT_EQ(s_calls.loadbang, 1);
    object_free(x);
}

// A nonzero open sends the file through fileload, 0 through primload; editor is the number of
// editor calls expected.
struct Road {
    const char *file;
    const char *content;
    long open;
    int editor;
};

// Files that build nothing open in the editor only when asked to open, and
// documentation pages never do.
TEST_F(Loader, DispatchByType)
{
    const std::string dir = kivtest::fresh_folder("roads");
    const int16_t id = kivtest::folder_id(dir);
    // The first two differ in the open flag alone. The third has a patcher's suffix but no
    // "patcher" entry, so it is treated as text.
    const Road roads[] = {
        {"plain.txt", "just some words\n", 1, 1},
        {"plain2.txt", "just some words\n", 0, 0},
        {"notapatcher.kivpat", R"({"something": 1})", 1, 1},
        {"page.kivref.xml", "<c74object name=\"x\"/>\n", 1, 0},
    };
    for (const Road &r : roads) {
        kivtest::write_file(dir + "/" + r.file, r.content);
        s_calls.editor = 0;
        // Null for each row, including those that open the editor, because no object is built.
        EXPECT_EQ(r.open ? fileload(r.file, id) : primload(r.file, id), nullptr) << r.file;
        EXPECT_EQ(s_calls.editor, r.editor) << r.file;
    }
    // A type code that has no road of its own gives null, even when asked to open.
    EXPECT_EQ(lowload_type("plain.txt", id, KIV_FOURCC('a', 'b', 'c', 'd'), 0, nullptr, 1), nullptr);

    // A file of messages to kiv is evaluated.
    kivtest::write_file(dir + "/decl.txt", "kiv objectfile ldrdeclared ldrdeclfile \"\" 0;\n");
    EXPECT_EQ(primload("decl.txt", id), nullptr);
    char file[512];
    // The null from primload says nothing about the evaluation, so its effect is read from the
    // name table: 1 for a declared object, with its file name in the buffer.
    EXPECT_EQ(nametab_filename(file, gensym("ldrdeclared")), 1);
    EXPECT_STREQ(file, "ldrdeclfile");
}

TEST_F(Loader, UniqueLoadsReuseTheOpenWindow)
{
    const std::string dir = kivtest::fresh_folder("unique");
    kivtest::write_file(dir + "/ldopen.kivpat", R"({"patcher": {}})");
    const int16_t id = search_folder(dir);
    auto *shown = static_cast<t_object *>(fileload("ldopen.kivpat", id));
    ASSERT_NE(shown, nullptr);
    char full[MAX_PATH_CHARS];
    // The window has to answer with the full path, since the loader is asked with a name and a
    // folder id and must match the two.
    ASSERT_EQ(path_topathname(id, "ldopen.kivpat", full), 0);
    s_window_filepath = gensym(full);
    s_window_patcher = shown;
    // One window, whose "filepath" and "patcher" are answered by a lookup.
    static const t_windows_services windows = {
        nullptr, nullptr, nullptr, nullptr, nullptr, [](long (*fn)(t_object *, void *), void *data) {
            static t_kivclass *wc = [] {
                // Room for two pointers after the object header: "filepath" at sizeof(t_object)
                // and "patcher" 8 bytes on, 16 bytes in all. The offsets below depend on pointers
                // of 8 bytes.
                t_kivclass *k = class_new("ldwindow", nullptr, nullptr, sizeof(t_object) + 16, nullptr, 0);
                class_addattr(
                    k, attr_offset_new("filepath", gensym("symbol"), 0, nullptr, nullptr, sizeof(t_object)));
                class_addattr(k, attr_offset_new("patcher", gensym("object"), 0, nullptr, nullptr,
                                                 sizeof(t_object) + 8));
                class_register(gensym("nobox"), k);
                return k;
            }();
            // Lives for the length of the callback, so fn may read its attributes but must not
            // keep the window.
            auto *w = static_cast<t_object *>(object_alloc(wc));
            object_attr_setsym(w, gensym("filepath"), s_window_filepath);
            object_attr_setobj(w, gensym("patcher"), s_window_patcher);
            fn(w, data);
            object_free(w);
        }};
    windows_services_set(&windows);
    EXPECT_EQ(loader_findtoplevelwindow("ldopen.kivpat", id), shown);
    EXPECT_EQ(fileload_unique("ldopen.kivpat", id, 0, 1), shown);
    // The plain call ignores the open window and builds a second patcher; the unique one below
    // returns the one shown.
    auto *copy = static_cast<t_object *>(stringload("ldopen"));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, shown);
    EXPECT_EQ(stringload_unique("ldopen", 1), shown);
    object_free(copy);
    // Several calls returned shown, but it is one object and is freed once.
    object_free(shown);
}

TEST_F(Loader, DroppedFilesGoWhereTheirTypeSays)
{
    const std::string dir = kivtest::fresh_folder("drop");
    // The file name differs from the class it declares, kvomain, so finding that class shows the
    // name did not come from the file.
    std::filesystem::copy_file(k_bundles + "/kvo_mainonly.kvo", dir + "/kvo_dropped.kvo");
    kivtest::write_file(dir + "/dropped.kivpat", R"({"patcher": {}})");
    // The length is given because the bytes end in a zero, which a plain C string would drop.
    kivtest::write_file(dir + "/picture.unknownkind", std::string("\x01\x02\xff\x00", 4)); // not text
    const int16_t id = kivtest::folder_id(dir);
    static int s_opened = 0;
    static const t_builtin_services opened = {
        nullptr, nullptr, nullptr, [](const char *, short, t_atom_long) -> long { return ++s_opened; },
        nullptr, nullptr};
    // Takes the place of s_builtin for the rest of this test, so s_calls no longer sees loadbangs
    // or queue calls.
    builtin_services_set(&opened);
    // An external is loaded for the object name its file declares.
    EXPECT_EQ(dropload("kvo_dropped.kvo", id), 1);
    EXPECT_NE(class_getifloaded(gensym("box"), gensym("kvomain")), nullptr);
    EXPECT_EQ(s_opened, 0);
    // A patcher is loaded and shown; with the patcher model gone it goes to
    // the "opened" objects, and nothing opened it.
    s_last_patcher = nullptr;
    // dropload answers 1 or 0 and not the object, so the patcher is picked up from s_last_patcher
    // in order to free it.
    EXPECT_EQ(dropload("dropped.kivpat", id), 1);
    ASSERT_NE(s_last_patcher, nullptr);
    object_free(s_last_patcher);
    patcher_services_set(nullptr);
    EXPECT_EQ(dropload("dropped.kivpat", id), 0);
    EXPECT_EQ(s_opened, 1);
    EXPECT_EQ(dropload("picture.unknownkind", id), 0);
    EXPECT_EQ(s_opened, 2);
    // A text that is no patcher opened in the text editor.
    kivtest::write_file(dir + "/notes.txt", "just some words\n");
    s_calls.editor = 0;
    EXPECT_EQ(dropload("notes.txt", id), 1);
    EXPECT_EQ(s_calls.editor, 1);
}

TEST(Crosshatch, TenPlaceholders)
{
    t_atom a[10];
    crosshatch(a);
    // One digit is enough, as i ends at 9: '0' + 9 gives "#9".
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(atom_getsym(a + i), gensym((std::string("#") + char('0' + i)).c_str()));
}

} // namespace

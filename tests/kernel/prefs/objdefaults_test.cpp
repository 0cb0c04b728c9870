// Object defaults: defaults made from class registration and package
// definitions, a changed default reaching the boxes that still hold the old
// value (one change per transaction), scoped defaults, the defaults file and
// skins saved and read back, and files that cannot be read.
#include "../files/files_test_support.h"
#include "kernel/prefs/prefs_seams.h"
#include "kiv_objdefaults.h"
#include "support/atom_builders.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using kivtest::folder_id;
using kivtest::fresh_folder;
using kivtest::read_file;
using kivtest::write_file;

// The object header has to stay the first member. new_button hands out the address of ob and
// colour_of casts that pointer back to Button, which works because both addresses are the same.
struct Button {
    t_object ob;
    double bgcolor[4];
    t_atom_long size;
};

// Filled by the first SetUp that runs and then kept, because a class registration lasts for the
// whole process. new_button allocates its boxes from it.
t_kivclass *s_button;
// The colour make_button puts into each prototype. k_bg below holds the same four numbers as a
// vector, so that tests can compare it with colour_of and attr_doubles directly.
const double k_factory_bg[4] = {0.2, 0.2, 0.2, 1};

// The classes need a constructor to be created with, but the boxes here come from object_alloc in
// new_button, so this one has nothing to make.
void *no_new()
{
    return nullptr;
}

// A box class as the prototype builder leaves it: defaults in the class's
// prototype dictionary, each `defaultname` attribute registered.
t_kivclass *make_button(const char *name)
{
    t_kivclass *c = class_new(name, as_method(no_new), nullptr, (long)sizeof(Button), nullptr, 0, 0);
    class_addattr(c, attr_offset_array_new("bgcolor", gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                           offsetof(Button, bgcolor)));
    class_attr_addattr_parse(c, "bgcolor", "label", gensym("symbol"), 0, "Background");
    class_attr_addattr_parse(c, "bgcolor", "style", gensym("symbol"), 0, "rgba");
    class_attr_addattr_parse(c, "bgcolor", "defaultname", gensym("symbol"), 0, "bgcolor");
    class_addattr(c, attr_offset_new("size", gensym("long"), 0, nullptr, nullptr, offsetof(Button, size)));
    class_attr_addattr_parse(c, "size", "defaultname", gensym("symbol"), 0, "size");
    // Shares the storage of size. That does no harm because the tests ask whether a default exists
    // for this attribute and do not read it through a box.
    class_addattr(c, attr_offset_new("hidden", gensym("long"), 0, nullptr, nullptr, offsetof(Button, size)));
    class_attr_addattr_parse(c, "hidden", "defaultname", gensym("symbol"), 0, "hidden");
    // The attribute carries defaultname like the other two, and this second mark is what keeps it
    // from becoming a default: defaults_class_attr_get is expected to return null for it.
    class_attr_addattr_parse(c, "hidden", "nodefaultname", gensym("long"), 0, "1");
    class_register(gensym("box"), c);
    // The prototype is filled before the loop that registers the defaults. The factory colour and
    // the 15 written here are the values the tests later expect under names such as
    // defbutton_bgcolor and defbutton_size.
    t_dictionary *proto = dictionary_prototypefromclass(c);
    t_atom av[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(av + i, k_factory_bg[i]);
    dictionary_appendatoms(proto, gensym("bgcolor"), 4, av);
    dictionary_appendlong(proto, gensym("size"), 15);
    dictionary_appendlong(proto, gensym("hidden"), 0);
    // The hidden attribute is registered as well, so its missing default can be put down to its
    // nodefaultname mark and not to a registration that was left out.
    for (const char *a : {"bgcolor", "size", "hidden"})
        defaults_register(c, class_attr_get(c, gensym(a)));
    return c;
}

// Makes a box by allocation alone, without running a constructor. The argument needs at least four
// components, since indices 0 to 3 are read. A box that goes into s_boxes is freed by TearDown;
// otherwise the test frees it.
t_object *new_button(std::vector<double> bg)
{
    auto *b = static_cast<Button *>(object_alloc(s_button));
    for (int i = 0; i < 4; i++)
        b->bgcolor[i] = bg[(size_t)i];
    // The same number as the factory size, so each new box counts as still holding the default and
    // follows a change of size, for instance from 15 to 20.
    b->size = 15;
    return &b->ob;
}

// Copies the four components out, so the result stays valid after the box changes and compares
// element by element. The argument must be a box allocated as a Button.
std::vector<double> colour_of(t_object *box)
{
    auto *b = reinterpret_cast<Button *>(box);
    return {b->bgcolor[0], b->bgcolor[1], b->bgcolor[2], b->bgcolor[3]};
}

// A stand-in patcher: applies what the defaults tell it to its boxes, as
// the patcher's notify handler does for its tree.
struct FakePatcher {
    t_object ob;
};
t_kivclass *s_patcher_class;
// The boxes patcher_notify passes changes on to. Assigning to this list also hands over ownership:
// TearDown frees what is in it and empties it.
std::vector<t_object *> s_boxes;
// Both count messages, not boxes: one change that reaches two boxes adds one. SetUp sets them to
// zero after its own reset of the defaults.
int s_changes, s_transactions;

// Tells apart the two ways a change arrives. A change outside a transaction comes with a change
// record in data, while the end of a transaction is worked out from the sender. Other messages are
// ignored and not counted.
void patcher_notify(FakePatcher *, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    if (msg == gensym("defaultvaluechanged")) {
        s_changes++;
        for (t_object *b : s_boxes)
            defaults_setdefaultvalue(b, static_cast<t_defaults_change *>(data));
    } else if (msg == gensym("defaultupdatetransaction")) {
        s_transactions++;
        // The defaults object that ended the transaction is the sender, and it is what each box is
        // updated from; data is not used on this path.
        for (t_object *b : s_boxes)
            defaults_update_transaction_object_apply(static_cast<t_object *>(sender), b);
    }
}

// Serves as the class constructor and is also called directly, by SetUp for the attached patcher
// and by the scoped test for the holder.
void *patcher_new()
{
    return object_alloc(s_patcher_class);
}

// Goes through the ordinary attribute setter, so a change made here takes the same path as any
// other, notifications included. The target may be the process-wide defaults or a scoped object,
// and the atom count follows the length of the vector.
void set_colour(t_object *defaults, const char *name, std::vector<double> c)
{
    std::vector<t_atom> av(c.size());
    for (size_t i = 0; i < c.size(); i++)
        atom_setfloat(&av[i], c[i]);
    object_attr_setvalueof(defaults, gensym(name), (long)av.size(), av.data());
}

const std::vector<double> k_bg(k_factory_bg, k_factory_bg + 4);

char *s_dialog_answer;
const t_prefseam_menus s_menus = [] {
    t_prefseam_menus m{};
    m.dialog_showtext = [](const char *, const char *, long, char **text) {
        // The answer is copied into sysmem memory with one byte more for the terminator, so
        // "green" takes 6 bytes. Nothing here frees the copy; it passes to the caller.
        if (s_dialog_answer) {
            *text = static_cast<char *>(sysmem_newptr((long)strlen(s_dialog_answer) + 1));
            strcpy(*text, s_dialog_answer);
        }
    };
    return m;
}();

// Empty unless a test names folders, in which case the package seam reports them. TearDown empties
// it again so that later tests see no package definitions.
std::vector<int16_t> s_definition_folders;
const t_prefseam_packages s_packages = [] {
    t_prefseam_packages p{};
    p.subpathlist = [](const char *name, int16_t **ids) -> long {
        // strcmp gives non-zero for a different name, so either condition means there are no
        // folders: the result is 0 and the id pointer is left untouched.
        if (strcmp(name, "default-definitions") || s_definition_folders.empty())
            return 0;
        *ids = static_cast<int16_t *>(sysmem_newptr((long)(s_definition_folders.size() * sizeof(int16_t))));
        std::copy(s_definition_folders.begin(), s_definition_folders.end(), *ids);
        return (long)s_definition_folders.size();
    };
    return p;
}();

// The defaults object, the registered classes and the preferences folder outlive a single test.
// SetUp therefore returns the defaults to their factory values and removes old files before each
// one, and a class that a test registers itself stays registered afterwards.
class ObjectDefaults : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        defs_ = defaults_getinstance();
        ASSERT_NE(defs_, nullptr);
        // The two classes are registered once per process; later tests find s_button set and skip
        // this block.
        if (!s_button) {
            s_patcher_class = class_new("defaultstestpatcher", as_method(patcher_new), nullptr,
                                        (long)sizeof(FakePatcher), nullptr, 0, 0);
            class_addmethod(s_patcher_class, as_method(patcher_notify), "notify", A_CANT, 0);
            class_register(gensym("nobox"), s_patcher_class);
            s_button = make_button("defbutton");
        }
        prefseam_set_menus(&s_menus);
        prefseam_set_packages(&s_packages);
        // The reset comes before the patcher is attached, so the changes it causes do not reach
        // patcher_notify.
        object_method(defs_, gensym("defaultdefaults"));
        patcher_ = static_cast<t_object *>(patcher_new());
        // From here on the patcher receives the messages of the defaults object. Without this
        // registration the counters would stay at zero and the boxes would not follow a change.
        object_attach_byptr_register(patcher_, defs_, gensym("nobox"));
        s_changes = s_transactions = 0;
        int16_t prefs = 0;
        ASSERT_EQ(preferences_path(nullptr, 1, &prefs), 0);
        char abs[MAX_PATH_CHARS];
        ASSERT_EQ(path_toabsolutesystempath(prefs, "", abs), 0);
        file_ = std::string(abs) + "/defaults.kivdefaults";
        // Searching from position 0 for a match at 0 tests for a prefix. It removes the defaults
        // file together with files named after it, such as the ones ending in .unreadable and
        // .tmp, so none of them can be mistaken for the work of the next test.
        for (const auto &e : std::filesystem::directory_iterator(abs))
            if (e.path().filename().string().rfind("defaults.kivdefaults", 0) == 0)
                std::filesystem::remove(e.path());
        // Reading the console uses up its rows, so the result is dropped here to make later error
        // counts start from nothing.
        console_rows();
    }
    void TearDown() override
    {
        // The patcher is detached before the boxes and the patcher itself are freed, so that no
        // message can arrive for objects that are gone.
        object_detach_byptr(patcher_, defs_);
        for (t_object *b : s_boxes)
            object_free(b);
        s_boxes.clear();
        object_free(patcher_);
        prefseam_set_menus(nullptr);
        prefseam_set_packages(nullptr);
        s_definition_folders.clear();
    }

    // The "defaults" dictionary of the file on disk.
    t_dictionary *on_disk(const std::string &path)
    {
        // Text that does not parse gives null, and so does a document without a "defaults"
        // dictionary; tests check for null before they look at entries.
        t_dictionary *d = dictionary_fromjson(read_file(path).c_str());
        t_object *sub = nullptr;
        t_dictionary *out = nullptr;
        // The inner dictionary belongs to the document, which is freed below, so a clone is
        // returned. The caller frees the clone.
        if (d && dictionary_getdictionary(d, gensym("defaults"), &sub) == 0 && sub)
            out = dictionary_clone(reinterpret_cast<t_dictionary *>(sub));
        if (d)
            object_free(d);
        return out;
    }

    // The process-wide instance, borrowed from defaults_getinstance; the fixture does not free it.
    t_object *defs_ = nullptr;
    t_object *patcher_ = nullptr;
    std::string file_;
};

TEST_F(ObjectDefaults, ClassAttributesBecomeNamedDefaults)
{
    EXPECT_EQ(gensym("defs")->thing, defs_);
    // A default is named after its class and attribute, joined by an underscore.
    EXPECT_EQ(defaults_sym(gensym("defbutton"), gensym("bgcolor")), gensym("defbutton_bgcolor"));
    t_object *attr = defaults_class_attr_get(defs_, gensym("defbutton"), gensym("bgcolor"));
    ASSERT_NE(attr, nullptr);
    // Looking the default up by class and attribute or by its joined name must lead to the same
    // attribute object.
    EXPECT_EQ(object_attr_get(defs_, gensym("defbutton_bgcolor")), attr);
    EXPECT_EQ(attr_doubles(defs_, "defbutton_bgcolor"), k_bg);
    EXPECT_EQ(object_attr_getlong(defs_, gensym("defbutton_size")), 15);
    EXPECT_EQ(defaults_class_attr_get(defs_, gensym("defbutton"), gensym("hidden")), nullptr);
    t_symbol *name = gensym("defbutton_bgcolor");
    EXPECT_EQ(object_attr_attr_getsym(defs_, name, gensym("label")), gensym("Background"));
    EXPECT_EQ(object_attr_attr_getsym(defs_, name, gensym("style")), gensym("rgba"));
    // make_button supplies neither category, classname nor attrname; they come from the
    // registration itself, which makes it possible to trace a default back to its class attribute.
    EXPECT_EQ(object_attr_attr_getsym(defs_, name, gensym("category")), gensym("defbutton"));
    EXPECT_EQ(object_attr_attr_getsym(defs_, name, gensym("classname")), gensym("defbutton"));
    EXPECT_EQ(object_attr_attr_getsym(defs_, name, gensym("attrname")), gensym("bgcolor"));
    t_jrgba c;
    ASSERT_EQ(defaults_getjrgba(gensym("defbutton"), gensym("bgcolor"), &c), 0);
    EXPECT_EQ(c.red, 0.2);
    // A size is a single whole number, not a colour of four components, so the colour reader
    // refuses it.
    EXPECT_EQ(defaults_getjrgba(gensym("defbutton"), gensym("size"), &c), -1);

    // The overridden prototype carries the current defaults.
    set_colour(defs_, "defbutton_bgcolor", {1, 0, 0, 1});
    auto *proto =
        static_cast<t_dictionary *>(object_method(defs_, gensym("createoverriddenprototype"), s_button));
    ASSERT_NE(proto, nullptr);
    long n = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(proto, gensym("bgcolor"), &n, &av), 0);
    ASSERT_EQ(n, 4);
    // Red was 0.2 in the class's own prototype, so 1 shows that the changed default was taken. The
    // returned dictionary belongs to the caller and is freed next.
    EXPECT_EQ(atom_getfloat(av), 1);
    object_free(proto);
}

TEST_F(ObjectDefaults, AChangeReachesOnlyBoxesStillHoldingTheOldDefault)
{
    // The first box holds the factory colour and so counts as following the default; the second
    // has a colour of its own that a change must leave alone.
    t_object *plain = new_button(k_bg), *custom = new_button({0, 1, 0, 1});
    s_boxes = {plain, custom};
    EXPECT_EQ(defaults_comparevalue(plain, gensym("bgcolor")), 1);
    EXPECT_EQ(defaults_comparevalue(custom, gensym("bgcolor")), 0);
    set_colour(defs_, "defbutton_bgcolor", {1, 0, 0, 1});
    // One message although there are two boxes; which box takes the new value is decided per box
    // inside defaults_setdefaultvalue.
    EXPECT_EQ(s_changes, 1);
    EXPECT_EQ(colour_of(plain), (std::vector<double>{1, 0, 0, 1}));
    EXPECT_EQ(colour_of(custom), (std::vector<double>{0, 1, 0, 1}));
    // A single-atom default, given as a whole number to a box that has it.
    object_attr_setlong(defs_, gensym("defbutton_size"), 20);
    EXPECT_EQ(reinterpret_cast<Button *>(plain)->size, 20);
    // A value of the wrong kind is refused and tells nobody.
    object_attr_setsym(defs_, gensym("defbutton_bgcolor"), gensym("red"));
    // Two is the colour change plus the size change. The refused symbol adds nothing, and the
    // colour stays as it was last set.
    EXPECT_EQ(s_changes, 2);
    EXPECT_EQ(attr_doubles(defs_, "defbutton_bgcolor"), (std::vector<double>{1, 0, 0, 1}));
}

TEST_F(ObjectDefaults, ThreeChangesInOneTransactionArriveAsOne)
{
    // The second box deliberately holds 0.5, a value the default passes through on its way from
    // 0.2 to 0.9.
    t_object *plain = new_button(k_bg), *second = new_button({0.5, 0.5, 0.5, 1});
    s_boxes = {plain, second};
    defaults_update_transaction_begin(defs_);
    set_colour(defs_, "defbutton_bgcolor", {0.5, 0.5, 0.5, 1});
    set_colour(defs_, "defbutton_bgcolor", {0.7, 0.7, 0.7, 1});
    set_colour(defs_, "defbutton_bgcolor", {0.9, 0, 0, 1});
    // While the transaction is open neither the message nor the box moves, although the default
    // itself has been set three times.
    EXPECT_EQ(s_changes, 0);
    EXPECT_EQ(colour_of(plain), k_bg);
    defaults_update_transaction_end(defs_);
    // The end of a transaction sends its own kind of message, so the count of single changes stays
    // at zero.
    EXPECT_EQ(s_changes, 0);
    EXPECT_EQ(s_transactions, 1);
    // From the first old value to the last new one: a box that held an
    // intermediate value never held the default.
    EXPECT_EQ(colour_of(plain), (std::vector<double>{0.9, 0, 0, 1}));
    EXPECT_EQ(colour_of(second), (std::vector<double>{0.5, 0.5, 0.5, 1}));
    // Nested transactions end once.
    defaults_update_transaction_begin(defs_);
    // The inner end brings the depth from two to one and sends nothing, so the count is still 1;
    // the outer end closes the transaction and raises it to 2.
    defaults_update_transaction_begin(defs_);
    object_attr_setlong(defs_, gensym("defbutton_size"), 30);
    defaults_update_transaction_end(defs_);
    EXPECT_EQ(s_transactions, 1);
    defaults_update_transaction_end(defs_);
    EXPECT_EQ(s_transactions, 2);
    EXPECT_EQ(reinterpret_cast<Button *>(plain)->size, 30);
}

TEST_F(ObjectDefaults, ScopedDefaultsComeFirst)
{
    // A defaults object separate from the process-wide one. It starts without the colour, which
    // initnameddefault then creates.
    t_object *scoped = static_cast<t_object *>(object_new(gensym("nobox"), gensym("defaults")));
    ASSERT_NE(scoped, nullptr);
    t_object *holder = static_cast<t_object *>(patcher_new());
    object_obex_store(holder, gensym("defaults"), scoped);
    t_object *box = new_button(k_bg);
    // This is the path the lookup follows: from the box through "#P" to its holder, and from there
    // to the object stored under "defaults".
    object_obex_store(box, gensym("#P"), holder);
    auto *made = static_cast<t_object *>(
        object_method(scoped, gensym("initnameddefault"), gensym("defbutton"), gensym("bgcolor")));
    ASSERT_NE(made, nullptr);
    // Asking again must return the attribute made the first time, not a second one. An attribute
    // the class does not have gives null.
    EXPECT_EQ(object_method(scoped, gensym("initnameddefault"), gensym("defbutton"), gensym("bgcolor")),
              made);
    EXPECT_EQ(object_method(scoped, gensym("initnameddefault"), gensym("defbutton"), gensym("nothing")),
              nullptr);
    set_colour(scoped, "defbutton_bgcolor", {0, 0, 1, 1});
    EXPECT_EQ(s_changes, 0); // the process-wide clients hear nothing of it
    long n = 0;
    t_atom *av = nullptr;
    // Starts as 1 so that the 0 expected below proves the call wrote to it. With 0 the atoms are
    // not the caller's to free, and the test does not free them.
    char allocated = 1;
    ASSERT_EQ(defaults_attr_getvalueof(box, gensym("bgcolor"), &n, &av, &allocated), 0);
    ASSERT_EQ(n, 4);
    // Index 2 is blue, which is 1 in the scoped colour and 0.2 in the process-wide one, so it
    // shows which of the two answered.
    EXPECT_EQ(atom_getfloat(av + 2), 1);
    EXPECT_EQ(allocated, 0);
    // What the scoped object does not hold comes from the process-wide one.
    ASSERT_EQ(defaults_attr_getvalueof(box, gensym("size"), &n, &av, &allocated), 0);
    EXPECT_EQ(atom_getlong(av), 15);
    EXPECT_EQ(attr_doubles(defs_, "defbutton_bgcolor"), k_bg);
    EXPECT_EQ(defaults_attr_getvalueof(box, gensym("nosuch"), &n, &av, &allocated), -1);
    // This box was not put in s_boxes, so it is freed here, while the holder it refers to still
    // exists.
    object_free(box);
    // The holder's extension table owns its scoped defaults.
    object_free(holder);
}

TEST_F(ObjectDefaults, SavedOnlyWhatChangedAndReadBack)
{
    // One key belongs to a class that is not registered and the other to defbutton, so the test
    // can follow both a saved value without an owner and one with an owner.
    write_file(file_, "{\"defaults\": {\"ghostclass_color\": [1, 2, 3, 4], \"defbutton_size\": 40}}");
    defaults_startup();
    EXPECT_EQ(object_attr_getlong(defs_, gensym("defbutton_size")), 40);
    set_colour(defs_, "defbutton_bgcolor", {1, 0, 0, 1});
    defaults_shutdown();
    t_dictionary *d = on_disk(file_);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(dictionary_hasentry(d, gensym("ghostclass_color")));
    EXPECT_TRUE(dictionary_hasentry(d, gensym("defbutton_size")));
    EXPECT_TRUE(dictionary_hasentry(d, gensym("defbutton_bgcolor")));
    object_free(d);

    // Changes the colour in memory after the save, so the red read back below can have come from
    // the file and not from what was left in memory.
    set_colour(defs_, "defbutton_bgcolor", {0, 0, 0, 1});
    defaults_startup();
    EXPECT_EQ(attr_doubles(defs_, "defbutton_bgcolor"), (std::vector<double>{1, 0, 0, 1}));

    // A class that loads after its saved value was read gets that value,
    // and its factory value stays the class's own.
    write_file(file_, "{\"defaults\": {\"latebutton_size\": 99}}");
    defaults_startup();
    // Registering is enough to apply the waiting value: the prototype says 15, the saved value
    // says 99, and 99 wins.
    make_button("latebutton");
    EXPECT_EQ(object_attr_getlong(defs_, gensym("latebutton_size")), 99);
    EXPECT_EQ(object_attr_attr_getsym(defs_, gensym("latebutton_size"), gensym("attrname")), gensym("size"));
    // Setting 15 returns the default to the class's factory value, so it no longer counts as
    // changed and is not written. Had 99 been taken for the factory value, 15 would be saved as a
    // change.
    object_attr_setlong(defs_, gensym("latebutton_size"), 15);
    defaults_shutdown();
    d = on_disk(file_);
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(dictionary_hasentry(d, gensym("latebutton_size")));
    object_free(d);
    write_file(file_, "{\"defaults\": {\"ghostclass_color\": [1, 2, 3, 4]}}");
    defaults_startup();

    // Back to the factory values: only the class that never loaded remains.
    object_method(defs_, gensym("defaultdefaults"));
    defaults_shutdown();
    d = on_disk(file_);
    ASSERT_NE(d, nullptr);
    // The exact count matters: the defbutton colour and size saved earlier in this test must both
    // be gone, leaving the one key that has no class.
    EXPECT_EQ(dictionary_getentrycount(d), 1);
    EXPECT_TRUE(dictionary_hasentry(d, gensym("ghostclass_color")));
    object_free(d);
    // A finished save must leave no temporary file beside the defaults file.
    EXPECT_FALSE(std::filesystem::exists(file_ + ".tmp"));
}

TEST_F(ObjectDefaults, UnreadableDefaultsFilesKeepTheBuiltInDefaultsAndAreCopiedAside)
{
    // Each text is paired with a fragment of the error it must cause. The first three fail as
    // documents; the last is valid JSON in which one value has the wrong type, and it too has to
    // be copied aside.
    const struct {
        const char *text, *says;
    } cases[] = {
        {"this is not JSON", "cannot be read"},
        {"{\"defaults\": {\"defbutton_size\": 40", "cannot be read"},
        {"[1, 2]", "cannot be read"},
        {"{\"defaults\": {\"defbutton_bgcolor\": \"red\", \"defbutton_size\": 25}}", "wrong type"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // The copy from the previous case is removed, and the red colour that case left behind is
        // reset, so each round proves its own result.
        std::filesystem::remove(file_ + ".unreadable");
        object_method(defs_, gensym("defaultdefaults"));
        write_file(file_, c.text);
        console_rows();
        defaults_startup();
        std::vector<std::string> errors = console_texts(1);
        // Exactly one error per file, read after the earlier console rows were used up.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.says), std::string::npos) << errors[0];
        EXPECT_EQ(attr_doubles(defs_, "defbutton_bgcolor"), k_bg);
        EXPECT_EQ(read_file(file_ + ".unreadable"), c.text);
        // A real change gives the shutdown something to save. That write goes to the main file,
        // and the copy set aside must still hold the original text afterwards.
        set_colour(defs_, "defbutton_bgcolor", {1, 0, 0, 1});
        defaults_shutdown();
        EXPECT_EQ(read_file(file_ + ".unreadable"), c.text);
    }
}

TEST_F(ObjectDefaults, SkinsSavedAndLoadedByName)
{
    const std::string settings = fresh_folder("skins") + "/default-settings";
    std::filesystem::create_directories(settings);
    // The folder added to the search path is the parent, so that default-settings can be found by
    // its name; the assertion below confirms this before skins are tried.
    path_addtolist(path_searchlist(), folder_id(settings + "/.."), 1);
    int16_t found = 0;
    ASSERT_EQ(path_sysnameinpath("default-settings", &found), 0);

    set_colour(defs_, "defbutton_bgcolor", {0, 1, 0, 1});
    // With no answer from the dialog, saving must not fall back to writing a file called untitled.
    s_dialog_answer = nullptr;
    object_method(defs_, gensym("saveskin"));
    EXPECT_FALSE(std::filesystem::exists(settings + "/untitled.kivdefaults"));
    char answer[] = "green";
    s_dialog_answer = answer;
    object_method(defs_, gensym("saveskin"));
    t_dictionary *d = on_disk(settings + "/green.kivdefaults");
    ASSERT_NE(d, nullptr);
    // A skin holds every default, changed or not.
    EXPECT_TRUE(dictionary_hasentry(d, gensym("defbutton_size")));
    object_free(d);

    // The box is green like the current default, so it counts as following it: the reset takes it
    // to the factory colour, and loading the skin brings it back to green.
    t_object *box = new_button({0, 1, 0, 1});
    s_boxes = {box};
    object_method(defs_, gensym("defaultdefaults"));
    EXPECT_EQ(colour_of(box), k_bg);
    object_method(defs_, gensym("loadskin"), gensym("green"));
    EXPECT_EQ(attr_doubles(defs_, "defbutton_bgcolor"), (std::vector<double>{0, 1, 0, 1}));
    EXPECT_EQ(colour_of(box), (std::vector<double>{0, 1, 0, 1}));

    console_rows();
    char escape[] = "../escape";
    s_dialog_answer = escape;
    object_method(defs_, gensym("saveskin"));
    object_method(defs_, gensym("loadskin"), gensym("../green"));
    object_method(defs_, gensym("loadskin"), gensym("nosuchskin"));
    // One error for each of the three calls: two names that lead out of the folder and one skin
    // that does not exist. Reading them empties the console for the next check.
    EXPECT_EQ(console_texts(1).size(), 3u);
    write_file(settings + "/broken.kivdefaults", "{\"defaults\": ");
    object_method(defs_, gensym("loadskin"), gensym("broken"));
    std::vector<std::string> errors = console_texts(1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "defaults: skin broken.kivdefaults cannot be read; the defaults are unchanged");
    // The failed load must not have reset anything first, so the green from the last good skin is
    // still in place.
    EXPECT_EQ(attr_doubles(defs_, "defbutton_bgcolor"), (std::vector<double>{0, 1, 0, 1}));
    // The arrays it pointed at end with this test.
    s_dialog_answer = nullptr;
}

TEST_F(ObjectDefaults, PackageDefinitionsAreCompletedWhenTheirClassRegisters)
{
    const std::string dir = fresh_folder("defs") + "/default-definitions";
    std::filesystem::create_directories(dir);
    // Of the four entries two can be used. The bare number and the entry without a class must be
    // passed over without losing the size entry that follows them.
    write_file(dir + "/pkg.json",
               "{\"definitions\": [{\"class\": \"pkgdial\", \"attr\": \"bgcolor\", \"default\": [1, 1, 1],"
               " \"label\": \"\"}, 5, {\"attr\": \"nocls\"}, {\"class\": \"pkgdial\", \"attr\": \"size\","
               " \"default\": 3, \"label\": \"Dial Size\", \"enumvals\": [1, 2, 3]}]}");
    write_file(dir + "/broken.json", "{\"definitions\": [");
    write_file(dir + "/other.json", "{\"nothing\": 1}");
    s_definition_folders = {folder_id(dir)};
    console_rows();
    defaults_startup();
    // The total for all three files in the folder.
    EXPECT_EQ(console_texts(1).size(), 2u);
    t_object *bg = defaults_class_attr_get(defs_, gensym("pkgdial"), gensym("bgcolor"));
    // The default exists already, although no class called pkgdial has been registered yet; its
    // values come from the package alone.
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(attr_doubles(defs_, "pkgdial_bgcolor"), (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(object_attr_getlong(defs_, gensym("pkgdial_size")), 3);
    EXPECT_EQ(object_attr_attr_getsym(defs_, gensym("pkgdial_size"), gensym("label")), gensym("Dial Size"));

    // The class arrives: the label is completed and the colour takes the
    // class's four components.
    make_button("pkgdial");
    // Registration completes the existing attribute object and does not replace it, so a pointer
    // taken earlier remains valid.
    EXPECT_EQ(defaults_class_attr_get(defs_, gensym("pkgdial"), gensym("bgcolor")), bg);
    EXPECT_EQ(object_attr_attr_getsym(defs_, gensym("pkgdial_bgcolor"), gensym("label")),
              gensym("Background (pkgdial)"));
    // The package gave three components and the class has four, so the package's white gives way
    // to the class's factory colour.
    EXPECT_EQ(attr_doubles(defs_, "pkgdial_bgcolor"), k_bg);
    // The package's 3 fits the attribute and is kept, although the class's own prototype says 15.
    EXPECT_EQ(object_attr_getlong(defs_, gensym("pkgdial_size")), 3);

    // Dumped definitions go to the first definitions folder.
    console_rows();
    object_method(defs_, gensym("dumpclass"), gensym("nosuchclass"), gensym(""));
    EXPECT_EQ(console_texts(1), std::vector<std::string>{"defaults dump: unknown class nosuchclass"});
    object_method(defs_, gensym("dumpclass"), gensym("defbutton"), gensym(""));
    // The dump is named after the class and lands in the folder the package seam reported.
    t_dictionary *dump = dictionary_fromjson(read_file(dir + "/defbutton.kivdefines").c_str());
    ASSERT_NE(dump, nullptr);
    long n = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(dump, gensym("definitions"), &n, &av), 0);
    // The three are bgcolor, size and hidden; the last is counted although it has no default of
    // its own.
    EXPECT_EQ(n, 3); // every attribute carrying defaultname
    object_free(dump);
}

} // namespace

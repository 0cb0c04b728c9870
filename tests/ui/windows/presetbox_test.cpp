// The preset box: its slot grid, storing from the boxes of its patcher
// (minus those on the exclude outlet) or from the objects on its left
// outlet, recall by number and click, the out-of-range numbers, clearing,
// the saved form by box id that a reopened document recalls, preset files
// and their errors.
#include "support/preset_fixtures.h"
#include "tests/model/model_test_support.h"
#include "ui/windows/presetbox.h"

#include "model/document/jpatcher_write.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using namespace modeltest;
using presettest::value;

// The object header comes first, so a Catcher pointer also serves as a t_object pointer. The
// vector is borrowed from the fixture, not owned.
struct Catcher {
    t_object ob;
    std::vector<t_atom_long> *heard;
};

// Built on the first call and kept in a static, so the class is made once however many tests ask
// for it.
t_kivclass *catcher_class()
{
    static t_kivclass *c = [] {
        auto got = [](Catcher *x, t_atom_long n) { x->heard->push_back(n); };
        t_kivclass *k = class_new("presetcatcher", nullptr, nullptr, sizeof(Catcher), nullptr, 0, 0);
        class_addmethod(k, presettest::fn(+got), "int", A_LONG, 0);
        return k;
    }();
    return c;
}

// Two numbers, a third on the exclude outlet, and the preset box.
const char *k_document = R"({ "patcher": { "fileversion": 1, "rect": [0, 0, 400, 300],
  "boxes": [
    { "box": { "kivclass": "presetnum", "id": "obj-1", "patching_rect": [10, 10, 50, 22] } },
    { "box": { "kivclass": "presetnum", "id": "obj-2", "patching_rect": [70, 10, 50, 22] } },
    { "box": { "kivclass": "presetnum", "id": "obj-3", "patching_rect": [130, 10, 50, 22] } },
    { "box": { "kivclass": "preset", "id": "obj-4", "patching_rect": [10, 60, 100, 40] } } ],
  "lines": [ { "patchline": { "source": ["obj-4", 2], "destination": ["obj-3", 0] } } ] } })";

// Opens a document per test and keeps its boxes by index, with a catcher that can be wired to any
// outlet of the preset box. Tests drive the box by messages or mouse handlers and read the outcome
// from slot states, box values and the heard numbers.
class PresetBox : public DocumentsTest
{
  protected:
    static void SetUpTestSuite()
    {
        // The base class goes first, then the preset and number classes are registered, since the
        // documents opened later name both.
        DocumentsTest::SetUpTestSuite();
        start_saving();
        jpreset_initclass();
        presettest::num_class();
    }
    void open(const std::string &text = k_document)
    {
        patcher = open_text(text);
        ASSERT_NE(patcher, nullptr);
        // The order matters: boxes[i] is obj-(i+1), so 0 to 2 are the boxes beside the preset and
        // 3 is the preset box itself.
        for (const char *id : {"obj-1", "obj-2", "obj-3", "obj-4"})
            boxes.push_back(jpatcher_getboxfromid(patcher, gensym(id)));
        preset = boxes[3];
        ASSERT_TRUE(preset && object_classname(preset) == gensym("preset"));
        catcher = static_cast<Catcher *>(object_alloc(catcher_class()));
        catcher->heard = &heard;
    }
    void TearDown() override
    {
        // Null when open stopped early or was never called.
        if (catcher)
            object_free(catcher);
        DocumentsTest::TearDown();
    }
    // From here on each int sent out of this outlet is appended to heard, in order.
    void hear(long outlet) { outlet_add(outlet_nth(preset, outlet), catcher); }
    void send(const char *msg, t_atom_long n) { object_method_long(preset, gensym(msg), long(n), nullptr); }
    void set(long box, t_atom_long v)
    {
        object_method_long(boxes[size_t(box)], gensym("int"), long(v), nullptr);
    }
    std::vector<t_atom_long> values() { return {value(boxes[0]), value(boxes[1]), value(boxes[2])}; }
    // Looks the handler up by name and calls it directly with no view. In the modifiers 2 is Shift
    // and 8 is Option.
    void mouse(const char *msg, double x, double y, long modifiers)
    {
        using fn = void (*)(t_object *, t_object *, t_pt, long);
        auto m = reinterpret_cast<fn>(reinterpret_cast<void (*)()>(zgetfn(preset, gensym(msg))));
        ASSERT_NE(m, nullptr) << msg;
        m(preset, nullptr, t_pt{x, y}, modifiers);
    }
    // As the tests read it: 0 is pressed, 1 current, 2 stored but not current, 3 empty.
    long state(t_atom_long n) { return jpreset_getstate(preset, n); }

    t_object *patcher = nullptr, *preset = nullptr;
    std::vector<t_object *> boxes;
    Catcher *catcher = nullptr;
    std::vector<t_atom_long> heard;
};

TEST_F(PresetBox, TheGridMapsEveryPointToASlot)
{
    open();
    // Slots are numbered from 1 along each row. With 8 columns, (5, 17) is row 2, column 1, which
    // gives 1 * 8 + 1 = 9, and (99, 39) is row 3, column 8, which gives 2 * 8 + 8 = 24.
    struct Case {
        double w, h, px, py;
        t_atom_long slot;
    } cases[] = {
        {100, 40, 2, 2, 1},    // the margin goes to the first slot
        {100, 40, 99, 39, 24}, // 8 columns, 3 rows
        {100, 40, 17, 5, 2},   // the second column
        {100, 40, 5, 17, 9},   // the second row
        {10, 10, 9, 9, 1},     // narrower than margin + step: one column, one row
    };
    // The size is passed in with the point, so the cases need not match the 100 x 40 box in the
    // document.
    for (const Case &c : cases)
        EXPECT_EQ(jpreset_pt2index(preset, c.px, c.py, c.w, c.h), c.slot)
            << c.w << "x" << c.h << " at " << c.px << "," << c.py;
}

TEST_F(PresetBox, StoresTheBoxesOfItsPatcherButTheExcludedAndRecallsThem)
{
    open();
    hear(1);
    set(0, 5);
    set(1, 6);
    set(2, 7);
    send("store", 0);
    EXPECT_EQ(state(1), 1) << "store 0 on a fresh box stores slot 1 and makes it current";
    set(0, 50);
    set(1, 60);
    set(2, 70);
    // Slot 2 is skipped on purpose and stays empty. Storing under a number does not move the
    // current slot: 3 becomes 2, stored, not 1.
    send("store", 3);
    EXPECT_EQ(state(3), 2);
    EXPECT_EQ(state(2), 3);

    set(0, 0);
    set(1, 0);
    set(2, 0);
    // All three boxes were zeroed first, so each value that comes back must come from the slot.
    // The third stays 0 because the patchline from outlet 2 excludes it.
    send("int", 1);
    EXPECT_EQ(values(), (std::vector<t_atom_long>{5, 6, 0})) << "the excluded box was not stored";
    EXPECT_EQ(heard, (std::vector<t_atom_long>{1}));
    send("int", 2);
    EXPECT_EQ(heard.size(), 1u) << "an empty slot does nothing";
    send("int", 3);
    EXPECT_EQ(values(), (std::vector<t_atom_long>{50, 60, 0}));
    // The recall moves the current mark from slot 1 to slot 3, and slot 1 goes back to merely
    // stored.
    EXPECT_EQ(state(3), 1);
    EXPECT_EQ(state(1), 2);

    // Out of range: nothing is stored.
    for (t_atom_long n : {2049, -1})
        send("store", n);
    // Asking for a slot outside the range is allowed and answers empty.
    EXPECT_EQ(state(2049), 3);
    send("clear", 3);
    EXPECT_EQ(state(3), 3);
    EXPECT_EQ(state(1), 2);
    object_method(preset, gensym("clearall"));
    EXPECT_EQ(state(1), 3);
}

TEST_F(PresetBox, ClearZeroOnAFreshBoxLeavesNoCurrentSlot)
{
    open();
    // 0 means the current slot here as well, which on a fresh box is slot 1.
    send("clear", 0);
    // Sent while no slot is current; the box must still take the store that follows.
    send("bang", 0);
    set(0, 9);
    send("store", 2);
    EXPECT_EQ(state(2), 2) << "the cleared slot 1 did not become current";
}

TEST_F(PresetBox, ObjectsOnTheLeftOutletAreTheOnlyOnesStored)
{
    open();
    // One object on outlet 0 replaces the whole patcher as the source of a store. The first box
    // therefore keeps its 10 below, while the second returns from 20 to 2.
    outlet_add(outlet_nth(preset, 0), boxes[1]);
    set(0, 1);
    set(1, 2);
    send("store", 1);
    set(0, 10);
    set(1, 20);
    send("int", 1);
    EXPECT_EQ(values()[0], 10);
    EXPECT_EQ(values()[1], 2);
}

TEST_F(PresetBox, ShiftClickStoresOnReleaseAndAClickRecalls)
{
    open();
    // Outlet 3 reports the number of a slot that was stored, where outlet 1 reports recalls.
    hear(3);
    set(0, 42);
    // Slot 3 of a 100 x 40 box: its square begins at 28.
    mouse("mousedown", 30, 6, 2);
    EXPECT_EQ(state(3), 0) << "pressed until the mouse is released";
    EXPECT_TRUE(heard.empty());
    // The release carries no modifiers and still stores, so what the click does is settled on the
    // press and carried out here.
    mouse("mouseup", 30, 6, 0);
    EXPECT_EQ(heard, (std::vector<t_atom_long>{3}));
    EXPECT_EQ(state(3), 2);
    set(0, 0);
    mouse("mousedown", 30, 6, 0);
    mouse("mouseup", 30, 6, 0);
    EXPECT_EQ(value(boxes[0]), 42);
    EXPECT_EQ(state(3), 1);
    // Shift and Option clear.
    mouse("mousedown", 30, 6, 2 | 8);
    mouse("mouseup", 30, 6, 0);
    EXPECT_EQ(state(3), 3);
}

// Creates the process's own folder when needed and returns a path in it; the file itself need not
// exist.
fs::path scratch(const char *name)
{
    const fs::path dir = fs::temp_directory_path() / ("kiv_preset_" + std::to_string(getpid()));
    fs::create_directories(dir);
    return dir / name;
}

// A file that cannot be opened gives an empty string, so a missing file fails the searches made in
// the text.
std::string slurp(const fs::path &p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(PresetBox, SavedByBoxIdAndRecalledInTheReopenedDocument)
{
    open();
    set(0, 11);
    set(1, 12);
    // Slot 1 holds 11 and 12 for the first two boxes, slot 2 holds 11 and 99. Only the second box
    // survives to the reopened document, so 12 and 99 tell the slots apart.
    send("store", 1);
    set(1, 99);
    send("store", 2);
    // A box deleted after the store: its record is saved as "<invalid>".
    jpatcher_deleteobj(patcher, boxes[0]);

    t_dictionary *d = dictionary_new();
    ASSERT_EQ(jpatcher_appendtodictionary(patcher, d), 0);
    const fs::path file = scratch("reopened.kivpat");
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    // Only the folder number is wanted. The file name is passed separately to the write below.
    ASSERT_EQ(path_frompathname(file.parent_path().c_str(), &path, name), 0);
    ASSERT_EQ(dictionary_write(d, file.filename().c_str(), path), 0);
    object_free(d);
    const std::string saved = slurp(file);
    EXPECT_NE(saved.find("\"preset_data\""), std::string::npos);
    EXPECT_NE(saved.find("<invalid>"), std::string::npos);
    EXPECT_NE(saved.find("obj-2"), std::string::npos);

    // A second document beside the first. Its boxes are looked up again by id, because the
    // fixture's pointers belong to the first one, and boxes[0] there is already deleted.
    t_object *again = open_path(file);
    ASSERT_NE(again, nullptr);
    t_object *num = jpatcher_getboxfromid(again, gensym("obj-2"));
    t_object *box = jpatcher_getboxfromid(again, gensym("obj-4"));
    ASSERT_TRUE(num && box);
    // The slot comes back from the file as stored, not as current.
    EXPECT_EQ(jpreset_getstate(box, 1), 2);
    object_method_long(box, gensym("int"), 1, nullptr);
    EXPECT_EQ(value(num), 12) << "the record of the deleted box is skipped, the rest recalled";
    object_method_long(box, gensym("int"), 2, nullptr);
    EXPECT_EQ(value(num), 99);
    fs::remove_all(file.parent_path());
}

TEST_F(PresetBox, PresetFilesHoldTheNamedSlotAndRefuseOtherKinds)
{
    open();
    const fs::path dir = scratch("x").parent_path();
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    ASSERT_EQ(path_frompathname(dir.c_str(), &path, name), 0);
    // The default folder is shared by the whole process, so it is kept here and put back at the
    // end. The bare file names below are resolved in it.
    const short before = path_getdefault();
    path_setdefault(path, 0);
    set(0, 3);
    send("store", 1);
    set(0, 4);
    send("store", 2);
    t_atom av[2];
    // A number before the file name limits the write to that slot, so slot 1, stored as well, must
    // not turn up in the file.
    atom_setlong(av, 2);
    atom_setsym(av + 1, gensym("two.json"));
    object_method_typed(preset, gensym("write"), 2, av, nullptr);
    // The file work waits in the queue. Without this the text would be read before it is written.
    sched_dequeue();
    const std::string written = slurp(dir / "two.json");
    ASSERT_NE(written.find("\"preset_data\""), std::string::npos) << written;
    EXPECT_EQ(written.find("\"number\" : 1"), std::string::npos) << written;

    // Emptied first, so that slot 2 can only come from the file, while slot 1, which the file
    // lacks, stays empty.
    object_method(preset, gensym("clearall"));
    atom_setsym(av, gensym("two.json"));
    object_method_typed(preset, gensym("read"), 1, av, nullptr);
    sched_dequeue();
    EXPECT_EQ(state(1), 3);
    ASSERT_EQ(state(2), 2) << "the file's slot is read back";
    set(0, 0);
    send("int", 2);
    EXPECT_EQ(value(boxes[0]), 4);

    // A file whose slot holds a dictionary: the object is not kept (its
    // dictionary goes with the file's), the record that names a box works.
    std::ofstream(dir / "odd.json") << R"({ "preset_data": [ { "number": 4, "data": [
        5, { "x": 1 }, "presetnum", "int", 7, 5, "obj-1", "presetnum", "int", 9 ] } ] })";
    atom_setsym(av, gensym("odd.json"));
    object_method_typed(preset, gensym("read"), 1, av, nullptr);
    sched_dequeue();
    // The slot holds two records of five entries each. The first has a dictionary where the box id
    // belongs, so its 7 reaches no box; the second names obj-1 and delivers 9.
    send("int", 4);
    EXPECT_EQ(value(boxes[0]), 9);

    std::ofstream(dir / "broken.json") << "{ \"preset_data\": [ { \"number\": ";
    // A file of another kind, a damaged one and a missing one change nothing (each says so
    // in the patcher's error bar).
    std::ofstream(dir / "old.txt") << "not a preset";
    for (const char *file : {"old.txt", "broken.json", "nowhere.json"}) {
        atom_setsym(av, gensym(file));
        object_method_typed(preset, gensym("read"), 1, av, nullptr);
        sched_dequeue();
        // Slot 2 has outlived odd.json, which holds slot 4 alone, so reading a file leaves the
        // other slots as they were. It reads 2 and not 1 because the recall of slot 4 took the
        // current mark.
        EXPECT_EQ(state(2), 2) << file;
        EXPECT_EQ(state(1), 3) << file;
    }
    path_setdefault(before, 0);
    fs::remove_all(dir);
}

// A state-storage box of the outside kind, as far as the preset box
// addresses it: it hears store, recall and delete, and names its used slots.
struct Storage {
    // First member, so that one pointer serves as the Storage, the box and the object.
    t_jbox b;
    std::vector<std::string> *heard;
};

// Global because the box is made while a document opens, when no test can hand it a vector. It
// outlives the boxes and has to be cleared before use.
std::vector<std::string> s_storage_heard;

t_kivclass *storage_class()
{
    static t_kivclass *c = [] {
        auto mnew = [](t_symbol *, long ac, t_atom *av) -> void * {
            t_dictionary *d = object_dictionaryarg(ac, av);
            if (!d)
                return nullptr;
            auto *x =
                static_cast<Storage *>(object_alloc(class_findbyname(gensym("box"), gensym("fakestorage"))));
            // The order counts: the box part is set up first, then it is made its own held object,
            // then the saved attributes are applied, and jbox_ready comes last, once everything is
            // in place.
            jbox_new(&x->b, 0, ac, av);
            x->b.heldobject = &x->b.ob;
            x->heard = &s_storage_heard;
            attr_dictionary_process(&x->b.ob, d);
            jbox_ready(&x->b);
            return x;
        };
        auto mfree = [](Storage *x) { jbox_free(&x->b); };
        t_kivclass *k = class_new("fakestorage", presettest::fn(+mnew), presettest::fn(+mfree),
                                  sizeof(Storage), nullptr, A_GIMME, 0);
        k->flags |= CLASS_FLAG_NEWDICTIONARY;
        jbox_initclass(k, 0);
        // One handler for three messages, told apart by the selector. "store" with 3 becomes
        // "store 3", and a message without arguments leaves just its name.
        auto said = [](Storage *x, t_symbol *s, long ac, t_atom *av) {
            std::string line = s->name;
            for (long i = 0; i < ac; ++i)
                line += " " + std::to_string(atom_getlong(av + i));
            x->heard->push_back(line);
        };
        for (const char *m : {"store", "int", "delete"})
            class_addmethod(k, presettest::fn(+said), m, A_GIMME, 0);
        // Always answers slots 2 and 5, whatever was stored, in a list allocated anew for each
        // call.
        auto used = [](Storage *, long *ac, t_atom **av) -> t_kiv_err {
            *av = static_cast<t_atom *>(sysmem_newptr(2 * sizeof(t_atom)));
            atom_setlong(*av, 2);
            atom_setlong(*av + 1, 5);
            *ac = 2;
            return 0;
        };
        class_addmethod(k, presettest::fn(+used), "usedslotlist", A_CANT, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

TEST_F(PresetBox, ALinkedStorageBoxTakesTheSlotsAndUnlinkingClearsThem)
{
    // Registered before the document is opened, because the document names this class.
    storage_class();
    // obj-3 is the storage box in this document, so boxes[2] is no number box and values() does
    // not apply.
    open(R"({ "patcher": { "fileversion": 1, "rect": [0, 0, 400, 300],
      "boxes": [
        { "box": { "kivclass": "presetnum", "id": "obj-1", "patching_rect": [10, 10, 50, 22] } },
        { "box": { "kivclass": "presetnum", "id": "obj-2", "patching_rect": [70, 10, 50, 22] } },
        { "box": { "kivclass": "fakestorage", "id": "obj-3", "varname": "store1", "patching_rect": [130, 10, 50, 22] } },
        { "box": { "kivclass": "preset", "id": "obj-4", "patching_rect": [10, 60, 100, 40] } } ],
      "lines": [] } })");
    s_storage_heard.clear();
    // A name no box has: the box keeps its own slots.
    object_attr_setsym(preset, gensym("pattrstorage"), gensym("nobody"));
    // The name is looked up from the queue, so the link is settled only after this.
    sched_dequeue();
    set(0, 8);
    send("store", 1);
    EXPECT_TRUE(s_storage_heard.empty());
    EXPECT_EQ(state(1), 2);

    // The storage box is found by its varname, not by its id, obj-3.
    object_attr_setsym(preset, gensym("pattrstorage"), gensym("store1"));
    sched_dequeue();
    // Nothing was linked before, so nothing is unlinked: the own slot stays.
    EXPECT_EQ(state(1), 2);
    EXPECT_EQ(state(2), 2) << "the storage's used slots show as stored";
    EXPECT_EQ(state(5), 2);
    send("store", 3);
    send("int", 2);
    send("clear", 5);
    object_method(preset, gensym("clearall"));
    // Each message is passed on instead of handled by the box: clear turns into delete with the
    // slot number, and clearall into delete without one.
    EXPECT_EQ(s_storage_heard, (std::vector<std::string>{"store 3", "int 2", "delete 5", "delete"}));

    t_dictionary *d = dictionary_new();
    object_method(preset, gensym("jsave"), d);
    t_symbol *name = nullptr;
    EXPECT_EQ(dictionary_getsym(d, gensym("pattrstorage"), &name), 0);
    EXPECT_EQ(name, gensym("store1"));
    EXPECT_FALSE(dictionary_hasentry(d, gensym("preset_data"))) << "a linked box saves only the name";
    object_free(d);

    object_attr_setsym(preset, gensym("pattrstorage"), gensym(""));
    sched_dequeue();
    EXPECT_EQ(state(2), 3) << "unlinking clears every slot";
}

TEST_F(PresetBox, OldFormSlotsAreTakenOverAndConvertedByBoxIndex)
{
    open();
    // The old text's "#N vpreset" and its appends, then a preset box.
    t_atom n;
    atom_setlong(&n, 4);
    auto *old = static_cast<t_object *>(object_new_typed(gensym("box"), gensym("vpreset"), 1, &n));
    ASSERT_NE(old, nullptr);
    // The holder leaves itself in the symbol's thing, which is where the new preset box will find
    // it.
    ASSERT_EQ(gensym("#X")->thing, old);
    // Slot 2: box 3 of the list (newest first: the new preset box, obj-4,
    // obj-3, obj-2) gets "int 33"; box 9 does not exist.
    t_atom msg[7];
    // The record runs slot, 0, box index, three symbols, then the message with its argument and a
    // semicolon. The value and semicolon are added to the copy below, making nine atoms.
    atom_setlong(msg, 2);
    atom_setlong(msg + 1, 0);
    atom_setlong(msg + 2, 3);
    atom_setsym(msg + 3, gensym("x"));
    atom_setsym(msg + 4, gensym("y"));
    atom_setsym(msg + 5, gensym("z"));
    atom_setsym(msg + 6, gensym("int"));
    std::vector<t_atom> one(msg, msg + 7);
    t_atom v, semi;
    atom_setlong(&v, 33);
    atom_setsym(&semi, gensym(";"));
    one.push_back(v);
    one.push_back(semi);
    object_method_typed(old, gensym("append"), long(one.size()), one.data(), nullptr);
    // The same record with only the index changed. The patcher has five boxes after the paste, so
    // 9 matches none.
    atom_setlong(&one[2], 9);
    object_method_typed(old, gensym("append"), long(one.size()), one.data(), nullptr);

    paste_json(patcher, R"({ "boxes": [ { "box": { "kivclass": "preset", "id": "obj-9",
        "patching_rect": [200, 60, 100, 40] } } ], "lines": [] })");
    t_object *taken = jpatcher_getboxfromid(patcher, gensym("obj-9"));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(gensym("#X")->thing, nullptr) << "the holder is taken over and freed";
    EXPECT_EQ(jpreset_getstate(taken, 2), 2);
    // Sent before the recall, once the new box is itself in the patcher and counts in the indices.
    object_method(taken, gensym("loadbang"));
    object_method_long(taken, gensym("int"), 2, nullptr);
    // Asks the patcher for index 3 instead of naming an id, so the test counts boxes the way the
    // patcher does.
    t_object *third = jpatcher_getnthobject(patcher, 3);
    ASSERT_TRUE(third && object_classname(third) == gensym("presetnum"));
    EXPECT_EQ(value(third), 33) << "the box at index 3 hears its message, the missing one is skipped";
}

} // namespace

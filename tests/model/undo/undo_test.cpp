// Undoable editing: invocations merging inside a command, the undo manager's
// stacks and serial numbers, the edit log on disk, and the controller's
// transactions with their time window and the patcher's dirty state.

#include "model/patcher/jpatcher.h"
#include "model/document/jpatcher_paste.h"
#include "model/document/patcher_load.h"
#include "support/kernel_fixtures.h"

#include "kiv.h"
#include "kiv_dictfiles.h"
#include "kiv_jpatcher_api.h"
#include "kiv_preferences.h"
#include "kiv_undo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// A target that writes down every message it receives as "sel a b c".
std::vector<std::string> g_heard;
// Made on first use by new_target and shared by all targets. What they hear goes into the one list
// g_heard, so messages to different targets appear in the order they were sent.
t_kivclass *s_target_class = nullptr;

// A symbol a and the number 1 sent with "set" are written as "set a 1". An object is written as
// <obj>, because its address would differ from run to run. An atom of another type leaves only its
// separating space.
void *target_rec(t_object *, t_symbol *s, long argc, t_atom *argv)
{
    std::string line = s->name;
    for (long i = 0; i < argc; i++) {
        line += ' ';
        if (argv[i].type == A_LONG)
            line += std::to_string(atom_getlong(argv + i));
        else if (argv[i].type == A_SYM)
            line += atom_getsym(argv + i)->name;
        else if (argv[i].type == A_OBJ)
            line += "<obj>";
    }
    g_heard.push_back(line);
    return nullptr;
}

t_object *new_target()
{
    // SetUp calls this for each test, so the check keeps the class from being made and registered
    // again. All four messages lead to the same recorder, and A_GIMME hands it the selector
    // together with the whole argument list.
    if (!s_target_class) {
        s_target_class = class_new("undotest_target", nullptr, nullptr, sizeof(t_object), nullptr, 0);
        for (const char *m : {"set", "move", "make", "remove"})
            class_addmethod(s_target_class, as_method(target_rec), m, A_GIMME, 0);
        class_register(sym("nobox"), s_target_class);
    }
    return static_cast<t_object *>(object_alloc(s_target_class));
}

// "set <thing> <value>": the thing is what the merge looks at.
t_invocation *set_inv(t_object *target, const char *thing, long value, const char *sel = "set")
{
    // The thing goes first because match_thing and hash_thing read argument 0; the value after it
    // tells an older state from a newer one. Once an invocation has been added to a command, the
    // command owns it, so no test frees it.
    t_atom a[2];
    atom_setsym(a, sym(thing));
    atom_setlong(a + 1, value);
    return invocation_new(target, sym(sel), 2, a);
}

// The value is left out on purpose: "set a 1" matches "set a 2", but not "set b 1" or "move a 1".
// gensym gives one symbol per text, so comparing pointers is enough. The counts are checked before
// argument 0 is read.
long match_thing(t_invocation *a, t_invocation *b)
{
    return a->argc >= 1 && b->argc >= 1 && a->message == b->message &&
           atom_getsym(a->argv) == atom_getsym(b->argv);
}

// Whatever match_thing calls equal must hash alike, and the symbol's address gives that. The
// message is not part of the hash, so "set a" and "move a" share a value and match_thing has the
// last word. Without arguments the hash is 0.
t_atom_ulong hash_thing(t_invocation *x)
{
    return x->argc >= 1 ? reinterpret_cast<t_atom_ulong>(atom_getsym(x->argv)) : 0;
}

// Every thing hashes alike: the table entry may name another thing.
t_atom_ulong hash_collide(t_invocation *)
{
    return 1;
}

// Writes the entries in list order, in the form target_rec uses, so stored and sent messages can
// be compared. Anything that is not a symbol is read as a whole number, so lists holding object
// atoms should not be passed in.
std::vector<std::string> texts(t_linklist *list)
{
    std::vector<std::string> out;
    for (t_atom_long i = 0; i < linklist_getsize(list); i++) {
        auto *inv = static_cast<t_invocation *>(linklist_getindex(list, i));
        std::string s = inv->message->name;
        for (t_atom_long k = 0; k < inv->argc; k++)
            s += ' ' + (inv->argv[k].type == A_SYM ? std::string(atom_getsym(inv->argv + k)->name)
                                                   : std::to_string(atom_getlong(inv->argv + k)));
        out.push_back(s);
    }
    return out;
}

using V = std::vector<std::string>;

class UndoTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        // The controller's class has to be set up before a method is added to it. Commands read
        // back from a log are aimed at the controller, not at a target of the test, so without the
        // added "set" the replay test would hear nothing.
        jpatcher_api_init();
        patcher_load_init();
        jpatcher_editing_init();
        // The replayed commands reach the controller by a message of its
        // own, added before any controller exists.
        class_replacemethod(jpatchercontroller_class(), as_method(target_rec), "set", A_GIMME, 0);
    }

    void SetUp() override
    {
        // The list is shared by all tests and would otherwise still hold what the previous one
        // heard.
        g_heard.clear();
        target = new_target();
        // One test switches this preference to Never. Setting it here each time keeps the tests
        // independent of their order.
        preferences_setsym("crashrecovery", sym("Ask"));
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/kiv-undo-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        char name[MAX_FILENAME_CHARS];
        // The file x is never created. Its path is resolved only to learn the number of its
        // folder, which is what the log functions take in place of a path.
        ASSERT_EQ(path_frompotentialpathname((dir / "x").c_str(), &folder, name), 0);
        jpatchercontroller_seteditorlogspath(folder);
        jpatchercontroller_setclock(clock);
        s_now = 1000.0;
    }

    void TearDown() override
    {
        // Patchers and controllers go first, since the commands on their stacks hold invocations
        // that point at target.
        for (t_object *p : patchers)
            object_free(p);
        for (t_object *c : controllers)
            object_free(c);
        // Work still queued runs now, while the log folder is set and present. Later it would run
        // under the next test, with another folder.
        flush();
        object_free(target);
        jpatchercontroller_setclock(nullptr);
        jpatchercontroller_seteditorlogspath(0);
        // Gives the owner full rights so that the folder can be emptied and removed. This form of
        // the call throws when the path does not exist, so a test that deletes dir must make it
        // again before it ends.
        fs::permissions(dir, fs::perms::owner_all);
        fs::remove_all(dir);
    }

    static double clock() { return s_now; }

    // Log writes wait in a queue, so an edit leaves no trace on disk until this has run. Tests
    // call it between an edit and their look at the folder.
    static void flush()
    {
        sysqelem_dequeue();
        sched_dequeue();
    }

    // A controller of its own (no patcher): the file's state is serial 0.
    t_jpatchercontroller *controller()
    {
        t_jpatchercontroller *c = jpatchercontroller_new(nullptr);
        controllers.push_back(reinterpret_cast<t_object *>(c));
        return c;
    }

    // Loads a patcher from no data at all. It brings its own controller, found with
    // jpatcher_get_controller. TearDown frees whatever is in patchers, so a test that frees one
    // itself must also take it off the list.
    t_object *patcher()
    {
        t_object *p = jpatcher_load_frombuffer(nullptr, 0, nullptr, 0, 0, nullptr);
        patchers.push_back(p);
        return p;
    }

    // One edit: "set <thing> <after>" done, "set <thing> <before>" to undo.
    void edit(t_jpatchercontroller *c, const char *name, const char *thing, long before, long after)
    {
        // This only records and sends nothing: g_heard stays as it was until the step is undone or
        // redone. With before 1 and after 2, undo sends "set a 1" and redo sends "set a 2".
        jpatchercontroller_begintransaction(c, name);
        undoable_command_add_undo_invocation(c->command, set_inv(target, thing, before), match_thing,
                                             hash_thing);
        undoable_command_add_do_invocation(c->command, set_inv(target, thing, after), match_thing,
                                           hash_thing);
        jpatchercontroller_endtransaction(c);
    }

    // Lists the numbers from index 0, where the latest command stands, so an undo stack reads
    // newest first, as in {3, 1}.
    std::vector<t_atom_long> serials(t_linklist *stack)
    {
        std::vector<t_atom_long> out;
        for (t_atom_long i = 0; i < linklist_getsize(stack); i++)
            out.push_back(static_cast<t_undoable_command *>(linklist_getindex(stack, i))->serialnumber);
        return out;
    }

    // A directory is read in no fixed order, so callers rely on the count, or on the name only
    // when there is one file.
    std::vector<fs::path> logs()
    {
        std::vector<fs::path> out;
        for (auto &e : fs::directory_iterator(dir))
            if (e.path().extension() == ".log")
                out.push_back(e.path());
        return out;
    }

    // Returns null unless there is exactly one log, so a test cannot read the wrong file by
    // accident. The caller frees the dictionary.
    t_dictionary *read_log()
    {
        auto l = logs();
        if (l.size() != 1)
            return nullptr;
        std::ifstream in(l[0]);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        return dictionary_fromjson(text.c_str());
    }

    // Static, because clock() is handed to the controller as a plain function pointer and has no
    // object to read from.
    static inline double s_now = 0;
    t_object *target = nullptr;
    fs::path dir;
    short folder = 0;
    std::vector<t_object *> controllers, patchers;
};

// ---------------------------------------------------------------- merging

TEST_F(UndoTest, MergingKeepsTheOldestUndoAndTheNewestDoInPlace)
{
    t_undoable_command *c = undoable_command_new("Colour");
    // The list an invocation is added to decides which of two matching ones survives. In the undo
    // list "a 1" stays and "a 2" is dropped. In the do list "a 3" takes the place of "a 2" at
    // index 0, ahead of "b 7", so the order of first appearance is kept.
    undoable_command_add_invocation(c, c->undolist, 1, set_inv(target, "a", 1), match_thing, hash_thing);
    undoable_command_add_invocation(c, c->undolist, 1, set_inv(target, "a", 2), match_thing, hash_thing);
    undoable_command_add_invocation(c, c->dolist, 1, set_inv(target, "a", 2), match_thing, hash_thing);
    undoable_command_add_invocation(c, c->dolist, 1, set_inv(target, "b", 7), match_thing, hash_thing);
    undoable_command_add_invocation(c, c->dolist, 1, set_inv(target, "a", 3), match_thing, hash_thing);
    EXPECT_EQ(texts(c->undolist), (V{"set a 1"}));
    EXPECT_EQ(texts(c->dolist), (V{"set a 3", "set b 7"}));
    // Without callbacks nothing merges, and the undo list runs newest first.
    undoable_command_add_undo_invocation(c, set_inv(target, "b", 6), nullptr, nullptr);
    // The new undo entry goes in front. Undo sends the list from index 0, so the latest change is
    // reversed first.
    EXPECT_EQ(texts(c->undolist), (V{"set b 6", "set a 1"}));
    undoable_command_undo(c);
    EXPECT_EQ(g_heard, (V{"set b 6", "set a 1"}));
    object_free(c);
}

TEST_F(UndoTest, AHashEntryThatDoesNotMatchFallsBackToTheListAndThenNamesTheNewEntry)
{
    t_undoable_command *c = undoable_command_new(nullptr);
    EXPECT_STREQ(c->name, "");
    // The shared key 1 first leads to a. Adding b finds a there, which does not match, so b
    // becomes a new entry and takes over the key. Were the table trusted without match_thing, b
    // would have overwritten a.
    undoable_command_add_do_invocation(c, set_inv(target, "a", 1), match_thing, hash_collide);
    undoable_command_add_do_invocation(c, set_inv(target, "b", 1), match_thing, hash_collide);
    // The table now names b; a is found by the search of the list.
    undoable_command_add_do_invocation(c, set_inv(target, "a", 2), match_thing, hash_collide);
    EXPECT_EQ(texts(c->dolist), (V{"set a 2", "set b 1"}));
    t_object *entry = nullptr;
    // The key is the hash value cast to a symbol pointer. It still leads to b at index 1: finding
    // a by searching the list did not change the table.
    ASSERT_EQ(hashtab_lookup(c->domergetable, reinterpret_cast<t_symbol *>(1), &entry), 0);
    EXPECT_EQ(entry, linklist_getindex(c->dolist, 1));
    undoable_command_setname(c, nullptr);
    EXPECT_STREQ(c->name, "");
    undoable_command_do(c);
    EXPECT_EQ(g_heard, (V{"set a 2", "set b 1"}));
    object_free(c);
}

TEST_F(UndoTest, ACommandSurvivesItsDictionaryFormWithTheReadersTarget)
{
    t_undoable_command *c = undoable_command_new("Move");
    c->serialnumber = 42;
    t_atom args[2];
    atom_setsym(args, sym("x"));
    // A dictionary as an argument tests the nested case, since recorded edits name boxes by such
    // monikers.
    atom_setobj(args + 1, dictionary_sprintf("@id obj-1"));
    undoable_command_add_do_invocation(c, invocation_new(target, sym("make"), 2, args), nullptr, nullptr);
    undoable_command_add_do_invocation(c, set_inv(target, "a", 5), nullptr, nullptr);
    undoable_command_add_undo_invocation(c, set_inv(target, "a", 4, "remove"), nullptr, nullptr);
    t_dictionary *d = dictionary_new();
    ASSERT_EQ(undoable_command_appendtodictionary(c, d), 0);
    // The saved form does not hold the target; the reader supplies one. A second target makes this
    // visible, because first->target has to be other and not the one the command was made with.
    t_object *other = new_target();
    t_undoable_command *back = undoable_command_new_fromdictionary(d, other);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->name, "Move");
    EXPECT_EQ(back->serialnumber, 42);
    ASSERT_EQ(linklist_getsize(back->dolist), 2);
    auto *first = static_cast<t_invocation *>(linklist_getindex(back->dolist, 0));
    EXPECT_EQ(first->target, other);
    EXPECT_EQ(first->message, sym("make"));
    ASSERT_EQ(first->argc, 2);
    ASSERT_EQ(first->argv[1].type, A_OBJ);
    t_symbol *id = nullptr;
    dictionary_getsym(reinterpret_cast<t_dictionary *>(first->argv[1].value.w_obj), sym("id"), &id);
    EXPECT_EQ(id, sym("obj-1"));
    // The copy is its own: freeing the original leaves it whole.
    object_free(c);
    object_free(d);
    EXPECT_EQ(texts(back->undolist), (V{"remove a 4"}));
    undoable_command_do(back);
    EXPECT_EQ(g_heard, (V{"make x <obj>", "set a 5"}));
    // The command goes before other, since its invocations still point at that target.
    object_free(back);
    object_free(other);
}

// ---------------------------------------------------------------- the undo manager

TEST_F(UndoTest, SerialNumbersNamesAndTheEndsOfTheStacks)
{
    t_jpatchercontroller *c = controller();
    t_undomanager *m = c->undomanager;
    // Empty stacks make undo and redo return -1, and their names come back as an empty string,
    // never null, so they can be compared as text at once.
    EXPECT_EQ(undomanager_undo(m), -1);
    EXPECT_EQ(undomanager_redo(m), -1);
    EXPECT_STREQ(undomanager_topundoname(m), "");
    EXPECT_STREQ(undomanager_topredoname(m), "");
    edit(c, "One", "a", 0, 1);
    s_now += 1000;
    edit(c, "Two", "a", 1, 2);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "Two");
    // Undoing Two sends the value a had before it, 1, and moves the step to the redo stack, so
    // each stack now has a name on top.
    EXPECT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(g_heard, (V{"set a 1"}));
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "One");
    EXPECT_STREQ(jpatchercontroller_topredoname(c), "Two");
    EXPECT_TRUE(jpatchercontroller_canredo(c));
    s_now += 1000;
    // A new edit throws away what could be redone. Its number is 3 although Two, which had 2, is
    // gone: numbers are not used again, so a serial keeps standing for one state only.
    edit(c, "Three", "b", 0, 1);
    EXPECT_FALSE(jpatchercontroller_canredo(c));
    EXPECT_EQ(serials(m->undostack), (std::vector<t_atom_long>{3, 1}));
    EXPECT_EQ(jpatchercontroller_topserialnumber(c), 3);
    // Undo past the oldest command fails and changes nothing.
    EXPECT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(jpatchercontroller_undo(c), 0);
    g_heard.clear();
    // The two undos before this took back Three and One. With nothing left, the call returns -1
    // and sends nothing, and the top serial is 0, the number for no step done.
    EXPECT_EQ(jpatchercontroller_undo(c), -1);
    EXPECT_TRUE(g_heard.empty());
    EXPECT_EQ(jpatchercontroller_topserialnumber(c), 0);
    EXPECT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(g_heard, (V{"set a 1"}));
}

TEST_F(UndoTest, TheDirtyStateFollowsTheCleanSerial)
{
    t_object *p = patcher();
    auto *c = reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(p));
    ASSERT_NE(c, nullptr);
    // The patcher is dirty when the top serial differs from cleanserial. Both start at 0; the edit
    // makes the top 1, the undo brings it back to 0 and the redo to 1.
    EXPECT_EQ(jpatcher_getdirty(p), 0);
    edit(c, "One", "a", 0, 1);
    EXPECT_EQ(jpatcher_getdirty(p), 1);
    jpatchercontroller_undo(c);
    EXPECT_EQ(jpatcher_getdirty(p), 0);
    jpatchercontroller_redo(c);
    // Saved here: clean; an undo leaves the saved state behind again.
    reinterpret_cast<t_jpatcher *>(p)->cleanserial = reinterpret_cast<t_object *>(intptr_t(1));
    // Writing 1 into cleanserial plays the part of a save. The field has a pointer type but
    // carries a number, hence the cast through intptr_t.
    EXPECT_EQ(jpatcher_getdirty(p), 0);
    // The top is now 0 while the clean serial is 1. Dirty means different from the saved state, so
    // a step back counts just as a new edit does.
    jpatchercontroller_undo(c);
    EXPECT_EQ(jpatcher_getdirty(p), 1);
    // A transaction that records nothing leaves the state as it was.
    jpatchercontroller_redo(c);
    // An empty transaction must not use up a serial number. If it did, the top would move from 1
    // to 2 and the patcher would turn dirty without a change.
    jpatchercontroller_begintransaction(c, "Nothing");
    EXPECT_TRUE(jpatchercontroller_currenttransactionisempty(c));
    jpatchercontroller_endtransaction(c);
    EXPECT_EQ(jpatcher_getdirty(p), 0);
    EXPECT_EQ(jpatchercontroller_topserialnumber(c), 1);
}

// ---------------------------------------------------------------- the edit log

TEST_F(UndoTest, TheLogIsNamedByTimeWrittenAfterEachChangeAndDeletedWhenClean)
{
    t_jpatchercontroller *c = controller();
    edit(c, "One", "a", 0, 1);
    s_now += 1000;
    edit(c, "Two", "a", 1, 2);
    EXPECT_TRUE(logs().empty()); // coalesced until the queue runs
    flush();
    auto l = logs();
    // Two edits were waiting when the queue ran, and together they made one file.
    ASSERT_EQ(l.size(), 1u);
    const std::string name = l[0].filename().string();
    EXPECT_EQ(name.rfind("stack-", 0), 0u) << name;
    // The sample name is there only for its length; the real one has the time at which the log was
    // made.
    EXPECT_EQ(name.size(), std::string("stack-2026-12-27_21-05-00.log").size()) << name;
    EXPECT_STREQ(c->logname, name.c_str());
    t_dictionary *d = read_log();
    ASSERT_NE(d, nullptr);
    t_object *u = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, sym("undo"), &u), 0);
    long n = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(reinterpret_cast<t_dictionary *>(u), sym("undostack"), &n, &av), 0);
    EXPECT_EQ(n, 2);
    // An empty stack is left out of the log altogether, so a reader has to take a missing entry as
    // no commands.
    EXPECT_FALSE(dictionary_hasentry(reinterpret_cast<t_dictionary *>(u), sym("redostack")));
    object_free(d);
    // Rewritten after an undo: one command on each stack.
    jpatchercontroller_undo(c);
    flush();
    d = read_log();
    ASSERT_NE(d, nullptr);
    // u and av pointed into the dictionary freed above, so both are fetched again from the new
    // one.
    dictionary_getdictionary(d, sym("undo"), &u);
    dictionary_getatoms(reinterpret_cast<t_dictionary *>(u), sym("undostack"), &n, &av);
    EXPECT_EQ(n, 1);
    dictionary_getatoms(reinterpret_cast<t_dictionary *>(u), sym("redostack"), &n, &av);
    EXPECT_EQ(n, 1);
    object_free(d);
    // Back at the file's state: nothing lies between, the log goes.
    jpatchercontroller_undo(c);
    // The second undo brings the top serial back to 0, which is the file's own state. With nothing
    // to recover the file is deleted, and logpath becomes 0, the sign that this controller has no
    // log.
    flush();
    EXPECT_TRUE(logs().empty());
    EXPECT_EQ(c->logpath, 0);
}

TEST_F(UndoTest, ATakenLogNameGetsACounter)
{
    t_jpatchercontroller *a = controller(), *b = controller(), *e = controller();
    jpatchercontroller_createlogfile(a);
    jpatchercontroller_createlogfile(b);
    jpatchercontroller_createlogfile(e);
    const std::string na = a->logname, nb = b->logname, ne = e->logname;
    // The three were made within a second or two; those of one second count.
    const std::string stem = na.substr(0, na.size() - 4);
    if (nb.rfind(stem, 0) == 0) {
        EXPECT_EQ(nb, stem + "[1].log");
    }
    // If e shares a's second, so does b, which was made between them. The first counter is then
    // taken and e has to get [2].
    if (ne.rfind(stem, 0) == 0) {
        EXPECT_EQ(ne, stem + "[2].log");
    }
    EXPECT_EQ(logs().size(), 3u);
    // Only a's own file goes; those of b and e stay.
    jpatchercontroller_deletelogfile(a, 0);
    EXPECT_EQ(logs().size(), 2u);
    // Taking over a log by name: only one that exists.
    jpatchercontroller_setlogfilename(a, "stack-none.log");
    // The name was refused because no such file exists, so a still has no log. With b's name the
    // folder is filled in.
    EXPECT_EQ(a->logpath, 0);
    jpatchercontroller_setlogfilename(a, nb.c_str());
    EXPECT_EQ(a->logpath, folder);
}

TEST_F(UndoTest, NothingIsWrittenWhileRecoveryIsNever)
{
    // The edit still goes onto the undo stack; only the file is held back.
    preferences_setsym("crashrecovery", sym("Never"));
    t_jpatchercontroller *c = controller();
    edit(c, "One", "a", 0, 1);
    flush();
    EXPECT_TRUE(logs().empty());
    preferences_setsym("crashrecovery", sym("Ask"));
    // The change of preference writes nothing by itself; the next change to the stacks does. Undo
    // alone would end in the file's own state, for which no log is kept, so a redo follows it.
    jpatchercontroller_undo(c);
    jpatchercontroller_redo(c);
    flush();
    EXPECT_EQ(logs().size(), 1u);
}

TEST_F(UndoTest, ALogThatCannotBeWrittenIsReportedAndTheEditorKeepsItsState)
{
    t_jpatchercontroller *c = controller();
    edit(c, "One", "a", 0, 1);
    flush();
    // Shows that writing worked at first, so that the failure below comes from the missing folder.
    ASSERT_EQ(logs().size(), 1u);
    // The folder of logs is gone (a removed or unmounted disk).
    fs::remove_all(dir);
    // Reads and drops the rows so far, so that the search below looks for a message about the
    // failed write.
    console_rows();
    s_now += 1000;
    edit(c, "Two", "a", 1, 2);
    flush();
    bool said = false;
    for (auto &r : console_rows())
        said = said || r.text.find("edit log: cannot write") != std::string::npos;
    EXPECT_TRUE(said);
    // The failed write must not cost an edit: Two is still on top and can be undone.
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "Two");
    g_heard.clear();
    EXPECT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(g_heard, (V{"set a 1"}));
    // TearDown sets permissions on this folder, which throws when it is missing.
    fs::create_directory(dir);
}

// Replays onto a file in state 5: S, the log's commands and what the editor
// holds after.
TEST_F(UndoTest, ReplayingTheLogBringsTheEditorBackToWhereItWas)
{
    // In the first case the log was based on state 5 and has 6 and 7 done after it. They stand
    // newest first but must be redone oldest first, so 6 is heard before 7. In the second the
    // editor had gone back to 3 while the file is at 5, so 5 and then 4 are undone, and both end
    // on the redo stack with 4 on top.
    struct Case {
        const char *json;
        std::vector<t_atom_long> undo, redo;
        V heard;
        t_atom_long newest;
    } cases[] = {
        // Done after the save: redone.
        {R"({"undo":{"savedserialnumber":5,"undostack":[)"
         R"({"name":"c7","serialnumber":7,"do_invocations":[{"message":"set","arguments":["x",7]}]},)"
         R"({"name":"c6","serialnumber":6,"do_invocations":[{"message":"set","arguments":["x",6]}]}]}})",
         {7, 6},
         {},
         {"set x 6", "set x 7"},
         7},
        // Undone past the save: undone again.
        {R"({"undo":{"savedserialnumber":3,"redostack":[)"
         R"({"name":"c4","serialnumber":4,"undo_invocations":[{"message":"set","arguments":["x",3]}]},)"
         R"({"name":"c5","serialnumber":5,"undo_invocations":[{"message":"set","arguments":["x",4]}]}]}})",
         {},
         {4, 5},
         {"set x 4", "set x 3"},
         5},
    };
    for (const Case &k : cases) {
        g_heard.clear();
        t_object *p = patcher();
        reinterpret_cast<t_jpatcher *>(p)->cleanserial = reinterpret_cast<t_object *>(intptr_t(5));
        auto *c = reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(p));
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the next line takes the log over, which works only for a file that exists.
        std::ofstream(dir / "stack-old.log") << k.json;
        jpatchercontroller_setlogfilename(c, "stack-old.log");
        // Compares the file's state, 5, with the log and sends the missing steps to the
        // controller, whose "set" writes them into g_heard.
        jpatchercontroller_restorependingchanges(c);
        EXPECT_EQ(serials(c->undomanager->undostack), k.undo) << k.json;
        EXPECT_EQ(serials(c->undomanager->redostack), k.redo) << k.json;
        EXPECT_EQ(g_heard, k.heard) << k.json;
        // The next command is numbered past every one seen.
        edit(c, "next", "y", 0, 1);
        // In the second case the undo stack is empty after the replay, yet the new number must be
        // above 5. The redo stack has to be counted too, or two states would share one serial.
        EXPECT_GT(jpatchercontroller_topserialnumber(c), k.newest);
        fs::remove(dir / "stack-old.log");
        // Queued writes run before the patcher goes, and the logs they leave are removed after it,
        // so the next case starts with an empty folder.
        flush();
        object_free(p);
        // patcher() added this one last, so it is the one taken off. Left in the list, it would be
        // freed again in TearDown.
        patchers.pop_back();
        for (auto &f : logs())
            fs::remove(f);
    }
}

TEST_F(UndoTest, AHalfWrittenLogIsIgnoredWithAMessage)
{
    t_object *p = patcher();
    auto *c = reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(p));
    // The text breaks off inside the first command, right after its name, as when writing was
    // interrupted.
    std::ofstream(dir / "stack-torn.log") << R"({"undo":{"savedserialnumber":0,"undostack":[{"name":"a")";
    jpatchercontroller_setlogfilename(c, "stack-torn.log");
    console_rows();
    jpatchercontroller_restorependingchanges(c);
    // Nothing of the broken log is used, not even the part that came through: both stacks stay
    // empty.
    EXPECT_FALSE(jpatchercontroller_canundo(c));
    EXPECT_FALSE(jpatchercontroller_canredo(c));
    bool said = false;
    for (auto &r : console_rows())
        said = said || r.text.find("edit log: stack-torn.log cannot be read") != std::string::npos;
    EXPECT_TRUE(said);
}

// ---------------------------------------------------------------- transactions

TEST_F(UndoTest, RepeatedTransactionsWithinTheWindowMakeOneStep)
{
    // Joining needs the same name and a gap below the window: Move after 150 joins, while Move
    // after 250 and Other after 150 do not. A null second name stands for two unnamed edits, which
    // stay apart even at a gap of 10.
    struct Case {
        const char *second;
        double gap;
        size_t steps;
    } cases[] = {{"Move", 150, 1}, {"Move", 250, 2}, {"Other", 150, 2}, {nullptr, 10, 2}};
    for (const Case &k : cases) {
        t_jpatchercontroller *c = controller();
        edit(c, k.second ? "Move" : nullptr, "a", 0, 1);
        s_now += k.gap;
        edit(c, k.second, "a", 1, 2);
        const auto steps = serials(c->undomanager->undostack);
        EXPECT_EQ(steps.size(), k.steps) << k.gap << (k.second ? k.second : "null");
        if (k.steps == 1) {
            // The joined step takes the number of the second edit. Had it kept 1, a save made
            // between the two edits would still look current.
            EXPECT_EQ(steps[0], 2);
            auto *top = static_cast<t_undoable_command *>(linklist_getindex(c->undomanager->undostack, 0));
            // The step merged nothing across the reopen: both edits stay.
            EXPECT_EQ(texts(top->dolist), (V{"set a 1", "set a 2"}));
            // The undo list runs newest first, so undoing the joined step passes through 1 and
            // ends at 0, the value before the first edit.
            EXPECT_EQ(texts(top->undolist), (V{"set a 1", "set a 0"}));
            g_heard.clear();
            jpatchercontroller_undo(c);
            EXPECT_EQ(g_heard, (V{"set a 1", "set a 0"}));
        }
    }
}

TEST_F(UndoTest, NestingKeepsTheOutermostNameAndEndsAndCancelsCheckTheDepth)
{
    t_jpatchercontroller *c = controller();
    // With no transaction open, ending, cancelling and renaming each return -1.
    EXPECT_EQ(jpatchercontroller_endtransaction(c), -1);
    EXPECT_EQ(jpatchercontroller_canceltransaction(c, 1), -1);
    EXPECT_EQ(jpatchercontroller_renametransaction_localized(c, sym("x")), -1);
    jpatchercontroller_begintransaction(c, "A");
    jpatchercontroller_begintransaction(c, "B");
    undoable_command_add_do_invocation(c->command, set_inv(target, "a", 1), nullptr, nullptr);
    // This closes only the inner level. The step reaches the undo stack when the outer level ends
    // as well, and under the name A; B is not used.
    EXPECT_EQ(jpatchercontroller_endtransaction(c), 0);
    EXPECT_FALSE(jpatchercontroller_canundo(c));
    EXPECT_EQ(jpatchercontroller_endtransaction(c), 0);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "A");
    // Cancelling a reopened step drops it, its earlier edits reversed.
    s_now += 50;
    // The same name after a gap of 50 falls inside the window, so this takes the finished step A
    // up again and does not start a second one.
    jpatchercontroller_begintransaction(c, "A");
    undoable_command_add_undo_invocation(c->command, set_inv(target, "a", 0), nullptr, nullptr);
    g_heard.clear();
    EXPECT_EQ(jpatchercontroller_canceltransaction(c, 1), 0);
    // Cancelling sent the undo entry, and the do entry from before was not sent again. The step
    // had left the stack when it was reopened and does not return, so there is nothing to undo.
    EXPECT_EQ(g_heard, (V{"set a 0"}));
    EXPECT_FALSE(jpatchercontroller_canundo(c));
    EXPECT_FALSE(jpatchercontroller_insidetransaction(c));
    // A discarded level puts nothing on the stack.
    jpatchercontroller_wrapper_begin(c, sym("group"));
    // The level really holds an entry, so the empty stack afterwards comes from the discard and
    // not from there being nothing to record.
    undoable_command_add_do_invocation(c->command, set_inv(target, "a", 1), nullptr, nullptr);
    jpatchercontroller_wrapper_end(c, 1);
    EXPECT_FALSE(jpatchercontroller_canundo(c));
    EXPECT_FALSE(jpatchercontroller_insidetransaction(c));
}

} // namespace

// The editing controller reached by name, as the view, the edit log and
// scripting reach it: box edits by moniker, attribute settings, the
// transaction, undo and redo messages; and a session killed between an
// edit and a save leaves an edit log that gives the edits back.

#include "controller_edits_fixture.h"

#include "kiv_dictfiles.h"
#include "kiv_jnewobj.h"
#include "kiv_preferences.h"

#include <filesystem>
#include <fstream>

using namespace editstest;

namespace
{

namespace fs = std::filesystem;

class ControllerMessages : public ControllerEditsFixture
{
  protected:
    void SetUp() override
    {
        ControllerEditsFixture::SetUp();
        paste(patcherjson({boxjson("A", 10, 10), boxjson("B", 100, 10)}, {linejson("A", 0, "B", 0)}));
        start = order();
    }

    std::vector<std::string> start; // back-most first

    // A typed send, as an invocation or a script makes it.
    void send(const char *message, std::vector<t_atom> atoms)
    {
        object_method_typed(c, sym(message), long(atoms.size()), atoms.data(), nullptr);
    }

    // A direct call of a message with atoms, keeping its answer.
    t_atom_long call(const char *message, std::vector<t_atom> atoms)
    {
        return t_atom_long(reinterpret_cast<intptr_t>(
            object_method(c, sym(message), sym(message), long(atoms.size()), atoms.data())));
    }

    static t_atom symbol(const char *s)
    {
        t_atom a;
        atom_setsym(&a, sym(s));
        return a;
    }
    static t_atom number(t_atom_long v)
    {
        t_atom a;
        atom_setlong(&a, v);
        return a;
    }

    t_atom_long steps() { return linklist_getsize(c->undomanager->undostack); }
    t_atom_long ignoring(const char *id) { return object_attr_getlong(box(id), sym("ignoreclick")); }
    t_atom_long by_name(const char *message)
    {
        return t_atom_long(reinterpret_cast<intptr_t>(object_method(c, sym(message))));
    }
};

TEST_F(ControllerMessages, RemoveObjectsByMonikerUndoneAndRedoneByName)
{
    t_dictionary *moniker = jpatcher_monikerforobject(p(), box("A"));
    ASSERT_NE(moniker, nullptr);
    t_atom m;
    atom_setobj(&m, moniker);
    send("removeobjects", {m});
    object_free(moniker);
    EXPECT_EQ(order(), (std::vector<std::string>{"B"}));
    EXPECT_TRUE(cords().empty());
    EXPECT_EQ(by_name("canundo"), 1);
    EXPECT_STREQ(static_cast<const char *>(object_method(c, sym("topundoname"))), "removeobject");

    EXPECT_EQ(by_name("undo"), 0);
    EXPECT_EQ(order(), start);
    EXPECT_EQ(cords(), (std::vector<std::string>{"A:0>B:0"}));
    EXPECT_EQ(by_name("canredo"), 1);
    EXPECT_EQ(by_name("redo"), 0);
    EXPECT_EQ(order(), (std::vector<std::string>{"B"}));
    // Nothing more to redo: refused.
    EXPECT_EQ(by_name("redo"), -1);
}

TEST_F(ControllerMessages, SetattrOutsideUndoMakesAStepAndReplayedRecordsNothing)
{
    ASSERT_EQ(ignoring("A"), 0);
    send("setattr", {symbol("ignoreclick"), number(-1), number(1), number(1), symbol("A")});
    EXPECT_EQ(ignoring("A"), 1);
    ASSERT_EQ(steps(), 1);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "setattr");
    // The undo runs "setattr" through the same message: only the value moves.
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(ignoring("A"), 0);
    EXPECT_EQ(steps(), 0);
    EXPECT_EQ(linklist_getsize(c->undomanager->redostack), 1);
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(ignoring("A"), 1);
    EXPECT_EQ(steps(), 1);
}

TEST_F(ControllerMessages, TransactionsByNameGatherOneStepAndTheHooksRefuse)
{
    char name[] = "Recolour";
    object_method(c, sym("begintransaction"), name);
    send("setattr", {symbol("ignoreclick"), number(-1), number(1), number(1), symbol("A")});
    send("setattr", {symbol("ignoreclick"), number(-1), number(1), number(1), symbol("B")});
    EXPECT_EQ(steps(), 0);
    EXPECT_EQ(by_name("endtransaction"), 0);
    EXPECT_EQ(steps(), 1);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "Recolour");
    EXPECT_EQ(by_name("endtransaction"), -1);

    const t_atom_long serial = jpatchercontroller_topserialnumber(c);
    EXPECT_EQ(by_name("topserialnumber"), serial);
    for (const char *m : {"sizeboxes", "adddependency", "setdependency", "removedependency", "restoredependencies"})
        EXPECT_EQ(call(m, {symbol("A"), number(10)}), -1) << m;
    EXPECT_EQ(jpatchercontroller_topserialnumber(c), serial);
    EXPECT_EQ(order(), start);

    // "disableoffset" takes one integer and answers the flag before.
    send("disableoffset", {number(1)});
    EXPECT_EQ(c->offsetdisabled, 1);
    EXPECT_EQ(jpatchercontroller_disableoffset(c, 0), 1);
}

TEST_F(ControllerMessages, MadeByItsClassNameForAPatcher)
{
    auto *made = static_cast<t_jpatchercontroller *>(object_new(sym("nobox"), sym("jpatchercontroller"), p()));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->patcher, m_patcher);
    EXPECT_NE(made->undomanager, nullptr);
    EXPECT_EQ(made->depth, 0);
    object_free(made);
}

TEST_F(ControllerMessages, AKilledSessionsEditsComeBackFromTheEditLog)
{
    char tmpl[] = "/tmp/kiv-ctlmsg-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    short folder = 0;
    char name[MAX_FILENAME_CHARS];
    ASSERT_EQ(path_frompotentialpathname((dir / "x").c_str(), &folder, name), 0);
    jpatchercontroller_seteditorlogspath(folder);
    preferences_setsym("crashrecovery", sym("Ask"));
    const std::string saved = patcherjson({boxjson("A", 10, 10), boxjson("B", 100, 10)}, {linejson("A", 0, "B", 0)});

    send("setattr", {symbol("ignoreclick"), number(-1), number(1), number(1), symbol("B")});
    send("removeobjects", {symbol("A")});
    sysqelem_dequeue();
    drain();
    ASSERT_NE(c->logpath, 0);
    // The kill: the log stays on disk as it was last written.
    fs::copy_file(dir / c->logname, dir / "stack-killed.log");

    // The document opened again from its saved state takes the log over.
    t_jpatcher *again = modeltest::new_patcher();
    modeltest::paste_json(&again->ob, saved);
    t_jpatchercontroller *c2 = jpatchercontroller_new(&again->ob);
    again->controller = reinterpret_cast<t_object *>(c2);
    jpatchercontroller_setlogfilename(c2, "stack-killed.log");
    jpatchercontroller_restorependingchanges(c2);
    EXPECT_EQ(modeltest::box_ids(again), (std::vector<std::string>{"B"}));
    t_object *b = jpatcher_getboxfromid(&again->ob, sym("B"));
    EXPECT_EQ(object_attr_getlong(b, sym("ignoreclick")), 1);
    // And the edits are steps again, undone by name.
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(c2, sym("undo"))), 0);
    EXPECT_EQ(modeltest::box_ids(again), start);
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(c2, sym("undo"))), 0);
    EXPECT_EQ(object_attr_getlong(b, sym("ignoreclick")), 0);

    again->controller = nullptr;
    object_free(c2);
    modeltest::free_patcher(again);
    sysqelem_dequeue();
    drain();
    jpatchercontroller_seteditorlogspath(0);
    fs::remove_all(dir);
}

} // namespace

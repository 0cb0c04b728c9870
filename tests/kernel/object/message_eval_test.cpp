// Message evaluation: messages cut at commas and semicolons, receivers named
// after semicolons, dollar arguments, and the errors of both walks.
#include "kernel/data/msgtext_test_receiver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using Log = std::vector<std::string>;

struct Buffer {
    t_binbuf *b = binbuf_new();
    explicit Buffer(const std::string &text)
    {
        char *p = const_cast<char *>(text.data());
        char **h = &p;
        binbuf_text(b, &h, long(text.size()));
    }
    ~Buffer() { freeobject(b); }
    Buffer(const Buffer &) = delete;
    Buffer &operator=(const Buffer &) = delete;
};

// The atoms of a text, as aeval gets them from box text.
std::vector<t_atom> parse(const char *text)
{
    long ac = 0;
    t_atom *av = nullptr;
    atom_setparse(&ac, &av, text);
    std::vector<t_atom> atoms(av, av + ac);
    if (ac)
        sysmem_freeptr(av);
    return atoms;
}

// $1 to $argc from argv, argv[0] left as the $0 slot.
std::vector<t_atom> frame(std::vector<t_atom> args)
{
    t_atom zero;
    atom_setlong(&zero, 0);
    args.insert(args.begin(), zero);
    return args;
}

class MessageEval : public ::testing::Test
{
  protected:
    void SetUp() override { msgtest::posted(); }
    msgtest::Bound recv{"ev_recv"}, other{"ev_other"};

    void run(const char *text, short argc = 0, t_atom *argv = nullptr, void *receiver = nullptr)
    {
        Buffer buf(text);
        eval(buf.b->storage, long(buf.b->valueoffset), argc, argv, receiver);
    }
};

TEST_F(MessageEval, MessagesGoToTheReceiversNamedAfterSemicolons)
{
    struct {
        const char *text;
        Log recv, other;
    } cases[] = {
        {"; ev_recv 1 2 3", {"list 1 2 3"}, {}},
        {"; ev_recv set 5, bang", {"set 5", "bang"}, {}},
        {"; ev_recv foo; ev_other bar", {"foo"}, {"bar"}},
        {"; ev_recv 0.5", {"float 0.5"}, {}},
        {"; ev_recv 7, 1.5 2", {"int 7", "list 1.5 2"}, {}},
        {"; ev_recv ;; , ev_other x", {}, {"x"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        recv.log.clear();
        other.log.clear();
        run(c.text);
        EXPECT_EQ(recv.log, c.recv);
        EXPECT_EQ(other.log, c.other);
        EXPECT_TRUE(msgtest::posted().empty());
    }
}

TEST_F(MessageEval, AnInitialReceiverTakesTheFirstMessage)
{
    run("hello 1; ev_other 2", 0, nullptr, recv.object());
    EXPECT_EQ(recv.log, Log{"hello 1"});
    EXPECT_EQ(other.log, Log{"int 2"});
}

TEST_F(MessageEval, ReceiverErrorsSkipOnlyTheirMessage)
{
    t_atom args[2];
    atom_setlong(&args[0], 7);
    atom_setsym(&args[1], gensym("ev_other"));
    auto f = frame({args[0], args[1]});
    struct {
        const char *text;
        const char *error;
    } cases[] = {
        {"; nobody hi; ev_recv bang", "nobody: no such object"},
        {"; $3 hi; ev_recv bang", "$3: argument out of range"},
        {"; $1 hi; ev_recv bang", "7: not a symbol"},
        {"; 5 hi; ev_recv bang", "5: not a symbol"},
        {"; $3-x hi; ev_recv bang", "$3-x: argument out of range"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        recv.log.clear();
        run(c.text, 2, f.data());
        EXPECT_EQ(recv.log, Log{"bang"});
        EXPECT_EQ(msgtest::posted(), Log{c.error});
    }
    other.log.clear();
    run("; $2 via-dollar", 2, f.data());
    EXPECT_EQ(other.log, Log{"via-dollar"});
}

TEST_F(MessageEval, DollarArgumentsInMessages)
{
    t_atom seven;
    atom_setlong(&seven, 7);
    auto f = frame({seven, seven});
    run("; ev_recv $1 $3 $1-x", 2, f.data());
    EXPECT_EQ(recv.log, Log{"list 7 \\$3 7-x"});
    EXPECT_EQ(msgtest::posted(), Log{"\"$\" variable out of range"});

    recv.log.clear();
    run("; ev_recv set $4-y", 2, f.data());
    EXPECT_EQ(recv.log, Log{"set 4-y"});
    EXPECT_EQ(msgtest::posted(), Log{"\"$\" variable out of range"});
}

TEST_F(MessageEval, BadAtomsAbandonTheirMessage)
{
    t_atom obj;
    atom_setobj(&obj, recv.object());
    auto f = frame({obj});
    run("; ev_recv $1; ev_recv ok", 1, f.data());
    EXPECT_EQ(recv.log, Log{"ok"});
    EXPECT_EQ(msgtest::posted(), Log{"badly formed message"});

    // An object stored in the buffer itself is not a message argument.
    Buffer buf("; ev_recv one");
    t_atom extra[3];
    atom_setsym(&extra[0], gensym("two"));
    extra[1] = obj;
    atom_setsym(&extra[2], gensym("x"));
    t_atom semi{A_SEMI, {0}}, name;
    atom_setsym(&name, gensym("ev_recv"));
    binbuf_insq(buf.b, 1, &semi, 0, 0);
    binbuf_insq(buf.b, 1, &name, 0, 0);
    binbuf_insq(buf.b, 3, extra, 0, 0);
    recv.log.clear();
    eval(buf.b->storage, long(buf.b->valueoffset), 0, nullptr, nullptr);
    EXPECT_EQ(recv.log, Log{"one"});
    auto lines = msgtest::posted();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "msgtext_test_receiver: bad argument");
}

TEST_F(MessageEval, ArrayWalkHasItsOwnPlaceholdersAndTexts)
{
    auto atoms = parse("; ev_recv #i2 #f3 #i0 $2 $1-q");
    t_atom one;
    atom_setlong(&one, 1);
    auto f = frame({one});
    aeval(long(atoms.size()), atoms.data(), 1, f.data(), nullptr);
    EXPECT_EQ(recv.log, Log{"list 0 0. #i0 \\$2 1-q"});
    EXPECT_EQ(msgtest::posted(), Log{"\"$\" variable out of range (2)"});

    recv.log.clear();
    run("; ev_recv #i2");
    EXPECT_EQ(recv.log, Log{"#i2"}) << "eval leaves the placeholder a symbol";

    recv.log.clear();
    atoms = parse("; ev_recv set $1-q");
    aeval(long(atoms.size()), atoms.data(), 0, nullptr, nullptr);
    EXPECT_EQ(recv.log, Log{"set 1-q"});
    EXPECT_EQ(msgtest::posted(), Log{"\"$\" symbol variable out of range"});

    // Longer than the walk's stack buffer: allocated for the run.
    std::string text = "; ev_recv list";
    for (int i = 0; i < 1000; i++)
        text += " 1";
    atoms = parse(text.c_str());
    recv.log.clear();
    aeval(long(atoms.size()), atoms.data(), 0, nullptr, nullptr);
    ASSERT_EQ(recv.log.size(), 1u);
    EXPECT_EQ(recv.log[0].size(), std::string("list").size() + 2 * 1000);
}

// A receiver that empties the buffer being evaluated: the walk must stop at
// the new end instead of reading what is no longer there.
struct Clearer {
    t_object ob;
};
t_binbuf *g_evaluated = nullptr;
long g_clears = 0;

void clearer_anything(Clearer *, t_symbol *, long, t_atom *)
{
    g_clears++;
    binbuf_clear(g_evaluated);
}

TEST_F(MessageEval, AReceiverMayChangeTheBufferDuringTheWalk)
{
    static t_kivclass *c = [] {
        t_kivclass *k =
            class_new("msgtext_test_clearer", nullptr, nullptr, long(sizeof(Clearer)), nullptr, A_CANT, 0);
        class_addmethod(k, msgtest::as_method(clearer_anything), "anything", A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *x = static_cast<t_object *>(object_alloc(c));
    gensym("ev_clear")->thing = x;
    std::string text = "; ev_clear go, more";
    for (int i = 0; i < 200; i++)
        text += "; ev_recv " + std::to_string(i);
    Buffer buf(text);
    g_evaluated = buf.b;
    binbuf_eval(buf.b, 0, nullptr, nullptr);
    EXPECT_EQ(g_clears, 1);
    EXPECT_TRUE(recv.log.empty());
    gensym("ev_clear")->thing = nullptr;
    object_free(x);
}

TEST(MessageEvalHelpers, IsPound)
{
    t_atom a;
    atom_setsym(&a, gensym("#3"));
    EXPECT_EQ(ispound(&a), 1);
    atom_setsym(&a, gensym("#a"));
    EXPECT_EQ(ispound(&a), 0);
    atom_setsym(&a, gensym("#34"));
    EXPECT_EQ(ispound(&a), 0);
    atom_setlong(&a, 3);
    EXPECT_EQ(ispound(&a), 0);
}

} // namespace

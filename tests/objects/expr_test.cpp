// The expression language, the expr box and the if box.
#include "objects/expr_lang.h"
#include "tests/objects/objects_test_support.h"

#include "kiv_expr.h"

#include <cstring>

using objtest::Box;
using objtest::Lines;

namespace
{

// A stand-in for the table objects of the program: class "tabledata".
struct t_testtable {
    // Must stay first: the allocated object is cast to this struct, and the symbol is bound to the
    // address of this member.
    t_object ob;
    // Borrowed from the vector of the Table that made this object; not freed here.
    long *data;
    long size;
};

// Gives the address of the data pointer, so the caller dereferences twice to reach a value.
void testtable_handle(t_testtable *x, long ***h)
{
    *h = &x->data;
}

void testtable_size(t_testtable *x, long *size)
{
    *size = x->size;
}

// Binds a list of numbers to a name for as long as it lives, so that an expression can find it as
// a table. The object points straight into the vector, so a store made by an expression shows in
// values(). Pointer and size are taken once, in the constructor, so the vector must not be resized
// later.
class Table
{
  public:
    Table(const char *name, std::vector<long> values) : name_(gensym(name)), values_(std::move(values))
    {
        // The class is built and registered on first use, then shared by every later Table.
        static t_kivclass *c = [] {
            t_kivclass *k = class_new("tabledata", nullptr, nullptr, long(sizeof(t_testtable)), nullptr, 0);
            class_addmethod(k, as_method(testtable_handle), "gettabhandle", A_CANT, 0);
            class_addmethod(k, as_method(testtable_size), "getsize", A_CANT, 0);
            class_register(gensym("nobox"), k);
            return k;
        }();
        x_ = static_cast<t_testtable *>(object_alloc(c));
        x_->data = values_.data();
        x_->size = long(values_.size());
        name_->thing = &x_->ob;
    }
    ~Table()
    {
        // Unbound before the object is freed, so the name never points at freed memory.
        name_->thing = nullptr;
        object_free(x_);
    }
    std::vector<long> &values() { return values_; }

  private:
    t_symbol *name_;
    std::vector<long> values_;
    t_testtable *x_;
};

// Puts the type before the value, so a right number of the wrong type still fails a case. %g drops
// trailing zeros: 3.0 reads "float 3".
std::string value_text(const objects::t_exvalue &v)
{
    char buf[64];
    if (v.type == objects::EX_INT)
        std::snprintf(buf, sizeof buf, "int %lld", static_cast<long long>(v.v.i));
    else if (v.type == objects::EX_FLOAT)
        std::snprintf(buf, sizeof buf, "float %g", v.v.f);
    else if (v.type == objects::EX_SYM)
        std::snprintf(buf, sizeof buf, "symbol %s", v.v.s->name);
    else
        std::snprintf(buf, sizeof buf, "type %lld", static_cast<long long>(v.type));
    return buf;
}

// Compiles and evaluates text on a plain object; the result as text, or
// "error: " and the first error posted.
std::string run(const char *text)
{
    // One object serves all runs and is kept until the program ends.
    static t_object *who = static_cast<t_object *>(object_alloc(objtest::feeder_class()));
    // Drops rows left by earlier work, so the loop below finds only errors of this run.
    console_rows();
    objects::t_exstate st{};
    std::string out;
    // A nonzero result means the text did not compile, and nothing is evaluated. The state is
    // freed on both paths.
    if (objects::ex_new(who, text, &st) != 0) {
        out = "error";
    } else {
        objects::t_exvalue v{};
        out = objects::ex_eval(who, &st, st.nodes, &v) ? value_text(v) : "error";
    }
    objects::ex_free(&st);
    // The first error is added even when evaluation gave a value, which is how 5 / 0 reads "int 5:
    // divide by zero detected".
    for (const ConsoleRow &r : console_rows())
        if (r.kind == POST_LEVEL_ERROR) {
            out += ": " + r.text;
            break;
        }
    return out;
}

struct LangCase {
    const char *text;
    const char *expected;
};

// Lets gtest name a failing case by its expression instead of dumping the bytes of the struct.
std::ostream &operator<<(std::ostream &os, const LangCase &c)
{
    return os << c.text;
}

class Language : public testing::TestWithParam<LangCase>
{
};

TEST_P(Language, CompilesAndEvaluatesAsWritten)
{
    // Made anew for each case. A fractional index interpolates, so ex_t[1.5] is 15, but ex_t[2.5]
    // has no right neighbour and stays 20. An index past the end wraps: 4 modulo 3 is 1, giving
    // 10.
    Table t("ex_t", {0, 10, 20});
    EXPECT_EQ(run(GetParam().text), GetParam().expected) << GetParam().text;
}

// Some results follow from operands being cut to integers: 7 % 2.5 is 7 % 2, 5 % 0.5 divides by
// zero, and 0.5 && 1 is false. A comparison takes the float type if one side is a float. The shift
// count wraps at 64, so 1 << 65 equals 1 << 1. The range of Avg leaves out its end: from 1 to 3 it
// averages 10 and 20. An end of -1 makes Sum cover the whole table, 30, while Avg gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, Language,
    testing::Values(
        LangCase{"1 - 2 - 3", "int -4"}, LangCase{"2 * -3", "int -6"}, LangCase{"2 + 3 * 4", "int 14"},
        LangCase{"(2 + 3) * 4", "int 20"}, LangCase{"- - 1", "error: missing operand"},
        LangCase{"0x1F", "int 31"}, LangCase{"1.5.2", "error: expr: syntax error 1.5.2"},
        LangCase{"1e3", "error: expr: syntax error 1e3"}, LangCase{"7 / 2", "int 3"},
        LangCase{"7 / 2.", "float 3.5"}, LangCase{"7 % 2.5", "int 1"},
        LangCase{"5 / 0", "int 5: divide by zero detected"}, LangCase{"5. / 0", "float 5"},
        LangCase{"5 % 0.5", "int 0: divide by zero detected"}, LangCase{"1 == 1.0", "float 1"},
        LangCase{"0.5 && 1", "int 0"}, LangCase{"1 << 65", "int 2"}, LangCase{"~0", "int -1"},
        LangCase{"!0.", "int 1"}, LangCase{"fact(5)", "int 120"}, LangCase{"fact(-3)", "int 0"},
        LangCase{"min(2, 2.0)", "float 2"}, LangCase{"max(1, 3)", "int 3"},
        LangCase{"pow(2, 10)", "int 1024"}, LangCase{"pow(2., 0.5) > 1.41", "float 1"},
        LangCase{"abs(-2.5)", "float 2.5"}, LangCase{"fmod(5.5, 0)", "float 0.5"},
        LangCase{"round(-2.5)", "float -3"}, LangCase{"int(2.9) + float(1)", "float 3"},
        LangCase{"random(3, 4)", "int 3"}, LangCase{"$i1 + $f1", "error: inlets can only have one type: $f1"},
        LangCase{"$i10", "error: inlet out of range: $i10"},
        LangCase{"min(1)", "error: function \"min\" needs 2 arguments"},
        LangCase{"foo(1)", "error: function foo not found"}, LangCase{"1, 2", "error: illegal comma"},
        LangCase{"min(1,)", "error: illegal comma"},
        LangCase{"(1 + 2", "error: open parenthesis not matched"},
        LangCase{"(1 + 2]", "error: parenthesis or brackets not matched"},
        LangCase{"()", "error: empty \"()\""}, LangCase{"1 2", "error: missing operation"},
        LangCase{"1 = 2", "error:  ="}, LangCase{"\"a\" + 1", "error: symbols allowed for functions only"},
        LangCase{"x + 1", "error: bad string \"x\""}, LangCase{"ex_t[1]", "int 10"},
        LangCase{"ex_t[1.5]", "int 15"}, LangCase{"ex_t[2.5]", "int 20"}, LangCase{"ex_t[4]", "int 10"},
        LangCase{"ex_t[-1]", "symbol ex_t"}, LangCase{"size(\"ex_t\")", "int 3"},
        LangCase{"Sum(\"ex_t\", 0, -1)", "int 30"}, LangCase{"Avg(\"ex_t\", 0, -1)", "int 0"},
        LangCase{"Avg(\"ex_t\", 1, 3)", "int 15"}, LangCase{"avg(\"ex_t\")", "int 10"},
        LangCase{"nothere[0]", "error: no such table \"nothere\""},
        LangCase{"size(3)", "error: size: need a table name"},
        LangCase{"9223372036854775807 + 1", "int -9223372036854775808"}));

TEST(Language, StoreWritesIntoATable)
{
    Table t("ex_store", {1, 2, 3});
    // Index 4 wraps in a table of three, so slot 1 changes from 2 to 99.
    EXPECT_EQ(run("store(\"ex_store\", 4, 99)"), "int 99");
    EXPECT_EQ(t.values(), (std::vector<long>{1, 99, 3}));
    // A negative index does not wrap: -5 writes slot 0, where wrapping would have given slot 1.
    EXPECT_EQ(run("store(\"ex_store\", -5, 7)"), "int 7");
    EXPECT_EQ(t.values()[0], 7);
}

TEST(Language, HostileTextEndsWithAnError)
{
    std::string deep(5000, '(');
    deep += "1" + std::string(5000, ')');
    EXPECT_EQ(run(deep.c_str()), "error: expression nested too deeply");
    // No parentheses here, but each addition has the previous one as its left operand, so the
    // depth grows with the length and must meet the same limit.
    std::string chain = "1";
    for (int i = 0; i < 20000; ++i)
        chain += "+1";
    EXPECT_EQ(run(chain.c_str()), "error: expression nested too deeply");
    std::string huge(5000, '9');
    // rfind from position 0 tests for a prefix only, leaving the rest of the message unchecked.
    EXPECT_EQ(run(huge.c_str()).rfind("error: expr: syntax error", 0), 0u);
    EXPECT_EQ(run(""), "error: missing an expression");
}

TEST(ExprBox, InletsFollowTheVariablesUsed)
{
    Box e("expr", "$i1 + $i3");
    ASSERT_TRUE(e);
    // The highest number used decides: $i2 does not appear, yet its inlet exists.
    EXPECT_EQ(inlet_count(e.get()), 3);
    // The other inlets only store; the left one evaluates. 2.9 is cut to 2 by $i1, and 2 + 5 gives
    // 7.
    e.send(2, "int 5");
    e.send(0, "float 2.9");
    EXPECT_EQ(e.take(), (Lines{"0: int 7"}));
    // Spreads the list over the inlets without evaluating. The 2 goes to the unused inlet, so the
    // bang gives 1 + 3.
    e.send(0, "set 1 2 3");
    EXPECT_TRUE(e.take().empty());
    e.send(0, "bang");
    EXPECT_EQ(e.take(), (Lines{"0: int 4"}));
    EXPECT_EQ(e.assist(objects::ASSIST_INLET, 2), "int $i3, float $f3, table $s3");
}

TEST(ExprBox, FloatInletsAndResults)
{
    Box e("expr", "$f1 * 2 + $f2");
    ASSERT_TRUE(e);
    e.send(1, "int 1");
    e.send(0, "int 3");
    EXPECT_EQ(e.take(), (Lines{"0: float 7"}));
}

TEST(ExprBox, RefusalsAndTruncation)
{
    console_rows();
    Box none("expr");
    EXPECT_FALSE(none);
    EXPECT_TRUE(posted(console_rows(), "missing an expression", POST_LEVEL_ERROR));
    Box bad("expr", "$i1 +");
    EXPECT_FALSE(bad);
    // Makes 201 atoms, 101 ones and 100 plus signs, more than the box accepts. Only the message is
    // checked, not whether the box was made.
    std::string longtext = "1";
    for (int i = 0; i < 100; ++i)
        longtext += " + 1";
    console_rows();
    Box cut("expr", longtext.c_str());
    EXPECT_TRUE(posted(console_rows(), "expr: args truncated", POST_LEVEL_ERROR));
}

TEST(ExprService, MissingInletsReadZeroAndBecomeIntegers)
{
    internals_initclass();
    std::vector<t_atom> text = objtest::parse_atoms("$i1 + $f2");
    // One entry for each possible inlet; the language refuses $i10.
    t_atom types[9];
    void *x = expr_new(long(text.size()), text.data(), types);
    ASSERT_NE(x, nullptr);
    // 1 marks an integer inlet, 2 a float inlet and 0 an unused one.
    EXPECT_EQ(types[0].type, 1);
    EXPECT_EQ(types[1].type, 2);
    EXPECT_EQ(types[2].type, 0);
    t_atom args[2], result;
    atom_setlong(&args[0], 4);
    // The missing inlet holds integer 0, read by its $f2 as 0.0.
    EXPECT_EQ(expr_eval(x, 1, args, &result), 1);
    EXPECT_EQ(result.type, A_FLOAT);
    EXPECT_EQ(result.value.w_float, 4.0);
    atom_setfloat(&args[1], 0.5); // inlet 2 is an integer inlet now: refused
    EXPECT_EQ(expr_eval(x, 2, args, &result), 1);
    // The refused 0.5 leaves the stored 0 in place, so the sum is still 4 and not 4.5.
    EXPECT_EQ(result.value.w_float, 4.0);
    object_free(x);
    EXPECT_EQ(expr_eval(nullptr, 0, nullptr, &result), 0);
}

struct IfCase {
    const char *args;
    // Pairs of inlet and message, sent in this order.
    std::vector<std::pair<long, const char *>> steps;
    Lines expected;
    long inlets;
};

std::ostream &operator<<(std::ostream &os, const IfCase &c)
{
    return os << "if " << c.args;
}

class IfBox : public testing::TestWithParam<IfCase>
{
};

TEST_P(IfBox, SendsTheMessageOfTheBranch)
{
    const IfCase &c = GetParam();
    Box box("if", c.args);
    ASSERT_TRUE(box) << c.args;
    EXPECT_EQ(inlet_count(box.get()), c.inlets);
    for (const auto &[inlet, msg] : c.steps)
        box.send(inlet, msg);
    EXPECT_EQ(box.take(), c.expected) << c.args;
}

// A condition follows the type of its variable: 0.7 sent to $i1 becomes 0, so "$i1 then hi" stays
// silent until the 2 arrives. A false condition without an else sends nothing. out2 names the
// second outlet, which take() numbers 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, IfBox,
    testing::Values(
        IfCase{"$i1 > 10 then big else small", {{0, "int 11"}, {0, "int 3"}}, {"0: big", "0: small"}, 1},
        IfCase{"$i1 == 1 then out2 bang", {{0, "int 1"}, {0, "int 2"}}, {"1: bang"}, 1},
        IfCase{"1 then $i2", {{1, "int 4"}, {0, "bang"}}, {"0: int 4"}, 2},
        IfCase{"$i1 then hi", {{0, "float 0.7"}, {0, "int 2"}}, {"0: hi"}, 1},
        IfCase{"$f1 > 0.5 then value $f1 else low $i2",
               {{1, "int 9"}, {0, "float 0.7"}, {0, "int 0"}},
               {"0: value 0.7", "0: low 9"},
               2}));

TEST(IfBox, SendFormReachesANamedReceiverAndMakesNoOutlet)
{
    Box r("receive", "if_target");
    Box i("if", "$f1 > 0.5 then send if_target $f1");
    ASSERT_TRUE(r && i);
    // The message leaves through the name instead, so there is nothing to connect.
    EXPECT_EQ(outlet_count(i.get()), 0);
    i.send(0, "float 0.75");
    EXPECT_EQ(r.take(), (Lines{"0: float 0.75"}));
}

TEST(IfBox, MissingThenIsRefused)
{
    console_rows();
    Box i("if", "$i1 > 2");
    EXPECT_FALSE(i);
    EXPECT_TRUE(posted(console_rows(), "if: missing then", POST_LEVEL_ERROR));
}

} // namespace

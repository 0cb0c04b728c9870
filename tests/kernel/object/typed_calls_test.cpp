// Typed method calls: the fronts that build atoms from C values, arrays,
// text, buffers and formats, for typed sends, direct calls and creation.
#include "kernel/data/msgtext_test_receiver.h"
#include "kernel/object/attrdecl_test_thing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using decltest::Instance;
using Log = std::vector<std::string>;

TEST(TypedCalls, SingleValues)
{
    Instance t;
    EXPECT_EQ(object_method_long(t.ob(), gensym("takelong"), 5, nullptr), 0);
    // 200 does not fit a signed char; it must arrive as 200 and not as -56.
    EXPECT_EQ(object_method_char(t.ob(), gensym("takeall"), 200, nullptr), 0);
    EXPECT_EQ(object_method_float(t.ob(), gensym("takeall"), 0.1f, nullptr), 0);
    EXPECT_EQ(object_method_sym(t.ob(), gensym("takesym"), gensym("word"), nullptr), 0);
    EXPECT_EQ(t.calls, (Log{"long 5L", "gimme 200L", "gimme 0.1F", "sym wordS"}));

    // Called to discard lines posted earlier, so the comparison below sees only the one from the
    // refused call.
    msgtest::posted();
    EXPECT_NE(object_method_long(t.ob(), gensym("takesym"), 5, nullptr), 0);
    EXPECT_EQ(msgtest::posted(), Log{"bad arguments for message \"takesym\""});
    // The refused call never reached the method, so the log keeps its four entries.
    EXPECT_EQ(t.calls.size(), 4u);

    t_atom rv;
    EXPECT_EQ(object_method_double(t.ob(), gensym("count"), 2.5, &rv), 0);
    EXPECT_EQ(rv.type, A_LONG);
    // The method answers with the number of atoms it got, and a single double makes one atom.
    EXPECT_EQ(rv.value.w_long, 1);
}

// An atom holds a double, so 0.1f is widened and stays the nearest single-precision value, which
// differs from the double 0.1. The method copies its atom into rv to let the test see it
// unformatted.
TEST(TypedCalls, FloatKeepsItsSinglePrecisionValue)
{
    struct Catch {
        static long fn(void *, t_symbol *, long, t_atom *atoms, t_atom *rv)
        {
            *rv = atoms[0];
            return 0;
        }
    };
    t_atom rv;
    call_method_float(decltest::as_method(Catch::fn), nullptr, gensym("x"), 0.1f, &rv);
    EXPECT_EQ(rv.value.w_float, double(0.1f));
    EXPECT_NE(rv.value.w_float, 0.1);
}

TEST(TypedCalls, TextBufferAndFormatSources)
{
    Instance t;
    EXPECT_EQ(object_method_parse(t.ob(), gensym("takeall"), "1 2 3", nullptr), 0);
    t_binbuf *b = binbuf_new();
    std::string text = "x 2.5";
    char *p = text.data();
    // binbuf_text takes the address of a handle, that is, of a pointer to the text pointer, so two
    // levels are built by hand around the string's buffer.
    char **h = &p;
    binbuf_text(b, &h, long(text.size()));
    EXPECT_EQ(object_method_binbuf(t.ob(), gensym("takeall"), b, nullptr), 0);
    freeobject(b);
    // One letter for each argument: s takes a symbol and l an integer.
    EXPECT_EQ(object_method_format(t.ob(), gensym("takeall"), nullptr, "sl", gensym("f"), 9), 0);
    // Empty text still sends the message, with no atoms, which is the bare "gimme" at the end of
    // the log.
    EXPECT_EQ(object_method_parse(t.ob(), gensym("takeall"), "", nullptr), 0);
    EXPECT_EQ(t.calls, (Log{"gimme 1L 2L 3L", "gimme xS 2.5F", "gimme fS 9L", "gimme"}));

    double rgba[] = {1, 0.5, 0.25, 0};
    object_attr_setdouble_array(t.ob(), gensym("color"), 4, rgba);
    Instance other;
    // Reads the attribute from t but sends to other, so other's log alone must show the four
    // colour values.
    EXPECT_EQ(object_method_attrval(other.ob(), gensym("takeall"), gensym("color"), t.ob(), nullptr), 0);
    EXPECT_EQ(other.calls, Log{"gimme 1.F 0.5F 0.25F 0.F"});
}

// The reply is the number of atoms received, so a cut-off array would show at either size, 3000 or
// 2048.
TEST(TypedCalls, ArraysUseTheStackUpToTheirLimit)
{
    Instance t;
    std::vector<long> values(3000);
    for (size_t i = 0; i < values.size(); i++)
        values[i] = long(i);
    t_atom rv;
    EXPECT_EQ(object_method_long_array(t.ob(), gensym("count"), 3000, values.data(), &rv), 0);
    EXPECT_EQ(rv.value.w_long, 3000);
    EXPECT_EQ(object_method_long_array(t.ob(), gensym("count"), 2048, values.data(), &rv), 0);
    EXPECT_EQ(rv.value.w_long, 2048);
    t_symbol *syms[] = {gensym("a"), gensym("b")};
    EXPECT_EQ(object_method_sym_array(t.ob(), gensym("takeall"), 2, syms, nullptr), 0);
    EXPECT_EQ(t.calls.back(), "gimme aS bS");
}

TEST(TypedCalls, DirectCalls)
{
    // Returns the count and puts the sum in rv, so one call checks both how many atoms came and
    // what they held: "1 2 3" gives 3 and 6.
    struct Sum {
        static long fn(void *, t_symbol *, long count, t_atom *atoms, t_atom *rv)
        {
            t_atom_long sum = 0;
            for (long i = 0; i < count; i++)
                sum += atom_getlong(atoms + i);
            if (rv)
                atom_setlong(rv, sum);
            return count;
        }
    };
    method fn = decltest::as_method(Sum::fn);
    t_atom rv;
    EXPECT_EQ(call_method_parse(fn, nullptr, gensym("sum"), "1 2 3", &rv), 3);
    EXPECT_EQ(rv.value.w_long, 6);
    // 250 and 5 add up to 255 only if the bytes are read as unsigned; signed, 250 would count as
    // -6.
    unsigned char bytes[] = {250, 5};
    EXPECT_EQ(call_method_char_array(fn, nullptr, gensym("sum"), 2, bytes, &rv), 2);
    EXPECT_EQ(rv.value.w_long, 255);
    EXPECT_EQ(call_method_format(fn, nullptr, gensym("sum"), &rv, "ll", 4, 5), 2);
    EXPECT_EQ(rv.value.w_long, 9);
    // A null method is answered with -2 and not called, for a single value as well as for parsed
    // text.
    EXPECT_EQ(call_method_sym(nullptr, nullptr, gensym("sum"), gensym("x"), &rv), -2);
    EXPECT_EQ(call_method_parse(nullptr, nullptr, gensym("sum"), "1 2", &rv), -2);
}

TEST(TypedCalls, CreationFromText)
{
    // The log of created objects is shared between tests, so it starts empty here.
    decltest::created().clear();
    // Called for its effect: the class has to be registered before it can be created by name
    // below.
    decltest::thing_class();
    auto *a = static_cast<t_object *>(object_new_parse(gensym("nobox"), gensym("attrdecl_test_thing"), ""));
    ASSERT_NE(a, nullptr);
    auto *b = static_cast<t_object *>(
        object_new_format(gensym("nobox"), gensym("attrdecl_test_thing"), "sl", gensym("k"), 2));
    ASSERT_NE(b, nullptr);
    // Empty text passes no arguments, so the first entry is a bare "new"; the second shows both
    // formatted values.
    EXPECT_EQ(decltest::created(), (Log{"new", "new kS 2L"}));
    object_free(a);
    object_free(b);
}

} // namespace

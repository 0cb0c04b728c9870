// The device's blob: stored values out as JSON bytes and back, whole
// numbers rounded for Int parameters, and bytes whose size disagrees with
// their data refused.

#include "params_test_support.h"

#include <cstring>
#include <string>

using namespace paramtest;

namespace
{

// Sends values through getblob and setblob and reads them back from the knob. Blob text is JSON
// keyed by the parameter's long name, and its size counts the closing zero byte, so a test that
// writes its own text passes the length plus one. A refused blob must leave the knob as it was.
class Blob : public ParamFixture
{
  protected:
    // The range of -10 to 10 holds every value the tests use, so a changed result comes from
    // rounding or refusal and not from clipping.
    t_param_object *stored(const char *name, const char *type)
    {
        t_param_object *p = param(knob());
        set(p, "parameter_type", type);
        set(p, "parameter_range", "-10 10");
        set(p, "parameter_invisible", "1");
        set(p, "parameter_longname", name);
        return p;
    }

    // Works on a copy because the hub takes a writable char pointer. The size is a separate
    // argument so that a test can state one that doesn't fit the bytes.
    long setblob(const std::string &bytes, long size)
    {
        std::string copy = bytes;
        return long(reinterpret_cast<intptr_t>(object_method(hub(), gensym("setblob"), copy.data(), size)));
    }
};

TEST_F(Blob, StoredValuesRoundTrip)
{
    t_param_object *p = stored("data", "3");
    regather();
    t_atom a;
    atom_setfloat(&a, 5);
    object_setvalueof(p->owner, 1, &a);
    char *block = nullptr;
    long size = 0;
    ASSERT_EQ(object_method(hub(), gensym("getblob"), &block, &size), nullptr);
    ASSERT_NE(block, nullptr);
    ASSERT_GT(size, 0);
    EXPECT_EQ(block[size - 1], 0);
    EXPECT_NE(std::string(block).find("data"), std::string::npos);
    // Building the string with an explicit size keeps the closing zero inside it, so saved.size()
    // is already the right size to pass back.
    const std::string saved(block, size_t(size));
    // Moves the value away from 5, so that finding 5 again can only come from the blob.
    atom_setfloat(&a, 9);
    object_setvalueof(p->owner, 1, &a);
    EXPECT_EQ(setblob(saved, long(saved.size())), 0);
    EXPECT_DOUBLE_EQ(knobvalue(p->owner), 5);
    // A second getblob hands out a new block.
    char *again = nullptr;
    object_method(hub(), gensym("getblob"), &again, &size);
    EXPECT_NE(again, nullptr);
}

TEST_F(Blob, IntValuesAreRoundedHalfAwayFromZero)
{
    t_param_object *p = stored("count", "1");
    regather();
    std::string text = R"({ "count" : [ 2.5 ] })";
    EXPECT_EQ(setblob(text, long(text.size() + 1)), 0);
    EXPECT_DOUBLE_EQ(knobvalue(p->owner), 3);
    text = R"({ "count" : [ -2.5 ] })";
    setblob(text, long(text.size() + 1));
    // Rounding goes away from zero on both sides: 2.5 became 3, and -2.5 becomes -3, not -2.
    EXPECT_DOUBLE_EQ(knobvalue(p->owner), -3);
}

TEST_F(Blob, SizeThatDisagreesWithTheDataIsRefused)
{
    t_param_object *p = stored("count", "1");
    regather();
    std::string text = R"({ "count" : [ 4 ] })";
    text.push_back('\0');
    text += "trailing";
    // The JSON ends at the embedded zero, well before the stated size, so the valid value 4 in
    // front of it must not be applied either.
    EXPECT_EQ(setblob(text, long(text.size())), -1);
    // Here the stated size stops after five bytes, in the middle of the text.
    EXPECT_EQ(setblob(text, 5), -1);
    EXPECT_DOUBLE_EQ(knobvalue(p->owner), 0);
    std::string broken = "{ \"count\" : [";
    // The size is right this time; the unfinished JSON is what gets it refused.
    EXPECT_EQ(setblob(broken, long(broken.size() + 1)), -1);
    EXPECT_DOUBLE_EQ(knobvalue(p->owner), 0);
    // No data with size zero is not an error: the result is null, not -1.
    EXPECT_EQ(object_method(hub(), gensym("setblob"), static_cast<char *>(nullptr), 0L), nullptr);
}

} // namespace

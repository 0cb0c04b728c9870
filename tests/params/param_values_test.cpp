// Clipping, steps and the exponent curve; display and edit texts of every
// unit style and reading them back; note names; custom units through the
// built-in formatter; texts and numbers that must be refused.

#include "params_test_support.h"

#include <cmath>
#include <limits>

using namespace paramtest;

namespace
{

// Checks how a parameter turns numbers into permitted values and texts, and how it reads texts
// back. Each test makes a knob through the fixture, gives its parameter a type and a range, and
// calls the parameter functions straight on it. The table suites build on the same class, so a row
// carries just the settings, the input and the expected outcome. A refused text shows as a return
// of -1 with the caller's number untouched, and a conversion that writes nothing shows as a text
// buffer still holding its first content.
class Values : public ParamFixture
{
  protected:
    // Each call makes a new knob, so two parameters in one test share no settings. The range text
    // depends on the type: two numbers for "0" and "1", item names for "2".
    t_param_object *make(const char *type, const char *range, const char *more = "")
    {
        t_param_object *p = param(knob());
        EXPECT_NE(p, nullptr);
        set(p, "parameter_type", type);
        set(p, "parameter_range", range);
        (void)more;
        return p;
    }
    static std::string display(t_param_object *p, double v)
    {
        // The buffer starts with a known text so that a call which writes nothing can be told from
        // one which writes an empty string; the blob test relies on this.
        char buf[256] = "unchanged";
        param_object_parameter_valuetostring(pub(p), buf, sizeof buf, v);
        return buf;
    }
    static std::string edit(t_param_object *p, double v)
    {
        char buf[256] = "unchanged";
        param_object_parameter_valuetoeditstring(pub(p), buf, sizeof buf, v);
        return buf;
    }
    // The reverse of rec(): both pointer types name the same object, so this is a cast and nothing
    // is converted.
    static _param_object *pub(t_param_object *p) { return reinterpret_cast<_param_object *>(p); }
};

TEST_F(Values, ClipAndStep)
{
    t_param_object *f = make("0", "0. 10.");
    set(f, "parameter_steps", "5");
    // Five steps include both ends, so they lie 10 / 4 = 2.5 apart: 3.2 / 2.5 = 1.28 goes to step
    // 1 (2.5), and 3.9 / 2.5 = 1.56 goes to step 2 (5.0).
    EXPECT_DOUBLE_EQ(param_object_clip_and_step(pub(f), 3.2), 2.5);
    EXPECT_DOUBLE_EQ(param_object_clip_and_step(pub(f), 3.9), 5.0);
    EXPECT_DOUBLE_EQ(param_object_clip_and_step(pub(f), 11), 10.0);
    // Outside input that is not a number lands on the minimum, never past it.
    EXPECT_DOUBLE_EQ(param_object_clip_and_step(pub(f), std::nan("")), 0.0);
    EXPECT_DOUBLE_EQ(param_object_clip_and_step(pub(f), -INFINITY), 0.0);
    EXPECT_DOUBLE_EQ(param_object_clip_and_step(pub(f), INFINITY), 10.0);

    t_param_object *i = make("1", "0 127");
    EXPECT_DOUBLE_EQ(param_object_parameter_do_tarnval_set(pub(i), 63.5), 64.0);
    EXPECT_DOUBLE_EQ(param_object_parameter_do_tarnval_set(pub(i), -0.5), 0.0);
    // 1e300 fits no integer type, so it has to be clipped before any conversion to an integer;
    // converting first would be undefined behaviour.
    EXPECT_DOUBLE_EQ(param_object_parameter_do_tarnval_set(pub(i), 1e300), 127.0);
}

TEST_F(Values, ExponentCurveAndDistances)
{
    t_param_object *p = make("0", "0. 100.");
    set(p, "parameter_exponent", "2.");
    // With exponent 2 the position is squared within the range: (50 / 100)^2 * 100 = 25. The way
    // back takes the root: sqrt(25 / 100) * 100 = 50. A distance is the same position on a scale
    // of 0 to 1.
    EXPECT_DOUBLE_EQ(param_object_linear2real(pub(p), 50), 25);
    EXPECT_DOUBLE_EQ(param_object_real2linear(pub(p), 25), 50);
    EXPECT_DOUBLE_EQ(param_object_distance2real(pub(p), 0.5), 25);
    EXPECT_DOUBLE_EQ(param_object_real2distance(pub(p), 25), 0.5);
    // A distance beyond 1 is held at the end of the range, and one that is not a number gives the
    // minimum.
    EXPECT_DOUBLE_EQ(param_object_distance2real(pub(p), 7), 100);
    EXPECT_DOUBLE_EQ(param_object_distance2real(pub(p), std::nan("")), 0);
    // An Int parameter rounds what a distance gives.
    t_param_object *i = make("1", "0 10");
    // 0.26 of the way from 0 to 10 is 2.6, which rounds to 3.
    EXPECT_DOUBLE_EQ(param_object_distance2real(pub(i), 0.26), 3);
}

struct TextCase {
    const char *type;
    long style;
    double value;
    const char *display;
    const char *edit;
};

class ValueToText : public Values, public ::testing::WithParamInterface<TextCase>
{
};

TEST_P(ValueToText, DisplayAndEdit)
{
    const TextCase &c = GetParam();
    // Int ranges span at most 255.
    t_param_object *p = make(c.type, c.type[0] == '1' ? "-100 150" : "-20000 20000");
    t_atom a;
    atom_setlong(&a, c.style);
    object_attr_setvalueof(&p->ob, gensym("parameter_unitstyle"), 1, &a);
    // The style and value are added to the message because one test body serves the whole table.
    EXPECT_EQ(display(p, c.value), c.display) << "style " << c.style << " value " << c.value;
    EXPECT_EQ(edit(p, c.value), c.edit) << "style " << c.style << " value " << c.value;
}

// Halves round away from zero, so 2.5 gives "3" where a plain "%.0f" would normally give "2".
// Times keep three significant digits and change unit at a thousand, but the edit text stays in
// the base unit: 1234 shows "1.23 s" and edits as "1234". The semitone sign comes from the value
// before rounding, so 0.2 shows "+0 st" and 0 shows "0 st". Notes count octaves from -2: 13 is 1 *
// 12 + 1, hence "C#-1".
INSTANTIATE_TEST_SUITE_P(
    EveryStyle, ValueToText,
    ::testing::Values(TextCase{"0", 0, 2.5, "3", "3"}, TextCase{"0", 0, -2.5, "-3", "-3"},
                      TextCase{"0", 1, 3.14159, "3.14", "3.14"}, TextCase{"0", 2, 9.5, "9.50 ms", "9.50"},
                      TextCase{"0", 2, 50, "50.0 ms", "50.0"}, TextCase{"0", 2, 500, "500 ms", "500"},
                      TextCase{"0", 2, 1234, "1.23 s", "1234"}, TextCase{"0", 2, 12345, "12.3 s", "12345"},
                      TextCase{"0", 3, 440, "440 Hz", "440"}, TextCase{"0", 3, 2000, "2.00 kHz", "2000"},
                      TextCase{"0", 3, 15000, "15.0 kHz", "15000"}, TextCase{"0", 4, -5, "-5.0 dB", "-5.0"},
                      TextCase{"0", 4, -20, "-20 dB", "-20"}, TextCase{"0", 4, -70, "-inf dB", "-140"},
                      TextCase{"0", 4, -80, "-inf dB", "-140"}, TextCase{"0", 5, 5, "5.00 %", "5.00"},
                      TextCase{"0", 5, 50, "50.0 %", "50.0"}, TextCase{"0", 5, 150, "150 %", "150"},
                      TextCase{"1", 5, 42, "42 %", "42"}, TextCase{"0", 6, -3, "3L", "-3"},
                      TextCase{"0", 6, 0.3, "C", "0"}, TextCase{"0", 6, 2.6, "3R", "3"},
                      TextCase{"0", 6, -0.6, "1L", "-1"}, TextCase{"0", 6, 0.5, "1R", "1"},
                      TextCase{"0", 7, -1.2, "-1 st", "-1"}, TextCase{"0", 7, 0, "0 st", "0"},
                      TextCase{"0", 7, 0.2, "+0 st", "0"}, TextCase{"0", 8, 60, "C3", "60"},
                      TextCase{"0", 8, 0, "C-2", "0"}, TextCase{"0", 8, 13, "C#-1", "13"},
                      TextCase{"0", 8, 127, "G8", "127"}, TextCase{"0", 10, 1.5, "1.50", "1.50"},
                      TextCase{"1", 10, 7, "7", "7"}));

// The value counts just for rows with result 0; in rows with -1 it is a filler that the test
// ignores.
struct ReadCase {
    const char *type;
    long style;
    const char *text;
    long result;
    double value;
};

class TextToValue : public Values, public ::testing::WithParamInterface<ReadCase>
{
};

TEST_P(TextToValue, ReadsOrRefuses)
{
    const ReadCase &c = GetParam();
    // The minimum of -200 is also the expected reading of "-inf dB", so changing this range means
    // changing that row.
    t_param_object *p = make(c.type, c.type[0] == '1' ? "-100 150" : "-200 20000");
    t_atom a;
    atom_setlong(&a, c.style);
    object_attr_setvalueof(&p->ob, gensym("parameter_unitstyle"), 1, &a);
    // No row expects 12345, so finding it afterwards proves that nothing was stored.
    double v = 12345.0;
    EXPECT_EQ(param_object_parameter_stringtovalue(reinterpret_cast<_param_object *>(p), &v, c.text),
              c.result)
        << c.text;
    // A refused text leaves the value as it was.
    EXPECT_DOUBLE_EQ(v, c.result == 0 ? c.value : 12345.0) << c.text;
}

// Style 0 cuts decimals off when reading ("12.7" gives 12), although it rounds when displaying.
// Units are scaled back, so "1.5 s" gives 1500, and letter case does not matter. "c#3" is (3 + 2)
// * 12 + 1 = 61. The result is not clipped: 16777217 passes the range's maximum of 20000, and
// without a decimal point it loses its last unit because a float cannot hold 2^24 + 1.
INSTANTIATE_TEST_SUITE_P(
    EveryStyle, TextToValue,
    ::testing::Values(
        ReadCase{"0", 0, "12.7", 0, 12}, ReadCase{"0", 1, "12.75", 0, 12.75},
        ReadCase{"0", 2, "1.5 s", 0, 1500}, ReadCase{"0", 2, "10 ms", 0, 10},
        ReadCase{"0", 3, "2 kHz", 0, 2000}, ReadCase{"0", 3, "440hz", 0, 440},
        ReadCase{"0", 4, "-6 dB", 0, -6}, ReadCase{"0", 4, "-inf dB", 0, -200},
        ReadCase{"0", 5, "50 %", 0, 50}, ReadCase{"0", 6, "3l", 0, -3}, ReadCase{"0", 6, "2.6R", 0, 2.6},
        ReadCase{"0", 6, "C", 0, 0}, ReadCase{"0", 7, "+2 st", 0, 2}, ReadCase{"0", 8, "C3", 0, 60},
        ReadCase{"0", 8, "B-2", 0, 11}, ReadCase{"0", 8, "c#3", 0, 61}, ReadCase{"0", 8, "60", 0, 60},
        ReadCase{"1", 10, "9", 0, 9},
        // a whole number comes over through a single-precision float
        ReadCase{"0", 1, "16777217", 0, 16777216}, ReadCase{"0", 1, "16777217.0", 0, 16777217},
        // refused: not a number in the style, not finite, trailing rubbish
        ReadCase{"0", 1, "abc", -1, 0}, ReadCase{"0", 1, "", -1, 0}, ReadCase{"0", 1, "nan", -1, 0},
        ReadCase{"0", 1, "inf", -1, 0}, ReadCase{"0", 1, "1e999", -1, 0}, ReadCase{"0", 2, "1.5 sec", -1, 0},
        ReadCase{"0", 8, "H3", -1, 0}, ReadCase{"0", 8, "C3x", -1, 0}, ReadCase{"0", 1, "-inf", -1, 0}));

TEST_F(Values, EnumerationItemsAreTheirOwnTexts)
{
    t_param_object *p = make("2", "Sine Saw");
    EXPECT_EQ(display(p, 1), "Saw");
    // Display gives the item's name, while the edit text is its index, counted from 0.
    EXPECT_EQ(edit(p, 1), "1");
    double v = -5;
    EXPECT_EQ(param_object_parameter_stringtovalue(reinterpret_cast<_param_object *>(p), &v, "Saw"), 0);
    EXPECT_DOUBLE_EQ(v, 1);
    EXPECT_EQ(param_object_parameter_stringtovalue(reinterpret_cast<_param_object *>(p), &v, "Tri"), -1);
    // Still 1 from the successful read before, so the unknown name has stored nothing.
    EXPECT_DOUBLE_EQ(v, 1);
    // Read for a value, a text naming no item is no item, not the first.
    EXPECT_DOUBLE_EQ(param_object_parameter_value_get(pub(p), "Saw"), 1);
    EXPECT_DOUBLE_EQ(param_object_parameter_value_get(pub(p), "Tri"), -1);
}

TEST_F(Values, EditTextReadsOneNumber)
{
    t_param_object *p = make("0", "0. 100.");
    set(p, "parameter_exponent", "2.");
    double v = -1;
    // The edit text holds the real value and the result is the linear one, so the curve is undone:
    // sqrt(25 / 100) * 100 = 50.
    EXPECT_EQ(param_object_parameter_editstringtovalue(reinterpret_cast<_param_object *>(p), &v, "25"), 0);
    EXPECT_DOUBLE_EQ(v, 50);
    for (const char *bad : {"x", "", "25 x", "inf", "nan"}) {
        // Reset for each text, so that a value stored by one cannot be blamed on the next.
        v = -1;
        EXPECT_EQ(param_object_parameter_editstringtovalue(reinterpret_cast<_param_object *>(p), &v, bad), -1)
            << bad;
        EXPECT_DOUBLE_EQ(v, -1) << bad;
    }
}

TEST_F(Values, NoteNames)
{
    char buf[16];
    // Numbers outside 0 to 127 have no name and give a sign for the side they fall on.
    param_object_parameter_cnote2str(-1, buf, sizeof buf, 0);
    EXPECT_STREQ(buf, "-");
    param_object_parameter_cnote2str(128, buf, sizeof buf, 0);
    EXPECT_STREQ(buf, "+");
    // The last argument shifts the octave by one: here 48 is "C3", the name that 60 has in unit
    // style 8.
    param_object_parameter_cnote2str(48, buf, sizeof buf, 1);
    EXPECT_STREQ(buf, "C3");
    EXPECT_EQ(param_object_parameter_note2num("C#-1"), 13);
    // -1 is no note number, so it cannot be confused with a name that was read.
    EXPECT_EQ(param_object_parameter_note2num("zz"), -1);
}

struct UnitsCase {
    const char *units;
    const char *display;
};

class CustomUnits : public Values, public ::testing::WithParamInterface<UnitsCase>
{
};

TEST_P(CustomUnits, FormatOrFallBack)
{
    t_param_object *p = make("0", "0. 100.");
    t_atom a;
    // Style 9 is the one that takes its format from the parameter's own units text.
    atom_setlong(&a, 9);
    object_attr_setvalueof(&p->ob, gensym("parameter_unitstyle"), 1, &a);
    // Written straight into the field, so no attribute setter sees the text before the formatter
    // does.
    p->units = gensym(GetParam().units);
    EXPECT_EQ(display(p, 12.6), GetParam().display);
}

// Units without a conversion follow the number after a space; "%s" receives the number as text,
// "%.1f" the value itself and "%d" the rounded value, 12.6 becoming 13. A refused format is not
// run but appended as it stands, like a plain unit name.
INSTANTIATE_TEST_SUITE_P(
    Formats, CustomUnits,
    ::testing::Values(UnitsCase{"Hz", "12.60 Hz"}, UnitsCase{"%s!", "12.60!"},
                      UnitsCase{"%.1f Hz", "12.6 Hz"}, UnitsCase{"%d steps", "13 steps"},
                      UnitsCase{"100%% %s", "100% 12.60"},
                      // conversions that would take more values than a parameter gives are refused
                      UnitsCase{"%*d", "12.60 %*d"}, UnitsCase{"%n", "12.60 %n"}, UnitsCase{"%p", "12.60 %p"},
                      UnitsCase{"%.999f", "12.60 %.999f"}));

TEST_F(Values, NativeStyleOfBlobIsAnError)
{
    t_param_object *p = make("3", "0 1");
    // No text is written for this type; the console message is the other half of the expected
    // result.
    EXPECT_EQ(display(p, 1), "unchanged");
    bool said = false;
    for (const ConsoleRow &r : console_rows())
        said = said || r.text.find("error in native unit style resolution") != std::string::npos;
    EXPECT_TRUE(said);
}

} // namespace

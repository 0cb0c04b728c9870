#include "kiv.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

t_symbol *slot(const t_common_symbols_table *table, long n)
{
    return reinterpret_cast<t_symbol *const *>(table)[n];
}

} // namespace

TEST(CommonSymbols, TableIsBuiltOnceWithItsVersionWord)
{
    t_common_symbols_table *table = common_symbols_gettable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table, _common_symbols);
    EXPECT_EQ(common_symbols_gettable(), table);
    common_symbols_init();
    EXPECT_EQ(_common_symbols, table);
    EXPECT_EQ(reinterpret_cast<const t_atom_long *>(table)[0], 500);
    EXPECT_EQ(table->version, 500);
}

TEST(CommonSymbols, SlotsHoldTheirNamesInTheFixedOrder)
{
    const t_common_symbols_table *table = common_symbols_gettable();
    const struct {
        long n;
        const char *text;
    } cases[] = {
        {1, "_preset"},
        {2, "abbrev"},
        {10, "action_setvalue"},
        {41, "anything"},
        {67, "attr_modified"},
        {108, "box"},
        {125, "<default>"},
        {137, "vluobject"},
        {161, ","},
        {162, "-"},
        {163, ";"},
        {164, " "},
        {269, "delete"},
        {270, "delete"},
        {450, "free"},
        {569, "lines"},
        {644, "insert"},
        {646, "insert"},
        {692, "iso-8859-1"},
        {725, "JSON"},
        {781, "lines"},
        {812, "kiv"},
        {901, "No"},
        {903, "nobox"},
        {921, ""},
        {922, "notify"},
        {1043, "#B"},
        {1047, "#X"},
        {1290, "string"},
        {1404, "utf-8"},
        {1450, "zoombox"},
        {1453, "zzz"},
        {1454, "Sans Serif"},
    };
    for (const auto &c : cases) {
        t_symbol *s = slot(table, c.n);
        ASSERT_NE(s, nullptr) << "slot " << c.n;
        EXPECT_STREQ(s->name, c.text) << "slot " << c.n;
    }
}

TEST(CommonSymbols, EverySlotIsTheInternedSymbolOfItsText)
{
    const t_common_symbols_table *table = common_symbols_gettable();
    for (long n = 1; n <= COMMON_SYMBOLS_COUNT; ++n) {
        t_symbol *s = slot(table, n);
        ASSERT_NE(s, nullptr) << "slot " << n;
        ASSERT_EQ(gensym(s->name), s) << "slot " << n;
    }
    EXPECT_EQ(slot(table, 269), slot(table, 270));
    EXPECT_EQ(slot(table, 569), slot(table, 781));
    EXPECT_EQ(slot(table, 644), slot(table, 646));
    EXPECT_EQ(slot(table, 921), gensym(""));
    EXPECT_EQ(slot(table, 921), ps_);
}

TEST(CommonSymbols, NamedFieldsMatchTheirSlots)
{
    const t_common_symbols_table *table = common_symbols_gettable();
    EXPECT_EQ(KIV_CSYM(nobox), slot(table, 903));
    EXPECT_EQ(KIV_CSYM(box), slot(table, 108));
    EXPECT_EQ(KIV_CSYM(free), slot(table, 450));
    EXPECT_EQ(KIV_CSYM(notify), slot(table, 922));
    EXPECT_EQ(KIV_CSYM(attr_modified), slot(table, 67));
    EXPECT_EQ(KIV_CSYM(empty), ps_);
    EXPECT_EQ(KIV_CSYM(delete2), KIV_CSYM(delete));
    EXPECT_EQ(KIV_CSYM(pound_P), gensym("#P"));
    EXPECT_EQ(KIV_CSYM(space), gensym(" "));
    EXPECT_EQ(KIV_CSYM(Sans_Serif), slot(table, COMMON_SYMBOLS_COUNT));
}

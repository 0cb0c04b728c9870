// Translation tables: comma-separated lines and quoted pairs, and entries
// refused one by one, each named by its line.
#include "kernel/translation/translation_tables.h"

#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct Table {
    t_hashtab *t = hashtab_new(0);
    ~Table() { object_free(t); }
    // The translation, or "<none>" when there is no entry.
    std::string operator[](const char *key) const
    {
        t_object *v = nullptr;
        if (hashtab_lookup(t, gensym(key), &v) != 0)
            return "<none>";
        return v ? reinterpret_cast<t_symbol *>(v)->name : "<null>";
    }
};

TEST(TranslationTables, CommaSeparatedLines)
{
    // The last field that is not empty wins, so "Open,Öffnen,Aufmachen" gives "Aufmachen" but a
    // trailing comma keeps "Öffnen". A line without a comma is stored with an empty translation, a
    // carriage return stays in the text, and the last line needs no newline.
    const struct {
        const char *text, *key, *want;
    } rows[] = {
        {"Open,Öffnen", "Open", "Öffnen"},
        {"Open,Öffnen,Aufmachen", "Open", "Aufmachen"},
        {"Open,Öffnen,", "Open", "Öffnen"},
        {"\"x, \"\"y\"\"\",z", "x, \"y\"", "z"},
        {"lonely", "lonely", ""},
        {"\n", "", ""},
        {"a,b\r\n", "a", "b\r"},
        {"one,1\ntwo,2", "two", "2"},
        {"back\\\\slash,b", "back\\slash", "b"},
    };
    for (const auto &r : rows) {
        // A fresh table for each row, because several rows share the key "Open".
        Table t;
        translation_processcsvfile(r.text, t.t);
        EXPECT_EQ(t[r.key], r.want) << r.text;
    }
}

TEST(TranslationTables, QuotedPairs)
{
    Table t;
    // Text outside quotes is skipped, so the equals sign and semicolon are optional. Strings pair
    // up in order, and a last one without a partner is dropped.
    translation_processfile("junk \"Open\" = \"Öffnen\";\n"
                            "\"say \\\"hi\\\"\" \"sag \\\"hallo\\\"\"\n"
                            "\"file%s\" \"Datei%s\"\n"
                            "\"100 %  done\" \"100 % durch\"\n"
                            "\"Save\" \"Sichern\" \"Orphan\"",
                            t.t);
    EXPECT_EQ(t["Open"], "Öffnen");
    EXPECT_EQ(t["say \"hi\""], "sag \"hallo\"");
    // Spacing around conversions is normalised on both sides: "file%s" gains a space before the
    // percent sign, and "100 %  done" loses those after it because "%  d" reads as a conversion.
    // Lookups must use the normalised key.
    EXPECT_EQ(t["file %s"], "Datei %s");
    EXPECT_EQ(t["100 %done"], "100 %durch");
    EXPECT_EQ(t["Save"], "Sichern");
    EXPECT_EQ(t["Orphan"], "<none>");
    Table u;
    translation_processfile("\"a\" \"b\" \"c\" \"unclosed", u.t);
    EXPECT_EQ(u["a"], "b");
    EXPECT_EQ(u["c"], "<none>");
}

TEST(TranslationTables, UntrustworthyEntriesAreRefusedByLine)
{
    console_rows();
    Table t;
    const std::string big(1 << 20, 'm');
    const std::string text = "Open,Öffnen\n"
                             "\"unclosed,oops\n"
                             "%s files,%d Dateien\n"
                             "%ld items,%ld Dinge\n"
                             "\xff\xfe,bad\n" +
                             big + ",x\n" + "Close,Schließen\n";
    translation_processcsvfile(text.c_str(), t.t, "de.csv");
    EXPECT_EQ(t["Open"], "Öffnen");
    EXPECT_EQ(t["Close"], "Schließen");
    EXPECT_EQ(t["%ld items"], "%ld Dinge");
    EXPECT_EQ(t["%s files"], "<none>");
    EXPECT_EQ(t["\"unclosed"], "<none>");
    // Open, "%ld items" and Close: the count shows that no refused entry was stored under some
    // other key.
    EXPECT_EQ(hashtab_getsize(t.t), 3);
    const std::vector<std::string> errors = console_texts(1);
    const std::vector<std::string> want = {
        "de.csv, line 2: unfinished quoting: entry refused",
        "de.csv, line 3: a translation whose format conversions differ from its source's: entry refused",
        "de.csv, line 5: a text that is not UTF-8: entry refused",
        "de.csv, line 6: a text longer than 4000 characters: entry refused"};
    EXPECT_EQ(errors, want);

    Table q;
    translation_processfile("\"ok\" \"gut\"\n\n\"%d left\"\n \"%s übrig\"\n\"fine\" \"schön\"", q.t,
                            "de.strings");
    EXPECT_EQ(q["fine"], "schön");
    EXPECT_EQ(q[" %d left"], "<none>");
    EXPECT_EQ(console_texts(1),
              std::vector<std::string>{"de.strings, line 3: a translation whose format "
                                       "conversions differ from its source's: entry refused"});
}

TEST(TranslationTables, ConversionsCompareKindsAndOrder)
{
    using translation::conversions;
    // Width and flags are ignored, but the length modifier, the kind and the order count, since
    // they decide how the arguments are read. A doubled percent sign takes no argument and equals
    // having no conversion.
    EXPECT_EQ(conversions("%d of %s"), conversions("%3d von %-10s"));
    EXPECT_EQ(conversions("100%% sure"), conversions("sicher"));
    EXPECT_NE(conversions("%d of %s"), conversions("%s von %d"));
    EXPECT_NE(conversions("%d"), conversions("%ld"));
    // The star takes an int argument of its own, so the two formats expect different argument
    // lists.
    EXPECT_NE(conversions("%*d"), conversions("%d"));
    EXPECT_NE(conversions("plain"), conversions("%n"));
}

} // namespace

// The lookup every shown text passes through: without a map, with an empty
// one, with entries, and the quoting of texts that hold a space.
#include "kernel/translation/translation_tables.h"

#include "kiv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{

// Installs an empty map for one test. The destructor takes the map out of use before freeing it,
// so no lookup can reach a freed table, even when a test returns early.
struct MapGuard {
    t_hashtab *map = hashtab_new(0);
    MapGuard() { translation_core_map(map); }
    ~MapGuard()
    {
        translation_core_map(nullptr);
        object_free(map);
    }
};

TEST(TranslationLookup, WithoutAMapTheCallersOwnTextComesBack)
{
    translation_core_map(nullptr);
    char text[] = "Open Patcher";
    // Compares addresses, not characters: the caller's own array must come back.
    EXPECT_EQ(str_tr(text), text);
    EXPECT_EQ(symbol_tr(gensym("Open")), gensym("Open"));
    EXPECT_EQ(symbol_tr(nullptr), nullptr);
    EXPECT_EQ(gensym_tr("Open"), gensym("Open"));
    char a[64], b[64];
    EXPECT_EQ(sprintf_tr(a, "%d of %s", 3, "five"), std::snprintf(b, sizeof b, "%d of %s", 3, "five"));
    EXPECT_STREQ(a, b);
}

TEST(TranslationLookup, WithAMapAnUntranslatedTextIsTheSymbolTablesCopy)
{
    MapGuard g;
    char text[] = "Close Window";
    // Once a map is installed, even an empty one, a miss returns the name of the symbol for the
    // text, so the result no longer points into the caller's array.
    const char *got = str_tr(text);
    EXPECT_NE(got, text);
    EXPECT_STREQ(got, "Close Window");
    EXPECT_EQ(got, gensym("Close Window")->name);
    EXPECT_EQ(symbol_tr(nullptr), nullptr);
}

TEST(TranslationLookup, EntriesMatchWholeTextsByteForByte)
{
    // Stored before the map is installed and through the table reader after:
    // both are seen.
    t_hashtab *map = hashtab_new(0);
    // Translations are stored as symbols cast to t_object pointers, so whoever reads an entry has
    // to cast it back to t_symbol.
    hashtab_storeflags(map, gensym("Save"), reinterpret_cast<t_object *>(gensym("Sichern")),
                       CONTAINER_FLAG_DATA);
    translation_core_map(map);
    translation_processcsvfile("Open,Öffnen\n%d of %s,%d von %s\n", map);
    EXPECT_STREQ(str_tr("Save"), "Sichern");
    EXPECT_STREQ(str_tr("Open"), "Öffnen");
    EXPECT_EQ(gensym_tr("Open"), gensym("Öffnen"));
    // No trimming or case folding takes place: one extra space, a newline or a small first letter
    // makes a miss, and the text returns unchanged.
    for (const char *other : {"Save ", "Save\n", "save", " Save"})
        EXPECT_STREQ(str_tr(other), other) << other;
    char buf[64];
    // The untranslated format is the key; the arguments are filled into its translation, "%d von
    // %s". The result "2 von drei" has 10 characters, which is the value returned.
    EXPECT_EQ(sprintf_tr(buf, "%d of %s", 2, "drei"), 10);
    EXPECT_STREQ(buf, "2 von drei");
    translation_core_map(nullptr);
    object_free(map);
}

TEST(TranslationLookup, MayquoteWrapsTextsHoldingASpace)
{
    char word[] = "metro";
    // An unchanged pointer means nothing was wrapped. That holds for a word, an empty text, a tab
    // (only a space counts) and a text already quoted at both ends.
    EXPECT_EQ(mayquote(word), word);
    char empty[] = "";
    EXPECT_EQ(mayquote(empty), empty);
    char tab[] = "a\tb";
    EXPECT_EQ(mayquote(tab), tab);
    char quoted[] = "\"two words\"";
    EXPECT_EQ(mayquote(quoted), quoted);
    const struct {
        const char *text, *want;
    } rows[] = {
        {"two words", "\"two words\""}, {"\"open start", "\"\"open start\""}, {"a \"b\" c", "\"a \"b\" c\""}};
    // A quote at the start alone does not count as quoted, and inner quotes are kept without
    // escaping. Each result is checked before the next call, which may reuse the buffer.
    for (const auto &r : rows) {
        const char *got = mayquote(r.text);
        EXPECT_NE(got, r.text);
        EXPECT_STREQ(got, r.want) << r.text;
    }
    // Too long for the shared buffer: given back whole rather than cut.
    const std::string huge(40000, 'x');
    const std::string spaced = huge + " y";
    EXPECT_EQ(mayquote(spaced.c_str()), spaced.c_str());
}

} // namespace

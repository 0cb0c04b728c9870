// Which translation a start loads, and recording a new choice through the
// preference and the "settranslation" message.
#include "tests/kernel/translation/translation_fixture.h"

#include "kernel/translation/translation_services.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

namespace
{

using namespace trfix;

// Fills the translations folder with three translation folders and one plain file after the base
// class has been set up. A test writes its choice first and then calls start(), since the choice
// takes effect at a start. The pt and pt-BR folders both hold a pt.csv but translate "Open"
// differently, so the text from str_tr tells which of them was loaded.
struct TranslationChoice : Account {
    void SetUp() override
    {
        Account::SetUp();
        write_file(translations + "/de/de.csv", "Open,Öffnen\n");
        write_file(translations + "/de/versioninfo.json", "{ \"version\" : 3 }\n");
        write_file(translations + "/pt/pt.csv", "Open,Abrir\n");
        write_file(translations + "/pt-BR/pt.csv", "Open,Abrir (BR)\n");
        // A plain file beside the folders. If it were taken for a translation, the count of 3
        // checked further down would be 4.
        write_file(translations + "/notes.txt", "not a translation");
    }
    t_symbol *current() { return object_attr_getsym(kiv_globalreceiver(), gensym("translation")); }
    // Reads the choice back from the preference file on disk, where current() asks the running
    // program's attribute. The two can differ, for instance in their quotes. Null means that the
    // file could not be read.
    t_symbol *stored()
    {
        t_dictionary *d = nullptr;
        t_symbol *s = nullptr;
        if (dictionary_read("translation2.kivpref", prefs_folder(), &d) == 0 && d) {
            dictionary_getsym(d, gensym("current_translation"), &s);
            object_free(d);
        }
        return s;
    }
};

TEST_F(TranslationChoice, EnglishNamesLoadNoTable)
{
    // A display entry, a bare code, a regional code behind another word, and a quoted entry. All
    // four have to end in the same state, and the attribute then reads "English (en)" whatever
    // spelling was stored.
    for (const char *name : {"English (en)", "en", "Englisch (en-GB)", "\"English (en)\""}) {
        write_choice("translation2.kivpref", name);
        start();
        EXPECT_STREQ(str_tr("Open"), "Open") << name;
        // An untranslated "Open" alone would not prove this, as a loaded table without that entry
        // gives the same text. Hence the checks for an empty map and no loaded translation.
        EXPECT_EQ(hashtab_getsize(translation_core_getmap()), 0) << name;
        EXPECT_EQ(translation::loaded(), nullptr) << name;
        EXPECT_EQ(current(), gensym("English (en)")) << name;
    }
}

TEST_F(TranslationChoice, ADisplayEntryLoadsItsFolderAndIsReportedAsStored)
{
    for (const char *name : {"\"German (de)\"", "German (de)", "de"}) {
        write_choice("translation2.kivpref", name);
        start();
        EXPECT_STREQ(str_tr("Open"), "Öffnen") << name;
        // Unlike the English names, a translation's name comes back exactly as stored, quotes
        // included, while the loaded translation itself goes by its folder's name.
        EXPECT_EQ(current(), gensym(name));
        ASSERT_NE(translation::loaded(), nullptr);
        EXPECT_EQ(translation::loaded()->name, gensym("de"));
        EXPECT_EQ(translation::loaded()->version, 3);
    }
    // Only folders are translations: the list holds de, pt and pt-BR.
    EXPECT_EQ(translation::all().size(), 3u);
}

TEST_F(TranslationChoice, EveryTableOfTheFolderIsReadAndTheLaterOneWins)
{
    // Translates "Open" a second time, after de.csv, so "Aufmachen" must replace "Öffnen".
    write_file(translations + "/de/zz.csv", "Open,Aufmachen\n");
    write_file(translations + "/de/more.txt", "\"Close\" \"Schließen\"\n");
    // Folders inside a translation's folder are not searched, so "Save" stays as it is.
    write_file(translations + "/de/sub/ignored.csv", "Save,Sichern\n");
    write_choice("translation2.kivpref", "de");
    start();
    EXPECT_STREQ(str_tr("Open"), "Aufmachen");
    EXPECT_STREQ(str_tr("Close"), "Schließen");
    EXPECT_STREQ(str_tr("Save"), "Save");
}

TEST_F(TranslationChoice, FoldersOfOneCodeAreNotToldApart)
{
    // The choice names pt-BR, yet the pt folder is the one loaded: "Abrir", not "Abrir (BR)".
    write_choice("translation2.kivpref", "\"Portuguese (pt-BR)\"");
    start();
    EXPECT_STREQ(str_tr("Open"), "Abrir");
    EXPECT_EQ(translation::loaded()->name, gensym("pt"));
}

TEST_F(TranslationChoice, TheOlderFileIsReadOnlyWhenTheNewOneIsMissing)
{
    write_choice("translation.kivpref", "de");
    start();
    EXPECT_STREQ(str_tr("Open"), "Öffnen");
    // The older file still says "de" here, so English can only come from the newer one.
    write_choice("translation2.kivpref", "en");
    start();
    EXPECT_STREQ(str_tr("Open"), "Open");
    remove_choices();
    start();
    EXPECT_STREQ(str_tr("Open"), "Open");
    EXPECT_EQ(current(), gensym("English (en)"));
}

// Global because the services are plain function pointers, whose lambdas can capture nothing.
// droponquit starts at -1 so that a call with 0 can be told from no call; answer is what the faked
// dialog returns.
struct Calls {
    int advised = 0, relaunched = 0;
    long droponquit = -1;
    short answer = 0;
} g_calls;

const t_translation_services k_fake = {[](const char *message, const char *explanation, const char *b1,
                                          const char *b2, const char *b3) -> short {
                                           EXPECT_STREQ(message, "Restart Kiv?");
                                           EXPECT_STREQ(explanation, "Restart Kiv to change Kiv Translation");
                                           EXPECT_STREQ(b1, "OK");
                                           EXPECT_STREQ(b2, "Cancel");
                                           EXPECT_EQ(b3, nullptr);
                                           ++g_calls.advised;
                                           return g_calls.answer;
                                       },
                                       [] { ++g_calls.relaunched; },
                                       [](long flag) { g_calls.droponquit = flag; }, nullptr};

TEST_F(TranslationChoice, SettingThePreferenceRecordsAndOffersARestart)
{
    write_choice("translation2.kivpref", "de");
    start();
    translation_services_set(&k_fake);
    g_calls = {};
    // While the saved preferences are being restored the setter is inert.
    object_attr_setsym(kiv_globalreceiver(), gensym("translation"), gensym("pt"));
    EXPECT_EQ(g_calls.advised, 0);
    EXPECT_EQ(current(), gensym("de"));
    // Ends the restoring phase. The same kind of assignment that was ignored above now takes
    // effect.
    translation_prefsloaded(1, 0);
    console_rows();

    // Choosing the translation already in use still asks. With the answer 0 nothing is relaunched,
    // the flag is passed as 0, and the console gets the warning.
    object_attr_setsym(kiv_globalreceiver(), gensym("translation"), gensym("de"));
    EXPECT_EQ(g_calls.advised, 1);
    EXPECT_EQ(g_calls.droponquit, 0);
    EXPECT_EQ(g_calls.relaunched, 0);
    EXPECT_TRUE(posted(console_rows(), "Restart Kiv to change Kiv Translation.", POST_LEVEL_WARN));

    // With the answer 1 the flag becomes 1 and one relaunch follows.
    g_calls.answer = 1;
    object_attr_setsym(kiv_globalreceiver(), gensym("translation"), gensym("\"Portuguese (pt)\""));
    EXPECT_EQ(g_calls.advised, 2);
    EXPECT_EQ(g_calls.droponquit, 1);
    EXPECT_EQ(g_calls.relaunched, 1);
    EXPECT_EQ(stored(), gensym("\"Portuguese (pt)\""));
    EXPECT_EQ(current(), gensym("\"Portuguese (pt)\""));
    // Nothing is loaded or unloaded until the next start.
    EXPECT_STREQ(str_tr("Open"), "Öffnen");
    // The services stay installed beyond this test unless they are taken out, and later tests
    // would then call the fakes.
    translation_services_set(nullptr);
}

TEST_F(TranslationChoice, TheEmptyNameRecordsEnglishAndUnknownNamesChangeNothing)
{
    start();
    EXPECT_EQ(translation_set(gensym("")), 0);
    EXPECT_EQ(stored(), gensym("\"English (en)\""));
    console_rows();
    // An unknown name fails before anything is written: the file still holds the entry of the call
    // above.
    EXPECT_EQ(translation_set(gensym("Klingon (tlh)")), -1);
    EXPECT_TRUE(posted(console_rows(), "Klingon (tlh): no such translation", POST_LEVEL_ERROR));
    EXPECT_EQ(stored(), gensym("\"English (en)\""));
}

TEST_F(TranslationChoice, TheLanguageMenuOffersEnglishAndEveryTranslation)
{
    start();
    translation_initpreferences();
    long n = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(
        object_attr_attr_getvalueof(kiv_globalreceiver(), gensym("translation"), gensym("enumvals"), &n, &av),
        0);
    std::vector<std::string> items;
    for (long i = 0; i < n; ++i)
        items.push_back(atom_getsym(av + i)->name);
    // The array was allocated for the caller, who frees it. The names were copied into strings
    // first.
    sysmem_freeptr(av);
    // Three folders give four entries, because English comes first without a folder of its own.
    EXPECT_EQ(items, (std::vector<std::string>{"English (en)", "German (de)", "Portuguese (pt)",
                                               "Portuguese (Brazil) (pt-BR)"}));
}

TEST_F(TranslationChoice, FolderNamesThatLeaveTheFolderAreRefused)
{
    start();
    // "de/../.." begins with a folder that exists, so looking only at the start of a name would
    // let it through.
    for (const char *name : {"..", ".", "de/../..", ""})
        EXPECT_EQ(translation_add(name, -1), nullptr) << name;
    // The folder exists already, with version 3 from SetUp. Adding it again succeeds and writes
    // the new version 7 to its versioninfo.json.
    ASSERT_NE(translation_add("de", 7), nullptr);
    t_dictionary *d = nullptr;
    ASSERT_EQ(dictionary_read("versioninfo.json", folder_id(translations + "/de"), &d), 0);
    t_atom_long v = 0;
    dictionary_getlong(d, gensym("version"), &v);
    EXPECT_EQ(v, 7);
    object_free(d);
}

} // namespace

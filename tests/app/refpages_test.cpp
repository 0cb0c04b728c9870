// The reference pages that ship with the program: every class of the object
// catalogue has one, each page says only what its class takes, the
// reference of a box reads from it, and each help patcher, opened in the
// started program, prints what its comment promises.
#include "docs/reference/classref.h"
#include "docs/reference/refpage_files.h"
#include "kiv.h"
#include "kiv_refpage.h"
#include "support/kivapp_process.h"
#include "support/started_program.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Checks the reference pages and help patchers in the build folder against the classes of the
// running program. The small helpers turn directories, dictionaries and message lists into plain
// strings and sets, so the tests can compare what a page documents with what its class has. Pages
// are reached in two ways: by class name through the program's own lookup, or by parsing a file's
// text, where the test frees the result. The help patchers are opened in a separate program
// process and judged by its log.
fs::path pages_folder()
{
    return kivtest::build_folder() / "resources" / "docs" / "refpages";
}

// Compares the end of each path with the suffix and does not enter subfolders. The directory gives
// its entries in no fixed order, so callers must not count on one.
std::vector<fs::path> pages(const char *suffix)
{
    std::vector<fs::path> out;
    for (const auto &e : fs::directory_iterator(pages_folder()))
        if (e.path().string().size() > std::strlen(suffix) &&
            e.path().string().compare(e.path().string().size() - std::strlen(suffix), std::string::npos,
                                      suffix) == 0)
            out.push_back(e.path());
    return out;
}

// Tries the value as a symbol and then as a string, since an entry may be held as either. A null
// dictionary, a missing key and an empty text all come back as an empty string.
std::string text_of(t_dictionary *d, const char *key)
{
    t_symbol *s = nullptr;
    const char *t = nullptr;
    if (d && dictionary_getsym(d, gensym(key), &s) == 0 && s)
        return s->name;
    if (d && dictionary_getstring(d, gensym(key), &t) == 0 && t)
        return t;
    return {};
}

// Lists the keys of one sub-dictionary in their stored order, or nothing if the page or category
// is missing. The names are copied before the key array is freed; the sub-dictionary stays with
// the page.
std::vector<std::string> keys_of(t_dictionary *page, const char *category)
{
    std::vector<std::string> out;
    t_object *c = nullptr;
    if (!page || dictionary_getdictionary(page, gensym(category), &c) != 0)
        return out;
    long n = 0;
    t_symbol **keys = nullptr;
    auto *d = reinterpret_cast<t_dictionary *>(c);
    dictionary_getkeys_ordered(d, &n, &keys);
    for (long i = 0; i < n; i++)
        out.push_back(keys[i]->name);
    dictionary_freekeys(d, n, keys);
    return out;
}

// Starts at the table's second entry and stops at the one with a null symbol. A missing class or
// table gives an empty set.
std::set<std::string> messages_of(t_kivclass *c)
{
    std::set<std::string> names;
    if (c && c->messlist)
        for (const t_messlist *m = c->messlist + 1; m->sym; ++m)
            names.insert(m->sym->name);
    return names;
}

} // namespace

TEST(ReferencePages, EveryClassOfTheCatalogueHasAPageThatSaysWhatItDoes)
{
    const juce::var catalogue = juce::JSON::parse(
        juce::File((kivtest::build_folder() / "resources" / "interfaces" / "obj-qlookup.json").string()));
    // A catalogue that is missing or does not parse yields no object, so the test stops here and
    // does not dereference null below.
    ASSERT_TRUE(catalogue.getDynamicObject());
    int classes = 0;
    for (const auto &entry : catalogue.getDynamicObject()->getProperties()) {
        SCOPED_TRACE(entry.name.toString().toStdString());
        // The property name is the class name. This page comes from the program's lookup and is
        // not freed here, unlike the parsed ones further down.
        t_dictionary *page =
            object_refpage_get_class_info_fromclassname(gensym(entry.name.toString().toRawUTF8()));
        ASSERT_TRUE(page) << "no reference page";
        EXPECT_FALSE(text_of(page, "digest").empty());
        EXPECT_GT(text_of(page, "description").size(), 20u);
        classes++;
    }
    // Guards against a nearly empty catalogue, with which the loop would pass having checked
    // little.
    EXPECT_GT(classes, 50);
    // A short form reads its class's page.
    EXPECT_EQ(text_of(object_refpage_get_class_info_fromclassname(gensym("t")), "vluobject"), "trigger");
}

TEST(ReferencePages, EachPageDocumentsOnlyWhatItsClassTakes)
{
    for (const fs::path &file : pages(".kivref.xml")) {
        SCOPED_TRACE(file.filename().string());
        t_dictionary *page = refpage_files_parse(juce::File(file.string()).loadFileAsString().toStdString());
        ASSERT_TRUE(page);
        // The class is found by the name the page gives inside it, not by the file name, which may
        // differ, as plus does for +.
        t_kivclass *c = class_findbyname(gensym("box"), gensym(text_of(page, "vluobject").c_str()));
        ASSERT_TRUE(c) << "the page names no class of the program";
        const std::set<std::string> takes = messages_of(c);
        for (const std::string &m : keys_of(page, "methods"))
            EXPECT_TRUE(takes.count(m)) << "documents \"" << m << "\", which the class does not take";
        for (const std::string &other : keys_of(page, "seealsos"))
            EXPECT_TRUE(class_findbyname(gensym("box"), gensym(other.c_str()))) << "sees also " << other;
        // Examples are named relative to the page, so they must lie in the same folder.
        for (const std::string &example : keys_of(page, "examples"))
            EXPECT_TRUE(fs::exists(file.parent_path() / example)) << example;
        object_free(reinterpret_cast<t_object *>(page));
    }
}

TEST(ReferencePages, TheReferenceOfAClassReadsItsPage)
{
    const std::string text = classref_text(gensym("+"), nullptr);
    for (const char *part :
         {"+ Reference", "Add two numbers", "Arguments", "initial (optional): the right-hand",
          "int: in the left inlet: compute", "in1", "plus.kivhelp"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    // A class without a page keeps the reference made from the class alone.
    const std::string bare = classref_text(gensym("jweb"), nullptr);
    EXPECT_NE(bare.find("Messages"), std::string::npos);
    // Arguments appears in the page-backed text above but not here, which shows that no page was
    // read.
    EXPECT_EQ(bare.find("Arguments"), std::string::npos);
}

// The table holds one way of being unusable per row, and each must give null, not a partly filled
// page. The good page after it shows that the parser does not simply refuse everything.
TEST(ReferencePages, ATextThatIsNoReferencePageGivesNothing)
{
    const struct {
        const char *what, *text;
    } cases[] = {
        {"empty", ""},
        {"not XML", "just words"},
        {"cut short", "<kivref name=\"x\"><digest>a"},
        {"another root", "<page name=\"x\"><digest>a</digest></page>"},
        {"no name", "<kivref><digest>a</digest></kivref>"},
        {"not UTF-8", "<kivref name=\"\xff\xfe\"><digest>a</digest></kivref>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refpage_files_parse(c.text), nullptr);
    }
    // The blanks around the digest are trimmed, so " one " reads as "one", and the entry without a
    // name is left out, so only n is listed.
    t_dictionary *page = refpage_files_parse(
        "<kivref name=\"x\"><digest> one </digest><objargs><entry name=\"n\" optional=\"1\">count</entry>"
        "<entry>nameless</entry></objargs></kivref>");
    ASSERT_TRUE(page);
    EXPECT_EQ(text_of(page, "digest"), "one");
    EXPECT_EQ(keys_of(page, "objargs"), std::vector<std::string>{"n"});
    object_free(reinterpret_cast<t_object *>(page));
}

// Every help patcher opened in the started program (headless, all at once)
// prints the line its comment names, and nothing is refused on the way.
TEST(HelpPatchers, EachOpensAndPrintsWhatItsCommentSays)
{
    std::vector<std::string> files, expected;
    for (const fs::path &file : pages(".kivhelp")) {
        const std::string text = juce::File(file.string()).loadFileAsString().toStdString();
        // This searches the raw file text, where a quote inside a string is written as backslash
        // and quote. The pattern is 8 characters long, hence the 8 added below: shows \"hi\"
        // yields hi.
        const size_t at = text.find("shows \\\"");
        ASSERT_NE(at, std::string::npos) << file;
        const size_t from = at + 8;
        expected.push_back(text.substr(from, text.find("\\\"", from) - from));
        files.push_back(file.string());
    }
    ASSERT_GT(files.size(), 40u);
    kivtest::Kivapp app(files, true);
    // The newline ties the match to the end of a printed line, so an expected 1 is not met by 12.
    for (const std::string &line : expected)
        EXPECT_TRUE(app.waitFor(line + "\n", 15000)) << line << "\n" << app.log;
    // Looked for only after the waits, when the log covers the opening of all the patchers.
    for (const char *refused : {"No such object", "error", "couldn't"})
        EXPECT_EQ(app.log.find(refused), std::string::npos) << app.log;
    EXPECT_TRUE(app.alive()) << app.log;
}

// The environment is added before the run starts, since googletest sets up only those it already
// knows; it also takes ownership of it.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);
    return RUN_ALL_TESTS();
}

// Reading XML text into a document: every kind of node, entities, the
// messages of a text that does not parse, and bad or hostile input, which
// must be refused with the document left as it was.
#include "kernel/data/xml_internal.h"
#include "kernel/data/xml_test_support.h"
#include "kernel/files/files_test_support.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using xmltest::Doc;
using xmltest::parse;
using xmltest::shape;
using xmltest::sym;

std::vector<std::string> errors()
{
    return console_texts(1);
}

TEST(XmlReader, EveryKindOfNode)
{
    Doc d;
    const std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                             "<?app-data some data?>\n"
                             "<!DOCTYPE root>\n"
                             "<root a=\"1\" b=\"x &amp; y\">\n"
                             "<!-- note -->\n"
                             "<item id=\"i1\">Hello &lt;world&gt; &#233;</item>\n"
                             "<![CDATA[raw <b>]]>\n"
                             "<empty/>\n"
                             "</root>\n";
    ASSERT_EQ(parse(d.x, text), 0);
    EXPECT_EQ(shape(d.x), "document \n"
                          "  element root @a=1 @b=x & y\n"
                          "    text text [\n]\n"
                          "    comment comment [ note ]\n"
                          "    text text [\n]\n"
                          "    element item @id=i1\n"
                          "      text text [Hello <world> \xc3\xa9]\n"
                          "    text text [\n]\n"
                          "    cdata cdata [raw <b>]\n"
                          "    text text [\n]\n"
                          "    element empty\n"
                          "    text text [\n]\n");
    EXPECT_EQ(d.x->header, 1);
    EXPECT_EQ(d.x->encoding, sym("utf-8"));
    EXPECT_EQ(d.x->pi, 1);
    EXPECT_EQ(d.x->pi_target, sym("app-data"));
    EXPECT_EQ(d.x->pi_data, sym("some data"));
    auto *root = reinterpret_cast<t_xmltree_element *>(d.root());
    EXPECT_EQ(xmltree_element_getattributenode(root, sym("a"))->specified, 1);
    EXPECT_EQ(xmltree_element_getattribute_long(root, sym("a")), 1);
    EXPECT_TRUE(errors().empty());
}

TEST(XmlReader, TextIsKeptWhole)
{
    struct {
        const char *what;
        std::string text;
        std::string data;
    } cases[] = {
        // An internal entity's text reaches the tree.
        {"entity", "<!DOCTYPE r [<!ENTITY who \"world\">]><r>hello &who;</r>", "hello world"},
        {"long line", "<r>" + std::string(10000, 'x') + "</r>", std::string(10000, 'x')},
        {"many lines", "<r>" + std::string(3000, '\n') + "end</r>", std::string(3000, '\n') + "end"},
        {"encoded", "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><r>caf\xe9</r>", "caf\xc3\xa9"},
    };
    for (const auto &k : cases) {
        Doc d;
        ASSERT_EQ(parse(d.x, k.text), 0) << k.what;
        auto *t = reinterpret_cast<t_xmltree_charnode *>(d.root()->firstchild);
        ASSERT_NE(t, nullptr) << k.what;
        EXPECT_EQ(t, reinterpret_cast<t_xmltree_charnode *>(d.root()->lastchild)) << k.what;
        EXPECT_EQ(std::string(t->data, size_t(t->length)), k.data) << k.what;
    }
    // A second parse of an iso-8859-1 document converts nothing twice.
    Doc d;
    ASSERT_EQ(parse(d.x, cases[3].text), 0);
    ASSERT_EQ(parse(d.x, cases[3].text), 0);
    EXPECT_STREQ(reinterpret_cast<t_xmltree_charnode *>(d.x->node.lastchild->firstchild)->data,
                 "caf\xc3\xa9");
}

// Where one text ends and the next node begins: a CDATA section is a node of
// its own wherever it stands, and a text split only by what the tree does
// not keep stays one text.
TEST(XmlReader, SectionsAndTextsKeepTheirBounds)
{
    const struct {
        const char *text;
        const char *shape;
    } cases[] = {
        {"<r><![CDATA[]]></r>", "    cdata cdata []\n"},
        {"<r>a<![CDATA[b]]>c</r>", "    text text [a]\n    cdata cdata [b]\n    text text [c]\n"},
        {"<r><![CDATA[x]]><![CDATA[y]]></r>", "    cdata cdata [x]\n    cdata cdata [y]\n"},
        {"<r><![CDATA[one\ntwo &amp; <three>]]></r>", "    cdata cdata [one\ntwo &amp; <three>]\n"},
        {"<r>a<!--c-->b</r>", "    text text [a]\n    comment comment [c]\n    text text [b]\n"},
        {"<r>a<?dropped here?>b</r>", "    text text [ab]\n"},
        {"<r>a<e/>b</r>", "    text text [a]\n    element e\n    text text [b]\n"},
    };
    for (const auto &k : cases) {
        Doc d;
        ASSERT_EQ(parse(d.x, k.text), 0) << k.text;
        EXPECT_EQ(shape(d.x), std::string("document \n  element r\n") + k.shape) << k.text;
        console_texts(2);
    }
}

// A tree read from text is a tree like any other: its lists are the usual
// lists, and its nodes are edited, replaced and freed one at a time, in any
// order, while the rest of the tree stays whole.
TEST(XmlReader, ReadTreeIsEditedAndFreedNodeByNode)
{
    const int count = 3000; // enough nodes to fill many of the reader's blocks
    std::string text = "<list>";
    for (int i = 0; i < count; i++)
        text += "<item id=\"" + std::to_string(i) + "\" name=\"n" + std::to_string(i) + "\">t" + std::to_string(i) +
                "<![CDATA[c]]></item>";
    text += "</list>";
    Doc d;
    ASSERT_EQ(parse(d.x, text), 0);
    t_xmltree_node *list = d.root();
    ASSERT_NE(list->childnodes, nullptr);
    EXPECT_EQ(linklist_getsize(list->childnodes), count);
    EXPECT_EQ(list->childnodes->locktype, LINKLIST_LOCK_NONE);
    EXPECT_EQ(list->childnodes->readonly, 0);
    EXPECT_EQ(list->firstchild->attributes->locktype, LINKLIST_LOCK_NONE);

    std::vector<t_xmltree_node *> items;
    for (t_xmltree_node *c = list->firstchild; c; c = c->nextsibling)
        items.push_back(c);
    ASSERT_EQ(int(items.size()), count);
    std::string want = "document \n  element list\n";
    for (int i = 0; i < count; i++) {
        const std::string n = std::to_string(i);
        auto *item = reinterpret_cast<t_xmltree_element *>(items[size_t(i)]);
        auto *data = reinterpret_cast<t_xmltree_charnode *>(item->node.firstchild);
        if (i % 3 == 0) {
            ASSERT_EQ(xmltree_node_removechild(list, &item->node), 0);
        } else if (i % 3 == 1) {
            ASSERT_EQ(xmltree_element_setattribute_sym(item, sym("name"), sym(("m" + n).c_str())), 0);
            ASSERT_EQ(xmltree_element_removeattribute(item, sym("id")), 0);
            ASSERT_EQ(xmltree_charnode_appenddata(data, "!"), 0);
            want += "    element item @name=m" + n + "\n      text text [t" + n + "!]\n      cdata cdata [c]\n";
        } else {
            t_xmltree_comment *note = xmltree_document_createcomment(d.x, "new");
            ASSERT_EQ(xmltree_node_replacechild(&item->node, &note->node, item->node.lastchild), 0);
            want += "    element item @id=" + n + " @name=n" + n + "\n      text text [t" + n +
                    "]\n      comment comment [new]\n";
        }
    }
    EXPECT_EQ(shape(d.x), want);
    // A second read goes on in the same document, and the first root can
    // go before it.
    ASSERT_EQ(parse(d.x, "<more><x a=\"1\">y</x></more>"), 0);
    ASSERT_EQ(xmltree_node_removechild(&d.x->node, list), 0);
    EXPECT_EQ(shape(d.x), "document \n  element more\n    element x @a=1\n      text text [y]\n");
}

TEST(XmlReader, ReadBufferTwiceKeepsBoth)
{
    Doc d;
    ASSERT_EQ(parse(d.x, "<first/>"), 0);
    ASSERT_EQ(parse(d.x, "<second><x/></second>"), 0);
    EXPECT_EQ(shape(d.x), "document \n  element first\n  element second\n    element x\n");
}

TEST(XmlReader, ErrorNamesOffsetLineAndExcerpt)
{
    Doc d;
    const std::string text = "<a>\n<b>\n<c></d> tail\n</a>";
    EXPECT_EQ(parse(d.x, text), -1);
    // expat places a mismatched end tag's error at its name.
    const std::vector<std::string> want = {"xmltree_document: error reading buffer at byte offset " +
                                               std::to_string(text.find("d> tail")) + " / mismatched tag",
                                           "line (3): d> tail"};
    EXPECT_EQ(errors(), want);
}

TEST(XmlReader, BadInputIsRefusedAndChangesNothing)
{
    const std::string secret_file = kivtest::fresh_folder("secret") + "/secret.txt";
    kivtest::write_file(secret_file, "SECRET");
    std::string bomb = "<!DOCTYPE b [<!ENTITY l0 \"lollollollol\">";
    for (int i = 1; i < 10; i++)
        bomb += "<!ENTITY l" + std::to_string(i) + " \"" + [&] {
            std::string refs;
            for (int j = 0; j < 10; j++)
                refs += "&l" + std::to_string(i - 1) + ";";
            return refs;
        }() + "\">";
    bomb += "]>";
    std::string deep;
    for (int i = 0; i < 2000; i++)
        deep += "<d>";
    const struct {
        const char *what;
        std::string text;
        const char *reason;
    } cases[] = {
        {"unclosed element", "<a><b></b>", "no element found"},
        {"mismatched tags", "<a></b>", "mismatched tag"},
        {"empty text", "", "no element found"},
        {"junk after the root", "<a/><b/>", "junk after document element"},
        {"duplicate attribute", "<a x=\"1\" x=\"2\"/>", "duplicate attribute"},
        {"invalid UTF-8", "<a>\xff\xfe</a>", "not well-formed (invalid token)"},
        {"overlong UTF-8", "<a>\xc0\x80</a>", "not well-formed (invalid token)"},
        {"zero byte", std::string("<a>\0</a>", 8), "not well-formed (invalid token)"},
        {"unknown encoding", "<?xml version=\"1.0\" encoding=\"klingon\"?><a/>", "unknown encoding"},
        {"entity bomb in text", bomb + "<b>&l9;</b>", "limit on input amplification factor"},
        {"entity bomb in an attribute", bomb + "<b v=\"&l9;\"/>", "limit on input amplification factor"},
        {"external entity", "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret_file + "\">]><r>&x;</r>",
         "external entity 'x' refused"},
        {"external parameter entity",
         "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file://" + secret_file + "\"> %p;]><r/>",
         "external entity 'p' refused"},
        {"external entity among others",
         "<!DOCTYPE r [<!ENTITY a SYSTEM \"a.txt\"><!ENTITY x SYSTEM \"file://" + secret_file +
             "\"><!ENTITY b \"b\">]><r>&b;&x;</r>",
         "external entity 'x' refused"},
        {"deep nesting", deep, "elements nested more than 1024 deep"},
    };
    for (const auto &k : cases) {
        Doc d;
        ASSERT_EQ(
            parse(d.x, "<?xml version=\"1.0\" encoding=\"us-ascii\"?><?keep me?><kept a=\"1\">x</kept>"), 0);
        const std::string before = shape(d.x);
        errors();
        EXPECT_EQ(parse(d.x, k.text), -1) << k.what;
        EXPECT_EQ(shape(d.x), before) << k.what;
        EXPECT_EQ(d.x->encoding, sym("us-ascii")) << k.what;
        EXPECT_EQ(d.x->header, 1) << k.what;
        EXPECT_EQ(d.x->pi_target, sym("keep")) << k.what;
        const std::vector<std::string> posted = errors();
        ASSERT_EQ(posted.size(), 2u) << k.what;
        EXPECT_EQ(posted[0].rfind("xmltree_document: error reading buffer at byte offset ", 0), 0u)
            << posted[0];
        EXPECT_NE(posted[0].find(k.reason), std::string::npos) << k.what << ": " << posted[0];
        EXPECT_EQ(posted[1].rfind("line (", 0), 0u) << posted[1];
        EXPECT_EQ(posted[1].find("SECRET"), std::string::npos) << k.what;
    }
}

// Entities the document declares for itself expand, parameter entities of
// its internal subset too; external ones are refused only when referenced,
// and nothing is fetched either way. References that cannot be expanded
// because their declaration was not read are told of once.
TEST(XmlReader, EntitiesAreExpandedOrToldOf)
{
    const struct {
        const char *what;
        std::string text;
        const char *data;    // the root's text
        const char *warning; // the one warning posted, or null
    } cases[] = {
        {"internal parameter entity",
         "<!DOCTYPE doc [<!ENTITY % e \"<!ENTITY tricky 'error-prone'>\"> %e;]>"
         "<doc>This sample shows a &tricky; method.</doc>",
         "This sample shows a error-prone method.", nullptr},
        {"external entity never used", "<!DOCTYPE r [<!ENTITY x SYSTEM \"x.txt\">]><r>ok</r>", "ok", nullptr},
        {"unparsed entity",
         "<!DOCTYPE r [<!NOTATION n SYSTEM \"n\"><!ENTITY u SYSTEM \"u.bin\" NDATA n>]><r>ok</r>", "ok",
         nullptr},
        {"external parameter entity never used", "<!DOCTYPE r [<!ENTITY % p SYSTEM \"p.dtd\">]><r>ok</r>",
         "ok", nullptr},
        {"external subset", "<!DOCTYPE r SYSTEM \"r.dtd\"><r>a &one; b &one; &two;</r>", "a  b  ",
         "xmltree_document: reading buffer: entity references skipped, their declarations not read: &one;, "
         "&two;"},
        {"after an external parameter entity",
         "<!DOCTYPE r SYSTEM \"r.dtd\" [<!ENTITY in \"in\">]><r>&in;&out;</r>", "in",
         "xmltree_document: reading buffer: entity references skipped, their declarations not read: &out;"},
    };
    for (const auto &k : cases) {
        Doc d;
        console_texts(2);
        ASSERT_EQ(parse(d.x, k.text), 0) << k.what << ": " << ::testing::PrintToString(errors());
        ASSERT_NE(d.root(), nullptr) << k.what;
        auto *t = reinterpret_cast<t_xmltree_charnode *>(d.root()->firstchild);
        ASSERT_NE(t, nullptr) << k.what;
        EXPECT_EQ(std::string(t->data, size_t(t->length)), k.data) << k.what;
        const std::vector<std::string> warned = console_texts(2);
        EXPECT_EQ(warned, k.warning ? std::vector<std::string>{k.warning} : std::vector<std::string>{})
            << k.what;
    }
    // A document that calls itself standalone does not read its parameter
    // entities: what they declare is missing, and the text is refused.
    Doc d;
    EXPECT_EQ(parse(d.x, "<?xml version=\"1.0\" standalone=\"yes\"?><!DOCTYPE doc [<!ENTITY % e "
                         "\"<!ENTITY w 'word'>\"> %e;]><doc>&w;</doc>"),
              -1);
    const std::vector<std::string> posted = errors();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_NE(posted[0].find("undefined entity"), std::string::npos) << posted[0];
}

// The tree keeps one processing instruction, written before every node:
// the first one when nothing comes before it. Any other is told of, once
// per document.
TEST(XmlReader, ProcessingInstructionsAreKeptOrToldOf)
{
    const struct {
        std::string text;
        const char *target; // the one kept, or null
        const char *written;
        long dropped;
    } cases[] = {
        {"<?a x?><doc/>", "a", "<?a x?>\n\n<doc />\n", 0},
        {"<?xml version=\"1.0\"?>\n<?a x?>\n<!DOCTYPE doc>\n<doc/>", "a", "<?a x?>\n\n<doc />\n", 0},
        {"<doc><?a x?><?b y?></doc>", nullptr, "<doc />\n", 2},
        {"<?a x?><?b y?><doc/>", "a", "<?a x?>\n\n<doc />\n", 1},
        {"<!--c--><?a x?><doc/>", nullptr, "<!--c-->\n<doc />\n", 1},
        // After every node is the other place the writer puts it back.
        {"<doc/><?z?>", "z", "<doc />\n<?z ?>\n", 0},
        {"<doc/>\n<!--c-->\n<?z d?>\n", "z", "<doc />\n<!--c-->\n<?z d?>\n", 0},
        {"<doc/><?y?><?z?>", "y", "<doc />\n<?y ?>\n", 1},
        {"<doc/><?z?><!--c-->", nullptr, "<doc />\n<!--c-->\n", 1},
        {"<?a x?><doc/><?z?>", "a", "<?a x?>\n\n<doc />\n", 1},
    };
    for (const auto &k : cases) {
        Doc d;
        console_texts(2);
        ASSERT_EQ(parse(d.x, k.text), 0) << k.text;
        EXPECT_EQ(d.x->pi != 0, k.target != nullptr) << k.text;
        if (k.target) {
            EXPECT_EQ(d.x->pi_target, sym(k.target)) << k.text;
        }
        std::string out;
        ASSERT_EQ(xmltree_document_totext(d.x, out), 0);
        EXPECT_EQ(out, k.written) << k.text;
        const std::vector<std::string> warned = console_texts(2);
        if (k.dropped) {
            const std::string count = std::to_string(k.dropped);
            EXPECT_EQ(warned,
                      std::vector<std::string>{"xmltree_document: reading buffer: " + count +
                                               " processing instruction" + (k.dropped == 1 ? "" : "s") +
                                               " dropped: the tree keeps only one, before every other "
                                               "node"})
                << k.text;
        } else {
            EXPECT_TRUE(warned.empty()) << k.text;
        }
    }
    // A second text read into the same document comes after its nodes.
    Doc d;
    ASSERT_EQ(parse(d.x, "<first/>"), 0);
    console_texts(2);
    ASSERT_EQ(parse(d.x, "<?a x?><second/>"), 0);
    EXPECT_EQ(d.x->pi, 0);
    EXPECT_EQ(console_texts(2).size(), 1u);
    // One after them may follow them, but does not take the place of one
    // the document holds already.
    ASSERT_EQ(parse(d.x, "<third/><?b y?>"), 0);
    EXPECT_EQ(d.x->pi_target, sym("b"));
    EXPECT_TRUE(console_texts(2).empty());
    ASSERT_EQ(parse(d.x, "<fourth/><?c z?>"), 0);
    EXPECT_EQ(d.x->pi_target, sym("b"));
    EXPECT_EQ(console_texts(2).size(), 1u);
}

// A UTF-8 mark is skipped and UTF-16 text read, as every XML reader must;
// UTF-32 is not read, and says so rather than "invalid token".
TEST(XmlReader, ByteOrderMarks)
{
    const std::string mark = "\xEF\xBB\xBF";
    auto utf16 = [](const std::string &ascii, bool little) {
        std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
        for (char c : ascii)
            out += little ? std::string{c, 0} : std::string{0, c};
        return out;
    };
    const struct {
        const char *what;
        std::string text;
        const char *refused; // the reason posted, or null when it reads as <doc>caf\u00e9</doc>
    } cases[] = {
        {"UTF-8", mark + "<doc>caf\xc3\xa9</doc>", nullptr},
        {"UTF-8 and a declaration",
         mark + "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<doc>caf\xc3\xa9</doc>", nullptr},
        {"UTF-16LE", utf16("<doc>caf&#233;</doc>", true), nullptr},
        {"UTF-16BE", utf16("<doc>caf&#233;</doc>", false), nullptr},
        {"two UTF-8 marks", mark + mark + "<doc/>", "not well-formed (invalid token)"},
        {"UTF-32LE", std::string("\xFF\xFE\0\0<\0\0\0", 8),
         "UTF-32LE byte-order mark: UTF-32 text is not read"},
        {"UTF-32BE", std::string("\0\0\xFE\xFF\0\0\0<", 8),
         "UTF-32BE byte-order mark: UTF-32 text is not read"},
    };
    for (const auto &k : cases) {
        Doc d;
        errors();
        if (!k.refused) {
            ASSERT_EQ(parse(d.x, k.text), 0) << k.what << ": " << ::testing::PrintToString(errors());
            EXPECT_EQ(shape(d.x), "document \n  element doc\n    text text [caf\xc3\xa9]\n") << k.what;
            continue;
        }
        EXPECT_EQ(parse(d.x, k.text), -1) << k.what;
        EXPECT_FALSE(xmltree_node_haschildnodes(&d.x->node)) << k.what;
        const std::vector<std::string> posted = errors();
        ASSERT_EQ(posted.size(), 2u) << k.what;
        EXPECT_EQ(posted[0].rfind("xmltree_document: error reading buffer at byte offset ", 0), 0u)
            << posted[0];
        EXPECT_NE(posted[0].find(k.refused), std::string::npos) << k.what << ": " << posted[0];
    }
}

TEST(XmlReader, ReadingFiles)
{
    const std::string folder = kivtest::fresh_folder("xmlread");
    const short path = kivtest::folder_id(folder);
    kivtest::write_file(folder + "/good.xml",
                        "<?xml version=\"1.0\"?>\r\n<?app data?>\r\n<new>\r\n<x/>\r\n</new>\r\n");
    kivtest::write_file(folder + "/bad.xml", "<new>\n<x>\n</new>\n");

    Doc d;
    ASSERT_EQ(parse(d.x, "<old/>"), 0);
    t_xmltree_document *x = d.x;
    EXPECT_EQ(xmltree_document_readfile("bad.xml", path, &x), -1);
    EXPECT_EQ(shape(d.x), "document \n  element old\n");
    EXPECT_EQ(d.x->filename, sym(""));
    const std::vector<std::string> posted = errors();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(
        posted[0].rfind("xmltree_document: error reading file " + folder + "/bad.xml at byte offset", 0), 0u)
        << posted[0];
    EXPECT_EQ(posted[1], "line (3): new>");

    // The old children go once the new ones are whole; line breaks are line feeds.
    ASSERT_EQ(xmltree_document_readfile("good.xml", path, &x), 0);
    EXPECT_EQ(shape(d.x),
              "document \n  element new\n    text text [\n]\n    element x\n    text text [\n]\n");
    EXPECT_EQ(d.x->filename, sym("good.xml"));
    EXPECT_EQ(d.x->path, path);
    EXPECT_EQ(d.x->pi_target, sym("app")) << "the old children it replaces come not before it";
    EXPECT_TRUE(console_texts(2).empty());

    EXPECT_EQ(xmltree_document_readfile("missing.xml", path, &x), -1);
    EXPECT_EQ(errors(), (std::vector<std::string>{"xmltree_document: could not open file missing.xml"}));

    // A new document when none is given; "read" with a name finds the file.
    t_xmltree_document *made = nullptr;
    ASSERT_EQ(xmltree_document_readfile("good.xml", path, &made), 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->node.firstchild->name, sym("new"));
    object_free(made);
    Doc byname;
    t_atom a;
    atom_setsym(&a, sym((folder + "/good.xml").c_str()));
    EXPECT_EQ(xmltree_document_read(byname.x, sym("read"), 1, &a), 0);
    EXPECT_EQ(byname.root()->name, sym("new"));
}

} // namespace

// Writing documents as XML text: the layout, entity conversion, encodings,
// replacing files, and a document read, edited through the model, written
// and read back equal. Also the console dump and the word collector.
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
using xmltest::sym;

// The test framework builds a new fixture object for each test, so the members below are set up
// again and files written by one test are not relied on by another.
class XmlWriter : public testing::Test
{
  protected:
    std::string folder = kivtest::fresh_folder("xmlwrite");
    // Members are initialised in the order they are declared, so folder has to stay above path,
    // whose initialiser reads it.
    short path = kivtest::folder_id(folder);

    // Writes the document and returns the bytes found on disk. With the default name, a second
    // call in one test replaces the file of the first. A failed write is reported but does not
    // stop the test, so the file is read regardless. The call also changes the document, which
    // takes on the name and path it was written to.
    std::string written(t_xmltree_document *x, const char *name = "out.xml")
    {
        EXPECT_EQ(xmltree_document_writefile(x, name, path, 0), 0);
        return kivtest::read_file(folder + "/" + name);
    }
};

TEST_F(XmlWriter, Layout)
{
    Doc d;
    xmltree_document_createheader(d.x, sym("utf-8"));
    // The instruction is not appended by the test, and yet it appears in the output ahead of the
    // root: creating it is enough to record it in the document.
    xmltree_document_createprocessinginstruction(d.x, sym("app"), sym("v=2"));
    auto *root = xmltree_document_createelement(d.x, sym("root"));
    xmltree_node_appendchild(&d.x->node, &root->node);
    auto *child = xmltree_document_createelement(d.x, sym("child"));
    xmltree_node_appendchild(&root->node, &child->node);
    xmltree_element_setattribute_long(child, sym("a"), 1);
    xmltree_element_setattribute_sym(child, sym("b"), sym("two"));
    auto *inner = xmltree_document_createelement(d.x, sym("inner"));
    xmltree_node_appendchild(&root->node, &inner->node);
    // Text is content, written as it stands; blank text between elements
    // is layout, which the writer makes its own.
    xmltree_node_appendchild(
        &inner->node,
        &xmltree_document_createtextnode(d.x, "\n   first line   \n\t\tsecond  line  \r\n")->node);
    // This blank text sits between elements, so it leaves no trace in the output; the line breaks
    // and tabs there are the writer's own.
    xmltree_node_appendchild(&root->node, &xmltree_document_createtextnode(d.x, " \n\t ")->node);
    xmltree_node_appendchild(&root->node, &xmltree_document_createcomment(d.x, " c ")->node);
    auto *raw = xmltree_document_createelement(d.x, sym("raw"));
    xmltree_node_appendchild(&root->node, &raw->node);
    // The section is content of raw, so its start and end tags stay on one line with it, and the
    // markup inside the section is not converted to entities.
    xmltree_node_appendchild(&raw->node, &xmltree_document_createcdatasection(d.x, "<raw> & ok")->node);
    // The inner element shows the content rule: its spaces and tabs come out unchanged and its end
    // tag gets no indentation. The carriage return is written as a reference, because an XML
    // parser turns a raw one followed by a line feed into a single line feed. Elements without
    // children close with a space and a slash.
    EXPECT_EQ(written(d.x), "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n\n"
                            "<?app v=2?>\n\n"
                            "<root>\n"
                            "\t<child a=\"1\" b=\"two\" />\n"
                            "\t<inner>\n   first line   \n\t\tsecond  line  &#13;\n</inner>\n"
                            "\t<!-- c -->\n"
                            "\t<raw><![CDATA[<raw> & ok]]></raw>\n"
                            "</root>\n");
    // Writing records where the document now lives, as the plain file name and the folder id.
    EXPECT_EQ(d.x->filename, sym("out.xml"));
    EXPECT_EQ(d.x->path, path);
}

TEST_F(XmlWriter, EntitiesInValuesAndText)
{
    Doc d;
    auto *e = xmltree_document_createelement(d.x, sym("e"));
    xmltree_node_appendchild(&d.x->node, &e->node);
    t_atom v;
    // The value is one symbol containing spaces. Double quotes are converted, since they would end
    // the attribute, while the apostrophe stays as it is.
    atom_setsym(&v, sym("say \"hi\" & <go> it's"));
    xmltree_element_setattribute(e, sym("q"), 1, &v);
    xmltree_node_appendchild(&e->node, &xmltree_document_createtextnode(d.x, "a<b & c>d \"e\" 'f'")->node);
    // Line feeds and tabs in an attribute must be written as references: an XML parser normalises
    // raw ones to spaces, and the value would not come back the same.
    xmltree_element_setattribute_sym(e, sym("w"), sym("two\nlines\tand a tab"));
    const std::string text = written(d.x);
    EXPECT_EQ(text, "<e q=\"say &quot;hi&quot; &amp; &lt;go&gt; it's\" w=\"two&#10;lines&#9;and a tab\">"
                    "a&lt;b &amp; c&gt;d &quot;e&quot; 'f'"
                    "</e>\n");
    Doc back;
    ASSERT_EQ(parse(back.x, text), 0);
    EXPECT_STREQ(
        xmltree_element_getattributenode(reinterpret_cast<t_xmltree_element *>(back.root()), sym("w"))
            ->node.v_text,
        "two\nlines\tand a tab");
    // Null means that there was nothing to convert and the source can be used as it stands; it
    // does not signal a failure here.
    long n = 3;
    EXPECT_EQ(xmltree_convert_entities("abc", &n), nullptr);
    // The length argument decides, not the terminator: with a length of 0 the "<" is not looked
    // at, and the result is null again.
    n = 0;
    EXPECT_EQ(xmltree_convert_entities("<", &n), nullptr);
}

TEST_F(XmlWriter, ReadEditWriteReadBackEqual)
{
    Doc d;
    ASSERT_EQ(parse(d.x, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                         "<!-- patch list -->\n"
                         "<patches version=\"2\">\n"
                         "  <patch name=\"one\" size=\"10 20\">First &amp; best</patch>\n"
                         "  <patch name=\"two\"><![CDATA[if (a < b) x();]]></patch>\n"
                         "  <old/>\n"
                         "</patches>\n"),
              0);
    // The comment before the root element is the document's first child, so the root is reached as
    // the last child; Doc::root() would return the comment.
    auto *root = reinterpret_cast<t_xmltree_element *>(d.x->node.lastchild);
    ASSERT_EQ(root->node.name, sym("patches"));
    // Edit: change an attribute, add one, replace text, drop an element, add a new one.
    xmltree_element_setattribute_long(root, sym("version"), 3);
    t_linklist *patches = xmltree_document_getelementsbytagname(d.x, sym("patch"));
    ASSERT_EQ(linklist_getsize(patches), 2);
    // Results come in document order, so index 0 is the patch named "one". The pointer stays
    // usable after the list is chucked, as the node belongs to the tree.
    auto *one = static_cast<t_xmltree_element *>(linklist_getindex(patches, 0));
    linklist_chuck(patches);
    t_atom_long sizes[] = {30, 40};
    xmltree_element_setattribute_long_array(one, sym("size"), 2, sizes);
    // This value needs both steps of the writer, the escaping of the angle brackets and the
    // encoding of a character outside ASCII.
    xmltree_element_setattribute_sym(one, sym("tag"), sym("café <new>"));
    // The text was read as "First & best", with the entity already resolved, so offsets count
    // decoded characters: the first 5 are replaced and "Second & best" remains.
    xmltree_charnode_replacedata(reinterpret_cast<t_xmltree_charnode *>(one->node.firstchild), 0, 5,
                                 "Second");
    t_linklist *old = xmltree_document_getelementsbytagname(d.x, sym("old"));
    auto *oldnode = static_cast<t_xmltree_node *>(linklist_getindex(old, 0));
    linklist_chuck(old);
    // The list that pointed to this node is already gone, and oldnode is not used after the
    // removal.
    EXPECT_EQ(xmltree_node_removechild(&root->node, oldnode), 0);
    auto *fresh = xmltree_document_createelement(d.x, sym("patch"));
    xmltree_element_setattribute_sym(fresh, sym("name"), sym("three"));
    // The line feed in this text tests that content is not reindented, either on writing or on
    // reading back.
    xmltree_node_appendchild(&fresh->node, &xmltree_document_createtextnode(d.x, "line 1\nline 2")->node);
    xmltree_node_appendchild(&root->node, &fresh->node);

    const std::string first = written(d.x);
    Doc back;
    // The read call takes the address of a document pointer. Passing a local copy that already
    // points to a document makes it fill that one, and back still owns it.
    t_xmltree_document *x = back.x;
    ASSERT_EQ(xmltree_document_readfile("out.xml", path, &x), 0);
    // The second document goes to a name of its own, and its text must equal the first: one write
    // brings the text to a form that another read and write don't change.
    const std::string second = written(back.x, "again.xml");
    EXPECT_EQ(first, second);
    EXPECT_EQ(back.x->header, 1);
    auto *broot = reinterpret_cast<t_xmltree_element *>(back.x->node.lastchild);
    EXPECT_EQ(xmltree_element_getattribute_long(broot, sym("version")), 3);
    t_linklist *bp = xmltree_document_getelementsbytagname(back.x, sym("patch"));
    // Two patches were read and one was added, so there are three, in tree order with the new one
    // last.
    ASSERT_EQ(linklist_getsize(bp), 3);
    auto *bone = static_cast<t_xmltree_element *>(linklist_getindex(bp, 0));
    auto *btwo = static_cast<t_xmltree_element *>(linklist_getindex(bp, 1));
    auto *bthree = static_cast<t_xmltree_element *>(linklist_getindex(bp, 2));
    linklist_chuck(bp);
    t_atom_long bsizes[2] = {};
    EXPECT_EQ(xmltree_element_getattribute_long_array(bone, sym("size"), 2, bsizes), 2);
    EXPECT_EQ(bsizes[1], 40);
    t_xmltree_attribute *tag = xmltree_element_getattributenode(bone, sym("tag"));
    ASSERT_NE(tag, nullptr);
    EXPECT_STREQ(tag->node.v_text, "café <new>");
    // Text comes back as it was.
    auto text_of = [](t_xmltree_element *e, const char *type) {
        // The data of all direct children of one type is joined, so the check doesn't depend on
        // how many nodes the parser splits a run of text into.
        std::string all;
        for (t_xmltree_node *c = e->node.firstchild; c; c = c->nextsibling)
            if (c->type == gensym(type))
                all += reinterpret_cast<t_xmltree_charnode *>(c)->data;
        return all;
    };
    EXPECT_EQ(text_of(bone, "text"), "Second & best");
    EXPECT_EQ(text_of(btwo, "cdata"), "if (a < b) x();");
    // The section counts as cdata and not as text. An empty result here also shows that the writer
    // added no blank text around it.
    EXPECT_EQ(text_of(btwo, "text"), "");
    EXPECT_EQ(text_of(bthree, "text"), "line 1\nline 2");
    EXPECT_EQ(xmltree_document_getelementsbytagname(back.x, sym("old")), nullptr);
    EXPECT_EQ(back.x->node.firstchild->type, sym("comment"));
}

TEST_F(XmlWriter, MarkupInsideCommentsAndSectionsReadsBack)
{
    Doc d;
    auto *e = xmltree_document_createelement(d.x, sym("e"));
    xmltree_node_appendchild(&d.x->node, &e->node);
    // The sequence "]]>" ends a section, so this data can't stand in a single one as it is. The
    // test joins the sections it finds and checks that together they give the original data.
    xmltree_node_appendchild(&e->node, &xmltree_document_createcdatasection(d.x, "a]]>b")->node);
    // XML allows neither a double hyphen inside a comment nor a hyphen right before its end. The
    // test asks only that the output parses; it does not compare the comment's text.
    xmltree_node_appendchild(&e->node, &xmltree_document_createcomment(d.x, "x--y-")->node);
    const std::string text = written(d.x);
    Doc back;
    ASSERT_EQ(parse(back.x, text), 0) << text;
    std::string sections;
    for (t_xmltree_node *c = back.root()->firstchild; c; c = c->nextsibling)
        if (c->type == sym("cdata"))
            sections += reinterpret_cast<t_xmltree_charnode *>(c)->data;
    EXPECT_EQ(sections, "a]]>b");
}

TEST_F(XmlWriter, Encodings)
{
    // A declaration in capitals is not one of the four names: no declaration.
    Doc upper;
    ASSERT_EQ(parse(upper.x, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>caf\xe9</r>"), 0);
    // The declared encoding was still used for decoding: the single byte e9 was read as é and is
    // now written as the two bytes c3 a9, in utf-8 and without a declaration.
    EXPECT_EQ(upper.x->header, 0);
    EXPECT_EQ(written(upper.x), "<r>caf\xc3\xa9</r>\n");

    Doc latin;
    ASSERT_EQ(parse(latin.x, "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><r>caf\xe9</r>"), 0);
    // The file gets its own name because its bytes are compared again after the failed write
    // below.
    const std::string bytes = written(latin.x, "latin.xml");
    EXPECT_EQ(bytes,
              "<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?>\n\n<r>caf\xe9</r>\n");
    Doc back;
    ASSERT_EQ(parse(back.x, bytes), 0);
    // In memory, text is utf-8 whatever the file used, so the single byte e9 from the file is held
    // as c3 a9.
    EXPECT_STREQ(reinterpret_cast<t_xmltree_charnode *>(back.root()->firstchild)->data, "caf\xc3\xa9");

    // Text the encoding cannot hold fails the write and keeps the old file.
    xmltree_charnode_appenddata(reinterpret_cast<t_xmltree_charnode *>(latin.root()->firstchild),
                                "\xe2\x82\xac");
    // The result is dropped on purpose: messages posted so far are taken out of the way before the
    // write that is expected to post one. The text just appended is the euro sign, which
    // iso-8859-1 has no code for.
    console_texts(1);
    EXPECT_EQ(xmltree_document_writefile(latin.x, "latin.xml", path, 0), -1);
    EXPECT_EQ(kivtest::read_file(folder + "/latin.xml"), bytes);
    const std::vector<std::string> posted = console_texts(1);
    // This one has to be an assertion, since calling back() on an empty vector is undefined.
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.back(), "xmltree_document_write: could not write latin.xml in iso-8859-1");
    // The failing path must also let go of the converter, so that none stays behind in the
    // document.
    EXPECT_EQ(latin.x->converter, nullptr);
}

// The writer lays out what is only layout: blank text between elements.
// Text that is content (any text or section that is not blank, and all of
// it inside an element that asks with xml:space="preserve", until one says
// "default") comes back as it was read, so an element holding it is
// written without added line breaks or indentation.
TEST_F(XmlWriter, TextThatIsContentIsKept)
{
    // Each row gives the input and the exact output. In the row "until one says default", the
    // break and space before a are kept because r asks for it. Inside a, blank text is layout
    // again, so b gets its own line with two tabs for its depth and the end tag of a gets one tab;
    // the line feed after a belongs to r and is kept.
    const struct {
        const char *what;
        const char *text;
        const char *written;
    } cases[] = {
        {"layout", "<r>\n  <a/>\n  <b>x</b>\n</r>", "<r>\n\t<a />\n\t<b>x</b>\n</r>\n"},
        {"a kept space", "<doc xml:space=\"preserve\"> </doc>", "<doc xml:space=\"preserve\"> </doc>\n"},
        {"a carriage return", "<doc>a&#13;b&#13;&#10;</doc>", "<doc>a&#13;b&#13;\n</doc>\n"},
        {"a kept carriage return", "<doc xml:space=\"preserve\">&#13;&#10;</doc>",
         "<doc xml:space=\"preserve\">&#13;\n</doc>\n"},
        {"lines with their spaces", "<doc>\n  two  lines  \n\tend\t</doc>",
         "<doc>\n  two  lines  \n\tend\t</doc>\n"},
        {"mixed content", "<r>\n <p>Hello <b>big <i>wide</i></b> world!</p>\n</r>",
         "<r>\n\t<p>Hello <b>big <i>wide</i></b> world!</p>\n</r>\n"},
        {"markup among text", "<p>a<!--c--><![CDATA[<x>]]>b<e/></p>",
         "<p>a<!--c--><![CDATA[<x>]]>b<e /></p>\n"},
        {"a section alone", "<p>\n<![CDATA[ x ]]>\n</p>", "<p>\n<![CDATA[ x ]]>\n</p>\n"},
        {"kept by the descendants", "<r xml:space=\"preserve\"><a>  <b/>  </a>\n</r>",
         "<r xml:space=\"preserve\"><a>  <b />  </a>\n</r>\n"},
        {"until one says default",
         "<r xml:space=\"preserve\">\n <a xml:space=\"default\">\n  <b/>\n </a>\n</r>",
         "<r xml:space=\"preserve\">\n <a xml:space=\"default\">\n\t\t<b />\n\t</a>\n</r>\n"},
        {"another value changes nothing", "<r xml:space=\"preserve\"><a xml:space=\"other\"> </a></r>",
         "<r xml:space=\"preserve\"><a xml:space=\"other\"> </a></r>\n"},
    };
    for (const auto &k : cases) {
        Doc d;
        ASSERT_EQ(parse(d.x, k.text), 0) << k.what;
        std::string out;
        // Writing to a string uses the layout rules without a file, so the document's name and
        // folder play no part here.
        ASSERT_EQ(xmltree_document_totext(d.x, out), 0) << k.what;
        EXPECT_EQ(out, k.written) << k.what;
        // And reading it back gives the same text.
        Doc back;
        ASSERT_EQ(parse(back.x, out), 0) << k.what;
        std::string again;
        // The output may differ from the input, as in the first row, but it must be stable: a
        // second round has to reproduce it exactly.
        ASSERT_EQ(xmltree_document_totext(back.x, again), 0) << k.what;
        EXPECT_EQ(again, out) << k.what;
    }
    // One node written alone keeps what its ancestors ask for.
    Doc d;
    // The request to keep space stands on r, while only its child a is written. The writer
    // therefore has to look up through the parents of the node it is given.
    ASSERT_EQ(parse(d.x, "<r xml:space=\"preserve\"><a> <b/> </a></r>"), 0);
    const std::string name = folder + "/node.xml";
    t_filehandle fh = nullptr;
    ASSERT_EQ(path_createsysfile("node.xml", path, KIV_FOURCC('T', 'E', 'X', 'T'), &fh), 0);
    EXPECT_EQ(xmltree_node_write(d.root()->firstchild, fh, 1), 0);
    // The file is closed before it is read back, so that everything written has reached it.
    sysfile_close(fh);
    EXPECT_EQ(kivtest::read_file(name), "\t<a> <b /> </a>\n");
}

TEST_F(XmlWriter, ReplacesALongerFileWhole)
{
    Doc big;
    ASSERT_EQ(parse(big.x, "<r>" + std::string(5000, 'x') + "</r>"), 0);
    // Only the file is wanted here, so the returned text is ignored. The second document goes to
    // the same default name, and any bytes left over from the 5000 characters would show up after
    // "<s />".
    written(big.x);
    Doc small;
    ASSERT_EQ(parse(small.x, "<s/>"), 0);
    EXPECT_EQ(written(small.x), "<s />\n");
}

TEST_F(XmlWriter, WriteMessageAndFailures)
{
    Doc d;
    ASSERT_EQ(parse(d.x, "<m/>"), 0);
    t_atom a;
    // The message takes a full path in a single symbol; afterwards the document keeps just the
    // last part of it as its file name.
    atom_setsym(&a, sym((folder + "/bymessage.xml").c_str()));
    EXPECT_EQ(xmltree_document_write(d.x, sym("write"), 1, &a), 0);
    EXPECT_EQ(kivtest::read_file(folder + "/bymessage.xml"), "<m />\n");
    EXPECT_EQ(d.x->filename, sym("bymessage.xml"));
    // No dialog here: cancelled, nothing written.
    EXPECT_EQ(xmltree_document_write(d.x, sym("write"), 0, nullptr), 0);
    console_texts(1);
    EXPECT_EQ(xmltree_document_writefile(d.x, "no/such/folder/x.xml", path, 0), -1);
    // The whole list is compared, so a failed open must post this message exactly once and nothing
    // else.
    EXPECT_EQ(console_texts(1),
              (std::vector<std::string>{"xmltree_document_write: could not open file no/such/folder/x.xml"}));
}

TEST(XmlDump, PrintAndCollectText)
{
    Doc d;
    ASSERT_EQ(parse(d.x, "<r a=\"1 &amp; 2\"><t>word  \"quoted\"</t><e/>third<s>TEXT_HERE</s>  \n </r>"), 0);
    console_texts(0);
    // The dump shows structure, not XML to be read back: the attribute value appears decoded, and
    // text nodes appear as "<text />" without their characters. The blank run before the end of r
    // is a node too, hence the last such line.
    xmltree_document_print(d.x);
    EXPECT_EQ(console_texts(0),
              (std::vector<std::string>{"<r a=\"1 & 2\">", "    <t>", "        <text />", "    </t>",
                                        "    <e />", "    <text />", "    <s>", "        <text />",
                                        "    </s>", "    <text />", "</r>"}));

    t_linklist *texts = xmltree_document_getelementsbytagname(d.x, sym("text"));
    ASSERT_NE(texts, nullptr);
    char buf[64];
    // The record carries the buffer, its capacity and the count used so far, which starts at 0.
    // The same record is passed for each node in the list, so the texts pile up in one buffer.
    t_xml_textslurp r = {buf, sizeof(buf), 0};
    linklist_funall(texts, reinterpret_cast<t_linklist_fn>(reinterpret_cast<void (*)()>(xml_textslurp)), &r);
    // Four text nodes go in. The two spaces in the first shrink to one and its double quotes
    // become single ones, TEXT_HERE is left out, and the blank node adds nothing. A single space
    // separates the rest.
    EXPECT_STREQ(buf, "word 'quoted' third");
    // The used count leaves out the terminator.
    EXPECT_EQ(r.used, t_atom_long(std::strlen(buf)));
    // The buffer's capacity bounds the copy.
    char small[8];
    // A capacity of 8 leaves room for 7 characters and the terminator, so the text is cut inside
    // the first node, after "word 'q".
    t_xml_textslurp s = {small, sizeof(small), 0};
    linklist_funall(texts, reinterpret_cast<t_linklist_fn>(reinterpret_cast<void (*)()>(xml_textslurp)), &s);
    EXPECT_STREQ(small, "word 'q");
    // The list serves both passes, so it is released only after the second.
    linklist_chuck(texts);
}

TEST(XmlDump, CollectedTextsLoseTheirLeadingBlanks)
{
    Doc d;
    ASSERT_EQ(parse(d.x, "<r>  first<b>\n\t second</b> third</r>"), 0);
    // The search goes depth first, so the text inside b comes between the two texts of r, as in
    // the source.
    t_linklist *texts = xmltree_document_getelementsbytagname(d.x, sym("text"));
    ASSERT_NE(texts, nullptr);
    char buf[64];
    t_xml_textslurp r = {buf, sizeof(buf), 0};
    linklist_funall(texts, reinterpret_cast<t_linklist_fn>(reinterpret_cast<void (*)()>(xml_textslurp)), &r);
    // The line feed, tab and spaces at the start of each text are dropped, and the collector puts
    // one space of its own between the texts; without the dropping, " third" would follow with
    // two.
    EXPECT_STREQ(buf, "first second third");
    linklist_chuck(texts);
}

} // namespace

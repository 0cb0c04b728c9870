// The XML document model: tree links kept by the child-list operations,
// attribute nodes of elements, node values in their two forms, character
// data, searching by name, and the same operations reached by name.
#include "kernel/data/xml_test_support.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using xmltest::sym;

// Made by class name, as code that sends messages makes it.
struct Doc {
    // The zero argument count and null vector make an empty document. The factories below hand out
    // nodes with no parent, so a test that leaves one unattached frees it by hand before this Doc
    // goes out of scope.
    Doc()
        : x(static_cast<t_xmltree_document *>(
              object_new_typed(gensym("nobox"), gensym("xmltree_document"), 0, nullptr)))
    {
    }
    ~Doc() { object_free(x); }
    // Two copies would hold the same pointer, and the second destructor would free the document
    // again.
    Doc(const Doc &) = delete;
    Doc &operator=(const Doc &) = delete;

    // The address of the embedded node is returned, so tests can pass elements and text alike to
    // the xmltree_node calls. Casting it back to the element or character type works only while
    // node is the first member of those structs.
    t_xmltree_node *element(const char *tag) { return &xmltree_document_createelement(x, sym(tag))->node; }
    t_xmltree_node *text(const char *t) { return &xmltree_document_createtextnode(x, t)->node; }
    t_xmltree_document *x;
};

// The children's names by list order, checked against the sibling links
// and the first and last child both ways.
std::vector<std::string> names(t_xmltree_node *parent)
{
    std::vector<std::string> out;
    // childnodes may be null for a parent that has no children yet; the loop then leaves the list
    // empty, and both link walks must come out empty as well.
    std::vector<t_xmltree_node *> by_list;
    for (t_linklist_node *n = parent->childnodes ? parent->childnodes->head : nullptr; n; n = n->next)
        by_list.push_back(static_cast<t_xmltree_node *>(n->element));
    std::vector<t_xmltree_node *> forward;
    for (t_xmltree_node *c = parent->firstchild; c; c = c->nextsibling) {
        EXPECT_EQ(c->parent, parent);
        forward.push_back(c);
    }
    // The walk runs from last to first and inserts at the front, so the result is in forward order
    // and can be compared directly with by_list.
    std::vector<t_xmltree_node *> backward;
    for (t_xmltree_node *c = parent->lastchild; c; c = c->previoussibling)
        backward.insert(backward.begin(), c);
    // These are expectations, not assertions: broken links are reported here, and the caller still
    // gets the list order to compare with what it wanted.
    EXPECT_EQ(by_list, forward);
    EXPECT_EQ(by_list, backward);
    for (t_xmltree_node *c : by_list)
        out.push_back(c->name->name);
    return out;
}

using Names = std::vector<std::string>;

// Runs first: the console still holds what start-up posted.
TEST(XmlTree, ClassSetUpPostsNothing)
{
    // Only this one phrase is looked for, anywhere in a row. Other start-up messages don't fail
    // the test, and neither does an empty console.
    for (const ConsoleRow &r : console_rows())
        EXPECT_EQ(r.text.find("attribute: unknown type"), std::string::npos) << r.text;
}

TEST(XmlTree, NewDocumentAndFactories)
{
    Doc d;
    EXPECT_EQ(d.x->node.type, sym("document"));
    EXPECT_EQ(d.x->node.name, sym(""));
    EXPECT_EQ(d.x->encoding, sym("utf-8"));
    EXPECT_EQ(d.x->header, 0);
    // The factory sets the owner document but no parent. As the element is not appended anywhere,
    // the test has to free it below.
    t_xmltree_node *e = d.element("a");
    EXPECT_EQ(e->type, sym("element"));
    EXPECT_EQ(e->ownerdocument, &d.x->node);
    EXPECT_EQ(e->parent, nullptr);
    // Null text is accepted and gives a comment of length 0.
    auto *c = xmltree_document_createcomment(d.x, nullptr);
    EXPECT_EQ(c->node.name, sym("comment"));
    EXPECT_EQ(c->length, 0);
    object_free(c);
    object_free(e);

    // All rows run on the same document, so the order matters: the us-ascii row leaves header at
    // 1, and the capitalised ISO-8859-1 row must bring it back to 0 and the encoding back to
    // utf-8. An unknown name therefore resets the declaration and does not just leave the former
    // one standing.
    struct {
        const char *encoding;
        char header;
        const char *stored;
    } cases[] = {{"utf-8", 1, "utf-8"},       {"utf-16", 1, "utf-16"},    {"iso-8859-1", 1, "iso-8859-1"},
                 {"us-ascii", 1, "us-ascii"}, {"ISO-8859-1", 0, "utf-8"}, {"latin-9", 0, "utf-8"}};
    for (const auto &k : cases) {
        xmltree_document_createheader(d.x, sym(k.encoding));
        EXPECT_EQ(d.x->header, k.header) << k.encoding;
        EXPECT_EQ(d.x->encoding, sym(k.stored)) << k.encoding;
    }
}

TEST(XmlTree, ChildListOperationsKeepTheLinks)
{
    Doc d;
    t_xmltree_node *root = d.element("root");
    xmltree_node_appendchild(&d.x->node, root);
    EXPECT_EQ(root->ownerdocument, &d.x->node);
    t_xmltree_node *b = d.element("b");
    xmltree_node_appendchild(root, b);
    xmltree_node_appendchild(root, d.element("d"));
    EXPECT_EQ(b->ownerdocument, &d.x->node);

    xmltree_node_insertbefore(root, d.element("a"), nullptr); // null reference: at the front
    EXPECT_EQ(names(root), (Names{"a", "b", "d"}));
    // The last child is d at this point, so c lands between b and d.
    xmltree_node_insertbefore(root, d.element("c"), root->lastchild);
    EXPECT_EQ(names(root), (Names{"a", "b", "c", "d"}));
    // It belongs to the document but has no parent, so it serves as the reference that is not a
    // child in the calls below.
    t_xmltree_node *stranger = d.element("stranger");
    xmltree_node_insertbefore(root, d.element("z"), stranger); // no child: at the front
    EXPECT_EQ(names(root), (Names{"z", "a", "b", "c", "d"}));

    // The new node takes the position of b, third in the list. The pointer b is not used after
    // this call.
    EXPECT_EQ(xmltree_node_replacechild(root, d.element("B"), b), 0);
    EXPECT_EQ(names(root), (Names{"z", "a", "B", "c", "d"}));
    // The return value is 0 here too, so the caller can't tell from it that nothing was replaced;
    // the unchanged names and the null parent of the unused node show it.
    t_xmltree_node *unused = d.element("q");
    EXPECT_EQ(xmltree_node_replacechild(root, unused, stranger), 0); // not a child: nothing
    EXPECT_EQ(names(root), (Names{"z", "a", "B", "c", "d"}));
    EXPECT_EQ(unused->parent, nullptr);

    // Front, back and middle are each unlinked once: z goes, then d, and of the remaining a, B, c
    // the second one, B. That leaves a and c, whose links names() checks again.
    EXPECT_EQ(xmltree_node_removechild(root, root->firstchild), 0);
    EXPECT_EQ(xmltree_node_removechild(root, root->lastchild), 0);
    EXPECT_EQ(xmltree_node_removechild(root, root->firstchild->nextsibling), 0);
    EXPECT_EQ(names(root), (Names{"a", "c"}));
    // Removing reports a node that is not a child with -1, unlike replacing, which returned 0 for
    // the same stranger above.
    EXPECT_EQ(xmltree_node_removechild(root, stranger), -1);
    EXPECT_EQ(xmltree_node_removechild(root, nullptr), -1);
    EXPECT_EQ(xmltree_node_appendchild(root, nullptr), -1);

    // The links are attributes too.
    EXPECT_EQ(object_attr_getobj(&root->firstchild->ob, sym("nextsibling")), &root->lastchild->ob);
    // The end of the sibling chain reads as a null object through the attribute as well.
    EXPECT_EQ(object_attr_getobj(&root->lastchild->ob, sym("nextsibling")), nullptr);
    EXPECT_EQ(object_attr_getobj(&root->lastchild->ob, sym("parentnode")), &root->ob);

    EXPECT_EQ(xmltree_node_haschildnodes(root), 1);
    // Both end pointers must be cleared with the list; a stale firstchild or lastchild would still
    // lead walks such as names() to removed nodes.
    xmltree_node_removeallchildren(root);
    EXPECT_EQ(xmltree_node_haschildnodes(root), 0);
    EXPECT_EQ(root->firstchild, nullptr);
    EXPECT_EQ(root->lastchild, nullptr);
    EXPECT_EQ(xmltree_node_removechild(root, stranger), -1);
    // The same call returned 0 while root had children. With none left, it fails with -1.
    EXPECT_EQ(xmltree_node_replacechild(root, unused, stranger), -1);
    // Neither node ever got a parent, so the test frees both itself while the document is still
    // alive.
    object_free(unused);
    object_free(stranger);
}

TEST(XmlTree, SortingRelinksTheChildren)
{
    Doc d;
    // This root is never appended to the document. Freeing it at the end is the only cleanup the
    // test does for it and its four children.
    t_xmltree_node *root = d.element("root");
    for (const char *n : {"c", "a", "d", "b"})
        xmltree_node_appendchild(root, d.element(n));
    int calls = 0;
    // The comparison answers whether a may stand before b, nonzero for yes; it is not a three-way
    // result like that of strcmp. For c and a it gives 0, for a and c it gives 1. The lambda
    // captures nothing so that it can convert to a plain function pointer, which is why the
    // counter travels through arg.
    auto by_name = [](void *a, void *b, void *arg) -> t_atom_long {
        ++*static_cast<int *>(arg);
        return std::string(static_cast<t_xmltree_node *>(a)->name->name) <=
               static_cast<t_xmltree_node *>(b)->name->name;
    };
    EXPECT_EQ(xmltree_node_sortchildlist(root, by_name, &calls), 0);
    EXPECT_GT(calls, 0);
    // Sorting the list alone would not be enough: names() also walks the sibling links in both
    // directions, so they must follow the new order.
    EXPECT_EQ(names(root), (Names{"a", "b", "c", "d"}));
    t_xmltree_node *empty = d.element("empty");
    // A node without children is refused with -1, not treated as already sorted.
    EXPECT_EQ(xmltree_node_sortchildlist(empty, by_name, &calls), -1);
    object_free(empty);
    object_free(root);
}

TEST(XmlTree, ElementAttributes)
{
    Doc d;
    auto *e = reinterpret_cast<t_xmltree_element *>(d.element("e"));
    // Names are read in list order, because the test checks positions as well as presence. The
    // attribute list may be null until a first attribute is set.
    auto attr_names = [&] {
        Names out;
        for (t_linklist_node *n = e->node.attributes ? e->node.attributes->head : nullptr; n; n = n->next)
            out.push_back(static_cast<t_xmltree_node *>(n->element)->name->name);
        return out;
    };
    t_atom one;
    atom_setlong(&one, 1);
    EXPECT_EQ(xmltree_element_setattribute(e, sym("x"), 1, &one), 0);
    xmltree_element_setattribute_sym(e, sym("y"), sym("why"));
    t_atom two;
    atom_setlong(&two, 2);
    xmltree_element_setattribute(e, sym("x"), 1, &two); // in place
    EXPECT_EQ(attr_names(), (Names{"x", "y"}));
    EXPECT_EQ(xmltree_element_getattribute_long(e, sym("x")), 2);
    // Setting a value by name creates the attribute node implicitly, and that node gets the
    // document as its owner just as a node from the factory would.
    EXPECT_EQ(xmltree_element_getattributenode(e, sym("x"))->node.ownerdocument, &d.x->node);

    // A new node of an existing name replaces the old one, at the end.
    t_xmltree_attribute *fresh = xmltree_document_createattribute(d.x, sym("x"));
    // The node gets its value before it is attached. Attaching it then drops the old x from the
    // front and adds this one at the end, so the order x, y becomes y, x.
    xmltree_node_nodevalue_long(&fresh->node, 3);
    xmltree_element_setattributenode(e, fresh);
    // The call must recognise its own node: treating it as an old one to be replaced would discard
    // the node being set.
    xmltree_element_setattributenode(e, fresh); // the same node again stays
    EXPECT_EQ(attr_names(), (Names{"y", "x"}));
    // Comparing pointers shows that the element holds the given node itself and not a copy.
    EXPECT_EQ(xmltree_element_getattributenode(e, sym("x")), fresh);

    // A count of 0 with a null pointer asks the getter to allocate the atoms; the caller then
    // frees them with sysmem_freeptr.
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(xmltree_element_getattribute(e, sym("y"), &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getsym(av), sym("why"));
    sysmem_freeptr(av);
    EXPECT_EQ(xmltree_element_getattribute(e, sym("none"), &ac, &av), -1);

    float fl[] = {0.5f, 1.5f, 2.5f};
    xmltree_element_setattribute_float_array(e, sym("f"), 3, fl);
    // There is room for two of the three stored floats. The call fills both slots and returns 3,
    // the full count, so a caller can see that its array was too short.
    float back[2] = {};
    EXPECT_EQ(xmltree_element_getattribute_float_array(e, sym("f"), 2, back), 3);
    EXPECT_EQ(back[1], 1.5f);
    // The typed getters give zero or the empty symbol for a missing attribute, which looks the
    // same as such a value being stored. The general getter above tells the cases apart by
    // returning -1.
    EXPECT_EQ(xmltree_element_getattribute_float(e, sym("missing")), 0.0f);
    EXPECT_EQ(xmltree_element_getattribute_sym(e, sym("missing")), sym(""));

    EXPECT_EQ(xmltree_element_removeattribute(e, sym("y")), 0);
    EXPECT_EQ(xmltree_element_removeattribute(e, sym("y")), -1);
    EXPECT_EQ(attr_names(), (Names{"x", "f"}));
    object_free(e);
}

TEST(XmlTree, ValuesInBothForms)
{
    Doc d;
    t_xmltree_node *n = d.element("v");
    t_atom three[3];
    atom_setlong(three, 1);
    atom_setfloat(three + 1, 2.5);
    atom_setsym(three + 2, sym("foo"));
    // A whole float is written as "2." with its point, which keeps it distinct from the long 2.
    t_atom two_point;
    atom_setfloat(&two_point, 2.0);
    // The comma atom carries no value, so only its type is set. It attaches to the atom before it
    // without a space, which gives "$1, $x" and not "$1 , $x".
    t_atom dollars[3];
    dollars[0].type = A_DOLLAR;
    dollars[0].value.w_long = 1;
    dollars[1].type = A_COMMA;
    dollars[2].type = A_DOLLSYM;
    dollars[2].value.w_sym = sym("x");
    const struct {
        long ac;
        t_atom *av;
        const char *text;
    } rendered[] = {{3, three, "1 2.5 foo"}, {1, &two_point, "2."}, {3, dollars, "$1, $x"}, {0, nullptr, ""}};
    for (const auto &k : rendered) {
        xmltree_node_nodevalue(n, nullptr, k.ac, k.av);
        // Size 0 and a null pointer request an allocated block. The returned size includes the
        // terminator: "1 2.5 foo" has 9 characters and reports 10, and an empty value reports 1.
        long size = 0;
        char *text = nullptr;
        ASSERT_EQ(xmltree_node_getnodevalasstring(n, &size, &text), 0);
        EXPECT_STREQ(text, k.text);
        EXPECT_EQ(size, long(std::strlen(k.text) + 1));
        sysmem_freeptr(text);
    }

    // Text read as atoms.
    xmltree_node_setnodevalasstring(n, "1 2.5 foo");
    // Storing text sets the state to 2, and clearing the value further down brings it to 0.
    EXPECT_EQ(n->v_state, 2);
    long ac = 0;
    t_atom *av = nullptr;
    xmltree_node_getnodevalue(n, nullptr, &ac, &av);
    ASSERT_EQ(ac, 3);
    EXPECT_EQ(av[0].type, A_LONG);
    EXPECT_EQ(av[1].type, A_FLOAT);
    EXPECT_EQ(atom_getsym(av + 2), sym("foo"));
    sysmem_freeptr(av);
    t_atom two[2];
    // A count and pointer that are set on entry mean the caller's own array with its capacity. The
    // third atom is left out, the pointer stays the same, and there is nothing to free.
    ac = 2;
    av = two;
    xmltree_node_getnodevalue(n, nullptr, &ac, &av); // the caller's array
    EXPECT_EQ(ac, 2);
    EXPECT_EQ(av, two);
    EXPECT_EQ(xmltree_node_getnodevalue_long(n), 1);

    // The caller's text buffer is cut and terminated.
    xmltree_node_setnodevalasstring(n, "abcdef");
    // Filling the buffer with x makes a missing terminator visible. Of "abcdef" three characters
    // fit, since the fourth byte is taken by the terminator, and the size comes back as 4.
    char buf[4] = {'x', 'x', 'x', 'x'};
    long size = 4;
    char *p = buf;
    xmltree_node_getnodevalasstring(n, &size, &p);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(size, 4);

    t_atom_long longs[] = {4, 5, 6};
    xmltree_node_nodevalue_long_array(n, 3, longs);
    t_atom_long got[2] = {};
    // The long array follows the same rule as the attribute's float array: two values are copied,
    // and the return value is the stored count of 3.
    EXPECT_EQ(xmltree_node_getnodevalue_long_array(n, 2, got), 3);
    EXPECT_EQ(got[1], 5);
    xmltree_node_nodevalue_clear(n);
    EXPECT_EQ(n->v_state, 0);
    EXPECT_EQ(xmltree_node_getnodevalue_sym(n), sym(""));
    EXPECT_EQ(xmltree_node_nodevalue_sym(nullptr, sym("a")), -1);
    object_free(n);
}

TEST(XmlTree, CharacterData)
{
    Doc d;
    auto *t = xmltree_document_createtextnode(d.x, "hello");
    // Ranges are clamped, not refused, against the five characters of "hello". Offset -5 becomes
    // 0, offset 99 becomes the last character, and a count of 10 from offset 1 stops at the end. A
    // count of 0 still returns an allocated, empty string.
    const struct {
        t_atom_long offset, count;
        const char *want; // null: no block
    } subs[] = {{1, 3, "ell"}, {1, 10, "ello"}, {-5, 2, "he"}, {99, 3, "o"}, {2, 0, ""}};
    for (const auto &k : subs) {
        char *s = xmltree_charnode_substringdata(t, k.offset, k.count);
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s, k.want) << k.offset << "," << k.count;
        sysmem_freeptr(s);
    }
    const struct {
        t_atom_long offset, count;
        const char *want;
    } deletes[] = {{1, 2, "adef"}, {4, 10, "abcd"}, {0, 0, "abcdef"}, {2, -1, "abcdef"}};
    for (const auto &k : deletes) {
        // Each row starts over from "abcdef": everything is deleted, which also removes the
        // initial "hello" on the first pass, and the text is appended anew.
        xmltree_charnode_deletedata(t, 0, t->length);
        xmltree_charnode_appenddata(t, "abcdef");
        xmltree_charnode_deletedata(t, k.offset, k.count);
        EXPECT_STREQ(t->data, k.want);
        EXPECT_EQ(t->length, t_atom_long(std::strlen(k.want)));
    }
    // The last row above changed nothing, so the text is still "abcdef". Inserting gives
    // ">abcdef", and replacing the two characters at offset 1, a and b, gives ">XYcdef" with
    // length 7.
    xmltree_charnode_insertdata(t, 0, ">");
    xmltree_charnode_replacedata(t, 1, 2, "XY");
    EXPECT_STREQ(t->data, ">XYcdef");
    EXPECT_EQ(object_attr_getlong(&t->node.ob, sym("length")), 7);
    xmltree_charnode_deletedata(t, 0, 7);
    // With no data left the result is null, whereas a count of 0 on text that has data gives an
    // empty block.
    EXPECT_EQ(xmltree_charnode_substringdata(t, 0, 1), nullptr);
    object_free(t);
}

TEST(XmlTree, FindingNodesByName)
{
    Doc d;
    t_xmltree_node *root = d.element("text"); // its own name counts
    xmltree_node_appendchild(&d.x->node, root);
    t_xmltree_node *inner = d.element("inner");
    xmltree_node_appendchild(root, d.text("one"));
    xmltree_node_appendchild(root, inner);
    xmltree_node_appendchild(inner, d.text("two"));
    xmltree_node_appendchild(root, d.text("three"));

    // Text nodes carry the name "text", so the search finds them along with the element of that
    // name. The order is depth first: "two" lies inside inner and comes before "three", its
    // parent's later sibling.
    t_linklist *found = xmltree_document_getelementsbytagname(d.x, sym("text"));
    ASSERT_NE(found, nullptr);
    std::vector<std::string> order;
    for (t_linklist_node *n = found->head; n; n = n->next) {
        auto *c = static_cast<t_xmltree_node *>(n->element);
        // Only a node of type text may be read as a character node; the root matched by name but
        // is an element without a data field.
        order.push_back(c->type == sym("text") ? reinterpret_cast<t_xmltree_charnode *>(c)->data : "<root>");
    }
    // Chucking releases the list and leaves the nodes alone, as they still belong to the document.
    linklist_chuck(found);
    EXPECT_EQ(order, (Names{"<root>", "one", "two", "three"}));
    // No match is reported as a null list, not an empty one, so callers must test before walking
    // it.
    EXPECT_EQ(xmltree_document_getelementsbytagname(d.x, sym("absent")), nullptr);
    // A search that begins at an element includes the element itself, which is why inner finds one
    // match.
    t_linklist *one =
        xmltree_element_getelementsbytagname(reinterpret_cast<t_xmltree_element *>(inner), sym("inner"));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(linklist_getsize(one), 1);
    linklist_chuck(one);
}

TEST(XmlTree, OperationsByName)
{
    Doc d;
    t_symbol *nobox = sym("nobox");
    auto *e = static_cast<t_xmltree_node *>(object_method(d.x, sym("createelement"), sym("item")));
    ASSERT_NE(e, nullptr);
    object_method(d.x, sym("appendchild"), e);
    // The message call is untyped, so the string has to be passed as a plain pointer; the cast
    // also drops the const of the literal.
    auto *t = static_cast<t_xmltree_node *>(object_method(d.x, sym("createtextnode"), (void *)"words"));
    object_method(e, sym("appendchild"), t);
    // The attribute hands out the embedded object of the node, so the comparison is with the
    // address of ob.
    EXPECT_EQ(object_attr_getobj(&d.x->node.ob, sym("firstchild")), &e->ob);
    EXPECT_EQ(object_attr_getsym(&e->ob, sym("tagname")), sym("item"));
    EXPECT_EQ(object_attr_getsym(&t->ob, sym("nodetype")), sym("text"));
    object_method(t, sym("appenddata"), (void *)" more");
    EXPECT_STREQ(reinterpret_cast<t_xmltree_charnode *>(t)->data, "words more");

    t_atom v[2];
    atom_setsym(v, sym("a"));
    atom_setlong(v + 1, 7);
    // The value goes in and out through the generic attribute interface as two atoms. The block
    // allocated for reading is again the caller's to free.
    EXPECT_EQ(object_attr_setvalueof(&e->ob, sym("nodevalue"), 2, v), 0);
    long ac = 0;
    t_atom *av = nullptr;
    object_attr_getvalueof(&e->ob, sym("nodevalue"), &ac, &av);
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(atom_getlong(av + 1), 7);
    sysmem_freeptr(av);

    t_atom name;
    atom_setsym(&name, sym("made.xml"));
    object_attr_setvalueof(&d.x->node.ob, sym("filename"), 1, &name);
    EXPECT_EQ(d.x->filename, sym("made.xml"));
    // Every class is known by name in the box-less namespace.
    for (const char *c : {"xmltree_document", "xmltree_element", "xmltree_attribute", "xmltree_text",
                          "xmltree_comment", "xmltree_cdata"})
        EXPECT_NE(class_findbyname(nobox, sym(c)), nullptr) << c;
}

} // namespace

// What the XML tree's files share: the symbols made once at start-up, the
// classes, and the conversions between a node value's two forms.
#pragma once

#include "kiv_xml.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct _linklist_node;

struct xmltree_syms {
    t_symbol *nobox, *atomarray, *nodevalue, *specified, *document, *element, *attribute, *text, *comment,
        *cdata, *empty, *utf8, *utf16, *latin1, *ascii, *charset_converter;
};

// Valid once xmltree_init has run.
const xmltree_syms &xmltree_symbols();

// The document's `pi` when its instruction goes after every node, where
// the reader found it (1 puts it before them).
constexpr char k_xmltree_pi_after = 2;

// The four encodings a declaration may name, compared exactly.
bool xmltree_encoding_accepted(t_symbol *encoding);

// Atoms rendered as text: "1 2.5 foo", floats with their point ("2."),
// no trailing space.
void xmltree_atoms_totext(long ac, const t_atom *av, std::string &out);
void xmltree_appendatom(const t_atom *a, std::string &out);
// Text read with the message-text lexer, at most 2,048 atoms, into a new
// block (null for none).
long xmltree_text_toatoms(const char *text, t_atom **atoms);

// The value as text into `out` (empty for no value).
void xmltree_node_valuetext(t_xmltree_node *x, std::string &out);

// Appends bytes to a character node's data in one step (the parser gathers
// a text's pieces first, so that a long text is copied once).
t_kiv_err xmltree_charnode_appendbytes(t_xmltree_charnode *x, const char *bytes, long count);

// The document as the writer lays it out (declaration, instruction,
// children), in its encoding. -1 when a text cannot be converted, -4 when
// memory runs out.
t_kiv_err xmltree_document_totext(t_xmltree_document *x, std::string &out);

// A text node holding `count` bytes.
t_xmltree_text *xmltree_document_createtextbytes(t_xmltree_document *x, const char *bytes, long count);

// The "read" and "write" messages' file name: the first atom's symbol into
// `name` (MAX_PATH_CHARS bytes); false without one.
bool xmltree_first_name(long ac, const t_atom *av, char *name);

// Node classes by kind.
bool xmltree_is_charnode(const t_xmltree_node *x);

// Where a parse puts the nodes it makes, their list nodes, lists, values
// and character data: large blocks of many parts (see memory_group.h),
// each part still freed on its own by whichever path frees it today and a
// block going back to the system with its last part. A document of many
// small nodes then costs a few hundred blocks instead of millions.
class xmltree_arena
{
  public:
    // Whether the node classes and the list class can be placed is asked
    // once, here: the answer does not change during a parse.
    xmltree_arena();
    ~xmltree_arena() { close(); }
    xmltree_arena(const xmltree_arena &) = delete;
    xmltree_arena &operator=(const xmltree_arena &) = delete;

    // A part with a block header, which sysmem_freeptr releases (a large
    // one is an ordinary block); null when there is no memory.
    void *part(size_t bytes);
    // A list node, released by the list it is placed on; *offset is its
    // distance from its block's start. Null when there is no memory.
    struct _linklist_node *node(long *offset);
    // Gives back the room of the open block that was never handed out.
    void close();
    bool placing() const { return m_placing; }

  private:
    bool room(size_t bytes);
    char *m_block = nullptr;
    size_t m_used = 0;
    uint32_t m_parts = 0;
    bool m_placing = false;
};

// The parse's counterparts of the document's factories, made in the arena:
// the same nodes, fields and owner as xmltree_document_createelement,
// _createattribute (with the value as text) and the character nodes'
// factories give; the node classes are made apart when they cannot be
// placed. Null when there is no memory.
t_xmltree_element *xmltree_arena_element(xmltree_arena &a, t_xmltree_document *doc, t_symbol *tag);
t_xmltree_attribute *xmltree_arena_attribute(xmltree_arena &a, t_xmltree_document *doc, t_symbol *name,
                                             const char *value);
// `type` is the text, comment or cdata symbol.
t_xmltree_charnode *xmltree_arena_charnode(xmltree_arena &a, t_xmltree_document *doc, t_symbol *type,
                                           const char *bytes, long count);
// xmltree_node_appendchild and xmltree_element_setattributenode with the
// child lists, attribute lists and their nodes made in the arena. -4 when
// there is no memory (the node is then not held).
t_kiv_err xmltree_arena_appendchild(xmltree_arena &a, t_xmltree_node *x, t_xmltree_node *child);
t_kiv_err xmltree_arena_setattributenode(xmltree_arena &a, t_xmltree_element *x, t_xmltree_attribute *attr);

// What the XML tree's files share: the symbols made once at start-up, the
// classes, and the conversions between a node value's two forms.
#pragma once

#include "kiv_xml.h"

#include <string>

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

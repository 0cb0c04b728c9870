/* XML trees: a small document object model made of kernel objects, and its
   reading from XML text (through expat) and writing back as XML text.

   A document owns a tree of element, attribute, text, comment and CDATA
   nodes, each an instance of a box-less class (namespace "nobox"). Nodes
   expose their structure as attributes and their operations as messages;
   the functions below are the same operations. A node removed or replaced
   through the tree operations is freed at once: keep no pointer to it.
   Blocks returned by these calls are freed with sysmem_freeptr. */
#ifndef KIV_XML_H
#define KIV_XML_H

#include "kiv_sysfile.h"
#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _linklist;

/* The fields every node class starts with, after its object header. */
typedef struct _xmltree_node {
    t_object ob;
    t_symbol *name;      /* attribute "nodename" */
    t_atom *v_atoms;     /* the value when held as atoms */
    t_atom_long v_count; /* number of value atoms */
    char *v_text;        /* the value when held as text */
    t_symbol *type;      /* attribute "nodetype": "document", "element", ... */
    struct _xmltree_node *parent;
    struct _linklist *childnodes; /* made on the first insertion; owns the children */
    struct _xmltree_node *firstchild;
    struct _xmltree_node *lastchild;
    struct _xmltree_node *previoussibling;
    struct _xmltree_node *nextsibling;
    struct _linklist *attributes; /* made on the first attribute; owns them */
    struct _xmltree_node *ownerdocument;
    char v_state; /* 0 no value, 1 atoms, 2 text */
} t_xmltree_node;

typedef struct _xmltree_document {
    t_xmltree_node node;
    t_symbol *filename; /* attribute "filename" */
    short path;
    t_xmltree_node *currentnode; /* while parsing */
    t_atom_long depth;           /* while parsing */
    char header;                 /* write an XML declaration */
    t_symbol *encoding;          /* "utf-8" unless a declaration or createheader said otherwise */
    char pi;                     /* write the processing instruction: 1 before every node, 2 after them */
    t_symbol *pi_target;
    t_symbol *pi_data;
    t_object *converter; /* "charset_converter" during one write, else null */
} t_xmltree_document;

typedef struct _xmltree_element {
    t_xmltree_node node;
} t_xmltree_element;

typedef struct _xmltree_attribute {
    t_xmltree_node node;
    t_atom_long specified; /* 1 for attributes read from a file */
} t_xmltree_attribute;

/* Text, comment and CDATA nodes: character data apart from the node value. */
typedef struct _xmltree_charnode {
    t_xmltree_node node;
    t_atom_long length; /* attribute "length" */
    char *data;         /* null, or length bytes and a zero byte */
} t_xmltree_charnode;

typedef t_xmltree_charnode t_xmltree_text;
typedef t_xmltree_charnode t_xmltree_comment;
typedef t_xmltree_charnode t_xmltree_cdata;

/* The record xml_textslurp fills. */
typedef struct _xml_textslurp {
    char *text;
    t_atom_long capacity; /* bytes, terminator included */
    t_atom_long used;
} t_xml_textslurp;

/* A comparison for xmltree_node_sortchildlist: nonzero when a may stay in
   front of b. */
typedef t_atom_long (*t_xmltree_cmpfn)(void *a, void *b, void *arg);

/* Makes the symbols and the six classes (namespace "nobox"):
   "xmltree_document", "xmltree_element", "xmltree_attribute",
   "xmltree_text", "xmltree_comment", "xmltree_cdata". Once, at start-up. */
KIV_API void xmltree_init(void);

/* ---------------------------------------------------------------- classes */

/* Constructors (class arguments: the node name as first symbol, where the
   class has a name of its own) and free functions of the six classes. */
KIV_API void *xmltree_document_new(t_symbol *s, long ac, t_atom *av);
KIV_API void xmltree_document_free(t_xmltree_document *x);
KIV_API void *xmltree_element_new(t_symbol *s, long ac, t_atom *av);
KIV_API void xmltree_element_free(t_xmltree_element *x);
KIV_API void *xmltree_attribute_new(t_symbol *s, long ac, t_atom *av);
KIV_API void xmltree_attribute_free(t_xmltree_attribute *x);
KIV_API void *xmltree_text_new(t_symbol *s, long ac, t_atom *av);
KIV_API void xmltree_text_free(t_xmltree_text *x);
KIV_API void *xmltree_comment_new(t_symbol *s, long ac, t_atom *av);
KIV_API void xmltree_comment_free(t_xmltree_comment *x);
KIV_API void *xmltree_cdata_new(t_symbol *s, long ac, t_atom *av);
KIV_API void xmltree_cdata_free(t_xmltree_cdata *x);

/* Sets up (and releases) the common fields of a node of the given type,
   and the character data of a character node. Freeing releases the child
   and attribute lists, and with them the whole subtree, then the value. */
KIV_API void xmltree_node_new(t_xmltree_node *x, t_symbol *name, t_symbol *type);
KIV_API void xmltree_node_free(t_xmltree_node *x);
KIV_API void xmltree_charnode_new(t_xmltree_charnode *x, t_symbol *name, t_symbol *type);
KIV_API void xmltree_charnode_free(t_xmltree_charnode *x);

/* Adds the node interface (attributes and messages) to a class; the
   character interface adds the node interface as well. */
KIV_API void xmltree_node_addinterface(t_kivclass *c);
KIV_API void xmltree_charnode_addinterface(t_kivclass *c);

/* ---------------------------------------------------------------- documents */

/* New nodes owned by the document, not yet inserted. Null without a
   document. Character nodes hold a copy of the text (empty for null). */
KIV_API t_xmltree_element *xmltree_document_createelement(t_xmltree_document *x, t_symbol *tag);
KIV_API t_xmltree_attribute *xmltree_document_createattribute(t_xmltree_document *x, t_symbol *name);
KIV_API t_xmltree_text *xmltree_document_createtextnode(t_xmltree_document *x, const char *text);
KIV_API t_xmltree_comment *xmltree_document_createcomment(t_xmltree_document *x, const char *text);
KIV_API t_xmltree_cdata *xmltree_document_createcdatasection(t_xmltree_document *x, const char *text);
/* "utf-8", "utf-16", "iso-8859-1" or "us-ascii" (exactly): the declaration
   is written with that encoding; any other name: no declaration, UTF-8. */
KIV_API t_kiv_err xmltree_document_createheader(t_xmltree_document *x, t_symbol *encoding);
/* The one processing instruction written after the declaration. */
KIV_API t_kiv_err xmltree_document_createprocessinginstruction(t_xmltree_document *x, t_symbol *target,
                                                               t_symbol *data);
/* Every node of the subtree (the node itself included) named `name`, a
   parent before its children, in a new list; null when there is none.
   Dispose of the list with linklist_chuck: it does not own the nodes. */
KIV_API struct _linklist *xmltree_document_getelementsbytagname(t_xmltree_document *x, t_symbol *name);
KIV_API struct _linklist *xmltree_element_getelementsbytagname(t_xmltree_element *x, t_symbol *name);
/* Setter of "filename": the first atom's symbol, or the empty symbol. */
KIV_API t_kiv_err xmltree_document_filename(t_xmltree_document *x, void *attr, long ac, t_atom *av);

/* ---------------------------------------------------------------- tree operations */

/* The node takes the parent's owner document (the parent itself when the
   parent is a document). The four operations that change a child list run
   inside the global critical region. A node that already has a parent is
   not detached from it. -1 without a new node. */
KIV_API t_kiv_err xmltree_node_appendchild(t_xmltree_node *x, t_xmltree_node *newchild);
/* Before the reference node; at the front when it is null or not a child. */
KIV_API t_kiv_err xmltree_node_insertbefore(t_xmltree_node *x, t_xmltree_node *newchild,
                                            t_xmltree_node *refchild);
/* The new node takes the old one's place, which is freed. -1 for a null old
   node or no children; 0 otherwise, also when the old node is no child. */
KIV_API t_kiv_err xmltree_node_replacechild(t_xmltree_node *x, t_xmltree_node *newchild,
                                            t_xmltree_node *oldchild);
/* Removes and frees the child. -1 for a null child or no children. */
KIV_API t_kiv_err xmltree_node_removechild(t_xmltree_node *x, t_xmltree_node *oldchild);
KIV_API t_kiv_err xmltree_node_removeallchildren(t_xmltree_node *x);
/* 1 when the node has at least one child. */
KIV_API long xmltree_node_haschildnodes(t_xmltree_node *x);
/* Stable sort of the children; the first and last child and the sibling
   links follow the new order. -1 without children. */
KIV_API t_kiv_err xmltree_node_sortchildlist(t_xmltree_node *x, t_xmltree_cmpfn fn, void *arg);
/* Make no copy and return 0. */
KIV_API void *xmltree_node_clonenode(t_xmltree_node *x);
KIV_API void *xmltree_text_splittext(t_xmltree_text *x);
KIV_API void *xmltree_cdata_splittext(t_xmltree_cdata *x);

/* ---------------------------------------------------------------- values */

/* Setter of "nodevalue": a copy of the atoms (nothing for none); -1
   without a node. */
KIV_API t_kiv_err xmltree_node_nodevalue(t_xmltree_node *x, void *attr, long ac, t_atom *av);
/* Getter of "nodevalue", under the result-array convention; a text value
   is read with the message-text lexer (at most 2,048 atoms). 0. */
KIV_API t_kiv_err xmltree_node_getnodevalue(t_xmltree_node *x, void *attr, long *ac, t_atom **av);
KIV_API t_kiv_err xmltree_node_setnodevalasstring(t_xmltree_node *x, const char *text);
/* The value as text (atoms are rendered: "1 2.5 foo", floats keep their
   point, "2."). With a caller buffer (*size nonzero, *text non-null) at most
   *size - 1 bytes and a zero are written and *size becomes the bytes
   written with the zero; otherwise a new block, *size its length + 1. */
KIV_API t_kiv_err xmltree_node_getnodevalasstring(t_xmltree_node *x, long *size, char **text);
KIV_API void xmltree_node_nodevalue_clear(t_xmltree_node *x);

/* The first value as a symbol (the empty symbol), integer or float (0). */
KIV_API t_symbol *xmltree_node_getnodevalue_sym(t_xmltree_node *x);
KIV_API t_atom_long xmltree_node_getnodevalue_long(t_xmltree_node *x);
KIV_API float xmltree_node_getnodevalue_float(t_xmltree_node *x);
KIV_API t_kiv_err xmltree_node_nodevalue_sym(t_xmltree_node *x, t_symbol *value);
KIV_API t_kiv_err xmltree_node_nodevalue_long(t_xmltree_node *x, t_atom_long value);
KIV_API t_kiv_err xmltree_node_nodevalue_float(t_xmltree_node *x, float value);
/* Copy at most `capacity` first values; the total number of values. */
KIV_API long xmltree_node_getnodevalue_sym_array(t_xmltree_node *x, long capacity, t_symbol **values);
KIV_API long xmltree_node_getnodevalue_long_array(t_xmltree_node *x, long capacity, t_atom_long *values);
KIV_API long xmltree_node_getnodevalue_float_array(t_xmltree_node *x, long capacity, float *values);
/* At most 2,048 values. */
KIV_API t_kiv_err xmltree_node_nodevalue_sym_array(t_xmltree_node *x, long count, t_symbol **values);
KIV_API t_kiv_err xmltree_node_nodevalue_long_array(t_xmltree_node *x, long count, t_atom_long *values);
KIV_API t_kiv_err xmltree_node_nodevalue_float_array(t_xmltree_node *x, long count, float *values);

/* ---------------------------------------------------------------- elements and attributes */

KIV_API t_xmltree_attribute *xmltree_element_getattributenode(t_xmltree_element *x, t_symbol *name);
/* Appends the attribute node; one of the same name already held is freed
   first (the same node again stays in place). Null. */
KIV_API void *xmltree_element_setattributenode(t_xmltree_element *x, t_xmltree_attribute *attr);
/* Frees the held attribute of the given node's name. 0. */
KIV_API t_kiv_err xmltree_element_removeattributenode(t_xmltree_element *x, t_xmltree_attribute *attr);
/* 0, or -1 when there is no such attribute. */
KIV_API t_kiv_err xmltree_element_removeattribute(t_xmltree_element *x, t_symbol *name);
/* The value in a new atom array; -1 when there is no such attribute. */
KIV_API t_kiv_err xmltree_element_getattribute(t_xmltree_element *x, t_symbol *name, long *ac, t_atom **av);
/* Sets the value, making the attribute (at the end) when there is none. */
KIV_API t_kiv_err xmltree_element_setattribute(t_xmltree_element *x, t_symbol *name, long ac, t_atom *av);
KIV_API t_symbol *xmltree_element_getattribute_sym(t_xmltree_element *x, t_symbol *name);
KIV_API t_atom_long xmltree_element_getattribute_long(t_xmltree_element *x, t_symbol *name);
KIV_API float xmltree_element_getattribute_float(t_xmltree_element *x, t_symbol *name);
KIV_API t_kiv_err xmltree_element_setattribute_sym(t_xmltree_element *x, t_symbol *name, t_symbol *value);
KIV_API t_kiv_err xmltree_element_setattribute_long(t_xmltree_element *x, t_symbol *name, t_atom_long value);
KIV_API t_kiv_err xmltree_element_setattribute_float(t_xmltree_element *x, t_symbol *name, float value);
/* Copy at most `capacity` first values; the attribute's value count. */
KIV_API long xmltree_element_getattribute_sym_array(t_xmltree_element *x, t_symbol *name, long capacity,
                                                    t_symbol **values);
KIV_API long xmltree_element_getattribute_long_array(t_xmltree_element *x, t_symbol *name, long capacity,
                                                     t_atom_long *values);
KIV_API long xmltree_element_getattribute_float_array(t_xmltree_element *x, t_symbol *name, long capacity,
                                                      float *values);
KIV_API t_kiv_err xmltree_element_setattribute_sym_array(t_xmltree_element *x, t_symbol *name, long count,
                                                         t_symbol **values);
KIV_API t_kiv_err xmltree_element_setattribute_long_array(t_xmltree_element *x, t_symbol *name, long count,
                                                          t_atom_long *values);
KIV_API t_kiv_err xmltree_element_setattribute_float_array(t_xmltree_element *x, t_symbol *name, long count,
                                                           float *values);
/* 1 when the node is named `name` (0 for a null name): search functions
   for attribute and element lists. */
KIV_API t_atom_long xmltree_attr_symcompare(t_xmltree_attribute *x, t_symbol *name);
KIV_API t_atom_long xmltree_element_symcompare(t_xmltree_node *x, t_symbol *name);

/* ---------------------------------------------------------------- character data */

/* Offsets lie between 0 and the length. Each operation makes a new block. */
KIV_API t_kiv_err xmltree_charnode_appenddata(t_xmltree_charnode *x, const char *text);
KIV_API t_kiv_err xmltree_charnode_insertdata(t_xmltree_charnode *x, t_atom_long offset, const char *text);
KIV_API t_kiv_err xmltree_charnode_deletedata(t_xmltree_charnode *x, t_atom_long offset, t_atom_long count);
KIV_API t_kiv_err xmltree_charnode_replacedata(t_xmltree_charnode *x, t_atom_long offset, t_atom_long count,
                                               const char *text);
/* A new block of at most `count` bytes from the offset (clamped into the
   data); empty for a count of 0 or less; null without data. */
KIV_API char *xmltree_charnode_substringdata(t_xmltree_charnode *x, t_atom_long offset, t_atom_long count);

/* ---------------------------------------------------------------- reading */

/* "read": a file named by the first symbol, found on the search path, or
   chosen in an open dialog. -1 when none was found or chosen. */
KIV_API t_kiv_err xmltree_document_read(t_xmltree_document *x, t_symbol *s, long ac, t_atom *av);
/* Reads and parses a file into *doc (a new document when *doc is null).
   The document's children are replaced only when the file parses; a file
   that does not leaves the document as it was. -1 when the file cannot be
   opened or read, else the parse's result. */
KIV_API t_kiv_err xmltree_document_readfile(const char *name, short path, t_xmltree_document **doc);
/* "readbuffer": parses the text; its nodes follow the existing children. */
KIV_API t_kiv_err xmltree_document_read_frombuffer(t_xmltree_document *x, const char *text, long count);
/* The parse: 0; -1 on an error in the text (posted with byte offset, line
   and excerpt; the document is left as it was); -4 when the parser cannot
   be made. Internal entities are expanded within expat's amplification
   limits; external entities are refused, never read. `pathname` names the
   text in messages (null: a buffer). */
KIV_API t_kiv_err xmltree_document_parse(t_xmltree_document *x, const char *text, long count,
                                         const char *pathname);
/* Converts a zero-terminated text (terminator included) with the document's
   converter into a new block; *out stays null without a converter or when
   the conversion fails. */
KIV_API t_kiv_err xmltree_document_decode(t_xmltree_document *x, const char *text, char **out);
/* Free a previous converter and, when the encoding is not "utf-8", make the
   converter from it to UTF-8 (decode) or from UTF-8 to it (encode). */
KIV_API t_kiv_err xmltree_document_decode_converter_create(t_xmltree_document *x);
KIV_API t_kiv_err xmltree_document_encode_converter_create(t_xmltree_document *x);

/* ---------------------------------------------------------------- writing */

/* "write": to the file named by the first symbol, or one chosen in a save
   dialog (0 when cancelled). */
KIV_API t_kiv_err xmltree_document_write(t_xmltree_document *x, t_symbol *s, long ac, t_atom *av);
/* Writes the document as a file of type "TEXT", replacing an existing one
   whole. Text that the document's encoding cannot hold fails the write
   and leaves the file as it was. 0 or -1 (posted). */
KIV_API t_kiv_err xmltree_document_writefile(t_xmltree_document *x, const char *name, short path, long flags);
/* Writes the node and its subtree at `depth` (tabs); 0, or -1 when a
   write or a conversion failed. */
KIV_API t_kiv_err xmltree_node_write(t_xmltree_node *x, t_filehandle fh, long depth);
/* Writes bytes, through the owner document's converter when it has one
   (*count then becomes the converted bytes written). */
KIV_API t_kiv_err xmltree_node_encode_and_write(t_xmltree_node *x, t_filehandle fh, long *count,
                                                const char *bytes);
/* A new block with &quot; &amp; &lt; &gt; for " & < >, *count its length;
   null when there is nothing to convert or *count is 0 or less. */
KIV_API char *xmltree_convert_entities(const char *text, long *count);
/* A new block with the XML declaration for the document's encoding. */
KIV_API t_kiv_err xmltree_document_gen_header(t_xmltree_document *x, char **out);

/* "print": the tree on the console, four spaces per level. */
KIV_API void xmltree_document_print(t_xmltree_document *x);
KIV_API void xmltree_node_print(t_xmltree_node *x, long depth);

/* Adds a text node's words to the record (a list-walk function): runs of
   white space become one space, double quotes apostrophes. */
KIV_API t_atom_long xml_textslurp(t_xmltree_node *x, t_xml_textslurp *record);

KIV_EXTERN_C_END

#endif

// The XML tree's node classes and their structure: construction and
// freeing, the document's factory functions, the child-list operations and
// the attribute nodes of elements.
#include "kernel/data/xml_internal.h"

#include "kernel/data/data_classes.h"
#include "kernel/data/dictionary_internal.h"
#include "kernel/data/linklist_internal.h"
#include "kernel/object/memory_group.h"
#include "kiv_atoms.h"
#include "kiv_attributes.h"
#include "kiv_class.h"
#include "kiv_linklist.h"
#include "kiv_memory.h"
#include "kiv_object.h"
#include "kiv_path.h"
#include "kiv_strutils.h"
#include "kiv_symbols.h"
#include "kiv_threads.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>

namespace
{

// Filled once by xmltree_init. Node types and names are compared with these by address, so
// xmltree_init has to run before anything else here is used.
xmltree_syms s_syms;
std::once_flag s_once;

// Valid only for objects that begin with their node part. The attribute offsets registered below
// rest on the same layout, as they use offsets within t_xmltree_node for elements and documents
// alike.
t_xmltree_node *as_node(void *x)
{
    return static_cast<t_xmltree_node *>(x);
}

// The global critical region, for the operations that change a child list.
struct CriticalRegion {
    // Held as a local object because the tree operations return from several places, and each of
    // those returns has to leave the region again.
    CriticalRegion() { critical_enter(nullptr); }
    ~CriticalRegion() { critical_exit(nullptr); }
    CriticalRegion(const CriticalRegion &) = delete;
    CriticalRegion &operator=(const CriticalRegion &) = delete;
};

// Looks at the first atom alone. An empty argument list, a number in first place or a null symbol
// gives the fallback, so a constructor called without a name still gets a usable symbol.
t_symbol *first_symbol(long ac, t_atom *av, t_symbol *fallback)
{
    if (ac > 0 && av && av->type == A_SYM && av->value.w_sym)
        return av->value.w_sym;
    return fallback;
}

// Index 0 is a hit, hence the comparison with >= 0. A null list or node counts as not held, which
// lets xmltree_node_insertbefore pass a null reference child straight in.
bool holds(t_linklist *list, void *node)
{
    return list && node && linklist_objptr2index(list, node) >= 0;
}

// The tree's lists take no lock of their own: their changes run inside the
// global critical region, and a tree is read by one thread at a time.
t_linklist *new_list()
{
    return linklist_new_locktype(LINKLIST_LOCK_NONE);
}

// The list is made at the first child, so a null childnodes means that none was ever added or that
// they were all removed. The result is null when the list can't be made, and callers have to check
// it.
t_linklist *children_of(t_xmltree_node *x)
{
    if (!x->childnodes)
        x->childnodes = new_list();
    return x->childnodes;
}

// A document's own ownerdocument is null, so its direct children get the document itself and
// deeper nodes inherit it from their parent. Under a parent that belongs to no document, the
// parent is stored instead, so ownerdocument need not point to a document. Only the child is
// changed, not the nodes below it.
void adopt(t_xmltree_node *parent, t_xmltree_node *child)
{
    child->parent = parent;
    child->ownerdocument = parent->ownerdocument ? parent->ownerdocument : parent;
}

// Sibling links and the first and last child from the list's order.
void relink(t_xmltree_node *x)
{
    t_xmltree_node *prev = nullptr;
    x->firstchild = nullptr;
    for (t_linklist_node *n = x->childnodes ? x->childnodes->head : nullptr; n; n = n->next) {
        auto *c = as_node(n->element);
        // Marked entries are passed over as if they were absent, so the sibling links never lead
        // to them.
        if (!c || n->marked)
            continue;
        c->previoussibling = prev;
        // Set to null first and filled in when the next child comes by, so the last child ends
        // with null. For A, B, C: A gets next B on B's turn, B gets next C on C's turn, and C
        // keeps null.
        c->nextsibling = nullptr;
        if (prev)
            prev->nextsibling = c;
        else
            x->firstchild = c;
        prev = c;
    }
    // With an empty list prev is still null here, so first and last child are both null.
    x->lastchild = prev;
}

// Walks depth first and tests a node before its children, so matches come in document order. The
// starting node is tested too. The list is made at the first match, so the caller's pointer stays
// null when nothing matches. The recursion goes as deep as the tree does.
void collect(t_xmltree_node *x, t_symbol *name, t_linklist **out)
{
    if (x->name == name) {
        if (!*out) {
            *out = new_list();
            // The nodes still belong to their parents' lists. The flag makes this list hold
            // references, so that freeing the result does not free parts of the tree.
            linklist_flags(*out, CONTAINER_FLAG_REF);
        }
        linklist_append(*out, x);
    }
    for (t_xmltree_node *c = x->firstchild; c; c = c->nextsibling)
        collect(c, name, out);
}

// The list's comparison takes two elements and no extra argument, so the caller's function and
// argument travel here. Being per thread, it keeps sorts on different threads apart; nested sorts
// on one thread are handled by saving and restoring it in xmltree_node_sortchildlist.
thread_local struct {
    t_xmltree_cmpfn fn;
    void *arg;
} s_sort;

t_atom_long sort_trampoline(void *a, void *b)
{
    return s_sort.fn(a, b, s_sort.arg);
}

// The classes, kept so that the parser's many constructions skip the lookup.
t_kivclass *s_document_class, *s_element_class, *s_attribute_class, *s_text_class, *s_comment_class,
    *s_cdata_class;

// The class pointer is null until xmltree_init has registered the class, and stays null if the
// class could not be made. The constructors then return null.
void *node_alloc(t_kivclass *c)
{
    return c ? object_alloc(c) : nullptr;
}

template <class F> void add(t_kivclass *c, F f, const char *name, short type = A_CANT)
{
    class_addmethod(c, data_method(f), name, type, 0);
}

// The offset counts from the start of the object. With get and set left null, the offset alone
// describes the attribute; a setter is passed where storing needs code of its own, as for
// filename.
void add_offset_attr(t_kivclass *c, const char *name, const char *type, long offset, method get = nullptr,
                     method set = nullptr)
{
    class_addattr(c, attr_offset_new(name, gensym(type), 0, get, set, offset));
}

t_kivclass *make_class(const char *name, method mnew, method mfree, long size)
{
    t_kivclass *c = class_new(name, mnew, mfree, size, nullptr, A_GIMME, 0);
    return c;
}

// Serves as the message handler of both documents and elements, and the typed functions further
// down call it too. Returns null, not an empty list, when nothing matches or an argument is
// missing.
void *msg_getelementsbytagname(t_xmltree_node *x, t_symbol *name)
{
    t_linklist *list = nullptr;
    if (x && name)
        collect(x, name, &list);
    return list;
}

} // namespace

const xmltree_syms &xmltree_symbols()
{
    return s_syms;
}

// Compares symbols by address, so only the four spellings registered in xmltree_init pass. A null
// symbol is refused.
bool xmltree_encoding_accepted(t_symbol *e)
{
    return e && (e == s_syms.utf8 || e == s_syms.utf16 || e == s_syms.latin1 || e == s_syms.ascii);
}

// The buffer must have room for MAX_PATH_CHARS characters, since that is the limit given to the
// copy. When the result is false the buffer has not been touched.
bool xmltree_first_name(long ac, const t_atom *av, char *name)
{
    if (ac <= 0 || !av || av->type != A_SYM || !av->value.w_sym)
        return false;
    strncpy_zero(name, av->value.w_sym->name, MAX_PATH_CHARS);
    return true;
}

// True for the three types built by xmltree_charnode_new, that is, for the nodes that carry data
// and length and may be treated as t_xmltree_charnode.
bool xmltree_is_charnode(const t_xmltree_node *x)
{
    return x && (x->type == s_syms.text || x->type == s_syms.comment || x->type == s_syms.cdata);
}

// ---------------------------------------------------------------- construction

void xmltree_node_new(t_xmltree_node *x, t_symbol *name, t_symbol *type)
{
    if (!x)
        return;
    // The name is never left null, so code that compares or prints names needs no check. The
    // pointers below are cleared because the memory may come straight from an arena block, and
    // because xmltree_node_free tests them.
    x->name = name ? name : s_syms.empty;
    x->v_atoms = nullptr;
    x->v_count = 0;
    x->v_text = nullptr;
    x->type = type;
    x->parent = nullptr;
    x->childnodes = nullptr;
    x->firstchild = x->lastchild = x->previoussibling = x->nextsibling = nullptr;
    x->attributes = nullptr;
    x->ownerdocument = nullptr;
    // Goes with the empty value above. xmltree_arena_attribute sets 2 here once it has stored a
    // text in v_text.
    x->v_state = 0;
}

// Frees what hangs below the node and its value, but leaves the parent and siblings as they are. A
// node that is still linked has to be taken out of its parent's list and sibling chain first, as
// xmltree_node_removechild does.
void xmltree_node_free(t_xmltree_node *x)
{
    if (!x)
        return;
    // The lists own their nodes: freeing them frees the whole subtree.
    if (x->childnodes)
        object_free(x->childnodes);
    // Cleared together with the first and last child, which would otherwise point to freed nodes.
    x->childnodes = nullptr;
    x->firstchild = x->lastchild = nullptr;
    if (x->attributes)
        object_free(x->attributes);
    x->attributes = nullptr;
    xmltree_node_nodevalue_clear(x);
}

// Data stays null until bytes are appended or the arena stores a copy. The length counts the bytes
// without the closing zero.
void xmltree_charnode_new(t_xmltree_charnode *x, t_symbol *name, t_symbol *type)
{
    if (!x)
        return;
    xmltree_node_new(&x->node, name, type);
    x->length = 0;
    x->data = nullptr;
}

void xmltree_charnode_free(t_xmltree_charnode *x)
{
    if (!x)
        return;
    xmltree_node_free(&x->node);
    sysmem_freeptr(x->data);
    // Pointer and length are reset together, so that the length never speaks of bytes that are
    // gone.
    x->data = nullptr;
    x->length = 0;
}

// The arguments are ignored. A new document has no header or processing instruction and uses
// utf-8. Its ownerdocument stays null, which adopt relies on to recognise the top of the tree.
void *xmltree_document_new(t_symbol *, long, t_atom *)
{
    auto *x = static_cast<t_xmltree_document *>(node_alloc(s_document_class));
    if (!x)
        return nullptr;
    xmltree_node_new(&x->node, s_syms.empty, s_syms.document);
    x->filename = s_syms.empty;
    x->path = 0;
    x->currentnode = nullptr;
    x->depth = 0;
    x->header = 0;
    x->encoding = s_syms.utf8;
    x->pi = 0;
    x->pi_target = x->pi_data = s_syms.empty;
    x->converter = nullptr;
    return x;
}

// The converter is null in a new document, so one that never needed it has nothing to free here.
void xmltree_document_free(t_xmltree_document *x)
{
    if (!x)
        return;
    xmltree_node_free(&x->node);
    if (x->converter)
        object_free(x->converter);
    x->converter = nullptr;
}

// The first symbol of the arguments becomes the tag name; without one the name is the empty
// symbol. The new element has no parent and no document, and create_named adds the latter.
void *xmltree_element_new(t_symbol *, long ac, t_atom *av)
{
    auto *x = static_cast<t_xmltree_element *>(node_alloc(s_element_class));
    if (x)
        xmltree_node_new(&x->node, first_symbol(ac, av, s_syms.empty), s_syms.element);
    return x;
}

void xmltree_element_free(t_xmltree_element *x)
{
    if (x)
        xmltree_node_free(&x->node);
}

void *xmltree_attribute_new(t_symbol *, long ac, t_atom *av)
{
    auto *x = static_cast<t_xmltree_attribute *>(node_alloc(s_attribute_class));
    if (x) {
        xmltree_node_new(&x->node, first_symbol(ac, av, s_syms.empty), s_syms.attribute);
        x->specified = 0;
    }
    return x;
}

void xmltree_attribute_free(t_xmltree_attribute *x)
{
    if (x)
        xmltree_node_free(&x->node);
}

// Ignores its arguments, since the name of a text node is the same symbol as its type. Comments
// and CDATA sections work alike, which is why create_char can pass a null name.
void *xmltree_text_new(t_symbol *, long, t_atom *)
{
    auto *x = static_cast<t_xmltree_text *>(node_alloc(s_text_class));
    if (x)
        xmltree_charnode_new(x, s_syms.text, s_syms.text);
    return x;
}

void xmltree_text_free(t_xmltree_text *x)
{
    xmltree_charnode_free(x);
}

void *xmltree_comment_new(t_symbol *, long, t_atom *)
{
    auto *x = static_cast<t_xmltree_comment *>(node_alloc(s_comment_class));
    if (x)
        xmltree_charnode_new(x, s_syms.comment, s_syms.comment);
    return x;
}

void xmltree_comment_free(t_xmltree_comment *x)
{
    xmltree_charnode_free(x);
}

void *xmltree_cdata_new(t_symbol *, long, t_atom *)
{
    auto *x = static_cast<t_xmltree_cdata *>(node_alloc(s_cdata_class));
    if (x)
        xmltree_charnode_new(x, s_syms.cdata, s_syms.cdata);
    return x;
}

void xmltree_cdata_free(t_xmltree_cdata *x)
{
    xmltree_charnode_free(x);
}

// ---------------------------------------------------------------- documents

namespace
{

using constructor = void *(*)(t_symbol *, long, t_atom *);

// The class's own constructor, called straight: a parse makes a node for
// every tag and text, and the lookup by name would cost as much as the node.
void *create_named(t_xmltree_document *x, constructor make, t_symbol *name)
{
    if (!x)
        return nullptr;
    // The constructors take their name as the first atom of a message, so it is wrapped in one
    // here. The selector can be null because they do not read it.
    t_atom a;
    atom_setsym(&a, name ? name : s_syms.empty);
    auto *n = as_node(make(nullptr, 1, &a));
    // Only the document is recorded. The node has no parent yet, and the caller has to free it
    // unless it gets attached to the tree.
    if (n)
        n->ownerdocument = &x->node;
    return n;
}

// A null text counts as zero bytes whatever the count says, and gives a node with empty text
// rather than a failure.
t_xmltree_charnode *create_char(t_xmltree_document *x, constructor make, const char *text, long count)
{
    auto *n = static_cast<t_xmltree_charnode *>(create_named(x, make, nullptr));
    // A node that could not take its text is freed at once, so the caller gets either a complete
    // node or null.
    if (n && xmltree_charnode_appendbytes(n, text ? text : "", text ? count : 0) != 0) {
        object_free(n);
        return nullptr;
    }
    return n;
}

} // namespace

t_xmltree_element *xmltree_document_createelement(t_xmltree_document *x, t_symbol *tag)
{
    return static_cast<t_xmltree_element *>(create_named(x, xmltree_element_new, tag));
}

t_xmltree_attribute *xmltree_document_createattribute(t_xmltree_document *x, t_symbol *name)
{
    return static_cast<t_xmltree_attribute *>(create_named(x, xmltree_attribute_new, name));
}

t_xmltree_text *xmltree_document_createtextnode(t_xmltree_document *x, const char *text)
{
    return create_char(x, xmltree_text_new, text, text ? long(std::strlen(text)) : 0);
}

t_xmltree_comment *xmltree_document_createcomment(t_xmltree_document *x, const char *text)
{
    return create_char(x, xmltree_comment_new, text, text ? long(std::strlen(text)) : 0);
}

// Takes the count from the caller where xmltree_document_createtextnode measures with strlen, so a
// piece from the middle of a larger buffer can be used without copying it first.
t_xmltree_text *xmltree_document_createtextbytes(t_xmltree_document *x, const char *bytes, long count)
{
    return create_char(x, xmltree_text_new, bytes, count);
}

t_xmltree_cdata *xmltree_document_createcdatasection(t_xmltree_document *x, const char *text)
{
    return create_char(x, xmltree_cdata_new, text, text ? long(std::strlen(text)) : 0);
}

// An encoding that is not accepted, or null, is no error: the header is switched off and the
// encoding goes back to utf-8. With "utf-16" the result is header 1 and utf-16; with an unknown
// name it is header 0 and utf-8, and both return 0.
t_kiv_err xmltree_document_createheader(t_xmltree_document *x, t_symbol *encoding)
{
    if (!x)
        return -1;
    const bool ok = xmltree_encoding_accepted(encoding);
    x->header = ok ? 1 : 0;
    x->encoding = ok ? encoding : s_syms.utf8;
    return 0;
}

// A document has room for one instruction, so a second call replaces the first. Null arguments are
// stored as the empty symbol.
t_kiv_err xmltree_document_createprocessinginstruction(t_xmltree_document *x, t_symbol *target,
                                                       t_symbol *data)
{
    if (!x)
        return -1;
    x->pi = 1;
    x->pi_target = target ? target : s_syms.empty;
    x->pi_data = data ? data : s_syms.empty;
    return 0;
}

t_linklist *xmltree_document_getelementsbytagname(t_xmltree_document *x, t_symbol *name)
{
    return static_cast<t_linklist *>(msg_getelementsbytagname(x ? &x->node : nullptr, name));
}

t_linklist *xmltree_element_getelementsbytagname(t_xmltree_element *x, t_symbol *name)
{
    return static_cast<t_linklist *>(msg_getelementsbytagname(x ? &x->node : nullptr, name));
}

// The setter of the filename attribute. It only stores the symbol and reads no file; a value that
// does not start with a symbol clears the name to the empty one.
t_kiv_err xmltree_document_filename(t_xmltree_document *x, void *, long ac, t_atom *av)
{
    if (!x)
        return -1;
    x->filename = first_symbol(ac, av, s_syms.empty);
    return 0;
}

// ---------------------------------------------------------------- the parse's arena

namespace
{

// Blocks stay below the size the system allocator maps apart; a part larger
// than an eighth of one is made apart, so that a long text or value does not
// leave most of a block unused (nor keep one alive on its own once the rest
// has gone).
constexpr size_t k_arena_block = 60 * 1024;
// 61440 / 8 = 7680 bytes. The limit is compared with the part's header and rounding included, so
// the largest content is a little smaller.
constexpr size_t k_arena_largest = k_arena_block / 8;
// Every part takes at least 16 bytes (a header, or a list node), so this
// many shares cover any block; the ones not handed out go back at close.
constexpr uint32_t k_arena_shares = uint32_t(k_arena_block / 16);
static_assert(sizeof(t_linklist_node) >= 16, "a list node takes at least a share's room");

// Rounds up to a multiple of 8, so that parts laid one after another stay aligned: 13 becomes 16,
// 16 stays 16 and 0 stays 0.
constexpr size_t rounded(size_t bytes)
{
    return (bytes + 7) & ~size_t(7);
}

} // namespace

// Placing is all or nothing: if one of these classes cannot be placed, objects of every class come
// from their constructors. The list class counts too, since child and attribute lists are also
// placed. The class pointers are read here, so xmltree_init must have run before an arena is made.
xmltree_arena::xmltree_arena()
{
    m_placing = data_placeable(s_element_class) && data_placeable(s_attribute_class) &&
                data_placeable(s_text_class) && data_placeable(s_comment_class) &&
                data_placeable(s_cdata_class) && data_placeable(linklist_class_made());
}

bool xmltree_arena::room(size_t bytes)
{
    // With 61000 bytes used, a request for 500 would end at 61500, past 61440, so it starts a new
    // block. The rest of the old block stays unused.
    if (m_block && m_used + bytes <= k_arena_block)
        return true;
    // The old block is given up, not freed: the parts handed out from it keep their shares and may
    // live on for as long as the tree does.
    close();
    m_block = static_cast<char *>(sysmem_group_new(long(k_arena_block), k_arena_shares));
    // The group's own head sits at the start of the block, so parts begin after it. If the block
    // could not be made, m_block is null and the next request tries again.
    m_used = size_t(k_sysmem_group_head);
    m_parts = 0;
    return m_block != nullptr;
}

// Both ways out give memory that is released with sysmem_freeptr, so owners such as
// xmltree_charnode_free need not know where it came from.
void *xmltree_arena::part(size_t bytes)
{
    const size_t need = size_t(k_sysmem_part_header) + rounded(bytes);
    // The room test comes last on purpose: room may close the current block, which must not happen
    // for a part that is too large and gets its own allocation anyway.
    if (bytes == 0 || need > k_arena_largest || !room(need))
        return sysmem_newptr(long(bytes));
    void *p = sysmem_group_part(m_block, long(m_used), long(bytes));
    m_used += need;
    m_parts++;
    return p;
}

// A list node gets no part header. Its distance from the start of the block is passed back instead
// and travels with the node into the list. On failure the offset is not written.
t_linklist_node *xmltree_arena::node(long *offset)
{
    const size_t need = rounded(sizeof(t_linklist_node));
    if (!room(need))
        return nullptr;
    *offset = long(m_used);
    auto *n = reinterpret_cast<t_linklist_node *>(m_block + m_used);
    m_used += need;
    m_parts++;
    return n;
}

void xmltree_arena::close()
{
    // The block starts with 3840 shares. After 100 parts, 3740 are returned here and 100 remain,
    // one for each part, so the block goes when the last part is released. Without this step the
    // unused shares would keep it alive for good.
    if (m_block)
        sysmem_group_release_parts(m_block, k_arena_shares - m_parts);
    // With the pointer cleared, a second close does nothing and the next request starts a fresh
    // block.
    m_block = nullptr;
    m_used = 0;
    m_parts = 0;
}

namespace
{

// An instance of the class in the arena, its header as object_alloc writes
// it; null when the class must be made by its constructor.
void *arena_object(xmltree_arena &a, t_kivclass *c, size_t size)
{
    // The constructor does not run for a placed object, so the caller has to set the fields after
    // the header itself, as the arena functions below do through xmltree_node_new and
    // xmltree_charnode_new.
    if (!a.placing())
        return nullptr;
    void *x = a.part(size);
    if (x)
        data_place_object(c, x, size);
    return x;
}

// A list as new_list() makes it, in the arena when the class allows.
t_linklist *arena_list(xmltree_arena &a)
{
    // A null from the arena, whether placing is off or memory ran out, leads to an ordinary list
    // below. Either kind can hold placed and ordinary nodes, as arena_append chooses for each
    // entry.
    if (auto *x = static_cast<t_linklist *>(arena_object(a, linklist_class_made(), sizeof(t_linklist)))) {
        linklist_init_placed_unlocked(x);
        return x;
    }
    return new_list();
}

// Does not ask whether placing is on: list nodes are taken from the block even when the objects
// come from their constructors. The plain append is the way out when no block can be had.
bool arena_append(xmltree_arena &a, t_linklist *list, void *o)
{
    long offset = 0;
    if (t_linklist_node *n = a.node(&offset))
        return linklist_append_placed(list, n, o, offset) >= 0;
    return linklist_append(list, o) >= 0;
}

char *arena_copy(xmltree_arena &a, const char *bytes, size_t count)
{
    // One byte more for the closing zero. An empty text therefore still takes one byte and gives a
    // valid pointer, so null can only mean that memory ran out.
    auto *p = static_cast<char *>(a.part(count + 1));
    if (p) {
        if (count)
            std::memcpy(p, bytes, count);
        p[count] = 0;
    }
    return p;
}

} // namespace

t_xmltree_element *xmltree_arena_element(xmltree_arena &a, t_xmltree_document *doc, t_symbol *tag)
{
    if (!doc)
        return nullptr;
    auto *x = static_cast<t_xmltree_element *>(arena_object(a, s_element_class, sizeof(t_xmltree_element)));
    // Null means that the class cannot be placed or that no memory was found. The ordinary route
    // is tried in both cases, and its result has the same fields.
    if (!x)
        return xmltree_document_createelement(doc, tag);
    xmltree_node_new(&x->node, tag ? tag : s_syms.empty, s_syms.element);
    x->node.ownerdocument = &doc->node;
    return x;
}

// The value is copied, so the caller's buffer may be reused at once. A null value is refused,
// while an empty one is allowed.
t_xmltree_attribute *xmltree_arena_attribute(xmltree_arena &a, t_xmltree_document *doc, t_symbol *name,
                                             const char *value)
{
    if (!doc || !value)
        return nullptr;
    auto *x =
        static_cast<t_xmltree_attribute *>(arena_object(a, s_attribute_class, sizeof(t_xmltree_attribute)));
    if (!x) {
        x = xmltree_document_createattribute(doc, name);
        // As in the arena route, an attribute without its value is not handed out but freed.
        if (x && xmltree_node_setnodevalasstring(&x->node, value) != 0) {
            object_free(x);
            return nullptr;
        }
        return x;
    }
    xmltree_node_new(&x->node, name ? name : s_syms.empty, s_syms.attribute);
    x->specified = 0;
    x->node.ownerdocument = &doc->node;
    x->node.v_text = arena_copy(a, value, std::strlen(value));
    if (!x->node.v_text) {
        // The node was initialised before the copy was tried, so the regular free finds null
        // pointers where nothing was stored.
        object_free(x);
        return nullptr;
    }
    // Set only after the text is in place, so that the state never announces a value that is
    // missing.
    x->node.v_state = 2;
    return x;
}

// The type is written into the node as name and type just as it is passed, so it should be one of
// the text, comment and cdata symbols. Null bytes are accepted when the count is not positive and
// give an empty node.
t_xmltree_charnode *xmltree_arena_charnode(xmltree_arena &a, t_xmltree_document *doc, t_symbol *type,
                                           const char *bytes, long count)
{
    if (!doc || (!bytes && count > 0))
        return nullptr;
    // A type other than cdata or comment falls to the text class, and the constructor below is
    // chosen by the same rule.
    t_kivclass *c = type == s_syms.cdata ? s_cdata_class : type == s_syms.comment ? s_comment_class : s_text_class;
    auto *x = static_cast<t_xmltree_charnode *>(arena_object(a, c, sizeof(t_xmltree_charnode)));
    if (!x) {
        constructor make = type == s_syms.cdata     ? xmltree_cdata_new
                           : type == s_syms.comment ? xmltree_comment_new
                                                    : xmltree_text_new;
        return create_char(doc, make, bytes, count);
    }
    xmltree_charnode_new(x, type, type);
    x->node.ownerdocument = &doc->node;
    // A negative count is taken as 0, here and in the length below, so that both describe the same
    // bytes.
    x->data = arena_copy(a, bytes ? bytes : "", bytes ? size_t(std::max(count, 0L)) : 0);
    if (!x->data) {
        object_free(x);
        return nullptr;
    }
    x->length = t_atom_long(bytes ? std::max(count, 0L) : 0);
    return x;
}

namespace
{
// A child already in its parent's list becomes the last of its siblings.
void link_last(t_xmltree_node *x, t_xmltree_node *child)
{
    // Has to be read before lastchild is overwritten below. Using the stored last child, an append
    // needs no walk through the siblings, which matters for nodes with many children.
    child->previoussibling = x->lastchild;
    child->nextsibling = nullptr;
    if (x->lastchild)
        x->lastchild->nextsibling = child;
    else
        x->firstchild = child;
    x->lastchild = child;
    adopt(x, child);
}
} // namespace

t_kiv_err xmltree_arena_appendchild(xmltree_arena &a, t_xmltree_node *x, t_xmltree_node *child)
{
    if (!x || !child)
        return -1;
    CriticalRegion region;
    if (!x->childnodes)
        x->childnodes = arena_list(a);
    // The links are touched only after the list has taken the child. On -4 the child is unchanged
    // apart from still having no place in this list, and it remains the caller's to free.
    if (!x->childnodes || !arena_append(a, x->childnodes, child))
        return -4;
    link_last(x, child);
    return 0;
}

t_kiv_err xmltree_arena_setattributenode(xmltree_arena &a, t_xmltree_element *x, t_xmltree_attribute *attr)
{
    if (!x || !attr)
        return -1;
    // Two names of a tag are distinct, yet their symbols may meet (a name
    // longer than a symbol holds): the later one replaces the earlier, as
    // xmltree_element_setattributenode does.
    if (x->node.attributes)
        for (t_linklist_node *n = x->node.attributes->head; n; n = n->next)
            if (n->element && !n->marked && static_cast<t_xmltree_node *>(n->element)->name == attr->node.name) {
                // The loop stops right after the deletion, because n went with the entry and its
                // next pointer can no longer be read.
                linklist_deleteobject(x->node.attributes, n->element);
                break;
            }
    if (!x->node.attributes)
        x->node.attributes = arena_list(a);
    if (!x->node.attributes || !arena_append(a, x->node.attributes, attr))
        return -4;
    // Attributes get a document but no parent: they hang in the element's attribute list and are
    // not part of the sibling chain.
    if (!attr->node.ownerdocument)
        attr->node.ownerdocument = x->node.ownerdocument;
    return 0;
}

// ---------------------------------------------------------------- tree operations

t_kiv_err xmltree_node_appendchild(t_xmltree_node *x, t_xmltree_node *newchild)
{
    // The child must not be in another list when it comes here: neither this function nor
    // link_last takes it out of a former parent. Returns -1 for a missing argument and -4 when the
    // list could not take the child.
    if (!x || !newchild)
        return -1;
    CriticalRegion region;
    t_linklist *list = children_of(x);
    if (!list || linklist_append(list, newchild) < 0)
        return -4;
    link_last(x, newchild);
    return 0;
}

t_kiv_err xmltree_node_insertbefore(t_xmltree_node *x, t_xmltree_node *newchild, t_xmltree_node *refchild)
{
    if (!x || !newchild)
        return -1;
    CriticalRegion region;
    t_linklist *list = children_of(x);
    if (!list)
        return -4;
    // A reference child that is null or belongs to another parent is replaced by the first child,
    // so the new node goes to the front. In an empty list this leaves null, and the node is
    // appended below.
    if (!holds(list, refchild))
        refchild = x->firstchild;
    if (refchild) {
        if (!linklist_insertbeforeobjptr(list, newchild, refchild))
            return -4;
        // The reference child's old previous sibling is needed twice before it is overwritten at
        // the end. For A, B with N put before B: N gets A and B as neighbours, A's next becomes N,
        // then B's previous becomes N. The last child cannot change in this branch, since the
        // reference child comes after the new one.
        newchild->previoussibling = refchild->previoussibling;
        newchild->nextsibling = refchild;
        if (refchild->previoussibling)
            refchild->previoussibling->nextsibling = newchild;
        else
            x->firstchild = newchild;
        refchild->previoussibling = newchild;
    } else {
        // Reached only when the node has no children, so the new child is both first and last.
        if (linklist_append(list, newchild) < 0)
            return -4;
        newchild->previoussibling = newchild->nextsibling = nullptr;
        x->firstchild = x->lastchild = newchild;
    }
    adopt(x, newchild);
    return 0;
}

t_kiv_err xmltree_node_replacechild(t_xmltree_node *x, t_xmltree_node *newchild, t_xmltree_node *oldchild)
{
    if (!x || !oldchild || !x->childnodes || !linklist_getsize(x->childnodes))
        return -1;
    // Replacing a node by itself counts as done. It has to be caught here, since going on would
    // free the node that was just put into the list.
    if (!newchild || newchild == oldchild)
        return newchild ? 0 : -1;
    CriticalRegion region;
    if (linklist_substitute(x->childnodes, oldchild, newchild) != 0)
        return 0;
    // The new child takes over both neighbours, and these and the parent's end pointers are then
    // turned from the old child to the new one.
    newchild->previoussibling = oldchild->previoussibling;
    newchild->nextsibling = oldchild->nextsibling;
    if (newchild->previoussibling)
        newchild->previoussibling->nextsibling = newchild;
    if (newchild->nextsibling)
        newchild->nextsibling->previoussibling = newchild;
    if (x->firstchild == oldchild)
        x->firstchild = newchild;
    if (x->lastchild == oldchild)
        x->lastchild = newchild;
    adopt(x, newchild);
    // Comes last because the links are copied from the old child. The caller's pointer to it must
    // not be used afterwards.
    object_free(oldchild);
    return 0;
}

t_kiv_err xmltree_node_removechild(t_xmltree_node *x, t_xmltree_node *oldchild)
{
    if (!x || !oldchild || !x->childnodes || !linklist_getsize(x->childnodes))
        return -1;
    CriticalRegion region;
    // Checked before the links are touched: a node from another parent has siblings of its own,
    // and unlinking it would change that other tree.
    if (!holds(x->childnodes, oldchild))
        return -1;
    // Both neighbours are read while the child still exists. Removing B from A, B, C joins A and
    // C; removing a sole child leaves first and last child null.
    t_xmltree_node *prev = oldchild->previoussibling;
    t_xmltree_node *next = oldchild->nextsibling;
    if (prev)
        prev->nextsibling = next;
    if (next)
        next->previoussibling = prev;
    if (x->firstchild == oldchild)
        x->firstchild = next;
    if (x->lastchild == oldchild)
        x->lastchild = prev;
    // The entry is deleted after the chain has been closed around it, so no sibling link leads to
    // the removed node.
    linklist_deleteobject(x->childnodes, oldchild);
    return 0;
}

t_kiv_err xmltree_node_removeallchildren(t_xmltree_node *x)
{
    if (!x)
        return -1;
    CriticalRegion region;
    if (x->childnodes)
        object_free(x->childnodes);
    // Back to the state of a new node; children_of makes another list at the next append. Having
    // no children to begin with is not an error.
    x->childnodes = nullptr;
    x->firstchild = x->lastchild = nullptr;
    return 0;
}

long xmltree_node_haschildnodes(t_xmltree_node *x)
{
    // A list that has become empty through removals is kept by the node, so its size has to be
    // asked as well as its presence.
    return x && x->childnodes && linklist_getsize(x->childnodes) > 0 ? 1 : 0;
}

t_kiv_err xmltree_node_sortchildlist(t_xmltree_node *x, t_xmltree_cmpfn fn, void *arg)
{
    // A node without children gives -1, not success, so callers cannot take that value for a
    // failed sort alone.
    if (!x || !fn || !xmltree_node_haschildnodes(x))
        return -1;
    CriticalRegion region;
    const auto saved = s_sort; // a comparison may sort another node's children
    s_sort.fn = fn;
    s_sort.arg = arg;
    linklist_sort(x->childnodes, sort_trampoline);
    s_sort = saved;
    // The links follow the new order, so that a walk by siblings and a walk
    // of the list agree.
    relink(x);
    return 0;
}

void *xmltree_node_clonenode(t_xmltree_node *)
{
    return nullptr;
}

void *xmltree_text_splittext(t_xmltree_text *)
{
    return nullptr;
}

void *xmltree_cdata_splittext(t_xmltree_cdata *)
{
    return nullptr;
}

// ---------------------------------------------------------------- elements and attributes

t_atom_long xmltree_attr_symcompare(t_xmltree_attribute *x, t_symbol *name)
{
    // Returns 1 for a match, as linklist_findfirst needs it in xmltree_element_getattributenode.
    // Names are compared by symbol address.
    return x && name && x->node.name == name ? 1 : 0;
}

t_atom_long xmltree_element_symcompare(t_xmltree_node *x, t_symbol *name)
{
    return x && name && x->name == name ? 1 : 0;
}

t_xmltree_attribute *xmltree_element_getattributenode(t_xmltree_element *x, t_symbol *name)
{
    if (!x || !name || !x->node.attributes)
        return nullptr;
    // Stays null when no attribute matches, and this is then the result. A found attribute still
    // belongs to the element.
    void *found = nullptr;
    linklist_findfirst(x->node.attributes, &found, data_fn<t_linklist_fn>(xmltree_attr_symcompare), name);
    return static_cast<t_xmltree_attribute *>(found);
}

void *xmltree_element_setattributenode(t_xmltree_element *x, t_xmltree_attribute *attr)
{
    if (!x || !attr)
        return nullptr;
    t_xmltree_attribute *held = xmltree_element_getattributenode(x, attr->node.name);
    // Setting an attribute that the element already holds must end here; otherwise the lines below
    // would delete it and then append it again.
    if (held == attr)
        return nullptr;
    if (held)
        linklist_deleteobject(x->node.attributes, held);
    if (!x->node.attributes)
        x->node.attributes = new_list();
    linklist_append(x->node.attributes, attr);
    if (!attr->node.ownerdocument)
        attr->node.ownerdocument = x->node.ownerdocument;
    // Null is the result in every case, so it tells the caller nothing about success.
    return nullptr;
}

t_kiv_err xmltree_element_removeattributenode(t_xmltree_element *x, t_xmltree_attribute *attr)
{
    if (!x || !attr)
        return 0;
    // The attribute is looked up by name, not by address, so what is removed is the element's
    // attribute of that name. Finding none also returns 0, unlike xmltree_element_removeattribute,
    // which gives -1.
    if (t_xmltree_attribute *held = xmltree_element_getattributenode(x, attr->node.name))
        linklist_deleteobject(x->node.attributes, held);
    return 0;
}

t_kiv_err xmltree_element_removeattribute(t_xmltree_element *x, t_symbol *name)
{
    t_xmltree_attribute *held = xmltree_element_getattributenode(x, name);
    if (!held)
        return -1;
    linklist_deleteobject(x->node.attributes, held);
    return 0;
}

t_kiv_err xmltree_element_getattribute(t_xmltree_element *x, t_symbol *name, long *ac, t_atom **av)
{
    t_xmltree_attribute *held = xmltree_element_getattributenode(x, name);
    if (!held || !ac || !av)
        return -1;
    *ac = 0;
    *av = nullptr;
    // Goes through the nodevalue attribute and so ends in xmltree_node_getnodevalue, giving the
    // same atoms as a query on the attribute node itself. The count and pointer are cleared first
    // so that no old contents of the caller's variables reach it.
    return object_attr_getvalueof(&held->node.ob, s_syms.nodevalue, ac, av);
}

t_kiv_err xmltree_element_setattribute(t_xmltree_element *x, t_symbol *name, long ac, t_atom *av)
{
    if (!x || !name)
        return -1;
    t_xmltree_attribute *held = xmltree_element_getattributenode(x, name);
    if (!held) {
        // The owner may be a plain node, because adopt stores the parent when there is no
        // document. The type is therefore checked before the pointer is used as a document; in the
        // other case the attribute is made without an owner.
        auto *doc = reinterpret_cast<t_xmltree_document *>(x->node.ownerdocument);
        if (doc && doc->node.type == s_syms.document) {
            held = xmltree_document_createattribute(doc, name);
        } else {
            t_atom a;
            atom_setsym(&a, name);
            held = static_cast<t_xmltree_attribute *>(xmltree_attribute_new(nullptr, 1, &a));
        }
        if (!held)
            return -4;
        // The attribute joins the element before it gets its value, so from here on the element
        // owns it, even if setting the value returns an error.
        xmltree_element_setattributenode(x, held);
    }
    return xmltree_node_nodevalue(&held->node, nullptr, ac, av);
}

// ---------------------------------------------------------------- classes

void xmltree_node_addinterface(t_kivclass *c)
{
    if (!c)
        return;
    // The node value has no single field behind it, so it goes through a getter and a setter,
    // while the attributes below are read by offset. The same two functions also serve the
    // messages getnodevalueasatoms and setnodevalueasatoms.
    class_addattr(c, attribute_new("nodevalue", gensym("atom"), 0, data_method(xmltree_node_getnodevalue),
                                   data_method(xmltree_node_nodevalue)));
    add_offset_attr(c, "nodename", "symbol", offsetof(t_xmltree_node, name));
    add_offset_attr(c, "nodetype", "symbol", offsetof(t_xmltree_node, type));
    add_offset_attr(c, "parentnode", "object", offsetof(t_xmltree_node, parent));
    add_offset_attr(c, "childnodes", "object", offsetof(t_xmltree_node, childnodes));
    add_offset_attr(c, "firstchild", "object", offsetof(t_xmltree_node, firstchild));
    add_offset_attr(c, "lastchild", "object", offsetof(t_xmltree_node, lastchild));
    add_offset_attr(c, "previoussibling", "object", offsetof(t_xmltree_node, previoussibling));
    add_offset_attr(c, "nextsibling", "object", offsetof(t_xmltree_node, nextsibling));
    add_offset_attr(c, "attributes", "object", offsetof(t_xmltree_node, attributes));
    add_offset_attr(c, "ownerdocument", "object", offsetof(t_xmltree_node, ownerdocument));
    add(c, xmltree_node_insertbefore, "insertbefore");
    add(c, xmltree_node_replacechild, "replacechild");
    add(c, xmltree_node_removechild, "removechild");
    add(c, xmltree_node_appendchild, "appendchild");
    add(c, xmltree_node_haschildnodes, "haschildnodes");
    add(c, xmltree_node_clonenode, "clonenode");
    add(c, xmltree_node_removeallchildren, "removeallchildren");
    add(c, xmltree_node_setnodevalasstring, "setnodevalueasstring");
    add(c, xmltree_node_getnodevalasstring, "getnodevalueasstring");
    add(c, xmltree_node_nodevalue, "setnodevalueasatoms");
    add(c, xmltree_node_getnodevalue, "getnodevalueasatoms");
    add(c, xmltree_node_sortchildlist, "sortchildnodes");
}

void xmltree_charnode_addinterface(t_kivclass *c)
{
    if (!c)
        return;
    // Character nodes offer everything that plain nodes do and add the length and the editing
    // messages. The data pointer itself is not an attribute.
    xmltree_node_addinterface(c);
    add_offset_attr(c, "length", "long", offsetof(t_xmltree_charnode, length));
    add(c, xmltree_charnode_substringdata, "substringdata");
    add(c, xmltree_charnode_appenddata, "appenddata");
    add(c, xmltree_charnode_insertdata, "insertdata");
    add(c, xmltree_charnode_deletedata, "deletedata");
    add(c, xmltree_charnode_replacedata, "replacedata");
}

void xmltree_init(void)
{
    // Further calls, also from other threads, wait for the first to finish and then do nothing.
    // The symbols come before the classes because registration already uses nobox.
    std::call_once(s_once, [] {
        s_syms.nobox = gensym("nobox");
        s_syms.atomarray = gensym("atomarray");
        s_syms.nodevalue = gensym("nodevalue");
        s_syms.specified = gensym("specified");
        s_syms.document = gensym("document");
        s_syms.element = gensym("element");
        s_syms.attribute = gensym("attribute");
        s_syms.text = gensym("text");
        s_syms.comment = gensym("comment");
        s_syms.cdata = gensym("cdata");
        s_syms.empty = gensym("");
        s_syms.utf8 = gensym("utf-8");
        s_syms.utf16 = gensym("utf-16");
        s_syms.latin1 = gensym("iso-8859-1");
        s_syms.ascii = gensym("us-ascii");
        s_syms.charset_converter = gensym("charset_converter");

        if (t_kivclass *c = make_class("xmltree_document", data_method(xmltree_document_new),
                                       data_method(xmltree_document_free), sizeof(t_xmltree_document))) {
            add(c, xmltree_document_read, "read", A_GIMME);
            add(c, xmltree_document_write, "write", A_GIMME);
            add(c, xmltree_document_createelement, "createelement");
            add(c, xmltree_document_createtextnode, "createtextnode");
            add(c, xmltree_document_createcomment, "createcomment");
            add(c, xmltree_document_createcdatasection, "createcdatasection");
            add(c, xmltree_document_createheader, "createheader");
            add(c, xmltree_document_createprocessinginstruction, "createprocessinginstruction");
            add(c, xmltree_document_createattribute, "createattribute");
            add(c, msg_getelementsbytagname, "getelementsbytagname");
            // Registered directly because add passes one argument type in every case, while print
            // takes none.
            class_addmethod(c, data_method(xmltree_document_print), "print", 0);
            add(c, xmltree_document_read_frombuffer, "readbuffer");
            add_offset_attr(c, "filename", "symbol", offsetof(t_xmltree_document, filename), nullptr,
                            data_method(xmltree_document_filename));
            xmltree_node_addinterface(c);
            class_register(s_syms.nobox, c);
            // Set after registration, so a constructor finds the class only when it is complete.
            // The same order holds for the classes below, and one that could not be made leaves
            // its pointer null without stopping the rest.
            s_document_class = c;
        }
        if (t_kivclass *c = make_class("xmltree_element", data_method(xmltree_element_new),
                                       data_method(xmltree_element_free), sizeof(t_xmltree_element))) {
            add(c, xmltree_element_getattribute, "getattribute");
            add(c, xmltree_element_setattribute, "setattribute");
            add(c, xmltree_element_removeattribute, "removeattribute");
            add(c, xmltree_element_getattributenode, "getattributenode");
            add(c, xmltree_element_setattributenode, "setattributenode");
            add(c, xmltree_element_removeattributenode, "removeattributenode");
            add(c, msg_getelementsbytagname, "getelementsbytagname");
            // A second name for the field that nodename shows, like name on attributes: both read
            // the node's name symbol.
            add_offset_attr(c, "tagname", "symbol", offsetof(t_xmltree_node, name));
            xmltree_node_addinterface(c);
            class_register(s_syms.nobox, c);
            s_element_class = c;
        }
        if (t_kivclass *c = make_class("xmltree_attribute", data_method(xmltree_attribute_new),
                                       data_method(xmltree_attribute_free), sizeof(t_xmltree_attribute))) {
            add_offset_attr(c, "name", "symbol", offsetof(t_xmltree_node, name));
            add_offset_attr(c, "specified", "long", offsetof(t_xmltree_attribute, specified));
            xmltree_node_addinterface(c);
            class_register(s_syms.nobox, c);
            s_attribute_class = c;
        }
        if (t_kivclass *c = make_class("xmltree_text", data_method(xmltree_text_new),
                                       data_method(xmltree_text_free), sizeof(t_xmltree_text))) {
            add(c, xmltree_text_splittext, "splittext");
            // Brings the node interface with it, so the three character classes do not call
            // xmltree_node_addinterface themselves.
            xmltree_charnode_addinterface(c);
            class_register(s_syms.nobox, c);
            s_text_class = c;
        }
        if (t_kivclass *c = make_class("xmltree_comment", data_method(xmltree_comment_new),
                                       data_method(xmltree_comment_free), sizeof(t_xmltree_comment))) {
            xmltree_charnode_addinterface(c);
            class_register(s_syms.nobox, c);
            s_comment_class = c;
        }
        if (t_kivclass *c = make_class("xmltree_cdata", data_method(xmltree_cdata_new),
                                       data_method(xmltree_cdata_free), sizeof(t_xmltree_cdata))) {
            add(c, xmltree_cdata_splittext, "splittext");
            xmltree_charnode_addinterface(c);
            class_register(s_syms.nobox, c);
            s_cdata_class = c;
        }
    });
}

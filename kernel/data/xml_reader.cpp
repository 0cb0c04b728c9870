// Reading XML text into a document with expat: the parser's callbacks build
// nodes under a moving current node. A text that does not parse leaves the
// document as it was; internal entities (parameter entities of the document
// type too) expand only within expat's amplification limits, and external
// entities are refused when referenced, never fetched. What the tree cannot
// hold is told once per document, never dropped without a word: entity
// references that were skipped, and processing instructions other than one
// before every other node or one after them.
#include "kernel/data/xml_internal.h"

#include "kernel/data/byte_order_mark.h"
#include "kernel/data/dict_seams.h"
#include "kernel/files/path_services.h"
#include "kiv_charset.h"
#include "kiv_linklist.h"
#include "kiv_memory.h"
#include "kiv_object.h"
#include "kiv_path.h"
#include "kiv_post.h"
#include "kiv_strutils.h"
#include "kiv_symbols.h"
#include "kiv_sysfile.h"

// The system's expat is built with DTD support; the declarations of its
// amplification limits are only seen with this defined.
#ifndef XML_DTD
#define XML_DTD
#endif
#include <expat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Deeper trees would be walked (written, searched, freed) by recursion
// deeper than a thread's stack may allow.
constexpr t_atom_long k_max_depth = 1024;

// Tag and attribute names repeat throughout a document: a small table
// finds their symbols by their text before the symbol table is asked. Only
// a symbol named exactly by the text is kept, so a name the symbol table
// would shorten or rewrite always goes to it.
class Names
{
  public:
    t_symbol *get(const char *text)
    {
        if (!text)
            return gensym(text);
        uint32_t h = 2166136261u;
        for (const unsigned char *c = reinterpret_cast<const unsigned char *>(text); *c; c++)
            h = (h ^ *c) * 16777619u;
        t_symbol *&slot = m_slots[(h ^ (h >> 16)) % k_slots];
        if (slot && std::strcmp(slot->name, text) == 0)
            return slot;
        t_symbol *s = gensym(text);
        if (s && std::strcmp(s->name, text) == 0)
            slot = s;
        return s;
    }

  private:
    static constexpr size_t k_slots = 256;
    t_symbol *m_slots[k_slots] = {};
};

struct Parse {
    XML_Parser parser = nullptr;
    t_xmltree_document *doc = nullptr;
    // Character data arrives in pieces (a line at a time); it is gathered
    // here and stored once, so that a long text is copied once. A CDATA
    // section's node is made at its end, from its whole text.
    std::string pending;
    t_xmltree_node *pending_at = nullptr;
    bool in_cdata = false;
    xmltree_arena arena;
    Names names;
    std::string refused; // why a callback stopped the parse
    // Declared external entities, general and parameter ones, by system
    // id: a reference names only the system id to the loader.
    std::vector<std::pair<std::string, std::string>> external, external_parameter;
    std::vector<std::string> skipped; // entity references skipped, each once, the first ten
    bool skipped_more = false;
    long dropped = 0; // processing instructions the tree cannot hold
    bool placed_pi = false;
    bool root_seen = false;
    // The document's instruction, when it is not the parse's to replace.
    bool held_pi = false;
    // The first instruction after the root: kept once the parse ends with
    // no node after it, as the writer puts it after every node.
    bool trailing = false;
    std::string trailing_target, trailing_data;
    t_atom_long trailing_at = 0;
    // The children the document holds before the parse, and whether they
    // go once it succeeds (a file read replaces them).
    t_atom_long old_children = 0;
    bool replaces = false;
};

t_atom_long child_count(t_xmltree_node *x)
{
    return x->childnodes ? linklist_getsize(x->childnodes) : 0;
}

Parse *state(void *user)
{
    return static_cast<Parse *>(user);
}

// A text as the parser handed it over, or converted by the document's
// converter when it has one.
struct Decoded {
    Decoded(t_xmltree_document *doc, const char *text)
    {
        if (doc->converter && text)
            xmltree_document_decode(doc, text, &converted);
        value = converted ? converted : text;
    }
    ~Decoded() { sysmem_freeptr(converted); }
    Decoded(const Decoded &) = delete;
    Decoded &operator=(const Decoded &) = delete;
    char *converted = nullptr;
    const char *value;
};

void stop(Parse *p, std::string why)
{
    if (p->refused.empty())
        p->refused = std::move(why);
    XML_StopParser(p->parser, XML_FALSE);
}

void flush(Parse *p)
{
    if (p->pending.empty() || p->in_cdata)
        return;
    t_xmltree_node *at = p->pending_at;
    p->pending_at = nullptr;
    Decoded d(p->doc, p->doc->converter ? p->pending.c_str() : nullptr);
    const char *bytes = d.converted ? d.value : p->pending.data();
    const long count = d.converted ? long(std::strlen(d.value)) : long(p->pending.size());
    const xmltree_syms &s = xmltree_symbols();
    t_xmltree_charnode *target = nullptr;
    if (at->type == s.cdata)
        target = reinterpret_cast<t_xmltree_charnode *>(at);
    else if (at->lastchild && at->lastchild->type == s.text)
        target = reinterpret_cast<t_xmltree_charnode *>(at->lastchild);
    if (target) {
        if (xmltree_charnode_appendbytes(target, bytes, count) != 0)
            stop(p, "out of memory");
    } else if (t_xmltree_charnode *node = xmltree_arena_charnode(p->arena, p->doc, s.text, bytes, count)) {
        if (xmltree_arena_appendchild(p->arena, at, &node->node) != 0) {
            object_free(node);
            stop(p, "out of memory");
        }
    } else {
        stop(p, "out of memory");
    }
    // The gathering string keeps its room for the next text.
    p->pending.clear();
}

// Appends a new node to the current node; with `enter` it becomes the
// current node.
bool place(Parse *p, t_xmltree_node *node, bool enter)
{
    if (!node) {
        stop(p, "out of memory");
        return false;
    }
    t_xmltree_document *doc = p->doc;
    if (xmltree_arena_appendchild(p->arena, doc->currentnode, node) != 0) {
        object_free(node);
        stop(p, "out of memory");
        return false;
    }
    if (enter) {
        doc->currentnode = node;
        doc->depth++;
    }
    return true;
}

void leave(Parse *p)
{
    t_xmltree_document *doc = p->doc;
    doc->depth--;
    doc->currentnode = doc->currentnode->parent ? doc->currentnode->parent : &doc->node;
}

void XMLCALL on_declaration(void *user, const XML_Char *, const XML_Char *encoding, int)
{
    Parse *p = state(user);
    t_symbol *e = encoding ? gensym(encoding) : nullptr;
    xmltree_document_createheader(p->doc, e);
}

void XMLCALL on_start(void *user, const XML_Char *name, const XML_Char **attrs)
{
    Parse *p = state(user);
    flush(p);
    if (p->doc->currentnode == &p->doc->node)
        p->root_seen = true;
    if (p->doc->depth >= k_max_depth) {
        stop(p, "elements nested more than 1024 deep");
        return;
    }
    Decoded tag(p->doc, name);
    t_xmltree_element *el = xmltree_arena_element(p->arena, p->doc, p->names.get(tag.value));
    if (!place(p, el ? &el->node : nullptr, true))
        return;
    for (const XML_Char **a = attrs; a && a[0] && a[1]; a += 2) {
        Decoded an(p->doc, a[0]);
        Decoded av(p->doc, a[1]);
        t_xmltree_attribute *attr = xmltree_arena_attribute(p->arena, p->doc, p->names.get(an.value), av.value);
        if (!attr) {
            stop(p, "out of memory");
            return;
        }
        attr->specified = 1;
        if (xmltree_arena_setattributenode(p->arena, el, attr) != 0) {
            object_free(attr);
            stop(p, "out of memory");
            return;
        }
    }
}

void XMLCALL on_end(void *user, const XML_Char *)
{
    Parse *p = state(user);
    flush(p);
    leave(p);
}

void XMLCALL on_characters(void *user, const XML_Char *text, int length)
{
    Parse *p = state(user);
    if (length <= 0)
        return;
    if (p->pending.empty())
        p->pending_at = p->doc->currentnode;
    p->pending.append(text, size_t(length));
}

void XMLCALL on_comment(void *user, const XML_Char *text)
{
    Parse *p = state(user);
    flush(p);
    Decoded d(p->doc, text);
    const xmltree_syms &s = xmltree_symbols();
    t_xmltree_comment *c = xmltree_arena_charnode(p->arena, p->doc, s.comment, d.value,
                                                  d.value ? long(std::strlen(d.value)) : 0);
    place(p, c ? &c->node : nullptr, false);
}

void XMLCALL on_cdata_start(void *user)
{
    Parse *p = state(user);
    flush(p);
    p->in_cdata = true;
}

void XMLCALL on_cdata_end(void *user)
{
    Parse *p = state(user);
    p->in_cdata = false;
    Decoded d(p->doc, p->doc->converter && !p->pending.empty() ? p->pending.c_str() : nullptr);
    const char *bytes = d.converted ? d.value : p->pending.data();
    const long count = d.converted ? long(std::strlen(d.value)) : long(p->pending.size());
    const xmltree_syms &s = xmltree_symbols();
    t_xmltree_cdata *c = xmltree_arena_charnode(p->arena, p->doc, s.cdata, bytes, count);
    p->pending.clear();
    p->pending_at = nullptr;
    place(p, c ? &c->node : nullptr, false);
}

// The document keeps one instruction, written before all its nodes or
// after them: the first one when nothing comes before it, or else the first
// one after the root when nothing comes after it. Any other is counted, so
// that the reader tells of it.
void XMLCALL on_instruction(void *user, const XML_Char *target, const XML_Char *data)
{
    Parse *p = state(user);
    flush(p);
    if (p->root_seen && p->doc->currentnode == &p->doc->node) {
        if (p->placed_pi || p->trailing || p->held_pi) {
            p->dropped++;
            return;
        }
        Decoded t(p->doc, target);
        Decoded d(p->doc, data);
        p->trailing = true;
        p->trailing_target = t.value ? t.value : "";
        p->trailing_data = d.value ? d.value : "";
        p->trailing_at = child_count(&p->doc->node);
        return;
    }
    const bool first = child_count(&p->doc->node) == p->old_children && (p->replaces || !p->old_children);
    if (p->placed_pi || p->doc->currentnode != &p->doc->node || !first) {
        p->dropped++;
        return;
    }
    p->placed_pi = true;
    Decoded t(p->doc, target);
    Decoded d(p->doc, data);
    xmltree_document_createprocessinginstruction(p->doc, gensym(t.value ? t.value : ""),
                                                 gensym(d.value ? d.value : ""));
}

void XMLCALL on_doctype_start(void *, const XML_Char *, const XML_Char *, const XML_Char *, int) {}

void XMLCALL on_doctype_end(void *) {}

void XMLCALL on_default(void *, const XML_Char *, int) {}

// An entity whose text lives outside the document (a file or a URL) is
// never read; it is noted here, so that a reference to it is refused by its
// name. Declaring one (an unparsed one above all) does no harm.
void XMLCALL on_entity(void *user, const XML_Char *name, int parameter, const XML_Char *, int,
                       const XML_Char *, const XML_Char *system_id, const XML_Char *, const XML_Char *)
{
    Parse *p = state(user);
    if (system_id)
        (parameter ? p->external_parameter : p->external).emplace_back(system_id, name ? name : "");
}

// Called for a reference to an external entity, and for the document type's
// external subset. The subset is simply not read (the references it would
// declare are then skipped, and told of); a reference is refused.
int XMLCALL on_external(XML_Parser parser, const XML_Char *context, const XML_Char *,
                        const XML_Char *system_id, const XML_Char *)
{
    Parse *p = state(XML_GetUserData(parser));
    // Parameter entities and the subset come without a context.
    const auto &declared = context ? p->external : p->external_parameter;
    for (const auto &e : declared)
        if (system_id && e.first == system_id) {
            stop(p, "external entity '" + e.second + "' refused");
            return XML_STATUS_ERROR;
        }
    if (context) {
        stop(p, "external entity refused");
        return XML_STATUS_ERROR;
    }
    return XML_STATUS_OK;
}

// A reference to an entity whose declaration was not read (it would be in
// the external subset, or after a parameter entity that was not read).
void XMLCALL on_skipped(void *user, const XML_Char *name, int parameter)
{
    Parse *p = state(user);
    const std::string ref = std::string(parameter ? "%" : "&") + (name ? name : "") + ";";
    if (std::find(p->skipped.begin(), p->skipped.end(), ref) != p->skipped.end())
        return;
    if (p->skipped.size() < 10)
        p->skipped.push_back(ref);
    else
        p->skipped_more = true;
}

// What the parse could not keep, once per document.
void tell_losses(const Parse &p, const char *pathname)
{
    const std::string where = pathname ? std::string("reading file ") + pathname : "reading buffer";
    if (!p.skipped.empty()) {
        std::string names;
        for (const std::string &n : p.skipped)
            names += (names.empty() ? "" : ", ") + n;
        if (p.skipped_more)
            names += " and more";
        object_warn(nullptr,
                    "xmltree_document: %s: entity references skipped, their declarations not read: %s",
                    where.c_str(), names.c_str());
    }
    if (p.dropped)
        object_warn(nullptr,
                    "xmltree_document: %s: %ld processing instruction%s dropped: the tree keeps only one, "
                    "before every other node",
                    where.c_str(), p.dropped, p.dropped == 1 ? "" : "s");
}

// The error position's text up to the end of its line, at most 255 bytes,
// made printable when it is not UTF-8.
std::string excerpt(const char *text, long count, long offset)
{
    long end = offset;
    while (end < count && end - offset < 255 && text[end] && text[end] != '\n' && text[end] != '\r')
        end++;
    std::string out(text + offset, size_t(end - offset));
    if (!charset_isvalidutf8(out.data(), long(out.size()), nullptr))
        for (char &c : out)
            if ((unsigned char)c >= 0x80)
                c = '?';
    return out;
}

// The instruction after the root, once nothing can come after it.
void place_trailing(Parse *p)
{
    if (!p->trailing)
        return;
    if (child_count(&p->doc->node) != p->trailing_at) {
        p->dropped++;
        return;
    }
    xmltree_document_createprocessinginstruction(p->doc, gensym(p->trailing_target.c_str()),
                                                 gensym(p->trailing_data.c_str()));
    p->doc->pi = k_xmltree_pi_after;
}

void report(XML_Parser parser, const Parse &p, const char *text, long count, const char *pathname)
{
    const long offset = std::clamp<long>(long(XML_GetCurrentByteIndex(parser)), 0, count);
    const XML_Error code = XML_GetErrorCode(parser);
    std::string why = !p.refused.empty() ? p.refused : XML_ErrorString(code) ? XML_ErrorString(code) : "";
    if (pathname)
        error("xmltree_document: error reading file %s at byte offset %ld / %s", pathname, offset,
              why.c_str());
    else
        error("xmltree_document: error reading buffer at byte offset %ld / %s", offset, why.c_str());
    const long line = 1 + long(std::count(text, text + offset, '\n'));
    error("line (%ld): %s", line, excerpt(text, count, offset).c_str());
}

// What a parse may change besides the children, to put back after a
// failure.
struct Saved {
    explicit Saved(t_xmltree_document *d)
        : header(d->header), pi(d->pi), encoding(d->encoding), target(d->pi_target), data(d->pi_data)
    {
    }
    void restore(t_xmltree_document *d) const
    {
        d->header = header;
        d->pi = pi;
        d->encoding = encoding;
        d->pi_target = target;
        d->pi_data = data;
    }
    char header, pi;
    t_symbol *encoding, *target, *data;
};

// Frees the children from index `from` on (the parse's new ones), or the
// first `count` (the old ones a read of a file replaces).
void drop_last(t_xmltree_node *x, t_atom_long keep)
{
    while (child_count(x) > keep && x->lastchild)
        xmltree_node_removechild(x, x->lastchild);
}

void drop_first(t_xmltree_node *x, t_atom_long count)
{
    for (; count > 0 && x->firstchild; count--)
        xmltree_node_removechild(x, x->firstchild);
}

// The whole text, in pieces that expat's int length can hold.
bool feed(XML_Parser parser, const char *text, long count)
{
    constexpr long k_piece = 1L << 30;
    do {
        const long n = std::min(count, k_piece);
        if (XML_Parse(parser, text, int(n), n == count ? XML_TRUE : XML_FALSE) != XML_STATUS_OK)
            return false;
        text += n;
        count -= n;
    } while (count > 0);
    return true;
}

t_kiv_err parse_keeping(t_xmltree_document *x, const char *text, long count, const char *pathname,
                        t_atom_long *old_children, bool replaces)
{
    if (!x || (!text && count > 0) || count < 0)
        return -1;
    const Saved saved(x);
    *old_children = child_count(&x->node);
    x->currentnode = &x->node;
    x->depth = 0;
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) {
        error("xmltree_document: could not allocate memory for parser");
        return -4;
    }
    // expat hands every text over as UTF-8, whatever the declaration says:
    // a converter from the declared encoding would convert it a second time.
    if (x->converter)
        object_free(x->converter);
    x->converter = nullptr;

    Parse p;
    p.parser = parser;
    p.doc = x;
    p.old_children = *old_children;
    p.replaces = replaces;
    p.held_pi = x->pi && !replaces;
    XML_SetUserData(parser, &p);
    XML_SetXmlDeclHandler(parser, on_declaration);
    XML_SetElementHandler(parser, on_start, on_end);
    XML_SetCharacterDataHandler(parser, on_characters);
    XML_SetCommentHandler(parser, on_comment);
    XML_SetDoctypeDeclHandler(parser, on_doctype_start, on_doctype_end);
    XML_SetCdataSectionHandler(parser, on_cdata_start, on_cdata_end);
    XML_SetProcessingInstructionHandler(parser, on_instruction);
    // Expanding: the text of internal entities reaches the tree instead of
    // being dropped, and an expansion bomb meets the amplification limit.
    XML_SetDefaultHandlerExpand(parser, on_default);
    XML_SetEntityDeclHandler(parser, on_entity);
    XML_SetExternalEntityRefHandler(parser, on_external);
    XML_SetSkippedEntityHandler(parser, on_skipped);
    // Parameter entities of the internal subset expand, so that what they
    // declare is not lost; external ones come to on_external.
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_UNLESS_STANDALONE);
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser, 100.0f);
    XML_SetBillionLaughsAttackProtectionActivationThreshold(parser, 8 * 1024 * 1024);

    // expat itself skips a UTF-8 mark and reads UTF-16; UTF-32 it would
    // call an invalid token.
    const byte_order_mark mark = byte_order_mark_of(text, size_t(count));
    if (mark.refused && std::strncmp(mark.refused, "UTF-32", 6) == 0)
        p.refused = std::string(mark.refused) + " byte-order mark: UTF-32 text is not read";
    const bool ok = p.refused.empty() && feed(parser, text ? text : "", count) && p.refused.empty();
    if (ok) {
        flush(&p);
        place_trailing(&p);
    }
    t_kiv_err result = 0;
    if (!ok || !p.refused.empty()) {
        report(parser, p, text ? text : "", count, pathname);
        drop_last(&x->node, *old_children);
        saved.restore(x);
        result = -1;
    } else {
        tell_losses(p, pathname);
    }
    x->currentnode = &x->node;
    x->depth = 0;
    XML_ParserFree(parser);
    return result;
}

// Finds a file along the search path; without the locator an absolute name
// or a file of the default path.
bool locate(char *name, short *path)
{
    path_services *svc = path_services_get();
    if (svc->locatefile) {
        int16_t id = 0;
        t_fourcc type = 0;
        if (svc->locatefile(name, &id, &type, nullptr, 0) != 0)
            return false;
        *path = id;
        return true;
    }
    char leaf[MAX_PATH_CHARS];
    int16_t id = 0;
    if (path_frompathname(name, &id, leaf) != 0 || !leaf[0])
        return false;
    strncpy_zero(name, leaf, MAX_PATH_CHARS);
    *path = id;
    return true;
}

} // namespace

t_kiv_err xmltree_document_parse(t_xmltree_document *x, const char *text, long count, const char *pathname)
{
    t_atom_long old = 0;
    return parse_keeping(x, text, count, pathname, &old, false);
}

t_kiv_err xmltree_document_read_frombuffer(t_xmltree_document *x, const char *text, long count)
{
    return xmltree_document_parse(x, text, count, nullptr);
}

t_kiv_err xmltree_document_readfile(const char *name, short path, t_xmltree_document **doc)
{
    if (!name || !doc)
        return -1;
    t_filehandle fh = nullptr;
    if (path_opensysfile(name, path, &fh, PATH_READ_PERM) != 0 || !fh) {
        error("xmltree_document: could not open file %s", name);
        return -1;
    }
    t_handle h = sysmem_newhandle(0);
    if (!h) {
        error("xmltree_document: could not allocate buffer for reading file");
        sysfile_close(fh);
        return -1;
    }
    const t_kiv_err read = sysfile_readtextfile(fh, h, 0, TEXTFILE_BREAKS_LF | TEXTFILE_KEEP_ENCODING);
    sysfile_close(fh);
    if (read != 0) {
        error("xmltree_document: could not read file %s", name);
        sysmem_freehandle(h);
        return -1;
    }
    const bool made = !*doc;
    if (made)
        *doc = static_cast<t_xmltree_document *>(xmltree_document_new(nullptr, 0, nullptr));
    t_xmltree_document *x = *doc;
    if (!x) {
        sysmem_freehandle(h);
        return -4;
    }
    char full[MAX_PATH_CHARS];
    if (path_toabsolutesystempath(path, name, full) != 0)
        strncpy_zero(full, name, MAX_PATH_CHARS);
    t_atom_long old = 0;
    const t_kiv_err result = parse_keeping(x, *h, sysmem_handlesize(h), full, &old, true);
    sysmem_freehandle(h);
    if (result == 0) {
        // The old content goes only once the new content is whole.
        drop_first(&x->node, old);
        x->filename = gensym(name);
        x->path = path;
    }
    return result;
}

t_kiv_err xmltree_document_read(t_xmltree_document *x, t_symbol *, long ac, t_atom *av)
{
    if (!x)
        return -1;
    char name[MAX_PATH_CHARS];
    short path = 0;
    if (xmltree_first_name(ac, av, name)) {
        if (!locate(name, &path)) {
            error("xmltree_document: can't find file %s", av->value.w_sym->name);
            return -1;
        }
    } else {
        name[0] = 0;
        t_fourcc type = 0;
        if (dictseam_open_dialog(name, &path, &type, nullptr, 0) != 0)
            return -1;
    }
    return xmltree_document_readfile(name, path, &x);
}

t_kiv_err xmltree_document_decode(t_xmltree_document *x, const char *text, char **out)
{
    if (!out)
        return -1;
    *out = nullptr;
    if (!x || !text || !x->converter)
        return -1;
    long n = 0;
    if (charset_converter_convert(x->converter, text, long(std::strlen(text) + 1), out, &n) != 0) {
        sysmem_freeptr(*out);
        *out = nullptr;
        return -1;
    }
    return 0;
}

namespace
{

t_kiv_err make_converter(t_xmltree_document *x, bool decode)
{
    if (!x)
        return -1;
    if (x->converter)
        object_free(x->converter);
    x->converter = nullptr;
    const xmltree_syms &s = xmltree_symbols();
    if (!x->encoding || x->encoding == s.utf8)
        return 0;
    t_symbol *from = decode ? x->encoding : s.utf8;
    t_symbol *to = decode ? s.utf8 : x->encoding;
    x->converter = static_cast<t_object *>(object_new(s.nobox, s.charset_converter, from, to));
    return x->converter ? 0 : -1;
}

} // namespace

t_kiv_err xmltree_document_decode_converter_create(t_xmltree_document *x)
{
    return make_converter(x, true);
}

t_kiv_err xmltree_document_encode_converter_create(t_xmltree_document *x)
{
    return make_converter(x, false);
}

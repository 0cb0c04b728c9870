// Writing a document as XML text in the tree's own layout (one node per
// line, tabs for indentation) wherever whitespace is only layout; text that
// is content is written as it stands. Also the console dump of a tree, and
// the collector of a tree's words.
#include "kernel/data/xml_internal.h"

#include "kernel/data/dict_seams.h"
#include "kiv_charset.h"
#include "kiv_linklist.h"
#include "kiv_memory.h"
#include "kiv_object.h"
#include "kiv_path.h"
#include "kiv_post.h"
#include "kiv_strutils.h"
#include "kiv_symbols.h"
#include "kiv_sysfile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

t_kiv_err put(t_xmltree_node *x, t_filehandle fh, const std::string &text)
{
    if (text.empty())
        return 0;
    long n = long(text.size());
    return xmltree_node_encode_and_write(x, fh, &n, text.data());
}

void append_converted(std::string &out, const char *text, long n)
{
    long count = n;
    if (char *conv = xmltree_convert_entities(text, &count)) {
        out.append(conv, size_t(count));
        sysmem_freeptr(conv);
    } else if (n > 0) {
        out.append(text, size_t(n));
    }
}

// Entities converted, and each byte of `refs` written as a character
// reference: a reader turns a carriage return into a line feed, and line
// breaks and tabs inside an attribute value into spaces, but gives a
// reference back as it was.
void append_escaped(std::string &out, const char *text, size_t n, const char *refs)
{
    size_t from = 0;
    for (size_t i = 0; i <= n; i++) {
        const char c = i < n ? text[i] : 0;
        if (i < n && (!c || !std::strchr(refs, c)))
            continue;
        append_converted(out, text + from, long(i - from));
        if (i < n)
            out += c == '\n' ? "&#10;" : c == '\r' ? "&#13;" : "&#9;";
        from = i + 1;
    }
}

void append_attribute(std::string &out, const std::string &value)
{
    append_escaped(out, value.data(), value.size(), "\n\r\t");
}

bool is_blank(const t_xmltree_charnode *c)
{
    for (t_atom_long i = 0; c->data && i < c->length; i++)
        if (!is_space(c->data[i]))
            return false;
    return true;
}

// What an element's xml:space says: 1 "preserve", 0 "default", -1 nothing.
int space_of(t_xmltree_node *x)
{
    static t_symbol *const s_space = gensym("xml:space");
    for (t_linklist_node *n = x->attributes ? x->attributes->head : nullptr; n; n = n->next) {
        auto *a = static_cast<t_xmltree_node *>(n->element);
        if (!a || n->marked || a->name != s_space)
            continue;
        std::string value;
        xmltree_node_valuetext(a, value);
        return value == "preserve" ? 1 : value == "default" ? 0 : -1;
    }
    return -1;
}

// Whether an element's children are written exactly as they stand: when
// it holds text that is not blank (added line breaks would change that
// text), when it asks to keep its whitespace, or when `exact` holds around
// it (mixed content or a kept space), until an element says "default".
bool content_exact(t_xmltree_node *x, bool exact)
{
    const int space = space_of(x);
    if (space == 1 || (exact && space != 0))
        return true;
    const xmltree_syms &s = xmltree_symbols();
    for (t_xmltree_node *c = x->firstchild; c; c = c->nextsibling)
        if ((c->type == s.text || c->type == s.cdata) && !is_blank(reinterpret_cast<t_xmltree_charnode *>(c)))
            return true;
    return false;
}

// Whether the children of `x` are written exactly, from what its ancestors
// say, for a node written on its own.
bool exact_within(t_xmltree_node *x)
{
    std::vector<t_xmltree_node *> chain;
    for (; x && x->type == xmltree_symbols().element; x = x->parent)
        chain.push_back(x);
    bool exact = false;
    for (auto n = chain.rbegin(); n != chain.rend(); ++n)
        exact = content_exact(*n, exact);
    return exact;
}

// A section's text as the reader will give it back: "]]>" cannot stand
// inside one, so a section is closed and another opened between "]]" and
// ">".
std::string cdata_text(const char *data, t_atom_long n)
{
    std::string out(data ? data : "", data ? size_t(n) : 0);
    for (size_t at = out.find("]]>"); at != std::string::npos; at = out.find("]]>", at + 14))
        out.replace(at, 3, "]]]]><![CDATA[>");
    return out;
}

// A comment may hold no "--" and may not end with "-": a space goes
// between, so that the file reads back.
std::string comment_text(const char *data, t_atom_long n)
{
    std::string out;
    for (t_atom_long i = 0; data && i < n; i++) {
        out += data[i];
        if (data[i] == '-' && (i + 1 == n || data[i + 1] == '-'))
            out += ' ';
    }
    return out;
}

// Text that is content: all of it, up to a zero byte, which no XML text
// can hold.
t_kiv_err write_exact_text(t_xmltree_node *x, t_filehandle fh)
{
    auto *c = reinterpret_cast<t_xmltree_charnode *>(x);
    if (!c->data)
        return 0;
    std::string out;
    append_escaped(out, c->data, strnlen(c->data, size_t(c->length)), "\r");
    return put(x, fh, out);
}

// Text where it is only layout: trimmed lines, indented.
t_kiv_err write_text(t_xmltree_node *x, t_filehandle fh, long depth)
{
    auto *c = reinterpret_cast<t_xmltree_charnode *>(x);
    const char *p = c->data;
    const char *end = p ? p + c->length : p;
    const std::string indent(size_t(depth > 0 ? depth : 0), '\t');
    while (p < end && is_space(*p))
        p++;
    std::string out;
    while (p < end && *p) {
        const char *line = p;
        while (p < end && *p && *p != '\n' && *p != '\r')
            p++;
        const char *last = p;
        while (last > line && is_space(last[-1]))
            last--;
        out += indent;
        append_converted(out, line, long(last - line));
        out += '\n';
        while (p < end && is_space(*p))
            p++;
    }
    return put(x, fh, out);
}

// The indentation, "<", the name and the attributes; the file's form
// converts entities, the console's shows the values as they are.
std::string start_tag(t_xmltree_node *x, const std::string &indent, bool for_file)
{
    std::string out = indent + "<" + x->name->name;
    std::string value;
    for (t_linklist_node *n = x->attributes ? x->attributes->head : nullptr; n; n = n->next) {
        auto *a = static_cast<t_xmltree_node *>(n->element);
        if (!a || n->marked)
            continue;
        xmltree_node_valuetext(a, value);
        out += ' ';
        out += a->name->name;
        out += "=\"";
        if (for_file)
            append_attribute(out, value);
        else
            out += value;
        out += '"';
    }
    return out;
}

t_kiv_err write_node(t_xmltree_node *x, t_filehandle fh, long depth, bool exact, bool exact_inside);

// With `exact`, the node stands among text that is content: nothing may be
// added before or after it. `exact_inside` is what its children get.
t_kiv_err write_element(t_xmltree_node *x, t_filehandle fh, long depth, bool exact, bool exact_inside)
{
    const std::string indent(size_t(depth > 0 && !exact ? depth : 0), '\t');
    const char *end = exact ? "" : "\n";
    const std::string out = start_tag(x, indent, true);
    if (!xmltree_node_haschildnodes(x))
        return put(x, fh, out + " />" + end);
    if (t_kiv_err err = put(x, fh, out + (exact_inside ? ">" : ">\n")))
        return err;
    for (t_xmltree_node *c = x->firstchild; c; c = c->nextsibling) {
        const bool inside = c->type == xmltree_symbols().element && content_exact(c, exact_inside);
        if (t_kiv_err err = write_node(c, fh, depth + 1, exact_inside, inside))
            return err;
    }
    const std::string closing = exact_inside ? "" : std::string(size_t(depth > 0 ? depth : 0), '\t');
    return put(x, fh, closing + "</" + x->name->name + ">" + end);
}

t_kiv_err write_node(t_xmltree_node *x, t_filehandle fh, long depth, bool exact, bool exact_inside)
{
    const xmltree_syms &s = xmltree_symbols();
    const std::string indent(size_t(depth > 0 && !exact ? depth : 0), '\t');
    const char *end = exact ? "" : "\n";
    auto *c = reinterpret_cast<t_xmltree_charnode *>(x);
    if (x->type == s.text)
        return exact ? write_exact_text(x, fh) : write_text(x, fh, depth);
    if (x->type == s.cdata)
        return put(x, fh, indent + "<![CDATA[" + cdata_text(c->data, c->length) + "]]>" + end);
    if (x->type == s.comment)
        return put(x, fh, indent + "<!--" + comment_text(c->data, c->length) + "-->" + end);
    if (x->type == s.document) {
        for (t_xmltree_node *n = x->firstchild; n; n = n->nextsibling)
            if (t_kiv_err err = xmltree_node_write(n, fh, depth))
                return err;
        return 0;
    }
    return write_element(x, fh, depth, exact, exact_inside);
}

void print_node(t_xmltree_node *x, long depth)
{
    const std::string indent(size_t(depth > 0 ? depth : 0) * 4, ' ');
    const std::string line = start_tag(x, indent, false);
    if (!xmltree_node_haschildnodes(x)) {
        post("%s />", line.c_str());
        return;
    }
    post("%s>", line.c_str());
    for (t_xmltree_node *c = x->firstchild; c; c = c->nextsibling)
        print_node(c, depth + 1);
    post("%s</%s>", indent.c_str(), x->name->name);
}

} // namespace

char *xmltree_convert_entities(const char *text, long *count)
{
    if (!text || !count || *count <= 0)
        return nullptr;
    std::string out;
    bool changed = false;
    for (long i = 0; i < *count; i++) {
        switch (text[i]) {
        case '"':
            out += "&quot;";
            changed = true;
            break;
        case '&':
            out += "&amp;";
            changed = true;
            break;
        case '<':
            out += "&lt;";
            changed = true;
            break;
        case '>':
            out += "&gt;";
            changed = true;
            break;
        default:
            out += text[i];
        }
    }
    if (!changed)
        return nullptr;
    auto *p = static_cast<char *>(sysmem_newptr(long(out.size() + 1)));
    if (!p)
        return nullptr;
    std::memcpy(p, out.data(), out.size());
    p[out.size()] = 0;
    *count = long(out.size());
    return p;
}

t_kiv_err xmltree_document_gen_header(t_xmltree_document *x, char **out)
{
    if (!x || !out)
        return -1;
    const char *encoding = x->encoding ? x->encoding->name : "utf-8";
    std::string h = std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\" standalone=\"yes\"?>";
    *out = static_cast<char *>(sysmem_newptr(long(h.size() + 1)));
    if (!*out)
        return -4;
    std::memcpy(*out, h.c_str(), h.size() + 1);
    return 0;
}

t_kiv_err xmltree_node_encode_and_write(t_xmltree_node *x, t_filehandle fh, long *count, const char *bytes)
{
    if (!x || !fh || !count || !bytes)
        return -1;
    if (*count <= 0)
        return 0;
    auto *doc =
        reinterpret_cast<t_xmltree_document *>(x->type == xmltree_symbols().document ? x : x->ownerdocument);
    t_object *conv = doc && doc->node.type == xmltree_symbols().document ? doc->converter : nullptr;
    if (!conv) {
        t_atom_long n = *count;
        return sysfile_write(fh, &n, bytes) == 0 && n == *count ? 0 : -1;
    }
    char *converted = nullptr;
    long n = 0;
    if (charset_converter_convert(conv, bytes, *count, &converted, &n) != 0) {
        sysmem_freeptr(converted);
        return -1;
    }
    t_atom_long written = n;
    const t_kiv_err err = sysfile_write(fh, &written, converted) == 0 && written == n ? 0 : -1;
    sysmem_freeptr(converted);
    *count = n;
    return err;
}

t_kiv_err xmltree_node_write(t_xmltree_node *x, t_filehandle fh, long depth)
{
    if (!x || !fh)
        return -1;
    // The node on a line of its own; what is inside it as its ancestors
    // and it say.
    const bool inside = x->type == xmltree_symbols().element && content_exact(x, exact_within(x->parent));
    return write_node(x, fh, depth, false, inside);
}

t_kiv_err xmltree_document_totext(t_xmltree_document *x, std::string &out)
{
    out.clear();
    if (!x)
        return -1;
    t_handle h = sysmem_newhandle(0);
    t_filehandle mem = nullptr;
    if (!h || sysfile_openhandle(h, FILEHANDLE_WRITABLE | FILEHANDLE_GROW, &mem) != 0) {
        if (h)
            sysmem_freehandle(h);
        return -4;
    }
    xmltree_document_encode_converter_create(x);
    t_kiv_err err = 0;
    if (x->header) {
        char *header = nullptr;
        err = xmltree_document_gen_header(x, &header);
        if (!err)
            err = put(&x->node, mem, std::string(header) + "\n\n");
        sysmem_freeptr(header);
    }
    const std::string pi =
        x->pi ? std::string("<?") + x->pi_target->name + " " + x->pi_data->name + "?>\n" : std::string();
    if (!err && x->pi && x->pi != k_xmltree_pi_after)
        err = put(&x->node, mem, pi + "\n");
    for (t_xmltree_node *n = x->node.firstchild; n && !err; n = n->nextsibling)
        err = xmltree_node_write(n, mem, 0);
    if (!err && x->pi == k_xmltree_pi_after)
        err = put(&x->node, mem, pi);
    if (x->converter)
        object_free(x->converter);
    x->converter = nullptr;
    t_atom_long size = 0;
    sysfile_getpos(mem, &size);
    sysfile_close(mem);
    if (!err && size > 0)
        out.assign(*h, size_t(size));
    sysmem_freehandle(h);
    return err;
}

t_kiv_err xmltree_document_writefile(t_xmltree_document *x, const char *name, short path, long)
{
    if (!x || !name)
        return -1;
    // The text is made whole in memory first: a node the encoding cannot
    // hold fails the write before the file is touched.
    std::string text;
    if (t_kiv_err err = xmltree_document_totext(x, text)) {
        if (err == -4)
            error("xmltree_document_write: could not open file %s", name);
        else
            error("xmltree_document_write: could not write %s in %s", name, x->encoding->name);
        return -1;
    }
    t_filehandle fh = nullptr;
    if (path_createsysfile(name, path, KIV_FOURCC('T', 'E', 'X', 'T'), &fh) != 0 || !fh) {
        error("xmltree_document_write: could not open file %s", name);
        return -1;
    }
    const t_atom_long size = t_atom_long(text.size());
    t_atom_long n = size;
    t_kiv_err err = size > 0 && (sysfile_write(fh, &n, text.data()) != 0 || n != size) ? -1 : 0;
    // A longer earlier file leaves nothing behind.
    if (!err)
        err = sysfile_seteof(fh, size);
    if (sysfile_close(fh) != 0)
        err = -1;
    if (err) {
        error("xmltree_document_write: could not write file %s", name);
        return -1;
    }
    x->filename = gensym(name);
    x->path = path;
    return 0;
}

t_kiv_err xmltree_document_write(t_xmltree_document *x, t_symbol *, long ac, t_atom *av)
{
    if (!x)
        return -1;
    char name[MAX_PATH_CHARS];
    short path = 0;
    if (xmltree_first_name(ac, av, name)) {
        // An absolute name picks its own folder.
        char leaf[MAX_PATH_CHARS];
        int16_t id = 0;
        short flag = 0;
        if (path_namehasseparators(name, &flag) && path_frompotentialpathname(name, &id, leaf) == 0 &&
            leaf[0]) {
            strncpy_zero(name, leaf, MAX_PATH_CHARS);
            path = id;
        }
    } else {
        strncpy_zero(name, "untitled.xml", MAX_PATH_CHARS);
        t_fourcc type = KIV_FOURCC('T', 'E', 'X', 'T');
        t_fourcc types[1] = {type};
        if (dictseam_saveas_dialog("Save As...", name, &path, &type, types, 1) != 0)
            return 0;
    }
    return xmltree_document_writefile(x, name, path, 0);
}

void xmltree_node_print(t_xmltree_node *x, long depth)
{
    if (x)
        print_node(x, depth);
}

void xmltree_document_print(t_xmltree_document *x)
{
    if (!x)
        return;
    for (t_xmltree_node *n = x->node.firstchild; n; n = n->nextsibling)
        print_node(n, 0);
}

t_atom_long xml_textslurp(t_xmltree_node *x, t_xml_textslurp *r)
{
    if (!x || !r || !r->text || r->capacity <= 0 || x->type != xmltree_symbols().text)
        return 0;
    auto *c = reinterpret_cast<t_xmltree_charnode *>(x);
    if (!c->data || c->length <= 0 || std::strstr(c->data, "TEXT_HERE"))
        return 0;
    bool blank = true;
    for (t_atom_long i = 0; i < c->length && blank; i++)
        blank = std::isspace((unsigned char)c->data[i]) != 0;
    if (blank)
        return 0;
    t_atom_long used = std::min<t_atom_long>(std::max<t_atom_long>(r->used, 0), r->capacity - 1);
    const t_atom_long room = r->capacity - 1;
    if (used > 0 && used < room)
        r->text[used++] = ' ';
    // The node's leading blanks go: the blank above already parts it from
    // the text before.
    bool in_space = true;
    for (t_atom_long i = 0; i < c->length && c->data[i] && used < room; i++) {
        char ch = c->data[i];
        if (is_space(ch)) {
            if (in_space)
                continue;
            in_space = true;
            ch = ' ';
        } else {
            in_space = false;
            if (ch == '"')
                ch = '\'';
        }
        r->text[used++] = ch;
    }
    r->text[used] = 0;
    r->used = used;
    return 0;
}

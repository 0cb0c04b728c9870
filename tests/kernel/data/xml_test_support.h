// What the XML suites share: a document made and freed with a scope, and a
// tree written out in a canonical form (names, attribute values, character
// data, and the links checked on the way) so that two trees compare as
// texts.
#pragma once

#include "kiv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace xmltest
{

inline t_symbol *sym(const char *s)
{
    return gensym(s);
}

struct Doc {
    Doc() : x(static_cast<t_xmltree_document *>(xmltree_document_new(nullptr, 0, nullptr))) {}
    ~Doc() { object_free(x); }
    Doc(const Doc &) = delete;
    Doc &operator=(const Doc &) = delete;
    t_xmltree_node *root() const { return x->node.firstchild; }
    t_xmltree_document *x;
};

inline void shape(t_xmltree_node *n, std::string &out, int depth)
{
    out += std::string(size_t(depth) * 2, ' ') + n->type->name + " " + n->name->name;
    for (t_linklist_node *a = n->attributes ? n->attributes->head : nullptr; a; a = a->next) {
        auto *attr = static_cast<t_xmltree_node *>(a->element);
        long size = 0;
        char *text = nullptr;
        xmltree_node_getnodevalasstring(attr, &size, &text);
        out += std::string(" @") + attr->name->name + "=" + (text ? text : "");
        sysmem_freeptr(text);
    }
    if (n->type != gensym("element") && n->type != gensym("document")) {
        auto *c = reinterpret_cast<t_xmltree_charnode *>(n);
        out += " [" + std::string(c->data ? c->data : "", c->data ? size_t(c->length) : 0) + "]";
    }
    out += "\n";
    t_xmltree_node *prev = nullptr;
    for (t_xmltree_node *c = n->firstchild; c; c = c->nextsibling) {
        EXPECT_EQ(c->parent, n);
        EXPECT_EQ(c->previoussibling, prev);
        prev = c;
        shape(c, out, depth + 1);
    }
    EXPECT_EQ(n->lastchild, prev);
}

inline std::string shape(t_xmltree_document *x)
{
    std::string out;
    shape(&x->node, out, 0);
    return out;
}

inline t_kiv_err parse(t_xmltree_document *x, const std::string &text)
{
    return xmltree_document_read_frombuffer(x, text.data(), long(text.size()));
}

} // namespace xmltest

// Fuzzing the XML reader: any byte string must either be refused, leaving
// the document empty, or read into a tree that the writer turns into text
// which reads back and writes the same bytes again. Hostile input (entity
// bombs, external entities, deep nesting, broken UTF-8) must never crash,
// leak, hang or read outside the buffer.
#include "kiv.h"

#include "kernel/data/xml_internal.h"
#include "kernel/object/startup.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kernel_startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An exact copy, so that a read past the end of the bytes is caught.
    std::vector<char> bytes(data, data + size);
    auto *doc = static_cast<t_xmltree_document *>(xmltree_document_new(nullptr, 0, nullptr));
    if (xmltree_document_read_frombuffer(doc, bytes.data(), long(bytes.size())) != 0) {
        if (xmltree_node_haschildnodes(&doc->node))
            std::abort(); // a refused text leaves nothing behind
    } else {
        std::string first;
        if (xmltree_document_totext(doc, first) == 0) {
            auto *again = static_cast<t_xmltree_document *>(xmltree_document_new(nullptr, 0, nullptr));
            if (xmltree_document_read_frombuffer(again, first.data(), long(first.size())) != 0)
                std::abort(); // the writer's text must read back
            std::string second;
            if (xmltree_document_totext(again, second) != 0 || second != first)
                std::abort(); // and write the same bytes again
            object_free(again);
        }
    }
    object_free(doc);
    return 0;
}

// Reading XML text into a document tree. The same generated text (about
// 5 MB: a plug-in list of thousands of entries with attributes, nested
// elements, text with entities, comments and CDATA) is also handed to
// expat alone, with no callbacks at all, which is the floor that building
// the tree stands on. Bytes per second is the figure to compare.
#include "kiv.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdio>
#include <string>

namespace
{

const std::string &document()
{
    static const std::string s_text = [] {
        std::string t = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<plugins version=\"2\">\n";
        char buf[512];
        for (long i = 0; t.size() < 5 * 1024 * 1024; i++) {
            std::snprintf(buf, sizeof(buf),
                          "\t<plugin id=\"%ld\" name=\"Synth &amp; Filter %ld\" vendor=\"Maker %ld\" "
                          "format=\"VST3\" channels=\"2 2\">\n"
                          "\t\t<path>/usr/lib/plugins/synth-%ld.so</path>\n"
                          "\t\t<!-- scanned -->\n"
                          "\t\t<params count=\"3\"><param index=\"0\" value=\"0.5\" />"
                          "<param index=\"1\" value=\"1.25\" /><param index=\"2\" value=\"-3\" /></params>\n"
                          "\t\t<notes>Resonant &lt;low-pass&gt; filter, %ld voices</notes>\n"
                          "\t\t<state><![CDATA[AAECAwQFBgcICQ==]]></state>\n"
                          "\t</plugin>\n",
                          i, i, i % 97, i, i % 64);
            t += buf;
        }
        t += "</plugins>\n";
        return t;
    }();
    return s_text;
}

void BM_XmlReadTree(benchmark::State &state)
{
    const std::string &text = document();
    for (auto _ : state) {
        auto *doc = static_cast<t_xmltree_document *>(xmltree_document_new(nullptr, 0, nullptr));
        if (xmltree_document_read_frombuffer(doc, text.data(), long(text.size())) != 0)
            state.SkipWithError("the document did not parse");
        benchmark::DoNotOptimize(doc->node.firstchild);
        object_free(doc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_XmlReadTree)->Unit(benchmark::kMillisecond);

// The tree is built but not freed inside the timing: the read alone.
void BM_XmlReadTreeNoFree(benchmark::State &state)
{
    const std::string &text = document();
    for (auto _ : state) {
        auto *doc = static_cast<t_xmltree_document *>(xmltree_document_new(nullptr, 0, nullptr));
        if (xmltree_document_read_frombuffer(doc, text.data(), long(text.size())) != 0)
            state.SkipWithError("the document did not parse");
        state.PauseTiming();
        object_free(doc);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_XmlReadTreeNoFree)->Unit(benchmark::kMillisecond);

void BM_ExpatBareParse(benchmark::State &state)
{
    const std::string &text = document();
    for (auto _ : state) {
        XML_Parser p = XML_ParserCreate(nullptr);
        if (XML_Parse(p, text.data(), int(text.size()), XML_TRUE) != XML_STATUS_OK)
            state.SkipWithError("the document did not parse");
        XML_ParserFree(p);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_ExpatBareParse)->Unit(benchmark::kMillisecond);

} // namespace

// Reading and writing JSON patcher documents, the path of every document
// load and save. The same generated text (about 10 MB: thousands of boxes
// with nested dictionaries, arrays of numbers and strings) is also parsed by
// two widely used C++ JSON libraries' document parsers, so that runs compare
// as ratios. Bytes per second is the figure to compare; items are documents.
#include "kiv.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>

#include <cstdio>
#include <malloc.h>
#include <string>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Takes at most eight values, the size of av; the longest list passed in this benchmark has four.
void append_floats(t_dictionary *d, const char *key, std::initializer_list<double> values)
{
    t_atom av[8];
    long n = 0;
    for (double v : values)
        atom_setfloat(&av[n++], v);
    dictionary_appendatoms(d, sym(key), n, av);
}

// One box as a patcher document describes it: its class, text, geometry,
// inlet and outlet types, and a few attributes, some of them nested.
t_dictionary *make_box(long i)
{
    t_dictionary *box = dictionary_new();
    char text[128];
    static const char *const classes[] = {"newobj", "message", "comment", "flonum", "toggle"};
    // The class cycles through the five names by index, so box 7 gets 7 % 5 = 2, a comment.
    dictionary_appendstring(box, sym("kivclass"), classes[i % 5]);
    std::snprintf(text, sizeof(text), "metro %ld @active 1 @interval %ld.5", i % 1000, i % 77);
    dictionary_appendstring(box, sym("text"), text);
    std::snprintf(text, sizeof(text), "obj-%ld", i);
    dictionary_appendstring(box, sym("id"), text);
    dictionary_appendlong(box, sym("numinlets"), 2);
    dictionary_appendlong(box, sym("numoutlets"), 3);
    t_atom types[3];
    atom_setsym(&types[0], sym("bang"));
    atom_setsym(&types[1], sym("signal"));
    atom_setsym(&types[2], sym(""));
    dictionary_appendatoms(box, sym("outlettype"), 3, types);
    // Forty boxes to a row, 30 apart, with rows 25 apart: box 41 has i % 40 = 1 and i / 40 = 1, so
    // it sits at 45, 45.5. The division is done on integers before the conversion to double, which
    // keeps y equal along a row.
    append_floats(box, "patching_rect",
                  {15.0 + double(i % 40) * 30.0, 20.5 + double(i / 40) * 25.0, 113.0, 22.0});
    append_floats(box, "bgcolor", {0.2, 0.2, 0.2, 1.0});
    dictionary_appendfloat(box, sym("fontsize"), 12.0);
    // The inner quotes must be escaped when written and unescaped when read, so the string path is
    // exercised beyond plain copying.
    dictionary_appendstring(box, sym("fontname"), "Arial \"Bold\"");
    t_dictionary *saved = dictionary_new();
    t_dictionary *valueof = dictionary_new();
    // text still holds the obj- id formatted above, so the long name equals the box's id.
    // Formatting anything else into the buffer before this line would change that.
    dictionary_appendstring(valueof, sym("parameter_longname"), text);
    dictionary_appendfloat(valueof, sym("parameter_initial"), double(i) * 0.001);
    dictionary_appendlong(valueof, sym("parameter_type"), i % 3);
    dictionary_appenddictionary(saved, sym("valueof"), reinterpret_cast<t_object *>(valueof));
    dictionary_appenddictionary(box, sym("saved_attribute_attributes"), reinterpret_cast<t_object *>(saved));
    // What is returned is a one-key dictionary around the box; make_patcher puts these wrappers
    // straight into its list.
    t_dictionary *wrapper = dictionary_new();
    dictionary_appenddictionary(wrapper, sym("box"), reinterpret_cast<t_object *>(box));
    return wrapper;
}

// Builds the tree from the inside out and returns a dictionary with the single key patcher. The
// caller frees that top dictionary and nothing below it.
t_dictionary *make_patcher(long boxes)
{
    t_dictionary *patcher = dictionary_new();
    dictionary_appendlong(patcher, sym("fileversion"), 1);
    append_floats(patcher, "rect", {34.0, 79.0, 1212.0, 783.0});
    append_floats(patcher, "gridsize", {15.0, 15.0});
    dictionary_appendstring(patcher, sym("description"), "generated for the benchmark");
    t_atomarray *list = atomarray_new(0, nullptr);
    // The list holds bare object atoms; this flag makes it free them along with itself, so that
    // freeing the document also releases the boxes.
    atomarray_flags(list, ATOMARRAY_FLAG_FREECHILDREN);
    for (long i = 0; i < boxes; i++) {
        t_atom a;
        atom_setobj(&a, make_box(i));
        atomarray_appendatom(list, &a);
    }
    dictionary_appendatomarray(patcher, sym("boxes"), reinterpret_cast<t_object *>(list));
    t_atomarray *lines = atomarray_new(0, nullptr);
    atomarray_flags(lines, ATOMARRAY_FLAG_FREECHILDREN);
    // Joins the boxes in separate pairs: obj-0 to obj-1, obj-2 to obj-3, and so on, which gives
    // 7000 cords for 14000 boxes. Testing i + 1 keeps an odd last box from being joined to one
    // that does not exist.
    for (long i = 0; i + 1 < boxes; i += 2) {
        t_dictionary *line = dictionary_new();
        t_dictionary *cord = dictionary_new();
        char id[32];
        t_atom ends[2];
        std::snprintf(id, sizeof(id), "obj-%ld", i);
        atom_setsym(&ends[0], sym(id));
        // Set once for both ends: below, only ends[0] is replaced, so source and destination both
        // use index 0.
        atom_setlong(&ends[1], 0);
        dictionary_appendatoms(cord, sym("source"), 2, ends);
        std::snprintf(id, sizeof(id), "obj-%ld", i + 1);
        atom_setsym(&ends[0], sym(id));
        dictionary_appendatoms(cord, sym("destination"), 2, ends);
        dictionary_appenddictionary(line, sym("patchline"), reinterpret_cast<t_object *>(cord));
        t_atom a;
        atom_setobj(&a, line);
        atomarray_appendatom(lines, &a);
    }
    dictionary_appendatomarray(patcher, sym("lines"), reinterpret_cast<t_object *>(lines));
    t_dictionary *top = dictionary_new();
    dictionary_appenddictionary(top, sym("patcher"), reinterpret_cast<t_object *>(patcher));
    return top;
}

std::string write_text(t_dictionary *d)
{
    t_jsonwriter *w = jsonwriter_new();
    jsonwriter_writedictionary(w, d);
    t_handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    // Copies the characters up to the terminating zero, and does so before the writer is freed, as
    // h is never freed separately here.
    std::string text = *h;
    object_free(w);
    return text;
}

// The document, made once: about 10 MB of text.
struct Document {
    std::string text;
    Document()
    {
        t_dictionary *d = make_patcher(14000);
        text = write_text(d);
        // The dictionaries go as soon as the text exists, so the document keeps just its text
        // between benchmarks.
        object_free(d);
    }
};

// The first call builds the document and later calls return the same one. Benchmarks call this
// ahead of their timed loop, so building it is never counted.
const Document &document()
{
    static const Document s_document;
    return s_document;
}

// Call after the loop, when the iteration count is final. MB is in units of a million bytes.
void report(benchmark::State &state, size_t bytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["MB"] = double(bytes) / 1e6;
}

// Heap bytes the parsed result of text keeps, per byte of text. The symbols
// of the text are made by a first read, so that only the result counts.
double kept_per_byte(t_jsonreader *r, const std::string &text)
{
    t_atom result{};
    jsonreader_parse_len(r, text.data(), t_atom_long(text.size()), &result);
    if (result.type == A_OBJ)
        object_free(result.value.w_obj);
    // Blocks the allocator maps apart (large ones) count as well.
    auto inuse = [] {
        const struct mallinfo2 m = mallinfo2();
        return double(m.uordblks) + double(m.hblkhd);
    };
    // Taken when the first result has been freed, and the second reading before the next one is,
    // so the difference is one live result. For 10 MB of text, growth of 30 MB gives 3.0.
    const double before = inuse();
    jsonreader_parse_len(r, text.data(), t_atom_long(text.size()), &result);
    const double after = inuse();
    if (result.type == A_OBJ)
        object_free(result.value.w_obj);
    return (after - before) / double(text.size());
}

void BM_JsonRead(benchmark::State &state)
{
    const std::string &text = document().text;
    t_jsonreader *r = jsonreader_new();
    // This also reads the document twice before timing starts, so the timed reads find its symbols
    // already made.
    state.counters["heap_per_byte"] = kept_per_byte(r, text);
    for (auto _ : state) {
        t_atom result{};
        // Both tests are needed before the result is used as an object: the return code reports
        // failure, and the type tells whether w_obj is the member that was set.
        if (jsonreader_parse_len(r, text.data(), t_atom_long(text.size()), &result) != 0 ||
            result.type != A_OBJ) {
            state.SkipWithError("the reader refused the document");
            // SkipWithError marks the run as failed but does not leave the loop by itself.
            break;
        }
        state.PauseTiming();
        // Freed with the clock stopped, so that the figure is for reading alone;
        // BM_JsonReadAndFree leaves the clock running here.
        object_free(result.value.w_obj);
        state.ResumeTiming();
    }
    object_free(r);
    report(state, text.size());
}
BENCHMARK(BM_JsonRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading including freeing what was read, as a document load and close do.
void BM_JsonReadAndFree(benchmark::State &state)
{
    const std::string &text = document().text;
    t_jsonreader *r = jsonreader_new();
    for (auto _ : state) {
        t_atom result{};
        jsonreader_parse_len(r, text.data(), t_atom_long(text.size()), &result);
        if (result.type == A_OBJ)
            object_free(result.value.w_obj);
    }
    object_free(r);
    report(state, text.size());
}
BENCHMARK(BM_JsonReadAndFree)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JsonWrite(benchmark::State &state)
{
    const std::string &text = document().text;
    t_jsonreader *r = jsonreader_new();
    t_atom parsed{};
    jsonreader_parse_len(r, text.data(), t_atom_long(text.size()), &parsed);
    object_free(r);
    // The parsed tree outlives the reader that made it and is written again in each iteration, so
    // reading stays out of the timing.
    auto *d = reinterpret_cast<t_dictionary *>(parsed.value.w_obj);
    size_t bytes = 0;
    for (auto _ : state) {
        t_jsonwriter *w = jsonwriter_new();
        jsonwriter_writedictionary(w, d);
        t_handle h = nullptr;
        jsonwriter_getoutput(w, &h);
        // The handle's size counts the terminating zero, which is not part of the document.
        bytes = size_t(sysmem_handlesize(h) - 1);
        benchmark::DoNotOptimize(*h);
        object_free(w);
    }
    // The text came from this same writer, so reading it and writing it back should give the same
    // length. This compares lengths, not contents.
    if (bytes != text.size())
        state.SkipWithError("the written text differs in length from the text read");
    object_free(d);
    report(state, bytes);
}
BENCHMARK(BM_JsonWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

// One flat object of n keys: the time per key should not grow with n.
void BM_JsonReadFlatObject(benchmark::State &state)
{
    const long n = state.range(0);
    // For n = 3 the text is {"key0":0,"key1":1,"key2":2}; the comma goes before each key but the
    // first.
    std::string text = "{";
    for (long i = 0; i < n; ++i) {
        if (i)
            text += ",";
        text += "\"key" + std::to_string(i) + "\":" + std::to_string(i);
    }
    text += "}";
    t_jsonreader *r = jsonreader_new();
    // The keys' symbols are made by a first read, as for any document read
    // again: the timed reads find them.
    t_atom first{};
    jsonreader_parse_len(r, text.data(), t_atom_long(text.size()), &first);
    if (first.type == A_OBJ)
        object_free(first.value.w_obj);
    for (auto _ : state) {
        t_atom result{};
        if (jsonreader_parse_len(r, text.data(), t_atom_long(text.size()), &result) != 0 ||
            result.type != A_OBJ) {
            state.SkipWithError("the reader refused the object");
            break;
        }
        state.PauseTiming();
        object_free(result.value.w_obj);
        state.ResumeTiming();
    }
    object_free(r);
    // Items are keys here, not documents, so report is not used. If the time per key holds steady,
    // items per second stay level from 4000 keys to 400000.
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_JsonReadFlatObject)->Arg(4000)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RapidJsonDomRead(benchmark::State &state)
{
    const std::string &text = document().text;
    for (auto _ : state) {
        rapidjson::Document d;
        d.Parse(text.data(), text.size());
        if (d.HasParseError()) {
            state.SkipWithError("parse error");
            break;
        }
        benchmark::DoNotOptimize(d.MemberCount());
        state.PauseTiming();
        // Assigning an empty document destroys the parsed one while the clock is stopped. Left to
        // the end of the scope, that would happen after timing resumes.
        d = rapidjson::Document();
        state.ResumeTiming();
    }
    report(state, text.size());
}
BENCHMARK(BM_RapidJsonDomRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NlohmannJsonRead(benchmark::State &state)
{
    const std::string &text = document().text;
    for (auto _ : state) {
        // The false turns exceptions off: a failed parse returns a discarded value, which the next
        // test catches.
        nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
        if (j.is_discarded()) {
            state.SkipWithError("parse error");
            break;
        }
        benchmark::DoNotOptimize(j.size());
        state.PauseTiming();
        // Releases the parsed tree outside the timing, as in the RapidJSON benchmark, so the two
        // compare with BM_JsonRead.
        j = nlohmann::json();
        state.ResumeTiming();
    }
    report(state, text.size());
}
BENCHMARK(BM_NlohmannJsonRead)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

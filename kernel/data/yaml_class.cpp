// The "yaml" component: reads and writes YAML files of dictionaries for
// dictionary_read_yaml and dictionary_write_yaml, which find it by class name
// and call its two methods. Values map the way the JSON reader maps them:
// mappings are dictionaries, sequences atom arrays, text string objects,
// whole numbers longs, other numbers floats, true and false 1 and 0, null
// the empty atom. Quoted scalars are always text. The tags of the core
// schema (!!str, !!int, !!float, !!bool, !!null, !!seq, !!map) decide a
// value's kind instead; any other tag, or a value its tag does not fit, is
// refused. A file holds one dictionary, so a stream of more than one
// document is refused as well.
//
// The reader refuses documents nested deeper than the JSON reader allows and
// caps how far aliases may multiply a document, so that a small hostile file
// cannot exhaust the stack or memory.
#include "kernel/data/yaml_class.h"

#include "kiv_atomarray.h"
#include "kiv_atoms.h"
#include "kiv_class.h"
#include "kiv_dictionary.h"
#include "kiv_json.h"
#include "kiv_memory.h"
#include "kiv_object.h"
#include "kiv_post.h"
#include "kiv_string.h"
#include "kiv_symbols.h"

#include "kernel/data/byte_order_mark.h"
#include "kernel/data/data_classes.h"
#include "kernel/data/dictionary_files_internal.h"

#include <yaml.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace
{

struct t_yaml {
    t_object ob;
};

t_kivclass *s_yaml_class;

constexpr t_fourcc k_type_yaml = KIV_FOURCC('Y', 'A', 'M', 'L');
// Values an alias may add on top of the nodes the document itself holds.
constexpr long k_alias_budget = 100000;

// ---------------------------------------------------------------- plain scalars

bool all_digits(const char *s, const char *end, int base)
{
    if (s == end)
        return false;
    for (; s < end; s++) {
        const char c = *s;
        const bool ok = base == 16  ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                        : base == 8 ? (c >= '0' && c <= '7')
                                    : (c >= '0' && c <= '9');
        if (!ok)
            return false;
    }
    return true;
}

bool is_float_text(const std::string &t)
{
    size_t i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        i++;
    size_t digits = 0, fraction = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) {
        i++;
        digits++;
    }
    bool point = false;
    if (i < t.size() && t[i] == '.') {
        point = true;
        i++;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) {
            i++;
            fraction++;
        }
    }
    if (digits == 0 && fraction == 0)
        return false;
    bool exponent = false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        exponent = true;
        i++;
        if (i < t.size() && (t[i] == '-' || t[i] == '+'))
            i++;
        size_t expdigits = 0;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) {
            i++;
            expdigits++;
        }
        if (!expdigits)
            return false;
    }
    return i == t.size() && (point || exponent);
}

// The value a plain scalar stands for when it is not text; false for text.
bool resolve_plain(const std::string &t, t_atom *out)
{
    if (t.empty() || t == "~" || t == "null" || t == "Null" || t == "NULL") {
        out->type = A_NOTHING;
        out->value.w_long = 0;
        return true;
    }
    if (t == "true" || t == "True" || t == "TRUE") {
        atom_setlong(out, 1);
        return true;
    }
    if (t == "false" || t == "False" || t == "FALSE") {
        atom_setlong(out, 0);
        return true;
    }
    const char *s = t.c_str();
    const char *end = s + t.size();
    const char *body = s + ((*s == '-' || *s == '+') ? 1 : 0);
    int base = 0;
    const char *digits = body;
    if (all_digits(body, end, 10)) {
        base = 10;
    } else if (end - body > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'o')) {
        base = body[1] == 'x' ? 16 : 8;
        digits = body + 2;
        if (!all_digits(digits, end, base))
            base = 0;
    }
    if (base) {
        errno = 0;
        unsigned long long magnitude = std::strtoull(digits, nullptr, base);
        const bool negative = *s == '-';
        const unsigned long long limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
        if (errno != ERANGE && magnitude <= limit) {
            atom_setlong(out, negative ? t_atom_long(0 - magnitude) : t_atom_long(magnitude));
            return true;
        }
        // Too large for a long: a float still carries its size.
        if (base == 10) {
            atom_setfloat(out, std::strtod(s, nullptr));
            return true;
        }
        return false;
    }
    if (is_float_text(t)) {
        atom_setfloat(out, std::strtod(s, nullptr));
        return true;
    }
    const std::string rest = (*s == '-' || *s == '+') ? t.substr(1) : t;
    if (rest == ".inf" || rest == ".Inf" || rest == ".INF") {
        atom_setfloat(out, *s == '-' ? -HUGE_VAL : HUGE_VAL);
        return true;
    }
    if (t == ".nan" || t == ".NaN" || t == ".NAN") {
        atom_setfloat(out, std::nan(""));
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- tags

constexpr const char *k_core = "tag:yaml.org,2002:";

// The tag as written in files: the core schema's by its short form.
std::string tag_name(const char *tag)
{
    const size_t n = std::strlen(k_core);
    if (std::strncmp(tag, k_core, n) == 0)
        return std::string("!!") + (tag + n);
    return tag;
}

bool core_tag(const char *tag, const char *name)
{
    const size_t n = std::strlen(k_core);
    return std::strncmp(tag, k_core, n) == 0 && std::strcmp(tag + n, name) == 0;
}

// The value of a scalar whose tag is `tag` (any tag but !!str); false when
// the text does not fit the tag, or the tag is not one of the core schema's
// scalar tags (*known tells which).
bool resolve_tagged(const char *tag, const std::string &t, t_atom *out, bool *known)
{
    *known = true;
    t_atom a;
    const bool plain = resolve_plain(t, &a);
    if (core_tag(tag, "null")) {
        if (!plain || a.type != A_NOTHING)
            return false;
    } else if (core_tag(tag, "bool")) {
        static const char *const s_words[] = {"true", "True", "TRUE", "false", "False", "FALSE"};
        bool word = false;
        for (const char *w : s_words)
            word = word || t == w;
        if (!word)
            return false;
    } else if (core_tag(tag, "int")) {
        // Too large for a long, a whole number reads as a float untagged.
        if (!plain || a.type != A_LONG || t == "true" || t == "True" || t == "TRUE" || t == "false" ||
            t == "False" || t == "FALSE")
            return false;
    } else if (core_tag(tag, "float")) {
        if (!plain || (a.type != A_FLOAT && a.type != A_LONG))
            return false;
        const char *s = t.c_str();
        const char *body = s + ((*s == '-' || *s == '+') ? 1 : 0);
        if (a.type == A_LONG) {
            // Whole numbers are floats too, but not the words or other bases.
            if (!all_digits(body, s + t.size(), 10))
                return false;
            atom_setfloat(&a, std::strtod(s, nullptr));
        }
    } else {
        *known = false;
        return false;
    }
    *out = a;
    return true;
}

// ---------------------------------------------------------------- reading

void free_atoms(std::vector<t_atom> &atoms)
{
    for (t_atom &a : atoms)
        if (a.type == A_OBJ && a.value.w_obj)
            object_free(a.value.w_obj);
    atoms.clear();
}

struct Loader {
    yaml_document_t *doc;
    long budget;
    // Where scalars with a tag of their own start: the loaded document gives
    // every untagged scalar the tag !!str, which then tells nothing.
    const std::unordered_set<size_t> *tagged;
    std::string why;
    long line = 0;
    long column = 0;

    bool fail(yaml_node_t *n, const char *reason)
    {
        if (why.empty()) {
            why = reason;
            if (n) {
                line = long(n->start_mark.line) + 1;
                column = long(n->start_mark.column) + 1;
            }
        }
        return false;
    }

    bool value(yaml_node_t *n, long depth, t_atom *out)
    {
        if (!n)
            return fail(n, "missing node");
        if (--budget < 0)
            return fail(n, "too many values (aliases repeat too much)");
        if (depth > JSONREADER_MAXDEPTH)
            return fail(n, "nested too deeply");
        switch (n->type) {
        case YAML_SCALAR_NODE:
            return scalar(n, out);
        case YAML_SEQUENCE_NODE:
            return sequence(n, depth, out);
        case YAML_MAPPING_NODE: {
            t_dictionary *d = mapping(n, depth);
            if (!d)
                return false;
            atom_setobj(out, d);
            return true;
        }
        default:
            return fail(n, "empty node");
        }
    }

    bool wrong_tag(yaml_node_t *n, const char *tag, const std::string *text)
    {
        std::string what = "unknown tag " + tag_name(tag);
        if (text) {
            std::string shown = text->size() > 40 ? text->substr(0, 40) + "..." : *text;
            what = "value '" + shown + "' does not fit the tag " + tag_name(tag);
        }
        return fail(n, what.c_str());
    }

    // A collection's tag must be its own kind's.
    bool collection_tag(yaml_node_t *n)
    {
        const char *tag = reinterpret_cast<const char *>(n->tag);
        const char *own = n->type == YAML_SEQUENCE_NODE ? "seq" : "map";
        if (!tag || core_tag(tag, own))
            return true;
        if (core_tag(tag, "seq") || core_tag(tag, "map") || core_tag(tag, "str") || core_tag(tag, "int") ||
            core_tag(tag, "float") || core_tag(tag, "bool") || core_tag(tag, "null"))
            return fail(n, ("a " + std::string(n->type == YAML_SEQUENCE_NODE ? "sequence" : "mapping") +
                            " does not fit the tag " + tag_name(tag))
                               .c_str());
        return wrong_tag(n, tag, nullptr);
    }

    // The value of a scalar by its tag: true when it is text, with the
    // value left alone; false with the value set otherwise, or on a refusal
    // (why then says it).
    bool scalar_is_text(yaml_node_t *n, const std::string &text, t_atom *out)
    {
        const char *tag = reinterpret_cast<const char *>(n->tag);
        const bool explicit_tag = tagged && tagged->count(n->start_mark.index);
        if (!tag || core_tag(tag, "str"))
            return explicit_tag || n->data.scalar.style != YAML_PLAIN_SCALAR_STYLE ||
                   !resolve_plain(text, out);
        if (core_tag(tag, "seq") || core_tag(tag, "map")) {
            fail(n, ("a scalar does not fit the tag " + tag_name(tag)).c_str());
            return false;
        }
        bool known = false;
        if (!resolve_tagged(tag, text, out, &known))
            wrong_tag(n, tag, known ? &text : nullptr);
        return false;
    }

    bool scalar(yaml_node_t *n, t_atom *out)
    {
        const std::string text(reinterpret_cast<const char *>(n->data.scalar.value), n->data.scalar.length);
        if (!scalar_is_text(n, text, out))
            return why.empty();
        t_string *s = string_new(text.c_str());
        if (!s)
            return fail(n, "out of memory");
        atom_setobj(out, s);
        return true;
    }

    bool sequence(yaml_node_t *n, long depth, t_atom *out)
    {
        if (!collection_tag(n))
            return false;
        std::vector<t_atom> items;
        for (yaml_node_item_t *i = n->data.sequence.items.start; i < n->data.sequence.items.top; i++) {
            t_atom a;
            if (!value(yaml_document_get_node(doc, *i), depth + 1, &a)) {
                free_atoms(items);
                return false;
            }
            items.push_back(a);
        }
        t_atomarray *array = atomarray_new(long(items.size()), items.empty() ? nullptr : items.data());
        if (!array || atomarray_getsize(array) != t_atom_long(items.size())) {
            if (array)
                object_free(array);
            free_atoms(items);
            return fail(n, "out of memory");
        }
        // The array owns what it holds, as arrays read from JSON do.
        atomarray_flags(array, 1);
        atom_setobj(out, array);
        return true;
    }

    t_dictionary *mapping(yaml_node_t *n, long depth)
    {
        if (!collection_tag(n))
            return nullptr;
        t_dictionary *d = dictionary_new();
        if (!d) {
            fail(n, "out of memory");
            return nullptr;
        }
        for (yaml_node_pair_t *p = n->data.mapping.pairs.start; p < n->data.mapping.pairs.top; p++) {
            yaml_node_t *k = yaml_document_get_node(doc, p->key);
            if (!k || k->type != YAML_SCALAR_NODE) {
                fail(k ? k : n, "a key must be a plain value");
                object_free(d);
                return nullptr;
            }
            const std::string key(reinterpret_cast<const char *>(k->data.scalar.value),
                                  k->data.scalar.length);
            // A key stays its text, but its tag must fit it all the same.
            t_atom a;
            scalar_is_text(k, key, &a);
            if (!why.empty()) {
                object_free(d);
                return nullptr;
            }
            if (!value(yaml_document_get_node(doc, p->value), depth + 1, &a)) {
                object_free(d);
                return nullptr;
            }
            if (dictionary_appendatom(d, gensym(key.c_str()), &a) != 0) {
                if (a.type == A_OBJ && a.value.w_obj)
                    object_free(a.value.w_obj);
                fail(n, "out of memory");
                object_free(d);
                return nullptr;
            }
        }
        return d;
    }
};

void report(const char *name, const char *what, long line, long column)
{
    // As for JSON files: the caller decides what the user sees.
    cpost("dictionary_read_yaml error in %s:\n", name);
    cpost("%s: line=%ld, char=%ld\n", what, line, column);
    cpost("\n");
}

// The parser's own description of why it stopped.
std::string parser_problem(const yaml_parser_t &parser)
{
    std::string what = parser.problem ? parser.problem : "malformed YAML";
    if (parser.context) {
        what += " ";
        what += parser.context;
    }
    return what;
}

// One pass over the whole stream's events before it is loaded: the loader
// reads only the first document, so a syntax error or a document after it
// would go unseen. Also notes where the scalars with a tag of their own
// start.
bool scan_stream(const unsigned char *text, size_t n, std::unordered_set<size_t> &tagged, std::string &why,
                 long &line, long &column)
{
    yaml_parser_t parser;
    if (!yaml_parser_initialize(&parser)) {
        why = "out of memory";
        return false;
    }
    yaml_parser_set_input_string(&parser, text, n);
    int documents = 0;
    bool ok = true;
    for (bool end = false; ok && !end;) {
        yaml_event_t ev;
        if (!yaml_parser_parse(&parser, &ev)) {
            why = parser_problem(parser);
            line = long(parser.problem_mark.line) + 1;
            column = long(parser.problem_mark.column) + 1;
            ok = false;
            break;
        }
        switch (ev.type) {
        case YAML_DOCUMENT_START_EVENT:
            if (++documents > 1) {
                why = "more than one document";
                line = long(ev.start_mark.line) + 1;
                column = long(ev.start_mark.column) + 1;
                ok = false;
            }
            break;
        case YAML_SCALAR_EVENT:
            if (ev.data.scalar.tag)
                tagged.insert(ev.start_mark.index);
            break;
        case YAML_STREAM_END_EVENT:
            end = true;
            break;
        default:
            break;
        }
        yaml_event_delete(&ev);
    }
    yaml_parser_delete(&parser);
    return ok;
}

} // namespace

t_kiv_err yaml_read_text(const char *text, size_t length, const char *name, t_dictionary **d)
{
    if (!d)
        return KIV_ERR_GENERIC;
    *d = nullptr;
    if (!text)
        return KIV_ERR_GENERIC;
    const byte_order_mark mark = byte_order_mark_of(text, length);
    if (mark.refused) {
        report(name, (std::string(mark.refused) + " byte-order mark: only UTF-8 text is read").c_str(), 1, 1);
        return KIV_ERR_GENERIC;
    }
    const auto *bytes = reinterpret_cast<const unsigned char *>(text + mark.skip);
    length -= mark.skip;
    std::unordered_set<size_t> tagged;
    std::string why;
    long line = 0, column = 0;
    if (!scan_stream(bytes, length, tagged, why, line, column)) {
        report(name, why.c_str(), line, column);
        return KIV_ERR_GENERIC;
    }
    yaml_parser_t parser;
    yaml_document_t doc;
    if (!yaml_parser_initialize(&parser))
        return KIV_ERR_OUT_OF_MEM;
    yaml_parser_set_input_string(&parser, bytes, length);
    if (!yaml_parser_load(&parser, &doc)) {
        report(name, parser_problem(parser).c_str(), long(parser.problem_mark.line) + 1,
               long(parser.problem_mark.column) + 1);
        yaml_parser_delete(&parser);
        return KIV_ERR_GENERIC;
    }
    t_kiv_err err = 0;
    yaml_node_t *root = yaml_document_get_root_node(&doc);
    // A text without a document gives no dictionary, as an empty JSON file
    // does; a document that is not one is refused, saying why.
    if (root && root->type != YAML_MAPPING_NODE) {
        report(name, "the top level must be a mapping", long(root->start_mark.line) + 1,
               long(root->start_mark.column) + 1);
        err = KIV_ERR_GENERIC;
    } else if (root) {
        Loader loader{&doc, long(doc.nodes.top - doc.nodes.start) + k_alias_budget, &tagged, {}};
        *d = loader.mapping(root, 1);
        if (!*d) {
            report(name, loader.why.c_str(), loader.line, loader.column);
            err = KIV_ERR_GENERIC;
        }
    }
    yaml_document_delete(&doc);
    yaml_parser_delete(&parser);
    return err;
}

namespace
{

t_kiv_err yaml_dictionary_read(t_yaml *, const char *name, short path, t_dictionary **d)
{
    if (!d)
        return KIV_ERR_GENERIC;
    *d = nullptr;
    if (!name)
        return KIV_ERR_GENERIC;
    t_handle h = nullptr;
    t_kiv_err err = dictionary_file_readtext(name, path, &h);
    if (err)
        return err;
    err = yaml_read_text(*h, std::strlen(*h), name, d);
    sysmem_freehandle(h);
    return err;
}

// ---------------------------------------------------------------- writing

int to_string(void *data, unsigned char *buffer, size_t size)
{
    static_cast<std::string *>(data)->append(reinterpret_cast<const char *>(buffer), size);
    return 1;
}

// True when a text written plainly would read back as something else here
// or in the common older readers (yes, no, on, off).
bool needs_quotes(const std::string &t)
{
    t_atom a;
    if (resolve_plain(t, &a))
        return true;
    static const char *const s_words[] = {"yes", "Yes", "YES", "no",  "No", "NO", "on", "On",
                                          "ON",  "off", "Off", "OFF", "y",  "Y",  "n",  "N"};
    for (const char *w : s_words)
        if (t == w)
            return true;
    return false;
}

// The shortest form of the float that reads back as the same value, always
// with a point or an exponent so that it stays a float.
std::string float_text(double v)
{
    if (std::isnan(v))
        return ".nan";
    if (std::isinf(v))
        return v < 0 ? "-.inf" : ".inf";
    char buf[64];
    for (int precision = 1; precision <= 17; precision++) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, v);
        if (std::strtod(buf, nullptr) == v)
            break;
    }
    std::string s = buf;
    if (s.find_first_of(".eE") == std::string::npos)
        s += ".0";
    return s;
}

struct Writer {
    yaml_emitter_t emitter;
    bool ok = true;
    std::string why;

    bool emit(yaml_event_t &ev)
    {
        if (!ok) {
            yaml_event_delete(&ev);
            return false;
        }
        if (!yaml_emitter_emit(&emitter, &ev)) {
            ok = false;
            if (why.empty())
                why = emitter.problem ? emitter.problem : "cannot write YAML";
        }
        return ok;
    }

    bool text(const std::string &t)
    {
        yaml_event_t ev;
        const bool quote = needs_quotes(t);
        yaml_scalar_event_initialize(&ev, nullptr, nullptr, reinterpret_cast<const yaml_char_t *>(t.c_str()),
                                     int(t.size()), 1, 1,
                                     quote ? YAML_DOUBLE_QUOTED_SCALAR_STYLE : YAML_ANY_SCALAR_STYLE);
        return emit(ev);
    }

    bool plain(const std::string &t)
    {
        yaml_event_t ev;
        yaml_scalar_event_initialize(&ev, nullptr, nullptr, reinterpret_cast<const yaml_char_t *>(t.c_str()),
                                     int(t.size()), 1, 1, YAML_PLAIN_SCALAR_STYLE);
        return emit(ev);
    }

    static bool is_container(const t_atom &a)
    {
        return a.type == A_OBJ && (data_isdictionary(a.value.w_obj) || data_isatomarray(a.value.w_obj));
    }

    bool sequence(long ac, const t_atom *av, long depth)
    {
        bool flat = true;
        for (long i = 0; i < ac; i++)
            if (is_container(av[i]))
                flat = false;
        yaml_event_t ev;
        yaml_sequence_start_event_initialize(&ev, nullptr, nullptr, 1,
                                             flat ? YAML_FLOW_SEQUENCE_STYLE : YAML_BLOCK_SEQUENCE_STYLE);
        if (!emit(ev))
            return false;
        for (long i = 0; i < ac; i++)
            if (!atom(av[i], depth + 1))
                return false;
        yaml_sequence_end_event_initialize(&ev);
        return emit(ev);
    }

    bool atom(const t_atom &a, long depth)
    {
        if (depth > JSONREADER_MAXDEPTH) {
            ok = false;
            why = "nested too deeply";
            return false;
        }
        char buf[64];
        switch (a.type) {
        case A_LONG:
            std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(a.value.w_long));
            return plain(buf);
        case A_FLOAT:
            return plain(float_text(a.value.w_float));
        case A_SYM:
            return text(a.value.w_sym ? a.value.w_sym->name : "");
        case A_SEMI:
            return text(";");
        case A_COMMA:
            return text(",");
        case A_DOLLAR:
            std::snprintf(buf, sizeof buf, "$%lld", static_cast<long long>(a.value.w_long));
            return text(buf);
        case A_DOLLSYM:
            return text(std::string("$") + (a.value.w_sym ? a.value.w_sym->name : ""));
        case A_OBJ: {
            t_object *o = a.value.w_obj;
            if (data_isdictionary(o))
                return dictionary(reinterpret_cast<t_dictionary *>(o), depth + 1);
            if (data_isatomarray(o)) {
                long ac = 0;
                t_atom *av = nullptr;
                atomarray_getatoms(reinterpret_cast<t_atomarray *>(o), &ac, &av);
                return sequence(ac, av, depth);
            }
            if (data_isstring(o)) {
                const char *s = string_getptr(reinterpret_cast<t_string *>(o));
                return text(s ? s : "");
            }
            // Like the JSON writer: other objects are named by their class.
            t_symbol *cls = o ? object_classname(o) : nullptr;
            return text(cls ? cls->name : "");
        }
        default:
            return plain("null");
        }
    }

    struct Walk {
        Writer *w;
        long depth;
    };

    static t_atom_long entry(t_dictionary_entry *e, Walk *walk)
    {
        Writer *w = walk->w;
        if (!w->ok)
            return 0;
        t_symbol *key = dictionary_entry_getkey(e);
        w->text(key ? key->name : "");
        t_atom a;
        dictionary_entry_getvalue(e, &a);
        w->atom(a, walk->depth);
        return 0;
    }

    bool dictionary(t_dictionary *d, long depth)
    {
        yaml_event_t ev;
        const bool empty = dictionary_getentrycount(d) == 0;
        yaml_mapping_start_event_initialize(&ev, nullptr, nullptr, 1,
                                            empty ? YAML_FLOW_MAPPING_STYLE : YAML_BLOCK_MAPPING_STYLE);
        if (!emit(ev))
            return false;
        Walk walk{this, depth};
        dictionary_funall(d, data_method(entry), &walk);
        if (!ok)
            return false;
        yaml_mapping_end_event_initialize(&ev);
        return emit(ev);
    }
};

t_kiv_err yaml_dictionary_write(t_yaml *, t_dictionary *d, const char *name, short path)
{
    if (!d || !name)
        return KIV_ERR_INVALID_PTR;
    std::string out;
    std::string why;
    t_kiv_err err = yaml_write_text(d, out, why);
    if (err == KIV_ERR_GENERIC) {
        // Nothing reached the file: the text is made whole before it is written.
        object_error(nullptr, "cannot write %s as YAML: %s", name, why.c_str());
        return err;
    }
    if (err)
        return err;
    t_handle h = sysmem_newhandle(long(out.size()));
    if (!h)
        return KIV_ERR_OUT_OF_MEM;
    std::memcpy(*h, out.data(), out.size());
    err = dictionary_file_writetext(h, name, path, k_type_yaml);
    sysmem_freehandle(h);
    return err;
}

t_yaml *yaml_new()
{
    return static_cast<t_yaml *>(object_alloc(s_yaml_class));
}

void yaml_free(t_yaml *) {}

} // namespace

t_kiv_err yaml_write_text(t_dictionary *d, std::string &out, std::string &why)
{
    if (!d)
        return KIV_ERR_INVALID_PTR;
    out.clear();
    Writer w;
    if (!yaml_emitter_initialize(&w.emitter))
        return KIV_ERR_OUT_OF_MEM;
    yaml_emitter_set_output(&w.emitter, to_string, &out);
    yaml_emitter_set_unicode(&w.emitter, 1);
    yaml_emitter_set_width(&w.emitter, -1);
    yaml_event_t ev;
    yaml_stream_start_event_initialize(&ev, YAML_UTF8_ENCODING);
    w.emit(ev);
    yaml_document_start_event_initialize(&ev, nullptr, nullptr, nullptr, 1);
    w.emit(ev);
    w.dictionary(d, 1);
    yaml_document_end_event_initialize(&ev, 1);
    w.emit(ev);
    yaml_stream_end_event_initialize(&ev);
    w.emit(ev);
    yaml_emitter_delete(&w.emitter);
    if (!w.ok) {
        why = w.why;
        out.clear();
        return KIV_ERR_GENERIC;
    }
    return KIV_ERR_NONE;
}

void yaml_initclass(void)
{
    if (s_yaml_class)
        return;
    t_kivclass *c = class_new("yaml", data_method(yaml_new), data_method(yaml_free), long(sizeof(t_yaml)),
                              nullptr, A_CANT, 0);
    if (!c)
        return;
    class_addmethod(c, data_method(yaml_dictionary_read), "dictionary_yamlread", A_CANT, 0);
    class_addmethod(c, data_method(yaml_dictionary_write), "dictionary_yamlwrite", A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_yaml_class = c;
}

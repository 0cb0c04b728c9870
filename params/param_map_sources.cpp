// The sources of parameter mappings: the registry of source kinds, source
// names and their readable forms, and the conversion of raw MIDI and key
// events into source events handed to every mapping table.
#include "params/param_map.h"

#include "objects/objects_seams.h"
#include "params/param_colors.h"
#include "kernel/platform/keyboard_layout.h"

#include "kiv_dictionary.h"
#include "kiv_hashtab.h"
#include "kiv_registry.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// Turns raw MIDI and key events into named source events, and translates source names to and from
// readable text. One registry holds a source object per type, which wraps a kind object whose
// methods translate names and map values. The two newevent functions build an event's name and
// normalized value; parameter_map_global_sourceevent_flags then finds the source and passes the
// event on through the functions set by parameter_map_settables. Until both the registry and those
// functions are in place, events reach no table. The MIDI path also remembers the previous control
// change between calls to pair 14-bit controllers.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

template <class F> method fn(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_kivclass *s_global_class = nullptr;
t_kivclass *s_source_class = nullptr;
t_kivclass *s_midi_class = nullptr;
t_kivclass *s_key_class = nullptr;
t_parameter_map_global *s_parameter_map_global_instance = nullptr;
// Held by address, not copied: the struct passed to parameter_map_settables must stay alive while
// events or custom maps can read it. Readers load the pointer once into a local and test it, as it
// is null until set.
std::atomic<const t_parameter_map_tables *> s_tables{nullptr};

t_hashtab *parameter_map_keycode_code2sym = nullptr;
t_hashtab *parameter_map_keycode_sym2code = nullptr;

// The last control change that may start a 14-bit pair; all zero when
// cleared.
t_midi_eventnotification last{};

long s_sourcecount = 0;
const t_jrgb s_parameter_map_source_colors[9] = {{1, 0, 0},     {0, 1, 0},     {0, 0, 1},
                                                 {1, 1, 0},     {1, 0, 1},     {0, 1, 1},
                                                 {1, 0.5, 0.5}, {0.5, 1, 0.5}, {0.5, 0.5, 1}};

// ---------------------------------------------------------------- key names

struct SpecialKey {
    long code;
    const char *name;
};

// Fills the code-to-name and name-to-code tables once. The name lookups call it too, so they work
// before parameter_map_init has run.
void parameter_map_symtab_init()
{
    if (parameter_map_keycode_code2sym)
        return;
    parameter_map_keycode_code2sym = hashtab_new(0);
    parameter_map_keycode_sym2code = hashtab_new(0);
    hashtab_flags(parameter_map_keycode_code2sym, CONTAINER_FLAG_DATA);
    hashtab_flags(parameter_map_keycode_sym2code, CONTAINER_FLAG_DATA);
    // A hashtab is keyed by symbol, so the code is written out as decimal text: the up arrow is
    // stored under "-9" in one table, and as the number -9 under "<up>" in the other.
    auto store = [](long code, const char *name) {
        char key[32];
        std::snprintf(key, sizeof key, "%ld", code);
        hashtab_store(parameter_map_keycode_code2sym, sym(key), reinterpret_cast<t_object *>(sym(name)));
        hashtab_storelong(parameter_map_keycode_sym2code, sym(name), code);
    };
    static const SpecialKey fixed[] = {
        {-2, "<space>"},         {-3, "<esc>"},         {-4, "<return>"},   {-5, "<tab>"},
        {-6, "<delete>"},        {-7, "<backspace>"},   {-8, "<insert>"},   {-9, "<up>"},
        {-10, "<down>"},         {-11, "<left>"},       {-12, "<right>"},   {-13, "<pageup>"},
        {-14, "<pagedown>"},     {-15, "<home>"},       {-16, "<end>"},     {-43, "<numpad_add>"},
        {-44, "<numpad_subtract>"}, {-45, "<numpad_multiply>"}, {-46, "<numpad_divide>"},
        {-47, "<numpad_separator>"}, {-48, "<numpad_decimalpoint>"}, {-49, "<numpad_equals>"},
        {-50, "<numpad_delete>"}, {-51, "<numpad_playpause>"}, {-52, "<numpad_stop>"},
        {-53, "<numpad_nextrack>"}, {-54, "<numpad_prevtrack>"},
    };
    for (const SpecialKey &k : fixed)
        store(k.code, k.name);
    // Function keys 1 to 16 take the codes -17 to -32, and numpad digits 0 to 9 take -33 to -42,
    // which fills the gap between -16 and -43 in the fixed list. A new code has to stay clear of
    // these ranges, or two names would share one code.
    for (long i = 1; i <= 16; i++)
        store(-16 - i, ("<fn" + std::to_string(i) + ">").c_str());
    for (long i = 0; i <= 9; i++)
        store(-33 - i, ("<numpad" + std::to_string(i) + ">").c_str());
}

t_symbol *special_name(long code)
{
    parameter_map_symtab_init();
    char key[32];
    std::snprintf(key, sizeof key, "%ld", code);
    t_object *v = nullptr;
    if (hashtab_lookup(parameter_map_keycode_code2sym, sym(key), &v) != 0 || !v)
        return nullptr;
    return reinterpret_cast<t_symbol *>(v);
}

bool special_code(t_symbol *name, long *code)
{
    parameter_map_symtab_init();
    t_atom_long v = 0;
    if (!name || hashtab_lookuplong(parameter_map_keycode_sym2code, name, &v) != 0)
        return false;
    *code = long(v);
    return true;
}

// One UTF-16 code unit as UTF-8 (a lone surrogate gives nothing).
std::string utf8_of_unit(long unit)
{
    std::string s;
    const unsigned long u = static_cast<unsigned long>(unit) & 0xffff;
    if (u >= 0xd800 && u <= 0xdfff)
        return s;
    if (u < 0x80) {
        s += char(u);
    } else if (u < 0x800) {
        s += char(0xc0 | (u >> 6));
        s += char(0x80 | (u & 0x3f));
    } else {
        s += char(0xe0 | (u >> 12));
        s += char(0x80 | ((u >> 6) & 0x3f));
        s += char(0x80 | (u & 0x3f));
    }
    return s;
}

// The first UTF-16 unit of a UTF-8 text, 0 when there is none.
long first_unit(const char *text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    if (!p || !*p)
        return 0;
    if (p[0] < 0x80)
        return p[0];
    // Continuation bytes are checked from left to right, so the test stops at the terminator and a
    // truncated sequence isn't read past its end. The bytes 0xC3 0xA9 give 0xE9.
    if ((p[0] & 0xe0) == 0xc0 && (p[1] & 0xc0) == 0x80)
        return ((p[0] & 0x1f) << 6) | (p[1] & 0x3f);
    if ((p[0] & 0xf0) == 0xe0 && (p[1] & 0xc0) == 0x80 && (p[2] & 0xc0) == 0x80)
        return ((p[0] & 0x0f) << 12) | ((p[1] & 0x3f) << 6) | (p[2] & 0x3f);
    if ((p[0] & 0xf8) == 0xf0 && (p[1] & 0xc0) == 0x80 && (p[2] & 0xc0) == 0x80 && (p[3] & 0xc0) == 0x80) {
        // A four-byte character doesn't fit one unit, so its high surrogate is returned. U+1F600
        // gives 0xD800 + (0xF600 >> 10) = 0xD83D. utf8_of_unit turns that into nothing, so
        // key_getreadablename falls back to the source name.
        const long cp = ((p[0] & 0x07) << 18) | ((p[1] & 0x3f) << 12) | ((p[2] & 0x3f) << 6) | (p[3] & 0x3f);
        return 0xd800 + ((cp - 0x10000) >> 10);
    }
    return 0;
}

struct ControlName {
    unsigned char c;
    const char *name;
};
const ControlName k_control_names[] = {{10, "<enter>"}, {13, "<return>"}, {27, "<esc>"},   {28, "<left>"},
                                       {29, "<right>"}, {30, "<up>"},     {31, "<down>"},  {32, "<space>"},
                                       {127, "<backspace>"}};

// ---------------------------------------------------------------- MIDI names

struct MidiKind {
    const char *readable;
    const char *kind;
};
const MidiKind k_midi_kinds[] = {{"CC", "ctrl"}, {"CC14", "ctrl14"}, {"NOTE", "note"}, {"BEND", "bend"}};

// Tries each kind's pattern until one fits and returns null if none does. Channels are stored from
// 0 and shown from 1, and the port number becomes a letter: "7.ctrl.0.chan.2.port.midi" reads
// "CC#7/1/b".
t_symbol *midi_getreadablename(t_object *, t_symbol *name)
{
    if (!name)
        return nullptr;
    char pattern[128], out[256];
    for (const MidiKind &k : k_midi_kinds) {
        long a = 0, b = 0, c = 0;
        if (std::strcmp(k.kind, "bend") != 0) {
            std::snprintf(pattern, sizeof pattern, "%%ld.%s.%%ld.chan.%%ld.port.midi", k.kind);
            const int n = std::sscanf(name->name, pattern, &a, &b, &c);
            // A two-field scan stops at "chan.": the name must end there.
            if (n == 2) {
                // sscanf counts the fields but doesn't tell whether the text after the last one
                // matched. Rebuilding the name and comparing it in full rejects one that merely
                // begins well, such as "7.ctrl.0.chan.x".
                char whole[256];
                std::snprintf(whole, sizeof whole, "%ld.%s.%ld.chan.midi", a, k.kind, b);
                if (std::strcmp(whole, name->name) != 0)
                    continue;
                std::snprintf(out, sizeof out, "%s#%ld/%ld", k.readable, a, b + 1);
                return sym(out);
            }
            if (n == 3) {
                std::snprintf(out, sizeof out, "%s#%ld/%ld/%c", k.readable, a, b + 1,
                              char('a' + ((c - 1) % 256 + 256) % 256));
                return sym(out);
            }
        } else {
            std::snprintf(pattern, sizeof pattern, "%s.%%ld.chan.%%ld.port.midi", k.kind);
            const int n = std::sscanf(name->name, pattern, &a, &b);
            if (n == 1) {
                char whole[256];
                std::snprintf(whole, sizeof whole, "%s.%ld.chan.midi", k.kind, a);
                if (std::strcmp(whole, name->name) != 0)
                    continue;
                std::snprintf(out, sizeof out, "%s/%ld", k.readable, a + 1);
                return sym(out);
            }
            if (n == 2) {
                std::snprintf(out, sizeof out, "%s/%ld/%c", k.readable, a + 1, char('a' + ((b - 1) % 256 + 256) % 256));
                return sym(out);
            }
        }
    }
    return nullptr;
}

// The reverse of midi_getreadablename, with limits: numbers 0 to 127, channels 1 to 320 and port
// letters a to z. "CC14#7/1" becomes "7.ctrl14.0.chan.midi", and a field outside its limits gives
// null.
t_symbol *midi_setreadablename(t_object *, t_symbol *readable)
{
    if (!readable)
        return nullptr;
    char pattern[128], out[256];
    for (const MidiKind &k : k_midi_kinds) {
        long number = 0, channel = 0;
        char letter = 0;
        if (std::strcmp(k.kind, "bend") != 0) {
            std::snprintf(pattern, sizeof pattern, "%s#%%ld/%%ld/%%c", k.readable);
            const int n = std::sscanf(readable->name, pattern, &number, &channel, &letter);
            // "CC14#..." also begins with "CC": the kind must be followed by '#'.
            const size_t len = std::strlen(k.readable);
            if (std::strncmp(readable->name, k.readable, len) != 0 || readable->name[len] != '#')
                continue;
            // A missing channel means the first one, stored as 0: "NOTE#60" becomes
            // "60.note.0.chan.midi".
            if (n == 1 && number >= 0 && number < 128) {
                std::snprintf(out, sizeof out, "%ld.%s.0.chan.midi", number, k.kind);
                return sym(out);
            }
            if (n == 2 && number >= 0 && number < 128 && channel >= 1 && channel <= 320) {
                std::snprintf(out, sizeof out, "%ld.%s.%ld.chan.midi", number, k.kind, channel - 1);
                return sym(out);
            }
            if (n == 3 && number >= 0 && number < 128 && channel >= 1 && channel <= 320 && letter >= 'a' &&
                letter <= 'z') {
                std::snprintf(out, sizeof out, "%ld.%s.%ld.chan.%d.port.midi", number, k.kind, channel - 1,
                              letter - 96);
                return sym(out);
            }
            if (n >= 1)
                return nullptr;
        } else {
            const int n = std::sscanf(readable->name, "BEND/%ld/%c", &channel, &letter);
            if (n == 1 && channel >= 1 && channel <= 320) {
                std::snprintf(out, sizeof out, "%s.%ld.chan.midi", "bend", channel - 1);
                return sym(out);
            }
            if (n == 2 && channel >= 1 && channel <= 320 && letter >= 'a' && letter <= 'z') {
                std::snprintf(out, sizeof out, "%s.%ld.chan.%d.port.midi", "bend", channel - 1, letter - 96);
                return sym(out);
            }
            if (n < 1 && !std::strncmp(readable->name, "bend", 4))
                return sym("bend.0.chan.midi");
        }
    }
    return nullptr;
}

// A 14-bit source on the left also matches the 7-bit one with the same number and channel:
// "7.ctrl14.0.chan.midi" equals "7.ctrl.0.chan.midi". The order of the arguments matters, since
// the reverse pair falls through to the pointer comparison, where the two symbols differ.
long midi_isequal(t_object *, t_symbol *a, t_symbol *b)
{
    if (a && b && std::strstr(a->name, ".ctrl14.") && std::strstr(b->name, ".ctrl.")) {
        long an = 0, ac = 0, bn = 0, bc = 0;
        if (std::sscanf(a->name, "%ld.ctrl14.%ld.", &an, &ac) == 2 &&
            std::sscanf(b->name, "%ld.ctrl.%ld.", &bn, &bc) == 2)
            return an == bn && ac == bc;
    }
    return a == b;
}

// Controllers and bends go to the curve rule, and other events, such as notes, to the trigger
// rule. The result is 1 when there is no rule to call. The dots in the search texts keep ".ctrl."
// from matching a ".ctrl14." name.
long midi_custommap(t_object *, t_object *mapping, t_parameter_map_sourceevent *e, double *out)
{
    const t_parameter_map_tables *t = s_tables.load();
    if (!t || !e || !e->name)
        return 1;
    const char *n = e->name->name;
    const bool continuous = std::strstr(n, ".ctrl.") || std::strstr(n, ".ctrl14.") || !std::strncmp(n, "bend.", 5);
    auto rule = continuous ? t->curve : t->trigger;
    return rule ? rule(mapping, e, out) : 1;
}

// ---------------------------------------------------------------- key kind

t_symbol *key_getreadablename(t_object *, t_symbol *name)
{
    if (!name)
        return nullptr;
    long a = 0, b = 0;
    char kind[64] = "", rest[64] = "", rest2[64] = "";
    t_symbol *readable = nullptr;
    // This reads the short forms "97.char.key" and "97.code.key". A longer name such as
    // "3.modifiers.-9.code.key" fills three fields as well, but rest then holds "-9.code.key", so
    // the comparison with "key" sends it on to the second scan.
    if (std::sscanf(name->name, "%ld.%63[^.].%63s", &a, kind, rest) == 3 && !std::strcmp(rest, "key")) {
        if (!std::strcmp(kind, "char"))
            readable = parameter_map_source_key_readablesym(utf8_of_unit(a).c_str());
        else if (!std::strcmp(kind, "code"))
            readable = parameter_map_source_keycode_readablesym_old(a);
        else
            readable = name;
    } else if (std::sscanf(name->name, "%ld.%63[^.].%ld.%63[^.].%63s", &a, kind, &b, rest, rest2) == 5 &&
               !std::strcmp(kind, "modifiers") && !std::strcmp(rest, "code") && !std::strcmp(rest2, "key")) {
        readable = parameter_map_source_keycode_readablesym(b, a);
    } else {
        readable = name;
    }
    // A translation can come out empty, for example for a lone surrogate or a code without a name.
    // The source name is shown then, so a mapping doesn't appear blank.
    if (!readable || !*readable->name)
        readable = name;
    return readable;
}

// The order of the tests decides the result. "<return>" is in both name tables and becomes
// "-4.code.key" through the first test, while "<enter>" is known just to the control names and
// becomes "10.char.key". Other text gives a char source for its first unit, and empty text gives
// null.
t_symbol *key_setreadablename(t_object *, t_symbol *readable)
{
    if (!readable)
        return nullptr;
    char out[64];
    long code = 0;
    if (special_code(readable, &code)) {
        std::snprintf(out, sizeof out, "%ld.%s.key", code, "code");
        return sym(out);
    }
    if (long c = parameter_map_source_key_fromreadablesym(readable)) {
        std::snprintf(out, sizeof out, "%ld.%s.key", c, "char");
        return sym(out);
    }
    if (long unit = first_unit(readable->name)) {
        std::snprintf(out, sizeof out, "%ld.%s.key", unit, "char");
        return sym(out);
    }
    return nullptr;
}

long key_custommap(t_object *, t_object *mapping, t_parameter_map_sourceevent *e, double *out)
{
    const t_parameter_map_tables *t = s_tables.load();
    return t && t->trigger ? t->trigger(mapping, e, out) : 1;
}

// ---------------------------------------------------------------- the registry

void source_free(t_parameter_map_source *x)
{
    if (x->kind)
        object_free(x->kind);
}

void global_free(t_parameter_map_global *x)
{
    if (x->sources)
        object_free(x->sources);
}

// Called because parameter_map_init attaches the registry to the event notifier. Messages other
// than key and keyup, and those without data, are ignored.
t_kiv_err global_notify(t_parameter_map_global *, t_symbol *, t_symbol *msg, void *, void *data)
{
    if (msg != sym("key") && msg != sym("keyup"))
        return 0;
    const long *d = static_cast<const long *>(data);
    if (!d)
        return 0;
    // The data is read as an array of longs. A negative fourth entry is a special key's code and
    // wins over the second entry; the third holds the modifiers.
    const long code = d[3] < 0 ? d[3] : d[1];
    parameter_map_source_key_newevent_keycode(code, d[2], msg == sym("key"));
    return 0;
}

void make_classes()
{
    // The global class is made last, so once its pointer is set the other classes have been made
    // too.
    if (s_global_class)
        return;
    s_source_class = class_new("parameter_map_source", nullptr, fn(source_free),
                               long(sizeof(t_parameter_map_source)), nullptr, 0);
    class_register(sym("nobox"), s_source_class);
    s_midi_class = class_new("parameter_map_source_midi", nullptr, nullptr, long(sizeof(t_object)), nullptr, 0);
    class_addmethod(s_midi_class, fn(midi_getreadablename), "getreadablename", A_CANT, 0);
    class_addmethod(s_midi_class, fn(midi_setreadablename), "setreadablename", A_CANT, 0);
    class_addmethod(s_midi_class, fn(midi_custommap), "custommap", A_CANT, 0);
    class_addmethod(s_midi_class, fn(midi_isequal), "isequal", A_CANT, 0);
    class_register(sym("nobox"), s_midi_class);
    s_key_class = class_new("parameter_map_source_key", nullptr, nullptr, long(sizeof(t_object)), nullptr, 0);
    class_addmethod(s_key_class, fn(key_getreadablename), "getreadablename", A_CANT, 0);
    class_addmethod(s_key_class, fn(key_setreadablename), "setreadablename", A_CANT, 0);
    class_addmethod(s_key_class, fn(key_custommap), "custommap", A_CANT, 0);
    class_register(sym("nobox"), s_key_class);
    s_global_class = class_new("parameter_map_global", nullptr, fn(global_free),
                               long(sizeof(t_parameter_map_global)), nullptr, 0);
    class_addmethod(s_global_class, fn(global_notify), "notify", A_CANT, 0);
    class_register(sym("nobox"), s_global_class);
}

// The struct is local and its address travels on as the event's data, so that pointer is valid
// only until this call returns.
void mapping_midievent(unsigned char kind, unsigned char data1, unsigned char data2, long channel,
                       t_symbol *portname, long portletter)
{
    t_midi_eventnotification n{};
    n.type = kind;
    n.data1 = data1;
    n.data2 = data2;
    n.channel = channel;
    n.port = portname;
    n.portnumber = int16_t(portletter);
    parameter_map_global_midievent(&n);
}

// Casts the stored generic pointer back to its real type. A kind must therefore define its name
// methods with exactly these parameters, or the call is undefined behaviour.
t_symbol *call_name(method m, t_object *kind, t_symbol *name)
{
    using F = t_symbol *(*)(t_object *, t_symbol *);
    return m ? reinterpret_cast<F>(reinterpret_cast<void (*)()>(m))(kind, name) : nullptr;
}

struct Broadcast {
    t_parameter_map_sourceevent *e;
    const t_parameter_map_tables *t;
};

} // namespace

// ---------------------------------------------------------------- key texts

t_symbol *parameter_map_source_key_readablesym(const char *text)
{
    const unsigned char c = text ? static_cast<unsigned char>(text[0]) : 0;
    for (const ControlName &k : k_control_names)
        if (k.c == c)
            return sym(k.name);
    return sym(text ? text : "");
}

long parameter_map_source_key_fromreadablesym(t_symbol *name)
{
    if (!name)
        return 0;
    for (const ControlName &k : k_control_names)
        if (!std::strcmp(k.name, name->name))
            return k.c;
    return 0;
}

t_symbol *parameter_map_source_keycode_readablesym_old(long code)
{
    const long upper = code & ~0x20L;
    if (upper >= 'A' && upper <= 'Z') {
        char s[4];
        std::snprintf(s, sizeof s, "%c", char(code));
        return sym(s);
    }
    if (t_symbol *s = special_name(code))
        return s;
    return sym("");
}

t_symbol *parameter_map_source_keycode_readablesym(long code, long modifiers)
{
    std::string key;
    if (code < 0) {
        t_symbol *s = special_name(code);
        if (!s)
            return sym("");
        key = s->name;
    } else {
        key = kiv_keylayout_string(code);
        if (key.empty())
            key = parameter_map_source_key_readablesym(utf8_of_unit(code).c_str())->name;
        if (key.size() > 255)
            key.resize(255);
    }
    // The bits add up: modifiers 3 with code -9 gives "Cmd+Shift+<up>". The order of the tests
    // fixes the order of the prefixes.
    std::string prefix;
    if (modifiers & 1)
        prefix += "Cmd+";
    if (modifiers & 2)
        prefix += "Shift+";
    if (modifiers & 4)
        prefix += "Ctrl+";
    if (modifiers & 8)
        prefix += "Alt+";
    return sym((prefix + key).c_str());
}

// ---------------------------------------------------------------- registry

t_parameter_map_source *parameter_map_source_new(t_object *kind, t_symbol *type, t_parameter_map_flags flags)
{
    if (!kind || !type || type == sym(""))
        return nullptr;
    method get = zgetfn(kind, sym("getreadablename")), set = zgetfn(kind, sym("setreadablename"));
    if (!get || !set)
        return nullptr;
    make_classes();
    auto *x = static_cast<t_parameter_map_source *>(object_alloc(s_source_class));
    if (!x)
        return nullptr;
    // From here on the source owns the kind, and source_free releases it. The two name methods
    // were required above, while custommap and isequal may be null.
    x->kind = kind;
    x->type = type;
    x->getreadablename = get;
    x->setreadablename = set;
    x->custommap = zgetfn(kind, sym("custommap"));
    x->isequal = zgetfn(kind, sym("isequal"));
    x->flags = flags;
    t_jrgba c{};
    if (type == sym("midi")) {
        tarn_default_color_rgba(&c, 15);
        x->color = {c.red, c.green, c.blue};
    } else if (type == sym("key")) {
        tarn_default_color_rgba(&c, 14);
        x->color = {c.red, c.green, c.blue};
    } else {
        // Types other than midi and key take the colours in turn; the tenth gets the first again,
        // as 9 % 9 is 0.
        x->color = s_parameter_map_source_colors[s_sourcecount++ % 9];
    }
    return x;
}

long parameter_map_global_doregister(t_parameter_map_global *registry, t_object *kind, t_symbol *type,
                                     t_parameter_map_flags flags)
{
    if (!registry || !registry->sources)
        return -1;
    if (type && dictionary_hasentry(registry->sources, type)) {
        error("parameter mapping source %s already registered", type->name);
        return -1;
    }
    t_parameter_map_source *s = parameter_map_source_new(kind, type, flags);
    if (!s) {
        error("could not register parameter mapping source %s: invalid arguments", type ? type->name : "");
        return -1;
    }
    dictionary_appendobject(registry->sources, type, &s->ob);
    return 0;
}

// The classes come first, since the kind objects are allocated from them. The flags given here are
// the defaults for events that pass -1.
t_parameter_map_global *parameter_map_global_new(void)
{
    make_classes();
    auto *x = static_cast<t_parameter_map_global *>(object_alloc(s_global_class));
    if (!x)
        return nullptr;
    x->sources = dictionary_new();
    parameter_map_global_doregister(x, static_cast<t_object *>(object_alloc(s_midi_class)), sym("midi"),
                                    PARAMETER_MAP_FLAG_RELATIVE);
    parameter_map_global_doregister(x, static_cast<t_object *>(object_alloc(s_key_class)), sym("key"),
                                    PARAMETER_MAP_FLAG_SWITCH);
    return x;
}

// Once the registry exists, another call does nothing more than check the key names. The event
// notifier has to exist before the call that creates the registry, since attaching happens on that
// call alone.
void parameter_map_init(void)
{
    parameter_map_symtab_init();
    if (s_parameter_map_global_instance)
        return;
    s_parameter_map_global_instance = parameter_map_global_new();
    if (!s_parameter_map_global_instance)
        return;
    // Every key press and release of the canvases reaches the registry.
    if (t_object *notifier = sym("##eventnotifier##")->thing)
        object_attach_byptr_register(&s_parameter_map_global_instance->ob, notifier, sym("nobox"));
    static const t_objects_mapping_services services{mapping_midievent};
    objects_mapping_services_set(&services);
    parameter_map_tables_init();
}

void parameter_map_settables(const t_parameter_map_tables *tables)
{
    s_tables.store(tables);
}

// Drops a half-finished 14-bit pair, so that a following control change from 32 to 63 is taken as
// a plain 7-bit one.
void parameter_map_clearlast(void)
{
    last = t_midi_eventnotification{};
}

t_parameter_map_source *parameter_map_global_getsource(t_symbol *type)
{
    t_object *s = nullptr;
    if (!s_parameter_map_global_instance || !type ||
        dictionary_getobject(s_parameter_map_global_instance->sources, type, &s) != 0)
        return nullptr;
    return reinterpret_cast<t_parameter_map_source *>(s);
}

long parameter_map_global_verify_srctype(t_symbol *type)
{
    return parameter_map_global_getsource(type) != nullptr;
}

// An index out of range gives the empty symbol, so a caller can count up until it gets one. The
// key is taken out before the array is freed, and the symbol outlives the array.
t_symbol *parameter_map_global_getsrctype(long index)
{
    if (!s_parameter_map_global_instance)
        return sym("");
    long n = 0;
    t_symbol **keys = nullptr;
    t_symbol *out = sym("");
    if (dictionary_getkeys_ordered(s_parameter_map_global_instance->sources, &n, &keys) == 0 && keys) {
        if (index >= 0 && index < n)
            out = keys[index];
        dictionary_freekeys(s_parameter_map_global_instance->sources, n, keys);
    }
    return out;
}

t_symbol *parameter_map_source_getreadablename(t_symbol *type, t_symbol *name)
{
    t_parameter_map_source *s = parameter_map_global_getsource(type);
    return s ? call_name(s->getreadablename, s->kind, name) : nullptr;
}

t_symbol *parameter_map_source_setreadablename(t_symbol *type, t_symbol *readable)
{
    t_parameter_map_source *s = parameter_map_global_getsource(type);
    return s ? call_name(s->setreadablename, s->kind, readable) : nullptr;
}

// Unlike parameter_map_source_getreadablename, an unknown type gives the name back unchanged
// instead of null.
t_symbol *parameter_map_readablesrcname_fromsrcname(t_symbol *type, t_symbol *name)
{
    t_parameter_map_source *s = parameter_map_global_getsource(type);
    if (!s || !s->getreadablename)
        return name;
    return call_name(s->getreadablename, s->kind, name);
}

// Unknown types and kinds without an isequal method compare by pointer, which works because gensym
// returns the same symbol for equal text.
long parameter_map_source_isequal(t_symbol *type, t_symbol *a, t_symbol *b)
{
    t_parameter_map_source *s = parameter_map_global_getsource(type);
    if (!s || !s->isequal)
        return a == b;
    using F = long (*)(t_object *, t_symbol *, t_symbol *);
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(s->isequal))(s->kind, a, b);
}

// ---------------------------------------------------------------- events

long parameter_map_global_sourceevent_flags(t_symbol *type, t_symbol *name, void *data, t_atom *value,
                                            double normalized, t_parameter_map_flags flags)
{
    // An unknown type returns 2. Otherwise the result starts at 0, and whatever the tables write
    // to it comes back.
    t_parameter_map_source *s = parameter_map_global_getsource(type);
    if (!s)
        return 2;
    // The event lives on the stack, so a table that needs it later must copy it.
    t_parameter_map_sourceevent e{};
    e.type = type;
    e.name = name;
    e.data = data;
    if (value)
        e.value = *value;
    else
        atom_setlong(&e.value, 0);
    e.normalized = normalized;
    e.source = s;
    // -1 means the flags the source was registered with; notes pass their own.
    e.flags = flags == -1 ? s->flags : flags;
    e.result = 0;
    const t_parameter_map_tables *t = s_tables.load();
    if (t && t->foreach && t->event) {
        Broadcast b{&e, t};
        t->foreach([](t_object *table, void *arg) {
            auto *b = static_cast<Broadcast *>(arg);
            b->t->event(table, b->e);
        }, &b);
    }
    return e.result;
}

// Accepts types 0, 1, 3 and 6 and returns -1 for others, leaving the pending control change alone.
// Types 0 and 1 are named as notes, with 0 forcing the value to 0; 3 is a controller and 6 a bend.
long parameter_map_source_midi_newevent(t_midi_eventnotification *n)
{
    if (!n || (n->type != 0 && n->type != 1 && n->type != 3 && n->type != 6))
        return -1;
    long number = n->data1;
    const long value = n->type == 0 ? 0 : n->data2;
    const char *kind = "ctrl";
    long msb = 0;
    if (n->type == 3) {
        // A controller from 32 to 63 is paired with a preceding control change whose number is 32
        // lower on the same port. Controller 7 with 100 and then 39 with 5 makes "ctrl14" number 7
        // with msb 100. The type test keeps a cleared record from matching, as its type is 0.
        if (number >= 32 && number <= 63 && last.type == 3 && last.data1 == number - 32 && last.port == n->port &&
            last.portnumber == n->portnumber) {
            kind = "ctrl14";
            number = last.data1;
            msb = last.data2;
        }
        // After pairing, number is 31 or less too, so the kind is tested as well; otherwise the
        // low half would be stored as a new high half. A control change other than a plain one
        // from 0 to 31 clears the record.
        if (number <= 31 && std::strcmp(kind, "ctrl") == 0)
            last = *n;
        else
            last = t_midi_eventnotification{};
    } else {
        last = t_midi_eventnotification{};
        kind = n->type == 6 ? "bend" : "note";
    }
    char name[256];
    const long channel = long(n->channel);
    if (n->type == 6) {
        if (n->portnumber)
            std::snprintf(name, sizeof name, "%s.%ld.chan.%ld.port.midi", "bend", channel, long(n->portnumber));
        else
            std::snprintf(name, sizeof name, "%s.%ld.chan.midi", "bend", channel);
    } else if (n->portnumber) {
        std::snprintf(name, sizeof name, "%ld.%s.%ld.chan.%ld.port.midi", number, kind, channel, long(n->portnumber));
    } else {
        std::snprintf(name, sizeof name, "%ld.%s.%ld.chan.midi", number, kind, channel);
    }
    t_atom v;
    atom_setlong(&v, value);
    double normalized = 0;
    t_parameter_map_flags flags = -1;
    // Plain controllers scale by 127 and 14-bit values by 16383. The pair 100 and 5 gives (100 *
    // 128 | 5) / 16383 = 12805 / 16383, about 0.78. A bend takes data2 as its high seven bits, so
    // 64 with a data1 of 0 gives 8192 / 16383, about 0.5.
    if (n->type == 3 && !std::strcmp(kind, "ctrl"))
        normalized = double(value) / 127.0;
    else if (n->type == 3)
        normalized = double(((msb & 127) * 128) | (value & 127)) / 16383.0;
    else if (n->type == 6)
        normalized = double(((n->data2 & 127) * 128) | (n->data1 & 127)) / 16383.0;
    else {
        // Notes are on or off whatever their velocity, so 1 and 127 both give 1.0. They carry the
        // switch flag, which the midi source's own flags lack.
        normalized = value ? 1.0 : 0.0;
        flags = PARAMETER_MAP_FLAG_SWITCH | PARAMETER_MAP_FLAG_RELATIVE;
    }
    return parameter_map_global_sourceevent_flags(sym("midi"), sym(name), n, &v, normalized, flags);
}

long parameter_map_global_midievent(t_midi_eventnotification *n)
{
    return parameter_map_source_midi_newevent(n);
}

// A press with modifiers 3 and code -9 is named "3.modifiers.-9.code.key", the form
// key_getreadablename reads back. With the same modifiers, press and release share the name and
// differ in the value, 1 or 0.
long parameter_map_source_key_newevent_keycode(long code, long modifiers, long down)
{
    char name[128];
    std::snprintf(name, sizeof name, "%ld.modifiers.%ld.code.key", modifiers, code);
    t_atom v;
    atom_setlong(&v, down ? 1 : 0);
    return parameter_map_global_sourceevent_flags(sym("key"), sym(name), nullptr, &v, down ? 1.0 : 0.0, -1);
}

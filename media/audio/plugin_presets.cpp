// The preset side of the plug-in wrapper: which preset files a format has,
// the plug-in's state saved to and loaded from such files, and the state as
// text for the owner. The state bytes are the plug-in's own; nothing is
// added to them or read from them.
#include "media/audio/jpluginwrapper_internal.h"
#include "media/miditime/media.h"

#include "kiv_hashtab.h"
#include "kiv_sysfile.h"

#include <cstring>
#include <string>

using media::as_method;
using media::fourcc;

namespace kiv
{

namespace
{

// Filled once by presetformats_init and then only read. Wrappers can point at its entries through
// presetformats, so an entry must not be freed while they exist.
t_hashtab *s_table = nullptr;

// Each method loads the atomic pointer once and works with that copy, so its test and its later
// calls concern the same instance.
juce::AudioPluginInstance *instance_of(t_jpluginwrapper *x)
{
    return x->instance.load();
}

// The whole state for a bank and for every VST3 plug-in; else the current
// program's.
bool whole_state(t_jpluginwrapper *x, long bank)
{
    // Case is ignored here, unlike in presetformat_lookup, which needs the exact symbol.
    return bank || juce::String::fromUTF8(x->formatname->name).equalsIgnoreCase("VST3");
}

juce::MemoryBlock state_of(t_jpluginwrapper *x, juce::AudioPluginInstance *inst, long bank)
{
    juce::MemoryBlock m;
    if (whole_state(x, bank))
        inst->getStateInformation(m);
    else
        inst->getCurrentProgramStateInformation(m);
    return m;
}

// Counterpart of state_of. Both ask whole_state, so data must come back with the same bank value
// it was taken with, or it reaches the wrong setter.
void give_state(t_jpluginwrapper *x, juce::AudioPluginInstance *inst, long bank, const void *data,
                size_t size)
{
    if (whole_state(x, bank))
        inst->setStateInformation(data, int(size));
    else
        inst->setCurrentProgramStateInformation(data, int(size));
}

// Lists the preset type first and the bank type second, so the arrays need room for two. For "VST"
// that gives "fxp", "fxb" and a count of 2; a format without banks gives 1, and one without an
// entry gives 0.
void presetfiletypes(t_jpluginwrapper *x, uint32_t *types, t_symbol **exts, short *count)
{
    const t_presetformatinfo *p = x->presetformats;
    if (count)
        *count = 0;
    if (!p || !count)
        return;
    *count = 1;
    if (types)
        types[0] = p->presettype;
    if (exts)
        exts[0] = p->presetext;
    if (p->hasbanks) {
        *count = 2;
        if (types)
            types[1] = p->banktype;
        if (exts)
            exts[1] = p->bankext;
    }
}

// The name with the extension, unless it already ends in it; trailing dots
// go first.
std::string with_extension(const char *name, t_symbol *ext)
{
    // With the extension "fxp", "lead" and "lead.." both become "lead.fxp" and "lead.fxp" stays as
    // it is, while "lead.fxb" becomes "lead.fxb.fxp". The name is cut at 2047 bytes and the suffix
    // at 511.
    std::string n(name, strnlen(name, 2047));
    std::string suffix = std::string(".") + ext->name;
    if (suffix.size() > 511)
        suffix.resize(511);
    const size_t at = n.find(suffix);
    if (at != std::string::npos && at + suffix.size() == n.size())
        return n;
    while (!n.empty() && n.back() == '.')
        n.pop_back();
    return n + suffix;
}

void savepresetfile(t_jpluginwrapper *x, const char *name, short path, long bank)
{
    juce::AudioPluginInstance *inst = instance_of(x);
    if (!name || !*name || !inst)
        return;
    // The state is fetched before the file is created, so an empty state or a format without an
    // entry leaves no file behind.
    const juce::MemoryBlock state = state_of(x, inst, bank);
    const t_presetformatinfo *p = x->presetformats;
    if (!p || state.getSize() == 0)
        return;
    const std::string file = with_extension(name, bank ? p->bankext : p->presetext);
    t_filehandle fh = nullptr;
    if (path_createsysfile(file.c_str(), path, bank ? p->banktype : p->presettype, &fh) != 0 || !fh)
        return;
    t_atom_long count = t_atom_long(state.getSize());
    sysfile_write(fh, &count, state.getData());
    sysfile_close(fh);
}

// Reads the whole file before the plug-in sees any of it, so an empty file or a short read leaves
// the plug-in as it was. Neither the extension nor the file type is checked; bank alone decides
// how the bytes are applied.
void loadpresetfile(t_jpluginwrapper *x, const char *name, short path, long bank)
{
    juce::AudioPluginInstance *inst = instance_of(x);
    if (!inst || !name)
        return;
    t_filehandle fh = nullptr;
    if (path_opensysfile(name, path, &fh, PATH_READ_PERM) != 0 || !fh)
        return;
    t_atom_long size = 0;
    sysfile_geteof(fh, &size);
    juce::MemoryBlock data(size_t(std::max<t_atom_long>(size, 0)));
    t_atom_long count = size;
    const bool ok = size > 0 && sysfile_read(fh, &count, data.getData()) == 0 && count == size;
    sysfile_close(fh);
    if (ok)
        give_state(x, inst, bank, data.getData(), data.getSize());
}

// Hands the caller a new sysmem block that nothing here keeps, so the caller must free it. The
// length counts the closing zero: 20 characters of text give 21. If there is no instance, both
// outputs stay untouched.
void getpresetblobbase64(t_jpluginwrapper *x, long bank, uint64_t *length, char **text)
{
    juce::AudioPluginInstance *inst = instance_of(x);
    if (!inst || !text)
        return;
    const juce::String encoded = state_of(x, inst, bank).toBase64Encoding();
    const size_t n = encoded.getNumBytesAsUTF8() + 1;
    *text = static_cast<char *>(sysmem_newptr(long(n)));
    if (!*text)
        return;
    std::memcpy(*text, encoded.toRawUTF8(), n);
    if (length)
        *length = n;
}

void setpresetblobbase64(t_jpluginwrapper *x, long bank, const char *text)
{
    juce::AudioPluginInstance *inst = instance_of(x);
    if (!inst || !text)
        return;
    juce::MemoryBlock m;
    // This is MemoryBlock's own encoding, with the byte count and a dot in front, as
    // getpresetblobbase64 writes it. Ordinary Base64 text is not interchangeable with it.
    m.fromBase64Encoding(juce::String::fromUTF8(text));
    give_state(x, inst, bank, m.getData(), m.getSize());
}

void getpresetname(t_jpluginwrapper *, long, const char **out)
{
    // No instance here keeps user presets of its own.
    if (out)
        *out = nullptr;
}

void add_entry(t_symbol *format, char hasbanks, const char *bankext, const char *presetext, t_fourcc banktype,
               t_fourcc presettype)
{
    auto *p = static_cast<t_presetformatinfo *>(sysmem_newptrclear(sizeof(t_presetformatinfo)));
    if (!p)
        return;
    *p = {hasbanks, gensym(bankext), gensym(presetext), banktype, presettype};
    // The table's values are typed as objects, but this is a plain struct: it is good only for
    // casting back, as presetformat_lookup does, and must not be sent messages.
    hashtab_storeflags(s_table, format, reinterpret_cast<t_object *>(p), 2);
}

} // namespace

// Null covers a table not yet made and a format without an entry alike; presetfiletypes and
// savepresetfile then treat the format as having no preset files.
t_presetformatinfo *presetformat_lookup(t_symbol *format)
{
    t_object *v = nullptr;
    if (!s_table || hashtab_lookup(s_table, format, &v) != 0)
        return nullptr;
    return reinterpret_cast<t_presetformatinfo *>(v);
}

// Only the first call fills the table, so the manager must hold its formats by then. Formats other
// than the three named below get no entry.
void presetformats_init(juce::AudioPluginFormatManager &formats)
{
    if (s_table)
        return;
    s_table = hashtab_new(0);
    for (int i = 0; i < formats.getNumFormats(); ++i) {
        const juce::String name = formats.getFormat(i)->getName();
        if (name == "VST")
            add_entry(gensym("VST"), 1, "fxb", "fxp", fourcc("AFxB"), fourcc("AFxP"));
        else if (name == "AudioUnit")
            add_entry(gensym("AudioUnit"), 0, "", "aupreset", 0, fourcc("AUps"));
        else if (name == "VST3")
            add_entry(gensym("VST3"), 0, "", "vst3preset", 0, fourcc("V3ps"));
    }
}

void presets_addmethods(t_kivclass *c)
{
    class_addmethod(c, as_method(presetfiletypes), "presetfiletypes", A_CANT, 0);
    class_addmethod(c, as_method(savepresetfile), "savepresetfile", A_CANT, 0);
    class_addmethod(c, as_method(loadpresetfile), "loadpresetfile", A_CANT, 0);
    class_addmethod(c, as_method(getpresetblobbase64), "getpresetblobbase64", A_CANT, 0);
    class_addmethod(c, as_method(setpresetblobbase64), "setpresetblobbase64", A_CANT, 0);
    class_addmethod(c, as_method(getpresetname), "getpresetname", A_CANT, 0);
}

} // namespace kiv

#include "media/audio/jpluginwrapper.h"

#include "media/audio/jpluginwrapper_editor.h"
#include "media/audio/jpluginwrapper_internal.h"
#include "media/miditime/media.h"

#include "kernel/seams/docs_services.h"
#include "kiv_hashtab.h"
#include "kiv_translation.h"
#include "kiv_lockfree.h"
#include "kiv_prefs.h"
#include "kiv_registry.h"
#include "kiv_translation.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <thread>

using media::as_method;
using namespace kiv;

namespace kiv
{

// Calls the owner back: parameter changes, the plug-in's own change
// notification, and the transport the plug-in asks for while it processes.
class WrapperInterface : public juce::AudioProcessorListener, public juce::AudioPlayHead
{
  public:
    explicit WrapperInterface(t_object *owner) : m_owner(owner) {}
    void audioProcessorParameterChanged(juce::AudioProcessor *, int index, float value) override
    {
        typedef void (*t_fn)(t_object *, int32_t, float);
        if (m_owner)
            if (method m = object_method_direct_getmethod(m_owner, gensym("parameterchanged")))
                media::method_as<t_fn>(m)(m_owner, int32_t(index), value);
    }
    void audioProcessorChanged(juce::AudioProcessor *, const ChangeDetails &) override
    {
        if (m_owner)
            object_method(m_owner, gensym("processorchanged"));
    }
    juce::Optional<PositionInfo> getPosition() const override;

  private:
    t_object *m_owner;
};

} // namespace kiv

namespace
{

// The record the owner hands out for the transport.
struct t_transport {
    double ppqpos;
    int32_t num;
    int32_t den;
    double barppq;
    int64_t flags;
    double tempo;
};
enum { TR_POSITION = 2, TR_TIMESIG = 4, TR_TEMPO = 8, TR_PLAYING = 0x10 };

class VLUAudioPluginFormatManager : public juce::AudioPluginFormatManager, public juce::DeletedAtShutdown
{
  public:
    VLUAudioPluginFormatManager() { addDefaultFormats(); }
};

VLUAudioPluginFormatManager *s_formats = nullptr;
t_kivclass *s_class = nullptr;

// Posts the translated message, each "%s" in turn replaced by the next text,
// at the console's error level.
void error_tr(t_object *owner, const char *fmt, std::initializer_list<const char *> texts)
{
    std::string out(str_tr(fmt));
    size_t at = 0;
    for (const char *t : texts) {
        at = out.find("%s", at);
        if (at == std::string::npos)
            break;
        out.replace(at, 2, t ? t : "");
        at += t ? std::strlen(t) : 0;
    }
    object_error(owner, "%s", out.c_str());
}

const char *text_result(const juce::String &s)
{
    return gensym(s.toRawUTF8())->name;
}

juce::AudioPluginInstance *instance_of(t_jpluginwrapper *x)
{
    return x->instance.load();
}

// ---------------------------------------------------------------- plug-in lists

// The list file of a format in the preferences folder (not made when
// missing), or an empty file.
juce::File list_file(juce::AudioPluginFormat *format)
{
    int16_t folder = 0;
    if (preferences_path(nullptr, 0, &folder) != 0 || !folder)
        return {};
    char native[MAX_PATH_CHARS];
    if (path_toabsolutesystempath(folder, "", native) != 0)
        return {};
    juce::String dir = juce::String::fromUTF8(native);
    if (!dir.endsWith("/"))
        dir += "/";
    return juce::File(dir + format->getName() + "_Scanned_64.xml");
}

void read_list(const juce::File &f, juce::KnownPluginList &list)
{
    if (f == juce::File() || !f.existsAsFile())
        return;
    // A damaged list starts empty: the plug-in is then looked for in its file.
    const juce::String text = f.loadFileAsString();
    if (!juce::CharPointer_UTF8::isValidString(text.toRawUTF8(), int(text.getNumBytesAsUTF8())))
        return;
    if (auto xml = juce::parseXML(text))
        list.recreateFromXml(*xml);
}

juce::String suffix_of(const juce::String &fileOrIdentifier, int uid)
{
    return "-" + juce::String::toHexString(fileOrIdentifier.hashCode()) + "-" +
           juce::String::toHexString(uid);
}

bool list_lookup(juce::AudioPluginFormat *format, const juce::String &identifier, const juce::String &name,
                 t_atom_long uid, juce::PluginDescription &found)
{
    const juce::File f = list_file(format);
    if (f == juce::File())
        return false;
    juce::KnownPluginList list;
    read_list(f, list);
    const juce::Array<juce::PluginDescription> types = list.getTypes();
    if (uid != 0) {
        const juce::String wanted = suffix_of(identifier, int(uid));
        for (const auto &t : types)
            if (wanted.endsWithIgnoreCase(suffix_of(t.fileOrIdentifier, t.uniqueId))) {
                found = t;
                return true;
            }
    }
    for (const juce::String &key : {identifier, name})
        for (const auto &t : types)
            if (t.fileOrIdentifier == key) {
                found = t;
                return true;
            }
    if (identifier.startsWith("AudioUnit:") && identifier.containsChar('/')) {
        const juce::String tail = identifier.fromFirstOccurrenceOf("/", true, false);
        for (const auto &t : types)
            if (t.fileOrIdentifier.startsWith("AudioUnit:") && t.fileOrIdentifier.endsWith(tail)) {
                found = t;
                return true;
            }
    }
    return false;
}

void list_add(juce::AudioPluginFormat *format, const juce::PluginDescription &d)
{
    const juce::File f = list_file(format);
    if (f == juce::File())
        return;
    juce::KnownPluginList list;
    read_list(f, list);
    list.addType(d);
    juce::XmlElement::TextFormat text;
    text.customEncoding = "UTF-8";
    text.lineWrapLength = 60;
    if (auto xml = list.createXml())
        xml->writeTo(f, text);
}

// ---------------------------------------------------------------- creation and freeing

void jpluginwrapper_free(t_jpluginwrapper *x)
{
    // The editor shows the instance: it goes first.
    jpluginwrapper_closeeditor_now(&x->ob);
    // No new perform starts once the instance is detached; the one running
    // finishes before the instance goes.
    juce::AudioPluginInstance *inst = x->instance.exchange(nullptr);
    while (x->busy.load())
        std::this_thread::yield();
    if (inst) {
        if (x->prepared)
            inst->releaseResources();
        if (x->listener)
            inst->removeListener(x->listener);
        inst->setPlayHead(nullptr);
    }
    x->prepared = 0;
    delete inst;
    delete x->listener;
    x->listener = nullptr;
    if (x->idtab) {
        hashtab_chuck(x->idtab);
        x->idtab = nullptr;
    }
}

void *jpluginwrapper_new(t_symbol *formatname, const char *name, long path, t_object *owner,
                         const char *identifier, long uniqueid)
{
    if (!s_formats || !formatname)
        return nullptr;
    juce::AudioPluginFormat *format = nullptr;
    for (int i = 0; i < s_formats->getNumFormats() && !format; ++i)
        if (s_formats->getFormat(i)->getName().equalsIgnoreCase(juce::String::fromUTF8(formatname->name)))
            format = s_formats->getFormat(i);
    if (!format) {
        error_tr(owner, "%s: not a valid plug-in format", {formatname->name});
        return nullptr;
    }
    auto *x = static_cast<t_jpluginwrapper *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->formatname = formatname;
    x->owner = owner;
    x->presetformats = presetformat_lookup(formatname);
    x->format = format;
    const juce::String ident = juce::String::fromUTF8(identifier ? identifier : "");
    const juce::String pname = juce::String::fromUTF8(name ? name : "");
    x->title = gensym((ident.isNotEmpty() ? ident : pname).toRawUTF8());
    x->listwindow = 1;

    juce::OwnedArray<juce::PluginDescription> candidates;
    juce::PluginDescription hit;
    bool fromlist = false;
    juce::String file;
    if (ident.isNotEmpty()) {
        fromlist = list_lookup(format, ident, pname, uniqueid, hit);
        if (!fromlist) {
            if (ident.startsWith("AudioUnit:"))
                format->findAllTypesForFile(candidates, ident);
            else if (juce::File::isAbsolutePath(ident) && juce::File(ident).exists())
                file = ident;
        }
    }
    if (!fromlist && candidates.isEmpty()) {
        if (file.isEmpty()) {
            char native[MAX_PATH_CHARS];
            if (path_toabsolutesystempath(short(path), name ? name : "", native) == 0)
                file = juce::String::fromUTF8(native);
            if (file.isEmpty() || !juce::File(file).exists()) {
                error_tr(owner, "%s: plugin file not found", {name});
                object_free(x);
                return nullptr;
            }
        }
        format->findAllTypesForFile(candidates, juce::File(file).getFullPathName());
        if (candidates.isEmpty()) {
            error_tr(owner, "%s: no format %s exists", {name, formatname->name});
            object_free(x);
            return nullptr;
        }
    }
    juce::PluginDescription chosen = hit;
    if (!fromlist) {
        chosen = *candidates[0];
        if (uniqueid != 0)
            for (auto *c : candidates)
                if (c->uniqueId == int(uniqueid)) {
                    chosen = *c;
                    break;
                }
        list_add(format, chosen);
    }
    juce::String err;
    std::unique_ptr<juce::AudioPluginInstance> inst =
        s_formats->createPluginInstance(chosen, 44100, 256, err);
    if (!inst) {
        error_tr(owner, "%s (format %s): failed to instantiate, error: %s",
                 {name, formatname->name, err.toRawUTF8()});
        object_free(x);
        return nullptr;
    }
    if (candidates.size() >= 2) {
        x->idtab = hashtab_new(0);
        for (auto *c : candidates)
            hashtab_storelong(x->idtab, gensym(c->name.toRawUTF8()), c->uniqueId);
    }
    x->listener = new WrapperInterface(owner);
    inst->addListener(x->listener);
    inst->setPlayHead(x->listener);
    x->producesmidi = inst->producesMidi();
    x->acceptsmidi = inst->acceptsMidi();
    x->parametercount = inst->getParameters().size();
    x->programcount = inst->getNumPrograms();
    x->haseditor = inst->hasEditor();
    x->issynth = chosen.isInstrument;
    x->latency = inst->getLatencySamples();
    inst->enableAllBuses();
    // Only the component plug-ins of the other platform keep presets of
    // their own.
    x->savesuserpresets = 0;
    x->instance = inst.release();
    object_register(gensym("nobox"), symbol_unique(), &x->ob);
    return x;
}

// ---------------------------------------------------------------- processing

void jpluginwrapper_prepare(t_jpluginwrapper *x, long rate, long vectorsize, long dbl)
{
    juce::AudioPluginInstance *inst = instance_of(x);
    if (!inst)
        return;
    inst->setProcessingPrecision(dbl ? juce::AudioProcessor::doublePrecision
                                     : juce::AudioProcessor::singlePrecision);
    inst->setRateAndBufferSizeDetails(double(rate), int(vectorsize));
    inst->prepareToPlay(double(rate), int(vectorsize));
    x->parametercount = inst->getParameters().size();
    x->prepared = 1;
}

void jpluginwrapper_setsamplerateandvectorsize(t_jpluginwrapper *x, long rate, long vectorsize)
{
    juce::AudioPluginInstance *inst = instance_of(x);
    if (inst)
        jpluginwrapper_prepare(x, rate, vectorsize, inst->isUsingDoublePrecision());
}

template <class T>
void perform(t_jpluginwrapper *x, T **chans, long nchans, long frames, t_lockfreequeue *in,
             t_lockfreequeue *out)
{
    juce::AudioPluginInstance *inst = instance_of(x);
    if (!inst || !x->prepared || !chans)
        return;
    if constexpr (std::is_same_v<T, double>)
        if (!inst->supportsDoublePrecisionProcessing())
            return;
    x->busy = 1;
    // The instance may have been detached between the load and the flag.
    if (instance_of(x) == inst) {
        juce::AudioBuffer<T> buffer(chans, int(nchans), int(frames));
        juce::MidiBuffer midi;
        jpluginwrapper_midifromqueue(in, midi);
        inst->processBlock(buffer, midi);
        jpluginwrapper_miditoqueue(midi, out);
    }
    x->busy = 0;
}

void jpluginwrapper_perform(t_jpluginwrapper *x, float **chans, long n, long frames, t_lockfreequeue *in,
                            t_lockfreequeue *out)
{
    perform(x, chans, n, frames, in, out);
}

void jpluginwrapper_perform64(t_jpluginwrapper *x, double **chans, long n, long frames, t_lockfreequeue *in,
                              t_lockfreequeue *out)
{
    perform(x, chans, n, frames, in, out);
}

long jpluginwrapper_canperform64(t_jpluginwrapper *x)
{
    juce::AudioPluginInstance *inst = instance_of(x);
    return inst && inst->supportsDoublePrecisionProcessing();
}

long jpluginwrapper_usingperform64(t_jpluginwrapper *x)
{
    juce::AudioPluginInstance *inst = instance_of(x);
    return inst && inst->isUsingDoublePrecision();
}

long jpluginwrapper_updatecommand(t_jpluginwrapper *, t_symbol *)
{
    return 0;
}
void jpluginwrapper_setpower(t_jpluginwrapper *, long) {}

void jpluginwrapper_getidtab(t_jpluginwrapper *x, t_hashtab **out)
{
    if (out)
        *out = x->idtab;
}

// ---------------------------------------------------------------- parameters and programs

juce::AudioProcessorParameter *parameter(t_jpluginwrapper *x, long index)
{
    juce::AudioPluginInstance *inst = instance_of(x);
    if (!inst)
        return nullptr;
    const auto &params = inst->getParameters();
    return juce::isPositiveAndBelow(index, params.size()) ? params[int(index)] : nullptr;
}

void jpluginwrapper_refreshparameters(t_jpluginwrapper *x)
{
    if (juce::AudioPluginInstance *inst = instance_of(x)) {
        inst->refreshParameterList();
        x->parametercount = inst->getParameters().size();
    }
}

void jpluginwrapper_setparameter(t_jpluginwrapper *x, long index, double value)
{
    if (auto *p = parameter(x, index))
        p->setValueNotifyingHost(float(value));
}

void jpluginwrapper_getparameter(t_jpluginwrapper *x, long index, double *value)
{
    if (value) {
        auto *p = parameter(x, index);
        *value = p ? double(p->getValue()) : 0.0;
    }
}

// Text results: null without an instance, empty for an index out of range.
void text_out(t_jpluginwrapper *x, const char **out, const juce::String &s)
{
    if (out)
        *out = instance_of(x) ? text_result(s) : nullptr;
}

void jpluginwrapper_getparametername(t_jpluginwrapper *x, long index, const char **out)
{
    auto *p = parameter(x, index);
    text_out(x, out, p ? p->getName(1024) : juce::String());
}

void jpluginwrapper_getparametertext(t_jpluginwrapper *x, long index, const char **out)
{
    auto *p = parameter(x, index);
    text_out(x, out, p ? p->getCurrentValueAsText() : juce::String());
}

void jpluginwrapper_getparameterlabel(t_jpluginwrapper *x, long index, const char **out)
{
    auto *p = parameter(x, index);
    text_out(x, out, p ? p->getLabel() : juce::String());
}

long jpluginwrapper_getparameterindex(t_jpluginwrapper *x, t_symbol *name)
{
    juce::AudioPluginInstance *inst = instance_of(x);
    if (!inst || !name)
        return -1;
    const juce::String wanted = juce::String::fromUTF8(name->name);
    const auto &params = inst->getParameters();
    for (int i = 0; i < params.size(); ++i)
        if (params[i]->getName(1024) == wanted)
            return i;
    return -1;
}

void jpluginwrapper_setprogram(t_jpluginwrapper *x, long index)
{
    if (juce::AudioPluginInstance *inst = instance_of(x))
        inst->setCurrentProgram(int(index));
}

void jpluginwrapper_getprogramname(t_jpluginwrapper *x, long index, const char **out)
{
    juce::AudioPluginInstance *inst = instance_of(x);
    const bool ok = inst && juce::isPositiveAndBelow(index, inst->getNumPrograms());
    text_out(x, out, ok ? inst->getProgramName(int(index)) : juce::String());
}

void jpluginwrapper_setprogramname(t_jpluginwrapper *x, t_symbol *name)
{
    if (juce::AudioPluginInstance *inst = instance_of(x); inst && name)
        inst->changeProgramName(inst->getCurrentProgram(), juce::String::fromUTF8(name->name));
}

void jpluginwrapper_getpluginname(t_jpluginwrapper *x, const char **out)
{
    juce::AudioPluginInstance *inst = instance_of(x);
    text_out(x, out, inst ? inst->getName() : juce::String());
}

void jpluginwrapper_setlatency(t_jpluginwrapper *x, long samples)
{
    if (juce::AudioPluginInstance *inst = instance_of(x))
        inst->setLatencySamples(int(samples));
}

// ---------------------------------------------------------------- attributes

long long_attr(long *argc, t_atom **argv, t_atom_long v)
{
    if (!*argc || !*argv)
        *argv = static_cast<t_atom *>(sysmem_newptr(sizeof(t_atom)));
    *argc = 1;
    atom_setlong(*argv, v);
    return 0;
}

long acceptsmidi_get(t_jpluginwrapper *x, void *, long *argc, t_atom **argv)
{
    juce::AudioPluginInstance *inst = instance_of(x);
    return long_attr(argc, argv, inst && inst->acceptsMidi());
}

long presetcount_get(t_jpluginwrapper *x, void *, long *argc, t_atom **argv)
{
    (void)x;
    // No instance here keeps user presets (see savesuserpresets).
    return long_attr(argc, argv, 0);
}

long initialdelay_get(t_jpluginwrapper *x, void *, long *argc, t_atom **argv)
{
    juce::AudioPluginInstance *inst = instance_of(x);
    return long_attr(argc, argv, inst ? inst->getLatencySamples() : 0);
}

long channels_get(t_jpluginwrapper *x, bool input, bool mainonly, long *argc, t_atom **argv)
{
    juce::AudioPluginInstance *inst = instance_of(x);
    t_atom_long n = 0;
    if (inst) {
        if (!mainonly)
            n = input ? inst->getTotalNumInputChannels() : inst->getTotalNumOutputChannels();
        else if (auto *bus = inst->getBus(input, 0))
            n = bus->getNumberOfChannels();
    }
    return long_attr(argc, argv, n);
}

long numinputs_get(t_jpluginwrapper *x, void *, long *c, t_atom **v)
{
    return channels_get(x, true, false, c, v);
}
long numoutputs_get(t_jpluginwrapper *x, void *, long *c, t_atom **v)
{
    return channels_get(x, false, false, c, v);
}
long nummaininputs_get(t_jpluginwrapper *x, void *, long *c, t_atom **v)
{
    return channels_get(x, true, true, c, v);
}
long nummainoutputs_get(t_jpluginwrapper *x, void *, long *c, t_atom **v)
{
    return channels_get(x, false, true, c, v);
}

long channels_set(t_jpluginwrapper *x, bool input, long argc, t_atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    juce::AudioPluginInstance *inst = instance_of(x);
    const auto n = int(atom_getlong(argv));
    auto *bus = inst ? inst->getBus(input, 0) : nullptr;
    if (!bus)
        return 0;
    bool any = false;
    for (int c = 1; c <= 36 && !any; ++c)
        any = bus->isNumberOfChannelsSupported(c);
    if (!any || !inst->checkBusesLayoutSupported(inst->getBusesLayout()))
        return 0;
    for (int c = n; c >= 1; --c) {
        if (c != n && !bus->isNumberOfChannelsSupported(c))
            continue;
        const juce::AudioChannelSet set = bus->supportedLayoutWithChannels(c);
        if (!set.isDisabled() && bus->setCurrentLayout(set))
            return 0;
    }
    cpost(input ? "could not set %ld inputs\n" : "could not set %ld outputs\n", long(n));
    return -1;
}

long numinputs_set(t_jpluginwrapper *x, void *, long argc, t_atom *argv)
{
    return channels_set(x, true, argc, argv);
}
long numoutputs_set(t_jpluginwrapper *x, void *, long argc, t_atom *argv)
{
    return channels_set(x, false, argc, argv);
}

long refuse_set(t_jpluginwrapper *, void *, long, t_atom *)
{
    return -1;
}

} // namespace

juce::Optional<juce::AudioPlayHead::PositionInfo> kiv::WrapperInterface::getPosition() const
{
    if (!m_owner)
        return {};
    t_transport *t = nullptr;
    object_method(m_owner, gensym("timeupdate"), &t);
    if (!t)
        return {};
    PositionInfo info;
    if (t->flags & TR_TEMPO)
        info.setBpm(t->tempo);
    if (t->flags & TR_TIMESIG)
        info.setTimeSignature(TimeSignature{int(t->num), int(t->den)});
    info.setTimeInSeconds(0.0);
    info.setEditOriginTime(0.0);
    if (t->flags & TR_POSITION) {
        info.setPpqPosition(t->ppqpos);
        info.setPpqPositionOfLastBarStart(t->ppqpos - t->barppq);
    }
    info.setIsPlaying((t->flags & TR_PLAYING) != 0);
    info.setIsRecording(false);
    return info;
}

void jpluginwrapper_midifromqueue(t_lockfreequeue *q, juce::MidiBuffer &midi)
{
    midi.clear();
    if (!q || q->itemsize < 3)
        return;
    uint8_t item[256];
    if (q->itemsize > t_atom_long(sizeof item))
        return;
    while (lockfreequeue_pop(q, item) == LOCKFREEQUEUE_OK) {
        const int bytes = (item[0] & 0xE0) == 0xC0 ? 2 : 3;
        midi.addEvent(item, bytes, 0);
    }
}

void jpluginwrapper_miditoqueue(const juce::MidiBuffer &midi, t_lockfreequeue *q)
{
    if (!q || q->itemsize < 4 || q->itemsize > 256 || midi.isEmpty())
        return;
    uint8_t item[256];
    for (const juce::MidiMessageMetadata m : midi) {
        std::memset(item, 0, size_t(q->itemsize));
        std::memcpy(item, m.data, size_t(std::min(m.numBytes, 3)));
        if (lockfreequeue_push(q, item) != LOCKFREEQUEUE_OK)
            return; // a full queue drops the rest
    }
}

void jpluginwrapper_initclass(void)
{
    if (s_class)
        return;
    s_formats = new VLUAudioPluginFormatManager;
    presetformats_init(*s_formats);
    t_kivclass *c = class_new("jpluginwrapper", as_method(jpluginwrapper_new), as_method(jpluginwrapper_free),
                              long(sizeof(t_jpluginwrapper)), nullptr, A_CANT, 0);
    struct {
        const char *name;
        method fn;
    } const methods[] = {
        {"setsamplerateandvectorsize", as_method(jpluginwrapper_setsamplerateandvectorsize)},
        {"perform", as_method(jpluginwrapper_perform)},
        {"perform64", as_method(jpluginwrapper_perform64)},
        {"canperform64", as_method(jpluginwrapper_canperform64)},
        {"usingperform64", as_method(jpluginwrapper_usingperform64)},
        {"prepare", as_method(jpluginwrapper_prepare)},
        {"updatecommand", as_method(jpluginwrapper_updatecommand)},
        {"setpower", as_method(jpluginwrapper_setpower)},
        {"getidtab", as_method(jpluginwrapper_getidtab)},
        {"refreshparameters", as_method(jpluginwrapper_refreshparameters)},
        {"setparameter", as_method(jpluginwrapper_setparameter)},
        {"getparameter", as_method(jpluginwrapper_getparameter)},
        {"getparametername", as_method(jpluginwrapper_getparametername)},
        {"getparametertext", as_method(jpluginwrapper_getparametertext)},
        {"getparameterlabel", as_method(jpluginwrapper_getparameterlabel)},
        {"getparameterindex", as_method(jpluginwrapper_getparameterindex)},
        {"setprogram", as_method(jpluginwrapper_setprogram)},
        {"getprogramname", as_method(jpluginwrapper_getprogramname)},
        {"setprogramname", as_method(jpluginwrapper_setprogramname)},
        {"getpluginname", as_method(jpluginwrapper_getpluginname)},
        {"setlatency", as_method(jpluginwrapper_setlatency)},
    };
    for (const auto &m : methods)
        class_addmethod(c, m.fn, m.name, A_CANT, 0);
    presets_addmethods(c);
    jpluginwrapper_editor_addmethods(c);
    const long reported = 514;
    class_addattr(c, attr_offset_new("title", gensym("symbol"), 0, nullptr, nullptr,
                                     offsetof(t_jpluginwrapper, title)));
    class_addattr(
        c, attr_offset_new("dirty", gensym("char"), 0, nullptr, nullptr, offsetof(t_jpluginwrapper, dirty)));
    class_addattr(c, attr_offset_new("listwindow", gensym("char"), 0, nullptr, nullptr,
                                     offsetof(t_jpluginwrapper, listwindow)));
    class_addattr(c, attribute_new("acceptsmidi", gensym("char"), reported, as_method(acceptsmidi_get),
                                   as_method(refuse_set)));
    struct {
        const char *name;
        const char *type;
        size_t offset;
    } const stored[] = {
        {"producesmidi", "char", offsetof(t_jpluginwrapper, producesmidi)},
        {"parametercount", "int32", offsetof(t_jpluginwrapper, parametercount)},
        {"programcount", "int32", offsetof(t_jpluginwrapper, programcount)},
        {"haseditor", "char", offsetof(t_jpluginwrapper, haseditor)},
        {"issynth", "char", offsetof(t_jpluginwrapper, issynth)},
        {"uniqueid", "long", offsetof(t_jpluginwrapper, uniqueid)},
        {"savesuserpresets", "char", offsetof(t_jpluginwrapper, savesuserpresets)},
    };
    for (const auto &a : stored)
        class_addattr(c, attr_offset_new(a.name, gensym(a.type), reported, nullptr, as_method(refuse_set),
                                         long(a.offset)));
    struct {
        const char *name;
        method get;
        method set;
    } const computed[] = {
        {"presetcount", as_method(presetcount_get), as_method(refuse_set)},
        {"initialdelay", as_method(initialdelay_get), as_method(refuse_set)},
        {"numinputs", as_method(numinputs_get), as_method(numinputs_set)},
        {"numoutputs", as_method(numoutputs_get), as_method(numoutputs_set)},
        {"nummaininputs", as_method(nummaininputs_get), as_method(refuse_set)},
        {"nummainoutputs", as_method(nummainoutputs_get), as_method(refuse_set)},
    };
    for (const auto &a : computed)
        class_addattr(c, attribute_new(a.name, gensym("int32"), reported, a.get, a.set));
    class_register(gensym("nobox"), c);
    s_class = c;
}

#include "media/audio/jaudiowrapper.h"

#include "media/audio/avauthchecker.h"
#include "media/miditime/media.h"

#include "kernel/seams/app_services.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <algorithm>
#include <memory>
#include <vector>

using media::as_method;

namespace
{

struct t_jaudiowrapper;

class WrapperCallback : public juce::AudioIODeviceCallback, public juce::AudioIODeviceType::Listener
{
  public:
    explicit WrapperCallback(t_jaudiowrapper *w) : m_wrapper(w) {}
    void audioDeviceIOCallbackWithContext(const float *const *ins, int nins, float *const *outs, int nouts,
                                          int frames, const juce::AudioIODeviceCallbackContext &) override;
    void audioDeviceAboutToStart(juce::AudioIODevice *) override {}
    void audioDeviceStopped() override {}
    void audioDeviceListChanged() override;

  private:
    t_jaudiowrapper *m_wrapper;
};

struct t_jaudiowrapper {
    t_object ob;
    t_object *owner;
    juce::AudioIODeviceType *type;
    juce::AudioIODevice *device;
    t_jaw_iofn io;
    t_jaw_hwfn hw;
    WrapperCallback *callback;
    double samplerate;
    t_atom_long vectorsize;
    t_symbol *inputname;
    t_symbol *outputname;
};

void WrapperCallback::audioDeviceIOCallbackWithContext(const float *const *ins, int nins, float *const *outs,
                                                       int nouts, int frames,
                                                       const juce::AudioIODeviceCallbackContext &)
{
    if (t_jaw_iofn io = m_wrapper->io)
        io(m_wrapper->owner, ins, nins, outs, nouts, frames);
}

void WrapperCallback::audioDeviceListChanged()
{
    if (t_jaw_hwfn hw = m_wrapper->hw)
        hw(m_wrapper->owner);
}

struct t_module {
    std::unique_ptr<juce::AudioDeviceManager> manager;
    juce::OwnedArray<juce::AudioIODeviceType> types;
    std::vector<t_symbol *> names;
};
t_module *s_module = nullptr;
t_kivclass *s_wrapperclass = nullptr;

// ---------------------------------------------------------------- jaw_typelist

void *typelist_new(void)
{
    return object_alloc(class_findbyname(gensym("nobox"), gensym("jaw_typelist")));
}

void typelist_gettypes(t_object *, t_symbol ***types, long *count)
{
    if (types)
        *types = s_module && !s_module->names.empty() ? s_module->names.data() : nullptr;
    if (count)
        *count = s_module ? long(s_module->names.size()) : 0;
}

// ---------------------------------------------------------------- jaudiowrapper

// A new memory block of the values, which the caller frees; null for none.
template <class T> T *block_of(const std::vector<T> &v)
{
    if (v.empty())
        return nullptr;
    auto *p = reinterpret_cast<T *>(sysmem_newptr(long(v.size() * sizeof(T))));
    if (p)
        std::copy(v.begin(), v.end(), p);
    return p;
}

t_symbol *symbol_of(const juce::String &s)
{
    return gensym(s.toRawUTF8());
}

std::vector<t_symbol *> device_names(t_jaudiowrapper *x, bool output)
{
    x->type->scanForDevices();
    std::vector<t_symbol *> names{gensym("None")};
    for (const juce::String &n : x->type->getDeviceNames(!output))
        names.push_back(symbol_of(n));
    return names;
}

void jaudiowrapper_open(t_jaudiowrapper *x)
{
    juce::AudioIODevice *d = x->device;
    if (!d || d->isOpen())
        return;
    juce::BigInteger ins, outs;
    if (const int n = d->getInputChannelNames().size(); n > 0) {
        if (!avauthchecker_hasaudioauthorization()) {
            if (avauthchecker_hasrequestedaudioauthorization())
                avauthchecker_warnaudiocapturedenied();
            else
                avauthchecker_requestaudioauthorization(&x->ob);
        }
        ins.setRange(0, n, true);
    }
    outs.setRange(0, d->getOutputChannelNames().size(), true);
    d->open(ins, outs, x->samplerate, int(x->vectorsize));
}

void jaudiowrapper_reopen(t_jaudiowrapper *x)
{
    juce::AudioIODevice *d = x->device;
    if (!d || !d->isOpen())
        return;
    const bool playing = d->isPlaying();
    if (playing)
        d->stop();
    d->close();
    jaudiowrapper_open(x);
    if (playing && d->isOpen())
        d->start(x->callback);
}

void jaudiowrapper_createdevice(t_jaudiowrapper *x, t_symbol *in, t_symbol *out)
{
    delete x->device;
    x->device = nullptr;
    x->inputname = in;
    x->outputname = out;
    const juce::String inname = in ? juce::String::fromUTF8(in->name) : juce::String();
    const juce::String outname = out ? juce::String::fromUTF8(out->name) : juce::String();
    x->device = x->type->createDevice(outname, inname);
}

void *jaudiowrapper_new(t_object *owner, t_symbol *typename_)
{
    juce::AudioIODeviceType *type = nullptr;
    if (s_module) {
        for (size_t i = 0; i < s_module->names.size() && !type; ++i)
            if (typename_ == gensym("") ? i == 0 : s_module->names[i] == typename_)
                type = s_module->types[int(i)];
    }
    if (!type) {
        error("unknown audio device type %s", typename_ ? typename_->name : "");
        return nullptr;
    }
    auto *x = static_cast<t_jaudiowrapper *>(object_alloc(s_wrapperclass));
    if (!x)
        return nullptr;
    x->owner = owner;
    x->type = type;
    type->scanForDevices();
    const juce::StringArray ins = type->getDeviceNames(true), outs = type->getDeviceNames(false);
    const int in = type->getDefaultDeviceIndex(true), out = type->getDefaultDeviceIndex(false);
    x->device = type->createDevice(juce::isPositiveAndBelow(out, outs.size()) ? outs[out] : juce::String(),
                                   juce::isPositiveAndBelow(in, ins.size()) ? ins[in] : juce::String());
    x->callback = new WrapperCallback(x);
    type->addListener(x->callback);
    return x;
}

void jaudiowrapper_free(t_jaudiowrapper *x)
{
    delete x->device;
    x->device = nullptr;
    if (x->callback) {
        x->type->removeListener(x->callback);
        delete x->callback;
        x->callback = nullptr;
    }
}

void jaudiowrapper_getsamplerates(t_jaudiowrapper *x, double **rates, long *count)
{
    std::vector<double> v;
    if (x->device)
        for (double r : x->device->getAvailableSampleRates())
            v.push_back(r);
    *rates = block_of(v);
    *count = *rates ? long(v.size()) : 0;
}

void jaudiowrapper_getvectorsizes(t_jaudiowrapper *x, t_atom_long **sizes, long *count)
{
    std::vector<t_atom_long> v;
    if (x->device)
        for (int s : x->device->getAvailableBufferSizes())
            v.push_back(s);
    *sizes = block_of(v);
    *count = *sizes ? long(v.size()) : 0;
}

void jaudiowrapper_getdevicenames(t_jaudiowrapper *x, long output, t_symbol ***names, long *count)
{
    const std::vector<t_symbol *> v = device_names(x, output != 0);
    *names = block_of(v);
    *count = *names ? long(v.size()) : 0;
}

void channel_names(juce::AudioIODevice *d, bool output, t_symbol ***names, long *count)
{
    std::vector<t_symbol *> v;
    if (d)
        for (const juce::String &n : output ? d->getOutputChannelNames() : d->getInputChannelNames())
            v.push_back(symbol_of(n));
    *names = block_of(v);
    *count = *names ? long(v.size()) : 0;
}

void jaudiowrapper_getinputchannelnames(t_jaudiowrapper *x, t_symbol ***names, long *count)
{
    channel_names(x->device, false, names, count);
}

void jaudiowrapper_getoutputchannelnames(t_jaudiowrapper *x, t_symbol ***names, long *count)
{
    channel_names(x->device, true, names, count);
}

void jaudiowrapper_getnuminputchannels(t_jaudiowrapper *x, long *n)
{
    *n = x->device ? x->device->getInputChannelNames().size() : 0;
}

void jaudiowrapper_getnumoutputchannels(t_jaudiowrapper *x, long *n)
{
    *n = x->device ? x->device->getOutputChannelNames().size() : 0;
}

void jaudiowrapper_getdefaultdeviceindex(t_jaudiowrapper *x, long output, long *index)
{
    const int i = x->type->getDefaultDeviceIndex(output == 0);
    const int n = x->type->getDeviceNames(output == 0).size();
    *index = juce::isPositiveAndBelow(i, n) ? i + 1 : 0;
}

long current_index(t_jaudiowrapper *x, bool output)
{
    t_symbol *name = output ? x->outputname : x->inputname;
    if (!x->device || !name)
        return 0;
    const std::vector<t_symbol *> v = device_names(x, output);
    const auto at = std::find(v.begin(), v.end(), name);
    return at == v.end() ? 0 : long(at - v.begin());
}

void jaudiowrapper_getcurrentinputdeviceindex(t_jaudiowrapper *x, long *index)
{
    *index = current_index(x, false);
}
void jaudiowrapper_getcurrentoutputdeviceindex(t_jaudiowrapper *x, long *index)
{
    *index = current_index(x, true);
}

void jaudiowrapper_getdefaultvectorsize(t_jaudiowrapper *x, long *size)
{
    *size = x->device ? x->device->getDefaultBufferSize() : 512;
}

void jaudiowrapper_getdefaultsamplerate(t_jaudiowrapper *x, double *rate)
{
    *rate = 44100;
    if (!x->device)
        return;
    const juce::Array<double> rates = x->device->getAvailableSampleRates();
    if (!rates.isEmpty() && !rates.contains(44100.0))
        *rate = rates[0];
}

void jaudiowrapper_setsamplerate(t_jaudiowrapper *x, long rate)
{
    if (double(rate) == x->samplerate)
        return;
    x->samplerate = double(rate);
    jaudiowrapper_reopen(x);
}

void jaudiowrapper_setvectorsize(t_jaudiowrapper *x, long frames)
{
    if (frames == x->vectorsize)
        return;
    x->vectorsize = frames;
    jaudiowrapper_reopen(x);
}

void jaudiowrapper_setiocallback(t_jaudiowrapper *x, t_jaw_iofn fn)
{
    x->io = fn;
}
void jaudiowrapper_sethardwarecallback(t_jaudiowrapper *x, t_jaw_hwfn fn)
{
    x->hw = fn;
}

void jaudiowrapper_start(t_jaudiowrapper *x)
{
    jaudiowrapper_open(x);
    if (x->device && x->device->isOpen())
        x->device->start(x->callback);
}

void jaudiowrapper_stop(t_jaudiowrapper *x)
{
    if (x->device && x->device->isOpen())
        x->device->stop();
}

void jaudiowrapper_audiocaptureauth(t_jaudiowrapper *, long granted)
{
    if (!granted)
        avauthchecker_warnaudiocapturedenied();
}

} // namespace

void jaudiowrapper_initclass(void)
{
    if (s_module)
        return;
    s_module = new t_module;
    s_module->manager = std::make_unique<juce::AudioDeviceManager>();
    s_module->manager->createAudioDeviceTypes(s_module->types);
    for (auto *t : s_module->types)
        s_module->names.push_back(symbol_of(t->getTypeName()));

    t_kivclass *tl =
        class_new("jaw_typelist", as_method(typelist_new), nullptr, long(sizeof(t_object)), nullptr, 0, 0);
    class_addmethod(tl, as_method(typelist_gettypes), "gettypes", A_CANT, 0);
    class_register(gensym("nobox"), tl);

    t_kivclass *c = class_new("jaudiowrapper", as_method(jaudiowrapper_new), as_method(jaudiowrapper_free),
                              long(sizeof(t_jaudiowrapper)), nullptr, A_CANT, 0);
    struct {
        const char *name;
        method fn;
    } const methods[] = {
        {"getsamplerates", as_method(jaudiowrapper_getsamplerates)},
        {"getvectorsizes", as_method(jaudiowrapper_getvectorsizes)},
        {"getdevicenames", as_method(jaudiowrapper_getdevicenames)},
        {"getnuminputchannels", as_method(jaudiowrapper_getnuminputchannels)},
        {"getnumoutputchannels", as_method(jaudiowrapper_getnumoutputchannels)},
        {"getinputchannelnames", as_method(jaudiowrapper_getinputchannelnames)},
        {"getoutputchannelnames", as_method(jaudiowrapper_getoutputchannelnames)},
        {"getdefaultdeviceindex", as_method(jaudiowrapper_getdefaultdeviceindex)},
        {"getcurrentinputdeviceindex", as_method(jaudiowrapper_getcurrentinputdeviceindex)},
        {"getcurrentoutputdeviceindex", as_method(jaudiowrapper_getcurrentoutputdeviceindex)},
        {"getdefaultvectorsize", as_method(jaudiowrapper_getdefaultvectorsize)},
        {"getdefaultsamplerate", as_method(jaudiowrapper_getdefaultsamplerate)},
        {"setsamplerate", as_method(jaudiowrapper_setsamplerate)},
        {"setvectorsize", as_method(jaudiowrapper_setvectorsize)},
        {"createdevice", as_method(jaudiowrapper_createdevice)},
        {"setiocallback", as_method(jaudiowrapper_setiocallback)},
        {"sethardwarecallback", as_method(jaudiowrapper_sethardwarecallback)},
        {"start", as_method(jaudiowrapper_start)},
        {"stop", as_method(jaudiowrapper_stop)},
        {"audiocaptureauth", as_method(jaudiowrapper_audiocaptureauth)},
    };
    for (const auto &m : methods)
        class_addmethod(c, m.fn, m.name, A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_wrapperclass = c;
    app_quittask_install([](void *) { jaudiowrapper_shutdown(); }, nullptr);
}

void jaudiowrapper_shutdown(void)
{
    delete s_module;
    s_module = nullptr;
}

void jaudiowrapper_addtype(juce::AudioIODeviceType *type)
{
    if (!s_module || !type)
        return;
    s_module->types.add(type);
    s_module->names.push_back(symbol_of(type->getTypeName()));
}

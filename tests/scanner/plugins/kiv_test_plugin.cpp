// A small VST3 effect for the suites of the plug-in scanner and the plug-in
// host: one gain parameter, a state of that parameter, an audio input and
// output of one or two channels and an event input. Built several times:
// plain (mode 0), crashing when its factory is asked for (mode 1), hanging
// there (mode 2), as the scanner must survive both; a file of two effects
// (mode 3) and one that offers no factory (mode 4), which fails to load.
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#ifndef KIV_TEST_PLUGIN_MODE
#define KIV_TEST_PLUGIN_MODE 0
#endif
#ifndef KIV_TEST_PLUGIN_NAME
#define KIV_TEST_PLUGIN_NAME "KivTestPlain"
#endif

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{

// The class ids differ per mode, so that the builds never pass for one
// another; the second is the second effect of the file of two.
const TUID s_cid = INLINE_UID(0x4B697654, 0x65737450, 0x6C756769, 0x6E000000 + KIV_TEST_PLUGIN_MODE);
// The last word separates the two effects: in mode 3 the first id ends in 0x6E000003 and this one
// in 0x6E000103. Modes stay far below 0x100, so a first id never equals the second id of another
// build.
const TUID s_cid2 = INLINE_UID(0x4B697654, 0x65737450, 0x6C756769, 0x6E000100 + KIV_TEST_PLUGIN_MODE);
// Both getClassInfo and createInstance go by this count, so an effect that isn't listed can't be
// created either.
constexpr int32 s_classes = KIV_TEST_PLUGIN_MODE == 3 ? 2 : 1;

// The characters are widened one by one with a plain cast, which is right for ASCII text only. The
// target must have room for 128 characters, since the array parameter is really a pointer and
// carries no size.
void copy_string(String128 to, const char *from)
{
    int i = 0;
    // Stopping at 127 keeps the last of the 128 places for the terminating zero; longer text is
    // cut.
    for (; from[i] && i < 127; ++i)
        to[i] = TChar(from[i]);
    to[i] = 0;
}

// One object is both processor and controller. It names no separate controller class, so a host
// gets the controller by asking the component for IEditController. Controller calls, restored
// state and automation in process() all write the same m_gain, so nothing has to be passed between
// two halves.
class TestPlugin : public IComponent, public IAudioProcessor, public IEditController
{
  public:
    virtual ~TestPlugin() = default;
    tresult PLUGIN_API queryInterface(const TUID iid, void **obj) override
    {
        // Several bases lead to FUnknown and IPluginBase, so a bare cast would be ambiguous. Both
        // go through IComponent, which gives the object one FUnknown pointer whichever interface
        // is asked. The other casts matter too: each base sits at its own address, and the caller
        // receives an untyped pointer.
        if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) ||
            FUnknownPrivate::iidEqual(iid, IPluginBase::iid) ||
            FUnknownPrivate::iidEqual(iid, IComponent::iid))
            *obj = static_cast<IComponent *>(this);
        else if (FUnknownPrivate::iidEqual(iid, IAudioProcessor::iid))
            *obj = static_cast<IAudioProcessor *>(this);
        else if (FUnknownPrivate::iidEqual(iid, IEditController::iid))
            *obj = static_cast<IEditController *>(this);
        else {
            *obj = nullptr;
            return kNoInterface;
        }
        // The pointer handed out carries its own reference, which the caller must release. A
        // refused query returns earlier and leaves the count alone.
        addRef();
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return ++m_refs; }
    uint32 PLUGIN_API release() override
    {
        // The count is kept in a local because no member may be read after the delete. Taking it
        // from the decrement itself lets just one of several releasing threads see zero.
        const uint32 n = --m_refs;
        if (n == 0)
            delete this;
        return n;
    }

    // IPluginBase
    tresult PLUGIN_API initialize(FUnknown *) override { return kResultOk; }
    tresult PLUGIN_API terminate() override { return kResultOk; }

    // IComponent
    tresult PLUGIN_API getControllerClassId(TUID) override { return kNotImplemented; }
    tresult PLUGIN_API setIoMode(IoMode) override { return kResultOk; }
    int32 PLUGIN_API getBusCount(MediaType type, BusDirection dir) override
    {
        if (type == kAudio)
            return 1;
        // Events come in but never go out, so the event output count is 0; getBusInfo refuses that
        // bus to match.
        return dir == kInput ? 1 : 0;
    }
    tresult PLUGIN_API getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo &bus) override
    {
        if (index != 0 || (type == kEvent && dir != kInput))
            return kInvalidArgument;
        bus.mediaType = type;
        bus.direction = dir;
        // Audio buses report the last accepted arrangement, or two channels before any was set.
        // The event bus offers 16 channels.
        bus.channelCount = type == kAudio ? (dir == kInput ? m_ins : m_outs) : 16;
        copy_string(bus.name, type == kAudio ? (dir == kInput ? "Input" : "Output") : "MIDI");
        bus.busType = kMain;
        bus.flags = BusInfo::kDefaultActive;
        return kResultOk;
    }
    tresult PLUGIN_API getRoutingInfo(RoutingInfo &, RoutingInfo &) override { return kNotImplemented; }
    tresult PLUGIN_API activateBus(MediaType, BusDirection, int32, TBool) override { return kResultOk; }
    tresult PLUGIN_API setActive(TBool) override { return kResultOk; }
    tresult PLUGIN_API setState(IBStream *state) override
    {
        float g = 0;
        int32 read = 0;
        // A missing stream, a failed read or fewer than 4 bytes is refused before m_gain is
        // touched, so the old gain stays in force.
        if (!state || state->read(&g, 4, &read) != kResultOk || read != 4)
            return kResultFalse;
        m_gain = g;
        return kResultOk;
    }
    tresult PLUGIN_API getState(IBStream *state) override
    {
        // The state is a single 4-byte float in the machine's byte order, the same layout setState
        // reads. A gain of 0.5 comes back exactly; 0.1 comes back as the nearest float.
        const float g = float(m_gain);
        return state ? state->write(const_cast<float *>(&g), 4, nullptr) : kResultFalse;
    }

    // IAudioProcessor
    tresult PLUGIN_API setBusArrangements(SpeakerArrangement *ins, int32 nins, SpeakerArrangement *outs,
                                          int32 nouts) override
    {
        if (nins != 1 || nouts != 1)
            return kResultFalse;
        const int32 i = SpeakerArr::getChannelCount(ins[0]), o = SpeakerArr::getChannelCount(outs[0]);
        // Both counts are checked before either is stored, so a refused request leaves the
        // previous arrangement whole. Mono in with stereo out is accepted.
        if (i < 1 || i > 2 || o < 1 || o > 2)
            return kResultFalse;
        m_ins = i;
        m_outs = o;
        return kResultTrue;
    }
    tresult PLUGIN_API getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement &arr) override
    {
        if (index != 0)
            return kInvalidArgument;
        // The stored counts can only be 1 or 2, so whatever isn't mono is stereo. Only counts are
        // kept: another two-channel layout is accepted but reported as kStereo.
        arr = (dir == kInput ? m_ins : m_outs) == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
        return kResultOk;
    }
    tresult PLUGIN_API canProcessSampleSize(int32 size) override
    {
        // process() reads and writes the 32-bit buffers only, so 64-bit processing has to be
        // refused here.
        return size == kSample32 ? kResultTrue : kResultFalse;
    }
    uint32 PLUGIN_API getLatencySamples() override { return 0; }
    tresult PLUGIN_API setupProcessing(ProcessSetup &) override { return kResultOk; }
    tresult PLUGIN_API setProcessing(TBool) override { return kResultOk; }
    tresult PLUGIN_API process(ProcessData &data) override
    {
        // Parameter changes are taken before the buses are looked at, so a call that brings no
        // audio still updates the gain.
        if (IParameterChanges *changes = data.inputParameterChanges)
            for (int32 i = 0; i < changes->getParameterCount(); ++i)
                if (IParamValueQueue *q = changes->getParameterData(i); q && q->getParameterId() == 0) {
                    int32 at = 0;
                    ParamValue v = 0;
                    // Only the last point of the queue counts, and it holds for the whole block:
                    // points of 0.2 at sample 0 and 0.8 at sample 100 give 0.8 from the first
                    // sample on.
                    if (q->getPoint(q->getPointCount() - 1, at, v) == kResultOk)
                        m_gain = v;
                }
        if (data.numInputs < 1 || data.numOutputs < 1)
            return kResultOk;
        for (int32 c = 0; c < data.outputs[0].numChannels; ++c) {
            // An output channel with no input channel of its own is filled with silence. With mono
            // in and stereo out, channel 0 carries the signal and channel 1 zeros.
            const float *in = c < data.inputs[0].numChannels ? data.inputs[0].channelBuffers32[c] : nullptr;
            float *out = data.outputs[0].channelBuffers32[c];
            for (int32 i = 0; i < data.numSamples; ++i)
                out[i] = in ? in[i] * float(m_gain) : 0.0f;
        }
        return kResultOk;
    }
    uint32 PLUGIN_API getTailSamples() override { return 0; }

    // IEditController
    tresult PLUGIN_API setComponentState(IBStream *) override { return kResultOk; }
    int32 PLUGIN_API getParameterCount() override { return 1; }
    tresult PLUGIN_API getParameterInfo(int32 index, ParameterInfo &info) override
    {
        if (index != 0)
            return kInvalidArgument;
        // Clearing the structure first leaves the step count at 0, which marks a continuous
        // parameter.
        info = ParameterInfo();
        info.id = 0;
        copy_string(info.title, "Gain");
        copy_string(info.shortTitle, "Gain");
        copy_string(info.units, "x");
        // This must match the initial value of m_gain, or a fresh instance would differ from its
        // declared default.
        info.defaultNormalizedValue = 0.5;
        info.unitId = 0; // the root unit
        info.flags = ParameterInfo::kCanAutomate;
        return kResultOk;
    }
    tresult PLUGIN_API getParamStringByValue(ParamID, ParamValue v, String128 s) override
    {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", v);
        copy_string(s, text);
        return kResultOk;
    }
    tresult PLUGIN_API getParamValueByString(ParamID, TChar *, ParamValue &) override { return kResultFalse; }
    // Normalized and plain values are the same number, so the factor used in process() runs from 0
    // to 1 and the parameter can only attenuate: 0.5 halves the signal, 1 passes it unchanged.
    ParamValue PLUGIN_API normalizedParamToPlain(ParamID, ParamValue v) override { return v; }
    ParamValue PLUGIN_API plainParamToNormalized(ParamID, ParamValue v) override { return v; }
    ParamValue PLUGIN_API getParamNormalized(ParamID id) override { return id == 0 ? m_gain.load() : 0; }
    tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue v) override
    {
        if (id != 0)
            return kInvalidArgument;
        m_gain = v;
        return kResultOk;
    }
    tresult PLUGIN_API setComponentHandler(IComponentHandler *) override { return kResultOk; }
    IPlugView *PLUGIN_API createView(FIDString) override { return nullptr; }

  private:
    // The count starts at one for the creator, so createInstance has to release its own reference.
    std::atomic<uint32> m_refs{1};
    // Atomic because a host may set the parameter from its interface thread while process() runs
    // on the audio thread.
    std::atomic<double> m_gain{0.5};
    int32 m_ins = 2, m_outs = 2;
};

class TestFactory : public IPluginFactory
{
  public:
    tresult PLUGIN_API queryInterface(const TUID iid, void **obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) ||
            FUnknownPrivate::iidEqual(iid, IPluginFactory::iid)) {
            *obj = this;
            // No reference is added here, as the counting methods are fixed at 1 and release()
            // never deletes: the factory is a static object.
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // The factory lives as long as the module.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API getFactoryInfo(PFactoryInfo *info) override
    {
        *info = PFactoryInfo();
        std::strcpy(info->vendor, "Kiv tests");
        info->flags = PFactoryInfo::kUnicode;
        return kResultOk;
    }
    int32 PLUGIN_API countClasses() override { return s_classes; }
    tresult PLUGIN_API getClassInfo(int32 index, PClassInfo *info) override
    {
        if (index < 0 || index >= s_classes)
            return kInvalidArgument;
        *info = PClassInfo();
        // A class id is 16 raw bytes that may include zeros, so it is copied by size and not as a
        // string.
        std::memcpy(info->cid, index == 0 ? s_cid : s_cid2, sizeof(TUID));
        info->cardinality = PClassInfo::kManyInstances;
        std::strcpy(info->category, kVstAudioEffectClass);
        std::strcpy(info->name, KIV_TEST_PLUGIN_NAME);
        // The suffix gives the two effects of one file different names. The name with "Second" and
        // its terminator must fit the fixed name field.
        if (index == 1)
            std::strcat(info->name, "Second");
        return kResultOk;
    }
    tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void **obj) override
    {
        *obj = nullptr;
        // The second id is honoured only in the build that lists it; elsewhere it is as unknown as
        // any foreign id.
        if (!FUnknownPrivate::iidEqual(cid, s_cid) &&
            !(s_classes > 1 && FUnknownPrivate::iidEqual(cid, s_cid2)))
            return kNoInterface;
        auto *p = new TestPlugin;
        const tresult r = p->queryInterface(iid, obj);
        // Drops the creator's reference. After a successful query the count goes from 2 to 1,
        // which belongs to the caller; after a refused one it goes from 1 to 0, which deletes the
        // object while *obj stays null.
        p->release();
        return r;
    }
};

TestFactory s_factory;

} // namespace

extern "C" {

// On Linux a VST3 host looks up these three functions by name, hence the C linkage and the
// explicit visibility. ModuleEntry is called before the factory is asked for and ModuleExit before
// the library is unloaded.
__attribute__((visibility("default"))) bool ModuleEntry(void *)
{
    return true;
}
__attribute__((visibility("default"))) bool ModuleExit()
{
    return true;
}

__attribute__((visibility("default"))) IPluginFactory *GetPluginFactory()
{
#if KIV_TEST_PLUGIN_MODE == 1
    // Ends the process by a signal rather than an exception, so a host can't catch it with a try
    // block.
    __builtin_trap();
#elif KIV_TEST_PLUGIN_MODE == 2
    // Sleeping keeps the hang from using up a processor core while a watchdog runs out.
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
#elif KIV_TEST_PLUGIN_MODE == 4
    // The library itself loads and ModuleEntry succeeds; the failure shows only when the factory
    // is asked for.
    return nullptr;
#endif
    return &s_factory;
}
}

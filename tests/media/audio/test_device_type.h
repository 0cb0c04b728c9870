// A device type for machines without a sound card: its devices are named by
// the test, and an open, started device calls its callback from a thread of
// its own once per buffer period with buffers of the asked size.
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

namespace kivtest
{

// Counts opens, closes and starts atomically, so a test may read them from another thread than the
// one driving the device. The type passes its reference on to the devices it creates, so the
// counters must outlive both. A device takes its rate and size in open, then its callback in
// start, which launches the thread that feeds it; close stops that thread first. Inputs are silent
// and outputs go nowhere.
struct DeviceCounters {
    std::atomic<int> opens{0};
    std::atomic<int> closes{0};
    std::atomic<int> starts{0};
};

class TestDevice : public juce::AudioIODevice, private juce::Thread
{
  public:
    TestDevice(const juce::String &name, int ins, int outs, DeviceCounters &counters)
        : juce::AudioIODevice(name, "Test"), juce::Thread("test audio device"), m_ins(ins), m_outs(outs),
          m_counters(counters)
    {
    }
    // Ends the thread before the members that run() uses are destroyed.
    ~TestDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return names("out", m_outs); }
    juce::StringArray getInputChannelNames() override { return names("in", m_ins); }
    juce::Array<double> getAvailableSampleRates() override { return {44100.0, 48000.0}; }
    juce::Array<int> getAvailableBufferSizes() override { return {64, 128, 256}; }
    int getDefaultBufferSize() override { return 128; }
    juce::String open(const juce::BigInteger &ins, const juce::BigInteger &outs, double rate,
                      int size) override
    {
        // The masks are kept for the getters alone; run() passes the full channel counts whatever
        // they say.
        m_activeins = ins;
        m_activeouts = outs;
        m_rate = rate > 0 ? rate : 44100;
        m_size = size > 0 ? size : 128;
        m_open = true;
        ++m_counters.opens;
        return {};
    }
    void close() override
    {
        stop();
        // The destructor closes again, so a device already closed must not be counted twice.
        if (m_open)
            ++m_counters.closes;
        m_open = false;
    }
    bool isOpen() override { return m_open; }
    void start(juce::AudioIODeviceCallback *cb) override
    {
        // A second start while the thread runs is dropped: the first callback stays and starts is
        // not raised.
        if (!m_open || isThreadRunning())
            return;
        // Set before the thread starts, as run() calls it without a check.
        m_callback = cb;
        ++m_counters.starts;
        startThread();
    }
    void stop() override { stopThread(2000); }
    bool isPlaying() override { return isThreadRunning(); }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return m_size; }
    double getCurrentSampleRate() override { return m_rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return m_activeouts; }
    juce::BigInteger getActiveInputChannels() const override { return m_activeins; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    // Null until the first callback, then the thread of the latest one, kept after stop().
    std::atomic<juce::Thread::ThreadID> callbackThread{nullptr};

  private:
    static juce::StringArray names(const char *prefix, int n)
    {
        juce::StringArray a;
        for (int i = 0; i < n; ++i)
            a.add(juce::String(prefix) + " " + juce::String(i + 1));
        return a;
    }
    void run() override
    {
        // A direction without channels still gets a buffer of one, while the callback is told the
        // true count of 0.
        juce::AudioBuffer<float> in(juce::jmax(1, m_ins), m_size), out(juce::jmax(1, m_outs), m_size);
        // Whole milliseconds, rounded down: 128 samples at 44100 Hz give 2. A size of 32 would
        // give 0, and the loop would spin without the minimum of 1.
        const int period = juce::jmax(1, int(1000.0 * m_size / m_rate));
        while (!threadShouldExit()) {
            in.clear();
            callbackThread = juce::Thread::getCurrentThreadId();
            m_callback->audioDeviceIOCallbackWithContext(in.getArrayOfReadPointers(), m_ins,
                                                         out.getArrayOfWritePointers(), m_outs, m_size, {});
            // stopThread() notifies this wait, so stopping need not sit out the period.
            wait(period);
        }
    }

    int m_ins, m_outs;
    DeviceCounters &m_counters;
    juce::BigInteger m_activeins, m_activeouts;
    double m_rate = 44100;
    int m_size = 128;
    bool m_open = false;
    juce::AudioIODeviceCallback *m_callback = nullptr;
};

// Outputs "Out A" and "Out B" (the second the default); inputs only when
// asked for, "In A" with two channels.
class TestDeviceType : public juce::AudioIODeviceType
{
  public:
    TestDeviceType(const juce::String &name, bool withInputs, DeviceCounters &counters)
        : juce::AudioIODeviceType(name), m_inputs(withInputs), m_counters(counters)
    {
    }
    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool wantInputNames) const override
    {
        if (wantInputNames)
            return m_inputs ? juce::StringArray("In A") : juce::StringArray();
        return juce::StringArray("Out A", "Out B");
    }
    // Index 1 is "Out B"; -1 says there is no input to choose.
    int getDefaultDeviceIndex(bool forInput) const override { return forInput ? (m_inputs ? 0 : -1) : 1; }
    int getIndexOfDevice(juce::AudioIODevice *, bool) const override { return -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice *createDevice(const juce::String &out, const juce::String &in) override
    {
        if (out.isEmpty() && in.isEmpty())
            return nullptr;
        // An empty name switches that direction off: "Out B" without an input becomes "Out B/"
        // with 0 inputs and 2 outputs.
        return new TestDevice(out + "/" + in, in.isEmpty() ? 0 : 2, out.isEmpty() ? 0 : 2, m_counters);
    }
    // Lets a test report a changed device list, though the names stay the same.
    void announce() { callDeviceChangeListeners(); }

  private:
    bool m_inputs;
    DeviceCounters &m_counters;
};

} // namespace kivtest

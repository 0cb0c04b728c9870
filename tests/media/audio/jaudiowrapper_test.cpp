// The audio-device wrapper over a device type of this suite (the machine has
// no sound card): device names led by "None", default and current indexes,
// reopening on a changed rate, the io callback on the device's thread, and
// the capture-permission steps when a device with inputs opens.
#include "media/audio/audio_test_support.h"
#include "media/audio/avauthchecker.h"
#include "media/audio/jaudiowrapper.h"
#include "media/audio/test_device_type.h"
#include "support/kernel_fixtures.h"

#include "kernel/object/startup.h"
#include "kiv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using kivtest::call;

namespace
{

// Shared by both device types and never reset, so tests compare with a value taken beforehand,
// such as opens + 1, and not with fixed totals.
kivtest::DeviceCounters s_counters;
// Kept so that a test can announce a changed device list itself.
kivtest::TestDeviceType *s_outputsonly = nullptr;

// Brings up the kernel, then JUCE, then the classes, and adds the two device types last. TearDown
// goes the other way.
class JuceEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        // Registered before the kernel's own environment, so it starts the
        // kernel itself.
        kernel_startup();
        m_juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        avauthchecker_init();
        jaudiowrapper_initclass();
        s_outputsonly = new kivtest::TestDeviceType("Test", false, s_counters);
        jaudiowrapper_addtype(s_outputsonly);
        jaudiowrapper_addtype(new kivtest::TestDeviceType("TestInputs", true, s_counters));
    }
    void TearDown() override
    {
        // Has to come before JUCE is taken down, since the wrapper works with JUCE device types.
        jaudiowrapper_shutdown();
        m_juce.reset();
    }

  private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> m_juce;
};
const auto *s_env = ::testing::AddGlobalTestEnvironment(new JuceEnvironment);

// Makes a wrapper for the device type of that name, or returns null when there is no such type.
// The caller frees it.
t_object *wrapper(t_object *owner, const char *type)
{
    return static_cast<t_object *>(object_new(gensym("nobox"), gensym("jaudiowrapper"), owner, gensym(type)));
}

TEST(Jaudiowrapper, TypesAndUnknownTypes)
{
    t_object *list = static_cast<t_object *>(object_new(gensym("nobox"), gensym("jaw_typelist")));
    ASSERT_NE(list, nullptr);
    t_symbol **types = nullptr;
    long count = 0;
    call<void>(list, "gettypes", &types, &count);
    ASSERT_GE(count, 2);
    // Added types follow the toolkit's own in the order of their registration: "Test" is next to
    // last and "TestInputs" last.
    EXPECT_EQ(types[count - 2], gensym("Test"));
    // The toolkit's own types come first; here that is "ALSA".
    EXPECT_STREQ(types[0]->name, "ALSA");
    object_free(list);

    EXPECT_EQ(wrapper(nullptr, "CoreAudio"), nullptr) << "no such type here";
    t_object *first = wrapper(nullptr, "");
    ASSERT_NE(first, nullptr) << "the empty symbol takes the first type";
    long n = -1;
    call<void>(first, "getnumoutputchannels", &n);
    EXPECT_EQ(n, 0) << "no device: there is no sound card";
    long size = 0;
    call<void>(first, "getdefaultvectorsize", &size);
    EXPECT_EQ(size, 512);
    double rate = 0;
    call<void>(first, "getdefaultsamplerate", &rate);
    EXPECT_EQ(rate, 44100.0);
    // Starts as a non-null value so that the check below proves the method wrote null. It must not
    // be dereferenced.
    double *rates = reinterpret_cast<double *>(1);
    call<void>(first, "getsamplerates", &rates, &n);
    EXPECT_EQ(rates, nullptr);
    EXPECT_EQ(n, 0);
    call<void>(first, "start"); // does nothing without a device
    object_free(first);
}

TEST(Jaudiowrapper, DeviceNamesAndIndexes)
{
    t_object *x = wrapper(nullptr, "Test");
    ASSERT_NE(x, nullptr);
    t_symbol **names = nullptr;
    long count = 0;
    // The first argument picks the direction, 1 for outputs and 0 for inputs. The array belongs to
    // the caller, who frees it after each call.
    call<void>(x, "getdevicenames", 1L, &names, &count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(names[0], gensym("None"));
    EXPECT_EQ(names[2], gensym("Out B"));
    sysmem_freeptr(names);
    call<void>(x, "getdevicenames", 0L, &names, &count);
    EXPECT_EQ(count, 1) << "only \"None\" for the inputs";
    sysmem_freeptr(names);

    long index = -1;
    // Indexes count "None" as 0, so the two outputs are 1 and 2 and the default, 2, is "Out B".
    call<void>(x, "getdefaultdeviceindex", 0L, &index);
    EXPECT_EQ(index, 0) << "no input devices";
    call<void>(x, "getdefaultdeviceindex", 1L, &index);
    EXPECT_EQ(index, 2);
    call<void>(x, "getcurrentoutputdeviceindex", &index);
    EXPECT_EQ(index, 0) << "until createdevice names one";
    // The input's name comes before the output's. "Out A" follows "None" in the list, hence the
    // index 1 below.
    call<void>(x, "createdevice", gensym(""), gensym("Out A"));
    call<void>(x, "getcurrentoutputdeviceindex", &index);
    EXPECT_EQ(index, 1);
    call<void>(x, "getcurrentinputdeviceindex", &index);
    EXPECT_EQ(index, 0);
    long n = 0;
    call<void>(x, "getnumoutputchannels", &n);
    EXPECT_EQ(n, 2);
    t_atom_long *sizes = nullptr;
    call<void>(x, "getvectorsizes", &sizes, &count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(sizes[2], 256);
    sysmem_freeptr(sizes);
    object_free(x);
}

// Written on the device's thread and read by the test while the device runs, so every field is
// atomic.
struct IoRecord {
    std::atomic<int> calls{0};
    std::atomic<long> frames{0};
    std::atomic<long> outs{0};
    std::atomic<bool> onmain{false};
};
IoRecord s_io;

void io(t_object *, const float *const *, long, float *const *outs, long nouts, long frames)
{
    s_io.frames = frames;
    s_io.outs = nouts;
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        s_io.onmain = true;
    outs[0][0] = 1;
    // Counted last: once the test sees a call here, the frames, channels and thread of that call
    // have already been stored.
    ++s_io.calls;
}

TEST(Jaudiowrapper, ReopensOnceForARateAndCallsIoOnTheDevicesThread)
{
    t_object *x = wrapper(nullptr, "Test");
    ASSERT_NE(x, nullptr);
    call<void>(x, "setiocallback", &io);
    call<void>(x, "setvectorsize", 64L);
    // Taken after the vector size is set, so the one further open is the work of "start".
    const int opens = s_counters.opens;
    call<void>(x, "start");
    EXPECT_EQ(s_counters.opens, opens + 1);
    // Waits for three callbacks, giving up after 200 rounds of 5 ms, about one second.
    for (int i = 0; i < 200 && s_io.calls < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(s_io.calls, 3);
    EXPECT_EQ(s_io.frames, 64);
    EXPECT_EQ(s_io.outs, 2);
    EXPECT_FALSE(s_io.onmain);

    const int starts = s_counters.starts;
    // The first call closes and reopens the playing device and starts it again; the second finds
    // the rate unchanged and does nothing.
    call<void>(x, "setsamplerate", 48000L);
    call<void>(x, "setsamplerate", 48000L);
    EXPECT_EQ(s_counters.opens, opens + 2) << "the same rate twice reopens once";
    EXPECT_EQ(s_counters.starts, starts + 1) << "playing, so started again";

    call<void>(x, "stop");
    const int closes = s_counters.closes;
    // The third open in all, after the start and the changed rate. A stopped device takes the new
    // size by reopening but must not begin to play.
    call<void>(x, "setvectorsize", 128L);
    EXPECT_EQ(s_counters.closes, closes + 1);
    EXPECT_EQ(s_counters.opens, opens + 3);
    EXPECT_EQ(s_counters.starts, starts + 1) << "stopped but open: reopened, not started";
    object_free(x);
}

int s_hw = 0;
void hw(t_object *)
{
    ++s_hw;
}

TEST(Jaudiowrapper, DeviceListChangesReachTheHardwareCallback)
{
    t_object *x = wrapper(nullptr, "Test");
    call<void>(x, "sethardwarecallback", &hw);
    s_outputsonly->announce();
    EXPECT_EQ(s_hw, 1);
    object_free(x);
    // If the wrapper were still registered, this would call back for a freed object and the count
    // could reach 2.
    s_outputsonly->announce();
    EXPECT_EQ(s_hw, 1) << "the freed wrapper no longer listens";
}

// A system that asks for permission: not determined until answered, then
// refused.
long s_status = 0;
int s_requests = 0;
int s_warnings = 0;
// The faked request keeps the answer function and its context here, so the test can answer later
// and from another thread.
void (*s_answer)(void *, long) = nullptr;
void *s_context = nullptr;

// Relies on no platform functions being installed. The next test installs some and removes them at
// its end.
TEST(CapturePermission, EveryCheckAnswersYesHere)
{
    EXPECT_EQ(avauthchecker_hasaudioauthorization(), 1);
    EXPECT_EQ(avauthchecker_hasrequestedaudioauthorization(), 1);
    EXPECT_EQ(avauthchecker_hasrequestedauthorizationformediatype(0), 1);
    t_object *x = wrapper(nullptr, "TestInputs");
    ASSERT_NE(x, nullptr);
    call<void>(x, "start");
    long n = 0;
    call<void>(x, "getnuminputchannels", &n);
    EXPECT_EQ(n, 2);
    object_free(x);
}

TEST(CapturePermission, ARefusalShowsTheWarningAndTheNextOpenAsksNothing)
{
    // The first function reports the status, the second records a request and returns without
    // answering, as a system does while its question is on screen.
    avauthchecker_setplatform([](long) { return s_status; },
                              [](long, void (*answer)(void *, long), void *context) -> long {
                                  ++s_requests;
                                  s_answer = answer;
                                  s_context = context;
                                  return 0;
                              });
    // Stands where the console window would be opened, so each warning shown to the user adds one.
    avauthchecker_setconsole(
        []() -> t_object * {
            ++s_warnings;
            return nullptr;
        },
        nullptr);
    t_object *x = wrapper(nullptr, "TestInputs");
    ASSERT_NE(x, nullptr);
    call<void>(x, "start");
    EXPECT_EQ(s_requests, 1);
    EXPECT_EQ(s_warnings, 0);
    // Set before the answer is given, so that the status already says refused when the answer is
    // handled.
    s_status = 2;
    // The answer arrives on a system thread and reaches the wrapper on the
    // main thread.
    std::thread([] { s_answer(s_context, 0); }).join();
    // The thread has finished, yet nothing is shown: the answer only waits in the message queue
    // until the dispatch loop below runs.
    EXPECT_EQ(s_warnings, 0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(s_warnings, 1);

    // A new device meets a refusal that is already known, so it warns at once, without a request.
    call<void>(x, "createdevice", gensym("In A"), gensym("Out A"));
    call<void>(x, "start");
    EXPECT_EQ(s_requests, 1) << "already asked";
    EXPECT_EQ(s_warnings, 2);
    object_free(x);
    avauthchecker_setconsole(nullptr, nullptr);
    // Reads off the rows posted so far, leaving only the message of the next call to be searched.
    console_rows();
    avauthchecker_warnaudiocapturedenied();
    bool said = false;
    for (const ConsoleRow &r : console_rows())
        said = said || r.text == "audio capture not authorized";
    EXPECT_TRUE(said) << "without the console window, a plain error";
    avauthchecker_setplatform(nullptr, nullptr);
}

} // namespace

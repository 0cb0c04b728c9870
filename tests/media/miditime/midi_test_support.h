// The MIDI layer with the loopback driver, loaded from a "mididrivers"
// folder of the test's own: two inputs "Loopback In 1" and "2", two outputs
// "Loopback Out 1" and "2", and a thread of the driver's that hands every
// packet to the layer. The scheduler's poll is run by hand.
#pragma once

#include "kernel/files/files_test_support.h"
#include "kiv.h"
#include "kiv_midi.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace miditest
{

inline std::string driver_file()
{
    return std::string(KIV_TEST_DRIVER_DIR) + "/loopback.kvo";
}

// A folder "mididrivers" holding a copy of the loopback driver; its path id.
inline short driver_folder()
{
    // Drivers are made by class name through the legacy constructor, as at start-up.
    qnew_init();
    const std::string dir = kivtest::fresh_folder("drivers") + "/mididrivers";
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(driver_file(), dir + "/loopback.kvo");
    return kivtest::folder_id(dir);
}

// Waits (up to two seconds) until the driver's thread has queued a packet.
inline bool wait_for_packet()
{
    for (int i = 0; i < 2000 && !sysmidi_haspacket(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return sysmidi_haspacket() != 0;
}

// One poll of the global scheduler at its current time.
inline void poll()
{
    double now = 0;
    scheduler_gettime(scheduler_getglobal(), &now);
    sched_takepoll(1, &now);
}

// Waits for the driver's packets, then polls.
inline bool deliver()
{
    if (!wait_for_packet())
        return false;
    poll();
    return true;
}

class Loopback : public testing::Test
{
  protected:
    void SetUp() override
    {
        sysmidi_createinstance();
        layer = sysmidi_getinstance();
        ASSERT_NE(layer, nullptr);
        ASSERT_EQ(sysmidi_loaddrivers(driver_folder()), 1);
        in1 = sysmidi_nametoport(gensym("Loopback In 1"), 1);
        in2 = sysmidi_nametoport(gensym("Loopback In 2"), 1);
        out1 = sysmidi_nametoport(gensym("Loopback Out 1"), 0);
        out2 = sysmidi_nametoport(gensym("Loopback Out 2"), 0);
        ASSERT_TRUE(in1 && in2 && out1 && out2);
        driver = in1->driver;
    }
    void TearDown() override
    {
        sysmidi_stop();
        sysmidi_freeinstance();
    }
    // Queues bytes on input n (1 or 2) from the driver's thread.
    void from_driver(long n, const std::vector<long> &bytes)
    {
        std::vector<t_atom> a(bytes.size() + 1);
        atom_setlong(a.data(), n);
        for (size_t i = 0; i < bytes.size(); ++i)
            atom_setlong(&a[i + 1], bytes[i]);
        typedmess(driver, gensym("packet"), short(a.size()), a.data());
    }
    t_object *layer = nullptr;
    t_object *driver = nullptr;
    t_midiportinfo *in1 = nullptr, *in2 = nullptr, *out1 = nullptr, *out2 = nullptr;
};

} // namespace miditest

// The scanner's watchdog: ends the whole process with status 1 when no
// plug-in scan has begun for three minutes, so that a plug-in that hangs
// cannot stall the scan for ever.
#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace kivscanner
{

// Raised before each plug-in is scanned; the watchdog's only shared value.
extern std::atomic<int> g_plugincounter;

class TimeoutThread : public juce::Thread
{
  public:
    static constexpr juce::int64 s_limitms = 180000;
    TimeoutThread() : juce::Thread("TimeoutThread") {}
    void run() override;

  private:
    int m_lastcount = 0;
    juce::int64 m_lastchange = 0;
};

} // namespace kivscanner

#include "scanner/timeout_thread.h"

#include <cstdlib>

namespace kivscanner
{

std::atomic<int> g_plugincounter{0};

void TimeoutThread::run()
{
    m_lastchange = juce::Time::currentTimeMillis();
    for (;;) {
        const juce::int64 now = juce::Time::currentTimeMillis();
        const int count = g_plugincounter.load();
        if (count != m_lastcount) {
            m_lastcount = count;
            m_lastchange = now;
        } else if (now - m_lastchange > s_limitms) {
            // A plug-in's code is stuck in this process: nothing it holds can
            // be trusted to clean up, so the process ends as it is.
            std::_Exit(1);
        }
        if (threadShouldExit())
            return;
        wait(250);
    }
}

} // namespace kivscanner

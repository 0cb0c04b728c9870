// Three plug-ins, one of them a plug-in whose scan never returns: the
// watchdog ends the scanner with status 1 once three minutes pass without a
// new plug-in, and the crash record names the plug-in, so that the next run
// skips it.
#include "scanner/scanner_support.h"

#include <gtest/gtest.h>

namespace
{

TEST(ScannerWatchdog, AHangingPlugInEndsTheRunWithStatusOne)
{
    kivtest::ScannerHome home;
    home.install("KivTestPlain");
    home.install("KivTestBroken");
    home.install("KivTestHang");
    const kivtest::ScanRun r = home.run("");
    EXPECT_EQ(r.status, 1);
    EXPECT_GE(r.took, 180000u);
    EXPECT_LE(r.took, 181000u + 2000u) << "noticed at the watchdog's next polls";
    EXPECT_TRUE(home.crashRecord().loadFileAsString().contains("KivTestHang"));
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines.back()["status"].toString(), "scanning");
}

} // namespace

// The program's own start-up and shutdown around a suite, in a scratch home
// so that the user's preferences are not touched.
#pragma once

#include "app/kivapplication.h"
#include "app/startup.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace kivtest
{

class StartedProgram : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        home = std::filesystem::temp_directory_path() / ("kiv_started_home_" + std::to_string(getpid()));
        std::filesystem::create_directories(home);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        juce_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        kiv_early_startup();
        kiv_startup();
        // The application object and its pump, as the program makes them:
        // the kernel's deferred work runs from the message loop.
        kivapplication_init();
    }
    void TearDown() override
    {
        kivapplication_free();
        kiv_shutdown();
        juce_.reset();
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }

  private:
    std::filesystem::path home;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce_;
};

} // namespace kivtest

// The plug-in scanner program: scans the installed plug-ins of each format
// in turn, one plug-in per message-loop turn, writes each format's plug-in
// list and crash record into the output folder and reports its progress as
// lines of JSON over the launcher's pipe.
#pragma once

#include "scanner/timeout_thread.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace kivscanner
{

class KivPluginScannerConsoleApplication : public juce::JUCEApplicationBase
{
  public:
    KivPluginScannerConsoleApplication();
    ~KivPluginScannerConsoleApplication() override;

    const juce::String getApplicationName() override { return "KivPlugInScanner"; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    bool moreThanOneInstanceAllowed() override { return false; }
    void initialise(const juce::String &commandLine) override;
    void shutdown() override {}
    void anotherInstanceStarted(const juce::String &) override {}
    void systemRequestedQuit() override;
    void suspended() override {}
    void resumed() override {}
    void unhandledException(const std::exception *, const juce::String &, int) override {}

    void startScan();
    void nextFormat();
    void scanPlugins();
    void iterate();
    void writeToPipe(const juce::String &text);

    // The mode the switches choose, the last one winning: 0 normal, 1
    // "--partial", 2 "--full", 3 "--reset".
    static int modeOf(const juce::StringArray &switches);

  private:
    void sendStatus(const juce::String &status, const juce::String &current, bool withProgress,
                    double progress);
    void writeList();
    void finish(int value);

    juce::StringArray m_formatlist;
    int m_mode = 0;
    juce::NamedPipe m_pipe;
    TimeoutThread m_watchdog;
    std::unique_ptr<juce::PluginDirectoryScanner> m_scanner;
    juce::KnownPluginList m_list;
    juce::DynamicObject::Ptr m_status;
    juce::AudioPluginFormat *m_format = nullptr;
    juce::String m_outputfolder;
    juce::File m_scannedfile;
    juce::File m_crashfile;
    juce::AudioPluginFormatManager m_formats;
    int m_cursor = 0;
    double m_progress = 0;
};

} // namespace kivscanner

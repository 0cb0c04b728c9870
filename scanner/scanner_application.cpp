#include "scanner/scanner_application.h"

#include "scanner/plugin_lists.h"

#include "kernel/platform/scanner_pipe.h"

#include <iostream>

namespace kivscanner
{

namespace
{

// One format's share of the run's progress, as the launcher expects it.
constexpr double s_formatshare = 0.333333;

// The formats in scanning order after the place holder. This platform hosts
// VST3 only; the others answer that they are no plug-in format, so they are
// not listed, or the run would end at the first of them.
juce::StringArray format_list()
{
    return {"", "VST3"};
}

} // namespace

KivPluginScannerConsoleApplication::KivPluginScannerConsoleApplication() : m_formatlist(format_list())
{
    // Only the launcher's pipe in the user's own folder: a name another
    // user could make or read is never opened.
    const std::string pipe = scannerpipe_find();
    if (pipe.empty() || !m_pipe.openExisting(juce::String::fromUTF8(pipe.c_str()))) {
        // Without the launcher's pipe there is nobody to report to.
        setApplicationReturnValue(0);
        quit();
    }
    m_status = new juce::DynamicObject;
    m_formats.addDefaultFormats();
}

KivPluginScannerConsoleApplication::~KivPluginScannerConsoleApplication()
{
    if (m_pipe.isOpen())
        m_pipe.close();
    m_scanner.reset();
    m_status = nullptr;
}

int KivPluginScannerConsoleApplication::modeOf(const juce::StringArray &switches)
{
    int mode = 0;
    for (const juce::String &s : switches) {
        if (s == "--partial")
            mode = 1;
        else if (s == "--full")
            mode = 2;
        else if (s == "--reset")
            mode = 3;
    }
    return mode;
}

void KivPluginScannerConsoleApplication::initialise(const juce::String &)
{
    // The construction found no pipe and is quitting already.
    if (!m_pipe.isOpen())
        return;
    setApplicationReturnValue(-1);
    const juce::StringArray params = getCommandLineParameterArray();
    if (params.isEmpty() || params[0].isEmpty()) {
        quit();
        return;
    }
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile(params[0]);
    if (!folder.exists()) {
        quit();
        return;
    }
    m_outputfolder = folder.getFullPathName();
    if (!m_outputfolder.endsWith("/"))
        m_outputfolder += "/";
    sendStatus("initialized", {}, false, 0);
    juce::MessageManager::callAsync([this] { startScan(); });
}

void KivPluginScannerConsoleApplication::systemRequestedQuit()
{
    setApplicationReturnValue(0);
    quit();
}

void KivPluginScannerConsoleApplication::startScan()
{
    juce::StringArray switches = getCommandLineParameterArray();
    switches.remove(0);
    m_mode = modeOf(switches);
    m_watchdog.startThread();
    juce::MessageManager::callAsync([this] { nextFormat(); });
}

void KivPluginScannerConsoleApplication::finish(int value)
{
    setApplicationReturnValue(value);
    m_watchdog.stopThread(250);
    quit();
}

void KivPluginScannerConsoleApplication::nextFormat()
{
    if (++m_cursor >= m_formatlist.size()) {
        finish(0);
        return;
    }
    m_format = nullptr;
    for (int i = 0; i < m_formats.getNumFormats(); ++i)
        if (m_formats.getFormat(i)->getName().equalsIgnoreCase(m_formatlist[m_cursor]))
            m_format = m_formats.getFormat(i);
    if (!m_format) {
        finish(-1);
        return;
    }
    scanPlugins();
}

void KivPluginScannerConsoleApplication::writeList()
{
    juce::XmlElement::TextFormat format;
    format.customEncoding = "UTF-8";
    format.lineWrapLength = 60;
    if (auto xml = m_list.createXml())
        xml->writeTo(m_scannedfile, format);
}

void KivPluginScannerConsoleApplication::scanPlugins()
{
    const juce::String name = m_format->getName();
    m_scannedfile = juce::File(m_outputfolder + name + "_Scanned_64.xml");
    m_crashfile = juce::File(m_outputfolder + name + "_Dead_64.txt");
    m_list.clear();
    m_list.clearBlacklistedFiles();

    if (m_mode == 2 || m_mode == 3) {
        m_crashfile.deleteFile();
        if (m_mode == 3) {
            juce::MessageManager::callAsync([this] { nextFormat(); });
            return;
        }
        m_scannedfile.deleteFile();
    } else if (m_scannedfile.existsAsFile()) {
        // A list that does not parse starts the format empty.
        if (auto xml = juce::parseXML(m_scannedfile))
            m_list.recreateFromXml(*xml);
        purgeMissingFiles(*m_format, m_list);
        if (m_mode == 1) {
            const juce::StringArray blacklisted = m_list.getBlacklistedFiles();
            for (int i = blacklisted.size(); --i >= 0;)
                m_list.removeFromBlacklist(blacklisted[i]);
            if (!blacklisted.isEmpty())
                writeList();
        }
    }
    if (m_mode == 1)
        m_crashfile.deleteFile();

    sendStatus("scanstart", {}, true, m_progress);
    m_scanner = std::make_unique<juce::PluginDirectoryScanner>(
        m_list, *m_format, m_format->getDefaultLocationsToSearch(), true, m_crashfile, false);
    juce::MessageManager::callAsync([this] { iterate(); });
}

void KivPluginScannerConsoleApplication::iterate()
{
    if (!m_scanner)
        return;
    const juce::String next = m_scanner->getNextPluginFileThatWillBeScanned();
    if (m_list.getBlacklistedFiles().contains(next)) {
        m_scanner->skipNextFile();
        juce::MessageManager::callAsync([this] { iterate(); });
        return;
    }
    ++g_plugincounter;
    sendStatus("scanning", next, true, m_progress + double(m_scanner->getProgress()) * s_formatshare);

    juce::String scanned;
    const bool more = m_scanner->scanNextFile(true, scanned);
    bool failed = false;
    if (scanned.isNotEmpty()) {
        for (const juce::String &f : m_scanner->getFailedFiles())
            if (m_format->getNameOfPluginFromIdentifier(f) == scanned) {
                m_list.addToBlacklist(f);
                failed = true;
                break;
            }
    }
    sendStatus(failed ? "failure" : "success", scanned.isNotEmpty() ? scanned : next, true,
               m_progress + double(m_scanner->getProgress()) * s_formatshare);
    writeList();
    if (more) {
        juce::MessageManager::callAsync([this] { iterate(); });
        return;
    }

    purgeInvalidXml(*m_format, m_list);
    m_list.sort(juce::KnownPluginList::sortAlphabetically, true);
    writeList();
    const juce::StringArray &failedfiles = m_scanner->getFailedFiles();
    if (!failedfiles.isEmpty()) {
        juce::StringArray names;
        for (const juce::String &f : failedfiles)
            names.add(juce::File::createFileWithoutCheckingPath(f).getFileName());
        std::cout << m_format->getName() << " failed: \n\t" << names.joinIntoString("\n\t") << "\n"
                  << std::flush;
    }
    m_crashfile.deleteFile();
    sendStatus("scanend", {}, false, 0);
    m_scanner.reset();
    m_progress += s_formatshare;
    juce::MessageManager::callAsync([this] { nextFormat(); });
}

void KivPluginScannerConsoleApplication::sendStatus(const juce::String &status, const juce::String &current,
                                                    bool withProgress, double progress)
{
    m_status->setProperty("status", status);
    m_status->setProperty("format", m_format ? m_format->getName() : juce::String());
    m_status->setProperty("current", current);
    if (withProgress)
        m_status->setProperty("progress", progress);
    writeToPipe(juce::JSON::toString(juce::var(m_status.get()), true, 15) + "\n");
}

void KivPluginScannerConsoleApplication::writeToPipe(const juce::String &text)
{
    if (!m_pipe.isOpen())
        return;
    // A line the launcher does not take within 50 ms is lost; the scan goes
    // on. (A budget of 1 ms lost lines a loaded machine was merely slow to
    // open the pipe for: the first line, "initialized", went missing.)
    m_pipe.write(text.toRawUTF8(), int(text.getNumBytesAsUTF8()), 50);
}

} // namespace kivscanner

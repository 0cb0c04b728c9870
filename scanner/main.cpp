/*
 * Program entry: JUCE creates the scanner's application object and runs it.
 */
#include "scanner/scanner_application.h"

START_JUCE_APPLICATION(kivscanner::KivPluginScannerConsoleApplication)

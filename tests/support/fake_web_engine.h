// A web view without a page: it records what the wrapper asks of it and
// lets a suite play the page's events through the wrapper's delegate roles.
#pragma once

#include "kernel/platform/kivweb.h"

#include <string>
#include <vector>

class FakeWebEngine : public KivWebEngine
{
  public:
    void load(const std::string &url) override { loads.push_back(url); }
    void reload() override { reloads++; }
    bool search(const std::string &text, bool forward, bool caseSensitive, bool wrap) override
    {
        searches.push_back({text, forward, caseSensitive, wrap});
        return matchesLeft-- > 0;
    }
    void editingCommand(const char *name) override { edits.push_back(name); }
    KivWebSelection selection() override { return selected; }
    void installScriptObject(const std::string &name) override { scriptNames.push_back(name); }
    void scrollTo(double, double) override {}
    std::string documentHTML() override { return html; }
    void loadHTML(const std::string &h) override { html = h; }
    void setHostWindow(unsigned long w) override { host = w; }
    unsigned long hostWindow() const override { return host; }

    struct Search {
        std::string text;
        bool forward, caseSensitive, wrap;
    };
    std::vector<std::string> loads, edits, scriptNames;
    std::vector<Search> searches;
    int reloads = 0;
    int matchesLeft = 0;
    KivWebSelection selected;
    std::string html;
    unsigned long host = 0;
};

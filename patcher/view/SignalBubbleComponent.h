// The bubble a signal cord shows while the pointer rests on it: one row per
// channel of the page, drawn by the outside audio engine's visualizers when
// it publishes them, the page line when the cord has more channels than a
// page holds, and the visualizer's name. Space and the arrows page through
// the channels and choose the visualizer.
#pragma once

#include "ui/windows/MyBubbleComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SignalBubbleComponent : public MyBubbleContentComponent, public juce::KeyListener
{
  public:
    static constexpr int k_pagechannels = 16;

    SignalBubbleComponent();

    // The cord's channel count; a page holds at most 16.
    void setChannels(int count);
    void activateVisualizer();
    void getContentSize(int &width, int &height) override;
    void paintContent(juce::Graphics &g, int width, int height) override;
    bool keyPressed(const juce::KeyPress &key) override;
    bool keyPressed(const juce::KeyPress &key, juce::Component *) override { return keyPressed(key); }

    // The texts of the rows after the channels: the page line and its hint
    // (only while paging), then the visualizer's name line.
    juce::StringArray footerLines() const;
    int getFirstChannel() const { return firstChannel; }
    // Channels on the current page.
    int pageChannels() const;
    static int getVisualizer() { return m_visualizer; }
    static void setVisualizer(int index);

  private:
    juce::String visualizerName(int index) const;

    int contentWidth = 100;
    int rowHeight = 0;
    int channelsShown = 1;
    int channelCount = 1;
    int firstChannel = 0;
    juce::Font font;
    int visualizerCount = 0;
    static int m_visualizer;
};

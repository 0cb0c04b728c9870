// The older thumbnail grid of a `draglist`: one cell per item of the
// draglist's owner, an image read when the cell is made (or, for an owner
// that manages the content, a cell the owner paints itself), the mouse in a
// cell reported to the owner.
#pragma once

#include "kiv.h"
#include "kiv_jgraphics.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

class PhotoGridContentComponent;

class PhotoComponent : public juce::Component, public juce::TooltipClient
{
  public:
    PhotoComponent(PhotoGridContentComponent *content, t_object *owner, int index, const std::string &file,
                   short path);
    ~PhotoComponent() override;

    void paint(juce::Graphics &g) override;
    void paintCell(juce::Graphics &g, int w, int h, int asIndex);
    juce::String getTooltip() override { return juce::String::fromUTF8(filename.c_str()); }
    // Centred under the cell, moved inside the display area.
    juce::Rectangle<int> updateTooltipBounds(juce::Rectangle<int> tip) const;

    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;

    PhotoGridContentComponent *content;
    t_object *owner;
    int index;
    std::string filename;
    short path;
    t_jsurface *surface = nullptr;
    int surfaceWidth = 0, surfaceHeight = 0;
    juce::Image scaled;
    double lastPaintWidth = 0;
    bool mousedown = false, dragging = false;

  private:
    void tell(const char *msg, const juce::MouseEvent &e);
    void hover(const char *msg, const juce::MouseEvent &e);
};

class PhotoGridContentComponent : public juce::Component
{
  public:
    PhotoGridContentComponent(t_object *draglist, t_object *owner, t_object *view);
    void paint(juce::Graphics &g) override;
    void fill();
    void layout(int viewportWidth);
    void setSelected(int index);

    t_object *draglist, *owner, *view;
    int columns = 2;
    std::vector<std::unique_ptr<PhotoComponent>> cells;
    int selected = -1;
};

class PhotoGridComponent : public juce::Viewport
{
  public:
    PhotoGridComponent(t_object *draglist, t_object *owner, t_object *view);
    void resized() override;
    void regenerate();
    PhotoGridContentComponent &content() { return inner; }

  private:
    PhotoGridContentComponent inner;
};

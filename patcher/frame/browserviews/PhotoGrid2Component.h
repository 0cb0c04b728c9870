// The photo grid's components: the viewport a `photogrid` box hands to its
// view, the content that lays the cells out and keeps the selection, and
// one cell each a thumbnail with its hover overlay and play button.
#pragma once

#include "patcher/frame/browserviews/photogrid.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

class DrawableRemapper;
class PhotoGrid2ContentComponent;

class Photo2Component : public juce::Component, public juce::Timer
{
  public:
    Photo2Component(PhotoGrid2ContentComponent *content, int index, const std::string &file, short path);
    ~Photo2Component() override;

    void paint(juce::Graphics &g) override;
    // As paint, with the index given (−1 paints no selection frame).
    void paintCell(juce::Graphics &g, int w, int h, int asIndex, bool hovered);
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    // One step of the hover fade (every 100 ms while the timer runs).
    void timerCallback() override;

    // Cache reuse: the cell joins another content at another index, not playing.
    void rebind(PhotoGrid2ContentComponent *c, int i);
    void play(bool on);
    // The image of the file at w × h, made as a thumbnail is; invalid when none.
    juce::Image makeThumbnail(int w, int h);
    bool buttonHit(juce::Point<int> p) const;
    // The controller's menu items for the cell, ids from 1; their count.
    int contextMenu(juce::PopupMenu &menu);
    // A menu choice (0 for none) reaches the controller counted from 0.
    void contextChosen(int chosen);
    // Reads and scales the picture file on a worker; the cell shows it when done.
    void decodeLater(int w, int h);

    PhotoGrid2ContentComponent *content;
    int index;
    std::string filename;
    short path;
    juce::Image thumbnail;
    juce::Drawable *svg = nullptr; // shared with the drawing cache
    std::unique_ptr<DrawableRemapper> remapper;
    int imageWidth = 0, imageHeight = 0;
    bool mousedown = false, dragging = false, failed = false, isSvg = false, mouseInside = false;
    bool previewStarted = false, playing = false, playEnabled = false, overButton = false;
    float alpha = 0, step = 0;
    bool cached = false;
    bool decoding = false;
};

class PhotoGrid2ContentComponent : public juce::Component
{
  public:
    PhotoGrid2ContentComponent(t_photogrid *box, t_object *view);
    ~PhotoGrid2ContentComponent() override;

    void paint(juce::Graphics &g) override;
    // Columns, content size and cell places for a viewport of that width.
    void layout(int viewportWidth);
    void clear();
    // A cell from the cache (or a new one, stored there) appended.
    void appendCached(const std::string &file, short path);
    // An uncached cell the content owns.
    void appendOwned(const std::string &file, short path);

    int count() const { return int(cells.size()); }
    Photo2Component *cell(int i) const;
    int side() const { return columns > 0 ? getWidth() / columns : 0; }

    bool isSelected(int i) const { return selection.contains(i); }
    void selectCell(int i, bool keepOthers);
    void deselectCell(int i);
    void selectRange(int from, int to, int grabbed);
    void selectByModifiers(int cell, juce::ModifierKeys mods, bool release);
    void setSelection(const std::vector<long> &indices);
    std::vector<long> selected() const;
    void setPreviewCell(int i);
    juce::Image dragImage(int grabbed, juce::Point<int> *grabbedAt);

    t_photogrid *box;
    t_object *view;
    int columns = 2;
    int laidWidth = -1, placed = 0;
    std::vector<Photo2Component *> cells;
    std::vector<std::unique_ptr<Photo2Component>> owned;
    juce::SparseSet<int> selection;
    int previewIndex = -1, anchor = -1;
    bool multiple = true;
    std::string lastAdded;
};

class PhotoGrid2Component : public juce::Viewport
{
  public:
    PhotoGrid2Component(t_photogrid *box, t_object *view);
    void resized() override;
    void mouseDown(const juce::MouseEvent &) override {}
    void mouseUp(const juce::MouseEvent &) override {}
    void mouseDrag(const juce::MouseEvent &) override {}
    PhotoGrid2ContentComponent &content() { return *inner; }
    void relayout() { inner->layout(getWidth()); }

  private:
    std::unique_ptr<PhotoGrid2ContentComponent> inner;
};

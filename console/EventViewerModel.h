// What a console view shows: the rows of one console's store that pass the
// view's filters, each measured once and wrapped to the width the list
// gives it. The store only grows between clears, so new rows are filtered
// as they arrive and the rows already shown are never looked at again.
#pragma once

#include "kernel/console/postrow.h"

#include "kiv.h"
#include "kiv_regexp.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <unordered_map>
#include <vector>

struct t_kivwindow;
struct t_kivviewerbox;

class EventViewerModel
{
  public:
    virtual ~EventViewerModel() = default;
    virtual void getNumRows(int &count) = 0;
    virtual int getCachedNumRows() = 0;
    virtual void getDataForRow(int row, juce::String &device, juce::String &name, juce::String &text) = 0;
    virtual void getBadgeForRow(int row, long &badge) = 0;
    virtual int getLinesForRow(int row) = 0;
    virtual void getBackgroundRowColor(int row, juce::Colour &c) = 0;
    virtual void getSelectedBackgroundRowColor(int row, juce::Colour &c) = 0;
    virtual void getBackgroundColor(juce::Colour &c) = 0;
    virtual void getTextRowColor(int row, juce::Colour &c) = 0;
    virtual void getObjectTextColor(int row, bool hilite, juce::Colour &c) = 0;
    virtual void updateData() = 0;
    virtual juce::Font getFont() = 0;
    virtual void setFont(juce::Font f) = 0;
    virtual void setDestinationWidth(int width) = 0;
    virtual void selectionChanged() = 0;
    virtual void rowClicked(int row, const juce::MouseEvent &e) = 0;
    virtual void rowDoubleClicked(int row) = 0;
    virtual void mouseIsOverRow(int row) = 0;
    virtual void openFiles(const juce::StringArray &files) = 0;
    virtual bool getShowTimes() = 0;
    virtual float getTimeStampWidth() = 0;
    virtual juce::String getTimeStampForRow(int row) = 0;
    virtual void recalculateLastRow() = 0;
};

// One row's measurement.
struct PRCache {
    uint64_t serial = 0;   // the row measured: an entry whose address came to another row does not count
    float nameWidth = 0;   // the name column, with the badge when the row has a tag
    int32_t textWidth = 0; // the widest line
};

class KivWindowEventViewerModel : public EventViewerModel
{
  public:
    KivWindowEventViewerModel(t_kivwindow *console, t_kivviewerbox *box);
    ~KivWindowEventViewerModel() override;

    void getNumRows(int &count) override;
    int getCachedNumRows() override { return cachedRowCount; }
    void getDataForRow(int row, juce::String &device, juce::String &name, juce::String &text) override;
    void getBadgeForRow(int row, long &badge) override;
    int getLinesForRow(int row) override;
    void getBackgroundRowColor(int row, juce::Colour &c) override;
    void getSelectedBackgroundRowColor(int row, juce::Colour &c) override;
    void getBackgroundColor(juce::Colour &c) override;
    void getTextRowColor(int row, juce::Colour &c) override;
    void getObjectTextColor(int row, bool hilite, juce::Colour &c) override;
    void updateData() override;
    juce::Font getFont() override { return font; }
    void setFont(juce::Font f) override;
    void setDestinationWidth(int width) override;
    void selectionChanged() override;
    void rowClicked(int row, const juce::MouseEvent &e) override;
    void rowDoubleClicked(int row) override;
    void mouseIsOverRow(int row) override;
    void openFiles(const juce::StringArray &files) override;
    bool getShowTimes() override { return showTimes; }
    float getTimeStampWidth() override { return timeStampWidth; }
    juce::String getTimeStampForRow(int row) override;
    void recalculateLastRow() override;

    // Filters.
    bool performFilter(const Postrow *row) const;
    void setTextFilter(const juce::String &text);
    const juce::String &getTextFilter() const { return textFilter; }
    bool hasRegularExpression() const { return regex != nullptr; }
    void setKindFilter(int kind);
    int getKindFilter() const { return kindFilter; }
    std::vector<t_object *> &getPatchers() { return patchers; }
    std::vector<t_symbol *> &getClasses() { return classes; }
    std::vector<t_object *> &getObjects() { return objects; }
    void setPatcherRestriction(t_object *p) { patcherRestriction = p; }
    // Shows the whole store again through the filters.
    void filterChanged();
    // Filters the rows the store gained since the last call.
    void addNewRows();
    // The store freed rows (a clear or a deletion): measurements kept by row
    // would name freed rows, so they go too.
    void storeChanged();
    void setShowTimes(bool on);

    // The row behind a shown index, or null.
    Postrow *rowAt(int index) const;
    const std::vector<Postrow *> &shownRows() const { return rows; }
    // The age text of a row made at `time` when it is `now` (milliseconds).
    static juce::String ageText(double now, double time);
    juce::Font boldFont() const { return font.boldened(); }
    int getDestinationWidth() const { return destinationWidth; }

    t_kivwindow *console;
    t_kivviewerbox *box;

  private:
    void add(Postrow *row);
    PRCache measure(const Postrow *row);
    // The row's measures, from the cache when they are the row's own.
    const PRCache &measured(const Postrow *row);
    int calculateRowLines(const Postrow *row, const PRCache &cache) const;
    void remeasureAll();
    void recomputeLines();
    float nameWidthFor(t_symbol *refname);

    std::vector<Postrow *> rows;
    std::vector<int32_t> lines;
    std::unordered_map<const Postrow *, PRCache> measureCache;
    std::unordered_map<t_symbol *, float> nameWidthCache;
    juce::Font font;
    bool fixedWidth = false;
    float charWidth = 0;
    int32_t filteredCount = 0;
    juce::String textFilter;
    // The filter's UTF-8 bytes, lowered, when it is all ASCII: rows are then
    // searched byte by byte without being decoded.
    std::string asciiFilter;
    bool filterIsAscii = false;
    int32_t kindFilter = -1;
    std::vector<t_object *> patchers;
    std::vector<t_symbol *> classes;
    std::vector<t_object *> objects;
    std::vector<t_object *> devices;
    t_object *patcherRestriction = nullptr;
    int32_t cachedRowCount = 0;
    int32_t destinationWidth = 500;
    t_kivpcre *regex = nullptr;
    bool showTimes = false;
    float timeStampWidth = 0;
};

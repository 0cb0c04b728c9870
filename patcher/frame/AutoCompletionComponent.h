// The completion pop-up under a box being typed: on the first word it lists
// class names (the exact match, then names typed before, then the shipped
// preferred names, then prefix matches), after it the class's arguments and
// attributes. It knows nothing of classes: every fact comes from the box's
// completion object. The best name is filled in ahead of the caret as a
// highlighted tail that the next key replaces, or that Tab, Return or the
// space bar accept.
#pragma once

#include "kiv.h"
#include "model/periphery/autocompletion.h"
#include "patcher/frame/TextfieldCompletion.h"
#include "ui/dataview/HierarchicalListBox.h"
#include "ui/windows/CloseButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

struct _hashtab;

// One query's names with the kind of each (object, patcher...).
struct ACQuery {
    std::vector<t_symbol *> names, roles;
    int count() const { return int(names.size()); }
};

// Orders a query's names for the typed word: the exact match, then names in
// the history (most recent first) that begin with the word, then those
// that do not; the lead is picked by exact match, history, the preferred
// names, then list order. Comparisons ignore case.
void autocompletion_order(ACQuery &query, const juce::String &word, struct _hashtab *history,
                          const std::set<std::string> *winners);
// The preferred names of "winners.json" in the interfaces folder, read once
// it is found; null while there is none.
const std::set<std::string> *autocompletion_winners();
// Installs the pop-up as the maker of every box editor's completion.
void autocompletion_install();

class AutoCompletionComponent : public juce::ResizableWindow,
                                public HierarchicalListBoxModel,
                                public juce::TextEditor::Listener,
                                public juce::ComponentMovementWatcher,
                                public juce::Button::Listener,
                                public TextfieldCompletion
{
  public:
    AutoCompletionComponent(t_object *box, juce::TextEditor &editor, t_object *completion, int topOffset);
    ~AutoCompletionComponent() override;

    // TextfieldCompletion
    void tryToComplete(bool autofill) override;
    void notifyKeyPressed(const juce::KeyPress &key) override;
    void notifyTextChanged() override;
    bool handleSpaceBar() override;
    bool listBoxVisible() const override { return listBox != nullptr; }
    bool isOnScreen() const override { return isVisible(); }
    bool containsScreenPoint(juce::Point<int> p) const override { return isVisible() && getScreenBounds().contains(p); }
    juce::String getActualText() const { return {}; }

    int getMode() const { return mode; }
    const ACQuery &getQuery(int which) const { return which == 0 ? query : second; }
    HierarchicalListBox *getListBox() const { return listBox.get(); }
    bool isAutofilled() const { return autofilled; }
    juce::String getDescription() const;

    // HierarchicalListBoxModel
    int getNumSections() override;
    bool getSelectionIsCircular() override { return true; }
    bool getTopIsSelectable() override { return false; }
    void *getSectionAtIndex(int index) override;
    bool isSectionOpen(void *section) override;
    bool isSectionHeaderVisible(void *) override { return mode != 0; }
    bool getSectionHeaderShowItemCount(void *section) override;
    int getSectionDefaultShowingItemCount(void *section) override;
    void sectionItemClicked(void *section, int index, const juce::MouseEvent &) override;
    void sectionItemDoubleClicked(void *section, int index, const juce::MouseEvent &) override;
    void selectedRowsChangedInSection(void *, int) override {}
    void getSectionItem(void *section, int index, juce::Image &icon, juce::Image *secondIcon, juce::String &text,
                        juce::String &detail) override;
    int getNumRowsForSection(void *section) override;
    juce::String getSectionHeaderName(void *section) override;
    void sectionSetOpen(void *section, bool open) override;
    void topWasSelected() override;
    bool sectionShowsAll(void *) override { return true; }
    void sectionSetShowsAll(void *, bool) override {}
    juce::Colour getSectionItemTextColour(void *, int, bool) override;
    juce::Colour getSectionItemBackgroundColour(void *section, int index, bool selected) override;
    bool paintSectionHeader(void *section, juce::Graphics &g, int width, int height, bool selected) override;
    void paintBackground(juce::Graphics &g, int x, int y, int width, int height) override;
    int getRowHeight() override { return 20; }
    bool otherKeyPressed(const juce::KeyPress &, int) override { return false; }

    // Editor and movement
    void textEditorTextChanged(juce::TextEditor &) override;
    void textEditorFocusLost(juce::TextEditor &) override {}
    void textEditorReturnKeyPressed(juce::TextEditor &) override { removeList(); }
    void textEditorEscapeKeyPressed(juce::TextEditor &) override { removeList(); }
    void componentMovedOrResized(bool wasMoved, bool wasResized) override;
    void componentPeerChanged() override {}
    void componentVisibilityChanged() override {}
    void buttonClicked(juce::Button *) override { removeList(); }

    void paint(juce::Graphics &g) override;
    void resized() override;
    juce::BorderSize<int> getBorderThickness() override { return {0, 0, 20, 0}; }
    int getDesktopWindowStyleFlags() const override;
    // Shown, a top-level window comes to the front with the keyboard focus;
    // this one leaves the focus in the box being typed.
    void visibilityChanged() override {}

    // The content size every later pop-up of the run opens at.
    static int windowHSize, windowVSize;

  private:
    class Content;

    void nameCompletion(const juce::String &text);
    void argumentCompletion(const juce::String &text, int oldMode, bool attributes);
    void fetchRecords(t_symbol *classname);
    void freeRecords();
    void updateList(const juce::String &text, bool show);
    void showListBox();
    void placeAndSize();
    void removeList();
    int autofill();
    int nameAutocomplete(t_symbol *candidate);
    void replaceAttribute(const juce::String &t);
    void jumpToEnd();
    void autocompleteWithSelectedRow();
    void chooseRow(void *section, int index);
    void setDescription(const juce::String &text);
    void runQuery(const juce::String &word, long kind, ACQuery &into);
    int caretBytes() const;

    t_object *box; // the model's box whose text is typed
    std::unique_ptr<HierarchicalListBox> listBox;
    juce::TextEditor &editor;
    t_object *completion;
    juce::String str;
    ACQuery query, second;
    int bestRow = -1;
    bool deleting = false;
    std::unique_ptr<Content> content;
    CloseButton done;
    int mode = 0;
    bool hasInfo = false;
    t_symbol *infoClass = nullptr;
    t_autocomplete_attrinfo *attrs = nullptr;
    t_autocomplete_arginfo *args = nullptr;
    long attrCount = 0, argCount = 0;
    std::vector<bool> attrMatches;
    int matchCount = 0;
    int editorHeight = 0;
    bool placing = false; // a size of our own choosing is not the user's to remember
    juce::String attrPrefix;
    bool selfChange = false;
    bool autofilled = false;
    bool spaceAccepts = true;
    int topOffset = 0;
    bool insideText = false;
    bool descriptionShown = false;
};

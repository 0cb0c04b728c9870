// The query list box `querylist`: objects and abstractions in thirteen
// fixed categories, one collapsible section each, narrowed by a "contains"
// or a "starts with" text. The categories and their entries are built once
// per run and shared by every query list; what each box shows of them is
// its own. A chosen entry becomes the box's "selectedname"; a double click
// announces a drag of the entry ("fakedrag") to the box's clients.
#pragma once

#include "patcher/frame/obc.h"

#include <string>
#include <vector>

struct t_querylist;

class QueryList : public CatalogueListModel
{
  public:
    explicit QueryList(t_querylist *x) : ql(x) {}

    int getNumSections() override;
    void *getSectionAtIndex(int index) override;
    bool isSectionOpen(void *section) override;
    void sectionSetOpen(void *section, bool open) override;
    bool sectionShowsAll(void *section) override;
    void sectionSetShowsAll(void *section, bool all) override;
    bool isSectionHeaderVisible(void *section) override;
    int getNumRowsForSection(void *section) override;
    juce::String getSectionHeaderName(void *section) override;
    void getSectionItem(void *section, int index, juce::Image &icon, juce::Image *secondIcon,
                        juce::String &text, juce::String &detail) override;
    void sectionItemClicked(void *section, int index, const juce::MouseEvent &e) override;
    void sectionItemDoubleClicked(void *section, int index, const juce::MouseEvent &e) override;
    void selectedRowsChangedInSection(void *section, int index) override;
    juce::String getSectionDragSourceDescription(void *section, const juce::SparseSet<int> &rows) override;

    void forget() { ql = nullptr; }

  private:
    t_object *entry(void *section, int index) const;
    t_querylist *ql;
};

using QueryListComponent = SectionListComponent<QueryList>;

struct t_querylist {
    t_jbox b;
    t_symbol *selectedname;
    double scrollpos;
    QueryListComponent *component;
    // The filter texts, cut to 63 bytes.
    std::string *contains, *startswith;
    // Per category, the indices of the entries that pass the last filter.
    std::vector<std::vector<int>> *shown;
};

void querylist_initclass(void);
// The thirteen category names in their fixed order.
const std::vector<t_symbol *> &querylist_categories(void);

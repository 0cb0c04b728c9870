// The dictionary viewer box: the tree of a named dictionary (arrays of plain
// atoms as one row, arrays holding objects as numbered branches), a missing
// name that keeps what was shown, and a change made elsewhere that rebuilds
// the tree.
#include "tests/model/model_test_support.h"
#include "ui/dataview/DictionaryViewComponent.h"
#include "ui/dataview/dictionaryview.h"

#include "kiv_dictionary.h"
#include "kiv_dictobj.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace modeltest;

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Each row as it reads, indented by its depth, in the order shown.
void walk(juce::TreeViewItem *item, int depth, std::vector<std::string> &out)
{
    // Depth first, each parent before its children. The item passed in is not listed itself, so
    // the root leaves no row and its children stand at depth 0.
    for (int i = 0; i < item->getNumSubItems(); ++i) {
        juce::TreeViewItem *sub = item->getSubItem(i);
        out.push_back(std::string(size_t(depth) * 2, ' ') + sub->getAccessibilityName().toStdString());
        walk(sub, depth + 1, out);
    }
}

// Gives each test a patcher, a viewer box in it and an empty dictionary registered as "dvtest".
// The tests fill the dictionary, send the box its name and then compare the view's rows as text.
class DictionaryView : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        start_model();
        dictionaryview_initclass();
        patcher = new_patcher();
        t_dictionary *d = dictionary_new();
        t_atom av[2];
        atom_setobj(av, &patcher->ob);
        // The box is made from two arguments, the patcher it belongs to and a dictionary, which
        // the test frees itself once the box exists.
        atom_setobj(av + 1, d);
        box = static_cast<t_dictview *>(object_new_typed(sym("box"), sym("dictionaryview"), 2, av));
        object_free(d);
        ASSERT_TRUE(box) << "the alias makes the box";
        shown = dictionary_new();
        t_symbol *name = sym("dvtest");
        // The pointer that comes back replaces the one passed in, and it is this one that
        // TearDown() releases.
        shown = dictobj_register(shown, &name);
        ASSERT_TRUE(shown);
    }

    void TearDown() override
    {
        // Taken down from the outside in: the view was built on the box and the box on the
        // patcher, so each goes before what it was given.
        view.reset();
        if (box)
            object_free(box);
        if (shown)
            dictobj_release(shown);
        free_patcher(patcher);
    }

    std::vector<std::string> rows()
    {
        std::vector<std::string> out;
        walk(view->getRootItem(), 0, out);
        return out;
    }

    t_jpatcher *patcher = nullptr;
    t_dictview *box = nullptr;
    t_dictionary *shown = nullptr;
    std::unique_ptr<DictionaryViewComponent> view;
};

TEST_F(DictionaryView, ShowsNestedDictionariesAndArraysAsATree)
{
    t_atom n[3];
    // The atoms 1, 2 and 3 serve both the plain array and the array nested in the mixed one.
    for (int i = 0; i < 3; ++i)
        atom_setlong(n + i, i + 1);
    dictionary_appendatomarray(shown, sym("plain"), reinterpret_cast<t_object *>(atomarray_new(3, n)));
    t_dictionary *inner = dictionary_new();
    dictionary_appendsym(inner, sym("battleship"), sym("fever"));
    // One array with a dictionary, a number and an array in it. Holding objects makes it a branch
    // whose children are numbered from 1, while its inner array of plain atoms is still one row,
    // "3: 1 2 3".
    t_atomarray *mixed = atomarray_new(0, nullptr);
    t_atom a;
    atom_setobj(&a, inner);
    atomarray_appendatom(mixed, &a);
    atom_setlong(&a, 38);
    atomarray_appendatom(mixed, &a);
    atom_setobj(&a, atomarray_new(3, n));
    atomarray_appendatom(mixed, &a);
    dictionary_appendatomarray(shown, sym("exciting"), reinterpret_cast<t_object *>(mixed));
    dictionary_appendlong(shown, sym("sports"), 19);

    object_method(box, sym("dictionary"), sym("dvtest"));
    view = std::make_unique<DictionaryViewComponent>(box);
    view->setSize(300, 400);
    EXPECT_EQ(rows(),
              (std::vector<std::string>{"plain: 1 2 3", "exciting (3)", "  1", "    battleship: fever",
                                        "  2: 38", "  3: 1 2 3", "sports: 19"}));
}

TEST_F(DictionaryView, AMissingNameKeepsTheTreeAndAChangeElsewhereRebuildsIt)
{
    dictionary_appendlong(shown, sym("height"), 45);
    object_method(box, sym("dictionary"), sym("dvtest"));
    view = std::make_unique<DictionaryViewComponent>(box);
    ASSERT_EQ(rows(), (std::vector<std::string>{"height: 45"}));

    console_rows();
    object_method(box, sym("dictionary"), sym("nosuchdictionary"));
    EXPECT_TRUE(posted(console_rows(), "no dictionary named nosuchdictionary", POST_LEVEL_ERROR));
    view->regenerateTree();
    EXPECT_EQ(rows(), (std::vector<std::string>{"height: 45"})) << "the former dictionary is still shown";

    // A view the box knows is rebuilt when the dictionary says it changed.
    auto *shownview = new DictionaryViewComponent(box);
    (*box->components)[&patcher->ob] = shownview;
    dictionary_appendsym(shown, sym("orphan"), sym("billy"));
    // Adding the key is followed by an explicit "modified" notice, and the queue is then run so
    // that deferred work is done before the rows are read. The test does not call regenerateTree()
    // here.
    object_notify(reinterpret_cast<t_object *>(shown), sym("modified"), nullptr);
    sched_dequeue();
    std::vector<std::string> rebuilt;
    walk(shownview->getRootItem(), 0, rebuilt);
    EXPECT_EQ(rebuilt, (std::vector<std::string>{"height: 45", "orphan: billy"}));
    // The map holds a bare pointer, so the entry goes before the view is deleted; otherwise the
    // box would be left with a dangling one.
    box->components->clear();
    delete shownview;
}

} // namespace

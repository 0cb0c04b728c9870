// The suites of the editing operations: a patcher with its editing
// controller, each edit a second after the last so that none merges with
// the one before.
#pragma once

#include "../edits_fixture.h"
#include "model/editing/boxgroups.h"
#include "model/undo/jpatcher_editops.h"

#include "kiv_jbox.h"

#include "kiv_undo.h"

namespace editstest
{

// Each box group of the patcher as its box ids joined, oldest first.
inline std::vector<std::string> group_texts(t_object *patcher)
{
    std::vector<std::string> out;
    for (t_object *g : members(jpatcher_getgrouplist(patcher))) {
        long n = 0;
        t_atom *av = nullptr;
        jboxgroup_getboxes(reinterpret_cast<t_jboxgroup *>(g), &n, &av);
        std::string s;
        for (long i = 0; i < n; i++)
            s += jbox_get_id(static_cast<t_object *>(atom_getobj(av + i)))->name;
        if (av)
            sysmem_freeptr(av);
        out.push_back(s);
    }
    return out;
}

class ControllerEditsFixture : public EditsFixture
{
  protected:
    static void SetUpTestSuite()
    {
        EditsFixture::SetUpTestSuite();
        undomanager_initclass();
        jpatchercontroller_initclass();
        jpatchercontroller_editops_init();
    }

    void SetUp() override
    {
        EditsFixture::SetUp();
        if (!m_patcher->controller) {
            m_patcher->controller = reinterpret_cast<t_object *>(jpatchercontroller_new(p()));
            m_own = true;
        }
        c = reinterpret_cast<t_jpatchercontroller *>(m_patcher->controller);
        jpatchercontroller_setclock([] {
            static double t = 0;
            return t += 1000;
        });
    }

    void TearDown() override
    {
        jpatchercontroller_setclock(nullptr);
        if (m_own) {
            object_free(m_patcher->controller);
            m_patcher->controller = nullptr;
        }
        EditsFixture::TearDown();
    }

    t_jpatchercontroller *c = nullptr;
    bool m_own = false;
};

} // namespace editstest

// The suites of the editing operations: a patcher with its editing
// controller, each edit a second after the last so that none merges with
// the one before.
#pragma once

#include "../edits_fixture.h"
#include "patcher/model/jpatcher_editops.h"

#include "kiv_undo.h"

namespace editstest
{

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

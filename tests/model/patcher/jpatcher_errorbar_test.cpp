/*
 * Checks a patcher's list of obtrusive errors: where an error goes when there is no window to show
 * it, how entries are added, read, dismissed and cleared, and where a clicked link is sent. The
 * fixture makes a patcher and a fake view for each test but leaves them unconnected; a test that
 * wants a window appends the view to the patcher's views itself. The fake view's class also
 * answers the dismissal message, so error owners are allocated from it too.
 */
#include "tests/model/model_test_support.h"

#include "kiv_jpatcher_api.h"

#include <gtest/gtest.h>

namespace
{

using namespace modeltest;

// A patcher view as far as the error bar asks: visible, with a window.
struct FakeView {
    t_object ob;
    t_atom_long visible;
    long shown; // "vis" calls
};

void view_getwind(FakeView *x, t_object **wind)
{
    *wind = &x->ob;
}
void view_vis(FakeView *x)
{
    x->shown++;
}
void view_patchernotify(FakeView *, t_symbol *, long, t_atom *) {}

// Hears the dismissal of its entry.
struct Owner {
    // Instances come from view_class(), which reserves sizeof(FakeView), so this struct must not
    // grow larger than FakeView; dismissed lies where visible lies there.
    t_object ob;
    t_atom_long dismissed;
};
void owner_dismissed(Owner *x, t_atom_long param)
{
    x->dismissed = param;
}

t_kivclass *view_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("errorbarview", nullptr, nullptr, sizeof(FakeView), nullptr, 0, 0);
        class_addmethod(k, as_method(view_getwind), "getwind", A_CANT, 0);
        class_addmethod(k, as_method(view_vis), "vis", 0);
        class_addmethod(k, as_method(view_patchernotify), "patchernotify", A_GIMME, 0);
        // The attribute reads the field at its offset, so assigning view->visible directly is
        // enough to change the answer.
        class_addattr(k, attr_offset_new("visible", gensym("long"), 0, nullptr, nullptr, offsetof(FakeView, visible)));
        class_addmethod(k, as_method(owner_dismissed), "errordismissed", A_LONG, 0);
        return k;
    }();
    return c;
}

class ErrorBar : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        start_model();
        // Takes the rows posted so far, so that a test finds only its own.
        console_rows();
        patcher = new_patcher();
        view = static_cast<FakeView *>(object_alloc(view_class()));
        view->visible = 1;
        view->shown = 0;
    }
    void TearDown() override
    {
        // The patcher goes first, since its views list may still point at the view.
        free_patcher(patcher);
        object_free(view);
    }
    t_object *p() { return &patcher->ob; }
    t_jpatcher *patcher = nullptr;
    FakeView *view = nullptr;
};

TEST_F(ErrorBar, WithoutAShownWindowTheErrorGoesToTheConsole)
{
    jpatcher_error_obtrusive(p(), nullptr, "lost %s", nullptr, nullptr, nullptr);
    EXPECT_TRUE(posted(console_rows(), "lost %s", 1)) << "the text is never a format";
    EXPECT_EQ(patcher->obtrusiveerrors, nullptr);
    // A non-null junk value, like the real object below, shows that the failing call overwrites
    // both outputs with null.
    char *message = reinterpret_cast<char *>(1);
    t_object *obj = p();
    EXPECT_EQ(jpatcher_get_obtrusiveerror(p(), 0, &obj, &message, nullptr, nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(message, nullptr);
}

TEST_F(ErrorBar, OneEntryPerTextReadDismissedAndCleared)
{
    linklist_append(patcher->views, view);
    auto *owner = static_cast<Owner *>(object_alloc(view_class())); // answers errordismissed
    // Neither 0 nor the 7 passed below, so a dismissal that never arrives can be told from one
    // that does.
    owner->dismissed = -1;
    jpatcher_error_obtrusive_owner(p(), &view->ob, "bad box", &owner->ob, 7, "fix", "kiv:preferences", gensym("x1"));
    // Repeats a text already listed, so it adds no entry although the object differs: three calls
    // give two entries, and entry 0 keeps the object, owner and link of the first.
    jpatcher_error_obtrusive(p(), &owner->ob, "bad box", nullptr, nullptr, nullptr);
    jpatcher_error_obtrusive(p(), nullptr, "second", nullptr, nullptr, nullptr);
    EXPECT_EQ(view->shown, 2) << "the window comes forward for each new entry";
    EXPECT_EQ(linklist_getsize(reinterpret_cast<t_linklist *>(patcher->obtrusiveerrors)), 2);

    t_object *obj = nullptr, *own = nullptr;
    char *message = nullptr, *linktext = nullptr, *link = nullptr;
    long param = 0;
    t_symbol *id = nullptr;
    ASSERT_EQ(jpatcher_get_obtrusiveerror(p(), 0, &obj, &message, &own, &param, &linktext, &link, &id), 0);
    EXPECT_EQ(obj, &view->ob);
    EXPECT_EQ(own, &owner->ob);
    EXPECT_EQ(param, 7);
    EXPECT_STREQ(message, "bad box");
    EXPECT_STREQ(linktext, "fix");
    EXPECT_STREQ(link, "kiv:preferences");
    EXPECT_EQ(id, gensym("x1"));

    // Removing entry 0 sends its parameter, 7, to its owner and moves "second" down to index 0.
    jpatcher_clear_obtrusiveerror(p(), 0);
    EXPECT_EQ(owner->dismissed, 7);
    ASSERT_EQ(jpatcher_get_obtrusiveerror(p(), 0, nullptr, &message, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_STREQ(message, "second");
    jpatcher_clearall_obtrusiveerrors(p());
    EXPECT_EQ(patcher->obtrusiveerrors, nullptr);
    // Freed only after the list is gone, so no entry still refers to the owner.
    object_free(owner);
}

// The global receiver "kiv" as far as a clicked link needs it.
struct Receiver {
    t_object ob;
    // A pointer, because object_alloc runs no C++ constructor; it must be set before the first
    // message arrives.
    std::vector<std::string> *got;
};
void receiver_anything(Receiver *x, t_symbol *s, long ac, t_atom *)
{
    x->got->push_back(std::string(s->name) + "/" + std::to_string(ac));
}

TEST_F(ErrorBar, LinksWithThePrefixAreSentToTheKivReceiver)
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("errorbarkiv", nullptr, nullptr, sizeof(Receiver), nullptr, 0, 0);
        class_addmethod(k, as_method(receiver_anything), "anything", A_GIMME, 0);
        return k;
    }();
    std::vector<std::string> got;
    auto *r = static_cast<Receiver *>(object_alloc(c));
    r->got = &got;
    // The symbol is global, so its former object is put back before the receiver is freed;
    // otherwise it would point at freed memory.
    t_object *before = gensym("kiv")->thing;
    gensym("kiv")->thing = &r->ob;
    jpatcher_obtrusiveerror_linkclicked(p(), "open", "kiv:preferences");
    jpatcher_obtrusiveerror_linkclicked(p(), "open", "kiv:openfile a.kivpat 3");
    jpatcher_obtrusiveerror_linkclicked(p(), "open", "https://example.org");
    jpatcher_obtrusiveerror_linkclicked(p(), "open", "kiv:");
    gensym("kiv")->thing = before;
    // The first word after the prefix is the message and the rest its atoms, so "openfile a.kivpat
    // 3" arrives with two; the web address and the bare prefix send nothing.
    EXPECT_EQ(got, (std::vector<std::string>{"preferences/0", "openfile/2"}));
    object_free(r);
}

} // namespace

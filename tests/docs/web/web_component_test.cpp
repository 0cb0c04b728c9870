// The web box's component over a fake view, without a display: the find
// bar's steps (a new text starts a new search, the same text goes on) and
// what navigating and reloading hand the view.
#include "docs/web/MyWebComponent.h"
#include "tests/support/fake_web_engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{

class WebComponent : public testing::Test
{
  protected:
    void SetUp() override
    {
        juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        MyWebComponent::setEngineFactory([this](MyWebComponent &) {
            auto e = std::make_unique<FakeWebEngine>();
            engine = e.get();
            return e;
        });
        x = static_cast<t_jweb *>(calloc(1, sizeof(t_jweb)));
        x->url = x->title = gensym("");
        component = std::make_unique<MyWebComponent>(x, nullptr, &viewComponent);
    }
    void TearDown() override
    {
        component.reset();
        MyWebComponent::setEngineFactory(nullptr);
        free(x);
        juce.reset();
    }
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
    juce::Component viewComponent;
    FakeWebEngine *engine = nullptr;
    t_jweb *x = nullptr;
    std::unique_ptr<MyWebComponent> component;
};

TEST_F(WebComponent, ANewFindTextStartsANewSearchAndTheSameTextGoesOn)
{
    ASSERT_TRUE(engine && component->getWrapper());
    component->searchNext(nullptr);
    EXPECT_TRUE(engine->searches.empty());
    component->searchNext("word");
    component->searchNext("word");
    EXPECT_EQ(engine->searches.size(), 3u); // one, then two
    component->searchNext("other");
    EXPECT_EQ(engine->searches.size(), 4u);
    EXPECT_EQ(engine->searches.back().text, "other");
}

TEST_F(WebComponent, NavigatingSendsTheAddressAndTheEmptyOneIsTheBlankPage)
{
    component->navigate(gensym("file:///tmp/a.html"));
    component->navigate(gensym(""));
    component->navigate(nullptr);
    component->refresh();
    EXPECT_EQ(engine->loads, (std::vector<std::string>{"file:///tmp/a.html", "about:blank"}));
    EXPECT_EQ(engine->reloads, 1);
}

} // namespace

// What the patcher model gets of documentation and help before the
// documentation layer exists, and what it hands that layer once installed.
#include "model/patcher/docs_seams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{

TEST(PatcherDocs, WithoutDocumentationTextsAndNamesStandAsGiven)
{
    char name[64] = "stale";
    docsseam_gethelpfilename(nullptr, name, sizeof name);
    EXPECT_STREQ(name, "");
    std::snprintf(name, sizeof name, "stale");
    EXPECT_EQ(docsseam_getrefpagefilename(nullptr, name, sizeof name), -1);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(docsseam_refpage_objname2objname(gensym("metro")), gensym("metro"));
    EXPECT_EQ(docsseam_unibrowser_search("osc"), -1);
}

t_symbol *g_search = nullptr;
t_kiv_err search(t_symbol *s)
{
    g_search = s;
    return 0;
}

TEST(PatcherDocs, TheBrowserIsMadeOnTheSearchSymbol)
{
    t_patcher_docs_services docs = {};
    docs.unibrowser_search = search;
    patcher_docs_services_set(&docs);
    EXPECT_EQ(docsseam_unibrowser_search("osc route"), 0);
    EXPECT_EQ(g_search, gensym("#search/osc route"));
    // A search longer than any name is cut, never written past its buffer.
    const std::string longtext(2000, 'a');
    EXPECT_EQ(docsseam_unibrowser_search(longtext.c_str()), 0);
    EXPECT_EQ(std::string(g_search->name).size(), 511u);
    patcher_docs_services_set(nullptr);
}

} // namespace

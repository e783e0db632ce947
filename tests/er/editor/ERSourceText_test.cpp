/*
 * Checks whether the lines of a diagram's text define pages, using small texts.
 */
#include "er/editor/ERSourceText.h"

#include <gtest/gtest.h>

TEST(ERSourceText, PagesCountOnlyInTheManagerSection)
{
    // Sections and keys match in any case, and the key must be complete and followed by "=". Page
    // also counts under [Document], but keys under [Entity] or before any section do not.
    const struct
    {
        const char *pszText;
        bool bPages;
    } cases[] = {
        {"[Manager]\nPageInfo=\"Main\",3", true},
        {"[manager]\npageinfo=\"Main\",3", true},
        {"[Manager]\nPage=Main", true},
        {"[Document]\nPAGE=Main", true},
        {"# PageInfo=x\n[Manager]\n\n# comment\nProjectName=p\nPageInfo=\"A\",1", true},
        {"", false},
        {"PageInfo=\"Main\",3", false},
        {"[Manager]\nProjectName=p", false},
        {"[Manager]\nProjectName=p\n[Entity]\nPageInfo=\"Main\",3\nPage=Main", false},
        {"[Manager]\nPageInfo", false},
        {"[Manager]\nPageInfos=\"Main\",3", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ERSourceText::DefinesPages(QString::fromUtf8(c.pszText).split(QLatin1Char('\n'))), c.bPages)
            << c.pszText;
}

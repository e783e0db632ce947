#pragma once

#include "settings/KqOption.h"
#include "sql/CodeListupList.h"
#include "support/FakeShellServices.h"

#include <gtest/gtest.h>

// Keeps the code-assist options of the process as a test found them and sets
// the ones the tests start from: procedures and keywords offered, names and
// keywords as written, one snippet in the main window.
class AssistOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const TKqOption &o = GlobalOption();
        m_Saved = { o.SqlAssistEnumSP, o.SqlAssistEnumKeyword, o.SqlFormatCaseIdentifier, o.SqlFormatCaseKeyword };
        GlobalOption().SqlAssistEnumSP = true;
        GlobalOption().SqlAssistEnumKeyword = true;
        GlobalOption().SqlFormatCaseIdentifier = sfcNoproc;
        GlobalOption().SqlFormatCaseKeyword = sfcNoproc;
        m_Shell.Snipets.Assign(
            { TSnipet { QStringLiteral("selall"), QStringLiteral("All rows"), QStringLiteral("select * from") } });
    }

    void TearDown() override
    {
        TKqOption &o = GlobalOption();
        o.SqlAssistEnumSP = m_Saved.bEnumSP;
        o.SqlAssistEnumKeyword = m_Saved.bEnumKeyword;
        o.SqlFormatCaseIdentifier = m_Saved.CaseIdentifier;
        o.SqlFormatCaseKeyword = m_Saved.CaseKeyword;
    }

    static QStringList Codes(const TCodeListupList &list, int nImageIdx = -2)
    {
        QStringList codes;
        for (int i = 0; i < list.Count(); ++i) {
            if (nImageIdx == -2 || list.Item(i).ImageIdx == nImageIdx)
                codes << list.Item(i).Code;
        }
        return codes;
    }

    static const TCodeListupItem *Find(const TCodeListupList &list, const QString &sCode)
    {
        for (int i = 0; i < list.Count(); ++i) {
            if (list.Item(i).Code == sCode)
                return &list.Item(i);
        }
        return nullptr;
    }

    TFakeShellServices m_Shell;

private:
    struct
    {
        bool bEnumSP;
        bool bEnumKeyword;
        TSqlFormatCase CaseIdentifier;
        TSqlFormatCase CaseKeyword;
    } m_Saved {};
};

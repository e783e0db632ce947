#pragma once

#include "settings/KqOption.h"
#include "sql/CodeListupList.h"
#include "sql/assist/SQLCodeAssist.h"
#include "support/FakeShellServices.h"

#include <gtest/gtest.h>

// The candidates of an engine for a text whose caret is marked by '|', the
// words before it read as the editor reads them. The list itself filters
// nothing, so what it holds is what the engine offered.
inline std::unique_ptr<TCodeListupList> RunAssist(
    TSQLCodeAssist &Engine, QString sText, TMatchMode mode = mmPrefixMatch)
{
    const qsizetype nCaret = sText.indexOf(u'|');
    sText.remove(nCaret, 1);
    QString sPrefix;
    QStringList ssPrefixes;
    ScanCodeAssistWords(QStringView(sText).left(nCaret), sPrefix, ssPrefixes);
    auto list = std::make_unique<TCodeListupList>();
    Engine.CodeListup(sText, int(nCaret) + 1, mode, *list, sPrefix, ssPrefixes);
    return list;
}

// The codes of the candidates with that picture (-2: all), in list order.
inline QStringList CodesOf(const TCodeListupList &list, int nImageIdx = -2)
{
    QStringList codes;
    for (int i = 0; i < list.Count(); ++i) {
        if (nImageIdx == -2 || list.Item(i).ImageIdx == nImageIdx)
            codes << list.Item(i).Code;
    }
    return codes;
}

inline const TCodeListupItem *FindCode(const TCodeListupList &list, const QString &sCode)
{
    for (int i = 0; i < list.Count(); ++i) {
        if (list.Item(i).Code == sCode)
            return &list.Item(i);
    }
    return nullptr;
}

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

    static QStringList Codes(const TCodeListupList &list, int nImageIdx = -2) { return CodesOf(list, nImageIdx); }
    static const TCodeListupItem *Find(const TCodeListupList &list, const QString &sCode)
    {
        return FindCode(list, sCode);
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

#pragma once

#include "tablespec/TableSpecificationDocument.h"

class TWidthSupport;

// The table specification as Markdown: one file per table named
// "<schema>.<table>.md" (the table alone without schema) with a heading and
// pipe tables. Headless, so a worker can run it.
class TTableSpecificationMarkdown
{
public:
    TTableSpecificationMarkdown() = delete;

    // As TTableSpecificationHtml::OutputHtml; bWithSchema has no effect here.
    static void OutputMarkdown(const QString &sFolder, const TNamedList &ssTableNames, TKqExConnection &Connection,
        const TTableSpecificationDocumentOptions &Options, const TDocumentOutputProgressEvent &OnProgress = {},
        const std::atomic<bool> *pCancel = nullptr);

    // One file per chosen entity of the document named by its physical
    // name, and "_domain_list.md" when the types are not decoded.
    static void OutputMarkdown(const QString &sFolder, const QStringList &ssEntityNames, const TERDocument &ERDocument,
        const TEntitySpecificationOptions &Options, const TDocumentOutputProgressEvent &OnProgress = {},
        const std::atomic<bool> *pCancel = nullptr);

    // The text of one table file from what was read of it.
    static QString BodyTag(const TTableSpecificationTable &Table, const QString &sSystemName,
        const QString &sSubSystemName, const QString &sAuthor, const QString &sToday, const QString &sOptionalName,
        const QString &sOptionalValue, const TFKList *FkList, bool bEntityMode, const TWidthSupport &Width,
        bool bCollumnArrange);

    // A cell text: line breaks as "<br>", & < > \ | escaped with a backslash.
    static QString MD_Sanitize(const QString &sText);
    // The text padded with blanks to nLength cells on the right (L) or left
    // (R) when bCollumnArrange; never cut.
    static QString FixedStrL(const QString &sStr, int nLength, bool bCollumnArrange, const TWidthSupport &Width);
    static QString FixedStrR(const QString &sStr, int nLength, bool bCollumnArrange, const TWidthSupport &Width);
    // The alignment cell of a left- (":" and hyphens) or right-aligned column.
    static QString FixedSepL(int nLength, bool bCollumnArrange);
    static QString FixedSepR(int nLength, bool bCollumnArrange);
};

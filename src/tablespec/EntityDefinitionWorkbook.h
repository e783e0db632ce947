#pragma once

#include "er/model/ERDomain.h"
#include "tablespec/TableSpecificationExcel.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class TERDocument;

// The entity definitions of a diagram as one xlsx workbook: a summary, the
// list of the named entities linked to their sheets, the user domains
// (unless the data types are decoded for rtRDBMSType) and one sheet per
// entity with its information, columns, view source, indexes and both ends
// of its relationships. Names without an entity get a list row and no sheet.
// Progress runs from (0, n + 3) (n + 2 when decoding) after the summary, the
// list, the domains and each entity sheet. A set cancel flag, looked at
// before each entity sheet and the save, ends the run with EVelqAbort; any
// failure (a domain that cannot be decoded among them) leaves no file, and
// an existing one as it was. Headless and reading the document only, so a
// worker can run it on a copy.
void OutputEntitySpecificationExcel(const QString &sFileName, const TERDocument &Document, bool bDomainDecode,
    TRDBMSType rtRDBMSType, const QStringList &ssEntityNames, const std::vector<std::unique_ptr<TERDomain>> &DomainList,
    bool bColor, bool bSheetLogicalName, TCellFit CellFit, bool bOutputCommonColumn, bool bOutputIndex,
    bool bOutputRelation, const TExcelOutputProgressEvent &OnProgress, const QString &sTagCaption,
    const std::atomic<bool> *pCancel = nullptr, const std::function<QDateTime()> &Now = {});

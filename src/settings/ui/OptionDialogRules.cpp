#include "settings/ui/OptionDialogRules.h"

int FetchSizeForMaxRecords(int nMaxRecords)
{
    return nMaxRecords >= 1 && nMaxRecords <= 1000 ? nMaxRecords : 1000;
}

std::optional<int> CorrectedMaxRecords(int nMaxRecords)
{
    if (nMaxRecords >= 1 && nMaxRecords <= 9)
        return 10;
    return std::nullopt;
}

QString MaxRecordsWarning()
{
    return QStringLiteral("結果セット最大行数は10以上または0を指定して下さい");
}

QString ResetPageQuestion(const QString &sPageCaption)
{
    return QStringLiteral("%1 のオプションをデフォルトに戻してよろしいですか").arg(sPageCaption);
}

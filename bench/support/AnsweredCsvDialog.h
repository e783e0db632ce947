#pragma once

#include "core/EncodingList.h"
#include "ui/components/FileDialog.h"

#include <QString>

#include <utility>

namespace velqbench {

// A CSV save dialog answered at once with one file in UTF-8 and LF.
class TAnsweredCsvDialog : public TSaveTextFileDialogEx
{
public:
    TAnsweredCsvDialog(QObject *pOwner, QString sFileName)
        : TSaveTextFileDialogEx(pOwner)
        , m_sFileName(std::move(sFileName))
    {
    }
    bool Execute(QWidget *) override
    {
        FileName = m_sFileName;
        EncodingIndex = int(GetEncodingList().indexOf(QStringLiteral("UTF-8N")));
        LineBreak = tflbLf;
        return true;
    }

private:
    QString m_sFileName;
};

} // namespace velqbench

#pragma once

#include "core/EncodingList.h"
#include "editor/FakeSqlQueryHost.h"
#include "editor/frmSqlQuery.h"
#include "support/FakeShellServices.h"
#include "ui/components/FileDialog.h"

#include <QFile>
#include <QTemporaryDir>

#include <deque>
#include <optional>
#include <vector>

// The SQL editor's save dialog answered from a queue: a choice of file,
// encoding name and line break, or std::nullopt (and an empty queue) for
// Cancel. What the window offered each time is recorded.
class TScriptedSaveDialog : public TSaveTextFileDialogEx
{
public:
    struct TChoice
    {
        QString sFileName;
        QString sEncoding;
        TTextFileLineBreak LineBreak = tflbCrLf;
    };
    struct TOffer
    {
        QString sTitle;
        QString sFileName;
        int nEncodingIndex = 0;
        TTextFileLineBreak LineBreak = tflbCrLf;
    };
    using TSaveTextFileDialogEx::TSaveTextFileDialogEx;

    std::deque<std::optional<TChoice>> Choices;
    std::vector<TOffer> Offers;

    bool Execute(QWidget *) override
    {
        Offers.push_back({ Title, FileName, EncodingIndex, LineBreak });
        if (Choices.empty())
            return false;
        const std::optional<TChoice> choice = Choices.front();
        Choices.pop_front();
        if (!choice)
            return false;
        FileName = choice->sFileName;
        EncodingIndex = int(GetEncodingList().indexOf(choice->sEncoding));
        LineBreak = choice->LineBreak;
        return true;
    }
};

inline QByteArray ReadFileForTest(const QString &sPath)
{
    QFile file(sPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteFileForTest(const QString &sPath, const QByteArray &bytes)
{
    QFile file(sPath);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

// Installs a scripted save dialog in the window and returns it.
inline TScriptedSaveDialog *ScriptSaveDialog(TfrmSqlQuery &Window)
{
    delete Window.SqlSaveDialog;
    auto *pDialog = new TScriptedSaveDialog(&Window);
    Window.SqlSaveDialog = pDialog;
    return pDialog;
}

#pragma once

#include "core/EncodingList.h"
#include "ui/components/FileDialog.h"

#include <deque>
#include <optional>
#include <vector>

// A save dialog of the export commands answered from a queue: a file name,
// an encoding (display or list name; empty keeps the offer) and a filter
// index (0 keeps the offer), or nothing for Cancel. Each offer is recorded.
template<class TBase> class TScriptedExportDialog : public TBase
{
public:
    struct TChoice
    {
        QString sFileName;
        QString sEncoding;
        int nFilterIndex = 0;
    };
    struct TOffer
    {
        QString sTitle;
        QString sFileName;
        int nFilterIndex = 0;
        int nEncodingIndex = 0;
    };
    using TBase::TBase;

    std::deque<std::optional<TChoice>> Choices;
    std::vector<TOffer> Offers;

    bool Execute(QWidget *) override
    {
        Offers.push_back({ this->Title, this->FileName, this->FilterIndex, this->EncodingIndex });
        if (Choices.empty() || !Choices.front()) {
            if (!Choices.empty())
                Choices.pop_front();
            return false;
        }
        const TChoice choice = *Choices.front();
        Choices.pop_front();
        this->FileName = choice.sFileName;
        if (!choice.sEncoding.isEmpty()) {
            this->EncodingIndex = int(GetEncodingList().indexOf(choice.sEncoding));
            if (this->EncodingIndex < 0)
                this->EncodingIndex = int(GetEncodingDisplayNames().indexOf(choice.sEncoding));
        }
        if (choice.nFilterIndex > 0)
            this->FilterIndex = choice.nFilterIndex;
        return true;
    }
};
using TScriptedTextDialog = TScriptedExportDialog<TSaveTextFileDialogEx>;
using TScriptedPlainDialog = TScriptedExportDialog<TSaveTextFileDialog>;

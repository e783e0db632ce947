#pragma once

#include "editor/frmSqlQuery.h"
#include "ui/components/frmExportProgress.h"

#include <QTimer>

#include <functional>

// Polls the window until its export progress shows, then calls Act once:
// the poll runs while the export does, as a user's clicks would.
inline void WhenExportProgressShows(QTimer &Poll, TfrmSqlQuery &Window, std::function<void(TfrmExportProgress &)> Act)
{
    QObject::connect(&Poll, &QTimer::timeout, &Window, [&Poll, &Window, Act = std::move(Act)] {
        auto *pProgress = Window.findChild<TfrmExportProgress *>();
        if (!pProgress || !pProgress->isVisible())
            return;
        Poll.stop();
        Act(*pProgress);
    });
    Poll.start(10);
}

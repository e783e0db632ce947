#pragma once

#include "er/model/ERDocument.h"
#include "support/TestData.h"

#include <QFile>

#include <gtest/gtest.h>

// Reads a diagram of the editor's test data onto its page Main, laid out on
// a drawing surface and unmodified. Relationships route over the boxes laid
// out before them, so the layout runs twice.
inline void OpenLaidOut(TERDocument &Doc, TERGraphics &G, const QString &sDataFile)
{
    QFile File(velqtest::TestDataPath(QStringLiteral("er/editor/data/") + sDataFile));
    EXPECT_TRUE(File.open(QIODevice::ReadOnly));
    Doc.OpenDocument(File, File.fileName());
    Doc.SetCurrentPage(QStringLiteral("Main"));
    Doc.SetGraphics(&G);
    Doc.Fit();
    Doc.Fit();
    Doc.Modified = false;
}

#pragma once

#include "support/ERRecordingGraphics.h"
#include "er/model/ERPrintTarget.h"

#include <QStringList>

// A print target that keeps the job's steps as words ("paper 8 2",
// "title x", "begin", "page", "end", "abort") and draws every sheet on one
// recording graphics, each sheet starting with a "Sheet" call.
class TERRecordingPrintTarget : public TERPrintTarget
{
public:
    int nPPIX = 600;
    int nPPIY = 600;
    std::optional<bool> Color = true;
    QStringList Steps;
    TERRecordingGraphics G;

    int PixelsPerInchX() const override { return nPPIX; }
    int PixelsPerInchY() const override { return nPPIY; }
    std::optional<bool> ColorField() const override { return Color; }
    void SetPaper(int nPaperCode, int nOrientation) override
    {
        Steps << QStringLiteral("paper %1 %2").arg(nPaperCode).arg(nOrientation);
    }
    void SetTitle(const QString &sTitle) override { Steps << QStringLiteral("title ") + sTitle; }
    void BeginDoc() override
    {
        Steps << QStringLiteral("begin");
        G.Add(QStringLiteral("Sheet"));
    }
    void NewPage() override
    {
        Steps << QStringLiteral("page");
        G.Add(QStringLiteral("Sheet"));
    }
    void EndDoc() override { Steps << QStringLiteral("end"); }
    void AbortDoc() override { Steps << QStringLiteral("abort"); }
    QPainter *Canvas() override { return nullptr; }
    TERGraphics *Graphics() override { return &G; }
    int PageWidth() const override { return 1000; }
    int PageHeight() const override { return 700; }
};

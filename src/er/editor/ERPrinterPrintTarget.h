#pragma once

#include "er/model/ERPrintTarget.h"

#include <QPainter>

class QPrinter;

// Printing a diagram on a printer (or whatever output the printer has been
// given); the printer belongs to the caller.
class TERPrinterPrintTarget : public TERPrintTarget
{
public:
    explicit TERPrinterPrintTarget(QPrinter &Printer) : m_Printer(Printer) { }
    ~TERPrinterPrintTarget() override;

    int PixelsPerInchX() const override;
    int PixelsPerInchY() const override;
    std::optional<bool> ColorField() const override;
    void SetPaper(int nPaperCode, int nOrientation) override;
    void SetTitle(const QString &sTitle) override;
    // Raises EVelqError when the printer cannot start the job.
    void BeginDoc() override;
    void NewPage() override;
    void EndDoc() override;
    void AbortDoc() override;
    QPainter *Canvas() override { return &m_Painter; }
    int PageWidth() const override;
    int PageHeight() const override;

private:
    QPrinter &m_Printer;
    QPainter m_Painter;
};

#pragma once

#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QString>

#include <memory>
#include <optional>

class QPainter;
class TERGraphics;

// Paper codes and orientations of a print job, as printer device modes
// number them.
enum : int
{
    ERPaperA3 = 8,
    ERPaperA4 = 9,
    ERPaperB4 = 12
};
enum : int
{
    EROrientPortrait = 1,
    EROrientLandscape = 2
};

// The page size of a paper code: A3, A4 or JIS B4 (A3 for any other code).
QPageSize ERPaperCodeToPageSize(int nPaperCode);

// What a diagram prints on: a printer, a PDF file, or a recording in tests.
// A job is: title and paper, BeginDoc, drawing on the canvas, then for each
// further sheet paper and NewPage, and finally EndDoc (AbortDoc when the
// printing failed on the way).
class TERPrintTarget
{
public:
    virtual ~TERPrintTarget() = default;

    virtual int PixelsPerInchX() const = 0;
    virtual int PixelsPerInchY() const = 0;
    // Whether the device declares colour printing; none when its settings
    // cannot be read.
    virtual std::optional<bool> ColorField() const = 0;
    // Paper code and orientation of the sheet begun next.
    virtual void SetPaper(int nPaperCode, int nOrientation) = 0;
    virtual void SetTitle(const QString &sTitle) = 0;
    virtual void BeginDoc() = 0;
    // Ends the current sheet and begins the next.
    virtual void NewPage() = 0;
    virtual void EndDoc() = 0;
    // Ends a job that failed; a printer prints what it has.
    virtual void AbortDoc() { EndDoc(); }
    // The drawing surface of the current sheet: a painter, unless the target
    // draws through a graphics of its own.
    virtual QPainter *Canvas() = 0;
    virtual TERGraphics *Graphics() { return nullptr; }
    // The printable area of the current sheet in pixels.
    virtual int PageWidth() const = 0;
    virtual int PageHeight() const = 0;
};

// Printing into a PDF file. The file is written whole when the job ends and
// left untouched when it fails; 5 millimetres of each paper edge stay blank,
// as on a printer.
class TERPdfPrintTarget : public TERPrintTarget
{
public:
    explicit TERPdfPrintTarget(const QString &sFileName, int nResolution = 600);
    ~TERPdfPrintTarget() override;

    int PixelsPerInchX() const override { return m_Writer.resolution(); }
    int PixelsPerInchY() const override { return m_Writer.resolution(); }
    std::optional<bool> ColorField() const override { return true; }
    void SetPaper(int nPaperCode, int nOrientation) override;
    void SetTitle(const QString &sTitle) override;
    // Raises EVelqError when the file cannot be written.
    void BeginDoc() override;
    void NewPage() override;
    void EndDoc() override;
    void AbortDoc() override;
    QPainter *Canvas() override { return m_Painter.get(); }
    int PageWidth() const override { return m_Writer.width(); }
    int PageHeight() const override { return m_Writer.height(); }

private:
    QSaveFile m_File;
    QPdfWriter m_Writer;
    std::unique_ptr<QPainter> m_Painter;
};

#pragma once

#include "core/Colors.h"

#include <QString>
#include <QTemporaryFile>

#include <locale.h>
#include <xlsxwriter.h>

#include <clocale>

// What both xlsx writers (the data-set exporter and the workbook model) need
// around the library: C number conventions, colours, and a target file that
// is replaced only once the package is complete.
namespace xlsxsupport {

[[noreturn]] void RaiseFile(const QString &sFileName, const QString &sReason);

// A cell keeps 15 significant digits of a number and 32,767 characters of a
// text.
inline constexpr int kMaxExactDigits = 15;
inline constexpr qsizetype kMaxCellText = 32767;
// Digits from the first to the last non-zero one of a decimal number text
// ("-0.01230" has 3; "1.5E+20" has 2).
int SignificantDigits(QStringView text);

// The library prints numbers with the C library, which follows the process
// locale (a decimal comma under a German desktop would break the package):
// this thread uses the C conventions while a workbook is written.
class TCLocaleScope
{
public:
    TCLocaleScope();
    ~TCLocaleScope();
    TCLocaleScope(const TCLocaleScope &) = delete;
    TCLocaleScope &operator=(const TCLocaleScope &) = delete;

private:
    locale_t m_locale;
    locale_t m_previous = LC_GLOBAL_LOCALE;
};

lxw_color_t LxwColor(TColor color);

// The target's folder holds the workbook until it is complete; a failure or
// a cancel removes it.
class TWorkFile
{
public:
    explicit TWorkFile(const QString &sFileName);
    QString Name() const { return m_file.fileName(); }
    // Puts the complete workbook in the target's place.
    void Commit();

private:
    QString m_sTarget;
    QTemporaryFile m_file;
};

} // namespace xlsxsupport

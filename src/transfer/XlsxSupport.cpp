#include "transfer/XlsxSupport.h"

#include "core/VelqError.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace xlsxsupport {

void RaiseFile(const QString &sFileName, const QString &sReason)
{
    throw EFileError(QStringLiteral("Cannot write file \"%1\": %2").arg(sFileName, sReason));
}

TCLocaleScope::TCLocaleScope()
    : m_locale(newlocale(LC_ALL_MASK, "C", locale_t(nullptr)))
{
    if (m_locale)
        m_previous = uselocale(m_locale);
}

TCLocaleScope::~TCLocaleScope()
{
    if (!m_locale)
        return;
    uselocale(m_previous);
    freelocale(m_locale);
}

lxw_color_t LxwColor(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    const auto value = lxw_color_t((GetRValue(rgb) << 16) | (GetGValue(rgb) << 8) | GetBValue(rgb));
    return value == 0 ? lxw_color_t(LXW_COLOR_BLACK) : value; // 0 stands for "no colour" there
}

TWorkFile::TWorkFile(const QString &sFileName)
    : m_sTarget(QFileInfo(sFileName).absoluteFilePath())
    , m_file(QFileInfo(m_sTarget).absolutePath() + QStringLiteral("/.") + QFileInfo(m_sTarget).fileName()
          + QStringLiteral(".XXXXXX"))
{
    if (!m_file.open())
        RaiseFile(sFileName, m_file.errorString());
    m_file.close();
}

void TWorkFile::Commit()
{
    const QFile::Permissions permissions = QFileInfo::exists(m_sTarget)
        ? QFileInfo(m_sTarget).permissions()
        : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    QFile::setPermissions(Name(), permissions);
    if (std::rename(QFile::encodeName(Name()).constData(), QFile::encodeName(m_sTarget).constData()) != 0)
        RaiseFile(m_sTarget, QString::fromLocal8Bit(std::strerror(errno)));
    m_file.setAutoRemove(false);
}

int SignificantDigits(QStringView text)
{
    const qsizetype nExp = text.indexOf(u'E', 0, Qt::CaseInsensitive);
    if (nExp >= 0)
        text = text.left(nExp);
    qsizetype first = -1;
    qsizetype last = -1;
    int nDigits = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!c.isDigit())
            continue;
        if (c != u'0') {
            if (first < 0)
                first = nDigits;
            last = nDigits;
        }
        ++nDigits;
    }
    return first < 0 ? 0 : int(last - first + 1);
}

} // namespace xlsxsupport

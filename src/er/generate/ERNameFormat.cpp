/*
 * Expands a name pattern in one pass from left to right, copying plain characters and replacing
 * each specifier by its formatted argument. Refuse throws on a bad pattern, so the caller gets a
 * complete name or an exception, not a partial name. ReadNumber moves the shared position past the
 * digits it reads, and the loop's own increment then steps over the type letter.
 */
#include "er/generate/ERNameFormat.h"

#include "er/model/ERTypes.h"

#include <vector>

namespace {

[[noreturn]] void Refuse(const QString &sPattern)
{
    throw EERError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(sPattern));
}

// Reads a run of digits at i; -1 when there is none.
int ReadNumber(const QString &sPattern, qsizetype &i)
{
    int n = -1;
    // isDigit also accepts the digits of other scripts, for which subtracting '0' would not give
    // the digit's value.
    while (i < sPattern.size() && sPattern.at(i).isDigit() && sPattern.at(i).unicode() < 128) {
        n = (n < 0 ? 0 : n) * 10 + (sPattern.at(i).unicode() - u'0');
        // Tested at each digit, so that n cannot overflow and no pattern can ask for padding
        // beyond 9999 characters.
        if (n > 9999)
            Refuse(sPattern);
        ++i;
    }
    return n;
}

} // namespace

QString FormatNamePattern(const QString &sPattern, std::initializer_list<TERNameFormatArg> args)
{
    const std::vector<TERNameFormatArg> argList(args);
    QString result;
    qsizetype nNextArg = 0;
    for (qsizetype i = 0; i < sPattern.size(); ++i) {
        const QChar c = sPattern.at(i);
        if (c != u'%') {
            result += c;
            continue;
        }
        if (++i >= sPattern.size())
            Refuse(sPattern);
        if (sPattern.at(i) == u'%') {
            result += u'%';
            continue;
        }
        // What the number means depends on the character after it: before ":" it is an argument
        // index, otherwise the width. "%1:5d" reads 1 as the index and then 5 as the width.
        int nNumber = ReadNumber(sPattern, i);
        qsizetype nArg = nNextArg;
        if (nNumber >= 0 && i < sPattern.size() && sPattern.at(i) == u':') {
            nArg = nNumber;
            ++i;
            nNumber = -1;
        }
        bool bLeft = false;
        if (nNumber < 0 && i < sPattern.size() && sPattern.at(i) == u'-') {
            bLeft = true;
            ++i;
        }
        const int nWidth = nNumber >= 0 ? nNumber : ReadNumber(sPattern, i);
        int nPrecision = -1;
        if (i < sPattern.size() && sPattern.at(i) == u'.') {
            ++i;
            nPrecision = ReadNumber(sPattern, i);
            if (nPrecision < 0)
                Refuse(sPattern);
        }
        if (i >= sPattern.size() || nArg >= qsizetype(argList.size()))
            Refuse(sPattern);
        const QChar cType = sPattern.at(i).toLower();
        const TERNameFormatArg &arg = argList.at(nArg);
        nNextArg = nArg + 1;
        QString sValue;
        if (cType == u's' && std::holds_alternative<QString>(arg)) {
            sValue = std::get<QString>(arg);
            if (nPrecision >= 0)
                sValue.truncate(nPrecision);
        } else if (cType == u'd' && std::holds_alternative<qint64>(arg)) {
            const qint64 nValue = std::get<qint64>(arg);
            sValue = QString::number(nValue < 0 ? -nValue : nValue);
            if (nPrecision > sValue.size())
                sValue = QString(nPrecision - sValue.size(), u'0') + sValue;
            // The sign goes on after the zeros, so -5 with precision 3 gives "-005".
            if (nValue < 0)
                sValue.prepend(u'-');
        } else
            Refuse(sPattern);
        if (nWidth > sValue.size()) {
            const QString sPad(nWidth - sValue.size(), u' ');
            sValue = bLeft ? sValue + sPad : sPad + sValue;
        }
        result += sValue;
    }
    return result;
}

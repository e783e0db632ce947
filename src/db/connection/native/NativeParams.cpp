/*
 * Turns :name parameters into the markers a driver understands and maps positions in the rewritten
 * text back to the original. RewriteParamMarkers copies quoted text, comments, "::" and ":="
 * unchanged and records a shift for each marker; SourcePosition reads those shifts, which must
 * stay in text order. Positions count from 1.
 */
#include "db/connection/native/NativeParams.h"

#include "core/VelqError.h"
#include "sql/SqlScanner.h"

namespace {

// Ignores case and returns the first match, or -1 if there is none.
qsizetype FindParam(const TKqExParameters &Params, const QString &sName)
{
    for (qsizetype i = 0; i < Params.ParamCount(); ++i) {
        if (Params.GetParam(i).ParamName.compare(sName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

TNativeSqlText RewriteParamMarkers(const QString &sSql, const TKqExParameters *Params, TSqlQuoteRules Rules,
    const std::function<QString(int)> &MarkerOf, bool bReuse)
{
    TNativeSqlText result;
    if (!Params || Params->ParamCount() == 0) {
        result.sSql = sSql;
        return result;
    }
    std::vector<QString> names;
    QString &out = result.sSql;
    out.reserve(sSql.size() + 16);
    const int nLen = static_cast<int>(sSql.size());
    int nPos = 1;
    while (nPos <= nLen) {
        const QChar c = SqlCharAt(sSql, nPos);
        const QChar next = SqlCharAt(sSql, nPos + 1);
        int nEnd = nPos + 1;
        if (c == u'\'' || c == u'"' || c == u'`' || (c == u'$' && StartsDollarQuote(sSql, nPos, Rules))) {
            nEnd = std::min(SkipQuotedString(sSql, nPos, Rules), nLen + 1);
        } else if (c == u'-' && next == u'-') {
            nEnd = SkipLineComment(sSql, nPos);
        } else if (c == u'/' && next == u'*') {
            nEnd = SkipBlockComment(sSql, nPos);
        } else if (c == u':' && (next == u':' || next == u'=')) {
            nEnd = nPos + 2;
        } else if (c == u':' && IsSqlWordChar(next) && !(nPos > 1 && SqlCharAt(sSql, nPos - 1) == u':')) {
            nEnd = nPos + 1;
            while (nEnd <= nLen && IsSqlWordChar(SqlCharAt(sSql, nEnd)))
                ++nEnd;
            const QString sName = SqlCopy(sSql, nPos + 1, nEnd - nPos - 1);
            const qsizetype nParam = FindParam(*Params, sName);
            if (nParam < 0)
                throw EVelqError(QStringLiteral("no value for the parameter '%1'").arg(sName));
            int nMarker = -1;
            // With reuse, ":a" and ":A" share marker 0 and one entry in lstParamIndex. Without it
            // each occurrence gets its own: markers 0 and 1, both pointing at the same parameter.
            if (bReuse) {
                for (size_t i = 0; i < names.size(); ++i) {
                    if (names[i].compare(sName, Qt::CaseInsensitive) == 0)
                        nMarker = static_cast<int>(i);
                }
            }
            if (nMarker < 0) {
                nMarker = static_cast<int>(names.size());
                names.push_back(sName);
                result.lstParamIndex.push_back(nParam);
            }
            const QString sMarker = MarkerOf(nMarker);
            result.lstShifts.push_back({ static_cast<int>(out.size()) + 1, static_cast<int>(sMarker.size()), nPos,
                nEnd - nPos });
            out += sMarker;
            nPos = nEnd;
            continue;
        }
        out += QStringView(sSql).mid(nPos - 1, nEnd - nPos);
        nPos = nEnd;
    }
    return result;
}

// A position inside a marker maps to the start of its parameter; later ones move by the summed
// length differences. If "a = :id and" became "a = $1 and", the shift adds 3 - 2 = 1, so position
// 8 maps to 9 and position 6 to 5.
int SourcePosition(const std::vector<TMarkerShift> &lstShifts, int nPos)
{
    int nDelta = 0;
    for (const TMarkerShift &shift : lstShifts) {
        if (nPos < shift.nTargetPos)
            break;
        if (nPos < shift.nTargetPos + shift.nTargetLen)
            return shift.nSourcePos;
        nDelta += shift.nSourceLen - shift.nTargetLen;
    }
    return nPos + nDelta;
}

#include "shell/SchemaFilter.h"

#include "core/VelqError.h"

TSchemaFilter::TSchemaFilter(const QString &sFilter)
    : m_sUpper(sFilter.toUpper())
{
    if (sFilter.size() > 1 && sFilter.startsWith(QLatin1Char('/')) && sFilter.endsWith(QLatin1Char('/'))) {
        m_bRegex = true;
        // The pattern keeps its case: upper-casing it would turn escapes such
        // as \d or \w into their opposites.
        m_Regex.setPattern(sFilter.mid(1, sFilter.size() - 2));
        m_Regex.setPatternOptions(QRegularExpression::CaseInsensitiveOption);
        if (!m_Regex.isValid())
            throw EVelqError(m_Regex.errorString());
    }
}

bool TSchemaFilter::Match(const QString &sName) const
{
    if (m_bRegex)
        return m_Regex.match(sName).hasMatch();
    return m_sUpper.isEmpty() || sName.toUpper().contains(m_sUpper);
}

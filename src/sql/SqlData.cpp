/*
 * Copies statement records and translates positions in rewritten SQL back to the text cut from the
 * editor. The seldom-used fields sit in a separate TRare block that the two Rare overloads hide
 * from the accessors.
 */
#include "sql/SqlData.h"

#include "core/Logger.h"

TSqlData::TSqlData(const TSqlData &Other)
    : m_sSql(Other.m_sSql)
    , m_sStatement(Other.m_sStatement)
    , m_SqlType(Other.m_SqlType)
    , m_nStartPos(Other.m_nStartPos)
    , m_nLength(Other.m_nLength)
    , m_RunMode(Other.m_RunMode)
    , m_bSqlRewrite(Other.m_bSqlRewrite)
    , m_sDirectives(Other.m_sDirectives)
    , m_sWithSubqueryAlias(Other.m_sWithSubqueryAlias)
    , m_ssWithSubqueryAliasList(Other.m_ssWithSubqueryAliasList)
    , m_pRare(Other.m_pRare ? std::make_unique<TRare>(*Other.m_pRare) : nullptr)
{
}

TSqlData &TSqlData::operator=(const TSqlData &Other)
{
    // The copy is built first and then moved in, so a failed allocation leaves this record as it
    // was.
    if (this != &Other)
        *this = TSqlData(Other);
    return *this;
}

TSqlData::~TSqlData() = default;

const TSqlData::TRare &TSqlData::Rare() const
{
    // Reading a record that has no block yields the shared defaults and allocates nothing.
    static const TRare kNone;
    return m_pRare ? *m_pRare : kNone;
}

TSqlData::TRare &TSqlData::Rare()
{
    if (!m_pRare)
        m_pRare = std::make_unique<TRare>();
    return *m_pRare;
}

int TSqlData::ConvertSourcePosition(int nPosition) const
{
    const QList<TPositionMap> &maps = SourcePositionList();
    // Later steps are undone first. If "ab c" became "xyz c", the map is -1,1,1,1,3,4 and position
    // 4 goes back to 3.
    for (auto map = maps.crbegin(); map != maps.crend(); ++map) {
        if (nPosition >= 0 && nPosition < map->size()) {
            nPosition = map->at(nPosition);
        } else {
            GlobalLogger().WriteError(QStringLiteral("TSqlData.ConvertSourcePosition での前提違反 : %1 > %2")
                                          .arg(map->size())
                                          .arg(nPosition));
        }
    }
    return nPosition;
}

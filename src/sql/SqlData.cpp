#include "sql/SqlData.h"

#include "core/Logger.h"

int TSqlData::ConvertSourcePosition(int nPosition) const
{
    for (auto map = m_SourcePositionList.crbegin(); map != m_SourcePositionList.crend(); ++map) {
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

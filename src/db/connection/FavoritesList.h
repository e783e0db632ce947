#pragma once

#include <QList>
#include <QString>

// One favourite object of a database.
struct TFavoritesInfo
{
    QString FavoritesName;
    QString FavoritesTarget;
    QString FavoritesType;
};

// The favourite objects of a database, as the connection reads them from the
// settings store; the caller owns the list.
using TFavoritesList = QList<TFavoritesInfo>;

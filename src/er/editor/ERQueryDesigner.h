#pragma once

#include <QString>

#include <optional>

class QWidget;
class TERDocument;

// The visual query designer over an ER document, shown modally over the
// popup parent with the query to start from: the designed query on OK,
// none on Cancel. The designer itself is a part this build does not have,
// so it says so and answers Cancel.
std::optional<QString> ERDesignQuery(QWidget *pPopupParent, TERDocument &Document, const QString &sQuery);

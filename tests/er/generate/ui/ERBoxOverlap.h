#pragma once

#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QStringList>

// The boxes of the current page as they are drawn: a pair "a/b" for every
// two entities whose boxes overlap, and the lowest box top of the names
// asked for, for tests of where new boxes go.
namespace ERBoxTest {

inline QList<QPair<QString, QRect>> DrawnBoxes(TERDocument &Doc)
{
    QImage Image(1, 1, QImage::Format_RGB32);
    QPainter Painter(&Image);
    Doc.SetCanvas(&Painter);
    Doc.Fit();
    QList<QPair<QString, QRect>> boxes;
    for (TERObject *Object : Doc.Objects()) {
        auto *Entity = dynamic_cast<TEREntity *>(Object);
        if (!Entity || !Entity->CurrentPosition())
            continue;
        const TRect R = Entity->GetPRect();
        boxes.append({Entity->PName(), QRect(QPoint(R.Left, R.Top), QPoint(R.Right, R.Bottom))});
    }
    Doc.SetCanvas(nullptr);
    return boxes;
}

inline QStringList Overlaps(TERDocument &Doc)
{
    const QList<QPair<QString, QRect>> boxes = DrawnBoxes(Doc);
    QStringList pairs;
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        for (qsizetype j = i + 1; j < boxes.size(); ++j) {
            if (boxes.at(i).second.intersects(boxes.at(j).second))
                pairs << boxes.at(i).first + u'/' + boxes.at(j).first;
        }
    }
    return pairs;
}

} // namespace ERBoxTest

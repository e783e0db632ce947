#pragma once

#include <QList>
#include <QObject>
#include <QPixmap>

// Pictures shared by controls that draw an index into them (candidate
// pictures of the code-assist pulldown). Controls hold it without owning it
// and let go when it is destroyed.
class TCodeAssistImageList : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    int Count() const { return int(m_lstImages.size()); }
    const QPixmap &Image(int nIndex) const { return m_lstImages.at(nIndex); }
    void Add(const QPixmap &image) { m_lstImages.append(image); }
    void Clear() { m_lstImages.clear(); }

private:
    QList<QPixmap> m_lstImages;
};

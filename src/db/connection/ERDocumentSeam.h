#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QIODevice;

// The names of one attribute of an entity.
struct TERAttributeNames
{
    QString PName;
    QString LName;
    QString Comment;
};

// What the connection layer reads of one entity of an ER document: its
// physical name (optionally schema-qualified with "."), logical name and
// comment, and its attributes in DDL order.
class IEREntity
{
public:
    virtual ~IEREntity() = default;
    virtual QString PName() const = 0;
    virtual QString LName() const = 0;
    virtual QString Comment() const = 0;
    virtual QList<TERAttributeNames> DDLAttributeNames() const = 0;
};

// What the connection layer holds of an ER document attached as the source
// of logical names. The ER model provides the real document and installs its
// factory at start-up; the connection layer creates, loads, reads and frees it.
class IERDocument
{
public:
    virtual ~IERDocument() = default;
    // Loads the document from an open file; raises on a malformed file.
    virtual void OpenDocument(QIODevice &Stream, const QString &sFileName) = 0;
    // The document's objects by index; EntityAt is null for an object that
    // is no entity.
    virtual qsizetype ObjectCount() const = 0;
    virtual const IEREntity *EntityAt(qsizetype nIndex) const = 0;
};

using TERDocumentFactory = std::function<std::unique_ptr<IERDocument>()>;

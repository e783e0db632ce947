#pragma once

#include <QString>

#include <functional>
#include <memory>

class QIODevice;

// What the connection layer holds of an ER document attached as the source
// of logical names. The ER model provides the real document and installs its
// factory at start-up; the connection layer only creates, loads and frees it.
class IERDocument
{
public:
    virtual ~IERDocument() = default;
    // Loads the document from an open file; raises on a malformed file.
    virtual void OpenDocument(QIODevice &Stream, const QString &sFileName) = 0;
};

using TERDocumentFactory = std::function<std::unique_ptr<IERDocument>()>;

#pragma once

#include "McpJson.h"
#include "core/VelqError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QLocalSocket;

// A pipe failure of the MCP link: a write that failed, a peer that cannot be
// reached or answered wrongly.
class EVelqMcpPipeError : public EVelqError
{
public:
    using EVelqError::EVelqError;
};

// The demangled dynamic type of an exception, as error texts name it.
QString McpExceptionClassName(const std::exception &e);
// The text of an exception: an EVelqError's message, else what().
QString McpExceptionMessage(const std::exception &e);

// The line framing of one pipe connection: UTF-8 JSON text, one LF after
// each line. Belongs to one thread at a time; the socket is not owned.
class TVelqMcpPipeStream
{
public:
    // A line longer than this is refused unless the creator sets another
    // bound: lines of the two programs stay far below it.
    static constexpr qsizetype kDefaultMaxLineLength = 64 * 1024 * 1024;
    static constexpr int kWriteTimeout = 30000;

    explicit TVelqMcpPipeStream(QLocalSocket &hPipe, qsizetype nMaxLineLength = kDefaultMaxLineLength);

    // The next line without its LF and the CRs before it; false (empty line)
    // when none came, the socket failed, the peer closed it or the line grew
    // past the bound. nTimeout counts idle time: it starts again with every
    // arrival, so a long line arriving slowly is read whole.
    bool ReadLine(QString &sLine, quint32 nTimeout);
    // The same as raw bytes, for readers that check the UTF-8 themselves.
    bool ReadLineBytes(QByteArray &xbLine, quint32 nTimeout);
    // True when the last read failed because the line passed the bound.
    bool LineTooLong() const { return m_bLineTooLong; }

    // Writes the text and LF; raises EVelqMcpPipeError when that fails or
    // does not finish within kWriteTimeout.
    void WriteLine(const QString &sLine);
    void WriteLineBytes(const QByteArray &xbLine);

private:
    QLocalSocket &m_hPipe;
    QByteArray m_xbBuffer; // received bytes not yet taken as a line
    qsizetype m_nScanned = 0; // bytes of m_xbBuffer known to hold no LF
    qsizetype m_nMaxLineLength;
    bool m_bLineTooLong = false;
};

// --- Result records ----------------------------------------------------------

// An owning list of records, each created empty by the list.
template<typename T>
class TVelqMcpRecordList
{
public:
    T *Add()
    {
        m_Items.push_back(std::make_unique<T>());
        return m_Items.back().get();
    }
    qsizetype Count() const { return static_cast<qsizetype>(m_Items.size()); }
    T *operator[](qsizetype i) const { return m_Items[static_cast<size_t>(i)].get(); }
    void Clear() { m_Items.clear(); }
    auto begin() const { return m_Items.begin(); }
    auto end() const { return m_Items.end(); }

private:
    std::vector<std::unique_ptr<T>> m_Items;
};

struct TVelqMcpTableInfo
{
    QString Name;
    QString SchemaName;
    QString ObjectType;
    QString Comment;
};

class TVelqMcpTableInfoList : public TVelqMcpRecordList<TVelqMcpTableInfo>
{
public:
    TVelqMcpTableInfo *CreateTable() { return Add(); }
};

struct TVelqMcpColumnInfo
{
    QString Name;
    QString DataType;
    bool NotNull = false;
    QString DefaultValue;
    bool IsVirtualColumn = false;
    QString VirtualColumnDef;
    bool IsPrimaryKey = false;
    QString Comment;
};

class TVelqMcpColumnInfoList : public TVelqMcpRecordList<TVelqMcpColumnInfo>
{
public:
    TVelqMcpColumnInfo *CreateColumn() { return Add(); }
};

struct TVelqMcpIndexColumnInfo
{
    QString Name;
    bool Descending = false;
    bool IsInclude = false;
};

class TVelqMcpIndexInfo
{
public:
    const TVelqMcpRecordList<TVelqMcpIndexColumnInfo> &Columns() const { return m_lstColumns; }
    TVelqMcpIndexColumnInfo *CreateIndexColumn() { return m_lstColumns.Add(); }

    QString Name;
    bool IsPrimaryKey = false;
    bool IsUnique = false;
    bool IsUniqueConstraint = false;
    QString Option;

private:
    TVelqMcpRecordList<TVelqMcpIndexColumnInfo> m_lstColumns;
};

class TVelqMcpIndexInfoList : public TVelqMcpRecordList<TVelqMcpIndexInfo>
{
public:
    TVelqMcpIndexInfo *CreateIndex() { return Add(); }
};

struct TVelqMcpForeignKeyInfo
{
    // Name, parent table and child table: a key found from both sides is
    // listed once.
    QString GetKey() const;

    QString Name;
    QString PkSchemaName;
    QString PkTableName;
    QString PkColumns; // comma-separated
    QString FkSchemaName;
    QString FkTableName;
    QString FkColumns; // comma-separated
    QString DeleteRule;
    QString UpdateRule;
};

class TVelqMcpForeignKeyInfoList : public TVelqMcpRecordList<TVelqMcpForeignKeyInfo>
{
public:
    TVelqMcpForeignKeyInfo *CreateForeignKey() { return Add(); }
    bool ContainsKey(const QString &sKey) const;
};

class TVelqMcpExplainNode
{
public:
    const TVelqMcpRecordList<TVelqMcpExplainNode> &Children() const { return m_lstChildren; }
    TVelqMcpExplainNode *CreateChild() { return m_lstChildren.Add(); }

    QString Text;

private:
    TVelqMcpRecordList<TVelqMcpExplainNode> m_lstChildren;
};

class TVelqMcpExplainNodeList : public TVelqMcpRecordList<TVelqMcpExplainNode>
{
public:
    TVelqMcpExplainNode *CreateNode() { return Add(); }
};

struct TVelqMcpConnectionInfo
{
    QString Name;
    QString Dbms;
    QString Version;
    QString CurrentSchema;
};

struct TVelqMcpSqlErrorInfo
{
    bool HasError = false;
    QString ErrorMessage;
    QString Sql;
    QString Caption;
};

// --- Messages ----------------------------------------------------------------

// Builds and reads the request, response and error lines of the pipe.
class TVelqMcpMessage
{
public:
    // Server half: parameters of a request ("params" missing, not an object,
    // or a member missing, null or of another type: the default).
    static QString GetParamString(const TMcpJson &JsonRequest, const QString &sParamName);
    static int GetParamInteger(const TMcpJson &JsonRequest, const QString &sParamName, int nDefault);
    static bool GetParamBoolean(const TMcpJson &JsonRequest, const QString &sParamName, bool bDefault);

    // Line texts without LF.
    static QString GetResultText(int nId, const TMcpJson &JsonResult);
    static QString GetErrorText(int nId, const QString &sMessage);

    static TMcpJson CreateStringJson(const QString &sFieldName, const QString &sValue);
    static TMcpJson CreateStringArrayJson(const QStringList &ssList);
    static TMcpJson CreateConnectionArrayJson(const QStringList &ssNames, const QStringList &ssConnectionStrings);
    static TMcpJson CreateTableArrayJson(const TVelqMcpTableInfoList &lstTables);
    static TMcpJson CreateColumnArrayJson(const TVelqMcpColumnInfoList &lstColumns);
    static TMcpJson CreateIndexArrayJson(const TVelqMcpIndexInfoList &lstIndexes);
    static TMcpJson CreateForeignKeyArrayJson(const TVelqMcpForeignKeyInfoList &lstForeignKeys);
    static TMcpJson CreateExplainArrayJson(const TVelqMcpExplainNodeList &lstNodes);
    static TMcpJson CreateConnectionInfoJson(const TVelqMcpConnectionInfo &ConnectionInfo);
    static TMcpJson CreateSqlErrorJson(const TVelqMcpSqlErrorInfo &SqlErrorInfo);

    // Client half. A null JsonParams stands for {}.
    static TMcpJson CreateRequestJson(int nId, const QString &sMethod, const TMcpJson &JsonParams, quint32 nTimeout);
    // The written "items" member, "[]" when there is none.
    static QString GetItemsText(const TMcpJson &JsonResult);
    // The named string member, empty when missing or null.
    static QString GetStringValue(const TMcpJson &JsonResult, const QString &sFieldName);
};

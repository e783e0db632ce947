#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// A named piece of SQL kept for reuse: typed by its identifier through code
// assist or pasted from the snippet manager.
class TSnipet
{
public:
    // The word typed in the editor: a SQL identifier, unique ignoring case.
    QString Identifier;
    // One line shown beside the identifier.
    QString Description;
    // The code inserted, any number of lines.
    QString Snipet;

    // One line of the snippet file: identifier, "=", description, TAB, then
    // the code trimmed at both ends and escaped onto one line.
    QString Serialize() const;
    // Reads such a line back. Any line is accepted: without "=" the
    // identifier is empty, without TAB the description is.
    void Deserialize(const QString &sText);

    bool operator==(const TSnipet &other) const = default;
};

// The file the main window keeps its snippets in, inside its data folder.
inline constexpr char kSnipetFileName[] = "Snipet.txt";

// The snippets in stored order; the manager keeps them sorted.
class TSnipetList
{
public:
    std::vector<TSnipet> &Items() { return m_Items; }
    const std::vector<TSnipet> &Items() const { return m_Items; }
    int Count() const { return int(m_Items.size()); }
    void Assign(std::vector<TSnipet> items) { m_Items = std::move(items); }

    // By identifier ignoring case, equal identifiers keeping their order.
    void SortByIdentifier();

    // One line per snippet, and back (appending).
    QStringList Serialize() const;
    void Deserialize(const QStringList &ssLines);

    // Appends one snippet per line of a UTF-8 file (a byte-order mark is
    // skipped). Raises EFileError when the file cannot be read.
    void LoadFromFile(const QString &sFileName);
    // Replaces the file with one line per snippet, UTF-8 with byte-order mark
    // and CR LF, written atomically: on failure (EFileError) the old file
    // stays as it was.
    void SaveToFile(const QString &sFileName) const;

private:
    std::vector<TSnipet> m_Items;
};

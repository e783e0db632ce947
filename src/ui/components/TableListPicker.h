#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QHBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TCodeAssistImageList;
class TCommentDictionary;
class TKqExConnection;
class TCatalogItem;
class TNamedList;
class TTableList;

// An entry an opener lists after the tables (procedures, say): its listed
// name, the schema it is compared with, its picture, the kind tag drawn
// before its (empty) logical name, and the catalog item it stands for.
struct TTableListPickerEntry
{
    QString sName;
    QString sSchema;
    int nImage = 0;
    QString sKindTag;
    std::shared_ptr<TCatalogItem> Object;
};

// The table list of the dialogs that pick many tables of one database
// (batch export, batch import, data masking): a schema choice, a filter
// (plain text against names and comments in any case, or a regular
// expression between slashes), kind boxes and a multi-select list drawn as
// the kind's picture, the name, and the kind tag with the comment. Catalog
// reads run on the connection's worker while the main window waits (Esc
// cancels). Comments are read after the first listing, so that listing
// filters on names only.
class TTableListPicker : public QWidget
{
    Q_OBJECT
public:
    // bPartitionBox: offer the partition-children box (off: never listed).
    explicit TTableListPicker(QWidget *pParent = nullptr, bool bPartitionBox = true);
    ~TTableListPicker() override;

    // The database's connection, borrowed.
    void SetConnection(TKqExConnection *pConnection) { m_Connection = pConnection; }
    TKqExConnection *Connection() const { return m_Connection; }
    // Pictures 2, 3 and 4 stand for tables, views and synonyms; none draws
    // no pictures.
    void SetImages(TCodeAssistImageList *pImages) { m_Images = pImages; }
    // A regular-expression filter meets the bare object name (not the full
    // name with its schema and quotes).
    void SetExpressionOnObjectName(bool b) { m_bExpressionOnObjectName = b; }
    // Shows the logical name instead of the kind tag and the comment.
    void SetShowLogicalName(bool b) { m_bShowLogicalName = b; }
    // The entries listed after the tables: asked on the connection's worker
    // with the listing's schema (empty: all) at each listing; the picker keeps
    // those whose schema matches (when one is chosen) and whose name passes
    // the filter. None lists tables only.
    using TExtraLister = std::function<std::vector<TTableListPickerEntry>(TKqExConnection &, const QString &)>;
    void SetExtraLister(TExtraLister Lister) { m_ExtraLister = std::move(Lister); }
    // A widget of the opener's (the database's colour patch), placed before
    // the database name.
    void AddBesideDatabase(QWidget *pWidget);
    // A kind box of the opener's, placed after the picker's own: a click
    // lists again.
    void AddKindBox(QCheckBox *pBox);

    // Fills the schema choice (an empty entry for all schemas, then the
    // connection's, the current one selected), lists, then reads the
    // comments (a failure leaves none). With bKeepListed a list an opener
    // has filled already keeps its entries and selection.
    void Prepare(bool bKeepListed = false);
    // Lists the tables of the schema (empty: all) that pass the kinds and the
    // filter.
    void ListupTables(const QString &sSchema, const QString &sFilter);
    void Relist();
    // The listed full names, and those selected, in list order.
    QStringList ListedNames() const;
    QStringList SelectedNames() const;
    // The selected entries in list order, sharing their table information
    // with the listing.
    TNamedList SelectedTables() const;
    // The selected entries of the extra lister, in list order.
    std::vector<TTableListPickerEntry> SelectedExtras() const;
    // Makes the row named sTableName (any case) current and selected; its
    // index, or -1 when it is not listed.
    int SearchTable(const QString &sTableName);
    // Deselects the named rows.
    void Deselect(const QStringList &ssNames);
    // The note drawn after a row's name.
    QString ItemNote(int nRow) const;

    QLabel *lbDatabase;
    QComboBox *cbSchema;
    QLineEdit *txFilter;
    QCheckBox *ckListupTable;
    QCheckBox *ckListupView;
    QCheckBox *ckListupSynonym;
    QCheckBox *ckListupSysTable;
    QCheckBox *ckListupPartition = nullptr;
    QListWidget *ltTableList;
    QPushButton *btSelectAll;
    QPushButton *btUnselectAll;
    QCheckBox *ckEasyMultiSelect;

protected:
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;

private:
    void ckEasyMultiSelectClick();
    void ReadComments();

    int TableCount() const;

    TKqExConnection *m_Connection = nullptr;
    QHBoxLayout *m_KindsLayout = nullptr;
    QHBoxLayout *m_TopLayout = nullptr;
    TExtraLister m_ExtraLister;
    std::vector<TTableListPickerEntry> m_lstExtras;
    TCodeAssistImageList *m_Images = nullptr;
    bool m_bShowLogicalName = false;
    bool m_bExpressionOnObjectName = false;
    std::shared_ptr<TTableList> m_TableList;
    std::shared_ptr<TCommentDictionary> m_dicComments;
};

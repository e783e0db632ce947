/*
 * Builds the dialogs for the two databases that are chosen as a file, SQLite and Access. Each
 * constructor lays out one page, ties its controls to the definition held by the base and pushes
 * once at the end. The password and common rows come already bound from the base's helpers, so
 * just the product's own controls are bound here. The SQLite form also watches mouse presses on
 * its page: a press with certain keys held changes the definition, and a second push carries that
 * to the controls.
 */
#include "dbadmin/dialogs/frmDBAddDel_FileProperty.h"

#include "ui/components/ImageControls.h"
#include "ui/components/ProtectedPasswordEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

// ---- SQLite

TfrmDBAddDel_SQLiteProperty::TfrmDBAddDel_SQLiteProperty(QWidget *pParent)
    : TfrmDBAddDelProperty(std::make_unique<TSQLiteDefinition>(), QStringLiteral("データベースの内容を登録 - SQLite"), pParent)
{
    setObjectName(QStringLiteral("frmDBAddDel_SQLiteProperty"));
    TSQLiteDefinition &d = Definition();

    QGridLayout *pBasic = AddPage(QStringLiteral("基本"));
    // The grid's parent is the page widget itself. A filter on it sees presses on the blank parts
    // of the page and those that a child leaves unhandled, as a plain label does.
    sheetBasic = pBasic->parentWidget();
    sheetBasic->installEventFilter(this);
    txDatabase = new QLineEdit;
    txDatabase->setObjectName(QStringLiteral("txDatabase"));
    // The box has to exist first, as the chosen path goes into it. In the filter, names and masks
    // alternate between the bars and semicolons part the masks, so the first entry takes .db,
    // .sqlite and .sqlite3 and the second takes any file.
    btDatabaseFileSelect = AddFileButton(txDatabase, QStringLiteral("SQLite データベースファイルを指定"),
        QStringLiteral("SQLite データベースファイル|*.db;*.sqlite;*.sqlite3|すべてのファイル|*"), QStringLiteral("db"));
    btDatabaseFileSelect->setObjectName(QStringLiteral("btDatabaseFileSelect"));
    AddRow(pBasic, QStringLiteral("データベース"), txDatabase, btDatabaseFileSelect);
    ckCreateForce = new QCheckBox(QStringLiteral("データベースファイルがない場合作成する"));
    ckCreateForce->setObjectName(QStringLiteral("ckCreateForce"));
    AddRow(pBasic, QString(), ckCreateForce);
    cmbEncryptAlgorithm = new QComboBox;
    cmbEncryptAlgorithm->setObjectName(QStringLiteral("cmbEncryptAlgorithm"));
    // The label is kept because it has to follow the same state as its field.
    QLabel *lbEncryptAlgorithm = AddRow(pBasic, QStringLiteral("暗号化アルゴリズム"), cmbEncryptAlgorithm);
    // This call also supplies txPassword and ckSavePassword. It must stay above the loop that
    // lists them, or null pointers would be bound.
    QLabel *lbPassword = AddPasswordRows(pBasic, QStringLiteral("暗号化パスワード"));
    ckEnableLoadExtension = new QCheckBox(QStringLiteral("\"load_extension()\" を有効化する"));
    ckEnableLoadExtension->setObjectName(QStringLiteral("ckEnableLoadExtension"));
    AddRow(pBasic, QString(), ckEnableLoadExtension);
    txClientLibrary = new QLineEdit;
    txClientLibrary->setObjectName(QStringLiteral("txClientLibrary"));
    TBitBtn *btClientLibrary = NewFileButton(sheetBasic);
    QLabel *lbClientLibrary = AddRow(pBasic, QStringLiteral("sqlite3.dll"), txClientLibrary, btClientLibrary);
    AddCommonRows(pBasic);
    pBasic->setRowStretch(pBasic->rowCount(), 1);

    m_Binder.Edit(txDatabase, d.txDatabase);
    m_Binder.Check(ckCreateForce, d.ckCreateForce);
    m_Binder.List(cmbEncryptAlgorithm, d.cmbEncryptAlgorithm);
    // Five widgets share one state, so the algorithm and password rows change as a unit. A label
    // left out of the list would stay as it was while its field changed.
    for (QWidget *pWidget : std::initializer_list<QWidget *> {
             lbEncryptAlgorithm, cmbEncryptAlgorithm, lbPassword, txPassword, ckSavePassword })
        m_Binder.State(pWidget, d.EncryptionControls);
    m_Binder.Check(ckEnableLoadExtension, d.ckEnableLoadExtension);
    // One member of the definition serves twice: here as the state of the label, box and button,
    // and below as the text of the box.
    for (QWidget *pWidget : std::initializer_list<QWidget *> { lbClientLibrary, txClientLibrary, btClientLibrary })
        m_Binder.State(pWidget, d.txClientLibrary);
    m_Binder.Edit(txClientLibrary, d.txClientLibrary);
    m_Binder.Push();
}

// Looks for a press on the page with Shift, Ctrl and Alt all held. Masking with kReveal drops
// other modifiers, and comparing with the whole mask demands all three: Shift+Ctrl alone leaves
// two of the three flags and fails. The mouse button does not matter. The press is not swallowed,
// since every event still goes on to the base.
bool TfrmDBAddDel_SQLiteProperty::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    constexpr Qt::KeyboardModifiers kReveal = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    // The type is tested before the cast, because the event may be read as a QMouseEvent only when
    // it is one.
    if (pWatched == sheetBasic && pEvent->type() == QEvent::MouseButtonPress
        && (static_cast<QMouseEvent *>(pEvent)->modifiers() & kReveal) == kReveal) {
        Definition().RevealEncryption();
        // RevealEncryption acts on the definition; the push then brings the bound controls in line
        // with it.
        m_Binder.Push();
    }
    return TfrmDBAddDelProperty::eventFilter(pWatched, pEvent);
}

// Null until the constructor has made the box. A call from the base's constructor would not reach
// this override at all.
QWidget *TfrmDBAddDel_SQLiteProperty::DatabaseBox() const
{
    return txDatabase;
}

// ---- Access

TfrmDBAddDel_AccessProperty::TfrmDBAddDel_AccessProperty(QWidget *pParent)
    : TfrmDBAddDelProperty(
        std::make_unique<TAccessDefinition>(), QStringLiteral("データベースの内容を登録 - Access (ODBC経由)"), pParent)
{
    setObjectName(QStringLiteral("frmDBAddDel_AccessProperty"));
    TAccessDefinition &d = Definition();

    QGridLayout *pBasic = AddPage(QStringLiteral("基本"));
    txDatabase = new QLineEdit;
    txDatabase->setObjectName(QStringLiteral("txDatabase"));
    btDatabaseFileSelect = AddFileButton(txDatabase, QStringLiteral("Access データベースファイルを指定"),
        QStringLiteral("Access データベースファイル|*.mdb;*.accdb|すべてのファイル|*"), QStringLiteral("db"));
    btDatabaseFileSelect->setObjectName(QStringLiteral("btDatabaseFileSelect"));
    AddRow(pBasic, QStringLiteral("データベース"), txDatabase, btDatabaseFileSelect);
    txUserName = new QLineEdit;
    txUserName->setObjectName(QStringLiteral("txUserName"));
    AddRow(pBasic, QStringLiteral("ユーザーID"), txUserName);
    // Binds the password and its save box as well, which is why the bindings below cover just the
    // file and the user.
    AddPasswordRows(pBasic, QStringLiteral("パスワード"));
    AddRow(pBasic, QString(),
        new QLabel(QStringLiteral("ODBCドライバは以下のどちらかを使用します。\n"
                                  "　Microsoft Access Driver (*.mdb, *.accdb)\n"
                                  "　Microsoft Access Driver (*.mdb)")));
    // Unlike the driver note above, this label has a member and an object name, so code outside
    // the constructor can reach it.
    lbDriverPlatformHint = new QLabel(QStringLiteral("64bit 版 Kq:SQL Dv-4では64bit版のODBCドライバが必要です。"));
    lbDriverPlatformHint->setObjectName(QStringLiteral("lbDriverPlatformHint"));
    AddRow(pBasic, QString(), lbDriverPlatformHint);
    AddCommonRows(pBasic);
    pBasic->setRowStretch(pBasic->rowCount(), 1);

    m_Binder.Edit(txDatabase, d.txDatabase);
    m_Binder.Edit(txUserName, d.txUserName);
    m_Binder.Push();
}

QWidget *TfrmDBAddDel_AccessProperty::DatabaseBox() const
{
    return txDatabase;
}

/*
 * Builds the dialogs for MongoDB and for InterBase and Firebird. Two local helpers make the named
 * boxes; the constructors place them in rows, tie them to the definition held by the base and push
 * once at the end. The bindings made here pass no change callback, so these forms ask for no
 * further action when a box is edited. MongoDB gets the SSH page, while InterBase gets a second
 * page of its own for the character set and the client library.
 */
#include "dbadmin/dialogs/frmDBAddDel_MongoInterbaseProperty.h"

#include "ui/components/ImageControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>

namespace {

// Makes a line edit without a parent, so the caller has to place it in a layout, which then gives
// it an owner. The name is read as Latin-1; keep it to plain ASCII.
QLineEdit *NewEdit(const char *pName)
{
    auto *pEdit = new QLineEdit;
    pEdit->setObjectName(QString::fromLatin1(pName));
    return pEdit;
}

// Editable, so that a value missing from the list can still be typed. It has no parent either
// until it is placed.
QComboBox *NewEditableBox(const char *pName)
{
    auto *pBox = new QComboBox;
    pBox->setObjectName(QString::fromLatin1(pName));
    pBox->setEditable(true);
    return pBox;
}

} // namespace

// ---- MongoDB

TfrmDBAddDel_MongoDBProperty::TfrmDBAddDel_MongoDBProperty(QWidget *pParent)
    : TfrmDBAddDelProperty(
        std::make_unique<TMongoDBDefinition>(), QStringLiteral("データベースの内容を登録 - MongoDB"), pParent)
{
    setObjectName(QStringLiteral("frmDBAddDel_MongoDBProperty"));
    TMongoDBDefinition &d = Definition();

    QGridLayout *pBasic = AddPage(QStringLiteral("基本"));
    txHostname = NewEdit("txHostname");
    txPort = NewEdit("txPort");
    txDatabase = NewEdit("txDatabase");
    txUserName = NewEdit("txUserName");
    AddRow(pBasic, QStringLiteral("ホスト名"), txHostname);
    AddRow(pBasic, QStringLiteral("ポート番号"), txPort);
    AddRow(pBasic, QStringLiteral("データベース"), txDatabase);
    AddRow(pBasic, QStringLiteral("ユーザーID"), txUserName);
    AddPasswordRows(pBasic, QStringLiteral("パスワード"));
    AddCommonRows(pBasic);
    pBasic->setRowStretch(pBasic->rowCount(), 1);
    AddSSHPage();

    m_Binder.Edit(txHostname, d.txHostname);
    m_Binder.Edit(txPort, d.txPort);
    m_Binder.Edit(txDatabase, d.txDatabase);
    m_Binder.Edit(txUserName, d.txUserName);
    // Stays last, since a control bound after this call would miss the push.
    m_Binder.Push();
}

// A line edit here and a combo box in the InterBase form, which is why the base asks for a plain
// QWidget.
QWidget *TfrmDBAddDel_MongoDBProperty::DatabaseBox() const
{
    return txDatabase;
}

// ---- InterBase and Firebird

TfrmDBAddDel_InterbaseProperty::TfrmDBAddDel_InterbaseProperty(QWidget *pParent)
    : TfrmDBAddDelProperty(std::make_unique<TInterbaseDefinition>(),
        QStringLiteral("データベースの内容を登録 - Interbase/Firebird(クライアントライブラリ使用)"), pParent)
{
    setObjectName(QStringLiteral("frmDBAddDel_InterbaseProperty"));
    TInterbaseDefinition &d = Definition();

    QGridLayout *pBasic = AddPage(QStringLiteral("基本"));
    txServerName = NewEdit("txServerName");
    txPort = NewEdit("txPort");
    cmbDatabase = NewEditableBox("cmbDatabase");
    txUserName = NewEdit("txUserName");
    AddRow(pBasic, QStringLiteral("サーバー名"), txServerName);
    AddRow(pBasic, QStringLiteral("ポート番号"), txPort);
    AddRow(pBasic, QStringLiteral("データベース"), cmbDatabase);
    AddRow(pBasic, QStringLiteral("ユーザーID"), txUserName);
    AddPasswordRows(pBasic, QStringLiteral("パスワード"));
    AddCommonRows(pBasic);
    pBasic->setRowStretch(pBasic->rowCount(), 1);

    // Made with AddPage and not with AddOtherPage: the caption is the same, but the base's rows
    // for the command and the initial schema are not asked for.
    QGridLayout *pOther = AddPage(QStringLiteral("その他"));
    cmbCharset = NewEditableBox("cmbCharset");
    AddRow(pOther, QStringLiteral("キャラクタセット"), cmbCharset);
    txClientLibrary = NewEdit("txClientLibrary");
    // The empty last argument means that no default extension is given, unlike for the SQLite and
    // Access files.
    btClientLibrarySelect
        = AddFileButton(txClientLibrary, QStringLiteral("Interbase/FirebirdクライアントライブラリDLLを指定"),
            QStringLiteral("DLLファイル|*.dll|すべてのファイル|*"), QString());
    btClientLibrarySelect->setObjectName(QStringLiteral("btClientLibrarySelect"));
    AddRow(pOther, QStringLiteral("クライアントライブラリ"), txClientLibrary, btClientLibrarySelect);
    ckUseUnicode = new QCheckBox(QStringLiteral("サーバーとの通信に Unicode を利用する"));
    ckUseUnicode->setObjectName(QStringLiteral("ckUseUnicode"));
    AddRow(pOther, QString(), ckUseUnicode);
    // Stretch belongs to one grid, so the second page needs its own call, again after its last
    // row.
    pOther->setRowStretch(pOther->rowCount(), 1);

    m_Binder.Edit(txServerName, d.txServerName);
    m_Binder.Edit(txPort, d.txPort);
    m_Binder.EditableList(cmbDatabase, d.cmbDatabase);
    m_Binder.Edit(txUserName, d.txUserName);
    m_Binder.EditableList(cmbCharset, d.cmbCharset);
    m_Binder.Edit(txClientLibrary, d.txClientLibrary);
    m_Binder.Check(ckUseUnicode, d.ckUseUnicode);
    m_Binder.Push();
}

QWidget *TfrmDBAddDel_InterbaseProperty::DatabaseBox() const
{
    return cmbDatabase;
}

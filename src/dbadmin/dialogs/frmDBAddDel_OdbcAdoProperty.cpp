/*
 * Builds two dialogs, one for an ODBC data source and one for an OLE DB connection string. Each
 * constructor gives its own definition object to the base class, lays out its rows and ties the
 * widgets to the definition's fields through m_Binder. A closing Push() then brings the
 * definition's state into the widgets. After that the definition is the place where state changes,
 * and a handler that alters it has to push again.
 */
#include "dbadmin/dialogs/frmDBAddDel_OdbcAdoProperty.h"

#include "core/HandlerGuard.h"
#include "core/ShellServices.h"
#include "shell/DatabaseTree.h"
#include "shell/OdbcAdministrator.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ProtectedPasswordEdit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

// Creates the box and binds it in one step, so the caller must not bind it again. It has no parent
// at first and has to be added to a page.
QComboBox *NewQuoteCharsBox(TControlBinder &Binder, TQuoteCharsList &State)
{
    auto *pBox = new QComboBox;
    pBox->setObjectName(QStringLiteral("cmbQuoteChars"));
    Binder.List(pBox, State);
    return pBox;
}

const QString kQuoteCharsHint = QStringLiteral("テーブル名やカラム名などの識別子を囲む文字です。");

} // namespace

// ---- ODBC

TfrmDBAddDel_ODBCProperty::TfrmDBAddDel_ODBCProperty(QWidget *pParent)
    : TfrmDBAddDelProperty(
        std::make_unique<TOdbcDefinition>(), QStringLiteral("データベースの内容を登録 - ODBC接続"), pParent)
{
    setObjectName(QStringLiteral("frmDBAddDel_ODBCProperty"));
    TOdbcDefinition &d = Definition();
    // Gives the definition its way to list the data sources. It is set first, before the reload
    // button below can ask for them.
    d.EnumDataSources = [] {
        return EnumODBC(true, true);
    };

    QGridLayout *pBasic = AddPage(QStringLiteral("基本"));
    cmbDataSource = new QComboBox;
    cmbDataSource->setObjectName(QStringLiteral("cmbDataSource"));
    btReload = new TBitBtn;
    btReload->setObjectName(QStringLiteral("btReload"));
    btReload->setText(QStringLiteral("再読込"));
    // A QPushButton in a dialog is auto-default unless told otherwise, and could then answer the
    // Return key.
    btReload->setAutoDefault(false);
    ShellServices().MainWindow().LoadPicture(btReload, QStringLiteral("Common"), QStringLiteral("reload"));
    AddRow(pBasic, QStringLiteral("データソース"), cmbDataSource, btReload);
    btODBCAdmin = new TBitBtn;
    btODBCAdmin->setObjectName(QStringLiteral("btODBCAdmin"));
    btODBCAdmin->setText(QStringLiteral("64bit ODBC アドミニストレータ"));
    btODBCAdmin->setAutoDefault(false);
    AddRow(pBasic, QString(), btODBCAdmin);
    txUserName = new QLineEdit;
    txUserName->setObjectName(QStringLiteral("txUserName"));
    txUserName->setToolTip(QStringLiteral("ユーザーIDを指定します。"));
    AddRow(pBasic, QStringLiteral("ユーザーID"), txUserName);
    AddPasswordRows(pBasic, QStringLiteral("パスワード"));
    AddCommonRows(pBasic);
    cmbQuoteChars = NewQuoteCharsBox(m_Binder, d.cmbQuoteChars);
    AddRow(pBasic, QStringLiteral("クォート文字"), cmbQuoteChars);
    Label3 = new QLabel(kQuoteCharsHint);
    Label3->setObjectName(QStringLiteral("Label3"));
    AddRow(pBasic, QString(), Label3);
    // rowCount() is one past the last row, so the stretch goes to an empty row that takes the
    // spare height and keeps the fields together at the top.
    pBasic->setRowStretch(pBasic->rowCount(), 1);

    m_Binder.List(cmbDataSource, d.cmbDataSource);
    m_Binder.Edit(txUserName, d.txUserName);
    // The reload changes only the list in the definition; the box shows it after the Push(). The
    // reference d stays valid because the base class was handed the definition to own.
    connect(btReload, &QPushButton::clicked, this, [this, &d] {
        GuardHandler([&] { d.ReloadDataSources(); });
        m_Binder.Push();
    });
    connect(btODBCAdmin, &QPushButton::clicked, this, [] { GuardHandler([] { OpenODBCAdministrator(); }); });
    m_Binder.Push();
}

// ---- ADO

TfrmDBAddDel_ADOProperty::TfrmDBAddDel_ADOProperty(QWidget *pParent)
    : TfrmDBAddDelProperty(
        std::make_unique<TAdoDefinition>(), QStringLiteral("データベースの内容を登録 - ADO接続"), pParent)
{
    setObjectName(QStringLiteral("frmDBAddDel_ADOProperty"));
    TAdoDefinition &d = Definition();

    QGridLayout *pBasic = AddPage(QStringLiteral("基本"));
    const QString sHint = QStringLiteral("SID を指定します。");
    txConnectionString = new QLineEdit;
    txConnectionString->setObjectName(QStringLiteral("txConnectionString"));
    txConnectionString->setToolTip(sHint);
    btShowDialog = NewFileButton(nullptr);
    btShowDialog->setObjectName(QStringLiteral("btShowDialog"));
    btShowDialog->setVisible(false);
    AddRow(pBasic, QStringLiteral("接続文字列"), txConnectionString, btShowDialog);
    // This dialog sets the inherited txPassword itself instead of calling AddPasswordRows(), so
    // the binding of the field is also made here, further down.
    txPassword = new TProtectedPasswordEdit;
    txPassword->setObjectName(QStringLiteral("txPassword"));
    txPassword->setToolTip(sHint);
    AddRow(pBasic, QStringLiteral("パスワード"), txPassword);
    lbPasswordMessage
        = new QLabel(QStringLiteral("パスワードを指定すると、上記接続文字列中の Password=… の値が置換されます。"));
    lbPasswordMessage->setObjectName(QStringLiteral("lbPasswordMessage"));
    // The font and the palette are copied, changed and set back, which keeps the family, the size
    // and the other colours.
    QFont font = lbPasswordMessage->font();
    font.setBold(true);
    lbPasswordMessage->setFont(font);
    QPalette palette = lbPasswordMessage->palette();
    palette.setColor(QPalette::WindowText, QColor(0xFF, 0x28, 0x00));
    lbPasswordMessage->setPalette(palette);
    AddRow(pBasic, QString(), lbPasswordMessage);
    AddCommonRows(pBasic);
    cmbQuoteChars = NewQuoteCharsBox(m_Binder, d.cmbQuoteChars);
    AddRow(pBasic, QStringLiteral("クォート文字"), cmbQuoteChars);
    AddRow(pBasic, QString(), new QLabel(kQuoteCharsHint));
    pBasic->setRowStretch(pBasic->rowCount(), 1);

    m_Binder.Edit(txConnectionString, d.txConnectionString);
    m_Binder.Password(txPassword, d.txPassword, [&d] { d.txPasswordChange(); });
    m_Binder.Push();
    // Only the width is fixed. The height comes from the layout's hint, so this must follow the
    // last added row.
    resize(560, sizeHint().height());
}

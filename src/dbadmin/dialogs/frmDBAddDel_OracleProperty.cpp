/*
 * Builds the Oracle dialog, where one page serves both the direct connection and the one through
 * the client library. Fields that belong to only one of the two share a grid cell with their
 * counterpart, and the state held by the definition decides which one shows. The constructor
 * creates the pages first, then binds the widgets to TOracleDefinition, whose handlers run when a
 * bound field changes, and ends with Push(). AfterLoad() adds the text colours at a later point.
 */
#include "dbadmin/dialogs/frmDBAddDel_OracleProperty.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Changes only the WindowText role, with which a QLabel draws its text, on a copy of the palette;
// the other roles keep their colours.
void SetTextColor(QLabel *pLabel, const QColor &Color)
{
    QPalette palette = pLabel->palette();
    palette.setColor(QPalette::WindowText, Color);
    pLabel->setPalette(palette);
}

} // namespace

// The order of the steps counts: ckUseSSH is used only after AddSSHPage(), and the bindings come
// last because the binder takes the widget pointers, which are null until the widgets are created.
TfrmDBAddDel_OracleProperty::TfrmDBAddDel_OracleProperty(QWidget *pParent)
    : TfrmDBAddDelProperty(std::make_unique<TOracleDefinition>(),
        QStringLiteral("データベースの内容を登録 - Oracle Database (OCI経由 or 直接接続)"), pParent)
{
    setObjectName(QStringLiteral("frmDBAddDel_OracleProperty"));
    TOracleDefinition &d = Definition();

    QGridLayout *pBasic = AddPage(QStringLiteral("基本"));
    // Several widgets below go into the grid at explicit cells and not through AddRow(), so they
    // get the page as their parent from the start.
    QWidget *pBasicPage = pBasic->parentWidget();
    const auto newEdit = [pBasicPage](const char *pName) {
        auto *pEdit = new QLineEdit(pBasicPage);
        pEdit->setObjectName(QString::fromLatin1(pName));
        return pEdit;
    };
    const auto newLabel = [pBasicPage](const char *pName, const QString &sCaption) {
        auto *pLabel = new QLabel(sCaption, pBasicPage);
        pLabel->setObjectName(QString::fromLatin1(pName));
        return pLabel;
    };

    // Both buttons have the page as parent, and Qt makes radio buttons with the same parent
    // exclusive, so choosing one clears the other.
    rbDirectConnect = new QRadioButton(QStringLiteral("直接接続 (Oracle Client不要)"), pBasicPage);
    rbDirectConnect->setObjectName(QStringLiteral("rbDirectConnect"));
    rbOCIConnect = new QRadioButton(QStringLiteral("OCI経由 (Oracle Client利用)"), pBasicPage);
    rbOCIConnect->setObjectName(QStringLiteral("rbOCIConnect"));
    auto *pKind = new QHBoxLayout;
    pKind->addWidget(rbDirectConnect);
    pKind->addWidget(rbOCIConnect);
    pKind->addStretch();
    // The row is read once and reused, because rowCount() grows with the first widget added. If it
    // returns 3, the caption and the buttons both go to row 3, and the next read gives 4.
    int nRow = pBasic->rowCount();
    pBasic->addWidget(new QLabel(QStringLiteral("接続方法"), pBasicPage), nRow, 0);
    pBasic->addLayout(pKind, nRow, 1, 1, 2);

    // The connect string takes the place of the host.
    lbHostname = newLabel("lbHostname", QStringLiteral("ホスト名"));
    txHostname = newEdit("txHostname");
    lbTnsName = newLabel("lbTnsName", QStringLiteral("接続文字列"));
    txTnsName = newEdit("txTnsName");
    nRow = pBasic->rowCount();
    // Both pairs go to the same row and columns. They would be drawn over each other if the
    // definition's states ever showed both at once.
    pBasic->addWidget(lbHostname, nRow, 0);
    pBasic->addWidget(txHostname, nRow, 1, 1, 2);
    pBasic->addWidget(lbTnsName, nRow, 0);
    pBasic->addWidget(txTnsName, nRow, 1, 1, 2);

    lbPort = newLabel("lbPort", QStringLiteral("ポート番号"));
    txPort = newEdit("txPort");
    nRow = pBasic->rowCount();
    pBasic->addWidget(lbPort, nRow, 0);
    pBasic->addWidget(txPort, nRow, 1, 1, 2);
    // The caption is empty because this label is bound with Label(), which takes the text from the
    // definition. The labels bound with State() keep the caption given here.
    lbServiceName = newLabel("lbServiceName", QString());
    txServiceName = newEdit("txServiceName");
    nRow = pBasic->rowCount();
    pBasic->addWidget(lbServiceName, nRow, 0);
    pBasic->addWidget(txServiceName, nRow, 1, 1, 2);
    txUserName = newEdit("txUserName");
    AddRow(pBasic, QStringLiteral("ユーザーID"), txUserName);
    AddPasswordRows(pBasic, QStringLiteral("パスワード"));

    // The client's note takes the place of the IPv6 box.
    ckUseIPv6 = new QCheckBox(QStringLiteral("IPv6 で接続 (名前解決)"), pBasicPage);
    ckUseIPv6->setObjectName(QStringLiteral("ckUseIPv6"));
    lbOCI_IPv6_Message = newLabel(
        "lbOCI_IPv6_Message", QStringLiteral("IPv6への対応は、インストールされている OCI のバージョンに依存します。"));
    lbOCI_IPv6_Message->setWordWrap(true);
    nRow = pBasic->rowCount();
    pBasic->addWidget(ckUseIPv6, nRow, 1, 1, 2);
    pBasic->addWidget(lbOCI_IPv6_Message, nRow, 1, 1, 2);
    lbOciNotFound = newLabel("lbOciNotFound",
        QStringLiteral("64bit Oracle Client がインストールされていません。直接接続でのみ接続できます。"));
    lbOciNotFound->setWordWrap(true);
    AddRow(pBasic, QString(), lbOciNotFound);
    AddCommonRows(pBasic);
    pBasic->setRowStretch(pBasic->rowCount(), 1);

    AddSSHPage();
    auto *lbSSHNote
        = new QLabel(QStringLiteral("SSH2経由で利用する時は、「基本」タブにて「直接接続」を選択して下さい。"));
    lbSSHNote->setWordWrap(true);
    // Inserts the note before the last item of the page: with 4 items it goes to index 3 and the
    // former last one moves to 4.
    if (auto *pSSHLayout = qobject_cast<QVBoxLayout *>(ckUseSSH->parentWidget()->layout()))
        pSSHLayout->insertWidget(pSSHLayout->count() - 1, lbSSHNote);

    QVBoxLayout *pOther = AddOtherPage();
    QGridLayout *pOtherGrid = OtherGrid();
    cmbRoleName = new QComboBox;
    cmbRoleName->setObjectName(QStringLiteral("cmbRoleName"));
    AddRow(pOtherGrid, QStringLiteral("ロール"), cmbRoleName);
    ckUsingSID = new QCheckBox(QStringLiteral("サービス名ではなくSIDでデータベースを指定する"));
    ckUsingSID->setObjectName(QStringLiteral("ckUsingSID"));
    AddRow(pOtherGrid, QString(), ckUsingSID);
    ckUseUnicode = new QCheckBox(QStringLiteral("サーバーとの通信に Unicode を利用する"));
    ckUseUnicode->setObjectName(QStringLiteral("ckUseUnicode"));
    ckUseUnicodeMetaData
        = new QCheckBox(QStringLiteral("メタデータ（テーブル名・カラム名・コメント）取得に Unicode を利用する"));
    ckUseUnicodeMetaData->setObjectName(QStringLiteral("ckUseUnicodeMetaData"));
    AddRow(pOtherGrid, QString(), ckUseUnicode);
    AddRow(pOtherGrid, QString(), ckUseUnicodeMetaData);
    pOther->addStretch();

    m_Binder.Radio(rbDirectConnect, d.rbDirectConnect, [&d] { d.ChooseDirectConnect(); });
    m_Binder.Radio(rbOCIConnect, d.rbOCIConnect, [&d] { d.ChooseOCIConnect(); });
    m_Binder.State(lbHostname, d.lbHostname);
    m_Binder.Edit(txHostname, d.txHostname, [&d] { d.txHostnameChange(); });
    m_Binder.State(lbTnsName, d.lbTnsName);
    m_Binder.Edit(txTnsName, d.txTnsName, [&d] { d.txTnsNameChange(); });
    m_Binder.State(lbPort, d.lbPort);
    m_Binder.Edit(txPort, d.txPort, [&d] { d.txPortChange(); });
    m_Binder.Label(lbServiceName, d.lbServiceName);
    m_Binder.Edit(txServiceName, d.txServiceName, [&d] { d.txDatabaseChange(); });
    m_Binder.Edit(txUserName, d.txUserName, [&d] { d.txUserNameChange(); });
    m_Binder.Check(ckUseIPv6, d.ckUseIPv6);
    m_Binder.State(lbOCI_IPv6_Message, d.lbOCI_IPv6_Message);
    m_Binder.State(lbOciNotFound, d.lbOciNotFound);
    m_Binder.List(cmbRoleName, d.cmbRoleName);
    // This box reports its new value to SetUsingSID(), while the two below are bound without a
    // callback.
    m_Binder.Check(ckUsingSID, d.ckUsingSID, [&d](bool b) { d.SetUsingSID(b); });
    m_Binder.Check(ckUseUnicode, d.ckUseUnicode);
    m_Binder.Check(ckUseUnicodeMetaData, d.ckUseUnicodeMetaData);
    // Comes after the last binding, since it can fill only the widgets the binder knows by then.
    m_Binder.Push();
}

void TfrmDBAddDel_OracleProperty::AfterLoad()
{
    // After the form's appearance was applied, which sets fonts and colours.
    SetTextColor(lbOCI_IPv6_Message, QColor(0, 65, 255));
    SetTextColor(lbOciNotFound, QColor(255, 40, 0));
    // The font is read here and not in the constructor, so the bold copy keeps the family and size
    // that the form's appearance has set.
    QFont bold = lbOciNotFound->font();
    bold.setBold(true);
    lbOciNotFound->setFont(bold);
}

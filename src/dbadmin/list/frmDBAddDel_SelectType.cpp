/*
 * Builds a chooser of connection types and reports the user's pick. The constructor makes four
 * headed groups of buttons plus a description label, and AddButton wires each button to two
 * routes. A click stores a connection type and a product in the dialog's two result members and
 * then ends the dialog with mrOk. Focus and mouse events pass through eventFilter to
 * btDBButtonEnter, which shows that button's hint in the label. The result members start with
 * defaults, so a caller must look at the dialog's result before reading them.
 */
#include "dbadmin/list/frmDBAddDel_SelectType.h"

#include "core/ShellServices.h"
#include "core/Utils.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ModalResult.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The headings' text colour $00FF4100.
const QColor kHeadingColor(0x00, 0x41, 0xFF);

// The label is made without a parent; it gets one when addGroup puts it into the layout that is
// installed on the background box.
QLabel *NewHeading(const char *pName, const QString &sText)
{
    auto *pLabel = new QLabel(sText);
    pLabel->setObjectName(QString::fromLatin1(pName));
    return pLabel;
}

} // namespace

// The order of the calls is the order on screen, because each addGroup appends its heading and
// grid below what the layout already holds. The description label is added last and so stays at
// the bottom.
TfrmDBAddDel_SelectType::TfrmDBAddDel_SelectType(QWidget *pParent)
    : TSmallDialog(pParent)
{
    setObjectName(QStringLiteral("frmDBAddDel_SelectType"));
    setWindowTitle(QStringLiteral("追加するデータベースの接続タイプを選択"));
    TGradationBox *GradationBox1 = CreateDialogBackground(*this);
    auto *pLayout = new QVBoxLayout(GradationBox1);

    // Lays the buttons out in two columns, filling each row from left to right: the third button
    // has n = 2 and goes to row 1, column 0. Heading and buttons are still parentless here; adding
    // them, or the grid holding them, to the installed layout hands them to the background box,
    // which then owns them.
    const auto addGroup = [pLayout](QLabel *pHeading, std::initializer_list<QWidget *> Buttons) {
        pLayout->addWidget(pHeading);
        auto *pGrid = new QGridLayout;
        int n = 0;
        for (QWidget *pButton : Buttons) {
            pGrid->addWidget(pButton, n / 2, n % 2);
            ++n;
        }
        pLayout->addLayout(pGrid);
    };

    Label1 = NewHeading("Label1", QStringLiteral("専用接続　商用データベース (クライアント/サーバー)"));
    // The product groups all pass ctInternal, so it is the provider type that tells their buttons
    // apart.
    btOracleDirect = AddButton("btOracleDirect", QStringLiteral("Oracle Database (OCI経由 or 直接接続) (&O)"),
        QStringLiteral("　Oracle Database に接続する時に使います。Oracle Client (x64) を経由した接続(OCI経由)と、Oracle Client (x64) "
                       "を利用しない接続方法(直接接続)を選択することが出来ます。Oracle Client (x64) "
                       "がインストールされていない場合は直接接続を利用して下さい。"),
        ctInternal, iptOracle);
    btDB2 = AddButton("btDB2", QStringLiteral("IBM Db2 (ODBC経由) (&2)"),
        QStringLiteral("IBM Db2 に接続します。ODBCドライバが必要ですが、ODBCデータソースを事前に登録している必要はありません。"),
        ctInternal, iptDB2);
    btSQLServer = AddButton("btSQLServer", QStringLiteral("Microsoft SQL Server と SQL Server Compact (&S)"),
        QStringLiteral("　SQL Server へ接続します。OLE DB プロバイダが別途必要です（SQLNativeClient）。SQL Server "
                       "Compactにも接続できます（対応する OLE DBプロバイダが必要です。）。"),
        ctInternal, iptSQLServer);
    btInterbase = AddButton("btInterbase", QStringLiteral("Interbase/Firebird (クライアントライブラリ使用) (&I)"),
        QStringLiteral("　Interbase または Firebird  に接続する時に使います。Interbase/Firebird "
                       "のクライアントライブラリがインストールされている必要があります。"),
        ctInternal, iptInterbase);
    addGroup(Label1, { btOracleDirect, btDB2, btSQLServer, btInterbase });

    Label2 = NewHeading("Label2", QStringLiteral("専用接続　オープンソースデータベース (クライアント/サーバー) "));
    btPostgreSQLDirect = AddButton("btPostgreSQLDirect", QStringLiteral("PostgreSQL (直接接続) (&P)"),
        QStringLiteral("　PostgreSQL に接続する時に使います。PostgreSQL のクライアントライブラリがインストールされている必要はありません。"),
        ctInternal, iptPostgreSQL);
    btMySQLDirect = AddButton("btMySQLDirect", QStringLiteral("MySQL/MariaDB (直接接続) (&M)"),
        QStringLiteral("　MySQL Server または MariaDB  に接続する時に使います。MySQL/MariaDB "
                       "のクライアントライブラリがインストールされている必要はありません。"),
        ctInternal, iptMySQL);
    btMongoDB = AddButton("btMongoDB", QStringLiteral("MongoDB (クライアントライブラリ付属) (&M)"),
        QStringLiteral("　MongoDB に接続する時に使います。MongoDB のクライアントライブラリはKq:SQL Dv-4に付属(Apache "
                       "License)するため別途用意する必要はありません。"),
        ctInternal, iptMongoDB);
    // With three buttons the last one stands alone in the left cell of the second row.
    addGroup(Label2, { btPostgreSQLDirect, btMySQLDirect, btMongoDB });

    Label3 = NewHeading("Label3", QStringLiteral("専用接続　デスクトップ向けデータベース"));
    btSQLite = AddButton("btSQLite", QStringLiteral("SQLite (sqlite3.dll経由) (&L)"),
        QStringLiteral("  SQLite に接続します。同梱される sqlite3.dll を使用します。"), ctInternal, iptSQLite);
    btAccess = AddButton("btAccess", QStringLiteral("Microsoft Access (ODBC経由) (&J)"),
        QStringLiteral("Microsoft Access に接続します。ODBCドライバが必要ですが、ODBCデータソースを事前に登録している必要はありません。"),
        ctInternal, iptAccess);
    addGroup(Label3, { btSQLite, btAccess });

    Label4 = NewHeading("Label4", QStringLiteral("汎用接続"));
    // The two generic connections name no product: they pass iptUnknown and differ by connection
    // type alone. The ADO pair, ctADO with iptUnknown, equals the initial values of the result
    // members, so those values by themselves do not show that a button was pressed.
    btADO = AddButton("btADO", QStringLiteral("ADO (OLE DB) (&A)"),
        QStringLiteral("　ADO (OLE DB, ODBC)でデータベース に接続する時に使います。汎用的に様々なデータベースに接続出来ます。"
                       "ただし、GPLライセンスの問題からMySQL Connector/ODBC を利用してMySQLに接続することは出来ません。"),
        ctADO, iptUnknown);
    btODBC = AddButton("btODBC", QStringLiteral("ODBC データソース (&O)"),
        QStringLiteral("　OSに登録された ODBC データソースへ接続する時に使います。汎用的に様々なデータベースに接続出来ます。"
                       "ただし、GPLライセンスの問題からMySQL Connector/ODBC を利用してMySQLに接続することは出来ません。"),
        ctODBC, iptUnknown);
    addGroup(Label4, { btADO, btODBC });

    lbDescription = new QLabel;
    lbDescription->setObjectName(QStringLiteral("lbDescription"));
    lbDescription->setWordWrap(true);
    lbDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Room for four lines is kept from the start, so a change between shorter hints does not move
    // the layout. With a line height of 16 pixels this is 64.
    lbDescription->setMinimumHeight(lbDescription->fontMetrics().height() * 4);
    pLayout->addWidget(lbDescription);

    // Works on a copy of each label's font and hands it back, since font() returns a value that
    // cannot change the label by itself.
    for (QLabel *pHeading : { Label1, Label2, Label3, Label4 }) {
        QFont font = pHeading->font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() + 1);
        pHeading->setFont(font);
    }
    setMinimumWidth(640);
    // Gives the window the thin fixed-size frame on Windows. Changing window flags hides a widget
    // that is already visible, so this belongs here, before the dialog is shown.
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
}

// Makes one button and connects it for both clicking and explaining. The caller still has to place
// it in a layout, as it has no parent yet.
TSelectTypeButton *TfrmDBAddDel_SelectType::AddButton(const char *pName, const QString &sCaption,
    const QString &sHint, TConnectionType ConnectionType, TInternalDBProviderType ProviderType)
{
    auto *pButton = new TSelectTypeButton(sCaption);
    pButton->setObjectName(QString::fromLatin1(pName));
    pButton->sHint = sHint;
    // Push buttons in a dialog are auto-default unless told otherwise; without this a button would
    // become the dialog's default merely by taking the focus.
    pButton->setAutoDefault(false);
    pButton->setMinimumHeight(36);
    // Without tracking, Qt sends mouse moves only while a mouse button is held, and eventFilter
    // would miss plain hovering.
    pButton->setMouseTracking(true);
    pButton->installEventFilter(this);
    // Both values are captured by copy for this button. They are stored before done(), so they are
    // already in place when the caller gets mrOk.
    connect(pButton, &QPushButton::clicked, this, [this, ConnectionType, ProviderType] {
        m_ConnectionType = ConnectionType;
        m_InternalDBProviderType = ProviderType;
        done(mrOk);
    });
    return pButton;
}

// Changes only the text colour, in a copy of each heading's palette, so the other palette entries
// stay as they are.
void TfrmDBAddDel_SelectType::FormShow()
{
    for (QLabel *pHeading : { Label1, Label2, Label3, Label4 }) {
        QPalette palette = pHeading->palette();
        palette.setColor(QPalette::WindowText, kHeadingColor);
        pHeading->setPalette(palette);
    }
}

bool TfrmDBAddDel_SelectType::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    // The cast yields null for anything but a chooser button, so other watched objects go straight
    // to the base class.
    if (auto *pButton = qobject_cast<TSelectTypeButton *>(pWatched)) {
        // MouseMove counts besides Enter because the focus may move to another button by keyboard
        // while the mouse rests on this one; the next small move brings this button's hint back.
        if (pEvent->type() == QEvent::FocusIn || pEvent->type() == QEvent::MouseMove
            || pEvent->type() == QEvent::Enter)
            btDBButtonEnter(pButton);
    }
    // The event is passed on in every case, so showing a hint does not keep the button from
    // handling its own focus and mouse events.
    return TSmallDialog::eventFilter(pWatched, pEvent);
}

void TfrmDBAddDel_SelectType::btDBButtonEnter(TSelectTypeButton *pButton)
{
    // Wraps a copy, so the button's own hint stays unbroken and is wrapped afresh to the label's
    // current width at each call.
    QString sHint = pButton->sHint;
    if (ShellServices().MainWindow().IsWine())
        sHint = WrapTextToWidth(sHint, lbDescription->width(),
            [Metrics = lbDescription->fontMetrics()](const QString &s) { return Metrics.horizontalAdvance(s); });
    lbDescription->setText(sHint);
}

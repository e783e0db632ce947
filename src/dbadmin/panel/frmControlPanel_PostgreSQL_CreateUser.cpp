/*
 * Builds and runs the dialog that creates a PostgreSQL role or updates an existing one. Init has
 * to come first: it stores the connection, reads the catalog and fills the lists, and a role name
 * given there switches the dialog to updating. OK checks the input, turns the widgets into a list
 * of statements and sends that list as one unit, so either the whole change takes effect or none
 * of it. Database work goes through Run, whose closures get copies of the input; widgets are read
 * before it and filled after it. Errors travel as exceptions and leave the dialog open.
 */
#include "dbadmin/panel/frmControlPanel_PostgreSQL_CreateUser.h"

#include "core/DataSet.h"
#include "core/Field.h"
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/KqConnectionProvider.h"
#include "db/connection/KqExConnection.h"
#include "dbadmin/panel/PanelWait.h"
#include "shell/SqlExConnections.h"
#include "sql/SqlIdentifier.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include <limits>
#include <memory>

namespace {

// Item data slot for the admin-option mark. It is separate from the check state, so unticking a
// role keeps its mark and ticking it again shows the badge as it was.
constexpr int kAdminRole = Qt::UserRole;
// The server's longest name in bytes.
constexpr int kMaxRoleNameBytes = 63;
// Send joins this name unquoted into three statements, so it must stay a plain identifier and be
// the same in all of them.
const QString kSavepoint = QStringLiteral("velq_role_dialog");

} // namespace

// Draws an item with its admin-option badge at the right: orange while the
// item is checked and marked, light grey otherwise.
class TfrmControlPanel_PostgreSQL_CreateUser::TBadgeDelegate : public QStyledItemDelegate
{
public:
    // Keeps the dialog by reference because paint hands the badge's position back to it for the
    // hit test in eventFilter.
    TBadgeDelegate(TfrmControlPanel_PostgreSQL_CreateUser &Dialog, QObject *pParent)
        : QStyledItemDelegate(pParent)
        , m_Dialog(Dialog)
    {
    }
    void paint(QPainter *pPainter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        // The standard item goes first so that the badge lies on top of a long role name or the
        // selection colour.
        QStyledItemDelegate::paint(pPainter, Option, Index);
        // Logical pixels at 96 ppi (the screen's scale comes from Qt).
        const int m = 2;
        const int c = 3;
        const QFontMetrics Metrics(Option.font);
        const int w = Metrics.horizontalAdvance(QStringLiteral(" Admin Option "));
        const int nRight = Option.rect.x() + Option.rect.width();
        // With an item at x 0, 200 wide and 22 high, and a text width of 80, the badge starts at
        // 200 - 80 - 2 = 118, ends 2 pixels before the right edge and is 18 high.
        const QRect Badge(nRight - w - m, Option.rect.top() + m, w, Option.rect.height() - 2 * m);
        // Viewport coordinates, the same as the mouse position eventFilter compares with. Both
        // lists write this one value, and the item painted last sets it.
        m_Dialog.m_nAdminOptionLeft = Badge.left();
        const bool bOn = Index.data(Qt::CheckStateRole).toInt() == Qt::Checked && Index.data(kAdminRole).toBool();
        // The view goes on using this painter for other items, so pen, brush and antialiasing must
        // be put back afterwards.
        pPainter->save();
        pPainter->setRenderHint(QPainter::Antialiasing);
        pPainter->setPen(QColor(127, 135, 143));
        pPainter->setBrush(bOn ? QColor(255, 153, 0) : QColor(200, 200, 203));
        pPainter->drawRoundedRect(Badge, c, c);
        pPainter->setPen(Qt::white);
        // Centres the text line in the badge: top 2, height 18 and a font height of 14 give 2 + 9
        // - 7 = 4.
        const int y = Badge.top() + Badge.height() / 2 - Metrics.height() / 2;
        pPainter->drawText(
            QRect(Badge.left(), y, w, Metrics.height()), Qt::AlignLeft | Qt::AlignTop, QStringLiteral(" Admin Option"));
        pPainter->restore();
    }

    // Room around the badge, which is as high as the item less its margins.
    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        // Of the 6 extra pixels paint leaves 4 as margins, so a 16 pixel item becomes a 22 pixel
        // row with an 18 pixel badge.
        return QStyledItemDelegate::sizeHint(Option, Index) + QSize(0, 6);
    }

private:
    TfrmControlPanel_PostgreSQL_CreateUser &m_Dialog;
};

// Builds the widgets only. Quote and Run need the connection that Init stores, so Init must be
// called before OK can do its work.
TfrmControlPanel_PostgreSQL_CreateUser::TfrmControlPanel_PostgreSQL_CreateUser(QWidget *pParent)
    : TSmallDialog(pParent)
{
    CreateControls();
}

void TfrmControlPanel_PostgreSQL_CreateUser::CreateControls()
{
    setWindowTitle(QStringLiteral("ユーザー(ロール)作成"));
    setObjectName(QStringLiteral("frmControlPanel_PostgreSQL_CreateUser"));
    GradationBox1 = CreateDialogBackground(*this);
    auto *pLayout = new QVBoxLayout(GradationBox1);
    pageMain = new QTabWidget(GradationBox1);
    pageMain->setObjectName(QStringLiteral("pageMain"));
    pLayout->addWidget(pageMain);
    // Adds an empty page and returns it for the caller to fill. The order of the calls is the
    // order of the tabs.
    const auto page = [this](const QString &sName, const QString &sCaption) {
        auto *pPage = new QWidget(pageMain);
        pPage->setObjectName(sName);
        pageMain->addTab(pPage, sCaption);
        return pPage;
    };

    sheetGeneral = page(QStringLiteral("sheetGeneral"), QStringLiteral("一般"));
    {
        auto *pForm = new QFormLayout(sheetGeneral);
        txUserName = new QLineEdit(QStringLiteral("new_user"), sheetGeneral);
        txUserName->setObjectName(QStringLiteral("txUserName"));
        txPassword = new QLineEdit(sheetGeneral);
        txPassword->setObjectName(QStringLiteral("txPassword"));
        txPassword->setEchoMode(QLineEdit::Password);
        txPassword2 = new QLineEdit(sheetGeneral);
        txPassword2->setObjectName(QStringLiteral("txPassword2"));
        txPassword2->setEchoMode(QLineEdit::Password);
        ckValidUntil = new QCheckBox(QStringLiteral("有効期限"), sheetGeneral);
        ckValidUntil->setObjectName(QStringLiteral("ckValidUntil"));
        dtValidUntil = new QDateTimeEdit(sheetGeneral);
        dtValidUntil->setObjectName(QStringLiteral("dtValidUntil"));
        dtValidUntil->setDisplayFormat(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        dtValidUntil->setCalendarPopup(true);
        // Matches the unticked box beside it; from here on ckValidUntilClick keeps the two in
        // step.
        dtValidUntil->setEnabled(false);
        seLimit = new QSpinBox(sheetGeneral);
        seLimit->setObjectName(QStringLiteral("seLimit"));
        // -1 means no limit.
        seLimit->setRange(-1, std::numeric_limits<qint32>::max());
        // Must follow setRange: a spin box starts with the range 0 to 99 and would turn -1 into 0.
        seLimit->setValue(-1);
        pForm->addRow(QStringLiteral("ユーザー(ロール)名"), txUserName);
        pForm->addRow(QStringLiteral("パスワード"), txPassword);
        pForm->addRow(QStringLiteral("パスワード確認"), txPassword2);
        pForm->addRow(ckValidUntil, dtValidUntil);
        pForm->addRow(QStringLiteral("接続リミット数"), seLimit);
    }

    sheetPrivileges = page(QStringLiteral("sheetPrivileges"), QStringLiteral("権限"));
    {
        auto *pBox = new QVBoxLayout(sheetPrivileges);
        const auto check = [this, pBox](const QString &sName, const QString &sCaption) {
            auto *pCheck = new QCheckBox(sCaption, sheetPrivileges);
            pCheck->setObjectName(sName);
            pBox->addWidget(pCheck);
            return pCheck;
        };
        ckPrivLogin = check(QStringLiteral("ckPrivLogin"), QStringLiteral("ログイン"));
        ckPrivSuperuser = check(QStringLiteral("ckPrivSuperuser"), QStringLiteral("スーパーユーザー"));
        ckPrivCreateRole = check(QStringLiteral("ckPrivCreateRole"), QStringLiteral("Create ロール"));
        ckPrivCreateDb = check(QStringLiteral("ckPrivCreateDb"), QStringLiteral("Create データベース"));
        ckPrivInherit = check(QStringLiteral("ckPrivInherit"), QStringLiteral("権限を継承"));
        ckPrivReplication = check(QStringLiteral("ckPrivReplication"), QStringLiteral("レプリケーション用ロール"));
        pBox->addStretch();
    }

    // Builds one of the two membership pages, which differ only in names and texts, and returns
    // its list. The page itself is reached later as the list's parent.
    const auto rolePage
        = [this, &page](const QString &sName, const QString &sCaption, const QString &sNote, const QString &sList) {
              QWidget *pPage = page(sName, sCaption);
              auto *pBox = new QVBoxLayout(pPage);
              auto *pNote = new QLabel(sNote, pPage);
              pNote->setWordWrap(true);
              pBox->addWidget(pNote);
              auto *pList = new QListWidget(pPage);
              pList->setObjectName(sList);
              // A view does not take ownership of its delegate, so the list is made the delegate's
              // parent and deletes it.
              pList->setItemDelegate(new TBadgeDelegate(*this, pList));
              // Mouse presses on the items go to the viewport and not to the list widget, so the
              // filter has to sit there.
              pList->viewport()->installEventFilter(this);
              pBox->addWidget(pList);
              return pList;
          };
    cklistRoles = rolePage(QStringLiteral("sheetRoles"), QStringLiteral("ロール(このロールに付与)"),
        QStringLiteral("チェックしたロールの権限を作成ユーザー(ロール)に付与します。"), QStringLiteral("cklistRoles"));
    sheetRoles = cklistRoles->parentWidget();
    cklistRolesTo = rolePage(QStringLiteral("sheetRoleTo"), QStringLiteral("ロール(このロールを付与)"),
        QStringLiteral("チェックしたロールに作成ユーザーのロールを付与します。"), QStringLiteral("cklistRolesTo"));
    sheetRoleTo = cklistRolesTo->parentWidget();

    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch();
    CreateOkCancelButtons(*this, GradationBox1, btOk, btCancel);
    // OK closes only when its work is done.
    QObject::disconnect(btOk, nullptr, this, nullptr);
    pButtons->addWidget(btOk);
    pButtons->addWidget(btCancel);
    pLayout->addLayout(pButtons);
    SetupOkCancelButtons(*btOk, *btCancel);

    // A failed check or statement leaves btOkClick as an exception, which must not run on into
    // Qt's event loop; the guard stands between them.
    connect(btOk, &QPushButton::clicked, this, [this] { GuardHandler([this] { btOkClick(); }); });
    // clicked comes only from the user, so Init can tick this box for a loaded superuser without
    // changing the other two rights. The expiry box below uses toggled instead, because there
    // Init's setChecked must also enable the date picker.
    connect(ckPrivSuperuser, &QCheckBox::clicked, this, [this] { ckPrivSuperuserClick(); });
    connect(ckValidUntil, &QCheckBox::toggled, this, [this] { ckValidUntilClick(); });

    pageMain->setCurrentIndex(0);
    // A starting value one year ahead, used if the user ticks the expiry box; Init replaces it
    // when the role has a date that can be shown.
    dtValidUntil->setDateTime(QDateTime::currentDateTime().addDays(365));
    resize(460, 420);
}

void TfrmControlPanel_PostgreSQL_CreateUser::FormShow()
{
    CenterDialog(*this, parentWidget(), false);
}

// Switches the admin option of a ticked role when the press falls on its badge or to the right of
// it. With the badge starting at 118, a press at x 118 switches and one at 117 does not. Presses
// on unticked roles or below the last item change nothing here.
bool TfrmControlPanel_PostgreSQL_CreateUser::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    if (pEvent->type() == QEvent::MouseButtonPress) {
        for (QListWidget *pList : { cklistRoles, cklistRolesTo }) {
            if (pWatched != pList->viewport())
                continue;
            const QPoint Pos = static_cast<QMouseEvent *>(pEvent)->position().toPoint();
            QListWidgetItem *pItem = pList->itemAt(Pos);
            if (Pos.x() >= m_nAdminOptionLeft && pItem && pItem->checkState() == Qt::Checked) {
                pItem->setData(kAdminRole, !pItem->data(kAdminRole).toBool());
                pList->viewport()->update();
            }
        }
    }
    // The press is passed on even after a switch, so the list still selects the row as usual.
    return TSmallDialog::eventFilter(pWatched, pEvent);
}

// Ticking superuser also ticks the two create rights. Unticking it leaves them alone, and the user
// can still untick either one afterwards.
void TfrmControlPanel_PostgreSQL_CreateUser::ckPrivSuperuserClick()
{
    if (!ckPrivSuperuser->isChecked())
        return;
    ckPrivCreateRole->setChecked(true);
    ckPrivCreateDb->setChecked(true);
}

void TfrmControlPanel_PostgreSQL_CreateUser::ckValidUntilClick()
{
    dtValidUntil->setEnabled(ckValidUntil->isChecked());
}

// Returns a function that holds the vendor pointer and not the dialog, so closures given to Run
// can carry a copy. It is usable only while the connection's vendor object lives. Without one this
// throws, so callers never get an empty function.
TSqlQuote TfrmControlPanel_PostgreSQL_CreateUser::Quote() const
{
    TDBVendorOp *pVendor = m_Connection ? m_Connection->VendorOp() : nullptr;
    if (!pVendor)
        throw EVelqError(QStringLiteral("The connection has no vendor operations"));
    return [pVendor](const QString &s) {
        return pVendor->QuoteSqlString(s);
    };
}

// Runs work against the connection while the dialog waits. The pointer and Work are copied into
// the closure, so it does not reach back into the dialog. Work passed in should follow the same
// rule: capture values, and leave widgets to the code before and after the call.
void TfrmControlPanel_PostgreSQL_CreateUser::Run(const std::function<void(TKqExConnection &)> &Work)
{
    TKqExConnection *pConnection = m_Connection;
    if (!pConnection)
        throw EVelqError(QStringLiteral("The role dialog has no connection"));
    WaitForPanelWork(*this, *pConnection, [pConnection, Work] { Work(*pConnection); });
}

namespace {

// Carries what Init reads from the catalog over to the part that fills the widgets. The defaults
// describe a role that was not found.
struct TRoleInit
{
    QStringList ssRoles;
    bool bFound = false;
    // Stays invalid when the column is NULL, which Init tells apart from a real date.
    QVariant ValidUntil;
    qint64 nLimit = -1;
    // In the order login, superuser, create role, create database, inherit, replication. The
    // column names and the check boxes in Init are indexed the same way, so all three must change
    // together.
    bool Flags[6] = {};
    // Names checked, and whether with the admin option, in both lists.
    QList<std::pair<QString, bool>> Of;
    // The roles the edited role is granted to; Of holds the roles granted to it.
    QList<std::pair<QString, bool>> To;
};

// The name column depends on the direction of the query, role_name or member_name; both queries
// must supply admin_option. No rows give an empty list.
QList<std::pair<QString, bool>> ReadMemberships(TDataSet &DataSet, const QString &sNameColumn)
{
    QList<std::pair<QString, bool>> Result;
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next())
        Result.append({ DataSet.FieldByName(sNameColumn)->AsString(),
            DataSet.FieldByName(QStringLiteral("admin_option"))->AsBoolean() });
    return Result;
}

// The attributes with the password as the server keeps it, hashed on the
// connection where its driver can: a statement that fails is written whole
// to the server's log, and a clear password with it.
TPgRoleAttributes HashedPassword(TKqExConnection &Connection, TPgRoleAttributes Attributes, const QString &sRole)
{
    TKqConnectionProvider *pProvider = Connection.ConnectionProvider();
    // An empty password has nothing to hash and must stay empty.
    if (Attributes.sPassword.isEmpty() || !pProvider)
        return Attributes;
    // The role name goes in because PostgreSQL's MD5 form mixes it into the hash. It therefore has
    // to be the name the role will end up with, and BuildAndSend passes the one in the name field.
    const QString sHashed = pProvider->EncryptedPassword(Attributes.sPassword, sRole);
    // An empty result means the driver supplied no hash, and the attributes keep the password as
    // entered.
    if (!sHashed.isEmpty())
        Attributes.sPassword = sHashed;
    return Attributes;
}

// The membership a CheckGrants statement reads: any row with the admin
// option makes it one with the admin option.
TPgGrant ReadGrant(TKqExConnection &Connection, const QString &sSql)
{
    const std::unique_ptr<TDataSet> DataSet = Connection.CreateResultSet(sSql);
    TPgGrant Grant = pgNone;
    // The result only rises: rows with false, true, false give member, admin, admin. No rows leave
    // pgNone.
    for (DataSet->First(); !DataSet->Eof(); DataSet->Next())
        if (DataSet->FieldByName(QStringLiteral("admin_option"))->AsBoolean())
            Grant = pgAdmin;
        else if (Grant == pgNone)
            Grant = pgMember;
    return Grant;
}

} // namespace

// Reads everything in a single Run and touches the widgets only afterwards, so a failed read
// leaves the lists and fields as they were. An empty sUpdateUser loads just the role names and
// keeps the dialog set up for a new role.
void TfrmControlPanel_PostgreSQL_CreateUser::Init(TKqExConnection *pConnection, const QString &sUpdateUser)
{
    // Comes first because both Quote and Run use the stored connection.
    m_Connection = pConnection;
    const TSqlQuote Quoted = Quote();
    // Shared between this method and the closure, so the result lives as long as either of them
    // holds it.
    auto Read = std::make_shared<TRoleInit>();
    Run([Read, sUpdateUser, Quoted](TKqExConnection &Connection) {
        std::unique_ptr<TDataSet> DataSet = Connection.CreateResultSet(PgRoleListSql(sUpdateUser, Quoted));
        for (DataSet->First(); !DataSet->Eof(); DataSet->Next())
            Read->ssRoles << DataSet->Fields(0)->AsString();
        if (sUpdateUser.isEmpty())
            return;
        DataSet = Connection.CreateResultSet(PgRoleSql(sUpdateUser, Quoted));
        if (!DataSet->Eof()) {
            Read->bFound = true;
            const TField *pValid = DataSet->FieldByName(QStringLiteral("rolvaliduntil"));
            if (!pValid->IsNull())
                Read->ValidUntil = pValid->AsDateTime();
            Read->nLimit = DataSet->FieldByName(QStringLiteral("rolconnlimit"))->AsLargeInt();
            const char *const Names[]
                = { "rolcanlogin", "rolsuper", "rolcreaterole", "rolcreatedb", "rolinherit", "rolreplication" };
            for (int i = 0; i < 6; ++i)
                Read->Flags[i] = DataSet->FieldByName(QLatin1String(Names[i]))->AsBoolean();
        }
        DataSet = Connection.CreateResultSet(PgMembershipSql(sUpdateUser, true, Quoted));
        Read->Of = ReadMemberships(*DataSet, QStringLiteral("role_name"));
        DataSet = Connection.CreateResultSet(PgMembershipSql(sUpdateUser, false, Quoted));
        Read->To = ReadMemberships(*DataSet, QStringLiteral("member_name"));
    });

    for (QListWidget *pList : { cklistRoles, cklistRolesTo }) {
        pList->clear();
        for (const QString &sRole : Read->ssRoles) {
            auto *pItem = new QListWidgetItem(sRole, pList);
            pItem->setFlags(pItem->flags() | Qt::ItemIsUserCheckable);
            // An item without a check state is drawn without a box, so the unticked state has to
            // be set explicitly.
            pItem->setCheckState(Qt::Unchecked);
            pItem->setData(kAdminRole, false);
        }
    }
    if (sUpdateUser.isEmpty())
        return;
    setWindowTitle(QStringLiteral("ユーザー(ロール)の更新 : %1").arg(sUpdateUser));
    // From here on Validate and btOkClick treat the dialog as an update, and UpdateUser uses this
    // as the old name even if the field is edited.
    m_sUpdateUser = sUpdateUser;
    txUserName->setText(sUpdateUser);
    if (Read->bFound) {
        // The 0 only fills in for a missing date; the validity test below decides whether there is
        // one.
        const TDateTime Value = Read->ValidUntil.isValid() ? Read->ValidUntil.toDouble() : 0;
        // NULL and values no picker can show (infinity) leave the box unchecked.
        const bool bDate = Read->ValidUntil.isValid() && Value >= kMinDateTime && Value <= kMaxDateTime;
        if (bDate)
            dtValidUntil->setDateTime(DateTimeToQDateTime(Value));
        ckValidUntil->setChecked(bDate);
        // Clamps before narrowing to int: -1 stays -1, and 5000000000 would become 2147483647.
        seLimit->setValue(int(qBound<qint64>(-1, Read->nLimit, qint64(std::numeric_limits<qint32>::max()))));
        QCheckBox *const Checks[]
            = { ckPrivLogin, ckPrivSuperuser, ckPrivCreateRole, ckPrivCreateDb, ckPrivInherit, ckPrivReplication };
        for (int i = 0; i < 6; ++i)
            Checks[i]->setChecked(Read->Flags[i]);
    }
    // Ticks the roles found in the membership rows and never unticks one, so it relies on the
    // lists having just been filled with every item unticked.
    const auto mark = [](QListWidget *pList, const QList<std::pair<QString, bool>> &Rows) {
        for (const auto &[sName, bAdmin] : Rows) {
            // Rows naming a role not in the list are ignored.
            const QList<QListWidgetItem *> Found = pList->findItems(sName, Qt::MatchExactly);
            for (QListWidgetItem *pItem : Found) {
                pItem->setCheckState(Qt::Checked);
                pItem->setData(kAdminRole, bAdmin);
            }
        }
    };
    mark(cklistRoles, Read->Of);
    mark(cklistRolesTo, Read->To);
}

// Does its lookup through Run, so it suits callers on the dialog's side. Code already inside a Run
// closure calls ReadGrant on the connection it was given, as UpdateUser does.
TPgGrant TfrmControlPanel_PostgreSQL_CreateUser::CheckGrants(const QString &sFrom, const QString &sTo)
{
    const QString sSql = PgCheckGrantsSql(sFrom, sTo, Quote());
    auto Result = std::make_shared<TPgGrant>(pgNone);
    Run([Result, sSql](TKqExConnection &Connection) { *Result = ReadGrant(Connection, sSql); });
    return *Result;
}

// Returns unticked roles too, so the statement builders see the whole list. A role that was
// ticked, marked and then unticked comes back as not checked but still with its admin mark.
std::vector<TPgRoleItem> TfrmControlPanel_PostgreSQL_CreateUser::Items(const QListWidget &List) const
{
    std::vector<TPgRoleItem> Result;
    for (int i = 0; i < List.count(); ++i) {
        const QListWidgetItem *pItem = List.item(i);
        Result.push_back({ pItem->text(), pItem->checkState() == Qt::Checked, pItem->data(kAdminRole).toBool() });
    }
    return Result;
}

// Takes the password as typed; BuildAndSend passes it through HashedPassword before any statement
// is built. ValidUntil keeps its default when the expiry box is unticked.
TPgRoleAttributes TfrmControlPanel_PostgreSQL_CreateUser::Attributes() const
{
    TPgRoleAttributes Result;
    Result.bLogin = ckPrivLogin->isChecked();
    Result.bSuperuser = ckPrivSuperuser->isChecked();
    Result.bCreateDb = ckPrivCreateDb->isChecked();
    Result.bCreateRole = ckPrivCreateRole->isChecked();
    Result.bInherit = ckPrivInherit->isChecked();
    Result.bReplication = ckPrivReplication->isChecked();
    Result.nConnectionLimit = seLimit->value();
    if (ckValidUntil->isChecked())
        Result.ValidUntil = QDateTimeToDateTime(dtValidUntil->dateTime());
    Result.sPassword = txPassword->text();
    return Result;
}

// Always throws, so the checks in Validate need no return after it. The general page comes forward
// first so that the field is visible when it gets the focus; pField must therefore be on that
// page.
void TfrmControlPanel_PostgreSQL_CreateUser::Fail(QWidget *pField, const QString &sMessage)
{
    pageMain->setCurrentWidget(sheetGeneral);
    pField->setFocus();
    throw EVelqError(sMessage);
}

// Runs the checks that need no server first and asks the server last, stopping at the first
// failure.
void TfrmControlPanel_PostgreSQL_CreateUser::Validate()
{
    const QString sName = txUserName->text();
    // A role that already has its name keeps it, whatever it holds
    // (app-user); a new name must be plain, must not take the prefix the
    // server keeps for its own roles, and must fit, since the server would
    // cut a longer one short.
    if (m_sUpdateUser.isEmpty() || sName != m_sUpdateUser) {
        if (!IsSqlIdentifier(sName) || sName.startsWith(QLatin1String("pg_")))
            Fail(txUserName, QStringLiteral("ユーザー名に誤りがあります"));
        // Counts UTF-8 bytes and not characters: 63 ASCII letters pass, 64 fail.
        if (sName.toUtf8().size() > kMaxRoleNameBytes)
            Fail(txUserName, QStringLiteral("ユーザー名は %1 バイト以内で入力してください。").arg(kMaxRoleNameBytes));
    }
    // Two empty fields match, so leaving the password out is accepted.
    if (txPassword->text() != txPassword2->text())
        Fail(txPassword, QStringLiteral("「パスワード」と「パスワード確認」が異なります"));
    // The name count below is for new roles; an unchanged name would find the role being edited.
    if (!m_sUpdateUser.isEmpty())
        return;
    const QString sSql = PgRoleCountSql(sName, Quote());
    auto Count = std::make_shared<QString>();
    Run([Count, sSql](TKqExConnection &Connection) { *Count = Connection.Query1(sSql); });
    // Only the exact text 0 lets the name through; any other answer, even an empty one, stops the
    // creation.
    if (*Count != QLatin1String("0"))
        Fail(txUserName, QStringLiteral("既に存在するユーザーです"));
}

// Executes the statements in order as one unit. Within a transaction already open it uses a
// savepoint, so the caller's earlier work is neither committed nor lost; otherwise it begins and
// commits its own.
void TfrmControlPanel_PostgreSQL_CreateUser::Send(const std::vector<TPgRoleStatement> &Statements)
{
    Run([Statements](TKqExConnection &Connection) {
        // Read once and kept, because after BeginTrans the connection is in a transaction either
        // way and the later branches could no longer tell whose it is.
        const bool bOpen = Connection.InTransaction();
        if (bOpen)
            Connection.ExecuteSQL(QStringLiteral("SAVEPOINT ") + kSavepoint);
        else
            Connection.BeginTrans();
        try {
            for (const TPgRoleStatement &Statement : Statements)
                Connection.ExecuteSQL(Statement.sSql, Statement.ssSecrets);
            // Releasing drops the savepoint but keeps the changes pending; they become permanent
            // only when the outer transaction commits.
            if (bOpen)
                Connection.ExecuteSQL(QStringLiteral("RELEASE SAVEPOINT ") + kSavepoint);
            else
                Connection.CommitTrans();
        } catch (...) {
            // After a failed statement PostgreSQL refuses further ones in that transaction, and
            // going back to the savepoint makes the outer one usable again. A failure of the
            // rollback itself is only logged, so that it does not replace the error that caused
            // it.
            try {
                if (bOpen)
                    Connection.ExecuteSQL(QStringLiteral("ROLLBACK TO SAVEPOINT ") + kSavepoint);
                else
                    Connection.RollbackTrans();
            } catch (const std::exception &e) {
                Connection.Logger().WriteError(QStringLiteral("Role dialog rollback : ") + e.what());
            }
            // Rethrows the statement's original error, since the inner handler has already
            // finished.
            throw;
        }
    });
}

// Shared path of creating and updating: reads the widgets, lets Build produce the full statement
// list in one Run, then sends it in a second. If hashing or a lookup throws in the first, nothing
// has been changed on the server.
void TfrmControlPanel_PostgreSQL_CreateUser::BuildAndSend(const TStatementBuild &Build)
{
    const TSqlQuote Quoted = Quote();
    const QString sName = txUserName->text();
    const TPgRoleAttributes Role = Attributes();
    const std::vector<TPgRoleItem> Roles = Items(*cklistRoles);
    const std::vector<TPgRoleItem> RolesTo = Items(*cklistRolesTo);
    auto Statements = std::make_shared<std::vector<TPgRoleStatement>>();
    // Copies each local it uses, Build included, so the closure depends on neither the widgets nor
    // this method's references.
    Run([=](TKqExConnection &Connection) {
        *Statements = Build(Connection, HashedPassword(Connection, Role, sName), Roles, RolesTo, Quoted);
    });
    Send(*Statements);
}

// Needs no lookups, as a new role has no memberships to compare with, so the connection parameter
// stays unused.
void TfrmControlPanel_PostgreSQL_CreateUser::CreateUser()
{
    BuildAndSend([sName = txUserName->text()](TKqExConnection &, const TPgRoleAttributes &Role,
                     const std::vector<TPgRoleItem> &Roles, const std::vector<TPgRoleItem> &RolesTo,
                     const TSqlQuote &Quoted) { return PgCreateRoleStatements(sName, Role, Roles, RolesTo, Quoted); });
}

// Passes both names, the one loaded by Init and the one now in the field, so the builder can tell
// a rename from an unchanged name.
void TfrmControlPanel_PostgreSQL_CreateUser::UpdateUser()
{
    // Every lookup while the list is built, before anything is sent.
    BuildAndSend(
        [sOld = m_sUpdateUser, sNew = txUserName->text()](TKqExConnection &Connection, const TPgRoleAttributes &Role,
            const std::vector<TPgRoleItem> &Roles, const std::vector<TPgRoleItem> &RolesTo, const TSqlQuote &Quoted) {
            // Queries directly on the connection because this already runs inside Run; calling
            // CheckGrants would start a second Run within the first. It captures by reference and
            // so is valid only during the builder call below.
            const TPgCheckGrants Lookup = [&Connection, &Quoted](const QString &sFrom, const QString &sTo) {
                return ReadGrant(Connection, PgCheckGrantsSql(sFrom, sTo, Quoted));
            };
            return PgUpdateRoleStatements(sOld, sNew, Role, Roles, RolesTo, Lookup, Quoted);
        });
}

// The production check comes before any statement is sent, and its result is not used here, so
// only an exception from it can stop the work.
void TfrmControlPanel_PostgreSQL_CreateUser::btOkClick()
{
    TSqlExConnections::ConfirmProductionDatabase(m_Connection);
    Validate();
    if (!m_sUpdateUser.isEmpty())
        UpdateUser();
    else
        CreateUser();
    // Reached only when nothing above threw, so an accepted dialog means the statements went
    // through.
    done(mrOk);
}

// The users, roles and sessions pages of the Oracle administration window.

#include "core/AppMessageBox.h"
#include "core/DataSet.h"
#include "core/DataSource.h"
#include "core/Field.h"
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/TableList.h"
#include "dbadmin/panel/AdminDialog.h"
#include "dbadmin/panel/OracleUserStatements.h"
#include "dbadmin/panel/frmControlPanel_Oracle.h"
#include "dbadmin/panel/frmControlPanel_Oracle_CreateRole.h"
#include "dbadmin/panel/frmControlPanel_Oracle_CreateUser.h"
#include "settings/KqOption.h"
#include "settings/ui/AppearanceRules.h"
#include "sql/SqlTextQueries.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/KVDBGrid.h"
#include "ui/components/ModalResult.h"
#include "ui/components/SmallDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Makes a slot that runs the work inside GuardHandler. It takes no parameters, so signals with
// arguments can be connected to it and those arguments are dropped.
std::function<void()> Guarded(std::function<void()> Work)
{
    return [Work = std::move(Work)] {
        GuardHandler(Work);
    };
}

// An editable chooser accepts names that are not in its list; the other kind limits the user to
// the items. The width is a minimum that a caller may set again, as is done for the object
// privileges.
QComboBox *NewChooser(QWidget *pParent, const QString &sName, bool bEditable)
{
    QComboBox *pCombo = bEditable ? NewFreeTextCombo(pParent, sName) : new QComboBox(pParent);
    pCombo->setObjectName(sName);
    pCombo->setMinimumWidth(220);
    return pCombo;
}

QCheckBox *NewOption(QWidget *pParent, const QString &sName, const QString &sCaption, const QString &sHint)
{
    auto *pBox = new QCheckBox(sCaption, pParent);
    pBox->setObjectName(sName);
    pBox->setToolTip(sHint);
    return pBox;
}

// A page of a tab control holding a row of controls above a grid or a grid
// above a row of buttons.
QWidget *NewTab(QTabWidget *pTabs, const QString &sCaption)
{
    auto *pPage = new QWidget(pTabs);
    // Constructing the layout with the page as parent installs it there, which is why callers can
    // fetch it through pTab->layout() and need no pointer back.
    new QVBoxLayout(pPage);
    pTabs->addTab(pPage, sCaption);
    return pPage;
}

const QColor OwnSessionColor(0xFF, 0x28, 0x00);
const QColor BackgroundSessionColor(0x7F, 0x87, 0x8F);

} // namespace

// The grid keeps a bare pointer to the source, while the caller's member owns it. Call it once for
// each member: a second call would free a source that an earlier grid still uses.
TKVDBGrid *TfrmControlPanel_Oracle::NewDataGrid(
    QWidget *pParent, const QString &sName, std::unique_ptr<TDataSource> &Source)
{
    Source = std::make_unique<TDataSource>();
    auto *pGrid = new TKVDBGrid(pParent);
    pGrid->setObjectName(sName);
    pGrid->SetDataSource(Source.get());
    pGrid->SetReadOnly(true);
    return pGrid;
}

// Builds the upper tabs, which choose a user or role, and the lower tabs, which show what that
// grantee holds. The grids stay empty until ReloadUsers attaches data to their sources.
void TfrmControlPanel_Oracle::CreateUserControls()
{
    QWidget *pBox = PageLayout(sheetUserAndRole)->parentWidget();
    pageUserRoleSelect = new QTabWidget(pBox);
    pageUserRoleSelect->setObjectName(QStringLiteral("pageUserRoleSelect"));
    {
        QWidget *pTab = NewTab(pageUserRoleSelect, QStringLiteral("ユーザー"));
        gridUsers = NewDataGrid(pTab, QStringLiteral("gridUsers"), m_UsersSource);
        btCreateUser = NewButton(pTab, QStringLiteral("btCreateUser"), QStringLiteral("作成"));
        btAlterUser = NewButton(pTab, QStringLiteral("btAlterUser"), QStringLiteral("変更"));
        btDropUser = NewButton(pTab, QStringLiteral("btDropUser"), QStringLiteral("削除"));
        btReloadUsers = NewButton(pTab, QStringLiteral("btReloadUsers"), QStringLiteral("再読込"));
        pTab->layout()->addWidget(gridUsers);
        // layout() returns the base class QLayout, whose addWidget takes no stretch or alignment,
        // hence the cast to the type that NewTab is known to create.
        static_cast<QVBoxLayout *>(pTab->layout())
            ->addWidget(Row(pTab, { btCreateUser, btAlterUser, btDropUser, btReloadUsers }), 0, Qt::AlignLeft);
    }
    {
        QWidget *pTab = NewTab(pageUserRoleSelect, QStringLiteral("ロール"));
        gridRoles = NewDataGrid(pTab, QStringLiteral("gridRoles"), m_RolesSource);
        btCreateRole = NewButton(pTab, QStringLiteral("btCreateRole"), QStringLiteral("作成"));
        btAlterRole = NewButton(pTab, QStringLiteral("btAlterRole"), QStringLiteral("変更"));
        btDropRole = NewButton(pTab, QStringLiteral("btDropRole"), QStringLiteral("削除"));
        btReloadRoles = NewButton(pTab, QStringLiteral("btReloadRoles"), QStringLiteral("再読込"));
        pTab->layout()->addWidget(gridRoles);
        static_cast<QVBoxLayout *>(pTab->layout())
            ->addWidget(Row(pTab, { btCreateRole, btAlterRole, btDropRole, btReloadRoles }), 0, Qt::AlignLeft);
    }
    pagePrivs = new QTabWidget(pBox);
    pagePrivs->setObjectName(QStringLiteral("pagePrivs"));
    {
        QWidget *pTab = NewTab(pagePrivs, QStringLiteral("ロール"));
        cmbRoles = NewChooser(pTab, QStringLiteral("cmbRoles"), false);
        btAddRole = NewButton(pTab, QStringLiteral("btAddRole"), QStringLiteral("追加"));
        btDelRole = NewButton(pTab, QStringLiteral("btDelRole"), QStringLiteral("削除"));
        gridRolePrivs = NewDataGrid(pTab, QStringLiteral("gridRolePrivs"), m_RolePrivsSource);
        static_cast<QVBoxLayout *>(pTab->layout())
            ->addWidget(Row(pTab, { cmbRoles, btAddRole, btDelRole }), 0, Qt::AlignLeft);
        pTab->layout()->addWidget(gridRolePrivs);
    }
    {
        QWidget *pTab = NewTab(pagePrivs, QStringLiteral("システム権限"));
        cmbSysPrivs = NewChooser(pTab, QStringLiteral("cmbSysPrivs"), false);
        ckWithAdminOption = NewOption(pTab, QStringLiteral("ckWithAdminOption"), QStringLiteral("管理者オプション付き"),
            QStringLiteral("WITH ADMIN OPTION"));
        btAddSysPrivs = NewButton(pTab, QStringLiteral("btAddSysPrivs"), QStringLiteral("追加"));
        btDelSysPrivs = NewButton(pTab, QStringLiteral("btDelSysPrivs"), QStringLiteral("削除"));
        gridSysPrivs = NewDataGrid(pTab, QStringLiteral("gridSysPrivs"), m_SysPrivsSource);
        static_cast<QVBoxLayout *>(pTab->layout())
            ->addWidget(Row(pTab, { cmbSysPrivs, ckWithAdminOption, btAddSysPrivs, btDelSysPrivs }), 0, Qt::AlignLeft);
        pTab->layout()->addWidget(gridSysPrivs);
    }
    {
        QWidget *pTab = NewTab(pagePrivs, QStringLiteral("オブジェクト権限"));
        cmbTableList = NewChooser(pTab, QStringLiteral("cmbTableList"), true);
        cmbTabPrivs = NewChooser(pTab, QStringLiteral("cmbTabPrivs"), true);
        cmbTabPrivs->setMinimumWidth(160);
        // The object privileges are a fixed list and are filled in here. The other choosers depend
        // on the server and are filled by ReloadUsers. Index -1 then makes the user pick one on
        // purpose.
        cmbTabPrivs->addItems(OracleUserSql::ObjectPrivileges);
        cmbTabPrivs->setCurrentIndex(-1);
        ckWithGrantOption = NewOption(pTab, QStringLiteral("ckWithGrantOption"), QStringLiteral("付与オプション付き"),
            QStringLiteral("WITH GRANT OPTION"));
        btAddTabPriv = NewButton(pTab, QStringLiteral("btAddTabPriv"), QStringLiteral("追加"));
        btDelTabPriv = NewButton(pTab, QStringLiteral("btDelTabPriv"), QStringLiteral("削除"));
        gridTabPrivs = NewDataGrid(pTab, QStringLiteral("gridTabPrivs"), m_TabPrivsSource);
        static_cast<QVBoxLayout *>(pTab->layout())
            ->addWidget(Row(pTab, { cmbTableList, cmbTabPrivs, ckWithGrantOption, btAddTabPriv, btDelTabPriv }), 0,
                Qt::AlignLeft);
        pTab->layout()->addWidget(gridTabPrivs);
    }
    PageLayout(sheetUserAndRole)->addWidget(pageUserRoleSelect, 1);
    PageLayout(sheetUserAndRole)->addWidget(pagePrivs, 1);

    // Connected after the tabs were added, because adding the first tab already emits
    // currentChanged, at a time when the privilege controls did not exist yet.
    connect(pageUserRoleSelect, &QTabWidget::currentChanged, this, Guarded([this] { pageUserRoleSelectChange(); }));
    connect(cmbSysPrivs, &QComboBox::currentIndexChanged, this, Guarded([this] { cmbSysPrivsChange(); }));
    connect(btAddRole, &QPushButton::clicked, this, Guarded([this] { btAddRoleClick(); }));
    connect(btDelRole, &QPushButton::clicked, this, Guarded([this] { btDelRoleClick(); }));
    connect(btAddSysPrivs, &QPushButton::clicked, this, Guarded([this] { btAddSysPrivsClick(); }));
    connect(btDelSysPrivs, &QPushButton::clicked, this, Guarded([this] { btDelSysPrivsClick(); }));
    connect(btAddTabPriv, &QPushButton::clicked, this, Guarded([this] { btAddTabPrivClick(); }));
    connect(btDelTabPriv, &QPushButton::clicked, this, Guarded([this] { btDelTabPrivClick(); }));
    connect(btCreateUser, &QPushButton::clicked, this, Guarded([this] { btCreateUserClick(); }));
    connect(btAlterUser, &QPushButton::clicked, this, Guarded([this] { btAlterUserClick(); }));
    connect(btDropUser, &QPushButton::clicked, this, Guarded([this] { btDropUserClick(); }));
    connect(btCreateRole, &QPushButton::clicked, this, Guarded([this] { btCreateRoleClick(); }));
    // Button2Click is the change of the selected role, and Button3Click in the next line is its
    // removal.
    connect(btAlterRole, &QPushButton::clicked, this, Guarded([this] { Button2Click(); }));
    connect(btDropRole, &QPushButton::clicked, this, Guarded([this] { Button3Click(); }));
    // Both buttons do the same full reload, so pressing either one refreshes the users, the roles
    // and the privileges together.
    for (QPushButton *pButton : { btReloadUsers, btReloadRoles })
        connect(pButton, &QPushButton::clicked, this, Guarded([this] { ReloadUsers(true); }));
}

void TfrmControlPanel_Oracle::CreateSessionControls()
{
    QWidget *pBox = PageLayout(sheetSession)->parentWidget();
    lbSessionCount = new QLabel(pBox);
    lbSessionCount->setObjectName(QStringLiteral("lbSessionCount"));
    gridSession = NewDataGrid(pBox, QStringLiteral("gridSession"), m_SessionSource);
    btReloadSession = NewButton(pBox, QStringLiteral("btReloadSession"), QStringLiteral("再読込"));
    btKillSession = NewButton(pBox, QStringLiteral("btKillSession"), QStringLiteral("セッションの切断"));
    ckSession_ShowBackgroundProcess = new QCheckBox(QStringLiteral("バックグラウンドプロセスを表示"), pBox);
    ckSession_ShowBackgroundProcess->setObjectName(QStringLiteral("ckSession_ShowBackgroundProcess"));
    PageLayout(sheetSession)->addWidget(lbSessionCount);
    PageLayout(sheetSession)->addWidget(gridSession, 1);
    PageLayout(sheetSession)
        ->addWidget(Row(pBox, { btReloadSession, btKillSession, ckSession_ShowBackgroundProcess }), 0, Qt::AlignLeft);

    // The grid reports single clicks on a title; gridSessionTitleClick works out from their times
    // whether two of them make a double click.
    gridSession->OnTitleClick = [this](TColumn *pColumn) {
        GuardHandler([this, pColumn] { gridSessionTitleClick(pColumn); });
    };
    // The window's own session and the background processes stand out.
    gridSession->OnDrawDataCell = [this](TKVDBGrid *pGrid, const QRect &Rect, TField *pField, TGridDrawState State) {
        try {
            // Each early return keeps the grid's default drawing. The code further down runs just
            // for rows that get their own colour and paints over what was there.
            const TDataSet *pDataSet = pField ? pField->DataSet() : nullptr;
            if (!pDataSet || pDataSet->FieldCount() == 0)
                return;
            bool bOk = false;
            QColor Pen;
            // The first column must hold the session id. The conversion sets bOk before it is
            // tested, so text that is no number, which converts to 0, is not taken for the own
            // session even if the stored id is 0.
            if (pDataSet->Fields(0)->AsString().toInt(&bOk) == m_nCurrentSID && bOk)
                Pen = OwnSessionColor;
            else if (const TField *pType = pDataSet->FindField(QStringLiteral("TYPE"));
                     pType && pType->AsString() == QLatin1String("BACKGROUND"))
                Pen = BackgroundSessionColor;
            else
                return;
            QPainter *pCanvas = pGrid->Canvas();
            // A selected cell keeps the highlight, a cell with no state at all gets the edit
            // colour of the application's style, and one with another state, such as focus alone,
            // gets the palette's base colour.
            const QColor Brush = (State & gdSelected) ? pGrid->palette().color(QPalette::Highlight)
                : State == 0                          ? ColorToQColor(GetStyleColor(scEdit))
                                                      : pGrid->palette().color(QPalette::Base);
            // Covers the default text, which would otherwise show through under the coloured one.
            // The right and bottom pixels are left out so that the grid lines survive.
            pCanvas->fillRect(Rect.adjusted(0, 0, -1, -1), Brush);
            pCanvas->setPen(Pen);
            pCanvas->setFont(pGrid->font());
            const QRect Text = Rect.adjusted(2, 0, -2, 0);
            // Text wider than the cell, less 2 pixels on each side, ends in an ellipsis and does
            // not run into the next cell.
            pCanvas->drawText(Text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                QFontMetrics(pGrid->font()).elidedText(pField->AsString(), Qt::ElideRight, Text.width()));
        } catch (const std::exception &) {
            // A cell that cannot be drawn again keeps the default drawing.
        }
    };
    for (QWidget *pControl : std::initializer_list<QWidget *> { btReloadSession })
        connect(
            static_cast<QPushButton *>(pControl), &QPushButton::clicked, this, Guarded([this] { ReloadSession(); }));
    connect(ckSession_ShowBackgroundProcess, &QCheckBox::clicked, this, Guarded([this] { ReloadSession(); }));
    connect(btKillSession, &QPushButton::clicked, this, Guarded([this] { btKillSessionClick(); }));
}

// Uses buttons of both the users page and the sessions page, so it has to follow
// CreateUserControls and CreateSessionControls.
void TfrmControlPanel_Oracle::LoadUserPictures()
{
    IMainWindowService &Main = ShellServices().MainWindow();
    const QString sModule = QStringLiteral("Common");
    for (QPushButton *pButton : { btReloadUsers, btReloadRoles, btReloadSession })
        Main.LoadPicture(pButton, sModule, QStringLiteral("reload"));
    for (QPushButton *pButton : { btCreateUser, btCreateRole, btAddRole })
        Main.LoadPicture(pButton, sModule, QStringLiteral("plus"));
    for (QPushButton *pButton : { btDropUser, btDropRole, btDelRole })
        Main.LoadPicture(pButton, sModule, QStringLiteral("minus"));
    for (QPushButton *pButton : { btAlterUser, btAlterRole })
        Main.LoadPicture(pButton, sModule, QStringLiteral("edit"));
    Main.LoadPicture(btKillSession, sModule, QStringLiteral("cancel"));
}

// ---- Users and roles

void TfrmControlPanel_Oracle::OpenGridSet(
    TDataSource &Source, std::unique_ptr<TDataSet> &Held, const QString &sSql, const QString &sLabels)
{
    // The source holds a bare pointer to the old set, so it lets go before that set is freed. If
    // the query raises, source and holder are both left empty. The new set is not attached here:
    // callers do that once it is fully set up.
    Source.SetDataSet(nullptr);
    Held.reset();
    Held = OpenDataSet(sSql);
    ApplyDisplayLabels(*Held, sLabels);
}

// An empty field name means the first column. A missing, closed or empty set and an unknown field
// all give empty text, which callers take as nothing selected.
QString TfrmControlPanel_Oracle::CurrentValue(const TDataSet *pDataSet, const QString &sFieldName)
{
    if (!pDataSet || !pDataSet->Active() || pDataSet->IsEmpty())
        return QString();
    const TField *pField = sFieldName.isEmpty() ? (pDataSet->FieldCount() > 0 ? pDataSet->Fields(0) : nullptr)
                                                : pDataSet->FindField(sFieldName);
    return pField ? pField->AsString() : QString();
}

// With bWithLists the users and roles are read again too. Without it, as after a grant, they keep
// their sets and current rows, and just the three privilege sets are replaced. The sets are
// opened, then filtered and sized, and attached to the grids last.
void TfrmControlPanel_Oracle::ReloadUsers(bool bWithLists)
{
    m_bLoadedUsers = true;
    // The old privilege sets are dropped before anything else. If a row change comes in while they
    // are gone, dataUsersAfterScroll skips the null ones.
    for (auto &[pSource, pHeld] : { std::pair { m_RolePrivsSource.get(), &m_dataRolePrivs },
             std::pair { m_SysPrivsSource.get(), &m_dataSysPrivs },
             std::pair { m_TabPrivsSource.get(), &m_dataTabPrivs } }) {
        pSource->SetDataSet(nullptr);
        pHeld->reset();
    }
    if (bWithLists) {
        const auto reopen = [this](TDataSource &Source, std::unique_ptr<TDataSet> &Held, const QString &sSql,
                                const QString &sLabels) {
            // Taken before OpenGridSet frees the set; -1 marks the first load. The position is a
            // row number and not a name, so after a drop another user or role may stand there. A
            // number that cannot be set is logged and the reload goes on.
            const int nRecNo = Held ? Held->RecNo() : -1;
            OpenGridSet(Source, Held, sSql, sLabels);
            if (nRecNo > 0) {
                try {
                    Held->SetRecNo(nRecNo);
                } catch (const std::exception &e) {
                    GlobalLogger().WriteDebug(QStringLiteral("Row not restored: ") + ExceptionMessage(e));
                }
            }
            // Installed after the position is restored, so that move does not trigger it. The call
            // at the end of ReloadUsers brings the filter up to date once for all of it.
            Held->SetAfterScroll([this](TDataSet &) { GuardHandler([this] { dataUsersAfterScroll(); }); });
        };
        reopen(*m_UsersSource, m_dataUsers, OracleUserSql::Users(m_nRDBMSVersion), OracleUserSql::UserLabels);
        reopen(*m_RolesSource, m_dataRoles, OracleUserSql::Roles, OracleUserSql::RoleLabels);
    }
    // One entry for each privilege set. The table is walked twice: first to open and filter the
    // sets, and at the end to attach them to their grids.
    const struct
    {
        TDataSource *pSource;
        std::unique_ptr<TDataSet> *pHeld;
        QString sSql;
        const QString &sLabels;
    } Privileges[] = {
        { m_RolePrivsSource.get(), &m_dataRolePrivs, OracleUserSql::RolePrivs, OracleUserSql::RolePrivLabels },
        { m_SysPrivsSource.get(), &m_dataSysPrivs, OracleUserSql::SysPrivs, OracleUserSql::SysPrivLabels },
        { m_TabPrivsSource.get(), &m_dataTabPrivs, OracleUserSql::TabPrivs(m_nRDBMSVersion),
            OracleUserSql::TabPrivLabels },
    };
    for (const auto &Privilege : Privileges) {
        OpenGridSet(*Privilege.pSource, *Privilege.pHeld, Privilege.sSql, Privilege.sLabels);
        TDataSet &DataSet = **Privilege.pHeld;
        // The sets hold the rows of all grantees, so the filter needs this column. It is hidden
        // because the visible rows all share the same value.
        if (TField *pGrantee = DataSet.FindField(QStringLiteral("GRANTEE")))
            pGrantee->SetVisible(false);
        // The filter reads m_sGrantee each time it tests a row and keeps no copy, so changing that
        // member and refiltering is enough to show another grantee without a new query. A row with
        // grantee "APP1" passes just while m_sGrantee is exactly "APP1".
        DataSet.SetOnFilterRecord([this](const TDataSet &Row) {
            const TField *pGrantee = Row.FindField(QStringLiteral("GRANTEE"));
            return pGrantee && pGrantee->AsString() == m_sGrantee;
        });
        DataSet.SetFiltered(true);
    }

    // Each chooser is filled while it is empty and then left alone, so a reload after a grant
    // keeps the user's current choice.
    if (cmbRoles->count() == 0) {
        const TPanelRows Roles = QueryRows(OracleUserSql::RoleNames);
        for (int i = 0; i < int(Roles.Rows.size()); ++i)
            cmbRoles->addItem(Roles.Value(i, QStringLiteral("ROLE")));
        cmbRoles->setCurrentIndex(-1);
    }
    if (cmbSysPrivs->count() == 0) {
        try {
            const TPanelRows Privileges = QueryRows(OracleUserSql::SystemPrivilegeNames);
            for (int i = 0; i < int(Privileges.Rows.size()); ++i)
                cmbSysPrivs->addItem(Privileges.Value(i, QStringLiteral("NAME")));
            cmbSysPrivs->setCurrentIndex(-1);
        } catch (const EVelqAbort &) {
            throw;
        } catch (const std::exception &e) {
            // Without the map the list stays empty.
            GlobalLogger().WriteDebug(QStringLiteral("System privileges not listed: ") + ExceptionMessage(e));
        }
    }
    if (cmbTableList->count() == 0) {
        // Shared with the closure, so the names gathered inside RunStatements reach this function
        // even if the closure itself is copied. The combo box is filled after the statements are
        // done.
        auto Names = std::make_shared<QStringList>();
        RunStatements([Names](TKqExConnection &Connection) {
            const std::unique_ptr<TTableList> Tables = Connection.CreateTableList(QString(), true, true);
            for (qsizetype i = 0; i < Tables->TableList().Count(); ++i)
                *Names << Tables->TableList().Strings(i);
        });
        cmbTableList->addItems(*Names);
        cmbTableList->setCurrentIndex(-1);
    }

    // The grids get their sets only now, with labels, filters and lists in place, so they do not
    // have to follow the changes made above.
    if (bWithLists) {
        m_UsersSource->SetDataSet(m_dataUsers.get());
        m_RolesSource->SetDataSet(m_dataRoles.get());
        const std::pair<const char *, int> Widths[]
            = { { "USERNAME", 32 }, { "USER_ID", 12 }, { "ACCOUNT_STATUS", 20 }, { "DEFAULT_TABLESPACE", 15 },
                  { "TEMPORARY_TABLESPACE", 15 }, { "USER_CLASS", 15 }, { "CREATED", 20 }, { "PROFILE", 15 } };
        // Looked up by name, so a column that the server's version does not deliver is passed over
        // and the others still get their width.
        for (const auto &[sName, nWidth] : Widths)
            if (TField *pField = m_dataUsers->FindField(QLatin1String(sName)))
                pField->SetDisplayWidth(nWidth);
        ApplyDataSetColWidth(*m_dataUsers, GlobalOption());
    }
    for (const auto &Privilege : Privileges) {
        ApplyDataSetColWidth(**Privilege.pHeld, GlobalOption());
        Privilege.pSource->SetDataSet(Privilege.pHeld->get());
    }
    // The filters were switched on with the grantee from before the reload. This sets the one that
    // is current now and refilters the three sets.
    dataUsersAfterScroll();
}

QString TfrmControlPanel_Oracle::CurrentGrantee() const
{
    // Tab 0 is the users list and the other one is the roles list; the first column of each holds
    // the name. With no row the result is empty.
    return CurrentValue(pageUserRoleSelect->currentIndex() == 0 ? m_dataUsers.get() : m_dataRoles.get(), QString());
}

void TfrmControlPanel_Oracle::dataUsersAfterScroll()
{
    // The order matters: the filters read m_sGrantee while refiltering, so it must be changed
    // before Refilter is called.
    m_sGrantee = CurrentGrantee();
    for (TDataSet *pDataSet : { m_dataRolePrivs.get(), m_dataSysPrivs.get(), m_dataTabPrivs.get() })
        if (pDataSet)
            pDataSet->Refilter();
}

void TfrmControlPanel_Oracle::pageUserRoleSelectChange()
{
    // Switching tabs changes the grantee from a user to a role or back without any row being
    // scrolled, so the scroll handler is called directly.
    dataUsersAfterScroll();
    EnableSettings();
}

void TfrmControlPanel_Oracle::cmbSysPrivsChange()
{
    cmbSysPrivs->setToolTip(cmbSysPrivs->currentText());
}

// Returns true when something other than blanks was chosen. Otherwise it warns the user itself, so
// callers just return.
bool TfrmControlPanel_Oracle::CheckChosen(const QString &sChoice)
{
    if (!sChoice.trimmed().isEmpty())
        return true;
    AppMessageBox(QStringLiteral("ロールまたは権限を選択してください。"), MB_OK | MB_ICONWARNING);
    return false;
}

// The shared end of the grant and revoke handlers: one question, one statement, and then a reload
// of the privileges alone. The users and roles lists keep their rows, so the same grantee stays in
// view.
void TfrmControlPanel_Oracle::RunGrant(const QString &sQuestion, const QString &sSql)
{
    TChange Change;
    Change.bProductionCheck = false;
    Change.ssQuestions << sQuestion;
    RunChange(
        Change, [this, sSql] { Execute(sSql); }, [this] { ReloadUsers(false); });
}

void TfrmControlPanel_Oracle::btAddRoleClick()
{
    const QString sRole = cmbRoles->currentText();
    if (!CheckChosen(sRole))
        return;
    // The receiver is the current row of the users list and not CurrentGrantee, so the roles list
    // plays no part in this grant.
    const QString sUser = CurrentValue(m_dataUsers.get(), QString());
    RunGrant(QStringLiteral("%1 ユーザーに %2 ロールを与えてよろしいですか？").arg(sUser, sRole),
        OracleGrantRole(Connection()->SafedIdentifier(sRole), Connection()->SafedIdentifier(sUser)));
}

void TfrmControlPanel_Oracle::btDelRoleClick()
{
    // The role to revoke is the current row of the privileges grid; the chooser above it is just
    // for adding. An empty grid ends the handler without a message.
    const QString sRole = CurrentValue(m_dataRolePrivs.get(), QStringLiteral("GRANTED_ROLE"));
    if (sRole.isEmpty())
        return;
    const QString sUser = CurrentValue(m_dataUsers.get(), QString());
    RunGrant(QStringLiteral("%1 ユーザーから %2 ロールを取り消してよろしいですか？").arg(sUser, sRole),
        OracleRevokeRole(Connection()->SafedIdentifier(sRole), Connection()->SafedIdentifier(sUser)));
}

void TfrmControlPanel_Oracle::btAddSysPrivsClick()
{
    const QString sPrivilege = cmbSysPrivs->currentText();
    if (!CheckChosen(sPrivilege))
        return;
    const QString sGrantee = CurrentGrantee();
    const QString sSql
        = OracleGrantSysPriv(sPrivilege, Connection()->SafedIdentifier(sGrantee), ckWithAdminOption->isChecked());
    RunGrant(QStringLiteral("%1 に %2 権限を与えてよろしいですか？").arg(sGrantee, sPrivilege), sSql);
}

void TfrmControlPanel_Oracle::btDelSysPrivsClick()
{
    // The filtered set shows the rows of the current grantee, so the privilege taken here and
    // CurrentGrantee below belong together.
    const QString sPrivilege = CurrentValue(m_dataSysPrivs.get(), QStringLiteral("PRIVILEGE"));
    if (sPrivilege.isEmpty())
        return;
    const QString sGrantee = CurrentGrantee();
    const QString sSql = OracleRevokeSysPriv(sPrivilege, Connection()->SafedIdentifier(sGrantee));
    RunGrant(QStringLiteral("%1 から %2 権限を取り消してよろしいですか？").arg(sGrantee, sPrivilege), sSql);
}

void TfrmControlPanel_Oracle::btAddTabPrivClick()
{
    const QString sPrivilege = cmbTabPrivs->currentText();
    if (!CheckChosen(sPrivilege))
        return;
    const QString sObject = cmbTableList->currentText();
    const QString sGrantee = CurrentGrantee();
    TKqExConnection &Conn = *Connection();
    // The vendor's own rules turn the typed or chosen name into one fit for SQL; without a vendor
    // object the text is used as it stands. The question shows the user's original text.
    const QString sSafedObject = Conn.VendorOp() ? Conn.VendorOp()->SafedSqlObjectName(Conn, sObject) : sObject;
    const QString sSql
        = OracleGrantTabPriv(sPrivilege, sSafedObject, Conn.SafedIdentifier(sGrantee), ckWithGrantOption->isChecked());
    RunGrant(QStringLiteral("%1 に %2 の %3 権限を与えてよろしいですか？").arg(sGrantee, sObject, sPrivilege), sSql);
}

void TfrmControlPanel_Oracle::btDelTabPrivClick()
{
    const QString sPrivilege = CurrentValue(m_dataTabPrivs.get(), QStringLiteral("PRIVILEGE"));
    if (sPrivilege.isEmpty())
        return;
    const QString sObject
        = Connection()->SafedFullObjectName(CurrentValue(m_dataTabPrivs.get(), QStringLiteral("OWNER")),
            CurrentValue(m_dataTabPrivs.get(), QStringLiteral("TABLE_NAME")));
    const QString sGrantee = CurrentGrantee();
    const QString sSql = OracleRevokeTabPriv(sPrivilege, sObject, Connection()->SafedIdentifier(sGrantee));
    RunGrant(
        QStringLiteral("%1 から %2 の %3 権限を取り消してよろしいですか？").arg(sGrantee, sObject, sPrivilege), sSql);
}

void TfrmControlPanel_Oracle::btCreateUserClick()
{
    BeginChange(false);
    TfrmControlPanel_Oracle_CreateUser Dialog(PopupParent(this));
    Dialog.Initialize(Connection());
    // The dialog runs the statement itself, so all that is left here is to show the result. After
    // a cancel the lists are not read again.
    if (Dialog.exec() == mrOk)
        ReloadUsers(true);
}

void TfrmControlPanel_Oracle::btAlterUserClick()
{
    BeginChange(false);
    const QString sUser = CurrentValue(m_dataUsers.get(), QStringLiteral("USERNAME"));
    if (sUser.isEmpty())
        return;
    TfrmControlPanel_Oracle_CreateUser Dialog(PopupParent(this));
    Dialog.Initialize(Connection());
    // Comes after Initialize, because it selects the user's tablespaces in the lists that
    // Initialize fills.
    Dialog.AlterMode(sUser);
    if (Dialog.exec() == mrOk)
        ReloadUsers(true);
}

void TfrmControlPanel_Oracle::btDropUserClick()
{
    const QString sUser = CurrentValue(m_dataUsers.get(), QStringLiteral("USERNAME"));
    if (sUser.isEmpty())
        return;
    TChange Change;
    // Dropping a user takes its objects along, so the user is asked twice, with (1/2) and (2/2) at
    // the end of the texts.
    Change.ssQuestions
        << QStringLiteral(
               "%1 ユーザーを削除します。ユーザーの持つオブジェクトは全て削除されます。よろしいですか？(1/2)。")
               .arg(sUser)
        << QStringLiteral(
               "%1 ユーザーを削除します。ユーザーの持つオブジェクトは全て削除されます。本当によろしいですか？(2/2)。")
               .arg(sUser);
    Change.nIcon = MB_ICONQUESTION;
    Change.bQuietInfoMessages = true;
    Change.bReloadAlways = true;
    // Built while the user's row is at hand. The steps below work on this text and do not read the
    // list again, which the reload replaces.
    const QString sSql = OracleDropUser(sUser);
    RunChange(
        Change, [this, sSql] { Execute(sSql); }, [this] { ReloadUsers(true); });
}

void TfrmControlPanel_Oracle::btCreateRoleClick()
{
    BeginChange(false);
    // The same course as for a new user: Initialize before showing, and a full reload just after
    // OK.
    TfrmControlPanel_Oracle_CreateRole Dialog(PopupParent(this));
    Dialog.Initialize(Connection());
    if (Dialog.exec() == mrOk)
        ReloadUsers(true);
}

// Changes the role in the current row of the roles list. With no row it returns before a dialog is
// made.
void TfrmControlPanel_Oracle::Button2Click()
{
    BeginChange(false);
    const QString sRole = CurrentValue(m_dataRoles.get(), QStringLiteral("ROLE"));
    if (sRole.isEmpty())
        return;
    TfrmControlPanel_Oracle_CreateRole Dialog(PopupParent(this));
    Dialog.Initialize(Connection());
    Dialog.AlterMode(sRole);
    if (Dialog.exec() == mrOk)
        ReloadUsers(true);
}

// Drops the role in the current row of the roles list after two questions, then reloads both lists
// and the privileges.
void TfrmControlPanel_Oracle::Button3Click()
{
    const QString sRole = CurrentValue(m_dataRoles.get(), QStringLiteral("ROLE"));
    if (sRole.isEmpty())
        return;
    TChange Change;
    Change.ssQuestions << QStringLiteral("%1 ロールを削除します。よろしいですか？(1/2)。").arg(sRole)
                       << QStringLiteral("%1 ロールを削除します。本当によろしいですか？(2/2)。").arg(sRole);
    Change.nIcon = MB_ICONQUESTION;
    Change.bQuietInfoMessages = true;
    Change.bReloadAlways = true;
    const QString sSql = OracleDropRole(sRole);
    RunChange(
        Change, [this, sSql] { Execute(sSql); }, [this] { ReloadUsers(true); });
}

// ---- Sessions

void TfrmControlPanel_Oracle::ReloadSession()
{
    m_bLoadedSession = true;
    // The grid's source lets go of the old rows before they are freed. If the query then raises,
    // the grid stays empty and holds no pointer to a freed set.
    m_SessionSource->SetDataSet(nullptr);
    m_dataSession.reset();
    m_dataSession = OpenDataSet(
        OracleUserSql::Sessions(m_nRDBMSVersion, ckSession_ShowBackgroundProcess->isChecked(), m_sGridSessionSortKey));
    // Counts the rows that were fetched, so background processes are part of the number just when
    // their box is ticked.
    lbSessionCount->setText(QStringLiteral("セッション数 : %1").arg(m_dataSession->RecordCount()));
    ApplyDisplayLabels(*m_dataSession, OracleUserSql::SessionLabels);
    m_SessionSource->SetDataSet(m_dataSession.get());
    ApplyDataSetColWidth(*m_dataSession, GlobalOption());
    const int nA = QFontMetrics(font()).horizontalAdvance(u'A');
    // Widths in letters, one for each of the first nine columns, so they follow the window's font:
    // with an "A" of 7 pixels, 6 becomes 42 and 20 becomes 140. They are set last and so replace
    // the general widths. The loop's 9 must match the number of entries.
    const int Widths[] = { 6, 8, 12, 20, 9, 10, 12, 12, 12 };
    for (int i = 0; i < 9; ++i)
        if (TColumn *pColumn = gridSession->Columns()->Items(i))
            pColumn->SetWidth(Widths[i] * nA);
}

void TfrmControlPanel_Oracle::gridSessionTitleClick(TColumn *pColumn)
{
    const qint64 nNow = QDateTime::currentMSecsSinceEpoch();
    // Two title clicks within the system's interval count as one double click; 0 means no earlier
    // click. With an interval of 400, clicks at 1000 and 1300 sort, while 1000 and 1500 do not,
    // and 1500 then counts as the first of a new pair. Just the times are compared, and the second
    // click decides the column.
    const bool bDouble
        = m_nGridSessionClickTime > 0 && nNow - m_nGridSessionClickTime <= QApplication::doubleClickInterval();
    m_nGridSessionClickTime = nNow;
    if (!bDouble || !pColumn)
        return;
    // The new key depends on the previous key as well as the column, and is kept in a member so
    // that later reloads use the same order.
    m_sGridSessionSortKey = OracleNextSortKey(m_sGridSessionSortKey, pColumn->FieldName());
    // The next click starts a new double click.
    m_nGridSessionClickTime = 0;
    ReloadSession();
}

void TfrmControlPanel_Oracle::btKillSessionClick()
{
    const TDataSet *pDataSet = m_dataSession.get();
    // Both of the first two columns are needed: Oracle reuses session ids, and the serial number
    // tells the present session from a later one with the same id.
    if (!pDataSet || !pDataSet->Active() || pDataSet->IsEmpty() || pDataSet->FieldCount() < 2)
        return;
    const int nSid = pDataSet->Fields(0)->AsString().toInt();
    const int nSerial = pDataSet->Fields(1)->AsString().toInt();
    // Tested before a statement is built, because ending this session would cut the connection
    // that the window itself works with.
    if (nSid == m_nCurrentSID) {
        AppMessageBox(QStringLiteral("自分自身のプロセスは強制終了できません。"), MB_OK);
        return;
    }
    const QString sSql = OracleUserSql::KillSession(nSid, nSerial);
    TChange Change;
    RunChange(
        Change, [this, sSql] { Execute(sSql); }, [this] { ReloadSession(); });
}

/*
 * Lets the user pick tables and procedures, turns the choice into one script and hands that to a
 * new SQL editor. The picker supplies the entries, SelectedEntries joins them into one list, and
 * the click handler passes that list to work run under WaitForCatalogWork. Results, progress and
 * cancellation cross between that work and the dialog only through shared or guarded objects,
 * since the work can outlive the dialog. The opener must set m_TargetConnection before showing the
 * dialog; without it nothing is listed or generated.
 */
#include "dbtools/frmObjectSource.h"

#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/ProcList.h"
#include "db/connection/TableList.h"
#include "dbtools/ObjectSourceScript.h"
#include "editor/frmSqlQuery.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "shell/CatalogWait.h"
#include "shell/frmSqlEx.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/TableListPicker.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include <atomic>
#include <memory>

namespace {

const QString kEtcKey = QStringLiteral("Option\\Etc");
const QString kEasyMultiSelect = QStringLiteral("EasyMultiSelect");
constexpr int kProcedureImage = 9;

// Built anew for each read or write, so the settings root is looked up at the time of the call and
// no settings object outlives its statement.
std::unique_ptr<TSettings> EtcSettings()
{
    return CreateSettings(SettingsHost().m_sSettingsRoot + kEtcKey, true);
}

QCheckBox *NewBox(QWidget *pParent, const char *pName, const QString &sCaption, bool bChecked)
{
    auto *pBox = new QCheckBox(sCaption, pParent);
    pBox->setObjectName(QLatin1String(pName));
    pBox->setChecked(bChecked);
    return pBox;
}

// The procedures and functions of the schema, listed after the tables.
std::vector<TTableListPickerEntry> ListProcedures(TKqExConnection &Connection, const QString &sSchema)
{
    // Each entry carries its TProcInfo as the attached object, which SelectedEntries later casts
    // back. The prefix tells functions from procedures; every type other than ptFunction is shown
    // as a procedure.
    std::vector<TTableListPickerEntry> entries;
    const std::unique_ptr<TProcList> procs = Connection.CreateProcedureList(sSchema);
    for (qsizetype i = 0; i < procs->Count(); ++i) {
        const std::shared_ptr<TProcInfo> info = procs->GetProcInfo(i);
        entries.push_back({ procs->ProcList().Strings(i), info->SchemaName(), kProcedureImage,
            info->ProcType() == ptFunction ? QStringLiteral("<Function> ") : QStringLiteral("<Procedure> "), info });
    }
    return entries;
}

// Gives null when the main window is not a TfrmSqlEx or its new editor is not a TfrmSqlQuery. The
// click handler checks for that.
TfrmSqlQuery *MainWindowSqlEditor(TKqExConnection *pConnection)
{
    auto *pMain = qobject_cast<TfrmSqlEx *>(ShellServices().MainWindow().MainWindow());
    return pMain ? qobject_cast<TfrmSqlQuery *>(pMain->NewSqlEditor(pConnection)) : nullptr;
}

} // namespace

TfrmObjectSource::TfrmObjectSource(QWidget *pOwner)
    : TSmallDialog(pOwner)
    , NewSqlEditor(MainWindowSqlEditor)
{
    setObjectName(QStringLiteral("frmObjectSource"));
    setWindowTitle(QStringLiteral("オブジェクトソースのリバース生成"));
    GradationBox1 = CreateDialogBackground(*this);
    auto *pLayout = new QVBoxLayout(GradationBox1);
    Picker = new TTableListPicker(GradationBox1, true);
    ckListStoredProcedure = NewBox(Picker, "ckListStoredProcedure", QStringLiteral("プロシージャ"), false);
    Picker->AddKindBox(ckListStoredProcedure);
    pLayout->addWidget(Picker, 1);
    ckCreateFK = NewBox(GradationBox1, "ckCreateFK", QStringLiteral("参照整合性制約をリバース生成する"), true);
    ckCreateIndex = NewBox(GradationBox1, "ckCreateIndex",
        QStringLiteral("テーブルの主キー以外に対応するインデックスをリバース生成する"), true);
    ckCreateIndexPk = NewBox(GradationBox1, "ckCreateIndexPk",
        QStringLiteral("テーブルの主キーに対応するインデックスをリバース生成する"), false);
    // The three option boxes are read only when the script is generated, so they need no signal of
    // their own.
    for (QCheckBox *pBox : { ckCreateFK, ckCreateIndex, ckCreateIndexPk })
        pLayout->addWidget(pBox);

    lbProgress = new QLabel(QStringLiteral("進捗 :"), GradationBox1);
    ProgressBar = new QProgressBar(GradationBox1);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    btObjectSource = new TBitBtn(GradationBox1);
    btObjectSource->setObjectName(QStringLiteral("btObjectSource"));
    btObjectSource->setText(QStringLiteral("ソース生成"));
    btClose = new TBitBtn(GradationBox1);
    btClose->setObjectName(QStringLiteral("btClose"));
    btClose->setText(QStringLiteral("閉じる(&C)"));
    auto *pBottom = new QHBoxLayout;
    pBottom->addWidget(lbProgress);
    pBottom->addWidget(ProgressBar, 1);
    pBottom->addWidget(btObjectSource);
    pBottom->addWidget(btClose);
    pLayout->addLayout(pBottom);
    ShellServices().MainWindow().LoadPicture(btClose, QStringLiteral("Common"), QStringLiteral("close"));
    ShellServices().FormAppearance().SwapMacButtonLayout(btObjectSource, btClose);
    resize(720, 560);

    GuardHandler([this] { Picker->ckEasyMultiSelect->setChecked(EtcSettings()->ReadBool(kEasyMultiSelect, false)); });
    // Connected after the box got its initial unchecked state, so the lister is first set when the
    // user toggles the box.
    connect(ckListStoredProcedure, &QCheckBox::toggled, this, [this] { UpdateProcedureLister(); });
    connect(btObjectSource, &QPushButton::clicked, this, [this] { GuardHandler([this] { btObjectSourceClick(); }); });
    connect(btClose, &QPushButton::clicked, this, &TfrmObjectSource::reject);
}

// Runs however the dialog was closed, so the check box state is kept after a cancel too. The
// picker is a child widget and still exists here, because Qt deletes children in the base
// destructor. An exception leaving a destructor would end the program, hence the log entry
// instead.
TfrmObjectSource::~TfrmObjectSource()
{
    try {
        EtcSettings()->WriteBool(kEasyMultiSelect, Picker->ckEasyMultiSelect->isChecked());
    } catch (const std::exception &e) {
        GlobalLogger().WriteError(QStringLiteral("Object source: settings not written: ") + ExceptionMessage(e));
    }
}

// A default-constructed lister takes the procedures out again when the box is cleared.
void TfrmObjectSource::UpdateProcedureLister()
{
    Picker->SetExtraLister(ckListStoredProcedure->isChecked() ? TTableListPicker::TExtraLister(ListProcedures)
                                                              : TTableListPicker::TExtraLister());
}

void TfrmObjectSource::FormShow()
{
    SetThemeColor(*this);
    // Without a connection the dialog still opens and gets its theme colours, but the picker is
    // not prepared.
    if (!m_TargetConnection)
        return;
    Picker->SetConnection(m_TargetConnection);
    GuardHandler([this] { Picker->Prepare(true); });
}

void TfrmObjectSource::ListupTables(const QString &sSchema, const QString &sFilter)
{
    // Set here as well as in FormShow, so listing also works when the dialog has not been shown.
    Picker->SetConnection(m_TargetConnection);
    Picker->ListupTables(sSchema, sFilter);
}

// Each entry has its table info or its procedure info filled and the other one null. Two tables
// and one procedure give three entries, with the procedure at index 2 and its table pointer null.
std::vector<TObjectSourceEntry> TfrmObjectSource::SelectedEntries() const
{
    std::vector<TObjectSourceEntry> entries;
    const TNamedList tables = Picker->SelectedTables();
    for (qsizetype i = 0; i < tables.Count(); ++i)
        entries.push_back({ tables.Strings(i), std::dynamic_pointer_cast<TTableInfo>(tables.Objects(i)), nullptr });
    for (const TTableListPickerEntry &extra : Picker->SelectedExtras())
        entries.push_back({ extra.sName, nullptr, std::dynamic_pointer_cast<TProcInfo>(extra.Object) });
    return entries;
}

void TfrmObjectSource::btObjectSourceClick()
{
    const std::vector<TObjectSourceEntry> entries = SelectedEntries();
    if (entries.empty()) {
        AppMessageBox(QStringLiteral("テーブルを1つ以上選択してください。"), MB_OK);
        return;
    }
    if (!m_TargetConnection)
        return;
    TKqExConnection &connection = *m_TargetConnection;
    // The entry count is only the starting range: three entries give 0 to 3, and each progress
    // report then sets its own maximum.
    ProgressBar->setRange(0, int(entries.size()));
    ProgressBar->setValue(0);
    TObjectSourceOptions options;
    options.bCreateFK = ckCreateFK->isChecked();
    options.bCreateIndex = ckCreateIndex->isChecked();
    options.bCreateIndexPk = ckCreateIndexPk->isChecked();

    // The worker owns what it writes: after an Esc it finishes on its own.
    auto lines = std::make_shared<QStringList>();
    // Shared ownership keeps the flag alive for as long as the worker's lambda holds its copy, so
    // the raw pointer given to Create stays valid after this method has been left.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    QPointer<QProgressBar> bar(ProgressBar);
    // Widgets may be touched only in the GUI thread, so each report is queued to qApp, which lives
    // there. The bar may be gone by the time the call is delivered; the QPointer is then null and
    // the report is dropped.
    const TObjectSourceScript::TProgress progress = [bar](int nPosition, int nMax) {
        QMetaObject::invokeMethod(
            qApp,
            [bar, nPosition, nMax] {
                if (bar) {
                    bar->setMaximum(nMax);
                    bar->setValue(nPosition);
                }
            },
            Qt::QueuedConnection);
    };
    try {
        // The entries, options and callback are copied into the lambda, so the worker does not
        // depend on this method's locals for them. The lines are read below only after a normal
        // return, never after an abort.
        WaitForCatalogWork(connection, [&connection, entries, options, progress, lines, cancel] {
            *lines = TObjectSourceScript::Create(connection, entries, options, progress, cancel.get());
        });
    } catch (const EVelqAbort &) {
        // Raise the flag before leaving, so that the worker still running can see it. The rethrow
        // skips the editor and accept(), which leaves the dialog open.
        cancel->store(true);
        throw;
    }
    // Delivers progress calls still waiting in the queue, so the bar shows the last reported
    // position before the dialog goes on to close.
    QCoreApplication::sendPostedEvents(qApp, QEvent::MetaCall);
    TfrmSqlQuery *pEditor = NewSqlEditor ? NewSqlEditor(m_TargetConnection) : nullptr;
    // With no editor the script is dropped and only the log tells of it; the dialog stays open.
    if (!pEditor) {
        GlobalLogger().WriteError(QStringLiteral("Object source: no SQL editor to take the script"));
        return;
    }
    pEditor->SetSql(lines->join(u'\n'));
    // The separator has to match the script, whose statements are divided by lines holding only a
    // slash.
    pEditor->SetSqlSeparator(mssSlash);
    accept();
}

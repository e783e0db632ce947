/*
 * Runs a table definition dialog: a table picker, an options area and a writer that works on a
 * worker while the dialog stays open. FormShow prepares the picker and the trigger option from
 * m_TargetConnection, which must be set before showing. The derived dialog's write click is
 * expected to hand its writing function to RunWriter, which locks the inputs, passes progress back
 * to ShowProgress and restores everything at the end. During a run m_bRunning makes reject ask for
 * a stop through m_bCancel instead of closing.
 */
#include "tablespec/ui/TableSpecificationDialogBase.h"

#include "core/Colors.h"
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "core/ShellServices.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/KqWorkerRun.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "tablespec/ui/DefinitionDialogParts.h"
#include "transfer/ui/ImportWait.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/TableListPicker.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kEtcKey = QStringLiteral("Option\\Etc");
const QString kEasyMultiSelect = QStringLiteral("EasyMultiSelect");

} // namespace

TTableSpecificationDialogBase::TTableSpecificationDialogBase(
    QWidget *pOwner, const QString &sObjectName, const QString &sCaption, const QString &sCreateCaption)
    : TSmallDialog(pOwner)
{
    setObjectName(sObjectName);
    setWindowTitle(sCaption);
    GradationBox1 = CreateDialogBackground(*this);
    auto *pLayout = new QVBoxLayout(GradationBox1);
    shapeDBColor = new QFrame(GradationBox1);
    shapeDBColor->setObjectName(QStringLiteral("shapeDBColor"));
    shapeDBColor->setFixedSize(14, 14);
    shapeDBColor->setFrameShape(QFrame::Box);
    shapeDBColor->setAutoFillBackground(true);
    // Stays hidden until FormShow finds a connection that has a colour.
    shapeDBColor->hide();
    auto *pTop = new QHBoxLayout;
    pTop->addWidget(shapeDBColor);
    pTop->addStretch();
    pLayout->addLayout(pTop);
    Picker = new TTableListPicker(GradationBox1, true);
    pLayout->addWidget(Picker, 1);
    m_OptionsArea = new QWidget(GradationBox1);
    m_OptionsArea->setObjectName(QStringLiteral("OptionsArea"));
    m_OptionsGrid = new QGridLayout(m_OptionsArea);
    m_OptionsGrid->setContentsMargins(0, 0, 0, 0);
    pLayout->addWidget(m_OptionsArea);
    // Created here but not added to the grid, so the derived dialog decides which cell it goes in.
    ckOutputTrigger = new QCheckBox(QStringLiteral("トリガー情報を出力する"), m_OptionsArea);
    ckOutputTrigger->setObjectName(QStringLiteral("ckOutputTrigger"));
    ckOutputTrigger->setChecked(true);

    ProgressBar = new QProgressBar(GradationBox1);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setValue(0);
    // The bar's own percentage is switched off because lbProgress shows the count as text.
    ProgressBar->setTextVisible(false);
    lbProgress = new QLabel(GradationBox1);
    lbProgress->setObjectName(QStringLiteral("lbProgress"));
    CreateWriteButtons(GradationBox1, sCreateCaption, btCreateTableSpecification, btClose);
    auto *pBottom = new QHBoxLayout;
    pBottom->addWidget(ProgressBar, 1);
    pBottom->addWidget(lbProgress);
    pBottom->addWidget(btCreateTableSpecification);
    pBottom->addWidget(btClose);
    pLayout->addLayout(pBottom);
    ChooseFolder = &BrowseForFolder;
    OpenUrl = &OpenWithDesktop;

    GuardHandler([this] {
        Picker->ckEasyMultiSelect->setChecked(OpenSettings(kEtcKey)->ReadBool(kEasyMultiSelect, false));
    });
    connect(btCreateTableSpecification, &QPushButton::clicked, this,
        [this] { GuardHandler([this] { btCreateTableSpecificationClick(); }); });
    connect(btClose, &QPushButton::clicked, this, &TTableSpecificationDialogBase::reject);
}

// The picker can still be read here, since Qt deletes child widgets only after this body has
// finished. The catch matters because an exception leaving a destructor would end the program.
TTableSpecificationDialogBase::~TTableSpecificationDialogBase()
{
    try {
        OpenSettings(kEtcKey)->WriteBool(kEasyMultiSelect, Picker->ckEasyMultiSelect->isChecked());
    } catch (const std::exception &e) {
        GlobalLogger().WriteError(QStringLiteral("Table specification: settings not written: ") + ExceptionMessage(e));
    }
}

std::unique_ptr<TSettings> TTableSpecificationDialogBase::OpenSettings(const QString &sSubKey)
{
    return CreateSettings(SettingsHost().m_sSettingsRoot + sSubKey, true);
}

void TTableSpecificationDialogBase::ListupTables(const QString &sSchema, const QString &sFilter)
{
    // The connection is passed on each time, so a listing can be asked for before FormShow has
    // run.
    Picker->SetConnection(m_TargetConnection);
    Picker->ListupTables(sSchema, sFilter);
}

int TTableSpecificationDialogBase::SearchTable(const QString &sTableName)
{
    return Picker->SearchTable(sTableName);
}

// Without a connection only the theme is applied, and the picker and the trigger option stay as
// the constructor left them.
void TTableSpecificationDialogBase::FormShow()
{
    SetThemeColor(*this);
    if (!m_TargetConnection)
        return;
    const TColor color = m_TargetConnection->Color();
    shapeDBColor->setVisible(color != clNone);
    if (color != clNone) {
        // The frame fills its background from the palette's Window role, so changing that role is
        // what colours the square.
        QPalette palette = shapeDBColor->palette();
        palette.setColor(QPalette::Window, ColorToQColor(color));
        shapeDBColor->setPalette(palette);
    }
    Picker->SetConnection(m_TargetConnection);
    GuardHandler([this] { Picker->Prepare(true); });
    m_bTriggerSupport = m_TargetConnection->IsSupport(dbfTrigger);
    // Cleared as well as disabled, so code that reads only the tick gets false for a database
    // without triggers. Where triggers are supported, the present tick is kept.
    if (!m_bTriggerSupport)
        ckOutputTrigger->setChecked(false);
    ckOutputTrigger->setEnabled(m_bTriggerSupport);
}

// Both the close button and the Escape key arrive here. During a run the call only raises the flag
// whose address the writer was given, so the user has to close again once the writer has stopped.
void TTableSpecificationDialogBase::reject()
{
    if (m_bRunning) {
        // The writer stops before its next table; the dialog stays.
        m_bCancel = true;
        return;
    }
    TSmallDialog::reject();
}

void TTableSpecificationDialogBase::ShowProgress(int nPosition, int nMax)
{
    // The maximum goes first because QProgressBar ignores a value outside its range. After a run
    // over 5 tables, position 12 of 20 would be dropped if the range still ended at 5.
    ProgressBar->setMaximum(nMax);
    ProgressBar->setValue(nPosition);
    lbProgress->setText(QStringLiteral("%1/%2").arg(nPosition).arg(nMax));
}

// Needs a connection, which is dereferenced without a check.
void TTableSpecificationDialogBase::RunWriter(const TWriterRun &Write)
{
    TKqExConnection &connection = *m_TargetConnection;
    // Reserved before anything in the dialog changes, so an exception at this point leaves the
    // inputs enabled and the cursor alone. Being declared before restore, the reservation is also
    // destroyed after it.
    const TKqBusyReservation reservation = connection.ReserveBusy();
    // Clears a request left over from an earlier run, which would otherwise stop this one at once.
    m_bCancel = false;
    m_bRunning = true;
    // The listing must not be rebuilt while the writer reads its entries.
    for (QWidget *pInput : { static_cast<QWidget *>(Picker), m_OptionsArea,
             static_cast<QWidget *>(btCreateTableSpecification) })
        pInput->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // Its destructor runs on a normal return and on an exception alike, so the dialog cannot stay
    // locked when the writer fails.
    struct TRestore
    {
        TTableSpecificationDialogBase &Form;
        ~TRestore()
        {
            // The last progress the worker queued shows before the buttons come back.
            QCoreApplication::sendPostedEvents(qApp, QEvent::MetaCall);
            QApplication::restoreOverrideCursor();
            for (QWidget *pInput : { static_cast<QWidget *>(Form.Picker), Form.m_OptionsArea,
                     static_cast<QWidget *>(Form.btCreateTableSpecification) })
                pInput->setEnabled(true);
            Form.m_bRunning = false;
        }
    } restore { *this };
    // Queued progress calls may be delivered after the dialog has been destroyed; the guarded
    // pointer is null by then and the call does nothing.
    QPointer<TTableSpecificationDialogBase> self(this);
    const TDocumentOutputProgressEvent progress = [self](int nPosition, int nMax) {
        // Queued because the writer reports from the worker, while widgets may be touched only on
        // the GUI thread. The receiver is qApp, the same object whose posted events TRestore
        // flushes; with another receiver the last progress would miss that flush.
        QMetaObject::invokeMethod(
            qApp,
            [self, nPosition, nMax] {
                if (self)
                    self->ShowProgress(nPosition, nMax);
            },
            Qt::QueuedConnection);
    };
    // The work refers to Write and progress by reference, so this call must not return before the
    // worker has finished with them. The second function raises the same flag as reject, so both
    // ways of cancelling reach the writer through one pointer.
    RunReservedOnWorker(
        connection, reservation, [&] { Write(progress, &m_bCancel); }, [this] { m_bCancel = true; },
        DialogWorkWait());
}


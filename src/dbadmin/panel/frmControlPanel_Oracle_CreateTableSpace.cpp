/*
 * Creates a tablespace with its first file from a form whose usable parts depend on the chosen
 * type. ShowModal first asks the server for the default file destination and the cache sizes, and
 * offers only block sizes that have a cache. EnableSettings then keeps the controls in step with
 * the type and clears inputs that do not fit it. On OK, Spec reads the controls into a
 * TOracleTableSpaceSpec, which becomes one statement executed through Run. The connection has to
 * be set before ShowModal for the lookups to take place.
 */
#include "dbadmin/panel/frmControlPanel_Oracle_CreateTableSpace.h"

#include "core/HandlerGuard.h"
#include "db/connection/KqExConnection.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

TfrmControlPanel_Oracle_CreateTableSpace::TfrmControlPanel_Oracle_CreateTableSpace(QWidget *pParent)
    : TAdminDialog(
        QStringLiteral("frmControlPanel_Oracle_CreateTableSpace"), QStringLiteral("表領域の作成"), false, pParent)
{
    QWidget *pBox = GradationBox1;
    // A default-constructed spec supplies the starting values of the extent size, the segment box
    // and the online box, so the form and the spec agree on them.
    const TOracleTableSpaceSpec Defaults;
    cmbTableSpaceType = new QComboBox(pBox);
    cmbTableSpaceType->setObjectName(QStringLiteral("cmbTableSpaceType"));
    // The order is a contract: the index goes into the spec as nType, and EnableSettings tests it
    // by number. 0 and 1 are the permanent types, 2 is temporary and 3 is undo.
    cmbTableSpaceType->addItems({ QStringLiteral("ローカル管理 表領域"), QStringLiteral("大型ファイル 表領域"),
        QStringLiteral("一時 表領域"), QStringLiteral("UNDO 表領域") });
    txTableSpaceName = new QLineEdit(pBox);
    txTableSpaceName->setObjectName(QStringLiteral("txTableSpaceName"));
    cmbBlockSize = new QComboBox(pBox);
    cmbBlockSize->setObjectName(QStringLiteral("cmbBlockSize"));
    // This entry must stay at index 0, because Spec takes a block size only from an index above 0
    // and EnableSettings returns to 0 for types without a choice.
    cmbBlockSize->addItem(QStringLiteral("(デフォルト)"));
    auto *pBlockRow = new QWidget(pBox);
    auto *pBlockLayout = new QHBoxLayout(pBlockRow);
    pBlockLayout->setContentsMargins(0, 0, 0, 0);
    cmbBlockSize->setParent(pBlockRow);
    pBlockLayout->addWidget(cmbBlockSize);
    auto *pBlockNote = new QLabel(QStringLiteral("デフォルト以外を指定する場合、そのサイズに対応する、"
                                                 "DB_nK_CACHE_SIZEが適切に設定されている必要があります。"),
        pBlockRow);
    pBlockNote->setWordWrap(true);
    pBlockLayout->addWidget(pBlockNote, 1);
    m_pForm->addRow(QStringLiteral("表領域のタイプ"), cmbTableSpaceType);
    m_pForm->addRow(QStringLiteral("表領域の名前"), txTableSpaceName);
    m_pForm->addRow(QStringLiteral("ブロックサイズ"), pBlockRow);

    DataFile = std::make_unique<TOracleDataFileGroup>(pBox,
        QStringLiteral(
            "ここではデータファイルを１つだけ指定できます。複数データファイルを作る場合は後から追加して下さい。"));
    m_pForm->addRow(DataFile->Group);

    grpSegment = new QGroupBox(QStringLiteral("セグメント領域の管理"), pBox);
    ckSegmentSpaceManagementAuto = new QCheckBox(QStringLiteral("セグメント領域の自動管理"), grpSegment);
    ckSegmentSpaceManagementAuto->setObjectName(QStringLiteral("ckSegmentSpaceManagementAuto"));
    ckSegmentSpaceManagementAuto->setChecked(Defaults.bSegmentAuto);
    (new QVBoxLayout(grpSegment))->addWidget(ckSegmentSpaceManagementAuto);

    grpExtent = new QGroupBox(QStringLiteral("エクステントの管理"), pBox);
    rbExtentSizeAuto = new QRadioButton(QStringLiteral("自動"), grpExtent);
    rbExtentSizeAuto->setObjectName(QStringLiteral("rbExtentSizeAuto"));
    rbExtentSizeAuto->setChecked(true);
    rbExtentSizeManual = new QRadioButton(QStringLiteral("手動"), grpExtent);
    rbExtentSizeManual->setObjectName(QStringLiteral("rbExtentSizeManual"));
    txExtentSize = new QLineEdit(Defaults.sExtentSize, grpExtent);
    txExtentSize->setObjectName(QStringLiteral("txExtentSize"));
    // Set by hand, since the automatic button was checked before its signal was connected.
    txExtentSize->setEnabled(false);
    auto *pExtentLayout = new QHBoxLayout(grpExtent);
    pExtentLayout->addWidget(rbExtentSizeAuto);
    pExtentLayout->addWidget(rbExtentSizeManual);
    pExtentLayout->addWidget(txExtentSize);

    grpTemporary = new QGroupBox(QStringLiteral("一時表領域"), pBox);
    txTableSpaceGroupName = new QLineEdit(grpTemporary);
    txTableSpaceGroupName->setObjectName(QStringLiteral("txTableSpaceGroupName"));
    auto *pTemporaryLayout = new QFormLayout(grpTemporary);
    pTemporaryLayout->addRow(QStringLiteral("テーブルスペースグループ名"), txTableSpaceGroupName);

    ckOnline = new QCheckBox(QStringLiteral("作成直後にオンラインにする"), pBox);
    ckOnline->setObjectName(QStringLiteral("ckOnline"));
    ckOnline->setChecked(Defaults.bOnline);
    m_pForm->addRow(grpExtent);
    m_pForm->addRow(grpSegment);
    m_pForm->addRow(grpTemporary);
    m_pForm->addRow(ckOnline);

    const auto enable = [this] {
        GuardHandler([this] { EnableSettings(); });
    };
    // Connected only now that the controls exist. Filling the type box already changed its index
    // from -1 to 0, and EnableSettings at that point would have used pointers that were still
    // null.
    connect(cmbTableSpaceType, &QComboBox::currentIndexChanged, this, enable);
    connect(DataFile->ckDataFileAutoExtend, &QCheckBox::toggled, this, enable);
    connect(DataFile->ckUsingOMF, &QCheckBox::toggled, this, enable);
    // The two buttons share a parent and exclude each other, so the signal of one covers a change
    // in either direction.
    connect(rbExtentSizeAuto, &QRadioButton::toggled, this,
        [this] { txExtentSize->setEnabled(rbExtentSizeManual->isChecked()); });
    connect(btOk, &QPushButton::clicked, this, [this] { GuardHandler([this] { btOkClick(); }); });
    // Puts the controls into the state for type 0. The file destination is still empty here, so
    // the OMF box starts disabled.
    EnableSettings();
    resize(620, 640);
}

TfrmControlPanel_Oracle_CreateTableSpace::~TfrmControlPanel_Oracle_CreateTableSpace() = default;

int TfrmControlPanel_Oracle_CreateTableSpace::ShowModal()
{
    if (m_Connection) {
        auto Answers = std::make_shared<QStringList>();
        // One piece of work makes all the lookups and appends the answers in a fixed order: the
        // file destination first, then one cache size for each entry of BlockSizes. The reading
        // below relies on that order.
        Run([Answers](TKqExConnection &Connection) {
            *Answers << Connection.Query1(OracleStorageSql::DbCreateFileDest);
            for (const QString &sSize : OracleStorageSql::BlockSizes)
                *Answers << Connection.Query1(OracleStorageSql::CacheSize(sSize));
        });
        m_sDbCreateFileDest = Answers->value(0);
        if (!m_sDbCreateFileDest.isEmpty()) {
            // The destination must be stored in the member before this, because EnableSettings
            // decides from it whether the OMF box is enabled.
            DataFile->ckUsingOMF->setChecked(true);
            EnableSettings();
        }
        for (int i = 0; i < OracleStorageSql::BlockSizes.size(); ++i) {
            // Offset by one because answer 0 is the destination: block size 0 belongs to answer 1,
            // block size 1 to answer 2. An empty answer or "0" means no cache is configured, and
            // that size is not offered.
            const QString sValue = Answers->value(i + 1);
            if (!sValue.isEmpty() && sValue != QLatin1String("0"))
                cmbBlockSize->addItem(OracleStorageSql::BlockSizes.at(i));
        }
    }
    EnableSettings();
    return exec();
}

// Derives the state afresh from the type and the stored destination, so it can be called
// repeatedly and in any order with the signals.
void TfrmControlPanel_Oracle_CreateTableSpace::EnableSettings()
{
    const int nType = cmbTableSpaceType->currentIndex();
    const bool bPermanent = nType == 0 || nType == 1;
    ckOnline->setEnabled(bPermanent);
    cmbBlockSize->setEnabled(bPermanent);
    grpExtent->setEnabled(bPermanent);
    grpSegment->setEnabled(bPermanent);
    // Disabling a combo box keeps its selection. If index 2 was chosen for type 0 and the type
    // becomes 2, the index returns to 0 and Spec leaves sBlockSize at its default.
    if (!bPermanent)
        cmbBlockSize->setCurrentIndex(0);
    grpTemporary->setEnabled(nType == 2);
    // Cleared for the same reason: a group name typed for a temporary tablespace must not reach
    // the spec of another type.
    if (nType != 2)
        txTableSpaceGroupName->clear();
    // Without a default destination on the server the box cannot be chosen by hand.
    DataFile->ckUsingOMF->setEnabled(!m_sDbCreateFileDest.isEmpty());
    DataFile->EnableSettings();
}

// Copies the extent, segment and online settings even while their controls are disabled, so
// whoever uses the spec has to look at nType before applying them.
TOracleTableSpaceSpec TfrmControlPanel_Oracle_CreateTableSpace::Spec() const
{
    TOracleTableSpaceSpec Spec;
    Spec.nType = cmbTableSpaceType->currentIndex();
    Spec.sName = txTableSpaceName->text();
    Spec.File = DataFile->Spec();
    if (cmbBlockSize->currentIndex() > 0)
        Spec.sBlockSize = cmbBlockSize->currentText();
    Spec.bExtentAuto = rbExtentSizeAuto->isChecked();
    Spec.sExtentSize = txExtentSize->text();
    Spec.bSegmentAuto = ckSegmentSpaceManagementAuto->isChecked();
    Spec.bOnline = ckOnline->isChecked();
    Spec.sGroupName = txTableSpaceGroupName->text();
    return Spec;
}

void TfrmControlPanel_Oracle_CreateTableSpace::btOkClick()
{
    // Spec and the statement are built before Run, so an input that raises sends nothing to the
    // server and leaves the dialog open.
    const QString sSql = OracleCreateTableSpaceStatement(Spec());
    Run([sSql](TKqExConnection &Connection) { Connection.ExecuteSQL(sSql); });
    done(mrOk);
}

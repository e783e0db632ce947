/*
 * Builds the group of data file controls inside a given parent, switches them on and off, and
 * reads them back as a TOracleDataFileSpec. The constructor fills the controls from a default
 * spec, EnableSettings derives their state from the two check boxes, and Spec copies the entries
 * out unchecked. No signal is connected here, so the owner has to call EnableSettings after either
 * box changes.
 */
#include "dbadmin/panel/OracleDataFileGroup.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

// The object name lets code find the edit by name through Qt, so renaming it can break such
// lookups.
QLineEdit *NewEdit(QWidget *pParent, const QString &sName, const QString &sText)
{
    auto *pEdit = new QLineEdit(sText, pParent);
    pEdit->setObjectName(sName);
    return pEdit;
}

} // namespace

TOracleDataFileGroup::TOracleDataFileGroup(QWidget *pParent, const QString &sNote)
{
    // A default-constructed spec supplies the starting texts, so the dialog shows 100M, 1M and an
    // empty maximum without repeating those values here.
    const TOracleDataFileSpec Defaults;
    Group = new QGroupBox(QStringLiteral("データファイル"), pParent);
    Group->setObjectName(QStringLiteral("grpDataFile"));
    auto *pForm = new QFormLayout(Group);
    if (!sNote.isEmpty()) {
        auto *pNote = new QLabel(sNote, Group);
        pNote->setWordWrap(true);
        pForm->addRow(pNote);
    }
    txDataFileName = NewEdit(Group, QStringLiteral("txDataFileName"), Defaults.sFileName);
    txDataFileInitSize = NewEdit(Group, QStringLiteral("txDataFileInitSize"), Defaults.sInitSize);
    txDataFileNextSize = NewEdit(Group, QStringLiteral("txDataFileNextSize"), Defaults.sNextSize);
    txDataFileMaxSize = NewEdit(Group, QStringLiteral("txDataFileMaxSize"), Defaults.sMaxSize);
    ckDataFileAutoExtend = new QCheckBox(QStringLiteral("自動拡張"), Group);
    ckDataFileAutoExtend->setObjectName(QStringLiteral("ckDataFileAutoExtend"));
    ckDataFileAutoExtend->setChecked(Defaults.bAutoExtend);
    ckUsingOMF = new QCheckBox(QStringLiteral("OMF (Oracle Managed Files)を利用してファイル名を自動決定する"), Group);
    // The box starts unchecked, which agrees with the spec's default; unlike auto-extend it is not
    // set from Defaults.
    ckUsingOMF->setObjectName(QStringLiteral("ckUsingOMF"));
    pForm->addRow(ckUsingOMF);
    pForm->addRow(QStringLiteral("ファイル名"), txDataFileName);
    pForm->addRow(QStringLiteral("初期サイズ"), txDataFileInitSize);
    pForm->addRow(ckDataFileAutoExtend);
    pForm->addRow(QStringLiteral("増分"), txDataFileNextSize);
    // A form row takes one field, so the edit and its hint share a container, with zero margins to
    // keep it aligned with the other rows.
    auto *pMax = new QWidget(Group);
    auto *pMaxLayout = new QHBoxLayout(pMax);
    pMaxLayout->setContentsMargins(0, 0, 0, 0);
    txDataFileMaxSize->setParent(pMax);
    pMaxLayout->addWidget(txDataFileMaxSize);
    pMaxLayout->addWidget(new QLabel(QStringLiteral("（空の場合は無制限）"), pMax));
    pForm->addRow(QStringLiteral("最大サイズ"), pMax);
}

void TOracleDataFileGroup::EnableSettings()
{
    const bool bFile = !ckUsingOMF->isChecked();
    txDataFileName->setEnabled(bFile);
    txDataFileInitSize->setEnabled(bFile);
    ckDataFileAutoExtend->setEnabled(bFile);
    // Growth needs both conditions: with OMF on, the increment and maximum stay off even while
    // auto-extend is checked.
    const bool bGrowth = bFile && ckDataFileAutoExtend->isChecked();
    txDataFileNextSize->setEnabled(bGrowth);
    txDataFileMaxSize->setEnabled(bGrowth);
}

TOracleDataFileSpec TOracleDataFileGroup::Spec() const
{
    // Disabled controls are read as well, so the flags decide which texts count. Trimming and size
    // checks are left to the statement builders.
    TOracleDataFileSpec File;
    File.sFileName = txDataFileName->text();
    File.sInitSize = txDataFileInitSize->text();
    File.sNextSize = txDataFileNextSize->text();
    File.sMaxSize = txDataFileMaxSize->text();
    File.bAutoExtend = ckDataFileAutoExtend->isChecked();
    File.bUsingOMF = ckUsingOMF->isChecked();
    return File;
}

/*
 * Wraps one code editor in a window, joins added statements line by line and gives the editor its
 * look each time the window is shown.
 */
#include "editor/frmShowSql.h"

#include "core/ShellServices.h"
#include "sql/editor/CodeAssistEditor.h"

#include <QVBoxLayout>

TfrmShowSql::TfrmShowSql(QWidget *pPopupParent)
    : QWidget(pPopupParent, Qt::Window)
{
    setObjectName(QStringLiteral("frmShowSql"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("SQL"));
    resize(560, 360);
    auto *pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    memoSql = new TCodeAssistEditor(this);
    memoSql->setObjectName(QStringLiteral("memoSql"));
    pLayout->addWidget(memoSql);
}

QString TfrmShowSql::GetSQL() const
{
    return memoSql->text();
}

void TfrmShowSql::AddSql(const QString &sSql)
{
    const QString sText = memoSql->text();
    // The first statement goes in as it is; a later one starts on a new line, so A followed by B
    // gives two lines.
    memoSql->setText(sText.isEmpty() ? sSql : sText + QLatin1Char('\n') + sSql);
}

void TfrmShowSql::showEvent(QShowEvent *pEvent)
{
    IFormAppearanceService &appearance = ShellServices().FormAppearance();
    appearance.ApplyForm(this);
    appearance.ApplyEditor(memoSql);
    // Text put in by a caller does not count as an edit.
    memoSql->setModified(false);
    QWidget::showEvent(pEvent);
}

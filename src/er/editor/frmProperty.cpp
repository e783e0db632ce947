#include "er/editor/frmProperty.h"

TfrmProperty::TfrmProperty(TfrmER *frmER, QWidget *pParent) : QWidget(pParent, Qt::Tool), m_frmER(frmER)
{
    setObjectName(QStringLiteral("frmProperty"));
    setWindowTitle(QStringLiteral("プロパティ"));
}

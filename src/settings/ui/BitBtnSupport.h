#pragma once

#include <QString>

class QPushButton;
class QWidget;

// A new picture button, made apart from the translation units that include
// the code editor: the two libraries each declare an image list class of the
// same name.
QPushButton *NewBitBtn(QWidget *pParent, const QString &sName, const QString &sCaption);

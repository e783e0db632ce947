#pragma once

#include "core/VelqError.h"

#include <QWidget>

class QPushButton;
class TERObject;
class TfrmER;

// What follows an applied property change: the diagram window refits and
// redraws, and records the one undo step "プロパティの更新".
void ERPropertyApplied(TfrmER *frmER, TERObject &ERObj);

// The base of the property frames (views, lines, shapes, subtypes): the
// property window shows the frame of the selected object's kind and settles
// its unapplied edits (m_bModified) before another object is shown or the
// window closes.
class TfrERPropertyEditor : public QWidget
{
    Q_OBJECT
public:
    TfrERPropertyEditor(const char *pName, const QString &sCaption, QWidget *pParent);

    // Takes the window and the object (which must be of the frame's kind)
    // and prepares the controls.
    void Init(TfrmER *frmER, TERObject *ERObj);
    // Copies the object into the controls and captions the host window.
    void Load();
    // Copies the controls into the object and marks the document modified.
    void Save();
    // The apply button: saves, refits, redraws and records one undo step;
    // a host shown modally then closes with OK. Nothing on a read-only
    // document.
    void btApplyClick();
    // Switches the controls by the document's read-only state: edit boxes
    // read-only, other controls disabled.
    virtual void SetEditable(bool bEditable);

    TERObject *EditedObject() const { return m_ERObj; }

    bool m_bModified = false;
    TfrmER *m_frmER = nullptr;
    QPushButton *btApply;

protected:
    virtual void InitObject(TERObject *ERObj) = 0;
    virtual void LoadControls() { }
    virtual void SaveControls() { }

    template<typename T> static T *CastObject(TERObject *ERObj)
    {
        auto *Object = dynamic_cast<T *>(ERObj);
        if (!Object)
            throw EVelqError(QStringLiteral("Invalid class typecast"));
        return Object;
    }

private:
    TERObject *m_ERObj = nullptr;
    QString m_sCaption;
};

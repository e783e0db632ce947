#pragma once

#include "db/connection/SPParamList.h"

#include <QPointer>
#include <QString>

#include <memory>

class TCodeAssistEditor;
class TfrmFunctionHint;

// What a window that shows the function hint under its editor's caret (the
// SQL editor, the stored-procedure window) offers the hint: the routine, its
// overloads, the overload shown, and a way to rebuild the hint.
class TFunctionHintTarget
{
public:
    TFunctionHintTarget() = default;
    virtual ~TFunctionHintTarget();
    TFunctionHintTarget(const TFunctionHintTarget &) = delete;
    TFunctionHintTarget &operator=(const TFunctionHintTarget &) = delete;

    // Rebuilds the hint for the call around the caret: wraps
    // m_nHintFunctionOverloadNo into 0 .. overload count - 1 and calls
    // ShowEx, or hides the hint when no routine is found there.
    virtual void ShowFunctionHint() = 0;
    // The editor the hint belongs to and stays under.
    virtual TCodeAssistEditor *FunctionHintEditor() const = 0;
    // Gives the window the keyboard focus (its editor, by default).
    virtual void FocusFunctionHintTarget();

    // The hint window, created hidden on first use with the editor as owner.
    TfrmFunctionHint *FunctionHint();
    // Hides the hint when it is shown.
    void HideFunctionHint();

protected:
    friend class TfrmFunctionHint;

    // The routine's name; empty for hints without a routine (the columns of
    // an INSERT).
    QString m_sHintFunctionName;
    // The routine's overloads.
    std::unique_ptr<TSPParamListOverloads> m_HintFunctionParamListAll;
    // The zero-based overload shown.
    int m_nHintFunctionOverloadNo = 0;
    QPointer<TfrmFunctionHint> m_frmFunctionHint;
};

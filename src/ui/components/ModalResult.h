#pragma once

// The result a modal dialog closes with (QDialog::exec answers it). Callers
// compare with these numbers, so they keep the values of the original desktop
// platform; they match the message-box identifiers IDOK .. IDCONTINUE.
enum TModalResult : int
{
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrClose = 8,
    mrHelp = 9,
    mrTryAgain = 10,
    mrContinue = 11,
    mrAll = 12,
    mrNoToAll = 13,
    mrYesToAll = 14,
};

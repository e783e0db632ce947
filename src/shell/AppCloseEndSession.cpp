#include "shell/AppCloseEndSession.h"

#include "ui/components/ModalResult.h"

TAppCloseEndSessionAnswer AppCloseEndSessionAnswer(bool bOSEndSession, TGenOSEndSession Mode,
                                                   const std::vector<bool> &HasFileName)
{
    TAppCloseEndSessionAnswer Answer;
    if (!bOSEndSession || Mode == goesDialog)
        return Answer;
    Answer.bDecided = true;
    switch (Mode) {
    case goesNoSave:
        Answer.Checks.assign(HasFileName.size(), false);
        Answer.nResult = mrClose;
        break;
    case goesSave:
        // New documents without a file would each need a file dialog; the
        // temporary save can still keep them.
        Answer.Checks = HasFileName;
        Answer.nResult = mrClose;
        break;
    default:
        Answer.nResult = mrCancel;
        break;
    }
    return Answer;
}

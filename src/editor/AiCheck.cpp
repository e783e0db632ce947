/*
 * Gates AI features behind the option, offering the options page when it is off.
 */
#include "editor/AiCheck.h"

#include "core/AppMessageBox.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "settings/KqOption.h"

bool ConfirmAiEnabled()
{
    if (GlobalOption().AiEnabled)
        return true;
    if (AppMessageBox(QStringLiteral("AIアシスタントの機能が無効化されています。有効化するにはオプションダイアログから有効化を行い、API "
                                     "キーなどの設定を行う必要があります。\rオプションダイアログから設定を行いますか？"),
            MB_YESNO | MB_ICONQUESTION)
        != IDYES)
        return false;
    ShellServices().MainWindow().ShowAiOptions();
    // The option is read again here because the page may have changed it.
    return GlobalOption().AiEnabled;
}

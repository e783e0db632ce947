#include "ai/AiAssistant.h"
#include "ai/ui/AiDialogs.h"
#include "ai/ui/frAiAssistant.h"
#include "core/AppMessageBox.h"
#include "core/Logger.h"
#include "core/VelqError.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/connection/odbc/KqOdbcConnectionProvider.h"
#include "dbadmin/list/frmDBAddDel.h"
#include "dbadmin/panel/ControlPanels.h"
#include "dbtools/frmSqlStoredProc.h"
#include "editor/frmSqlQuery.h"
#include "editor/frmSqlScript.h"
#include "mcp/service/ui/frmSqlExMcp.h"
#include "script/ui/KqApplication.h"
#include "er/editor/frmER.h"
#include "er/generate/ui/ERGenerateDialogs.h"
#include "script/ui/frmScriptEditor.h"
#include "shell/CommandLine.h"
#include "shell/LangResource.h"
#include "shell/frmSqlEx.h"
#include "table/ui/frmSqlTable.h"
#include "table/ui/TableDialogs.h"
#include "tablespec/ui/TableSpecificationDialogs.h"
#include "transfer/ui/ExportDialogs.h"
#include "transfer/ui/ImportDialogs.h"
#include "transfer/ui/TransferDialogs.h"
#include "ui/components/ControlRoutines.h"

#include <QApplication>

#include <memory>
#include <vector>

int main(int argc, char *argv[])
{
    // The argument memory as the system shows it in the process list; the
    // application may reorder its pointers.
    std::vector<char *> rawArguments(argv, argv + argc);
    // The AI chat page's browser shares the program's OpenGL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // The switches are read from this copy only; the passwords among them
    // are blanked where other users of the machine could read them.
    const QStringList ssArguments = QApplication::arguments();
    TCommandLine::BlankSecrets(int(rawArguments.size()), rawArguments.data());
    // Logging is on when the user has created velq.log beside the program.
    StartGlobalLogger();
    try {
        SelectUILanguage();
        QApplication::setApplicationName(QStringLiteral("Kq:SQL Dv-4"));
        // Every "Internal" definition connects through the native provider.
        TKqNativeConnectionProvider::Register();
        // ODBC definitions and OLE DB strings connect through unixODBC.
        RegisterOdbcConnectionProvider();
        // The AI providers register by service name.
        RegisterAiServices();
        // Coloured copies put HTML beside the plain text on the clipboard.
        InstallHtmlClipboardWriter();

        const auto frmSqlEx = std::make_unique<TfrmSqlEx>(ssArguments);
        RegisterSqlQueryDocument(*frmSqlEx);
        RegisterERDocument(*frmSqlEx);
        RegisterScriptEditorDocument(*frmSqlEx);
        RegisterERGenerateDialogs(*frmSqlEx);
        RegisterTableWindows(*frmSqlEx);
        RegisterTableDialogs(*frmSqlEx);
        RegisterImportDialogs(*frmSqlEx);
        RegisterTransferDialogs(*frmSqlEx);
        RegisterExportDialogs(*frmSqlEx);
        RegisterTableSpecificationDialogs(*frmSqlEx);
        RegisterControlPanels(*frmSqlEx);
        RegisterDbToolsWindows(*frmSqlEx);
        RegisterAiDialogs(*frmSqlEx);
        RegisterAiAssistantPane(*frmSqlEx);
        KqScript::RegisterScriptApplication(*frmSqlEx);
        // Last: the service may start at once and answer for every window.
        RegisterMcpService(*frmSqlEx);
        frmSqlEx->RegisterDefinitionListWindow([pMain = frmSqlEx.get()] {
            TfrmDBAddDel window(pMain);
            window.exec();
        });
        frmSqlEx->RegisterSqlScriptWindow([pMain = frmSqlEx.get()] {
            TfrmSqlScript window(pMain);
            window.m_Connection = pMain->SelectedDatabaseConnection();
            window.exec();
        });
        frmSqlEx->show();
        app.exec();
    } catch (const std::exception &e) {
        // The last chance: the main window could not be made or the loop failed.
        const auto *pVelq = dynamic_cast<const EVelqError *>(&e);
        const QString sText = pVelq ? pVelq->Message() : QString::fromUtf8(e.what());
        GlobalLogger().WriteError(sText);
        AppMessageBox(sText, MB_OK | MB_ICONSTOP);
        return 1;
    }
    return 0;
}

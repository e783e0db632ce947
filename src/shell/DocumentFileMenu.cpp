/*
 * Fills the two shared ends of a document window's File menu, leaving the caller room to add its
 * own entries between the two calls. Commands are made through the caller's AddCommand, while the
 * history submenu and the separator go in directly, so call order is menu order. The main window
 * is looked up when a command runs or the menu opens, not when the menu is built.
 */
#include "shell/DocumentFileMenu.h"

#include "core/HandlerGuard.h"
#include "core/ShellServices.h"
#include "shell/frmSqlEx.h"

#include <QAction>
#include <QMenu>

namespace {

// Null when the shell's main window is of another type, so callers test the result before using
// it.
TfrmSqlEx *Main()
{
    return dynamic_cast<TfrmSqlEx *>(ShellServices().MainWindow().MainWindow());
}

} // namespace

QMenu *NewDocumentFileMenu(QWidget *pDocument, const TAddDocumentCommand &AddCommand)
{
    auto *menuFile = new QMenu(QStringLiteral("ファイル(&F)"), pDocument);
    menuFile->setObjectName(QStringLiteral("menuFile"));
    AddCommand(menuFile, "menuFileNewDocument", QStringLiteral("新規(&N)..."), QKeySequence(Qt::CTRL | Qt::Key_N), [] {
        if (TfrmSqlEx *pMain = Main())
            pMain->NewDocument();
    });
    AddCommand(menuFile, "menuFileOpenDocument", QStringLiteral("開く(&O)..."), QKeySequence(Qt::CTRL | Qt::Key_O), [] {
        if (TfrmSqlEx *pMain = Main())
            pMain->OpenDocument();
    });
    return menuFile;
}

QAction *AddDocumentFileMenuEnd(QMenu *menuFile, QWidget *pDocument, const TAddDocumentCommand &AddCommand)
{
    QMenu *menuFileHistory = menuFile->addMenu(QStringLiteral("最近使ったファイル"));
    menuFileHistory->setObjectName(QStringLiteral("menuFileHistory"));
    menuFile->addSeparator();
    QAction *menuFileFileExt = AddCommand(menuFile, "menuFileFileExt", QStringLiteral("ファイルの関連付け..."), QKeySequence(),
        [pDocument] { ShellServices().MainWindow().ShowFileAssociations(pDocument); });
    // With pDocument as context the connection ends with the document, so the lambda does not run
    // for a destroyed window.
    QObject::connect(menuFile, &QMenu::aboutToShow, pDocument, [pDocument, menuFileHistory, menuFileFileExt] {
        // Emptied before the early return below, so entries of an earlier opening neither pile up
        // nor linger when there is no main window.
        menuFileHistory->clear();
        const TfrmSqlEx *pMain = Main();
        // A store-installed program leaves file associations to the store.
        menuFileFileExt->setEnabled(!pMain || !pMain->IsStoreAppMode());
        if (!pMain)
            return;
        for (const QString &sFileName : pMain->FileHistory())
            QObject::connect(menuFileHistory->addAction(sFileName), &QAction::triggered, pDocument, [sFileName] {
                // The handler holds its own copy of the name, because it runs long after this loop
                // has ended.
                GuardHandler([sFileName] {
                    if (TfrmSqlEx *pOpener = Main())
                        pOpener->OpenFile(sFileName, nullptr);
                });
            });
    });
    AddCommand(menuFile, "menuFileClose", QStringLiteral("タブを閉じる"), QKeySequence(Qt::CTRL | Qt::Key_W), [pDocument] {
        // A document that sits in a parent is closed through that parent; one without a parent
        // closes itself.
        if (QWidget *pSub = pDocument->parentWidget())
            pSub->close();
        else
            pDocument->close();
    });
    AddCommand(menuFile, "menuFileExit", QStringLiteral("終了(&X)"), QKeySequence(), [] {
        if (TfrmSqlEx *pMain = Main())
            pMain->close();
    });
    return menuFileFileExt;
}

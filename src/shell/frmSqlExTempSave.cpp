// The temporary save of the open documents when the program ends, and their
// load at the next start.

#include "shell/frmSqlEx.h"

#include "core/AppMessageBox.h"
#include "core/EncodingList.h"
#include "core/Logger.h"
#include "core/MessageBoxFlags.h"
#include "core/VelqError.h"
#include "shell/TempSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

// Codes a window's state as 2 maximized, 1 minimized, 0 normal; placeWindow in TempLoad decodes
// the same numbers, so both must change together. A null window counts as maximized.
int WindowStateCode(const QMdiSubWindow *pSub)
{
    if (!pSub || pSub->isMaximized())
        return 2;
    return pSub->isMinimized() ? 1 : 0;
}

// An EVelqError hands over its own message; what() of another exception is decoded as UTF-8.
QString ErrorText(const std::exception &e)
{
    const auto *pVelq = dynamic_cast<const EVelqError *>(&e);
    return pVelq ? pVelq->Message() : QString::fromUtf8(e.what());
}

// The temporary files live in a private folder of the data folder.
QString PrivateTempDir(const QString &sDir)
{
    // Only the owner keeps access; on Unix the execute bit is what lets the owner reach files
    // inside a folder.
    QFile::setPermissions(sDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return sDir;
}

} // namespace

// Collects one record per tab, in tab order, and hands them to the session in a single Save call,
// which also runs when the list is empty.
void TfrmSqlEx::TempSave()
{
    TTempSession Session(m_sSettingsRoot, PrivateTempDir(AppInternalDir(QStringLiteral("temp"))), m_bPortable,
                         QString::number(QCoreApplication::applicationPid()));
    SetupTabControl();
    QMdiSubWindow *pActive = MDIClient->activeSubWindow();
    // With no active window the first one in the list supplies the state, so nWindowState stays
    // unset only when there are no subwindows.
    if (!pActive && !MDIClient->subWindowList().isEmpty())
        pActive = MDIClient->subWindowList().constFirst();
    std::vector<TTempDocument> Documents;
    for (int i = 0; i < TabWindowCount(); ++i) {
        TfrmKqMdiClientBase *pWindow = TabWindow(i);
        TTempDocument Document;
        // The index is the tab position, not the position in Documents: if the second of three
        // tabs gives no record, 0 and 2 are saved.
        Document.nTabIndex = i;
        if (!pWindow->GetSessionRecord(Document.Record))
            continue;
        // The state is read from pActive, so each document saved in one run carries the same code,
        // while the rectangle below is its own.
        if (pActive)
            Document.nWindowState = WindowStateCode(pActive);
        if (const QMdiSubWindow *pSub = SubWindowOf(pWindow))
            Document.WindowRect = pSub->geometry();
        Documents.push_back(std::move(Document));
    }
    Session.Save(Documents, TTempSession::CurrentStamp());
}

// Reopens the recorded documents one by one. A failure is reported or logged per record and the
// loop goes on, so one bad record does not stop the others.
void TfrmSqlEx::TempLoad()
{
    m_bTempLoadMode = true;
    // Clears the flag on every way out, including an exception that leaves the function.
    struct TEnd
    {
        bool &bMode;
        ~TEnd() { bMode = false; }
    } end { m_bTempLoadMode };
    const TTempSession Session(m_sSettingsRoot, PrivateTempDir(AppInternalDir(QStringLiteral("temp"))), m_bPortable,
                               QString::number(QCoreApplication::applicationPid()));

    const auto placeWindow = [](TfrmKqMdiClientBase *pWindow, const TTempDocument &Document) {
        QMdiSubWindow *pSub = SubWindowOf(pWindow);
        if (!pSub)
            return;
        // A record without a state opens maximized, the same default WindowStateCode uses for a
        // null window.
        const int nState = Document.nWindowState.value_or(2);
        pSub->setWindowState(nState == 2 ? Qt::WindowMaximized
                                         : (nState == 1 ? Qt::WindowMinimized : Qt::WindowNoState));
        if (Document.WindowRect)
            pSub->setGeometry(*Document.WindowRect);
    };
    // With bTitle false only the use index is restored. An empty saved title leaves the window's
    // present one, but the colour is set regardless.
    const auto applyTab = [](TfrmKqMdiClientBase *pWindow, const TDocumentSessionRecord &Record, bool bTitle) {
        if (bTitle) {
            if (!Record.sTitle.isEmpty())
                pWindow->SetTitle(Record.sTitle);
            pWindow->SetTitleColor(Record.TitleColor);
        }
        pWindow->SetUseIndex(Record.nUseIndex);
    };
    // The SQL editor's settings over what the window holds now.
    const auto applySql = [](TfrmKqMdiClientBase *pWindow, const TTempDocument &Document) {
        // Starts from the window's current record, so a setting whose bHas flag is false keeps the
        // value the window already has instead of a default from the saved record.
        TDocumentSessionRecord Record;
        pWindow->GetSessionRecord(Record);
        const TDocumentSessionRecord &Saved = Document.Record;
        Record.bKeepText = true;
        if (Document.bHasDatabase)
            Record.sDatabase = Saved.sDatabase;
        if (Document.bHasRunOption)
            Record.nRunOption = Saved.nRunOption;
        if (Document.bHasSqlSeparator)
            Record.nSqlSeparator = Saved.nSqlSeparator;
        if (Document.bHasSqlErrorStop)
            Record.bSqlErrorStop = Saved.bSqlErrorStop;
        if (Document.bHasEnableMaxRecords)
            Record.bEnableMaxRecords = Saved.bEnableMaxRecords;
        if (Document.bHasMemoHeightRatio)
            Record.dMemoHeightRatio = Saved.dMemoHeightRatio;
        Record.sTitle = Saved.sTitle;
        Record.TitleColor = Saved.TitleColor;
        pWindow->SetSessionRecord(Record);
    };

    // Declared outside the try: if reading the keys fails, the list stays empty, the loop is
    // skipped and the clean-up below still runs.
    QStringList ssKeys;
    try {
        ssKeys = Session.RecordKeys();
    } catch (const std::exception &e) {
        AppMessageBox(ErrorText(e), MB_OK | MB_ICONQUESTION);
    }
    for (const QString &sKey : std::as_const(ssKeys)) {
        try {
            const std::optional<TTempRecord> Loaded = Session.ReadRecord(sKey);
            // A file record whose file no longer exists matches neither branch; it opens nothing,
            // shows no message and is still forgotten below.
            if (Loaded && Loaded->Kind == tkFile && QFileInfo::exists(Loaded->sValue)) {
                const TTempDocument &Document = Loaded->Document;
                const QString sKind = DocumentKindOfFile(Loaded->sValue);
                // Stays null when no encoding was saved or its name is unknown, so an unknown name
                // does not keep the file from being opened.
                const TEncoding *pEncoding = nullptr;
                if (!Loaded->sEncodingName.isEmpty()) {
                    try {
                        pEncoding = GetEncodingByName(Loaded->sEncodingName);
                    } catch (const std::exception &) {
                        pEncoding = nullptr;
                    }
                }
                TfrmKqMdiClientBase *pWindow = nullptr;
                try {
                    pWindow = OpenFile(Loaded->sValue, pEncoding);
                    placeWindow(pWindow, Document);
                    if (sKind == QLatin1String("sql editor"))
                        applySql(pWindow, Document);
                    applyTab(pWindow, Document.Record, true);
                } catch (const std::exception &e) {
                    // Null here means OpenFile itself threw. Otherwise the window opened but a
                    // later step failed, and it is removed rather than left half restored.
                    if (pWindow)
                        delete SubWindowOf(pWindow);
                    AppMessageBox(ErrorText(e), MB_OK | MB_ICONEXCLAMATION);
                }
            } else if (Loaded && Loaded->Kind != tkFile) {
                // For temporary kinds sValue has to be resolved by the session, whereas for tkFile
                // it is used directly as the path.
                const QString sFileName = Session.TempFilePath(Loaded->sValue);
                if (QFileInfo::exists(sFileName)) {
                    QString sText;
                    // Tells a failed read from a document whose text is simply empty, which must
                    // still be restored.
                    bool bRead = false;
                    try {
                        sText = TTempSession::ReadTempText(sFileName, Loaded->Kind == tkTempCrypt);
                        bRead = true;
                    } catch (const std::exception &e) {
                        // Kept aside, so the text can still be rescued.
                        const QString sAside = TTempSession::SetAside(sFileName);
                        AppMessageBox(QStringLiteral("一時保存されたドキュメントを読み込めませんでした。 : ") + sAside
                                          + QStringLiteral("\r\r") + ErrorText(e),
                                      MB_OK | MB_ICONEXCLAMATION);
                    }
                    if (bRead) {
                        // Upper-casing makes the suffix test ignore case: "a.tempdms" becomes
                        // "A.TEMPDMS" and opens a script editor. A name with neither suffix opens
                        // an SQL editor.
                        const QString sName = sFileName.toUpper();
                        const bool bER = sName.endsWith(QLatin1String(".TEMPKQER"));
                        const bool bScript = sName.endsWith(QLatin1String(".TEMPDMS"));
                        TfrmKqMdiClientBase *pWindow = nullptr;
                        try {
                            pWindow = bER ? NewEREditor(false) : (bScript ? NewScriptEditor() : NewSqlEditor());
                            placeWindow(pWindow, Loaded->Document);
                            TDocumentSessionRecord Record;
                            // Filled from the new window first, so only the four fields set below
                            // differ from its own values.
                            pWindow->GetSessionRecord(Record);
                            Record.sText = sText;
                            // The text has no file of its own, so the document comes back without
                            // a name and marked as modified.
                            Record.sFileName.clear();
                            Record.bFromFile = false;
                            Record.bModified = true;
                            pWindow->SetSessionRecord(Record);
                            // Removed only after the window has taken the text; an exception
                            // before this point leaves the temporary file on disk.
                            QFile::remove(sFileName);
                            if (!bER && !bScript)
                                applySql(pWindow, Loaded->Document);
                            // ER editors get just the use index, without the saved title and
                            // colour.
                            applyTab(pWindow, Loaded->Document.Record, !bER);
                        } catch (const std::exception &e) {
                            GlobalLogger().WriteError(ErrorText(e));
                            if (pWindow)
                                delete SubWindowOf(pWindow);
                        }
                    }
                }
            }
        } catch (const std::exception &e) {
            AppMessageBox(ErrorText(e), MB_OK | MB_ICONQUESTION);
        }
        // Outside the try above, so the record is forgotten whether it loaded, failed or was
        // skipped. A failure here is only logged and the next key follows.
        try {
            Session.Forget(sKey);
        } catch (const std::exception &e) {
            GlobalLogger().WriteError(ErrorText(e));
        }
    }
    try {
        Session.ForgetAllParams();
    } catch (const std::exception &e) {
        GlobalLogger().WriteError(ErrorText(e));
    }
    SetupTabControl();
    // Must follow the loop over the records, because applyTab restores the use indexes there. The
    // tab holding 0 is brought to the front.
    for (int i = 0; i < TabWindowCount(); ++i)
        if (TabWindow(i)->UseIndex() == 0)
            ActiveTabIndex(i, false);
    // The active window skipped its activation while loading: it gets it
    // once now.
    m_bTempLoadMode = false;
    // Skipped when there were no records to load.
    if (QMdiSubWindow *pActive = MDIClient->activeSubWindow(); pActive && !ssKeys.isEmpty()) {
        // Qt ignores a request to activate the window that is already active, so it is deactivated
        // first to make the activation happen again.
        MDIClient->setActiveSubWindow(nullptr);
        MDIClient->setActiveSubWindow(pActive);
    }
}

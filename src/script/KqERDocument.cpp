/*
 * Gives scripts one ER document: its settings, its lists of objects, and loading, saving and DDL
 * creation. Both constructors register the same members, and each member fetches the model
 * document at the time of the call. Settings go through small helpers that convert between script
 * values and the model's own types, while the lists are built on first read and then kept. Load,
 * Save and CreateDDL first look for a window's operations and hand the whole task over when there
 * are any; only otherwise do they work on files and the model themselves.
 */
#include "script/KqERDocument.h"

#include "core/VelqError.h"
#include "er/generate/ERCreateDDL.h"
#include "er/model/ERDocument.h"
#include "script/KqERAttributeList.h"
#include "script/KqERObjectList.h"
#include "script/KqERPageList.h"
#include "script/KqERWindow.h"

#include <QFile>
#include <QSaveFile>

#include <type_traits>

namespace KqScript {

// The window fills both roles: it does the file and DDL work, and it is passed on to the page
// list.
TKqERDocument::TKqERDocument(TERDocument *Document, IKqERWindow *Window)
    : m_Document(Document)
    , m_frmER(Window)
    , m_ClassOperations(Window)
{
    RegistMembers();
}

// m_OwnDocument is declared before m_Document and so is initialised first; the weak reference is
// therefore taken from the pointer already moved in. m_frmER stays null even when ClassOperations
// is given, so the page list gets no window.
TKqERDocument::TKqERDocument(std::unique_ptr<TERDocument> Document, IKqERWindow *ClassOperations)
    : m_OwnDocument(std::move(Document))
    , m_Document(m_OwnDocument.get())
    , m_ClassOperations(ClassOperations)
{
    RegistMembers();
}

// Defaulted here and not in the header, because destroying the unique_ptr needs the full
// TERDocument type, which the header only declares.
TKqERDocument::~TKqERDocument() = default;

void TKqERDocument::RegistMembers()
{
    RegistName(QStringLiteral("KqERDocument"));
    RegistMethod(QStringLiteral("load"), [this](const TJValueList &Args) {
        if (Args.Count() == 0)
            ThrowTooFewArguments();
        Load(Args.At(0).ToString());
        return TJValue();
    });
    RegistMethod(QStringLiteral("save"), [this](const TJValueList &Args) {
        if (Args.Count() == 0)
            ThrowTooFewArguments();
        Save(Args.At(0).ToString());
        return TJValue();
    });
    RegistMethod(QStringLiteral("createDDL"), [this](const TJValueList &Args) {
        if (Args.Count() < 2)
            ThrowTooFewArguments();
        return TJValue(CreateDDL(Args.At(0).ToBool(), Args.At(1).ToBool()));
    });

    // The lists, each made on its first read and the same object afterwards.
    const auto list = [this](const char *pName, TJObjectPtr TKqERDocument::*pField, auto Make) {
        RegistAccessor(QLatin1String(pName), [this, pField, Make] {
            // The document is fetched even when the list already exists, so reading a kept list
            // fails once the document is gone.
            TERDocument &Doc = Document();
            if (!(this->*pField))
                this->*pField = Make(Doc);
            return TJValue(this->*pField);
        });
    };
    list("objects", &TKqERDocument::m_Objects, [](TERDocument &Doc) { return MakeJObject<TKqERObjectList>(&Doc); });
    list("selectedObjects", &TKqERDocument::m_SelectedObjects,
        [](TERDocument &Doc) { return MakeJObject<TKqERSelectedObjectList>(&Doc); });
    list("commonAttributes", &TKqERDocument::m_CommonAttributes,
        [](TERDocument &Doc) { return MakeJObject<TKqERCommonAttributeList>(&Doc); });
    list("domains", &TKqERDocument::m_Domains, [](TERDocument &Doc) { return MakeJObject<TKqERDomainList>(&Doc); });
    // This list alone also needs the window, hence the capture of this. The others are made from
    // the document only.
    list("pages", &TKqERDocument::m_Pages,
        [this](TERDocument &Doc) { return MakeJObject<TKqERPageList>(&Doc, m_frmER); });
    RegistProperties();
}

void TKqERDocument::RegistProperties()
{
    const auto doc = [this]() -> TERDocument & {
        return Document();
    };
    // A property over the model's read and write accessors.
    const auto prop = [this, doc](const char *pName, auto pGet, auto pSet) {
        using TValue = std::remove_cvref_t<decltype((doc().*pGet)())>;
        // The value type is deduced from the getter with const and reference removed, so one
        // helper serves texts, numbers and flags alike.
        RegistAccessor(
            QLatin1String(pName), [doc, pGet] { return ERField::ToScript(TValue((doc().*pGet)())); },
            [doc, pSet](const TJValue &Value) {
                TERDocument &Doc = doc();
                TValue v {};
                // The script value is converted into a local first; the model's setter runs only
                // after the conversion has succeeded.
                ERField::FromScript(Value, v);
                (Doc.*pSet)(v);
            });
    };
    // An enumerated setting: a value outside 0 .. nMax fails and is not kept.
    const auto ordinal = [this, doc](const char *pName, auto pGet, auto pSet, int nMax) {
        // Names the property in the range error, for example KqERDocument.viewFormat.
        const QString sRangeName = QStringLiteral("KqERDocument.") + QLatin1String(pName);
        using TValue = std::remove_cvref_t<decltype((doc().*pGet)())>;
        RegistAccessor(
            QLatin1String(pName), [doc, pGet] { return TJValue(std::int32_t((doc().*pGet)())); },
            [doc, pSet, nMax, sRangeName](const TJValue &Value) {
                TERDocument &Doc = doc();
                (Doc.*pSet)(static_cast<TValue>(ERField::Ordinal(Value, nMax, sRangeName)));
            });
    };
    using D = TERDocument;
    // A plain field of the model and not a getter and setter pair, so it is registered directly
    // and not through prop.
    ERField::Regist(*this, QStringLiteral("modified"), doc, &D::Modified);
    prop("projectName", &D::ProjectName, &D::SetProjectName);
    prop("author", &D::Author, &D::SetAuthor);
    prop("maxEntityRowShow", &D::MaxEntityRowShow, &D::SetMaxEntityRowShow);
    prop("readOnlyRecommend", &D::ReadOnlyRecommend, &D::SetReadOnlyRecommend);
    prop("currentPage", &D::CurrentPage, &D::SetCurrentPage);
    prop("logicalView", &D::LogicalView, &D::SetLogicalView);
    // The last argument is the highest ordinal accepted: 0, 1 and 2 are stored, while 3 or -1
    // raises the range error. A new enumerator at the end needs a higher limit here.
    ordinal("decodeDomain", &D::DecodeDomain, &D::SetDecodeDomain, 2);
    ordinal("viewFormat", &D::ViewFormat, &D::SetViewFormat, vfIDEF1X);
    prop("useNondependenceDashLine", &D::UseNondependenceDashLine, &D::SetUseNondependenceDashLine);
    prop("fontName", &D::FontName, &D::SetFontName);
    prop("fontSize", &D::FontSize, &D::SetFontSize);
    prop("headerLeft", &D::HeaderLeft, &D::SetHeaderLeft);
    prop("headerCenter", &D::HeaderCenter, &D::SetHeaderCenter);
    prop("headerRight", &D::HeaderRight, &D::SetHeaderRight);
    prop("footerLeft", &D::FooterLeft, &D::SetFooterLeft);
    prop("footerCenter", &D::FooterCenter, &D::SetFooterCenter);
    prop("footerRight", &D::FooterRight, &D::SetFooterRight);
    prop("showPageoutRelation", &D::ShowPageoutRelation, &D::SetShowPageoutRelation);
    prop("showTag", &D::ShowTag, &D::SetShowTag);
    prop("showCommonAttributes", &D::ShowCommonAttributes, &D::SetShowCommonAttributes);
    prop("comment", &D::Comment, &D::SetComment);
    prop("forceQuoteIdentifier", &D::ForceQuoteIdentifier, &D::SetForceQuoteIdentifier);
    RegistAccessor(
        QStringLiteral("rdbmsTypeName"), [doc] { return TJValue(doc().RDBMSTypeName()); },
        [doc](const TJValue &Value) {
            TERDocument &Doc = doc();
            // The name has to be set first, because the type is read back from the document in the
            // next step.
            Doc.SetRDBMSTypeName(Value.ToString());
            // The domain decoder follows the recognised product.
            Doc.SetRDBMSType(Doc.RDBMSType());
        });
    prop("generateComment", &D::GenerateComment, &D::SetGenerateComment);
    prop("generateDropTableStatement", &D::GenerateDropTableStatement, &D::SetGenerateDropTableStatement);
    prop("dropTableIfExists", &D::DropTableIfExists, &D::SetDropTableIfExists);
    prop("enableTableOption", &D::EnableTableOption, &D::SetEnableTableOption);
    prop("createPkIndex", &D::CreatePkIndex, &D::SetCreatePkIndex);
    prop("createFk", &D::CreateFk, &D::SetCreateFk);
    prop("fkOnDeleteOption", &D::FkOnDeleteOption, &D::SetFkOnDeleteOption);
    prop("fkOnUpdateOption", &D::FkOnUpdateOption, &D::SetFkOnUpdateOption);
    prop("createFK_ParentCard1Only", &D::CreateFK_ParentCard1Only, &D::SetCreateFK_ParentCard1Only);
    prop("fkParentIndex", &D::FKParentIndex, &D::SetFKParentIndex);
    prop("generateCommentStatement", &D::GenerateCommentStatement, &D::SetGenerateCommentStatement);
    prop("generateCommentStatement_LName", &D::GenerateCommentStatement_LName, &D::SetGenerateCommentStatement_LName);
    prop("generateCommentStatement_Comment", &D::GenerateCommentStatement_Comment,
        &D::SetGenerateCommentStatement_Comment);
    prop("defaultPkName", &D::DefaultPkName, &D::SetDefaultPkName);
    prop("defaultPkIndexName", &D::DefaultPkIndexName, &D::SetDefaultPkIndexName);
    prop("defaultIndexName", &D::DefaultIndexName, &D::SetDefaultIndexName);
    prop("defaultFkName", &D::DefaultFkName, &D::SetDefaultFkName);
    ordinal("sqlSeparator", &D::SqlSeparator, &D::SetSqlSeparator, 2);
}

void TKqERDocument::Load(const QString &sFileName)
{
    TERDocument &Doc = Document();
    // Nothing below runs in this case, so choosing the page and clearing the modified flag are
    // left to the window's operations.
    if (m_ClassOperations) {
        m_ClassOperations->OpenDocument(sFileName, Doc);
        return;
    }
    QFile File(sFileName);
    if (!File.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("The file cannot be read: %1: %2").arg(sFileName, File.errorString()));
    // The objects already there stay; pages, domains and common attributes
    // become the file's.
    Doc.OpenDocument(File, sFileName);
    // The page that was current before need not exist in the file, so the first page of the file
    // is chosen. A document without pages keeps its setting.
    if (Doc.Pages().Count() > 0)
        Doc.SetCurrentPage(Doc.Pages().Name(0));
    // Cleared last, so that no change mark set during the steps above remains on a freshly loaded
    // document.
    Doc.Modified = false;
}

void TKqERDocument::Save(const QString &sFileName)
{
    TERDocument &Doc = Document();
    if (m_ClassOperations) {
        m_ClassOperations->SaveDocument(sFileName, Doc);
        return;
    }
    QStringList ssContents;
    Doc.SaveDocument(ssContents, smComplate);
    // The file starts with the three bytes of the UTF-8 byte order mark, and every line, the last
    // included, ends in CR LF. Two lines "a" and "b" thus give 3 + 3 + 3 = 9 bytes.
    QByteArray Bytes("\xEF\xBB\xBF");
    for (const QString &sLine : std::as_const(ssContents)) {
        Bytes += sLine.toUtf8();
        Bytes += "\r\n";
    }
    // A new copy put in the file's place: a failed write keeps the old file.
    QSaveFile File(sFileName);
    // The order of the tests matters: commit is reached only when the file was opened and all
    // bytes were accepted. Without a commit, QSaveFile drops its temporary copy.
    if (!File.open(QIODevice::WriteOnly) || File.write(Bytes) != Bytes.size() || !File.commit())
        throw EFileError(QStringLiteral("The file cannot be written: %1: %2").arg(sFileName, File.errorString()));
    // Reached only after a successful commit, so a failed save keeps both the old file name and
    // the modified flag.
    Doc.SetFileName(sFileName);
    Doc.Modified = false;
}

QString TKqERDocument::CreateDDL(bool bShowDialog, bool bOpenInSqlEditor)
{
    TERDocument &Doc = Document();
    if (m_ClassOperations)
        return m_ClassOperations->CreateDDL(Doc, bShowDialog, bOpenInSqlEditor);
    // Dialog and SQL editor belong to the window's operations. Without them only createDDL(false,
    // false) is possible, which returns the generated text.
    if (bShowDialog || bOpenInSqlEditor)
        throw EScriptError(QStringLiteral("DDLの画面とSQLエディタはER図エディタがないと使えません。"));
    TERCreateDDL Generator;
    // The generator borrows the document for this call only; both it and the pointer end with the
    // function.
    Generator.Document = &Doc;
    return Generator.CreateDDL();
}

} // namespace KqScript

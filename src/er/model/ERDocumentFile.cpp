// The ER document text: reading and writing a whole document, its [Manager]
// section, copies and the check after reading.
#include "core/AppMessageBox.h"
#include "core/Encoding.h"
#include "core/ListErrors.h"
#include "core/Logger.h"
#include "db/connection/KqDBException.h"
#include "core/Utils.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERPageKinds.h"
#include "er/model/ERRelation.h"
#include "er/model/ERTextFormat.h"
#include "er/model/ERView.h"

#include <QIODevice>
#include <QScopeGuard>

using namespace ERText;

namespace {

// Turns an ER diagram into sectioned text and back. Incoming bytes are decoded by the encoding
// they name, split into lines and cut at the section lines; a [Manager] section goes to the
// document's own Load, a known object section to a new object added to m_List. Saving runs the
// other way, with header, [Manager] section and then the objects, and a copy is a save followed by
// a read. While reading, the document points to a name index that exists just for that time, and
// the read ends with a fixed run of steps that number, sort and fit the objects.
const char *const kCreateOrders[] = {"Default", "PName", "LName", "Tag", "Dependent"};

// The encoding a byte stream names in its first 1024 bytes.
std::unique_ptr<TEncoding> ChooseEncoding(const QByteArray &head)
{
    // A byte order mark decides before the marker line is looked for, so a text that carries one
    // never reaches the search below.
    if (head.startsWith("\xEF\xBB\xBF"))
        return TEncoding::GetEncoding(65001);
    if (head.startsWith("\xFF\xFE"))
        return TEncoding::GetEncoding(1200);
    if (head.startsWith("\xFE\xFF"))
        return TEncoding::GetEncoding(1201);
    // Latin-1 gives one character per byte and cannot fail, so the ASCII marker can be searched
    // for before the real encoding is known.
    const QString sHead = QString::fromLatin1(head);
    const QLatin1String marker("# Kq:ER ENCODING:");
    const qsizetype nAt = sHead.indexOf(marker, 0, Qt::CaseInsensitive);
    if (nAt < 0)
        return TEncoding::GetEncoding(65001);
    QString sValue = sHead.mid(nAt + marker.size());
    // Cuts at the first CR and then at the first LF, so both line endings work. Without a CR,
    // indexOf gives -1 and left then keeps the whole string. The value "cp932" followed by CR, LF
    // and more lines becomes "CP932".
    sValue = sValue.left(sValue.indexOf(QLatin1Char('\r'))).section(QLatin1Char('\n'), 0, 0).toUpper();
    // With bRequired a name that is no number or a code page that cannot be had is an error;
    // without it the result is null and the caller picks the fallback.
    const auto codePage = [](const QString &sNumber, bool bRequired) -> std::unique_ptr<TEncoding> {
        bool bOk = false;
        const int nCodePage = sNumber.toInt(&bOk);
        if (!bOk) {
            if (bRequired)
                throw EConvertError(QStringLiteral("'%1' は有効な整数値ではありません。").arg(sNumber));
            return nullptr;
        }
        std::unique_ptr<TEncoding> Encoding = TEncoding::GetEncoding(nCodePage);
        if (!Encoding && bRequired)
            throw EVelqError(QStringLiteral("コードページ %1 の文字コードは使用できません。").arg(nCodePage));
        return Encoding;
    };
    if (sValue == QLatin1String("UTF8") || sValue == QLatin1String("UTF-8") || sValue.isEmpty())
        return TEncoding::GetEncoding(65001);
    if (sValue == QLatin1String("SHIFT_JIS") || sValue == QLatin1String("SHIFTJIS") || sValue == QLatin1String("SJIS")
        || sValue == QLatin1String("MS932"))
        return codePage(QStringLiteral("932"), true);
    if (sValue == QLatin1String("UTF16LE") || sValue == QLatin1String("UTF16"))
        return TEncoding::GetEncoding(1200);
    if (sValue == QLatin1String("UTF16BE"))
        return TEncoding::GetEncoding(1201);
    // The prefix states that a code page is meant, so "CP1252" must yield code page 1252, and
    // "CPX" throws instead of falling back to UTF-8.
    if (sValue.startsWith(QLatin1String("CP")))
        return codePage(sValue.mid(2), true);
    // A bare number such as 932 is tried as a code page. Other text, or a number without an
    // encoding, ends in UTF-8 rather than in an error.
    std::unique_ptr<TEncoding> Encoding = codePage(sValue, false);
    return Encoding ? std::move(Encoding) : TEncoding::GetEncoding(65001);
}

// The sections the reader knows, by their upper-cased section line.
enum TERSection
{
    // Also the answer for a section line that is not in the table; the reader then creates no
    // object and drops the lines of that section.
    esNone,
    esManager,
    esEntity,
    esRelation,
    esComment,
    esLine,
    esShape,
    esView,
    esSubtype
};

// The caller upper-cases the line first, and the whole line has to match, so a section line with
// trailing blanks is not recognised. Several spellings lead to one section: "[E]" and "[ENTITY]"
// are both esEntity.
TERSection SectionOf(const QString &sUpperLine)
{
    static const struct
    {
        const char *pszLine;
        TERSection Section;
    } sections[] = { { "[MANAGER]", esManager }, { "[DOCUMENT]", esManager }, { "[ENTITY]", esEntity },
        { "[E]", esEntity }, { "[RELATION]", esRelation }, { "[RELATIONSHIP]", esRelation }, { "[R]", esRelation },
        { "[COMMENT]", esComment }, { "[LINE]", esLine }, { "[SHAPE]", esShape }, { "[VIEW]", esView },
        { "[SUBTYPE]", esSubtype } };
    for (const auto &Entry : sections) {
        if (sUpperLine == QLatin1String(Entry.pszLine))
            return Entry.Section;
    }
    return esNone;
}

// A new object for a section; none for the [Manager] section and for
// sections no object reads.
std::unique_ptr<TERObject> CreateSectionObject(TERDocument *Document, TERSection Section)
{
    switch (Section) {
    case esEntity:
        return std::make_unique<TEREntity>(Document, QStringLiteral("*"), QString());
    case esRelation:
        return std::make_unique<TERRelation>(Document);
    case esComment:
        return std::make_unique<TERComment>(Document);
    case esLine:
        return std::make_unique<TERLine>(Document);
    case esShape:
        return std::make_unique<TERShape>(Document);
    case esView:
        return std::make_unique<TERView>(Document, QStringLiteral("*"), QString());
    case esSubtype:
        return std::make_unique<TERSubtype>(Document, QStringLiteral("*"), QString());
    case esNone:
    case esManager:
        // There is no default label, so a compiler that checks switches over enumerations can
        // point out a new section that has no case here.
        break;
    }
    return nullptr;
}

// Text that holds something but no section of a diagram is no diagram (a
// file of another kind, or a damaged one): the first line of content, or 0.
int LineOfForeignContent(const QStringList &ssContents)
{
    // Remembers the first foreign line, but the scan goes on, because a known section further down
    // still makes the text a diagram. Blank lines and "#" lines do not count, so an empty text
    // gives 0 and opens without an error. For a blank line, a "#" line and "hello" the result is
    // 3.
    int nFirst = 0;
    for (int i = 0; i < ssContents.size(); ++i) {
        const QString &sLine = ssContents.at(i);
        if (sLine.startsWith(QLatin1Char('[')) && SectionOf(sLine.toUpper()) != esNone)
            return 0;
        // Line numbers start at 1, which leaves 0 free to mean that nothing foreign was found. An
        // unknown section line such as "[OTHER]" counts as foreign content too.
        if (nFirst == 0 && !sLine.trimmed().isEmpty() && !sLine.startsWith(QLatin1Char('#')))
            nFirst = i + 1;
    }
    return nFirst;
}

} // namespace

void TERDocument::OpenDocument(QIODevice &Stream, const QString &sFileName)
{
    // The whole stream is read, wherever the caller left its position.
    Stream.seek(0);
    // Peeking leaves the position at the start, so readAll below still delivers these bytes.
    const QByteArray head = Stream.peek(1024);
    const std::unique_ptr<TEncoding> Encoding = ChooseEncoding(head);
    QByteArray bytes = Stream.readAll();
    const QByteArray preamble = Encoding->GetPreamble();
    // A mark left in place would become the first character of the first line, and that line would
    // then no longer start with "[" or "#".
    if (!preamble.isEmpty() && bytes.startsWith(preamble))
        bytes.remove(0, preamble.size());
    OpenDocument(SplitTextLines(Encoding->GetString(bytes)), sFileName);
}

void TERDocument::OpenDocument(const QStringList &ssContents, const QString &sFileName)
{
    // Tested before anything in the document changes, so a text of another kind leaves the file
    // name and the objects as they were.
    if (const int nLine = LineOfForeignContent(ssContents))
        throw EERLoadError(nLine, QStringLiteral("ER図のデータではありません。"));
    m_sFileName = sFileName;
    // Filled backwards so that the first entity of a name wins.
    QHash<QString, TEREntity *> nameIndex;
    // Raises m_bLoadUnnamedEnd when a relation has an end without an entity name, and never lowers
    // it. A null pointer or an object of another kind passes through without effect, because the
    // cast gives null.
    const auto noteUnnamedEnd = [this](const TERObject *Object) {
        if (const auto *Relation = dynamic_cast<const TERRelation *>(Object))
            m_bLoadUnnamedEnd = m_bLoadUnnamedEnd || Relation->EntityPName1().isEmpty() || Relation->EntityPName2().isEmpty();
    };
    m_bLoadUnnamedEnd = false;
    // Reading adds to the objects already in the list, so the entities and relations present
    // before the read are taken into the index and the flag as well.
    for (int i = Count() - 1; i >= 0; --i) {
        if (auto *Entity = dynamic_cast<TEREntity *>(m_List.at(i)))
            nameIndex.insert(Entity->PName().toCaseFolded(), Entity);
        noteUnnamedEnd(m_List.at(i));
    }
    // The index is a local variable, and the document merely points to it while the sections are
    // read.
    m_pLoadNameIndex = &nameIndex;
    // Clears the pointer on the way out, whether by return or by exception; otherwise it would
    // point to a hash that no longer exists.
    const auto dropIndex = qScopeGuard([this] { m_pLoadNameIndex = nullptr; });
    TERObject *Target = nullptr;
    QStringList ssSection;
    int nSectionLine = 0;
    // Hands the collected lines to the target of the section that has just ended. The check for
    // unnamed ends follows Load because a new relation is created without names. With no target
    // the lines are dropped, which is how unknown sections are skipped.
    const auto flush = [&] {
        if (Target)
            Target->Load(ssSection, nSectionLine);
        noteUnnamedEnd(Target);
        Target = nullptr;
        ssSection.clear();
    };
    // The order of these steps matters: LoadOrder takes the list positions before the list is
    // sorted by Z order, which loses them. SaveDocument later sorts by LoadOrder to write the
    // objects in their former order.
    const auto finish = [this] {
        for (int i = 0; i < Count(); ++i) {
            // Empty slots still use up a number, so a list of A, null and B gives A 0 and B 2.
            // Gaps do no harm, as the numbers serve for sorting.
            if (m_List.at(i))
                m_List.at(i)->LoadOrder = static_cast<quint32>(i);
        }
        PackNullObjects();
        m_List.SortZOrder();
        UpdateMinMaxZOrder();
        SetupFkFlag();
        Fit();
    };
    try {
        bool bInSection = false;
        for (int i = 0; i < ssContents.size(); ++i) {
            const QString &sLine = ssContents.at(i);
            // Blank lines and "#" lines are left out everywhere, so they do not reach the Load of
            // a section.
            if (sLine.isEmpty() || sLine.startsWith(QLatin1Char('#')))
                continue;
            if (sLine.startsWith(QLatin1Char('['))) {
                // A section has no end mark. The next section line closes it, and the flush after
                // the loop closes the last one.
                flush();
                bInSection = true;
                // The line number of the section line, counted from 1, goes to Load together with
                // the lines.
                nSectionLine = i + 1;
                const TERSection Section = SectionOf(sLine.toUpper());
                // The document is an object with a Load of its own, so [Manager] runs through the
                // same flush as the other sections and creates nothing.
                if (Section == esManager)
                    Target = this;
                else if (std::unique_ptr<TERObject> Object = CreateSectionObject(this, Section))
                    Target = AddObj(std::move(Object));
            }
            // The section line itself becomes the first line of the collected text. Lines ahead of
            // the first section are ignored.
            if (bInSection)
                ssSection.append(sLine);
        }
        flush();
    } catch (...) {
        // What was read stays in order; a failure of that on a half-read
        // document must not hide the reading error.
        try {
            finish();
        } catch (const std::exception &e) {
            GlobalLogger().WriteError(QStringLiteral("ER document after a reading error: ") + ExceptionMessage(e));
        }
        throw;
    }
    finish();
}

void TERDocument::OutputHeader(QStringList &ssSource) const
{
    ssSource << HeaderLines();
}

void TERDocument::SaveDocument(QStringList &ssContents, TERSaveMode SaveMode)
{
    // Z orders that have drifted beyond a thousand million either way are renumbered before they
    // are written. This changes the document, which is why saving is not const.
    if (m_nMinZOrder < -1000000000 || m_nMaxZOrder > 1000000000)
        RenumZOrder();
    OutputHeader(ssContents);
    Save(ssContents, SaveMode);
    // Sorting is done on a copy of the list, so m_List keeps its Z order for drawing.
    TERObjectList List = m_List;
    List.removeAll(nullptr);
    // In this mode the objects are written in the order they were read, not in Z order; the other
    // modes keep the order of m_List.
    if (SaveMode == smComplate)
        List.SortLoadOrder();
    for (const TERObject *Object : std::as_const(List)) {
        ssContents.append(QString());
        Object->Save(ssContents, SaveMode);
    }
}

// Copies by writing the document as text and reading that into a new one, so what the text does
// not carry is not copied. The text contains a [Manager] section, which gets it past the check for
// foreign content. The copy has an empty file name, and the source may have its Z orders
// renumbered on the way.
std::unique_ptr<TERDocument> TERDocument::CreateCopy()
{
    QStringList ssText;
    SaveDocument(ssText, smComplate);
    auto Copy = std::make_unique<TERDocument>();
    Copy->OpenDocument(ssText, QString());
    return Copy;
}

// Repairs first and reports second: objects on unknown pages are moved to the first page without a
// message, then relations lacking an entity are listed. A document without pages returns at once
// with no messages, even if relations are incomplete, as there is no page to move anything to.
QStringList TERDocument::Validation()
{
    QStringList messages;
    if (m_ssPages.Count() == 0)
        return messages;
    const QString sFirst = m_ssPages.Name(0);
    for (TERObject *Object : std::as_const(m_List)) {
        if (auto *PageObject = dynamic_cast<TERPageObject *>(Object)) {
            if (m_ssPages.IndexOf(PageObject->Page()) < 0)
                PageObject->SetPage(sFirst);
        } else if (auto *Multi = dynamic_cast<TERMultiPageObject *>(Object)) {
            const auto &positions = Multi->LPositions();
            // One known page is enough to keep the object reachable, so its positions on unknown
            // pages are then left alone.
            const bool bOnAPage = std::any_of(positions.begin(), positions.end(),
                [this](const TERPagePosition &entry) { return m_ssPages.IndexOf(entry.sPage) >= 0; });
            if (bOnAPage)
                continue;
            // An object without positions is put at 0, 0 on the first page. Otherwise its first
            // position is assigned to that page and the remaining ones stay as they are.
            if (positions.empty())
                Multi->SetPosition(sFirst, 0, 0);
            else
                Multi->RenamePositionPage(positions.front().sPage, sFirst);
        }
    }
    const QString sMissing = QStringLiteral("リレーションシップに紐づくエンティティが見つかりません。: %1");
    for (const TERObject *Object : std::as_const(m_List)) {
        const auto *Relation = dynamic_cast<const TERRelation *>(Object);
        if (!Relation)
            continue;
        // The ends are tested separately, so a relation that lacks both entities gives two
        // messages.
        if (!Relation->Entity1())
            messages << sMissing.arg(Relation->EntityPName1());
        if (!Relation->Entity2())
            messages << sMissing.arg(Relation->EntityPName2());
    }
    for (const QString &sMessage : std::as_const(messages))
        AppMessageBox(sMessage, MB_OK);
    return messages;
}

// --- [Manager] ----------------------------------------------------------------

void TERDocument::PutDomain(std::unique_ptr<TERDomain> Domain)
{
    // The new domain takes the place of the old one, so the order of the list stays the same. The
    // dictionary holds plain pointers to the domains owned by the list, and its old entry has to
    // go while Old->Name still exists; the assignment then destroys the old domain.
    for (std::unique_ptr<TERDomain> &Old : m_ssDomainList) {
        if (ERSameText(Old->Name, Domain->Name)) {
            m_dicDomainDictionary.remove(Old->Name);
            Old = std::move(Domain);
            m_dicDomainDictionary.insert(Old->Name, Old.get());
            return;
        }
    }
    AddDomain(std::move(Domain));
}

// Reads the section in two passes: settings first, pages second. Pages, domains and common
// attributes are emptied beforehand, so they come from this text alone, while most simple settings
// keep their present value when their key is missing.
void TERDocument::Load(const QStringList &ssSource, int nStartLineNo)
{
    m_bBugFixEntityWidth = false;
    m_ssPages.Clear();
    // The pointer refers to a page that has just been removed; LoadPages selects a current page
    // again at the end.
    m_CurrentPageInfo = nullptr;
    ClearDomains();
    m_CommonAttributes.Clear();
    // These two are collected here and passed on, because their keys may stand below the pages
    // they apply to.
    int nViewMode = vmAttribute;
    bool bPageIndividually = true;
    ForEachKey(ssSource, nStartLineNo, [&](const QString &sKey, const QString &sValue, int) {
        // Keys are compared in upper case, so a new key has to be written that way here, whatever
        // its spelling in Save.
        const auto is = [&sKey](const char *pszKey) { return sKey == QLatin1String(pszKey); };
        // Just "1" is true; "true", "0" and an empty value are all false.
        const bool b = sValue == QLatin1String("1");
        if (is("PROJECTNAME"))
            m_sProjectName = Unescape(sValue);
        else if (is("AUTHOR"))
            m_sAuthor = Unescape(sValue);
        else if (is("COMMENT"))
            m_sComment = Unescape(sValue);
        else if (is("MAXENTITYROWSHOW"))
            m_nMaxEntityRowShow = ToInt(sValue);
        else if (is("READONLYRECOMMEND"))
            m_bReadOnlyRecommend = b;
        else if (is("DOMAIN")) {
            // The name and the escaped type, escaped once more as a whole.
            const QString sText = Unescape(sValue);
            // The first "=" separates name and type. After the outer Unescape the type is still
            // escaped, so it is unescaped once more on its own.
            const qsizetype nEq = sText.indexOf(QLatin1Char('='));
            auto Domain = std::make_unique<TERDomain>();
            Domain->Name = nEq < 0 ? sText : sText.left(nEq);
            Domain->DataType = nEq < 0 ? QString() : Unescape(sText.mid(nEq + 1));
            AddDomain(std::move(Domain));
        } else if (is("DOMAININFO")) {
            const QStringList fields = ReadCsv(sValue);
            // A line with fewer fields is accepted, and the missing ones become empty texts.
            const auto field = [&fields](int n) { return n < fields.size() ? Unescape(fields.at(n)) : QString(); };
            // The text holds name, type, comment and column name, while the braces follow the
            // member order of TERDomain: name, column name, type, comment. A change to that member
            // order must be matched here.
            PutDomain(std::make_unique<TERDomain>(TERDomain{field(0), field(3), field(1), field(2)}));
        } else if (is("LOGICALVIEW"))
            m_bLogicalView = b;
        else if (is("DECODEDOMAIN"))
            m_nDecodeDomain = ToInt(sValue);
        else if (is("VIEWFORMAT")) {
            const int n = ToInt(sValue);
            // A value other than vfIDEF1X becomes vfIE, so an unknown number cannot get into the
            // member.
            m_rvmViewFormat = n == vfIDEF1X ? vfIDEF1X : vfIE;
        } else if (is("USENONDEPENDENCEDASHLINE"))
            m_bUseNondependenceDashLine = b;
        else if (is("FONTNAME"))
            m_sFontName = sValue;
        else if (is("FONTSIZE") || is("FONTSIZEREAL"))
            m_nFontSize = ToDecimal(sValue);
        else if (is("PAPERSIZE"))
            SetPaperSize_old(TERPage::StrToPaperSize(sValue));
        else if (is("HEADERLEFT"))
            m_sHeaderLeft = sValue;
        else if (is("HEADERCENTER"))
            m_sHeaderCenter = sValue;
        else if (is("HEADERRIGHT"))
            m_sHeaderRight = sValue;
        else if (is("FOOTERLEFT"))
            m_sFooterLeft = sValue;
        else if (is("FOOTERCENTER"))
            m_sFooterCenter = sValue;
        else if (is("FOOTERRIGHT"))
            m_sFooterRight = sValue;
        else if (is("SHOWPAGEOUTRELATION"))
            m_bShowPageoutRelation = b;
        else if (is("RDBMSTYPE"))
            SetRDBMSType(ToEnum(ToInt(sValue), rtPostgreSQL, rtOracle));
        else if (is("RDBMSTYPENAME"))
            SetRDBMSTypeName(sValue);
        else if (is("GENERATECOMMENT"))
            m_bGenerateComment = b;
        else if (is("GENERATEDROPTABLESTATEMENT"))
            m_bGenerateDropTableStatement = b;
        else if (is("DROPTABLEIFEXISTS"))
            m_bDropTableIfExists = b;
        else if (is("BACKUPRESTORETEMPTABLE"))
            m_bBackupRestoreTempTable = b;
        else if (is("FORCEQUOTEIDENTIFIER"))
            m_bForceQuoteIdentifier = b;
        else if (is("ENABLETABLEOPTION"))
            m_bEnableTableOption = b;
        else if (is("CREATEPKINDEX"))
            m_bCreatePkIndex = b;
        else if (is("CREATEFK"))
            m_bCreateFk = b;
        else if (is("FKONDELETEOPTION"))
            m_sFkOnDeleteOption = sValue;
        else if (is("FKONUPDATEOPTION"))
            m_sFkOnUpdateOption = sValue;
        else if (is("CREATEFK_PARENTCARD1ONLY"))
            m_bCreateFK_ParentCard1Only = b;
        else if (is("FKPARENTINDEX"))
            m_bFKParentIndex = b;
        else if (is("GENERATECOMMENTSTATEMENT"))
            m_bGenerateCommentStatement = b;
        else if (is("GENERATECOMMENTSTATEMENT_LNAME"))
            m_bGenerateCommentStatement_LName = b;
        else if (is("GENERATECOMMENTSTATEMENT_COMMENT"))
            m_bGenerateCommentStatement_Comment = b;
        else if (is("GENERATECOMMENTSTATEMENT_SEPARATOR"))
            m_sGenerateCommentStatement_Separator = sValue;
        else if (is("DEFAULTPKNAME"))
            m_sDefaultPkName = sValue;
        else if (is("DEFAULTPKINDEXNAME"))
            m_sDefaultPkIndexName = sValue;
        else if (is("DEFAULTINDEXNAME"))
            m_sDefaultIndexName = sValue;
        else if (is("DEFAULTFKNAME"))
            m_sDefaultFkName = sValue;
        else if (is("SQLSEPARATOR")) {
            const int n = ToInt(sValue);
            // Values outside 0 to 2 become 0, so 3 is read as 0.
            m_nSqlSeparator = n < 0 || n > 2 ? 0 : n;
        } else if (is("UPPERCASEKEYWORD"))
            m_bUpperCaseKeyword = b;
        else if (is("COMMONFIELD"))
            m_CommonAttributes.AddAttribute(TEREntity::AttributeFromFields(ReadCsv(sValue), true));
        else if (is("CREATEORDER")) {
            // An unknown name leaves this default in place. The position in kCreateOrders is the
            // enumeration value, so "tag" matches entry 3; table and enumeration have to change
            // together.
            m_CreateOrder = coDefault;
            for (int i = 0; i <= coDependent; ++i) {
                if (sValue.compare(QLatin1String(kCreateOrders[i]), Qt::CaseInsensitive) == 0)
                    m_CreateOrder = static_cast<TERCreateOrder>(i);
            }
        } else if (is("SHOWTAG"))
            m_bShowTag = b;
        else if (is("SHOWCOMMONATTRIBUTES"))
            m_bShowCommonAttributes = b;
        else if (is("SHOWDISABLEATTRIBUTES"))
            m_bShowDisableAttributes = b;
        else if (is("BUGFIXENTITYWIDTH"))
            m_bBugFixEntityWidth = b;
        else if (is("VIEWMODE") || is("VIEWLEVEL"))
            nViewMode = ToInt(sValue);
        else if (is("VIEWMODEPAGEINDIVIDUALLY") || is("VIEWLEVELPAGEINDIVIDUALLY"))
            bPageIndividually = b;
    });
    // The number was stored unchecked during the pass; anything outside 0 to 2 is put back to 0
    // here.
    if (m_nDecodeDomain < 0 || m_nDecodeDomain > 2)
        SetDecodeDomain(0);
    LoadPages(ssSource, nStartLineNo, nViewMode, bPageIndividually);
}

// Needs the first pass of Load to be over, since it uses the old paper size and both view
// settings. "Page" lines give just a name, "PageInfo" lines also carry the page's own settings.
void TERDocument::LoadPages(const QStringList &ssSource, int nStartLineNo, int nViewMode, bool bPageIndividually)
{
    const auto pageOf = [this](const QString &sName, bool &bNew) {
        const int nIdx = m_ssPages.IndexOf(sName);
        bNew = nIdx < 0;
        return bNew ? m_ssPages.Add(sName, std::make_unique<TERPage>()) : m_ssPages.Page(nIdx);
    };
    ForEachKey(ssSource, nStartLineNo, [&](const QString &sKey, const QString &sValue, int) {
        bool bNew = false;
        if (sKey == QLatin1String("PAGE")) {
            const QString sName = Unescape(sValue);
            // A name that is already there is left alone, so a "Page" line cannot overwrite what a
            // "PageInfo" line has set. The other way round, "PageInfo" does update the existing
            // page, and its values win in either order.
            if (m_ssPages.IndexOf(sName) >= 0)
                return;
            TERPage *Page = pageOf(sName, bNew);
            Page->ViewMode = static_cast<TERViewMode>(nViewMode);
            Page->SetPaperSize(m_PaperSize_Old);
        } else if (sKey == QLatin1String("PAGEINFO")) {
            const QStringList fields = ReadCsv(sValue);
            if (fields.size() < 2)
                throw EERError(QStringLiteral("PageInfo にはページ名と表示レベルが必要です。"));
            TERPage *Page = pageOf(Unescape(fields.at(0)), bNew);
            // The page's own view mode counts unless the section has switched individual modes
            // off, in which case all pages share nViewMode.
            Page->ViewMode = static_cast<TERViewMode>(bPageIndividually ? ToInt(Unescape(fields.at(1))) : nViewMode);
            // Shorter lines are allowed: without a third field the page takes the old common paper
            // size, and without a fourth its colour is not touched.
            Page->SetPaperSize(fields.size() > 2 ? TERPage::StrToPaperSize(Unescape(fields.at(2))) : m_PaperSize_Old);
            if (fields.size() > 3)
                Page->SetColor(ToInt(Unescape(fields.at(3))));
        }
    });
    // A section without pages keeps one new page, as a new document has.
    if (m_ssPages.Count() == 0)
        m_ssPages.Add(QStringLiteral("Main"), std::make_unique<TERPage>());
    SetCurrentPage(m_ssPages.Name(0));
}

// Writes what Load reads, so a key added here needs its branch there. Some keys are left out at
// certain values, and Load then leaves the member as it is; the omitted value therefore has to be
// the one a new document starts with.
void TERDocument::Save(QStringList &ssSource, TERSaveMode) const
{
    QStringList &s = ssSource;
    s << QStringLiteral("[Manager]") << QStringLiteral("ProjectName=") + Escape(m_sProjectName)
      << QStringLiteral("Author=") + Escape(m_sAuthor)
      << QStringLiteral("MaxEntityRowShow=") + QString::number(m_nMaxEntityRowShow)
      << QStringLiteral("ReadOnlyRecommend=") + Bool(m_bReadOnlyRecommend);
    if (!m_sComment.isEmpty())
        s << QStringLiteral("Comment=") + Escape(m_sComment);
    for (int i = 0; i < m_ssPages.Count(); ++i) {
        const TERPage *Page = m_ssPages.Page(i);
        // The view mode is stored per page. The common view mode keys are not written, so Load
        // keeps to its starting value of individual modes.
        s << QStringLiteral("PageInfo=") + Quoted(m_ssPages.Name(i)) + QLatin1Char(',') + QString::number(Page->ViewMode)
                + QLatin1Char(',') + Quoted(Page->PaperSizeText()) + QLatin1Char(',') + ColorText(Page->Color(), 6);
    }
    for (const std::unique_ptr<TERDomain> &Domain : m_ssDomainList) {
        // Each domain is written twice. The first line has name and type, the second adds comment
        // and column name, and on reading PutDomain replaces the first entry by the fuller one.
        s << QStringLiteral("Domain=") + Escape(Domain->Name + QLatin1Char('=') + Escape(Domain->DataType));
        s << QStringLiteral("DomainInfo=") + Quoted(Domain->Name) + QLatin1Char(',') + Quoted(Domain->DataType)
                + QLatin1Char(',') + Quoted(Domain->Comment) + QLatin1Char(',') + Quoted(Domain->ColumnName);
    }
    s << QStringLiteral("LogicalView=") + Bool(m_bLogicalView)
      << QStringLiteral("DecodeDomain=") + QString::number(m_nDecodeDomain)
      << QStringLiteral("ViewFormat=") + QString::number(m_rvmViewFormat)
      << QStringLiteral("UseNondependenceDashLine=") + Bool(m_bUseNondependenceDashLine)
      << QStringLiteral("FontName=") + Plain(m_sFontName) << QStringLiteral("FontSize=") + DecimalText(m_nFontSize);
    // The enumeration has no text of its own here, so a temporary page translates it. Sizes above
    // psA1Portrait are not written.
    if (m_PaperSize_Old <= psA1Portrait) {
        TERPage Paper;
        Paper.SetPaperSize(m_PaperSize_Old);
        s << QStringLiteral("PaperSize=") + Paper.PaperSizeText();
    }
    s << QStringLiteral("HeaderLeft=") + Plain(m_sHeaderLeft) << QStringLiteral("HeaderCenter=") + Plain(m_sHeaderCenter)
      << QStringLiteral("HeaderRight=") + Plain(m_sHeaderRight) << QStringLiteral("FooterLeft=") + Plain(m_sFooterLeft)
      << QStringLiteral("FooterCenter=") + Plain(m_sFooterCenter)
      << QStringLiteral("FooterRight=") + Plain(m_sFooterRight)
      << QStringLiteral("ShowPageoutRelation=") + Bool(m_bShowPageoutRelation);
    if (m_RDBMSType != rtOracle)
        s << QStringLiteral("RDBMSType=") + QString::number(m_RDBMSType);
    if (!m_sRDBMSTypeName.isEmpty())
        s << QStringLiteral("RDBMSTypeName=") + Plain(m_sRDBMSTypeName);
    // Writes the line just when the value equals bWhen: with true for CreateFk, a document that
    // creates foreign keys gets the line and another gets none.
    const auto flag = [&s](const char *pszKey, bool bValue, bool bWhen) {
        if (bValue == bWhen)
            s << QLatin1String(pszKey) + QLatin1Char('=') + Bool(bValue);
    };
    const auto text = [&s](const char *pszKey, const QString &sValue) {
        if (!sValue.isEmpty())
            s << QLatin1String(pszKey) + QLatin1Char('=') + Plain(sValue);
    };
    flag("GenerateComment", m_bGenerateComment, false);
    flag("GenerateDropTableStatement", m_bGenerateDropTableStatement, true);
    if (m_bGenerateDropTableStatement)
        s << QStringLiteral("DropTableIfExists=") + Bool(m_bDropTableIfExists);
    flag("BackupRestoreTempTable", m_bBackupRestoreTempTable, false);
    flag("ForceQuoteIdentifier", m_bForceQuoteIdentifier, true);
    flag("EnableTableOption", m_bEnableTableOption, false);
    flag("CreatePkIndex", m_bCreatePkIndex, true);
    flag("CreateFk", m_bCreateFk, true);
    text("FkOnDeleteOption", m_sFkOnDeleteOption);
    text("FkOnUpdateOption", m_sFkOnUpdateOption);
    flag("CreateFK_ParentCard1Only", m_bCreateFK_ParentCard1Only, true);
    flag("FKParentIndex", m_bFKParentIndex, true);
    flag("GenerateCommentStatement", m_bGenerateCommentStatement, false);
    flag("GenerateCommentStatement_LName", m_bGenerateCommentStatement_LName, false);
    flag("GenerateCommentStatement_Comment", m_bGenerateCommentStatement_Comment, false);
    if (m_sGenerateCommentStatement_Separator != QLatin1String(":"))
        s << QStringLiteral("GenerateCommentStatement_Separator=") + Plain(m_sGenerateCommentStatement_Separator);
    s << QStringLiteral("DefaultPkName=") + Plain(m_sDefaultPkName)
      << QStringLiteral("DefaultPkIndexName=") + Plain(m_sDefaultPkIndexName)
      << QStringLiteral("DefaultIndexName=") + Plain(m_sDefaultIndexName)
      << QStringLiteral("DefaultFkName=") + Plain(m_sDefaultFkName)
      << QStringLiteral("SqlSeparator=") + QString::number(m_nSqlSeparator)
      << QStringLiteral("UpperCaseKeyword=") + Bool(m_bUpperCaseKeyword);
    for (const TERAttribute *Attribute : m_CommonAttributes)
        s << QStringLiteral("CommonField=") + TEREntity::AttributeFields(*Attribute, false);
    // The upper bound also protects the table, as the value is used directly as its index.
    if (m_CreateOrder != coDefault && m_CreateOrder <= coDependent)
        s << QStringLiteral("CreateOrder=") + QLatin1String(kCreateOrders[m_CreateOrder]);
    s << QStringLiteral("ShowTag=") + Bool(m_bShowTag)
      << QStringLiteral("ShowCommonAttributes=") + Bool(m_bShowCommonAttributes)
      << QStringLiteral("ShowDisableAttributes=") + Bool(m_bShowDisableAttributes)
      << QStringLiteral("BugFixEntityWidth=") + Bool(m_bBugFixEntityWidth);
}

// The index runs over all objects of the list, not just the entities. A position outside the list,
// an empty slot or an object of another kind gives null. The pointer refers to data inside the
// entity and must not outlive it.
const IEREntity *TERDocument::EntityAt(qsizetype nIndex) const
{
    if (nIndex < 0 || nIndex >= m_List.size())
        return nullptr;
    const auto *Entity = dynamic_cast<const TEREntity *>(m_List.at(nIndex));
    return Entity ? &Entity->Names() : nullptr;
}

TERDocumentFactory ERDocumentFactory()
{
    return [] { return std::make_unique<TERDocument>(); };
}

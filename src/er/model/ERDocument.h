#pragma once

#include "db/connection/ERDocumentSeam.h"
#include "er/model/ERAttribute.h"
#include "er/model/ERDomain.h"
#include "er/model/ERImageCache.h"
#include "er/model/ERObject.h"
#include "er/model/ERPage.h"

#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QImage;
class QPainter;
class TERGraphics;
class TERTextCache;
class TERPrintTarget;
class TEncoding;
class TEREntity;

// The in-memory ER diagram. It owns every object in one list whose order is
// the stacking order (index 0 front-most; empty slots may stand in it during
// an editing step), the pages, the user domains and the common attributes,
// and the document properties and DDL options that its file carries.
class TERDocument : public TERObject, public IERDocument
{
public:
    TERDocument();
    ~TERDocument() override;

    // --- Document text ---
    // Reads a whole document from a byte stream in the encoding its byte-order
    // mark or its encoding line names (UTF-8 without either). An unusable
    // code page fails before any line is read.
    void OpenDocument(QIODevice &Stream, const QString &sFileName) override;
    // Adds the objects of the text and applies its [Manager] section; raises
    // EERLoadError at the failing line, keeping what was read before.
    void OpenDocument(const QStringList &ssContents, const QString &sFileName);
    qsizetype ObjectCount() const override { return m_List.size(); }
    // The entity in a slot as the connection layer reads it; none for
    // another object, an empty slot or a position outside the list.
    const IEREntity *EntityAt(qsizetype nIndex) const override;
    void SaveDocument(QStringList &ssContents, TERSaveMode SaveMode);
    void OutputHeader(QStringList &ssSource) const;
    // The [Manager] section.
    void Load(const QStringList &ssSource, int nStartLineNo) override;
    void Save(QStringList &ssSource, TERSaveMode SaveMode) const override;
    // An independent document made through the text form.
    std::unique_ptr<TERDocument> CreateCopy();
    // Puts objects on missing pages onto the first page; shows, and
    // returns, the message of every relationship end whose entity is missing.
    QStringList Validation();

    // --- Entity-definition CSV files (written atomically; none as the
    // encoding means the system's default code page) ---
    void OutputEntityListCSV(const QStringList &ssEntityList, const QString &sFileName, const TEncoding *Encoding) const;
    void OutputEntityAttributeCSV(const QStringList &ssEntityList, const QString &sFileName, const TEncoding *Encoding,
        bool bOutputCommonColumn) const;
    void OutputEntityIndexCSV(const QStringList &ssEntityList, const QString &sFileName, const TEncoding *Encoding) const;
    void OutputEntityRelationCSV(const QStringList &ssEntityList, const QString &sFileName, const TEncoding *Encoding) const;
    void OutputEntityDomainCSV(const QStringList &ssEntityList, const QString &sFileName, const TEncoding *Encoding) const;

    const QString &FileName() const { return m_sFileName; }
    void SetFileName(const QString &sValue) { m_sFileName = sValue; }

    // --- Coordinates ---
    // Logical units (0.1 mm) to pixels and back at the current DPI and Scale.
    double L2P(double nValue) const;
    int P2L(double nValue) const;
    // The font size in points at the current zoom.
    double CalcFontSize() const;

    // --- Objects ---
    const TERObjectList &Objects() const { return m_List; }
    int Count() const { return static_cast<int>(m_List.size()); }
    // None for an empty slot or past the end; EListError for a negative index.
    TERObject *GetObj(int nIdx) const;
    TERObjectList CreateObjectList() const { return m_List; }
    // Appends back-most; the document owns the object from now on.
    TERObject *AddObj(std::unique_ptr<TERObject> ERObj);
    TERObject *InsertObj(int nPos, std::unique_ptr<TERObject> ERObj);
    template<typename T> T *Add(std::unique_ptr<T> ERObj)
    {
        T *result = ERObj.get();
        AddObj(std::move(ERObj));
        return result;
    }
    // Empties the slot and hands the object to the caller.
    std::unique_ptr<TERObject> DelObj(int nIdx);
    std::unique_ptr<TERObject> DelObj(TERObject *ERObj);
    // Empties the slot and frees the object with what hangs on it; every
    // freed object also leaves the selection.
    void DelAndFreeObj(int nIdx);
    void DelAndFreeObj(TERObject *ERObj);
    void PackNullObjects();
    // Takes the object out at nFrom and puts it at nTo of the list without
    // it; stacking numbers and the modified flag stay.
    void MoveObj(int nFrom, int nTo);
    void Clear();
    // Empties the list without freeing: the objects now belong to the caller,
    // who has taken them from CreateObjectList.
    void ClearNotFreeObj();
    void UpdateMinMaxZOrder();
    void RenumZOrder();
    int MinZOrder() const { return m_nMinZOrder; }
    int MaxZOrder() const { return m_nMaxZOrder; }

    QList<TERObject *> &SelectedObjects() { return m_SelectedERObjList; }
    const QList<TERObject *> &SelectedObjects() const { return m_SelectedERObjList; }

    // --- Pages ---
    TERPageList &Pages() { return m_ssPages; }
    const TERPageList &Pages() const { return m_ssPages; }
    TERPage *GetPageInfo(int nIdx) const;
    TERPage *GetPageInfo(const QString &sPageName) const;
    TERPage *GetCurrentPageInfo() const { return GetPageInfo(m_sCurrentPage); }
    const QString &CurrentPage() const { return m_sCurrentPage; }
    // Raises EERError "ページが見つかりません。 : name" for a name that is no page.
    void SetCurrentPage(const QString &sPage);
    TERPaperSize PaperSize_old() const { return m_PaperSize_Old; }
    void SetPaperSize_old(TERPaperSize Value);
    int Width_() const { return m_nWidth; }
    int Height_() const { return m_nHeight; }

    // Keeps every box reachable on its page: at least 5 millimetres inside
    // the left and top edges, starting 5 millimetres before the right and
    // bottom edges; an unsized box takes its drawn size.
    void CheckERObjPos();

    // Renames a page; objects then name it in upper case. Raises EERError
    // "no page error" for a missing old or a taken new name.
    void RenamePage(const QString &sOldName, const QString &sNewName);
    // Frees a page; the first page becomes current when the current one
    // goes. The last page is never removed (EListError).
    void DeletePage(int nIdx);
    // Lines the selected boxes up on the first selected box: in a column
    // (its Left) or in a row (its Top).
    void AlignVartical() { AlignSelectedObjects(true); }
    void AlignHorizontal() { AlignSelectedObjects(false); }
    void AlignSelectedObjects(bool bVartical);

    // --- Foreign-key marks and renames ---
    void ClearFkFlag();
    // Marks every attribute that a relationship names as a foreign key.
    void SetupFkFlag();
    void NotifyRenameEntity(TEREntity *EREntity, const QString &sOldEntityPName, const QString &sNewEntityPName) override;
    void NotifyRenameAttributes(TEREntity *EREntity, const QString &sEntityPName, const QString &sOldAttributePName,
        const QString &sNewAttributePName) override;

    // --- CSV helpers ---
    // Quotes doubled; enclosed in quotes when it held a quote, CR, LF or comma.
    static QString QuoteCsvField(const QString &sText);
    // "dbo.ORDERS" -> "dbo", "ORDERS"; without "." the schema is empty.
    static void SplitSchemaAndName(const QString &sText, QString &sSchema, QString &sName);

    // --- Entities and names ---
    TEREntity *SearchEntity(const QString &sPName) const;
    TEREntity *SearchSelectedEntity(const QString &sPName) const;
    // sIdentifier and the first number from 1 that no entity uses; empty
    // when none is free up to 1,000,000.
    QString SearchNewEntityName(const QString &sIdentifier) const;

    // --- Domains ---
    const std::vector<std::unique_ptr<TERDomain>> &DomainList() const { return m_ssDomainList; }
    const TERDomainDictionary &DomainDictionary() const { return m_dicDomainDictionary; }
    TERDomain *AddDomain(std::unique_ptr<TERDomain> Domain);
    void ClearDomains();
    // The position of the domain of that name in any case, or -1.
    int IndexOfDomain(const QString &sName) const;
    // A new domain at the end of the list. Names are unique in any case:
    // a taken name raises EERError "名前が重複しています。" and changes nothing.
    TERDomain *NewDomain(const QString &sName, const QString &sDataType);
    // Renames a domain and its dictionary entry (its own name in another
    // case is no clash); data types that name the old domain stay.
    void RenameDomain(int nIdx, const QString &sName);
    // Takes the domain out at nFrom and puts it at nTo of the list without it.
    void MoveDomain(int nFrom, int nTo);
    // Frees a domain and drops it from the dictionary.
    void DeleteDomain(int nIdx);
    const TERDomainDecoder &DomainDecoder() const { return *m_DomainDecoder; }
    // "*name" as its user domain's type; anything else unchanged.
    QString DecodeUserDomain(const QString &sDomainedType) const;
    // User and built-in domains for the document's product; the text
    // unchanged when it cannot be decoded.
    QString DecodeUserAndDefaultDomain(const QString &sDomainedType) const;

    TERAttributeList &CommonAttributes() { return m_CommonAttributes; }
    const TERAttributeList &CommonAttributes() const { return m_CommonAttributes; }
    TERImageCache &ImageCache() { return *m_ImageCache; }

    // --- Product type ---
    TRDBMSType RDBMSType() const { return m_RDBMSType; }
    // Also renews the domain decoder.
    void SetRDBMSType(TRDBMSType Value);
    const QString &RDBMSTypeName() const { return m_sRDBMSTypeName; }
    // Recognises a product in the text; sets the type field alone.
    void SetRDBMSTypeName(const QString &sValue);
    static void GetRDBMSTypeNames(QStringList &ssNames);
    static QString GetRDBMSTypeName(TRDBMSType RDBMSType);
    static QString GetRDBMSTypeLabel(TRDBMSType RDBMSType);

    // --- Display (each setter refits) ---
    bool LogicalView() const { return m_bLogicalView; }
    void SetLogicalView(bool bValue);
    int DecodeDomain() const { return m_nDecodeDomain; }
    void SetDecodeDomain(int nValue);
    int Scale() const { return m_nScale; }
    void SetScale(int nValue);
    int DPI() const { return m_nDPI; }
    void SetDPI(int nValue);
    const QString &FontName() const { return m_sFontName; }
    void SetFontName(const QString &sValue);
    double FontSize() const { return m_nFontSize; }
    void SetFontSize(double nValue);
    bool ShowPageoutRelation() const { return m_bShowPageoutRelation; }
    void SetShowPageoutRelation(bool bValue);
    TERAntiAliasType TextAntiAlies() const { return m_TextAntiAlies; }
    void SetTextAntiAlies(TERAntiAliasType Value) { m_TextAntiAlies = Value; }
    // Pixels per inch of the screen, for the size of selection handles; the
    // editor sets it from its screen.
    int ScreenPixelsPerInch() const { return m_nScreenPPI; }
    void SetScreenPixelsPerInch(int nValue) { m_nScreenPPI = nValue; }

    // --- Drawing state ---
    QPainter *Canvas() const { return m_Canvas; }
    // A painter its caller has begun; the document draws on it through its
    // graphics until the next call (none to stop).
    void SetCanvas(QPainter *Canvas);
    // The graphics over the canvas, made anew (the painter's state may have
    // been reset by its owner).
    void RenewGraphics();
    TERGraphics *Graphics() const { return m_Graphics; }
    // Another surface (a recording one in tests); not owned.
    void SetGraphics(TERGraphics *Graphics);
    int DrawCounter() const { return m_nDrawCounter; }
    // Refits every object, back-most first; nothing without graphics.
    void Fit() override;
    // --- Printing and page images ---
    // Prints the pages in their order, each once with logical names when
    // bLogicalViewPrint and once with physical names when
    // bPhysicalViewPrint; pages beyond A3 are reduced onto A3. The drawing
    // state (view, page, zoom, resolution, canvas) is given back afterwards,
    // also when a page name is no page.
    void Print(TERPrintTarget &Printer, const QStringList &ssPages, const QString &sFileName, bool bPhysicalViewPrint,
        bool bLogicalViewPrint, bool bBkColor, bool bShadow);
    // A picture nWidth pixels wide of a whole page at the screen resolution;
    // the zoom, page and canvas are given back, the resolution stays the
    // screen's.
    QImage CreateBitmap(const QString &sPage, int nWidth, const QString &sERFileName, bool bBkColor, bool bShadow);
    // The six header and footer texts on the current page.
    void DrawHeaderAndFooter(const QString &sFileName, TColor clFontColor);
    // A header or footer text with its macros replaced.
    QString ExpandHeaderMacros(const QString &sText, const QString &sFileName) const;

    // True when an identifying relationship names exactly this child.
    bool HasDependentRelation(const QString &sChildPName) const;
    // The list index of the first entity of the name (case-blind), or -1.
    int IndexOfEntity(const QString &sPName) const;
    void Draw(bool bIsFocus, bool bColor, bool bDraftMode) override;
    // Draws only the objects Drawn accepts, as Draw does.
    void DrawObjects(bool bIsFocus, bool bColor, bool bDraftMode, const std::function<bool(const TERObject &)> &Drawn);
    // The pixels a draw of the object may touch: its box or route, what its
    // last draw put beside them, and room for names, end marks, shadows and
    // handles. A draw under a clip skips the objects whose area misses it.
    QRect PaintedArea(const TERObject &Object) const;

    // --- Stored properties and DDL options ---
    bool IsReadOnly() const { return m_bReadOnly; }
    void SetIsReadOnly(bool Value) { m_bReadOnly = Value; }
    bool IsWine() const { return m_bIsWine; }
    void SetIsWine(bool Value) { m_bIsWine = Value; }
    TERViewFormat ViewFormat() const { return m_rvmViewFormat; }
    void SetViewFormat(TERViewFormat Value) { m_rvmViewFormat = Value; }
    bool UseNondependenceDashLine() const { return m_bUseNondependenceDashLine; }
    void SetUseNondependenceDashLine(bool Value) { m_bUseNondependenceDashLine = Value; }
    const QString &ProjectName() const { return m_sProjectName; }
    void SetProjectName(const QString &Value) { m_sProjectName = Value; }
    const QString &Author() const { return m_sAuthor; }
    void SetAuthor(const QString &Value) { m_sAuthor = Value; }
    bool ReadOnlyRecommend() const { return m_bReadOnlyRecommend; }
    void SetReadOnlyRecommend(bool Value) { m_bReadOnlyRecommend = Value; }
    int MaxEntityRowShow() const { return m_nMaxEntityRowShow; }
    void SetMaxEntityRowShow(int Value) { m_nMaxEntityRowShow = Value; }
    const QString &HeaderLeft() const { return m_sHeaderLeft; }
    void SetHeaderLeft(const QString &Value) { m_sHeaderLeft = Value; }
    const QString &HeaderCenter() const { return m_sHeaderCenter; }
    void SetHeaderCenter(const QString &Value) { m_sHeaderCenter = Value; }
    const QString &HeaderRight() const { return m_sHeaderRight; }
    void SetHeaderRight(const QString &Value) { m_sHeaderRight = Value; }
    const QString &FooterLeft() const { return m_sFooterLeft; }
    void SetFooterLeft(const QString &Value) { m_sFooterLeft = Value; }
    const QString &FooterCenter() const { return m_sFooterCenter; }
    void SetFooterCenter(const QString &Value) { m_sFooterCenter = Value; }
    const QString &FooterRight() const { return m_sFooterRight; }
    void SetFooterRight(const QString &Value) { m_sFooterRight = Value; }
    const QString &DefaultPkName() const { return m_sDefaultPkName; }
    void SetDefaultPkName(const QString &Value) { m_sDefaultPkName = Value; }
    const QString &DefaultPkIndexName() const { return m_sDefaultPkIndexName; }
    void SetDefaultPkIndexName(const QString &Value) { m_sDefaultPkIndexName = Value; }
    const QString &DefaultIndexName() const { return m_sDefaultIndexName; }
    void SetDefaultIndexName(const QString &Value) { m_sDefaultIndexName = Value; }
    const QString &DefaultFkName() const { return m_sDefaultFkName; }
    void SetDefaultFkName(const QString &Value) { m_sDefaultFkName = Value; }
    bool ShowTag() const { return m_bShowTag; }
    void SetShowTag(bool Value) { m_bShowTag = Value; }
    bool ShowCommonAttributes() const { return m_bShowCommonAttributes; }
    void SetShowCommonAttributes(bool Value) { m_bShowCommonAttributes = Value; }
    bool ShowDisableAttributes() const { return m_bShowDisableAttributes; }
    void SetShowDisableAttributes(bool Value) { m_bShowDisableAttributes = Value; }
    const QString &Comment() const { return m_sComment; }
    void SetComment(const QString &Value) { m_sComment = Value; }
    bool ForceQuoteIdentifier() const { return m_bForceQuoteIdentifier; }
    void SetForceQuoteIdentifier(bool Value) { m_bForceQuoteIdentifier = Value; }
    bool GenerateComment() const { return m_bGenerateComment; }
    void SetGenerateComment(bool Value) { m_bGenerateComment = Value; }
    bool GenerateDropTableStatement() const { return m_bGenerateDropTableStatement; }
    void SetGenerateDropTableStatement(bool Value) { m_bGenerateDropTableStatement = Value; }
    bool DropTableIfExists() const { return m_bDropTableIfExists; }
    void SetDropTableIfExists(bool Value) { m_bDropTableIfExists = Value; }
    bool BackupRestoreTempTable() const { return m_bBackupRestoreTempTable; }
    void SetBackupRestoreTempTable(bool Value) { m_bBackupRestoreTempTable = Value; }
    bool EnableTableOption() const { return m_bEnableTableOption; }
    void SetEnableTableOption(bool Value) { m_bEnableTableOption = Value; }
    bool CreatePkIndex() const { return m_bCreatePkIndex; }
    void SetCreatePkIndex(bool Value) { m_bCreatePkIndex = Value; }
    bool CreateFk() const { return m_bCreateFk; }
    void SetCreateFk(bool Value) { m_bCreateFk = Value; }
    const QString &FkOnDeleteOption() const { return m_sFkOnDeleteOption; }
    void SetFkOnDeleteOption(const QString &Value) { m_sFkOnDeleteOption = Value; }
    const QString &FkOnUpdateOption() const { return m_sFkOnUpdateOption; }
    void SetFkOnUpdateOption(const QString &Value) { m_sFkOnUpdateOption = Value; }
    bool CreateFK_ParentCard1Only() const { return m_bCreateFK_ParentCard1Only; }
    void SetCreateFK_ParentCard1Only(bool Value) { m_bCreateFK_ParentCard1Only = Value; }
    bool FKParentIndex() const { return m_bFKParentIndex; }
    void SetFKParentIndex(bool Value) { m_bFKParentIndex = Value; }
    bool GenerateCommentStatement() const { return m_bGenerateCommentStatement; }
    void SetGenerateCommentStatement(bool Value) { m_bGenerateCommentStatement = Value; }
    bool GenerateCommentStatement_Comment() const { return m_bGenerateCommentStatement_Comment; }
    void SetGenerateCommentStatement_Comment(bool Value) { m_bGenerateCommentStatement_Comment = Value; }
    const QString &GenerateCommentStatement_Separator() const { return m_sGenerateCommentStatement_Separator; }
    void SetGenerateCommentStatement_Separator(const QString &Value) { m_sGenerateCommentStatement_Separator = Value; }
    bool GenerateCommentStatement_LName() const { return m_bGenerateCommentStatement_LName; }
    void SetGenerateCommentStatement_LName(bool Value) { m_bGenerateCommentStatement_LName = Value; }
    int SqlSeparator() const { return m_nSqlSeparator; }
    void SetSqlSeparator(int Value) { m_nSqlSeparator = Value; }
    bool UpperCaseKeyword() const { return m_bUpperCaseKeyword; }
    void SetUpperCaseKeyword(bool Value) { m_bUpperCaseKeyword = Value; }
    TERCreateOrder CreateOrder() const { return m_CreateOrder; }
    void SetCreateOrder(TERCreateOrder Value) { m_CreateOrder = Value; }
    bool BugFixEntityWidth() const { return m_bBugFixEntityWidth; }
    void SetBugFixEntityWidth(bool Value) { m_bBugFixEntityWidth = Value; }
    TColor NonAttributesRelationColor() const { return m_NonAttributesRelationColor; }
    void SetNonAttributesRelationColor(TColor Value) { m_NonAttributesRelationColor = Value; }

    // Set by every changing operation; cleared by the caller after saving.
    bool Modified = false;
    // The text the editor searches for.
    QString FindAttributeText;

private:
    friend class TEREntity;

    void FreeObject(TERObject *ERObj);
    // One printed sheet or page picture of the current page: background,
    // header and footer, shadows and objects.
    void DrawSheet(const QString &sFileName, const QRectF &Sheet, bool bBkColor, bool bShadow, bool bColor);
    // Gives back a canvas, or else the graphics, kept before printing.
    void RestoreSurface(QPainter *Canvas, TERGraphics *Graphics);
    // While a text is read, entities are found by name through an index
    // (first entity of a name wins, as in list order) rather than a scan.
    // A renamed entity leaves its old name to the next entity that has it.
    void NoteEntityName(TEREntity *Entity, const QString &sOldPName, const QString &sPName);
    // Whether a relationship may name sPName, so that an entity leaving the
    // name must look for it. While a text is read, a new entity's first
    // (empty) name is only on relationship ends read without a name.
    bool RelationMayName(const QString &sPName) const;
    // A domain of "DomainInfo": takes the place of one of the same name.
    void PutDomain(std::unique_ptr<TERDomain> Domain);
    void LoadPages(const QStringList &ssSource, int nStartLineNo, int nViewMode, bool bPageIndividually);
    // The entities of a list of names, in its order; NoDDL ones left out.
    QList<const TEREntity *> ChosenEntities(const QStringList &ssEntityList) const;

    QString m_sFileName;
    TERObjectList m_List;
    QHash<QString, TEREntity *> *m_pLoadNameIndex = nullptr;
    // While a text is read: a relationship end without a name is in the list.
    bool m_bLoadUnnamedEnd = false;
    // While the whole document fits, the children of identifying
    // relationships, so that no entity scans every relationship.
    const QSet<QString> *m_pDependentChildren = nullptr;
    // While the whole document fits, case-folded entity names to the index
    // of the first entity of each, for relationships whose hint misses.
    const QHash<QString, int> *m_pFitEntityIndex = nullptr;
    QList<TERObject *> m_SelectedERObjList;
    QPainter *m_Canvas = nullptr;
    // Texts the page's graphics measured and shaped, kept from one canvas to
    // the next.
    std::unique_ptr<TERTextCache> m_TextCache;
    std::unique_ptr<TERGraphics> m_OwnGraphics;
    TERGraphics *m_Graphics = nullptr;
    int m_nWidth = 2870;
    int m_nHeight = 2000;
    int m_nDrawCounter = 0;
    std::unique_ptr<TERImageCache> m_ImageCache;
    std::unique_ptr<TERDomainDecoder> m_DomainDecoder;
    int m_nNewEntityNo = 1;
    int m_nScale = 100;
    int m_nDPI = 96;
    int m_nScreenPPI = 96;
    TERAntiAliasType m_TextAntiAlies = aaAntiAlias;
    QString m_sCurrentPage;
    TERPage *m_CurrentPageInfo = nullptr;
    int m_nMinZOrder = 0;
    int m_nMaxZOrder = 0;
    TERPageList m_ssPages;
    std::vector<std::unique_ptr<TERDomain>> m_ssDomainList;
    TERDomainDictionary m_dicDomainDictionary;
    bool m_bLogicalView = true;
    int m_nDecodeDomain = 0;
    QString m_sFontName;
    double m_nFontSize = 9.0;
    TERPaperSize m_PaperSize_Old = psA4Landscape;
    bool m_bShowPageoutRelation = true;
    TERAttributeList m_CommonAttributes{true};
    TRDBMSType m_RDBMSType = rtOracle;
    QString m_sRDBMSTypeName;
    bool m_bReadOnly = false;
    bool m_bIsWine = false;
    TERViewFormat m_rvmViewFormat = vfIE;
    bool m_bUseNondependenceDashLine = false;
    QString m_sProjectName;
    QString m_sAuthor;
    bool m_bReadOnlyRecommend = false;
    int m_nMaxEntityRowShow = 1000;
    QString m_sHeaderLeft;
    QString m_sHeaderCenter;
    QString m_sHeaderRight;
    QString m_sFooterLeft;
    QString m_sFooterCenter;
    QString m_sFooterRight;
    QString m_sDefaultPkName = QStringLiteral("%0:s_PKC");
    QString m_sDefaultPkIndexName = QStringLiteral("%0:s_PKI");
    QString m_sDefaultIndexName = QStringLiteral("%0:s_IX%1:d");
    QString m_sDefaultFkName = QStringLiteral("%0:s_FK%1:d");
    bool m_bShowTag = true;
    bool m_bShowCommonAttributes = false;
    bool m_bShowDisableAttributes = false;
    QString m_sComment;
    bool m_bForceQuoteIdentifier = false;
    bool m_bGenerateComment = true;
    bool m_bGenerateDropTableStatement = false;
    bool m_bDropTableIfExists = false;
    bool m_bBackupRestoreTempTable = true;
    bool m_bEnableTableOption = true;
    bool m_bCreatePkIndex = false;
    bool m_bCreateFk = false;
    QString m_sFkOnDeleteOption;
    QString m_sFkOnUpdateOption;
    bool m_bCreateFK_ParentCard1Only = false;
    bool m_bFKParentIndex = false;
    bool m_bGenerateCommentStatement = true;
    bool m_bGenerateCommentStatement_Comment = true;
    QString m_sGenerateCommentStatement_Separator = QStringLiteral(":");
    bool m_bGenerateCommentStatement_LName = true;
    int m_nSqlSeparator = 0;
    bool m_bUpperCaseKeyword = false;
    TERCreateOrder m_CreateOrder = coDefault;
    bool m_bBugFixEntityWidth = true;
    TColor m_NonAttributesRelationColor = -1;
};

// The factory the connection layer holds to read ER documents.
TERDocumentFactory ERDocumentFactory();

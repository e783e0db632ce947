/*
 * Keeps a diagram's objects, pages, domains and display settings, and lays out and draws the
 * objects. They sit in m_List as owned raw pointers; deletion empties a slot instead of closing
 * the gap, so loops must expect nulls until PackNullObjects runs. Drawing walks the list from last
 * to first, which puts the first entry on top. Setters that affect the layout end in Fit, which
 * does nothing until SetCanvas or SetGraphics has supplied a graphics. While a load or Fit has its
 * name index in place, entity lookups use that instead of scanning the list.
 */
#include "er/model/ERDocument.h"

#include "core/ListErrors.h"
#include "er/model/EREntity.h"
#include "er/model/ERGraphics.h"
#include "er/model/ERRelation.h"

#include <QPainter>
#include <QScopeGuard>
#include <QSet>

#include <cmath>
#include <limits>
#include <optional>

namespace {

struct TRDBMSTypeRow
{
    const char *pszName;
    const char *pszLabel;
};

// Names and labels in the order of TRDBMSType.
const TRDBMSTypeRow kRDBMSTypes[] = {
    {"Oracle Database", "Oracle Database"},
    {"IBM DB2", "IBM Db2"},
    {"Microsoft SQL Server 2000", "Microsoft SQL Server 2000"},
    {"Microsoft SQL Server 2005", "Microsoft SQL Server 2005"},
    {"Microsoft SQL Server 2008", "Microsoft SQL Server 2008"},
    {"Microsoft SQL Server 2016", "Microsoft SQL Server 2016 ～"},
    {"MySQL", "MySQL"},
    {"PostgreSQL", "PostgreSQL"},
};

// Must equal the number of rows above, as the lookups compare with it before they index the table.
constexpr int kRDBMSTypeCount = 8;

} // namespace

TERDocument::TERDocument()
    : TERObject(nullptr)
    , m_TextCache(std::make_unique<TERTextCache>())
    , m_ImageCache(std::make_unique<TERImageCache>(this))
    , m_DomainDecoder(std::make_unique<TERDomainDecoder>(rtOracle, true, true))
    , m_sCurrentPage(QStringLiteral("Main"))
    , m_sFontName(QStringLiteral("Tahoma"))
{
    m_Document = this;
    // One page has to exist from the start, since m_CurrentPageInfo must point at the page named
    // by m_sCurrentPage. SetCurrentPage changes the two together.
    m_CurrentPageInfo = m_ssPages.Add(m_sCurrentPage, std::make_unique<TERPage>());
}

TERDocument::~TERDocument()
{
    // Objects freed at the document's end take nothing else with them.
    for (TERObject *ERObj : std::as_const(m_List)) {
        if (!ERObj)
            continue;
        // Detached first, so that the object's destructor finds no document to call back into
        // while this one is being torn down.
        ERObj->SetDocument(nullptr);
        delete ERObj;
    }
}

double TERDocument::L2P(double nValue) const
{
    // At a scale of 100 a logical unit is a tenth of a millimetre: 254 units, one inch, give 96
    // pixels at 96 DPI.
    return nValue * m_nDPI * m_nScale / 25400.0;
}

int TERDocument::P2L(double nValue) const
{
    // Rounds to a whole unit, so going to pixels and back is exact only for whole logical values.
    // Neither DPI nor scale may be zero.
    return ERRound(nValue / m_nDPI / m_nScale * 25400.0);
}

double TERDocument::CalcFontSize() const
{
    return m_nFontSize * m_nScale / 100.0;
}

TERObject *TERDocument::GetObj(int nIdx) const
{
    // A negative index raises, while one past the end yields null, just as an emptied slot does.
    if (nIdx < 0)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(nIdx));
    return nIdx < Count() ? m_List.at(nIdx) : nullptr;
}

TERObject *TERDocument::AddObj(std::unique_ptr<TERObject> ERObj)
{
    TERObject *Object = ERObj.release();
    m_List.append(Object);
    Object->SetDocument(this);
    Modified = true;
    // An appended object is drawn first and so lies beneath the others. Its z-order goes below the
    // lowest so far: after -2 comes -3.
    Object->ZOrder = --m_nMinZOrder;
    return Object;
}

TERObject *TERDocument::InsertObj(int nPos, std::unique_ptr<TERObject> ERObj)
{
    CheckListIndex(nPos, Count() + 1);
    const bool bLast = nPos == Count();
    TERObject *Object = ERObj.release();
    m_List.insert(nPos, Object);
    Object->SetDocument(this);
    Modified = true;
    // The end is tested first, so inserting into an empty list counts as appending. Between two
    // neighbours there may be no free number, so the whole list is renumbered.
    if (bLast)
        Object->ZOrder = --m_nMinZOrder;
    else if (nPos == 0)
        Object->ZOrder = ++m_nMaxZOrder;
    else
        RenumZOrder();
    return Object;
}

std::unique_ptr<TERObject> TERDocument::DelObj(int nIdx)
{
    CheckListIndex(nIdx, Count());
    std::unique_ptr<TERObject> Object(m_List.at(nIdx));
    // Emptying the slot keeps the indexes of the other objects valid. The caller now owns the
    // object.
    m_List[nIdx] = nullptr;
    Modified = true;
    return Object;
}

std::unique_ptr<TERObject> TERDocument::DelObj(TERObject *ERObj)
{
    // Null is ruled out before the search because indexOf would find it in an emptied slot.
    const qsizetype nIdx = ERObj ? m_List.indexOf(ERObj) : -1;
    if (nIdx < 0)
        return nullptr;
    return DelObj(static_cast<int>(nIdx));
}

void TERDocument::DelAndFreeObj(int nIdx)
{
    CheckListIndex(nIdx, Count());
    TERObject *Object = m_List.at(nIdx);
    if (!Object)
        return;
    // Emptied before the rest, so that neither the scan below nor SetupFkFlag meets the object on
    // its way out.
    m_List[nIdx] = nullptr;
    if (auto *Entity = dynamic_cast<TEREntity *>(Object)) {
        for (int i = Count() - 1; i >= 0; --i) {
            const auto *Relation = dynamic_cast<const TERRelation *>(m_List.at(i));
            // A relationship goes with the entity at either of its ends. The nested call only
            // empties slots, so Count() and i stay valid during the loop.
            if (Relation
                && (ERSameText(Relation->EntityPName1(), Entity->PName())
                    || ERSameText(Relation->EntityPName2(), Entity->PName())))
                DelAndFreeObj(i);
        }
    } else if (auto *Relation = dynamic_cast<TERRelation *>(Object)) {
        Relation->SetEntityPName1(QString());
        Relation->SetEntityPName2(QString());
        SetupFkFlag();
    }
    FreeObject(Object);
    Modified = true;
}

void TERDocument::DelAndFreeObj(TERObject *ERObj)
{
    const qsizetype nIdx = ERObj ? m_List.indexOf(ERObj) : -1;
    if (nIdx >= 0)
        DelAndFreeObj(static_cast<int>(nIdx));
}

void TERDocument::FreeObject(TERObject *ERObj)
{
    // A freed object must not stay selected: the next draw or hit test
    // would use it.
    m_SelectedERObjList.removeAll(ERObj);
    delete ERObj;
}

void TERDocument::PackNullObjects()
{
    m_List.removeAll(nullptr);
}

void TERDocument::MoveObj(int nFrom, int nTo)
{
    CheckListIndex(nFrom, Count());
    CheckListIndex(nTo, Count());
    m_List.move(nFrom, nTo);
}

void TERDocument::Clear()
{
    // Freeing an entity can empty slots further along, so each one is tested when its turn comes.
    // Packing waits until the loop is over, as it would shift the indexes.
    for (int i = 0; i < Count(); ++i) {
        if (m_List.at(i))
            DelAndFreeObj(i);
    }
    PackNullObjects();
    m_SelectedERObjList.clear();
    Modified = true;
}

void TERDocument::ClearNotFreeObj()
{
    // Forgets the objects without deleting them, so they must have another owner by now.
    m_List.clear();
    m_SelectedERObjList.clear();
}

void TERDocument::UpdateMinMaxZOrder()
{
    bool bFirst = true;
    m_nMinZOrder = 0;
    m_nMaxZOrder = 0;
    for (const TERObject *Object : std::as_const(m_List)) {
        if (!Object)
            continue;
        if (bFirst) {
            // The first object seeds both bounds. Starting from 0 instead would turn z-orders 5
            // and 9 into a range of 0 to 9.
            m_nMinZOrder = m_nMaxZOrder = Object->ZOrder;
            bFirst = false;
        }
        m_nMinZOrder = std::min(m_nMinZOrder, Object->ZOrder);
        m_nMaxZOrder = std::max(m_nMaxZOrder, Object->ZOrder);
    }
}

void TERDocument::RenumZOrder()
{
    for (int i = 0; i < Count(); ++i) {
        // The first entry is the topmost: four entries get 3, 2, 1 and 0. An emptied slot still
        // uses up its number.
        if (m_List.at(i))
            m_List.at(i)->ZOrder = Count() - 1 - i;
    }
    m_nMinZOrder = 0;
    m_nMaxZOrder = Count();
}

TERPage *TERDocument::GetPageInfo(int nIdx) const
{
    return m_ssPages.Page(nIdx);
}

TERPage *TERDocument::GetPageInfo(const QString &sPageName) const
{
    const int nIdx = m_ssPages.IndexOf(sPageName);
    if (nIdx < 0)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(sPageName));
    return m_ssPages.Page(nIdx);
}

void TERDocument::SetCurrentPage(const QString &sPage)
{
    const int nIdx = m_ssPages.IndexOf(sPage);
    // Raises before anything is assigned, so an unknown page leaves the current one in force.
    if (nIdx < 0)
        throw EERError(QStringLiteral("ページが見つかりません。 : %1").arg(sPage));
    m_sCurrentPage = sPage;
    m_CurrentPageInfo = m_ssPages.Page(nIdx);
}

void TERDocument::SetPaperSize_old(TERPaperSize Value)
{
    const TERPaperExtent extent = GetPaperExtent(Value);
    m_PaperSize_Old = extent.PaperSize;
    m_nWidth = extent.nWidth;
    m_nHeight = extent.nHeight;
    CheckERObjPos();
}

void TERDocument::NoteEntityName(TEREntity *Entity, const QString &sOldPName, const QString &sPName)
{
    if (!m_pLoadNameIndex)
        return;
    // The relationships that named the entity now name nothing.
    if (sPName.isEmpty())
        m_bLoadUnnamedEnd = true;
    // "*" is the reader's name for an entity whose name is still to come: it
    // is never looked up, and indexing it would make every entity read
    // search the whole list for the next one still unnamed.
    const QLatin1String sPending("*");
    if (sPName == sPending)
        return;
    const QString sOldKey = sOldPName.toCaseFolded();
    // Only the entity that holds the old key gives it up. If A is renamed to B while a second A
    // exists, the key passes to that second one, so a lookup still finds what a scan would. A
    // change of letter case alone keeps the key.
    if (sOldPName != sPending && sOldKey != sPName.toCaseFolded() && m_pLoadNameIndex->value(sOldKey) == Entity) {
        m_pLoadNameIndex->remove(sOldKey);
        for (TERObject *Object : m_List) {
            auto *Other = dynamic_cast<TEREntity *>(Object);
            if (Other && Other != Entity && Other->PName().toCaseFolded() == sOldKey) {
                m_pLoadNameIndex->insert(sOldKey, Other);
                break;
            }
        }
    }
    // The entity first noted under a name keeps it; a later one of the same name does not replace
    // it.
    if (!m_pLoadNameIndex->contains(sPName.toCaseFolded()))
        m_pLoadNameIndex->insert(sPName.toCaseFolded(), Entity);
}

bool TERDocument::RelationMayName(const QString &sPName) const
{
    // False in one case only: the load index is in use, no entity has been noted with an empty
    // name, and the name asked for is empty.
    return !m_pLoadNameIndex || m_bLoadUnnamedEnd || !sPName.isEmpty();
}

TEREntity *TERDocument::SearchEntity(const QString &sPName) const
{
    if (m_pLoadNameIndex)
        return m_pLoadNameIndex->value(sPName.toCaseFolded());
    // Without the index, the first entity in list order wins when names repeat.
    for (TERObject *Object : m_List) {
        auto *Entity = dynamic_cast<TEREntity *>(Object);
        if (Entity && ERSameText(Entity->PName(), sPName))
            return Entity;
    }
    return nullptr;
}

QString TERDocument::SearchNewEntityName(const QString &sIdentifier) const
{
    // With m_nNewEntityNo at 3 and E3 taken, the prefix E gives E4. The starting number is not
    // advanced here, so two calls with no entity added between them return the same name. When
    // every number up to the limit is taken, the result is empty.
    for (int n = m_nNewEntityNo; n <= 1000000; ++n) {
        const QString sName = sIdentifier + QString::number(n);
        if (!SearchEntity(sName))
            return sName;
    }
    return QString();
}

TERDomain *TERDocument::AddDomain(std::unique_ptr<TERDomain> Domain)
{
    TERDomain *result = Domain.get();
    // The dictionary refers to domains that the list owns. When a name repeats, the later domain
    // answers lookups while both stay in the list. The key is the name at this moment and does not
    // follow a later rename.
    m_dicDomainDictionary.insert(result->Name, result);
    m_ssDomainList.push_back(std::move(Domain));
    return result;
}

void TERDocument::ClearDomains()
{
    // Goes first because its pointers lead to the domains that the next line frees.
    m_dicDomainDictionary.clear();
    m_ssDomainList.clear();
}

QString TERDocument::DecodeUserDomain(const QString &sDomainedType) const
{
    if (!sDomainedType.startsWith(QLatin1Char('*')))
        return sDomainedType;
    // "*MONEY" looks up MONEY and gives that domain's DataType. An unknown name comes back as
    // written, star included, and the type found is not decoded again.
    const TERDomain *Domain = m_dicDomainDictionary.value(sDomainedType.mid(1));
    return Domain ? Domain->DataType : sDomainedType;
}

QString TERDocument::DecodeUserAndDefaultDomain(const QString &sDomainedType) const
{
    try {
        return m_DomainDecoder->DecodeType(&m_dicDomainDictionary, sDomainedType, QString());
    } catch (const EERError &) {
        // A type that cannot be decoded is returned as written, so the error does not reach the
        // caller.
        return sDomainedType;
    }
}

void TERDocument::SetRDBMSType(TRDBMSType Value)
{
    m_RDBMSType = Value;
    m_DomainDecoder = std::make_unique<TERDomainDecoder>(Value, true, true);
}

void TERDocument::SetRDBMSTypeName(const QString &sValue)
{
    const QString s = sValue.toUpper();
    const auto has = [&s](std::initializer_list<const char *> words) {
        for (const char *pszWord : words) {
            if (s.contains(QLatin1String(pszWord)))
                return true;
        }
        return false;
    };
    struct TTest
    {
        std::initializer_list<const char *> words;
        TRDBMSType Type;
        const char *pszName;
    };
    // The first match wins, so the rows naming a year must precede the general one: "Microsoft SQL
    // Server 2008" also contains "SQL SERVER" and would otherwise end up as 2016. A text that
    // matches no row leaves both type and name unchanged.
    const TTest tests[] = {
        {{"ORACLE"}, rtOracle, "Oracle Database"},
        {{"DB2"}, rtDB2, "IBM Db2"},
        {{"SQL SERVER 2000", "MSSQL2000"}, rtSQLServer2000, "Microsoft SQL Server 2000"},
        {{"SQL SERVER 2005", "MSSQL2005"}, rtSQLServer2005, "Microsoft SQL Server 2005"},
        {{"SQL SERVER 2008", "MSSQL2008"}, rtSQLServer2008, "Microsoft SQL Server 2008"},
        {{"SQL SERVER 2016", "MSSQL", "SQL SERVER"}, rtSQLServer2016, "Microsoft SQL Server 2016"},
        {{"MYSQL"}, rtMySQL, "MySQL"},
        {{"POSTGRESQL", "PGSQL"}, rtPostgreSQL, "PostgreSQL"},
    };
    for (const TTest &test : tests) {
        if (has(test.words)) {
            m_RDBMSType = test.Type;
            m_sRDBMSTypeName = QString::fromLatin1(test.pszName);
            return;
        }
    }
}

void TERDocument::GetRDBMSTypeNames(QStringList &ssNames)
{
    for (const TRDBMSTypeRow &row : kRDBMSTypes)
        ssNames.append(QString::fromUtf8(row.pszName));
}

QString TERDocument::GetRDBMSTypeName(TRDBMSType RDBMSType)
{
    const int n = static_cast<int>(RDBMSType);
    // A value past the table gives an empty name instead of a read beyond its end.
    return n < kRDBMSTypeCount ? QString::fromUtf8(kRDBMSTypes[n].pszName) : QString();
}

QString TERDocument::GetRDBMSTypeLabel(TRDBMSType RDBMSType)
{
    const int n = static_cast<int>(RDBMSType);
    return n < kRDBMSTypeCount ? QString::fromUtf8(kRDBMSTypes[n].pszLabel) : QString();
}

void TERDocument::SetLogicalView(bool bValue)
{
    m_bLogicalView = bValue;
    Fit();
}

void TERDocument::SetDecodeDomain(int nValue)
{
    m_nDecodeDomain = nValue;
    Fit();
}

void TERDocument::SetScale(int nValue)
{
    // The scale enters L2P and the font size, so existing pixel layouts are out of date until Fit
    // has run.
    m_nScale = nValue;
    Fit();
}

void TERDocument::SetDPI(int nValue)
{
    m_nDPI = nValue;
    Fit();
}

void TERDocument::SetFontName(const QString &sValue)
{
    m_sFontName = sValue;
    Fit();
}

void TERDocument::SetFontSize(double nValue)
{
    m_nFontSize = nValue;
    Fit();
}

void TERDocument::SetShowPageoutRelation(bool bValue)
{
    m_bShowPageoutRelation = bValue;
    Fit();
}

void TERDocument::SetCanvas(QPainter *Canvas)
{
    m_Canvas = Canvas;
    RenewGraphics();
}

void TERDocument::RenewGraphics()
{
    // Starts from nothing, so without a canvas m_Graphics ends up null, which stops both Fit and
    // drawing. That also applies to a graphics set through SetGraphics. The text cache belongs to
    // the document and is passed on to each new wrapper.
    m_OwnGraphics.reset();
    if (m_Canvas) {
        m_OwnGraphics = std::make_unique<TERPainterGraphics>(*m_Canvas, m_TextCache.get());
        m_OwnGraphics->SetTextHint(m_TextAntiAlies);
    }
    m_Graphics = m_OwnGraphics.get();
}

void TERDocument::SetGraphics(TERGraphics *Graphics)
{
    m_OwnGraphics.reset();
    // Clearing the canvas also switches off the clip test in DrawObjects, which asks the painter.
    // Graphics stays the caller's and must remain valid while it is set here.
    m_Canvas = nullptr;
    m_Graphics = Graphics;
}

void TERDocument::Fit()
{
    if (!m_Graphics)
        return;
    // One pass of indexes instead of a scan of the list per object; filled
    // backwards so that the first entity of a name wins.
    QSet<QString> dependentChildren;
    QHash<QString, int> entityIndex;
    for (int i = Count() - 1; i >= 0; --i) {
        const TERObject *Object = m_List.at(i);
        if (const auto *Relation = dynamic_cast<const TERRelation *>(Object)) {
            if (Relation->Dependence)
                dependentChildren.insert(Relation->EntityPName2());
        } else if (const auto *Entity = dynamic_cast<const TEREntity *>(Object)) {
            entityIndex.insert(Entity->PName().toCaseFolded(), i);
        }
    }
    // Lends both indexes to HasDependentRelation and IndexOfEntity for the length of the pass.
    // They are a snapshot, so names and list positions must not change until it ends.
    m_pDependentChildren = &dependentChildren;
    m_pFitEntityIndex = &entityIndex;
    // The members point at locals of this call, so they have to be reset on every way out,
    // including an exception from an object's Fit.
    const auto dropIndex = qScopeGuard([this] {
        m_pDependentChildren = nullptr;
        m_pFitEntityIndex = nullptr;
    });
    for (int i = Count() - 1; i >= 0; --i) {
        if (m_List.at(i))
            m_List.at(i)->Fit();
    }
}

bool TERDocument::HasDependentRelation(const QString &sChildPName) const
{
    // The set holds names unfolded because the scan below compares them with their exact case.
    if (m_pDependentChildren)
        return m_pDependentChildren->contains(sChildPName);
    for (const TERObject *Object : m_List) {
        const auto *Relation = dynamic_cast<const TERRelation *>(Object);
        if (Relation && Relation->Dependence && Relation->EntityPName2() == sChildPName)
            return true;
    }
    return false;
}

int TERDocument::IndexOfEntity(const QString &sPName) const
{
    // A miss gives -1 here as it does after the scan, so callers need not know which path
    // answered.
    if (m_pFitEntityIndex)
        return m_pFitEntityIndex->value(sPName.toCaseFolded(), -1);
    for (int i = 0; i < Count(); ++i) {
        const auto *Entity = dynamic_cast<const TEREntity *>(m_List.at(i));
        if (Entity && ERSameText(Entity->PName(), sPName))
            return i;
    }
    return -1;
}

namespace {

// Where an object's drawing lies: its box, or every point of a
// relationship's route.
QRect DrawnExtent(const TERObject &Object)
{
    const auto *Relation = dynamic_cast<const TERRelation *>(&Object);
    if (!Relation) {
        const TRect R = Object.GetPRect();
        return QRect(QPoint(R.Left, R.Top), QPoint(R.Right, R.Bottom)).normalized();
    }
    float nLeft = std::numeric_limits<float>::max();
    float nTop = nLeft;
    // lowest() rather than min(), which for a float is the smallest positive value and would lose
    // routes at negative coordinates.
    float nRight = std::numeric_limits<float>::lowest();
    float nBottom = nRight;
    const auto Add = [&](const TERPoint &P) {
        // A point at (-1, -1) counts as not set; including it would stretch the extent to the top
        // left corner.
        if (P.X == -1 && P.Y == -1)
            return;
        nLeft = std::min(nLeft, P.X);
        nTop = std::min(nTop, P.Y);
        nRight = std::max(nRight, P.X);
        nBottom = std::max(nBottom, P.Y);
    };
    for (const TERPoint &P : {Relation->PDrawPoint1, Relation->PDrawPoint2, Relation->PDrawPoint3,
             Relation->PDrawPoint4})
        Add(P);
    for (const TERPoint &P : Relation->PDrawConnectLinePoints)
        Add(P);
    // With no point added the starting bounds are still crossed, and the null rectangle tells
    // PaintedArea that there is nothing to cover.
    if (nLeft > nRight)
        return QRect();
    // Rounded outwards so that no fraction of the route is cut off: 10.2 to 20.6 becomes 10 to 21.
    return QRect(QPoint(int(std::floor(nLeft)), int(std::floor(nTop))),
        QPoint(int(std::ceil(nRight)), int(std::ceil(nBottom))));
}

} // namespace

QRect TERDocument::PaintedArea(const TERObject &Object) const
{
    const QRect Extent = DrawnExtent(Object);
    if (Extent.isNull())
        return QRect();
    // Slack for what is drawn beyond the bare geometry. At 96 DPI and a scale of 100, L2P(300) is
    // 113.4, so the margin is 114 + 16 = 130 pixels. If it were too small, a partial redraw could
    // miss an object that reaches into the clip.
    const int nMargin = int(std::ceil(L2P(300))) + 16;
    return Extent
        .marginsAdded(Object.DrawnOverhang())
        .adjusted(-nMargin, -nMargin, nMargin + 1, nMargin + 1);
}

void TERDocument::Draw(bool bIsFocus, bool bColor, bool bDraftMode)
{
    // The empty function means no filter, so each object is considered.
    DrawObjects(bIsFocus, bColor, bDraftMode, {});
}

void TERDocument::DrawObjects(
    bool bIsFocus, bool bColor, bool bDraftMode, const std::function<bool(const TERObject &)> &Drawn)
{
    // Advances even when there is no graphics and nothing gets drawn.
    ++m_nDrawCounter;
    if (!m_Graphics)
        return;
    // An object wholly outside the painter's clip leaves no pixel, so a draw
    // of the visible part or of what a drag step changed skips the rest.
    std::optional<QRect> Clip;
    if (m_Canvas && m_Canvas->hasClipping())
        Clip = m_Canvas->clipBoundingRect().toAlignedRect();
    // One set instead of a scan of the selection per object: a pasted page
    // leaves thousands selected.
    const QSet<const TERObject *> Selected(m_SelectedERObjList.cbegin(), m_SelectedERObjList.cend());
    // Last to first, so that the first entry is painted over the others.
    for (int i = Count() - 1; i >= 0; --i) {
        TERObject *Object = m_List.at(i);
        // The null test has to come first, as the other two dereference the object. A null area
        // intersects no clip, so a relationship without route points is skipped when clipping is
        // on.
        if (!Object || (Drawn && !Drawn(*Object)) || (Clip && !Clip->intersects(PaintedArea(*Object))))
            continue;
        Object->Draw(bIsFocus && Selected.contains(Object), bColor, bDraftMode);
    }
}

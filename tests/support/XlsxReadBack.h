/*
 * Reads a finished workbook back into plain fields that a test can compare. The constructor does
 * all the work: it copies the XML parts it needs out of the zip archive, closes the archive, and
 * then parses each part in one forward pass. The sheet pass files each cell under its reference
 * together with a style index, the styles pass builds the list that index points into, and StyleOf
 * joins the two. bOk turns true only at the very end, so a test should check it before relying on
 * cells or styles.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <zip.h>

#include <vector>

namespace velqtest {

// What a test needs of a written workbook, read with libzip and
// QXmlStreamReader: the sheet names, print titles and document properties,
// one sheet's dimension, filter, widths, merges, links, page fit, header,
// footer and cells (with formulas), and for each cell style its number
// format, font, fill, borders and alignment.
struct TXlsxReadBack
{
    struct TCell
    {
        QString sType; // "", "n", "b", "s", "inlineStr", "str"
        // Index into styles. A cell without a style attribute gets 0, the first entry, because an
        // empty text converts to 0.
        int nStyle = 0;
        QString sValue; // the number or Boolean text, or the string itself
        QString sFormula; // without the leading "="
    };
    struct TStyle
    {
        QString sNumFmt; // the format code ("General", "@", "hh:mm:ss" ...)
        QString sFontColor; // "FFRRGGBB", empty for the automatic colour
        bool bBorder = false; // a left border
        bool bBold = false;
        bool bItalic = false;
        QString sFillColor; // "FFRRGGBB", empty for no fill
        QString sBorders; // the left, right, top and bottom styles, "thin,medium,,"
        bool bUnderline = false;
        QString sFontName;
        double dFontSize = 0;
        bool bWrap = false;
        bool bShrink = false;
        QString sVertical; // "top", ... ; empty for the default
        QString sHorizontal;
    };

    bool bOk = false;
    QString sDimension;
    QString sAutoFilter; // empty when there is none
    // One entry per col element in file order. A col element that spans several columns still adds
    // a single entry, so the position here is not necessarily a column number.
    std::vector<double> widths;
    // Keyed by the cell reference as the sheet writes it, such as "B2".
    QMap<QString, TCell> cells;
    // In the order of the xf elements under cellXfs, which is the numbering that TCell::nStyle
    // uses.
    std::vector<TStyle> styles;
    QStringList sheetNames;
    QStringList printTitles; // the defined print titles ("Sheet1!$1:$1")
    QString sHeader;
    QString sFooter;
    QStringList merges; // "C2:D2"
    QMap<QString, QString> links; // cell -> location inside the workbook
    bool bFitToPage = false;
    // Both page counts stay 1 when the sheet leaves the attribute out. An explicit 0 is kept as 0.
    int nFitToWidth = 1;
    int nFitToHeight = 1;
    QString sCreator;
    QString sLastModifiedBy;
    QString sCreated; // W3CDTF, "2026-12-18T09:00:00Z"

    // A reference that is not in cells yields a default TCell and therefore style 0, not an error.
    // With no styles read, at() throws std::out_of_range. The returned reference points into this
    // object and must not outlive it.
    const TStyle &StyleOf(const QString &sRef) const { return styles.at(size_t(cells.value(sRef).nStyle)); }

    // Returns the whole unpacked content of one archive entry. A missing entry, one that cannot be
    // opened and a short read all give an empty array, the same as an entry that is really empty.
    static QByteArray Entry(zip_t *pZip, const char *pName)
    {
        zip_stat_t st;
        if (zip_stat(pZip, pName, 0, &st) != 0)
            return {};
        // The buffer takes the unpacked size from the directory entry, so a single read can fill
        // it.
        QByteArray bytes(qsizetype(st.size), '\0');
        zip_file_t *pFile = zip_fopen(pZip, pName, 0);
        if (!pFile)
            return {};
        const zip_int64_t n = zip_fread(pFile, bytes.data(), st.size);
        zip_fclose(pFile);
        // zip_fread returns -1 on failure and may return fewer bytes than asked for; a partial
        // part is dropped rather than parsed.
        return n == zip_int64_t(st.size) ? bytes : QByteArray();
    }

    // Sheet nSheet counted from 1.
    explicit TXlsxReadBack(const QString &sPath, int nSheet = 1)
    {
        int nError = 0;
        zip_t *pZip = zip_open(QFile::encodeName(sPath).constData(), ZIP_RDONLY, &nError);
        // The object is still constructed when the archive cannot be opened: the fields keep their
        // defaults and bOk stays false.
        if (!pZip)
            return;
        // Workbook and properties are read before the check on sheet and styles, so sheetNames and
        // the document properties may be filled even when bOk is false.
        ReadWorkbook(Entry(pZip, "xl/workbook.xml"));
        const QByteArray sheet
            = Entry(pZip, QStringLiteral("xl/worksheets/sheet%1.xml").arg(nSheet).toUtf8().constData());
        const QByteArray styleXml = Entry(pZip, "xl/styles.xml");
        const QByteArray shared = Entry(pZip, "xl/sharedStrings.xml");
        ReadProperties(Entry(pZip, "docProps/core.xml"));
        // Entry has copied the bytes, so the archive is no longer needed for the parsing that
        // follows.
        zip_close(pZip);
        // Sheet and styles are required, while the shared strings are not: a workbook that keeps
        // its texts inline can do without that part.
        if (sheet.isEmpty() || styleXml.isEmpty())
            return;
        ReadSheet(sheet, SharedStrings(shared));
        ReadStyles(styleXml);
        bOk = true;
    }

private:
    // name() gives the local name without its namespace prefix, so dc:creator and dcterms:created
    // match here as well.
    void ReadProperties(const QByteArray &xml)
    {
        QXmlStreamReader x(xml);
        // atEnd() also turns true on a parse error. Broken XML therefore ends the loop quietly and
        // leaves what was read up to that point; the other readers here work the same way.
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement())
                continue;
            if (x.name() == QLatin1String("creator"))
                sCreator = x.readElementText();
            else if (x.name() == QLatin1String("lastModifiedBy"))
                sLastModifiedBy = x.readElementText();
            else if (x.name() == QLatin1String("created"))
                sCreated = x.readElementText();
        }
    }

    static QString Attr(const QXmlStreamReader &x, const char *pName)
    {
        return x.attributes().value(QLatin1String(pName)).toString();
    }

    // Collects the sheet names in workbook order and the text of each defined name that holds
    // print titles. Other defined names are passed over.
    void ReadWorkbook(const QByteArray &xml)
    {
        QXmlStreamReader x(xml);
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("sheet"))
                sheetNames << Attr(x, "name");
            else if (x.isStartElement() && x.name() == QLatin1String("definedName")
                && Attr(x, "name") == QLatin1String("_xlnm.Print_Titles"))
                printTitles << x.readElementText();
        }
    }

    // Adds one entry per t element, so the position in the list is the index a cell stores,
    // provided that each shared string holds a single t.
    static QStringList SharedStrings(const QByteArray &xml)
    {
        QStringList list;
        QXmlStreamReader x(xml);
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("t"))
                list << x.readElementText();
        }
        return list;
    }

    // Works without a stack: sRef remembers the last c element, and the f, v and t elements that
    // follow belong to that cell because they are its children.
    void ReadSheet(const QByteArray &xml, const QStringList &shared)
    {
        QXmlStreamReader x(xml);
        QString sRef;
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement())
                continue;
            const auto name = x.name();
            if (name == QLatin1String("dimension"))
                sDimension = Attr(x, "ref");
            else if (name == QLatin1String("autoFilter"))
                sAutoFilter = Attr(x, "ref");
            else if (name == QLatin1String("col"))
                widths.push_back(Attr(x, "width").toDouble());
            else if (name == QLatin1String("c")) {
                sRef = Attr(x, "r");
                // Only type and style are known at the start tag. Formula and value stay empty
                // until the child elements arrive, and remain so for a cell that is merely
                // formatted.
                cells[sRef] = { Attr(x, "t"), Attr(x, "s").toInt(), QString(), QString() };
            } else if (name == QLatin1String("mergeCell"))
                merges << Attr(x, "ref");
            else if (name == QLatin1String("hyperlink"))
                links[Attr(x, "ref")] = Attr(x, "location");
            else if (name == QLatin1String("pageSetUpPr"))
                bFitToPage = Attr(x, "fitToPage") == QLatin1String("1");
            else if (name == QLatin1String("pageSetup")) {
                // The test for presence matters, since reading an absent attribute would turn the
                // default of 1 into 0.
                if (x.attributes().hasAttribute(QLatin1String("fitToWidth")))
                    nFitToWidth = Attr(x, "fitToWidth").toInt();
                if (x.attributes().hasAttribute(QLatin1String("fitToHeight")))
                    nFitToHeight = Attr(x, "fitToHeight").toInt();
            } else if (name == QLatin1String("oddHeader"))
                sHeader = x.readElementText();
            else if (name == QLatin1String("oddFooter"))
                sFooter = x.readElementText();
            else if (name == QLatin1String("f"))
                cells[sRef].sFormula = x.readElementText();
            else if (name == QLatin1String("v") || name == QLatin1String("t")) {
                // Numbers and shared indexes come in v, inline texts in t; both end up in sValue.
                QString value = x.readElementText();
                // For type "s" the text is an index: "0" is replaced by the first shared string.
                // An index outside the list gives an empty value.
                if (cells[sRef].sType == QLatin1String("s"))
                    value = shared.value(value.toInt());
                cells[sRef].sValue = value;
            }
        }
    }

    // Collects number formats, fonts, fills and borders into lists and resolves their indexes when
    // an xf element of cellXfs arrives. This relies on those lists standing before cellXfs in the
    // part, as the format's schema orders them.
    void ReadStyles(const QByteArray &xml)
    {
        // These two formats are built in and used by number without a numFmt element, so they are
        // entered by hand. An id that is neither here nor declared in the part gives an empty
        // format code.
        QMap<int, QString> numFmts = { { 0, QStringLiteral("General") }, { 49, QStringLiteral("@") } };
        // Runs parallel to fonts: both grow by one at each font element and share the index
        // fontId.
        QStringList fontColors;
        struct TFont
        {
            bool bBold = false, bItalic = false, bUnderline = false;
            QString sName;
            double dSize = 0;
        };
        std::vector<TFont> fonts;
        QStringList fills;
        QStringList borders;
        QXmlStreamReader x(xml);
        // The last list element entered. Names such as color and xf occur in more than one list,
        // so most branches below check where they are. cellStyleXfs counts as a section of its own
        // to keep its xf elements out of styles.
        QString sSection;
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement())
                continue;
            const QString name = x.name().toString();
            if (name == QLatin1String("fonts") || name == QLatin1String("borders") || name == QLatin1String("cellXfs")
                || name == QLatin1String("cellStyleXfs") || name == QLatin1String("fills"))
                sSection = name;
            else if (name == QLatin1String("numFmt"))
                numFmts[Attr(x, "numFmtId").toInt()] = Attr(x, "formatCode");
            else if (name == QLatin1String("font") && sSection == QLatin1String("fonts")) {
                // The entry is added at the start tag, so the child elements that follow have a
                // last entry to fill in, and a font without a color keeps an empty one.
                fontColors << QString();
                fonts.emplace_back();
            } else if (name == QLatin1String("b") && sSection == QLatin1String("fonts"))
                fonts.back().bBold = true;
            else if (name == QLatin1String("i") && sSection == QLatin1String("fonts"))
                fonts.back().bItalic = true;
            else if (name == QLatin1String("u") && sSection == QLatin1String("fonts"))
                fonts.back().bUnderline = true;
            else if (name == QLatin1String("name") && sSection == QLatin1String("fonts"))
                fonts.back().sName = Attr(x, "val");
            else if (name == QLatin1String("sz") && sSection == QLatin1String("fonts"))
                fonts.back().dSize = Attr(x, "val").toDouble();
            else if (name == QLatin1String("color") && sSection == QLatin1String("fonts"))
                fontColors.last() = Attr(x, "rgb");
            else if (name == QLatin1String("fill") && sSection == QLatin1String("fills"))
                fills << QString();
            else if (name == QLatin1String("fgColor") && sSection == QLatin1String("fills"))
                fills.last() = Attr(x, "rgb");
            else if (name == QLatin1String("border") && sSection == QLatin1String("borders"))
                borders << QString();
            else if ((name == QLatin1String("left") || name == QLatin1String("top") || name == QLatin1String("right")
                         || name == QLatin1String("bottom"))
                && sSection == QLatin1String("borders")) {
                // Left opens the text and each further side puts a comma before its own style,
                // even when that style is empty. Left thin and right medium grow as "thin",
                // "thin,medium", "thin,medium," and finally "thin,medium,,".
                if (name != QLatin1String("left"))
                    borders.last() += u',';
                borders.last() += Attr(x, "style");
            } else if (name == QLatin1String("xf") && sSection == QLatin1String("cellXfs")) {
                const int nFont = Attr(x, "fontId").toInt();
                TStyle style;
                style.sNumFmt = numFmts.value(Attr(x, "numFmtId").toInt());
                // value() answers an index outside the list with an empty text, while fonts.at()
                // below throws for it.
                style.sFontColor = fontColors.value(nFont);
                style.sBorders = borders.value(Attr(x, "borderId").toInt());
                // The part before the first comma is the left style; for ",medium,," it is empty
                // and bBorder is false.
                style.bBorder = !style.sBorders.section(u',', 0, 0).isEmpty();
                const TFont &font = fonts.at(size_t(nFont));
                style.bBold = font.bBold;
                style.bItalic = font.bItalic;
                style.bUnderline = font.bUnderline;
                style.sFontName = font.sName;
                style.dFontSize = font.dSize;
                style.sFillColor = fills.value(Attr(x, "fillId").toInt());
                styles.push_back(style);
            } else if (name == QLatin1String("alignment") && sSection == QLatin1String("cellXfs")) {
                // alignment is a child of the xf just pushed, so it describes the last style. An
                // xf without it keeps false and empty texts.
                styles.back().bWrap = Attr(x, "wrapText") == QLatin1String("1");
                styles.back().bShrink = Attr(x, "shrinkToFit") == QLatin1String("1");
                styles.back().sVertical = Attr(x, "vertical");
                styles.back().sHorizontal = Attr(x, "horizontal");
            }
        }
    }
};

} // namespace velqtest

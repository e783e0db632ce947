/*
 * Unpacks a saved workbook and turns its XML parts into plain fields that a test can compare. The
 * constructor does the whole job: it copies the needed entries out of the zip, closes the archive,
 * then parses the sheet and the styles. Cells are keyed by their reference, such as "B2", and hold
 * an index into the list of styles, which StyleOf follows. Check bOk before relying on cells or
 * styles, because a failed read leaves them empty.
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
// QXmlStreamReader: the sheet names and print titles, one sheet's dimension,
// filter, widths, header, footer and cells (with formulas), and for each cell
// style its number format, font, fill and borders.
struct TXlsxReadBack
{
    struct TCell
    {
        QString sType; // "", "n", "b", "s", "inlineStr", "str"
        // Index into styles. A cell without an "s" attribute gets 0, because converting an empty
        // string gives 0.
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
    };

    // Set as the last step, once the sheet and style entries were found with content and have been
    // read.
    bool bOk = false;
    QString sDimension;
    QString sAutoFilter; // empty when there is none
    // One entry per "col" element in file order, so the index is not a column number when columns
    // were left out or share an element.
    std::vector<double> widths;
    QMap<QString, TCell> cells;
    std::vector<TStyle> styles;
    QStringList sheetNames;
    QStringList printTitles; // the defined print titles ("Sheet1!$1:$1")
    QString sHeader;
    QString sFooter;

    // A reference that is not in cells falls back to a default cell and so yields style 0, not an
    // error. With no styles loaded, at() throws std::out_of_range.
    const TStyle &StyleOf(const QString &sRef) const { return styles.at(size_t(cells.value(sRef).nStyle)); }

    // Returns the uncompressed bytes of one entry. A missing entry, one that cannot be opened and
    // a short read all give an empty array, so callers need only test for emptiness.
    static QByteArray Entry(zip_t *pZip, const char *pName)
    {
        zip_stat_t st;
        if (zip_stat(pZip, pName, 0, &st) != 0)
            return {};
        QByteArray bytes(qsizetype(st.size), '\0');
        zip_file_t *pFile = zip_fopen(pZip, pName, 0);
        if (!pFile)
            return {};
        const zip_int64_t n = zip_fread(pFile, bytes.data(), st.size);
        zip_fclose(pFile);
        return n == zip_int64_t(st.size) ? bytes : QByteArray();
    }

    // Sheet nSheet counted from 1.
    explicit TXlsxReadBack(const QString &sPath, int nSheet = 1)
    {
        int nError = 0;
        zip_t *pZip = zip_open(QFile::encodeName(sPath).constData(), ZIP_RDONLY, &nError);
        if (!pZip)
            return;
        // Read ahead of the check on the sheet, so sheetNames and printTitles can be filled even
        // when bOk stays false.
        ReadWorkbook(Entry(pZip, "xl/workbook.xml"));
        const QByteArray sheet
            = Entry(pZip, QStringLiteral("xl/worksheets/sheet%1.xml").arg(nSheet).toUtf8().constData());
        const QByteArray styleXml = Entry(pZip, "xl/styles.xml");
        // May be empty: a workbook whose strings are all inline needs no shared table, so this
        // entry is left out of the check below.
        const QByteArray shared = Entry(pZip, "xl/sharedStrings.xml");
        zip_close(pZip);
        if (sheet.isEmpty() || styleXml.isEmpty())
            return;
        ReadSheet(sheet, SharedStrings(shared));
        ReadStyles(styleXml);
        bOk = true;
    }

private:
    static QString Attr(const QXmlStreamReader &x, const char *pName)
    {
        return x.attributes().value(QLatin1String(pName)).toString();
    }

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

    // Collects the text of the "t" elements in file order; the position in the list is the index
    // that cells of type "s" refer to.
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

    void ReadSheet(const QByteArray &xml, const QStringList &shared)
    {
        QXmlStreamReader x(xml);
        // The reader walks the sheet as a flat stream, so this remembers the last "c" element; the
        // formula and value elements nested in it are stored under that reference.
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
                cells[sRef] = { Attr(x, "t"), Attr(x, "s").toInt(), QString(), QString() };
            } else if (name == QLatin1String("oddHeader"))
                sHeader = x.readElementText();
            else if (name == QLatin1String("oddFooter"))
                sFooter = x.readElementText();
            else if (name == QLatin1String("f"))
                cells[sRef].sFormula = x.readElementText();
            else if (name == QLatin1String("v") || name == QLatin1String("t")) {
                QString value = x.readElementText();
                // A shared string cell holds an index: with type "s" and value 2, the third entry
                // of shared becomes the value. An index outside the list gives an empty string.
                // Other types keep their text as it stands.
                if (cells[sRef].sType == QLatin1String("s"))
                    value = shared.value(value.toInt());
                cells[sRef].sValue = value;
            }
        }
    }

    // Works in one pass and relies on the order of the styles part: number formats, fonts, fills
    // and borders come before cellXfs, so the tables are complete when the "xf" elements look
    // things up by index.
    void ReadStyles(const QByteArray &xml)
    {
        // Built-in formats are not declared in the file, so these two are entered by hand. An id
        // that is neither here nor declared gives an empty format code.
        QMap<int, QString> numFmts = { { 0, QStringLiteral("General") }, { 49, QStringLiteral("@") } };
        QStringList fontColors;
        std::vector<std::pair<bool, bool>> fontFaces; // bold, italic
        QStringList fills;
        QStringList borders;
        QXmlStreamReader x(xml);
        // The same element names occur in several places, so the last list entered decides what
        // they mean. A "color" within borders must not overwrite a font colour, and an "xf" in
        // cellStyleXfs must not become a cell style, or the indexes would shift.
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
                // Both lists grow together, so one font id serves for the two of them.
                fontColors << QString();
                fontFaces.emplace_back(false, false);
            } else if (name == QLatin1String("b") && sSection == QLatin1String("fonts"))
                fontFaces.back().first = true;
            else if (name == QLatin1String("i") && sSection == QLatin1String("fonts"))
                fontFaces.back().second = true;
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
                // The comma is added even when a side has no style, which keeps each side in its
                // place. Left thin, right medium and two bare sides grow as "thin", "thin,medium",
                // "thin,medium," and "thin,medium,,".
                if (name != QLatin1String("left"))
                    borders.last() += u',';
                borders.last() += Attr(x, "style");
            } else if (name == QLatin1String("xf") && sSection == QLatin1String("cellXfs")) {
                const int nFont = Attr(x, "fontId").toInt();
                TStyle style;
                style.sNumFmt = numFmts.value(Attr(x, "numFmtId").toInt());
                style.sFontColor = fontColors.value(nFont);
                style.sBorders = borders.value(Attr(x, "borderId").toInt());
                style.bBorder = !style.sBorders.section(u',', 0, 0).isEmpty();
                // A font id outside the list throws here, whereas the value() lookups around it
                // fall back to an empty string.
                style.bBold = fontFaces.at(size_t(nFont)).first;
                style.bItalic = fontFaces.at(size_t(nFont)).second;
                style.sFillColor = fills.value(Attr(x, "fillId").toInt());
                // The position in cellXfs is the number a cell carries in its "s" attribute, so
                // every "xf" of that list must be added, in order.
                styles.push_back(style);
            }
        }
    }
};

} // namespace velqtest

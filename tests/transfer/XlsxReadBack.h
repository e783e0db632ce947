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
// QXmlStreamReader: the sheet's dimension, filter, widths and cells, and for
// each cell style its number format, font colour and border.
struct TXlsxReadBack
{
    struct TCell
    {
        QString sType; // "", "n", "b", "s", "inlineStr", "str"
        int nStyle = 0;
        QString sValue; // the number or Boolean text, or the string itself
    };
    struct TStyle
    {
        QString sNumFmt; // the format code ("General", "@", "hh:mm:ss" ...)
        QString sFontColor; // "FFRRGGBB", empty for the automatic colour
        bool bBorder = false;
    };

    bool bOk = false;
    QString sDimension;
    QString sAutoFilter; // empty when there is none
    std::vector<double> widths;
    QMap<QString, TCell> cells;
    std::vector<TStyle> styles;

    const TStyle &StyleOf(const QString &sRef) const { return styles.at(size_t(cells.value(sRef).nStyle)); }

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

    explicit TXlsxReadBack(const QString &sPath)
    {
        int nError = 0;
        zip_t *pZip = zip_open(QFile::encodeName(sPath).constData(), ZIP_RDONLY, &nError);
        if (!pZip)
            return;
        const QByteArray sheet = Entry(pZip, "xl/worksheets/sheet1.xml");
        const QByteArray styleXml = Entry(pZip, "xl/styles.xml");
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
                cells[sRef] = { Attr(x, "t"), Attr(x, "s").toInt(), QString() };
            } else if (name == QLatin1String("v") || name == QLatin1String("t")) {
                QString value = x.readElementText();
                if (cells[sRef].sType == QLatin1String("s"))
                    value = shared.value(value.toInt());
                cells[sRef].sValue = value;
            }
        }
    }

    void ReadStyles(const QByteArray &xml)
    {
        QMap<int, QString> numFmts = { { 0, QStringLiteral("General") }, { 49, QStringLiteral("@") } };
        QStringList fontColors;
        std::vector<bool> borders;
        QXmlStreamReader x(xml);
        QString sSection;
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement())
                continue;
            const QString name = x.name().toString();
            if (name == QLatin1String("fonts") || name == QLatin1String("borders") || name == QLatin1String("cellXfs")
                || name == QLatin1String("cellStyleXfs"))
                sSection = name;
            else if (name == QLatin1String("numFmt"))
                numFmts[Attr(x, "numFmtId").toInt()] = Attr(x, "formatCode");
            else if (name == QLatin1String("font") && sSection == QLatin1String("fonts"))
                fontColors << QString();
            else if (name == QLatin1String("color") && sSection == QLatin1String("fonts"))
                fontColors.last() = Attr(x, "rgb");
            else if (name == QLatin1String("border") && sSection == QLatin1String("borders"))
                borders.push_back(false);
            else if (name == QLatin1String("left") && sSection == QLatin1String("borders"))
                borders.back() = !Attr(x, "style").isEmpty();
            else if (name == QLatin1String("xf") && sSection == QLatin1String("cellXfs"))
                styles.push_back({ numFmts.value(Attr(x, "numFmtId").toInt()),
                    fontColors.value(Attr(x, "fontId").toInt()), borders.at(size_t(Attr(x, "borderId").toInt())) });
        }
    }
};

} // namespace velqtest

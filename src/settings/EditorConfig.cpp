#include "settings/EditorConfig.h"

#include "core/Logger.h"
#include "core/VelqError.h"
#include "settings/RangeRegex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <vector>

namespace {

const QString kEditorConfigName = QStringLiteral(".editorconfig");

struct TConfigFile
{
    QString sFolder; // with a trailing "/"
    QStringList lines;
};

bool ReadLines(const QString &sPath, QStringList &lines)
{
    QFile file(sPath);
    if (!QFileInfo(sPath).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    return true;
}

bool IsRootFile(const QStringList &lines)
{
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq).trimmed().toLower() == QLatin1String("root")
            && line.mid(eq + 1).trimmed().toLower() == QLatin1String("true"))
            return true;
    }
    return false;
}

// Outermost first.
std::vector<TConfigFile> GatherFiles(const QString &sFileName)
{
    std::vector<TConfigFile> files;
    QDir dir = QFileInfo(sFileName).absoluteDir();
    while (true) {
        TConfigFile f;
        f.sFolder = dir.absolutePath();
        if (!f.sFolder.endsWith(u'/'))
            f.sFolder += u'/';
        if (ReadLines(f.sFolder + kEditorConfigName, f.lines)) {
            const bool bRoot = IsRootFile(f.lines);
            files.insert(files.begin(), std::move(f));
            if (bRoot)
                break;
        }
        if (dir.isRoot() || !dir.cdUp())
            break;
    }
    return files;
}

QString EscapedChar(QChar c)
{
    return QRegularExpression::escape(QString(c));
}

// The text between braces: a numeric range, or alternatives separated by
// commas, copied without converting wildcards.
QString BraceToRegex(const QString &sInner)
{
    static const QRegularExpression range(QStringLiteral("^(-?\\d+)\\.\\.(-?\\d+)$"));
    const QRegularExpressionMatch m = range.match(sInner);
    if (m.hasMatch()) {
        bool ok1 = false;
        bool ok2 = false;
        const qint64 a = m.captured(1).toLongLong(&ok1);
        const qint64 b = m.captured(2).toLongLong(&ok2);
        if (!ok1 || !ok2)
            throw EConvertError(QStringLiteral("The range {%1} does not fit in 64 bits").arg(sInner));
        return u'(' + RangeToRegex(a, b, true) + u')';
    }
    QString re = QStringLiteral("(");
    for (const QChar c : sInner) {
        if (c == u',')
            re += u'|';
        else if (c == u'|')
            re += QLatin1String("\\|");
        else
            re += c;
    }
    return re + u')';
}

// Position of the character closing a [ set that opens at i, or -1.
qsizetype ClosingBracket(const QString &sGlob, qsizetype i)
{
    for (qsizetype k = i + 1; k < sGlob.size(); ++k) {
        if (sGlob[k] == u'\\')
            ++k;
        else if (sGlob[k] == u']')
            return k;
    }
    return -1;
}

QString ConvertGlob(const QString &sGlob)
{
    QString re;
    const qsizetype n = sGlob.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sGlob[i];
        switch (c.unicode()) {
        case u'*':
            if (i + 1 < n && sGlob[i + 1] == u'*') {
                re += QLatin1String(".*");
                ++i;
            } else {
                re += QLatin1String("[^/]*");
            }
            break;
        case u'?':
            re += QLatin1String("[^/]");
            break;
        case u'$':
        case u'(':
        case u')':
        case u'+':
        case u'.':
        case u'^':
        case u'|':
            re += u'\\' + QString(c);
            break;
        case u'\\':
            // Escapes the next glob character, which then stands for itself.
            re += i + 1 < n ? EscapedChar(sGlob[++i]) : QStringLiteral("\\\\");
            break;
        case u'[': {
            const qsizetype close = ClosingBracket(sGlob, i);
            if (close < 0) {
                re += QLatin1String("\\[");
                break;
            }
            QString set = sGlob.mid(i + 1, close - i - 1);
            if (set.startsWith(u'!'))
                set[0] = u'^';
            re += u'[' + set + u']';
            i = close;
            break;
        }
        case u'{': {
            const qsizetype close = sGlob.indexOf(u'}', i + 1);
            if (close < 0) {
                re += QLatin1String("\\{");
                break;
            }
            re += BraceToRegex(sGlob.mid(i + 1, close - i - 1));
            i = close;
            break;
        }
        default:
            re += c;
        }
    }
    return re;
}

bool ReadBoolean(const QString &sValue, TEditorConfigValueBoolean &target)
{
    const QString v = sValue.toLower();
    if (v != QLatin1String("true") && v != QLatin1String("false"))
        return false;
    target.Value = v == QLatin1String("true");
    target.None = false;
    return true;
}

bool ReadSize(const QString &sValue, TEditorConfigValueInteger &target)
{
    bool ok = false;
    const int n = sValue.toInt(&ok);
    if (!ok || n <= 0)
        return false;
    target.Value = n;
    target.None = false;
    return true;
}

} // namespace

QString GlobToRegex(const QString &sGlob, const QString &sFolder)
{
    if (!sGlob.contains(u'/'))
        return QStringLiteral(".*/") + ConvertGlob(sGlob) + u'$';
    const QString relative = sGlob.startsWith(u'/') ? sGlob.mid(1) : sGlob;
    return u'^' + QRegularExpression::escape(sFolder) + ConvertGlob(relative) + u'$';
}

std::unique_ptr<TEditorConfig> TEditorConfig::CreateEditorConfig(const QString &sFileName)
{
    auto config = std::make_unique<TEditorConfig>();
    const QString path = QFileInfo(sFileName).absoluteFilePath();
    for (const TConfigFile &f : GatherFiles(path))
        config->ApplyLines(f.lines, f.sFolder, path);
    return config;
}

void TEditorConfig::ApplyLines(const QStringList &lines, const QString &sFolder, const QString &sPath)
{
    // The lines before a file's first section (its preamble) never apply.
    bool bMatches = false;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString glob = line.mid(1, line.size() - 2);
            try {
                const QRegularExpression re(GlobToRegex(glob, sFolder), QRegularExpression::CaseInsensitiveOption);
                if (!re.isValid())
                    throw EConvertError(re.errorString());
                bMatches = re.match(sPath).hasMatch();
            } catch (const EVelqError &e) {
                // The properties of a section that cannot be read apply to
                // nothing, rather than to the section before it.
                bMatches = false;
                GlobalLogger().WriteDebug(QStringLiteral("EditorConfig: section [%1] in %2 skipped: %3")
                                              .arg(glob, sFolder + kEditorConfigName, e.Message()));
            }
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!bMatches || eq < 0)
            continue;
        ApplyProperty(line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed());
    }
}

void TEditorConfig::ApplyProperty(const QString &sKey, const QString &sValue)
{
    const QString lower = sValue.toLower();
    if (sKey == QLatin1String("indent_style")) {
        if (lower == QLatin1String("tab"))
            IndentStyle = ecisTab;
        else if (lower == QLatin1String("space"))
            IndentStyle = ecisSpace;
    } else if (sKey == QLatin1String("indent_size")) {
        ReadSize(sValue, IndentSize);
    } else if (sKey == QLatin1String("tab_width")) {
        ReadSize(sValue, TabWidth);
    } else if (sKey == QLatin1String("end_of_line")) {
        if (lower == QLatin1String("lf"))
            EndOfLine = eceolLf;
        else if (lower == QLatin1String("cr"))
            EndOfLine = eceolCr;
        else if (lower == QLatin1String("crlf"))
            EndOfLine = eceolCrLf;
    } else if (sKey == QLatin1String("charset")) {
        if (!sValue.isEmpty()) {
            Charset.Value = sValue;
            Charset.None = false;
        }
    } else if (sKey == QLatin1String("trim_trailing_whitespace")) {
        ReadBoolean(sValue, TrimTrailingWhitespace);
    } else if (sKey == QLatin1String("insert_final_newline")) {
        ReadBoolean(sValue, InsertFinalNewline);
    }
}

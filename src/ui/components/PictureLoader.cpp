/*
 * Supplies pictures by module and item name from the program's picture folder or, failing that,
 * picture.zip, and puts them on buttons, images, actions and image lists. The constructor settles
 * the source and its PPI folder; GetModule then reads a module at its first request and keeps the
 * decoded pictures for GetPicture. GetImageList cuts a picture into frames and stores them in
 * lists shared by frame size. Lookups ignore case, and a target whose picture is not found stays
 * as it was.
 */
#include "ui/components/PictureLoader.h"

#include "core/Logger.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "ui/components/ImageControls.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <QSet>

#include <zip.h>

#include <cmath>

// The opened archive, kept for the loader's lifetime.
class TPictureLoader::TZip
{
public:
    // Throws when the archive cannot be opened, so an existing object holds an open handle and the
    // other methods need no null check.
    explicit TZip(const QString &sFileName)
    {
        int nError = 0;
        // The consistency check makes libzip refuse a damaged archive here; the reason comes back
        // in nError, as there is no handle to ask.
        m_pZip = zip_open(QFile::encodeName(sFileName).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &nError);
        if (!m_pZip) {
            zip_error_t error;
            zip_error_init_with_code(&error, nError);
            // Copied before zip_error_fini, which releases the text the error structure owns.
            const QString sText = QString::fromUtf8(zip_error_strerror(&error));
            zip_error_fini(&error);
            throw EFileError(QStringLiteral("Cannot open archive \"%1\": %2").arg(sFileName, sText));
        }
    }
    // Closes without writing anything back, which suits an archive opened read-only.
    ~TZip() { zip_discard(m_pZip); }
    TZip(const TZip &) = delete;
    TZip &operator=(const TZip &) = delete;

    QStringList Names() const
    {
        QStringList names;
        const zip_int64_t n = zip_get_num_entries(m_pZip, 0);
        for (zip_int64_t i = 0; i < n; ++i) {
            // With this flag libzip returns names as UTF-8; Read looks entries up under the same
            // flag, so names from here can be passed to it.
            if (const char *szName = zip_get_name(m_pZip, zip_uint64_t(i), ZIP_FL_ENC_GUESS))
                names << QString::fromUtf8(szName);
        }
        return names;
    }

    // The bytes of an entry, read into memory.
    QByteArray Read(const QString &sName) const
    {
        const QByteArray name = sName.toUtf8();
        zip_stat_t st;
        zip_stat_init(&st);
        zip_file_t *pFile = nullptr;
        // The size must be known before the buffer is made. The entry is opened last, so no file
        // is left open when an earlier condition fails.
        if (zip_stat(m_pZip, name.constData(), ZIP_FL_ENC_GUESS, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)
            || !(pFile = zip_fopen(m_pZip, name.constData(), ZIP_FL_ENC_GUESS)))
            throw EFileError(QStringLiteral("Cannot read archive entry \"%1\"").arg(sName));
        // Left uninitialized because the read has to fill all of it; a short read throws below.
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        const zip_int64_t nRead = zip_fread(pFile, data.data(), st.size);
        // Closed before the result is checked, so both outcomes release the entry.
        zip_fclose(pFile);
        if (nRead != zip_int64_t(st.size))
            throw EFileError(QStringLiteral("Cannot read archive entry \"%1\"").arg(sName));
        return data;
    }

private:
    zip_t *m_pZip = nullptr;
};

namespace {

// The PPI values tried: nPPI, nPPI - 24, ... while at least 96.
std::vector<int> PpiSequence(int nPPI)
{
    // 144 gives 144, 120, 96; 150 gives 150, 126, 102; a value below 96 gives an empty list.
    std::vector<int> values;
    for (int n = nPPI; n >= 96; n -= 24)
        values.push_back(n);
    return values;
}

// A name with "\" separators as "/".
QString Slashed(const QString &sName)
{
    return QString(sName).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

} // namespace

int ScreenPPI()
{
    const QScreen *pScreen = QGuiApplication::primaryScreen();
    // A device pixel ratio of 1.25 gives 120; 96 stands in when there is no screen.
    return pScreen ? int(std::lround(96.0 * pScreen->devicePixelRatio())) : 96;
}

// The folder is tried before the archive, and in both the highest PPI value of the sequence that
// has a folder wins. m_Zip is set only when the folder was not chosen, which is how GetModule
// knows where to read. A picture folder without a matching PPI folder still leads on to the
// archive.
TPictureLoader::TPictureLoader(int nPPI, const QString &sProgramDir)
    : m_sProgramDir(sProgramDir.isEmpty() ? GetProgramDirectory() : sProgramDir)
    , m_nScreenPPI(nPPI)
{
    const QDir pictures(m_sProgramDir + QStringLiteral("/picture"));
    if (pictures.exists()) {
        for (int n : PpiSequence(nPPI)) {
            if (pictures.exists(QString::number(n))) {
                m_nSrcPPI = n;
                m_bEnable = true;
                return;
            }
        }
    }
    const QString sZip = m_sProgramDir + QStringLiteral("/picture.zip");
    if (!QFile::exists(sZip))
        return;
    try {
        // If opening throws, m_Zip stays empty and the loader works on without pictures.
        m_Zip = std::make_unique<TZip>(sZip);
    } catch (const EVelqError &e) {
        GlobalLogger().WriteError(QStringLiteral("Picture archive not used: ") + e.Message());
        return;
    }
    m_ssZipFileNames = m_Zip->Names();
    QSet<QString> topFolders;
    for (const QString &sName : std::as_const(m_ssZipFileNames)) {
        qsizetype at = sName.indexOf(QLatin1Char('\\'));
        if (at < 0) {
            at = sName.indexOf(QLatin1Char('/'));
            if (at >= 0)
                m_sZipFileSeparator = QStringLiteral("/");
        }
        // "144/main/open.png" contributes "144"; a name that begins with its separator has no top
        // folder and is left out.
        if (at > 0)
            topFolders.insert(sName.left(at));
    }
    // A fixed order makes the outcome repeatable when two entries yield the same item name.
    m_ssZipFileNames.sort();
    for (int n : PpiSequence(nPPI)) {
        if (topFolders.contains(QString::number(n))) {
            m_nSrcPPI = n;
            m_bEnable = true;
            return;
        }
    }
}

// Defined here because destroying m_Zip needs the complete TZip.
TPictureLoader::~TPictureLoader() = default;

QString TPictureLoader::ItemNameOf(const QString &sFileName)
{
    // "Main\Open.big.png" gives "open": the folder part goes, then everything from the first dot
    // on. Without a separator the search gives -1, so mid starts at 0 and keeps the whole name.
    QString sName = Slashed(sFileName);
    sName = sName.mid(sName.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = sName.indexOf(QLatin1Char('.'));
    return (dot >= 0 ? sName.left(dot) : sName).toLower();
}

int TPictureLoader::GetFrameCount(int nWidth, int nHeight)
{
    // Frames are squares side by side: 64x16 holds 4, while 40x16 is no whole multiple and 80x16
    // would be 5, so both count as one picture.
    if (nWidth <= 0 || nHeight <= 0 || nWidth % nHeight != 0)
        return 1;
    const int n = nWidth / nHeight;
    return n >= 1 && n <= 4 ? n : 1;
}

QImage TPictureLoader::ConvertPngToBitmap(const QByteArray &png)
{
    // Colour type of the IHDR chunk: signature 8, length 4, type 4, width 4,
    // height 4, bit depth 1.
    static const QByteArray kSignature("\x89PNG\r\n\x1a\n", 8);
    // 33 bytes are the signature plus the complete IHDR chunk (8 + 4 + 4 + 13 + 4), so the colour
    // type at offset 25 is within the data.
    if (png.size() < 33 || !png.startsWith(kSignature) || png.mid(12, 4) != "IHDR")
        throw EVelqError(QStringLiteral("Not a PNG picture"));
    const int nColorType = quint8(png[25]);
    QBuffer buffer;
    buffer.setData(png);
    QImageReader reader(&buffer, "png");
    QImage decoded;
    if (!reader.read(&decoded))
        throw EVelqError(QStringLiteral("Unreadable PNG picture: ") + reader.errorString());

    QImage out(decoded.size(), QImage::Format_ARGB32_Premultiplied);
    // Types 2 and 6 are true colour without and with alpha and keep their transparency; grey and
    // palette pictures are flattened onto black below.
    if (nColorType == 2 || nColorType == 6) {
        const QImage argb = decoded.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < argb.height(); ++y) {
            const QRgb *pSrc = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
            QRgb *pDst = reinterpret_cast<QRgb *>(out.scanLine(y));
            for (int x = 0; x < argb.width(); ++x) {
                const int a = qAlpha(pSrc[x]);
                // Premultiplies by hand, rounding down: 200 at alpha 128 becomes 100. Working from
                // non-premultiplied ARGB32 avoids applying alpha twice.
                pDst[x] = qRgba(qRed(pSrc[x]) * a / 255, qGreen(pSrc[x]) * a / 255, qBlue(pSrc[x]) * a / 255, a);
            }
        }
    } else {
        out.fill(Qt::black);
        {
            // The inner block ends the painter before the pixels are written directly.
            QPainter painter(&out);
            painter.drawImage(0, 0, decoded);
        }
        for (int y = 0; y < out.height(); ++y) {
            QRgb *pDst = reinterpret_cast<QRgb *>(out.scanLine(y));
            for (int x = 0; x < out.width(); ++x)
                pDst[x] |= 0xFF000000u;
        }
    }
    return out;
}

QImage TPictureLoader::CopyFrame(const QImage &source, int nFirstCol, int nWidth)
{
    return source.copy(nFirstCol, 0, nWidth, source.height())
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void TPictureLoader::AddPicture(TModule &module, const QString &sName, const QByteArray &png)
{
    // A damaged file costs its own picture only.
    try {
        // The conversion is evaluated before the map entry is made, so a picture that throws
        // leaves no empty entry. A later file with the same item name replaces the earlier one.
        module[ItemNameOf(sName)] = ConvertPngToBitmap(png);
    } catch (const EVelqError &e) {
        GlobalLogger().WriteError(QStringLiteral("Picture \"%1\" skipped: %2").arg(sName, e.Message()));
    }
}

void TPictureLoader::ReadFolderModule(const QString &sModuleName, TModule &module)
{
    const QDir ppiDir(m_sProgramDir + QStringLiteral("/picture/") + QString::number(m_nSrcPPI));
    // Module folders are matched without regard to case, as the names are.
    for (const QString &sFolder : ppiDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (sFolder.compare(sModuleName, Qt::CaseInsensitive) != 0)
            continue;
        const QDir moduleDir(ppiDir.filePath(sFolder));
        // Sorted by name for a fixed reading order. Files are not filtered by extension; one that
        // is no PNG is logged and skipped in AddPicture.
        for (const QString &sFile : moduleDir.entryList(QDir::Files, QDir::Name)) {
            // Catches a failed file read, which happens before AddPicture and its own handler are
            // entered; the remaining files are still read.
            try {
                AddPicture(module, sFile, ReadFileBytes(moduleDir.filePath(sFile)));
            } catch (const EVelqError &e) {
                GlobalLogger().WriteError(QStringLiteral("Picture \"%1\" skipped: %2").arg(sFile, e.Message()));
            }
        }
    }
}

void TPictureLoader::ReadZipModule(const QString &sModuleName, TModule &module)
{
    // For example "144/main/"; the closing slash keeps a module "main2" from matching.
    const QString sPrefix = QString::number(m_nSrcPPI) + QLatin1Char('/') + sModuleName + QLatin1Char('/');
    for (const QString &sName : std::as_const(m_ssZipFileNames)) {
        const QString sSlashed = Slashed(sName);
        if (!sSlashed.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)
            || !sSlashed.startsWith(sPrefix, Qt::CaseInsensitive))
            continue;
        try {
            // The archive is asked for the name as stored; the form with slashes serves only for
            // comparing and naming.
            AddPicture(module, sSlashed, m_Zip->Read(sName));
        } catch (const EVelqError &e) {
            GlobalLogger().WriteError(QStringLiteral("Picture \"%1\" skipped: %2").arg(sName, e.Message()));
        }
    }
}

const TPictureLoader::TModule *TPictureLoader::GetModule(const QString &sModuleName)
{
    if (!m_bEnable)
        return nullptr;
    const QString sKey = sModuleName.toLower();
    if (const auto it = m_Modules.find(sKey); it != m_Modules.end())
        return &it->second;
    // Registered first: a module is read once, even when reading fails.
    TModule &module = m_Modules[sKey];
    if (m_Zip)
        ReadZipModule(sKey, module);
    else
        ReadFolderModule(sKey, module);
    return &module;
}

bool TPictureLoader::GetPicture(const QString &sModuleName, const QString &sItemName, QImage &picture)
{
    const TModule *pModule = GetModule(sModuleName);
    if (!pModule)
        return false;
    const auto it = pModule->find(sItemName.toLower());
    if (it == pModule->end())
        return false;
    // Assigned only on success; on false the caller's image is unchanged.
    picture = it->second;
    return true;
}

QPixmap TPictureLoader::ToPixmap(const QImage &image) const
{
    QPixmap pixmap = QPixmap::fromImage(image);
    // At 192 PPI the ratio is 2, so a picture 32 pixels wide takes 16 logical pixels.
    pixmap.setDevicePixelRatio(m_nScreenPPI / 96.0);
    return pixmap;
}

bool TPictureLoader::GetImageList(const QString &sModuleName, const QString &sItemName, TImageList *&pList,
                                  std::vector<int> &indexes)
{
    // Cleared first, so every false return leaves a null list and no indexes.
    pList = nullptr;
    indexes.clear();
    QImage picture;
    if (!GetPicture(sModuleName, sItemName, picture) || picture.width() <= 0 || picture.height() <= 0)
        return false;
    const int n = GetFrameCount(picture.width(), picture.height());
    const int w = picture.width() / n;
    // Pictures whose frames have the same size share one list, such as "16x16", which the loader
    // keeps; callers get a plain pointer to it.
    const QString sListKey = QStringLiteral("%1x%2").arg(w).arg(picture.height());
    std::unique_ptr<TImageList> &list = m_ImageLists[sListKey];
    if (!list) {
        list = std::make_unique<TImageList>(w, picture.height());
        list->SetMasked(false);
        list->SetColorDepth(cd32Bit);
        list->SetDevicePixelRatio(m_nScreenPPI / 96.0);
    }
    const QString sIndexKey = sModuleName.toLower() + QLatin1Char('/') + sItemName.toLower();
    int nFirst = -1;
    // Each picture enters its list once; later requests reuse the index of its first frame.
    if (const auto it = m_dicImageIndex.find(sIndexKey); it != m_dicImageIndex.end()) {
        nFirst = it->second;
    } else {
        for (int i = 0; i < n; ++i) {
            const int nIndex = list->Add(n == 1 ? picture : CopyFrame(picture, i * w, w));
            if (nIndex < 0)
                return false;
            if (i == 0)
                nFirst = nIndex;
        }
        // Recorded only after all frames were accepted, so a failed attempt is not taken for a
        // loaded picture.
        m_dicImageIndex[sIndexKey] = nFirst;
    }
    pList = list.get();
    // Counts on Add having given the frames consecutive indexes.
    for (int i = 0; i < n; ++i)
        indexes.push_back(nFirst + i);
    return true;
}

namespace {

// The image indexes on a button: normal, disabled, pressed, selected.
void SetButtonImages(TButtonImages &button, TImageList *pList, const std::vector<int> &indexes)
{
    button.Images = pList;
    // Needs at least one index, which GetImageList guarantees when it returns true. Button states
    // beyond the frames present keep their current index.
    button.ImageIndex = indexes[0];
    if (indexes.size() >= 2)
        button.DisabledImageIndex = indexes[1];
    if (indexes.size() >= 3)
        button.PressedImageIndex = indexes[2];
    if (indexes.size() >= 4)
        button.SelectedImageIndex = indexes[3];
}

QString ItemOr(const QString &sItemName, const QObject *pTarget)
{
    // Without an item name, the target's object name selects the picture.
    return sItemName.isEmpty() ? pTarget->objectName() : sItemName;
}

} // namespace

bool TPictureLoader::LoadButton(TButtonImages &button, const QObject *pTarget, const QString &sModuleName,
                                const QString &sItemName)
{
    TImageList *pList = nullptr;
    std::vector<int> indexes;
    if (!GetImageList(sModuleName, ItemOr(sItemName, pTarget), pList, indexes))
        return false;
    SetButtonImages(button, pList, indexes);
    // Called last, when the list and the indexes are both in place.
    button.UpdateGlyph();
    return true;
}

void TPictureLoader::Load(TSpeedButton *pTarget, const QString &sModuleName, const QString &sItemName)
{
    // Transparency is switched on only when a picture was really set.
    if (pTarget && LoadButton(*pTarget, pTarget, sModuleName, sItemName))
        pTarget->SetTransparent(true);
}

void TPictureLoader::Load(TBitBtn *pTarget, const QString &sModuleName, const QString &sItemName)
{
    if (pTarget)
        LoadButton(*pTarget, pTarget, sModuleName, sItemName);
}

void TPictureLoader::Load(TImage *pTarget, const QString &sModuleName, const QString &sItemName)
{
    QImage picture;
    if (!pTarget || !GetPicture(sModuleName, ItemOr(sItemName, pTarget), picture))
        return;
    const int n = GetFrameCount(picture.width(), picture.height());
    // Shows only the first frame of a picture with several.
    pTarget->SetPicture(ToPixmap(n == 1 ? picture : CopyFrame(picture, 0, picture.width() / n)));
}

void TPictureLoader::Load(QAction *pTarget, const QString &sModuleName, const QString &sItemName)
{
    QImage picture;
    if (!pTarget || !GetPicture(sModuleName, ItemOr(sItemName, pTarget), picture))
        return;
    const int n = GetFrameCount(picture.width(), picture.height());
    // The icon likewise gets the first frame alone, with the screen's pixel ratio set on its
    // pixmap.
    pTarget->setIcon(QIcon(ToPixmap(n == 1 ? picture : CopyFrame(picture, 0, picture.width() / n))));
}

void TPictureLoader::Load(TImageList *pTarget, const QString &sModuleName, const QString &sItemName)
{
    if (!pTarget || !m_bEnable)
        return;
    // Taken before the list is cleared: its count tells how many pictures to look for, and it is
    // what the handler restores.
    const TImageList kept = *pTarget;
    try {
        pTarget->Clear();
        pTarget->SetMasked(false);
        pTarget->SetColorDepth(cd32Bit);
        pTarget->SetDevicePixelRatio(m_nScreenPPI / 96.0);
        // Pictures are named by position, such as "tools[0]" and "tools[1]" for the item "tools".
        for (int i = 0; i < kept.Count(); ++i) {
            QImage picture;
            if (!GetPicture(sModuleName, QStringLiteral("%1[%2]").arg(sItemName).arg(i), picture))
                continue;
            // The first picture sets the image size, before anything is added to the cleared list.
            if (i == 0)
                pTarget->SetSize(picture.width(), picture.height());
            // A refused picture throws into the handler below, which brings the previous images
            // back instead of leaving a partly filled list.
            if (pTarget->Add(picture) < 0)
                throw EVelqError(QStringLiteral("Picture \"%1[%2]\" not added").arg(sItemName).arg(i));
        }
    } catch (const EVelqError &e) {
        GlobalLogger().WriteError(QStringLiteral("Image list \"%1\" not loaded: %2").arg(sItemName, e.Message()));
        *pTarget = kept;
    }
}

#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

class QAction;
class TBitBtn;
class TButtonImages;
class QObject;
class TImage;
class TImageList;
class TSpeedButton;

// The program's pictures: a set beside the program, chosen by the screen's
// pixel density (PPI), either the folder "picture/<PPI>/<module>/<item>.png"
// or the archive "picture.zip" holding the same tree (the folder wins). A
// picture may be a horizontal strip of up to four frames (normal, disabled,
// pressed, selected). Without a set the loader is disabled and every Load
// leaves its control as designed. Main thread only.
class TPictureLoader
{
public:
    // Item name -> premultiplied 32-bit picture.
    using TModule = std::map<QString, QImage>;

    // nPPI: the screen's PPI (ScreenPPI()); sProgramDir: the folder the set
    // lies in (the program's own folder when empty).
    explicit TPictureLoader(int nPPI, const QString &sProgramDir = QString());
    ~TPictureLoader();
    TPictureLoader(const TPictureLoader &) = delete;
    TPictureLoader &operator=(const TPictureLoader &) = delete;

    bool Enabled() const { return m_bEnable; }
    // The PPI folder in use; -1 while none was found.
    int SrcPPI() const { return m_nSrcPPI; }

    // The module's pictures, read on first use; none while disabled.
    const TModule *GetModule(const QString &sModuleName);

    // Each sets the control's glyph or picture from the named item (the
    // control's object name when empty); a missing picture changes nothing.
    void Load(TSpeedButton *pTarget, const QString &sModuleName, const QString &sItemName = QString());
    void Load(TBitBtn *pTarget, const QString &sModuleName, const QString &sItemName = QString());
    void Load(TImage *pTarget, const QString &sModuleName, const QString &sItemName = QString());
    // Rebuilds the list from the items "<item>[0]", "<item>[1]", ... (one per
    // image it held); missing ones are skipped. A failure puts the list back.
    void Load(TImageList *pTarget, const QString &sModuleName, const QString &sItemName);
    void Load(QAction *pTarget, const QString &sModuleName, const QString &sItemName = QString());

    // The shared list of the picture's frame size (keyed "WxH") and the
    // indexes of its frames; false when there is no such picture.
    bool GetImageList(const QString &sModuleName, const QString &sItemName, TImageList *&pList,
                      std::vector<int> &indexes);

    // A PNG as a premultiplied 32-bit image: colour types 2 and 6 multiplied
    // per channel by alpha div 255; the other types drawn and made opaque.
    // Raises EVelqError when the bytes are no readable PNG.
    static QImage ConvertPngToBitmap(const QByteArray &png);
    // Columns nFirstCol .. nFirstCol + nWidth - 1 of an image.
    static QImage CopyFrame(const QImage &source, int nFirstCol, int nWidth);
    // width / height when that is a whole 1 to 4, else 1.
    static int GetFrameCount(int nWidth, int nHeight);
    // The lower-cased file name before its first ".".
    static QString ItemNameOf(const QString &sFileName);

private:
    class TZip;

    bool LoadButton(TButtonImages &button, const QObject *pTarget, const QString &sModuleName,
                    const QString &sItemName);
    bool GetPicture(const QString &sModuleName, const QString &sItemName, QImage &picture);
    QPixmap ToPixmap(const QImage &image) const;
    void ReadFolderModule(const QString &sModuleName, TModule &module);
    void ReadZipModule(const QString &sModuleName, TModule &module);
    void AddPicture(TModule &module, const QString &sName, const QByteArray &png);

    QString m_sProgramDir;
    int m_nScreenPPI = 96;
    int m_nSrcPPI = -1;
    bool m_bEnable = false;
    std::map<QString, TModule> m_Modules;
    std::map<QString, std::unique_ptr<TImageList>> m_ImageLists;
    std::map<QString, int> m_dicImageIndex;
    std::unique_ptr<TZip> m_Zip;
    QStringList m_ssZipFileNames;
    QString m_sZipFileSeparator = QStringLiteral("\\");
};

// The primary screen's PPI: 96 x its device pixel ratio, rounded.
int ScreenPPI();

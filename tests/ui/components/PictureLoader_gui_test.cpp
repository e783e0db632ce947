/*
 * Checks how pictures are found by resolution, module and name, and how they reach buttons,
 * images, actions and image lists. Each test first writes a small picture folder or archive into a
 * temporary directory and then builds a loader on it, since the loader is given only a resolution
 * and that directory. The last test covers the conversion of PNG bytes on its own.
 */
#include "PictureFixture.h"
#include "ui/components/ImageControls.h"
#include "ui/components/PictureLoader.h"
#include "core/VelqError.h"

#include <QAction>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class PictureLoaderTest : public ::testing::Test
{
protected:
    QTemporaryDir m_Dir;
    QString Path(const QString &sRelative) const { return m_Dir.filePath(sRelative); }
    void Picture(const QString &sRelative, int w, int h, QColor c = Qt::red)
    {
        WritePictureFile(Path(QStringLiteral("picture/") + sRelative), MakePng(w, h, c));
    }
};

} // namespace

TEST_F(PictureLoaderTest, ChoosesThePpiFolderDownInStepsOf24)
{
    struct Case
    {
        int nPPI;
        std::vector<int> Folders;
        int nExpected;
    };
    // The search starts at the wanted value and goes down by 24: 144 finds 120, and 120 passes
    // over the larger 144 to reach 96. 110 goes on to 86 and so misses 96. 72 fails although its
    // folder exists, so values below 96 are not used.
    const Case cases[] = {
        { 144, { 96, 120 }, 120 }, { 120, { 96, 144 }, 96 }, { 110, { 96 }, -1 }, { 72, { 72, 96 }, -1 },
    };
    for (const Case &c : cases) {
        // A new directory for each case keeps the folders of earlier cases out of the search.
        QTemporaryDir dir;
        for (int n : c.Folders)
            WritePictureFile(dir.filePath(QStringLiteral("picture/%1/common/ok.png").arg(n)), MakePng(16, 16));
        TPictureLoader loader(c.nPPI, dir.path());
        EXPECT_EQ(loader.SrcPPI(), c.nExpected) << c.nPPI;
        EXPECT_EQ(loader.Enabled(), c.nExpected > 0) << c.nPPI;
    }
}

TEST_F(PictureLoaderTest, ArchiveWithEitherSeparatorBehindAnUnusableFolder)
{
    // The picture folder exists but holds no resolution the loader accepts, so it has to go on to
    // the archive.
    Picture(QStringLiteral("72/common/ok.png"), 16, 16);
    for (const QString &sSep : { QStringLiteral("/"), QStringLiteral("\\") }) {
        // Module and picture names are compared without case, and a picture name ends at its first
        // dot, so "Editcopy.x.png" is found as "editcopy". The text file is not counted, which
        // leaves two pictures.
        WritePictureZip(Path(QStringLiteral("picture.zip")),
                        { { QStringLiteral("96") + sSep + QStringLiteral("Common") + sSep + QStringLiteral("OK.png"),
                            MakePng(16, 16) },
                          { QStringLiteral("96") + sSep + QStringLiteral("common") + sSep + QStringLiteral("Editcopy.x.png"),
                            MakePng(32, 16) },
                          { QStringLiteral("96") + sSep + QStringLiteral("common") + sSep + QStringLiteral("note.txt"),
                            QByteArray("x") } });
        TPictureLoader loader(96, m_Dir.path());
        ASSERT_TRUE(loader.Enabled()) << sSep.toStdString();
        const TPictureLoader::TModule *pModule = loader.GetModule(QStringLiteral("COMMON"));
        ASSERT_NE(pModule, nullptr);
        EXPECT_EQ(pModule->size(), 2u);
        EXPECT_TRUE(pModule->count(QStringLiteral("ok")));
        EXPECT_TRUE(pModule->count(QStringLiteral("editcopy")));
    }

    // Overwrites the good archive. Damaged data must leave the loader disabled and its modules
    // null rather than throw.
    WritePictureFile(Path(QStringLiteral("picture.zip")), QByteArray("not an archive"));
    TPictureLoader damaged(96, m_Dir.path());
    EXPECT_FALSE(damaged.Enabled());
    EXPECT_EQ(damaged.GetModule(QStringLiteral("common")), nullptr);
}

TEST_F(PictureLoaderTest, NamesFramesAndDamagedFiles)
{
    // Both files reduce to the name "editcopy", so only one of them can enter the module.
    Picture(QStringLiteral("96/Common/Editcopy.png"), 16, 16, Qt::blue);
    Picture(QStringLiteral("96/Common/editcopy.x.png"), 16, 16, Qt::green);
    WritePictureFile(Path(QStringLiteral("picture/96/Common/broken.png")), QByteArray("garbage"));
    Picture(QStringLiteral("96/Common/zz.png"), 16, 16);
    TPictureLoader loader(96, m_Dir.path());
    const TPictureLoader::TModule *pModule = loader.GetModule(QStringLiteral("common"));
    ASSERT_NE(pModule, nullptr);
    EXPECT_EQ(pModule->size(), 2u) << "editcopy once, the damaged file skipped, zz read after it";
    EXPECT_TRUE(pModule->count(QStringLiteral("zz")));

    struct Case
    {
        int w, h, n;
    };
    // Frames are squares as wide as the picture is high, at most four of them: 64 by 16 gives 4.
    // 80 would give 5 and 24 is no multiple of 16, so both count as a single picture, as does a
    // width of 0.
    for (const Case &c : { Case { 64, 16, 4 }, Case { 80, 16, 1 }, Case { 24, 16, 1 }, Case { 48, 16, 3 },
                           Case { 16, 16, 1 }, Case { 0, 16, 1 } })
        EXPECT_EQ(TPictureLoader::GetFrameCount(c.w, c.h), c.n) << c.w << "x" << c.h;
}

TEST_F(PictureLoaderTest, ButtonsShareListsAndIndexes)
{
    Picture(QStringLiteral("96/common/strip.png"), 48, 16);
    Picture(QStringLiteral("96/common/big.png"), 20, 20);
    TPictureLoader loader(96, m_Dir.path());

    TSpeedButton first, second;
    // The strip has three frames and so no selected one; this mark shows that the index is then
    // left untouched.
    second.SelectedImageIndex = 42;
    loader.Load(&first, QStringLiteral("Common"), QStringLiteral("strip"));
    // The different case must lead to the same cached entry: same list, same index, and still only
    // three images in it.
    loader.Load(&second, QStringLiteral("common"), QStringLiteral("STRIP"));
    ASSERT_NE(first.Images, nullptr);
    EXPECT_EQ(first.Images, second.Images);
    EXPECT_EQ(first.ImageIndex, second.ImageIndex);
    EXPECT_EQ(second.DisabledImageIndex, second.ImageIndex + 1);
    EXPECT_EQ(second.PressedImageIndex, second.ImageIndex + 2);
    EXPECT_EQ(second.SelectedImageIndex, 42);
    EXPECT_EQ(first.Images->Count(), 3);
    EXPECT_TRUE(first.Transparent());
    EXPECT_FALSE(first.icon().isNull());

    TBitBtn big;
    // When no picture name is passed, the object name is used instead.
    big.setObjectName(QStringLiteral("big"));
    loader.Load(&big, QStringLiteral("common"));
    ASSERT_NE(big.Images, nullptr);
    EXPECT_EQ(big.Images->Width(), 20);
    // The images of a list share one size, so the 20 pixel picture needs a list of its own.
    EXPECT_NE(big.Images, first.Images);

    TBitBtn missing;
    loader.Load(&missing, QStringLiteral("common"), QStringLiteral("nothing"));
    EXPECT_EQ(missing.Images, nullptr);

    TImage image;
    loader.Load(&image, QStringLiteral("common"), QStringLiteral("strip"));
    // An image control gets a single 16 pixel frame, not the whole 48 pixel strip.
    EXPECT_EQ(image.Picture().width(), 16);
    QAction action;
    loader.Load(&action, QStringLiteral("common"), QStringLiteral("big"));
    EXPECT_FALSE(action.icon().isNull());
}

TEST_F(PictureLoaderTest, ImageListKeepsTheItemsFound)
{
    // Number 2 is left out on purpose: the gap must not end the search, so x[3] is still loaded.
    for (int i : { 0, 1, 3 })
        Picture(QStringLiteral("96/frmER/x[%1].png").arg(i), 16, 16);
    TPictureLoader loader(96, m_Dir.path());
    TImageList list(16, 16);
    // These five images must be gone afterwards, as the count of 3 comes from the files alone. The
    // colour depth also rises to 32 bits.
    for (int i = 0; i < 5; ++i)
        list.Add(QImage(16, 16, QImage::Format_ARGB32));
    list.SetColorDepth(cd24Bit);
    loader.Load(&list, QStringLiteral("frmER"), QStringLiteral("x"));
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.ColorDepth(), cd32Bit);
    EXPECT_FALSE(list.Masked());
}

TEST(PictureConvert, PremultipliesOrMakesOpaque)
{
    const QImage rgba = TPictureLoader::ConvertPngToBitmap(MakePng(2, 2, QColor(200, 100, 50, 128)));
    EXPECT_EQ(rgba.format(), QImage::Format_ARGB32_Premultiplied);
    // Each channel is scaled by alpha: 200 * 128 / 255 is about 100, and 100 and 50 become 50 and
    // 25.
    const QRgb p = reinterpret_cast<const QRgb *>(rgba.constScanLine(0))[0];
    EXPECT_EQ(qRed(p), 100);
    EXPECT_EQ(qGreen(p), 50);
    EXPECT_EQ(qBlue(p), 25);
    EXPECT_EQ(qAlpha(p), 128);

    const QImage palette
        = TPictureLoader::ConvertPngToBitmap(MakePng(2, 2, QColor(10, 20, 30, 40), QImage::Format_Indexed8));
    // A palette picture becomes opaque, although its colour was written with an alpha of 40.
    EXPECT_EQ(qAlpha(reinterpret_cast<const QRgb *>(palette.constScanLine(1))[1]), 255);
    // The conversion itself throws on unreadable bytes; skipping a damaged file, as tested above,
    // is up to the loader.
    EXPECT_THROW(TPictureLoader::ConvertPngToBitmap(QByteArray("x")), EVelqError);
}

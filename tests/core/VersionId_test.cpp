#include "core/VelqError.h"
#include "core/VersionId.h"

#include <gtest/gtest.h>

TEST(VersionId, KeysOrderBetaBeforeCandidateBeforeRelease)
{
    EXPECT_EQ(VersionId(QStringLiteral("2.22.0 beta 38")), QStringLiteral("0002.0016.0000.10.0026"));
    EXPECT_EQ(VersionId(QStringLiteral("2.22.0 release candidate 2")), QStringLiteral("0002.0016.0000.20.0002"));
    EXPECT_EQ(VersionId(QStringLiteral("2.22.0")), QStringLiteral("0002.0016.0000.30.0000"));
    // Compared as plain text, 10 comes after 9.
    EXPECT_EQ(VersionId(QStringLiteral("2.9.0")), QStringLiteral("0002.0009.0000.30.0000"));
    EXPECT_EQ(VersionId(QStringLiteral("2.10.0")), QStringLiteral("0002.000A.0000.30.0000"));
    EXPECT_LT(VersionId(QStringLiteral("2.9.0")), VersionId(QStringLiteral("2.10.0")));
    // Any other fourth item adds nothing.
    EXPECT_EQ(VersionId(QStringLiteral("2.22.0 alpha 1")), QStringLiteral("0002.0016.0000."));
}

TEST(VersionId, ANonNumericItemRaisesTheConversionError)
{
    for (const char *pVersion : { "2.x.0", "2.22", "2.22.0 beta", "2.22.0 beta x" })
        EXPECT_THROW(VersionId(QString::fromLatin1(pVersion)), EConvertError) << pVersion;
}

TEST(VersionId, ThePageOffersTheFirstEntryOfTheBuildKeyWhenItIsNewer)
{
    const QString sUrl = QStringLiteral("https://downloads.example.org/velq-2.22.0.tar.gz");
    struct TCase
    {
        const char *pCurrent;
        QString sPage;
        QString sExpected;
    };
    const TCase cases[] {
        // A release is newer than a beta of the same number.
        { "2.22.0 beta 38", QStringLiteral("@X64BETA,2.22.0,") + sUrl, sUrl },
        { "2.22.0", QStringLiteral("@X64,2.22.0,") + sUrl, QString() },
        { "2.22.0", QStringLiteral("@X64BETA,2.23.0,") + sUrl + QStringLiteral("\r\n@X64BETA,2.24.0,") + sUrl, QString() },
        // The version text of the program's caption loses its prefix.
        { "Version 2.21.3", QStringLiteral("@X64,2.22.0,") + sUrl, sUrl },
        // Other lines and short entries are skipped; the first full entry
        // of the key decides, even when a later one is newer.
        { "2.21.3",
          QStringLiteral("X64,9.0.0,https://elsewhere.example.org/\n# notes\n@X64,9.0.0\n@X64,\"2.22.0\",\"") + sUrl
              + QStringLiteral("\"\n@X64,9.0.0,https://elsewhere.example.org/"),
          sUrl },
        { "2.21.3", QStringLiteral("@X64 , 2.22.0 , ") + sUrl + QStringLiteral("\r"), sUrl },
        // A malformed version gives nothing.
        { "2.21.3", QStringLiteral("@X64,2.x.0,") + sUrl, QString() },
        { "2.x.3", QStringLiteral("@X64,2.22.0,") + sUrl, QString() },
        // Only an address fetched over a verified connection is offered.
        { "2.21.3", QStringLiteral("@X64,2.22.0,http://downloads.example.org/velq.tar.gz"), QString() },
        { "2.21.3", QStringLiteral("@X64,2.22.0,javascript:alert(1)"), QString() },
        { "2.21.3", QString(), QString() },
    };
    for (const TCase &c : cases) {
        const TNewerVersion newer = FindNewerVersion(c.sPage, QString::fromLatin1(c.pCurrent));
        EXPECT_EQ(newer.sUrl, c.sExpected) << c.pCurrent << " / " << c.sPage.toStdString();
        EXPECT_EQ(newer.sVersion.isEmpty(), c.sExpected.isEmpty()) << c.sPage.toStdString();
    }
}

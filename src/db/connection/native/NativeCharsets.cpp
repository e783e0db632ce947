/*
 * Finds the code page for a server character set name by scanning one of two fixed tables, one
 * with MySQL's names and one with Firebird's. Both public functions go through the same search and
 * differ only in the table they hand it. The tables are constant, so calls share no changing state
 * and may come in any order.
 */
#include "db/connection/native/NativeCharsets.h"

namespace {

struct TCharsetEntry
{
    const char *name;
    int codePage;
};

// The table size is deduced from the array, so an entry can be added without updating a count. The
// first matching name wins.
template<size_t N> int Find(const TCharsetEntry (&table)[N], const QString &sCharset)
{
    for (const TCharsetEntry &entry : table) {
        if (sCharset.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.codePage;
    }
    // Zero means unknown, so no table entry may use it as its page.
    return 0;
}

// Several names may share a page, and "latin1" is 1252 because MySQL's latin1 is the Windows set.
const TCharsetEntry kMySql[] = {
    { "utf8mb4", 65001 }, { "utf8mb3", 65001 }, { "utf8", 65001 }, { "latin1", 1252 }, { "latin2", 28592 },
    { "latin5", 28599 }, { "latin7", 28603 }, { "ascii", 20127 }, { "sjis", 932 }, { "cp932", 932 },
    { "ujis", 20932 }, { "eucjpms", 20932 }, { "big5", 950 }, { "gbk", 936 }, { "gb2312", 936 },
    { "gb18030", 54936 }, { "euckr", 949 }, { "cp1250", 1250 }, { "cp1251", 1251 }, { "cp1256", 1256 },
    { "cp1257", 1257 }, { "cp866", 866 }, { "cp850", 850 }, { "koi8r", 20866 }, { "koi8u", 21866 },
    { "greek", 28597 }, { "hebrew", 28598 }, { "tis620", 874 },
};

const TCharsetEntry kFirebird[] = {
    { "UTF8", 65001 }, { "UNICODE_FSS", 65001 }, { "WIN1250", 1250 }, { "WIN1251", 1251 }, { "WIN1252", 1252 },
    { "WIN1253", 1253 }, { "WIN1254", 1254 }, { "WIN1255", 1255 }, { "WIN1256", 1256 }, { "WIN1257", 1257 },
    { "WIN1258", 1258 }, { "ISO8859_1", 28591 }, { "ISO8859_2", 28592 }, { "ISO8859_3", 28593 },
    { "ISO8859_4", 28594 }, { "ISO8859_5", 28595 }, { "ISO8859_6", 28596 }, { "ISO8859_7", 28597 },
    { "ISO8859_8", 28598 }, { "ISO8859_9", 28599 }, { "ISO8859_13", 28603 }, { "SJIS_0208", 932 },
    { "CP943C", 932 }, { "EUCJ_0208", 20932 }, { "BIG_5", 950 }, { "GB_2312", 936 }, { "GBK", 936 },
    { "GB18030", 54936 }, { "KSC_5601", 949 }, { "DOS437", 437 }, { "DOS850", 850 }, { "DOS866", 866 },
    { "KOI8R", 20866 }, { "KOI8U", 21866 }, { "TIS620", 874 }, { "ASCII", 20127 },
};

} // namespace

int MySqlCharsetCodePage(const QString &sCharset) { return Find(kMySql, sCharset); }

int FirebirdCharsetCodePage(const QString &sCharset) { return Find(kFirebird, sCharset); }

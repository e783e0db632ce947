#pragma once

#include <QString>

#include <ostream>

// Readable Qt text in GoogleTest failure messages: texts print as UTF-8
// rather than as code units. Every test that compares texts includes it.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

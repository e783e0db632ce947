#pragma once

#include <QString>

#include <ostream>

// Lets test failures show texts as UTF-8 rather than as code units. Every
// test file of this folder includes it, so that all of them print alike.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

#pragma once

#include <QString>

#include <exception>
#include <string>

// Base of every exception Velq raises. Carries the user-facing text as a
// QString; what() gives it in UTF-8 for logs and test output.
class EVelqError : public std::exception
{
public:
    explicit EVelqError(const QString &message);

    const QString &Message() const noexcept { return m_sMessage; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_sMessage;
    std::string m_utf8;
};

// A value that cannot be read as the type asked for: text that is no number or
// date, a number outside the target's range.
class EConvertError : public EVelqError
{
public:
    using EVelqError::EVelqError;
};

// A file could not be opened, read or written; the message names the file.
class EFileError : public EVelqError
{
public:
    using EVelqError::EVelqError;
};

// The silent abort: a handler raises it to stop what it is doing without a
// message (the user cancelled, or has already been told).
class EVelqAbort : public EVelqError
{
public:
    EVelqAbort();
};

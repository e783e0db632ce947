#pragma once

#include <QString>

#include <initializer_list>
#include <variant>

// Names made from patterns that a document file carries ("%0:s_IX%1:d").
// The patterns come from outside, so they are read by a small positional
// formatter of our own, never by printf: "%" [index ":"] ["-"] [width]
// ["." precision] and the type "s" (text) or "d" (whole number), or "%%" for
// a percent sign. Without an index the arguments are taken in turn, starting
// after the last one used. Width pads with blanks (on the right with "-");
// precision cuts a text and pads a number with zeros to that many digits.
//
// Any other specifier, an argument of the wrong kind or a missing argument
// raises EERError naming the pattern.

using TERNameFormatArg = std::variant<QString, qint64>;

QString FormatNamePattern(const QString &sPattern, std::initializer_list<TERNameFormatArg> args);

#pragma once

#include <QString>
#include <QStringList>

// The model lists the AI setting dialogs offer, cached in the settings store
// per service and API base URL: a persona and an embedding setting of the
// same service and URL share one list.
namespace AiModelList {

// The key below the settings root: "AiAssistant\services\" and the service
// name, then, for a non-empty URL text, "\" and the lower-case hexadecimal
// SHA-256 digest of its UTF-8 bytes.
QString CacheKey(const QString &sService, const QString &sUrl);
// The cached list (value "models", comma text), empty when none.
QStringList Load(const QString &sService, const QString &sUrl);
void Save(const QString &sService, const QString &sUrl, const QStringList &ssModels);
// Asks the provider registered under sService for its models with only the
// key and the URL set, in natural order (digit runs as numbers, letters
// ignoring case). Raises the provider's error; an unknown service answers
// an empty list.
QStringList Fetch(const QString &sService, const QString &sApiKey, const QString &sUrl);

// Comma text: names joined by commas, a name holding a blank, comma, quote
// or control character written between double quotes with its quotes
// doubled; and its reading.
QString ToCommaText(const QStringList &ssNames);
QStringList FromCommaText(const QString &sText);

} // namespace AiModelList

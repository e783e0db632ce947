#pragma once

#include <QString>

// One AI assistant persona, or one embedding setting (which uses only Name,
// Service, Url, ApiKey and Model).
class TAiPersona
{
public:
    TAiPersona() = default;
    TAiPersona(const TAiPersona &) = default;
    TAiPersona &operator=(const TAiPersona &) = default;

    QString Name;
    QString Service = QStringLiteral("OpenAI");
    QString Url; // empty: the service's standard endpoint
    QString ApiKey; // plain in memory, always stored encrypted
    QString Model;
    qint32 MaxTokens = 0; // 0: not set
    QString Reasoning;
    QString AdditionalSystemText;
};

#pragma once

#include <vector>

enum TMcpParamType
{
    mptString,
    mptInteger,
    mptBoolean
};

struct TVelqMcpToolParam
{
    const char *szName;
    TMcpParamType Type;
    const char8_t *szDescription; // UTF-8
};

struct TVelqMcpToolInfo
{
    const char *szName;
    const char8_t *szDescription; // UTF-8
    std::vector<TVelqMcpToolParam> Params;
};

// The 30 tools of the bridge in the order of their registration.
const std::vector<TVelqMcpToolInfo> &VelqMcpToolCatalog();

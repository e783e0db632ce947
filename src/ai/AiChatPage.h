#pragma once

#include "core/Colors.h"

#include <QString>

class TKqOption;

// The chat page of the AI pane: one HTML text, filled afterwards only through
// its script functions (addMessage, addUserMessage, addAssistantDraftMessage,
// appendAssistantMessageDelta, removeAssistantDraftMessage,
// addAssistantMessage, addAssistantErrorMessage). It loads nothing but the
// program's own resources, relative to the page's base URL: the Markdown
// renderer, the highlighter, their style sheets, the sanitiser and the host
// channel. A code block's buttons post "execute,", "applyEditor," or "diff,"
// followed by the block's text through window.chrome.webview.postMessage.

struct TAiChatSyntaxColor
{
    TColor TextColor = clBlack;
    bool bBold = false;
    TColor BgColor = clDefault; // clDefault: no background declaration
};

struct TAiChatPageStyle
{
    bool bDark = false;
    TColor BackgroundColor = clWhite;
    TAiChatSyntaxColor Keyword;
    TAiChatSyntaxColor Operator;
    TAiChatSyntaxColor String;
    TAiChatSyntaxColor Number;
    TAiChatSyntaxColor Comment;

    // The appearance from the options: light when the window colour counts
    // as light; the page background is the dark scheme's secondary
    // background while the program paints its own dark scheme, else the
    // window colour.
    static TAiChatPageStyle FromOptions(
        const TKqOption &Option, TColor WindowColor, bool bGenDarkmode, TColor DarkSubBackgroundColor);
};

// The page's base URL: its resources lie below it at the paths the page
// names ("marked/marked.min.js", "highlight/highlight.min.js", ...).
QString AiChatPageBaseUrl();
QString BuildAiChatPage(const TAiChatPageStyle &Style);

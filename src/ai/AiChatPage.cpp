/*
 * Turns the editor's colours into one self-contained HTML text: style rules first, then an empty
 * message container and the script that fills it. The host later calls the script's functions, and
 * button clicks come back through the web channel. The functions for a streamed answer act on the
 * last child of the container, so the draft has to be added first, then extended, then removed
 * before the final answer is added; another message in between would be extended or removed in its
 * place.
 */
#include "ai/AiChatPage.h"

#include "settings/KqOption.h"

namespace {

QString HtmlColor(TColor Color)
{
    return ColorToHtml(ColorToRGB(Color)).toLower();
}

TAiChatSyntaxColor SyntaxColor(TColor TextColor, bool bBold, TColor BgColor)
{
    return TAiChatSyntaxColor { TextColor, bBold, BgColor };
}

// The weight is written even when it is normal, so that the rule also overrides a bold setting
// from the highlighter's style sheet. A bold blue keyword without a background gives
// ".hljs-keyword { color: #0000ff; font-weight: 700; }". clDefault is compared before any
// conversion because it marks a missing background here and is not a colour to print.
QString SyntaxRule(const char *pClass, const TAiChatSyntaxColor &Color)
{
    QString sRule = QStringLiteral("  .hljs-%1 { color: %2; font-weight: %3;")
                        .arg(QLatin1String(pClass), HtmlColor(Color.TextColor),
                            Color.bBold ? QStringLiteral("700") : QStringLiteral("400"));
    if (Color.BgColor != clDefault)
        sRule += QStringLiteral(" background-color: ") + HtmlColor(Color.BgColor) + QLatin1Char(';');
    return sRule + QStringLiteral(" }\n");
}

// pSideMargin: the side margin declaration ("margin-left: 15px").
QString BubbleRule(const char *pClass, const char *pSideMargin, const char *pBackground, const QString &sExtra)
{
    // sExtra lands directly behind the semicolon of the background, so it has to be empty or
    // complete declarations, each with its own semicolon. All four texts go into one arg call,
    // which fills the markers in a single pass and does not look for markers inside the inserted
    // texts.
    return QStringLiteral("  .%1 { margin-top: 10px; %2; padding: 6px; border-radius: 16px; "
                          "border-color: #aaa; background: %3;%4 }\n")
        .arg(QLatin1String(pClass), QLatin1String(pSideMargin), QLatin1String(pBackground), sExtra);
}

QString ButtonRule(const char *pId, int nWidth, int nRight)
{
    // No top is given, so the button stays at the height where it stands in the page, just before
    // its code block. The margin of -11px is half the height of 22px and lifts it by that much; a
    // new height needs a new margin.
    return QStringLiteral("  button#%1 { display: block; position: absolute; width: %2px; height: 22px; right: %3px; "
                          "margin-top: -11px; padding-top: 0px; border-radius: 5px; border-color: #aaa; "
                          "cursor: pointer; }\n")
        .arg(QLatin1String(pId))
        .arg(nWidth)
        .arg(nRight);
}

// Page script. The host channel stands in for the browser control's
// postMessage; a message posted before the channel is up waits for it.
const char *const kScript = R"JS(
  (function () {
    var host = null;
    var pending = [];
    window.chrome = window.chrome || {};
    window.chrome.webview = {
      postMessage: function (message) {
        if (host) host.postMessage(String(message));
        else pending.push(String(message));
      }
    };
    if (typeof QWebChannel !== 'undefined' && typeof qt !== 'undefined') {
      new QWebChannel(qt.webChannelTransport, function (channel) {
        host = channel.objects.host;
        pending.forEach(function (m) { host.postMessage(m); });
        pending = [];
      });
    }
  })();

  function renderMarkdown(message) {
    var html = (typeof marked === 'function') ? marked(message) : marked.parse(message);
    return DOMPurify.sanitize(html);
  }

  function addButtons(div, id, label, command) {
    div.querySelectorAll('pre').forEach(function (pre) {
      var button = document.createElement('button');
      button.id = id;
      button.textContent = label;
      button.addEventListener('click', function () {
        if (command === null) {
          navigator.clipboard.writeText(pre.textContent);
        } else {
          window.chrome.webview.postMessage(command + ',' + pre.textContent);
        }
      });
      pre.parentNode.insertBefore(button, pre);
    });
  }

  function addMessage(message, style, mdConvertFlag, applyEditorFlag, diffButtonFlag) {
    var div = document.createElement('div');
    div.className = style;
    if (!mdConvertFlag) {
      div.textContent = message;
    } else {
      div.innerHTML = renderMarkdown(message);
      div.querySelectorAll('code').forEach(function (code) { hljs.highlightElement(code); });
      addButtons(div, 'btCopy', '%COPY%', null);
      addButtons(div, 'btExec', '%EXEC%', 'execute');
      if (applyEditorFlag) addButtons(div, 'btApplyEditor', '%APPLY%', 'applyEditor');
      if (diffButtonFlag) addButtons(div, 'btDiff', '%DIFF%', 'diff');
    }
    document.getElementById('contents').appendChild(div);
  }

  function addUserMessage(message) {
    addMessage(message, 'userMessage', true, false, false);
  }

  function addAssistantDraftMessage(message) {
    var pre = document.createElement('pre');
    pre.className = 'assistantDraftMessage';
    pre.textContent = message;
    document.getElementById('contents').appendChild(pre);
  }

  function appendAssistantMessageDelta(messageDelta) {
    var last = document.getElementById('contents').lastElementChild;
    if (!last) return;
    if (last.lastChild && last.lastChild.nodeType === Node.TEXT_NODE) last.lastChild.appendData(messageDelta);
    else last.appendChild(document.createTextNode(messageDelta));
  }

  function removeAssistantDraftMessage() {
    var last = document.getElementById('contents').lastElementChild;
    if (last) last.remove();
  }

  function addAssistantMessage(message, applyEditorFlag, diffButtonFlag) {
    addMessage(message, 'assistantMessage', true, applyEditorFlag, diffButtonFlag);
  }

  function addAssistantErrorMessage(message) {
    addMessage(message, 'assistantErrorMessage', true, false, false);
  }

  // Blocks without a language are guessed among the languages answers
  // about databases hold, not among all that the highlighter knows.
  if (typeof hljs !== 'undefined')
    hljs.configure({ ignoreUnescapedHTML: true,
                     languages: ['sql', 'pgsql', 'json', 'xml', 'javascript', 'python', 'bash', 'java', 'csharp'] });
)JS";

} // namespace

TAiChatPageStyle TAiChatPageStyle::FromOptions(
    const TKqOption &Option, TColor WindowColor, bool bGenDarkmode, TColor DarkSubBackgroundColor)
{
    TAiChatPageStyle style;
    // Every monochrome result other than white counts as dark. This choice rests on the window
    // colour alone, while bGenDarkmode decides only which background is painted.
    style.bDark = ToMonochromeColor(ColorToRGB(WindowColor)) != clWhite;
    style.BackgroundColor = bGenDarkmode ? DarkSubBackgroundColor : WindowColor;
    style.Keyword = SyntaxColor(Option.SqlEditorKeywordColor, Option.SqlEditorKeywordBold, Option.SqlEditorKeywordBgColor);
    style.Operator = SyntaxColor(Option.SqlEditorSymbolColor, Option.SqlEditorSymbolBold, Option.SqlEditorSymbolBgColor);
    style.String = SyntaxColor(Option.SqlEditorValueColor, Option.SqlEditorValueBold, Option.SqlEditorValueBgColor);
    // Numbers share the value colour with strings, so this copy has to follow the assignment of
    // String.
    style.Number = style.String;
    style.Comment = SyntaxColor(Option.SqlEditorCommentColor, Option.SqlEditorCommentBold, Option.SqlEditorCommentBgColor);
    return style;
}

// The trailing slash is needed: with it "marked/marked.min.js" resolves to
// "qrc:/aichat/marked/marked.min.js", without it the last part "aichat" would be replaced.
QString AiChatPageBaseUrl()
{
    return QStringLiteral("qrc:/aichat/");
}

QString BuildAiChatPage(const TAiChatPageStyle &Style)
{
    const bool bDark = Style.bDark;
    const char *pUserBackground = bDark ? "#709078" : "lightgoldenrodyellow";
    const char *pAnswerBackground = bDark ? "#707090" : "#eeeeff";
    const char *pErrorBackground = bDark ? "#aa7777" : "#ffeeee";
    const QString sDraftColor = bDark ? QStringLiteral("#bbb") : QStringLiteral("#666");

    QString sHtml;
    sHtml += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n");
    sHtml += QStringLiteral("<meta charset=\"utf-8\">\n");
    // The rules written below set no general text colour, so the scheme declared here lets the
    // browser's default text and controls fit a dark or light page.
    sHtml += QStringLiteral("<meta name=\"color-scheme\" content=\"%1\">\n").arg(bDark ? "dark" : "light");
    // Answers are outside text: nothing but the program's own resources may
    // load, so an image or frame in an answer fetches nothing.
    sHtml += QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                            "script-src qrc: 'unsafe-inline'; style-src qrc: 'unsafe-inline'; img-src data:\">\n");
    sHtml += QStringLiteral("<title>Orvane Markdown Viewer</title>\n");
    // These plain script tags load and run in order before the page script at the end of the body,
    // which tests for QWebChannel and hljs once, as it runs. Loaded later, the channel would not
    // be set up and posted messages would stay in the pending list.
    sHtml += QStringLiteral("<script src=\"marked/marked.min.js\"></script>\n");
    sHtml += QStringLiteral("<link rel=\"stylesheet\" href=\"github-markdown-css/%1\">\n")
                 .arg(bDark ? "github-markdown-dark.css" : "github-markdown-light.css");
    // Linked before the style block on purpose: among rules of equal specificity the later one
    // wins, so the editor's colours replace those of this sheet.
    sHtml += QStringLiteral("<link rel=\"stylesheet\" href=\"highlight/styles/default.min.css\">\n");
    sHtml += QStringLiteral("<script src=\"highlight/highlight.min.js\"></script>\n");
    sHtml += QStringLiteral("<script src=\"dompurify/purify.min.js\"></script>\n");
    sHtml += QStringLiteral("<script src=\"qrc:///qtwebchannel/qwebchannel.js\"></script>\n");
    // This block, the page script and the style attribute of the body are inline, which is why the
    // content policy has to allow 'unsafe-inline'.
    sHtml += QStringLiteral("<style>\n");
    // The streamed draft is a pre element too, but its class rule is more specific than this one
    // and keeps the bubble's own padding and background.
    sHtml += QStringLiteral("  body pre { padding: 6px; background-color: #f3f3f3; }\n");
    sHtml += QStringLiteral("  .hljs-built_in { color: #444; }\n");
    sHtml += SyntaxRule("keyword", Style.Keyword);
    sHtml += SyntaxRule("operator", Style.Operator);
    sHtml += SyntaxRule("string", Style.String);
    sHtml += SyntaxRule("number", Style.Number);
    sHtml += SyntaxRule("comment", Style.Comment);
    sHtml += BubbleRule("userMessage", "margin-left: 15px", pUserBackground, QString());
    sHtml += BubbleRule("assistantMessage", "margin-right: 15px", pAnswerBackground, QString());
    // A pre element does not wrap by itself; pre-wrap keeps the line breaks of the raw draft text
    // and still folds long lines to the width of the pane.
    sHtml += BubbleRule("assistantDraftMessage", "margin-right: 16px", pAnswerBackground,
        QStringLiteral(" color: %1; white-space: pre-wrap;").arg(sDraftColor));
    sHtml += BubbleRule("assistantErrorMessage", "margin-right: 15px", pErrorBackground, QString());
    // The offsets leave 10px between neighbours: 30 + 70 + 10 = 110 and 110 + 70 + 10 = 190. The
    // last two buttons share the place at 190, so a message should ask for one of them at most. A
    // changed width moves the offsets to its left.
    sHtml += ButtonRule("btCopy", 70, 30);
    sHtml += ButtonRule("btExec", 70, 110);
    sHtml += ButtonRule("btDiff", 70, 190);
    sHtml += ButtonRule("btApplyEditor", 160, 190);
    sHtml += QStringLiteral("  button#btCopy:hover, button#btExec:hover, button#btDiff:hover, "
                            "button#btApplyEditor:hover { color: white; background-color: forestgreen; }\n");
    sHtml += QStringLiteral("</style>\n</head>\n");
    sHtml += QStringLiteral("<body style=\"padding: 10px; zoom: 85%; background-color: %1;\">\n")
                 .arg(HtmlColor(Style.BackgroundColor));
    sHtml += QStringLiteral("<div id=\"contents\"></div>\n<script>");
    // Buttons are inserted beside the code block, not in it, so the text they copy or post holds
    // no button labels. A posted message is the command, a comma and the raw code, which may hold
    // commas itself, so the receiver has to split at the first comma only.
    QString sScript = QString::fromUtf8(kScript);
    // The labels land inside single-quoted script literals, so they must not hold an apostrophe, a
    // backslash or a line break.
    sScript.replace(QStringLiteral("%COPY%"), QStringLiteral("コピー"));
    sScript.replace(QStringLiteral("%EXEC%"), QStringLiteral("実行"));
    sScript.replace(QStringLiteral("%APPLY%"), QStringLiteral("<< エディタへ反映 ..."));
    sScript.replace(QStringLiteral("%DIFF%"), QStringLiteral("差分"));
    sHtml += sScript;
    sHtml += QStringLiteral("</script>\n</body>\n</html>\n");
    return sHtml;
}

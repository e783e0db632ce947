/*
 * Completes the two setting dialogs on top of their shared base: one for assistants, with rows for
 * token limit, reasoning and an extra system prompt, and one for embeddings, which adds no fields.
 * The base drives the extra fields through virtual hooks. Choosing a service calls ServiceChanged,
 * which resets token limit and reasoning; LoadExtra then fills in a stored entry, and OK runs
 * CheckExtra before StoreExtra. The reasoning box switches between free text and a fixed list with
 * the service, so loading depends on ServiceChanged having run first.
 */
#include "ai/ui/frmAiPersona.h"

#include "settings/AiPersona.h"
#include "ui/components/DarkMode.h"
#include "ui/components/GradationBox.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>

#include <limits>

namespace {

const QString kNoSupportNote
    = QStringLiteral("推論に対応しないモデルもあります。特定の選択肢をサポートしないモデルもあります。");

} // namespace

TfrmAiPersona::TfrmAiPersona(QWidget *pOwner)
    : TfrmAiSettingBase(pOwner, true, QStringLiteral("AIアシスタントの名前(愛称)"),
          QStringLiteral("一覧にないモデルも指定できます。テキスト生成のモデルを指定してください。"))
{
    setObjectName(QStringLiteral("frmAiPersona"));
    setWindowTitle(QStringLiteral("AI アシスタントの編集"));
    QWidget *p = GradationBox1;
    txMaxTokens = new QSpinBox(p);
    txMaxTokens->setObjectName(QStringLiteral("txMaxTokens"));
    // A QSpinBox stops at 99 unless it is given a range, which would cut larger limits. Zero
    // stands for the model's default.
    txMaxTokens->setRange(0, std::numeric_limits<int>::max());
    cmbReasoning = new QComboBox(p);
    cmbReasoning->setObjectName(QStringLiteral("cmbReasoning"));
    lbReasoningDescription = new QLabel(p);
    lbReasoningDescription->setObjectName(QStringLiteral("lbReasoningDescription"));
    lbReasoningDescription->setWordWrap(true);
    memoAiAdditionalSystemText = new QPlainTextEdit(p);
    memoAiAdditionalSystemText->setObjectName(QStringLiteral("memoAiAdditionalSystemText"));
    memoAiAdditionalSystemText->setMaximumHeight(90);
    lbAiWarning = new QLabel(QStringLiteral("ご注意ください！！\n\n"
                                            "AIアシスタント機能は外部のAIサービスを使用します。これは無償のものもありますが、多くは有料です。\n"
                                            "また、AIアシスタント機能は外部のサービスにテーブル定義などの情報を共有します。"
                                            "APIの利用契約によっては AIサービスへのパラメータがAIの学習に使用される場合もあります。"),
        p);
    lbAiWarning->setObjectName(QStringLiteral("lbAiWarning"));
    lbAiWarning->setWordWrap(true);

    // The base constructor has already built the form, so these rows land below the model row. The
    // reasoning box stays empty until ServiceChanged fills it.
    QFormLayout *pForm = FormLayout();
    pForm->addRow(new QLabel(QStringLiteral("以下のパラメータは必要に応じて変更してください"), p));
    pForm->addRow(QStringLiteral("最大出力トークン数"), txMaxTokens);
    pForm->addRow(QString(), new QLabel(QStringLiteral("0 はデフォルト値を表します。デフォルト値はモデルごとに異なります。"), p));
    pForm->addRow(QStringLiteral("推論"), cmbReasoning);
    pForm->addRow(QString(), lbReasoningDescription);
    pForm->addRow(QStringLiteral("追加のシステムプロンプト"), memoAiAdditionalSystemText);
    pForm->addRow(QString(),
        new QLabel(QStringLiteral("例)\n　回答は日本語でお願いします。\n　SQLキーワードは小文字で回答してください。"), p));
    pForm->addRow(lbAiWarning);
    resize(660, 720);
}

void TfrmAiPersona::ServiceChanged(const QString &sService)
{
    txMaxTokens->setValue(0);
    bool bFreeText = false;
    QStringList choices;
    QString sNote;
    if (sService == QLatin1String("Anthropic")) {
        bFreeText = true;
        sNote = QStringLiteral("推論に使用するトークン数(整数)を入力してください。(モデルにより下限・上限・対応可否が異なります。)");
    } else if (sService == QLatin1String("Google")) {
        bFreeText = true;
        sNote = QStringLiteral("推論に使用するトークン数(整数)を入力してください。(モデルにより下限・上限・対応可否が異なります。-1 "
                               "を指定すると動的思考が有効になるモデルもあります。)");
    } else if (sService == QLatin1String("Azure OpenAI")) {
        // The empty first choice means that no reasoning value is set; it is the one selected
        // after a service change.
        choices = { QString(), "none", "low", "medium", "high" };
        sNote = kNoSupportNote;
    } else if (sService == QLatin1String("OpenAI")) {
        choices = { QString(), "none", "minimal", "low", "medium", "high", "xhigh" };
        sNote = kNoSupportNote;
    } else if (sService == QLatin1String("Ollama")) {
        choices = { QString(), "false", "true", "low", "medium", "high" };
        sNote = QStringLiteral("推論に対応しないモデルもあります。");
    }
    cmbReasoning->clear();
    cmbReasoning->setEditable(bFreeText);
    cmbReasoning->addItems(choices);
    // A service without a branch above, such as MSFoundry, has no choices; index 0 of an empty box
    // then selects nothing and the text reads as empty.
    cmbReasoning->setCurrentIndex(bFreeText ? -1 : 0);
    if (bFreeText)
        cmbReasoning->setEditText(QString());
    lbReasoningDescription->setText(sNote);
    ApplyDarkModeToComboBox(cmbReasoning);
}

void TfrmAiPersona::LoadExtra(const TAiPersona &Entry)
{
    txMaxTokens->setValue(qMax(0, Entry.MaxTokens));
    if (cmbReasoning->isEditable())
        cmbReasoning->setEditText(Entry.Reasoning);
    else
        cmbReasoning->setCurrentIndex(cmbReasoning->findText(Entry.Reasoning));
    memoAiAdditionalSystemText->setPlainText(Entry.AdditionalSystemText);
}

void TfrmAiPersona::CheckExtra(const QString &sService)
{
    // The other services offer a fixed list or nothing, so their text needs no check.
    if (sService != QLatin1String("Anthropic") && sService != QLatin1String("Google"))
        return;
    const QString sReasoning = cmbReasoning->currentText();
    bool bInteger = false;
    // The parsed number is dropped, since the entry keeps the text. "1024", "-1" and an empty box
    // pass, while "high" or "1.5" is refused. Refuse throws, so the base's OK handler stops before
    // it has changed the entry.
    sReasoning.toInt(&bInteger);
    if (!sReasoning.isEmpty() && !bInteger)
        Refuse(cmbReasoning, QStringLiteral("推論は整数または空を入力してください。"));
}

void TfrmAiPersona::StoreExtra(TAiPersona &Entry)
{
    Entry.MaxTokens = txMaxTokens->value();
    Entry.Reasoning = cmbReasoning->currentText();
    Entry.AdditionalSystemText = memoAiAdditionalSystemText->toPlainText();
}

// Passing false leaves Anthropic out of the service list. No hook is overridden, so the base's
// empty ones run.
TfrmAiEmbedding::TfrmAiEmbedding(QWidget *pOwner)
    : TfrmAiSettingBase(pOwner, false, QStringLiteral("AI Embedding の名前"),
          QStringLiteral("一覧にないモデルも指定できます。Embedding のモデルを指定してください。"))
{
    setObjectName(QStringLiteral("frmAiEmbedding"));
    setWindowTitle(QStringLiteral("AI Embedding の編集"));
    resize(620, 380);
}

// The options dialog's AI page: the working lists of assistants and
// embedding models with their buttons and drawing, and the embedding cache.
#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "settings/KqOption.h"
#include "settings/ui/AiPersonaListModel.h"
#include "settings/ui/AppearanceRules.h"
#include "settings/ui/EmbeddingCache.h"
#include "settings/ui/frmOption.h"
#include "ui/components/GDIPlusHelper.h"

#include <QCheckBox>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include <array>

namespace {

// Runs the page on which the user edits two lists, one of assistants and one of embedding models.
// BuildAiPage creates the models, views and buttons and has to come first; AiListsToForm then
// copies the options in, and AiListsToProperty copies the result back. A button works on its
// model, the model reports its selected row through OnItemIndexChanged, and SetupAiControlEnabled
// derives from that row and the AI check box which controls are usable. The delegate reads the
// same check box while it paints.
QString U(const char *sText)
{
    return QString::fromUtf8(sText);
}

QColor ToQColor(TColor Color)
{
    return ColorToQColor(ColorToRGB(Color));
}

// One entry: "Default" before the default one's name, then its model,
// service and address in small italics.
class TAiPersonaItemDelegate : public QStyledItemDelegate
{
public:
    TAiPersonaItemDelegate(std::function<bool()> IsAiEnabled, QObject *pParent)
        : QStyledItemDelegate(pParent)
        , m_IsAiEnabled(std::move(IsAiEnabled))
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &) const override
    {
        // The 6 pixels leave room for the 2 pixel top offset in paint and for the small text,
        // which ends above the bottom edge: a font 15 pixels high gives a row of 21.
        return { Option.rect.width(), Option.fontMetrics.height() + 6 };
    }

    // Works from left to right, each part starting where the measured text before it ends. With
    // the entry at 0, "Default " 50 pixels wide, the name with its two blanks 80 and the model
    // text 100, the name starts at 52, the model at 132 and the address at 232.
    void paint(QPainter *Canvas, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        const bool bSelected = Option.state & QStyle::State_Selected;
        const QRect Rect = Option.rect;
        Canvas->save();
        Canvas->fillRect(Rect, Option.palette.brush(bSelected ? QPalette::Highlight : QPalette::Base));
        const QVariant Name = Index.data(Qt::DisplayRole);
        if (!Name.isValid()) {
            // Balances the save above; leaving without it would pass this entry's painter state on
            // to the next one.
            Canvas->restore();
            return;
        }
        QColor TextColor = Option.palette.color(bSelected ? QPalette::HighlightedText : QPalette::Text);
        // Greys the name even on a selected entry, since this replaces the highlighted text colour
        // chosen above.
        if (!m_IsAiEnabled())
            TextColor = ToQColor(GetSystemColor(clGrayText));
        const QFontMetrics Metrics(Option.font);
        const QRect Area = Rect.adjusted(2, 2, 0, 0);
        Canvas->setFont(Option.font);
        if (Index.data(TAiPersonaListModel::IsDefaultRole).toBool()) {
            Canvas->setPen(ToQColor(0xFF4100));
            Canvas->drawText(Area, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Default"));
        }
        Canvas->setPen(TextColor);
        // The width of "Default " is left free for entries that are not the default too, so that
        // all names start in the same column.
        const int x0 = Area.left() + Metrics.horizontalAdvance(QStringLiteral("Default "));
        const QString sName = Name.toString();
        Canvas->drawText(QRect(x0, Area.top(), Rect.right() - x0, Area.height()), Qt::AlignLeft | Qt::AlignTop, sName);

        // The entry with the focus keeps the name's colour for its details, because the comment
        // colour is not chosen for a highlighted background. Other entries get the comment colour,
        // also while the AI is switched off.
        if (!(Option.state & QStyle::State_HasFocus))
            Canvas->setPen(ToQColor(GlobalOption().SqlEditorCommentColor));
        QFont Small = Option.font;
        // A font set in pixels reports a point size of -1, so its pixel size is reduced instead.
        // The division is in whole numbers: 9 becomes 8, and 12 becomes 10.
        if (Small.pointSize() > 0)
            Small.setPointSize(Small.pointSize() * 8 / 9);
        else
            Small.setPixelSize(Small.pixelSize() * 8 / 9);
        Small.setItalic(true);
        Canvas->setFont(Small);
        const QFontMetrics SmallMetrics(Small);
        const QString sModel = Index.data(TAiPersonaListModel::ModelRole).toString() + QStringLiteral(" (")
            + Index.data(TAiPersonaListModel::ServiceRole).toString() + QStringLiteral(")");
        // Measured with the normal font, in which the name was drawn; the model text after it
        // needs SmallMetrics.
        const int x1 = x0 + Metrics.horizontalAdvance(sName + QStringLiteral("  "));
        const int nBottom = Rect.bottom() - 3;
        Canvas->drawText(
            QRect(x1, Rect.top(), Rect.right() - x1, nBottom - Rect.top()), Qt::AlignLeft | Qt::AlignBottom, sModel);
        const int x2 = x1 + SmallMetrics.horizontalAdvance(sModel + QStringLiteral(" "));
        // When the model text already reaches past the right edge the width would be negative; it
        // is held at 0, as for a start at 320 in an entry ending at 300.
        Canvas->drawText(QRect(x2, Rect.top(), qMax(0, Rect.right() - x2), nBottom - Rect.top()),
            Qt::AlignLeft | Qt::AlignBottom, Index.data(TAiPersonaListModel::UrlRole).toString());
        Canvas->restore();
    }

private:
    // Asked at each paint rather than stored as a value, so the delegate need not be told when the
    // check box changes.
    std::function<bool()> m_IsAiEnabled;
};

// The buttons of one list.
struct TAiListButtons
{
    QPushButton *btAdd;
    QPushButton *btCopyAdd;
    QPushButton *btModify;
    QPushButton *btRemove;
    QPushButton *btSetDefault;
};

} // namespace

// The check box is created before the lists because their delegates and SetupAiControlEnabled read
// it. The lists stay unfilled here; AiListsToForm does that once every control exists.
void TfrmOption::BuildAiPage()
{
    RemoveEmbeddingCacheFile = [](const QString &sFileName) {
        return QFile::remove(sFileName);
    };
    m_AiPersonaList = new TAiPersonaListModel(m_nAiDefaultPersonaIndex, false, this);
    m_AiEmbeddingList = new TAiPersonaListModel(m_nAiDefaultEmbeddingIndex, true, this);

    QFormLayout *form = PageForm(opAi);
    QWidget *body = form->parentWidget();
    ckAiEnabled = new QCheckBox(U("AIアシスタント機能を有効化する"), body);
    ckAiEnabled->setObjectName(QStringLiteral("ckAiEnabled"));
    form->addRow(ckAiEnabled);
    // clicked is emitted for the user's clicks but not for setChecked, so AiListsToForm has to
    // call SetupAiControlEnabled itself. The two viewports are repainted because the delegate's
    // text colour depends on this box.
    connect(ckAiEnabled, &QCheckBox::clicked, this, [this] {
        GuardHandler([this] {
            SetupAiControlEnabled();
            ltAiPersonaList->viewport()->update();
            ltAiEmbeddingList->viewport()->update();
        });
    });

    // Builds the label, view and five buttons of one list and connects them to its model. The kind
    // becomes part of each object name: "Persona" gives ltAiPersonaList and btAiAddPersona.
    // SetupAiControlEnabled finds the controls by these names, so a change here must be made there
    // as well.
    const auto AddList = [this, form, body](const char *sKind, const char *sLabel, TAiPersonaListModel *pModel,
                             const TAiPersonaListModel::TEditor &Editor) {
        const QString sKind_ = QString::fromLatin1(sKind);
        auto *label = new QLabel(U(sLabel), body);
        label->setObjectName(QStringLiteral("lbAi") + sKind_ + QStringLiteral("List"));
        form->addRow(label);
        auto *list = new QListView(body);
        list->setObjectName(QStringLiteral("ltAi") + sKind_ + QStringLiteral("List"));
        list->setModel(pModel);
        // The view does not take ownership of a delegate, hence the list as its parent.
        list->setItemDelegate(new TAiPersonaItemDelegate([this] { return ckAiEnabled->isChecked(); }, list));
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setMinimumHeight(120);
        auto *buttons = new QVBoxLayout;
        const auto AddButton = [&](const char *sAction, const char *sCaption) {
            auto *button = new QPushButton(U(sCaption), body);
            button->setObjectName(QStringLiteral("btAi") + QString::fromLatin1(sAction) + sKind_);
            buttons->addWidget(button);
            return button;
        };
        // A braced list is evaluated from left to right, so this order is both the order of the
        // fields in TAiListButtons and the order of the buttons on the page.
        const TAiListButtons Buttons { AddButton("Add", "追加..."), AddButton("CopyAdd", "コピーして追加..."),
            AddButton("Modify", "変更..."), AddButton("Remove", "削除"), AddButton("SetDefault", "デフォルトに設定") };
        buttons->addStretch();
        auto *row = new QHBoxLayout;
        row->addWidget(list, 1);
        row->addLayout(buttons);
        form->addRow(row);

        // Work is captured by value because the click comes long after AddList has returned. The
        // enabling is worked out again after each action, as the action may have changed the
        // selected row; if Work throws, that step is skipped.
        const auto Wire = [this](QPushButton *pButton, const std::function<void()> &Work) {
            connect(pButton, &QPushButton::clicked, this, [this, Work] {
                GuardHandler([this, Work] {
                    Work();
                    SetupAiControlEnabled();
                });
            });
        };
        Wire(Buttons.btAdd, [pModel, Editor] { pModel->AddNew(Editor); });
        Wire(Buttons.btCopyAdd, [pModel, Editor] { pModel->CopyAdd(Editor); });
        Wire(Buttons.btModify, [pModel, Editor] { pModel->Modify(Editor); });
        Wire(Buttons.btRemove, [pModel] { pModel->Remove(); });
        Wire(Buttons.btSetDefault, [pModel] { pModel->SetDefault(); });
        connect(list, &QListView::doubleClicked, this, [this, pModel, Editor, btModify = Buttons.btModify] {
            GuardHandler([this, pModel, Editor, btModify] {
                // The button's state stands for the whole condition, AI switched on and an entry
                // selected, so a double click can do no more than the button.
                if (btModify->isEnabled())
                    pModel->Modify(Editor);
                SetupAiControlEnabled();
            });
        });
        // The selection model exists only after setModel, so this connection must follow it, and a
        // later setModel would need a new one. An invalid index, meaning no current entry, is
        // passed on as -1.
        connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [pModel](const QModelIndex &Current) { pModel->SetItemIndex(Current.isValid() ? Current.row() : -1); });
        // The way back from the model to the view. Moving the current entry here emits
        // currentChanged, which hands the same row, or -1 after clear, to SetItemIndex again.
        pModel->OnItemIndexChanged = [this, list, pModel] {
            const int nIndex = pModel->ItemIndex();
            if (nIndex < 0) {
                list->selectionModel()->clear();
            } else {
                list->setCurrentIndex(pModel->index(nIndex));
                list->scrollTo(pModel->index(nIndex));
            }
            SetupAiControlEnabled();
        };
        return list;
    };

    // The label, the model and the edit dialog are what tells the two lists apart; the edit lambda
    // gets this dialog as its parent and its result goes back to the caller.
    ltAiPersonaList = AddList("Persona",
        "アシスタント　(複数のAIアシスタントを登録して切り替えて使うことができます)\n"
        "デフォルトのアシスタントは左側に 'Default' が表示されます。",
        m_AiPersonaList, [this](TAiPersona &Persona, const QStringList &Names) {
            return ShellServices().MainWindow().EditAiPersona(this, Persona, Names);
        });
    ltAiEmbeddingList = AddList("Embedding",
        "RAG(検索拡張生成) 用 Embedding モデル  (RAG を使ってAIに渡す情報を絞り込みたい場合のみ登録してください)\n"
        "初回などでRAG Index (キャッシュファイル) "
        "の構築に時間がかかる代わりに入力トークンが減って推論処理が速くなります。\n"
        "デフォルトのEmbedding モデルは左側に 'Default' が表示されます。",
        m_AiEmbeddingList, [this](TAiPersona &Embedding, const QStringList &Names) {
            return ShellServices().MainWindow().EditAiEmbedding(this, Embedding, Names);
        });

    auto *btCache = new QPushButton(U("キャッシュファイルを削除"), body);
    btCache->setObjectName(QStringLiteral("btAiDeleteEmbeddingCache"));
    connect(
        btCache, &QPushButton::clicked, this, [this] { GuardHandler([this] { btAiDeleteEmbeddingCacheClick(); }); });
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(btCache);
    form->addRow(row);
}

// Can be called at any time after BuildAiPage has finished: it looks up controls of both lists and
// the cache button, and each name must be found. The check box itself is not among them, so the AI
// can be switched on again.
void TfrmOption::SetupAiControlEnabled()
{
    const bool bEnabled = ckAiEnabled->isChecked();
    for (const char *sName : { "lbAiPersonaList", "lbAiEmbeddingList", "ltAiPersonaList", "ltAiEmbeddingList",
             "btAiAddPersona", "btAiAddEmbedding", "btAiDeleteEmbeddingCache" })
        findChild<QWidget *>(QLatin1String(sName))->setEnabled(bEnabled);
    const std::array<std::pair<const char *, const TAiPersonaListModel *>, 2> Lists { { { "Persona", m_AiPersonaList },
        { "Embedding", m_AiEmbeddingList } } };
    for (const auto &[sKind, pModel] : Lists) {
        // With the AI on and no entry selected (index -1) the add button stays usable while these
        // four are disabled; with row 0 selected all of them are enabled.
        const bool bSelected = bEnabled && pModel->ItemIndex() >= 0;
        for (const char *sAction : { "Modify", "Remove", "CopyAdd", "SetDefault" })
            findChild<QWidget *>(QStringLiteral("btAi") + QLatin1String(sAction) + QLatin1String(sKind))
                ->setEnabled(bSelected);
    }
}

void TfrmOption::SortAiPersonaList()
{
    m_AiPersonaList->Sort();
}

void TfrmOption::SortAiEmbeddingList()
{
    m_AiEmbeddingList->Sort();
}

// SetupAiControlEnabled comes last because it reads both the check box and the selected rows set
// before it.
void TfrmOption::AiListsToForm()
{
    const TKqOption &o = GlobalOption();
    ckAiEnabled->setChecked(o.AiEnabled);
    m_AiPersonaList->Assign(o.AiPersonaList, o.AiDefaultPersonaIdx);
    m_AiEmbeddingList->Assign(o.AiEmbeddingList, o.AiDefaultEmbeddingIdx);
    SetupAiControlEnabled();
}

// The default indexes are taken from the dialog's own members, the ones given to the models in
// BuildAiPage. Each is stored with its list, since it is a position in that list.
void TfrmOption::AiListsToProperty()
{
    TKqOption &o = GlobalOption();
    o.AiEnabled = ckAiEnabled->isChecked();
    m_AiPersonaList->AssignTo(o.AiPersonaList);
    o.AiDefaultPersonaIdx = m_nAiDefaultPersonaIndex;
    m_AiEmbeddingList->AssignTo(o.AiEmbeddingList);
    o.AiDefaultEmbeddingIdx = m_nAiDefaultEmbeddingIndex;
}

// Only the assistants count: switched on with none registered raises, while one assistant and no
// embedding model passes. The page is changed before the throw, so the user is already where the
// entry can be added.
void TfrmOption::CheckAiAssistants()
{
    if (!ckAiEnabled->isChecked() || m_AiPersonaList->Count() > 0)
        return;
    pcOption->setCurrentWidget(Sheet(opAi));
    throw EVelqError(U("AIを有効化する場合は、AIアシスタントを1つ以上登録してください"));
}

// The folder name is appended without a separator, so the directory before it has to end with one.
void TfrmOption::btAiDeleteEmbeddingCacheClick()
{
    if (AppMessageBox(U("Embedding Vector のキャッシュファイルを削除しますか？"), MB_OKCANCEL | MB_ICONQUESTION)
        != IDOK)
        return;
    // Looked up, not created: no folder means no cache and nothing to say.
    const QString sFolder = ShellServices().MainWindow().AppInternalDir(QString()) + QStringLiteral("AiEmbedding");
    // Three outcomes: no value means there was no folder and ends silently, an empty list means no
    // deletion failed, and otherwise the list goes into the warning.
    const std::optional<QStringList> Failed = DeleteEmbeddingCacheFiles(sFolder, RemoveEmbeddingCacheFile);
    if (!Failed)
        return;
    if (Failed->isEmpty())
        AppMessageBox(U("Embedding Vector のキャッシュファイルを削除しました。"), MB_OK | MB_ICONINFORMATION);
    else
        AppMessageBox(EmbeddingCacheFailureMessage(*Failed), MB_OK | MB_ICONWARNING);
}

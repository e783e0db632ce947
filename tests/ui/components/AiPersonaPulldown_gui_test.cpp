/*
 * Checks when the persona pull-down is shown, which entry it selects, and how the text, layout and
 * colour of an entry come out. The combo box reflects the program-wide options, so the tests
 * change those through TAiPersonaOptions and GlobalOption() and call InitializeAiPulldown to
 * refill it. The chosen persona is kept as a pointer and the default as an index, and the tests
 * cover what happens when either no longer fits the list.
 */
#include "ui/components/AiPersonaPulldown.h"

#include "settings/KqOption.h"

#include "support/AiPersonaOptions.h"
#include "support/OptionRestorer.h"

#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>

#include <gtest/gtest.h>

TEST(AiPersonaPulldown, ShownOnlyWithAiAndSeveralPersonas)
{
    QComboBox Box;
    // A top-level widget that was never shown counts as hidden, so without this the first checks
    // would pass whatever the function did.
    Box.show();
    {
        // Three personas would be enough for the box to show, so only the false flag can be what
        // hides it.
        const TAiPersonaOptions Off({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }, false);
        InitializeAiPulldown(&Box);
        EXPECT_TRUE(Box.isHidden());
    }
    {
        const TAiPersonaOptions One({ QStringLiteral("a") });
        InitializeAiPulldown(&Box);
        EXPECT_TRUE(Box.isHidden());
    }
    // Stays in scope to the end of the test, as the steps below go on changing this list.
    const TAiPersonaOptions Three({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") });
    GlobalOption().SetAiSelectedPersona(&TAiPersonaOptions::At(2));
    InitializeAiPulldown(&Box);
    EXPECT_FALSE(Box.isHidden());
    ASSERT_EQ(Box.count(), 3);
    EXPECT_EQ(Box.itemText(1), QStringLiteral("b"));
    EXPECT_EQ(Box.currentIndex(), 2);
    EXPECT_EQ(AiPersonaOfEntry(&Box, 1), &TAiPersonaOptions::At(1));

    // A change chooses for the whole program.
    Box.setCurrentIndex(1);
    cmbAiSelectedPersonaChange(&Box);
    EXPECT_EQ(GlobalOption().AiSelectedPersona(), &TAiPersonaOptions::At(1));

    // The chosen persona deleted: the default after the refill.
    GlobalOption().AiDefaultPersonaIdx = 2;
    // Removes "b", the chosen persona. The box still has its old entry until the refill, and
    // looking that entry up must give null, not a neighbour.
    GlobalOption().AiPersonaList.erase(GlobalOption().AiPersonaList.begin() + 1);
    EXPECT_EQ(AiPersonaOfEntry(&Box, 1), nullptr);
    // Brings the list back to three, so that the default index 2 is valid again and means the new
    // persona.
    GlobalOption().AiPersonaList.push_back(std::make_unique<TAiPersona>());
    InitializeAiPulldown(&Box);
    EXPECT_EQ(Box.currentIndex(), 2);

    // No chosen persona and a default outside the list: nothing selected.
    GlobalOption().SetAiSelectedPersona(nullptr);
    // Valid indexes are 0 to 2.
    GlobalOption().AiDefaultPersonaIdx = 7;
    InitializeAiPulldown(&Box);
    EXPECT_EQ(Box.count(), 3);
    EXPECT_EQ(Box.currentIndex(), -1);
    // With no current entry the handler must leave the choice empty.
    cmbAiSelectedPersonaChange(&Box);
    EXPECT_EQ(GlobalOption().AiSelectedPersona(), nullptr);
}

TEST(AiPersonaPulldown, DetailNamesModelAndService)
{
    // The "models/" prefix is cut for Google only. An empty model still leaves the space before
    // the bracket.
    const struct
    {
        const char *pService;
        const char *pModel;
        const char *pDetail;
    } cases[] = {
        { "Google", "models/x", "x (Google)" },
        { "Google", "gemini", "gemini (Google)" },
        { "OpenAI", "models/x", "models/x (OpenAI)" },
        { "Ollama", "", " (Ollama)" },
    };
    for (const auto &c : cases) {
        TAiPersona Persona;
        Persona.Service = QString::fromLatin1(c.pService);
        Persona.Model = QString::fromLatin1(c.pModel);
        EXPECT_EQ(AiPersonaDetailText(Persona), QString::fromLatin1(c.pDetail)) << c.pService << c.pModel;
    }
}

TEST(AiPersonaPulldown, DetailGeometryAndColour)
{
    QFont Font(QStringLiteral("Sans"));
    Font.setPointSize(12);
    const QRect Rect(10, 20, 300, 24);
    const TAiPersonaEntryLayout Layout = AiPersonaEntryLayout(Rect, Font, QStringLiteral("name"));
    // Two pixels in from the left and top of the rectangle: 10 + 2 and 20 + 2.
    EXPECT_EQ(Layout.NameTopLeft, QPoint(12, 22));
    // 12 x 8 / 9 = 10.67, rounded down.
    EXPECT_EQ(Layout.DetailFont.pointSize(), 10);
    EXPECT_TRUE(Layout.DetailFont.italic());
    // The measured text has two extra spaces, which make the gap between name and detail; the 2 is
    // the same left margin as for the name.
    EXPECT_EQ(Layout.nDetailLeft, 10 + QFontMetrics(Font).horizontalAdvance(QStringLiteral("name  ")) + 2);
    // Gives 41, two pixels above the last row of the rectangle, which is 43.
    EXPECT_EQ(Layout.nDetailBottom, 20 + 24 - 3);

    // The comment colour, unless the entry has the focus.
    const TOptionRestorer Keep;
    const TAiPersonaOptions Personas({ QStringLiteral("a"), QStringLiteral("b") });
    // The low byte is red in this colour value, the reverse of Qt's own RGB order.
    GlobalOption().SqlEditorCommentColor = 0x0000FF; // pure red
    QComboBox Box;
    InitializeAiPulldown(&Box);
    TAiPersonaItemDelegate Delegate;
    // Paints the first entry into an off-screen image and counts the clearly red pixels. White
    // fails on green and blue, black fails on red, so neither background nor name text is counted,
    // only text in the comment colour.
    const auto redPixels = [&](QStyle::State State) {
        QImage Image(300, 24, QImage::Format_RGB32);
        Image.fill(Qt::white);
        QPainter Painter(&Image);
        QStyleOptionViewItem Option;
        Option.rect = Image.rect();
        Option.font = Font;
        Option.state = State;
        Option.palette.setColor(QPalette::Base, Qt::white);
        Option.palette.setColor(QPalette::Text, Qt::black);
        Delegate.paint(&Painter, Option, Box.model()->index(0, 0));
        // The painter has to finish before the image is read.
        Painter.end();
        int nRed = 0;
        for (int y = 0; y < Image.height(); ++y)
            for (int x = 0; x < Image.width(); ++x)
                if (const QColor c = Image.pixelColor(x, y); c.red() > 200 && c.green() < 80 && c.blue() < 80)
                    ++nRed;
        return nRed;
    };
    EXPECT_GT(redPixels(QStyle::State_Enabled), 0);
    // Same entry and same palette; the focus state alone must turn the comment colour off.
    EXPECT_EQ(redPixels(QStyle::State_Enabled | QStyle::State_HasFocus), 0);
}

/*
 * Builds a document holding the line modes, a loop, two stubs and a view, then fits and draws it
 * through QPainter into an image, once for each notation. It covers the path from model to real
 * painter as a whole, so the assertions are few and the pictures carry the detail. The order
 * counts: the canvas is set first, objects are added, Fit computes boxes and routes, and Draw
 * comes last.
 */
#include "er/model/ERDocument.h"
#include "er/model/ERPage.h"
#include "er/model/ERRelation.h"
#include "er/model/ERView.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Every line mode in both notations, a self loop, page-out stubs and a view
// on a real painter. The pictures are for a person to look at and never
// compared: VELQ_ER_IMAGE_OUT names a folder to write them to.
TEST(ERRelationPaintTest, RealPainterDrawsRelationships)
{
    const QString sOut = qEnvironmentVariable("VELQ_ER_IMAGE_OUT");
    for (TERViewFormat Format : {vfIE, vfIDEF1X}) {
        QImage Image(1600, 1200, QImage::Format_RGB32);
        Image.fill(Qt::white);
        QPainter Painter(&Image);
        TERDocument Doc;
        // The document keeps using the painter. Image, Painter and Doc are declared in this order
        // so that they are destroyed in the opposite one, the document first.
        Doc.SetCanvas(&Painter);
        Doc.SetViewFormat(Format);
        // AWAY is placed only on this second page, which is what turns its relationships into
        // page-out stubs on Main.
        Doc.Pages().Add(QStringLiteral("Other"), std::make_unique<TERPage>());
        Doc.GetCurrentPageInfo()->ViewMode = vmEntity;
        auto AddEntity = [&](const QString &sName, int x, int y, const QString &sPage = QStringLiteral("Main")) {
            auto *Entity = Doc.Add(std::make_unique<TEREntity>(&Doc, sName, sName.toLower()));
            Entity->SetPosition(sPage, x, y);
            return Entity;
        };
        int nRow = 0;
        // Counts through the enum as integers, so the line modes must stay consecutive, with
        // lmAuto first and lmFreeConnect last.
        for (int Mode = lmAuto; Mode <= lmFreeConnect; ++Mode) {
            // nRow counts pairs, not rows, with four pairs to a row: number 5 gets column 1 and
            // row 1, at (1100, 900) in logical units.
            const int x = 100 + (nRow % 4) * 1000;
            const int y = 100 + (nRow / 4) * 800;
            const QString sParent = QStringLiteral("P%1").arg(Mode);
            const QString sChild = QStringLiteral("C%1").arg(Mode);
            AddEntity(sParent, x, y);
            AddEntity(sChild, x + 500, y + 450);
            auto *Relation = Doc.Add(std::make_unique<TERRelation>(&Doc));
            Relation->SetEntityPName1(sParent);
            Relation->SetEntityPName2(sChild);
            Relation->Attributes1 = Relation->Attributes2 = QStringLiteral("ID");
            // The remainders mix the end symbols over the modes: the first end uses types 1 to 3,
            // the second 1 to 5. Mode 4, for instance, gets 2 and 5.
            Relation->RelationType1 = static_cast<TERRelationType>(Mode % 3 + 1);
            Relation->RelationType2 = static_cast<TERRelationType>(Mode % 5 + 1);
            Relation->Cardinarity2 = QStringLiteral("2");
            Relation->Dependence = Mode % 2 == 0;
            Relation->RelationCaption = QStringLiteral("mode %1").arg(Mode);
            // The last argument holds the bends of a free route as x;y in logical units; the other
            // modes get an empty string.
            Relation->SetPosition(QStringLiteral("Main"), static_cast<TERRelLineMode>(Mode), 3000, 5000, 7000,
                QStringLiteral("R"), QStringLiteral("R"),
                Mode == lmFreeConnect ? QStringLiteral("%1;%2").arg(x + 900).arg(y + 200) : QString());
            ++nRow;
        }
        AddEntity(QStringLiteral("LOOP"), 1100, 2600);
        auto *Loop = Doc.Add(std::make_unique<TERRelation>(&Doc));
        Loop->SetEntityPName1(QStringLiteral("LOOP"));
        Loop->SetEntityPName2(QStringLiteral("LOOP"));
        AddEntity(QStringLiteral("AWAY"), 100, 100, QStringLiteral("Other"));
        AddEntity(QStringLiteral("HERE"), 2100, 2600);
        // Two stubs leave HERE on opposite sides and at different heights, 2000 and 8000, so they
        // do not cover each other.
        for (const char *pszSide : {"R", "L"}) {
            auto *Stub = Doc.Add(std::make_unique<TERRelation>(&Doc));
            Stub->SetEntityPName1(QStringLiteral("HERE"));
            Stub->SetEntityPName2(QStringLiteral("AWAY"));
            Stub->SetPosition(QStringLiteral("Main"), lmAuto, *pszSide == 'R' ? 2000 : 8000, 5000, 5000,
                QLatin1String(pszSide), QStringLiteral("R"), QString());
        }
        auto *View = Doc.Add(std::make_unique<TERView>(&Doc, QStringLiteral("V_ORDERS"), QStringLiteral("orders")));
        View->Query = QStringLiteral("SELECT p.*, c.NOTE AS remark FROM P1 p, C1 c");
        View->SetPosition(QStringLiteral("Main"), 3100, 2600);
        Doc.GetCurrentPageInfo()->ViewMode = vmAttribute;
        Doc.Fit();
        Doc.Fit();
        Doc.SelectedObjects() = {Loop};
        Doc.Draw(true, true, false);
        // Ends painting before the image is read or saved.
        Painter.end();
        // The select list has two items, p.* and the aliased c.NOTE.
        EXPECT_EQ(View->AttributeCount(), 2);
        EXPECT_NE(Image.pixel(0, 0), 0u);
        // With the variable unset or empty nothing is written. The notation picks the file name,
        // so the second round does not overwrite the first.
        if (!sOut.isEmpty())
            Image.save(sOut + (Format == vfIE ? QStringLiteral("/relations_ie.png") : QStringLiteral("/relations_idef1x.png")));
    }
}

} // namespace

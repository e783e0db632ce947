#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

// The shape palette: a borderless pop-up of thirteen shape buttons in three
// labelled rows. A button stores its editing mode in Mode and closes the
// palette; a click elsewhere closes it with Mode left at kNoMode.
class TfrmERAddShape : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kNoMode = 255;

    explicit TfrmERAddShape(QWidget *pOwner);

    // Shows the palette with its top-left corner at a screen point and waits,
    // the window staying responsive, until it hides; answers Mode.
    int Execute(const QPoint &At);

    // A TfrmERMode once a button was clicked.
    int Mode = kNoMode;

    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QToolButton *btModeAddShapeRectangle;
    QToolButton *btModeAddShapeRoundRect;
    QToolButton *btModeAddShapeEllipse;
    QToolButton *btModeAddShapeRound;
    QToolButton *btModeAddShapeCross;
    QToolButton *btModeAddShapeStickMan;
    QToolButton *btModeAddShapeDatabase;
    QToolButton *btModeAddShapeMail;
    QToolButton *btModeAddShapeWindow;
    QToolButton *btModeAddShapeArrowLeft;
    QToolButton *btModeAddShapeArrowRight;
    QToolButton *btModeAddShapeArrowUp;
    QToolButton *btModeAddShapeArrowDown;

signals:
    void Hidden();

protected:
    void showEvent(QShowEvent *pEvent) override;
    void hideEvent(QHideEvent *pEvent) override;
};

#include "ai/AiAssistant.h"
#include "core/Logger.h"
#include "db/connection/native/KqNativeConnectionProvider.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>

// Stand-in main window until the application shell exists.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velq"));
    // Logging is on when the user has created velq.log beside the program.
    StartGlobalLogger();
    // Every "Internal" definition connects through the native provider.
    TKqNativeConnectionProvider::Register();
    // The AI providers register by service name.
    RegisterAiServices();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Velq"));
    auto *label = new QLabel(QStringLiteral("Velq へようこそ"), &window);
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.resize(800, 500);
    window.show();
    return app.exec();
}

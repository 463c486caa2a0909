// Placeholder entry until the control window arrives.
#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Lumora"));
    window.show();
    return app.exec();
}

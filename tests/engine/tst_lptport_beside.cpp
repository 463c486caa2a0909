// The program's own loader finds DLPortIO beside the executable, with and
// without an application object. This test program is built into the
// directory of a stub library for that reason.

#include "engine/lptport.h"

#include <QtTest>

namespace {
PortLibraryStatus statusWithoutApplication = PortLibraryStatus::LibraryMissing;
}

class TestLptPortBeside : public QObject
{
    Q_OBJECT

private slots:
    void withoutApplicationObject()
    {
        QCOMPARE(statusWithoutApplication, PortLibraryStatus::Ready);
    }

    void withApplicationObject()
    {
        LptPort port;
        QCOMPARE(port.libraryStatus(), PortLibraryStatus::Ready);
        QCOMPARE(port.libraryError(), QString());
    }
};

int main(int argc, char *argv[])
{
    {
        LptPort port;  // before any QCoreApplication exists
        statusWithoutApplication = port.libraryStatus();
    }
    QCoreApplication app(argc, argv);
    TestLptPortBeside test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lptport_beside.moc"

// Test functions with every outcome that run_qtest.sh tells apart, for its own test
// (CheckQtTestRunner.cmake); never a ctest test of its own, since some of them fail.

#include <QtTest>
#include <cstdlib>

class RunnerFixture : public QObject {
    Q_OBJECT

private slots:
    void passes() { QVERIFY(true); }
    void skips() { QSKIP("skipped on purpose"); }
    void skipsOneRowFailsAnother_data() {
        QTest::addColumn<bool>("skip");
        QTest::newRow("skips") << true;
        QTest::newRow("fails") << false;
    }
    void skipsOneRowFailsAnother() {
        QFETCH(bool, skip);
        if (skip) QSKIP("skipped on purpose");
        QFAIL("failed on purpose");
    }
    // Qt Test exits with the count of failures: here the runner's own skip code.
    void fails77Times_data() {
        QTest::addColumn<int>("row");
        for (int i = 0; i < 77; ++i)
            QTest::newRow(qPrintable(QString::number(i))) << i;
    }
    void fails77Times() { QFAIL("failed on purpose"); }
    void crashes() { std::abort(); }
    // Ends with success before Qt Test has written its totals.
    void endsEarly() { std::_Exit(0); }
};

QTEST_GUILESS_MAIN(RunnerFixture)
#include "qtest_runner_fixture.moc"

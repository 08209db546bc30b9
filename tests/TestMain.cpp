#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <ctime>
#include <gtest/gtest.h>

// Every engine test runs with its own settings and data folders, never the
// user's, with English numbers and dates in UTC whatever the machine uses
// (a test that needs another locale sets it itself), and with an
// application object for timers and queued calls.
int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", QDir(home.path()).filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    qputenv("LC_ALL", "C.UTF-8");
    qunsetenv("LANG");
    qunsetenv("LANGUAGE");
    qputenv("TZ", "UTC");
    ::tzset();
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCoreApplication::setOrganizationName(QStringLiteral("Brask Software"));
    QCoreApplication::setApplicationName(QStringLiteral("Kelvane Professional"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

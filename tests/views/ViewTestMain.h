#pragma once
#include <QApplication>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>
#include <ctime>

// Sets an environment variable for one scope and puts back what was there,
// also when a failed check leaves the test early.
class TEnvironmentValue {
public:
    TEnvironmentValue(const char* name, const QByteArray& value)
        : FName(name)
        , FHad(qEnvironmentVariableIsSet(name))
        , FEarlier(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~TEnvironmentValue()
    {
        if (FHad)
            qputenv(FName, FEarlier);
        else
            qunsetenv(FName);
    }
    TEnvironmentValue(const TEnvironmentValue&) = delete;
    TEnvironmentValue& operator=(const TEnvironmentValue&) = delete;

private:
    const char* FName;
    bool FHad;
    QByteArray FEarlier;
};

// A view test's main: offscreen window tests in a home of their own, with
// the program's settings names, English numbers and dates in UTC whatever
// the machine uses.
template <typename TTest>
int RunViewTests(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    qputenv("LC_ALL", "C.UTF-8");
    qunsetenv("LANG");
    qunsetenv("LANGUAGE");
    qputenv("TZ", "UTC");
    ::tzset();
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication::setOrganizationName("Brask Software");
    QApplication::setApplicationName("Kelvane Professional");
    TTest test;
    return QTest::qExec(&test, argc, argv);
}

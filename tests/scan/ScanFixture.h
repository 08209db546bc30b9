#pragma once
#include "scan/DisplayFormat.h"
#include "scan/FolderData.h"
#include "scan/Root.h"
#include "scan/Roots.h"
#include "scan/ScanSettings.h"

#include <QCoreApplication>
#include <filesystem>
#include <QElapsedTimer>
#include <QSettings>
#include <QEventLoop>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

// Fresh scan settings, display format and roots collection, and helpers to
// build fixture trees and to scan them to the end.
class ScanFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings().clear();
        Roots = std::make_unique<kelvane::TRoots>();
        Roots->ForceRootErrors = false;
    }
    void TearDown() override
    {
        // Names that are not UTF-8 cannot be removed through Qt's text paths.
        std::error_code ignored;
        std::filesystem::remove_all(Dir.path().toStdString(), ignored);
        Roots.reset();
    }

    // Scans the path and returns its root once the scan has ended.
    kelvane::TRoot* Scan(const QString& path, int threads = 0, const kelvane::TPostProcessInformation* outputs = nullptr)
    {
        Roots->ThreadLimit = threads;
        bool ended = false;
        auto connection = QObject::connect(Roots.get(), &kelvane::TRoots::ScanEnded, [&] { ended = true; });
        const auto roots = Roots->ScanPath(path, Settings, outputs);
        QElapsedTimer timer;
        timer.start();
        while (!roots.empty() && !ended && timer.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QObject::disconnect(connection);
        return roots.empty() ? nullptr : roots.front();
    }

    // The root folder's totals of a scan of the path by roots of its own,
    // as a fresh start of the program would find them.
    kelvane::TSizeData FreshScan(const QString& path)
    {
        kelvane::TRoots fresh;
        bool ended = false;
        QObject::connect(&fresh, &kelvane::TRoots::ScanEnded, [&] { ended = true; });
        const auto roots = fresh.ScanPath(path, Settings);
        QElapsedTimer timer;
        timer.start();
        while (!roots.empty() && !ended && timer.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return roots.empty() ? kelvane::TSizeData{} : roots.front()->RootFolder->SizeData();
    }

    std::string Path(const std::string& relative = {}) const { return Dir.path().toStdString() + "/" + relative; }
    void MakeFolder(const std::string& relative);
    void MakeFile(const std::string& relative, int64_t size, bool sparse = false);

    QTemporaryDir Dir;
    kelvane::TScanSettings Settings;
    kelvane::TDisplayFormat Format;
    std::unique_ptr<kelvane::TRoots> Roots;
};

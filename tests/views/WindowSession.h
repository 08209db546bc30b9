#pragma once
#include "app/GlobalOptions.h"
#include "app/ProgramRun.h"
#include "scan/Roots.h"
#include "views/MainForm.h"

#include <QSignalSpy>
#include <memory>

namespace kelvane {

// A main window on roots of its own, its options the program's while it
// lives; the window goes before the roots.
struct TWindowSession {
    explicit TWindowSession(TGlobalOptions& options)
        : Run(options, {})
    {
        SetGlobalOptions(&options);
        Form = std::make_unique<TMainForm>(options, Run, &Roots);
    }
    ~TWindowSession()
    {
        Form.reset();
        Roots.Clear();
        SetGlobalOptions(nullptr);
    }
    TWindowSession(const TWindowSession&) = delete;
    TWindowSession& operator=(const TWindowSession&) = delete;

    // Scans the path in the window; the root folder once the scan ended, or null.
    TFolderData* Scan(const QString& path)
    {
        QSignalSpy ended(&Roots, &TRoots::ScanEnded);
        Form->ScanPath(path);
        if (!ended.wait(20000))
            return nullptr;
        return Roots.Items().front()->RootFolder.get();
    }

    TRoots Roots;
    TProgramRun Run;
    std::unique_ptr<TMainForm> Form;
};

} // namespace kelvane

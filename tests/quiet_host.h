// A run's host that keeps the tree (and the files, when given a store),
// answers every option as set and says nothing: for tests that want a
// walk's result, not its dialogue with the window.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "run/walk_run.h"

namespace tolvane::testing {

class QuietHost : public RunHost {
  public:
    RunSettings ReadSettings() override { return settings; }
    bool ReadShowSummary() override { return false; }
    void ShowCancelButton(bool) override {}
    bool CancelRequested() override { return false; }
    void ClearCancelRequest() override {}
    void SetBusyPointer(bool) override {}
    void Beep() override {}
    void ShowMessage(std::string_view text, MessageKind) override { messages += text; }
    DirectoryTree* Tree() override { return &tree; }
    FileStore* Files() override { return files; }
    std::unique_ptr<PrintDevice> OpenPrinter() override { return nullptr; }

    RunSettings settings;
    DirectoryTree tree;
    FileStore* files = nullptr;
    std::string messages;
};

}  // namespace tolvane::testing

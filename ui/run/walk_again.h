// Walk Again: one directory of the last run walked anew. It is a run of its
// own, with the window's progress, cancel and error stop, whose tree is a
// fresh store that then replaces the directory's subtree. It writes no data
// file and prints no report: the run that made the tree keeps its outputs.
// A directory that is no longer there is no error: the window takes it out
// of the tree.
#pragma once

#include <string>

#include "run/walk_run.h"

namespace tolvane::ui {

// The window's host, narrowed to one directory of the tree.
class SubtreeRunHost final : public RunHost {
  public:
    // `sorted`: whether the run ordered this directory's children by text.
    SubtreeRunHost(RunHost& window, std::string path, DirectoryTree& fresh, SizeUnit unit,
                   bool sorted);

    RunSettings ReadSettings() override;
    bool ReadShowSummary() override { return false; }
    void ShowCancelButton(bool visible) override { window_.ShowCancelButton(visible); }
    bool CancelRequested() override { return window_.CancelRequested(); }
    void ClearCancelRequest() override { window_.ClearCancelRequest(); }
    void SetBusyPointer(bool busy) override { window_.SetBusyPointer(busy); }
    void Beep() override {}
    void ShowMessage(std::string_view text, MessageKind kind) override {
        window_.ShowMessage(text, kind);
    }
    DirectoryTree* Tree() override { return &fresh_; }
    // Never asked for: the settings print no report.
    std::unique_ptr<PrintDevice> OpenPrinter() override;
    NumberSeparators Separators() override { return window_.Separators(); }
    void ReportUnreadable(std::string_view path, int error, bool directory) override;

    // The directory itself was not there to walk (removed, or no longer a
    // directory): the run completes with an empty, unreadable root.
    bool DirectoryGone() const { return gone_; }

  private:
    RunHost& window_;
    std::string path_;
    DirectoryTree& fresh_;
    SizeUnit unit_;
    bool sorted_;
    bool gone_ = false;
};

// What the window says when Walk Again found `path` gone: taken out of the
// tree, or, for the run's own root (`root`), kept as the run found it. The
// path is shown as names are, so it cannot hide or reorder the text around it.
std::string GoneDirectoryText(std::string_view path, bool root);

}  // namespace tolvane::ui

#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/prompts.h"

namespace veskar::testing {

// Prompts that answer at once instead of waiting for a user. Every message box is recorded and
// answered with `messageAnswer`; every save-file request is recorded and answered with the next
// of `savePaths` (an empty entry, or none left, is Cancel). The hooks run where the user would be
// looking at the prompt, as the modal loops of the real ones let ticks run there.
class FakePrompts final : public framework::Prompts {
  public:
    struct Message {
        HWND owner;
        std::wstring text;
        std::wstring caption;
        UINT flags;
    };

    std::vector<Message> messages;
    std::vector<framework::SaveFileRequest> saveRequests;
    int messageAnswer = IDOK;
    std::deque<std::optional<std::wstring>> savePaths;
    std::function<void()> whileSaveDialogOpen;
    std::function<void(const Message&)> whileMessageOpen;

    int ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption,
                       UINT flags) override {
        messages.push_back({owner, text, caption, flags});
        if (whileMessageOpen) whileMessageOpen(messages.back());
        return messageAnswer;
    }
    std::optional<std::wstring> SaveFileName(const framework::SaveFileRequest& request) override {
        saveRequests.push_back(request);
        if (whileSaveDialogOpen) whileSaveDialogOpen();
        if (savePaths.empty()) return std::nullopt;
        std::optional<std::wstring> answer = savePaths.front();
        savePaths.pop_front();
        return answer;
    }
};

}  // namespace veskar::testing

#pragma once

// The controls of a dialog, each looked up once.

#include <windows.h>

#include <unordered_map>
#include <vector>

namespace framework {

// A dialog's controls, each looked up once and kept: a dialog's controls stay while it exists,
// and under Wine every look-up (GetDlgItem, and GetWindow along a radio group) is a round trip
// to the server. Every way the program reaches a control goes through here: Dialog::Item, the
// data exchange and the dialog-init data.
class DialogControls {
  public:
    // The control `id` of `dialog`; null if the dialog has none.
    HWND Item(HWND dialog, int id);
    // The radio buttons of the group that starts at `firstId` and runs up to the next control
    // with WS_GROUP, in their order; only radio buttons count.
    const std::vector<HWND>& RadioGroup(HWND dialog, int firstId);
    // Forgets every control: a new window of the dialog is being created.
    void Clear() {
        items_.clear();
        groups_.clear();
    }

  private:
    std::unordered_map<int, HWND> items_;
    std::unordered_map<int, std::vector<HWND>> groups_;
};

}  // namespace framework

#include "framework/dialog_controls.h"

namespace framework {

namespace {

bool IsRadioButton(HWND control) {
    return (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) != 0;
}

bool StartsGroup(HWND control) {
    return (GetWindowLongPtrW(control, GWL_STYLE) & WS_GROUP) != 0;
}

}  // namespace

HWND DialogControls::Item(HWND dialog, int id) {
    const auto found = items_.find(id);
    if (found != items_.end()) return found->second;
    const HWND control = GetDlgItem(dialog, id);
    // A control that is not there yet is looked up again next time.
    if (control != nullptr) items_[id] = control;
    return control;
}

const std::vector<HWND>& DialogControls::RadioGroup(HWND dialog, int firstId) {
    const auto found = groups_.find(firstId);
    if (found != groups_.end()) return found->second;
    std::vector<HWND>& group = groups_[firstId];
    HWND control = Item(dialog, firstId);
    while (control != nullptr) {
        if (IsRadioButton(control)) group.push_back(control);
        control = GetWindow(control, GW_HWNDNEXT);
        if (control != nullptr && StartsGroup(control)) break;
    }
    return group;
}

}  // namespace framework

// veskar-extcap: Veskar's capture interface for Wireshark. See ExtcapHelpText() in
// extcap_protocol.cpp for what it does and how Wireshark calls it.

#include <atomic>
#include <iostream>

#include "cli/console.h"
#include "cli/exit_status.h"
#include "cli/extcap/capture_filter.h"
#include "cli/extcap/extcap_capture.h"
#include "cli/extcap/extcap_protocol.h"
#include "cli/platform.h"

namespace {

using namespace veskar::cli;

std::atomic<bool> gStop{false};

// Wireshark takes the first line of the answer for what is wrong; nothing means a good filter.
int CheckFilter(const ExtcapRequest& request) {
    std::string error;
    if (!ParseCaptureFilter(request.captureFilter, error)) std::cout << error << '\n';
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    const ExtcapRequest request = ParseExtcapLine(platform::Arguments(argc, argv));
    // Wireshark shows what a capture writes on standard error as an error: nothing else goes
    // there (no notices, no summary, no status line).
    Console console(std::cerr, true, false, "veskar-extcap");
    using Action = ExtcapRequest::Action;
    switch (request.action) {
        case Action::Interfaces:
            std::cout << InterfacesText(InterfacesOf(FindSerialPorts()));
            return kExitOk;
        case Action::Dlts:
            std::cout << DltsText();
            return kExitOk;
        case Action::Config:
            std::cout << ConfigText(request.interface);
            return kExitOk;
        case Action::CheckFilter:
            return CheckFilter(request);
        case Action::Capture:
            platform::CatchStopSignals(gStop);
            return RunExtcapCapture(request, console, gStop);
        case Action::Help:
            std::cout << ExtcapHelpText();
            return kExitOk;
        case Action::Version:
            std::cout << "veskar-extcap " << ProgramVersion() << '\n';
            return kExitOk;
        case Action::UsageError:
            break;
    }
    console.Error(request.error);
    return kExitUsage;
}

#include "cli/extcap/extcap_capture.h"

#include <memory>

#include "cli/exit_status.h"
#include "cli/extcap/capture_filter.h"
#include "cli/input/input_source.h"
#include "cli/output/output_file.h"
#include "cli/session/decoding.h"
#include "cli/session/run_capture.h"

namespace veskar::cli {
namespace {

// The port an interface captures from; empty, with `error`, when there is none.
std::string PortOf(const ExtcapRequest& request, std::string& error) {
    if (request.interface.empty() || request.interface == kChosenPortInterface) {
        if (request.port.empty()) {
            error = std::string(
                        "no port set: choose the monitoring device's port in the options "
                        "of the interface ") +
                    kChosenPortInterface + " (tshark: -o extcap." + kChosenPortInterface +
                    ".port:PORT)";
        }
        return request.port;
    }
    for (const ExtcapInterface& interface : InterfacesOf(FindSerialPorts())) {
        if (interface.value == request.interface) return interface.port;
    }
    error = "no port for the interface " + request.interface +
            " (is the device plugged in? veskar-extcap --extcap-interfaces lists the ports)";
    return {};
}

// Tells Wireshark that no capture comes: the sentence, then its pipe opened and closed, which
// ends its wait for the stream at once.
int Refuse(const std::string& error, const std::string& fifo, Console& console) {
    console.Error(error);
    std::string ignored;
    if (const auto pipe = OutputFile::Create(fifo, ignored)) pipe->Close(ignored);
    return kExitFailure;
}

}  // namespace

int RunExtcapCapture(const ExtcapRequest& request, Console& console,
                     const std::atomic<bool>& stop) {
    if (request.fifo.empty()) {
        console.Error("--capture needs --fifo PIPE, the pipe that Wireshark reads");
        return kExitUsage;
    }
    if (!request.error.empty()) return Refuse(request.error, request.fifo, console);
    Options options = request.capture;
    std::string error;
    if (!request.captureFilter.empty()) {
        const auto filter = ParseCaptureFilter(request.captureFilter, error);
        if (!filter) return Refuse(error, request.fifo, console);
        options.filter = BothOf(options.filter, *filter);
    }
    const std::unique_ptr<decode::FrameDecoder> decoder = MakeFrameDecoder(options.decode, error);
    if (!error.empty()) return Refuse(error, request.fifo, console);
    options.input = PortOf(request, error);
    if (options.input.empty()) return Refuse(error, request.fifo, console);
    const std::unique_ptr<InputSource> input = OpenInput(options.input, error);
    if (!input) return Refuse(error, request.fifo, console);

    options.command = Command::Monitor;
    options.outputPath = request.fifo;
    options.format = Format::Pcapng;
    options.quiet = true;
    return RunCapture(*input, options, decoder.get(), console, stop);
}

}  // namespace veskar::cli

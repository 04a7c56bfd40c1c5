#pragma once

// What Wireshark asks of veskar-extcap and what it answers (Wireshark's "extcap" interface for
// external capture programs): the interfaces, the options of each as argument lines, the link
// type, a check of a capture filter, and the capture itself into Wireshark's pipe.

#include <string>
#include <vector>

#include "cli/extcap/serial_ports.h"
#include "cli/options.h"

namespace veskar::cli {

// The interface whose port is an option; every other interface is a port of its own.
inline constexpr const char* kChosenPortInterface = "veskar";

struct ExtcapRequest {
    enum class Action {
        Interfaces,   // --extcap-interfaces
        Dlts,         // --extcap-dlts
        Config,       // --extcap-config
        CheckFilter,  // --extcap-capture-filter without --capture: is the filter good?
        Capture,      // --capture
        Help,
        Version,
        UsageError,  // nothing asked, or a line that could not be split
    };
    Action action = Action::UsageError;
    std::string interface;  // --extcap-interface; empty where none was given
    std::string fifo;
    std::string captureFilter;
    std::string port;  // the interface veskar's --port
    // The capture's settings, every default applied: quiet time and filter.
    Options capture;
    // The first bad value among the capture's options, one sentence; told where the capture would
    // start. UsageError: what is wrong with the line.
    std::string error;
};

// `args` are the arguments after the program name. Options it does not know are ignored, as a
// later Wireshark may pass more.
ExtcapRequest ParseExtcapLine(const std::vector<std::string>& args);

struct ExtcapInterface {
    std::string value;    // the interface's name for Wireshark: letters, digits, _ . - only
    std::string display;  // what Wireshark shows beside it
    std::string port;     // the port it captures from; empty for the chosen-port interface
};

// The chosen-port interface first, then one per port found.
std::vector<ExtcapInterface> InterfacesOf(const std::vector<SerialPort>& ports);

// The answers to the queries, each line ending in a line feed.
std::string InterfacesText(const std::vector<ExtcapInterface>& interfaces);
std::string ConfigText(const std::string& interface);
std::string DltsText();
std::string ExtcapHelpText();

}  // namespace veskar::cli

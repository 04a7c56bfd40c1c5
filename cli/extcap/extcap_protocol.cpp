#include "cli/extcap/extcap_protocol.h"

#include <sstream>
#include <string_view>

#include <CLI/CLI.hpp>

#include "capture/frame_scanner.h"

namespace veskar::cli {
namespace {

// One option of the capture: its argument line for Wireshark and its check. Wireshark shows
// each as a field of the interface's options dialog, in tabs by group, and passes the values
// set there as "--call value". Braces end a field of the line: the texts hold none.
struct ChoiceValue {
    const char* value;
    const char* display;
    bool isDefault;
};

struct CaptureArg {
    const char* call;
    const char* display;
    const char* type;
    const char* fields;  // the line's other fields: range, default, placeholder, validation
    const char* tooltip;
    const char* group;
    bool chosenPortOnly;  // only the interface whose port is an option takes it
    std::vector<ChoiceValue> choices;
    std::string (*take)(const std::string& value, ExtcapRequest& request);
};

constexpr const char* kPortGroup = "Port";
constexpr const char* kFilterGroup = "Filter";
constexpr const char* kDecodeGroup = "Decoding";

std::string TakePort(const std::string& value, ExtcapRequest& request) {
    request.port = value;
    return {};
}

std::string TakeQuiet(const std::string& value, ExtcapRequest& request) {
    return TakeQuietMs(value, request.capture.quietMs);
}

std::string TakeAddresses(const std::string& value, ExtcapRequest& request) {
    // An emptied field shows every address.
    if (value.empty()) return {};
    return TakeAddressList(value, request.capture.filter);
}

std::string TakeDirection(const std::string& value, ExtcapRequest& request) {
    FrameFilter& filter = request.capture.filter;
    if (value == "both") {
        filter.reads = filter.writes = true;
    } else if (value == "read" || value == "write") {
        filter.reads = value == "read";
        filter.writes = value == "write";
    } else {
        return "--direction is both, read or write, not \"" + value + "\"";
    }
    return {};
}

std::string TakeMinimum(const std::string& value, ExtcapRequest& request) {
    return TakeMinLength(value, request.capture.filter);
}

// A boolflag comes alone when it is set.
std::string TakeDecode(const std::string&, ExtcapRequest& request) {
    request.capture.decode.on = true;
    return {};
}

std::string TakeDeviceMapFile(const std::string& value, ExtcapRequest& request) {
    // An emptied field names no map.
    if (value.empty()) return {};
    return TakeDeviceMap(value, request.capture.decode);
}

// One field holds every entry, separated by spaces: "24=pmbus,vout_mode=14 50=24c32".
std::string TakeDeviceEntries(const std::string& value, ExtcapRequest& request) {
    std::istringstream entries(value);
    std::string entry;
    while (entries >> entry) {
        std::string error = TakeDeviceEntry(entry, request.capture.decode);
        if (!error.empty()) return error;
    }
    return {};
}

std::string TakePairing(const std::string& value, ExtcapRequest& request) {
    return TakePairMs(value, request.capture.decode.pairMs);
}

const std::vector<CaptureArg>& CaptureArgs() {
    static const std::string quietRange = "{range=1," + std::to_string(kLongestQuietMs) + "}";
    static const std::string lengthRange =
        "{range=1," + std::to_string(FrameScanner::kMaxFrameBytes) + "}";
    static const std::string quietFields = quietRange + "{default=10}";
    static const std::string lengthFields = lengthRange + "{default=1}";
    static const std::string pairFields =
        "{range=1," + std::to_string(kLongestPairMs) + "}{default=50}";
    static const std::vector<CaptureArg> args = {
        {"--port",
         "Port",
         "string",
#ifdef _WIN32
         "{placeholder=COM3}{required=true}",
         "The monitoring device's serial port: COM1 to COM256",
#else
         "{placeholder=/dev/ttyUSB0}{required=true}",
         "The monitoring device's serial port: /dev/ttyUSB0, /dev/ttyACM0, a link in "
         "/dev/serial/by-id/, or a pseudo-terminal",
#endif
         kPortGroup,
         true,
         {},
         TakePort},
        {"--quiet-ms",
         "Quiet time (ms)",
         "integer",
         quietFields.c_str(),
         "A frame closes when the line stays quiet this long: 10 ms, the tick of veskar.exe; more "
         "for an adapter that hands on bytes in bursts (an FTDI bridge waits up to its 16 ms "
         "latency timer)",
         kPortGroup,
         false,
         {},
         TakeQuiet},
        {"--addr",
         "Addresses",
         "string",
         "{placeholder=48,50-57}{validation=^[0-9A-Fa-fxX, -]*$}",
         "7-bit addresses in hexadecimal, comma-separated, with ranges: 50 or 48,50-57; empty "
         "for every address",
         kFilterGroup,
         false,
         {},
         TakeAddresses},
        {"--direction",
         "Direction",
         "radio",
         "",
         "Reads, writes, or both",
         kFilterGroup,
         false,
         {{"both", "Reads and writes", true},
          {"read", "Reads only", false},
          {"write", "Writes only", false}},
         TakeDirection},
        {"--min-len",
         "Minimum length",
         "integer",
         lengthFields.c_str(),
         "Frames with at least this many bytes: the address byte and the data bytes",
         kFilterGroup,
         false,
         {},
         TakeMinimum},
        {"--decode",
         "Decode",
         "boolflag",
         "",
         "Each packet's comment says what the transaction means (SMBus, PMBus, smart "
         "batteries, common chips, your own register maps); addresses without a device decode "
         "by their standard role, or as plain I2C",
         kDecodeGroup,
         false,
         {},
         TakeDecode},
        {"--devices",
         "Device map",
         "fileselect",
         "{mustexist=true}",
         "A device map in TOML: the devices, their types, names and options, and registers of "
         "your own (turns decoding on)",
         kDecodeGroup,
         false,
         {},
         TakeDeviceMapFile},
        {"--device",
         "Devices",
         "string",
         "{placeholder=24=pmbus,vout_mode=14 50=24c32}",
         "ADDR=TYPE[,KEY=VALUE...] entries separated by spaces, as veskar-cli --device takes "
         "them; veskar-cli devices lists the types (turns decoding on)",
         kDecodeGroup,
         false,
         {},
         TakeDeviceEntries},
        {"--pair-ms",
         "Pairing window (ms)",
         "integer",
         pairFields.c_str(),
         "A write and the read of the same address right after it are one transaction when "
         "the read comes at most this long after",
         kDecodeGroup,
         false,
         {},
         TakePairing},
    };
    return args;
}

// Letters, digits, '_', '.' and '-' are all an interface's value may hold: Wireshark makes
// preference names and pipe names of it.
std::string ValueOf(const std::string& name) {
    std::string value = std::string(kChosenPortInterface) + "-";
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
        value += plain ? c : '_';
    }
    return value;
}

// The port, then what else names it: "/dev/ttyUSB0 (usb-FTDI_..., FT232R USB UART)".
std::string DisplayOf(const SerialPort& port) {
    const std::size_t slash = port.path.find_last_of('/');
    const bool nameSaysMore = port.name != port.path && port.name != port.path.substr(slash + 1);
    std::string about = nameSaysMore ? port.name : "";
    if (!port.label.empty()) about += (about.empty() ? "" : ", ") + port.label;
    return "Veskar I2C monitor on " + port.path + (about.empty() ? "" : " (" + about + ")");
}

// Queries and options are split by CLI11; the options of the capture are checked as they come.
class ExtcapLineParser {
  public:
    ExtcapLineParser();
    ExtcapRequest Parse(std::vector<std::string> args);

  private:
    CLI::App app_{"veskar-extcap"};
    ExtcapRequest request_;
    bool interfaces_ = false, dlts_ = false, config_ = false, capture_ = false;
    std::string version_;
};

ExtcapLineParser::ExtcapLineParser() {
    app_.set_help_flag();
    app_.allow_extras();
    app_.allow_windows_style_options(false);
    app_.add_flag("--extcap-interfaces", interfaces_);
    app_.add_flag("--extcap-dlts", dlts_);
    app_.add_flag("--extcap-config", config_);
    app_.add_flag("--capture", capture_);
    app_.add_option("--extcap-version", version_)->expected(0, 1);
    app_.add_option("--extcap-interface", request_.interface);
    app_.add_option("--fifo", request_.fifo);
    app_.add_option("--extcap-capture-filter", request_.captureFilter);
    // Checked as they stand, so that the first mistake of the line is the one told.
    for (const CaptureArg& arg : CaptureArgs()) {
        if (std::string_view(arg.type) == "boolflag") {
            app_.add_flag_callback(arg.call, [this, &arg] {
                if (request_.error.empty()) request_.error = arg.take({}, request_);
            });
            continue;
        }
        app_.add_option_function<std::string>(arg.call,
                                              [this, &arg](const std::string& value) {
                                                  if (!request_.error.empty()) return;
                                                  request_.error = arg.take(value, request_);
                                              })
            ->trigger_on_parse();
    }
}

ExtcapRequest ExtcapLineParser::Parse(std::vector<std::string> args) {
    try {
        // CLI11 takes the arguments last first.
        std::reverse(args.begin(), args.end());
        app_.parse(args);
    } catch (const CLI::ParseError& error) {
        request_.action = ExtcapRequest::Action::UsageError;
        request_.error = error.what();
        return request_;
    }
    using Action = ExtcapRequest::Action;
    if (interfaces_) {
        request_.action = Action::Interfaces;
    } else if (dlts_) {
        request_.action = Action::Dlts;
    } else if (config_) {
        request_.action = Action::Config;
    } else if (capture_) {
        request_.action = Action::Capture;
    } else if (app_.count("--extcap-capture-filter") > 0) {
        request_.action = Action::CheckFilter;
    } else if (app_.count("--extcap-version") > 0) {
        // Asked alone, the version is the answer.
        request_.action = Action::Version;
    } else {
        request_.error = "nothing asked: this program is started by Wireshark (try --help)";
    }
    return request_;
}

std::string Field(const char* name, const std::string& value) {
    return "{" + std::string(name) + "=" + value + "}";
}

}  // namespace

ExtcapRequest ParseExtcapLine(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        ExtcapRequest request;
        if (arg == "--help" || arg == "-h") request.action = ExtcapRequest::Action::Help;
        if (arg == "--version") request.action = ExtcapRequest::Action::Version;
        if (request.action != ExtcapRequest::Action::UsageError) return request;
    }
    return ExtcapLineParser().Parse(args);
}

std::vector<ExtcapInterface> InterfacesOf(const std::vector<SerialPort>& ports) {
    std::vector<ExtcapInterface> interfaces = {
        {kChosenPortInterface, "Veskar I2C monitor (the port set in its options)", {}}};
    for (const SerialPort& port : ports) {
        interfaces.push_back(
            {ValueOf(port.name.empty() ? port.path : port.name), DisplayOf(port), port.path});
    }
    return interfaces;
}

std::string InterfacesText(const std::vector<ExtcapInterface>& interfaces) {
    std::string text = "extcap " + Field("version", ProgramVersion()) +
                       Field("display", "Veskar I2C bus monitor") + "\n";
    for (const ExtcapInterface& interface : interfaces) {
        text += "interface " + Field("value", interface.value) +
                Field("display", interface.display) + "\n";
    }
    return text;
}

std::string ConfigText(const std::string& interface) {
    const bool choosesPort = interface.empty() || interface == kChosenPortInterface;
    std::string text;
    int number = 0;
    for (const CaptureArg& arg : CaptureArgs()) {
        if (arg.chosenPortOnly && !choosesPort) continue;
        text += "arg " + Field("number", std::to_string(number)) + Field("call", arg.call) +
                Field("display", arg.display) + Field("type", arg.type) + arg.fields +
                Field("tooltip", arg.tooltip) + Field("group", arg.group) + "\n";
        for (const ChoiceValue& choice : arg.choices) {
            text += "value " + Field("arg", std::to_string(number)) + Field("value", choice.value) +
                    Field("display", choice.display) +
                    (choice.isDefault ? Field("default", "true") : "") + "\n";
        }
        ++number;
    }
    return text;
}

std::string DltsText() {
    return "dlt " + Field("number", std::to_string(kLinkTypeI2cLinux)) +
           Field("name", "I2C_LINUX") +
           Field("display", "Linux I2C: address, read or write, data bytes") + "\n";
}

std::string ExtcapHelpText() {
    std::string text = R"(usage: veskar-extcap --extcap-interfaces | --extcap-dlts | --extcap-config
       veskar-extcap --capture --extcap-interface IF --fifo PIPE [options]

Veskar's capture interface for Wireshark (its "extcap" interface): Wireshark lists the
interface "veskar" (the port set in its options) and one interface per USB serial port found,
and captures the I2C transactions of a Veskar monitoring device from there, each a Linux I2C
packet (link type 209), losses as events. It is started by Wireshark and tshark, not by hand:
put it into Wireshark's extcap folder (see veskar-cli's manual page, "In Wireshark").

  tshark -D                                     lists the interfaces
  tshark -i veskar -o extcap.veskar.port:/dev/ttyUSB0 -w bus.pcapng

Capture options (each also an option of the interface in Wireshark):
)";
    for (const CaptureArg& arg : CaptureArgs()) {
        text += "  " + std::string(arg.call) + "  " + arg.tooltip + "\n";
    }
    text += R"(A capture filter (-f) takes the addresses of --addr and the words read or write:
"50-57 write".
)";
    return text;
}

}  // namespace veskar::cli

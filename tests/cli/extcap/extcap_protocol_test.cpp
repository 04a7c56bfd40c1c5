#include "cli/extcap/extcap_protocol.h"

#include <gtest/gtest.h>

#include <sstream>

namespace veskar::cli {
namespace {

using Action = ExtcapRequest::Action;

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

std::vector<std::string> Lines(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(ExtcapProtocolTest, EachCallOfWiresharkIsRecognised) {
    const struct {
        const char* line;
        Action action;
        const char* interface;
    } cases[] = {
        {"--extcap-interfaces --extcap-version=4.0", Action::Interfaces, ""},
        {"--extcap-interfaces", Action::Interfaces, ""},
        {"--extcap-interface veskar --extcap-dlts", Action::Dlts, "veskar"},
        {"--extcap-config --extcap-interface veskar-ttyUSB0", Action::Config, "veskar-ttyUSB0"},
        {"--extcap-capture-filter 50 --extcap-interface veskar", Action::CheckFilter, "veskar"},
        {"--capture --extcap-interface veskar --fifo /tmp/x --extcap-capture-filter 50",
         Action::Capture, "veskar"},
        // Options of later versions (or of logging) are accepted and ignored.
        {"--extcap-interfaces --log-level debug --extcap-reload-option port", Action::Interfaces,
         ""},
        {"--capture --version", Action::Version, ""},
        {"--extcap-version=4.0", Action::Version, ""},
        {"--extcap-interfaces -h", Action::Help, ""},
        {"", Action::UsageError, ""},
        {"--extcap-interface", Action::UsageError, ""},
    };
    for (const auto& each : cases) {
        const ExtcapRequest request = ParseExtcapLine(Words(each.line));
        EXPECT_EQ(request.action, each.action) << each.line << ": " << request.error;
        EXPECT_EQ(request.interface, each.interface) << each.line;
    }
}

TEST(ExtcapProtocolTest, TheCaptureTakesItsOptionsAndAppliesEveryDefaultItself) {
    const ExtcapRequest plain = ParseExtcapLine(Words("--capture --fifo f --port /dev/ttyUSB0"));
    EXPECT_EQ(plain.port, "/dev/ttyUSB0");
    EXPECT_EQ(plain.fifo, "f");
    EXPECT_EQ(plain.capture.quietMs, 10);
    EXPECT_TRUE(plain.capture.filter.ShowsEverything());
    EXPECT_EQ(plain.error, "");

    const ExtcapRequest set = ParseExtcapLine(
        Words("--capture --fifo f --quiet-ms 20 --addr 48,50-51 --direction write --min-len 3"));
    EXPECT_EQ(set.capture.quietMs, 20);
    EXPECT_EQ(set.capture.filter.addresses.count(), 3u);
    EXPECT_TRUE(set.capture.filter.addresses[0x51]);
    EXPECT_FALSE(set.capture.filter.reads);
    EXPECT_TRUE(set.capture.filter.writes);
    EXPECT_EQ(set.capture.filter.minLength, 3);
    EXPECT_EQ(set.error, "");

    // An emptied address field shows every address.
    EXPECT_TRUE(ParseExtcapLine({"--capture", "--addr", ""}).capture.filter.addresses.all());

    // Decoding: off unless asked; a boolflag comes alone; one field holds every --device entry.
    EXPECT_FALSE(plain.capture.decode.on);
    EXPECT_EQ(plain.capture.decode.pairMs, 50);
    EXPECT_TRUE(ParseExtcapLine(Words("--capture --fifo f --decode")).capture.decode.on);
    const ExtcapRequest decoding =
        ParseExtcapLine({"--capture", "--devices", "board.toml", "--device",
                         " 24=pmbus,vout_mode=14  50=24c32 ", "--pair-ms", "20", "--fifo", "f"});
    EXPECT_EQ(decoding.error, "");
    EXPECT_TRUE(decoding.capture.decode.on);
    EXPECT_EQ(decoding.capture.decode.pairMs, 20);
    ASSERT_EQ(decoding.capture.decode.sources.size(), 3u);
    EXPECT_EQ(decoding.capture.decode.sources[0].file, "board.toml");
    EXPECT_TRUE(decoding.capture.decode.sources[1].entry);
    EXPECT_TRUE(decoding.capture.decode.sources[2].entry);
    // An emptied map field names no map.
    EXPECT_FALSE(ParseExtcapLine({"--capture", "--devices", ""}).capture.decode.on);
}

TEST(ExtcapProtocolTest, ABadValueIsKeptForTheCaptureToTell) {
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"--quiet-ms 0", "--quiet-ms needs a whole number of 1 or more, not \"0\""},
        {"--quiet-ms 60001", "--quiet-ms is at most 60000"},
        {"--addr 80",
         "--addr: 80 is not a 7-bit address (00-7F); the address byte 80 is "
         "address 40"},
        {"--direction up", "--direction is both, read or write, not \"up\""},
        {"--min-len x --quiet-ms 0", "--min-len needs a whole number of 1 or more, not \"x\""},
        {"--pair-ms 0", "--pair-ms needs a whole number of 1 or more, not \"0\""},
        {"--device 24=pmbux",
         "--device 24=pmbux: there is no device type \"pmbux\" (veskar-cli devices lists them)"},
    };
    for (const auto& each : cases) {
        const ExtcapRequest request =
            ParseExtcapLine(Words(std::string("--capture --fifo f ") + each.line));
        EXPECT_EQ(request.action, Action::Capture) << each.line;
        EXPECT_EQ(request.error, each.error) << each.line;
    }
}

TEST(ExtcapProtocolTest, InterfacesAreTheChosenPortAndEveryPortFoundWithPlainValues) {
    const std::vector<SerialPort> ports = {
        {"/dev/ttyACM0", "usb-Raspberry_Pi_Pico_E66:14 (x)-if00", "Pico"},
        {"/dev/ttyUSB1", "ttyUSB1", ""},
        {"COM3", "COM3", "\\Device\\Serial2"},
    };
    EXPECT_EQ(Lines(InterfacesText(InterfacesOf(ports))),
              (std::vector<std::string>{
                  "extcap {version=" + std::string(ProgramVersion()) +
                      "}{display=Veskar I2C bus monitor}",
                  "interface {value=veskar}{display=Veskar I2C monitor (the port set in its "
                  "options)}",
                  "interface {value=veskar-usb-Raspberry_Pi_Pico_E66_14__x_-if00}{display=Veskar "
                  "I2C monitor on /dev/ttyACM0 (usb-Raspberry_Pi_Pico_E66:14 (x)-if00, Pico)}",
                  "interface {value=veskar-ttyUSB1}{display=Veskar I2C monitor on /dev/ttyUSB1}",
                  "interface {value=veskar-COM3}{display=Veskar I2C monitor on COM3 "
                  "(\\Device\\Serial2)}",
              }));
    EXPECT_EQ(InterfacesOf(ports)[1].port, "/dev/ttyACM0");
}

// A sentence: its kind (`first`, or "value" for a choice), then fields {name=value}; a value
// holds no brace, which would end the field early.
bool IsSentence(const std::string& line, const std::string& first) {
    const std::size_t blank = line.find(' ');
    const std::string kind = line.substr(0, blank);
    if (blank == std::string::npos || (kind != first && kind != "value")) return false;
    std::size_t at = blank + 1;
    if (at == line.size()) return false;
    while (at < line.size()) {
        const std::size_t close = line.find('}', at);
        if (line[at] != '{' || close == std::string::npos) return false;
        const std::string field = line.substr(at + 1, close - at - 1);
        const std::size_t equals = field.find('=');
        if (equals == 0 || equals == std::string::npos || field.find('{') != std::string::npos) {
            return false;
        }
        at = close + 1;
    }
    return true;
}

void ExpectSentences(const std::string& text, const char* first) {
    for (const std::string& line : Lines(text)) EXPECT_TRUE(IsSentence(line, first)) << line;
}

TEST(ExtcapProtocolTest, ConfigAndLinkTypeAreWellFormedSentences) {
    const std::string chosen = ConfigText("veskar");
    const std::string ofPort = ConfigText("veskar-ttyUSB1");
    ExpectSentences(chosen, "arg");
    ExpectSentences(ofPort, "arg");
    ExpectSentences(DltsText(), "dlt");
    EXPECT_EQ(DltsText(),
              "dlt {number=209}{name=I2C_LINUX}{display=Linux I2C: address, read or "
              "write, data bytes}\n");
    // The port is an option of the interface veskar only; the others are ports themselves.
    EXPECT_NE(chosen.find("{call=--port}"), std::string::npos);
    EXPECT_EQ(ofPort.find("{call=--port}"), std::string::npos);
    for (const char* call : {"--quiet-ms", "--addr", "--direction", "--min-len", "--decode",
                             "--devices", "--device", "--pair-ms"}) {
        EXPECT_NE(ofPort.find(std::string("{call=") + call + "}"), std::string::npos) << call;
    }
    // Numbered from 0 without a gap; the direction's choices name its number.
    const std::vector<std::string> lines = Lines(ofPort);
    EXPECT_EQ(lines[0].rfind("arg {number=0}{call=--quiet-ms}", 0), 0u) << lines[0];
    EXPECT_NE(ofPort.find("value {arg=2}{value=both}{display=Reads and writes}{default=true}"),
              std::string::npos);
}

}  // namespace
}  // namespace veskar::cli

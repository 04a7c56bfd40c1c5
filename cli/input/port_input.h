#pragma once

// A serial port as an input of the capture: the same wrapper over the port of each platform
// (TermiosPort, Win32SerialPort), which share their small API.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "cli/input/input_source.h"

namespace veskar::cli {

template <class Port>
class PortInput final : public InputSource {
  public:
    explicit PortInput(std::unique_ptr<Port> port) : port_(std::move(port)) {}

    Kind GetKind() const override { return Kind::Port; }
    const std::string& Name() const override { return port_->Path(); }

    ReadResult Read(std::uint8_t* buffer, std::size_t room, int timeoutMs) override {
        ReadResult result;
        const long count = port_->Read(buffer, room, timeoutMs, result.error);
        if (count < 0) {
            result.status = ReadResult::Status::Failed;
        } else if (count > 0) {
            result.status = ReadResult::Status::Bytes;
            result.count = static_cast<std::size_t>(count);
        }
        return result;
    }

    std::optional<LineErrorCounts> ErrorCounts() const override { return port_->ErrorCounts(); }
    std::optional<LatencyTimer> BridgeLatencyTimer() const override {
        return port_->BridgeLatencyTimer();
    }

  private:
    std::unique_ptr<Port> port_;
};

}  // namespace veskar::cli

#pragma once

// The device types by family, each in its own file: how a DeviceConfig becomes its decoder, and
// the command or register list `veskar-cli devices TYPE` shows.

#include <cstdint>
#include <memory>
#include <string>

#include "decode/device_decoder.h"

namespace veskar::decode {

// smbus.cpp
std::unique_ptr<DeviceDecoder> MakeSmbusDevice(const DeviceConfig& config);
std::unique_ptr<DeviceDecoder> MakeSmbusHost(const DeviceConfig& config);
std::unique_ptr<DeviceDecoder> MakeSmbusAlert(const DeviceConfig& config);
std::unique_ptr<DeviceDecoder> MakeSmbusArp(const DeviceConfig& config);
void AppendArpCommands(std::string& out);
// pmbus.cpp
std::unique_ptr<DeviceDecoder> MakePmbusDevice(const DeviceConfig& config);
void AppendPmbusCommands(std::string& out);
// sbs.cpp
std::unique_ptr<DeviceDecoder> MakeSbsBattery(const DeviceConfig& config);
std::unique_ptr<DeviceDecoder> MakeSbsCharger(const DeviceConfig& config);
void AppendSbsCommands(std::string& out, bool charger);
// A BatteryStatus or AlarmWarning word: its hex, the set bits and the error code.
void AppendBatteryStatus(std::uint16_t status, DecodedFrame& out);
// eeprom.cpp, edid.cpp
std::unique_ptr<DeviceDecoder> MakeEeprom(const DeviceConfig& config);
std::unique_ptr<DeviceDecoder> MakeEdid(const DeviceConfig& config);
// sensors.cpp: LM75, TMP102, INA219, INA226, JC-42.4
std::unique_ptr<DeviceDecoder> MakeSensor(const DeviceConfig& config);
void AppendSensorRegisters(std::string& out, DeviceKind kind);
// expanders.cpp: PCF8574/PCF8575, MCP23017, PCA9685
std::unique_ptr<DeviceDecoder> MakePcf857x(const DeviceConfig& config);
std::unique_ptr<DeviceDecoder> MakeMcp23017(const DeviceConfig& config);
std::unique_ptr<DeviceDecoder> MakePca9685(const DeviceConfig& config);
void AppendExpanderRegisters(std::string& out, DeviceKind kind);
// rtc.cpp: DS1307, DS3231
std::unique_ptr<DeviceDecoder> MakeRtc(const DeviceConfig& config);
void AppendRtcRegisters(std::string& out, DeviceKind kind);
// registers.cpp: the plain I2C device and the user's register maps
std::unique_ptr<DeviceDecoder> MakePlainI2c(const DeviceConfig& config);
std::unique_ptr<DeviceDecoder> MakeRegisterMap(const DeviceConfig& config);

}  // namespace veskar::decode

// PMBus: the SMBus transactions of a power device, with the command table of PMBus 1.3 Part II
// (names, transaction types, formats) and the device state the formats depend on: the PAGE
// selected, and VOUT_MODE for each page once seen on the bus (or from the map).

#include <array>
#include <cmath>

#include "decode/families.h"
#include "decode/smbus.h"
#include "decode/text_format.h"

namespace veskar::decode {
namespace {

enum Format : std::uint8_t {
    kHex,         // shown as it is
    kLinear11,    // 5-bit exponent, 11-bit mantissa
    kVout,        // by VOUT_MODE: linear with its exponent, VID, DIRECT or IEEE half
    kVoutSigned,  // the same, two's complement in linear mode (trims and offsets)
    kText,        // a block of ASCII
    kPage,
    kVoutMode,
    kOperation,
    kCapability,
    kRevision,
    kWriteProtect,
    kStatusByte,
    kStatusWord,
    kStatusVout,
    kStatusIout,
    kStatusInput,
    kStatusTemperature,
    kStatusCml,
    kStatusOther,
    kStatusMfr,
    kStatusFans12,
    kStatusFans34,
};

constexpr std::uint8_t kNoClass = 0xFF;

struct PmbusCommand {
    SmbusCommand smbus;
    std::uint8_t directClass = kNoClass;
};

struct Entry {
    std::uint8_t code;
    const char* name;
    SmbusData data;
    SmbusAccess access;
    Format format;
    const char* unit;
    std::uint8_t directClass;
};

constexpr auto R = SmbusAccess::Read;
constexpr auto W = SmbusAccess::Write;
constexpr auto RW = SmbusAccess::ReadWrite;
constexpr auto kSend = SmbusData::None;
constexpr auto kByte = SmbusData::Byte;
constexpr auto kWord = SmbusData::Word;
constexpr auto kBlock = SmbusData::Block;
constexpr auto kBlockCall = SmbusData::BlockProcessCall;
constexpr auto kVin = static_cast<std::uint8_t>(DirectClass::Vin);
constexpr auto kVoutClass = static_cast<std::uint8_t>(DirectClass::Vout);
constexpr auto kIin = static_cast<std::uint8_t>(DirectClass::Iin);
constexpr auto kIout = static_cast<std::uint8_t>(DirectClass::Iout);
constexpr auto kPin = static_cast<std::uint8_t>(DirectClass::Pin);
constexpr auto kPout = static_cast<std::uint8_t>(DirectClass::Pout);
constexpr auto kTemp = static_cast<std::uint8_t>(DirectClass::Temperature);
constexpr auto kFan = static_cast<std::uint8_t>(DirectClass::Fan);
constexpr auto kDuty = static_cast<std::uint8_t>(DirectClass::Duty);
constexpr auto kFreq = static_cast<std::uint8_t>(DirectClass::Frequency);

// clang-format off
constexpr Entry kEntries[] = {
    {0x00, "PAGE", kByte, RW, kPage, "", kNoClass},
    {0x01, "OPERATION", kByte, RW, kOperation, "", kNoClass},
    {0x02, "ON_OFF_CONFIG", kByte, RW, kHex, "", kNoClass},
    {0x03, "CLEAR_FAULTS", kSend, W, kHex, "", kNoClass},
    {0x04, "PHASE", kByte, RW, kHex, "", kNoClass},
    {0x05, "PAGE_PLUS_WRITE", kBlock, W, kHex, "", kNoClass},
    {0x06, "PAGE_PLUS_READ", kBlockCall, R, kHex, "", kNoClass},
    {0x10, "WRITE_PROTECT", kByte, RW, kWriteProtect, "", kNoClass},
    {0x11, "STORE_DEFAULT_ALL", kSend, W, kHex, "", kNoClass},
    {0x12, "RESTORE_DEFAULT_ALL", kSend, W, kHex, "", kNoClass},
    {0x13, "STORE_DEFAULT_CODE", kByte, W, kHex, "", kNoClass},
    {0x14, "RESTORE_DEFAULT_CODE", kByte, W, kHex, "", kNoClass},
    {0x15, "STORE_USER_ALL", kSend, W, kHex, "", kNoClass},
    {0x16, "RESTORE_USER_ALL", kSend, W, kHex, "", kNoClass},
    {0x17, "STORE_USER_CODE", kByte, W, kHex, "", kNoClass},
    {0x18, "RESTORE_USER_CODE", kByte, W, kHex, "", kNoClass},
    {0x19, "CAPABILITY", kByte, R, kCapability, "", kNoClass},
    {0x1A, "QUERY", kBlockCall, R, kHex, "", kNoClass},
    {0x1B, "SMBALERT_MASK", kWord, RW, kHex, "", kNoClass},
    {0x20, "VOUT_MODE", kByte, RW, kVoutMode, "", kNoClass},
    {0x21, "VOUT_COMMAND", kWord, RW, kVout, "V", kVoutClass},
    {0x22, "VOUT_TRIM", kWord, RW, kVoutSigned, "V", kVoutClass},
    {0x23, "VOUT_CAL_OFFSET", kWord, RW, kVoutSigned, "V", kVoutClass},
    {0x24, "VOUT_MAX", kWord, RW, kVout, "V", kVoutClass},
    {0x25, "VOUT_MARGIN_HIGH", kWord, RW, kVout, "V", kVoutClass},
    {0x26, "VOUT_MARGIN_LOW", kWord, RW, kVout, "V", kVoutClass},
    {0x27, "VOUT_TRANSITION_RATE", kWord, RW, kLinear11, "V/ms", kNoClass},
    {0x28, "VOUT_DROOP", kWord, RW, kLinear11, "mV/A", kNoClass},
    {0x29, "VOUT_SCALE_LOOP", kWord, RW, kLinear11, "", kNoClass},
    {0x2A, "VOUT_SCALE_MONITOR", kWord, RW, kLinear11, "", kNoClass},
    {0x2B, "VOUT_MIN", kWord, RW, kVout, "V", kVoutClass},
    {0x30, "COEFFICIENTS", kBlockCall, R, kHex, "", kNoClass},
    {0x31, "POUT_MAX", kWord, RW, kLinear11, "W", kPout},
    {0x32, "MAX_DUTY", kWord, RW, kLinear11, "%", kDuty},
    {0x33, "FREQUENCY_SWITCH", kWord, RW, kLinear11, "kHz", kFreq},
    {0x34, "POWER_MODE", kByte, RW, kHex, "", kNoClass},
    {0x35, "VIN_ON", kWord, RW, kLinear11, "V", kVin},
    {0x36, "VIN_OFF", kWord, RW, kLinear11, "V", kVin},
    {0x37, "INTERLEAVE", kWord, RW, kHex, "", kNoClass},
    {0x38, "IOUT_CAL_GAIN", kWord, RW, kLinear11, "mΩ", kNoClass},
    {0x39, "IOUT_CAL_OFFSET", kWord, RW, kLinear11, "A", kIout},
    {0x3A, "FAN_CONFIG_1_2", kByte, RW, kHex, "", kNoClass},
    {0x3B, "FAN_COMMAND_1", kWord, RW, kLinear11, "", kFan},
    {0x3C, "FAN_COMMAND_2", kWord, RW, kLinear11, "", kFan},
    {0x3D, "FAN_CONFIG_3_4", kByte, RW, kHex, "", kNoClass},
    {0x3E, "FAN_COMMAND_3", kWord, RW, kLinear11, "", kFan},
    {0x3F, "FAN_COMMAND_4", kWord, RW, kLinear11, "", kFan},
    {0x40, "VOUT_OV_FAULT_LIMIT", kWord, RW, kVout, "V", kVoutClass},
    {0x41, "VOUT_OV_FAULT_RESPONSE", kByte, RW, kHex, "", kNoClass},
    {0x42, "VOUT_OV_WARN_LIMIT", kWord, RW, kVout, "V", kVoutClass},
    {0x43, "VOUT_UV_WARN_LIMIT", kWord, RW, kVout, "V", kVoutClass},
    {0x44, "VOUT_UV_FAULT_LIMIT", kWord, RW, kVout, "V", kVoutClass},
    {0x45, "VOUT_UV_FAULT_RESPONSE", kByte, RW, kHex, "", kNoClass},
    {0x46, "IOUT_OC_FAULT_LIMIT", kWord, RW, kLinear11, "A", kIout},
    {0x47, "IOUT_OC_FAULT_RESPONSE", kByte, RW, kHex, "", kNoClass},
    {0x48, "IOUT_OC_LV_FAULT_LIMIT", kWord, RW, kVout, "V", kVoutClass},
    {0x49, "IOUT_OC_LV_FAULT_RESPONSE", kByte, RW, kHex, "", kNoClass},
    {0x4A, "IOUT_OC_WARN_LIMIT", kWord, RW, kLinear11, "A", kIout},
    {0x4B, "IOUT_UC_FAULT_LIMIT", kWord, RW, kLinear11, "A", kIout},
    {0x4C, "IOUT_UC_FAULT_RESPONSE", kByte, RW, kHex, "", kNoClass},
    {0x4F, "OT_FAULT_LIMIT", kWord, RW, kLinear11, "°C", kTemp},
    {0x50, "OT_FAULT_RESPONSE", kByte, RW, kHex, "", kNoClass},
    {0x51, "OT_WARN_LIMIT", kWord, RW, kLinear11, "°C", kTemp},
    {0x52, "UT_WARN_LIMIT", kWord, RW, kLinear11, "°C", kTemp},
    {0x53, "UT_FAULT_LIMIT", kWord, RW, kLinear11, "°C", kTemp},
    {0x54, "UT_FAULT_RESPONSE", kByte, RW, kHex, "", kNoClass},
    {0x55, "VIN_OV_FAULT_LIMIT", kWord, RW, kLinear11, "V", kVin},
    {0x56, "VIN_OV_FAULT_RESPONSE", kByte, RW, kHex, "", kNoClass},
    {0x57, "VIN_OV_WARN_LIMIT", kWord, RW, kLinear11, "V", kVin},
    {0x58, "VIN_UV_WARN_LIMIT", kWord, RW, kLinear11, "V", kVin},
    {0x59, "VIN_UV_FAULT_LIMIT", kWord, RW, kLinear11, "V", kVin},
    {0x5A, "VIN_UV_FAULT_RESPONSE", kByte, RW, kHex, "", kNoClass},
    {0x5B, "IIN_OC_FAULT_LIMIT", kWord, RW, kLinear11, "A", kIin},
    {0x5C, "IIN_OC_FAULT_RESPONSE", kByte, RW, kHex, "", kNoClass},
    {0x5D, "IIN_OC_WARN_LIMIT", kWord, RW, kLinear11, "A", kIin},
    {0x5E, "POWER_GOOD_ON", kWord, RW, kVout, "V", kVoutClass},
    {0x5F, "POWER_GOOD_OFF", kWord, RW, kVout, "V", kVoutClass},
    {0x60, "TON_DELAY", kWord, RW, kLinear11, "ms", kNoClass},
    {0x61, "TON_RISE", kWord, RW, kLinear11, "ms", kNoClass},
    {0x62, "TON_MAX_FAULT_LIMIT", kWord, RW, kLinear11, "ms", kNoClass},
    {0x63, "TON_MAX_FAULT_RESPONSE", kByte, RW, kHex, "", kNoClass},
    {0x64, "TOFF_DELAY", kWord, RW, kLinear11, "ms", kNoClass},
    {0x65, "TOFF_FALL", kWord, RW, kLinear11, "ms", kNoClass},
    {0x66, "TOFF_MAX_WARN_LIMIT", kWord, RW, kLinear11, "ms", kNoClass},
    {0x68, "POUT_OP_FAULT_LIMIT", kWord, RW, kLinear11, "W", kPout},
    {0x69, "POUT_OP_FAULT_RESPONSE", kByte, RW, kHex, "", kNoClass},
    {0x6A, "POUT_OP_WARN_LIMIT", kWord, RW, kLinear11, "W", kPout},
    {0x6B, "PIN_OP_WARN_LIMIT", kWord, RW, kLinear11, "W", kPin},
    {0x78, "STATUS_BYTE", kByte, RW, kStatusByte, "", kNoClass},
    {0x79, "STATUS_WORD", kWord, RW, kStatusWord, "", kNoClass},
    {0x7A, "STATUS_VOUT", kByte, RW, kStatusVout, "", kNoClass},
    {0x7B, "STATUS_IOUT", kByte, RW, kStatusIout, "", kNoClass},
    {0x7C, "STATUS_INPUT", kByte, RW, kStatusInput, "", kNoClass},
    {0x7D, "STATUS_TEMPERATURE", kByte, RW, kStatusTemperature, "", kNoClass},
    {0x7E, "STATUS_CML", kByte, RW, kStatusCml, "", kNoClass},
    {0x7F, "STATUS_OTHER", kByte, RW, kStatusOther, "", kNoClass},
    {0x80, "STATUS_MFR_SPECIFIC", kByte, RW, kStatusMfr, "", kNoClass},
    {0x81, "STATUS_FANS_1_2", kByte, RW, kStatusFans12, "", kNoClass},
    {0x82, "STATUS_FANS_3_4", kByte, RW, kStatusFans34, "", kNoClass},
    {0x86, "READ_EIN", kBlock, R, kHex, "", kNoClass},
    {0x87, "READ_EOUT", kBlock, R, kHex, "", kNoClass},
    {0x88, "READ_VIN", kWord, R, kLinear11, "V", kVin},
    {0x89, "READ_IIN", kWord, R, kLinear11, "A", kIin},
    {0x8A, "READ_VCAP", kWord, R, kLinear11, "V", kVin},
    {0x8B, "READ_VOUT", kWord, R, kVout, "V", kVoutClass},
    {0x8C, "READ_IOUT", kWord, R, kLinear11, "A", kIout},
    {0x8D, "READ_TEMPERATURE_1", kWord, R, kLinear11, "°C", kTemp},
    {0x8E, "READ_TEMPERATURE_2", kWord, R, kLinear11, "°C", kTemp},
    {0x8F, "READ_TEMPERATURE_3", kWord, R, kLinear11, "°C", kTemp},
    {0x90, "READ_FAN_SPEED_1", kWord, R, kLinear11, "rpm", kFan},
    {0x91, "READ_FAN_SPEED_2", kWord, R, kLinear11, "rpm", kFan},
    {0x92, "READ_FAN_SPEED_3", kWord, R, kLinear11, "rpm", kFan},
    {0x93, "READ_FAN_SPEED_4", kWord, R, kLinear11, "rpm", kFan},
    {0x94, "READ_DUTY_CYCLE", kWord, R, kLinear11, "%", kDuty},
    {0x95, "READ_FREQUENCY", kWord, R, kLinear11, "kHz", kFreq},
    {0x96, "READ_POUT", kWord, R, kLinear11, "W", kPout},
    {0x97, "READ_PIN", kWord, R, kLinear11, "W", kPin},
    {0x98, "PMBUS_REVISION", kByte, R, kRevision, "", kNoClass},
    {0x99, "MFR_ID", kBlock, RW, kText, "", kNoClass},
    {0x9A, "MFR_MODEL", kBlock, RW, kText, "", kNoClass},
    {0x9B, "MFR_REVISION", kBlock, RW, kText, "", kNoClass},
    {0x9C, "MFR_LOCATION", kBlock, RW, kText, "", kNoClass},
    {0x9D, "MFR_DATE", kBlock, RW, kText, "", kNoClass},
    {0x9E, "MFR_SERIAL", kBlock, RW, kText, "", kNoClass},
    {0x9F, "APP_PROFILE_SUPPORT", kBlock, R, kHex, "", kNoClass},
    {0xA0, "MFR_VIN_MIN", kWord, R, kLinear11, "V", kVin},
    {0xA1, "MFR_VIN_MAX", kWord, R, kLinear11, "V", kVin},
    {0xA2, "MFR_IIN_MAX", kWord, R, kLinear11, "A", kIin},
    {0xA3, "MFR_PIN_MAX", kWord, R, kLinear11, "W", kPin},
    {0xA4, "MFR_VOUT_MIN", kWord, R, kVout, "V", kVoutClass},
    {0xA5, "MFR_VOUT_MAX", kWord, R, kVout, "V", kVoutClass},
    {0xA6, "MFR_IOUT_MAX", kWord, R, kLinear11, "A", kIout},
    {0xA7, "MFR_POUT_MAX", kWord, R, kLinear11, "W", kPout},
    {0xA8, "MFR_TAMBIENT_MAX", kWord, R, kLinear11, "°C", kTemp},
    {0xA9, "MFR_TAMBIENT_MIN", kWord, R, kLinear11, "°C", kTemp},
    {0xAA, "MFR_EFFICIENCY_LL", kBlock, R, kHex, "", kNoClass},
    {0xAB, "MFR_EFFICIENCY_HL", kBlock, R, kHex, "", kNoClass},
    {0xAC, "MFR_PIN_ACCURACY", kByte, R, kHex, "", kNoClass},
    {0xAD, "IC_DEVICE_ID", kBlock, R, kText, "", kNoClass},
    {0xAE, "IC_DEVICE_REV", kBlock, R, kText, "", kNoClass},
    {0xB0, "USER_DATA_00", kBlock, RW, kHex, "", kNoClass},
    {0xB1, "USER_DATA_01", kBlock, RW, kHex, "", kNoClass},
    {0xB2, "USER_DATA_02", kBlock, RW, kHex, "", kNoClass},
    {0xB3, "USER_DATA_03", kBlock, RW, kHex, "", kNoClass},
    {0xB4, "USER_DATA_04", kBlock, RW, kHex, "", kNoClass},
    {0xB5, "USER_DATA_05", kBlock, RW, kHex, "", kNoClass},
    {0xB6, "USER_DATA_06", kBlock, RW, kHex, "", kNoClass},
    {0xB7, "USER_DATA_07", kBlock, RW, kHex, "", kNoClass},
    {0xB8, "USER_DATA_08", kBlock, RW, kHex, "", kNoClass},
    {0xB9, "USER_DATA_09", kBlock, RW, kHex, "", kNoClass},
    {0xBA, "USER_DATA_10", kBlock, RW, kHex, "", kNoClass},
    {0xBB, "USER_DATA_11", kBlock, RW, kHex, "", kNoClass},
    {0xBC, "USER_DATA_12", kBlock, RW, kHex, "", kNoClass},
    {0xBD, "USER_DATA_13", kBlock, RW, kHex, "", kNoClass},
    {0xBE, "USER_DATA_14", kBlock, RW, kHex, "", kNoClass},
    {0xBF, "USER_DATA_15", kBlock, RW, kHex, "", kNoClass},
    {0xC0, "MFR_MAX_TEMP_1", kWord, RW, kLinear11, "°C", kTemp},
    {0xC1, "MFR_MAX_TEMP_2", kWord, RW, kLinear11, "°C", kTemp},
    {0xC2, "MFR_MAX_TEMP_3", kWord, RW, kLinear11, "°C", kTemp},
};
// clang-format on

// The manufacturer's own commands C4-FD have no standard format: named by their code.
constexpr std::uint8_t kFirstMfrSpecific = 0xC4;
constexpr std::uint8_t kLastMfrSpecific = 0xFD;
constexpr std::size_t kMfrNameBytes = sizeof "MFR_SPECIFIC_C4";

struct CommandTable {
    std::array<PmbusCommand, 256> commands{};
    std::array<std::array<char, kMfrNameBytes>, 256> mfrNames{};
};

constexpr CommandTable MakeCommandTable() {
    CommandTable table;
    constexpr char kHexDigit[] = "0123456789ABCDEF";
    for (int code = kFirstMfrSpecific; code <= kLastMfrSpecific; ++code) {
        auto& name = table.mfrNames[static_cast<std::size_t>(code)];
        constexpr char kPrefix[] = "MFR_SPECIFIC_";
        for (std::size_t i = 0; i + 1 < sizeof kPrefix; ++i) name[i] = kPrefix[i];
        name[13] = kHexDigit[code >> 4];
        name[14] = kHexDigit[code & 0xF];
        name[15] = '\0';
    }
    for (const Entry& entry : kEntries) {
        table.commands[entry.code] = {
            {entry.name, entry.data, entry.access, entry.format, entry.unit}, entry.directClass};
    }
    return table;
}

constexpr CommandTable kCommands = MakeCommandTable();

// Bit names, bit 0 first.
constexpr const char* kStatusByteBits[] = {
    "NONE_OF_THE_ABOVE", "CML",           "TEMPERATURE", "VIN_UV_FAULT",
    "IOUT_OC_FAULT",     "VOUT_OV_FAULT", "OFF",         "BUSY"};
constexpr const char* kStatusWordBits[] = {
    "NONE_OF_THE_ABOVE", "CML",           "TEMPERATURE", "VIN_UV_FAULT",
    "IOUT_OC_FAULT",     "VOUT_OV_FAULT", "OFF",         "BUSY",
    "UNKNOWN",           "OTHER",         "FANS",        "POWER_GOOD#",
    "MFR_SPECIFIC",      "INPUT",         "IOUT_POUT",   "VOUT"};
constexpr const char* kStatusVoutBits[] = {
    "VOUT_TRACKING_ERROR", "TOFF_MAX_WARNING", "TON_MAX_FAULT",   "VOUT_MAX_MIN_WARNING",
    "VOUT_UV_FAULT",       "VOUT_UV_WARNING",  "VOUT_OV_WARNING", "VOUT_OV_FAULT"};
constexpr const char* kStatusIoutBits[] = {
    "POUT_OP_WARNING", "POUT_OP_FAULT",   "POWER_LIMITING",   "CURRENT_SHARE_FAULT",
    "IOUT_UC_FAULT",   "IOUT_OC_WARNING", "IOUT_OC_LV_FAULT", "IOUT_OC_FAULT"};
constexpr const char* kStatusInputBits[] = {"PIN_OP_WARNING",   "IIN_OC_WARNING", "IIN_OC_FAULT",
                                            "UNIT_OFF_LOW_VIN", "VIN_UV_FAULT",   "VIN_UV_WARNING",
                                            "VIN_OV_WARNING",   "VIN_OV_FAULT"};
constexpr const char* kStatusTemperatureBits[] = {
    nullptr, nullptr, nullptr, nullptr, "UT_FAULT", "UT_WARNING", "OT_WARNING", "OT_FAULT"};
constexpr const char* kStatusCmlBits[] = {"OTHER_MEMORY_OR_LOGIC_FAULT",
                                          "OTHER_COMMUNICATION_FAULT",
                                          nullptr,
                                          "PROCESSOR_FAULT",
                                          "MEMORY_FAULT",
                                          "PEC_FAILED",
                                          "INVALID_DATA",
                                          "INVALID_COMMAND"};
constexpr const char* kStatusOtherBits[] = {"FIRST_TO_ASSERT_SMBALERT",
                                            "OUTPUT_ORING_FAULT",
                                            "INPUT_B_ORING_FAULT",
                                            "INPUT_A_ORING_FAULT",
                                            "INPUT_B_FUSE_FAULT",
                                            "INPUT_A_FUSE_FAULT",
                                            nullptr,
                                            nullptr};
constexpr const char* kStatusMfrBits[] = {"MFR_BIT_0", "MFR_BIT_1", "MFR_BIT_2", "MFR_BIT_3",
                                          "MFR_BIT_4", "MFR_BIT_5", "MFR_BIT_6", "MFR_BIT_7"};
constexpr const char* kStatusFans12Bits[] = {"AIRFLOW_WARNING",
                                             "AIRFLOW_FAULT",
                                             "FAN_2_SPEED_OVERRIDDEN",
                                             "FAN_1_SPEED_OVERRIDDEN",
                                             "FAN_2_WARNING",
                                             "FAN_1_WARNING",
                                             "FAN_2_FAULT",
                                             "FAN_1_FAULT"};
constexpr const char* kStatusFans34Bits[] = {nullptr,
                                             nullptr,
                                             "FAN_4_SPEED_OVERRIDDEN",
                                             "FAN_3_SPEED_OVERRIDDEN",
                                             "FAN_4_WARNING",
                                             "FAN_3_WARNING",
                                             "FAN_4_FAULT",
                                             "FAN_3_FAULT"};
constexpr const char* kCapabilityBits[] = {nullptr,    nullptr, "AVSBUS", "IEEE_HALF",
                                           "SMBALERT", nullptr, nullptr,  "PEC"};

std::span<const char* const> StatusBitsOf(std::uint8_t format) {
    switch (format) {
        case kStatusByte:
            return kStatusByteBits;
        case kStatusWord:
            return kStatusWordBits;
        case kStatusVout:
            return kStatusVoutBits;
        case kStatusIout:
            return kStatusIoutBits;
        case kStatusInput:
            return kStatusInputBits;
        case kStatusTemperature:
            return kStatusTemperatureBits;
        case kStatusCml:
            return kStatusCmlBits;
        case kStatusOther:
            return kStatusOtherBits;
        case kStatusMfr:
            return kStatusMfrBits;
        case kStatusFans12:
            return kStatusFans12Bits;
        case kStatusFans34:
            return kStatusFans34Bits;
        default:
            return {};
    }
}

int SignExtend(std::uint32_t value, int bits) {
    const std::uint32_t sign = 1U << (bits - 1);
    return static_cast<int>((value ^ sign) - sign);
}

double Linear11(std::uint16_t word) {
    return std::ldexp(SignExtend(word & 0x7FF, 11), SignExtend(word >> 11, 5));
}

double IeeeHalf(std::uint16_t word) {
    const int exponent = (word >> 10) & 0x1F;
    const int fraction = word & 0x3FF;
    const double sign = (word & 0x8000) ? -1.0 : 1.0;
    if (exponent == 0) return sign * std::ldexp(fraction, -24);
    if (exponent == 31) return fraction == 0 ? sign * HUGE_VAL : NAN;
    return sign * std::ldexp(fraction + 1024, exponent - 25);
}

double Direct(std::int16_t y, const DirectCoefficients& k) {
    return (y * std::pow(10.0, -k.R) - k.b) / k.m;
}

void AppendRevision(std::string& out, int revision) {
    if (revision <= 3) {
        out += "1.";
        AppendInteger(out, revision);
    } else {
        out += "revision ";
        AppendInteger(out, revision);
    }
}

class PmbusDevice : public SmbusDevice {
  public:
    explicit PmbusDevice(const DeviceConfig& config) : SmbusDevice(config) {
        voutModes_.fill(kUnknownMode);
    }

  protected:
    const SmbusCommand* CommandFor(std::uint8_t code) const override {
        const PmbusCommand& command = kCommands.commands[code];
        if (command.smbus.name != nullptr) return &command.smbus;
        if (code >= kFirstMfrSpecific && code <= kLastMfrSpecific) return &kMfrSpecific;
        return nullptr;
    }

    const char* CommandName(std::uint8_t code, const SmbusCommand& command) const override {
        return &command == &kMfrSpecific ? kCommands.mfrNames[code].data() : command.name;
    }

    void AppendValue(const SmbusValue& value, DecodedFrame& out) override {
        if (value.command == nullptr || value.command == &kMfrSpecific || value.bytes.empty() ||
            !value.sent.empty()) {
            SmbusDevice::AppendValue(value, out);
            return;
        }
        const std::uint8_t format = value.command->format;
        const std::uint8_t byte = value.bytes[0];
        const bool isWord = value.bytes.size() == 2;
        const std::uint16_t word = isWord ? WordOf(value.bytes) : byte;
        out.text += " = ";
        switch (format) {
            case kLinear11:
                if (!isWord) break;
                AppendNumeric(value, word, out);
                return;
            case kVout:
            case kVoutSigned:
                if (!isWord) break;
                AppendVout(value, word, format == kVoutSigned, out);
                return;
            case kText:
                AppendDeviceTextValue(value.bytes, out);
                return;
            case kPage:
                page_ = byte;
                if (byte == 0xFF) {
                    out.text += "0xFF (all pages)";
                } else {
                    AppendInteger(out.text, byte);
                }
                SetNumber(out, byte, {});
                return;
            case kVoutMode:
                AppendVoutMode(byte, out);
                RememberVoutMode(byte);
                return;
            case kOperation:
                AppendOperation(byte, out);
                return;
            case kCapability:
                AppendHexNumber(out.text, byte, 2);
                AppendFlags(out, byte, kCapabilityBits);
                AppendFlagsText(out);
                out.text += ", ";
                out.text += (byte & 0x60) == 0x00   ? "100 kHz"
                            : (byte & 0x60) == 0x20 ? "400 kHz"
                            : (byte & 0x60) == 0x40 ? "1 MHz"
                                                    : "speed reserved";
                return;
            case kRevision:
                AppendHexNumber(out.text, byte, 2);
                out.text += ": Part I ";
                AppendRevision(out.text, byte >> 4);
                out.text += ", Part II ";
                AppendRevision(out.text, byte & 0xF);
                return;
            case kWriteProtect:
                AppendWriteProtect(byte, out);
                return;
            default:
                if (const auto bits = StatusBitsOf(format); !bits.empty()) {
                    AppendHexNumber(out.text, word, isWord ? 4 : 2);
                    AppendFlags(out, word, bits);
                    AppendFlagsText(out);
                    SetNumber(out, word, {});
                    return;
                }
                break;
        }
        AppendPlainValue(value.bytes, value.isBlock, out);
    }

  private:
    static constexpr std::int16_t kUnknownMode = -1;
    static constexpr SmbusCommand kMfrSpecific{"MFR_SPECIFIC", SmbusData::Word,
                                               SmbusAccess::ReadWrite, kHex, ""};

    const std::optional<DirectCoefficients>& DirectFor(const SmbusValue& value) const {
        static const std::optional<DirectCoefficients> kNone;
        const std::uint8_t directClass = kCommands.commands[value.code].directClass;
        return directClass == kNoClass ? kNone
                                       : config_.direct[static_cast<std::size_t>(directClass)];
    }

    // LINEAR11, or DIRECT where the map gives the class coefficients.
    void AppendNumeric(const SmbusValue& value, std::uint16_t word, DecodedFrame& out) {
        const std::string_view unit = value.command->unit;
        if (const auto& direct = DirectFor(value)) {
            AppendConverted(Direct(static_cast<std::int16_t>(word), *direct), unit, out);
            AppendRawWord(word, out);
            return;
        }
        AppendConverted(Linear11(word), unit, out);
    }

    void AppendVout(const SmbusValue& value, std::uint16_t word, bool isSigned, DecodedFrame& out) {
        const std::int16_t seen = voutModes_[page_];
        const int mode = seen != kUnknownMode ? seen
                         : config_.voutMode   ? int{*config_.voutMode}
                                              : kUnknownMode;
        const auto& direct = DirectFor(value);
        // DIRECT where VOUT_MODE says so, or where the map gives coefficients and no mode.
        if (direct && (mode == kUnknownMode || (mode >> 5) == 2)) {
            AppendConverted(Direct(static_cast<std::int16_t>(word), *direct), "V", out);
        } else if (mode == kUnknownMode) {
            AppendHexNumber(out.text, word, 4);
            out.text += " (VOUT_MODE not seen yet; vout_mode=HH gives it)";
            return;
        } else if ((mode >> 5) == 0) {
            const int exponent = SignExtend(mode & 0x1F, 5);
            const int mantissa = isSigned ? static_cast<std::int16_t>(word) : word;
            AppendFixedVolts(std::ldexp(mantissa, exponent), out);
        } else if ((mode >> 5) == 3) {
            AppendConverted(IeeeHalf(word), "V", out);
        } else {
            AppendHexNumber(out.text, word, 4);
            out.text += (mode >> 5) == 1   ? " (VID code)"
                        : (mode >> 5) == 2 ? " (DIRECT: the map gives no vout coefficients)"
                                           : " (VOUT_MODE reserved)";
            return;
        }
        AppendRawWord(word, out);
    }

    static void AppendFixedVolts(double volts, DecodedFrame& out) {
        AppendDecimal(out.text, volts, 3, 3);
        out.text += " V";
        SetNumber(out, volts, "V");
    }

    static void AppendConverted(double number, std::string_view unit, DecodedFrame& out) {
        if (!std::isfinite(number)) {
            out.text += "not a number";
            return;
        }
        AppendDecimal(out.text, number, 1, 3);
        if (!unit.empty()) out.text.append(" ").append(unit);
        SetNumber(out, number, unit);
    }

    static void AppendRawWord(std::uint16_t word, DecodedFrame& out) {
        out.text += " (";
        AppendHexNumber(out.text, word, 4);
        out.text += ")";
    }

    static void AppendVoutMode(std::uint8_t mode, DecodedFrame& out) {
        AppendHexNumber(out.text, mode, 2);
        switch (mode >> 5) {
            case 0:
                out.text += ": linear, exponent ";
                AppendInteger(out.text, SignExtend(mode & 0x1F, 5));
                break;
            case 1:
                out.text += ": VID, code set ";
                AppendInteger(out.text, mode & 0x1F);
                break;
            case 2:
                out.text += ": DIRECT";
                break;
            case 3:
                out.text += ": IEEE half precision";
                break;
            default:
                out.text += ": mode reserved";
                break;
        }
        SetNumber(out, mode, {});
    }

    void RememberVoutMode(std::uint8_t mode) {
        if (page_ == 0xFF) {
            voutModes_.fill(mode);
        } else {
            voutModes_[page_] = mode;
        }
    }

    static void AppendOperation(std::uint8_t operation, DecodedFrame& out) {
        AppendHexNumber(out.text, operation, 2);
        out.text += (operation & 0x80) ? ": on" : ": off";
        const int margin = (operation >> 2) & 0xF;
        if (margin == 0x5 || margin == 0x6) out.text += ", margin low";
        if (margin == 0x9 || margin == 0xA) out.text += ", margin high";
        if (margin == 0x5 || margin == 0x9) out.text += " (faults ignored)";
        if (margin == 0x6 || margin == 0xA) out.text += " (acting on faults)";
        SetNumber(out, operation, {});
    }

    static void AppendWriteProtect(std::uint8_t protect, DecodedFrame& out) {
        AppendHexNumber(out.text, protect, 2);
        out.text += protect == 0x80   ? ": every write refused but WRITE_PROTECT"
                    : protect == 0x40 ? ": every write refused but WRITE_PROTECT, OPERATION, PAGE"
                    : protect == 0x20 ? ": every write refused but WRITE_PROTECT, OPERATION, "
                                        "PAGE, ON_OFF_CONFIG, VOUT_COMMAND"
                    : protect == 0x00 ? ": writes allowed"
                                      : ": reserved";
        SetNumber(out, protect, {});
    }

    std::uint8_t page_ = 0;  // PAGE is 0 at power-on
    std::array<std::int16_t, 256> voutModes_;
};

}  // namespace

std::unique_ptr<DeviceDecoder> MakePmbusDevice(const DeviceConfig& config) {
    return std::make_unique<PmbusDevice>(config);
}

void AppendPmbusCommands(std::string& out) {
    constexpr const char* kDataNames[] = {
        "send byte", "byte",    "word",         "block",
        "32 bits",   "64 bits", "process call", "block process call"};
    constexpr const char* kFormatNames[] = {"",     "LINEAR11", "VOUT_MODE", "VOUT_MODE, signed",
                                            "text", "page",     "mode",      "bits",
                                            "bits", "revision", "bits",      "status bits"};
    out += "\nCommands (words low byte first):\n";
    for (const Entry& entry : kEntries) {
        std::string line = "  0x";
        AppendHex(line, entry.code, 2);
        line.append("  ").append(entry.name);
        line.append(line.size() < 34 ? 34 - line.size() : 1, ' ');
        line += entry.access == R ? "R  " : entry.access == W ? "W  " : "RW ";
        line += kDataNames[static_cast<std::size_t>(entry.data)];
        const std::size_t formatIndex = std::min<std::size_t>(entry.format, 11);
        if (kFormatNames[formatIndex][0] != '\0')
            line.append(", ").append(kFormatNames[formatIndex]);
        if (entry.unit[0] != '\0') line.append(", ").append(entry.unit);
        out.append(line).append("\n");
    }
    out += "  0xC4-0xFD  MFR_SPECIFIC_XX      manufacturer specific, shown in hex\n";
}

}  // namespace veskar::decode

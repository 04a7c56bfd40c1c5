#pragma once

// What the outputs write of a decoded frame: the text a person reads (the xls and csv column
// Decoded, a packet comment) and the jsonl object "decoded".

#include <string>
#include <string_view>

#include "decode/decoded_frame.h"

namespace veskar::cli {

// The text and, where something is wrong, the error after it, as one line:
// "READ_VOUT = 1.200 V (0x1333), PEC bad; ERROR: PEC is 0x00, expected 0x3D".
std::string DecodedText(const decode::DecodedFrame& decoded);
void AppendDecodedText(std::string& out, const decode::DecodedFrame& decoded);

// The same with every TAB, CR and LF as a space, for a field of a tab-separated line.
void AppendDecodedField(std::string& out, const decode::DecodedFrame& decoded);

// A JSON string's contents: quote, backslash and control characters escaped.
void AppendJsonEscaped(std::string& out, std::string_view text);

// The JSON object {"device":...,"type":...,...} with the keys that apply, in a fixed order.
void AppendDecodedJson(std::string& out, const decode::DecodedFrame& decoded);

}  // namespace veskar::cli

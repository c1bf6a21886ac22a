#pragma once
// Writing and reading the online messages (layout in Messages.h). The reader takes bytes from
// the other machine as they came: it checks the size, version, type and length before any
// field, every count against its limit before making room for it, and every field it reads
// (texts, flags, sides, body order, finite floats); anything else is refused with one line
// that says what was wrong. Whatever it accepts, writing it again gives the same bytes.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "online/Messages.h"

namespace fb::online {

struct EncodeResult {
    std::vector<uint8_t> bytes;  ///< empty when the message breaks a limit
    std::string error;
};

/// The message's bytes, header included; refuses one the reader would refuse.
EncodeResult encodeMessage(const Message& message);

enum class DecodeFailure {
    None,
    TooShort,      ///< not even a header
    TooLarge,      ///< over kMaxMessageBytes
    WrongVersion,  ///< another protocol version (in `version`)
    UnknownType,
    BadLength,     ///< the header's length is not what follows it
    Malformed,     ///< a field out of its limits, or bytes missing or left over
};

struct DecodeResult {
    std::optional<Message> message;
    DecodeFailure failure = DecodeFailure::None;
    uint8_t version = 0;  ///< the header's, when there was one
    std::string error;    ///< one line, e.g. "malformed HELLO: the player name is too long"
};

DecodeResult decodeMessage(std::span<const uint8_t> bytes);

}  // namespace fb::online

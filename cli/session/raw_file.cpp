#include "cli/session/raw_file.h"

#include <vector>

#include "cli/output/time_text.h"

namespace veskar::cli {
RawFileEnd DecodeRawFile(InputSource& input, std::string_view first, StreamDecoder& decoder,
                         const std::atomic<bool>& stop, const RawChunkDone& done,
                         std::string& error) {
    const auto decode = [&](const std::uint8_t* bytes, std::size_t count) {
        decoder.AddBytes(bytes, count, Now());
        return done(bytes, count);
    };
    if (!first.empty() &&
        !decode(reinterpret_cast<const std::uint8_t*>(first.data()), first.size())) {
        return RawFileEnd::Abandoned;
    }
    std::vector<std::uint8_t> room(kFileReadBytes);
    for (;;) {
        if (stop) {
            decoder.QuietTick();
            return RawFileEnd::Stopped;
        }
        const InputSource::ReadResult result = input.Read(room.data(), room.size(), 0);
        switch (result.status) {
            case InputSource::ReadResult::Status::Bytes:
                if (!decode(room.data(), result.count)) return RawFileEnd::Abandoned;
                break;
            case InputSource::ReadResult::Status::End:
                decoder.QuietTick();
                return RawFileEnd::Ended;
            case InputSource::ReadResult::Status::Failed:
                error = "cannot read " + input.Name() + ": " + result.error;
                return RawFileEnd::ReadFailed;
            case InputSource::ReadResult::Status::Nothing:
                break;
        }
    }
}

}  // namespace veskar::cli

#pragma once

#include "core/store/store_value.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <variant>

/// A key of the store: the format allows unsigned integer keys and UTF-8 text keys of at most 255 bytes.
/// The client itself only uses text keys.
using StoreKey = std::variant<std::uint32_t, QString>;

/// Raised for every encoding or decoding error; `what()` is the user-facing message.
class StoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
    explicit StoreError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

/// One decoded frame of the box's append-only log.
struct Frame
{
    StoreKey key;
    std::optional<StoreValue> value; ///< empty for a delete frame (a tombstone)
    std::uint32_t length = 0;        ///< whole frame in bytes, both u32 fields included
};

/// Reads and writes the frames of the box file.
///
/// Layout of a frame (all integers little-endian):
///     u32 length | key (type byte + payload) | value (type byte + payload, absent in a tombstone) | u32 crc
/// The CRC-32 (zlib's, the IEEE 802.3 polynomial) covers every byte from `length` to the end of `value`.
namespace FrameCodec {

/// Appends one frame to `out`; answers its length. Throws `StoreError` for a key over 255 bytes.
std::uint32_t encode(QByteArray &out, const StoreKey &key, const std::optional<StoreValue> &value);

/// Outcome of reading one frame at an offset.
enum class ReadStatus {
    Ok,       ///< a valid frame
    Rejected, ///< short, out of bounds or failing its checksum: the log ends before it
};

/// Reads the frame that starts at `offset` of `data`. A structurally bad frame answers `Rejected`;
/// a frame whose checksum holds but whose contents cannot be decoded throws `StoreError`.
ReadStatus decode(const char *data, std::size_t size, std::size_t offset, Frame &frame);

/// zlib CRC-32 of `size` bytes.
std::uint32_t crc32(const char *data, std::size_t size);

} // namespace FrameCodec

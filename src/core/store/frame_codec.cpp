/*
 * Converts key-value pairs to and from self-checking binary frames. A frame holds its total
 * length, a key type, the key, an optional value and a CRC-32 of everything before it; a frame
 * without a value marks a deletion. Encoding appends to a caller's buffer, so several frames can
 * be built back to back. Decoding first checks length and checksum, which yields a rejected
 * status, and only then parses the body through a bounds-checked reader, where a contradiction
 * throws. Values are written and read recursively, so the two switches have to stay in step.
 */
#include "core/store/frame_codec.h"

#include <QStringDecoder>

#include <zlib.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

// Numbers are copied to and from the buffer in native byte order, so this check is what fixes the
// order on disk.
static_assert(std::endian::native == std::endian::little, "the box format is little-endian");

namespace {

// These numbers are stored in the file; changing them would make existing frames unreadable.
enum : std::uint8_t { KeyInteger = 0, KeyText = 1 };

void putU8(QByteArray &out, std::uint8_t v) { out.append(char(v)); }

void putU32(QByteArray &out, std::uint32_t v)
{
    char b[4];
    std::memcpy(b, &v, 4);
    out.append(b, 4);
}

void putF64(QByteArray &out, double v)
{
    char b[8];
    std::memcpy(b, &v, 8);
    out.append(b, 8);
}

// The prefix counts UTF-8 bytes, not characters: "é" is written with length 2.
void putText(QByteArray &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    putU32(out, std::uint32_t(utf8.size()));
    out.append(utf8);
}

void putValue(QByteArray &out, const StoreValue &value)
{
    // The enumerator's number goes to disk and readValue matches it against literals, so
    // renumbering the kinds would change the meaning of stored data.
    putU8(out, std::uint8_t(value.kind()));
    switch (value.kind()) {
    case StoreValue::Kind::Null:
        break;
    case StoreValue::Kind::Integer:
        // Binary64 represents integers exactly up to 2^53 in magnitude; larger ones are rounded to
        // the nearest value it can hold.
        putF64(out, double(*value.integer()));
        break;
    case StoreValue::Kind::Real:
        putF64(out, *value.real());
        break;
    case StoreValue::Kind::Boolean:
        putU8(out, *value.boolean() ? 1 : 0);
        break;
    case StoreValue::Kind::Text:
        putText(out, *value.text());
        break;
    case StoreValue::Kind::Bytes:
        putU32(out, std::uint32_t(value.bytes()->size()));
        out.append(*value.bytes());
        break;
    case StoreValue::Kind::IntegerList:
        putU32(out, std::uint32_t(value.integerList()->size()));
        for (std::int64_t v : *value.integerList())
            putF64(out, double(v));
        break;
    case StoreValue::Kind::RealList:
        putU32(out, std::uint32_t(value.realList()->size()));
        for (double v : *value.realList())
            putF64(out, v);
        break;
    case StoreValue::Kind::BooleanList:
        putU32(out, std::uint32_t(value.booleanList()->size()));
        for (bool v : *value.booleanList())
            putU8(out, v ? 1 : 0);
        break;
    case StoreValue::Kind::TextList:
        putU32(out, std::uint32_t(value.textList()->size()));
        for (const QString &v : *value.textList())
            putText(out, v);
        break;
    case StoreValue::Kind::List:
        // Elements carry their own type byte, unlike the typed lists above, which store bare items
        // after the count.
        putU32(out, std::uint32_t(value.list()->size()));
        for (const StoreValue &v : *value.list())
            putValue(out, v);
        break;
    case StoreValue::Kind::Map:
        putU32(out, std::uint32_t(value.map()->size()));
        for (const StoreMapEntry &e : *value.map()) {
            putValue(out, e.key);
            putValue(out, e.value);
        }
        break;
    }
}

/// Bounds-checked reader over the body of one frame. Running past the end means the frame's contents
/// disagree with its length: the checksum held, so this is corruption the store reports, not a torn tail.
class Reader
{
public:
    Reader(const char *p, std::size_t n)
        : m_p(p)
        , m_end(p + n)
    {
    }

    bool atEnd() const { return m_p == m_end; }

    std::uint8_t u8()
    {
        need(1);
        return std::uint8_t(*m_p++);
    }
    std::uint32_t u32()
    {
        need(4);
        std::uint32_t v;
        std::memcpy(&v, m_p, 4);
        m_p += 4;
        return v;
    }
    double f64()
    {
        need(8);
        double v;
        std::memcpy(&v, m_p, 8);
        m_p += 8;
        return v;
    }
    QByteArray bytes(std::size_t n)
    {
        need(n);
        QByteArray b(m_p, qsizetype(n));
        m_p += n;
        return b;
    }
    QString utf8(std::size_t n)
    {
        need(n);
        QString text = decodeUtf8(m_p, n);
        m_p += n;
        return text;
    }
    // Reads an item count and checks it against the bytes left, where itemSize is the smallest
    // encoding of one item. With 20 bytes left and 8 per item, 2 passes and 3 throws. Dividing
    // avoids the overflow that multiplying the count could cause.
    std::size_t count(std::size_t itemSize)
    {
        const std::uint32_t n = u32();
        // A count can never exceed what is left; checking first keeps a hostile count from reserving
        // gigabytes.
        if (itemSize && n > std::size_t(m_end - m_p) / itemSize)
            throw StoreError("Frame might be corrupted: a length runs past the frame.");
        return n;
    }

private:
    // Compares with the remaining distance instead of advancing the pointer first, since a large n
    // could carry it outside the buffer.
    void need(std::size_t n) const
    {
        if (std::size_t(m_end - m_p) < n)
            throw StoreError("Frame might be corrupted: a length runs past the frame.");
    }
    static QString decodeUtf8(const char *p, std::size_t n)
    {
        // Stateless makes a sequence cut off at the end of the input an error, rather than
        // something held back for a later call.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(QByteArrayView(p, qsizetype(n)));
        if (decoder.hasError())
            throw StoreError("Cannot read text: malformed UTF-8.");
        return text;
    }

    const char *m_p;
    const char *m_end;
};

std::int64_t truncateToInteger(double d)
{
    // Integers travel as binary64; reading truncates. Out-of-range and NaN values saturate instead of
    // being undefined behaviour.
    if (std::isnan(d))
        return 0;
    // The literal rounds to 2^63, one above the largest int64, so the comparison must include
    // equality. The next smaller double, 2^63 - 1024, still converts.
    if (d >= 9223372036854775807.0)
        return std::numeric_limits<std::int64_t>::max();
    if (d <= -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    // Drops the fraction toward zero: 3.9 gives 3 and -3.9 gives -3.
    return std::int64_t(d);
}

StoreValue readValue(Reader &r, int depth)
{
    // Bounds the recursion so that deep nesting cannot exhaust the stack. The frame's own value is
    // depth 0; a value at depth 256 is still read and one at 257 throws.
    if (depth > 256)
        throw StoreError("Frame might be corrupted: values nest too deeply.");
    const std::uint8_t type = r.u8();
    switch (type) {
    case 0:
        return {};
    case 1:
        return StoreValue(truncateToInteger(r.f64()));
    case 2:
        return StoreValue(r.f64());
    case 3:
        return StoreValue(r.u8() != 0);
    case 4:
        // The inner call consumes the length prefix before the outer one reads that many bytes.
        return StoreValue(r.utf8(r.u32()));
    case 5:
        return StoreValue(r.bytes(r.u32()));
    case 6: {
        StoreValue::IntegerList items(r.count(8));
        for (auto &v : items)
            v = truncateToInteger(r.f64());
        return StoreValue(std::move(items));
    }
    case 7: {
        StoreValue::RealList items(r.count(8));
        for (auto &v : items)
            v = r.f64();
        return StoreValue(std::move(items));
    }
    case 8: {
        StoreValue::BooleanList items(r.count(1));
        for (std::size_t i = 0; i < items.size(); ++i)
            items[i] = r.u8() != 0;
        return StoreValue(std::move(items));
    }
    case 9: {
        // An empty string still takes its 4-byte length, which is the least a text item can
        // occupy.
        const std::size_t n = r.count(4);
        QStringList items;
        items.reserve(qsizetype(n));
        for (std::size_t i = 0; i < n; ++i)
            items.append(r.utf8(r.u32()));
        return StoreValue(std::move(items));
    }
    case 10: {
        // A null element is a lone type byte, so one byte per element is the minimum.
        const std::size_t n = r.count(1);
        StoreValue::List items;
        items.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            items.push_back(readValue(r, depth + 1));
        return StoreValue(std::move(items));
    }
    case 11: {
        // An entry is two values of at least one type byte each, hence 2.
        const std::size_t n = r.count(2);
        StoreValue::Map entries;
        entries.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            StoreValue key = readValue(r, depth + 1);
            StoreValue value = readValue(r, depth + 1);
            entries.push_back({std::move(key), std::move(value)});
        }
        return StoreValue(std::move(entries));
    }
    default:
        throw StoreError(
            QStringLiteral("Cannot read, unknown typeId: %1. Did you forget to register an adapter?")
                .arg(type));
    }
}

} // namespace

namespace FrameCodec {

std::uint32_t crc32(const char *data, std::size_t size)
{
    // The leading :: selects zlib's functions over this one of the same name. The inner call
    // supplies zlib's initial value, and crc32_z accepts a size_t length.
    return std::uint32_t(::crc32_z(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(data), size));
}

// Appends one frame and returns its full length, prefix and checksum included. Passing no value
// writes a deletion frame, which differs from a null value because the latter still writes its
// type byte.
std::uint32_t encode(QByteArray &out, const StoreKey &key, const std::optional<StoreValue> &value)
{
    const qsizetype start = out.size();
    putU32(out, 0); // patched below, once the length is known
    if (const auto *intKey = std::get_if<std::uint32_t>(&key)) {
        putU8(out, KeyInteger);
        putU32(out, *intKey);
    } else {
        const QByteArray utf8 = std::get<QString>(key).toUtf8();
        // The length of a text key is stored in one byte, so the limit applies to UTF-8 bytes: 128
        // times "é" is 256 bytes and is refused. Truncating first removes the half-built frame and
        // keeps earlier frames in the buffer intact.
        if (utf8.size() > 255) {
            out.truncate(start);
            throw StoreError(
                QStringLiteral("Key \"%1\" is longer than 255 bytes.").arg(std::get<QString>(key)));
        }
        putU8(out, KeyText);
        putU8(out, std::uint8_t(utf8.size()));
        out.append(utf8);
    }
    if (value)
        putValue(out, *value);
    // The extra 4 counts the checksum that follows. Key "ab" with a boolean takes 4 + 4 + 2 + 4 =
    // 14 bytes; its deletion frame takes 12. The length is patched in before the checksum is
    // computed because the checksum covers it.
    const std::uint32_t length = std::uint32_t(out.size() - start + 4);
    std::memcpy(out.data() + start, &length, 4);
    putU32(out, crc32(out.constData() + start, std::size_t(out.size() - start)));
    return length;
}

// Rejected means that no intact frame starts at this offset; an exception means the checksum
// matched but the body could not be interpreted. The offset must not exceed size, as the
// subtraction is unsigned.
ReadStatus decode(const char *data, std::size_t size, std::size_t offset, Frame &frame)
{
    if (size - offset < 4)
        return ReadStatus::Rejected;
    std::uint32_t length;
    std::memcpy(&length, data + offset, 4);
    // Eight bytes are the prefix and checksum alone. Checking the upper bound here keeps the
    // checksum read below inside the buffer.
    if (length < 8 || length > size - offset)
        return ReadStatus::Rejected;
    std::uint32_t stored;
    std::memcpy(&stored, data + offset + length - 4, 4);
    if (crc32(data + offset, length - 4) != stored)
        return ReadStatus::Rejected;

    // Covers just the key and value: for a 14-byte frame, the 6 bytes after the prefix.
    Reader r(data + offset + 4, length - 8);
    const std::uint8_t keyType = r.u8();
    if (keyType == KeyInteger) {
        frame.key = r.u32();
    } else if (keyType == KeyText) {
        frame.key = r.utf8(r.u8());
    } else {
        throw StoreError("Unsupported key type. Frame might be corrupted.");
    }
    // Nothing after the key means a deletion. The value is reset explicitly because the caller may
    // pass a frame that still holds an earlier one.
    if (r.atEnd()) {
        frame.value.reset();
    } else {
        frame.value = readValue(r, 0);
        if (!r.atEnd())
            throw StoreError("Frame might be corrupted: bytes left after the value.");
    }
    frame.length = length;
    return ReadStatus::Ok;
}

} // namespace FrameCodec

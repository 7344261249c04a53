#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <variant>
#include <vector>

struct StoreMapEntry;

/// One value as the local store holds it: exactly the twelve kinds the box file can encode.
///
/// Integers are kept as 64-bit values in memory; on disk they travel as binary64, so a value beyond 2^53
/// comes back rounded (see `FrameCodec`). A map keeps its entries in insertion order and its keys are
/// values themselves (the client only ever uses text keys).
class StoreValue
{
public:
    enum class Kind {
        Null = 0,
        Integer = 1,
        Real = 2,
        Boolean = 3,
        Text = 4,
        Bytes = 5,
        IntegerList = 6,
        RealList = 7,
        BooleanList = 8,
        TextList = 9,
        List = 10,
        Map = 11,
    };

    using IntegerList = std::vector<std::int64_t>;
    using RealList = std::vector<double>;
    using BooleanList = std::vector<bool>;
    using List = std::vector<StoreValue>;
    using Map = std::vector<StoreMapEntry>;

    StoreValue() = default;
    StoreValue(std::nullptr_t) {}
    StoreValue(std::int64_t v)
        : m_data(v)
    {
    }
    StoreValue(int v)
        : m_data(std::int64_t(v))
    {
    }
    StoreValue(double v)
        : m_data(v)
    {
    }
    StoreValue(bool v)
        : m_data(v)
    {
    }
    StoreValue(QString v)
        : m_data(std::move(v))
    {
    }
    StoreValue(const char *v)
        : m_data(QString::fromUtf8(v))
    {
    }
    StoreValue(QByteArray v)
        : m_data(std::move(v))
    {
    }
    StoreValue(IntegerList v)
        : m_data(std::move(v))
    {
    }
    StoreValue(RealList v)
        : m_data(std::move(v))
    {
    }
    StoreValue(BooleanList v)
        : m_data(std::move(v))
    {
    }
    StoreValue(QStringList v)
        : m_data(std::move(v))
    {
    }
    StoreValue(List v)
        : m_data(std::move(v))
    {
    }
    StoreValue(Map v);

    /// A list written with the most specific list kind its items allow: integer, real, boolean or text
    /// list when every item is of that one kind, a generic list otherwise (and whenever an item is null).
    static StoreValue fromItems(List items);

    Kind kind() const { return Kind(m_data.index()); }
    bool isNull() const { return kind() == Kind::Null; }

    /// Typed accessors; each answers nullptr when the value is of another kind.
    const std::int64_t *integer() const { return std::get_if<std::int64_t>(&m_data); }
    const double *real() const { return std::get_if<double>(&m_data); }
    const bool *boolean() const { return std::get_if<bool>(&m_data); }
    const QString *text() const { return std::get_if<QString>(&m_data); }
    const QByteArray *bytes() const { return std::get_if<QByteArray>(&m_data); }
    const IntegerList *integerList() const { return std::get_if<IntegerList>(&m_data); }
    const RealList *realList() const { return std::get_if<RealList>(&m_data); }
    const BooleanList *booleanList() const { return std::get_if<BooleanList>(&m_data); }
    const QStringList *textList() const { return std::get_if<QStringList>(&m_data); }
    const List *list() const { return std::get_if<List>(&m_data); }
    const Map *map() const;

    /// The value stored under a text key of a map; nullptr when this is no map or the key is absent.
    const StoreValue *mapValue(const QString &key) const;

    friend bool operator==(const StoreValue &a, const StoreValue &b);

    /// Storage of a map inside the variant (its entries' type is only complete after this class).
    struct MapHolder
    {
        // Declared here, defined below `StoreMapEntry`: the inline constructors above instantiate the
        // variant's special members while the entry type is still incomplete, which clang refuses.
        MapHolder();
        explicit MapHolder(std::vector<StoreMapEntry> items);
        MapHolder(const MapHolder &);
        MapHolder(MapHolder &&) noexcept;
        MapHolder &operator=(const MapHolder &);
        MapHolder &operator=(MapHolder &&) noexcept;
        ~MapHolder();

        std::vector<StoreMapEntry> entries;
    };

private:
    std::variant<std::monostate, std::int64_t, double, bool, QString, QByteArray, IntegerList, RealList,
                 BooleanList, QStringList, List, MapHolder>
        m_data;
};

bool operator==(const StoreValue::MapHolder &a, const StoreValue::MapHolder &b);

struct StoreMapEntry
{
    StoreValue key;
    StoreValue value;
    friend bool operator==(const StoreMapEntry &a, const StoreMapEntry &b) = default;
};

inline StoreValue::MapHolder::MapHolder() = default;
inline StoreValue::MapHolder::MapHolder(std::vector<StoreMapEntry> items)
    : entries(std::move(items))
{
}
inline StoreValue::MapHolder::MapHolder(const MapHolder &) = default;
inline StoreValue::MapHolder::MapHolder(MapHolder &&) noexcept = default;
inline StoreValue::MapHolder &StoreValue::MapHolder::operator=(const MapHolder &) = default;
inline StoreValue::MapHolder &StoreValue::MapHolder::operator=(MapHolder &&) noexcept = default;
inline StoreValue::MapHolder::~MapHolder() = default;

/// The kind's name as written in error messages ("Text", "Map", ...).
const char *storeKindName(StoreValue::Kind kind);

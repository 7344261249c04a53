/*
 * Implements the parts of the stored value that need the complete map entry type, along with list
 * narrowing and kind names. A map sits in the variant inside a holder, which `map()` unwraps for
 * callers. `fromItems` inspects the kinds of its items and copies them into a typed list when they
 * all agree.
 */
#include "core/store/store_value.h"

StoreValue::StoreValue(Map v)
    : m_data(MapHolder{std::move(v)})
{
}

const StoreValue::Map *StoreValue::map() const
{
    const auto *holder = std::get_if<MapHolder>(&m_data);
    return holder ? &holder->entries : nullptr;
}

// Scans in insertion order, so the first of two equal keys wins; entries whose key is not text are
// passed over.
const StoreValue *StoreValue::mapValue(const QString &key) const
{
    if (const Map *entries = map()) {
        for (const StoreMapEntry &entry : *entries) {
            if (const QString *k = entry.key.text(); k && *k == key)
                return &entry.value;
        }
    }
    return nullptr;
}

bool operator==(const StoreValue::MapHolder &a, const StoreValue::MapHolder &b)
{
    // Order counts: the same entries inserted in another order compare unequal.
    return a.entries == b.entries;
}

// Variants compare their alternative first, so Integer 1 and Real 1.0 are different values.
bool operator==(const StoreValue &a, const StoreValue &b) { return a.m_data == b.m_data; }

StoreValue StoreValue::fromItems(List items)
{
    // With no first item there is no kind to choose, so an empty list stays generic.
    if (items.empty())
        return StoreValue(std::move(items));
    const Kind first = items.front().kind();
    const bool uniform =
        std::all_of(items.begin(), items.end(), [first](const StoreValue &v) { return v.kind() == first; });
    // Numbers are not widened: 1 and 2.5 are an Integer and a Real, so the list stays generic.
    if (!uniform)
        return StoreValue(std::move(items));
    switch (first) {
    case Kind::Integer: {
        IntegerList out;
        out.reserve(items.size());
        // The dereference relies on the uniformity check above, as the accessor answers nullptr
        // for another kind. The other cases do the same.
        for (const auto &v : items)
            out.push_back(*v.integer());
        return StoreValue(std::move(out));
    }
    case Kind::Real: {
        RealList out;
        out.reserve(items.size());
        for (const auto &v : items)
            out.push_back(*v.real());
        return StoreValue(std::move(out));
    }
    case Kind::Boolean: {
        BooleanList out;
        out.reserve(items.size());
        for (const auto &v : items)
            out.push_back(*v.boolean());
        return StoreValue(std::move(out));
    }
    case Kind::Text: {
        QStringList out;
        out.reserve(qsizetype(items.size()));
        for (const auto &v : items)
            out.push_back(*v.text());
        return StoreValue(std::move(out));
    }
    // Items that are all Null, Bytes, lists or maps have no typed list of their own.
    default:
        return StoreValue(std::move(items));
    }
}

const char *storeKindName(StoreValue::Kind kind)
{
    switch (kind) {
    case StoreValue::Kind::Null:
        return "Null";
    case StoreValue::Kind::Integer:
        return "Integer";
    case StoreValue::Kind::Real:
        return "Real";
    case StoreValue::Kind::Boolean:
        return "Boolean";
    case StoreValue::Kind::Text:
        return "Text";
    case StoreValue::Kind::Bytes:
        return "Bytes";
    case StoreValue::Kind::IntegerList:
        return "IntegerList";
    case StoreValue::Kind::RealList:
        return "RealList";
    case StoreValue::Kind::BooleanList:
        return "BooleanList";
    case StoreValue::Kind::TextList:
        return "TextList";
    case StoreValue::Kind::List:
        return "List";
    case StoreValue::Kind::Map:
        return "Map";
    }
    // Reached only by a number cast to `Kind` that matches no enumerator.
    return "Unknown";
}

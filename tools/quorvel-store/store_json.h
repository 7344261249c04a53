#pragma once

#include "core/store/store_value.h"
#include "core/utils/json.h"

/// Store values as JSON for people: maps become objects (keys as text), every list kind an array, byte
/// lists arrays of numbers; a real that JSON cannot carry (NaN, infinities) becomes null.
Json storeValueToJson(const StoreValue &value);

/// JSON into the store's kinds: object → map, array → the most specific list kind (a generic list when
/// the items are mixed or one is null), integer → integer, other number → real, text, boolean, null.
StoreValue jsonToStoreValue(const Json &json);

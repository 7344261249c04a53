#pragma once

// Shared by the harnesses: how an answer's bytes become JSON (exactly as the API client decodes a body)
// and a check that stops the run with a message when a reader breaks its own contract.

#include "core/network/api_response.h"
#include "fuzz_check.h"

#include <QByteArray>

#include <cstdint>

/// The body of an answer the panel sent with a JSON content type.
inline Json decodeAnswer(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    return ApiResponse::decodeBody(bytes, "application/json");
}

/// What the store holds for a record and what a later start reads back from it.
inline Json throughStore(const Json &record) { return parseJson(jsonText(record)); }

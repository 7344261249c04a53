#pragma once

#include "support/fake_panel.h"

/// A catalogue for tests that connect by name: Frankfurt and Berlin (two cities of one country) and Tokyo
/// (premium, locked), and the tunnel a panel provisions for a request that names one of them.
namespace TestCatalogue {

inline Json location(const char *id, const char *city, const char *code, const char *country, bool locked)
{
    return Json{{"id", id},          {"name", std::string(city) + " 1"},
                {"city", city},      {"country", {{"code", code}, {"name", country}}},
                {"loadPercent", 20}, {"locked", locked}};
}

inline Json locations()
{
    return Json::array({location("de-fra", "Frankfurt", "DE", "Germany", false),
                        location("de-ber", "Berlin", "DE", "Germany", false),
                        location("jp-tyo", "Tokyo", "JP", "Japan", true)});
}

/// The panel's answer to POST /api/v1/vpn/tunnel: a session on the location the request names (Frankfurt
/// without one), whose peer is 198.51.100.7:51820.
inline FakeReply tunnelFor(const FakeRequest &request)
{
    const std::string id = request.json().value("serverId", std::string("de-fra"));
    const Json catalogue = locations();
    Json server = catalogue[0];
    for (const Json &entry : catalogue) {
        if (entry["id"] == id)
            server = entry;
    }
    return FakeReply::json(201, Json{{"data",
                                      {{"sessionId", "s-" + id},
                                       {"server", server},
                                       {"config", "[Interface]\nPrivateKey = x\n"},
                                       {"peer", {{"endpoint", "198.51.100.7:51820"}}}}}});
}

} // namespace TestCatalogue

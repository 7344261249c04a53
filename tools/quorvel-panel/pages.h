#pragma once

#include "http_util.h"

#include <functional>

class PanelContext;
class QHttpServer;

/// The panel's own pages and development endpoints: the start page, the legal pages, the password reset
/// page of the mailed links (its form carries a token of the page), the browser challenge (when sign-up
/// asks for one), and, for loopback callers only, the outbox of one address's mailed codes and links
/// ("/dev/outbox?to=…") and the lab's layout ("/dev/lab").
namespace Pages {

void install(QHttpServer &server, PanelContext &context, std::function<Json()> labDescription);

} // namespace Pages

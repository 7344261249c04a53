/*
 * Fills a fixed HTML template with two escaped texts and returns it as UTF-8.
 */
#include "core/services/security/browser_return_page.h"

QByteArray browserReturnPage(const QString &heading, const QString &sentence)
{
    // Both texts go in with one arg call, so a heading that contains %2 is not filled with the
    // sentence.
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Quorvel</title></head>"
               "<body style=\"margin:0;height:100vh;display:flex;align-items:center;justify-content:center;"
               "flex-direction:column;font-family:system-ui,sans-serif;background:#f4f6f0\">"
               "<h2 style=\"color:#2F7A1E;margin-bottom:8px\">%1</h2>"
               "<p style=\"color:#555\">%2</p></body></html>")
        .arg(heading.toHtmlEscaped(), sentence.toHtmlEscaped())
        .toUtf8();
}

/*
 * Turns images and tool tips into the D-Bus structures a tray host reads, and passes the host's
 * clicks on to callbacks. Pictures are converted once, when the appearance is built; the stream
 * operators then run whenever a property holding them is marshalled.
 */
#include "core/services/desktop/status_notifier_item.h"

#include <QtEndian>

SniIconPixmap SniIconPixmap::fromImage(const QImage &image)
{
    // Gives each pixel as one 0xAARRGGBB integer with alpha not premultiplied. A null image stays
    // null, so the result is 0 by 0 with no bytes.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    // Four bytes a pixel: 22 by 22 takes 1936. Widening the first factor keeps the product out of
    // `int` arithmetic.
    SniIconPixmap pixmap{argb.width(), argb.height(),
                         QByteArray(qsizetype(argb.width()) * argb.height() * 4, '\0')};
    auto *out = reinterpret_cast<quint32 *>(pixmap.pixels.data());
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const quint32 *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            *out++ = qToBigEndian(line[x]);
    }
    return pixmap;
}

// Field order makes the wire signature `(iiay)`, so it must match the reading operator below.
QDBusArgument &operator<<(QDBusArgument &argument, const SniIconPixmap &pixmap)
{
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.pixels;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, SniIconPixmap &pixmap)
{
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.pixels;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const SniToolTip &toolTip)
{
    argument.beginStructure();
    // `pixmaps` nests the picture operator above, giving `a(iiay)`.
    argument << toolTip.iconName << toolTip.pixmaps << toolTip.title << toolTip.description;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, SniToolTip &toolTip)
{
    argument.beginStructure();
    argument >> toolTip.iconName >> toolTip.pixmaps >> toolTip.title >> toolTip.description;
    argument.endStructure();
    return argument;
}

StatusNotifierItemAdaptor::StatusNotifierItemAdaptor(QObject *parent, SniAppearance appearance)
    : QDBusAbstractAdaptor(parent)
    , m_appearance(std::move(appearance))
{
}

void StatusNotifierItemAdaptor::Activate(int, int)
{
    // Calling an empty `std::function` would throw. The host's screen coordinates are dropped,
    // since the callback takes none.
    if (m_appearance.activate)
        m_appearance.activate();
}

void StatusNotifierItemAdaptor::ContextMenu(int, int)
{
    if (m_appearance.contextMenu)
        m_appearance.contextMenu();
}

void StatusNotifierItemAdaptor::SecondaryActivate(int, int) {}

void StatusNotifierItemAdaptor::Scroll(int, const QString &) {}

#pragma once

#include <QQuickPaintedItem>

/// Base of the brand kit's painted items. A painter asks for a new frame only when an input it compares
/// has changed (`requestRepaint`); the count of such requests lets tests check the repaint rules.
class BrandPaintedItem : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(int repaintRequests READ repaintRequests NOTIFY repainted)

public:
    explicit BrandPaintedItem(QQuickItem *parent = nullptr);

    int repaintRequests() const { return m_repaintRequests; }

Q_SIGNALS:
    void repainted();

protected:
    void requestRepaint();

    /// Stores `value` into `field` and repaints when it differs; answers whether it changed.
    template<class T> bool assign(T &field, const T &value)
    {
        if (field == value)
            return false;
        field = value;
        requestRepaint();
        return true;
    }

private:
    int m_repaintRequests = 0;
};

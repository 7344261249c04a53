#pragma once

#include "core/services/billing/premium_plan.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <optional>

/// The paywall's plan tiles, one per plan in the order received. Roles: `code`, `name`, `chipLabel`
/// ("" for no chip), `chipTone` (a `ChipTone`), `priceLabel`, `periodLabel`, `perMonthLabel` ("" when
/// absent) and `selected`.
///
/// The chip, first match: a YEAR plan "Best value", or "Best value · Save N%" with a saving against the
/// monthly reference (solid); a lifetime plan "Pay once" (accent); any other plan with a saving
/// "Save N%" (accent). The monthly reference is the first plan whose interval is MONTH.
class PlanTileModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The paywall screen owns its plan tiles")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    /// The selected plan's row, −1 when none is: the keyboard enters the tiles there (or at the first).
    Q_PROPERTY(int selectedRow READ selectedRow NOTIFY selectedRowChanged)

public:
    enum Role {
        CodeRole = Qt::UserRole + 1,
        NameRole,
        ChipLabelRole,
        ChipToneRole,
        PriceLabelRole,
        PeriodLabelRole,
        PerMonthLabelRole,
        SelectedRole
    };

    struct Chip
    {
        QString label;
        int tone = 0;
        friend bool operator==(const Chip &, const Chip &) = default;
    };

    explicit PlanTileModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_plans.size()); }
    int selectedRow() const;

    /// Replaces the plans (a reset only when they differ) and marks `selectedCode`.
    void update(const QList<PremiumPlan> &plans, const std::optional<QString> &selectedCode);
    const PremiumPlan *plan(const QString &code) const;

    /// The chip of `plan` against the monthly reference of `plans` ("" label for none).
    static Chip chipFor(const PremiumPlan &plan, const QList<PremiumPlan> &plans);

Q_SIGNALS:
    void countChanged();
    void selectedRowChanged();

private:
    QList<PremiumPlan> m_plans;
    std::optional<QString> m_selected;
};

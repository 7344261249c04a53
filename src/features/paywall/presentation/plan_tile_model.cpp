/*
 * Feeds the plan tiles to the view from a copy of the plans and the selected code. `update` is the
 * single way in: a different list resets the whole model, while a mere change of selection
 * refreshes one role. Texts and chips are worked out when the view asks through `data`, so they
 * always reflect the stored list.
 */
#include "features/paywall/presentation/plan_tile_model.h"

#include "widgets/brand_style.h"

#include <algorithm>

PlanTileModel::PlanTileModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int PlanTileModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a tile, and tiles have no children.
    return parent.isValid() ? 0 : int(m_plans.size());
}

PlanTileModel::Chip PlanTileModel::chipFor(const PremiumPlan &plan, const QList<PremiumPlan> &plans)
{
    std::optional<PremiumPlan> monthly;
    for (const PremiumPlan &candidate : plans)
        if (candidate.interval == QLatin1String("MONTH")) {
            monthly = candidate;
            break;
        }
    // Stays absent without a saving to show, including whatever `savingsAgainst` decides when
    // there is no monthly plan.
    const std::optional<int> savings = plan.savingsAgainst(monthly);
    // Tested before the general saving case, which would otherwise claim yearly plans too. With a
    // saving of 40 the label ends in "Save 40%": `%1` is replaced and the last percent sign is
    // literal.
    if (plan.interval == QLatin1String("YEAR"))
        return {savings ? QStringLiteral("Best value · Save %1%").arg(*savings)
                        : QStringLiteral("Best value"),
                ChipTone::Solid};
    if (plan.isLifetime())
        return {QStringLiteral("Pay once"), ChipTone::Accent};
    if (savings)
        return {QStringLiteral("Save %1%").arg(*savings), ChipTone::Accent};
    return {};
}

QVariant PlanTileModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_plans.size())
        return {};
    const PremiumPlan &plan = m_plans.at(index.row());
    switch (role) {
    case CodeRole:
        return plan.code;
    case NameRole:
        return plan.name;
    case ChipLabelRole:
        // Depends on the whole list, since the monthly reference may sit in another row.
        return chipFor(plan, m_plans).label;
    case ChipToneRole:
        return chipFor(plan, m_plans).tone;
    case PriceLabelRole:
        return plan.priceLabel;
    case PeriodLabelRole:
        return plan.periodLabel();
    case PerMonthLabelRole:
        return plan.perMonthLabel().value_or(QString());
    case SelectedRole:
        return m_selected && *m_selected == plan.code;
    default:
        return {};
    }
}

QHash<int, QByteArray> PlanTileModel::roleNames() const
{
    // QML delegates bind to these names, so a rename here must be matched there.
    return {{CodeRole, "code"},
            {NameRole, "name"},
            {ChipLabelRole, "chipLabel"},
            {ChipToneRole, "chipTone"},
            {PriceLabelRole, "priceLabel"},
            {PeriodLabelRole, "periodLabel"},
            {PerMonthLabelRole, "perMonthLabel"},
            {SelectedRole, "selected"}};
}

void PlanTileModel::update(const QList<PremiumPlan> &plans, const std::optional<QString> &selectedCode)
{
    // PremiumPlan's equality leaves the name out; a renamed plan must still show its new name.
    const bool same =
        plans.size() == m_plans.size()
        && std::equal(plans.begin(), plans.end(), m_plans.begin(),
                      [](const PremiumPlan &a, const PremiumPlan &b) { return a == b && a.name == b.name; });
    if (!same) {
        // Both members change between begin and end, so a view that reads again after the reset
        // sees the new plans with the new selection.
        beginResetModel();
        m_plans = plans;
        m_selected = selectedCode;
        endResetModel();
        Q_EMIT countChanged();
        Q_EMIT selectedRowChanged();
        return;
    }
    if (selectedCode == m_selected)
        return;
    m_selected = selectedCode;
    // The old and the new selected tile both need a refresh, so the range covers all rows: 0 to 2
    // for three plans. An empty list has no valid index to report.
    if (!m_plans.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_plans.size()) - 1), {SelectedRole});
    Q_EMIT selectedRowChanged();
}

int PlanTileModel::selectedRow() const
{
    if (!m_selected)
        return -1;
    const auto found = std::find_if(m_plans.begin(), m_plans.end(),
                                    [this](const PremiumPlan &plan) { return plan.code == *m_selected; });
    // Also −1 when a code is selected but no plan carries it.
    return found == m_plans.end() ? -1 : int(found - m_plans.begin());
}

// The pointer refers to the model's own list and lasts until `update` replaces the plans; copy the
// plan to keep it longer.
const PremiumPlan *PlanTileModel::plan(const QString &code) const
{
    for (const PremiumPlan &plan : m_plans)
        if (plan.code == code)
            return &plan;
    return nullptr;
}

#pragma once

#include <QSortFilterProxyModel>

class ServerListModel;

/// "Top locations": the three least loaded locations of the whole list, lowest load first (fewer when
/// the list is shorter; locked ones included).
class TopLocationsModel : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit TopLocationsModel(ServerListModel &source, QObject *parent = nullptr);

    int count() const { return rowCount(); }

Q_SIGNALS:
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
};

#pragma once

#include <QSortFilterProxyModel>
#include <QString>

class ServerListModel;
class VpnServerEntity;

/// The locations that match a search, in list order: all of them for an empty query; otherwise those
/// whose lower-cased name, country name or location ("City, Country") contains the query.
class ServerSearchModel : public QSortFilterProxyModel
{
    Q_OBJECT
    /// The query as matched: the text given, trimmed and lower-cased.
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit ServerSearchModel(ServerListModel &source, QObject *parent = nullptr);

    QString query() const { return m_query; }
    void setQuery(const QString &text);
    int count() const { return rowCount(); }

    /// Whether `server` matches the (already trimmed, lower-cased) `query`.
    static bool matches(const VpnServerEntity &server, const QString &query);

Q_SIGNALS:
    void queryChanged();
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    ServerListModel &m_source;
    QString m_query;
};

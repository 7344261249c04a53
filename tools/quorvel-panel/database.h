#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>
#include <stdexcept>

/// A statement the database refused, or a database that cannot be opened.
class DatabaseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// The panel's state: one SQLite file ("panel.sqlite") in the data directory, through Qt SQL. Every value
/// reaches SQL as a bound parameter, never as text spliced into a statement.
///
/// The schema is created on first open and kept across restarts; its version is recorded so a later
/// panel can tell what it finds.
class Database
{
public:
    using Row = QVariantMap;

    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    /// Opens (creating when missing) the database in `directory`; throws `DatabaseError`.
    void open(const QString &directory);
    bool isOpen() const;

    /// Rows of a query, each by column name; throws `DatabaseError`.
    QList<Row> select(const QString &sql, const QVariantList &values = {});
    /// The first row, or nothing.
    std::optional<Row> selectOne(const QString &sql, const QVariantList &values = {});
    /// Runs a statement; answers the number of rows it changed. Throws `DatabaseError`.
    int execute(const QString &sql, const QVariantList &values = {});

    /// A transaction that rolls back unless committed.
    class Transaction
    {
    public:
        explicit Transaction(Database &database);
        ~Transaction();
        void commit();

    private:
        Database &m_database;
        bool m_done = false;
    };

private:
    void createSchema();

    QString m_connection;
    QSqlDatabase m_db;
};

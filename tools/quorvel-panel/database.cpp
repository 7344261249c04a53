#include "database.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>

namespace {

// Written to meta when the file is first set up and compared on later opens: a file that records 2
// is refused while this is 1, and a lower number is let through unchanged.
constexpr int SchemaVersion = 1;

// Runs in full on each open. IF NOT EXISTS leaves an existing table as it is, so a column edited
// here reaches new files only. The constraints carry rules of their own: a device has at most one
// tunnel, an address is used once per exit, and deleting a user removes their sessions and tunnels
// but keeps orders and telemetry with a null user.
const char *const Schema[] = {
    R"(CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS users (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        email TEXT NOT NULL UNIQUE COLLATE NOCASE,
        password_hash TEXT NOT NULL,
        name TEXT,
        country TEXT,
        email_verified INTEGER NOT NULL DEFAULT 0,
        created_at TEXT NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS devices (
        id TEXT PRIMARY KEY,
        user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        installation_id TEXT NOT NULL,
        platform TEXT, model TEXT, os_version TEXT, app_version TEXT, app_build INTEGER,
        created_at TEXT NOT NULL,
        last_seen_at TEXT NOT NULL,
        UNIQUE (user_id, installation_id)))",
    R"(CREATE TABLE IF NOT EXISTS sessions (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        device_id TEXT REFERENCES devices(id) ON DELETE CASCADE,
        token_digest TEXT NOT NULL UNIQUE,
        created_at TEXT NOT NULL,
        expires_at TEXT NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS email_codes (
        user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
        code_digest TEXT NOT NULL,
        sent_at TEXT NOT NULL,
        expires_at TEXT NOT NULL,
        attempts INTEGER NOT NULL DEFAULT 0))",
    R"(CREATE TABLE IF NOT EXISTS reset_links (
        token_digest TEXT PRIMARY KEY,
        user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        sent_at TEXT NOT NULL,
        expires_at TEXT NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS tunnels (
        id TEXT PRIMARY KEY,
        user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        device_id TEXT NOT NULL UNIQUE REFERENCES devices(id) ON DELETE CASCADE,
        exit_id TEXT NOT NULL,
        address TEXT NOT NULL,
        public_key TEXT NOT NULL,
        created_at TEXT NOT NULL,
        heartbeat_at TEXT NOT NULL,
        UNIQUE (exit_id, address)))",
    R"(CREATE TABLE IF NOT EXISTS orders (
        number TEXT PRIMARY KEY,
        user_id INTEGER REFERENCES users(id) ON DELETE SET NULL,
        plan_code TEXT NOT NULL,
        coupon_code TEXT,
        subtotal_minor INTEGER NOT NULL,
        discount_minor INTEGER NOT NULL,
        total_minor INTEGER NOT NULL,
        currency TEXT NOT NULL,
        status TEXT NOT NULL,
        created_at TEXT NOT NULL,
        updated_at TEXT NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS subscriptions (
        user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
        plan_code TEXT NOT NULL,
        order_number TEXT,
        expires_at TEXT NOT NULL,
        auto_renew INTEGER NOT NULL,
        platform TEXT NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS telemetry (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        user_id INTEGER REFERENCES users(id) ON DELETE SET NULL,
        device_id TEXT,
        name TEXT NOT NULL,
        occurred_at TEXT,
        properties TEXT,
        received_at TEXT NOT NULL))",
};

QString describe(const QSqlError &error)
{
    return error.text().isEmpty() ? QStringLiteral("unknown database error") : error.text();
}

} // namespace

Database::Database()
{
    // Qt keeps connections in a process-wide registry by name, and adding a name twice replaces
    // the earlier connection. The counter gives two Database objects the names ending in 1 and 2,
    // so they stay apart.
    static std::atomic<int> counter{0};
    m_connection = QStringLiteral("quorvel-panel-%1").arg(++counter);
}

Database::~Database()
{
    // The order matters: removeDatabase expects that no handle still refers to the connection, so
    // the member is replaced by an empty one first. When open() never got as far as addDatabase
    // there is nothing to remove.
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

void Database::open(const QString &directory)
{
    if (!QDir().mkpath(directory))
        throw DatabaseError("cannot create " + directory.toStdString());
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    if (!m_db.isValid())
        throw DatabaseError("the SQLite driver of Qt SQL is missing (package libqt6sql6-sqlite)");
    const QString path = QDir(directory).filePath(QStringLiteral("panel.sqlite"));
    // Made owner-only before SQLite opens it: SQLite gives its "-wal" and "-shm" files the database
    // file's mode, so they follow.
    if (QFile file(path); !file.exists() && !file.open(QIODevice::WriteOnly))
        throw DatabaseError("cannot create " + path.toStdString());
    // The side files may be left from an earlier run, so the mode is set on those too; a suffix
    // with no file is skipped.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFile::exists(path + suffix)
            && !QFile::setPermissions(path + suffix, QFile::ReadOwner | QFile::WriteOwner))
            throw DatabaseError("cannot make " + (path + suffix).toStdString() + " owner-only");
    }
    m_db.setDatabaseName(path);
    if (!m_db.open())
        throw DatabaseError(describe(m_db.lastError()).toStdString());
    execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    select(QStringLiteral("PRAGMA journal_mode = WAL"));
    execute(QStringLiteral("PRAGMA busy_timeout = 2000"));
    createSchema();
}

bool Database::isOpen() const { return m_db.isValid() && m_db.isOpen(); }

void Database::createSchema()
{
    // Tables and version row are written together: a throw anywhere below leaves through the
    // destructor, which rolls back, so no half-made schema remains.
    Transaction transaction(*this);
    for (const char *statement : Schema)
        execute(QString::fromLatin1(statement));
    const auto version = selectOne(QStringLiteral("SELECT value FROM meta WHERE key = 'schema'"));
    if (!version)
        execute(QStringLiteral("INSERT INTO meta (key, value) VALUES ('schema', ?)"),
                {QString::number(SchemaVersion)});
    else if (version->value(QStringLiteral("value")).toInt() > SchemaVersion)
        throw DatabaseError("the database was written by a newer panel");
    transaction.commit();
}

namespace {

/// Prepares `sql`, binds `values` in order and runs it; throws `DatabaseError`.
void run(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    if (!query.prepare(sql))
        throw DatabaseError(describe(query.lastError()).toStdString());
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw DatabaseError(describe(query.lastError()).toStdString());
}

} // namespace

QList<Database::Row> Database::select(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    run(query, sql, values);
    QList<Row> rows;
    while (query.next()) {
        // Two result columns with the same name share one key and the later one wins, so a join
        // needs aliases to keep both.
        const QSqlRecord record = query.record();
        Row row;
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i), record.value(i));
        rows.append(row);
    }
    return rows;
}

// Reads the whole result before taking its first row, so a query that can match many rows should
// limit itself.
std::optional<Database::Row> Database::selectOne(const QString &sql, const QVariantList &values)
{
    QList<Row> rows = select(sql, values);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.takeFirst();
}

int Database::execute(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(m_db);
    run(query, sql, values);
    return query.numRowsAffected();
}

Database::Transaction::Transaction(Database &database)
    : m_database(database)
{
    // If starting fails, the constructor throws and the destructor does not run, so a transaction
    // already open on the connection is not rolled back by this object.
    if (!m_database.m_db.transaction())
        throw DatabaseError(describe(m_database.m_db.lastError()).toStdString());
}

Database::Transaction::~Transaction()
{
    if (!m_done)
        m_database.m_db.rollback();
}

void Database::Transaction::commit()
{
    if (!m_database.m_db.commit())
        throw DatabaseError(describe(m_database.m_db.lastError()).toStdString());
    // Set only after the commit succeeded, so a failed one throws and is still rolled back by the
    // destructor.
    m_done = true;
}

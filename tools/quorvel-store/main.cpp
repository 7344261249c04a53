// quorvel-store: look into and edit the client's local store from a terminal.
//
//   quorvel-store [--dir DIR] dump | get KEY | put KEY JSON | delete KEY
//
// Without --dir it opens the client's own store in the user's documents directory. The client must not
// be running: the store is locked while it is open.

#include "core/store/store.h"
#include "core/utils/wait_for.h"
#include "store_json.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include <cstdio>

namespace {

constexpr const char *Usage = "usage: quorvel-store [--dir DIR] dump | get KEY | put KEY JSON | delete KEY\n";

// Returns the status instead of exiting, so main can write `return fail(...)` and its locals, the
// open box among them, are still destroyed.
int fail(const QString &message)
{
    std::fprintf(stderr, "quorvel-store: %s\n", qPrintable(message));
    return 1;
}

// Status 2 marks a command line that was not accepted; failures after that point give 1.
int usage()
{
    std::fputs(Usage, stderr);
    return 2;
}

void print(const Json &json) { std::printf("%s\n", json.dump(2).c_str()); }

// JSON object names are text, so a numeric key is written in decimal: 7 becomes "7".
QString keyText(const StoreKey &key)
{
    if (const auto *text = std::get_if<QString>(&key))
        return *text;
    return QString::number(std::get<std::uint32_t>(key));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);

    QString dir;
    // Only a leading --dir that has a value is taken. Alone, it stays in the list, is read as the
    // command below and ends in usage().
    if (args.size() >= 2 && args.first() == QLatin1String("--dir")) {
        dir = args.at(1);
        args = args.mid(2);
    }
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    // The exact number of arguments after the command, or -1 for an unknown one. The at(0) and
    // at(1) calls below rely on this check: `put k` brings 1 where 2 are expected and stops here.
    const qsizetype expected = command == QLatin1String("dump")                                        ? 0
                               : command == QLatin1String("get") || command == QLatin1String("delete") ? 1
                               : command == QLatin1String("put")                                       ? 2
                                                                                                       : -1;
    if (expected < 0 || args.size() != expected)
        return usage();

    // Parsed before the box is opened, so malformed text ends the run without touching the store.
    // With exceptions off, a parse error comes back as a discarded value; the handler below
    // catches only StoreError.
    Json parsed;
    if (command == QLatin1String("put")) {
        parsed = Json::parse(args.at(1).toStdString(), nullptr, /*allow_exceptions=*/false);
        if (parsed.is_discarded())
            return fail(QStringLiteral("not valid JSON: %1").arg(args.at(1)));
    }

    try {
        if (dir.isEmpty())
            dir = Store::documentsDirectory();
        std::unique_ptr<Box> box = Box::open(QString::fromLatin1(Store::BoxName), dir);

        if (command == QLatin1String("dump")) {
            Json out = Json::object();
            for (const StoreKey &key : box->keys())
                out[keyText(key).toStdString()] = storeValueToJson(*box->get(key));
            print(out);
        } else if (command == QLatin1String("get")) {
            // The argument is looked up as text even when it is all digits. A null pointer means
            // the key is absent, while a value of Kind::Null would print as null.
            const StoreValue *value = box->get(args.at(0));
            if (!value)
                return fail(QStringLiteral("no such key: %1").arg(args.at(0)));
            print(storeValueToJson(*value));
        } else if (command == QLatin1String("put")) {
            // put and remove return tasks; each is waited for, so it has finished before the box
            // is closed.
            waitForTask(box->put(args.at(0), jsonToStoreValue(parsed)));
        } else {
            if (!box->containsKey(args.at(0)))
                return fail(QStringLiteral("no such key: %1").arg(args.at(0)));
            waitForTask(box->remove(args.at(0)));
        }
        box->close();
    } catch (const StoreError &error) {
        return fail(QString::fromUtf8(error.what()));
    }
    return 0;
}

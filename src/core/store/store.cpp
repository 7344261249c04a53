/*
 * Owns the process's single box and finds the documents directory by running `xdg-user-dir`. The
 * box sits in a function-local static, empty until `openBox` fills it and again after `closeBox`.
 */
#include "core/store/store.h"

#include <QProcess>

namespace {

std::unique_ptr<Box> &openedBox()
{
    static std::unique_ptr<Box> box;
    return box;
}

} // namespace

namespace Store {

QString documentsDirectory()
{
    QProcess process;
    process.start(QStringLiteral("xdg-user-dir"), {QStringLiteral("DOCUMENTS")});
    QString directory;
    // Blocks the caller for up to ten seconds; a timeout, crash or non-zero exit leaves
    // `directory` empty and so ends in the throw below.
    if (process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0)
        directory = QString::fromLocal8Bit(process.readAllStandardOutput())
                        .section(QLatin1Char('\n'), 0, 0)
                        .trimmed();
    else
        process.kill();
    // The size check keeps a lone "/" intact.
    while (directory.size() > 1 && directory.endsWith(QLatin1Char('/')))
        directory.chop(1);
    if (directory.isEmpty())
        throw StoreError("Unable to get application documents directory");
    return directory;
}

Box &openBox(const QString &name, const QString &directory)
{
    openedBox().reset(); // release the lock of a previous box before taking the new one
    // If opening throws, the holder stays empty and `isOpen()` answers false.
    openedBox() = Box::open(name, directory);
    return *openedBox();
}

Box &box()
{
    Q_ASSERT_X(openedBox(), "Store::box", "the store is opened at start-up before anything reads it");
    return *openedBox();
}

bool isOpen() { return openedBox() != nullptr; }

void closeBox() { openedBox().reset(); }

} // namespace Store

// The registry: eager objects exist at registration, lazy ones on first lookup, and both are the same
// object on every lookup after that.

#include "app/init_service_locator.h"
#include "core/registry/service_locator.h"

#include <QTest>

namespace {

// The tests register and look up by this interface, never by the concrete type, so a lookup has to
// return the object through its base.
struct Greeter
{
    virtual ~Greeter() = default;
    virtual QString greet() const = 0;
};

struct CountingGreeter : Greeter
{
    // Counts constructor runs across all instances. Being static it outlives each test, so init()
    // sets it back to 0.
    static inline int constructed = 0;
    explicit CountingGreeter(QString word)
        : word(std::move(word))
    {
        ++constructed;
    }
    QString greet() const override { return word; }
    QString word;
};

struct Other
{
    int value = 7;
};

} // namespace

class TestServiceLocator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The registry is one process-wide object. Without the reset, the Other registered by the
        // lazy test would still be there when unregisteredLookupIsAnError expects the lookup to
        // throw.
        ServiceLocator::instance().reset();
        CountingGreeter::constructed = 0;
    }

    void eagerIsBuiltAtRegistration()
    {
        ServiceLocator::instance().registerEager<Greeter>(
            std::make_unique<CountingGreeter>(QStringLiteral("hi")));
        QCOMPARE(CountingGreeter::constructed, 1);
        QVERIFY(ServiceLocator::instance().isBuilt<Greeter>());
        // Compares addresses, since two separately built greeters would return the same word and
        // pass a comparison by value.
        QCOMPARE(&sl<Greeter>(), &sl<Greeter>());
        QCOMPARE(sl<Greeter>().greet(), QStringLiteral("hi"));
        QCOMPARE(CountingGreeter::constructed, 1);
    }

    void lazyIsBuiltOnceOnFirstLookup()
    {
        ServiceLocator::instance().registerLazy<Greeter>(
            [] { return std::make_unique<CountingGreeter>(QStringLiteral("lazy")); });
        ServiceLocator::instance().registerLazy<Other>([] { return std::make_unique<Other>(); });
        // Registering only stores the factory, so the count stays 0 until sl<Greeter>() runs it.
        QCOMPARE(CountingGreeter::constructed, 0);
        QVERIFY(ServiceLocator::instance().isRegistered<Greeter>());
        QVERIFY(!ServiceLocator::instance().isBuilt<Greeter>());

        Greeter &first = sl<Greeter>();
        QCOMPARE(CountingGreeter::constructed, 1);
        QCOMPARE(&sl<Greeter>(), &first);
        // Still 1 after a second lookup: the factory ran once and its object was kept.
        QCOMPARE(CountingGreeter::constructed, 1);
        QVERIFY(!ServiceLocator::instance().isBuilt<Other>()); // looking up one type builds no other
        QCOMPARE(sl<Other>().value, 7);
    }

    void unregisteredLookupIsAnError() { QVERIFY_THROWS_EXCEPTION(std::logic_error, sl<Other>()); }
};

QTEST_GUILESS_MAIN(TestServiceLocator)
#include "tst_service_locator.moc"

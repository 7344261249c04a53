/*
 * Checks the blending between the dark and light colour sets, the ThemeCubit that resolves the
 * stored mode and the desktop's preference to dark or light, and the AppTheme and AppTextStyles
 * singletons that turn the result and the window size into colours, sizes and fonts. Cubit tests
 * put a scratch store in place before building a cubit, because it takes its mode from the store
 * on construction. The singletons outlive each test, so a test that uses them sets the state it
 * starts from.
 */
#include "core/constants/store_keys.h"
#include "core/services/desktop/desktop_settings.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_colors.h"
#include "core/theme/theme_cubit.h"
#include "core/utils/wait_for.h"
#include "support/scratch_store.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

class ThemeTest : public QObject
{
    Q_OBJECT

private:
    // Reads the saved mode from the store box and not from a cubit, so it shows what was written.
    // A missing key and a value that is not text both come back as an empty string, which matches
    // no mode name.
    static QString storedMode()
    {
        const StoreValue *v = Store::box().get(QString::fromLatin1(StoreKeys::ThemeMode));
        return v && v->text() ? *v->text() : QString();
    }

private Q_SLOTS:
    // Runs before each test function and each data row. DesktopSettings is shared by the whole
    // process, so a scheme left by one test would otherwise reach the next.
    void init() { DesktopSettings::instance().setColorScheme(DesktopSettings::ColorScheme::Unknown); }

    void lerpHalfwayTakesTheOtherBrightness()
    {
        const ThemeColors &dark = ThemeColors::dark();
        const ThemeColors &light = ThemeColors::light();
        // Channels round to the nearest whole number with halves going up: green is (11 + 246) / 2
        // = 128.5, which becomes 129 or 0x81, and the hairline's alpha (20 + 23) / 2 = 21.5
        // becomes 22 or 0x16. The brightness flag cannot be blended and switches at 0.5.
        const ThemeColors mid = dark.lerp(light, 0.5);
        QVERIFY(!mid.isDark());
        QVERIFY(dark.lerp(light, 0.49).isDark());
        // 0x0A → 0xF4 and 0x0B → 0xF6 meet halfway; alpha stays opaque.
        QCOMPARE(mid.pageBackground, QColor::fromRgba(0xFF7F817D));
        // Both sets share the accent, so it does not move.
        QCOMPARE(mid.accent, dark.accent);
        // Translucent roles interpolate their alpha too: 0x14 → 0x17.
        QCOMPARE(mid.hairline.alpha(), 0x16);
        QCOMPARE(dark.lerp(light, 0.0), dark);
        QCOMPARE(dark.lerp(light, 1.0), light);
    }

    void lerpWithSomethingElseAnswersTheReceiver()
    {
        const ThemeColors &dark = ThemeColors::dark();
        QCOMPARE(dark.lerp(QVariant(QStringLiteral("light")), 0.7), dark);
        QCOMPARE(dark.lerp(QVariant::fromValue(ThemeColors::light()), 1.0), ThemeColors::light());
    }

    void firstStartIsDarkAndAToggleIsRemembered()
    {
        ScratchStore store;
        ThemeCubit cubit(DesktopSettings::instance(), nullptr);
        QCOMPARE(cubit.mode(), ThemeCubit::Dark);
        QVERIFY(cubit.isDark());

        cubit.changeTheme();
        QCOMPARE(cubit.mode(), ThemeCubit::Light);
        QVERIFY(!cubit.isDark());
        // Read without waiting for a task, so the new mode has to be visible in the box as soon as
        // changeTheme() returns.
        QCOMPARE(storedMode(), QStringLiteral("light"));

        // The write reaches the disk: a restart reads "light".
        store.reopen();
        ThemeCubit restarted(DesktopSettings::instance(), nullptr);
        QCOMPARE(restarted.mode(), ThemeCubit::Light);

        restarted.changeTheme();
        QCOMPARE(restarted.mode(), ThemeCubit::Dark);
        QCOMPARE(storedMode(), QStringLiteral("dark"));
    }

    void storedModeIsRead_data()
    {
        QTest::addColumn<StoreValue>("stored");
        QTest::addColumn<int>("mode");
        QTest::newRow("system") << StoreValue("system") << int(ThemeCubit::System);
        QTest::newRow("light") << StoreValue("light") << int(ThemeCubit::Light);
        QTest::newRow("dark") << StoreValue("dark") << int(ThemeCubit::Dark);
        // These three rows share the fallback: anything but an exact lower-case name in text form
        // gives Dark, the same mode as an empty store.
        QTest::newRow("unknown name stays dark") << StoreValue("purple") << int(ThemeCubit::Dark);
        QTest::newRow("wrong kind stays dark") << StoreValue(3) << int(ThemeCubit::Dark);
        QTest::newRow("upper case is not a name") << StoreValue("Light") << int(ThemeCubit::Dark);
    }

    void storedModeIsRead()
    {
        QFETCH(StoreValue, stored);
        QFETCH(int, mode);
        ScratchStore store;
        waitForTask(store.box().put(QString::fromLatin1(StoreKeys::ThemeMode), stored));
        ThemeCubit cubit(DesktopSettings::instance(), nullptr);
        QCOMPARE(int(cubit.mode()), mode);
    }

    void systemFollowsTheDesktop()
    {
        ScratchStore store;
        waitForTask(store.box().put(QString::fromLatin1(StoreKeys::ThemeMode), StoreValue("system")));
        ThemeCubit cubit(DesktopSettings::instance(), nullptr);
        QCOMPARE(cubit.mode(), ThemeCubit::System);
        // No portal answer: dark.
        QVERIFY(cubit.isDark());

        QSignalSpy looks(&cubit, &ThemeCubit::isDarkChanged);
        DesktopSettings::instance().setColorScheme(DesktopSettings::ColorScheme::Light);
        QVERIFY(!cubit.isDark());
        DesktopSettings::instance().setColorScheme(DesktopSettings::ColorScheme::Dark);
        QVERIFY(cubit.isDark());
        // Unknown already counted as dark, so the two changes are dark to light and light to dark.
        QCOMPARE(looks.size(), 2);

        // A toggle from "system" goes to dark, whatever the desktop prefers.
        DesktopSettings::instance().setColorScheme(DesktopSettings::ColorScheme::Light);
        cubit.changeTheme();
        QCOMPARE(cubit.mode(), ThemeCubit::Dark);
        QVERIFY(cubit.isDark());
        QCOMPARE(storedMode(), QStringLiteral("dark"));
    }

    void portalColorScheme_data()
    {
        QTest::addColumn<uint>("value");
        QTest::addColumn<int>("scheme");
        QTest::newRow("no preference") << 0u << int(DesktopSettings::ColorScheme::Unknown);
        QTest::newRow("prefer dark") << 1u << int(DesktopSettings::ColorScheme::Dark);
        QTest::newRow("prefer light") << 2u << int(DesktopSettings::ColorScheme::Light);
        QTest::newRow("out of range") << 7u << int(DesktopSettings::ColorScheme::Unknown);
    }

    void portalColorScheme()
    {
        QFETCH(uint, value);
        QFETCH(int, scheme);
        QCOMPARE(int(DesktopSettings::schemeFromPortal(value)), scheme);
    }

    void themeChangeAnimatesToTheNewSet()
    {
        ScratchStore store;
        ThemeCubit &cubit = ThemeCubit::instance();
        // The shared cubit may hold a mode from earlier; starting from Dark makes the toggle below
        // lead to Light. Setting the colours at once then gives the animation a known start.
        cubit.setDark();
        AppTheme &theme = AppTheme::instance();
        theme.followThemeCubit(cubit);
        theme.setColorsNow(ThemeColors::dark());

        QSignalSpy steps(&theme, &AppTheme::colorsChanged);
        cubit.changeTheme();
        // Still dark straight after the toggle: the change is animated.
        QVERIFY(theme.colors().pageBackground != ThemeColors::light().pageBackground);
        QTRY_COMPARE_WITH_TIMEOUT(theme.colors(), ThemeColors::light(), 2000);
        QVERIFY2(steps.size() > 2, "the colours pass through intermediate sets");
        cubit.changeTheme();
        QTRY_COMPARE_WITH_TIMEOUT(theme.colors(), ThemeColors::dark(), 2000);
    }

    void textStylesFollowTheAdaptiveUnits()
    {
        AppTheme &theme = AppTheme::instance();
        AppTextStyles &styles = AppTextStyles::instance();
        theme.setWindowSize(QSizeF(1040, 700));
        TextStyle hero = styles.displayHero();
        QCOMPARE(hero.font.family(), QStringLiteral("Urbanist"));
        QCOMPARE(hero.font.pixelSize(), 40);
        QCOMPARE(hero.font.weight(), QFont::Bold);
        // QFont keeps letter spacing in 1/64 px.
        QVERIFY(qAbs(hero.font.letterSpacing() - -0.8) < 1.0 / 64);
        QCOMPARE(hero.lineHeight, 1.02);
        QVERIFY(qAbs(styles.eyebrow().font.letterSpacing() - 0.12 * 11) < 1.0 / 64);
        QCOMPARE(styles.bodyMedium().color, theme.colors().inkMuted);

        // Twice as wide: fonts and widths scale with the width, radii with the smaller factor.
        QSignalSpy changed(&styles, &AppTextStyles::changed);
        // The width factor is 2080 / 1040 = 2 and the height factor 700 / 700 = 1. The 40 px hero
        // grows to 80, while the card radius takes the smaller factor and stays at 20.
        theme.setWindowSize(QSizeF(2080, 700));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(styles.displayHero().font.pixelSize(), 80);
        QCOMPARE(theme.gap16(), 32.0);
        QCOMPARE(theme.radiusCard(), 20.0);
        theme.setWindowSize(QSizeF(1040, 700));
    }

    // 12.5 px stays 12.5 px: rounding it to 13 would set the small body and the medium label a size too big.
    void fractionalSizesAreKept()
    {
        AppTheme::instance().setWindowSize(QSizeF(1040, 700));
        const AppTextStyles &styles = AppTextStyles::instance();
        for (const TextStyle &style :
             {styles.bodySmall(), styles.labelMedium(), styles.bodyMedium().withSize(12.5)}) {
            QCOMPARE(style.size, 12.5);
            // QFont holds pixel sizes as whole numbers, so a fractional size is carried in points
            // and converted back here: at 96 dpi, 12.5 px is 9.375 pt, and 9.375 * 96 / 72 = 12.5.
            const qreal dpi = qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchY());
            const qreal shown = style.font.pointSizeF() * dpi / 72.0;
            QVERIFY2(qAbs(shown - 12.5) < 0.01, qPrintable(QString::number(shown)));
        }
        // pixelSize() answers -1 for a font sized in points, so this also shows that whole sizes
        // are still set in pixels.
        QCOMPARE(styles.labelLarge().font.pixelSize(), 14);
        // A changed letter spacing keeps the rest of the style.
        const TextStyle spaced = styles.eyebrow().withLetterSpacing(1.1);
        QCOMPARE(spaced.font.weight(), styles.eyebrow().font.weight());
        QCOMPARE(spaced.font.pixelSize(), styles.eyebrow().font.pixelSize());
        QVERIFY(qAbs(spaced.font.letterSpacing() - 1.1) < 1.0 / 64);
    }
};

// The fonts and the primary screen need a QGuiApplication, which the guiless main does not create.
QTEST_MAIN(ThemeTest)
#include "tst_theme.moc"

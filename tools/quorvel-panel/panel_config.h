#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>

/// What the panel was told on its command line.
struct PanelConfig
{
    enum class Mode {
        /// The panel itself (the default).
        Panel,
        /// The root side of the exit lab, driven by a panel over its standard input.
        LabKeeper,
        /// The speed test and address lookup of one exit, inside that exit's network namespace.
        ExitService,
    };
    enum class Lab {
        /// Build the lab when root rights are at hand (root, or `sudo -n`), else run without it.
        Auto,
        Off,
        /// Refuse to start without the lab.
        Required,
    };

    Mode mode = Mode::Panel;
    /// Where the state lives (SQLite database and the lab's keys).
    QString dataDirectory;
    QHostAddress listenAddress = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 8077;
    /// The address the pages and links of the panel are reached at ("http://127.0.0.1:8077").
    QString publicUrl;
    Lab lab = Lab::Auto;
    /// Names of the lab's namespaces and links begin with this and "-" (at most 4 characters, so
    /// every link name fits the kernel's 15).
    QString labPrefix = QStringLiteral("qvl");
    /// The port of the outside services (speed test, address lookup) on the lab's service address,
    /// and on loopback when the panel runs without the lab.
    quint16 servicePort = 8078;
    /// Sign-up asks for a browser challenge (off by default).
    bool attestation = false;

    // Exit-service mode.
    QString serviceIdentity;
    QString readyFile;

    // Lab-keeper mode: the process the lab belongs to; whether only a killed keeper's leftovers are to
    // be removed.
    qint64 ownerPid = 0;
    bool cleanOnly = false;

    /// A keeper `scripts/run` started as root, as the descriptors of its output and input; -1: none
    /// (the panel starts its own when the lab is wanted).
    int labFromKeeper = -1;
    int labToKeeper = -1;

    /// Whether `prefix` may name the lab's namespaces and links: 2 to 4 lower-case letters or digits,
    /// beginning with a letter, and none of the prefixes the kernel, container runtimes and network
    /// tools give their own links ("br", "wg", "veth", …), so clean-up can never meet a stranger's.
    static bool labPrefixAllowed(const QString &prefix);

    /// Parses `arguments` (the program name first). On a mistake answers false with the reason in
    /// `error`; `--help` answers false with the usage in `error` and `helpShown` set.
    static bool parse(const QStringList &arguments, PanelConfig &config, QString &error, bool &helpShown);
};

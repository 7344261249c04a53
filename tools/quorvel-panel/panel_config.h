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

    // Lab-keeper mode: the panel process the lab belongs to.
    qint64 ownerPid = 0;

    /// Parses `arguments` (the program name first). On a mistake answers false with the reason in
    /// `error`; `--help` answers false with the usage in `error` and `helpShown` set.
    static bool parse(const QStringList &arguments, PanelConfig &config, QString &error, bool &helpShown);
};

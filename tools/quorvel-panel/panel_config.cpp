/*
 * Turns the command line into a PanelConfig, or into a reason why it can't be used. parse reads
 * the arguments, deals with help and stray words, then converts and checks the values one after
 * another, stopping at the first mistake. The mode is settled early, because the state directory
 * and the public address are worked out for the panel itself and not for its two helper modes.
 * labPrefixAllowed is the separate test for the name prefix, and parse applies it in every mode.
 */
#include "panel_config.h"

#include <QCommandLineParser>
#include <QDir>
#include <QRegularExpression>

bool PanelConfig::labPrefixAllowed(const QString &prefix)
{
    // One letter and one to three more letters or digits: "qvl" and "q1" pass, while "q", "1ab",
    // "Qvl" and "qvlab" do not.
    static const QRegularExpression shape(QStringLiteral("^[a-z][a-z0-9]{1,3}$"));
    // Compared as whole prefixes, so "br" is refused but "bra" is not. Longer names are listed by
    // their first letters, such as "dock", because the shape above lets no more than four
    // characters through.
    static const QStringList taken = {
        QStringLiteral("br"),   QStringLiteral("wg"),   QStringLiteral("veth"), QStringLiteral("eth"),
        QStringLiteral("en"),   QStringLiteral("enp"),  QStringLiteral("eno"),  QStringLiteral("ens"),
        QStringLiteral("wl"),   QStringLiteral("wlp"),  QStringLiteral("wlan"), QStringLiteral("ww"),
        QStringLiteral("lo"),   QStringLiteral("tun"),  QStringLiteral("tap"),  QStringLiteral("vir"),
        QStringLiteral("virb"), QStringLiteral("dock"), QStringLiteral("vnet"), QStringLiteral("bond"),
        QStringLiteral("team"), QStringLiteral("vlan"), QStringLiteral("ppp"),  QStringLiteral("sit"),
        QStringLiteral("gre"),  QStringLiteral("ip6"),  QStringLiteral("vxl"),  QStringLiteral("cali"),
        QStringLiteral("flan"), QStringLiteral("cni"),  QStringLiteral("kube"), QStringLiteral("lxc"),
        QStringLiteral("lxd"),  QStringLiteral("lxdb"), QStringLiteral("ovs"),  QStringLiteral("tail"),
        QStringLiteral("zt"),   QStringLiteral("nm"),   QStringLiteral("cni0"), QStringLiteral("usb"),
        QStringLiteral("ib"),   QStringLiteral("can"),  QStringLiteral("dm"),   QStringLiteral("macv"),
        QStringLiteral("ipvl"), QStringLiteral("dumm"), QStringLiteral("qvo"),  QStringLiteral("qvb"),
        QStringLiteral("qbr"),  QStringLiteral("pod"),  QStringLiteral("cil"),  QStringLiteral("vmn"),
    };
    return shape.match(prefix).hasMatch() && !taken.contains(prefix);
}

// config is filled in as the checks proceed, so after a false answer it may hold a mix of new and
// old values and should not be used.
bool PanelConfig::parse(const QStringList &arguments, PanelConfig &config, QString &error, bool &helpShown)
{
    helpShown = false;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The local Quorvel panel: accounts, devices, the location catalogue, tunnels, billing and telemetry "
        "for the client, with an exit lab of WireGuard locations in network namespaces when it has root "
        "rights."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    const QCommandLineOption data(QStringLiteral("data"),
                                  QStringLiteral("State directory (created when missing)."),
                                  QStringLiteral("dir"));
    // With a default, value() returns that text when the option is absent, so the checks below run
    // on defaults as well. It also means these texts, not the initialisers in PanelConfig, decide
    // the result; a changed default has to be changed in both places.
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Address to listen on (127.0.0.1)."),
                                    QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port of the panel (8077)."),
                                  QStringLiteral("port"), QStringLiteral("8077"));
    // Has no default of its own, since the address depends on the listen address and port; isSet
    // tells the cases apart further down.
    const QCommandLineOption publicUrl(
        QStringLiteral("public-url"),
        QStringLiteral("Base address of the panel's pages (http://<listen>:<port>)."), QStringLiteral("url"));
    const QCommandLineOption lab(QStringLiteral("lab"),
                                 QStringLiteral("Exit lab: auto, off or required (auto)."),
                                 QStringLiteral("mode"), QStringLiteral("auto"));
    const QCommandLineOption prefix(QStringLiteral("lab-prefix"),
                                    QStringLiteral("Name prefix of the lab's namespaces and links (qvl)."),
                                    QStringLiteral("prefix"), QStringLiteral("qvl"));
    const QCommandLineOption servicePort(QStringLiteral("service-port"),
                                         QStringLiteral("Port of the speed test and address lookup (8078)."),
                                         QStringLiteral("port"), QStringLiteral("8078"));
    // Without a value name this is a plain switch, read with isSet; the same holds for the keeper,
    // exit-service and clean options.
    const QCommandLineOption attestation(QStringLiteral("attestation"),
                                         QStringLiteral("Ask for the browser challenge at sign-up."));
    const QCommandLineOption keeper(QStringLiteral("lab-keeper"),
                                    QStringLiteral("Internal: the lab's root side."));
    const QCommandLineOption owner(QStringLiteral("owner-pid"), QStringLiteral("Internal: the owning panel."),
                                   QStringLiteral("pid"));
    const QCommandLineOption exitService(QStringLiteral("exit-service"),
                                         QStringLiteral("Internal: one exit's outside services."));
    const QCommandLineOption identity(QStringLiteral("identity"),
                                      QStringLiteral("Internal: the exit as JSON."), QStringLiteral("json"));
    const QCommandLineOption clean(
        QStringLiteral("clean"),
        QStringLiteral("Internal: the keeper only removes a killed lab's leftovers."));
    const QCommandLineOption labFds(
        QStringLiteral("lab-fds"),
        QStringLiteral("Internal: a running lab keeper's output and input descriptors (<from>,<to>)."),
        QStringLiteral("fds"));
    const QCommandLineOption ready(QStringLiteral("ready-file"),
                                   QStringLiteral("Internal: written once listening."),
                                   QStringLiteral("path"));
    // An option that is declared above but left out of this list would be rejected as unknown.
    parser.addOptions({help, data, listen, port, publicUrl, lab, prefix, servicePort, attestation, keeper,
                       owner, exitService, identity, ready, clean, labFds});
    // parse(), unlike process(), neither prints nor exits, which leaves the caller to report the
    // error. An unknown option fails here even when --help is also given.
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return false;
    }
    // Comes before the value checks, so "--help --port 0" still shows the usage.
    if (parser.isSet(help)) {
        helpShown = true;
        error = parser.helpText();
        return false;
    }
    // Values are taken from options alone: "--port 9000 9001" is refused with 9001 named, rather
    // than the second number being silently dropped.
    if (!parser.positionalArguments().isEmpty()) {
        error = QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments().constFirst());
        return false;
    }

    const auto portValue = [&error](const QString &text, quint16 &out) {
        bool ok = false;
        const uint value = text.toUInt(&ok);
        // The range is tested on the wider type, because 65536 cast to quint16 would wrap to 0.
        // Zero is refused too, as the public address built below needs the real port number. out
        // is left alone on failure.
        if (!ok || value == 0 || value > 65535) {
            error = QStringLiteral("Not a port: %1").arg(text);
            return false;
        }
        out = quint16(value);
        return true;
    };

    // The keeper switch wins if both helper switches are given.
    config.mode = parser.isSet(keeper)        ? Mode::LabKeeper
                  : parser.isSet(exitService) ? Mode::ExitService
                                              : Mode::Panel;
    // Takes numeric IPv4 or IPv6 addresses; a host name such as localhost is not looked up and
    // fails.
    if (!config.listenAddress.setAddress(parser.value(listen))) {
        error = QStringLiteral("Not an address: %1").arg(parser.value(listen));
        return false;
    }
    if (!portValue(parser.value(port), config.port)
        || !portValue(parser.value(servicePort), config.servicePort))
        return false;

    // The comparison is exact, so "Auto" or an empty value ends in the error below.
    const QString labMode = parser.value(lab);
    if (labMode == QLatin1String("auto"))
        config.lab = Lab::Auto;
    else if (labMode == QLatin1String("off"))
        config.lab = Lab::Off;
    else if (labMode == QLatin1String("required"))
        config.lab = Lab::Required;
    else {
        error = QStringLiteral("--lab takes auto, off or required");
        return false;
    }
    // The prefix names links and namespaces that are created and deleted as root: letters and digits only.
    config.labPrefix = parser.value(prefix);
    // Checked even when the lab is off, and in the keeper as well, so the side with root rights
    // applies the same rule to its own arguments instead of relying on the panel that started it.
    if (!labPrefixAllowed(config.labPrefix)) {
        error =
            QStringLiteral("--lab-prefix takes 2 to 4 lower-case letters or digits, beginning with a letter, "
                           "and not a prefix other links use (br, wg, veth, eth, tun, …)");
        return false;
    }
    config.cleanOnly = parser.isSet(clean);
    if (parser.isSet(labFds)) {
        const QStringList fds = parser.value(labFds).split(QLatin1Char(','));
        bool fromOk = false;
        bool toOk = false;
        // "5,6" gives 5 for reading from the keeper and 6 for writing to it. With one or three
        // parts toInt is never called, both flags stay false and the test below refuses the value.
        config.labFromKeeper = fds.size() == 2 ? fds.at(0).toInt(&fromOk) : -1;
        config.labToKeeper = fds.size() == 2 ? fds.at(1).toInt(&toOk) : -1;
        // Descriptors 0 to 2 are standard input, output and error, so they can't be the keeper's
        // pipes.
        if (!fromOk || !toOk || config.labFromKeeper < 3 || config.labToKeeper < 3) {
            error = QStringLiteral("--lab-fds takes two descriptors above 2: <from>,<to>");
            return false;
        }
    }
    config.attestation = parser.isSet(attestation);
    config.serviceIdentity = parser.value(identity);
    config.readyFile = parser.value(ready);
    // A missing or non-numeric value becomes 0, the same as the field's default.
    config.ownerPid = parser.value(owner).toLongLong();

    // The helper modes return without needing --data, and their dataDirectory and publicUrl stay
    // as they were.
    if (config.mode == Mode::Panel) {
        if (!parser.isSet(data)) {
            error = QStringLiteral("--data <dir> is required");
            return false;
        }
        // Made absolute now, so a later change of the working directory does not move the state.
        config.dataDirectory = QDir(parser.value(data)).absolutePath();
        // An IPv6 address needs brackets in a URL, or its colons would run into the one before the
        // port: ::1 with port 8077 becomes [::1]:8077.
        const QString host = config.listenAddress.protocol() == QAbstractSocket::IPv6Protocol
                                 ? QLatin1Char('[') + config.listenAddress.toString() + QLatin1Char(']')
                                 : config.listenAddress.toString();
        config.publicUrl = parser.isSet(publicUrl)
                               ? parser.value(publicUrl)
                               : QStringLiteral("http://%1:%2").arg(host).arg(config.port);
        // Every trailing slash goes, not just one, so that a path beginning with "/" can be
        // appended without doubling it.
        while (config.publicUrl.endsWith(QLatin1Char('/')))
            config.publicUrl.chop(1);
    }
    return true;
}

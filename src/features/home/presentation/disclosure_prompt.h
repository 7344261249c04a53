#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

/// The one-time explanation before the first connect (the disclosure sheet): its three answers. The
/// sheet closes on `finished` and hands the answer to whoever asked. Lives as long as its sheet.
class DisclosurePrompt : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// True while the acceptance is being written ("I agree, connect" is inert meanwhile).
    Q_PROPERTY(bool agreeing READ agreeing NOTIFY agreeingChanged)

public:
    explicit DisclosurePrompt(QObject *parent = nullptr);

    bool agreeing() const { return m_agreeing; }

    /// "I agree, connect": stores the acceptance, waits for the write, then (if still there) finishes
    /// with true. A failed write is logged and still counts as agreement for this connect; the sheet is
    /// then shown again next time.
    Q_INVOKABLE void agree();
    QCoro::Task<> agreeAndFinish();
    /// "Read the full Privacy Policy": finishes with false, then stacks the web page (route "webview")
    /// titled "Privacy Policy" with the privacy address of the remote configuration.
    Q_INVOKABLE void readPolicy();
    /// "Not now": finishes with false.
    Q_INVOKABLE void decline();

Q_SIGNALS:
    void agreeingChanged();
    void finished(bool accepted);

private:
    bool m_agreeing = false;
};

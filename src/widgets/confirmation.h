#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

/// One yes-or-no question a screen's controller puts to the user, shown by `ConfirmationDialog`: a
/// title, a message, a "Cancel"-style button that answers false and a confirming button in the danger
/// colour that answers true. Dismissing the dialog answers false.
///
/// The controller awaits `ask`; the dialog shows while `open` is true and answers through `answer`.
/// One question at a time: asking while another is open answers the open one false first. A question
/// still open when this object goes (its screen closed) is answered false, so no caller waits forever;
/// an awaiting caller must therefore check that its screen still exists before touching it.
class PendingAnswer;

class Confirmation : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A screen's controller owns its confirmation")
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY changed)
    Q_PROPERTY(QString cancelLabel READ cancelLabel NOTIFY changed)

public:
    explicit Confirmation(QObject *parent = nullptr);
    ~Confirmation() override;

    bool isOpen() const { return m_open; }
    QString title() const { return m_title; }
    QString message() const { return m_message; }
    QString confirmLabel() const { return m_confirmLabel; }
    QString cancelLabel() const { return m_cancelLabel; }

    /// Shows the question and completes with the user's answer.
    QCoro::Task<bool> ask(QString title, QString message, QString confirmLabel,
                          QString cancelLabel = QStringLiteral("Cancel"));

    /// The user's answer (the confirm button true; "Cancel", Escape or a click outside false). Ignored
    /// when no question is open.
    Q_INVOKABLE void answer(bool confirmed);

Q_SIGNALS:
    void changed();

private:
    bool m_open = false;
    QString m_title;
    QString m_message;
    QString m_confirmLabel;
    QString m_cancelLabel;
    /// Where the open question's answer goes; the asking task owns it.
    QPointer<PendingAnswer> m_pending;
};

#pragma once

#include <QObject>

/// A yes-or-no answer that a task awaits while a sheet or a dialog asks the user (`given`). The first
/// answer counts; later ones are ignored, and an answer given before anyone awaits it is kept (`value`).
/// Whoever asks gives false when it goes away unanswered, so the awaiting task always ends; the task
/// owns the object and deletes it (later) once answered.
class PendingAnswer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void give(bool value)
    {
        if (m_given)
            return;
        m_given = true;
        m_value = value;
        Q_EMIT given(value);
    }
    bool isGiven() const { return m_given; }
    bool value() const { return m_value; }

Q_SIGNALS:
    void given(bool value);

private:
    bool m_given = false;
    bool m_value = false;
};

#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

/// The edit-profile screen's state: the two fields (prefilled from the user record), their error texts
/// and the save.
///
/// The country keeps only the letters A–Z and a–z typed or pasted, at most two, shown in capitals. Saving
/// refuses a country that is neither empty nor two letters; otherwise it sends the trimmed name and the
/// upper-cased country. The panel's per-field messages land under their fields; a failure without one
/// toasts. Success toasts "Profile updated." and goes back while the page is still there.
class EditProfileForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString country READ country WRITE setCountry NOTIFY changed)
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
    Q_PROPERTY(QString countryError READ countryError NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString emailNote READ emailNote NOTIFY changed)
    Q_PROPERTY(int nameMaxLength READ nameMaxLength CONSTANT)

public:
    static constexpr int NameMaxLength = 120;

    explicit EditProfileForm(QObject *parent = nullptr);

    QString name() const { return m_name; }
    /// Cut to 120 characters.
    void setName(const QString &name);
    QString country() const { return m_country; }
    /// Filtered by `filterCountry`.
    void setCountry(const QString &text);
    QString nameError() const { return m_nameError; }
    QString countryError() const { return m_countryError; }
    bool busy() const { return m_busy; }
    /// "Your email address is <email> (or "not set"). Contact support if it needs to change."
    QString emailNote() const;
    int nameMaxLength() const { return NameMaxLength; }

    /// `text` with everything but A–Z and a–z removed, at most two letters, upper-cased.
    Q_INVOKABLE static QString filterCountry(const QString &text);

    /// "Save changes" (ignored while busy).
    Q_INVOKABLE void save();
    QCoro::Task<> runSave();
    Q_INVOKABLE void back();

Q_SIGNALS:
    void changed();

private:
    QString m_name;
    QString m_country;
    QString m_nameError;
    QString m_countryError;
    QString m_email;
    bool m_busy = false;
};

#pragma once
// The application's error classes. Each has immutable fields and a fixed text form: the text
// the debug log stores under "erreur", the change queue keeps for a failed change, and error
// states and snackbars show.
#include <QByteArray>
#include <QString>
#include <exception>
#include <optional>

class ExceptionQuorbelin : public std::exception {
public:
    virtual QString texte() const = 0;
    const char* what() const noexcept override;

    // The application's own words in the texts below ("après 3 tentatives", "Connexion
    // annulée") come from the translation tables once these give them (the translation facility
    // sets this when it is first used: this level cannot reach it); French before. `nombre`
    // goes to the text as its count.
    using Traduction = QString (*)(const char* cle, int nombre);
    static void definirTraduction(Traduction traduction);

private:
    mutable QByteArray _what;
};

// A plain error carrying an already translated message; its text form is the message.
class ErreurSimple : public ExceptionQuorbelin {
public:
    explicit ErreurSimple(QString message) : _message(std::move(message)) {}
    const QString& message() const { return _message; }
    QString texte() const override { return _message; }

private:
    QString _message;
};

class ApiException : public ExceptionQuorbelin {
public:
    explicit ApiException(QString message, std::optional<int> code = std::nullopt)
        : _message(std::move(message)), _code(code) {}
    const QString& message() const { return _message; }
    std::optional<int> code() const { return _code; }
    QString texte() const override;

private:
    QString _message;
    std::optional<int> _code;
};

class MysqlException : public ExceptionQuorbelin {
public:
    explicit MysqlException(QString message, std::optional<int> code = std::nullopt)
        : _message(std::move(message)), _code(code) {}
    const QString& message() const { return _message; }
    std::optional<int> code() const { return _code; }
    QString texte() const override;

private:
    QString _message;
    std::optional<int> _code;
};

class ValidationException : public ExceptionQuorbelin {
public:
    ValidationException(QString message, QString champ) : _message(std::move(message)), _champ(std::move(champ)) {}
    const QString& message() const { return _message; }
    const QString& champ() const { return _champ; }
    QString texte() const override;

private:
    QString _message;
    QString _champ;
};

class ConfigurationException : public ExceptionQuorbelin {
public:
    explicit ConfigurationException(QString message) : _message(std::move(message)) {}
    const QString& message() const { return _message; }
    QString texte() const override;

private:
    QString _message;
};

class ReseauException : public ExceptionQuorbelin {
public:
    explicit ReseauException(QString message, int tentatives = 0) : _message(std::move(message)), _tentatives(tentatives) {}
    const QString& message() const { return _message; }
    int tentatives() const { return _tentatives; }
    QString texte() const override;

private:
    QString _message;
    int _tentatives;
};

// An answer of the shop that cannot be read as JSON or XML where it has to be: neither a
// refusal of the shop (ApiException) nor a failure to reach it (ReseauException).
class ErreurFormat : public ExceptionQuorbelin {
public:
    explicit ErreurFormat(QString message) : _message(std::move(message)) {}
    const QString& message() const { return _message; }
    QString texte() const override;

private:
    QString _message;
};

class ConnexionAnnuleeException : public ExceptionQuorbelin {
public:
    QString texte() const override;
};

class SuppressionAnnuleeException : public ExceptionQuorbelin {
public:
    SuppressionAnnuleeException(QString message, int supprimes, int total)
        : _message(std::move(message)), _supprimes(supprimes), _total(total) {}
    const QString& message() const { return _message; }
    int supprimes() const { return _supprimes; }
    int total() const { return _total; }
    QString texte() const override;

private:
    QString _message;
    int _supprimes;
    int _total;
};

// A change of an entity's shop list that would remove a shop while the change goes through
// the shop's API, which cannot take a shop away. State holders catch it by type and show its
// message as a warning, keeping their list.
class LimitationApiException : public ExceptionQuorbelin {
public:
    explicit LimitationApiException(QString message) : _message(std::move(message)) {}
    const QString& message() const { return _message; }
    QString texte() const override { return _message; }

private:
    QString _message;
};

// The text form of any caught error: ours give their text form, others their what().
QString texteErreur(const std::exception& erreur);
QString texteErreur(std::exception_ptr erreur);

#pragma once
// The secure credential store: secrets kept by the system (the desktop keyring) rather than
// in our files, one entry per (service, key). Every operation is asynchronous; a store that
// cannot be reached fails with an ErreurSimple carrying a translated message.
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class CoffreIdentifiants {
public:
    virtual ~CoffreIdentifiants() = default;

    // The secret, or nothing when the store has no entry for it.
    virtual QCoro::Task<std::optional<QString>> lire(QString service, QString cle) = 0;
    virtual QCoro::Task<> ecrire(QString service, QString cle, QString valeur) = 0;
    // Names an entry in the desktop's keyring manager, so the user can tell entries apart; the
    // name is never used to find an entry. A store that names entries its own way does nothing.
    virtual QCoro::Task<> etiqueter(QString service, QString cle, QString libelle) = 0;
    // Removing an entry that does not exist is not an error.
    virtual QCoro::Task<> supprimer(QString service, QString cle) = 0;
};

#pragma once
// A credential store held in memory, for the tests of the code that uses a store. It can be
// switched to "unreachable" to exercise the failure paths.
#include "plateforme/coffre_identifiants.h"

#include <QHash>
#include <QPair>

class CoffreIdentifiantsMemoire : public CoffreIdentifiants {
public:
    QCoro::Task<std::optional<QString>> lire(QString service, QString cle) override;
    QCoro::Task<> ecrire(QString service, QString cle, QString valeur) override;
    QCoro::Task<> etiqueter(QString service, QString cle, QString libelle) override;
    QCoro::Task<> supprimer(QString service, QString cle) override;

    // While unreachable, every operation fails as a missing keyring would.
    void definirInaccessible(bool inaccessible) { _inaccessible = inaccessible; }
    const QHash<QPair<QString, QString>, QString>& entrees() const { return _entrees; }
    const QHash<QPair<QString, QString>, QString>& libelles() const { return _libelles; }

private:
    void verifierAccessible() const;

    QHash<QPair<QString, QString>, QString> _entrees;
    QHash<QPair<QString, QString>, QString> _libelles;
    bool _inaccessible = false;
};

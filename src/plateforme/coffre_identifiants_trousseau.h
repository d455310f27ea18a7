#pragma once
// The credential store on the desktop keyring (Secret Service, KWallet, macOS Keychain or the
// Windows credential manager, whichever the system offers). Never falls back to a clear-text file.
#include "plateforme/coffre_identifiants.h"

class CoffreIdentifiantsTrousseau : public CoffreIdentifiants {
public:
    QCoro::Task<std::optional<QString>> lire(QString service, QString cle) override;
    QCoro::Task<> ecrire(QString service, QString cle, QString valeur) override;
    QCoro::Task<> supprimer(QString service, QString cle) override;
};

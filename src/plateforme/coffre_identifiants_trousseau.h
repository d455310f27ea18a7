#pragma once
// The credential store on the desktop keyring (Secret Service, KWallet, macOS Keychain or the
// Windows credential manager, whichever the system offers). Never falls back to a clear-text file.
#include "plateforme/coffre_identifiants.h"

class CoffreIdentifiantsTrousseau : public CoffreIdentifiants {
public:
    QCoro::Task<std::optional<QString>> lire(QString service, QString cle) override;
    QCoro::Task<> ecrire(QString service, QString cle, QString valeur) override;
    // On the Secret Service (the Linux desktops' keyrings), sets the item's label; elsewhere the
    // keyring shows the service and the key.
    QCoro::Task<> etiqueter(QString service, QString cle, QString libelle) override;
    QCoro::Task<> supprimer(QString service, QString cle) override;
};

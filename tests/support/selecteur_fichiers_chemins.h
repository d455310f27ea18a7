#pragma once
// The open and save panels answering with the paths the test sets; a path left unset is a
// cancelled panel.
#include "plateforme/selecteur_fichiers.h"

namespace tests {

class SelecteurFichiersChemins : public SelecteurFichiers {
public:
    // Copies: QCoro moves what co_return names, and the members would be emptied.
    QCoro::Task<std::optional<QString>> choisirFichierEnregistrement(QString, QString, QStringList) override
    {
        std::optional<QString> reponse = enregistrement;
        co_return reponse;
    }
    QCoro::Task<std::optional<QString>> choisirFichierOuverture(QStringList, std::optional<QString>) override
    {
        std::optional<QString> reponse = ouverture;
        co_return reponse;
    }

    std::optional<QString> enregistrement;
    std::optional<QString> ouverture;
};

} // namespace tests

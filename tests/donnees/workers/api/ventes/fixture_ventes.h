#pragma once
// The shop double of the order, customer, specific-price and reference-data workers: every
// resource they read or write, seeded from small fixtures, and the requests they sent.
#include "donnees/workers/api/requetes/fixture_api.h"
#include "support/double_boutique_clients.h"
#include "support/double_boutique_commandes.h"
#include "support/double_boutique_prix_speciaux.h"
#include "support/double_boutique_reference.h"

namespace tests {

class VentesApiTest : public ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        boutique.ajouterRessource(ressourceLignesCommandes());
        boutique.ajouterRessource(ressourceHistoriquesCommandes());
        boutique.ajouterRessource(ressourceClients());
        boutique.ajouterRessource(ressourcePrixSpeciaux());
        for (DescriptionRessource& description : ressourcesReference())
            boutique.ajouterRessource(std::move(description));
        for (const char* fixture :
             {"commandes.json", "details_commandes.json", "clients.json", "prix_speciaux.json", "reference.json"})
            boutique.chargerFixture(QString::fromLatin1(fixture));
        serveur = boutique.serveurWebservice();
    }

    // The recorded requests of one method under a path.
    QList<RequeteRecue> requetesDe(const QString& methode, const QString& prefixe) const
    {
        QList<RequeteRecue> resultat;
        for (const RequeteRecue& q : boutique.requetes(prefixe)) {
            if (q.methode == methode)
                resultat.append(q);
        }
        return resultat;
    }

    // The next GET under that path answered 200 with this JSON body.
    void servirJson(const QString& chemin, const QByteArray& corps)
    {
        ReponseProgrammee reponse;
        reponse.condition = [chemin](const RequeteRecue& q) { return q.methode == "GET" && q.chemin == chemin; };
        reponse.statut = 200;
        reponse.entetes = {{"Content-Type", "application/json"}};
        reponse.corps = corps;
        boutique.programmer(reponse);
    }

    Serveur serveur;
};

} // namespace tests

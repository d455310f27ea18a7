#pragma once
// The server services against real peers: the shop double (web service with categories 1 to
// 4, Admin API) on a loopback port and the suite's MariaDB database; profiles that reach them.
#include "support/port_ferme.h"
#include "services/core/environnement_serveurs.h"
#include "donnees/workers/api/helper_worker_api.h"
#include "support/base_test_mysql.h"
#include "support/double_boutique.h"
#include "support/double_boutique_catalogue.h"

#include <QTcpServer>

namespace tests {

class ConnexionTest : public TestMysql {
protected:
    void SetUp() override
    {
        TestMysql::SetUp();
        env.installer();
        _delaisInitiaux = HelperWorkerApi::delais();
        boutique.ajouterRessource(ressourceCategories());
        for (qint64 id = 1; id <= 4; ++id)
            boutique.ajouterElement(QStringLiteral("categories"), Ligne{{QStringLiteral("id"), id}});
    }

    void TearDown() override
    {
        HelperWorkerApi::definirDelais(_delaisInitiaux);
        // The shared connection and the test connections close before the tables are emptied.
        env.retirer();
        TestMysql::TearDown();
    }

    // A profile on the suite's database and the double's web service, not current.
    Serveur profil(const QString& identifiant, const QString& nom, ModeConnexion mode = ModeConnexion::apiEtBdd) const
    {
        Serveur s = serveur();
        s.identifiant = identifiant;
        s.nom = nom;
        s.estActuel = false;
        s.etatConnexion = EtatConnexion::deconnecte;
        s.urlApi = boutique.urlApi();
        s.cleApi = DoubleBoutique::cleParDefaut;
        s.modeConnexion = mode;
        return s;
    }

    // Inserts the categories of these ids into the suite's database.
    void categoriesEnBase(const QList<qint64>& ids)
    {
        for (const qint64 id : ids)
            base().inserer(QStringLiteral("category"),
                           {{QStringLiteral("id_category"), id}, {QStringLiteral("id_parent"), id > 1 ? 1 : 0},
                            {QStringLiteral("date_add"), QStringLiteral("2025-01-01 00:00:00")},
                            {QStringLiteral("date_upd"), QStringLiteral("2025-01-01 00:00:00")}});
    }

    EnvironnementServeurs env;
    DoubleBoutique boutique;

private:
    DelaisRequetesApi _delaisInitiaux;
};

} // namespace tests

#pragma once
// The exports against the application's configuration manager on a local database in a
// temporary folder, with the file and options dialogs answering as told, the files written in
// a temporary folder and read back through the import reader.
#include "classeurs_essai.h"
#include "exemples_export.h"
#include "services/core/environnement_serveurs.h"
#include "support/attente.h"

#include "donnees/workers/sqlite/worker_langue_sqlite.h"
#include "services/utils/service_export.h"
#include "services/utils/service_import.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tests {

class FixtureExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.installer();
        auto& localisateur = LocalisateurServices::instance();
        localisateur.enregistrerSingleton<SelecteurFichiers>(selecteur);
        localisateur.enregistrerSingleton<DemandeOptionsExport>(options);
    }
    void TearDown() override { env.retirer(); }

    // The languages French (selected), English and Spanish in the local store.
    void languesBoutique()
    {
        WorkerLangueSqlite langues(env.worker->database());
        attendre(langues.sauvegarderLangues({langueExport(1, "fr"), langueExport(2, "en"), langueExport(3, "es")}));
        attendre(env.configuration->forcerRechargementLangues());
        env.configuration->sauvegarderLangueSelectionnee(langueExport(1, "fr"));
    }

    template <typename T>
    bool exporter(const ServiceExport& definition, QList<T> entites, const QString& nom, OptionsExport choix)
    {
        options->reponse = choix;
        selecteur->enregistrement = dossier.filePath(nom);
        return attendre(definition.exporter(std::move(entites), nullptr));
    }

    ResultatParsingImport relire(const QString& nom)
    {
        ServiceImport lecture(env.debug, selecteur, std::make_shared<QSettings>());
        const std::optional<ResultatParsingImport> r = attendre(lecture.parserFichierDepuisChemin(dossier.filePath(nom)));
        if (!r) {
            for (const MessageDebug& m : env.debug->messages())
                ADD_FAILURE() << m.message.toStdString();
            throw std::runtime_error("relecture impossible");
        }
        return *r;
    }

    EnvironnementServeurs env;
    QTemporaryDir dossier;
    std::shared_ptr<SelecteurFichiersEssai> selecteur = std::make_shared<SelecteurFichiersEssai>();
    std::shared_ptr<DemandeOptionsEssai> options = std::make_shared<DemandeOptionsEssai>();
};

} // namespace tests

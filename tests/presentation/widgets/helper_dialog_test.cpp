// The dialog helpers: one field per shop language in the shop's order (the languages of the
// shop double, read through the configuration manager), the log when the manager is not there
// yet, the labels and counters, and the action row while saving.
#include "entites/langue.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/helper_dialog.h"
#include "presentation/widgets/pictogrammes.h"
#include "donnees/workers/sqlite/worker_boutique_sqlite.h"
#include "donnees/workers/sqlite/worker_image_type_sqlite.h"
#include "donnees/workers/sqlite/worker_langue_sqlite.h"
#include "donnees/workers/sqlite/worker_taxe_sqlite.h"
#include "services/data_management/fixture_services.h"
#include "services/data_management/service_configuration.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using tests::attendre;

// Exercises HelperDialog in two settings: the per-language fields against a service environment
// with a shop double, and the labels, counters and action row with plain Qt objects. In the first,
// languages travel from the double to the local store, then to the configuration manager, and the
// helper hands their ids to a callback that creates the fields. That order matters, since the
// manager must reload after the store is filled. The dialog tests watch both the callback counts
// and the finished signal, because cancelling has to produce both.
class HelperDialogTest : public tests::ServicesTest {};

TEST_F(HelperDialogTest, UnChampParLangueDeLaBoutiqueDansSonOrdre)
{
    // The shop's languages read from the double into the local store, as a connection does.
    connecter(MethodeOperation::api);
    // The four workers share the environment's own database, so the languages fetched by this
    // service land in the store that the environment uses.
    const std::shared_ptr<BaseSqlite> base = env.worker->database();
    ServiceConfiguration service(env.debug, std::make_shared<WorkerLangueSqlite>(base),
                                 std::make_shared<WorkerImageTypeSqlite>(base), std::make_shared<WorkerTaxeSqlite>(base),
                                 std::make_shared<WorkerBoutiqueSqlite>(base));
    const QList<Langue> duDouble = attendre(service.obtenirLangues(true));
    // With fewer than two languages, the order checks below would pass whatever the order.
    ASSERT_GE(duDouble.size(), 2);
    // The languages were fetched through a separate service, so the manager is made to reload
    // before the helper asks it for them.
    attendre(env.configuration->forcerRechargementLangues());

    HelperDialog::ControleursLangue noms;
    QList<qint64> ordre;
    attendre(HelperDialog::initialiserControllersPourToutesLesLangues([&](qint64 id) {
        ordre.append(id);
        HelperDialog::creerControllerSiNecessaire(noms, id);
    }));
    QList<qint64> attendu;
    for (const Langue& l : duDouble)
        attendu.append(l.idLangue);
    // ordre records the sequence of the callbacks and keys() the content of the collection; both
    // must follow the shop's sequence, without a missing or repeated id.
    EXPECT_EQ(ordre, attendu);
    EXPECT_EQ(noms.keys(), attendu);

    // An existing field keeps its text; disposing releases every field.
    QTest::keyClicks(noms.value(attendu.first()), "Tasse");
    HelperDialog::creerControllerSiNecessaire(noms, attendu.first());
    EXPECT_EQ(noms.value(attendu.first())->text(), "Tasse");
    // Taken before disposal, which empties the collection; a QPointer turns null once its object
    // is destroyed.
    const QPointer<QLineEdit> premier = noms.value(attendu.first());
    HelperDialog::disposerControllers(noms);
    EXPECT_TRUE(noms.isEmpty());
    // No event loop runs here, so pending deferred deletions are delivered by hand before the
    // pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(premier.isNull());
}

TEST_F(HelperDialogTest, SansGestionnaireDeConfigurationLErreurEstJourniseeEtLesLanguesDeLEntiteOntLeurChamp)
{
    LocalisateurServices::instance().desenregistrer<GestionnaireConfiguration>();
    // The service is left reserved by name but without an instance, the situation of a dialog
    // opened before the manager is ready.
    LocalisateurServices::instance().enregistrerReservation<GestionnaireConfiguration>("GestionnaireConfiguration");
    HelperDialog::ControleursLangue noms;
    attendre(HelperDialog::initialiserControllersPourToutesLesLangues(
        [&](qint64 id) { HelperDialog::creerControllerSiNecessaire(noms, id); }));
    EXPECT_TRUE(noms.isEmpty());
    // An empty error leaves only the fixed wording of the message, so the filter finds the entry
    // whatever the actual cause. The size of 1 also rules out a repeated entry.
    const QString prefixe = traduire("debug.helper_dialog_erreur_initialisation_controleurs", {{"erreur", ""}});
    EXPECT_EQ(env.journal(NiveauDebug::erreur).filter(prefixe).size(), 1);

    // The edited entity's own languages still get their fields.
    for (const qint64 id : {1, 2})
        HelperDialog::creerControllerSiNecessaire(noms, id);
    EXPECT_EQ(noms.keys(), (QList<qint64>{1, 2}));
    HelperDialog::disposerControllers(noms);
}

TEST(HelperDialogTextesTest, LibellesEtCompteurs)
{
    Langue fr;
    fr.isoCode = "fr";
    EXPECT_EQ(HelperDialog::formaterLabelAvecLangue("Nom", fr), "Nom (FR)");
    // Without a language the label stays as it is, with no empty brackets.
    EXPECT_EQ(HelperDialog::formaterLabelAvecLangue("Nom", std::nullopt), "Nom");
    QWidget parent;
    EXPECT_EQ(HelperDialog::construireCompteurCaracteres(&parent, 12, false)->text(), "(12)");
    EXPECT_EQ(HelperDialog::construireCompteurCaracteres(&parent, 12, true, 128)->text(), "(12/128)");
}

TEST(HelperDialogActionsTest, ValiderPendantLEnregistrementNeFaitRienEtAnnulerFerme)
{
    QDialog dialog;
    int validations = 0;
    int annulations = 0;
    ActionsDialog* actions = HelperDialog::construireActionsDialog(
        false, &dialog, [&] { ++validations; }, "Enregistrer", QColor(0xFF3282DC), [&] { ++annulations; });
    auto* enTete = HelperDialog::construireEnTeteDialog(&dialog, QColor(0xFF3282DC), Pictogramme::ajouter, "Titre",
                                                        QStringLiteral("Méthode : service web"));
    EXPECT_EQ(enTete->findChild<QLabel*>("titreDialog")->text(), "Titre");
    dialog.open();
    // The spy is attached before the first click, so a validation that closed the dialog would
    // also show up in the single finished signal expected at the end.
    QSignalSpy fini(&dialog, &QDialog::finished);

    QTest::mouseClick(actions->boutonValider(), Qt::LeftButton);
    EXPECT_EQ(validations, 1);
    EXPECT_EQ(actions->boutonValider()->text(), "Enregistrer");

    actions->definirEnregistrement(true);
    QTest::mouseClick(actions->boutonValider(), Qt::LeftButton);
    // Mouse and keyboard are separate ways to press a button, so both are tried; validations
    // staying at 1 shows that neither starts a second save.
    QTest::keyClick(actions->boutonValider(), Qt::Key_Space);
    EXPECT_EQ(validations, 1);
    EXPECT_FALSE(actions->boutonValider()->isEnabled());
    EXPECT_TRUE(actions->boutonValider()->text().isEmpty());

    // Cancelling still works while saving: the callback runs once and the dialog ends as rejected.
    QTest::mouseClick(actions->boutonAnnuler(), Qt::LeftButton);
    EXPECT_EQ(annulations, 1);
    // An assertion, because the next line reads the first signal and needs it to exist.
    ASSERT_EQ(fini.size(), 1);
    EXPECT_EQ(fini.at(0).at(0).toInt(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(HelperDialogActionsTest, EchapDepuisUnChampEstLeBoutonAnnuler)
{
    QDialog dialog;
    int annulations = 0;
    // The key is sent to a field rather than to the dialog, as when the user is typing.
    auto* champ = new QLineEdit(&dialog);
    HelperDialog::construireActionsDialog(false, &dialog, [] {}, "Enregistrer", std::nullopt, [&] { ++annulations; });
    dialog.open();
    QSignalSpy fini(&dialog, &QDialog::finished);
    champ->setFocus();
    QTest::keyClick(champ, Qt::Key_Escape);
    // QDialog rejects on Escape by itself, so closing alone would prove little: this count shows
    // that the cancel callback ran too, and the single finished signal that the dialog ended only
    // once.
    EXPECT_EQ(annulations, 1);
    ASSERT_EQ(fini.size(), 1);
    EXPECT_EQ(fini.at(0).at(0).toInt(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace

// The brand and supplier pages' import, export and shop actions driven as a user would, on the
// real holders and services with the shop double: a file imported through the import dialog
// reaches the double and the grid comes back sorted by id; the export of a filtered grid holds
// every loaded entity; without a current server, the actions that need the shop say so.
#include "fixture_actions_catalogue.h"

#include "entites/serveur.h"
#include "plateforme/selecteur_fichiers.h"
#include "presentation/widgets/dialogs/dialog_import.h"
#include "presentation/widgets/dialogs/dialog_options_export.h"
#include "presentation/widgets/grille/vue_grille.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/utils/service_import.h"
#include "support/options_export_clavier.h"
#include "support/parcours_import.h"
#include "support/selecteur_fichiers_chemins.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace tests {
namespace {

class ImportExportCatalogueTest : public ActionsCatalogueTest, public ::testing::WithParamInterface<Sorte> {
protected:
    void SetUp() override
    {
        ActionsCatalogueTest::SetUp();
        ASSERT_TRUE(dossier.isValid());
        auto& localisateur = LocalisateurServices::instance();
        localisateur.enregistrerSingleton<SelecteurFichiers>(fichiers);
        localisateur.enregistrerSingleton<DemandeOptionsExport>(std::make_shared<DemandeOptionsExportDialogue>());
        localisateur.enregistrerSingleton<QSettings>(
            std::make_shared<QSettings>(dossier.filePath(QStringLiteral("preferences.ini")), QSettings::IniFormat));
        localisateur.enregistrerFabrique<ServiceImport>([] {
            return std::make_shared<ServiceImport>(obtenirInstance<ServiceDebug>(), obtenirInstance<SelecteurFichiers>(),
                                                   obtenirInstance<QSettings>());
        });
    }

    // The ids of the shown rows, top to bottom.
    QList<qint64> idsAffiches() const
    {
        QList<qint64> ids;
        const int colonne = grille()->modele()->indiceColonne(QStringLiteral("id"));
        for (int r = 0; r < vue()->model()->rowCount(); ++r)
            ids.append(vue()->model()->index(r, colonne).data(Qt::EditRole).toLongLong());
        return ids;
    }

    template <typename D>
    D* dialogueOuvert(int ms = 5000) const
    {
        D* dialogue = nullptr;
        const bool vu = QTest::qWaitFor([&] { return (dialogue = page->findChild<D*>()) && dialogue->isVisible(); }, ms);
        return vu ? dialogue : nullptr;
    }

    // The file dropped on the import dialog as a file manager drops it, then the preview, the
    // import step, the run, and the closing button.
    void importer(const QByteArray& contenu)
    {
        const QString chemin = dossier.filePath(QStringLiteral("import.csv"));
        QFile fichier(chemin);
        ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
        fichier.write(contenu);
        fichier.close();
        auto* dialogue = dialogueOuvert<DialogImport>();
        ASSERT_NE(dialogue, nullptr);
        ASSERT_NO_FATAL_FAILURE(importerJusquAuBout(dialogue, chemin));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->dialogueOuvert(); }, 5000));
    }

    // The shown snackbar's text with its line breaks as spaces, and its colour.
    bool attendreSnackBarCouleur(const QString& texte, const QColor& fond, int ms = 5000) const
    {
        return QTest::qWaitFor([&] {
            const QWidget* snack = HoteSnackBars::pour(page)->snackBarAffichee();
            return snack && texteSnackBar().simplified().contains(texte.simplified())
                   && snack->styleSheet().contains(fond.name(QColor::HexArgb));
        }, ms);
    }

    QTemporaryDir dossier;
    std::shared_ptr<SelecteurFichiersChemins> fichiers = std::make_shared<SelecteurFichiersChemins>();
};

TEST_P(ImportExportCatalogueTest, UnImportEnvoieSesLignesALaBoutiqueEtLaGrilleRevientTrieeParId)
{
    const Sorte sorte = GetParam();
    ouvrirAvecTrois(sorte);
    // Sorted otherwise first: by name, descending.
    grille()->trier(QStringLiteral("name"), Qt::DescendingOrder);
    ASSERT_EQ(idsAffiches(), (QList<qint64>{3, 2, 1}));

    choisirDansMenuPage(QStringLiteral("importer"));
    importer("ID,Name *\n,Zephyr\n,Azur\n");
    ASSERT_FALSE(HasFatalFailure());

    QStringList corps;
    for (const RequeteRecue& r : requetesDe(QStringLiteral("POST"), cheminApi(sorte)))
        corps.append(QString::fromUtf8(r.corps));
    ASSERT_EQ(corps.size(), 2);
    EXPECT_TRUE(corps.at(0).contains(QLatin1String("Zephyr")));
    EXPECT_TRUE(corps.at(1).contains(QLatin1String("Azur")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return charge() && grille() && vue()->model()->rowCount() == 5; }, 15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return idsAffiches().constFirst() == 1; }, 5000)) << idsAffiches().constFirst();
    const QList<qint64> ids = idsAffiches();
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
}

TEST_P(ImportExportCatalogueTest, UneGrilleFiltreeExporteToutesLesEntitesChargees)
{
    const Sorte sorte = GetParam();
    ouvrirAvecTrois(sorte);

    // The names narrowed to the third one through the column's filter field.
    auto* entete = static_cast<EnteteGrille*>(vue()->horizontalHeader());
    const int colonneNom = grille()->modele()->indiceColonne(QStringLiteral("name"));
    QTest::mouseClick(entete->viewport(), Qt::LeftButton, {}, entete->zoneFiltre(colonneNom).center());
    auto* champ = qobject_cast<QLineEdit*>(QApplication::activePopupWidget());
    ASSERT_NE(champ, nullptr);
    QTest::keyClicks(champ, sorte == Sorte::marques ? QStringLiteral("M3") : QStringLiteral("F3"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return vue()->model()->rowCount() == 1; }, 2000));
    QTest::keyClick(champ, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 2000));

    const QString chemin = dossier.filePath(QStringLiteral("export.csv"));
    fichiers->enregistrement = chemin;
    choisirDansMenuPage(QStringLiteral("exporter"));
    // The options by the keyboard: the current language, then CSV.
    auto* options = dialogueOuvert<DialogOptionsExport>();
    ASSERT_NE(options, nullptr);
    ASSERT_NO_FATAL_FAILURE(choisirCsvAuClavier(options));

    // The export's message ends it: the file is whole.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(chemin) && !texteSnackBar().isEmpty(); }, 10000));
    const std::optional<ResultatParsingImport> lu = attendre(obtenirInstance<ServiceImport>()->parserFichierDepuisChemin(chemin));
    ASSERT_TRUE(lu.has_value());
    QStringList noms;
    for (const LigneFichierImport& l : lu->lignes)
        noms.append(l.valeur(QStringLiteral("Name *")));
    noms.sort();
    const QString prefixe = sorte == Sorte::marques ? QStringLiteral("M") : QStringLiteral("F");
    EXPECT_EQ(noms, (QStringList{prefixe + "1", prefixe + "2", prefixe + "3"}));
    EXPECT_EQ(vue()->model()->rowCount(), 1);
}

TEST_P(ImportExportCatalogueTest, SansServeurLesActionsQuiDemandentLaBoutiqueLeDisent)
{
    const Sorte sorte = GetParam();
    ouvrirAvecTrois(sorte);
    const std::optional<Serveur> serveur = attendre(env.serveurs->lireServeurActuel());
    ASSERT_TRUE(serveur.has_value());
    attendre(env.serveurs->supprimerServeur(serveur->identifiant));
    ASSERT_FALSE(attendre(env.serveurs->lireServeurActuel()).has_value());
    const QColor erreur(0xFFE53935);
    const QColor avertissement(0xFFFF9800);
    const int chargementsAvant = chargements();

    struct Cas {
        const char* nom;
        std::function<void()> agir;
        const char* cle;
        QColor fond;
    };
    const QList<Cas> cas{
        {"la page de la boutique", [&] { choisirDansMenuPage(QStringLiteral("ouvrir_site")); },
         "erreurs.connexion_mysql_non_disponible", erreur},
        {"une entité sur la boutique",
         [&] {
             avecMenuLigne(1, [&](QMenu* menu) {
                 QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action(menu, valeurOuvrir(sorte))).center());
             });
         },
         "erreurs.connexion_mysql_non_disponible", avertissement},
        {"la synchronisation",
         [&] { QTest::mouseClick(page->findChild<QToolButton*>(QStringLiteral("boutonSynchroniser")), Qt::LeftButton); },
         "erreurs.aucun_serveur_connecte", erreur},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // The previous snackbar gone first, so that the one seen is this action's.
        ASSERT_TRUE(QTest::qWaitFor([&] { return HoteSnackBars::pour(page)->snackBarAffichee() == nullptr; }, 5000));
        c.agir();
        EXPECT_TRUE(attendreSnackBarCouleur(traduire(QString::fromLatin1(c.cle)), c.fond)) << texteSnackBar().toStdString();
    }
    EXPECT_EQ(chargements(), chargementsAvant);
}

INSTANTIATE_TEST_SUITE_P(DeuxPages, ImportExportCatalogueTest, ::testing::Values(Sorte::marques, Sorte::fournisseurs),
                         nomSorte);

} // namespace
} // namespace tests
